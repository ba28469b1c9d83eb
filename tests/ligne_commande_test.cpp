// vizlot's command line: help and version, what each refusal says and its
// status, the start path (a file, no directory with mounts), host paths
// given relative to the current directory while the viewer runs elsewhere,
// standard descriptors closed at start, snapshots that cannot be written,
// and a stray VIZLOT_PC.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "outils_test.h"
#include "profil_carte.h"

namespace {

namespace fs = std::filesystem;
using essai::DossierTemporaire;
using essai::Resultat;

// VIZLOT_DOSSIER_VISIONNEUSE must be a string literal, since it is joined to the file name at
// compile time. Tests pass this path as the third argument of Lance to run the viewer itself in
// place of the default program.
const std::string Monstra = VIZLOT_DOSSIER_VISIONNEUSE "/Monstra.exe";

// The separator goes before each element but the first, so none trails: Repete("Esc", 3, ",")
// gives "Esc,Esc,Esc". With n at 0 the result is empty.
std::string Repete(const std::string& element, int n, const std::string& separateur) {
    std::string texte;
    for (int i = 0; i < n; ++i) texte += (i ? separateur : "") + element;
    return texte;
}

TEST(Aide, HelpAndVersionGoToStandardOutputWithStatus0) {
    for (const char* option : {"--help", "-h"}) {
        const Resultat r = essai::Lance({option});
        EXPECT_EQ(r.statut, 0) << option;
        EXPECT_EQ(r.erreurs, "") << option;
        // rfind with position 0 can match only at the start, so this checks that the help opens
        // with the usage line.
        EXPECT_EQ(r.sortie.rfind("usage: vizlot [OPTIONS] [DIRECTORY]\n", 0), 0u) << r.sortie;
        // Each option is looked for with a blank on both sides, so a longer word that merely
        // contains it does not count.
        for (const char* o : {"--help", "--version", "--headless", "--keys", "--snapshots", "--trace", "--card",
                              "--start-mode", "--no-lfn", "--no-xms", "--mount", "--scale", "--fullscreen"}) {
            EXPECT_NE(r.sortie.find(" " + std::string(o) + " "), std::string::npos) << o;
        }
        // These two limits are the ones that the refusals of 4097 keys and 31 mounts quote; a
        // change of either must reach the help as well.
        EXPECT_NE(r.sortie.find("at most 4096"), std::string::npos);
        EXPECT_NE(r.sortie.find("at most 30"), std::string::npos);
    }
    EXPECT_EQ(essai::Lance({"--version"}).sortie, "vizlot " VIZLOT_VERSION "\n");
    EXPECT_EQ(essai::Lance({"--version"}, ".", Monstra).sortie, "Monstra.exe " VIZLOT_VERSION "\n");
    EXPECT_NE(essai::LitFichier(VIZLOT_SOURCES "/doc/vizlot.1").find("\"vizlot " VIZLOT_VERSION "\""),
              std::string::npos)
        << "the man page's version";
    EXPECT_EQ(essai::Lance({"--help"}, ".", Monstra).sortie.rfind("usage: Monstra.exe [OPTIONS] FILE\n", 0), 0u);
}

// The help's option lines, their left column: "-h, --help", "--keys LIST".
std::vector<std::string> OptionsDeLAide() {
    std::istringstream aide(essai::Lance({"--help"}).sortie);
    std::vector<std::string> options;
    // Reading stops at the first empty line, so options placed after a blank line in the help
    // would not be seen by the comparisons below.
    for (std::string ligne; std::getline(aide, ligne) && !ligne.empty();) {
        // The left column ends at the first pair of blanks after the indent: "  --keys LIST  text"
        // gives "--keys LIST". A line without such a pair is kept to its end, because npos - 2
        // still exceeds its length.
        if (ligne.rfind("  -", 0) == 0) options.push_back(ligne.substr(2, ligne.find("  ", 2) - 2));
    }
    return options;
}

// A roff macro line's arguments joined as the fonts alternate, escapes
// dropped: ".BI \-\-mount " DOS" = HOST" is "--mount DOS=HOST".
std::string TexteRoff(const std::string& ligne) {
    std::string texte;
    bool guillemets = false;
    // The scan starts after the first blank, which drops the macro's name. A line with no blank is
    // read whole, since npos + 1 wraps to 0.
    for (std::size_t i = ligne.find(' ') + 1; i < ligne.size(); ++i) {
        // Quotes only switch the state and are never copied; blanks count inside them and vanish
        // outside. An escaped hyphen gives one '-' and skips its second character. A font escape
        // such as \fB skips three characters, two here and one by the loop, so only one-letter
        // font names are handled.
        if (ligne[i] == '"') guillemets = !guillemets;
        else if (ligne[i] == ' ' && !guillemets) continue;
        else if (ligne.compare(i, 2, "\\-") == 0) texte += '-', ++i;
        else if (ligne.compare(i, 2, "\\f") == 0) i += 2;
        else texte += ligne[i];
    }
    return texte;
}

// The tags of the man page's OPTIONS section.
std::set<std::string> OptionsDuManuel() {
    std::istringstream page(essai::LitFichier(VIZLOT_SOURCES "/doc/vizlot.1"));
    std::set<std::string> options;
    bool section = false, etiquette = false;
    for (std::string ligne; std::getline(page, ligne);) {
        // Every .SH line sets the flag again, so the heading after OPTIONS closes the section.
        if (ligne.rfind(".SH", 0) == 0) section = ligne == ".SH OPTIONS";
        else if (section && etiquette) options.insert(TexteRoff(ligne));
        // Set last, once the current line has been used: the flag then tells the next turn that
        // its line follows a .TP, which makes it a tag. Set any earlier, the .TP line itself would
        // be taken for the tag.
        etiquette = section && ligne == ".TP";
    }
    return options;
}

// The first cells of the README's option table, backquotes kept.
std::string OptionsDuLisezMoi() {
    std::istringstream lisezMoi(essai::LitFichier(VIZLOT_SOURCES "/README.md"));
    std::string cellules;
    bool table = false;
    // The exact header row opens the table, the dashed row is skipped and the first line that is
    // not a row ends it. The search for " |" starts at 2, past the row's own opening bar, so "|
    // `--keys LIST` | text" is kept as "| `--keys LIST`".
    for (std::string ligne; std::getline(lisezMoi, ligne);) {
        if (ligne == "| option | meaning |") table = true;
        else if (table && ligne.rfind("|-", 0) == 0) continue;
        else if (table && ligne.rfind("| ", 0) != 0) break;
        else if (table) cellules += ligne.substr(0, ligne.find(" |", 2)) + "\n";
    }
    return cellules;
}

// The text from the first line that holds debut to the next line that
// starts with fin.
std::string Passage(const std::string& texte, const std::string& debut, const std::string& fin) {
    // Backs up to the newline before debut, so the passage begins with that newline. Text on the
    // very first line has none before it and gives an empty passage.
    const std::size_t d = texte.rfind('\n', texte.find(debut));
    if (d == std::string::npos) return "";
    // Searching from d + 1 passes over the newline that opens the passage. Otherwise the "  --card
    // " line, which itself starts with "  -", would end its own passage at once. Without a later
    // match the passage runs to the end of the text.
    const std::size_t f = texte.find("\n" + fin, d + 1);
    return texte.substr(d, f == std::string::npos ? std::string::npos : f - d);
}

TEST(Aide, TheHelpTheManPageAndTheReadmeNameEveryBuiltInCard) {
    const std::string aide = Passage(essai::Lance({"--help"}).sortie, "  --card ", "  -");
    const std::string manuel = Passage(essai::LitFichier(VIZLOT_SOURCES "/doc/vizlot.1"), ".BI \\-\\-card ", ".TP");
    const std::string lisezMoi = Passage(essai::LitFichier(VIZLOT_SOURCES "/README.md"), "| `--card NAME`", "|");
    // The names come from the built-in cards themselves, so adding a card fails this test until
    // all three texts name it. In the help and the man page a comma must follow each name, the
    // last one included; the README puts each in backquotes.
    for (const std::string& nom : pc::NomsCartesIntegrees()) {
        EXPECT_NE(aide.find(" " + nom + ","), std::string::npos) << nom;
        EXPECT_NE(manuel.find(" " + nom + ","), std::string::npos) << nom;
        EXPECT_NE(lisezMoi.find("`" + nom + "`"), std::string::npos) << nom;
    }
}

TEST(Aide, TheManPageAndTheReadmeGiveEveryOptionOfTheHelpWithItsArgument) {
    const std::vector<std::string> aide = OptionsDeLAide();
    ASSERT_FALSE(aide.empty());
    // Sets are compared whole, so an option that only one side has, or an argument spelt
    // differently, fails in either direction. Order does not matter.
    EXPECT_EQ(OptionsDuManuel(), std::set<std::string>(aide.begin(), aide.end()));
    const std::string lisezMoi = OptionsDuLisezMoi();
    std::set<std::string> nomsAide;
    for (const std::string& option : aide) {
        // The search for the blank starts at "--" so that the one in "-h, --help" does not split
        // the names. "--keys LIST" gives "--keys" and " LIST"; "-h, --help" has no argument.
        const std::size_t espace = option.find(' ', option.find("--"));
        const std::string noms = option.substr(0, espace),
                          argument = espace == std::string::npos ? "" : option.substr(espace);
        std::istringstream flux(noms);
        // std::ws drops the blank left after each comma, so "-h, --help" yields "-h" and "--help",
        // the form the README puts in backquotes.
        for (std::string nom; std::getline(flux >> std::ws, nom, ',');) {
            nomsAide.insert(nom);
            if (argument.empty()) {
                EXPECT_NE(lisezMoi.find("`" + nom + "`"), std::string::npos) << nom;
                continue;
            }
            // substr(1) removes the leading blank. An argument written as A|B must appear in the
            // README as two entries, each with the option's name before it.
            std::istringstream alternatives(argument.substr(1));
            for (std::string a; std::getline(alternatives, a, '|');) {
                EXPECT_NE(lisezMoi.find("`" + nom + " " + a + "`"), std::string::npos) << nom << " " << a;
            }
        }
    }
    // The opposite direction: each backquoted word of the option cells that starts with '-' is cut
    // at its first blank or closing backquote and must be a name from the help. The ++p steps past
    // the match, without which the same one would be found for ever.
    for (std::size_t p = 0; (p = lisezMoi.find("`-", p)) != std::string::npos; ++p) {
        const std::string nom = lisezMoi.substr(p + 1, lisezMoi.find_first_of(" `", p + 1) - p - 1);
        EXPECT_TRUE(nomsAide.count(nom)) << nom << " is in the README, not in --help";
    }
}

// Each refusal: status 2, nothing on standard output, its own message.
struct Refus {
    // Becomes the end of the test's name, where GoogleTest accepts only letters, digits and
    // underscores and wants no duplicate within the suite.
    const char* nom;
    std::vector<std::string> arguments;  // "@" stands for a temporary directory
    std::string message;                 // the first line on standard error
    bool avantDemarrage = true;          // refused before the system starts
};

// GoogleTest finds this overload by its argument type and uses it to show the parameter; without
// it the report would print the structure's raw bytes.
void PrintTo(const Refus& r, std::ostream* os) { *os << r.message; }

// The plain TEST(Refuse, ...) cases further down do not use this fixture: TEST derives from
// ::testing::Test, while the instantiated cases run under the suite name LigneCommande/Refuse.
class Refuse : public ::testing::TestWithParam<Refus> {};

TEST_P(Refuse, WithItsOwnMessageAndStatus2) {
    DossierTemporaire dossier;
    dossier.Fichier("fichier.txt", "x");
    dossier.Repertoire("images");
    const std::string racine = dossier.Chemin().string();
    // Common arguments come first and the case's own follow, so EmptyKeys and TooManyKeys give
    // --keys a second time and it is the second that must be refused.
    std::vector<std::string> arguments = {"--headless", "--keys", "Esc,Esc"};
    for (std::string a : GetParam().arguments) {
        // Replaces one '@' at a time until none is left, so the directory's own path must not hold
        // that character. The loop works on a copy, as the parameter is shared and constant.
        for (std::size_t p; (p = a.find('@')) != std::string::npos;) a.replace(p, 1, racine);
        arguments.push_back(a);
    }
    // The expected message gets the same substitution as the arguments, since refusals quote the
    // path as it was given.
    std::string attendu = GetParam().message;
    for (std::size_t p; (p = attendu.find('@')) != std::string::npos;) attendu.replace(p, 1, racine);
    // Needed by the CardFileAFifo case. Opening a FIFO for reading normally blocks until a writer
    // comes, so a program that opened the card file before looking at its type would hang here.
    ASSERT_EQ(mkfifo((dossier.Chemin() / "fifo").c_str(), 0600), 0);
    const Resultat r = essai::Lance(arguments, racine);
    EXPECT_EQ(r.statut, 2);
    EXPECT_TRUE(!GetParam().avantDemarrage || r.sortie.empty()) << r.sortie;
    // Only the first line is compared, its newline included. If standard error holds no newline,
    // npos + 1 wraps to 0, the left side is empty and the check fails.
    EXPECT_EQ(r.erreurs.substr(0, r.erreurs.find('\n') + 1), "vizlot: " + attendu + "\n") << r.erreurs;
}

// Each mount gets a DOS folder of its own: Montages(2) gives --mount C:\M0=@ --mount C:\M1=@. The
// default "@" suits the table of refusals, where the test replaces it; a caller outside that table
// must pass a real path.
std::vector<std::string> Montages(int n, const std::string& hote = "@") {
    std::vector<std::string> arguments;
    for (int i = 0; i < n; ++i)
        arguments.insert(arguments.end(), {"--mount", "C:\\M" + std::to_string(i) + "=" + hote});
    return arguments;
}

// The counts stand one past each limit, 31 mounts and 4097 keys; the limits themselves are
// accepted in a later test. The long paths pass 4095 bytes because the directory comes before the
// 4095 letters. MountWithEqualsSign shows that the host part keeps its own '='. LostTraceLines
// alone clears avantDemarrage: writes to /dev/full fail for lack of space, which shows only once
// the machine has run, so output is allowed there.
std::vector<Refus> Refus_() {
    return {
        {"UnknownOption", {"--bogus"}, "unknown option --bogus"},
        {"MissingValue", {"--trace"}, "--trace needs a value"},
        {"TwoDirectories", {"@", "@"}, "more than one DIRECTORY"},
        {"MissingDirectory", {"/no/such/dir"}, "/no/such/dir: No such file or directory"},
        {"MissingRelativeDirectory", {"nothing/here"}, "nothing/here: No such file or directory"},
        {"FileInMissingDirectory", {"@/none/x.bmp"}, "@/none/x.bmp: No such file or directory"},
        {"MountOfMissingDirectory",
         {"--mount", "D:=/nonexistent"},
         "--mount D:=/nonexistent: No such file or directory"},
        {"MountOfFile", {"--mount", "D:=@/fichier.txt"}, "--mount D:=@/fichier.txt: Not a directory"},
        {"MountWithEqualsSign", {"--mount", "D:=@/a=b"}, "--mount D:=@/a=b: No such file or directory"},
        {"MountWithoutHost", {"--mount", "D:="}, "--mount takes DOS=HOST, for example C:=/some/dir"},
        {"ThirtyOneMounts", Montages(31), "too many --mount options (at most 30)"},
        {"TooManyKeys", {"--keys", Repete("Esc", 4097, ",")}, "--keys takes at most 4096 keys"},
        {"EmptyKeys", {"--keys", ""}, "--keys takes a non-empty LIST"},
        {"EmptySnapshots", {"--snapshots", ""}, "--snapshots takes a non-empty DIR"},
        {"EmptyTrace", {"--trace", ""}, "--trace takes a non-empty FILE"},
        {"TwoDirectoriesAfterDoubleDash", {"--", "@", "--help"}, "more than one DIRECTORY"},
        {"LongSnapshotsPath",
         {"--snapshots", "@/" + std::string(4095, 'x')},
         "--snapshots path longer than 4095 bytes"},
        {"LongTracePath", {"--trace", "@/" + std::string(4095, 'x')}, "--trace path longer than 4095 bytes"},
        {"LostTraceLines",
         {"--trace", "/dev/full", "@"},
         "trace lines lost: /dev/full: No space left on device",
         false},
        {"SnapshotsInAMissingFolder", {"--snapshots", "@/none/x"}, "--snapshots @/none/x: No such file or directory"},
        {"SnapshotsUnderAFile", {"--snapshots", "@/fichier.txt/x"}, "--snapshots @/fichier.txt/x: Not a directory"},
        {"SnapshotsIntoADevice", {"--snapshots", "/dev/full"}, "--snapshots /dev/full: Not a directory"},
        {"CardFileAFifo", {"--card", "@/fifo"}, "card file @/fifo: not a regular file"},
        {"CardFileADirectory", {"--card", "@/images"}, "card file @/images: not a regular file"},
    };
}

INSTANTIATE_TEST_SUITE_P(LigneCommande, Refuse, ::testing::ValuesIn(Refus_()),
                         [](const ::testing::TestParamInfo<Refus>& i) { return std::string(i.param.nom); });

TEST(Refuse, AfterDoubleDashAWordThatLooksLikeAnOptionIsTheDirectory) {
    DossierTemporaire dossier;
    dossier.Repertoire("--help");
    const Resultat r = essai::Lance({"--headless", "--keys", "Esc,Esc", "--", "--help"}, dossier.Chemin().string());
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(r.sortie.find("usage:"), std::string::npos);
}

// The accepting side of the ThirtyOneMounts and TooManyKeys refusals. The directory is passed to
// Montages directly, as nothing replaces "@" here.
TEST(Refuse, LimitsThemselvesAreAccepted) {
    DossierTemporaire dossier;
    std::vector<std::string> arguments = Montages(30, dossier.Chemin().string());
    arguments.insert(arguments.end(), {"--headless", "--keys", Repete("Esc", 4096, ","), dossier.Chemin().string()});
    const Resultat r = essai::Lance(arguments);
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(r.erreurs, "");
}

// No relative path is passed on when it cannot be made absolute.
TEST(Refuse, ARelativePathOnceTheCurrentDirectoryIsGone) {
    DossierTemporaire dossier;
    const std::string parti = (dossier.Chemin() / "parti").string();
    // The shell enters the folder, removes it, then uses exec so that the status and messages read
    // are vizlot's own. The process keeps a current directory that no longer has a path, so t.txt
    // cannot be made absolute. The directory to show is "/", which leaves the trace as the only
    // relative path.
    const Resultat r =
        essai::Lance({"-c", "mkdir '" + parti + "' && cd '" + parti + "' && rmdir '" + parti + "' && exec " +
                                VIZLOT_BINAIRE " --headless --trace t.txt --keys Esc,Esc /"},
                     ".", "/bin/sh");
    EXPECT_EQ(r.statut, 2);
    EXPECT_EQ(r.erreurs, "vizlot: t.txt: No such file or directory\n");
}

TEST(Refuse, ADirectoryTheUserMayNotEnter) {
    DossierTemporaire dossier;
    // Others get the right to pass through the parent, so that the refusal comes from "ferme" and
    // not from the folder above it.
    fs::permissions(dossier.Chemin(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    dossier.Repertoire("ferme");
    const std::string ferme = (dossier.Chemin() / "ferme").string();
    fs::permissions(ferme, fs::perms::none);
    // The lambda folds both checks, status and exact message, into one number, 0 for success, and
    // that number is all the test compares.
    const int statut = essai::CommeUtilisateur([&] {
        const Resultat r = essai::Lance({"--headless", "--keys", "Esc,Esc", ferme}, "/");
        return r.statut == 2 && r.erreurs == "vizlot: " + ferme + ": Permission denied\n" ? 0 : 1;
    });
    // Access comes back before the check, so no closed folder is left behind whatever the result.
    fs::permissions(ferme, fs::perms::owner_all);
    EXPECT_EQ(statut, 0);
}

TEST(Refuse, ASnapshotFolderTheUserMayNotWrite) {
    DossierTemporaire dossier;
    dossier.Repertoire("lecture");
    const std::string lecture = (dossier.Chemin() / "lecture").string();
    // The folder can be listed and entered but takes no new file, so only the right to write is
    // missing.
    fs::permissions(lecture, fs::perms::owner_read | fs::perms::owner_exec);
    const int statut = essai::CommeUtilisateur([&] {
        const Resultat r = essai::Lance({"--headless", "--snapshots", lecture, "--keys", "Esc,Esc", "/"});
        return r.statut == 2 && r.erreurs == "vizlot: --snapshots " + lecture + ": Permission denied\n" ? 0 : 1;
    });
    fs::permissions(lecture, fs::perms::owner_all);
    EXPECT_EQ(statut, 0);
}

// A snapshot that cannot be written (its temporary file leads to
// /dev/full), by the browser or by the viewer: the run ends with status 2
// and one message, and no file cut short carries a snapshot's name.
struct Perte {
    const char* nom;
    std::string touches;
    int numero;  // the snapshot lost
    // The name that opens the message, which tells which of the two programs was taking the
    // snapshot.
    std::string programme;
};

class InstantanePerdu : public ::testing::TestWithParam<Perte> {};

void PrintTo(const Perte& p, std::ostream* os) { *os << p.nom; }

TEST_P(InstantanePerdu, EndsTheRunWithStatus2AndOneMessage) {
    const Perte& p = GetParam();
    DossierTemporaire w;
    w.Fichier("images/gris.raw", std::string(64000, '\x77'));
    w.Repertoire("sn");
    char nom[16];
    std::snprintf(nom, sizeof nom, "%04d", p.numero);
    // For number 2 the link is sn/0002.png.tmp. Whatever is written through it reaches /dev/full
    // and fails with "No space left on device", while the other files of the snapshot are written
    // normally.
    fs::create_symlink("/dev/full", w.Chemin() / "sn" / (std::string(nom) + ".png.tmp"));
    const Resultat r =
        essai::Lance({"--headless", "--snapshots", "sn", "--keys", p.touches, "images"}, w.Chemin().string());
    EXPECT_EQ(r.statut, 2);
    EXPECT_EQ(r.erreurs, p.programme + ": cannot write snapshot " + std::to_string(p.numero) + " in " +
                             (w.Chemin() / "sn").string() + ": No space left on device\n");
    // With number 2 lost, the folder must hold 0001.json, 0001.frame, 0001.png, 0002.json and
    // 0002.frame, and nothing else. The planted .png.tmp link is not in the set, so it must be
    // gone too.
    std::set<std::string> attendu;
    for (int n = 1; n < p.numero; ++n) {
        std::snprintf(nom, sizeof nom, "%04d", n);
        for (const char* extension : {".json", ".frame", ".png"}) attendu.insert(nom + std::string(extension));
    }
    // The loop has reused nom for the earlier numbers, so it has to be formatted again.
    std::snprintf(nom, sizeof nom, "%04d", p.numero);
    attendu.insert(nom + std::string(".json"));
    attendu.insert(nom + std::string(".frame"));
    std::set<std::string> ecrits;
    for (const auto& e : fs::directory_iterator(w.Chemin() / "sn")) ecrits.insert(e.path().filename().string());
    EXPECT_EQ(ecrits, attendu);
    const essai::Instantane v = essai::LitInstantane(w.Chemin() / "sn", p.numero);
    // The lost snapshot's frame is still complete: its height times the bytes of one line.
    EXPECT_EQ(v.trame.size(), static_cast<std::size_t>(v.hauteur) * v.octetsParLigne);
}

// Both rows send the same keys, and only the blocked number differs: the second snapshot is still
// the browser's, the third is the viewer's.
INSTANTIATE_TEST_SUITE_P(LigneCommande, InstantanePerdu,
                         ::testing::Values(Perte{"ByTheBrowser", "End,Enter,Esc,Esc", 2, "vizlot"},
                                           Perte{"ByTheViewer", "End,Enter,Esc,Esc", 3, "Monstra.exe"}),
                         [](const ::testing::TestParamInfo<Perte>& i) { return std::string(i.param.nom); });

// A standard descriptor closed at start stays closed for DOS (handle 1:
// status 6, with a trace too) and no file the machine opens takes its
// place: the trace holds no text of the program's.
struct Ferme {
    const char* nom;
    // Shell text placed after exec: it closes the descriptors in the process that then becomes
    // vizlot.
    const char* redirection;
    const char* touches;
    int statut;
};

class DescripteurFerme : public ::testing::TestWithParam<Ferme> {};

void PrintTo(const Ferme& f, std::ostream* os) { *os << f.nom; }

TEST_P(DescripteurFerme, StaysClosedAndTakesNoFile) {
    const Ferme& f = GetParam();
    DossierTemporaire w;
    w.Repertoire("images");
    const std::string trace = (w.Chemin() / "tr.txt").string();
    // exec keeps the same process, so its status is the one returned. A newly opened file gets the
    // lowest free descriptor, so with 1 or 2 closed the trace could land there and receive the
    // program's messages.
    const Resultat r =
        essai::Lance({"-c", std::string("exec ") + f.redirection + " " + VIZLOT_BINAIRE + " --headless --trace '" +
                                trace + "' --keys " + f.touches + " '" + (w.Chemin() / "images").string() + "'"},
                     ".", "/bin/sh");
    EXPECT_EQ(r.statut, f.statut) << r.erreurs;
    const std::string lignes = essai::LitFichier(trace);
    EXPECT_EQ(lignes.find("640x480x8"), std::string::npos);
    EXPECT_EQ(lignes.find("no more keys"), std::string::npos);
    // Each line that ends in a newline must start with one of the five trace words; a stray
    // message mixed in fails at once and is shown.
    for (std::size_t debut = 0, fin; (fin = lignes.find('\n', debut)) != std::string::npos; debut = fin + 1) {
        const std::string ligne = lignes.substr(debut, fin - debut);
        ASSERT_TRUE(ligne.rfind("INT ", 0) == 0 || ligne.rfind("CALL ", 0) == 0 || ligne.rfind("IN ", 0) == 0 ||
                    ligne.rfind("OUT ", 0) == 0 || ligne.rfind("VECTORS ", 0) == 0)
            << ligne;
    }
}

// Status 6 goes with the two rows that close standard output. The StandardError row sends Down
// with no Esc and expects 124; closing standard input alone changes nothing.
INSTANTIATE_TEST_SUITE_P(LigneCommande, DescripteurFerme,
                         ::testing::Values(Ferme{"StandardOutput", ">&-", "Esc,Esc", 6},
                                           Ferme{"StandardError", "2>&-", "Down", 124},
                                           Ferme{"StandardInput", "<&-", "Esc,Esc", 0},
                                           Ferme{"AllThree", "<&- >&- 2>&-", "Esc,Esc", 6}),
                         [](const ::testing::TestParamInfo<Ferme>& i) { return std::string(i.param.nom); });

// Monstra.exe run from a shell whose environment names a machine that is
// not there.
TEST(Refuse, AStrayVizlotPcSaysSo) {
    DossierTemporaire w;
    w.Fichier("gris.raw", std::string(64000, '\x77'));
    // Two ways for the variable to be stray: descriptor 3 is closed by 3<&-, while 0 is left as it
    // was but is no virtual PC. Both must give the same message with their own number.
    for (const char* valeur : {"3", "0"}) {
        const Resultat r = essai::Lance(
            {"-c", std::string("VIZLOT_PC=") + valeur + " exec '" + Monstra + "' --headless gris.raw 3<&-"},
            w.Chemin().string(), "/bin/sh");
        EXPECT_EQ(r.statut, 255);
        EXPECT_EQ(r.erreurs, std::string("Monstra.exe: VIZLOT_PC is set, but descriptor ") + valeur +
                                 " holds no virtual PC to join; unset VIZLOT_PC to run Monstra.exe on its own\n");
    }
}

// The host tree under a directory: every path, with each file's size.
std::set<std::string> Arbre(const fs::path& racine) {
    // A file gives its relative path and size, such as "gris.raw 64000", and a folder its path and
    // "/". Comparing two such sets shows files added, removed or resized, not contents changed at
    // equal size.
    std::set<std::string> arbre;
    for (const auto& e : fs::recursive_directory_iterator(racine)) {
        arbre.insert(fs::relative(e.path(), racine).string() +
                     (e.is_regular_file() ? " " + std::to_string(e.file_size()) : "/"));
    }
    return arbre;
}

// The viewer's screen: the grey picture's 64,000 pixels of one index.
// The 320x200 picture, enlarged twice to fill 640x480.
bool MontreLImage(const fs::path& instantanes, int numero) {
    const std::string trame = essai::LitInstantane(instantanes, numero).trame;
    // Each pixel becomes four, so 256,000 of the screen's 307,200 must hold 0x77. The count is
    // exact: a border in the same index would fail too.
    return std::count(trame.begin(), trame.end(), '\x77') == 4 * 64000;
}

// Run from a working folder W that holds images/gris.raw; End, Enter shows
// the image through the real viewer, which starts in images/.
struct Depart {
    const char* nom;
    std::vector<std::string> arguments;
    std::set<std::string> creesDansW;  // what the run adds beside images/
    int vue = 3;                       // the snapshot that shows the image
};

void PrintTo(const Depart& d, std::ostream* os) {
    for (const std::string& a : d.arguments) *os << a << ' ';
}

class Demarre : public ::testing::TestWithParam<Depart> {};

TEST_P(Demarre, TheViewerShowsTheImageAndOnlyWhatWasAskedIsWritten) {
    DossierTemporaire w;
    w.Fichier("images/gris.raw", std::string(64000, '\x77'));
    const std::set<std::string> images = Arbre(w.Chemin() / "images");
    std::vector<std::string> arguments = {"--headless", "--snapshots", "sn", "--keys", "End,Enter,Esc,Esc"};
    // The case's arguments go last, so its DIRECTORY or file ends the command line.
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const Resultat r = essai::Lance(arguments, w.Chemin().string());
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(r.erreurs, "");
    EXPECT_TRUE(MontreLImage(w.Chemin() / "sn", GetParam().vue));
    // The viewer starts in images/, so a relative "sn" or "tr.txt" taken from there would leave
    // its files in this folder.
    EXPECT_EQ(Arbre(w.Chemin() / "images"), images);
    std::set<std::string> dansW;
    for (const auto& e : fs::directory_iterator(w.Chemin())) dansW.insert(e.path().filename().string());
    std::set<std::string> attendu = GetParam().creesDansW;
    attendu.insert({"images", "sn"});
    EXPECT_EQ(dansW, attendu);
    if (attendu.count("tr.txt")) {
        EXPECT_NE(essai::LitFichier(w.Chemin() / "tr.txt"), "");
    }
}

// A file named on the command line is already on screen in snapshot 1, with no key needed; the
// other rows reach it with End and Enter, at the default 3. The third row gives a mount and no
// DIRECTORY.
INSTANTIATE_TEST_SUITE_P(
    LigneCommande, Demarre,
    ::testing::Values(
        Depart{"RelativeDirectoryTraceAndSnapshots", {"--trace", "tr.txt", "images"}, {"tr.txt"}},
        Depart{"AFileIsShownAtOnceInItsDirectory", {"images/gris.raw"}, {}, 1},
        Depart{"MountWithoutDirectoryMakesTheRootOfCCurrent", {"--mount", "C:=images"}, {}},
        Depart{"RelativeMountAndTrace", {"--trace", "tr.txt", "--mount", "C:\\Photos=images", "images"}, {"tr.txt"}}),
    [](const ::testing::TestParamInfo<Depart>& i) { return std::string(i.param.nom); });

}  // namespace
