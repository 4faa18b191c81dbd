// PAPPL's raster callbacks for every driver: a job's pages arrive a line at a
// time and leave as the printer's stream on the printer's device.
#pragma once

#include <pappl/pappl.h>

namespace inkband::app {

// Sets the start/end job and page, line and status callbacks.
void SetRasterCallbacks(pappl_pr_driver_data_t *data);

}  // namespace inkband::app
