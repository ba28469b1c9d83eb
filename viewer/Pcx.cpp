#include "Pcx.h"

#include <algorithm>
#include <string_view>

#include "Lecteur.h"

namespace visionneuse {

namespace {

constexpr size_t TailleEnTete = 128;
// A run of 2 bytes gives at most 63 bytes.
constexpr uint64_t ExpansionRle = 32;
constexpr uint8_t MarquePalette = 0x0C;

constexpr Couleur PaletteStandard[16] = {{0, 0, 0},     {255, 255, 255}, {0, 170, 0},    {0, 170, 170},
                                         {170, 0, 0},   {170, 0, 170},   {170, 170, 0},  {170, 170, 170},
                                         {85, 85, 85},  {85, 85, 255},   {85, 255, 85},  {85, 255, 255},
                                         {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255}};

// octetsLigne counts the bytes of one row in one plane, padding included. palette16 is a view into
// the file's bytes, valid only while they are.
struct EnTete {
    bool rle = false;
    unsigned bits = 0, plans = 0;
    int64_t largeur = 0, hauteur = 0;
    size_t octetsLigne = 0;
    std::span<const uint8_t> palette16;
};

EnTete LitEnTete(std::span<const uint8_t> octets) {
    Lecteur lecteur(octets);
    const uint8_t fabricant = lecteur.Octet();
    const uint8_t version = lecteur.Octet();
    const uint8_t codage = lecteur.Octet();
    if (fabricant != 0x0A || version == 1 || version > 5 || codage > 1) Echoue(FormatNonReconnu);
    EnTete e;
    e.rle = codage == 1;
    e.bits = lecteur.Octet();
    // Separate declarators are evaluated left to right, so the four words are read in file order.
    // The corners are inclusive: xMin 0 and xMax 319 give a width of 320.
    const int xMin = lecteur.MotLe(), yMin = lecteur.MotLe(), xMax = lecteur.MotLe(), yMax = lecteur.MotLe();
    e.largeur = int64_t{xMax} - xMin + 1;
    e.hauteur = int64_t{yMax} - yMin + 1;
    lecteur.Saute(4);
    e.palette16 = lecteur.Bloc(48);
    lecteur.Saute(1);
    e.plans = lecteur.Octet();
    e.octetsLigne = lecteur.MotLe();
    // Fails on a file shorter than the header, so LitPcx can subtract TailleEnTete from the file's
    // size without wrapping.
    lecteur.Place(TailleEnTete);
    const bool plansDeBits = e.bits == 1 && e.plans >= 1 && e.plans <= 4;
    const bool compact = (e.bits == 2 || e.bits == 4 || e.bits == 8) && e.plans == 1;
    if (e.bits == 0 || e.plans == 0) Echoue(FichierEndommage);
    if (!plansDeBits && !compact && !(e.bits == 8 && e.plans == 3)) Echoue(VariantePcxProfondeur);
    VerifieDimensions(e.largeur, e.hauteur);
    // A plane's row must hold the full width, or the loops in LitPcx would read beyond it: 13
    // pixels of 1 bit need (13 + 7) / 8 = 2 bytes.
    if (e.octetsLigne < (static_cast<uint64_t>(e.largeur) * e.bits + 7) / 8) Echoue(FichierEndommage);
    return e;
}

// The data unpacked a row at a time; a run may go on into the next row.
class Depliage {
public:
    Depliage(bool rle, std::span<const uint8_t> octets) : rle_(rle), octets_(octets) {}
    // The next n bytes, or "Fichier tronqué".
    void Suite(uint8_t* sortie, size_t n);
    // Where the data used so far ends.
    size_t Position() const { return i_; }

private:
    bool rle_;
    std::span<const uint8_t> octets_;
    size_t i_ = TailleEnTete;
    size_t reste_ = 0;  // what is left of a run, and its byte
    uint8_t valeur_ = 0;
};

void Depliage::Suite(uint8_t* sortie, size_t n) {
    if (!rle_) {
        VerifiePresence(n, octets_.size() - i_);
        std::copy_n(octets_.begin() + i_, n, sortie);
        i_ += n;
        return;
    }
    const uint8_t* donnees = octets_.data();
    const size_t fin = octets_.size();
    size_t o = 0, i = i_;
    while (o < n) {
        if (reste_ > 0) {
            const size_t k = std::min(reste_, n - o);
            std::fill_n(sortie + o, k, valeur_);
            o += k;
            reste_ -= k;
            continue;
        }
        if (i == fin) break;
        const uint8_t b = donnees[i++];
        if (b < 0xC0) {
            sortie[o++] = b;
            continue;
        }
        if (i == fin) break;
        reste_ = b & 0x3F;
        valeur_ = donnees[i++];
    }
    i_ = i;
    if (o < n) Echoue(FichierTronque);
}

// The next row; false, with `tronque` set, when the data end first.
bool Deplie(Depliage& depliage, std::vector<uint8_t>& ligne, bool& tronque) {
    try {
        depliage.Suite(ligne.data(), ligne.size());
        return true;
    } catch (const Echec& e) {
        if (std::string_view(e.message) != FichierTronque) throw;
        tronque = true;
        return false;
    }
}

std::vector<Couleur> Palette16(const EnTete& e) {
    const size_t n = size_t{1} << (e.bits * e.plans);
    // A palette whose entries in use are all black is of no use: the
    // standard colours instead (for 1 bit, black and white).
    const bool noire = std::all_of(e.palette16.begin(), e.palette16.begin() + static_cast<std::ptrdiff_t>(3 * n),
                                   [](uint8_t v) { return v == 0; });
    std::vector<Couleur> palette;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = e.palette16.data() + 3 * i;
        palette.push_back(noire ? PaletteStandard[i] : Couleur{p[0], p[1], p[2]});
    }
    return palette;
}

// The 256 colours after the data, or failing that at the end of the file;
// without them, grey levels.
std::vector<Couleur> Palette256(std::span<const uint8_t> octets, size_t finDonnees, bool& tronque) {
    size_t debut = 0;
    if (finDonnees + 769 <= octets.size() && octets[finDonnees] == MarquePalette) {
        debut = finDonnees + 1;
    } else if (octets.size() >= TailleEnTete + 769 && octets[octets.size() - 769] == MarquePalette) {
        debut = octets.size() - 768;
    } else {
        tronque = true;
        return PaletteGrise(256);
    }
    std::vector<Couleur> palette;
    for (size_t i = 0; i < 256; ++i)
        palette.push_back({octets[debut + 3 * i], octets[debut + 3 * i + 1], octets[debut + 3 * i + 2]});
    return palette;
}

Image LitPcx(std::span<const uint8_t> octets, bool& tronque) {
    const EnTete e = LitEnTete(octets);
    const uint64_t tailleLigne = uint64_t{e.octetsLigne} * e.plans;
    // A cut file shows its rows: its data must be able to fill one.
    if (e.rle) VerifieExpansion(tailleLigne, octets.size() - TailleEnTete, ExpansionRle);
    Depliage depliage(e.rle, octets);
    std::vector<uint8_t> ligne(tailleLigne);
    const int largeur = static_cast<int>(e.largeur), hauteur = static_cast<int>(e.hauteur);
    if (e.bits == 8 && e.plans == 3) {
        Image image = ImageRvb(largeur, hauteur);
        for (int y = 0; y < hauteur; ++y) {
            if (!Deplie(depliage, ligne, tronque)) {
                NoircitLignes(image, y, hauteur);
                break;
            }
            for (int x = 0; x < largeur; ++x)
                image.PoseRvb(x, y, {ligne[x], ligne[e.octetsLigne + x], ligne[2 * e.octetsLigne + x]});
        }
        return image;
    }
    // The palette of 256 colours follows the data: known once it is read.
    Image image = ImageIndexee(largeur, hauteur, {});
    int lues = 0;
    for (; lues < hauteur; ++lues) {
        if (!Deplie(depliage, ligne, tronque)) break;
        uint8_t* destination = image.pixels.data() + static_cast<size_t>(lues) * largeur;
        if (e.bits == 8) {
            std::copy_n(ligne.data(), largeur, destination);
            continue;
        }
        for (int x = 0; x < largeur; ++x) {
            unsigned indice = 0;
            for (unsigned plan = 0; plan < e.plans; ++plan)
                indice |= ChampMsb(ligne.data() + plan * e.octetsLigne, x, e.bits) << plan;
            destination[x] = static_cast<uint8_t>(indice);
        }
    }
    // A cut 8-bit file has no colours: grey levels, as Pillow shows it
    // (ImageMagick refuses it).
    if (e.bits != 8) image.palette = Palette16(e);
    else image.palette = tronque ? PaletteGrise(256) : Palette256(octets, depliage.Position(), tronque);
    NoircitLignes(image, lues, hauteur);
    return image;
}

}  // namespace

Decodage DecodePcx(std::span<const uint8_t> octets) {
    return Protege([&] {
        bool tronque = false;
        Decodage d{LitPcx(octets, tronque), {}, {}};
        d.tronque = tronque;
        return d;
    });
}

}  // namespace visionneuse
