#pragma once
// A virtual X display for measurements of a whole start: the offscreen platform draws into
// plain memory and skips the window system, which makes a bare window unrealistically cheap
// beside a real program. When no display is given and Xvfb is installed, the bench starts one
// of its own for its children and stops it when it ends.
#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <memory>

#include <sched.h>
#include <unistd.h>

namespace inkvale::bench {

class BenchVirtualDisplay {
public:
    // "xvfb" asks for a display of our own, "offscreen" for none, anything else (empty) for
    // Xvfb when no DISPLAY or platform is set and Xvfb is there.
    explicit BenchVirtualDisplay(const QString &wanted) {
        const bool given = qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
        if (wanted == QStringLiteral("offscreen")) {
            qunsetenv("DISPLAY");
            qputenv("QT_QPA_PLATFORM", "offscreen");
            _description = QStringLiteral("offscreen platform");
            return;
        }
        if (given && wanted != QStringLiteral("xvfb")) {
            _description = qEnvironmentVariableIsSet("QT_QPA_PLATFORM")
                               ? QStringLiteral("platform %1").arg(qEnvironmentVariable("QT_QPA_PLATFORM"))
                               : QStringLiteral("display %1").arg(qEnvironmentVariable("DISPLAY"));
            return;
        }
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            _description = QStringLiteral("offscreen platform (no Xvfb here)");
            return;
        }
        // -displayfd lets the server pick a free number and write it once it accepts clients.
        _server = std::make_unique<QProcess>();
        _server->setProgram(xvfb);
        _server->setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp")});
        _server->setProcessChannelMode(QProcess::SeparateChannels);
        _server->start();
        keepOffOurProcessors(pid_t(_server->processId()));
        QByteArray number;
        while (_server->waitForReadyRead(10'000)) {
            number += _server->readAllStandardOutput();
            if (number.contains('\n')) break;
        }
        number = number.trimmed();
        if (number.isEmpty()) {
            _server->kill();
            _server->waitForFinished(5'000);
            _server.reset();
            qputenv("QT_QPA_PLATFORM", "offscreen");
            _description = QStringLiteral("offscreen platform (Xvfb did not start)");
            return;
        }
        qunsetenv("QT_QPA_PLATFORM");
        qputenv("DISPLAY", ":" + number);
        _description = QStringLiteral("Xvfb display :%1").arg(QString::fromLatin1(number));
    }

    ~BenchVirtualDisplay() {
        if (!_server) return;
        _server->terminate();
        if (!_server->waitForFinished(5'000)) _server->kill();
    }

    BenchVirtualDisplay(const BenchVirtualDisplay &) = delete;
    BenchVirtualDisplay &operator=(const BenchVirtualDisplay &) = delete;

    QString description() const { return _description; }

private:
    // A display server runs beside the program it serves, not on its processor: a bench pinned
    // to one core would otherwise share that core with the server, and every request would wait.
    static void keepOffOurProcessors(pid_t server) {
        cpu_set_t ours;
        if (server <= 0 || ::sched_getaffinity(0, sizeof(ours), &ours) != 0) return;
        cpu_set_t others;
        CPU_ZERO(&others);
        const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
        for (long cpu = 0; cpu < online && cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &ours)) CPU_SET(cpu, &others);
        }
        if (CPU_COUNT(&others) > 0) ::sched_setaffinity(server, sizeof(others), &others);
    }

    std::unique_ptr<QProcess> _server;
    QString _description;
};

} // namespace inkvale::bench
