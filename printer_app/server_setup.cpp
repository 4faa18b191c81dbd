// Builds the server's system from its -o options; restricts the control
// socket once the system runs.
#include "server_setup.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app_context.h"
#include "document_filter.h"
#include "driver_table.h"

namespace inkband::app {

namespace {

// An option given with an empty value counts as absent and yields the fallback.
const char *Option(const char *name, int numOptions, cups_option_t *options, const char *fallback) {
  const char *value = cupsGetOption(name, numOptions, options);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// Names must match exactly and are case-sensitive. On an unknown name, `level` is left unchanged
// and false is returned.
bool ParseLogLevel(const char *text, pappl_loglevel_t *level) {
  static constexpr struct {
    const char *name;
    pappl_loglevel_t level;
  } kLevels[] = {{"debug", PAPPL_LOGLEVEL_DEBUG},
                 {"info", PAPPL_LOGLEVEL_INFO},
                 {"warn", PAPPL_LOGLEVEL_WARN},
                 {"error", PAPPL_LOGLEVEL_ERROR},
                 {"fatal", PAPPL_LOGLEVEL_FATAL}};
  for (const auto &entry : kLevels) {
    if (std::strcmp(text, entry.name) == 0) {
      *level = entry.level;
      return true;
    }
  }
  return false;
}

// The text is a comma-separated list whose flags are OR'd into `options`, which keeps the bits
// already set. Empty names are skipped, so "" and "no-tls,,web-remote" are both accepted. An
// unknown name returns false, possibly after earlier names have already set their bits.
bool ParseServerOptions(const char *text, pappl_soptions_t *options) {
  static constexpr struct {
    const char *name;
    pappl_soptions_t option;
  } kNames[] = {{"no-tls", PAPPL_SOPTIONS_NO_TLS},
                {"web-remote", PAPPL_SOPTIONS_WEB_REMOTE},
                {"dnssd-host", PAPPL_SOPTIONS_DNSSD_HOST},
                {"raw-socket", PAPPL_SOPTIONS_RAW_SOCKET}};
  std::string list = text;
  size_t start = 0;
  // The `<=` bound lets a trailing comma produce one final empty name instead of reading past the
  // end.
  while (start <= list.size()) {
    // With no further comma, find gives npos, and min turns that into the end of the text.
    const size_t end = std::min(list.find(',', start), list.size());
    const std::string name = list.substr(start, end - start);
    bool known = name.empty();
    for (const auto &entry : kNames) {
      if (name == entry.name) {
        *options = static_cast<pappl_soptions_t>(*options | entry.option);
        known = true;
      }
    }
    if (!known) return false;
    start = end + 1;
  }
  return true;
}

// Where PAPPL keeps the state of NAME when no state-file is given, as PAPPL
// 1.3.1 itself would choose it.
std::string DefaultStateFile(const char *baseName) {
  // The root checks come first and do not look at XDG_CONFIG_HOME or HOME. A non-root user with
  // neither variable set gets "/tmp/.config/NAME.state".
  if (const char *snap = std::getenv("SNAP_COMMON"); snap != nullptr && getuid() == 0)
    return std::string(snap) + "/" + baseName + ".state";
  if (getuid() == 0) return std::string("/var/lib/") + baseName + ".state";
  if (const char *config = std::getenv("XDG_CONFIG_HOME"); config != nullptr)
    return std::string(config) + "/" + baseName + ".state";
  const char *home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "/tmp") + "/.config/" + baseName + ".state";
}

bool SaveState(pappl_system_t *system, void *data) {
  // The path saved to is the one CreateSystem stored, which is also the one loaded at start.
  return papplSystemSaveState(system, static_cast<AppContext *>(data)->stateFile.c_str());
}

// PAPPL creates the control socket with mode 0777 and lets every request on
// it through without authentication: once it exists, only the owner (and the
// admin group, when one is set) may connect. Runs on the system's timer
// until the socket is there.
bool RestrictControlSocket(pappl_system_t *system, void *data) {
  auto *context = static_cast<AppContext *>(data);
  const std::string path = ControlSocketPath(context->baseName.c_str());
  struct stat info {};
  // lstat does not follow a link, so only a real socket at the path is changed. Returning true
  // keeps the timer running until the socket appears.
  if (lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return true;  // not yet: try again
  mode_t mode = S_IRWXU;
  if (!context->adminGroup.empty()) {
    if (const struct group *group = getgrnam(context->adminGroup.c_str()); group != nullptr) {
      // A uid of -1 leaves the owner as it is. The group gets access only if the group exists and
      // the chown succeeded, so the mode is either 0700 or 0770.
      if (chown(path.c_str(), static_cast<uid_t>(-1), group->gr_gid) == 0) mode |= S_IRWXG;
    }
  }
  if (chmod(path.c_str(), mode) != 0)
    papplLog(system, PAPPL_LOGLEVEL_ERROR, "Cannot restrict the control socket %s: %s", path.c_str(),
             std::strerror(errno));
  else
    papplLog(system, PAPPL_LOGLEVEL_INFO, "Control socket %s restricted to mode %04o", path.c_str(),
             static_cast<unsigned>(mode));
  // False stops the timer after the first attempt on an existing socket, whether or not chmod
  // succeeded.
  return false;
}

}  // namespace

// For a non-root user, the uid follows the name directly. For example, NAME with uid 1000 and no
// TMPDIR gives "/tmp/NAME1000.sock".
std::string ControlSocketPath(const char *baseName) {
  if (const char *snap = std::getenv("SNAP_COMMON"); snap != nullptr && getuid() == 0)
    return std::string(snap) + "/" + baseName + ".sock";
  if (getuid() == 0) return std::string("/run/") + baseName + ".sock";
  const char *tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr ? tmp : "/tmp") + "/" + baseName + std::to_string(getuid()) + ".sock";
}

pappl_system_t *CreateSystem(int numOptions, cups_option_t *options, void *data) {
  auto *context = static_cast<AppContext *>(data);
  const char *name = context->baseName.c_str();

  const char *portText = Option("server-port", numOptions, options, "0");
  char *end = nullptr;
  const long port = std::strtol(portText, &end, 10);
  // The `*end` check rejects trailing text such as "8080x". An absent option arrives here as "0".
  if (*end != '\0' || port < 0 || port > 65535) {
    std::fprintf(stderr, "%s: server-port '%s' is not a port number (1 to 65535).\n", name, portText);
    return nullptr;
  }
  pappl_loglevel_t logLevel = PAPPL_LOGLEVEL_WARN;
  const char *levelText = Option("log-level", numOptions, options, "warn");
  if (!ParseLogLevel(levelText, &logLevel)) {
    std::fprintf(stderr, "%s: log-level '%s' is not one of debug, info, warn, error, fatal.\n", name,
                 levelText);
    return nullptr;
  }
  // These three flags are always set. The server-options option can only add flags to them.
  pappl_soptions_t systemOptions = static_cast<pappl_soptions_t>(
      PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE | PAPPL_SOPTIONS_WEB_LOG);
  const char *serverOptions = Option("server-options", numOptions, options, "");
  if (!ParseServerOptions(serverOptions, &systemOptions)) {
    std::fprintf(stderr, "%s: server-options '%s': known are no-tls, web-remote, dnssd-host, raw-socket.\n",
                 name, serverOptions);
    return nullptr;
  }
  const char *spool = Option("spool-directory", numOptions, options, nullptr);
  const char *logFile = Option("log-file", numOptions, options, "-");
  const char *authService = Option("auth-service", numOptions, options, nullptr);
  context->adminGroup = Option("admin-group", numOptions, options, "");
  // The fallback string is a temporary, but it is copied into stateFile before it is destroyed.
  context->stateFile = Option("state-file", numOptions, options, DefaultStateFile(name).c_str());

  pappl_system_t *system = papplSystemCreate(systemOptions, name, static_cast<int>(port), "_print,_universal",
                                             spool, logFile, logLevel, authService, false);
  if (system == nullptr) {
    std::fprintf(stderr, "%s: the server could not be created.\n", name);
    return nullptr;
  }
  // "*" listens on every address.
  const char *listen = Option("listen-hostname", numOptions, options, "localhost");
  // The system is deleted here, before returning null, because nothing else owns it yet.
  if (!papplSystemAddListeners(system, std::strcmp(listen, "*") == 0 ? nullptr : listen)) {
    std::fprintf(stderr, "%s: cannot listen on %s port %ld.\n", name, listen, port);
    papplSystemDelete(system);
    return nullptr;
  }
  if (!context->adminGroup.empty()) papplSystemSetAdminGroup(system, context->adminGroup.c_str());
  const auto drivers = PapplDrivers();
  papplSystemSetPrinterDrivers(system, static_cast<int>(drivers.size()), drivers.data(), nullptr, nullptr,
                               FillDriverData, context);
  AddDocumentFilters(system);
  papplSystemSetFooterHTML(system, "inkband printer application");
  // The state is loaded only after the drivers and document filters are registered. Printers
  // restored from the file are therefore created with those already in place.
  papplSystemLoadState(system, context->stateFile.c_str());
  papplSystemSetSaveCallback(system, SaveState, context);
  // The timer starts now and repeats every second until RestrictControlSocket returns false.
  papplSystemAddTimerCallback(system, time(nullptr), 1, RestrictControlSocket, context);
  return system;
}

}  // namespace inkband::app
