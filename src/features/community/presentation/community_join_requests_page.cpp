/*
 * Shows the join requests of one academy as cards and carries out the decisions made on them.
 * _load fetches the list and _render rebuilds the whole content from the fields, so a change of
 * state shows only after another _render. Approving and rejecting both go through
 * communityRunDecision with the shared guard _decisions, and give it _reloadChanged as the
 * follow-up. That sets _changed, which the page hands back as its result when it closes.
 */
#include "features/community/presentation/community_join_requests_page.h"

#include "app/navigation/app_route_result.h"
#include "app/navigation/app_router.h"
#include "features/community/data/community_repository.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/community/presentation/community_governance_views.h"
#include "features/community/presentation/community_state_panel.h"
#include "features/community/presentation/community_text_prompt.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/user_avatar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

const QString &joinRequestsSource() {
    static const QString source = QStringLiteral("community.join_requests");
    return source;
}

// A missing, empty or whitespace-only name gives the fallback word; otherwise the ends are
// trimmed, so "  Ann " reads "Ann".
QString joinRequestName(const CommunityJoinRequest &request) {
    const QString name = request.applicantDisplayName.value_or(QString());
    // Without a display name, a neutral word: the bare user id means nothing to a reader.
    return TextRules::isBlank(name) ? appText(MessageKeys::communityMemberNameFallback) : TextRules::trim(name);
}

} // namespace

CommunityJoinRequestsPage::CommunityJoinRequestsPage(QString communityId, std::shared_ptr<CommunityRepository> repository,
                                                     QWidget *parent)
    : AppPopScope(parent), _communityId(std::move(communityId)), _repository(std::move(repository)) {
    setObjectName(QStringLiteral("community-join-requests-page"));
    _scaffold = communityDeskScaffold(this);
    QToolButton *refresh = _scaffold->addAction(QStringLiteral("community-join-requests-refresh"), QStringLiteral("refresh"),
                                                [this] { detachTask(this, _load(), joinRequestsSource()); });
    refresh->setShortcut(QKeySequence::Refresh);
    // Title, action label and cards all get their texts in this callback, so a change of language
    // redraws the cards from _requests without fetching them again. It needs _scaffold and
    // refresh, which are therefore made first.
    connectRetranslate(this, [this, refresh] {
        _scaffold->setTitle(appText(MessageKeys::communityJoinRequestsPageTitle));
        SharedFeatureScaffold::setActionLabel(refresh, appText(MessageKeys::retry));
        _render();
    });
    detachTask(this, _load(), joinRequestsSource());
}

// canPopNow() is always false, so a back attempt arrives here with didPop false and the page
// closes itself. That is what lets it attach _changed as the result; a plain pop would carry none.
void CommunityJoinRequestsPage::onPopInvoked(bool didPop) {
    if (didPop) return;
    if (AppRouteResult::pop(this, _changed)) return;
    // Opened by its address with nothing below: back leads to the console.
    if (AppRouter *router = AppRouter::of(this)) router->goNamed(QStringLiteral("community-console"), {{QStringLiteral("id"), _communityId}});
}

UiTask<> CommunityJoinRequestsPage::_load() {
    // Each load takes a number, and only the newest may change the page. If load 1 is still
    // waiting when a refresh starts load 2, the answer to load 1 finds 1 != 2 and leaves without
    // touching the list, the error or _loading, and without emitting loadFinished. Late failures
    // are dropped the same way.
    const quint64 load = ++_loadGeneration;
    _loading = true;
    _errorText.reset();
    _render();
    try {
        // Received into a local first, because the answer may be outdated; _requests is replaced
        // only after the number has been checked.
        QList<CommunityJoinRequest> requests = co_await _repository->listJoinRequests(_communityId);
        if (load != _loadGeneration) co_return;
        _requests = std::move(requests);
    } catch (const std::exception &error) {
        if (load != _loadGeneration) co_return;
        _errorText = communityFailureText(error);
    }
    _loading = false;
    _loadedOnce = true;
    _render();
    emit loadFinished();
}

// The request is taken by value: the reload after a decision replaces _requests and the cards, and
// a reference into either would dangle while the coroutine waits.
UiTask<> CommunityJoinRequestsPage::_approve(CommunityJoinRequest request) {
    // These copies go into the action below, so the call to the repository does not depend on the
    // page's fields.
    const std::shared_ptr<CommunityRepository> repository = _repository;
    const QString communityId = _communityId;
    const QString requestId = request.id;
    // Made in its own statement: GCC frees temporaries of a co_await operand twice.
    UiTask<> decision = communityRunDecision(
        this, &_decisions, request.id, [repository, communityId, requestId] { return repository->approveJoinRequest(communityId, requestId); },
        appText(MessageKeys::communityJoinRequestApproved), [this] { return _reloadChanged(); }, QStringLiteral("join request approval"));
    co_await std::move(decision);
}

UiTask<> CommunityJoinRequestsPage::_reloadChanged() {
    // Set before the reload, so the decision is still reported when fetching the new list fails.
    // Nothing sets it back: one decision is enough for the whole visit.
    _changed = true;
    co_await _load();
}

UiTask<> CommunityJoinRequestsPage::_reject(CommunityJoinRequest request) {
    // Checked before the prompt opens, so that nobody types a note for a request whose decision is
    // already under way.
    if (_decisions.contains(request.id)) co_return;
    CommunityTextPrompt prompt;
    prompt.title = appText(MessageKeys::communityJoinRequestRejectDialogTitle);
    prompt.lines = 3;
    prompt.confirmText = appText(MessageKeys::communityJoinRequestRejectAction);
    prompt.objectPrefix = QStringLiteral("community-join-request-reject");
    const std::optional<QString> typed = co_await showCommunityTextPrompt(this, prompt);
    // Cancelling and leaving the note blank are different: a cancelled prompt sends nothing, while
    // a blank one still rejects, just without a note. Thus "  " gives no note and " full " gives
    // "full".
    if (!typed) co_return;
    const QString trimmed = TextRules::trim(*typed);
    const std::optional<QString> note = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    const std::shared_ptr<CommunityRepository> repository = _repository;
    const QString communityId = _communityId;
    const QString requestId = request.id;
    UiTask<> decision = communityRunDecision(
        this, &_decisions, request.id,
        [repository, communityId, requestId, note] { return repository->rejectJoinRequest(communityId, requestId, note); },
        appText(MessageKeys::communityJoinRequestRejected), [this] { return _reloadChanged(); }, QStringLiteral("join request rejection"));
    co_await std::move(decision);
}

// Rebuilds everything from the fields. The guard lets go of the old buttons first, since their
// cards are about to be replaced; this is also needed when a state view takes over and no new rows
// are added.
void CommunityJoinRequestsPage::_render() {
    _decisions.clearButtons();
    // A list already shown stays while it reloads (a load clears the failure first).
    if (QWidget *state = communityDeskStateView({.loading = _loading && !_loadedOnce,
                                                 .errorText = _errorText,
                                                 .retry = [this] { detachTask(this, _load(), joinRequestsSource()); },
                                                 .empty = _requests.isEmpty(),
                                                 .emptyText = appText(MessageKeys::communityJoinRequestsEmpty),
                                                 .emptyObjectName = QStringLiteral("community-join-requests-empty")})) {
        _scaffold->setContent(state);
        return;
    }
    QVBoxLayout *column = nullptr;
    QWidget *content = communityDeskContent(&column);
    // The const view keeps the loop from detaching the shared list, which would copy it.
    for (const CommunityJoinRequest &request : std::as_const(_requests)) {
        QVBoxLayout *cardColumn = nullptr;
        QFrame *card = communityGovernanceCard(content, &cardColumn);
        card->setObjectName(QStringLiteral("community-join-request-") + request.id);
        const QString name = joinRequestName(request);
        auto *head = new QHBoxLayout;
        head->setSpacing(12);
        // The avatar gets the applicant's own name, which may be empty, and not the fallback word;
        // only its accessible name falls back.
        auto *avatar = new UserCircleAvatar(TextRules::trim(request.applicantDisplayName.value_or(QString())),
                                            request.applicantAvatar, 20, QIcon(), card);
        avatar->setAccessibleName(name);
        head->addWidget(avatar, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(communityGovernanceLabel(name, QStringLiteral("bodyLarge"), card, 700));
        const QString reason = request.reason.value_or(QString());
        if (!reason.isEmpty()) {
            texts->addWidget(communityGovernanceLabel(
                appText(MessageKeys::communityJoinRequestReasonLabel, {{QStringLiteral("reason"), reason}}), QStringLiteral("bodyMedium"), card));
        }
        head->addLayout(texts, 1);
        cardColumn->addLayout(head);
        // The callbacks hold a copy of the request, because _requests can be replaced while these
        // buttons still exist. The id in the object names keeps the buttons of different cards
        // apart.
        cardColumn->addLayout(_decisions.addRow(
            card, request.id, name,
            {QStringLiteral("community-join-request-reject-") + request.id, appText(MessageKeys::communityJoinRequestRejectAction),
             [this, request] { detachTask(this, _reject(request), joinRequestsSource()); }},
            {QStringLiteral("community-join-request-approve-") + request.id, appText(MessageKeys::communityJoinRequestApproveAction),
             [this, request] { detachTask(this, _approve(request), joinRequestsSource()); }}));
        column->addWidget(card);
    }
    // Takes up the spare height, so a few cards stay at the top instead of spreading out.
    column->addStretch(1);
    _scaffold->setContent(content);
}

} // namespace inkvale
