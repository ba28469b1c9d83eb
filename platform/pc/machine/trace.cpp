/*
 * Formats machine events as text lines and appends them to one stdio stream. Each writer builds
 * its line, then has the stream checked, and the first error found closes the stream and ends
 * tracing. The writers use the stream without a null test, so callers must check that the trace is
 * active first.
 */
#include "trace.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

#include "dac.h"
#include "video_bios.h"

namespace pc {

namespace {

void EcritRegistres(std::FILE* f, const plateforme::Registres& r) {
    std::fprintf(f, "AX=%04X BX=%04X CX=%04X DX=%04X SI=%04X DI=%04X BP=%04X DS=%04X ES=%04X CF=%d", r.ax(), r.bx(),
                 r.cx(), r.dx(), r.si(), r.di(), r.bp(), r.ds(), r.es(), r.retenue() ? 1 : 0);
}

}  // namespace

const char* NomPort(uint16_t port) {
    if (const auto* dac = CherchePort(PortsDac, port)) return dac->nom;
    if (const auto* crtc = CherchePort(PortsCrtc, port)) return crtc->nom;
    return "";
}

Trace::~Trace() {
    if (fichier_ != nullptr) std::fclose(fichier_);
}

bool Trace::Ouvre(const std::string& chemin) {
    // Mode "a" keeps earlier traces; "e" closes the descriptor on exec, so no executed program
    // inherits it.
    fichier_ = std::fopen(chemin.c_str(), "ae");
    chemin_ = chemin;
    return fichier_ != nullptr;
}

bool Trace::Vide() {
    // Output is buffered, so a failed write may only show up here.
    if (fichier_ != nullptr && std::fflush(fichier_) != 0) Verifie();
    return !echouee_;
}

void Trace::Verifie() {
    // The error indicator is sticky: one test per line covers all its prints.
    if (!std::ferror(fichier_)) return;
    std::fprintf(stderr, "%s: trace lines lost: %s: %s\n", program_invocation_short_name, chemin_.c_str(),
                 std::strerror(errno));
    std::fclose(fichier_);
    // Null makes the trace inactive and keeps the destructor from closing twice.
    fichier_ = nullptr;
    echouee_ = true;
}

void Trace::Interruption(uint8_t n, const plateforme::Registres& avant, const plateforme::Registres& apres) {
    std::fprintf(fichier_, "INT %02X in ", n);
    EcritRegistres(fichier_, avant);
    std::fputs(" out ", fichier_);
    EcritRegistres(fichier_, apres);
    std::fputc('\n', fichier_);
    Verifie();
}

void Trace::AppelLointain(plateforme::Lointain a, const plateforme::Registres& avant,
                          const plateforme::Registres& apres) {
    std::fprintf(fichier_, "CALL %04X:%04X in ", a.segment, a.offset);
    EcritRegistres(fichier_, avant);
    std::fputs(" out ", fichier_);
    EcritRegistres(fichier_, apres);
    std::fputc('\n', fichier_);
    Verifie();
}

void Trace::Port(bool ecriture, uint16_t port, uint8_t valeur) {
    // Writing 10h to port 3C8h gives "OUT 03C8 10 DAC write index".
    std::fprintf(fichier_, "%s %04X %02X %s\n", ecriture ? "OUT" : "IN", port, valeur, NomPort(port));
    Verifie();
}

void Trace::Ligne(const std::string& texte) {
    std::fprintf(fichier_, "%s\n", texte.c_str());
    Verifie();
}

}  // namespace pc
