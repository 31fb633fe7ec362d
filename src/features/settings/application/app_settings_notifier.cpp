#include "features/settings/application/app_settings_notifier.h"

#include "app/shell/app_file_picker.h"
#include "shared/domain/text_rules.h"

#include <QCoreApplication>
#include <QPointer>

namespace inkvale {

AppSettingsNotifier::AppSettingsNotifier(QObject *parent) : QObject(parent) {}

void AppSettingsNotifier::seed(std::shared_ptr<AppSettingsRepository> repository, AppSettingsState state) {
    _repository = std::move(repository);
    _value = std::move(state);
    emit changed();
}

QCoro::Task<> AppSettingsNotifier::_commit(AppSettingsChanges changes) {
    _value = _value.copyWith(changes);
    const AppSettingsState published = _value;
    const auto repository = _repository;
    emit changed();
    if (repository) {
        co_await repository->save(published);
    }
}

QCoro::Task<> AppSettingsNotifier::updateAppearance(AppAppearanceState appearance) {
    AppSettingsChanges changes{.appearance = std::move(appearance)};
    co_await _commit(std::move(changes));
}

QCoro::Task<> AppSettingsNotifier::updateLocaleSetting(AppLocaleSetting setting) {
    AppSettingsChanges changes{.localeSetting = setting};
    co_await _commit(std::move(changes));
}

QCoro::Task<> AppSettingsNotifier::updatePenName(QString name) {
    AppSettingsChanges changes{.penName = TextRules::trim(name)};
    co_await _commit(std::move(changes));
}

QCoro::Task<> AppSettingsNotifier::updateAccountDisplayName(QString name) {
    AppSettingsChanges changes{.accountDisplayName = TextRules::trim(name)};
    co_await _commit(std::move(changes));
}

QCoro::Task<> AppSettingsNotifier::updateAutosaveEnabled(bool enabled) {
    AppSettingsChanges changes{.autosaveEnabled = enabled};
    co_await _commit(std::move(changes));
}

QCoro::Task<> AppSettingsNotifier::updateAutosaveDelayMillis(qint64 millis) {
    AppSettingsChanges changes{.autosaveDelayMillis = millis};
    co_await _commit(std::move(changes));
}

QCoro::Task<> AppSettingsNotifier::updateSnapshotRetentionCount(qint64 count) {
    AppSettingsChanges changes{.snapshotRetentionCount = count};
    co_await _commit(std::move(changes));
}

QCoro::Task<> AppSettingsNotifier::updateEditorKeySoundEnabled(bool enabled) {
    AppSettingsChanges changes{.editorKeySoundEnabled = enabled};
    co_await _commit(std::move(changes));
}

QCoro::Task<> AppSettingsNotifier::updateEditorKeySoundStyle(EditorKeySoundStyle style) {
    AppSettingsChanges changes{.editorKeySoundStyle = style};
    co_await _commit(std::move(changes));
}

QCoro::Task<> AppSettingsNotifier::updateEditorKeySoundVolume(double volume) {
    AppSettingsChanges changes{.editorKeySoundVolume = volume};
    co_await _commit(std::move(changes));
}

QCoro::Task<> AppSettingsNotifier::updatePreferGridView(bool value) {
    AppSettingsChanges changes{.preferGridView = value};
    co_await _commit(std::move(changes));
}

QCoro::Task<> AppSettingsNotifier::updatePreferDescendingSort(bool value) {
    AppSettingsChanges changes{.preferDescendingSort = value};
    co_await _commit(std::move(changes));
}

QCoro::Task<> AppSettingsNotifier::updateShowStatsOverviewCard() {
    AppSettingsChanges changes{.showStatsOverviewCard = false};
    co_await _commit(std::move(changes));
}

QCoro::Task<> AppSettingsNotifier::updateShowTrashRetentionNoticeCard() {
    AppSettingsChanges changes{.showTrashRetentionNoticeCard = false};
    co_await _commit(std::move(changes));
}

QCoro::Task<WorkspaceDirectorySelectionResult> AppSettingsNotifier::chooseWorkspaceRoot(AppFilePicker &picker) {
    const bool hasPicker = picker.supportsDirectoryPicker();
    QPointer<AppSettingsNotifier> self(this);
    const std::optional<QString> folder = co_await picker.pickDirectoryPath();
    if (!folder) {
        co_return hasPicker ? WorkspaceDirectorySelectionResult::cancelled : WorkspaceDirectorySelectionResult::unsupported;
    }
    if (!self) {
        co_return WorkspaceDirectorySelectionResult::cancelled;
    }
    AppSettingsChanges changes{.workspaceRootPath = *folder};
    co_await self->_commit(std::move(changes));
    co_return WorkspaceDirectorySelectionResult::updated;
}

QCoro::Task<> AppSettingsNotifier::clearWorkspaceRootPath() {
    AppSettingsChanges changes{.clearWorkspaceRootPath = true};
    co_await _commit(std::move(changes));
}

} // namespace inkvale
