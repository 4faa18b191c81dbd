// What the sub-commands of one run share: the program's base name (it names
// the state file and the control socket) and the server's settings.
#pragma once

#include <string>

namespace inkband::app {

struct AppContext {
  std::string baseName;    // "inkband-printer-app"
  std::string stateFile;   // where printers are kept across restarts
  std::string adminGroup;  // may use the control socket besides its owner; empty: none
};

// The control socket of `baseName`, where PAPPL 1.3.1 puts it: under
// SNAP_COMMON or /run as root, under TMPDIR with the user id otherwise.
std::string ControlSocketPath(const char *baseName);

}  // namespace inkband::app
