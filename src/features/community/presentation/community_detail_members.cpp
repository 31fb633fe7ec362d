// The academy page's members tab: what each member action does, with its question first where
// one is asked, the server's answer awaited, and the page reloaded or updated after it.
#include "features/community/presentation/community_detail_page.h"

#include "app/navigation/app_auth_navigation.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_clock.h"
#include "app/shell/app_snack_bar.h"
#include "features/community/application/community_membership_revision.h"
#include "features/community/data/community_repository.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/community/presentation/community_members_list.h"
#include "features/online_store/data/inkvale_online_store_repository.h"
#include "features/social_core/domain/social_api_exception.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/community/presentation/community_member_name.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_confirm_sheet.h"

#include <QDateTime>
#include <QStackedWidget>

namespace inkvale {

namespace {

// Seven days: 7 * 24 * 3600 seconds.
constexpr qint64 communityMuteSeconds = 604'800;

} // namespace

// The first call creates the list; later calls hand new inputs to the same widget. _community and
// _policy must both be set by then, as their fields are read here.
void CommunityDetailPage::_buildMembersTab() {
    CommunityMembersListInputs inputs;
    inputs.members = _members;
    inputs.primaryOwnerId = _community->ownerId;
    inputs.currentUserId = _policy->actor.userId;
    inputs.canManageMembers = _policy->permissions.canManageMembers;
    // The callbacks capture the page, so the list may call them only while the page lives. Those
    // that ask the server move the member into the coroutine, which needs its own copy to last
    // through its waits.
    inputs.onMessage = [this](const CommunityMemberItem &member) { _openMemberConversation(member); };
    inputs.onChangeRole = [this](CommunityMemberItem member, QString role) { return _changeMemberRole(std::move(member), std::move(role)); };
    inputs.onTransferPrimaryOwner = [this](CommunityMemberItem member) { return _transferPrimaryOwner(std::move(member)); };
    inputs.onRemove = [this](CommunityMemberItem member) { return _removeMember(std::move(member)); };
    inputs.onSetMuted = [this](CommunityMemberItem member, bool mute) { return _toggleMuteMember(std::move(member), mute); };
    inputs.onSetFollow = [this](CommunityMemberItem member, bool follow) { return _setMemberFollow(std::move(member), follow); };
    if (_membersList) {
        _membersList->setInputs(std::move(inputs));
        return;
    }
    auto *list = new CommunityMembersList(std::move(inputs));
    _membersList = list;
    // Connected once, when the list is created. The branch above returns before this point, so an
    // update does not add a second connection.
    connect(list, &CommunityMembersList::rebuilt, this, [this] { _layoutContentHeight(); });
    _setTabPage(int(CommunityDetailTab::members), list);
}

void CommunityDetailPage::_openMemberConversation(const CommunityMemberItem &member) {
    const QString peer = TextRules::trim(member.userId);
    // There is nobody to write to without an id, so a blank one opens nothing.
    if (peer.isEmpty()) return;
    QList<std::pair<QString, QString>> query{{QStringLiteral("peerName"), communityMemberName(member)}};
    // A missing picture and a blank one are treated alike: the query then carries the name alone.
    const QString avatar = TextRules::trim(member.avatarUrl.value_or(QString()));
    if (!avatar.isEmpty()) query.append({QStringLiteral("peerAvatarUrl"), avatar});
    if (AppRouter *router = AppRouter::of(this)) {
        router->pushNamed(QStringLiteral("message-private-conversation"), {{QStringLiteral("peerId"), peer}}, query);
    }
}

// Updates the entries in place instead of reloading the page, unlike the other member actions.
// Someone signed out is sent to the login and has to ask again afterwards, since the request is
// not kept.
UiTask<> CommunityDetailPage::_setMemberFollow(CommunityMemberItem member, bool follow) {
    if (!_signedIn()) {
        AppAuthNavigation::pushLoginRequired(this);
        co_return;
    }
    // A member without an id has no profile to follow: nothing is sent, nothing changes.
    if (TextRules::isBlank(member.userId)) co_return;
    bool followed = follow;
    try {
        // The answer of the server decides what is shown, not the wish: if follow is true and the
        // call answers false, the member stays unfollowed in the list.
        followed = co_await _inputs.storeRepository->setAuthorProfileFollow(member.userId, communityMemberGivenName(member), member.avatarUrl, follow);
    } catch (const SocialApiException &error) {
        AppSnackBar::show(this, communityFailureText(error));
        co_return;
    }
    // _members is read after the wait, so members loaded in the meantime are kept. Every entry
    // with this id is changed, and the order stays the same.
    QList<CommunityMemberItem> members;
    for (const CommunityMemberItem &entry : _members) {
        members << (entry.userId == member.userId ? entry.copyWith(followed) : entry);
    }
    _members = std::move(members);
    if (_membersList) _membersList->setMembers(_members);
}

// The shared ending of muting and removing. A SocialApiException shows its text and stops there,
// so nothing is announced or reloaded; other exceptions are not caught here. On success the
// message comes first and does not wait for the reload.
UiTask<> CommunityDetailPage::_runMemberAction(QCoro::Task<> action, QString successText) {
    try {
        co_await std::move(action);
    } catch (const SocialApiException &error) {
        AppSnackBar::show(this, communityFailureText(error));
        co_return;
    }
    AppSnackBar::show(this, successText);
    // Tells the code that follows membership changes, beyond this page; _loadData then refreshes
    // the page itself.
    notifyCommunityMembershipChanged();
    co_await _loadData();
}

UiTask<> CommunityDetailPage::_toggleMuteMember(CommunityMemberItem member, bool mute) {
    if (!_community) co_return;
    // Left empty, it stands for lifting the mute; the same call to muteMember serves both
    // directions.
    std::optional<QDateTime> until;
    if (mute) {
        const std::shared_ptr<AppClock> clock = _inputs.clock ? _inputs.clock : AppClock::system();
        // The clock counts in milliseconds, hence the factor 1000: from 1,000,000 the mute runs
        // until 1,000,000 + 604,800,000 = 605,800,000. A clock given through the inputs takes
        // precedence over the system's.
        until = QDateTime::fromMSecsSinceEpoch(clock->nowMs() + communityMuteSeconds * 1000, Qt::LocalTime);
    }
    co_await _runMemberAction(_inputs.communityRepository->muteMember(_community->id, member.userId, until),
                              appText(mute ? MessageKeys::communityMembersMuteSuccess : MessageKeys::communityMembersUnmuteSuccess));
}

UiTask<> CommunityDetailPage::_removeMember(CommunityMemberItem member) {
    if (!_community) co_return;
    SharedConfirmSheet question;
    question.title = appText(MessageKeys::communityMembersRemoveAction);
    question.body = appText(MessageKeys::communityMembersRemoveConfirm);
    question.confirmText = appText(MessageKeys::communityMembersRemoveAction);
    question.cancelText = appText(MessageKeys::cancel);
    question.objectPrefix = QStringLiteral("community-member-remove");
    question.cancelIsDefault = true;
    const bool confirmed = co_await showSharedConfirmSheet(this, question);
    // _community is tested again because other code can run while the question is open, and its id
    // is read on the next line.
    if (!confirmed || !_community) co_return;
    co_await _runMemberAction(_inputs.communityRepository->removeMember(_community->id, member.userId),
                              appText(MessageKeys::communityMembersRemoveSuccess));
}

// Works from _inputs.communityId, so unlike muting and removing it does not depend on _community
// being loaded.
UiTask<> CommunityDetailPage::_transferPrimaryOwner(CommunityMemberItem member) {
    SharedConfirmSheet question;
    question.title = appText(MessageKeys::communityMembersTransferPrimaryOwnerConfirmTitle);
    question.body = appText(MessageKeys::communityMembersTransferPrimaryOwnerConfirmBody, {{QStringLiteral("name"), communityMemberName(member)}}) +
                    QStringLiteral("\n\n") + appText(MessageKeys::communityMembersTransferPrimaryOwnerNotice);
    question.confirmText = appText(MessageKeys::communityMembersTransferPrimaryOwnerAction);
    question.cancelText = appText(MessageKeys::cancel);
    question.objectPrefix = QStringLiteral("community-member-transfer");
    // Set here and for a removal, but not for a role change.
    question.cancelIsDefault = true;
    const bool confirmed = co_await showSharedConfirmSheet(this, question);
    if (!confirmed) co_return;
    try {
        co_await _inputs.communityRepository->transferPrimaryOwner(_inputs.communityId, member.userId);
    } catch (const SocialApiException &error) {
        AppSnackBar::show(this, communityFailureText(error));
        co_return;
    }
    // The reload is awaited first, so the page has had its chance to show the new owner when the
    // message appears. _runMemberAction does it the other way round.
    co_await _loadData();
    AppSnackBar::show(this, appText(MessageKeys::communityMembersPrimaryOwnerTransferred));
}

// Both the question and its confirm button carry the label of the new role, so the user sees which
// role is about to be given.
UiTask<> CommunityDetailPage::_changeMemberRole(CommunityMemberItem member, QString role) {
    const QString label = CommunityMembersList::roleLabel(role);
    SharedConfirmSheet question;
    question.title = appText(MessageKeys::communityMembersRoleChangeConfirmTitle);
    question.body = appText(MessageKeys::communityMembersRoleChangeConfirmBody,
                            {{QStringLiteral("name"), communityMemberName(member)}, {QStringLiteral("role"), label}});
    question.confirmText = label;
    question.cancelText = appText(MessageKeys::cancel);
    question.objectPrefix = QStringLiteral("community-member-role");
    const bool confirmed = co_await showSharedConfirmSheet(this, question);
    if (!confirmed) co_return;
    try {
        // The role stands before the member's id here, while the other repository calls put the id
        // right after the academy's. Both are strings, so the compiler would not notice a swap.
        co_await _inputs.communityRepository->setMemberRole(_inputs.communityId, role, member.userId);
    } catch (const SocialApiException &error) {
        AppSnackBar::show(this, communityFailureText(error));
        co_return;
    }
    co_await _loadData();
    AppSnackBar::show(this, appText(MessageKeys::communityMemberRoleUpdated));
}

} // namespace inkvale
