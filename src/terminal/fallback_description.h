#pragma once
// mintty_description: the built-in description used when none can be read under mintty.

#include "terminal/terminal_description.h"

namespace hwsuite {

// The description named "cygwin": 8 colours, and the sequences that reset attributes, set
// bold, and set the foreground and background colour.
TerminalDescription mintty_description();

}  // namespace hwsuite
