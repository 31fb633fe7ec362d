/*
 * Resolves an invite code as soon as the page is built and leaves for another route, or swaps the
 * spinner for an error box with retry and home buttons. The work is one coroutine,
 * _resolveAndRoute(), which the constructor, the retry button and the session listener each start
 * from the beginning. If the session is still being restored, the coroutine ends with
 * _waitingForSession set, and the listener runs it again once restoring is over. _error holds the
 * outcome that _retranslate() turns into text.
 */
#include "features/invite/presentation/invite_entry_page.h"

#include "app/navigation/app_location.h"
#include "app/navigation/app_router.h"
#include "app/platform/ui_task.h"
#include "features/invite/data/invite_repository.h"
#include "features/invite/data/pending_personal_invite_store.h"
#include "features/invite/domain/invite_session.h"
#include "features/invite/presentation/invite_attribution_sheet.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_progress_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

InviteEntryPage::InviteEntryPage(std::shared_ptr<InviteRepository> repository, std::shared_ptr<InviteSession> session,
                                 QString invite, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _session(std::move(session)), _invite(std::move(invite)) {
    setObjectName(QStringLiteral("inviteEntryPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(20, 14, 20, 10);
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("inviteEntryTitle"));
    _title->setProperty("appText", QStringLiteral("titleLarge"));
    bar->addWidget(_title, 1);
    outer->addLayout(bar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(24, 24, 24, 24);
    body->addStretch(1);
    _spinner = new SharedProgressRing(36, QColor(), this);
    _spinner->setObjectName(QStringLiteral("inviteEntrySpinner"));
    body->addWidget(_spinner, 0, Qt::AlignHCenter);

    _errorBox = new QWidget(this);
    _errorBox->setObjectName(QStringLiteral("inviteEntryError"));
    _errorBox->setMaximumWidth(480);
    auto *errorColumn = new QVBoxLayout(_errorBox);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    errorColumn->setSpacing(16);
    _message = new QLabel(_errorBox);
    _message->setObjectName(QStringLiteral("inviteEntryMessage"));
    _message->setProperty("appText", QStringLiteral("bodyMedium"));
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    errorColumn->addWidget(_message);
    _retryButton = new QPushButton(_errorBox);
    _retryButton->setObjectName(QStringLiteral("inviteEntryRetry"));
    _retryButton->setProperty("appButton", QStringLiteral("filled"));
    errorColumn->addWidget(_retryButton, 0, Qt::AlignHCenter);
    _homeButton = new QPushButton(_errorBox);
    _homeButton->setObjectName(QStringLiteral("inviteEntryHome"));
    _homeButton->setFlat(true);
    _homeButton->setCursor(Qt::PointingHandCursor);
    errorColumn->addWidget(_homeButton, 0, Qt::AlignHCenter);
    // Laid out across the width (not aligned), so the wrapped message gets its full height.
    auto *errorRow = new QHBoxLayout;
    errorRow->addStretch(1);
    errorRow->addWidget(_errorBox, 4);
    errorRow->addStretch(1);
    body->addLayout(errorRow);
    _errorBox->hide();
    body->addStretch(2);
    outer->addLayout(body, 1);

    connect(_retryButton, &QPushButton::clicked, this, &InviteEntryPage::_retry);
    connect(_homeButton, &QPushButton::clicked, this, [this] { _go(QStringLiteral("/home")); });
    _session->addListener(this, [this] { _onSessionChanged(); });
    connectRetranslate(this, [this] { _retranslate(); });
    // Fills in the texts before the task starts, since the task may change the page through
    // _setError().
    _retranslate();
    detachTask(this, _resolveAndRoute(), QStringLiteral("invite"));
}

UiTask<> InviteEntryPage::_resolveAndRoute() {
    // Local copies keep both objects alive across the suspension points below.
    const std::shared_ptr<InviteRepository> repository = _repository;
    const std::shared_ptr<InviteSession> session = _session;
    // The trimmed capital form is used for the request, the pending store and the route alike, so
    // " ab12 " is handled as "AB12".
    const QString code = TextRules::trim(_invite).toUpper();

    std::optional<InviteResolveData> data;
    // An empty code sends no request; data stays unset and the run ends as invalid further down.
    if (!code.isEmpty()) {
        bool failed = false;
        try {
            data = co_await repository->resolveInvite(code);
        } catch (...) {
            failed = true;
        }
        if (failed) {
            _setError(ErrorKind::network);
            co_return;
        }
    }
    // Checked before the answer is judged, so during a restore even a bad code keeps the spinner
    // up. The next run resolves the code again, because nothing from this one is stored.
    if (session->isRestoring()) {
        _waitingForSession = true;
        co_return;
    }
    // Read after the request and the restore check, so it reflects the session as it stands when
    // the route is chosen.
    const bool signedIn = session->isAuthenticated();
    if (!data || !data->valid) {
        _setError(ErrorKind::invalid);
        co_return;
    }

    const QString communityId = TextRules::trim(data->communityId.value_or(QString()));
    // A community invite with a blank id does not stop here and is treated like a personal one
    // below.
    if (data->kind == QStringLiteral("community") && !communityId.isEmpty()) {
        // A guest's code is stored before leaving, since the page's own copy is no help once
        // another route is open. A signed-in author's code travels in the address alone.
        if (!signedIn) {
            co_await PendingPersonalInviteStore::save(code);
        }
        const QString encodedCode = AppLocation::encodeQueryComponent(code);
        // The same encoded code goes out under both query names: for id "c1" and code "AB12" the
        // route is /community/c1?inviteCode=AB12&invite=AB12.
        _go(QStringLiteral("/community/") + AppLocation::encodePathSegment(communityId) +
            QStringLiteral("?inviteCode=") + encodedCode + QStringLiteral("&invite=") + encodedCode);
        co_return;
    }

    if (!signedIn) {
        co_await PendingPersonalInviteStore::save(code);
        _go(QStringLiteral("/home"));
        co_return;
    }

    // A signed-in session without a token skips the binding and goes straight to /invite, with
    // nothing stored.
    const QString token = session->accessToken().value_or(QString());
    if (!token.isEmpty()) {
        // Any failure here keeps the pending code for a later attempt.
        try {
            // Stored before the first request, so an exception in any later step leaves the code
            // in place.
            co_await PendingPersonalInviteStore::save(code);
            const InviteMeData me = co_await repository->fetchInviteMe(token);
            // An author who already has an inviter is not asked again, and the code is dropped if
            // it is still the stored one.
            if (me.inviter) {
                co_await PendingPersonalInviteStore::clearIfMatches(code);
            } else {
                // The link alone never binds: the author confirms the inviter first.
                const InviteAttributionCandidate candidate{code, InviteAttributionSource::fingerprint};
                const std::optional<bool> answer = co_await showInviteAttributionSheet(candidate, this);
                // Both false and no answer skip the binding, yet the code is cleared in either
                // case, so a declined invite does not stay pending. If setInviter() throws, the
                // clearing is skipped.
                if (answer == true) {
                    const QString source = QStringLiteral("deep_link");
                    co_await repository->setInviter(token, code, source);
                }
                co_await PendingPersonalInviteStore::clearIfMatches(code);
            }
        } catch (...) {
        }
    }
    // Reached after success, refusal and failure alike; a failed binding shows no error on this
    // page.
    _go(QStringLiteral("/invite"));
}

void InviteEntryPage::_onSessionChanged() {
    // Session changes outside a wait are ignored, and clearing the flag before the restart gives
    // one new run per wait.
    if (!_waitingForSession || _session->isRestoring()) return;
    _waitingForSession = false;
    detachTask(this, _resolveAndRoute(), QStringLiteral("invite"));
}

void InviteEntryPage::_retry() {
    // Clears the old error before the spinner returns, so error() reports nothing while the new
    // run is under way.
    _error.reset();
    _errorBox->hide();
    _spinner->show();
    detachTask(this, _resolveAndRoute(), QStringLiteral("invite"));
}

void InviteEntryPage::_setError(ErrorKind kind) {
    _error = kind;
    _spinner->hide();
    _errorBox->show();
    // Picks the message from _error, so the assignment above has to come first.
    _retranslate();
}

void InviteEntryPage::_go(const QString &location) {
    // Without a router above this widget the call does nothing and the page stays as it is.
    if (AppRouter *router = AppRouter::of(this)) router->go(location);
}

void InviteEntryPage::_retranslate() {
    // If no localizations are found for this widget, the title keeps its last text and the window
    // title follows it.
    if (const auto l10n = AppLocalizations::of(this)) _title->setText(l10n->inviteShareTitle());
    setWindowTitle(_title->text());
    const AppLocalizations t(LocalizationRuntime::current());
    // With no error set the message is left alone, because its box is hidden then.
    if (_error == ErrorKind::network) {
        _message->setText(t.inviteEntryNetworkError());
    } else if (_error == ErrorKind::invalid) {
        _message->setText(t.inviteEntryInvalid());
    }
    _retryButton->setText(t.inviteEntryRetry());
    _retryButton->setAccessibleName(_retryButton->text());
    _homeButton->setText(t.inviteEntryHome());
    _homeButton->setAccessibleName(_homeButton->text());
}

} // namespace inkvale
