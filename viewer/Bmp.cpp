#include "Bmp.h"

#include <algorithm>
#include <bit>

namespace visionneuse {

namespace {

uint16_t Mot(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Double(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// OS/2 2.x headers: 16 to 64 bytes, where compression 3 is Huffman, not bit fields.
bool EstOs2v2(uint32_t taille) { return taille >= 16 && taille <= 64 && taille != 40 && taille != 52 && taille != 56; }

void VerifieCodage(const EnTeteDib& e, uint32_t taille) {
    const bool champs = e.compression == DibChamps || e.compression == DibChampsAlpha;
    if (e.compression == 4 || e.compression == 5 || (champs && EstOs2v2(taille))) Echoue(VarianteNonPriseEnCharge);
    bool valide = false;
    switch (e.compression) {
        case DibRvb:
            valide = e.bits == 1 || e.bits == 4 || e.bits == 8 || e.bits == 16 || e.bits == 24 || e.bits == 32;
            break;
        case DibRle8: valide = e.bits == 8; break;
        case DibRle4: valide = e.bits == 4; break;
        case DibChamps:
        case DibChampsAlpha: valide = e.bits == 16 || e.bits == 32; break;
    }
    if (!valide) Echoue(FichierEndommage);
}

// Without bit fields: 5-5-5 at 16 bits, 8-8-8 at 32 bits.
void LitMasques(Lecteur& lecteur, const uint8_t* champs, uint32_t taille, EnTeteDib& e) {
    if (e.compression != DibChamps && e.compression != DibChampsAlpha) {
        const uint32_t largeurCanal = e.bits == 16 ? 5 : 8;
        for (int i = 0; i < 3; ++i) e.masques[i] = ((1u << largeurCanal) - 1) << (2 - i) * largeurCanal;
        return;
    }
    for (int i = 0; i < 3; ++i) e.masques[i] = taille >= 52 ? Double(champs + 40 + 4 * i) : lecteur.DoubleLe();
    if (taille < 56 && e.compression == DibChampsAlpha) lecteur.Saute(4);
}

void LitPalette(Lecteur& lecteur, unsigned octetsParCouleur, uint32_t couleursUtilisees, EnTeteDib& e) {
    if (e.bits > 8) return;
    const uint32_t toutes = 1u << e.bits;
    const uint32_t n = couleursUtilisees >= 1 && couleursUtilisees <= toutes ? couleursUtilisees : toutes;
    for (uint32_t i = 0; i < n; ++i) {
        const auto c = lecteur.Bloc(octetsParCouleur);
        e.palette.push_back({c[2], c[1], c[0]});
    }
    CompletePalette(e.palette, toutes);
}

uint8_t Canal(uint32_t v, uint32_t masque) {
    if (masque == 0) return 0;
    const int decalage = std::countr_zero(masque);
    return Etend((v & masque) >> decalage, masque >> decalage);
}

void LigneDirecte(const EnTeteDib& e, const uint8_t* source, int largeur, uint8_t* destination) {
    for (int x = 0; x < largeur; ++x, destination += 3) {
        if (e.bits == 24) {
            const uint8_t* p = source + 3 * x;
            destination[0] = p[2];
            destination[1] = p[1];
            destination[2] = p[0];
            continue;
        }
        const uint32_t v = e.bits == 16 ? Mot(source + 2 * x) : Double(source + 4 * x);
        for (int i = 0; i < 3; ++i) destination[i] = Canal(v, e.masques[i]);
    }
}

// RLE8 and RLE4. Pixels that a run puts past the row's end are dropped (some
// writers encode the row padding); pixels that no code reaches keep index 0.
Image LitRle(const EnTeteDib& e, int largeur, int hauteur, std::span<const uint8_t> donnees) {
    VerifieExpansion(uint64_t{static_cast<uint32_t>(largeur)} * hauteur, donnees.size(), 128);
    Image image = ImageIndexee(largeur, hauteur, e.palette);
    const bool quatre = e.compression == DibRle4;
    Lecteur lecteur(donnees);
    int x = 0, y = 0;
    const auto pose = [&](unsigned indice) {
        if (x == largeur) return;
        image.Ligne(e.basEnHaut ? hauteur - 1 - y : y)[x++] = static_cast<uint8_t>(indice);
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
    return image;
}

}  // namespace

EnTeteDib LitEnTeteDib(Lecteur& lecteur) {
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
    LitPalette(lecteur, taille == 12 ? 3 : 4, Double(champs + 32), e);
    return e;
}

uint64_t OctetsParLigne(int64_t largeur, unsigned bits) {
    return (static_cast<uint64_t>(largeur) * bits + 31) / 32 * 4;
}

Image LitBitsDib(const EnTeteDib& e, int largeur, int hauteur, std::span<const uint8_t> bits) {
    if (e.compression == DibRle8 || e.compression == DibRle4) return LitRle(e, largeur, hauteur, bits);
    const uint64_t ligne = OctetsParLigne(largeur, e.bits);
    VerifiePresence(ligne * hauteur, bits.size());
    Image image = e.bits <= 8 ? ImageIndexee(largeur, hauteur, e.palette) : ImageRvb(largeur, hauteur);
    for (int y = 0; y < hauteur; ++y) {
        const uint8_t* source = bits.data() + y * ligne;
        uint8_t* destination = image.Ligne(e.basEnHaut ? hauteur - 1 - y : y);
        if (e.bits > 8) {
            LigneDirecte(e, source, largeur, destination);
            continue;
        }
        for (int x = 0; x < largeur; ++x) destination[x] = static_cast<uint8_t>(ChampMsb(source, x, e.bits));
    }
    return image;
}

Decodage DecodeBmp(std::span<const uint8_t> octets) {
    return Protege([&] {
        if (octets.size() < 2 || octets[0] != 'B' || octets[1] != 'M') Echoue(FormatNonReconnu);
        Lecteur lecteur(octets);
        lecteur.Place(10);
        const uint32_t debutBits = lecteur.DoubleLe();
        const EnTeteDib entete = LitEnTeteDib(lecteur);
        VerifieDimensions(entete.largeur, entete.hauteur);
        VerifiePresence(debutBits, octets.size());
        return LitBitsDib(entete, static_cast<int>(entete.largeur), static_cast<int>(entete.hauteur),
                          octets.subspan(debutBits));
    });
}

}  // namespace visionneuse
