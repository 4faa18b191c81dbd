// Writes to the printer's device, one writer at a time across the process.
#pragma once

#include <pappl/pappl.h>

#include <cstddef>
#include <cstdint>

namespace inkband::app {

// PAPPL 1.3.1 can start two jobs of one printer at once (seen when a job
// without a document starts beside a queued one); both then write through
// the printer's one device, whose buffer is not guarded. These calls take a
// process-wide lock so that such writes cannot overrun it.
bool WriteToDevice(pappl_device_t *device, const uint8_t *data, size_t length);
void FlushDevice(pappl_device_t *device);

// In that case the job that ends first closes the shared device under the
// other. A job on a file: device therefore writes through a device of its
// own (one more descriptor of the same file or folder entry), which only
// CloseJobDevice closes. Other schemes return nullptr: a second connection
// to a socket or USB printer would wait for the first, so those jobs keep
// PAPPL's device.
pappl_device_t *OpenJobDevice(pappl_job_t *job);
void CloseJobDevice(pappl_device_t *device);

}  // namespace inkband::app
