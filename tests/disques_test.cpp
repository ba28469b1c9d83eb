// The host drives: DOS names of host names, their natural order, the
// long-file-name wildcards, short aliases, mounts and the start directory.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "disques.h"
#include "listes.h"
#include "noms_dos.h"
#include "outils_test.h"
#include "recherche.h"

namespace {

namespace fs = std::filesystem;
using essai::AvecMachine;

// The views point into the strings of noms, so the vector must outlive them and must not grow or
// change while they are in use.
std::vector<std::string_view> Vues(const std::vector<std::string>& noms) { return {noms.begin(), noms.end()}; }

TEST(NomsDos, EachHostNameTakesAValidDosForm) {
    struct Cas {
        std::string hote, dos;
        // True when nothing was replaced or cut. Conversion to CP437 alone does not count as a
        // change.
        bool intact;
    };
    // A valid character that has no place gives one underscore whatever its length, so the three
    // bytes of the snowman become a single "_". Bytes that are not valid UTF-8 give one each: FF
    // FE becomes "__". The limit of 255 applies after conversion, so 254 letters and a two-byte é
    // still fit.
    const std::vector<Cas> cas = {
        {"photo.bmp", "photo.bmp", true},
        {"with space & 'quotes'.bmp", "with space & 'quotes'.bmp", true},
        {"caf\xC3\xA9.bmp", "caf\x82.bmp", true},             // CP437 holds it
        {"snow\xE2\x98\x83.bmp", "snow_.bmp", false},         // CP437 lacks it
        {"bad\xFF\xFE.bmp", "bad__.bmp", false},              // not UTF-8
        {"cut\xC3", "cut_", false},                           // sequence cut short
        {"\xC0\xAF\xED\xA0\x80", "_____", false},             // overlong form, surrogate
        {"ctl\x01\x18\x7F", "ctl___", false},                 // control characters, DEL
        {"up\xE2\x86\x91", "up_", false},                     // 18h's graphic form is still 18h
        {"a<b>c:d\"e\\f|g?h*i", "a_b_c_d_e_f_g_h_i", false},  // forbidden in DOS names
        {"dots. .", "dots___", false},
        {std::string(300, 'x'), std::string(255, 'x'), false},
        {std::string(254, 'x') + "\xC3\xA9", std::string(254, 'x') + "\x82", true},
        {std::string(254, 'x') + " y", std::string(254, 'x') + "_", false},  // cut, then the space
    };
    for (const Cas& c : cas) {
        const pc::NomNettoye n = pc::NettoieNom(c.hote);
        EXPECT_EQ(n.nom, c.dos) << c.hote;
        EXPECT_EQ(n.intact, c.intact) << c.hote;
    }
}

TEST(NomsDos, ClashesGetANumberBeforeTheExtensionWhateverTheListingOrder) {
    // Names clash when they differ only in case. By bytes "a*b.bmp" comes before "a_b.bmp", yet
    // the latter keeps its name because it needs no change. For the longest names the stem gives
    // way to the number: 249 + 2 + 4 is 255 again.
    const std::map<std::string, std::string> attendus = {
        {"PHOTO.BMP", "PHOTO.BMP"},  // names that need no change first, in byte order
        {"Photo.bmp", "Photo~1.bmp"},
        {"photo.bmp", "photo~2.bmp"},
        {"a_b.bmp", "a_b.bmp"},
        {"a*b.bmp", "a_b~1.bmp"},
        {"a?b.bmp", "a_b~2.bmp"},
        {"X.bmp", "X.bmp"},
        {"x~1.bmp", "x~1.bmp"},
        {"x.bmp", "x~2.bmp"},  // x~1.bmp is taken
        {std::string(251, 'L') + ".bmp", std::string(251, 'L') + ".bmp"},
        {std::string(251, 'l') + ".bmp", std::string(249, 'l') + "~1.bmp"},  // still 255
    };
    std::vector<std::string> hotes;
    for (const auto& [hote, dos] : attendus) hotes.push_back(hote);
    for (int tour = 0; tour < 3; ++tour) {
        // Each turn starts the list of eleven at another place, 4, then 8, then 1, so a result
        // that depended on the order of the listing would differ from the map in some turn.
        std::rotate(hotes.begin(), hotes.begin() + 4, hotes.end());
        const pc::NomsDos dos = pc::AttribueNoms(Vues(hotes));
        // The result is parallel to the input: noms[i] is the DOS name of hotes[i].
        for (std::size_t i = 0; i < hotes.size(); ++i) EXPECT_EQ(dos.noms[i], attendus.at(hotes[i])) << hotes[i];
    }
}

TEST(NomsDos, NaturalOrderComparesNumbersAsNumbers) {
    // The first of each pair must sort before the second. When two numbers are equal the one with
    // fewer zeros in front comes first, as in img2 and img02, and names equal but for case are
    // settled by bytes, as in B and b.
    const std::vector<std::pair<std::string, std::string>> avant = {
        {"img2", "img10"}, {"img2", "img02"}, {"img02", "img10"}, {"x9y", "x10a"},      {"A", "b"},        {"a", "B"},
        {"B", "b"},        {"abc", "abcd"},   {"img", "img1"},    {".hidden", "A.txt"}, {"v1.2", "v1.10"}, {"007", "8"},
        {"x 1", "x1"},     {"x10", "x_"},     {"x-", "x00"},  // digits against other characters
        {"0", "000"},      {"a0b", "a00b1"},  {"9", "0010"},  // zeros alone and leading
    };
    std::vector<std::string> noms;
    for (const auto& [a, b] : avant) {
        EXPECT_LT(pc::CompareNaturel(a, b), 0) << a << " < " << b;
        EXPECT_GT(pc::CompareNaturel(b, a), 0) << b << " > " << a;
        // Each pair goes in backwards, so a sort that left the list alone would fail. The views
        // are taken after the loop, once the vector has stopped growing.
        noms.insert(noms.end(), {b, a});
    }
    EXPECT_EQ(pc::CompareNaturel("same", "same"), 0);
    // The result holds indices, not names: ordre[k] is the place in noms of the name that comes
    // k-th.
    const std::vector<uint32_t> ordre = pc::OrdreNaturel(Vues(noms));
    for (std::size_t k = 1; k < ordre.size(); ++k) {
        const std::string &a = noms[ordre[k - 1]], &b = noms[ordre[k]];
        // Neighbours may be equal, since names such as img10 are in the list twice; a strict
        // comparison would fail on them.
        EXPECT_LE(pc::CompareNaturel(a, b), 0) << a << " " << b;
    }
}

// The keys' bytes: a listing's order is theirs, and must not move.
TEST(NomsDos, NaturalKeysHoldFoldedLettersAndCountedDigitRuns) {
    using namespace std::string_literals;
    const std::string mille(300, '1');
    const std::pair<std::string, std::string> cles[] = {
        {"", ""},
        {"a1",
         "A0\0\x01"s
         "1\0\x01"s},
        {"x007y",
         "X0\0\x01"s
         "7\0\x03"s
         "Y"},
        {"000", "0\0\0\0\x03"s},
        {"v1.10",
         "V0\0\x01"s
         "1\0\x01"s
         ".0\0\x02"s
         "10\0\x02"s},
        {"\x82t\xE1", "ETS"},
        {mille, "0\x01\x2C"s + mille + "\x01\x2C"s},
    };
    for (const auto& [nom, cle] : cles) EXPECT_EQ(pc::CleNaturelle(nom), cle) << nom;
}

// Every CP437 letter with an accent (and the ligatures, and ß) sorts
// beside its base letter, case ignored; names still equal compare by bytes.
TEST(NomsDos, AccentedLettersSortBesideTheirBaseLetter) {
    const std::pair<const char*, char> lettres[] = {
        {"\u00C7", 'c'}, {"\u00FC", 'u'}, {"\u00E9", 'e'}, {"\u00E2", 'a'}, {"\u00E4", 'a'}, {"\u00E0", 'a'},
        {"\u00E5", 'a'}, {"\u00E7", 'c'}, {"\u00EA", 'e'}, {"\u00EB", 'e'}, {"\u00E8", 'e'}, {"\u00EF", 'i'},
        {"\u00EE", 'i'}, {"\u00EC", 'i'}, {"\u00C4", 'a'}, {"\u00C5", 'a'}, {"\u00C9", 'e'}, {"\u00E6", 'a'},
        {"\u00C6", 'a'}, {"\u00F4", 'o'}, {"\u00F6", 'o'}, {"\u00F2", 'o'}, {"\u00FB", 'u'}, {"\u00F9", 'u'},
        {"\u00FF", 'y'}, {"\u00D6", 'o'}, {"\u00DC", 'u'}, {"\u0192", 'f'}, {"\u00E1", 'a'}, {"\u00ED", 'i'},
        {"\u00F3", 'o'}, {"\u00FA", 'u'}, {"\u00F1", 'n'}, {"\u00D1", 'n'}, {"\u00DF", 's'},
    };
    for (const auto& [utf8, base] : lettres) {
        // NettoieNom turns the UTF-8 letter into its CP437 byte, the form in which CompareNaturel
        // gets its names.
        const std::string lettre = pc::NettoieNom(reinterpret_cast<const char*>(utf8)).nom;
        ASSERT_EQ(lettre.size(), 1u) << utf8;
        const std::string b(1, base), B(1, static_cast<char>(base - 'a' + 'A'));
        // The letter after the accented one must decide first. For é the chain is "ea", "éb",
        // "Ec": neither the accent nor the case may outweigh a, b, c. With a plain byte comparison
        // "éb" would come after "Ec", because 82h is above 45h.
        EXPECT_LT(pc::CompareNaturel(b + "a", lettre + "b"), 0) << utf8;
        EXPECT_LT(pc::CompareNaturel(lettre + "b", B + "c"), 0) << utf8;
        // Here the letters agree once accent and case are ignored, and the byte order breaks the
        // tie: the plain letter is below 80h and the accented one above it.
        EXPECT_LT(pc::CompareNaturel(b + "b", lettre + "b"), 0) << utf8;  // equal keys: by bytes
        EXPECT_LT(pc::CompareNaturel(B + "b", lettre + "b"), 0) << utf8;
    }
    // "été" is compared as e, t, e and so comes before "ezz", although its first byte 82h is
    // greater than that of e.
    EXPECT_LT(pc::CompareNaturel("\x82t\x82", "ezz"), 0);
    EXPECT_GT(pc::CompareNaturel("\xE0", "a"), 0);  // Greek letters stay after the Latin ones
}

// The natural order of the listing is what a plain sort by the same
// comparison gives.
void TrieCommeUnTriSimple(const std::vector<std::string>& noms) {
    // Names are compared and not indices, because std::sort may place equal names in either order.
    // The function returns void, as the ASSERT macros require.
    const std::vector<uint32_t> ordre = pc::OrdreNaturel(Vues(noms));
    std::vector<std::string> attendu = noms;
    std::sort(attendu.begin(), attendu.end(),
              [](const std::string& a, const std::string& b) { return pc::CompareNaturel(a, b) < 0; });
    ASSERT_EQ(ordre.size(), noms.size());
    for (std::size_t k = 0; k < ordre.size(); ++k) ASSERT_EQ(noms[ordre[k]], attendu[k]) << k;
}

// A listing long enough to be sorted in parallel runs gives the order of
// a plain sort.
TEST(NomsDos, ALongListingSortsAsAPlainSortDoes) {
    std::vector<std::string> noms;
    // The fixed seed and the 32-bit wrap-around give repeatable numbers. The compiler may choose
    // the order of the three draws within one expression, which does no harm: the expected order
    // is computed from the same list.
    uint32_t graine = 12345;
    const auto hasard = [&graine] { return graine = graine * 1103515245u + 12345u; };
    // The beginnings mix forms that tie or nearly tie: case, accents, none at all, and digits that
    // merge with the number added, so "z9" and 12 make z912 and "0" and 12 make 012. At most 8 *
    // 5000 * 2 = 80,000 different names are possible, so 150,000 entries must hold duplicates.
    const char* debuts[] = {"img", "IMG", "\x82t\x82", "ete", "a", "", "z9", "0"};
    for (int i = 0; i < 150'000; ++i) {
        noms.push_back(debuts[hasard() % 8] + std::to_string(hasard() % 5000) + (hasard() % 3 == 0 ? ".bmp" : ""));
    }
    TrieCommeUnTriSimple(noms);
}

// Keys that all begin alike and differ only past eight more bytes, or are
// the beginnings of one another.
TEST(NomsDos, NamesSharingALongBeginningSortAsAPlainSortDoes) {
    std::vector<std::string> noms;
    const char* fins[] = {"",          "a",         "A",          "abcdefgh",     "ABCDEFGH",
                          "abcdefghi", "abcdefgh1", "abcdefgh01", "abcdefgh.bmp", "~"};
    for (int i = 0; i < 20'000; ++i) {
        // 7 and 10 have no common factor, so (i * 7) % 10 goes through all ten endings. With 13
        // numbers or none after each, at most 140 different names fill the 20,000 places, which
        // makes long runs of equal keys.
        noms.push_back("holiday photo " + std::string(fins[(i * 7) % 10]) + (i % 3 == 0 ? "" : std::to_string(i % 13)));
    }
    TrieCommeUnTriSimple(noms);
}

TEST(Recherche, WildcardsFollowLongFileNameRules) {
    struct Cas {
        const char* motif;
        const char* nom;
        bool correspond;
    };
    // A "*.*" also takes names without a dot, and "abc.*" takes plain "abc", but "*.bmp" needs its
    // dot and refuses "bmp". A "?" stands for one character here, so img10 is one too long for
    // "img?". Letters match whatever their case.
    const Cas cas[] = {
        {"*.*", "name", true},          {"*.*", "a.b.c", true},           {"*", "x.bmp", true},
        {"*.bmp", "x.BMP", true},       {"*.bmp", "x.bmpx", false},       {"*.bmp", "bmp", false},
        {"img?.bmp", "img1.bmp", true}, {"img?.bmp", "img10.bmp", false}, {"IMG*", "img_1", true},
        {"a*b*c", "aXXbYYc", true},     {"a*b*c", "aXXbYY", false},       {"abc.*", "abc", true},
        {"*.", "abc", false},
    };
    for (const Cas& c : cas) EXPECT_EQ(pc::CorrespondMotif(c.motif, c.nom), c.correspond) << c.motif << " " << c.nom;
}

// A pattern that is an ending takes, by the names' folded endings, the
// names that it matches; the others say so.
TEST(Recherche, AnEndingTakesWhatThePatternMatches) {
    const char* const noms[] = {"x.bmp", "X.BMP", "bmp", "MP", ".BMP", "a.bmpx", "", "\x82\x63ole.bmp", "a.b.c", "p"};
    for (const char* texte : {"*.BMP", "*.bmp", "*.*", "*", "**P", "*.B"}) {
        const pc::Motif motif(texte);
        ASSERT_TRUE(motif.ParFin()) << texte;
        for (const char* nom : noms)
            EXPECT_EQ(motif.CorrespondFin(pc::FinPliee(nom)), motif.Correspond(nom)) << texte << " " << nom;
    }
    for (const char* texte : {"*.JPEG", "A*.BMP", "*.B?P", "X.BMP", "*.BMP.*", "A*.*"})
        EXPECT_FALSE(pc::Motif(texte).ParFin()) << texte;
}

// The low byte of the mask lists the attributes that are allowed, the high byte those that are
// required. With 0010h a directory passes but a hidden directory does not, as hidden is not
// allowed; with 1010h a plain file fails because it is no directory.
TEST(Recherche, AttributeMaskAllowsAndRequires) {
    using namespace pc::attribut;
    EXPECT_TRUE(pc::AttributsAdmis(Archive | LectureSeule, 0x0000));  // read-only and archive never exclude
    EXPECT_FALSE(pc::AttributsAdmis(Repertoire, 0x0000));
    EXPECT_TRUE(pc::AttributsAdmis(Repertoire, 0x0010));
    EXPECT_FALSE(pc::AttributsAdmis(Repertoire | Cache, 0x0010));
    EXPECT_FALSE(pc::AttributsAdmis(Archive, 0x1010));  // directories required
    EXPECT_TRUE(pc::AttributsAdmis(Repertoire, 0x1010));
}

TEST(NomsDos, ShortAliasesAreUniqueEightDotThreeNames) {
    const std::vector<std::string> noms = {
        "long file name.jpeg", "long file name 2.jpeg", "SHORT.TXT", "short2.txt", ".profile", "a+b.c",
        "SHORTN~1.TXT",        "shortname.txt"};
    // Names that fit 8.3 are only put in capitals. The others lose spaces and the leading dot,
    // have "+" replaced, and get a number after at most six letters. "shortname.txt" has to take
    // ~2 because the real name SHORTN~1.TXT holds the first count.
    const std::vector<std::string> attendus = {"LONGFI~1.JPE", "LONGFI~2.JPE", "SHORT.TXT",    "SHORT2.TXT",
                                               "PROFIL~1",     "A_B~1.C",      "SHORTN~1.TXT", "SHORTN~2.TXT"};
    std::vector<std::string> alias;
    // Each alias is copied into a string of its own, since the returned list lives only as long as
    // the loop.
    for (const pc::Alias& a : pc::AttribueAlias(Vues(noms))) alias.emplace_back(a.Vue());
    EXPECT_EQ(alias, attendus);
}

// A listing long enough to be split across threads, with and without a
// short name that takes one of the counts of the long names' family.
TEST(NomsDos, ACountTakenByAShortNameIsSkippedInALongListing) {
    std::vector<std::string> noms;
    // Without its space every name begins with "FILE10", so all 20,000 compete for the counts of
    // one family.
    for (int i = 1; i <= 20000; ++i) noms.push_back("file " + std::to_string(100000 + i) + ".text");
    const std::vector<std::string> longs = noms;
    // This name is already a valid 8.3 name and keeps its form. It stands last in the list, so its
    // count must be known before the fifth long name is numbered.
    noms.emplace_back("FILE10~5.TEX");
    for (const bool avecCourt : {false, true}) {
        SCOPED_TRACE(avecCourt ? "with the short name" : "long names only");
        const std::vector<std::string>& liste = avecCourt ? noms : longs;
        std::vector<std::string> alias;
        for (const pc::Alias& a : pc::AttribueAlias(Vues(liste))) alias.emplace_back(a.Vue());
        EXPECT_EQ(alias[3], "FILE10~4.TEX");
        EXPECT_EQ(alias[4], avecCourt ? "FILE10~6.TEX" : "FILE10~5.TEX");
        // A larger number takes room from the stem: "~20000" fills six of the eight characters and
        // leaves "FI". With 5 taken, every later name moves up by one, so the last one gets 20001.
        EXPECT_EQ(alias[19999], avecCourt ? "FI~20001.TEX" : "FI~20000.TEX");
        if (avecCourt) {
            EXPECT_EQ(alias.back(), "FILE10~5.TEX");
        }
        // Sorting brings equal aliases together for adjacent_find. It comes last because the
        // checks above rely on the positions of the listing.
        std::sort(alias.begin(), alias.end());
        EXPECT_EQ(std::adjacent_find(alias.begin(), alias.end()), alias.end());
    }
}

class Montages : public AvecMachine {
protected:
    // The DOS form of a plain host directory below C: on the host's root.
    static std::string SousC(const fs::path& hote) {
        std::string dos;
        // Taking the relative path drops the host's leading slash, so /tmp/x becomes tmp\x. The
        // path is made canonical first, which replaces symbolic links by the directories they lead
        // to.
        for (const fs::path& p : fs::weakly_canonical(hote).relative_path())
            dos += (dos.empty() ? "" : "\\") + p.string();
        return dos;
    }
    std::string Courant() {
        std::string chemin;
        // Drive 0 stands for the current drive. The path comes back without drive letter or
        // leading backslash.
        EXPECT_EQ(M().LesDisques().RepertoireCourant(0, chemin), 0);
        return chemin;
    }
};

TEST_F(Montages, StartDirectoryGoesThroughTheDeepestMountAndTheDosNames) {
    const fs::path racine = dossier_.Chemin();
    dossier_.Repertoire("vis/sn\xE2\x98\x83w");
    // Drives count from 0 for A:, so 2 is C:.
    EXPECT_EQ(M().LesDisques().LecteurCourant(), 2);
    EXPECT_EQ(Courant(), SousC(racine));

    pc::Configuration c;
    c.montages.emplace_back("C:\\Util\\Wk\\Exe_Wku", (racine / "vis").string());
    // The start directory is given as a host path, and the machine has to find its DOS form: the
    // mount point comes first, then the rest with the snowman turned into "_".
    c.repertoire = (racine / "vis" / "sn\xE2\x98\x83w").string();
    Demarre(c);
    EXPECT_EQ(Courant(), "Util\\Wk\\Exe_Wku\\sn_w");

    pc::Configuration ailleurs;
    ailleurs.montages = {{"D:", (racine / "vis").string()}};
    // The start directory is the parent of the mounted one, so it has no DOS path. The machine
    // still starts, with C: as the current drive.
    ailleurs.repertoire = racine.string();  // no mount holds it
    Demarre(ailleurs);
    EXPECT_EQ(M().LesDisques().LecteurCourant(), 2);
}

// A start directory whose DOS form a sibling takes first gets the form that
// the listing gives it.
TEST_F(Montages, AStartDirectoryOutrunByASiblingTakesItsListedForm) {
    const fs::path racine = dossier_.Chemin();
    dossier_.Repertoire("vis/Twin");
    dossier_.Repertoire("vis/twin");
    pc::Configuration c;
    c.montages.emplace_back("D:", (racine / "vis").string());
    c.repertoire = (racine / "vis" / "twin").string();
    Demarre(c);
    pc::CacheListes cache;
    uint16_t erreur = 0;
    const auto liste = cache.Lit((racine / "vis").string(), erreur);
    ASSERT_NE(liste, nullptr);
    const std::string attendu(liste->Dos(liste->ParNomHote("twin")));
    EXPECT_NE(attendu, "twin");
    EXPECT_EQ(Courant(), attendu);
}

TEST_F(Montages, LongestDosPrefixWinsAndLaterMountsWinTies) {
    const fs::path racine = dossier_.Chemin();
    dossier_.Fichier("a/f.txt", "a");
    dossier_.Fichier("b/f.txt", "b");
    dossier_.Fichier("c/f.txt", "c");
    pc::Configuration c;
    c.montages.emplace_back("D:", (racine / "a").string());
    // The same drive in the other case counts as the same mount point, so this entry replaces the
    // one before and D:\f.txt is read from b.
    c.montages.emplace_back("d:", (racine / "b").string());
    c.montages.emplace_back("D:\\Sub\\Dir", (racine / "c").string());
    Demarre(c);
    pc::Destination d;
    ASSERT_EQ(M().LesDisques().Resout("D:\\f.txt", d), 0);
    EXPECT_EQ(essai::LitFichier(d.hote), "b");
    ASSERT_EQ(M().LesDisques().Resout("d:\\sub\\DIR\\f.txt", d), 0);
    EXPECT_EQ(essai::LitFichier(d.hote), "c");
    // The DOS path takes the spelling of the mount, "Sub\Dir", and not that of the request, and it
    // leaves out the drive.
    EXPECT_EQ(d.dos.Texte(), "Sub\\Dir\\f.txt");
}

TEST_F(Montages, RefusesAMountItCannotTake) {
    // The four are a digit as drive letter, a missing colon, a path that climbs above the root and
    // an empty text. The host directory exists each time, so only the DOS side can cause the
    // exception.
    for (const char* dos : {"1:", "C", "C:\\..\\x", ""}) {
        pc::Configuration c;
        c.montages.emplace_back(dos, dossier_.Chemin().string());
        EXPECT_THROW(Demarre(c), std::invalid_argument) << dos;
    }
}

class Droits : public AvecMachine {
protected:
    void SetUp() override {
        AvecMachine::SetUp();
        // Code running under another user id must be able to list and enter the directory, which
        // needs read and search rights for group and others.
        fs::permissions(dossier_.Chemin(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                               fs::perms::others_read | fs::perms::others_exec);
    }
    // A fresh machine on the temporary directory, for the user of the moment.
    pc::Machine Nouvelle() {
        pc::Configuration c;
        c.repertoire = dossier_.Chemin().string();
        return pc::Machine(c);
    }
};

// The read-only bit says what the kernel says of writing, for the owner,
// for others, and for root: entries of the user's own, of root's, links.
TEST_F(Droits, ReadOnlyIsWhetherTheUserMayWrite) {
    const fs::path d = dossier_.Chemin();
    // The beginning of the name drives the loop below: "rep" makes a directory and "nobody" hands
    // the file to another owner when possible.
    const std::vector<std::pair<std::string, fs::perms>> cas = {
        {"rw", fs::perms::owner_read | fs::perms::owner_write},
        {"ro", fs::perms::owner_read},
        {"rien", fs::perms::none},
        {"pour_tous", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_write},
        {"nobody_rw", fs::perms::owner_read | fs::perms::owner_write},
        {"nobody_ro", fs::perms::owner_read},
        {"rep_ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec},
    };
    for (const auto& [nom, droits] : cas) {
        if (nom.starts_with("rep")) {
            dossier_.Repertoire(nom);
        } else {
            dossier_.Fichier(nom);
        }
        // Only root may give files away. For an ordinary user these entries stay his own, and the
        // test still holds because it compares with what access() says and not with a fixed list.
        if (nom.starts_with("nobody") && geteuid() == 0) {
            ASSERT_EQ(chown((d / nom).c_str(), 65534, 65534), 0);
        }
        // The rights go on last, after the entry has been created and its owner changed.
        fs::permissions(d / nom, droits);
    }
    // The target is relative to the link's own directory, so the link leads to the "ro" file
    // beside it.
    fs::create_symlink("ro", d / "lien_ro");
    // The result is 0, or the number of the first entry that failed, counted from premier.
    // Starting at 1 and at 20 shows which user failed on which name: 22 is the third name, "rien",
    // in the second run.
    const auto verifie = [&](int premier) {
        pc::Machine m = Nouvelle();
        for (const char* nom : {"rw", "ro", "rien", "pour_tous", "nobody_rw", "nobody_ro", "rep_ro", "lien_ro"}) {
            pc::FicheTrouvee f{};
            uint16_t poignee = 0;
            // The mask 17h allows read-only, hidden, system and directory entries; without its 10h
            // the directory "rep_ro" would not be found.
            if (m.LesDisques().CherchePremier(nom, 0x17, f, poignee) != 0) return premier;
            const bool lectureSeule = (f[pc::fiche::Attributs] & pc::attribut::LectureSeule) != 0;
            // access() asks the kernel for the current user and follows links, so "lien_ro" is
            // judged by its target. Root may write whatever the mode bits of these files say, and
            // the bit must then be clear.
            if (lectureSeule != (access((d / nom).c_str(), W_OK) != 0)) return premier;
            ++premier;
        }
        return 0;
    };
    EXPECT_EQ(verifie(1), 0);
    EXPECT_EQ(essai::CommeUtilisateur([&] { return verifie(20); }), 0);
}

TEST_F(Droits, ADirectoryThatMayNotBeSearchedCannotBecomeCurrent) {
    dossier_.Repertoire("ferme");
    dossier_.Repertoire("sans_recherche");
    dossier_.Repertoire("ouvert");
    fs::permissions(dossier_.Chemin() / "ferme", fs::perms::none);
    // This directory can be listed but not entered, which separates the search right from the read
    // right.
    fs::permissions(dossier_.Chemin() / "sans_recherche", fs::perms::owner_read | fs::perms::others_read);
    // The checks run through CommeUtilisateur because root may search directories whatever their
    // mode, and no refusal would be seen. Each return number names the step that failed.
    const int resultat = essai::CommeUtilisateur([&] {
        pc::Machine m = Nouvelle();
        pc::Disques& disques = m.LesDisques();
        std::string avant, apres;
        disques.RepertoireCourant(0, avant);
        if (disques.ChangeRepertoire("ferme") != 0x05) return 1;
        if (disques.ChangeRepertoire("sans_recherche") != 0x05) return 2;
        disques.RepertoireCourant(0, apres);
        // A refused change must leave the current directory as it was; the successful change that
        // follows shows that the refusals come from the rights.
        if (apres != avant) return 3;
        if (disques.ChangeRepertoire("ouvert") != 0) return 4;
        return 0;
    });
    EXPECT_EQ(resultat, 0);
}

// A program hands its listings to the child it starts. The parent's
// listing of d, taken as sure, has read the facts of img9 alone; img9 and
// img10 change after that.
class ListesTransmises : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* nom : {"Photo.bmp", "photo.bmp", "a*b.bmp", "un nom assez long.jpeg", "img10", "img9"})
            dossier_.Fichier(std::string("d/") + nom, "x");
        dossier_.Repertoire("d/sous");
        uint16_t erreur = 0;
        vuParent_ = parent_.Lit(D(), erreur, true);
        ASSERT_NE(vuParent_, nullptr);
        vuParent_->sure = true;
        vuParent_->Faits(vuParent_->ParNomHote("img9"));
        dossier_.Fichier("d/img9", "plus long");
        dossier_.Fichier("d/img10", "plus long");
    }
    std::string D() const { return (dossier_.Chemin() / "d").string(); }
    // What a listing shows of each entry.
    static std::vector<std::string> Montre(pc::Liste& liste) {
        std::vector<std::string> vues;
        for (std::size_t k = 0; k < liste.Taille(); ++k) {
            vues.push_back(std::string(liste.Hote(k)) + "|" + std::string(liste.Dos(k)) + "|" +
                           std::string(liste.Alias(k)) + "|" + std::to_string(liste.Faits(k).taille));
        }
        return vues;
    }
    std::vector<std::string> Frais() const {
        pc::CacheListes cache;
        uint16_t erreur = 0;
        return Montre(*cache.Lit(D(), erreur));
    }
    // The child's listing of d, from the file.
    static std::shared_ptr<pc::Liste> VuEnfant(pc::CacheListes& enfant, int fichier, const std::string& d) {
        enfant.Recoit(fichier);
        uint16_t erreur = 0;
        return enfant.Lit(d, erreur);
    }

    essai::DossierTemporaire dossier_;
    pc::CacheListes parent_;
    std::shared_ptr<pc::Liste> vuParent_;
};

// The child answers as the parent's cache does: the size of img9 that
// the parent read, that of img10 read now.
TEST_F(ListesTransmises, TheChildTakesNamesOrderAliasesAndTheFactsTheParentRead) {
    pc::CacheListes enfant;
    const auto vu = VuEnfant(enfant, parent_.Transmet((dossier_.Chemin() / "d" / "sous").string()), D());
    ASSERT_NE(vu, nullptr);
    EXPECT_TRUE(vu->sure);  // taken from the file: a fresh reading of d is too recent to be
    const std::vector<std::string> montre = Montre(*vu);
    EXPECT_EQ(montre, Montre(*vuParent_));
    EXPECT_NE(montre, Frais());
    EXPECT_EQ(parent_.Transmet((dossier_.Chemin() / "ailleurs").string()), -1);
}

TEST_F(ListesTransmises, ADirectoryChangedSinceIsReadAgain) {
    const int fichier = parent_.Transmet(D());
    dossier_.Fichier("d/nouveau");
    pc::CacheListes enfant;
    const auto vu = VuEnfant(enfant, fichier, D());
    ASSERT_NE(vu, nullptr);
    EXPECT_EQ(vu->Taille(), vuParent_->Taille() + 1);
    EXPECT_EQ(Montre(*vu), Frais());
}

// Whether the process holds a descriptor of the directory d (a listing
// being read or made keeps one).
bool Ouvert(const std::string& d) {
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code erreur;
        if (fs::read_symlink(e.path(), erreur) == d) return true;
    }
    return false;
}

// A start directory read ahead serves its first listing only while it is
// as it was read: one changed since is read again. The change comes once
// the reading has begun, and most often once it is done.
TEST(ListesEnAvance, TheFirstListingShowsTheDirectoryAsItIsThen) {
    struct Cas {
        const char* nom;
        void (*change)(essai::DossierTemporaire&);
        std::size_t entrees;
    };
    const Cas cas[] = {
        {"unchanged", [](essai::DossierTemporaire&) {}, 300},
        {"a file added", [](essai::DossierTemporaire& d) { d.Fichier("d/nouveau.txt"); }, 301},
        {"a file removed", [](essai::DossierTemporaire& d) { fs::remove(d.Chemin() / "d" / "f7.txt"); }, 299},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        essai::DossierTemporaire dossier;
        for (int i = 0; i < 300; ++i) dossier.Fichier("d/f" + std::to_string(i) + ".txt", "x");
        const std::string d = (dossier.Chemin() / "d").string();
        pc::PrepareListe(d);
        for (int i = 0; i < 1000 && !Ouvert(d); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        c.change(dossier);
        pc::CacheListes cache;
        uint16_t erreur = 0;
        const auto liste = cache.Lit(d, erreur, true);
        ASSERT_NE(liste, nullptr);
        EXPECT_EQ(liste->Taille(), c.entrees);
        std::vector<std::string> vus;
        for (std::size_t k = 0; k < liste->Taille(); ++k) vus.emplace_back(liste->Hote(k));
        std::vector<std::string> attendus;
        for (const auto& e : fs::directory_iterator(d)) attendus.push_back(e.path().filename().string());
        std::sort(vus.begin(), vus.end());
        std::sort(attendus.begin(), attendus.end());
        EXPECT_EQ(vus, attendus);
    }
}

// A file cut anywhere, or of another kind, leaves the child to read the
// directory itself.
TEST_F(ListesTransmises, ACutOrForeignFileIsNotTaken) {
    const int complet = parent_.Transmet(D());
    const auto taille = static_cast<std::size_t>(lseek(complet, 0, SEEK_END));
    std::string octets(taille, '\0');
    ASSERT_EQ(pread(complet, octets.data(), taille, 0), static_cast<ssize_t>(taille));
    close(complet);
    std::string etranger = octets;
    etranger[0] ^= 1;
    std::vector<std::string> fichiers = {etranger, std::string(64, '\xFF')};
    for (const std::size_t n :
         {std::size_t{0}, std::size_t{15}, std::size_t{16}, std::size_t{60}, taille / 2, taille - 1})
        fichiers.push_back(octets.substr(0, n));
    for (const std::string& contenu : fichiers) {
        SCOPED_TRACE(contenu.size());
        const int fichier = memfd_create("essai", MFD_CLOEXEC);
        ASSERT_EQ(write(fichier, contenu.data(), contenu.size()), static_cast<ssize_t>(contenu.size()));
        pc::CacheListes enfant;
        const auto vu = VuEnfant(enfant, fichier, D());
        ASSERT_NE(vu, nullptr);
        EXPECT_EQ(Montre(*vu), Frais());
        if (contenu.size() < 16 || contenu[0] != octets[0]) close(fichier);  // not taken
    }
}

// A walk's step found from the names alone, kept by the cache or handed to
// a child, serves only while the directory is as it was read: a name that
// takes the DOS form first once added is found then.
TEST(PasDeMarche, AStepKeptOrHandedNeverServesAChangedDirectory) {
    essai::DossierTemporaire dossier;
    dossier.Repertoire("p/abc/sous");
    const std::string p = (dossier.Chemin() / "p").string();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a reading of p can be kept
    pc::CacheListes parent;
    const auto marche = [&p](pc::CacheListes& cache) {
        uint16_t erreur = 0;
        std::string hote, dos;
        EXPECT_EQ(cache.Traverse(p, "ABC", erreur, hote, dos), nullptr);
        EXPECT_EQ(erreur, 0);
        return hote + "|" + dos;
    };
    EXPECT_EQ(marche(parent), "abc|abc");
    const int fichier = parent.Transmet(p + "/abc/sous");
    ASSERT_GE(fichier, 0);  // it holds the step alone
    pc::CacheListes enfant;
    enfant.Recoit(fichier);
    EXPECT_EQ(marche(parent), "abc|abc");
    dossier.Repertoire("p/ABC");
    EXPECT_EQ(marche(parent), "ABC|ABC");
    EXPECT_EQ(marche(enfant), "ABC|ABC");
}

}  // namespace
