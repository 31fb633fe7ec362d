#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace inkvale {

// What a folder of the old desktop product holds, in this order.
enum class LegacyDesktopStorageSignal { localStorage, indexedDb, applicationFiles };

struct LegacyDesktopSourceCandidate {
    QString path;
    QList<LegacyDesktopStorageSignal> signals_;

    bool operator==(const LegacyDesktopSourceCandidate &) const = default;
};

// A candidate folder as the migration centre lists it: the signals as their labels
// ("Local Storage", "IndexedDB", "File System").
struct LegacyDesktopDiscoveryResult {
    QString path;
    QStringList signalLabels;

    bool operator==(const LegacyDesktopDiscoveryResult &) const = default;
};

// Where a desktop build of the old product kept its data. It only looks whether folders
// exist: nothing is opened, read or followed below them.
class LegacyDesktopSourceLocator {
public:
    using Environment = std::function<QString(const char *name)>;

    // The application-data folders: on Windows "APPDATA" then "LOCALAPPDATA", on macOS
    // "~/Library/Application Support"; unset or empty variables give none.
    static QStringList defaultRoots(bool isMacOS, bool isWindows, const Environment &environment = {});
    // The product's folders under each root, each found once: a name differing only in case,
    // or a folder reached twice (a link, a case-insensitive disk), keeps the first name tried.
    static QList<LegacyDesktopSourceCandidate> scan(const QStringList &roots);

    static QString signalLabel(LegacyDesktopStorageSignal signal);
};

// Runs the detection for this platform; empty on anything but macOS and Windows. Blocking
// (a handful of existence checks): callers run it on a file task.
QList<LegacyDesktopDiscoveryResult> discoverLegacyDesktopCandidates(bool isMacOS, bool isWindows,
                                                                     const LegacyDesktopSourceLocator::Environment &environment = {});

} // namespace inkvale
