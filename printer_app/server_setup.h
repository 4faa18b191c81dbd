// The `server` sub-command's system: its options, listeners, drivers, state
// file, document filters and the restricted control socket.
#pragma once

#include <pappl/pappl.h>

namespace inkband::app {

// papplMainloop's system callback. Options (all -o NAME=VALUE):
//   server-port       1 .. 65535, 0 or absent: PAPPL chooses
//   listen-hostname   default "localhost": loopback only; "*" every address
//   spool-directory, log-file ("-" standard error), log-level
//   (debug info warn error fatal), auth-service (PAM service; none by
//   default), admin-group, state-file, server-options (comma list: no-tls,
//   web-remote, dnssd-host, raw-socket).
// Returns nullptr, with the cause on standard error, for a bad value.
pappl_system_t *CreateSystem(int numOptions, cups_option_t *options, void *data);

}  // namespace inkband::app
