#include "Bmp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

namespace visionneuse {

namespace {

uint16_t Mot(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Double(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// OS/2 2.x headers: 16 to 64 bytes, where compression 3 is Huffman and 4 is RLE24.
bool EstOs2v2(uint32_t taille) { return taille >= 16 && taille <= 64 && taille != 40 && taille != 52 && taille != 56; }

void VerifieCodage(const EnTeteDib& e, uint32_t taille) {
    // The OS/2 tests come first because the same numbers mean something else under a Windows
    // header: 3 with a 64-byte header is Huffman, but with a 40-byte one it is DibChamps and goes
    // on to the switch.
    if (EstOs2v2(taille) && e.compression == 3) Echoue(VarianteHuffman);
    if (EstOs2v2(taille) && e.compression == 4) Echoue(VarianteRle24);
    if (e.compression == 4) Echoue(VarianteJpeg);
    if (e.compression == 5) Echoue(VariantePng);
    bool valide = false;
    // A compression value outside these cases leaves valide false, so it is refused just like a
    // known one at the wrong depth, such as RLE8 at 4 bits.
    switch (e.compression) {
        case DibRvb:
            valide = e.bits == 1 || e.bits == 2 || e.bits == 4 || e.bits == 8 || e.bits == 16 || e.bits == 24 ||
                     e.bits == 32 || e.bits == 64;
            break;
        case DibRle8: valide = e.bits == 8; break;
        case DibRle4: valide = e.bits == 4; break;
        case DibChamps:
        case DibChampsAlpha: valide = e.bits == 16 || e.bits == 32; break;
    }
    if (!valide) Echoue(FichierEndommage);
}

// Without bit fields: 5-5-5 at 16 bits, 8-8-8 and alpha in the top byte at
// 32 bits. With them: the masks of the header (from 52 bytes on, alpha from
// 56), or after a 40-byte header.
void LitMasques(Lecteur& lecteur, const uint8_t* champs, uint32_t taille, EnTeteDib& e) {
    if (e.compression != DibChamps && e.compression != DibChampsAlpha) {
        const uint32_t largeurCanal = e.bits == 16 ? 5 : 8;
        // At 16 bits the width is 5, which gives 0x7C00, 0x03E0 and 0x001F for red, green and
        // blue; at 32 bits it is 8, which gives 0xFF0000, 0xFF00 and 0xFF.
        for (int i = 0; i < 3; ++i) e.masques[i] = ((1u << largeurCanal) - 1) << (2 - i) * largeurCanal;
        e.masques[3] = e.bits == 32 ? 0xFF000000u : 0;
        return;
    }
    // After a 40-byte header the masks lie before the pixel data, so taking them from the reader
    // also moves it past them. From 52 bytes on they are inside the header, already copied to
    // champs.
    for (int i = 0; i < 3; ++i) e.masques[i] = taille >= 52 ? Double(champs + 40 + 4 * i) : lecteur.DoubleLe();
    if (taille >= 56) {
        e.masques[3] = Double(champs + 52);
    } else if (e.compression == DibChampsAlpha) {
        e.masques[3] = lecteur.DoubleLe();
    }
}

void LitPalette(Lecteur& lecteur, unsigned octetsParCouleur, uint32_t couleursUtilisees, size_t finPalette,
                EnTeteDib& e) {
    if (e.bits > 8) return;
    const uint32_t toutes = 1u << e.bits;
    uint32_t n = couleursUtilisees >= 1 && couleursUtilisees <= toutes ? couleursUtilisees : toutes;
    // An OS/2 1.x header gives no count: the bits' offset ends the table.
    if (octetsParCouleur == 3 && finPalette > lecteur.Position())
        n = static_cast<uint32_t>(std::min<size_t>(n, (finPalette - lecteur.Position()) / 3));
    for (uint32_t i = 0; i < n; ++i) {
        const auto c = lecteur.Bloc(octetsParCouleur);
        e.palette.push_back({c[2], c[1], c[0]});
    }
    CompletePalette(e.palette, toutes);
}

// A bit field: where it is and how wide.
struct Champ {
    uint32_t masque = 0;
    int decalage = 0;
    uint32_t maximum = 0;

    // The members are initialised in the order they are declared, so decalage is ready when
    // maximum needs it. Mask 0xF800 gives shift 11 and maximum 31. A zero mask is tested apart
    // because countr_zero would give 32, an undefined shift; the field then reads as 0.
    explicit Champ(uint32_t m) : masque(m), decalage(m ? std::countr_zero(m) : 0), maximum(m >> decalage) {}
    uint8_t operator()(uint32_t v) const {
        const uint32_t c = (v & masque) >> decalage;
        return maximum == 255 ? static_cast<uint8_t>(c) : maximum == 0 ? 0 : Etend(c, maximum);
    }
};

void LigneChamps(const EnTeteDib& e, const uint8_t* source, int largeur, uint8_t* destination, uint8_t* alpha) {
    const Champ r(e.masques[0]), g(e.masques[1]), b(e.masques[2]), a(e.masques[3]);
    const unsigned pas = e.bits / 8;
    for (int x = 0; x < largeur; ++x, source += pas, destination += 3) {
        const uint32_t v = pas == 2 ? Mot(source) : Double(source);
        destination[0] = r(v);
        destination[1] = g(v);
        destination[2] = b(v);
        if (alpha) alpha[x] = a(v);
    }
}

// 64 bits: blue, green, red and alpha as signed 2.13 fixed-point values,
// the colours in linear light. Values are clamped to 0..1; the colours are
// encoded with the sRGB curve, alpha scaled as it is.
constexpr int UnS213 = 1 << 13;

// The table is built at the first call and includes both ends: index 4096, linear 0.5, gives 188
// and index 8192 gives 255.
const std::array<uint8_t, UnS213 + 1>& Srgb() {
    static const auto table = [] {
        std::array<uint8_t, UnS213 + 1> t{};
        for (int i = 0; i <= UnS213; ++i) {
            const double v = static_cast<double>(i) / UnS213;
            const double s = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
            t[i] = static_cast<uint8_t>(std::lround(s * 255));
        }
        return t;
    }();
    return table;
}

// The cast to a signed type has to come before the clamp: 0xFFFF is -1 and becomes 0, where
// unsigned it would become 8192, full intensity.
int S213(const uint8_t* p) { return std::clamp<int>(static_cast<int16_t>(Mot(p)), 0, UnS213); }

void Ligne64(const uint8_t* source, int largeur, uint8_t* destination, uint8_t* alpha) {
    const auto& srgb = Srgb();
    for (int x = 0; x < largeur; ++x, source += 8, destination += 3) {
        destination[0] = srgb[S213(source + 4)];
        destination[1] = srgb[S213(source + 2)];
        destination[2] = srgb[S213(source)];
        alpha[x] = Etend(static_cast<uint32_t>(S213(source + 6)), UnS213);
    }
}

// RLE8 and RLE4. Pixels that a run puts past the row's end are dropped (some
// writers encode the row padding); pixels that no code reaches (a delta, an
// early end of line or of bitmap) stay transparent.
Image LitRle(const EnTeteDib& e, int largeur, int hauteur, std::span<const uint8_t> donnees) {
    VerifieExpansion(uint64_t{static_cast<uint32_t>(largeur)} * hauteur, donnees.size(), 128);
    Image image = ImageIndexee(largeur, hauteur, e.palette);
    Octets& alpha = Alpha(image);
    std::fill(alpha.begin(), alpha.end(), 0);
    const bool quatre = e.compression == DibRle4;
    Lecteur lecteur(donnees);
    int x = 0, y = 0;
    const auto pose = [&](unsigned indice) {
        if (x == largeur) return;
        const size_t i = static_cast<size_t>(e.basEnHaut ? hauteur - 1 - y : y) * largeur + x++;
        image.pixels[i] = static_cast<uint8_t>(indice);
        alpha[i] = 255;
    };
    while (y < hauteur) {
        const uint8_t n = lecteur.Octet();
        const uint8_t c = lecteur.Octet();
        if (n > 0) {
            for (int i = 0; i < n; ++i) pose(quatre ? (i % 2 ? c & 0x0F : c >> 4) : c);
        } else if (c == 0) {
            x = 0;
            ++y;
        } else if (c == 1) {
            break;
        } else if (c == 2) {
            x = std::min(largeur, x + lecteur.Octet());
            y += lecteur.Octet();
        } else {
            const auto bloc = lecteur.Bloc(quatre ? (c + 1) / 2 : c);
            for (int i = 0; i < c; ++i) pose(quatre ? ChampMsb(bloc.data(), i, 4) : bloc[i]);
            if (bloc.size() % 2) lecteur.Saute(1);
        }
    }
    OteAlphaOpaque(image);
    return image;
}

// A BMP file's headers, and where its bits start.
struct Dib {
    EnTeteDib entete;
    size_t bits = 0;
};

// A BMP file header at `debut`; its offsets count from the start of `octets`.
Dib LitEnTetes(std::span<const uint8_t> octets, size_t debut) {
    Lecteur lecteur(octets);
    lecteur.Place(debut + 10);
    const uint32_t debutBits = lecteur.DoubleLe();
    Dib dib{LitEnTeteDib(lecteur, debutBits), 0};
    VerifieDimensions(dib.entete.largeur, dib.entete.hauteur);
    // An offset that points into the headers or the colour table: the bits
    // follow the colour table.
    dib.bits = std::max<size_t>(debutBits, lecteur.Position());
    VerifiePresence(dib.bits, octets.size());
    return dib;
}

Image LitBmp(std::span<const uint8_t> octets, size_t debut, bool& tronque) {
    const Dib dib = LitEnTetes(octets, debut);
    return LitBitsDib(dib.entete, static_cast<int>(dib.entete.largeur), static_cast<int>(dib.entete.hauteur),
                      octets.subspan(dib.bits), &tronque);
}

// Uncompressed 8 and 24 bits: a pixel takes as many bytes in the picture
// as in the file.
bool SurPlacePossible(const EnTeteDib& e) { return e.compression == DibRvb && (e.bits == 8 || e.bits == 24); }

// The rows from..to (excluded) in the opposite order.
void RetourneLignes(Octets& pixels, size_t octetsLigne, size_t de, size_t a) {
    std::vector<uint8_t> tampon(octetsLigne);
    for (; de + 1 < a; ++de, --a) {
        uint8_t* haut = pixels.data() + de * octetsLigne;
        uint8_t* bas = pixels.data() + (a - 1) * octetsLigne;
        std::memcpy(tampon.data(), haut, octetsLigne);
        std::memcpy(haut, bas, octetsLigne);
        std::memcpy(bas, tampon.data(), octetsLigne);
    }
}

// The picture built in the file's own bytes, which it takes. Each row the
// file holds moves down to the place it has in the file's order, rows
// without their padding (a row goes no further than where the file had it,
// so no row is overwritten before it is read); a bitmap stored from the
// bottom up then has its rows turned over.
Image LitSurPlace(Octets& octets, const Dib& dib, bool& tronque) {
    const EnTeteDib& e = dib.entete;
    const int largeur = static_cast<int>(e.largeur), hauteur = static_cast<int>(e.hauteur);
    const size_t pas = OctetsParLigne(largeur, e.bits), ligne = static_cast<size_t>(largeur) * (e.bits / 8);
    const size_t presentes = (octets.size() - dib.bits) / pas;
    if (presentes == 0) Echoue(FichierTronque);
    const auto lignes = static_cast<int>(std::min<size_t>(presentes, static_cast<size_t>(hauteur)));
    tronque = lignes < hauteur;
    for (size_t k = 0; k < static_cast<size_t>(lignes); ++k) {
        const uint8_t* source = octets.data() + dib.bits + k * pas;
        uint8_t* destination = octets.data() + k * ligne;
        if (e.bits == 24) InverseTriplets(source, static_cast<size_t>(largeur), destination);
        else std::memmove(destination, source, ligne);
    }
    octets.resize(static_cast<size_t>(hauteur) * ligne, 0);
    if (e.basEnHaut) {
        RetourneLignes(octets, ligne, 0, static_cast<size_t>(lignes));
        const size_t manquantes = static_cast<size_t>(hauteur - lignes);
        std::memmove(octets.data() + manquantes * ligne, octets.data(), static_cast<size_t>(lignes) * ligne);
    }
    Image image;
    image.largeur = largeur;
    image.hauteur = hauteur;
    if (e.bits == 8) image.palette = e.palette;
    image.pixels = std::move(octets);
    if (e.basEnHaut) NoircitLignes(image, 0, hauteur - lignes);
    else NoircitLignes(image, lignes, hauteur);
    return image;
}

// An OS/2 bitmap array: a chain of "BA" headers (type, size, offset of the
// next, screen size), each followed by a file header. The bitmap with the
// most pixels, then the most bits, is shown.
Image LitTableauOs2(std::span<const uint8_t> octets, bool& tronque) {
    std::optional<size_t> meilleure;
    uint64_t pixels = 0;
    unsigned profondeur = 0;
    for (size_t position = 0;;) {
        Lecteur lecteur(octets);
        lecteur.Place(position);
        if (lecteur.MotLe() != ('B' | 'A' << 8)) Echoue(FichierEndommage);
        lecteur.Saute(4);
        const uint32_t suivant = lecteur.DoubleLe();
        lecteur.Saute(4);
        if (lecteur.MotLe() == ('B' | 'M' << 8)) {
            lecteur.Saute(12);
            const EnTeteDib e = LitEnTeteDib(lecteur);
            const uint64_t n = static_cast<uint64_t>(std::max<int64_t>(e.largeur, 0)) * e.hauteur;
            if (!meilleure || n > pixels || (n == pixels && e.bits > profondeur)) {
                meilleure = position + 14;
                pixels = n;
                profondeur = e.bits;
            }
        }
        if (suivant <= position) break;
        position = suivant;
    }
    if (!meilleure) Echoue(VarianteIconesOs2);
    return LitBmp(octets, *meilleure, tronque);
}

}  // namespace

EnTeteDib LitEnTeteDib(Lecteur& lecteur, size_t finPalette) {
    const size_t debut = lecteur.Position();
    const uint32_t taille = lecteur.DoubleLe();
    if (taille < 12 || (taille > 12 && taille < 16)) Echoue(FichierEndommage);
    lecteur.Place(debut);
    uint8_t champs[124] = {};
    const auto bloc = lecteur.Bloc(std::min<uint32_t>(taille, sizeof champs));
    std::copy(bloc.begin(), bloc.end(), champs);
    lecteur.Place(debut + taille);

    EnTeteDib e;
    int64_t hauteur = 0;
    if (taille == 12) {
        e.largeur = Mot(champs + 4);
        hauteur = Mot(champs + 6);
        e.bits = Mot(champs + 10);
    } else {
        e.largeur = static_cast<int32_t>(Double(champs + 4));
        hauteur = static_cast<int32_t>(Double(champs + 8));
        e.bits = Mot(champs + 14);
        e.compression = Double(champs + 16);
    }
    e.basEnHaut = hauteur >= 0;
    e.hauteur = hauteur < 0 ? -hauteur : hauteur;
    VerifieCodage(e, taille);
    LitMasques(lecteur, champs, taille, e);
    LitPalette(lecteur, taille == 12 ? 3 : 4, Double(champs + 32), finPalette, e);
    return e;
}

uint64_t OctetsParLigne(int64_t largeur, unsigned bits) {
    // Rows are padded to 4 bytes: 3 pixels at 24 bits are 72 bits, and (72 + 31) / 32 * 4 gives 12
    // bytes.
    return (static_cast<uint64_t>(largeur) * bits + 31) / 32 * 4;
}

Image LitBitsDib(const EnTeteDib& e, int largeur, int hauteur, std::span<const uint8_t> bits, bool* tronque) {
    if (e.compression == DibRle8 || e.compression == DibRle4) return LitRle(e, largeur, hauteur, bits);
    const uint64_t ligne = OctetsParLigne(largeur, e.bits);
    if (tronque == nullptr || bits.size() < ligne) VerifiePresence(ligne * hauteur, bits.size());
    const auto lignes = static_cast<int>(std::min<uint64_t>(hauteur, bits.size() / ligne));
    if (lignes < hauteur) *tronque = true;
    Image image = e.bits <= 8 ? ImageIndexee(largeur, hauteur, e.palette) : ImageRvb(largeur, hauteur);
    const bool alpha = e.bits == 64 || (e.bits > 8 && e.masques[3] != 0);
    if (alpha) Alpha(image);
    for (int y = 0; y < lignes; ++y) {
        const uint8_t* source = bits.data() + y * ligne;
        const int yImage = e.basEnHaut ? hauteur - 1 - y : y;
        uint8_t* destination = image.Ligne(yImage);
        uint8_t* a = alpha ? image.alpha.data() + static_cast<size_t>(yImage) * largeur : nullptr;
        if (e.bits == 64) {
            Ligne64(source, largeur, destination, a);
        } else if (e.bits == 24) {
            InverseTriplets(source, static_cast<size_t>(largeur), destination);
        } else if (e.bits > 8) {
            LigneChamps(e, source, largeur, destination, a);
        } else if (e.bits == 8) {
            std::copy_n(source, largeur, destination);
        } else {
            for (int x = 0; x < largeur; ++x) destination[x] = static_cast<uint8_t>(ChampMsb(source, x, e.bits));
        }
    }
    if (alpha) GardeAlphaUtile(image);
    if (e.basEnHaut) NoircitLignes(image, 0, hauteur - lignes);
    else NoircitLignes(image, lignes, hauteur);
    return image;
}

namespace {

bool Tableau(std::span<const uint8_t> octets) { return octets.size() >= 2 && octets[0] == 'B' && octets[1] == 'A'; }

void VerifieSignature(std::span<const uint8_t> octets) {
    if (!Tableau(octets) && (octets.size() < 2 || octets[0] != 'B' || octets[1] != 'M')) Echoue(FormatNonReconnu);
}

}  // namespace

Decodage DecodeBmp(std::span<const uint8_t> octets) {
    return Protege([&] {
        bool tronque = false;
        VerifieSignature(octets);
        Decodage d{Tableau(octets) ? LitTableauOs2(octets, tronque) : LitBmp(octets, 0, tronque), {}, {}};
        d.tronque = tronque;
        return d;
    });
}

Decodage DecodeBmpSurPlace(Octets& octets) {
    return Protege([&] {
        VerifieSignature(octets);
        if (Tableau(octets)) return DecodeBmp(std::span<const uint8_t>(octets));
        const Dib dib = LitEnTetes(octets, 0);
        if (!SurPlacePossible(dib.entete)) return DecodeBmp(std::span<const uint8_t>(octets));
        bool tronque = false;
        Decodage d{LitSurPlace(octets, dib, tronque), {}, {}};
        d.tronque = tronque;
        return d;
    });
}

}  // namespace visionneuse
