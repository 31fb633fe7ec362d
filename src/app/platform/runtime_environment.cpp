/*
 * Tells whether the test harness is on: a value given to setTestHarness, even false, wins over the
 * environment variable.
 */
#include "app/platform/runtime_environment.h"

#include <QtGlobal>

#include <optional>

namespace inkvale {

namespace {
std::optional<bool> &overridden() {
    static std::optional<bool> value;
    return value;
}
} // namespace

bool RuntimeEnvironment::isTestHarness() {
    if (overridden()) {
        return *overridden();
    }
    // Unset or non-numeric text reads as 0, so it counts as off.
    return qEnvironmentVariableIntValue("INKVALE_TEST_HARNESS") == 1;
}

void RuntimeEnvironment::setTestHarness(bool enabled) { overridden() = enabled; }

} // namespace inkvale
