#include "app/platform/app_library_module.h"

#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

#include <dlfcn.h>

namespace inkvale {

QString AppLibraryModule::folder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&AppLibraryModule::folder), &info) == 0 || !info.dli_fname) return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalPath();
}

QString AppLibraryModule::path(const QString &name) {
    return folder() + QStringLiteral("/lib") + name + QStringLiteral(".so");
}

void *AppLibraryModule::resolve(const QString &name, const char *symbol) {
    static QMutex mutex;
    // Keyed by module and function; a failure is remembered as null.
    static QHash<QString, void *> resolved;
    const QMutexLocker lock(&mutex);
    const QString key = name + QLatin1Char('/') + QLatin1String(symbol);
    if (const auto it = resolved.constFind(key); it != resolved.constEnd()) return *it;
    // Never unloaded: objects it made may live until the program ends.
    const QString file = path(name);
    QLibrary library(file);
    void *function = nullptr;
    if (!QFileInfo::exists(file)) {
        // QLibrary's own message would name a guessed file name, not the one we look for.
        qWarning("module %s is missing: %s", qPrintable(name), qPrintable(file));
    } else if (library.load()) {
        function = reinterpret_cast<void *>(library.resolve(symbol));
        if (!function) qWarning("module %s has no %s: %s", qPrintable(name), symbol, qPrintable(library.errorString()));
    } else {
        qWarning("module %s could not be loaded: %s", qPrintable(name), qPrintable(library.errorString()));
    }
    resolved.insert(key, function);
    return function;
}

} // namespace inkvale
