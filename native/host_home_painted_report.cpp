/*
 * Watches paint events through an application-wide event filter and prints clock readings at two
 * start-up moments. The filter sees the events of other objects too, so it leaves early on
 * whatever is not a widget's paint, and it returns false throughout so that painting goes on
 * untouched. Two flags keep each line to one printing.
 */
#include "host_home_painted_report.h"

#include "app/desktop/desktop_bookshelf_home.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace inkvale {

namespace {
long long clockNanoseconds(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    // Two seconds and 5 ns give 2,000,000,005.
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}
} // namespace

void HostHomePaintedReport::installFromEnvironment() {
    const QByteArray value = qgetenv(environmentVariable);
    if (value.isEmpty() || value == "0") return;
    qApp->installEventFilter(new HostHomePaintedReport(qApp));
}

bool HostHomePaintedReport::eventFilter(QObject *watched, QEvent *event) {
    if (_reported || event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    if (!_firstReported) {
        _firstReported = true;
        // The first paint of any window, reported as the bare window reports its own.
        QTimer::singleShot(0, this, [] {
            std::printf("first-painted %lld\n", clockNanoseconds(CLOCK_MONOTONIC));
            std::fflush(stdout);
        });
    }
    // The paint may belong to a child of the home, so the parents are searched as well.
    for (QObject *object = watched; object; object = object->parent()) {
        const auto *home = qobject_cast<DesktopBookshelfHome *>(object);
        if (!home) continue;
        // A home without its works does not count; a later paint is tried again.
        if (!home->works()) return false;
        _reported = true;
        // Queued behind the paint: the line is written when the loop is free for input again.
        QTimer::singleShot(0, this, [this] {
            std::printf("home-painted %lld %lld %lld\n", clockNanoseconds(CLOCK_MONOTONIC),
                        clockNanoseconds(CLOCK_PROCESS_CPUTIME_ID), clockNanoseconds(CLOCK_THREAD_CPUTIME_ID));
            std::fflush(stdout);
            // Paints that come before this runs are already held back by _reported.
            qApp->removeEventFilter(this);
        });
        return false;
    }
    return false;
}

} // namespace inkvale
