// inkband-printer-app: an IPP Everywhere printer application for the inkjet
// printers of the output library, with PAPPL's sub-commands.
#include <pappl/pappl.h>

#include <cstring>

#include "app_context.h"
#include "driver_table.h"
#include "inkband.h"
#include "server_setup.h"

namespace {

constexpr char kVersion[] = "0.2.0";
static_assert(INKBAND_VERSION_MAJOR == 0 && INKBAND_VERSION_MINOR == 2, "kVersion follows the library");

}  // namespace

int main(int argc, char *argv[]) {
  static inkband::app::AppContext context;
  const char *slash = std::strrchr(argv[0], '/');
  context.baseName = slash != nullptr ? slash + 1 : argv[0];
  const auto drivers = inkband::app::PapplDrivers();
  return papplMainloop(argc, argv, kVersion, nullptr, static_cast<int>(drivers.size()), drivers.data(),
                       nullptr, inkband::app::FillDriverData, nullptr, nullptr, inkband::app::CreateSystem,
                       nullptr, &context);
}
