/*
 * Decodes a TGA picture into an indexed or direct-colour image, keeping the whole rows of a file
 * that is cut short. One Lecteur moves through the data, so header, identifier, colour map and
 * pixels have to be consumed in that order. LitValeurs delivers rows as stored, unpacked if need
 * be; LitTga then chooses each one's place from the origin flags and passes it to LigneCouleur or
 * LigneIndice. Rows that were not read go to NoircitLignes.
 */
#include "Tga.h"

#include <algorithm>

#include "Lecteur.h"

namespace visionneuse {

namespace {

// A packet of 2 bytes gives at most 128 pixels.
constexpr uint64_t ExpansionRle = 64;

// The type is held without its RLE bit: 1 is colour-mapped, 2 true colour, 3 grey.
struct EnTete {
    unsigned type = 0;
    bool rle = false;
    unsigned premierIndex = 0, longueurCarte = 0, bitsCarte = 0;
    int64_t largeur = 0, hauteur = 0;
    unsigned bits = 0;
    bool deDroite = false, deHaut = false;
    unsigned bitsAttribut = 0;
};

bool BitsCouleur(unsigned bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

EnTete LitEnTete(Lecteur& lecteur) {
    const uint8_t longueurId = lecteur.Octet();
    const uint8_t typeCarte = lecteur.Octet();
    EnTete e;
    const uint8_t type = lecteur.Octet();
    // Bit 3 marks RLE: type 10 becomes type 2 with rle set.
    e.type = type & 7;
    e.rle = type & 8;
    e.premierIndex = lecteur.MotLe();
    e.longueurCarte = lecteur.MotLe();
    e.bitsCarte = lecteur.Octet();
    // The picture's x and y position on screen is not used.
    lecteur.Saute(4);
    e.largeur = lecteur.MotLe();
    e.hauteur = lecteur.MotLe();
    e.bits = lecteur.Octet();
    const uint8_t descripteur = lecteur.Octet();
    e.deDroite = descripteur & 0x10;
    e.deHaut = descripteur & 0x20;
    e.bitsAttribut = descripteur & 0x0F;
    // An empty map passes with any entry size, since no entry will be decoded.
    const bool carteValide = typeCarte == 0 || (typeCarte == 1 && (e.longueurCarte == 0 || BitsCouleur(e.bitsCarte)));
    bool valide = carteValide && (type & 0xF0) == 0;
    switch (e.type) {
        case 1: valide = valide && typeCarte == 1 && e.bits == 8; break;
        case 2: valide = valide && BitsCouleur(e.bits); break;
        case 3: valide = valide && (e.bits == 8 || e.bits == 16); break;
        default: valide = false;
    }
    if (!valide) Echoue(FormatNonReconnu);
    // Tested after the other fields, so that data failing those checks are reported as
    // unrecognised rather than as an interleaved TGA.
    if (descripteur & 0xC0) Echoue(VarianteTgaEntrelace);
    lecteur.Saute(longueurId);
    // Without a map its length field has no meaning; zero makes LitCarte consume nothing.
    if (typeCarte == 0) e.longueurCarte = 0;
    return e;
}

Couleur LitCouleur(const uint8_t* p, unsigned bits) {
    // Five bits a channel, low byte first: bytes 00 7C make 7C00h, so red 31, green 0, blue 0. The
    // top bit is left out here; LigneCouleur reads it as alpha.
    if (bits <= 16) {
        const unsigned v = p[0] | p[1] << 8;
        return {Etend(v >> 10 & 31, 31), Etend(v >> 5 & 31, 31), Etend(v & 31, 31)};
    }
    return {p[2], p[1], p[0]};
}

// Rounded up, so that 15-bit values take 2 bytes.
unsigned Octets(unsigned bits) { return (bits + 7) / 8; }

// 256 entries: index i shows colour-map entry i - first, black outside the map.
// With 32-bit entries, `alpha` receives each index's alpha (opaque outside the map).
std::vector<Couleur> LitCarte(Lecteur& lecteur, const EnTete& e, std::vector<uint8_t>& alpha) {
    // The whole map is consumed, even for true colour or grey, because the pixels start after it.
    const auto carte = lecteur.Bloc(size_t{e.longueurCarte} * Octets(e.bitsCarte));
    std::vector<Couleur> palette(256);
    if (e.bitsCarte == 32) alpha.assign(256, 255);
    // Indices have 8 bits, so entries past 255 are dropped: with a first index of 250 and 10
    // entries, the first 6 are kept.
    for (unsigned i = 0; i < e.longueurCarte && e.premierIndex + i < 256; ++i) {
        const uint8_t* entree = carte.data() + i * Octets(e.bitsCarte);
        palette[e.premierIndex + i] = LitCouleur(entree, e.bitsCarte);
        if (e.bitsCarte == 32) alpha[e.premierIndex + i] = entree[3];
    }
    return palette;
}

// The pixels in stored order, unpacked: `octets` bytes each; `lignes`
// gets the number of whole rows that the file holds.
std::span<const uint8_t> LitValeurs(Lecteur& lecteur, const EnTete& e, unsigned octets, std::vector<uint8_t>& depliees,
                                    size_t& lignes) {
    const size_t ligne = static_cast<size_t>(e.largeur) * octets;
    const uint64_t pixels = static_cast<uint64_t>(e.largeur) * e.hauteur;
    if (!e.rle) {
        // A partial last row is not counted: 250 bytes left at 100 a row give 2 rows.
        lignes = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(e.hauteur), lecteur.Reste() / ligne));
        return lecteur.Bloc(lignes * ligne);
    }
    // Done before the resize, so that a short file cannot ask for a huge buffer.
    VerifieExpansion(pixels, lecteur.Reste(), ExpansionRle);
    depliees.resize(pixels * octets);
    size_t o = 0;
    while (o < depliees.size() && !lecteur.Fin()) {
        const uint8_t paquet = lecteur.Octet();
        // The low 7 bits hold the count less one: 83h repeats one value 4 times. The count is cut
        // to the room left, so a last packet cannot write past the buffer.
        const size_t n = std::min<size_t>((paquet & 0x7F) + 1, (depliees.size() - o) / octets);
        // A packet whose data are incomplete is dropped whole, and unpacking stops there.
        if (lecteur.Reste() < ((paquet & 0x80) ? octets : n * octets)) break;
        if (paquet & 0x80) {
            const auto valeur = lecteur.Bloc(octets);
            for (size_t k = 0; k < n; ++k, o += octets) std::copy(valeur.begin(), valeur.end(), depliees.begin() + o);
        } else {
            const auto bloc = lecteur.Bloc(n * octets);
            std::copy(bloc.begin(), bloc.end(), depliees.begin() + o);
            o += bloc.size();
        }
    }
    // Pixels of an unfinished row are left out: 75 bytes at 30 a row count as 2 rows.
    lignes = o / ligne;
    // The span returned points into the caller's buffer, which must outlive it; without RLE it
    // points into the file's bytes instead.
    return depliees;
}

// Alpha: the top byte of 32-bit pixels (whatever the attribute bits say:
// some writers leave them 0), the top bit of 16-bit ones with 1 attribute
// bit, the second byte of 16-bit grey. Unused when every value is zero.
bool AvecAlpha(const EnTete& e) {
    if (e.type == 3) return e.bits == 16;
    return e.type == 2 && (e.bits == 32 || (e.bits == 16 && e.bitsAttribut == 1));
}

// One stored row into image row y: `pas` is 1 left to right, -1 right to left.
void LigneCouleur(const EnTete& e, const uint8_t* v, uint8_t* destination, uint8_t* alpha, int x, int pas) {
    const unsigned octets = Octets(e.bits);
    for (int j = 0; j < e.largeur; ++j, v += octets, x += pas) {
        uint8_t* d = destination + 3 * x;
        // 24 and 32-bit pixels share the blue, green, red order. AvecAlpha refuses 24 bits, so a
        // fourth byte exists whenever alpha is not null.
        if (octets >= 3) {
            d[0] = v[2];
            d[1] = v[1];
            d[2] = v[0];
            if (alpha) alpha[x] = v[3];
            continue;
        }
        const Couleur c = LitCouleur(v, e.bits);
        d[0] = c.r;
        d[1] = c.g;
        d[2] = c.b;
        if (alpha) alpha[x] = v[1] & 0x80 ? 255 : 0;
    }
}

// Indices or grey, with grey's alpha byte or the colour map's alpha.
void LigneIndice(const EnTete& e, const uint8_t* v, uint8_t* destination, uint8_t* alpha, int x, int pas,
                 const std::vector<uint8_t>& alphaCarte) {
    const unsigned octets = Octets(e.bits);
    for (int j = 0; j < e.largeur; ++j, v += octets, x += pas) {
        destination[x] = v[0];
        // For type 1, alpha is set only when the map gave its 256 alpha values, so each index has
        // one; for grey it implies 2-byte pixels.
        if (alpha) alpha[x] = e.type == 1 ? alphaCarte[v[0]] : v[1];
    }
}

Image LitTga(std::span<const uint8_t> octets, bool& tronque) {
    Lecteur lecteur(octets);
    const EnTete e = LitEnTete(lecteur);
    VerifieDimensions(e.largeur, e.hauteur);
    std::vector<uint8_t> alphaCarte;
    std::vector<Couleur> palette = LitCarte(lecteur, e, alphaCarte);
    const int largeur = static_cast<int>(e.largeur), hauteur = static_cast<int>(e.hauteur);
    const unsigned octetsPixel = Octets(e.bits);
    std::vector<uint8_t> depliees;
    size_t lignes = 0;
    const std::span<const uint8_t> valeurs = LitValeurs(lecteur, e, octetsPixel, depliees, lignes);
    // One whole row is the least that can be shown; with fewer rows than the header states, the
    // image is marked as cut.
    if (lignes == 0) Echoue(FichierTronque);
    tronque = lignes < static_cast<size_t>(e.hauteur);
    // Grey bytes serve as indices into a grey palette, which replaces whatever LitCarte returned.
    if (e.type == 3) palette = PaletteGrise(256);
    Image image = e.type == 2 ? ImageRvb(largeur, hauteur) : ImageIndexee(largeur, hauteur, std::move(palette));
    const bool alpha = AvecAlpha(e) || (e.type == 1 && !alphaCarte.empty());
    if (alpha) Alpha(image);
    const size_t ligne = size_t{octetsPixel} * largeur;
    const int lues = static_cast<int>(lignes);
    for (int i = 0; i < lues; ++i) {
        // Without the top flag rows are stored bottom up: in a height of 200, stored row 0 lands
        // on y 199.
        const int y = e.deHaut ? i : hauteur - 1 - i;
        uint8_t* a = alpha ? image.alpha.data() + static_cast<size_t>(y) * largeur : nullptr;
        // From the right, a row 4 wide fills x 3, 2, 1, then 0.
        const int x = e.deDroite ? largeur - 1 : 0, pas = e.deDroite ? -1 : 1;
        const uint8_t* v = valeurs.data() + i * ligne;
        if (e.type == 2) {
            LigneCouleur(e, v, image.Ligne(y), a, x, pas);
        } else {
            LigneIndice(e, v, image.Ligne(y), a, x, pas, alphaCarte);
        }
    }
    GardeAlphaUtile(image);
    // The gap lies at the end of the stored order: with 150 of 200 rows read, it is rows 150 to
    // 199 for a top origin, but 0 to 49 for a bottom one.
    if (e.deHaut) NoircitLignes(image, lues, hauteur);
    else NoircitLignes(image, 0, hauteur - lues);
    return image;
}

}  // namespace

Decodage DecodeTga(std::span<const uint8_t> octets) {
    return Protege([&] {
        bool tronque = false;
        Decodage d{LitTga(octets, tronque), {}, {}};
        d.tronque = tronque;
        return d;
    });
}

}  // namespace visionneuse
