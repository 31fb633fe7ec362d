#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class InviteRepository;
class InviteSession;

// The author's answer to binding the inviter of a pending invite code.
enum class InviteBindConfirmation {
    confirmed,
    // Skipped or dismissed: the code is dropped.
    declined,
    // Nowhere to ask (no window): the code stays for the next sign-in.
    unavailable,
};

// Binds the pending personal invite as soon as someone is signed in, after asking: at most
// one binding at a time and one attempt per access token. A refusal that no retry can change
// drops the code; any other failure keeps it for the next token.
class PendingPersonalInviteBinder : public QObject {
    Q_OBJECT
public:
    using Confirmation = std::function<QCoro::Task<InviteBindConfirmation>(QString code)>;

    // Without a confirmation nothing is ever bound: the code waits.
    PendingPersonalInviteBinder(std::shared_ptr<InviteRepository> repository, std::shared_ptr<InviteSession> session,
                                Confirmation confirm = {}, QObject *parent = nullptr);

    // Follows the session and looks at it at once; later calls do nothing.
    void start();
    bool isBinding() const { return _binding; }

signals:
    // A binding attempt has ended, whatever its outcome.
    void bindingFinished();

private:
    void _evaluate();
    QCoro::Task<> _bind(QString token);

    std::shared_ptr<InviteRepository> _repository;
    std::shared_ptr<InviteSession> _session;
    Confirmation _confirm;
    bool _started = false;
    bool _binding = false;
    std::optional<QString> _lastToken;
};

} // namespace inkvale
