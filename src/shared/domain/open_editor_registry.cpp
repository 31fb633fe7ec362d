/*
 * Keeps the callbacks of open editors by work and combines their answers for callers that need the
 * whole work's state. Editors register, report state changes and unregister with their token; each
 * step that may alter what listeners see ends in _announce. Flushing and restoring exclude each
 * other through _restoring: a marked work refuses a new flush wait, and a work with editors
 * refuses a restore. Operations that run editor code able to change the registry work on copies of
 * the callbacks.
 */
#include "shared/domain/open_editor_registry.h"

#include "app/diagnostics/app_diagnostics.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QStringList>

namespace inkvale {

OpenEditorRegistry::OpenEditorRegistry(QObject *parent) : QObject(parent) {}

void OpenEditorRegistry::_announce() {
    if (!_disposed) emit changes();
}

OpenEditorRegistry::Token OpenEditorRegistry::registerEditor(const QString &workId, Flush flush,
                                                                           UnsavedProbe hasUnsavedChanges,
                                                                           DraftReader draftMarkdown,
                                                                           SaveStatusReader saveStatus,
                                                                           ChapterReload reloadChapter) {
    // The caller and the registration share the token, so its address cannot be reused while
    // either holds it, and comparing pointers identifies one registration.
    Token token = std::make_shared<const OpenEditorToken>();
    _editors[workId].push_back({token, std::move(flush), std::move(hasUnsavedChanges), std::move(draftMarkdown),
                                std::move(saveStatus), std::move(reloadChapter)});
    _announce();
    return token;
}

void OpenEditorRegistry::unregister(const QString &workId, const Token &token) {
    const auto found = _editors.find(workId);
    if (found != _editors.end()) {
        std::erase_if(*found, [&token](const Registration &registration) { return registration.token == token; });
        // hasEditors looks only for the key, so an empty list left behind would block every later
        // restore of this work.
        if (found->empty()) _editors.erase(found);
    }
    _announce();
}

void OpenEditorRegistry::notifyEditorStateChanged(const QString &workId) {
    if (hasEditors(workId)) _announce();
}

QCoro::Task<> OpenEditorRegistry::waitForQuiescence(QString workId) {
    // Thrown inside a coroutine, so the caller meets the error when it awaits the task. The check
    // is made once, before the first flush.
    if (isRestoring(workId)) throw StateError(QStringLiteral("cloud_backup_restore_in_progress"));
    // Editors that come or go meanwhile do not change this wait.
    std::vector<Flush> flushes;
    for (const Registration &registration : _editors.value(workId)) flushes.push_back(registration.flush);
    // The copied functions live in the coroutine's frame, so an editor that unregisters during an
    // await does not destroy the flush being run. A failing flush leaves the later ones uncalled.
    for (const Flush &flush : flushes) {
        co_await flush();
    }
}

void OpenEditorRegistry::reloadChapter(const QString &workId, const QString &chapterId) {
    // A copy: a reload may close an editor and so change the list.
    std::vector<ChapterReload> reloads;
    for (const Registration &registration : _editors.value(workId)) {
        // The reload callback is optional, and calling an empty std::function would throw.
        if (registration.reloadChapter) reloads.push_back(registration.reloadChapter);
    }
    for (const ChapterReload &reload : reloads) {
        try {
            reload(chapterId);
        } catch (...) {
            AppDiagnostics::logError(std::current_exception(), std::nullopt, QStringLiteral("cloud_backup_editors"));
        }
    }
}

// Walks the stored list in place, so a status callback must not register or unregister editors.
OpenEditorSaveStatus OpenEditorRegistry::saveStatus(const QString &workId) const {
    const auto found = _editors.constFind(workId);
    if (found == _editors.constEnd()) return OpenEditorSaveStatus::clean;
    bool saving = false;
    bool dirty = false;
    for (const Registration &registration : *found) {
        OpenEditorSaveStatus status;
        try {
            status = registration.saveStatus();
        } catch (...) {
            return OpenEditorSaveStatus::failed;
        }
        // A failure outranks everything and ends the walk; the other states are gathered, as a
        // later editor may outrank an earlier one. Dirty followed by saving gives saving.
        if (status == OpenEditorSaveStatus::failed) return OpenEditorSaveStatus::failed;
        saving = saving || status == OpenEditorSaveStatus::saving;
        dirty = dirty || status == OpenEditorSaveStatus::dirty;
    }
    if (saving) return OpenEditorSaveStatus::saving;
    // The probes are asked as well, so an editor that reports clean but still admits unsaved edits
    // makes the work dirty.
    if (dirty || hasUnsavedChanges(workId)) return OpenEditorSaveStatus::dirty;
    return OpenEditorSaveStatus::clean;
}

bool OpenEditorRegistry::hasUnsavedChanges(const QString &workId) const {
    for (const Registration &registration : _editors.value(workId)) {
        try {
            if (registration.hasUnsavedChanges()) return true;
        } catch (...) {
            return true;
        }
    }
    return false;
}

std::optional<QString> OpenEditorRegistry::draftMarkdown(const QString &workId) const {
    QStringList drafts;
    for (const Registration &registration : _editors.value(workId)) {
        std::optional<QString> draft;
        try {
            draft = registration.draftMarkdown();
        } catch (...) {
            // An unreadable draft is left out, and the remaining editors still contribute theirs.
            continue;
        }
        const QString trimmed = draft ? TextRules::trim(*draft) : QString();
        if (!trimmed.isEmpty()) drafts << trimmed;
    }
    if (drafts.isEmpty()) return std::nullopt;
    return drafts.join(QStringLiteral("\n\n---\n\n"));
}

QCoro::Task<> OpenEditorRegistry::restoreClosedWork(QString workId, RestoreAction action) {
    if (hasEditors(workId) || isRestoring(workId)) {
        throw StateError(QStringLiteral("cloud_backup_close_editor_before_restore"));
    }
    // No await lies between the check and this mark, so on the one thread a second restore of the
    // same work cannot slip in.
    _restoring.insert(workId);
    _announce();
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        // The failure is held back so that success and failure share the same cleanup: the mark is
        // gone and announced before the caller sees the exception.
        failure = std::current_exception();
    }
    _restoring.remove(workId);
    _announce();
    if (failure) std::rethrow_exception(failure);
}

void OpenEditorRegistry::setInputHeld(bool held) {
    // Setting the same value again announces nothing, which spares listeners a needless reread.
    if (_inputHeld == held) return;
    _inputHeld = held;
    _announce();
}

QCoro::Task<> OpenEditorRegistry::dispose() {
    // Takes effect during the call itself, as nothing is awaited; the registered editors stay in
    // place.
    _disposed = true;
    co_return;
}

} // namespace inkvale
