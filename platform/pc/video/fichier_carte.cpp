/*
 * Turns card-file text into a CarteVbe and a CarteVbe back into text. Both readers, from a string
 * and from a file, go through LitLignes, which cuts the text into lines, splits each into words
 * with Mots and hands them to a Lecteur that fills a scratch card. Reading stops at the first bad
 * line, and the caller's card is assigned only once the last line and the final memory check have
 * passed. Numbers go through LitNombre, except a dotted version, and narrower ranges are checked
 * on top of its 16-bit limit.
 */
#include "fichier_carte.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <vector>

namespace pc {

namespace {

// LitFichierCarte asks for one byte more than this, which is how it tells a file of exactly 262144
// bytes, accepted, from a larger one.
constexpr std::size_t TailleFichierMax = 256 * 1024;

// The words are views into the caller's text and hold only while it lives. A '#' cuts the line
// wherever it stands, even inside a word. A blank line gives an empty list, which LitLignes must
// skip because Lecteur::Ligne takes mots[0] unchecked.
std::vector<std::string_view> Mots(std::string_view ligne) {
    std::vector<std::string_view> mots;
    const std::size_t diese = ligne.find('#');
    if (diese != std::string_view::npos) ligne = ligne.substr(0, diese);
    // '\r' counts as a blank, so lines ending in CR LF read like those ending in LF.
    constexpr std::string_view Blancs = " \t\r\f\v";
    for (std::size_t debut = ligne.find_first_not_of(Blancs); debut != std::string_view::npos;) {
        // The last word has no blank after it: npos is cut to the line's size, and the next search
        // from there ends the loop.
        const std::size_t fin = std::min(ligne.find_first_of(Blancs, debut), ligne.size());
        mots.push_back(ligne.substr(debut, fin - debut));
        debut = ligne.find_first_not_of(Blancs, fin);
    }
    return mots;
}

// Both bounds are included, and valeur is written only on success.
bool NombreBorne(std::string_view texte, uint16_t min, uint16_t max, uint16_t& valeur) {
    uint16_t v = 0;
    if (!LitNombre(texte, v) || v < min || v > max) return false;
    valeur = v;
    return true;
}

// Read as 16 bits first, so that 256 is refused instead of being cut to 0.
bool Octet(std::string_view texte, uint8_t& valeur) {
    uint16_t v = 0;
    if (!NombreBorne(texte, 0, 0xFF, v)) return false;
    valeur = static_cast<uint8_t>(v);
    return true;
}

// "2.0" or "1.2" (BCD 0200h, 0102h), or the BCD word in hexadecimal.
bool Version(std::string_view texte, uint16_t& version) {
    const std::size_t point = texte.find('.');
    // Without a dot only the hexadecimal form passes: "0x0200" is read, "2" and "512" are refused.
    if (point == std::string_view::npos) return texte.substr(0, 2) == "0x" && LitNombre(texte, version);
    // Packs one or two decimal digits four bits each: "12" gives 1 * 16 + 2 = 12h. An empty side,
    // as in "2.", fails.
    auto chiffres = [](std::string_view t, unsigned& bcd) {
        if (t.empty() || t.size() > 2) return false;
        bcd = 0;
        for (char c : t) {
            if (c < '0' || c > '9') return false;
            bcd = bcd * 16 + static_cast<unsigned>(c - '0');
        }
        return true;
    };
    unsigned majeur = 0, mineur = 0;
    if (!chiffres(texte.substr(0, point), majeur) || !chiffres(texte.substr(point + 1), mineur)) return false;
    // The minor digits are not padded on the right: "1.2" gives 0102h, "1.20" gives 0120h.
    version = static_cast<uint16_t>(majeur << 8 | mineur);
    return true;
}

// Lecteur::Mode narrows the depth to uint8_t after this test, so values added here must stay below
// 256.
bool Profondeur(uint16_t bits) {
    return bits == 4 || bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// One line's reading: the card being filled and the error of the line.
class Lecteur {
public:
    // The card must outlive the reader. It changes line by line and keeps the earlier lines after
    // a bad one, hence the local card in LitLignes.
    explicit Lecteur(CarteVbe& carte) : carte_(carte) {}

    // An empty string when the line is good.
    std::string Ligne(int numero, const std::vector<std::string_view>& mots) {
        // Kept for Mode, which files it beside the mode so that ModeTropGrand can still name the
        // line at the end.
        ligne_ = numero;
        const std::string_view cle = mots[0];
        // Seul comes first because it guarantees that mots[1] exists. A repeated version,
        // memory_kb or list_end line replaces the earlier value.
        if (cle == "version") return Seul(mots) && Version(mots[1], carte_.version) ? "" : "bad version";
        if (cle == "memory_kb")
            return Seul(mots) && Memoire(mots[1]) ? "" : "bad memory_kb (a multiple of 64 from 64 to 16384)";
        if (cle == "list_end") return Seul(mots) && FinListe(mots[1]) ? "" : "list_end takes yes or no";
        if (cle == "mode") return Mode(mots);
        if (cle == "status") return Statut(mots);
        return "unknown keyword";
    }

    // Once every line is read: a supported mode must fit in the memory,
    // whatever the order of the lines. The line of the first that does
    // not, or 0.
    int ModeTropGrand(std::string& probleme) const {
        for (int i = 0; i < carte_.nbModes; ++i) {
            const ModeVbe& m = carte_.modes[i];
            // A frame of exactly the memory's size fits: 1280x1024x8 takes 1310720 bytes and
            // passes with memory_kb 1280, but not with 1216. Rows without the Supporte bit may be
            // any size.
            if ((m.attributs & attribut_mode::Supporte) == 0 || OctetsTrame(m) <= OctetsMemoire(carte_)) continue;
            probleme = "a frame of " + std::to_string(OctetsTrame(m)) + " bytes does not fit in the card's " +
                       std::to_string(carte_.memoireKo) + " KB of memory";
            return lignesModes_[i];
        }
        return 0;
    }

private:
    static bool Seul(const std::vector<std::string_view>& mots) { return mots.size() == 2; }

    // VBE reports the memory in 64 KB blocks.
    bool Memoire(std::string_view texte) {
        uint16_t ko = 0;
        if (!NombreBorne(texte, 64, TailleVideoMax / 1024, ko) || ko % 64 != 0) return false;
        carte_.memoireKo = ko;
        return true;
    }

    bool FinListe(std::string_view texte) {
        // Other spellings, such as "YES" or "1", are errors rather than a silent no.
        if (texte != "yes" && texte != "no") return false;
        carte_.listeTerminee = texte == "yes";
        return true;
    }

    // mode NUMBER WxHxBITS [attributes= window_a= window_b= granularity_kb= bytes_per_line=]
    std::string Mode(const std::vector<std::string_view>& mots) {
        // nbModes is the index of the next free row, so a full table must be refused before
        // anything is stored.
        if (carte_.nbModes >= MaxModesCarte) return "more than 128 modes";
        uint16_t numero = 0, largeur = 0, hauteur = 0, bits = 0;
        if (mots.size() < 3 || !NombreBorne(mots[1], 0x100, 0x3FFF, numero)) return "bad mode number (100h to 3FFFh)";
        // Values are compared, not spellings: 0x101 and 257 are the same mode.
        for (int i = 0; i < carte_.nbModes; ++i) {
            if (carte_.modes[i].numero == numero) return "mode listed twice";
        }
        if (!LitDimensions(mots[2], largeur, hauteur, bits) || largeur == 0 || hauteur == 0 || !Profondeur(bits)) {
            return "bad mode size (WIDTHxHEIGHTxBITS, BITS 4, 8, 15, 16, 24 or 32)";
        }
        // Fields left out of the line keep the values set here: attributes 1Bh, window_a 07h,
        // window_b 0, 64 KB granularity and the shortest scan line.
        ModeVbe m = ModeOrdinaire(numero, largeur, hauteur, static_cast<uint8_t>(bits));
        for (std::size_t i = 3; i < mots.size(); ++i) {
            if (!Champ(mots[i], m)) return "bad mode field";
        }
        if (!GranulariteValide(m.granulariteKo)) return "bad granularity_kb (0, or a power of two from 1 to 64)";
        // Worked out again in 32 bits because ModeOrdinaire has cut it to 16: a 32-bit mode 65535
        // pixels wide needs 262140 bytes, stored as 65532. This test precedes the next one, whose
        // message would ask for a length that bytes_per_line cannot hold.
        const uint32_t minimum = OctetsLigneMinimum(largeur, m.bits);
        if (minimum > 0xFFFF) return "a scan line of this mode needs more than 65535 bytes";
        if (m.octetsParLigne < minimum)
            return "bytes_per_line below the " + std::to_string(minimum) + " a scan line needs";
        // Same index in both arrays; nbModes grows only here, after all the checks.
        lignesModes_[carte_.nbModes] = ligne_;
        carte_.modes[carte_.nbModes++] = m;
        return "";
    }

    // Granularity 0 stands for a BIOS that reports none.
    static bool GranulariteValide(uint16_t ko) { return ko == 0 || (ko <= TailleFenetreKo && std::has_single_bit(ko)); }

    // Works on Mode's local row, so a bad field leaves the card alone. When a field is repeated,
    // the last one wins.
    static bool Champ(std::string_view mot, ModeVbe& m) {
        const std::size_t egal = mot.find('=');
        if (egal == std::string_view::npos) return false;
        const std::string_view cle = mot.substr(0, egal), valeur = mot.substr(egal + 1);
        if (cle == "attributes") return LitNombre(valeur, m.attributs);
        if (cle == "window_a") return Octet(valeur, m.attributsFenetreA);
        if (cle == "window_b") return Octet(valeur, m.attributsFenetreB);
        if (cle == "granularity_kb") return LitNombre(valeur, m.granulariteKo);
        if (cle == "bytes_per_line") return LitNombre(valeur, m.octetsParLigne);
        return false;
    }

    // status 4Fxx AX [mode=NUMBER]
    std::string Statut(const std::vector<std::string_view>& mots) {
        if (carte_.nbStatuts >= MaxStatutsImposes) return "more than 16 statuses";
        StatutImpose s;
        uint16_t fonction = 0;
        // The function is four hexadecimal digits without a prefix, so one is added for LitNombre:
        // "4F02" becomes 4F02h, whose high byte is checked and whose low byte 02h is kept.
        if (mots.size() < 3 || mots.size() > 4 || mots[1].size() != 4 ||
            !LitNombre("0x" + std::string(mots[1]), fonction) || (fonction >> 8) != 0x4F ||
            !LitNombre(mots[2], s.statut)) {
            return "bad status (status 4Fxx AX [mode=NUMBER])";
        }
        s.fonction = static_cast<uint8_t>(fonction);
        if (mots.size() == 4) {
            // The number is not compared with the mode lines, so a status may name a mode that is
            // listed later or not at all.
            if (mots[3].substr(0, 5) != "mode=" || !LitNombre(mots[3].substr(5), s.mode)) return "bad status mode";
            s.pourUnMode = true;
        }
        carte_.statuts[carte_.nbStatuts++] = s;
        return "";
    }

    CarteVbe& carte_;
    int ligne_ = 0;
    // Line that gave each row of carte_.modes, index for index.
    int lignesModes_[MaxModesCarte] = {};
};

// chiffres is a minimum, filled with zeros: 13h on 4 digits gives "0x0013", and a longer value
// keeps all its digits.
std::string Hexa(unsigned valeur, int chiffres) {
    char texte[16];
    std::snprintf(texte, sizeof texte, "0x%0*X", chiffres, valeur);
    return texte;
}

}  // namespace

bool LitNombre(std::string_view texte, uint16_t& valeur) {
    int base = 10;
    // std::from_chars takes no "0x" prefix, so it is removed here. A bare "0x" stays decimal and
    // fails at the 'x'.
    if (texte.size() > 2 && texte[0] == '0' && (texte[1] == 'x' || texte[1] == 'X')) {
        texte.remove_prefix(2);
        base = 16;
    }
    unsigned long lu = 0;
    const char* fin = texte.data() + texte.size();
    const auto resultat = std::from_chars(texte.data(), fin, lu, base);
    // The wider lu lets 65536 be seen and refused; the test on ptr refuses trailing text, as in
    // "12k".
    if (texte.empty() || resultat.ec != std::errc() || resultat.ptr != fin || lu > 0xFFFF) return false;
    valeur = static_cast<uint16_t>(lu);
    return true;
}

// Cuts at the first two 'x': "640x480x8" has them at 3 and 7. The outputs may be partly written on
// failure: "640x480x" sets the width and height, then returns false.
bool LitDimensions(std::string_view texte, uint16_t& largeur, uint16_t& hauteur, uint16_t& bits) {
    const std::size_t x1 = texte.find('x');
    const std::size_t x2 = x1 == std::string_view::npos ? x1 : texte.find('x', x1 + 1);
    if (x2 == std::string_view::npos) return false;
    return LitNombre(texte.substr(0, x1), largeur) && LitNombre(texte.substr(x1 + 1, x2 - x1 - 1), hauteur) &&
           LitNombre(texte.substr(x2 + 1), bits);
}

namespace {

// The card in a text, or the number of the line at fault and why.
int LitLignes(std::string_view texte, CarteVbe& carte, std::string& probleme) {
    // Starts from CarteVbe's own defaults, so an empty text is accepted and gives version 2.0,
    // 8192 KB and no modes.
    CarteVbe lue;
    Lecteur lecteur(lue);
    int numero = 0;
    while (!texte.empty()) {
        const std::size_t fin = std::min(texte.find('\n'), texte.size());
        const std::vector<std::string_view> mots = Mots(texte.substr(0, fin));
        // A last line without '\n' has fin equal to the size; the min keeps fin + 1 from passing
        // the end.
        texte.remove_prefix(std::min(fin + 1, texte.size()));
        ++numero;
        if (mots.empty()) continue;
        probleme = lecteur.Ligne(numero, mots);
        if (!probleme.empty()) return numero;
    }
    // Lines count from 1, which leaves 0 to mean no error.
    const int ligne = lecteur.ModeTropGrand(probleme);
    if (ligne == 0) carte = lue;
    return ligne;
}

}  // namespace

bool LitTexteCarte(std::string_view texte, CarteVbe& carte, std::string& erreur) {
    std::string probleme;
    const int ligne = LitLignes(texte, carte, probleme);
    if (ligne != 0) erreur = "line " + std::to_string(ligne) + ": " + probleme;
    return ligne == 0;
}

// A card file is a regular file: a FIFO or a device is refused before
// anything is read from it, and nothing waits for a writer.
bool LitFichierCarte(const std::string& chemin, CarteVbe& carte, std::string& erreur) {
    // O_NONBLOCK lets the open of a FIFO without a writer return, so that fstat can refuse it.
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    const int d = open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat infos {};
    if (d < 0 || fstat(d, &infos) != 0 || !S_ISREG(infos.st_mode)) {
        erreur = d < 0 ? "no card profile or readable card file named " + chemin
                       : "card file " + chemin + ": not a regular file";
        if (d >= 0) close(d);
        return false;
    }
    std::string texte(TailleFichierMax + 1, '\0');
    std::size_t lu = 0;
    ssize_t n = 0;
    // read may give less than asked, so it repeats until end of file or a full buffer. An
    // interrupted read leaves lu as it was and is tried again; any other error leaves n negative
    // for the test after close.
    while (lu < texte.size() && (n = read(d, texte.data() + lu, texte.size() - lu)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        lu += static_cast<std::size_t>(n);
    }
    close(d);
    texte.resize(lu);
    if (n < 0 || texte.size() > TailleFichierMax) {
        erreur = "card file " + chemin + (n < 0 ? ": cannot be read" : ": too large");
        return false;
    }
    std::string probleme;
    const int ligne = LitLignes(texte, carte, probleme);
    if (ligne != 0) erreur = chemin + ":" + std::to_string(ligne) + ": " + probleme;
    return ligne == 0;
}

// Every field of a mode is written, even at its default, so reading the text back does not depend
// on what ModeOrdinaire fills in.
std::string DecritCarte(const CarteVbe& carte) {
    std::string texte = "version " + Hexa(carte.version, 4) + "\nmemory_kb " + std::to_string(carte.memoireKo) +
                        "\nlist_end " + (carte.listeTerminee ? "yes" : "no") + "\n";
    // A count outside the array's range is cut to it before any row is read.
    for (int i = 0; i < std::clamp(carte.nbModes, 0, MaxModesCarte); ++i) {
        const ModeVbe& m = carte.modes[i];
        texte += "mode " + Hexa(m.numero, 3) + " " + std::to_string(m.largeur) + "x" + std::to_string(m.hauteur) + "x" +
                 std::to_string(m.bits) + " attributes=" + Hexa(m.attributs, 2) +
                 " window_a=" + Hexa(m.attributsFenetreA, 2) + " window_b=" + Hexa(m.attributsFenetreB, 2) +
                 " granularity_kb=" + std::to_string(m.granulariteKo) +
                 " bytes_per_line=" + std::to_string(m.octetsParLigne) + "\n";
    }
    for (int i = 0; i < std::clamp(carte.nbStatuts, 0, MaxStatutsImposes); ++i) {
        const StatutImpose& s = carte.statuts[i];
        char fonction[8];
        // No 0x here: Statut expects exactly four digits, such as 4F02.
        std::snprintf(fonction, sizeof fonction, "4F%02X", s.fonction);
        texte += std::string("status ") + fonction + " " + Hexa(s.statut, 4) +
                 (s.pourUnMode ? " mode=" + Hexa(s.mode, 3) : "") + "\n";
    }
    return texte;
}

}  // namespace pc
