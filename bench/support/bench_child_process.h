#pragma once
// Child processes for measurements across a whole program run: the same monotonic clock on
// both sides, the load of the machine, and figures over rounds.
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

#include <csignal>

namespace inkvale::bench {

inline long long monotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// Processor time of the whole process, all threads.
inline long long processNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// The number after `name` on the command line, else `fallback`.
inline int intArgument(const QStringList &arguments, const QString &name, int fallback) {
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1).toInt() : fallback;
}

// The text after `name` on the command line, else `fallback`.
inline QString stringArgument(const QStringList &arguments, const QString &name, const QString &fallback) {
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : fallback;
}

// "0.71 0.58 0.49" from /proc/loadavg.
inline QString loadAverage() {
    double loads[3] = {0, 0, 0};
    if (::getloadavg(loads, 3) != 3) return QStringLiteral("unknown");
    return QStringLiteral("%1 %2 %3").arg(loads[0], 0, 'f', 2).arg(loads[1], 0, 'f', 2).arg(loads[2], 0, 'f', 2);
}

// The environment of a start that reports its first painted home: offscreen unless a display
// is given, and the data folder when one is named.
inline QProcessEnvironment homePaintedEnvironment(const QString &dataRoot) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")) && !environment.contains(QStringLiteral("DISPLAY")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("INKVALE_REPORT_HOME_PAINTED"), QStringLiteral("1"));
    if (!dataRoot.isEmpty()) environment.insert(QStringLiteral("INKVALE_DATA_ROOT"), dataRoot);
    return environment;
}

// Starts the child with that environment; the monotonic time it was started at.
inline long long startChild(QProcess &child, const QString &program, const QProcessEnvironment &environment) {
    child.setProgram(program);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    const long long started = monotonicNanoseconds();
    child.start();
    return started;
}

// Reads lines from the child until one starts with `prefix`; the rest of that line, or
// nothing when the child ended or the time ran out.
inline std::optional<QByteArray> readLineStartingWith(QProcess &child, const QByteArray &prefix, int timeoutMs) {
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < timeoutMs) {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed();
        }
        if (child.state() == QProcess::NotRunning) return std::nullopt;
        child.waitForReadyRead(50);
    }
    return std::nullopt;
}

// Median, 90th percentile and extremes of a set of figures.
struct Figures {
    QList<double> values;

    void add(double value) { values << value; }
    double quantile(double q) const {
        if (values.isEmpty()) return 0;
        QList<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const auto index = static_cast<qsizetype>(q * double(sorted.size() - 1) + 0.5);
        return sorted.at(std::min(index, sorted.size() - 1));
    }
    double median() const { return quantile(0.5); }
    double min() const { return values.isEmpty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double max() const { return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

} // namespace inkvale::bench
