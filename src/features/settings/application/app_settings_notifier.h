#pragma once

#include "features/settings/data/app_settings_repository.h"
#include "features/settings/domain/app_settings_state.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class AppFilePicker;

// Holds the application settings for the life of the runtime; registered by the settings
// module and watched by the root view and the screens. Every update publishes the new value
// at once (changed) and then, once seeded with a repository, saves the whole value; a failed
// save fails the update while the new value stays published.
class AppSettingsNotifier : public QObject {
    Q_OBJECT
public:
    explicit AppSettingsNotifier(QObject *parent = nullptr);

    virtual AppSettingsState value() const { return _value; }
    bool isSeeded() const { return _repository != nullptr; }

    // Attaches the repository (replacing an earlier one) and publishes the state without saving it.
    virtual void seed(std::shared_ptr<AppSettingsRepository> repository, AppSettingsState state);

    QCoro::Task<> updateAppearance(AppAppearanceState appearance);
    QCoro::Task<> updateLocaleSetting(AppLocaleSetting setting);
    QCoro::Task<> updatePenName(QString name);
    // Stores the trimmed name and saves the settings.
    virtual QCoro::Task<> updateAccountDisplayName(QString name);
    QCoro::Task<> updateAutosaveEnabled(bool enabled);
    QCoro::Task<> updateAutosaveDelayMillis(qint64 millis);
    QCoro::Task<> updateSnapshotRetentionCount(qint64 count);
    QCoro::Task<> updateEditorKeySoundEnabled(bool enabled);
    QCoro::Task<> updateEditorKeySoundStyle(EditorKeySoundStyle style);
    QCoro::Task<> updateEditorKeySoundVolume(double volume);
    QCoro::Task<> updatePreferGridView(bool value);
    QCoro::Task<> updatePreferDescendingSort(bool value);
    // A dismissed card stays hidden.
    QCoro::Task<> updateShowStatsOverviewCard();
    QCoro::Task<> updateShowTrashRetentionNoticeCard();
    QCoro::Task<WorkspaceDirectorySelectionResult> chooseWorkspaceRoot(AppFilePicker &picker);
    QCoro::Task<> clearWorkspaceRootPath();

signals:
    void changed();

private:
    QCoro::Task<> _commit(AppSettingsChanges changes);

    AppSettingsState _value;
    std::shared_ptr<AppSettingsRepository> _repository;
};

} // namespace inkvale
