#include "MonstraEcran.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "Damier.h"
#include "EcranTrouve.h"
#include "Fenetre.h"

namespace visionneuse {

namespace {

constexpr uint16_t LargeurMin = 640;
// The band of the line of text: the font's 8 rows, 2 above and 2 below.
constexpr uint32_t HauteurBandeau = 12, MargeBandeau = 2;
constexpr Couleur Encre{0xFF, 0xFF, 0xFF};
constexpr uint16_t HauteurMin = 480;

uint32_t OctetsParPixel(uint8_t bits) { return bits == 15 ? 2u : bits / 8u; }

// A mode the viewer can draw in, whose frame the card's memory holds.
bool Utilisable(const BlocMode& m, uint32_t memoire) {
    const bool supporte = (m.attributs & ModeSupporte) != 0, graphique = (m.attributs & ModeGraphique) != 0;
    const bool fenetre = (m.attributs & ModeSansFenetres) == 0;
    const bool ecrivable = ((m.attributsFenetreA | m.attributsFenetreB) & FenetreEcrivable) != 0;
    const bool profondeur = m.bits == 8 || m.bits == 15 || m.bits == 16 || m.bits == 24 || m.bits == 32;
    return supporte && graphique && fenetre && ecrivable && profondeur && m.granulariteKo != 0 &&
           m.largeur >= LargeurMin && m.hauteur >= HauteurMin &&
           m.octetsParLigne >= uint32_t{m.largeur} * OctetsParPixel(m.bits) && OctetsFrame(m) <= memoire;
}

bool Contient(const BlocMode& m, const Image& image) {
    return m.largeur >= static_cast<uint32_t>(image.largeur) && m.hauteur >= static_cast<uint32_t>(image.hauteur);
}

uint64_t Surface(const BlocMode& m) { return static_cast<uint64_t>(m.largeur) * m.hauteur; }

// Better: the wanted kind of depth, then a mode that holds the image,
// then the smallest such mode (or, if none holds it, the largest), then
// the deepest.
bool Meilleur(const BlocMode& a, const BlocMode& b, const Image& image) {
    const bool aHuit = a.bits == 8, bHuit = b.bits == 8;
    if (aHuit != bHuit) return aHuit == image.Indexee();
    if (Contient(a, image) != Contient(b, image)) return Contient(a, image);
    if (Surface(a) != Surface(b)) return Contient(a, image) ? Surface(a) < Surface(b) : Surface(a) > Surface(b);
    return a.bits > b.bits;
}

// Every index has a colour; those past the palette are black.
std::array<Couleur, 256> Table(const Image& image) {
    std::array<Couleur, 256> table{};
    std::copy_n(image.palette.begin(), std::min<std::size_t>(image.palette.size(), 256), table.begin());
    return table;
}

uint8_t Index332(Couleur c) { return static_cast<uint8_t>((c.r & 0xE0) | ((c.g >> 3) & 0x1C) | (c.b >> 6)); }

// The 3-3-2 colours that direct-colour pictures are drawn with in 8 bits.
std::array<Couleur, 256> Table332() {
    std::array<Couleur, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[static_cast<std::size_t>(i)] = {static_cast<uint8_t>((i >> 5) * 255 / 7),
                                              static_cast<uint8_t>(((i >> 2) & 7) * 255 / 7),
                                              static_cast<uint8_t>((i & 3) * 255 / 3)};
    }
    return table;
}

void ChargePalette(const std::array<Couleur, 256>& table) {
    uint8_t dac[256 * 3];
    for (std::size_t i = 0; i < 256; ++i) {
        dac[3 * i] = static_cast<uint8_t>(table[i].r >> 2);
        dac[3 * i + 1] = static_cast<uint8_t>(table[i].g >> 2);
        dac[3 * i + 2] = static_cast<uint8_t>(table[i].b >> 2);
    }
    EcritDac(dac);
}

// A pixel in the mode's layout: 5-5-5, 5-6-5, or b, g, r (and 0).
template <int Bits>
void Emballe(Couleur c, uint8_t* p) {
    if constexpr (Bits == 15 || Bits == 16) {
        const unsigned v = Bits == 15 ? ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3)
                                      : ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3);
        p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8);
    } else if constexpr (Bits == 8) {
        *p = Index332(c);
    } else {
        p[0] = c.b, p[1] = c.g, p[2] = c.r;
        if constexpr (Bits == 32) p[3] = 0;
    }
}

// One row of the picture for the screen: `colonnes` holds the source
// column of each screen column, (xDamier, yDamier) where the row starts
// on the checkerboard.
struct Rangee {
    const Image& image;
    const std::array<Couleur, 256>& table;
    const std::vector<uint32_t>& colonnes;
    uint32_t source, xDamier, yDamier;
};

template <int Bits>
void Convertit(const Rangee& r, uint8_t* destination) {
    constexpr uint32_t octets = Bits == 15 ? 2 : Bits / 8;
    const uint8_t* ligne = r.image.Ligne(static_cast<int>(r.source));
    const uint8_t* alpha = r.image.Transparente() ? r.image.alpha.data() + std::size_t{r.source} *
                                                                               static_cast<std::size_t>(r.image.largeur)
                                                  : nullptr;
    const bool indexee = r.image.Indexee();
    // Locals, which the bytes written cannot alias.
    const uint32_t* const colonnes = r.colonnes.data();
    const Couleur* const table = r.table.data();
    const uint32_t xDamier = r.xDamier, yDamier = r.yDamier;
    const std::size_t n = r.colonnes.size();
    if (!indexee && alpha == nullptr && n > 0 && colonnes[n - 1] - colonnes[0] == n - 1) {
        // One source pixel a screen pixel, in a row: no column to look up.
        const uint8_t* source = ligne + 3 * std::size_t{colonnes[0]};
        for (std::size_t i = 0; i < n; ++i, source += 3)
            Emballe<Bits>({source[0], source[1], source[2]}, destination + i * octets);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const uint32_t x = colonnes[i];
        Couleur c = indexee ? table[ligne[x]] : Couleur{ligne[3 * x], ligne[3 * x + 1], ligne[3 * x + 2]};
        if (alpha != nullptr) c = SurDamier(c, alpha[x], xDamier + static_cast<uint32_t>(i), yDamier);
        Emballe<Bits>(c, destination + i * octets);
    }
}

// Opaque direct colour in 32 bits: a pixel is one load of its three bytes
// and the next, turned around (the next byte shifted out) into b, g, r, 0;
// two pixels are one store. The picture's last pixel, with no byte after
// it, goes through Emballe.
void CopieRvb32(const Rangee& r, uint8_t* destination) {
    static_assert(std::endian::native == std::endian::little);
    const uint8_t* ligne = r.image.Ligne(static_cast<int>(r.source));
    const std::size_t reste = r.image.pixels.size() - static_cast<std::size_t>(ligne - r.image.pixels.data());
    const uint32_t* colonnes = r.colonnes.data();
    const std::size_t n = r.colonnes.size();
    std::size_t entiers = n;  // the columns before the picture's last pixel
    while (entiers > 0 && std::size_t{colonnes[entiers - 1]} * 3 + 4 > reste) --entiers;
    const auto pixel = [&](std::size_t i) {
        uint32_t v;
        std::memcpy(&v, ligne + std::size_t{colonnes[i]} * 3, 4);
        return uint64_t{__builtin_bswap32(v) >> 8};
    };
    std::size_t i = 0;
    for (; i + 2 <= entiers; i += 2) {
        const uint64_t deux = pixel(i) | pixel(i + 1) << 32;
        std::memcpy(destination + i * 4, &deux, 8);
    }
    for (; i < entiers; ++i) {
        const auto v = static_cast<uint32_t>(pixel(i));
        std::memcpy(destination + i * 4, &v, 4);
    }
    for (i = entiers; i < n; ++i) {
        const uint8_t* p = ligne + std::size_t{colonnes[i]} * 3;
        Emballe<32>({p[0], p[1], p[2]}, destination + i * 4);
    }
}

// Opaque palettised pictures in 8 bits keep their indexes; a row shown
// one pixel for one is a copy.
void CopieIndex(const Rangee& r, uint8_t* destination) {
    const uint8_t* ligne = r.image.Ligne(static_cast<int>(r.source));
    const std::size_t n = r.colonnes.size();
    if (n > 0 && r.colonnes.back() - r.colonnes.front() == n - 1) {
        std::memcpy(destination, ligne + r.colonnes.front(), n);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) destination[i] = ligne[r.colonnes[i]];
}

using Conversion = void (*)(const Rangee&, uint8_t*);

Conversion ConversionPour(uint8_t bits, const Image& image) {
    switch (bits) {
        case 8: return image.Indexee() && !image.Transparente() ? CopieIndex : Convertit<8>;
        case 15: return Convertit<15>;
        case 16: return Convertit<16>;
        case 24: return Convertit<24>;
        default: return image.Indexee() || image.Transparente() ? Convertit<32> : CopieRvb32;
    }
}

// The source index of each of n screen positions over `etendue` source
// pixels from `origine`.
std::vector<uint32_t> Echantillons(uint32_t n, uint32_t origine, uint32_t etendue) {
    std::vector<uint32_t> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = origine + static_cast<uint32_t>(uint64_t{i} * etendue / n);
    return v;
}

// The BIOS's 8x8 character table (INT 10h 1130h, BH = 03h: ES:BP).
std::vector<uint8_t> LitPolice() {
    plateforme::Registres r;
    r.ax(0x1130);
    r.bh(0x03);
    plateforme::Interruption(0x10, r);
    std::vector<uint8_t> police(256 * 8);
    plateforme::CopieDepuisLointain({r.es(), r.bp()}, police.data(), police.size());
    return police;
}

// Luma (Rec. 601) of 0..255 times 1000.
uint32_t Luma(Couleur c) { return 299u * c.r + 587u * c.g + 114u * c.b; }

// Ink at half the luma or more keeps a contrast of about 5:1 over black.
constexpr uint32_t LumaLisible = 128 * 1000;

// The ink of the band in an 8-bit palette whose entry `fond` is black: the
// entry nearest white when it reads over black; otherwise the entry that
// fewest pixels use (one that none uses first) becomes white.
uint8_t ChoisitEncre(const Image& image, std::array<Couleur, 256>& table, uint8_t fond) {
    int claire = -1;
    for (int i = 0; i < 256; ++i) {
        if (i != fond && (claire < 0 || Luma(table[i]) > Luma(table[claire]))) claire = i;
    }
    if (Luma(table[claire]) >= LumaLisible) return static_cast<uint8_t>(claire);
    std::array<uint64_t, 256> usages{};
    for (uint8_t p : image.pixels) ++usages[p];
    int rare = -1;
    for (int i = 0; i < 256; ++i) {
        if (i != fond && (rare < 0 || usages[i] < usages[rare])) rare = i;
    }
    table[rare] = Encre;
    return static_cast<uint8_t>(rare);
}

}  // namespace

void PrepareImage(Image& image) {
    if (!image.Indexee()) return;
    if (image.Transparente()) return VersRvb(image);
    if (IndexNoir(image.palette) >= 0) return;
    if (image.palette.size() < 256) return image.palette.push_back({});
    std::array<bool, 256> utilise{};
    for (uint8_t p : image.pixels) utilise[p] = true;
    const auto libre = std::find(utilise.begin(), utilise.end(), false);
    if (libre == utilise.end()) return VersRvb(image);
    image.palette[static_cast<std::size_t>(libre - utilise.begin())] = {};
}

bool ChoisitMode(const Image& image, ModeChoisi& mode) {
    bool trouve = false;
    BlocMode meilleur{};
    const Carte carte = LitCarte();
    for (uint16_t numero : carte.modes) {
        BlocMode bloc;
        if (!LitBlocMode(numero, bloc) || !Utilisable(bloc, carte.memoire)) continue;
        if (!trouve || Meilleur(bloc, meilleur, image)) {
            meilleur = bloc;
            mode = {numero, bloc.largeur, bloc.hauteur, bloc.bits};
            trouve = true;
        }
    }
    return trouve;
}

// The mode's memory is kept as it is: Dessine paints every byte of the
// frame, borders included.
bool Ecran::Demarre(const ModeChoisi& mode, const Image& image, std::string& erreur) {
    if (!DemarreMode(mode.numero, MemoireVideo::Gardee) || !LitBlocMode(mode.numero, bloc_) ||
        !Utilisable(bloc_, LitCarte().memoire)) {
        erreur = "le mode vid\x82o ne d\x82marre pas";
        return false;
    }
    const bool indexee = bloc_.bits == 8 && image.Indexee() && !image.Transparente();
    fond_ = indexee ? static_cast<uint8_t>(std::max(0, IndexNoir(image.palette))) : 0;
    encre_ = Index332(Encre);
    palette_ = indexee ? Table(image) : Table332();
    paletteEncre_ = palette_;
    if (indexee) encre_ = ChoisitEncre(image, paletteEncre_, fond_);
    encreChargee_ = false;
    if (bloc_.bits == 8) ChargePalette(palette_);
    return true;
}

// An entry made white for the band is white only while the band shows.
void Ecran::ChargeEncre() {
    const bool voulue = !bandeau_.empty() && paletteEncre_ != palette_;
    if (bloc_.bits != 8 || voulue == encreChargee_) return;
    ChargePalette(voulue ? paletteEncre_ : palette_);
    encreChargee_ = voulue;
}

// The frame row by row into a window's worth of bytes at a time; a row
// enlarged from the one above, on the same squares of the checkerboard
// when there are any, is the row as it was.
void Ecran::Dessine(const Image& image, const Cadre& c) {
    const uint32_t octets = OctetsParPixel(bloc_.bits), ligne = bloc_.octetsParLigne;
    const std::array<Couleur, 256> table = Table(image);
    const std::vector<uint32_t> colonnes = Echantillons(c.largeur, c.origineX, c.etendueX);
    const std::vector<uint32_t> rangs = Echantillons(c.hauteur, c.origineY, c.etendueY);
    const Conversion conversion = ConversionPour(bloc_.bits, image);
    rangee_.assign(ligne, fond_);
    uint8_t* const debutImage = rangee_.data() + std::size_t{c.x} * octets;
    const std::size_t octetsImage = std::size_t{c.largeur} * octets;
    int64_t faite = -1;  // the frame row that rangee_ holds
    bool faiteImage = false;
    auto prepare = [&](uint32_t y) {
        if (y == faite) return;
        const bool dansImage = y >= c.y && y - c.y < c.hauteur;
        if (!dansImage && faiteImage) std::memset(debutImage, fond_, octetsImage);
        if (dansImage) {
            const uint32_t i = y - c.y;
            const bool memesCases = !image.Transparente() || (c.origineY + i) % CoteCase != 0;
            const bool commeAuDessus = faiteImage && faite + 1 == y && i > 0 && rangs[i] == rangs[i - 1] && memesCases;
            if (!commeAuDessus) conversion({image, table, colonnes, rangs[i], c.origineX, c.origineY + i}, debutImage);
        }
        faite = y;
        faiteImage = dansImage;
    };
    ChargeEncre();
    const std::vector<uint8_t> bandeau = DessineBandeau();
    const uint32_t debutBandeau = bloc_.hauteur - static_cast<uint32_t>(bandeau.size() / ligne);
    Fenetre(bloc_, Fenetre::Acces::Ecriture)
        .Remplit(0, OctetsFrame(bloc_), [&](uint32_t depuis, uint8_t* morceau, uint32_t n) {
            for (uint32_t fait = 0; fait < n;) {
                const uint32_t y = (depuis + fait) / ligne, dans = (depuis + fait) % ligne;
                const uint32_t k = std::min(n - fait, ligne - dans);
                if (y >= debutBandeau && y < bloc_.hauteur) {
                    std::memcpy(morceau + fait, bandeau.data() + std::size_t{y - debutBandeau} * ligne + dans, k);
                } else {
                    prepare(y);
                    std::memcpy(morceau + fait, rangee_.data() + dans, k);
                }
                fait += k;
            }
        });
}

// The band's rows, as many bytes a row as the frame's lines; none without
// a text. In 8 bits the palette loaded gives black and the ink.
std::vector<uint8_t> Ecran::DessineBandeau() {
    if (bandeau_.empty() || bloc_.hauteur < HauteurBandeau) return {};
    if (police_.empty()) police_ = LitPolice();
    const uint32_t octets = OctetsParPixel(bloc_.bits), ligne = bloc_.octetsParLigne;
    uint8_t encre[4] = {}, fond[4] = {};
    switch (bloc_.bits) {
        case 8:
            encre[0] = encre_;
            fond[0] = fond_;
            break;
        case 15: Emballe<15>(Encre, encre); break;
        case 16: Emballe<16>(Encre, encre); break;
        case 24: Emballe<24>(Encre, encre); break;
        default: Emballe<32>(Encre, encre); break;
    }
    std::vector<uint8_t> rangs(std::size_t{HauteurBandeau} * ligne);
    for (uint32_t i = 0; i < HauteurBandeau * bloc_.largeur; ++i) {
        std::memcpy(rangs.data() + std::size_t{i / bloc_.largeur} * ligne + std::size_t{i % bloc_.largeur} * octets,
                    fond, octets);
    }
    const std::size_t colonnes = std::min<std::size_t>(bandeau_.size(), Colonnes());
    for (std::size_t c = 0; c < colonnes; ++c) {
        const uint8_t* forme = police_.data() + std::size_t{static_cast<uint8_t>(bandeau_[c])} * 8;
        for (uint32_t l = 0; l < 8; ++l) {
            uint8_t* p = rangs.data() + std::size_t{MargeBandeau + l} * ligne + c * 8 * octets;
            for (uint32_t b = 0; b < 8; ++b) {
                if ((forme[l] & (0x80 >> b)) != 0) std::memcpy(p + b * octets, encre, octets);
            }
        }
    }
    return rangs;
}

}  // namespace visionneuse
