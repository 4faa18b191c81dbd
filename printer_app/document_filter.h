// Documents PAPPL cannot rasterise itself: PDF through Ghostscript, offered
// only where Ghostscript is installed.
#pragma once

#include <pappl/pappl.h>

namespace inkband::app {

// Adds the PDF filter when a `gs` is on the PATH; otherwise PDF is neither
// advertised nor taken, and the log says so once.
void AddDocumentFilters(pappl_system_t *system);

}  // namespace inkband::app
