// Host programs run by 4B00h: the start (fork and exec, never a shell), the
// wait and the DOS form of the outcome.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// CP437 text as UTF-8; control bytes stay as they are.
std::string Cp437VersHote(std::string_view texte);

// The descriptor under which a child finds the machine's state, named by
// the environment variable VariableEtatPartage.
inline constexpr int DescripteurEtatEnfant = 3;
// The descriptor of the parent's directory listings, when it gives some,
// named by the environment variable VariableListes.
inline constexpr int DescripteurListesEnfant = 4;
inline constexpr const char* VariableListes = "VIZLOT_PC_LISTES";

// Starts programme with these arguments (argv[0] included) in the host
// directory repertoire ("" = this one); the standard handles are
// inherited, the machine's state as DescripteurEtatEnfant and the
// listings (unless -1) as DescripteurListesEnfant. The program dies with
// this process, however it ends. 0 or an errno value.
int LanceProgramme(const std::string& programme, const std::vector<std::string>& arguments,
                   const std::string& repertoire, int descripteurEtat, int descripteurListes, pid_t& pid);

// Waits for the program's end: AH 00h and its exit code, or AH 02h and
// (128 + signal) & FFh when a signal ended it. When the run is asked to
// stop meanwhile, ends the program (SIGTERM, SIGKILL after a grace) and
// then the process, with status 0.
uint16_t AttendProgramme(pid_t pid);

// Asks the run to stop (a signal, the window closed); safe in a signal
// handler.
void DemandeArret();
bool ArretDemande();

// The DOS error code of a failed start.
uint16_t ErreurLancement(int erreur);

}  // namespace pc
