// The text screen for a terminal: UTF-8 text with its colours as ANSI
// escapes, so that the last screen of a run stays readable after the
// window has gone.
#pragma once

#include <string>

namespace pc {
class Machine;
}

namespace frontal {

// The 80x25 text frame, blank rows at the end and blank cells at the end
// of each row left out; empty when the screen is blank. Call with the
// machine locked.
std::string EcranEnAnsi(const pc::Machine& machine);

}  // namespace frontal
