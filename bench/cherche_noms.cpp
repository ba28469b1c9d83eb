// Entering a directory, whole process: `vizlot --headless` on a directory
// (list drawn, then Esc) against `ls -1` of the same directory, runs
// interleaved, for 1,000 to 1,000,000 entries of three kinds. Prints the
// median wall and CPU (user + system) times, their ratios, and the peak
// resident memory of each, with vizlot's above its base (an empty directory)
// per entry, and that less the entries' names (their mean length). One kind
// has names of 64 characters. In the folders of pictures, an Enter on the
// first picture (the run with Enter less the run without) against the same
// Enter in a folder that holds only that picture.
//
// Usage: bench_cherche_noms [FOLDER [MAX]]   (default: /tmp/vizlot-bench-noms)
// The directories are made once and reused while they are complete; MAX
// leaves out the directories of more entries.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "processus.h"

namespace fs = std::filesystem;

namespace {

// A 1x1 24-bit BMP.
constexpr unsigned char PetitBmp[58] = {'B', 'M', 58,   0,    0, 0, 0, 0, 0,  0, 54, 0, 0, 0, 40,   0, 0, 0, 1,    0,
                                        0,   0,   1,    0,    0, 0, 1, 0, 24, 0, 0,  0, 0, 0, 4,    0, 0, 0, 0x13, 0x0B,
                                        0,   0,   0x13, 0x0B, 0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 0xFF, 0, 0, 0};

enum class Genre { Autres, Bmp, Melange, Longs };

struct Cas {
    Genre genre;
    int nombre;
    const char* nom;
};

bool EstRepertoire(Genre genre, int i) { return genre == Genre::Melange && i % 100 == 0; }
bool EstImage(Genre genre, int i) { return genre == Genre::Bmp || (genre == Genre::Melange && i % 100 == 1); }

// The name of entry i: a directory, a small image or another file; a long
// name is 64 characters.
std::string NomEntree(Genre genre, int i) {
    if (genre == Genre::Longs) {
        std::string nom = "notes-aux-noms-longs-" + std::to_string(i) + '-';
        nom.resize(60, 'x');
        return nom + ".txt";
    }
    if (EstRepertoire(genre, i)) return "dossier" + std::to_string(i);
    return EstImage(genre, i) ? "image" + std::to_string(i) + ".bmp" : "notes" + std::to_string(i) + ".txt";
}

// Entry i of a directory of the given kind: a directory, a small image or
// another file (empty).
void CreeEntree(int dossier, Genre genre, int i) {
    const bool repertoire = EstRepertoire(genre, i);
    const bool image = EstImage(genre, i);
    const std::string nom = NomEntree(genre, i);
    if (repertoire) {
        mkdirat(dossier, nom.c_str(), 0755);
        return;
    }
    const int f = openat(dossier, nom.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (f < 0) return;
    if (image && write(f, PetitBmp, sizeof PetitBmp) != static_cast<ssize_t>(sizeof PetitBmp)) std::perror("write");
    close(f);
}

// The directory of a case, made unless a previous run completed it.
fs::path Prepare(const fs::path& racine, const Cas& c) {
    const fs::path chemin = racine / c.nom;
    const fs::path fini = racine / (std::string(c.nom) + ".complet");
    if (fs::exists(fini)) return chemin;
    std::fprintf(stderr, "making %s (%d entries)...\n", chemin.c_str(), c.nombre);
    fs::remove_all(chemin);
    fs::create_directories(chemin);
    const int dossier = open(chemin.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < c.nombre; ++i) CreeEntree(dossier, c.genre, i);
    close(dossier);
    close(open(fini.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    return chemin;
}

struct Passage {
    double ms = 0;
    double cpuMs = 0;
    long rssKo = 0;
    int statut = -1;
};

// Runs a program directly (no shell), its output thrown away.
Passage Lance(const std::vector<std::string>& arguments) {
    processus::Lancement lancement;
    lancement.commande = arguments;
    lancement.entree = processus::Flux::Herite();
    Passage p;
    const auto debut = std::chrono::steady_clock::now();
    rusage usage{};
    p.statut = processus::Attend(processus::Demarre(lancement), &usage);
    p.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count();
    const auto enMs = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    p.cpuMs = enMs(usage.ru_utime) + enMs(usage.ru_stime);
    p.rssKo = usage.ru_maxrss;
    return p;
}

double Mediane(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::vector<std::string> Vizlot(const std::string& binaire, const fs::path& dossier,
                                const std::string& touches = "Esc,Esc") {
    // A capacity stop takes the first Esc; the list then takes the second.
    return {binaire, "--headless", "--keys", touches, dossier.string()};
}

// The Enter on the first picture of a folder, and in a folder of that
// picture alone, runs taking turns; medians in milliseconds.
void CompareEnter(const std::string& binaire, const fs::path& dossier, const fs::path& seule, int tours) {
    std::vector<double> avec, sans, avecSeule, sansSeule;
    for (int t = 0; t < tours; ++t) {
        avec.push_back(Lance(Vizlot(binaire, dossier, "Esc,Down,Enter")).ms);
        sans.push_back(Lance(Vizlot(binaire, dossier, "Esc,Down")).ms);
        avecSeule.push_back(Lance(Vizlot(binaire, seule, "Down,Enter")).ms);
        sansSeule.push_back(Lance(Vizlot(binaire, seule, "Down")).ms);
    }
    const double ici = Mediane(avec) - Mediane(sans), seul = Mediane(avecSeule) - Mediane(sansSeule);
    std::printf("%-18s Enter on a picture %8.1f ms  in a folder of it alone %6.1f ms  ratio %.2f\n", "", ici, seul,
                ici / seul);
    std::fflush(stdout);
}

// Alternates the two programs, A B A B, and prints the medians.
void Compare(const std::string& binaire, const fs::path& dossier, const Cas& c, long baseKo) {
    const int tours = c.nombre >= 1'000'000 ? 3 : c.nombre >= 100'000 ? 5 : 21;
    std::vector<double> v, l, cpuV, cpuL;
    long rssV = 0, rssL = 0;
    int statut = 0;
    for (int t = 0; t < tours; ++t) {
        const Passage a = Lance(Vizlot(binaire, dossier));
        const Passage b = Lance({"ls", "-1", dossier.string()});
        v.push_back(a.ms);
        l.push_back(b.ms);
        cpuV.push_back(a.cpuMs);
        cpuL.push_back(b.cpuMs);
        rssV = std::max(rssV, a.rssKo);
        rssL = std::max(rssL, b.rssKo);
        statut = std::max(statut, a.statut);
    }
    const double mv = Mediane(v), ml = Mediane(l), cv = Mediane(cpuV), cl = Mediane(cpuL);
    double noms = 0;
    for (int i = 0; i < c.nombre; ++i) noms += static_cast<double>(NomEntree(c.genre, i).size());
    const double parEntree = (rssV - baseKo) * 1024.0 / c.nombre;
    std::printf(
        "%-18s vizlot %8.1f ms  ls -1 %8.1f ms  ratio %.2f | CPU vizlot %8.1f ms  ls %8.1f ms  ratio %.2f | "
        "peak RSS vizlot %7.1f MiB  ls %7.1f MiB  ratio %.2f | vizlot above base %6.1f bytes/entry, %6.1f less "
        "the name%s\n",
        c.nom, mv, ml, mv / ml, cv, cl, cv / cl, rssV / 1024.0, rssL / 1024.0, static_cast<double>(rssV) / rssL,
        parEntree, parEntree - noms / c.nombre, statut != 0 ? "  (vizlot exit status not 0)" : "");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path racine = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "vizlot-bench-noms";
    const long maximum = argc > 2 ? std::atol(argv[2]) : 0;
    const std::string binaire = (fs::read_symlink("/proc/self/exe").parent_path() / "vizlot").string();
    const Cas cas[] = {
        {Genre::Autres, 1'000, "1k-non-images"},
        {Genre::Bmp, 1'000, "1k-bmp"},
        {Genre::Melange, 1'000, "1k-mixed"},
        {Genre::Autres, 10'000, "10k-non-images"},
        {Genre::Bmp, 10'000, "10k-bmp"},
        {Genre::Melange, 10'000, "10k-mixed"},
        {Genre::Autres, 100'000, "100k-non-images"},
        {Genre::Bmp, 100'000, "100k-bmp"},
        {Genre::Melange, 100'000, "100k-mixed"},
        {Genre::Autres, 1'000'000, "1M-non-images"},
        {Genre::Bmp, 1'000'000, "1M-bmp"},
        {Genre::Melange, 1'000'000, "1M-mixed"},
        {Genre::Longs, 100'000, "100k-64-char-names"},
        {Genre::Longs, 1'000'000, "1M-64-char-names"},
    };
    fs::create_directories(racine / "vide");
    const fs::path seule = racine / "une-image";
    fs::create_directories(seule);
    const int dossierSeule = open(seule.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    CreeEntree(dossierSeule, Genre::Bmp, 0);
    close(dossierSeule);
    long baseKo = 0;
    for (int i = 0; i < 3; ++i) baseKo = std::max(baseKo, Lance(Vizlot(binaire, racine / "vide")).rssKo);
    std::printf("vizlot base (empty directory): peak RSS %.1f MiB\n", baseKo / 1024.0);
    for (const Cas& c : cas) {
        if (maximum > 0 && c.nombre > maximum) continue;
        const fs::path dossier = Prepare(racine, c);
        Compare(binaire, dossier, c, baseKo);
        if (c.genre == Genre::Bmp) CompareEnter(binaire, dossier, seule, c.nombre >= 1'000'000 ? 3 : 11);
    }
    return 0;
}
