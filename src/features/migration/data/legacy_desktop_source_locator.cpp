/*
 * Finds folders where an older desktop build may have left its data, by testing for folders alone.
 * Control runs from discoverLegacyDesktopCandidates through defaultRoots, which turns environment
 * variables into root folders, to scan, which tries a few fixed names under those roots and notes
 * which storage subfolders are present. signalLabel then turns the findings into display text. No
 * state is kept between calls.
 */
#include "features/migration/data/legacy_desktop_source_locator.h"

#include "shared/domain/text_rules.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace inkvale {

namespace {

QString systemVariable(const char *name) { return qEnvironmentVariable(name); }

bool isFolder(const QString &path) { return QFileInfo(path).isDir(); }

} // namespace

QStringList LegacyDesktopSourceLocator::defaultRoots(bool isMacOS, bool isWindows, const Environment &environment) {
    // Calling an empty std::function throws, so the default argument is swapped for the process
    // environment here; a caller can pass its own reader instead.
    const Environment read = environment ? environment : Environment(systemVariable);
    QStringList roots;
    if (isWindows) {
        for (const char *name : {"APPDATA", "LOCALAPPDATA"}) {
            const QString value = read(name);
            if (!value.isEmpty()) roots << value;
        }
    } else if (isMacOS) {
        const QString home = read("HOME");
        if (!home.isEmpty()) roots << QDir(home).filePath(QStringLiteral("Library/Application Support"));
    }
    return roots;
}

QList<LegacyDesktopSourceCandidate> LegacyDesktopSourceLocator::scan(const QStringList &roots) {
    QList<LegacyDesktopSourceCandidate> found;
    QSet<QString> tried;
    QSet<QString> reached;
    for (const QString &root : roots) {
        if (TextRules::isBlank(root)) continue;
        for (const char *name : {"Inkvale", "inkvale", "penmoor"}) {
            const QString path = QDir::cleanPath(QDir(root).filePath(QLatin1String(name)));
            // Lower-casing makes names that differ only in case one attempt: under one root
            // "Inkvale" is tried, "inkvale" is passed over and "penmoor" is tried again.
            if (tried.contains(path.toLower())) continue;
            tried.insert(path.toLower());
            if (!isFolder(path)) continue;
            // The same folder under another spelling or through a link is one candidate.
            const QString canonical = QFileInfo(path).canonicalFilePath();
            // canonicalFilePath gives an empty string when the path cannot be resolved. Such a
            // folder skips this check, since two unresolved folders would otherwise count as the
            // same one.
            if (!canonical.isEmpty()) {
                if (reached.contains(canonical)) continue;
                reached.insert(canonical);
            }
            const QDir folder(path);
            LegacyDesktopSourceCandidate candidate;
            candidate.path = path;
            if (isFolder(folder.filePath(QStringLiteral("Local Storage/leveldb")))) {
                candidate.signals_ << LegacyDesktopStorageSignal::localStorage;
            }
            if (isFolder(folder.filePath(QStringLiteral("IndexedDB")))) candidate.signals_ << LegacyDesktopStorageSignal::indexedDb;
            if (isFolder(folder.filePath(QStringLiteral("File System")))) {
                candidate.signals_ << LegacyDesktopStorageSignal::applicationFiles;
            }
            // A folder without any of the three subfolders is still a candidate, with an empty
            // signal list.
            found << candidate;
        }
    }
    return found;
}

QString LegacyDesktopSourceLocator::signalLabel(LegacyDesktopStorageSignal signal) {
    switch (signal) {
    case LegacyDesktopStorageSignal::localStorage: return QStringLiteral("Local Storage");
    case LegacyDesktopStorageSignal::indexedDb: return QStringLiteral("IndexedDB");
    case LegacyDesktopStorageSignal::applicationFiles: return QStringLiteral("File System");
    }
    return {};
}

QList<LegacyDesktopDiscoveryResult> discoverLegacyDesktopCandidates(bool isMacOS, bool isWindows,
                                                                     const LegacyDesktopSourceLocator::Environment &environment) {
    if (!isMacOS && !isWindows) return {};
    QList<LegacyDesktopDiscoveryResult> results;
    for (const LegacyDesktopSourceCandidate &candidate :
         LegacyDesktopSourceLocator::scan(LegacyDesktopSourceLocator::defaultRoots(isMacOS, isWindows, environment))) {
        LegacyDesktopDiscoveryResult result;
        result.path = candidate.path;
        // Labels keep the order of the checks in scan: a folder with "File System" and "Local
        // Storage" lists "Local Storage" first.
        for (LegacyDesktopStorageSignal signal : candidate.signals_) result.signalLabels << LegacyDesktopSourceLocator::signalLabel(signal);
        results << result;
    }
    return results;
}

} // namespace inkvale
