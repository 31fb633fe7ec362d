/*
 * Appends time-stamped lines to one log file, with the state of that log held in a single
 * process-wide object. Install chooses the folder, rotates, resolves the version, writes the
 * banner and only then hooks the toolkit's message handler and std::terminate. Both hooks and the
 * public log calls end in _write, which checks the folder and the file size again before it opens,
 * appends and closes. Failures inside the log go to the debug console, since logging them would
 * lead back into the failing write.
 */
#include "app/diagnostics/app_diagnostics.h"

#include "app/platform/app_paths.h"
#include "app/shell/app_package_info.h"
#include "shared/domain/app_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <exception>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace inkvale {

namespace {

struct DiagnosticsState {
    bool installed = false;
    // Folder and file are set and cleared together; while they are empty, lines are dropped
    // silently.
    std::optional<QString> folder;
    std::optional<QString> file;
    std::optional<QString> version;
    // A failing write is reported once, and again only after a write has worked since.
    bool writeFailureReported = false;
    std::function<void(const QString &)> consoleSink;
    std::function<QString()> versionReader;
};

DiagnosticsState &state() {
    // Built on first use, so a sink or reader can be set before install runs.
    static DiagnosticsState s;
    return s;
}

// Each run of ASCII whitespace becomes one space. By hand: the start writes its first log line
// through here, and a pattern would compile a matcher for it.
QString collapseWhitespace(const QString &text) {
    QString result;
    result.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // The range from tab to carriage return covers codes 9 to 13; other Unicode spaces are
        // kept. "a \n b" becomes "a b", while a leading or trailing run still leaves one space,
        // which callers trim.
        const bool space = unit == u' ' || (unit >= u'\t' && unit <= u'\r');
        if (!space) result += c;
        else if (!inRun) result += QLatin1Char(' ');
        inRun = space;
    }
    return result;
}

QString operatingSystemVersion() {
    QString text = QSysInfo::prettyProductName();
    const QString kernel = QSysInfo::kernelVersion();
    if (!kernel.isEmpty()) {
        text += QLatin1Char(' ') + kernel;
    }
    return collapseWhitespace(text).trimmed();
}

// Version 1.4.0 with build number 27 gives "1.4.0+27".
QString defaultVersion() {
    const AppPackageInfo package = AppPackageInfo::load();
    return package.version + QLatin1Char('+') + package.buildNumber;
}

// Reads errno at the moment of the call, so it has to run before any other call that could change
// errno.
QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

} // namespace

// An empty function brings back the output to stderr.
void AppDiagnostics::setDebugConsoleSink(std::function<void(const QString &)> sink) {
    state().consoleSink = std::move(sink);
}

void AppDiagnostics::debugConsole(const QString &text) {
    if (state().consoleSink) {
        state().consoleSink(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// Has no effect once a version is cached, because resolveVersion then returns before it looks at
// the reader.
void AppDiagnostics::setPackageVersionReader(std::function<QString()> reader) {
    state().versionReader = std::move(reader);
}

std::optional<QString> AppDiagnostics::logFilePath() { return state().file; }

// The console sink and the process hooks stay. A later install therefore writes a new banner but
// does not hook the handlers a second time.
void AppDiagnostics::resetForTesting() {
    auto &s = state();
    s.installed = false;
    s.folder.reset();
    s.file.reset();
    s.version.reset();
    s.writeFailureReported = false;
    s.versionReader = nullptr;
}

QCoro::Task<> AppDiagnostics::install() {
    auto &s = state();
    if (s.installed) {
        co_return;
    }
    // Set before the work and the await, so a call arriving while the first is suspended returns
    // at once. It also stays set after a failure, which means install is not retried.
    s.installed = true;
    try {
        const QString support = AppPaths::applicationSupportDirectory();
        if (support.isEmpty()) {
            throw StateError(QStringLiteral("no application-support directory"));
        }
        const QString folder = support + QStringLiteral("/logs");
        QFileInfo info(folder);
        if (!info.isDir()) {
            if (!QDir().mkpath(folder)) {
                throw StateError(QStringLiteral("cannot create folder ") + folder);
            }
        }
        s.folder = folder;
        s.file = folder + QStringLiteral("/app.log");
        // Needs both paths, as it returns early without them.
        _rotateIfNeeded();
    } catch (const std::exception &error) {
        debugConsole(QStringLiteral("[diagnostics] install failed: ") + describeException(error));
        // Clearing both paths turns file logging off, but install carries on: the version is still
        // resolved and the hooks are still set.
        s.folder.reset();
        s.file.reset();
    }
    const auto version = co_await resolveVersion();
    // Not synced: the start does not wait for the disk, and the next line's sync writes it too.
    _write(QStringLiteral("I"), startupBanner(version), false);
    // Hooked last, so toolkit messages cannot enter the log ahead of the banner.
    _installHooks();
}

namespace {
QtMessageHandler previousMessageHandler = nullptr;
std::terminate_handler previousTerminateHandler = nullptr;
bool hooksInstalled = false;

void toolkitMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    // Lesser messages are only passed on. A fatal one ends the process once the handlers return,
    // so its line is written and synced before the previous handler runs.
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::optional<QString> where;
        // Qt leaves the file null when message context is not compiled in, as in release builds by
        // default; the line then has no stack part.
        if (context.file) {
            where = QStringLiteral("%1:%2 %3").arg(QString::fromUtf8(context.file)).arg(context.line)
                        .arg(QString::fromUtf8(context.function ? context.function : ""));
        }
        AppDiagnostics::logErrorText(message, type == QtFatalMsg ? QStringLiteral("QtFatalMsg") : QStringLiteral("QtCriticalMsg"),
                                     where, QStringLiteral("loom"));
    }
    if (previousMessageHandler) {
        previousMessageHandler(type, context, message);
    }
}

void terminateHandler() {
    // Null when terminate was called without an active exception, for example by destroying a
    // joinable thread; nothing is logged then.
    if (auto error = std::current_exception()) {
        AppDiagnostics::logError(error, std::nullopt, QStringLiteral("platform"));
    }
    if (previousTerminateHandler) {
        previousTerminateHandler();
    }
    // A terminate handler must not return; this is reached when there is no previous handler or
    // when that one came back.
    std::abort();
}
} // namespace

void AppDiagnostics::_installHooks() {
    if (hooksInstalled) {
        // A second installation would receive our own handlers as the previous ones, and each
        // would then call itself without end.
        return;
    }
    hooksInstalled = true;
    previousMessageHandler = qInstallMessageHandler(toolkitMessageHandler);
    previousTerminateHandler = std::set_terminate(terminateHandler);
}

void AppDiagnostics::reportToolkitError(std::exception_ptr error) {
    logError(error, std::nullopt, QStringLiteral("loom"));
    debugConsole(QStringLiteral("Unhandled exception in an event handler: ") + describeException(error));
}

QCoro::Task<std::optional<QString>> AppDiagnostics::resolveVersion() {
    auto &s = state();
    if (s.version) {
        // A copy: the task's promise moves from whatever it is given.
        co_return std::optional<QString>(s.version);
    }
    try {
        s.version = s.versionReader ? s.versionReader() : defaultVersion();
    } catch (...) {
        // The failure leaves the cache empty, so the next call tries the reader again, and the
        // banner shows "unknown".
        debugConsole(QStringLiteral("[diagnostics] version lookup failed: ") +
                     describeException(std::current_exception()));
        s.version.reset();
    }
    co_return std::optional<QString>(s.version);
}

QString AppDiagnostics::startupBanner(const std::optional<QString> &version) {
    return QStringLiteral("app start platform=linux ") + operatingSystemVersion() + QStringLiteral(" app=") +
           version.value_or(QStringLiteral("unknown"));
}

void AppDiagnostics::log(const QString &message) { _write(QStringLiteral("I"), message); }

void AppDiagnostics::logFlow(const QString &flow, const QString &message) {
    _write(QStringLiteral("I"), QStringLiteral("[flow] ") + flow + QStringLiteral(": ") + message);
}

void AppDiagnostics::logError(std::exception_ptr error, const std::optional<QString> &stackTrace,
                              const QString &source) {
    std::optional<QString> stack = stackTrace;
    // A trace handed in wins over the one captured with the exception; an empty capture counts as
    // none, so the line gets no "stack=" part.
    if (!stack) {
        const QString captured = exceptionStackTrace(error);
        if (!captured.isEmpty()) {
            stack = captured;
        }
    }
    logErrorText(describeException(error), exceptionTypeName(error), stack, source);
}

void AppDiagnostics::logErrorText(const QString &text, const QString &typeName,
                                  const std::optional<QString> &stackTrace, const QString &source) {
    _write(QStringLiteral("E"), formatErrorLine(text, typeName, stackTrace, source));
}

// Source "loom", text "disk full", type "StateError" and trace "a\nb" give "[loom] disk full
// type=StateError stack=a <- b".
QString AppDiagnostics::formatErrorLine(const QString &errorText, const QString &typeName,
                                        const std::optional<QString> &stackTrace, const QString &source) {
    QString line = QLatin1Char('[') + source + QStringLiteral("] ") + errorText + QStringLiteral(" type=") + typeName;
    if (stackTrace) {
        // Only the first six frames; a trailing line feed leaves one empty piece that is
        // joined too, so such a trace ends with the separator's arrow.
        const QStringList frames = stackTrace->split(QLatin1Char('\n'));
        const QString joined = frames.mid(0, 6).join(QStringLiteral(" <- "));
        line += QStringLiteral(" stack=") + collapseWhitespace(joined).trimmed();
    }
    return line;
}

QString AppDiagnostics::_timeStamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto micros = duration_cast<microseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    const int fraction = static_cast<int>(micros % 1000000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[96]; // room for any int the compiler cannot rule out
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, fraction / 1000);
    QString stamp = QString::fromLatin1(buffer);
    // The last three digits follow only when they are not zero: a fraction of 123045 gives
    // ".123045", 123000 stays ".123".
    if (fraction % 1000 != 0) {
        stamp += QStringLiteral("%1").arg(fraction % 1000, 3, 10, QLatin1Char('0'));
    }
    return stamp;
}

void AppDiagnostics::_write(const QString &level, const QString &message, bool synced) {
    const QString line = _timeStamp() + QStringLiteral(" [") + level + QStringLiteral("] ") + message;
    auto &s = state();
    if (!s.file || !s.folder) {
        return;
    }
    try {
        // A missing data folder drops the line without a console note and does not count as a
        // write failure.
        if (!_ensureFolder()) {
            return;
        }
        // Checked before the line is written, so a line is never split between generations, and
        // the file may pass the threshold by the last line added.
        _rotateIfNeeded();
        const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
        // Opened anew for each line, so no descriptor keeps pointing at a file that rotation has
        // renamed; O_CREAT then starts the next one.
        const int fd = ::open(QFile::encodeName(*s.file).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            throw StateError(errnoText());
        }
        qsizetype written = 0;
        // A write may take fewer bytes than offered: if 6 of 10 are taken, the next round offers
        // the remaining 4. An interrupted call repeats from the same offset.
        while (written < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                // Saved first, because close may overwrite errno.
                const QString reason = errnoText();
                ::close(fd);
                throw StateError(reason);
            }
            written += n;
        }
        // An unsynced line counts as flushed without touching the disk; otherwise the reason is
        // again read before close.
        const bool flushed = !synced || ::fdatasync(fd) == 0;
        const QString reason = flushed ? QString() : errnoText();
        ::close(fd);
        if (!flushed) {
            throw StateError(reason);
        }
        s.writeFailureReported = false;
    } catch (const std::exception &error) {
        if (!std::exchange(s.writeFailureReported, true)) {
            debugConsole(QStringLiteral("[diagnostics] write failed: ") + describeException(error));
        }
    }
}

bool AppDiagnostics::_ensureFolder() {
    const QString folder = *state().folder;
    if (QFileInfo(folder).isDir()) {
        return true;
    }
    // The data folder itself gone (removed with its installation, or a test's temporary one):
    // there is nowhere to log to, and recreating it would leave a stray folder behind.
    if (!QFileInfo(QFileInfo(folder).path()).isDir()) {
        return false;
    }
    if (!QDir().mkpath(folder)) {
        // Thrown to _write, which reports it like any other failed write.
        throw StateError(QStringLiteral("cannot create folder ") + folder);
    }
    return true;
}

void AppDiagnostics::_rotateIfNeeded() {
    auto &s = state();
    if (!s.file || !s.folder) {
        return;
    }
    try {
        const QString current = *s.file;
        QFileInfo info(current);
        // A file of 524287 bytes stays, one of 524288 is rotated.
        if (!info.exists() || info.size() < rotationThresholdBytes) {
            return;
        }
        const QString first = current + QStringLiteral(".1");
        const QString second = current + QStringLiteral(".2");
        // The oldest generation goes first: ".2" is deleted, ".1" becomes ".2", then the current
        // file becomes ".1". Any other order would overwrite a generation before it had moved on.
        if (QFileInfo::exists(second) && !QFile::remove(second)) {
            throw StateError(QStringLiteral("cannot delete ") + second);
        }
        if (QFileInfo::exists(first) && ::rename(QFile::encodeName(first).constData(), QFile::encodeName(second).constData()) != 0) {
            throw StateError(QStringLiteral("cannot rename ") + first + QStringLiteral(": ") + errnoText());
        }
        if (::rename(QFile::encodeName(current).constData(), QFile::encodeName(first).constData()) != 0) {
            throw StateError(QStringLiteral("cannot rename ") + current + QStringLiteral(": ") + errnoText());
        }
    } catch (const std::exception &error) {
        // Caught here so that _write goes on and still appends its line; the next write tries the
        // rotation again.
        debugConsole(QStringLiteral("[diagnostics] rotation failed: ") + describeException(error));
    }
}

} // namespace inkvale
