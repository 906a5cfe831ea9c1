/*
 * Builds the fallback by value on each call: one name, a colour count of 8, and four string
 * capabilities whose %p1%d takes the colour index.
 */
#include "terminal/fallback_description.h"

namespace hwsuite {

TerminalDescription mintty_description() {
  TerminalDescription description;
  description.names.emplace_back("cygwin");
  description.set_number("colors", 8);
  description.set_string("sgr0", "\x1b[0m");
  description.set_string("bold", "\x1b[1m");
  description.set_string("setaf", "\x1b[3%p1%dm");
  description.set_string("setab", "\x1b[4%p1%dm");
  return description;
}

}  // namespace hwsuite
