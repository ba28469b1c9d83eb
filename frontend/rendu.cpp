/*
 * Turns the machine's screen into 32-bit pixels in two stages: Copie takes palette, cursor and
 * visible bytes into a Releve, then Dessine or DessineLigne draws from it without touching the
 * machine. Agrandissement scales a picture to the window, pulling its lines through a callback and
 * blending them across, then down; its Prepare has to run before its Dessine. Equipe shares the
 * lines among threads for graphics copies, drawing and scaling. RenduEcran chains copy and drawing
 * on one thread, and EcritPng saves an image.
 */
#include "rendu.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "fichier_etat.h"
#include "machine.h"
#include "parallele.h"
#include "png_demande.h"
#include "police8x16.h"

namespace frontal {

namespace {

uint32_t Rvb(uint8_t r, uint8_t g, uint8_t b) {
    return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}

// A 6-bit DAC component widened to 8 bits.
uint8_t Huit(uint8_t v) { return static_cast<uint8_t>(((v & 0x3F) << 2) | ((v & 0x3F) >> 4)); }

// The attribute controller of mode 3: colours 0-7 on DAC 0-5, 14h, 7;
// colours 8-15 on DAC 38h-3Fh.
constexpr uint8_t EntreeTexte[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                     0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

constexpr int ColonnesTexte = 80, LignesTexte = 25;
constexpr int LargeurTexte = ColonnesTexte * 8, HauteurTexte = LignesTexte * 16;
constexpr std::size_t OctetsTexte = ColonnesTexte * LignesTexte * 2;

constexpr int LignesTranche = 32;  // the lines a member of the team takes at a time

// The cursor covers scan lines 13 and 14 of its cell, as mode 3 sets the
// CRTC's cursor start and end (0Ah = 0Dh, 0Bh = 0Eh).
bool LigneCurseur(int y) { return y == 13 || y == 14; }

// 15-bit modes are set apart because 15 / 8 would give 1 byte. A depth under 8 bits gives 0, which
// PixelsLigne takes as no pixels.
uint32_t OctetsPixel(const pc::DescriptionEcran& ecran) { return ecran.bits == 15 ? 2u : ecran.bits / 8u; }

// The pixels of line y that lie in the card's memory: a line reaching
// past it is cut there.
int PixelsLigne(const Releve& r, int y) {
    const uint32_t octets = OctetsPixel(r.ecran);
    const uint64_t debut = static_cast<uint64_t>(y) * r.ecran.octetsParLigne;
    if (octets == 0 || debut + octets > r.limite) return 0;
    return static_cast<int>(std::min<uint64_t>(r.ecran.largeur, (r.limite - debut) / octets));
}

void CopieTexte(const pc::Memoire& m, Releve& r) {
    r.octets.resize(OctetsTexte);
    for (std::size_t i = 0; i < OctetsTexte; ++i)
        r.octets[i] = m.Octet(pc::Lineaire(pc::SegmentTexte, static_cast<uint16_t>(i)));
}

// The lines that hold a pixel, each from its start as far as the screen
// shows it; the others come after the card's memory.
// Read through the state's file: a page of the frame that holds no memory
// reads as zeros without being made, and the lock is held the shorter.
void CopieGraphique(const pc::Machine& machine, Releve& r, const Equipe& equipe) {
    const pc::EtatMachine& etat = machine.Etat();
    // The copy drops any padding: its lines are packed at this step, and DessineLigne has to use
    // the same one.
    const std::size_t ligne = static_cast<std::size_t>(r.ecran.largeur) * OctetsPixel(r.ecran);
    // Line starts rise with y, so the first line without a pixel ends the run.
    int lignes = 0;
    while (lignes < r.ecran.hauteur && PixelsLigne(r, lignes) > 0) ++lignes;
    r.octets.resize(ligne * lignes);
    const auto lit = [&](int y, std::size_t n) {
        pc::LitEtat(machine.DescripteurEtat(), &etat, etat.video + static_cast<uint64_t>(y) * r.ecran.octetsParLigne,
                    r.octets.data() + ligne * y, n);
    };
    // Slices fill separate parts of octets, so members need no lock among themselves. Checking a
    // slice's last line is enough, because the lines before it end lower in memory.
    equipe.Partage(lignes, LignesTranche, [&](int, int debut, int fin) {
        // Lines without padding, all whole: one read for the slice.
        if (r.ecran.octetsParLigne == ligne && PixelsLigne(r, fin - 1) == r.ecran.largeur)
            return lit(debut, ligne * static_cast<std::size_t>(fin - debut));
        for (int y = debut; y < fin; ++y) lit(y, static_cast<std::size_t>(PixelsLigne(r, y)) * OctetsPixel(r.ecran));
    });
}

// Line y of the text screen: 80 cells' rows of 8 pixels.
void LigneTexte(const Releve& r, int y, uint32_t* p) {
    const int ligne = y / 16, rangee = y % 16;
    for (int colonne = 0; colonne < ColonnesTexte; ++colonne, p += 8) {
        const unsigned cellule = static_cast<unsigned>(ligne * ColonnesTexte + colonne);
        const uint8_t caractere = r.octets[cellule * 2];
        const uint8_t attribut = r.octets[cellule * 2 + 1];
        // The low four bits pick the foreground, bits 4 to 6 the background; bit 7 is ignored.
        // Attribute 1Fh gives DAC 3Fh on DAC 01h.
        const uint32_t avant = r.couleurs[EntreeTexte[attribut & 0x0F]];
        const uint32_t fond = r.couleurs[EntreeTexte[(attribut >> 4) & 0x07]];
        // Cells run from 0 to 1999, so the ~0u of a hidden cursor matches none. Under the cursor
        // the row becomes FFh, eight foreground pixels.
        const bool curseur = r.curseur == cellule && LigneCurseur(rangee);
        const unsigned rang = Police8x16[caractere * 16 + rangee] | (curseur ? 0xFFu : 0u);
        for (int x = 0; x < 8; ++x) p[x] = ((rang >> (7 - x)) & 1) != 0 ? avant : fond;
    }
}

// The top bits are repeated at the bottom so that full intensity reaches 255: 31 gives 248 | 7,
// and 16 gives 128 | 4 = 132.
uint8_t Cinq(unsigned c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); }
uint8_t Six(unsigned c) { return static_cast<uint8_t>((c << 2) | (c >> 4)); }

// One line of n pixels of the mode's format.
void LigneGraphique(const Releve& r, const uint8_t* o, int n, uint32_t* p) {
    // o may be null when n is 0, as no loop then reads it. Two-byte pixels are assembled low byte
    // first: at 16 bits, F800h is red 31, drawn as FF0000h.
    switch (r.ecran.bits) {
        case 8:
            for (int x = 0; x < n; ++x) p[x] = r.couleurs[o[x]];
            break;
        case 15:
            for (int x = 0; x < n; ++x) {
                const unsigned v = o[2 * x] | (o[2 * x + 1] << 8);
                p[x] = Rvb(Cinq((v >> 10) & 31), Cinq((v >> 5) & 31), Cinq(v & 31));
            }
            break;
        case 16:
            for (int x = 0; x < n; ++x) {
                const unsigned v = o[2 * x] | (o[2 * x + 1] << 8);
                p[x] = Rvb(Cinq((v >> 11) & 31), Six((v >> 5) & 63), Cinq(v & 31));
            }
            break;
        case 24:
            for (int x = 0; x < n; ++x) p[x] = Rvb(o[3 * x + 2], o[3 * x + 1], o[3 * x]);
            break;
        case 32:
            for (int x = 0; x < n; ++x) p[x] = Rvb(o[4 * x + 2], o[4 * x + 1], o[4 * x]);
            break;
        default: n = 0;
    }
    // Pixels past the card's memory, or a whole line at an unknown depth, come out black.
    std::fill(p + n, p + r.ecran.largeur, 0u);
}

}  // namespace

void Copie(const pc::Machine& machine, bool curseurVisible, Releve& releve, const Equipe& equipe) {
    const pc::EtatMachine& etat = machine.Etat();
    releve.ecran = machine.Video().Ecran();
    for (int i = 0; i < 256; ++i) {
        // The mask is applied before the lookup: with mask 0Fh, colour 1Fh shows entry 0Fh.
        const uint8_t* c = etat.dac.couleurs[i & etat.dac.masque];
        releve.couleurs[i] = Rvb(Huit(c[0]), Huit(c[1]), Huit(c[2]));
    }
    // Register 0Eh holds the high byte: 01h and 45h make cell 325, row 4, column 5.
    const unsigned curseur = (etat.crtc.registres[0x0E] << 8) | etat.crtc.registres[0x0F];
    releve.curseur = curseurVisible ? curseur : ~0u;
    // Both ecran and limite have to be set before CopieGraphique, whose calls to PixelsLigne read
    // them.
    const uint64_t memoire = static_cast<uint64_t>(etat.carte.memoireKo) * 1024;
    releve.limite = std::min<uint64_t>(memoire, pc::TailleVideoMax);
    if (releve.ecran.texte) CopieTexte(machine.Mem(), releve);
    else CopieGraphique(machine, releve, equipe);
}

bool MemeImage(const Releve& a, const Releve& b) {
    // The cheap fields come first, since && stops at the first difference. The cursor counts in
    // graphics modes too, where it is not drawn, so false does not prove that the pixels differ.
    const pc::DescriptionEcran &e = a.ecran, &f = b.ecran;
    return e.texte == f.texte && e.largeur == f.largeur && e.hauteur == f.hauteur && e.bits == f.bits &&
           e.octetsParLigne == f.octetsParLigne && a.curseur == b.curseur && a.limite == b.limite &&
           std::equal(std::begin(a.couleurs), std::end(a.couleurs), std::begin(b.couleurs)) && a.octets == b.octets;
}

int LargeurImage(const Releve& releve) { return releve.ecran.texte ? LargeurTexte : releve.ecran.largeur; }
int HauteurImage(const Releve& releve) { return releve.ecran.texte ? HauteurTexte : releve.ecran.hauteur; }

void DessineLigne(const Releve& releve, int y, uint32_t* ligne) {
    if (releve.ecran.texte) return LigneTexte(releve, y, ligne);
    // A line with no pixel in memory was not copied, so no address is formed for it: it gets a
    // null source and is filled with black.
    const int n = PixelsLigne(releve, y);
    const std::size_t octets = static_cast<std::size_t>(releve.ecran.largeur) * OctetsPixel(releve.ecran);
    LigneGraphique(releve, n > 0 ? releve.octets.data() + octets * y : nullptr, n, ligne);
}

void Dessine(const Releve& releve, uint32_t* pixels, std::size_t pas, const Equipe& equipe) {
    equipe.Partage(HauteurImage(releve), LignesTranche, [&](int, int debut, int fin) {
        for (int y = debut; y < fin; ++y) DessineLigne(releve, y, pixels + pas * static_cast<std::size_t>(y));
    });
}

// Each member takes slices until none is left.
void Equipe::Partage(int n, int tranche, const std::function<void(int, int, int)>& travail) const {
    // A slice of at least 1 makes the loop advance. With n = 400 and slices of 32, thirteen are
    // handed out, the last from 384 to 400.
    const int pas = std::max(1, tranche);
    std::atomic<int> suivante{0};
    pc::ParTranches(static_cast<std::size_t>(membres_), 1, [&](std::size_t premier, std::size_t dernier) {
        for (std::size_t membre = premier; membre < dernier; ++membre) {
            // fetch_add gives a slice number to one member alone, so no line is done twice. membre
            // lets the caller pick a private workspace, as Agrandissement::Dessine does.
            for (int debut = suivante.fetch_add(1) * pas; debut < n; debut = suivante.fetch_add(1) * pas)
                travail(static_cast<int>(membre), debut, std::min(n, debut + pas));
        }
    });
}

namespace {

// Four pixels as their 16 bytes, and widened to 16 bits each.
typedef uint8_t Octets4 __attribute__((vector_size(16)));
typedef uint16_t Mots4 __attribute__((vector_size(32)));

// Four pixels of h towards those of b by p/256, per byte, each rounded.
void Melange4(const uint32_t* h, const uint32_t* b, const Mots4& p, uint32_t* r) {
    // Sums fit 16 bits: at most 255 * 256 + 128 = 65408. Both inputs are loaded before the store,
    // so r may be h, as in Rang.
    Octets4 vh, vb;
    std::memcpy(&vh, h, 16);
    std::memcpy(&vb, b, 16);
    const Mots4 m =
        (__builtin_convertvector(vh, Mots4) * (256 - p) + __builtin_convertvector(vb, Mots4) * p + 128) >> 8;
    const Octets4 vr = __builtin_convertvector(m, Octets4);
    std::memcpy(r, &vr, 16);
}

// The same for one pixel.
uint32_t Melange(uint32_t h, uint32_t b, uint32_t p) {
    // Red and blue share one product, 16 bits apart, so neither spills into the other. Rounding
    // matches Melange4: 0 towards 255 by 64 gives (16320 + 128) >> 8 = 64.
    const uint32_t q = 256 - p;
    const uint32_t rb = (((h & 0xFF00FFu) * q + (b & 0xFF00FFu) * p + 0x800080u) >> 8) & 0xFF00FFu;
    const uint32_t g = (((h & 0xFF00u) * q + (b & 0xFF00u) * p + 0x8000u) >> 8) & 0xFF00u;
    return rb | g;
}

}  // namespace

// The window's pixel x samples the blocks at (x + 1/2) * blocks / window - 1/2.
std::vector<Agrandissement::Echantillon> Agrandissement::Echantillons(int taille, int facteur, int cible) {
    const int64_t blocs = static_cast<int64_t>(taille) * facteur;
    std::vector<Echantillon> e(static_cast<std::size_t>(cible));
    for (int x = 0; x < cible; ++x) {
        // s is the position in 1/256 block, less half a block. Size 2, factor 3, target 5: x = 2
        // gives 768 - 128 = 640, so block 2 and weight 128, halfway from pixel 0 to pixel 1.
        const int64_t s = (2 * x + 1) * blocs * 256 / (2 * static_cast<int64_t>(cible)) - 128;
        const int64_t x0 = s >> 8;
        // Clamping keeps both neighbours inside the picture at its edges. facteur must not be 0.
        auto pixel = [&](int64_t b) { return static_cast<int>(std::clamp<int64_t>(b, 0, blocs - 1) / facteur); };
        Echantillon& ech = e[static_cast<std::size_t>(x)];
        ech.a = pixel(x0);
        ech.b = pixel(x0 + 1);
        // Two blocks of the same pixel need no blending, and a weight of 0 lets Lignes copy the
        // row without fetching a second one.
        ech.poids = ech.a == ech.b ? 0 : static_cast<uint32_t>(s & 255);
    }
    return e;
}

void Agrandissement::Prepare(int largeur, int hauteur, int fx, int fy, int largeurCible, int hauteurCible) {
    if (largeur == largeur_ && hauteur == hauteur_ && fx == fx_ && fy == fy_ &&
        colonnes_.size() == static_cast<std::size_t>(largeurCible) &&
        lignes_.size() == static_cast<std::size_t>(hauteurCible))
        return;
    largeur_ = largeur;
    hauteur_ = hauteur;
    fx_ = fx;
    fy_ = fy;
    colonnes_ = Echantillons(largeur, fx, largeurCible);
    lignes_ = Echantillons(hauteur, fy, hauteurCible);
    // The buffers may have the old widths; emptying the list makes Dessine size them again.
    ateliers_.clear();
    poids_.clear();
    // One copy per byte of a pixel, so that Rang loads the weights of four columns as one vector.
    for (const Echantillon& c : colonnes_) poids_.insert(poids_.end(), 4, static_cast<uint16_t>(c.poids));
}

// Line `rang` of the picture filtered across, kept in the buffer that
// does not hold line `garde`.
const uint32_t* Agrandissement::Rang(const Source& source, int rang, int garde, Atelier& atelier) const {
    for (int i = 0; i < 2; ++i) {
        if (atelier.rangs[i] == rang) return atelier.tampons[i].data();
    }
    // Lignes may still hold a pointer to line garde, so the other buffer is overwritten.
    const int i = atelier.rangs[0] == garde ? 1 : 0;
    const uint32_t* s = source(rang, atelier.ligne.data());
    uint32_t* t = atelier.tampons[i].data();
    uint32_t* droites = atelier.droites.data();
    const std::size_t n = colonnes_.size();
    for (std::size_t x = 0; x < n; ++x) {
        t[x] = s[colonnes_[x].a];
        droites[x] = s[colonnes_[x].b];
    }
    std::size_t x = 0;
    for (; x + 4 <= n; x += 4) {
        Mots4 p;
        std::memcpy(&p, poids_.data() + 4 * x, sizeof p);
        Melange4(t + x, droites + x, p, t + x);
    }
    for (; x < n; ++x) t[x] = Melange(t[x], droites[x], colonnes_[x].poids);
    atelier.rangs[i] = rang;
    return t;
}

// The window's lines from debut to fin.
void Agrandissement::Lignes(const Source& source, uint32_t* cible, std::size_t pas, int debut, int fin,
                            Atelier& atelier) const {
    // Forget the lines of an earlier call, whose picture may have changed; -1 matches no line.
    atelier.rangs[0] = atelier.rangs[1] = -1;
    const std::size_t n = colonnes_.size();
    for (int y = debut; y < fin; ++y) {
        const Echantillon& l = lignes_[static_cast<std::size_t>(y)];
        uint32_t* ligne = cible + pas * static_cast<std::size_t>(y);
        // The two calls name each other's line as garde, so fetching bas cannot overwrite haut.
        // Going down, a line's b often becomes a later line's a and is found ready.
        const uint32_t* haut = Rang(source, l.a, l.b, atelier);
        if (l.poids == 0) {
            std::memcpy(ligne, haut, n * 4);
            continue;
        }
        const uint32_t* bas = Rang(source, l.b, l.a, atelier);
        const Mots4 p = Mots4{} + static_cast<uint16_t>(l.poids);
        std::size_t x = 0;
        for (; x + 4 <= n; x += 4) Melange4(haut + x, bas + x, p, ligne + x);
        for (; x < n; ++x) ligne[x] = Melange(haut[x], bas[x], l.poids);
    }
}

void Agrandissement::Dessine(const Source& source, uint32_t* cible, std::size_t pas, const Equipe& equipe,
                             const std::atomic<bool>* abandon) {
    // One workspace per member, sized again when the team changes or Prepare has emptied the list.
    // They belong to the object, so two Dessine calls on it must not overlap.
    if (ateliers_.size() != static_cast<std::size_t>(equipe.Membres())) {
        ateliers_.resize(static_cast<std::size_t>(equipe.Membres()));
        for (Atelier& a : ateliers_) {
            for (auto& t : a.tampons) t.resize(colonnes_.size());
            a.droites.resize(colonnes_.size());
            a.ligne.resize(static_cast<std::size_t>(largeur_));
        }
    }
    equipe.Partage(static_cast<int>(lignes_.size()), LignesTranche, [&](int membre, int debut, int fin) {
        // Tested once per slice: a slice under way is finished, later ones return undrawn. Several
        // members may call source at once, so it has to allow that.
        if (abandon != nullptr && abandon->load(std::memory_order_relaxed)) return;
        Lignes(source, cible, pas, debut, fin, ateliers_[static_cast<std::size_t>(membre)]);
    });
}

Image RenduEcran(const pc::Machine& machine, bool curseurVisible) {
    Releve releve;
    Equipe seul(1);
    Copie(machine, curseurVisible, releve, seul);
    Image image{LargeurImage(releve), HauteurImage(releve), {}};
    image.pixels.resize(static_cast<std::size_t>(image.largeur) * image.hauteur);
    Dessine(releve, image.pixels.data(), static_cast<std::size_t>(image.largeur), seul);
    return image;
}

bool EcritPng(const Image& image, const std::string& chemin) {
    const png_demande::Fonctions* p = png_demande::Png();
    if (p == nullptr) return false;
    FILE* f = std::fopen(chemin.c_str(), "wbe");
    if (f == nullptr) return false;
    // Allocated before setjmp, so that a longjmp out of libpng does not skip its destructor.
    std::vector<png_byte> rang(static_cast<std::size_t>(image.largeur) * 3);
    png_structp png = p->create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? p->create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back here, where setjmp then returns nonzero and the
    // clean-up runs. Testing info first keeps a null png from set_longjmp_fn.
    if (info == nullptr || setjmp(*p->set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) {
        p->destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    p->init_io(png, f);
    p->set_IHDR(png, info, static_cast<png_uint_32>(image.largeur), static_cast<png_uint_32>(image.hauteur), 8,
                PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    p->write_info(png, info);
    for (int y = 0; y < image.hauteur; ++y) {
        for (int x = 0; x < image.largeur; ++x) {
            const uint32_t c = image.pixels[static_cast<std::size_t>(y) * image.largeur + x];
            rang[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(c >> 16);
            rang[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(c >> 8);
            rang[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(c);
        }
        p->write_row(png, rang.data());
    }
    p->write_end(png, info);
    p->destroy_write_struct(&png, &info);
    // Buffered bytes are flushed here, so a full disk may show up as late as this call.
    return std::fclose(f) == 0;
}

}  // namespace frontal
