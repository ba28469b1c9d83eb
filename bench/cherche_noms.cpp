// ChercheNoms on 100,000 entries that are not images, and on 100,000 .bmp
// files (the capacity stop), against `ls -1 -f` and `ls -1` of the same
// directories.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "Programme.h"
#include "Vesa2.h"
#include "frontal.h"
#include "machine.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int NombreEntrees = 100000;

// Answers every key read (the capacity stop waits for one) with Enter.
class ToujoursEntree : public pc::Frontal {
public:
    uint16_t AttendTouche(pc::Machine&) override { return 0x1C0D; }
};

void Remplit(const fs::path& dossier, const char* extension) {
    fs::create_directories(dossier);
    for (int i = 0; i < NombreEntrees; ++i) {
        const fs::path p = dossier / ("image" + std::to_string(i) + extension);
        close(open(p.c_str(), O_CREAT | O_WRONLY, 0644));
    }
}

template <typename F>
double Mesure(F&& f, int repetitions) {
    const auto debut = std::chrono::steady_clock::now();
    for (int i = 0; i < repetitions; ++i) f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count() / repetitions;
}

// ls run directly (no shell), its output thrown away.
void Ls(const fs::path& dossier, const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {"ls"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(dossier.string());
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    if (posix_spawnp(&pid, "ls", &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, nullptr, 0);
    posix_spawn_file_actions_destroy(&actions);
}

double MesureLs(const fs::path& dossier, const std::vector<std::string>& options) {
    return Mesure([&] { Ls(dossier, options); }, 5);
}

std::string Compare(const char* titre, const fs::path& dossier) {
    pc::Configuration configuration;
    configuration.repertoire = dossier.string();
    pc::Machine machine(configuration);
    ToujoursEntree frontal;
    machine.Relie(&frontal);
    pc::Installe(&machine);
    DemarreUnites();
    // The first scan reads and sorts the directory; later scans reuse it.
    const double premier = Mesure(ChercheNoms, 1);
    const double suivants = Mesure(ChercheNoms, 5);
    const double lsF = MesureLs(dossier, {"-1", "-f"});
    const double ls = MesureLs(dossier, {"-1"});
    char ligne[512];
    std::snprintf(ligne, sizeof ligne,
                  "%-26s (%3u kept) ChercheNoms first %8.2f ms, again %8.2f ms | ls -1 -f %7.2f ms | ls -1 %7.2f ms | "
                  "ratios to ls -1 -f: first %.2f, again %.2f; to ls -1: first %.2f, again %.2f\n",
                  titre, NbNoms, premier, suivants, lsF, ls, premier / lsF, suivants / lsF, premier / ls, suivants / ls);
    pc::Installe(nullptr);
    return ligne;
}

}  // namespace

int main() {
    const fs::path racine = fs::temp_directory_path() / ("vizlot-bench-" + std::to_string(getpid()));
    Remplit(racine / "autres", ".txt");
    Remplit(racine / "bmp", ".bmp");
    // The system writes on standard output (the mode line, the capacity
    // message): keep it out of the figures.
    std::fflush(stdout);
    const int sortie = dup(STDOUT_FILENO);
    const int nul = open("/dev/null", O_WRONLY);
    dup2(nul, STDOUT_FILENO);
    const std::string autres = Compare("100,000 non-image entries", racine / "autres");
    const std::string bmp = Compare("100,000 .bmp files", racine / "bmp");
    dup2(sortie, STDOUT_FILENO);
    std::printf("%s%s", autres.c_str(), bmp.c_str());
    fs::remove_all(racine);
    return 0;
}
