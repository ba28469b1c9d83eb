// Monstra.exe: the viewer. Started by the browser on its virtual PC, it
// joins that machine. Run from the host shell, it hands over to the viewer
// on its own, Monstra-seul: so the program that the browser starts links
// no window library, whose loading took most of its start.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "MonstraProgramme.h"
#include "enfant.h"
#include "machine.h"
#include "messages.h"

namespace {

// The viewer on its own, beside this program.
std::string VisionneuseSeule() {
    namespace fs = std::filesystem;
    std::error_code e;
    const fs::path programme = fs::read_symlink("/proc/self/exe", e);
    return (programme.parent_path() / "Monstra-seul").string();
}

}  // namespace

int main(int, char** argv) {
    if (const char* descripteur = std::getenv(pc::VariableEtatPartage)) {
        return frontal::Rejoint(std::atoi(descripteur), visionneuse::ProgrammeMonstra);
    }
    const std::string seule = VisionneuseSeule();
    execv(seule.c_str(), argv);
    frontal::Signale("cannot run %s: %s", seule.c_str(), std::strerror(errno));
    return 2;
}
