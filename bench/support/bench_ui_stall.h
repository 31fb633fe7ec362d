#pragma once
// The longest time the UI thread's event loop was held up beyond a 5 ms timer's period, while
// this probe lives.
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace inkvale::bench {

class UiStallProbe {
public:
    explicit UiStallProbe(double &longestMs) : _longestMs(longestMs) {
        _sinceTick.start();
        _ticker.setInterval(periodMs);
        QObject::connect(&_ticker, &QTimer::timeout, [this] {
            _longestMs = std::max(_longestMs, double(_sinceTick.nsecsElapsed()) / 1e6 - periodMs);
            _sinceTick.restart();
        });
        _ticker.start();
    }

private:
    static constexpr int periodMs = 5;
    double &_longestMs;
    QElapsedTimer _sinceTick;
    QTimer _ticker;
};

} // namespace inkvale::bench
