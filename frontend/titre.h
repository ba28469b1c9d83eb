// The window's title: where the running program is and the screen's mode,
// "Vizlot - C:\PHOTOS\2024 - 640x480x8", in UTF-8.
#pragma once

#include <string>

namespace pc {
class Machine;
}

namespace frontal {

// The current DOS directory, or the file that the running program was
// given (the first argument of its command tail that is not a switch),
// and the mode. Call with the machine locked.
std::string TitreFenetre(const pc::Machine& machine);

}  // namespace frontal
