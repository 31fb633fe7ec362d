// The yardstick of the start-up measurement: a plain Qt window of the main window's size with
// one label, which reports as the program does ("first-painted" and "home-painted" at once)
// once it has been painted and the event loop has turned, then leaves. INKVALE_BARE_WINDOW_STAY=1 keeps it open (its memory is measured
// then); INKVALE_BARE_WINDOW_LOCALE=en or zh shows the label in that language alone, as the
// program's screen would.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

long long bareClockNanoseconds(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

class BarePaintReport : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!_reported && event->type() == QEvent::Paint && watched->isWidgetType()) {
            _reported = true;
            QTimer::singleShot(0, qApp, [] {
                // Its first paint is both its first window and its whole screen.
                const long long now = bareClockNanoseconds(CLOCK_MONOTONIC);
                std::printf("first-painted %lld\nhome-painted %lld %lld\n", now, now,
                            bareClockNanoseconds(CLOCK_PROCESS_CPUTIME_ID));
                std::fflush(stdout);
                if (qgetenv("INKVALE_BARE_WINDOW_STAY") != "1") QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool _reported = false;
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    BarePaintReport report;
    app.installEventFilter(&report);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Inkvale"));
    const QByteArray locale = qgetenv("INKVALE_BARE_WINDOW_LOCALE");
    const QString label = locale == "en"   ? QStringLiteral("Inkvale")
                          : locale == "zh" ? QStringLiteral("砚川")
                                           : QStringLiteral("砚川 Inkvale");
    window.setCentralWidget(new QLabel(label, &window));
    window.resize(1280, 820);
    window.show();
    return app.exec();
}
