#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

namespace inkvale {

// The desktop has no speech, battery or screen-brightness facility the reader uses: speech
// never speaks (reading aloud is not offered), the battery gives no reading (the header
// draws a full battery) and brightness calls change nothing (the page dims itself).
// The operations stay so the page works the same everywhere.

class ReaderTtsService {
public:
    bool isSpeaking() const { return false; }
    bool isPaused() const { return false; }
};

struct ReaderBatterySnapshot {
    // Percent.
    int level = 100;
    std::optional<bool> isCharging;

    bool operator==(const ReaderBatterySnapshot &) const = default;
};

class ReaderBatteryService {
public:
    QCoro::Task<std::optional<ReaderBatterySnapshot>> readSnapshot();
};

class ReaderScreenBrightnessService {
public:
    // The page brightness, 0.1 to 1.0.
    void setBrightness(double value);
    void restoreBrightness();
};

} // namespace inkvale
