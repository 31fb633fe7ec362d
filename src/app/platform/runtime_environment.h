#pragma once

namespace inkvale {

// Whether the application runs under the automated test harness: shell services, the
// window service and the hotkey registry then take their in-memory or no-op forms and no
// platform call is made. Set by tests, or by INKVALE_TEST_HARNESS=1.
class RuntimeEnvironment {
public:
    static bool isTestHarness();
    static void setTestHarness(bool enabled);
};

} // namespace inkvale
