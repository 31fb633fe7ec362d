#pragma once

#include "app/platform/ui_task.h"
#include "features/cloud_backup/application/cloud_backup_coordinator.h"
#include "features/cloud_backup/presentation/cloud_space_model.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class LibraryOpenWorkCloser;

class AppDatabase;
class CloudBackupNetworkPreferences;
class CloudBackupRemoteRepository;
class CloudBackupStateStore;
class CloudStorageSummarySource;
class UserSessionController;

struct CloudSpacePageInputs {
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<CloudBackupCoordinator> coordinator;
    std::shared_ptr<CloudBackupRemoteRepository> remote;
    std::shared_ptr<CloudBackupStateStore> states;
    std::shared_ptr<CloudBackupNetworkPreferences> preferences;
    std::shared_ptr<CloudStorageSummarySource> summary;
    std::shared_ptr<UserSessionController> session;
    // Closes a work's tab before "Use cloud" replaces it; without one an open work is
    // refused with a word to close it.
    std::shared_ptr<LibraryOpenWorkCloser> closer;
    // Listed first.
    std::optional<QString> focusWorkId;
};

// The account's cloud storage, whether backups may use a cellular network, and every work's
// backup with the actions that move it between this device and the cloud. The page holds no
// backup logic: it reads, merges, shows, asks and hands every action to the coordinator.
class CloudSpacePage : public QWidget {
    Q_OBJECT
public:
    explicit CloudSpacePage(CloudSpacePageInputs inputs, QWidget *parent = nullptr);
    ~CloudSpacePage() override;

    // Reads everything again; never fails (a failure shows the error prompt).
    UiTask<> reload();

    bool isLoading() const { return _loading; }
    bool isBusy() const { return _busy; }
    std::optional<QString> error() const { return _error; }
    const QList<CloudWorkRow> &rows() const { return _rows; }
    const std::optional<CloudStorageSummary> &summary() const { return _summary; }
    bool allowsCellular() const { return _allowsCellular; }

    // Runs one tile's action as its button does.
    UiTask<> runAction(QString workId, CloudSpaceAction action);
    UiTask<> setAllowsCellular(bool allowed);

private:
    struct Session {
        std::optional<QString> accountId;
        std::optional<QString> token;
        bool operator==(const Session &) const = default;
    };
    Session _sessionNow() const;
    UiTask<> _perform(std::function<UiTask<>(CloudSpacePage *)> action);
    UiTask<std::optional<bool>> _networkConsent();
    UiTask<> _backupNow(CloudWorkRow row);
    UiTask<> _enableOrDisable(CloudWorkRow row);
    UiTask<> _reportQuotaPause(QString workId);
    UiTask<> _delete(CloudWorkRow row);
    UiTask<> _recreate(CloudWorkRow row);
    UiTask<> _resolve(CloudWorkRow row);
    UiTask<QString> _conflictSummary(CloudWorkRow row, std::optional<CloudBackupConflict> conflict);
    void _showError(const QString &text);
    void _sessionChanged();
    void _render();
    QWidget *_worksSection();
    QWidget *_usageSection();
    QWidget *_policySection();
    QWidget *_workTile(const CloudWorkRow &row);
    // A press of a control of the shown body: a render it causes cannot delete that body.
    std::function<void()> _asPress(std::function<void()> run);

    CloudSpacePageInputs _inputs;
    bool _loading = true;
    bool _busy = false;
    bool _allowsCellular = false;
    std::optional<QString> _error;
    std::optional<CloudStorageSummary> _summary;
    QList<CloudWorkRow> _rows;
    // The titles of cloud copies not on this device, by work id, with the revision they
    // were read from; read again only when the revision moves.
    QHash<QString, std::pair<QString, QString>> _cloudTitles;

    QToolButton *_back = nullptr;
    QLabel *_title = nullptr;
    QToolButton *_refresh = nullptr;
    QScrollArea *_scroll = nullptr;
    // The scroll area's contents for the page's life; each render swaps the body inside it.
    QWidget *_scrollContents = nullptr;
    QPointer<QWidget> _shownBody;
    int _pressDepth = 0;
    // The tiles' icons of this render (an icon is painted once, not once per tile).
    QHash<QString, QPixmap> _tileIcons;
    QMetaObject::Connection _sessionConnection;
};

} // namespace inkvale
