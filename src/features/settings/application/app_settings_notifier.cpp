/*
 * Keeps one settings value in memory and passes each update through _commit, which merges the
 * change, signals it and then saves the whole value. The setters are not coroutines themselves but
 * hand back the task of _commit. A QCoro task starts running at once, so the new value is in place
 * and changed() has fired before the setter returns; awaiting the task adds the outcome of the
 * save. Until seed() supplies a repository, updates live in memory only.
 */
#include "features/settings/application/app_settings_notifier.h"

#include "app/shell/app_file_picker.h"
#include "shared/domain/text_rules.h"

#include <QCoreApplication>
#include <QPointer>

namespace inkvale {

AppSettingsNotifier::AppSettingsNotifier(QObject *parent) : QObject(parent) {}

// Both members are replaced before the signal, so a listener that reads value() or isSeeded()
// already sees the new state.
void AppSettingsNotifier::seed(std::shared_ptr<AppSettingsRepository> repository, AppSettingsState state) {
    _repository = std::move(repository);
    _value = std::move(state);
    emit changed();
}

QCoro::Task<> AppSettingsNotifier::_commit(AppSettingsChanges changes) {
    _value = _value.copyWith(changes);
    // A listener may destroy the notifier during the signal, so the save works from copies held in
    // the coroutine frame and touches no member afterwards.
    const AppSettingsState published = _value;
    const auto repository = _repository;
    emit changed();
    if (repository) {
        co_await repository->save(published);
    }
}

QCoro::Task<> AppSettingsNotifier::updateAppearance(AppAppearanceState appearance) {
    return _commit(AppSettingsChanges{.appearance = std::move(appearance)});
}

QCoro::Task<> AppSettingsNotifier::updateLocaleSetting(AppLocaleSetting setting) {
    return _commit(AppSettingsChanges{.localeSetting = setting});
}

QCoro::Task<> AppSettingsNotifier::updatePenName(QString name) {
    return _commit(AppSettingsChanges{.penName = TextRules::trim(name)});
}

QCoro::Task<> AppSettingsNotifier::updateAccountDisplayName(QString name) {
    return _commit(AppSettingsChanges{.accountDisplayName = TextRules::trim(name)});
}

QCoro::Task<> AppSettingsNotifier::updateAutosaveEnabled(bool enabled) {
    return _commit(AppSettingsChanges{.autosaveEnabled = enabled});
}

QCoro::Task<> AppSettingsNotifier::updateAutosaveDelayMillis(qint64 millis) {
    return _commit(AppSettingsChanges{.autosaveDelayMillis = millis});
}

QCoro::Task<> AppSettingsNotifier::updateSnapshotRetentionCount(qint64 count) {
    return _commit(AppSettingsChanges{.snapshotRetentionCount = count});
}

QCoro::Task<> AppSettingsNotifier::updateEditorKeySoundEnabled(bool enabled) {
    return _commit(AppSettingsChanges{.editorKeySoundEnabled = enabled});
}

QCoro::Task<> AppSettingsNotifier::updateEditorKeySoundStyle(EditorKeySoundStyle style) {
    return _commit(AppSettingsChanges{.editorKeySoundStyle = style});
}

QCoro::Task<> AppSettingsNotifier::updateEditorKeySoundVolume(double volume) {
    return _commit(AppSettingsChanges{.editorKeySoundVolume = volume});
}

QCoro::Task<> AppSettingsNotifier::updatePreferGridView(bool value) {
    return _commit(AppSettingsChanges{.preferGridView = value});
}

QCoro::Task<> AppSettingsNotifier::updatePreferDescendingSort(bool value) {
    return _commit(AppSettingsChanges{.preferDescendingSort = value});
}

// Only hides the card, hence no argument; true can come back only through a state passed to
// seed().
QCoro::Task<> AppSettingsNotifier::updateShowStatsOverviewCard() {
    return _commit(AppSettingsChanges{.showStatsOverviewCard = false});
}

QCoro::Task<> AppSettingsNotifier::updateShowTrashRetentionNoticeCard() {
    return _commit(AppSettingsChanges{.showTrashRetentionNoticeCard = false});
}

QCoro::Task<WorkspaceDirectorySelectionResult> AppSettingsNotifier::chooseWorkspaceRoot(AppFilePicker &picker) {
    // Asked before the wait, so that the picker is not touched once the dialog has ended.
    const bool hasPicker = picker.supportsDirectoryPicker();
    QPointer<AppSettingsNotifier> self(this);
    const std::optional<QString> folder = co_await picker.pickDirectoryPath();
    if (!folder) {
        co_return hasPicker ? WorkspaceDirectorySelectionResult::cancelled : WorkspaceDirectorySelectionResult::unsupported;
    }
    // The notifier can be destroyed while the dialog is open; the chosen folder is then dropped
    // and reported as cancelled.
    if (!self) {
        co_return WorkspaceDirectorySelectionResult::cancelled;
    }
    AppSettingsChanges changes{.workspaceRootPath = *folder};
    // A failed save throws out of this await, so `updated` is returned only after the commit has
    // completed.
    co_await self->_commit(std::move(changes));
    co_return WorkspaceDirectorySelectionResult::updated;
}

QCoro::Task<> AppSettingsNotifier::clearWorkspaceRootPath() {
    return _commit(AppSettingsChanges{.clearWorkspaceRootPath = true});
}

} // namespace inkvale
