// Boots the virtual PC from the command line and runs a program on it,
// headless or in a window.
#pragma once

#include <functional>
#include <string>

#include "machine.h"
#include "options.h"

namespace frontal {

using Systeme = void (*)();

// The window front-end, which only the programs that link SDL install; a
// program without it hands a run in a window over to `vizlot-fenetre`.
using LanceurFenetre = int (*)(pc::Machine& machine, const Options& options, Systeme systeme);
void InstalleFenetre(LanceurFenetre lanceur);

// The whole life of `vizlot`: returns the host exit status.
int Lance(int argc, char** argv, Systeme systeme);

// Boots a machine from parsed options (arguments: at most the directory),
// lets `prepare` set it up, and runs the system on it.
using Preparation = std::function<void(pc::Machine&)>;
int Lance(const Options& options, const Preparation& prepare, Systeme systeme);

// The machine's configuration from the options; false with a message.
bool Configure(const Options& options, const std::string& repertoire, pc::Configuration& configuration,
               std::string& erreur);

// SIGTERM and Ctrl+C ask the run to stop: a child it waits for is ended at
// once, the program at its next key read; the handler found before (SDL's,
// in the window) is then called too.
void ArretSurSignal();

// Runs the system on the installed machine until it ends; returns its code.
int Execute(Systeme systeme);

}  // namespace frontal
