#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace inkvale {

// Replaces files so that a reader always finds either the whole old content or the whole
// new one: the new bytes go to a temporary sibling "<target>.tmp-<micros>" that is flushed
// to the device, the old file is hard-linked to "<target>.bak", the temporary file is
// renamed over the target (atomic on POSIX, so the target never goes missing), the folder is
// flushed and the ".bak" removed. A failure at any step leaves the previous content in place
// and removes the temporary file. A reader that finds the target missing but a ".bak"
// present (left by an interrupted replace of an older version) reads the ".bak".
//
// All calls block on the file system; callers on the UI thread run them on a file task.
class AtomicFile {
public:
    enum class Step {
        createFolder,
        writeTemporary,
        syncTemporary,
        linkBackup,
        replaceTarget,
        syncFolder,
        removeBackup,
    };

    static void replace(const QString &targetPath, const QByteArray &bytes);
    // UTF-8, with unpaired surrogates written as U+FFFD.
    static void replaceText(const QString &targetPath, const QString &text);
    // Streams the source file's bytes into the target.
    static void replaceWithCopyOf(const QString &targetPath, const QString &sourcePath);

    // Creates many new files (UTF-8 text) that are durable together: every file goes to its
    // temporary sibling, all are flushed to the device in one go, then each is renamed into
    // place and the folders are flushed. This costs two device flushes for the whole batch
    // where replaceText costs two per file. A target (or its ".bak") that exists already is
    // refused before anything is written. On failure no target of the batch is left behind.
    static void createTexts(const QList<std::pair<QString, QString>> &files);

    // Flushes a folder's entries (names added, moved or removed) to the device.
    static void syncFolder(const QString &folder);

    static QString backupPath(const QString &targetPath);
    // The file a reader should open: the target, else its ".bak", else none.
    static std::optional<QString> readablePath(const QString &targetPath);
    // Removes the target and its ".bak"; missing files are no error.
    static void remove(const QString &targetPath);

    // Failure injection for tests: the hook runs before each step and may throw. Any
    // exception is a failure of that step, except SimulatedCrash, which stops the replace
    // at once without any clean-up, as if the process had died there.
    struct SimulatedCrash {};
    using StepHook = std::function<void(Step step, const QString &targetPath)>;
    static void setStepHookForTesting(StepHook hook);
    static QString stepName(Step step);
};

} // namespace inkvale
