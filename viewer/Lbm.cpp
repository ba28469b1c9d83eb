#include "Lbm.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "Lecteur.h"

namespace visionneuse {

namespace {

// A ByteRun1 run of 2 bytes gives at most 128 bytes.
constexpr uint64_t ExpansionByteRun1 = 64;
constexpr uint32_t CamgEhb = 0x80, CamgHam = 0x800;
constexpr int MasquePlan = 1, MasqueCouleur = 2;

struct Bmhd {
    int largeur = 0, hauteur = 0;
    int plans = 0;
    int masquage = 0;
    int compression = 0;
    int couleurTransparente = 0;
};

// `corps` is a view into the file. An absent optional means that the chunk was not found, while an
// empty `cmap` leads to grey levels.
struct Morceaux {
    bool chunky = false;
    std::optional<Bmhd> bmhd;
    std::vector<Couleur> cmap;
    uint32_t camg = 0;
    std::optional<std::span<const uint8_t>> corps;
};

Bmhd LitBmhd(std::span<const uint8_t> donnees) {
    if (donnees.size() < 20) Echoue(FichierEndommage);
    Lecteur lecteur(donnees);
    Bmhd b;
    b.largeur = lecteur.MotBe();
    b.hauteur = lecteur.MotBe();
    // Skips the two words of the picture's position.
    lecteur.Saute(4);
    b.plans = lecteur.Octet();
    b.masquage = lecteur.Octet();
    b.compression = lecteur.Octet();
    lecteur.Saute(1);
    b.couleurTransparente = lecteur.MotBe();
    return b;
}

std::vector<Couleur> LitCmap(std::span<const uint8_t> donnees) {
    std::vector<Couleur> cmap;
    // One or two bytes left over at the end are ignored. 65536 colours are as many as 16 planes
    // can index.
    for (size_t i = 0; i + 3 <= donnees.size() && cmap.size() < 65536; i += 3)
        cmap.push_back({donnees[i], donnees[i + 1], donnees[i + 2]});
    return cmap;
}

Morceaux LitMorceaux(std::span<const uint8_t> octets) {
    if (octets.size() < 12 || std::memcmp(octets.data(), "FORM", 4) != 0) Echoue(FormatNonReconnu);
    Morceaux m;
    m.chunky = std::memcmp(octets.data() + 8, "PBM ", 4) == 0;
    if (!m.chunky && std::memcmp(octets.data() + 8, "ILBM", 4) != 0) Echoue(FormatNonReconnu);
    Lecteur lecteur(octets);
    lecteur.Place(4);
    // The FORM size counts from byte 8. A size beyond the file is cut to the file, and the 64-bit
    // sum cannot wrap.
    const uint64_t fin = std::min<uint64_t>(octets.size(), uint64_t{8} + lecteur.DoubleBe());
    uint64_t position = 12;
    while (position + 8 <= fin) {
        lecteur.Place(position);
        const auto id = lecteur.Bloc(4);
        const uint32_t taille = lecteur.DoubleBe();
        // The loop condition keeps this subtraction from going below zero.
        const uint64_t present = std::min<uint64_t>(taille, fin - position - 8);
        const auto donnees = octets.subspan(position + 8, present);
        const auto est = [&](const char* nom) { return std::memcmp(id.data(), nom, 4) == 0; };
        // These chunks must be whole. A short BODY passes here, because its bytes are measured
        // later against what the picture needs.
        if (est("BMHD") || est("CMAP") || est("CAMG")) VerifiePresence(taille, present);
        // When a chunk occurs twice, the later one replaces the earlier.
        if (est("BODY")) m.corps = donnees;
        if (est("BMHD")) m.bmhd = LitBmhd(donnees);
        if (est("CMAP")) m.cmap = LitCmap(donnees);
        // The presence check above ensures that `donnees` holds these four bytes.
        if (est("CAMG") && taille >= 4) m.camg = Lecteur(donnees).DoubleBe();
        // Chunks are padded to an even length: a size of 5 advances by 8 + 5 + 1 = 14.
        position += uint64_t{8} + taille + (taille & 1);
    }
    if (!m.bmhd) Echoue(FichierEndommage);
    if (!m.corps) Echoue(FichierTronque);
    return m;
}

// Unpacks ByteRun1 data until the output is full or the data ends; the
// number of bytes written.
size_t DepliByteRun1(std::span<const uint8_t> entree, std::span<uint8_t> sortie) {
    size_t i = 0, o = 0;
    while (o < sortie.size() && i < entree.size()) {
        // The control byte is signed: 0 to 127 announces literal bytes, -127 to -1 a repeat, and
        // -128 does nothing.
        const int n = static_cast<int8_t>(entree[i++]);
        if (n == -128) continue;
        if (n >= 0) {
            // A control byte of 2 copies 3 bytes, or fewer when the input or the output ends
            // first.
            const size_t k = std::min({static_cast<size_t>(n) + 1, entree.size() - i, sortie.size() - o});
            std::copy_n(entree.begin() + i, k, sortie.begin() + o);
            i += k;
            o += k;
        } else if (i < entree.size()) {
            // FEh reads as -2 and repeats the next byte 1 + 2 = 3 times. A repeat control at the
            // very end of the input has no byte to repeat, and the loop ends.
            const size_t k = std::min(static_cast<size_t>(1 - n), sortie.size() - o);
            std::fill_n(sortie.begin() + o, k, entree[i++]);
            o += k;
        }
    }
    return o;
}

// The BODY unpacked into at most `capacite` bytes, of which it must be able
// to fill `necessaires` (a row: a cut file shows the rows it holds).
std::vector<uint8_t> Deplie(const Morceaux& m, uint64_t capacite, uint64_t necessaires) {
    const auto corps = *m.corps;
    if (m.bmhd->compression == 2) Echoue(VarianteIffVerticale);
    if (m.bmhd->compression > 2) Echoue(VarianteIffCompression);
    // Done before the buffer is allocated: 320 x 200 in 8 planes needs 64000 bytes, so the BODY
    // must have at least 1000.
    if (m.bmhd->compression == 1) VerifieExpansion(necessaires, corps.size(), ExpansionByteRun1);
    std::vector<uint8_t> brut(m.bmhd->compression == 1 ? capacite : std::min<uint64_t>(capacite, corps.size()));
    if (m.bmhd->compression == 1) {
        // The buffer shrinks to what was really written, so callers can judge completeness by its
        // size.
        brut.resize(DepliByteRun1(corps, brut));
    } else {
        std::copy_n(corps.begin(), brut.size(), brut.begin());
    }
    return brut;
}

// The colour of index i: the colour map, or grey levels without one.
Couleur CouleurIndex(const std::vector<Couleur>& cmap, uint32_t i, int bits) {
    if (cmap.empty()) {
        // Without a colour map, index 1 of 4 planes gives 17 and index 15 gives 255.
        const uint8_t v = Etend(i, (1u << bits) - 1);
        return {v, v, v};
    }
    // An index past the end of the map is black.
    return i < cmap.size() ? cmap[i] : Couleur{};
}

// Bit 7 - i of a byte in bit 0 of byte i: a plane byte's eight pixels
// apart.
constexpr std::array<uint64_t, 256> Etalements = [] {
    std::array<uint64_t, 256> t{};
    for (unsigned octet = 0; octet < 256; ++octet) {
        for (unsigned i = 0; i < 8; ++i) t[octet] |= uint64_t{(octet >> (7 - i)) & 1} << (8 * i);
    }
    return t;
}();

// The rows a cut file holds whole, of `octets` bytes each; at least one.
int LignesEntieres(size_t presents, size_t octets, int hauteur) {
    const auto lignes = static_cast<int>(std::min<uint64_t>(hauteur, presents / octets));
    if (lignes == 0) Echoue(FichierTronque);
    return lignes;
}

// The unpacked planes: a value a pixel, row by row, and the mask plane,
// for the rows that the BODY holds whole.
class Plans {
public:
    explicit Plans(const Morceaux& m)
        : b_(*m.bmhd),
          octetsLigne_((static_cast<size_t>(b_.largeur) + 15) / 16 * 2),
          plansStockes_(b_.plans + (b_.masquage == MasquePlan ? 1 : 0)) {
        const uint64_t taille = uint64_t{octetsLigne_} * plansStockes_ * b_.hauteur;
        brut_ = Deplie(m, taille, uint64_t{octetsLigne_} * plansStockes_);
        lignes_ = LignesEntieres(brut_.size(), octetsLigne_ * plansStockes_, b_.hauteur);
    }

    int Lignes() const { return lignes_; }

    // Eight planes at a time, eight pixels at a time: each plane byte
    // spread to one bit in each of eight bytes, one byte a pixel.
    void Ligne(int y, std::vector<uint32_t>& valeurs) const {
        const auto largeur = static_cast<size_t>(b_.largeur);
        valeurs.assign(largeur, 0);
        for (int base = 0; base < b_.plans; base += 8) {
            const int plans = std::min(8, b_.plans - base);
            for (size_t debut = 0; debut < largeur; debut += 8) {
                uint64_t groupe = 0;
                for (int k = 0; k < plans; ++k) groupe |= Etalements[Plan(y, base + k)[debut / 8]] << k;
                for (size_t x = debut; x < std::min(debut + 8, largeur); ++x, groupe >>= 8) {
                    valeurs[x] |= static_cast<uint32_t>(groupe & 0xFF) << base;
                }
            }
        }
    }

    // The mask plane's row (with a mask plane only).
    const uint8_t* Masque(int y) const { return Plan(y, b_.plans); }

private:
    const uint8_t* Plan(int y, int plan) const {
        // Planes are interleaved row by row: with 5 stored planes, row 2 of plane 3 is the plane
        // row at index 2 * 5 + 3 = 13.
        return brut_.data() + (static_cast<size_t>(y) * plansStockes_ + plan) * octetsLigne_;
    }

    const Bmhd& b_;
    size_t octetsLigne_;
    int plansStockes_;
    std::vector<uint8_t> brut_;
    int lignes_ = 0;
};

// A HAM change: the value replaces the top bits of the component; the low
// bits stay from the pixel on the left.
uint8_t Modifie(uint8_t ancien, uint32_t valeur, int bits) {
    // With 8 bits or more nothing of the old component remains; the value is cut to its top 8
    // bits.
    if (bits >= 8) return static_cast<uint8_t>(valeur >> (bits - 8));
    const int reste = 8 - bits;
    // With 4 bits, the value Ah over an old 35h gives A5h.
    return static_cast<uint8_t>(valeur << reste | (ancien & ((1u << reste) - 1)));
}

Image Ham(const Morceaux& m, const Plans& p) {
    const Bmhd& b = *m.bmhd;
    const int bits = b.plans - 2;
    const uint32_t maximum = (1u << bits) - 1;
    Image image = ImageRvb(b.largeur, b.hauteur);
    std::vector<uint32_t> valeurs;
    for (int y = 0; y < p.Lignes(); ++y) {
        p.Ligne(y, valeurs);
        Couleur c = CouleurIndex(m.cmap, 0, bits);
        for (int x = 0; x < b.largeur; ++x) {
            const uint32_t valeur = valeurs[x] & maximum;
            switch (valeurs[x] >> bits) {
                case 0: c = CouleurIndex(m.cmap, valeur, bits); break;
                case 1: c.b = Modifie(c.b, valeur, bits); break;
                case 2: c.r = Modifie(c.r, valeur, bits); break;
                default: c.g = Modifie(c.g, valeur, bits); break;
            }
            image.PoseRvb(x, y, c);
        }
    }
    return image;
}

// 24 planes: red, green, blue from the lowest plane on. 9 to 16 planes:
// colour map lookups. Both in direct colour.
Image Directe(const Morceaux& m, const Plans& p) {
    const Bmhd& b = *m.bmhd;
    Image image = ImageRvb(b.largeur, b.hauteur);
    std::vector<uint32_t> valeurs;
    for (int y = 0; y < p.Lignes(); ++y) {
        p.Ligne(y, valeurs);
        for (int x = 0; x < b.largeur; ++x) {
            const uint32_t v = valeurs[x];
            if (b.plans == 24) {
                image.PoseRvb(x, y, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)});
            } else {
                image.PoseRvb(x, y, CouleurIndex(m.cmap, v, b.plans));
            }
        }
    }
    return image;
}

std::vector<Couleur> PaletteIndexee(const Morceaux& m, int bits) {
    std::vector<Couleur> palette;
    // One entry for every value that the planes can form, even if the colour map is shorter, so
    // that no pixel index falls outside the palette.
    for (uint32_t i = 0; i < (1u << bits); ++i) palette.push_back(CouleurIndex(m.cmap, i, bits));
    // In half-brite mode colours 32 to 63 are the first 32 at half strength, whatever the map
    // holds there: a red of 200 in entry 3 becomes 100 in entry 35.
    if ((m.camg & CamgEhb) && bits == 6) {
        for (int i = 0; i < 32; ++i) {
            const Couleur c = palette[i];
            palette[32 + i] = {uint8_t(c.r / 2), uint8_t(c.g / 2), uint8_t(c.b / 2)};
        }
    }
    return palette;
}

Image Indexee(const Morceaux& m, const Plans& p) {
    const Bmhd& b = *m.bmhd;
    Image image = ImageIndexee(b.largeur, b.hauteur, PaletteIndexee(m, b.plans));
    std::vector<uint32_t> valeurs;
    for (int y = 0; y < p.Lignes(); ++y) {
        p.Ligne(y, valeurs);
        std::copy(valeurs.begin(), valeurs.end(), image.Ligne(y));
    }
    return image;
}

// The pixels of the transparent colour become transparent in the first
// `lignes` rows; `valeur` gives a row's pixel values.
template <typename Valeurs>
void CouleurTransparente(Image& image, const Bmhd& b, int lignes, Valeurs valeur) {
    Octets& alpha = Alpha(image);
    for (int y = 0; y < lignes; ++y) {
        const auto valeurs = valeur(y);
        uint8_t* a = alpha.data() + static_cast<size_t>(y) * b.largeur;
        for (int x = 0; x < b.largeur; ++x) a[x] = valeurs[x] == static_cast<uint32_t>(b.couleurTransparente) ? 0 : 255;
    }
    OteAlphaOpaque(image);
}

// A clear bit of the mask plane is a transparent pixel.
void PlanMasque(Image& image, const Bmhd& b, const Plans& p) {
    Octets& alpha = Alpha(image);
    for (int y = 0; y < p.Lignes(); ++y) {
        const uint8_t* masque = p.Masque(y);
        uint8_t* a = alpha.data() + static_cast<size_t>(y) * b.largeur;
        for (int x = 0; x < b.largeur; ++x) a[x] = ChampMsb(masque, x, 1) ? 255 : 0;
    }
    OteAlphaOpaque(image);
}

// The rows past those the file holds: black, or transparent in an image
// with alpha.
void FinCoupee(Image& image, int lignes, bool& tronque) {
    tronque = lignes < image.hauteur;
    NoircitLignes(image, lignes, image.hauteur);
}

Image Ilbm(const Morceaux& m, bool& tronque) {
    const Bmhd& b = *m.bmhd;
    const bool ham = (m.camg & CamgHam) && b.plans >= 3 && b.plans <= 16;
    if (b.plans == 0) Echoue(FichierEndommage);
    if (!ham && b.plans != 24 && b.plans > 16) Echoue(VarianteIlbmProfondeur);
    const Plans p(m);
    Image image = ham ? Ham(m, p) : b.plans > 8 ? Directe(m, p) : Indexee(m, p);
    if (b.masquage == MasquePlan) PlanMasque(image, b, p);
    if (b.masquage == MasqueCouleur && !ham && b.plans != 24) {
        std::vector<uint32_t> valeurs;
        CouleurTransparente(image, b, p.Lignes(), [&](int y) {
            p.Ligne(y, valeurs);
            return valeurs.data();
        });
    }
    FinCoupee(image, p.Lignes(), tronque);
    return image;
}

// One byte a pixel; rows padded to an even length, or not padded at all
// (told by the size, so a cut file is taken as padded).
Image Pbm(const Morceaux& m, bool& tronque) {
    const Bmhd& b = *m.bmhd;
    if (b.plans == 0) Echoue(FichierEndommage);
    if (b.plans > 8) Echoue(VariantePbmProfondeur);
    const size_t largeurPaire = (static_cast<size_t>(b.largeur) + 1) & ~size_t{1};
    const std::vector<uint8_t> brut = Deplie(m, uint64_t{largeurPaire} * b.hauteur, static_cast<uint64_t>(b.largeur));
    const size_t octetsLigne = brut.size() == static_cast<size_t>(b.largeur) * b.hauteur ? b.largeur : largeurPaire;
    const int lignes = LignesEntieres(brut.size(), octetsLigne, b.hauteur);
    Image image = ImageIndexee(b.largeur, b.hauteur, PaletteIndexee(m, 8));
    for (int y = 0; y < lignes; ++y) std::copy_n(brut.begin() + y * octetsLigne, b.largeur, image.Ligne(y));
    if (b.masquage == MasqueCouleur) CouleurTransparente(image, b, lignes, [&](int y) { return image.Ligne(y); });
    FinCoupee(image, lignes, tronque);
    return image;
}

}  // namespace

Decodage DecodeLbm(std::span<const uint8_t> octets) {
    return Protege([&] {
        const Morceaux m = LitMorceaux(octets);
        VerifieDimensions(m.bmhd->largeur, m.bmhd->hauteur);
        bool tronque = false;
        Decodage d{m.chunky ? Pbm(m, tronque) : Ilbm(m, tronque), {}, {}};
        d.tronque = tronque;
        return d;
    });
}

}  // namespace visionneuse
