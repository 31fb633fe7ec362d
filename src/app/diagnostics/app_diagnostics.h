#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace inkvale {

// The installation's plain-text diagnostics log: "logs/app.log" in the application-support
// folder, rotated by size with two older generations. It is a support aid: nothing reads it
// back, and a failure to write it never disturbs the application (it is reported on the
// debug console only).
class AppDiagnostics {
public:
    static constexpr qint64 rotationThresholdBytes = 524288;

    // Sets the log up once per process; later calls return at once.
    static QCoro::Task<> install();

    static void log(const QString &message);
    static void logFlow(const QString &flow, const QString &message);
    static void logError(std::exception_ptr error, const std::optional<QString> &stackTrace, const QString &source);
    // For errors that are not exceptions (toolkit messages).
    static void logErrorText(const QString &text, const QString &typeName, const std::optional<QString> &stackTrace,
                             const QString &source);

    // An exception that escaped a toolkit event handler: logged with the source "loom" and
    // passed on to the console, as the toolkit's own report would be.
    static void reportToolkitError(std::exception_ptr error);

    // "<package version>+<build number>", cached after the first success.
    static QCoro::Task<std::optional<QString>> resolveVersion();

    // The one error line as written (without time stamp and level).
    static QString formatErrorLine(const QString &errorText, const QString &typeName,
                                   const std::optional<QString> &stackTrace, const QString &source);
    // "app start platform=... app=...".
    static QString startupBanner(const std::optional<QString> &version);

    // Where "[diagnostics] ..." notes go; stderr unless replaced.
    static void setDebugConsoleSink(std::function<void(const QString &)> sink);
    static void debugConsole(const QString &text);

    // Replaces the package information reader (it may throw to report that it failed).
    static void setPackageVersionReader(std::function<QString()> reader);

    static std::optional<QString> logFilePath();
    static void resetForTesting();

private:
    static void _write(const QString &level, const QString &message, bool synced = true);
    static void _rotateIfNeeded();
    // The log folder, made again when only it went; false when the folder it lives in is gone.
    static bool _ensureFolder();
    static QString _timeStamp();
    static void _installHooks();
};

} // namespace inkvale
