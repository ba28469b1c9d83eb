// Long file names through the system's units: string conversion, search,
// current directory and change of directory, the start-up check, on host
// directories with hostile names, special entries and long paths.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Conversion.h"
#include "NomsLongs.h"
#include "outils_test.h"
#include "plateforme.h"

namespace {

namespace fs = std::filesystem;
using essai::AvecMachine;
using plateforme::Registres;

// Builds a Chaine from raw bytes and an explicit length, so DOS code page characters such as 82h
// pass through unchanged.
Chaine C(const std::string& texte) {
    return Chaine::DeOctets(reinterpret_cast<const uint8_t*>(texte.data()), texte.size());
}

// The limit counts characters, and the zero ends the text first when it comes earlier: a limit of
// 255 on "abc" reads no further than its zero, and a limit of 0 gives an empty string.
TEST(Conversion, EnChaineStopsAtTheZeroOrTheLimit) {
    const uint8_t abc[] = "abc";
    const uint8_t points[] = "..";
    const uint8_t vide[] = "";
    EXPECT_EQ(EnChaine(abc, 2).Texte(), "ab");
    EXPECT_EQ(EnChaine(abc, 3).Texte(), "abc");
    EXPECT_EQ(EnChaine(abc, 255).Texte(), "abc");
    EXPECT_EQ(EnChaine(abc, 0).Texte(), "");
    EXPECT_EQ(EnChaine(points, 1).Texte(), ".");
    EXPECT_EQ(EnChaine(vide, 200).Texte(), "");
}

// A Chaine keeps its length in byte 0 and its text from byte 1. EnAsciiz shifts the text down by
// one and ends it with a zero, in place: "*.*" then fills bytes 0 to 3 and the X in byte 4
// survives. A full text of 255 characters still fits, its zero taking byte 255. Afterwards the
// variable no longer reads as a Chaine and has to be assigned again before it is used as one.
TEST(Conversion, EnAsciizMovesTheTextOverItsLength) {
    Chaine motif = "*.*";
    motif.octets[4] = 'X';
    EnAsciiz(motif);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(motif.octets), 5), std::string("*.*\0X", 5));
    Chaine vide;
    vide.octets[1] = 'Y';
    EnAsciiz(vide);
    EXPECT_EQ(vide.octets[0], 0);
    EXPECT_EQ(vide.octets[1], 'Y');
    Chaine pleine = C(std::string(255, 'z'));
    EnAsciiz(pleine);
    EXPECT_EQ(pleine.octets[254], 'z');
    EXPECT_EQ(pleine.octets[255], 0);
}

class NomsLongs : public AvecMachine {
protected:
    // The names a search gives, in its order.
    static std::vector<std::string> Liste(const std::string& motif, uint16_t masque = 0x17) {
        // The default mask 17h lets read-only, hidden, system and directory entries through as
        // well as plain files.
        std::vector<std::string> noms;
        Chaine m = C(motif);
        FicheRecherche f{};
        // ChercheD turns its pattern into a zero-ended string in place, so it works on the local m
        // and not on the caller's text.
        ChercheD(m, masque, f);
        while (ErreurNomsLongs == 0) {
            noms.push_back(EnChaine(f.cFileName, 255).Texte());
            ChercheS(f);
        }
        // Open searches are limited in number, so each one has to be closed. This call also sets
        // ErreurNomsLongs, so a caller of Liste cannot use that variable to learn why the list
        // ended.
        ChercheF(f);
        return noms;
    }
    // Drive 0 is the current one and 3 is C:. The result ends with a backslash, which lets the
    // tests append a name to it directly.
    static std::string Rep(uint8_t lecteur = 0) {
        Chaine r;
        RepActuel(lecteur, r);
        return r.Texte();
    }
    // Returns the DOS error code, 0 for success. ChangeRep may rewrite its argument, so it gets a
    // copy.
    static uint8_t Change(const std::string& chemin) {
        Chaine c = C(chemin);
        ChangeRep(c);
        return ErreurNomsLongs;
    }
    // The bytes of the file a DOS path opens (INT 21h 3Dh, 3Fh, 3Eh), or
    // "error N".
    static std::string Contenu(const std::string& chemin) {
        // Path and data share the transfer buffer at two offsets, 1000h for the name with its
        // final zero and 2000h for what is read. At most 1000h bytes are read, so the test files
        // must stay below 4 KB to be compared whole.
        const plateforme::Lointain t = plateforme::TamponTransfert();
        plateforme::CopieVersTransfert(0x1000, chemin.c_str(), chemin.size() + 1);
        Registres r;
        r.ax(0x3D00);
        r.ds(t.segment);
        r.dx(0x1000);
        plateforme::Interruption(0x21, r);
        // With the carry flag set, AX holds the error: 2 for a missing file, 3 for a missing path,
        // 5 for access denied. The tests compare this text with real contents, so no test file may
        // hold such a text itself.
        if (r.retenue()) return "error " + std::to_string(r.ax());
        const uint16_t poignee = r.ax();
        r.ah(0x3F);
        r.bx(poignee);
        r.cx(0x1000);
        r.dx(0x2000);
        plateforme::Interruption(0x21, r);
        // AX now gives the number of bytes read, which may be less than was asked for.
        std::string octets(r.ax(), '\0');
        plateforme::CopieDepuisTransfert(0x2000, octets.data(), octets.size());
        r.ah(0x3E);
        r.bx(poignee);
        plateforme::Interruption(0x21, r);
        return octets;
    }
    // The host directory's entries below it, with their contents.
    std::map<std::string, std::string> Hote() const {
        // Comparing two of these maps shows whether the calls in between created, removed, renamed
        // or altered anything on the host.
        std::map<std::string, std::string> entrees;
        for (const auto& e : fs::recursive_directory_iterator(dossier_.Chemin())) {
            const std::string relatif = fs::relative(e.path(), dossier_.Chemin()).string();
            entrees[relatif] = e.is_directory() ? "<dir>" : essai::LitFichier(e.path());
        }
        return entrees;
    }
    // The DOS path of the temporary directory, below C:.
    std::string DosTemporaire() const {
        // Drive C: stands for the host's root. Symbolic links are resolved first, because the path
        // is compared with the one DOS reports. A host path /tmp/x becomes C:\tmp\x.
        std::string dos = "C:";
        for (const fs::path& p : fs::weakly_canonical(dossier_.Chemin()).relative_path()) dos += '\\' + p.string();
        return dos;
    }
    // Starts a new machine, so current drive and directories are reset. The extra mounts come
    // after those a Configuration already has. The fixture's directory is listed differently as a
    // drive's root: it then has no "." and ".." entries.
    void Monte(const std::vector<std::pair<std::string, std::string>>& montages) {
        pc::Configuration c;
        c.montages.insert(c.montages.end(), montages.begin(), montages.end());
        Demarre(c);
    }
};

// What a listed name must satisfy to be usable from DOS: 1 to 255 bytes, no final blank or dot, no
// control character, and none of the characters DOS reserves.
bool NomDosValide(const std::string& nom) {
    if (nom.empty() || nom.size() > 255 || nom.back() == ' ' || nom.back() == '.') return false;
    for (unsigned char c : nom) {
        if (c < 0x20 || c == 0x7F || std::string("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string::npos) {
            return false;
        }
    }
    return true;
}

// Folds the letters a to z only. Accented characters stay as they are, which agrees with the
// comparison DOS makes.
std::string Plie(std::string nom) {
    for (char& c : nom) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return nom;
}

TEST_F(NomsLongs, EveryHostileNameIsListedOnceAndLeadsToItsOwnEntry) {
    // The list mixes characters DOS forbids, invalid UTF-8, characters outside the code page,
    // final dots and blanks, names of the greatest length, and names that become equal once case
    // is ignored or characters are replaced.
    const std::vector<std::string> fichiers = {"with space.bmp",
                                               "quote\"s.bmp",
                                               "$(touch x);`ls`&.bmp",
                                               "bad\xFF\xFE.bmp",
                                               "snow\xE2\x98\x83.bmp",
                                               "caf\xC3\xA9.bmp",
                                               "ctl\x01\x18.bmp",
                                               "a<b>c:d\\e|f?g*h.bmp",
                                               "trailing. ",
                                               "trailing.",
                                               std::string(255, 'n'),
                                               std::string(251, 'm') + ".bmp",
                                               "Photo.bmp",
                                               "photo.bmp",
                                               "PHOTO.BMP",
                                               "a_b.bmp",
                                               "a?b.bmp",
                                               "up\xE2\x86\x91.bmp",
                                               "-rf",
                                               "*"};
    const std::vector<std::string> repertoires = {"Dir One", "dir one", "d\xFFir"};
    // The content is the entry's number, which identifies the host file whatever name DOS gives
    // it.
    for (std::size_t i = 0; i < fichiers.size(); ++i) dossier_.Fichier(fichiers[i], "file " + std::to_string(i));
    for (std::size_t i = 0; i < repertoires.size(); ++i)
        dossier_.Fichier(repertoires[i] + "/marker", "dir " + std::to_string(i));
    const auto avant = Hote();

    const std::vector<std::string> noms = Liste("*.*");
    ASSERT_GE(noms.size(), 2u);
    EXPECT_EQ(noms[0], ".");
    EXPECT_EQ(noms[1], "..");
    // The two extra names are "." and "..". An entry dropped or listed twice changes this count.
    ASSERT_EQ(noms.size(), 2 + fichiers.size() + repertoires.size());
    std::set<std::string> plies, atteints;
    for (std::size_t i = 2; i < noms.size(); ++i) {
        const std::string& nom = noms[i];
        EXPECT_TRUE(NomDosValide(nom)) << nom;
        // No two listed names may differ by letter case alone, as DOS could then open only one of
        // them.
        EXPECT_TRUE(plies.insert(Plie(nom)).second) << nom;
        std::string contenu = Contenu(nom);
        // A directory cannot be opened as a file, so anything without a file's content is entered
        // and identified by its marker. The step back up matters, since the next name is relative
        // to the starting directory.
        if (contenu.rfind("file ", 0) != 0) {
            EXPECT_EQ(Change(nom), 0) << nom;
            contenu = Contenu("marker");
            EXPECT_EQ(Change(".."), 0);
        }
        // Each content may be reached once. With the total checked after the loop, names and host
        // entries match one to one.
        EXPECT_TRUE(atteints.insert(contenu).second) << nom << " reaches " << contenu;
    }
    EXPECT_EQ(atteints.size(), fichiers.size() + repertoires.size());
    // A host name that is already valid keeps its form and the others give way: a_b.bmp stays
    // while a?b.bmp becomes a_b~1.bmp. Among names equal but for case one stays whole and the rest
    // are numbered. A character the code page has is converted, as é to 82h; one it lacks becomes
    // an underscore, and so does each final dot or blank.
    for (const char* attendu : {"with space.bmp", "caf\x82.bmp", "snow_.bmp", "PHOTO.BMP", "Photo~1.bmp", "photo~2.bmp",
                                "a_b.bmp", "a_b~1.bmp", "trailing__", "trailing_", "up_.bmp", "_"}) {
        EXPECT_EQ(std::count(noms.begin(), noms.end(), attendu), 1) << attendu;
    }
    EXPECT_EQ(Contenu("photo.bmp"), Contenu("PHOTO.BMP"));  // DOS ignores letter case
    // Listing, opening and changing directory must leave the host's files as they were.
    EXPECT_EQ(Hote(), avant);
}

// Every byte value, names of 1 to 255 bytes and the clashes they make:
// each listed entry opens its own file or directory by its long name and
// by its short alias, which ends its short path.
TEST_F(NomsLongs, EveryListedEntryOpensByItsNameAndByItsAlias) {
    std::vector<std::string> fichiers;
    // Zero and the slash cannot occur in a host name, and "." alone is the directory itself, so
    // these are left out. Every other byte is tried alone and before a letter.
    for (int b = 1; b < 256; ++b) {
        if (b != '/') fichiers.push_back(std::string(1, static_cast<char>(b)) + "x");
        if (b != '/' && b != '.') fichiers.emplace_back(1, static_cast<char>(b));
    }
    // Lengths on both sides of the 8.3 limits, and up to the longest name the host accepts.
    for (const std::size_t n : {3u, 8u, 12u, 13u, 124u, 200u, 254u, 255u}) fichiers.push_back(std::string(n, 'q'));
    // LONGNA~1.TXT is a real file whose name is the very alias that longname1.txt would otherwise
    // be given, so the numbering has to avoid existing names too.
    for (const char* c : {"Photo.bmp", "photo.bmp", "PHOTO.BMP", "a?b.bmp", "a*b.bmp", "a_b.bmp", "t.", "t ", "t_",
                          "longname1.txt", "longname2.txt", "LONGNA~1.TXT", "x\xFF", "x\xFE", "x_"}) {
        fichiers.emplace_back(c);
    }
    const std::vector<std::string> repertoires = {"Dir One", "dir one", "d\xFFir", std::string(255, 'r')};
    for (std::size_t i = 0; i < fichiers.size(); ++i) dossier_.Fichier(fichiers[i], "file " + std::to_string(i));
    for (std::size_t i = 0; i < repertoires.size(); ++i)
        dossier_.Fichier(repertoires[i] + "/marker", "dir " + std::to_string(i));

    // A drive of its own: the aliases above it would change as other
    // tests come and go in the host's temporary folder.
    Monte({{"E:", dossier_.Chemin().string()}});
    ASSERT_EQ(Change("E:\\"), 0);
    std::vector<std::pair<std::string, std::string>> entrees;  // long name, alias
    Chaine motif = "*.*";
    FicheRecherche f{};
    // The search is closed only after the loop, and every name is copied out first. The files are
    // opened and directories changed later, with no search in progress.
    for (ChercheD(motif, 0x17, f); ErreurNomsLongs == 0; ChercheS(f)) {
        entrees.emplace_back(EnChaine(f.cFileName, 255).Texte(), reinterpret_cast<const char*>(f.cAlternateFileName));
    }
    ChercheF(f);
    // The root of a drive lists neither "." nor "..", so the count has no extra two.
    ASSERT_EQ(entrees.size(), fichiers.size() + repertoires.size());
    // Gives what identifies an entry, a file's content or a directory's marker. It goes back up
    // before returning, so names tried later still start from the root. A name that leads nowhere
    // gives a text no entry holds.
    const auto atteint = [&](const std::string& nom) {
        const std::string contenu = Contenu(nom);
        if (contenu.rfind("file ", 0) == 0) return contenu;
        if (Change(nom) != 0) return "no entry " + nom;
        const std::string marque = Contenu("marker");
        Change("..");
        return marque;
    };
    std::set<std::string> atteints;
    for (const auto& [nom, alias] : entrees) {
        Chaine court;
        CheminCourt(C(nom), court);
        ASSERT_EQ(ErreurNomsLongs, 0) << nom;
        // Only the end of the short path is compared with the alias; the part before it is the
        // path of the directory.
        EXPECT_EQ(court.Texte().substr(court.Longueur() - alias.size()), alias) << nom;
        const std::string contenu = atteint(nom);
        EXPECT_TRUE(atteints.insert(contenu).second) << nom << " reaches " << contenu;
        // The alias must reach the same entry as the long name, not merely some entry that exists.
        EXPECT_EQ(atteint(alias), contenu) << nom << " as " << alias;
    }
    EXPECT_EQ(atteints.size(), fichiers.size() + repertoires.size());
}

// A directory long enough to be read in parallel: every entry once, in
// natural order, with its own facts and alias. Every third name has a DOS
// form of its own, which the listing keeps beside the host name.
TEST_F(NomsLongs, ALargeDirectoryListsEveryEntryWithItsFacts) {
    constexpr int Nombre = 12'000;
    // The second argument stands in for the accented letter in every third name: UTF-8 when the
    // file is made, code page byte 82h when the listing is checked.
    const auto nom = [](int i, const char* e) {
        return 'f' + std::to_string(i) + "-long n" + (i % 3 ? "a" : e) + "me.txt";
    };
    std::vector<int> taille(Nombre);  // made in a scrambled order, each its own size
    for (int i = 0; i < Nombre; ++i) {
        // 7919 shares no factor with 12000, so i * 7919 % 12000 takes each value from 0 to 11999
        // once. The files are made out of order and none is missed. The size follows i and not the
        // number in the name, so an entry given its neighbour's facts is caught.
        taille[i * 7919 % Nombre] = i % 5;
        dossier_.Fichier(nom(i * 7919 % Nombre, "\u00E9"), std::string(i % 5, 'x'));
    }
    Monte({{"E:", dossier_.Chemin().string()}});
    ASSERT_EQ(Change("E:\\"), 0);
    Chaine motif = "*.*";
    FicheRecherche f{};
    int n = 0;
    std::set<std::string> alias;
    for (ChercheD(motif, 0x17, f); ErreurNomsLongs == 0; ChercheS(f), ++n) {
        // Natural order compares digits as numbers, f2 before f10, so the n-th entry must bear the
        // number n.
        const std::string attendu = nom(n, "\x82");
        ASSERT_EQ(EnChaine(f.cFileName, 255).Texte(), attendu);
        ASSERT_EQ(f.nFileSizeLow, static_cast<uint32_t>(taille[n])) << attendu;
        EXPECT_TRUE(alias.insert(reinterpret_cast<const char*>(f.cAlternateFileName)).second) << attendu;
    }
    ChercheF(f);
    EXPECT_EQ(n, Nombre);
}

// A folder changed a moment ago, whose listing would not be kept, is
// walked by the DOS names its listing gives: of names that clash, the one
// that keeps its form; replaced characters; numbered names and aliases.
TEST_F(NomsLongs, AFolderJustChangedIsWalkedByTheNamesItsListingGives) {
    // Each directory holds a file f that contains the directory's host name, so the content read
    // tells which directory the path went through.
    for (const char* d : {"Sub", "sub", "a?b", "a_b", "x?y", "caf\xC3\xA9", "Long directory name"})
        dossier_.Fichier(std::string(d) + "/f", d);
    Monte({{"E:", dossier_.Chemin().string()}});
    const std::pair<std::string, std::string> cas[] = {
        {"E:\\SUB\\F", "Sub"},
        {"E:\\sub~1\\f", "sub"},
        {"E:\\A_B\\f", "a_b"},
        {"E:\\a_b~1\\f", "a?b"},
        {"E:\\X_Y\\f", "x?y"},
        {"E:\\CAF\x82\\f", "caf\xC3\xA9"},
        {"E:\\long directory name\\f", "Long directory name"},
        {"E:\\LONGDI~1\\f", "Long directory name"},
        {"E:\\none\\f", "error 3"},
    };
    // Making and removing a file changes the directory's modification time and leaves its entries
    // the same, so the answers must not change either.
    const auto change = [&] {
        dossier_.Fichier("change");
        fs::remove(dossier_.Chemin() / "change");
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a listing made now is kept
    // The first pass reads through a listing old enough to be kept. The second changes the folder
    // before every lookup, and both must resolve each name alike.
    for (const auto& [chemin, attendu] : cas) EXPECT_EQ(Contenu(chemin), attendu) << chemin;
    for (const auto& [chemin, attendu] : cas) {
        change();
        EXPECT_EQ(Contenu(chemin), attendu) << chemin << " just after a change";
    }
}

// Accented names sit beside their base letter, not after z.
TEST_F(NomsLongs, AccentedNamesAreListedBesideTheirBaseLetter) {
    // Each file holds its own host name. The octal escape \247 is needed because the letter a that
    // follows would be read as one more digit of a hexadecimal escape.
    for (const char* f : {"zoo.bmp", "\xC3\xA9t\xC3\xA9.bmp", "ete.bmp", "\xC3\x89t\xC3\xA9.bmp", "eau.bmp", "ezz.bmp",
                          "\xC3\247a.bmp", "cb.bmp", "na.bmp", "\xC3\xB1u.bmp", "nz.bmp", "\xC3\xA0 1.bmp", "b.bmp"}) {
        dossier_.Fichier(f, f);
    }
    Monte({{"E:", dossier_.Chemin().string()}});
    ASSERT_EQ(Change("E:\\"), 0);
    // Accents only decide between names that are otherwise equal: ete comes before its accented
    // forms, yet all three stand between eau and ezz. Names are given in the code page, 82h for é
    // and 90h for É.
    EXPECT_EQ(Liste("*.*"), (std::vector<std::string>{"\x85 1.bmp", "b.bmp", "\207a.bmp", "cb.bmp", "eau.bmp",
                                                      "ete.bmp", "\x82t\x82.bmp", "\x90t\x82.bmp", "ezz.bmp", "na.bmp",
                                                      "\xA4u.bmp", "nz.bmp", "zoo.bmp"}));
    // Each still opens by its own name, letter case aside.
    EXPECT_EQ(Contenu("ETE.BMP"), "ete.bmp");
    EXPECT_EQ(Contenu("\x82T\x82.BMP"), "\xC3\xA9t\xC3\xA9.bmp");
    EXPECT_EQ(Contenu("\x90t\x82.bmp"), "\xC3\x89t\xC3\xA9.bmp");
    EXPECT_EQ(Contenu("\x90T\x90.BMP"), "error 2");  // DOS folds no accent: ÉtÉ is not Été
}

TEST_F(NomsLongs, SearchGivesNaturalOrderThroughWildcardsAndTheAttributeMask) {
    for (const char* f : {"img10.bmp", "img2.bmp", "img02.bmp", "Img1.bmp", "b.txt", "A.txt", ".hidden"})
        dossier_.Fichier(f, "12345");
    dossier_.Repertoire("zdir");
    Monte({{"D:", dossier_.Chemin().string()}});
    // Seen from C: the directory is an ordinary one and lists "." and "..". The case that searches
    // D: looks at the same files through a drive's root, where these two are absent.
    ASSERT_EQ(Change(DosTemporaire()), 0);  // the same directory, not as a mount's root
    struct Cas {
        const char* motif;
        uint16_t masque;
        std::vector<std::string> noms;
    };
    // The low byte of the mask names the attributes an entry may have, the high byte those it must
    // have. So 10h leaves out .hidden, 1010h keeps directories alone, 0202h hidden entries alone,
    // and 0 plain files. Numbers compare by value, and at equal value img2 comes before img02. The
    // pattern img?.bmp takes one character, which excludes img02 and img10.
    const Cas cas[] = {
        {"*.*",
         0x17,
         {".", "..", ".hidden", "A.txt", "b.txt", "Img1.bmp", "img2.bmp", "img02.bmp", "img10.bmp", "zdir"}},
        {"*.BMP", 0x17, {"Img1.bmp", "img2.bmp", "img02.bmp", "img10.bmp"}},
        {"img?.bmp", 0x17, {"Img1.bmp", "img2.bmp"}},
        {"*.*", 0x10, {".", "..", "A.txt", "b.txt", "Img1.bmp", "img2.bmp", "img02.bmp", "img10.bmp", "zdir"}},
        {"*.*", 0x1010, {".", "..", "zdir"}},
        {"*.*", 0x0000, {"A.txt", "b.txt", "Img1.bmp", "img2.bmp", "img02.bmp", "img10.bmp"}},
        {"*.*", 0x0202, {".hidden"}},
        {"D:\\*.*", 0x17, {".hidden", "A.txt", "b.txt", "Img1.bmp", "img2.bmp", "img02.bmp", "img10.bmp", "zdir"}},
    };
    for (const Cas& c : cas) EXPECT_EQ(Liste(c.motif, c.masque), c.noms) << c.motif << " " << c.masque;

    Chaine motif = "A.txt";
    FicheRecherche f{};
    ChercheD(motif, 0x17, f);
    ASSERT_EQ(ErreurNomsLongs, 0);
    // A plain writable file has the archive bit alone.
    EXPECT_EQ(f.dwFileAttributes, 0x20u);
    EXPECT_EQ(f.nFileSizeLow, 5u);
    EXPECT_EQ(f.nFileSizeHigh, 0u);
    // The high half counts steps of 2^32 times 100 ns, about 429 seconds each. 0x01000000 of them
    // make some 228 years, so any recent date lies above it, while a time left at zero or counted
    // from 1970 lies below.
    EXPECT_GT(f.ftLastWriteTime.haut, 0x01000000u);  // after 1601 by centuries
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f.cAlternateFileName)), "A.TXT");
    ChercheF(f);
    // The pattern is assigned again because the search before left it as a zero-ended string.
    motif = "zdir";
    ChercheD(motif, 0x17, f);
    EXPECT_EQ(f.dwFileAttributes, 0x10u);
    ChercheF(f);
}

TEST_F(NomsLongs, SearchHandlesOpenEndAndRunOut) {
    dossier_.Fichier("only.bmp");
    Chaine motif = "*.gif";
    FicheRecherche f{};
    // A hundred searches without a match are more than the 64 that can be open at once. If a
    // failed search kept its handle, error 4 would replace 12h before the loop ended.
    for (int i = 0; i < 100; ++i) {
        motif = "*.gif";
        ChercheD(motif, 0x17, f);
        ASSERT_EQ(ErreurNomsLongs, 0x12);
    }
    EXPECT_EQ(f.HandleRecherche, 0);  // kept on failure
    EXPECT_EQ(motif.octets[0], '*');  // the pattern now starts at byte 0
    // Exactly as many as can be open together; the next one must be refused with error 4.
    std::vector<FicheRecherche> ouvertes(64);
    for (FicheRecherche& o : ouvertes) {
        motif = "*.bmp";
        ChercheD(motif, 0x17, o);
        ASSERT_EQ(ErreurNomsLongs, 0);
    }
    motif = "*.bmp";
    ChercheD(motif, 0x17, f);
    EXPECT_EQ(ErreurNomsLongs, 0x04);
    // The pattern matches one file, so the search is already at its end. Asking again gives the
    // same answer, and the handle stays valid until it is closed.
    ChercheS(ouvertes[0]);
    EXPECT_EQ(ErreurNomsLongs, 0x12);
    ChercheS(ouvertes[0]);
    EXPECT_EQ(ErreurNomsLongs, 0x12);
    for (FicheRecherche& o : ouvertes) {
        ChercheF(o);
        EXPECT_EQ(ErreurNomsLongs, 0);
    }
    // Closing twice is an error, and so is a handle that was never given out: both answer 6,
    // invalid handle.
    ChercheF(ouvertes[0]);
    EXPECT_EQ(ErreurNomsLongs, 0x06);
    f.HandleRecherche = 999;
    ChercheS(f);
    EXPECT_EQ(ErreurNomsLongs, 0x06);
}

TEST_F(NomsLongs, OnlyFilesAndDirectoriesAreListedAndEntriesMayComeAndGo) {
    const fs::path d = dossier_.Chemin();
    dossier_.Fichier("file.bmp", "f");
    dossier_.Repertoire("dir");
    // A link is listed as what it leads to, a file or a directory. Links that lead nowhere or
    // round in circles are left out, as is the FIFO.
    fs::create_symlink("file.bmp", d / "tofile.bmp");
    fs::create_directory_symlink("dir", d / "todir");
    fs::create_symlink("nowhere", d / "broken.bmp");
    fs::create_symlink("loop2", d / "loop1");
    fs::create_symlink("loop1", d / "loop2");
    fs::create_symlink("self", d / "self");
    ASSERT_EQ(mkfifo((d / "fifo.bmp").c_str(), 0644), 0);
    EXPECT_EQ(Liste("*.*"), (std::vector<std::string>{".", "..", "dir", "file.bmp", "todir", "tofile.bmp"}));
    EXPECT_EQ(Liste("*.*", 0x1010), (std::vector<std::string>{".", "..", "dir", "todir"}));
    EXPECT_EQ(Contenu("tofile.bmp"), "f");
    for (const char* refuse : {"fifo.bmp", "dir", "loop1", "self", "broken.bmp", "nothing.bmp"}) {
        EXPECT_EQ(Contenu(refuse).rfind("error ", 0), 0u) << refuse;
    }
    // A FIFO is refused at once with access denied; on the host a plain open for reading would
    // wait until something opened the other end.
    EXPECT_EQ(Contenu("fifo.bmp"), "error 5");
    EXPECT_EQ(Contenu("dir"), "error 5");

    for (const char* f : {"v/v1", "v/v2", "v/v3"}) dossier_.Fichier(f);
    ASSERT_EQ(Change("v"), 0);
    Chaine motif = "v*";
    FicheRecherche f{};
    ChercheD(motif, 0x17, f);
    EXPECT_EQ(EnChaine(f.cFileName, 255).Texte(), "v1");
    // v2 disappears after the search has begun. The next step must pass over it and give v3, not a
    // name that can no longer be opened.
    fs::remove(d / "v" / "v2");
    ChercheS(f);
    EXPECT_EQ(EnChaine(f.cFileName, 255).Texte(), "v3");
    ChercheS(f);
    EXPECT_EQ(ErreurNomsLongs, 0x12);
    ChercheF(f);
    // The new file must show in a search started after it was made, so an earlier listing of the
    // directory may not be reused.
    dossier_.Fichier("v/v4");
    EXPECT_EQ(Liste("v*"), (std::vector<std::string>{"v1", "v3", "v4"}));
}

TEST_F(NomsLongs, CurrentDirectoryAndChangeOfDirectoryAndDrive) {
    dossier_.Repertoire("PHOTOS/VACANCES");
    dossier_.Repertoire("d/IMAGES");
    Monte({{"D:", (dossier_.Chemin() / "d").string()}});
    const std::string depart = DosTemporaire();
    EXPECT_EQ(Rep(), depart + "\\");
    EXPECT_EQ(Change("PHOTOS\\VACANCES"), 0);
    EXPECT_EQ(Rep(), depart + "\\PHOTOS\\VACANCES\\");
    EXPECT_EQ(Change(Rep() + ".."), 0);
    EXPECT_EQ(Rep(), depart + "\\PHOTOS\\");
    EXPECT_EQ(Change("C:\\"), 0);
    EXPECT_EQ(Rep(), "C:\\");
    // Asks for the directory of another drive without moving to it; D: is number 4.
    EXPECT_EQ(Rep(4), "D:\\");
    // ChangeRep also makes D: the current drive, as the next check shows.
    EXPECT_EQ(Change("D:\\images\\"), 0);  // letter case of the disk's own
    EXPECT_EQ(Rep(), "D:\\IMAGES\\");
    EXPECT_EQ(Rep(3), "C:\\");
    const std::string autre = "c:" + depart.substr(2) + "\\photos";
    plateforme::CopieVersTransfert(0x1000, autre.c_str(), autre.size() + 1);
    // The bare DOS function, called without ChangeRep, to show the difference: C: gets a new
    // directory while D: remains current.
    Registres r713B;
    r713B.ax(0x713B);
    r713B.ds(plateforme::TamponTransfert().segment);
    r713B.dx(0x1000);
    plateforme::Interruption(0x21, r713B);
    EXPECT_FALSE(r713B.retenue());
    EXPECT_EQ(Rep(), "D:\\IMAGES\\");  // DOS itself changes that drive's directory only
    EXPECT_EQ(Rep(3), depart + "\\PHOTOS\\");

    // There is no drive Q:, which is refused before the text is converted, so the argument is
    // still a readable Chaine.
    Chaine ailleurs = "Q:\\X";
    ChangeRep(ailleurs);
    EXPECT_EQ(ErreurNomsLongs, 0x0F);
    EXPECT_EQ(ailleurs.Texte(), "Q:\\X");  // left as it was
    EXPECT_EQ(Rep(), "D:\\IMAGES\\");
    Chaine r = "junk";
    // Drive 17 is Q:. The old text "junk" must go, so that a failed call cannot be taken for an
    // answer.
    RepActuel(17, r);
    EXPECT_EQ(ErreurNomsLongs, 0x0F);
    EXPECT_EQ(r.Longueur(), 0);
    Chaine absent = "nowhere";
    ChangeRep(absent);
    EXPECT_EQ(ErreurNomsLongs, 0x03);
    // Here the drive exists and the directory does not. The text has been moved to byte 0, so a
    // caller cannot show it as a Chaine after this error.
    EXPECT_EQ(absent.octets[0], 'n');
    EXPECT_EQ(Change("C:\\.."), 0);  // the root stays the root
    EXPECT_EQ(Rep(), "C:\\");
}

TEST_F(NomsLongs, LongCurrentDirectoriesKeepTheirFinalBackslash) {
    // Drive, colon and first backslash take 3 of the 255 characters a Chaine holds, which leaves
    // 252 for the rest, final backslash included. A name of 251 fills it exactly; one of 252 loses
    // its last letter to the backslash.
    const std::string x251(251, 'x'), y252(252, 'y');
    dossier_.Repertoire("e/" + x251 + "/z");
    dossier_.Repertoire("e/" + y252);
    Monte({{"E:", (dossier_.Chemin() / "e").string()}});
    ASSERT_EQ(Change("E:\\" + x251), 0);
    EXPECT_EQ(Rep(), "E:\\" + x251 + "\\");
    ASSERT_EQ(Change("z"), 0);
    EXPECT_EQ(Rep(), "E:\\" + x251 + "\\");  // the 252nd character is the backslash
    ASSERT_EQ(Change("E:\\" + y252), 0);
    EXPECT_EQ(Rep(), "E:\\" + std::string(251, 'y') + "\\");
    // 251 characters kept: the backslash after 250 of them stays, and the
    // 252nd character becomes another.
    const std::string w250(250, 'w');
    // The path below the root is 250 letters, a backslash and v. The v is in 252nd place and gives
    // way to the final backslash, hence the two in a row.
    dossier_.Repertoire("e/" + w250 + "/v");
    ASSERT_EQ(Change("E:\\" + w250 + "\\v"), 0);
    EXPECT_EQ(Rep(), "E:\\" + w250 + "\\\\");
}

// A directory that DOS could not hold by its long names is a start
// directory and a current one by its short path alone.
TEST_F(NomsLongs, ADirectoryTooDeepForDosByItsLongNamesIsReachedByItsShortPath) {
    const std::string a(100, 'a'), b(100, 'b'), c(100, 'c');
    dossier_.Fichier(a + "/" + b + "/" + c + "/marker.bmp");
    pc::Configuration profond;  // far past the limit by its long names
    profond.montages.emplace_back("E:", dossier_.Chemin().string());
    // The start directory is given as a host path; DOS sees it through the mount, with short names
    // because three names of 100 letters are too long for it.
    profond.repertoire = (dossier_.Chemin() / a / b / c).string();
    Demarre(profond);
    EXPECT_EQ(Rep(), "E:\\AAAAAA~1\\BBBBBB~1\\CCCCCC~1\\");
    // Two levels make 204 characters and can be shown by their long names. A third would bring the
    // path to 305, and the change to it is refused.
    pc::Configuration parent;  // on a drive of its own, whose aliases other tests cannot change
    parent.montages.emplace_back("E:", dossier_.Chemin().string());
    parent.repertoire = (dossier_.Chemin() / a / b).string();
    Demarre(parent);
    const std::string avant = Rep();
    EXPECT_EQ(avant, "E:\\" + a + "\\" + b + "\\");
    EXPECT_EQ(Change(c), 0x03);  // the target would be too long
    EXPECT_EQ(Rep(), avant);
    Chaine court;
    // The short path can still be had for an entry whose long path cannot be entered, and it is
    // the way in.
    CheminCourt(C(c), court);
    ASSERT_EQ(ErreurNomsLongs, 0);
    EXPECT_EQ(court.Texte(), "E:\\AAAAAA~1\\BBBBBB~1\\CCCCCC~1");
    ASSERT_EQ(Change(court.Texte()), 0);
    EXPECT_EQ(Rep(), "E:\\AAAAAA~1\\BBBBBB~1\\CCCCCC~1\\");
    EXPECT_EQ(Liste("*.*"), (std::vector<std::string>{".", "..", "marker.bmp"}));
    // Going up from a directory reached by its aliases must work as well, and the search there
    // gives the long name again.
    ASSERT_EQ(Change(".."), 0);
    EXPECT_EQ(Liste("c*"), (std::vector<std::string>{c}));
}

TEST_F(NomsLongs, UnreadableDirectoryFailsAndUnwritableEntriesAreReadOnly) {
    const fs::path d = dossier_.Chemin();
    dossier_.Fichier("ro.txt");
    dossier_.Fichier("rw.txt");
    dossier_.Fichier("locked/inside.txt");
    // The directory itself is opened to everyone, or a user other than its owner would be stopped
    // before reaching the entries under test.
    fs::permissions(d, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec);
    fs::permissions(d / "ro.txt", fs::perms::owner_read);
    fs::permissions(d / "rw.txt", fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(d / "locked",
                    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);  // searchable, unreadable
    // Permission bits do not bind root, so the checks run through CommeUtilisateur. They report by
    // number: 0 when all hold, otherwise the step that failed.
    const int resultat = essai::CommeUtilisateur([&] {
        pc::Configuration c;
        c.repertoire = d.string();
        pc::Machine m(c);
        // This block has its own machine and installs it for the calls that follow. It is taken
        // out again before m is destroyed.
        pc::Installe(&m);
        Chaine motif = "ro.txt";
        FicheRecherche f{};
        ChercheD(motif, 0x17, f);
        // 21h is the archive bit with the read-only bit, which stands for a file the user may not
        // write.
        if (ErreurNomsLongs != 0 || f.dwFileAttributes != 0x21) return 1;
        motif = "rw.txt";
        ChercheD(motif, 0x17, f);
        if (ErreurNomsLongs != 0 || f.dwFileAttributes != 0x20) return 2;
        if (Change("locked") != 0x05) return 3;  // nothing to show there, not even a way back
        // The pattern goes through the locked directory and must report access denied, not an
        // empty result.
        motif = "locked\\*.*";
        ChercheD(motif, 0x17, f);
        if (ErreurNomsLongs != 0x05) return 4;
        if (Contenu("locked\\inside.txt").rfind("error ", 0) != 0) return 5;
        pc::Installe(nullptr);
        return 0;
    });
    // The fixture's machine is put back for whatever runs after the block.
    pc::Installe(machine_.get());
    EXPECT_EQ(resultat, 0);
}

TEST_F(NomsLongs, WithoutLongFileNamesEveryFunctionAnswers7100hAndTheCheckEndsTheProgram) {
    {
        // The block ends this capture before the second one starts. Where long names exist, the
        // check must print nothing and return.
        essai::CaptureSortie sortie;
        InitialiseNomsLongs();
        EXPECT_EQ(sortie.Texte(), "");
    }
    pc::Configuration sans;
    sans.sansNomsLongs = true;
    Demarre(sans);
    // Current directory, change of directory, first and next search, and end of search. Each must
    // answer 7100h with the carry flag set, the usual sign that a system has no long file names.
    for (uint16_t fonction : {0x7147, 0x713B, 0x714E, 0x714F, 0x71A1}) {
        Registres r;
        r.ax(fonction);
        plateforme::Interruption(0x21, r);
        EXPECT_EQ(r.ax(), 0x7100) << std::hex << fonction;
        EXPECT_TRUE(r.retenue());
    }
    essai::CaptureSortie sortie;
    // The end of the program is an exception on the virtual PC, and it carries the exit code.
    // Reaching the line after the call means that the check let the program go on.
    try {
        InitialiseNomsLongs();
        ADD_FAILURE() << "the check returned";
    } catch (const pc::FinProcessus& fin) {
        EXPECT_EQ(fin.code, 2);
    }
    // The message is read once the program has ended. The capture gives it in UTF-8, with the
    // carriage return and line feed DOS writes at each line's end.
    EXPECT_EQ(sortie.Texte(),
              "Votre syst\xC3\xA8me d'exploitation ne g\xC3\xA8re pas les noms de fichiers longs, or\r\n"
              "ce programme requi\xC3\xA8re cette option. Veuillez aqu\xC3\xA9rir Dos 7 ou sup\xC3\xA9rieur\r\n"
              "(est int\xC3\xA9gr\xC3\xA9 \xC3\xA0 Windows 95 et 98).\r\n");
}

}  // namespace
