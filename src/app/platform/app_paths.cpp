/*
 * Resolves the application's folders, either below one overriding root or at Qt's standard
 * locations. A root set in code wins over the environment variable, and when both are empty the
 * standard folders apply. The root is looked up on each call, so a change affects the next path
 * asked for.
 */
#include "app/platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace inkvale {

namespace {
QString &overriddenRoot() {
    static QString root;
    return root;
}
} // namespace

void AppPaths::setDataRoot(const QString &root) { overriddenRoot() = root; }

QString AppPaths::dataRoot() {
    if (!overriddenRoot().isEmpty()) {
        return overriddenRoot();
    }
    return qEnvironmentVariable("INKVALE_DATA_ROOT");
}

QString AppPaths::applicationSupportDirectory() {
    const QString root = dataRoot();
    if (!root.isEmpty()) {
        return root;
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString AppPaths::cacheDirectory() {
    const QString root = dataRoot();
    if (!root.isEmpty()) {
        // With the root "/data/x" the cache is "/data/x/cache" and the temporary folder
        // "/data/x/cache/tmp".
        return root + QStringLiteral("/cache");
    }
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QString AppPaths::temporaryDirectory() {
    const QString folder = cacheDirectory() + QStringLiteral("/tmp");
    QDir().mkpath(folder);
    // mkpath leaves an existing folder's permissions alone, so the owner-only mode is set again on
    // each call.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

QString AppPaths::preferencesDirectory() {
    const QString root = dataRoot();
    if (!root.isEmpty()) {
        return root + QStringLiteral("/config");
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

} // namespace inkvale
