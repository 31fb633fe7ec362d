/*
 * Runs the invite attribution as a chain of early exits: an earlier settlement, a handled deep
 * link, an inviter already set, or no candidate found. What remains is a question to the author
 * and, on a yes, the binding. Each path that runs to its end leaves the store settled, while an
 * exception that escapes `_run()` skips that mark and is logged in runOnce().
 */
#include "features/invite/application/invite_first_launch.h"

#include "app/diagnostics/app_diagnostics.h"
#include "shared/domain/app_exception.h"
#include "app/shell/app_clipboard_service.h"
#include "features/invite/data/invite_repository.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

InkvaleInviteFirstLaunchController::InkvaleInviteFirstLaunchController(std::shared_ptr<InviteRepository> repository,
                                                         std::shared_ptr<AppClipboardService> clipboard,
                                                         std::shared_ptr<InviteAttributionStore> store,
                                                         std::optional<QString> modelHint, Confirmation confirm,
                                                         ResultCallback onResult)
    : _repository(std::move(repository)),
      _clipboard(std::move(clipboard)),
      _store(std::move(store)),
      _modelHint(std::move(modelHint)),
      _confirm(std::move(confirm)),
      _onResult(std::move(onResult)) {}

QCoro::Task<> InkvaleInviteFirstLaunchController::runOnce(QString token) {
    if (_started) co_return;
    // Set before the first suspension, so a second call made while this one waits returns at once.
    // It is not reset after a failure, so this object does not try again.
    _started = true;
    try {
        co_await _run(std::move(token));
    } catch (...) {
        AppDiagnostics::debugConsole(QStringLiteral("First-launch invite check failed: ") + describeException(std::current_exception()));
    }
}

QCoro::Task<> InkvaleInviteFirstLaunchController::_run(QString token) {
    if (co_await _store->isSettled()) co_return;
    if (co_await _store->isDeepLinkHandled()) {
        co_await _store->markSettled();
        co_return;
    }
    // A failure here is not caught locally: it ends the run with the store unsettled.
    const InviteMeData me = co_await _repository->fetchInviteMe(token);
    if (me.inviter) {
        co_await _store->markSettled();
        co_return;
    }

    // The clipboard is read only here, after every reason to stop; only a valid code is kept.
    std::optional<QString> clipboardCode;
    {
        const std::optional<QString> text = co_await _clipboard->readText();
        clipboardCode = extractInviteCodeFromClipboard(text);
    }
    std::optional<QString> probed;
    // The probe needs a missing clipboard code and a model hint that is not blank. Its failure is
    // only logged and then counts as no candidate.
    if (!clipboardCode && _modelHint && !TextRules::isBlank(*_modelHint)) {
        try {
            probed = co_await _repository->probeFirstLaunch(*_modelHint);
        } catch (...) {
            AppDiagnostics::debugConsole(QStringLiteral("First-launch invite probe failed: ") +
                                         describeException(std::current_exception()));
        }
    }
    const std::optional<InviteAttributionCandidate> candidate = resolveInviteAttributionCandidate(clipboardCode, probed);
    if (!candidate) {
        co_await _store->markSettled();
        co_return;
    }

    std::optional<bool> answer;
    if (_confirm) answer = co_await _confirm(*candidate);
    // Both false and an empty answer fail this comparison, so without a confirmation callback
    // nothing is bound.
    if (answer == true) {
        bool bound = false;
        try {
            const QString source = inviteAttributionSourceName(candidate->source);
            co_await _repository->setInviter(token, candidate->code, source);
            bound = true;
        } catch (...) {
            AppDiagnostics::debugConsole(QStringLiteral("First-launch invite binding failed: ") +
                                         describeException(std::current_exception()));
        }
        if (_onResult) _onResult(bound);
    }
    // Reached after a skip, a dismissal and a failed binding as well as a success, so the question
    // is not repeated at a later launch.
    co_await _store->markSettled();
}

} // namespace inkvale
