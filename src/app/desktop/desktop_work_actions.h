#pragma once

#include "shared/data/json_support.h"

#include <QRect>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace inkvale {

class CloudBackupCoordinator;
class CloudBackupRemoteRepository;
class CloudBackupStateStore;
class UserSessionController;

// ---------------------------------------------------------------- hand-off to a phone

// The ways preparing a hand-off stops before the backup; each has an English and a Chinese text.
enum class DesktopHandoffError { signedOut, notSaved, workSwitched, accountChanged };
QString desktopHandoffErrorText(DesktopHandoffError error);

// A hand-off that could not be prepared; its message is what the dialog shows.
class DesktopHandoffException : public std::runtime_error {
public:
    explicit DesktopHandoffException(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

struct WritingHandoffSnapshot {
    QString workId;
    QString chapterId;
    QString revisionToken;
    Json anchor;
};

// The backup run for a hand-off: the revision token of the verified remote copy of the work.
class DesktopHandoffBackup {
public:
    virtual ~DesktopHandoffBackup() = default;
    virtual QCoro::Task<QString> backupForHandoff(QString workId) = 0;
};

// The backup run over the cloud backup engine: its verified forced backup, and the revision
// token of the record it returns.
class DesktopCoordinatorHandoffBackup final : public DesktopHandoffBackup {
public:
    explicit DesktopCoordinatorHandoffBackup(std::shared_ptr<CloudBackupCoordinator> coordinator);
    QCoro::Task<QString> backupForHandoff(QString workId) override;

private:
    std::shared_ptr<CloudBackupCoordinator> _coordinator;
};

// The link a phone opens to continue writing. Stands in for the hand-off repository.
class DesktopHandoffLinks {
public:
    virtual ~DesktopHandoffLinks() = default;
    virtual QCoro::Task<QUrl> create(Json anchor, QString chapterId, QString revisionToken, QString workId) = 0;
};

// The services a hand-off needs. The action is offered with the backup engine, its state
// store and remote repository and a session; the link builder only makes the link.
struct DesktopHandoffServices {
    std::shared_ptr<DesktopHandoffBackup> backupCoordinator;
    std::shared_ptr<CloudBackupStateStore> backupStateStore;
    std::shared_ptr<CloudBackupRemoteRepository> backupRemoteRepository;
    std::shared_ptr<DesktopHandoffLinks> handoffRepository;

    bool isComplete(const std::shared_ptr<UserSessionController> &session) const {
        return backupCoordinator && backupStateStore && backupRemoteRepository && session;
    }
};

struct DesktopHandoffPrepareSteps {
    std::shared_ptr<UserSessionController> session;
    std::shared_ptr<DesktopHandoffBackup> backup;
    std::function<QCoro::Task<bool>()> flush;
    // Whether the work is still the active tab of a shown workspace.
    std::function<bool()> stillActive;
};

// Signed in, saved, still the active work, backed up, still the same account: the snapshot.
QCoro::Task<WritingHandoffSnapshot> prepareDesktopHandoff(DesktopHandoffPrepareSteps steps, QString workId,
                                                         QString chapterId);

// The message of a failed step as the dialog shows it: without a leading "Bad state: ".
QString desktopHandoffFailureText(std::exception_ptr error);

// The hand-off dialog: prepares, then asks for the link, and shows the link or the error with
// a retry. A stand-in until the cloud backup's own dialog exists: it shows the link as text.
class DesktopWritingHandoffDialog : public QWidget {
    Q_OBJECT
public:
    using Prepare = std::function<QCoro::Task<WritingHandoffSnapshot>()>;
    using Link = std::function<QCoro::Task<QUrl>(WritingHandoffSnapshot)>;

    DesktopWritingHandoffDialog(Prepare prepare, Link link, std::optional<QString> workTitle,
                                std::optional<QString> chapterTitle, QWidget *parent = nullptr);

    QCoro::Task<> run();
    QLabel *statusLabel() const { return _status; }
    QPushButton *retryButton() const { return _retry; }

signals:
    void closeRequested();
    void finishedRun();

private:
    Prepare _prepare;
    Link _link;
    QLabel *_status = nullptr;
    QPushButton *_retry = nullptr;
};

// ---------------------------------------------------------------- reader preview and submit

// The phone-shaped preview beside the pressed button: min(H − 72, 760) high, 32 % of the width
// within 300 … 430, centred on the anchor and kept 12 from the window's edges.
QRect desktopReaderPreviewGeometry(QSize window, std::optional<QRect> anchor);
// The square submit dialog: min(W, H) − 48, at most 640, centred.
QRect desktopSubmitDialogGeometry(QSize window);
// The widget's rectangle in its window's coordinates; none for a widget that is not laid out.
std::optional<QRect> desktopAnchorRectOf(const QWidget *widget);

// Shows the content builder's view in the phone-shaped panel; completes when it closes.
QCoro::Task<> showDesktopReaderPreview(QWidget *context, std::optional<QRect> anchor,
                                       std::function<QWidget *(std::function<void()> close)> content);
QCoro::Task<> showDesktopSubmitWorkDialog(std::function<QWidget *()> content, QWidget *context);

} // namespace inkvale
