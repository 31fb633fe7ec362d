#pragma once
// Resident memory of this process, read from /proc: the current size and the peak since the
// last reset, so a benchmark can report how much one operation added at its height.
#include <QByteArray>
#include <QFile>

namespace inkvale::bench {

// Kibibytes under the /proc/self/status field ("VmRSS", "VmHWM"); 0 where there is none.
inline qint64 procStatusKib(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Starts a new peak: the kernel sets the high-water mark back to the current size.
inline void resetPeakResident() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

} // namespace inkvale::bench
