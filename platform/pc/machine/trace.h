// The trace: one line per interrupt, far call and port access, with the
// registers in and out (format in the README).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "plateforme.h"

namespace pc {

class Trace {
public:
    Trace() = default;
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    bool Ouvre(const std::string& chemin);
    bool Active() const { return fichier_ != nullptr; }
    // Writes what is buffered; false when any line was lost. A write that
    // fails is said once on standard error, and the trace stops.
    bool Vide();

    void Interruption(uint8_t n, const plateforme::Registres& avant, const plateforme::Registres& apres);
    void AppelLointain(plateforme::Lointain a, const plateforme::Registres& avant, const plateforme::Registres& apres);
    void Port(bool ecriture, uint16_t port, uint8_t valeur);
    void Ligne(const std::string& texte);

private:
    void Verifie();

    std::FILE* fichier_ = nullptr;
    std::string chemin_;
    bool echouee_ = false;
};

// The name of an I/O port in its device's port table, or "".
const char* NomPort(uint16_t port);

}  // namespace pc
