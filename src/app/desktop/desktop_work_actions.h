#pragma once

#include "app/platform/ui_task.h"
#include "shared/data/json_support.h"
#include "shared/presentation/qr_code_matrix.h"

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
class WritingHandoffRepository;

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

// The services a hand-off needs. The action is offered with the backup engine, its state
// store and remote repository and a session; the hand-off repository only makes the link.
struct DesktopHandoffServices {
    std::shared_ptr<DesktopHandoffBackup> backupCoordinator;
    std::shared_ptr<CloudBackupStateStore> backupStateStore;
    std::shared_ptr<CloudBackupRemoteRepository> backupRemoteRepository;
    std::shared_ptr<WritingHandoffRepository> handoffRepository;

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

// The message of a failed step as the dialog shows it: a state error without a leading
// "Bad state: ", the hand-off service's refusal, a time-out.
QString desktopHandoffFailureText(std::exception_ptr error);

// The link as a QR code: black modules with a quiet zone of four, each a whole number of
// device pixels (the largest that fits), centred on white, never smoothed. White alone for a
// text no code holds (the dialog never shows one: it refuses such a link first).
class DesktopHandoffQrCode : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 216;
    static constexpr int quietZone = 4;

    explicit DesktopHandoffQrCode(const QString &text, QWidget *parent = nullptr);
    bool hasCode() const { return _matrix.has_value(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Encoded once: the code does not change while the dialog shows it.
    std::optional<QrCodeMatrix> _matrix;
};

// The hand-off dialog: runs the preparation (save, verified backup, writing position), then
// the link builder, and shows the link as a QR code, or the verified backup when there is no
// link builder, or the failure with a retry. Closing drops whatever is still running; it
// never undoes a backup or a ticket already made.
class DesktopWritingHandoffDialog : public QWidget {
    Q_OBJECT
public:
    using Prepare = std::function<QCoro::Task<WritingHandoffSnapshot>()>;
    using Link = std::function<QCoro::Task<QUrl>(WritingHandoffSnapshot)>;
    enum class State { preparing, failed, readyWithoutLink, readyWithLink };

    static constexpr int contentWidth = 340;

    // `workId` names the work in the diagnostics log.
    DesktopWritingHandoffDialog(Prepare prepare, Link link, std::optional<QString> workTitle,
                                std::optional<QString> chapterTitle, std::optional<QString> workId = std::nullopt,
                                QWidget *parent = nullptr);
    ~DesktopWritingHandoffDialog() override;

    // Prepares anew; what an earlier start still runs is dropped.
    UiTask<> start();
    // Drops what runs and asks the opener to close.
    void close();

    State state() const { return _state; }
    std::optional<QString> error() const { return _error; }
    const std::optional<WritingHandoffSnapshot> &snapshot() const { return _snapshot; }
    std::optional<QUrl> link() const { return _link; }
    QPushButton *mainButton() const { return _main; }

signals:
    void closeRequested();
    // A start reached its end (not when it was dropped).
    void finishedRun();

private:
    void _render();

    Prepare _prepare;
    Link _linkBuilder;
    std::optional<QString> _workId;
    State _state = State::preparing;
    std::optional<QString> _error;
    std::optional<WritingHandoffSnapshot> _snapshot;
    std::optional<QUrl> _link;
    quint64 _generation = 0;
    QWidget *_body = nullptr;
    QPushButton *_close = nullptr;
    QPushButton *_main = nullptr;
};

// ---------------------------------------------------------------- reader preview and submit

// The phone-shaped preview beside the pressed button: min(H − 72, 760) high, 32 % of the width
// within 300 … 430, centred on the anchor and kept 12 from the window's edges; for a button
// on the window's top bar (an anchor above y = 72) it starts 8 below the button, never over
// the bar, and is shortened to fit.
QRect desktopReaderPreviewGeometry(QSize window, std::optional<QRect> anchor);
// The hand-off dialog, tall enough for its QR code: min(420, W − 48) × min(560, H − 48), centred.
QRect desktopHandoffDialogGeometry(QSize window);
// The square submit dialog: min(W, H) − 48, at most 640, centred.
QRect desktopSubmitDialogGeometry(QSize window);
// The widget's rectangle in its window's coordinates; none for a widget that is not laid out.
std::optional<QRect> desktopAnchorRectOf(const QWidget *widget);

// Shows the content builder's view in the phone-shaped panel; completes when it closes.
QCoro::Task<> showDesktopReaderPreview(QWidget *context, std::optional<QRect> anchor,
                                       std::function<QWidget *(std::function<void()> close)> content);
QCoro::Task<> showDesktopSubmitWorkDialog(std::function<QWidget *(std::function<void()> close)> content, QWidget *context);

} // namespace inkvale
