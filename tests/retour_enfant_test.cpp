// A child that scribbles random bytes over parts of the shared state: the
// browser ends with a message naming what is inconsistent and status 125,
// instead of running on; bytes that break nothing it depends on (the
// screen's) leave the run as it was.

#include <cstddef>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "outils_test.h"
#include "processus.h"
#include "retour_enfant.h"

namespace fs = std::filesystem;

namespace {

struct Cas {
    const char* nom;
    std::size_t debut;   // offset in the shared state
    std::size_t taille;  // bytes scribbled
    const char* raison;  // in the message; nullptr: the run goes on
};

constexpr std::size_t Ko64 = 0x10000;

const Cas Cases[] = {
    {"SixtyFourKilobytesFromTheStartOfMemory", offsetof(pc::EtatMachine, memoire), Ko64, "the key ring"},
    {"TheVideoModeAndWindows", offsetof(pc::EtatMachine, vbe), sizeof(pc::EtatCarte), "the video mode"},
    {"TheCard", offsetof(pc::EtatMachine, carte), sizeof(pc::CarteVbe), "the card, the mounts or the options"},
    {"TheMounts", offsetof(pc::EtatMachine, disques), Ko64, "the card, the mounts or the options"},
    {"TheFrontEndBlock", offsetof(pc::EtatMachine, frontal), sizeof(pc::EtatFrontalPartage),
     "the card, the mounts or the options"},
    {"TheCurrentDirectories", offsetof(pc::EtatMachine, disques.repertoires), sizeof(pc::EtatDisques::repertoires),
     "the current directories"},
    {"VideoMemoryOnly", offsetof(pc::EtatMachine, video) + 0x100000, Ko64, nullptr},
};

class EtatRendu : public ::testing::TestWithParam<Cas> {};

void PrintTo(const Cas& cas, std::ostream* sortie) { *sortie << cas.nom; }

struct Issue {
    int statut = -1;
    std::string erreurs;
};

Issue Lance(const std::vector<std::string>& arguments, const fs::path& erreurs) {
    processus::Lancement lancement;
    lancement.commande = {VIZLOT_BINAIRE};
    lancement.commande.insert(lancement.commande.end(), arguments.begin(), arguments.end());
    lancement.erreurs = processus::Flux::Fichier(erreurs);
    lancement.variables = {"PATH=/usr/bin:/bin"};
    lancement.seulesVariables = true;
    Issue issue;
    issue.statut = processus::Lance(lancement);
    std::ifstream f(erreurs);
    issue.erreurs.assign(std::istreambuf_iterator<char>(f), {});
    return issue;
}

TEST_P(EtatRendu, AnInconsistentStateEndsTheRunWithAMessage) {
    const Cas& c = GetParam();
    essai::DossierTemporaire travail;
    std::mt19937 aleatoire(static_cast<unsigned>(c.debut));
    std::string octets(c.taille, '\0');
    for (char& o : octets) o = static_cast<char>(aleatoire());
    travail.Fichier("octets", octets);
    const fs::path visionneuse = travail.Chemin() / "visionneuse";
    fs::create_directories(visionneuse);
    // Writes the bytes through the descriptor of the shared state.
    std::ofstream(visionneuse / "Monstra.exe")
        << "#!/bin/sh\ndd if='" << (travail.Chemin() / "octets").string() << "' of=/dev/fd/3 bs=" << c.taille
        << " seek=" << c.debut << " oflag=seek_bytes conv=notrunc status=none\n";
    fs::permissions(visionneuse / "Monstra.exe", fs::perms::owner_all);
    travail.Fichier("images/a.bmp", "BM");
    const Issue issue = Lance({"--headless", "--keys", "Down,Enter,Esc,Esc", "--mount",
                               "C:\\Util\\Wk\\Exe_Wku=" + visionneuse.string(), (travail.Chemin() / "images").string()},
                              travail.Chemin() / "erreurs");
    if (c.raison == nullptr) {
        EXPECT_EQ(issue.statut, 0) << issue.erreurs;
        EXPECT_EQ(issue.erreurs.find("inconsistent"), std::string::npos) << issue.erreurs;
        return;
    }
    EXPECT_EQ(issue.statut, pc::CodeEtatIncoherent) << issue.erreurs;
    EXPECT_EQ(issue.erreurs,
              std::string("vizlot: a program left the machine's state inconsistent (") + c.raison + "); stopping\n");
}

INSTANTIATE_TEST_SUITE_P(EtatsGriffonnes, EtatRendu, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Cas>& i) { return std::string(i.param.nom); });

}  // namespace
