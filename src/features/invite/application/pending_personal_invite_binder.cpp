/*
 * Listens to the session and starts at most one detached binding at a time for a stored invite
 * code. `_evaluate()` decides whether the current token deserves an attempt, and `_bind()` reads
 * the code, checks for an existing inviter, asks and binds. When the token changed during an
 * attempt, `_bind()` calls `_evaluate()` again, which closes the loop.
 */
#include "features/invite/application/pending_personal_invite_binder.h"

#include "app/diagnostics/app_diagnostics.h"
#include "shared/domain/app_exception.h"
#include "app/platform/app_tasks.h"
#include "features/invite/data/invite_repository.h"
#include "features/invite/data/pending_personal_invite_store.h"
#include "features/invite/domain/invite_api_exception.h"
#include "features/invite/domain/invite_session.h"

#include <QPointer>

namespace inkvale {

PendingPersonalInviteBinder::PendingPersonalInviteBinder(std::shared_ptr<InviteRepository> repository,
                                                         std::shared_ptr<InviteSession> session, Confirmation confirm,
                                                         QObject *parent)
    : QObject(parent), _repository(std::move(repository)), _session(std::move(session)), _confirm(std::move(confirm)) {}

void PendingPersonalInviteBinder::start() {
    if (_started) return;
    _started = true;
    _session->addListener(this, [this] { _evaluate(); });
    // Covers a session that was signed in before the listener was added.
    _evaluate();
}

void PendingPersonalInviteBinder::_evaluate() {
    const QString token = _session->accessToken().value_or(QString());
    if (!_session->isAuthenticated() || token.isEmpty()) {
        // Forgetting the token on sign-out lets the same token be tried again later.
        _lastToken.reset();
        return;
    }
    // A token that arrives during a binding is passed over here and picked up at the end of
    // `_bind()`.
    if (_binding || _lastToken == token) return;
    _lastToken = token;
    detachTask(_bind(token), QStringLiteral("invite"));
}

QCoro::Task<> PendingPersonalInviteBinder::_bind(QString token) {
    // The object may be destroyed while this detached coroutine waits. The awaited steps therefore
    // use local copies, and members are touched again only after `self` has been checked.
    QPointer<PendingPersonalInviteBinder> self(this);
    const std::shared_ptr<InviteSession> session = _session;
    const std::shared_ptr<InviteRepository> repository = _repository;
    const Confirmation confirm = _confirm;
    _binding = true;
    // Checked again after waits, so a code is not bound with the token of a session that has since
    // changed.
    const auto sameSession = [session, token] {
        return session->isAuthenticated() && session->accessToken().value_or(QString()) == token;
    };

    std::optional<QString> pending;
    // C++ does not allow co_await inside a catch handler, so the exception is kept and dealt with
    // after the block.
    std::exception_ptr failure;
    try {
        pending = co_await PendingPersonalInviteStore::read();
        if (pending && sameSession()) {
            const InviteMeData me = co_await repository->fetchInviteMe(token);
            if (me.inviter) {
                co_await PendingPersonalInviteStore::clearIfMatches(*pending);
            } else {
                InviteBindConfirmation answer = InviteBindConfirmation::unavailable;
                if (confirm) answer = co_await confirm(*pending);
                if (answer == InviteBindConfirmation::declined) {
                    co_await PendingPersonalInviteStore::clearIfMatches(*pending);
                } else if (answer == InviteBindConfirmation::confirmed && sameSession()) {
                    const QString source = QStringLiteral("deep_link");
                    co_await repository->setInviter(token, *pending, source);
                    co_await PendingPersonalInviteStore::clearIfMatches(*pending);
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (pending && isFinalInviterRefusal(failure)) {
            // Only the refused code goes: a newer one saved meanwhile stays.
            co_await PendingPersonalInviteStore::clearIfMatches(*pending);
        } else {
            AppDiagnostics::debugConsole(QStringLiteral("Pending invite attribution deferred: ") +
                                         exceptionTypeName(failure));
        }
    }
    if (!self) co_return;
    // Must be cleared before `_evaluate()`, which returns at once while a binding is marked as
    // running. If token A was replaced by B meanwhile, B gets its attempt now.
    _binding = false;
    emit bindingFinished();
    if (_session->accessToken().value_or(QString()) != token) {
        _lastToken.reset();
        _evaluate();
    }
}

} // namespace inkvale
