#pragma once

#include "app/platform/ui_task.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace inkvale {

class InviteRepository;
class InviteSession;
class SharedProgressRing;

// Where an invite link lands: resolves the code and goes on to the community it belongs to,
// or, for a personal invite, asks the signed-in author before binding the inviter and opens
// the invite center; a guest's code waits as the pending personal invite.
class InviteEntryPage : public QWidget {
    Q_OBJECT
public:
    enum class ErrorKind { network, invalid };

    InviteEntryPage(std::shared_ptr<InviteRepository> repository, std::shared_ptr<InviteSession> session,
                    QString invite, QWidget *parent = nullptr);

    std::optional<ErrorKind> error() const { return _error; }
    bool isWaitingForSession() const { return _waitingForSession; }

private:
    UiTask<> _resolveAndRoute();
    void _onSessionChanged();
    void _retry();
    void _setError(ErrorKind kind);
    void _go(const QString &location);
    void _retranslate();

    std::shared_ptr<InviteRepository> _repository;
    std::shared_ptr<InviteSession> _session;
    QString _invite;
    bool _waitingForSession = false;
    std::optional<ErrorKind> _error;

    QLabel *_title = nullptr;
    SharedProgressRing *_spinner = nullptr;
    QWidget *_errorBox = nullptr;
    QLabel *_message = nullptr;
    QPushButton *_retryButton = nullptr;
    QPushButton *_homeButton = nullptr;
};

} // namespace inkvale
