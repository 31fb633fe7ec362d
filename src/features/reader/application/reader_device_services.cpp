/*
 * Stands in for device access: the battery coroutine finishes without suspending, and the
 * brightness calls ignore their arguments.
 */
#include "features/reader/application/reader_device_services.h"

namespace inkvale {

QCoro::Task<std::optional<ReaderBatterySnapshot>> ReaderBatteryService::readSnapshot() { co_return std::nullopt; }

void ReaderScreenBrightnessService::setBrightness(double) {}

void ReaderScreenBrightnessService::restoreBrightness() {}

} // namespace inkvale
