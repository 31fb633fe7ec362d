#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/cloud_backup/data/writing_handoff_repository.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace inkvale {

class CloudBackupCoordinator;
class CloudBackupRemoteRepository;
class CloudBackupStateStore;
class StoryWorkspaceRepository;
class UserSessionController;

struct WritingHandoffWaitPageInputs {
    // As the link carried it; empty when the route had none.
    QString token;
    std::shared_ptr<WritingHandoffRepository> handoff;
    std::shared_ptr<CloudBackupCoordinator> coordinator;
    std::shared_ptr<CloudBackupStateStore> states;
    std::shared_ptr<CloudBackupRemoteRepository> remote;
    std::shared_ptr<StoryWorkspaceRepository> workspace;
    std::shared_ptr<UserSessionController> session;
};

// Where a hand-off link lands: checks the ticket, the account and the cloud copy, restores
// the work from the cloud when this device does not hold the handed-off revision, stores the
// writing position, uses the ticket up and opens the chapter in the editor.
//
// The link comes from outside the program, so nothing is downloaded or replaced before the
// author says yes: whenever a restore would run, the page asks first (naming the account
// whose backup it is, or warning of edits this device may hold). A device that already holds
// the handed-off revision opens the chapter without asking.
class WritingHandoffWaitPage : public QWidget {
    Q_OBJECT
public:
    enum class Confirmation { none, unsyncedEdits, restoreFromAccount };

    explicit WritingHandoffWaitPage(WritingHandoffWaitPageInputs inputs, QWidget *parent = nullptr);
    ~WritingHandoffWaitPage() override;

    // The route brought another token: whatever runs is dropped and the start runs again.
    void setToken(const QString &token);

    bool isBusy() const { return _busy; }
    bool needsSignIn() const { return _needsSignIn; }
    bool needsCloudConfirm() const { return _confirmation != Confirmation::none; }
    Confirmation confirmation() const { return _confirmation; }
    std::optional<QString> error() const { return _error; }
    const std::optional<WritingHandoffDestination> &destination() const { return _destination; }

    // The start (retry button, sign-in, first frame) and the use-cloud button.
    UiTask<> begin();
    UiTask<> confirmCloud();

    // The position stored for the editor: "nodePath" of at most 32 integers ≥ 0 (else empty),
    // "cursorOffset" an integer ≥ 0 (else 0), "paragraphAnchor" a text (else empty).
    struct Position {
        QList<qint64> nodePath;
        qint64 cursorOffset = 0;
        QString paragraphAnchor;
        bool operator==(const Position &) const = default;
    };
    static Position _positionFrom(const Json &anchor);
    // The restored chapter and the handed-off position stored for the editor: written also when
    // the page closed meanwhile, as the restore is.
    static QCoro::Task<> _keepHandedOffPosition(WritingHandoffWaitPageInputs inputs, WritingHandoffDestination destination);

private:
    UiTask<> _restoreAndOpen(WritingHandoffDestination destination, quint64 generation, QString accountId);
    std::optional<QString> _accountId() const;
    bool _isCurrent(quint64 generation) const { return _generation.isCurrent(generation); }
    void _fail(std::exception_ptr error);
    void _onSessionChanged();
    void _render();
    void _retranslate();
    void _go(const QString &location, bool push = false);

    WritingHandoffWaitPageInputs _inputs;
    bool _busy = false;
    bool _needsSignIn = false;
    Confirmation _confirmation = Confirmation::none;
    std::optional<QString> _error;
    std::optional<WritingHandoffDestination> _destination;
    AppGeneration _generation;
    // The account the running step started for.
    std::optional<QString> _stepAccount;

    QLabel *_title = nullptr;
    QWidget *_body = nullptr;
    QVBoxLayout *_bodyLayout = nullptr;
};

} // namespace inkvale
