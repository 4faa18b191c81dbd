// The device lock and the guarded write and flush.
#include "device_output.h"

#include <cstring>
#include <mutex>

namespace inkband::app {

namespace {
// One lock for the whole process, so a write for one printer also waits for a write or flush on
// any other printer.
std::mutex deviceLock;
}  // namespace

// True only when PAPPL reports the full length written; a short or failed write gives false.
bool WriteToDevice(pappl_device_t *device, const uint8_t *data, size_t length) {
  const std::lock_guard<std::mutex> hold(deviceLock);
  return papplDeviceWrite(device, data, length) == static_cast<ssize_t>(length);
}

void FlushDevice(pappl_device_t *device) {
  const std::lock_guard<std::mutex> hold(deviceLock);
  papplDeviceFlush(device);
}

pappl_device_t *OpenJobDevice(pappl_job_t *job) {
  const char *uri = papplPrinterGetDeviceURI(papplJobGetPrinter(job));
  if (uri == nullptr || std::strncmp(uri, "file:", 5) != 0) return nullptr;
  // The lock is taken only after the scheme check, so a non-file URI returns nullptr without
  // waiting.
  const std::lock_guard<std::mutex> hold(deviceLock);
  return papplDeviceOpen(uri, papplJobGetName(job), nullptr, nullptr);
}

void CloseJobDevice(pappl_device_t *device) {
  if (device == nullptr) return;
  const std::lock_guard<std::mutex> hold(deviceLock);
  papplDeviceClose(device);
}

}  // namespace inkband::app
