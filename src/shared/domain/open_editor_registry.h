#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace inkvale {

// In rising order of urgency when several editors of one work are combined.
enum class OpenEditorSaveStatus { clean, dirty, saving, failed };

// Brings a work's open editors to a saved state before the work is captured.
class OpenEditorQuiescence {
public:
    virtual ~OpenEditorQuiescence() = default;
    virtual QCoro::Task<> waitForQuiescence(QString workId) = 0;
};

// The key of one registration; only its identity matters.
class OpenEditorToken {
public:
    OpenEditorToken() = default;
    OpenEditorToken(const OpenEditorToken &) = delete;
    OpenEditorToken &operator=(const OpenEditorToken &) = delete;

private:
    char _identity = 0;
};

// Where the open chapter editors meet the backup engine and the desktop workspace. Each
// editor registers under the id of its work with four callbacks (flush, unsaved-edits probe,
// draft reader, save-status reader); others flush it, ask whether it is clean and read its
// draft through here, and restores of a work are kept apart from its open editors. Every
// walk over a work's editors goes in registration order. A callback that throws never makes
// a work look clean: a throwing probe counts as unsaved edits and a throwing status reader
// as a failed save, so a backup never takes a stale body for the current one.
//
// Everything runs on the UI thread.
class OpenEditorRegistry : public QObject, public OpenEditorQuiescence {
    Q_OBJECT
public:
    using Token = std::shared_ptr<const OpenEditorToken>;
    using Flush = std::function<QCoro::Task<>()>;
    using UnsavedProbe = std::function<bool()>;
    using DraftReader = std::function<std::optional<QString>()>;
    using SaveStatusReader = std::function<OpenEditorSaveStatus()>;
    using RestoreAction = std::function<QCoro::Task<>()>;
    // Re-reads the editor's text from disk when it shows that chapter.
    using ChapterReload = std::function<void(const QString &chapterId)>;

    explicit OpenEditorRegistry(QObject *parent = nullptr);

    Token registerEditor(const QString &workId, Flush flush, UnsavedProbe hasUnsavedChanges, DraftReader draftMarkdown,
                         SaveStatusReader saveStatus, ChapterReload reloadChapter = {});
    // An unknown work or token is no error; the change event goes out either way.
    void unregister(const QString &workId, const Token &token);
    // Editors call it after every change of their save state; nothing happens for a work
    // without editors.
    void notifyEditorStateChanged(const QString &workId);

    // Awaits a copy of the work's flushes one after another; the first failure ends the wait
    // unchanged. Fails at once with "cloud_backup_restore_in_progress" while the work is
    // being restored.
    QCoro::Task<> waitForQuiescence(QString workId) override;
    // After a chapter's body was changed behind its editors: the work's reload callbacks in
    // registration order. A failing one is logged and the others still run.
    void reloadChapter(const QString &workId, const QString &chapterId);
    bool isRestoring(const QString &workId) const { return _restoring.contains(workId); }
    bool hasEditors(const QString &workId) const { return _editors.contains(workId); }
    OpenEditorSaveStatus saveStatus(const QString &workId) const;
    bool hasUnsavedChanges(const QString &workId) const;
    // The editors' trimmed drafts joined by "\n\n---\n\n"; none when all are empty.
    std::optional<QString> draftMarkdown(const QString &workId) const;
    // Runs the action with the work marked as being restored. Refused with
    // "cloud_backup_close_editor_before_restore" while an editor of the work is registered
    // or another restore of it runs; the action then does not run.
    QCoro::Task<> restoreClosedWork(QString workId, RestoreAction action);

    // While the program's close or quit saves the open works, their editors take no input: a
    // key that comes then is refused, never taken after one that was. Announced as a change.
    void setInputHeld(bool held);
    bool isInputHeld() const { return _inputHeld; }

    // Closes the change events: registrations still work, but nothing is announced.
    QCoro::Task<> dispose();
    bool isDisposed() const { return _disposed; }

signals:
    // Carries nothing: listeners read the registry again.
    void changes();

private:
    struct Registration {
        Token token;
        Flush flush;
        UnsavedProbe hasUnsavedChanges;
        DraftReader draftMarkdown;
        SaveStatusReader saveStatus;
        ChapterReload reloadChapter;
    };

    void _announce();

    QHash<QString, std::vector<Registration>> _editors;
    QSet<QString> _restoring;
    bool _inputHeld = false;
    bool _disposed = false;
};

} // namespace inkvale
