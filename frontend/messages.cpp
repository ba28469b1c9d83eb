/*
 * Builds each message as one string, headed by a name that lives in a function-local static and
 * that NommeProgramme can replace.
 */
#include "messages.h"

#include <errno.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace frontal {

namespace {

std::string& Nom() {
    static std::string nom = program_invocation_short_name;
    return nom;
}

}  // namespace

void NommeProgramme(const char* argv0) {
    if (argv0 == nullptr || *argv0 == '\0') return;
    const std::string chemin = argv0;
    // Without a slash, npos + 1 wraps to 0 and the whole text is kept; a trailing slash leaves
    // nothing, and the old name stays.
    const std::string nom = chemin.substr(chemin.find_last_of('/') + 1);
    if (!nom.empty()) Nom() = nom;
}

const char* NomProgramme() { return Nom().c_str(); }

void Signale(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::string ligne = Nom() + ": ";
    char texte[1024];
    // Text past 1023 bytes is cut, but the newline still follows.
    std::vsnprintf(texte, sizeof texte, format, arguments);
    va_end(arguments);
    ligne += texte;
    ligne += '\n';
    std::fputs(ligne.c_str(), stderr);
}

}  // namespace frontal
