// A command tail split into arguments by the Microsoft C run-time rules:
// what a DOS program's start-up code gives main, and what the exec call
// gives a host program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pc {

// The arguments of a command tail, bytes kept as they are.
std::vector<std::string> DecoupeQueue(std::string_view queue);

}  // namespace pc
