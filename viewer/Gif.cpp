#include "Gif.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "Lecteur.h"

namespace visionneuse {

namespace {

// An LZW code of 12 bits gives at most 4096 pixels.
constexpr uint64_t ExpansionLzw = 4096;
constexpr unsigned CodesMax = 4096;
// Colour tables have 256 entries; larger indices (code sizes above 8) and
// pixels that the data leaves out are transparent.
constexpr uint16_t EntreesTable = 256;
// Lies above any real index, so Visible rejects it with the same test as indices beyond the table.
constexpr uint16_t Absent = 0xFFFF;

// Without any colour table: 0 black, 1 white, then entry i grey level i.
std::vector<Couleur> TableParDefaut() {
    std::vector<Couleur> table(256);
    for (unsigned i = 2; i < 256; ++i) table[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    table[1] = {255, 255, 255};
    return table;
}

std::vector<Couleur> LitTable(Lecteur& lecteur, uint8_t drapeaux) {
    // The low three bits give the size: 1 means 4 entries in 12 bytes, 7 means 256 entries in 768
    // bytes.
    const auto octets = lecteur.Bloc(size_t{3} << ((drapeaux & 7) + 1));
    std::vector<Couleur> table;
    for (size_t i = 0; i < octets.size(); i += 3) table.push_back({octets[i], octets[i + 1], octets[i + 2]});
    CompletePalette(table, 256);
    return table;
}

// The sub-blocks that follow, joined; `complets` is false when the file
// ends before their terminator.
std::vector<uint8_t> LitSousBlocs(Lecteur& lecteur, bool& complets) {
    std::vector<uint8_t> donnees;
    complets = false;
    while (!lecteur.Fin()) {
        const uint8_t n = lecteur.Octet();
        if (n == 0) {
            complets = true;
            break;
        }
        // A last sub-block that the file cuts short is taken as far as it goes; complets then
        // stays false and tells the caller.
        const auto bloc = lecteur.Bloc(std::min<size_t>(n, lecteur.Reste()));
        donnees.insert(donnees.end(), bloc.begin(), bloc.end());
    }
    return donnees;
}

// The LZW decoder: gives the pixels a run at a time until its data ends,
// the end code comes or a code is invalid.
class Lzw {
public:
    Lzw(std::span<const uint8_t> donnees, unsigned tailleMin)
        : donnees_(donnees), tailleMin_(tailleMin), effacement_(1u << tailleMin) {
        for (unsigned c = 0; c < effacement_; ++c) {
            premier_[c] = suffixe_[c] = static_cast<uint16_t>(c);
            // CodesMax is no valid code, so it marks the end of a chain: the walk from a string's
            // last pixel back to its first stops there.
            prefixe_[c] = static_cast<uint16_t>(CodesMax);
        }
        Reinitialise();
    }

    // Fills up to n pixels; the number given.
    size_t Remplit(uint16_t* sortie, size_t n) {
        size_t o = 0;
        while (o < n) {
            // A new code is read just when the stack is empty. A string longer than the space left
            // keeps its remaining pixels on the stack for the next call, so strings can run from
            // one row into the next.
            if (pile_ == 0 && !Empile()) break;
            const size_t k = std::min(n - o, pile_);
            for (size_t i = 0; i < k; ++i) sortie[o + i] = chaine_[--pile_];
            o += k;
        }
        return o;
    }

private:
    void Reinitialise() {
        taille_ = tailleMin_ + 1;
        // The two codes after the plain pixel values are clear and end, so with tailleMin_ 8 they
        // are 256 and 257, and the first string gets 258.
        suivant_ = effacement_ + 2;
        precedent_ = -1;
    }

    int Code() {
        while (nbBits_ < taille_) {
            if (position_ == donnees_.size()) return -1;
            // Codes are packed from the lowest bit up and may straddle bytes. A byte is added
            // while fewer than 12 bits at most are held, so bits_ never needs more than 19.
            bits_ |= uint32_t{donnees_[position_++]} << nbBits_;
            nbBits_ += 8;
        }
        const int code = static_cast<int>(bits_ & ((1u << taille_) - 1));
        bits_ >>= taille_;
        nbBits_ -= taille_;
        return code;
    }

    // Puts the string of the next code on the stack, reversed.
    bool Empile() {
        for (;;) {
            if (fini_) return false;
            const int code = Code();
            unsigned c = static_cast<unsigned>(code);
            // Right after a clear there is no previous string, so just a plain pixel value, a
            // clear or an end can follow. Later, the highest code allowed is suivant_, the entry
            // about to be made.
            fini_ = code < 0 || c == effacement_ + 1 || (precedent_ < 0 ? c > effacement_ : c > suivant_);
            if (fini_) return false;
            if (c == effacement_) {
                Reinitialise();
                continue;
            }
            if (precedent_ < 0) {
                chaine_[pile_++] = static_cast<uint16_t>(c);
                precedent_ = code;
                return true;
            }
            // This code names the entry that it completes itself: the previous string plus its own
            // first pixel. With tailleMin_ 3, the codes 8, 5, 10 give pixel 5, then 5 5. The
            // repeated pixel goes on the stack first because the stack is emptied from the top.
            if (c == suivant_) {
                chaine_[pile_++] = premier_[precedent_];
                c = static_cast<unsigned>(precedent_);
            }
            const uint16_t premier = premier_[c];
            for (; c != CodesMax; c = prefixe_[c]) chaine_[pile_++] = suffixe_[c];
            Ajoute(premier);
            precedent_ = code;
            return true;
        }
    }

    void Ajoute(uint16_t premier) {
        // A full table stays in use as it is until a clear code comes.
        if (suivant_ == CodesMax) return;
        prefixe_[suivant_] = static_cast<uint16_t>(precedent_);
        suffixe_[suivant_] = premier;
        premier_[suivant_] = premier_[precedent_];
        // Codes widen as soon as the next entry would not fit: from 9 to 10 bits when suivant_
        // reaches 512. The width stops at 12.
        if (++suivant_ == 1u << taille_ && taille_ < 12) ++taille_;
    }

    std::span<const uint8_t> donnees_;
    size_t position_ = 0;
    uint32_t bits_ = 0;
    unsigned nbBits_ = 0;
    const unsigned tailleMin_, effacement_;
    unsigned taille_ = 0, suivant_ = 0;
    int precedent_ = -1;
    bool fini_ = false;
    uint16_t prefixe_[CodesMax], suffixe_[CodesMax], premier_[CodesMax];
    uint16_t chaine_[CodesMax + 1];
    size_t pile_ = 0;
};

// The graphic control extension, for the next frame.
struct Controle {
    int transparent = -1;
    int disposition = 0;
    int delaiMs = 100;
};

// What the file says beside its frames.
struct Lecture {
    uint32_t lectures = 1;  // a file without a NETSCAPE2.0 loop plays once
    bool tronque = false;
};

// A frame: its colours and its pixels cut to the screen (`largeur` x
// `hauteur` from `gauche`, `haut`), Absent where the data stopped short.
struct Cadre {
    int gauche = 0, haut = 0, largeur = 0, hauteur = 0;
    std::vector<Couleur> table;
    Controle controle;
    std::vector<uint16_t> indices;
};

struct Ecran {
    int largeur = 0, hauteur = 0;
    std::vector<Couleur> table;
};

// The loop count of NETSCAPE2.0 (its sub-block 1): 0 for ever, else the
// plays after the first.
void LitBoucle(const std::vector<uint8_t>& donnees, Lecture& lecture) {
    constexpr char Application[] = "NETSCAPE2.0";
    if (donnees.size() < 14 || !std::equal(Application, Application + 11, donnees.begin()) || donnees[11] != 1) return;
    const uint32_t boucles = donnees[12] | donnees[13] << 8;
    lecture.lectures = boucles == 0 ? 0 : boucles + 1;
}

Controle LitExtension(Lecteur& lecteur, Controle controle, Lecture& lecture) {
    const uint8_t etiquette = lecteur.Octet();
    bool complets = false;
    const std::vector<uint8_t> donnees = LitSousBlocs(lecteur, complets);
    if (!complets) Echoue(FichierTronque);
    if (etiquette == 0xFF) LitBoucle(donnees, lecture);
    if (etiquette != 0xF9 || donnees.size() < 4) return controle;
    controle.disposition = donnees[0] >> 2 & 7;
    const unsigned centiemes = donnees[1] | donnees[2] << 8;
    controle.delaiMs = centiemes <= 1 ? 100 : 10 * static_cast<int>(centiemes);
    controle.transparent = (donnees[0] & 1) ? donnees[3] : -1;
    return controle;
}

// The rows in the order they are stored.
std::vector<int> OrdreLignes(int hauteur, bool entrelace) {
    std::vector<int> ordre;
    constexpr int debut[4] = {0, 4, 2, 1}, pas[4] = {8, 8, 4, 2};
    for (int passe = 0; passe < (entrelace ? 4 : 1); ++passe) {
        // Ten interlaced rows come in the order 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
        for (int y = entrelace ? debut[passe] : 0; y < hauteur; y += entrelace ? pas[passe] : 1) ordre.push_back(y);
    }
    return ordre;
}

// A frame whose data the file cuts short keeps the rows decoded.
Cadre LitCadre(Lecteur& lecteur, const Ecran& ecran, const Controle& controle, bool& tronque) {
    const int gauche = lecteur.MotLe(), haut = lecteur.MotLe(), largeur = lecteur.MotLe(), hauteur = lecteur.MotLe();
    const uint8_t drapeaux = lecteur.Octet();
    Cadre cadre;
    cadre.controle = controle;
    cadre.table = (drapeaux & 0x80) ? LitTable(lecteur, drapeaux) : ecran.table;
    const unsigned tailleMin = lecteur.Octet();
    if (tailleMin < 2 || tailleMin > 11) Echoue(FichierEndommage);
    bool complets = false;
    const std::vector<uint8_t> donnees = LitSousBlocs(lecteur, complets);
    tronque = !complets;
    VerifieExpansion(uint64_t{static_cast<uint32_t>(largeur)} * static_cast<uint32_t>(hauteur), donnees.size() + 1,
                     ExpansionLzw);
    cadre.gauche = std::min(gauche, ecran.largeur);
    cadre.haut = std::min(haut, ecran.hauteur);
    cadre.largeur = std::min(largeur, ecran.largeur - cadre.gauche);
    cadre.hauteur = std::min(hauteur, ecran.hauteur - cadre.haut);
    cadre.indices.assign(static_cast<size_t>(cadre.largeur) * cadre.hauteur, Absent);
    Lzw lzw(donnees, tailleMin);
    std::vector<uint16_t> ligne(largeur);
    // A row that the data end in keeps the pixels they give.
    for (const int y : OrdreLignes(hauteur, drapeaux & 0x40)) {
        const size_t n = lzw.Remplit(ligne.data(), ligne.size());
        if (y < cadre.hauteur)
            std::copy_n(ligne.begin(), std::min<size_t>(n, static_cast<size_t>(cadre.largeur)),
                        cadre.indices.begin() + static_cast<size_t>(y) * cadre.largeur);
        if (n < ligne.size()) break;
    }
    return cadre;
}

bool Visible(const Cadre& cadre, uint16_t indice) {
    // Without a transparent colour the field is -1, which no unsigned index equals.
    return indice < EntreesTable && indice != cadre.controle.transparent;
}

// A still image: palettised on its screen.
Image ImageFixe(const Ecran& ecran, const Cadre& cadre) {
    Image image = ImageIndexee(ecran.largeur, ecran.hauteur, cadre.table);
    Octets& alpha = Alpha(image);
    std::fill(alpha.begin(), alpha.end(), 0);
    for (int y = 0; y < cadre.hauteur; ++y) {
        const uint16_t* source = cadre.indices.data() + static_cast<size_t>(y) * cadre.largeur;
        const size_t debut = static_cast<size_t>(cadre.haut + y) * ecran.largeur + cadre.gauche;
        uint8_t* pixels = image.pixels.data() + debut;
        uint8_t* a = alpha.data() + debut;
        for (int x = 0; x < cadre.largeur; ++x) {
            if (!Visible(cadre, source[x])) continue;
            pixels[x] = static_cast<uint8_t>(source[x]);
            a[x] = 255;
        }
    }
    OteAlphaOpaque(image);
    return image;
}

// Draws a frame on the canvas (direct colour with alpha).
void Dessine(Image& toile, const Cadre& cadre) {
    for (int y = 0; y < cadre.hauteur; ++y) {
        const uint16_t* source = cadre.indices.data() + static_cast<size_t>(y) * cadre.largeur;
        const size_t debut = static_cast<size_t>(cadre.haut + y) * toile.largeur + cadre.gauche;
        uint8_t* pixels = toile.pixels.data() + 3 * debut;
        uint8_t* a = toile.alpha.data() + debut;
        for (int x = 0; x < cadre.largeur; ++x) {
            if (!Visible(cadre, source[x])) continue;
            // Visible has already kept the index below 256, so it stays inside the completed
            // table.
            const Couleur c = cadre.table[source[x]];
            pixels[3 * x] = c.r;
            pixels[3 * x + 1] = c.g;
            pixels[3 * x + 2] = c.b;
            a[x] = 255;
        }
    }
}

// Disposal 2: the frame's area goes back to transparent.
void Efface(Image& toile, const Cadre& cadre) {
    for (int y = 0; y < cadre.hauteur; ++y) {
        const size_t debut = static_cast<size_t>(cadre.haut + y) * toile.largeur + cadre.gauche;
        std::fill_n(toile.pixels.begin() + 3 * debut, 3 * cadre.largeur, 0);
        std::fill_n(toile.alpha.begin() + debut, cadre.largeur, 0);
    }
}

// The most that a composed frame of the screen keeps: colour and alpha.
uint64_t OctetsTrame(const Ecran& ecran) {
    return uint64_t{4} * static_cast<uint32_t>(ecran.largeur) * static_cast<uint32_t>(ecran.hauteur);
}

// Composes the frames, stopping before the one that could pass the bound.
class Animation {
public:
    explicit Animation(const Ecran& ecran) : toile_(ImageRvb(ecran.largeur, ecran.hauteur)), ecran_(ecran) {
        toile_.alpha.assign(toile_.pixels.size() / 3, 0);
    }

    bool Place() const { return trames_.size() < TramesMax && octets_ + OctetsTrame(ecran_) <= OctetsTramesMax; }

    void Ajoute(const Cadre& cadre) {
        const Image avant = cadre.controle.disposition == 3 ? toile_ : Image{};
        Dessine(toile_, cadre);
        Trame trame{toile_, cadre.controle.delaiMs};
        OteAlphaOpaque(trame.image);
        octets_ += trame.image.pixels.size() + trame.image.alpha.size();
        trames_.push_back(std::move(trame));
        if (cadre.controle.disposition == 2) Efface(toile_, cadre);
        if (cadre.controle.disposition == 3) toile_ = avant;
    }

    std::vector<Trame>& Trames() { return trames_; }

private:
    Image toile_;
    const Ecran& ecran_;
    std::vector<Trame> trames_;
    uint64_t octets_ = 0;  // what the frames kept hold
};

Decodage LitGif(std::span<const uint8_t> octets) {
    if (octets.size() < 6 ||
        (std::memcmp(octets.data(), "GIF87a", 6) != 0 && std::memcmp(octets.data(), "GIF89a", 6) != 0))
        Echoue(FormatNonReconnu);
    Lecteur lecteur(octets);
    lecteur.Place(6);
    Ecran ecran;
    ecran.largeur = lecteur.MotLe();
    ecran.hauteur = lecteur.MotLe();
    const uint8_t drapeaux = lecteur.Octet();
    lecteur.Saute(2);
    VerifieDimensions(ecran.largeur, ecran.hauteur);
    ecran.table = (drapeaux & 0x80) ? LitTable(lecteur, drapeaux) : TableParDefaut();

    std::optional<Cadre> premier;
    std::optional<Animation> animation;
    Controle controle;
    Lecture lecture;
    while (!lecteur.Fin() && !lecture.tronque) {
        const uint8_t bloc = lecteur.Octet();
        if (bloc == 0x3B) {
            if (!premier) Echoue(FichierEndommage);
            break;
        }
        if (bloc != 0x21 && bloc != 0x2C) {
            if (!premier) Echoue(FichierEndommage);
            break;
        }
        try {
            if (bloc == 0x21) {
                controle = LitExtension(lecteur, controle, lecture);
                continue;
            }
            bool tronque = false;
            Cadre cadre = LitCadre(lecteur, ecran, controle, tronque);
            lecture.tronque = tronque;
            if (tronque && premier) break;
            controle = Controle{};
            if (!premier) {
                premier = std::move(cadre);
                continue;
            }
            if (!animation) {
                // Not two frames of such a screen: the first alone, still.
                if (2 * OctetsTrame(ecran) > OctetsTramesMax) break;
                animation.emplace(ecran);
                animation->Ajoute(*premier);
            }
            if (!animation->Place()) break;
            animation->Ajoute(cadre);
        } catch (const Echec& e) {
            // A later frame that is damaged or cut short ends the animation.
            if (!premier) throw;
            lecture.tronque = std::string_view(e.message) == FichierTronque;
            break;
        }
    }
    if (!premier) Echoue(FichierTronque);
    Decodage decodage;
    if (animation) {
        decodage.image = animation->Trames().front().image;
        decodage.trames = std::move(animation->Trames());
    } else {
        decodage.image = ImageFixe(ecran, *premier);
    }
    decodage.lectures = lecture.lectures;
    decodage.tronque = lecture.tronque;
    return decodage;
}

}  // namespace

Decodage DecodeGif(std::span<const uint8_t> octets) {
    return Protege([&] { return LitGif(octets); });
}

}  // namespace visionneuse
