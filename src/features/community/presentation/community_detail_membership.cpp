// The academy page's join and leave: the button's rules and press, the invite code dialog and
// the join a link asks for.
#include "features/community/presentation/community_detail_page.h"

#include "app/navigation/app_auth_navigation.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_snack_bar.h"
#include "features/community/application/community_membership_revision.h"
#include "features/community/data/community_repository.h"
#include "features/community/domain/community_invite_code.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/community/presentation/community_join_type_label.h"
#include "features/community/presentation/community_text_prompt.h"
#include "features/social_core/domain/social_api_exception.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_confirm_sheet.h"

namespace inkvale {

namespace {

constexpr auto communityMembershipSource = "community";


} // namespace

// Members keep the button so that they can leave. A global admin or elder who is not a member gets
// no button, and _buildContent then leaves it out of the header.
bool CommunityDetailPage::_shouldShowMembershipAction(const CommunityPolicySnapshot &policy,
                                                      const CommunityListItem &academy) const {
    return academy.isMember || !(policy.actor.isGlobalAdmin || policy.actor.isElder);
}

// The order of the tests decides. A running request blocks the press for everyone, a member may
// then press to leave whatever canJoin says, and only a signed-in non-member depends on canJoin. A
// signed-out visitor with canJoin false still gets an enabled button.
bool CommunityDetailPage::_canTriggerMembershipAction(const CommunityPolicySnapshot &policy, const CommunityListItem &academy,
                                                      const CommunityPermissionSet &permissions) const {
    if (_membershipBusy) return false;
    if (academy.isMember) return true;
    if (policy.actor.isGlobalAdmin || policy.actor.isElder) return false;
    // Signed out, the press leads to sign-in.
    return _signedIn() ? permissions.canJoin : true;
}

// The state of an earlier request outranks the join type: a "review" academy with a "pending"
// request shows the pending label, not the apply label. Any other status falls through to the join
// type.
QString CommunityDetailPage::_joinActionLabel(const CommunityPolicySnapshot &policy, const CommunityListItem &academy) const {
    if (policy.joinRequestStatus == QLatin1String("pending")) return appText(MessageKeys::communityJoinRequestPending);
    if (policy.joinRequestStatus == QLatin1String("rejected")) return appText(MessageKeys::communityJoinRequestReapply);
    if (academy.joinType == QLatin1String("review")) return appText(MessageKeys::communityJoinRequestAction);
    return appText(MessageKeys::communityJoinAction);
}

UiTask<> CommunityDetailPage::_handleMembershipAction() {
    if (!_community || !_policy || _membershipBusy) co_return;
    // Copies, because _loadData can replace _community and _policy while this coroutine is
    // suspended. The branch taken and the id sent must belong to the academy that was pressed.
    const CommunityListItem academy = *_community;
    const CommunityPermissionSet permissions = _policy->permissions;
    if (!_signedIn()) {
        AppAuthNavigation::pushLoginRequired(this);
        co_return;
    }
    // Set before the first co_await, so a second press during the request stops at the guard above
    // and the redrawn button is disabled.
    _membershipBusy = true;
    _refreshMembershipButton();
    // An exception of another type is held here and thrown again at the end, after the busy flag
    // is cleared. Thrown straight away, it would leave the button disabled.
    std::exception_ptr passOn;
    try {
        bool changed = false;
        if (academy.isMember) {
            co_await _inputs.communityRepository->leaveCommunity(academy.id);
            AppSnackBar::show(this, appText(MessageKeys::communityLeaveSuccess));
            changed = true;
        } else if (academy.joinType == QLatin1String("review")) {
            // A review academy only receives a request here, so no code goes along and the message
            // speaks of a submitted request.
            co_await _inputs.communityRepository->joinCommunity(academy.id);
            AppSnackBar::show(this, appText(MessageKeys::communityJoinRequestSubmitted));
            changed = true;
        } else {
            std::optional<QString> code;
            bool asked = true;
            if (academy.joinType == QLatin1String("invite") && permissions.canJoin) {
                // A code the link brought is used without asking. The dialog opens only when
                // nothing is left of it after normalizing. For other join types asked stays true
                // and code stays empty, so the join goes out at once.
                QString ready = normalizeCommunityInviteCodeInput(_inputs.inviteCode.value_or(QString()));
                if (ready.isEmpty()) {
                    const std::optional<QString> typed = co_await _askInviteCode();
                    ready = TextRules::trim(typed.value_or(QString()));
                }
                asked = !ready.isEmpty();
                if (asked) code = ready;
            }
            // A cancelled or empty code ends the press without a word.
            if (asked) {
                co_await _inputs.communityRepository->joinCommunity(academy.id, code, _inputs.inviterCode);
                AppSnackBar::show(this, appText(MessageKeys::communityJoinSuccess));
                changed = true;
            }
        }
        if (changed) {
            notifyCommunityMembershipChanged();
            // The reload runs while the busy flag is still set, so the header it builds starts
            // with a busy button. The refresh at the end frees that new button, not the old one.
            co_await _loadData();
        }
    } catch (const SocialApiException &error) {
        AppSnackBar::show(this, error.code() == QLatin1String("owner_cannot_leave") ? appText(MessageKeys::communityOwnerCannotLeave)
                                                                                     : communityFailureText(error));
    } catch (...) {
        passOn = std::current_exception();
    }
    _membershipBusy = false;
    _refreshMembershipButton();
    if (passOn) std::rethrow_exception(passOn);
}

// Gives nullopt when the dialog is cancelled and an empty string when nothing usable was typed.
// _handleMembershipAction treats both as no code.
UiTask<std::optional<QString>> CommunityDetailPage::_askInviteCode() {
    CommunityTextPrompt prompt;
    prompt.title = appText(MessageKeys::communityInviteCodeTitle);
    prompt.label = appText(MessageKeys::communityInviteCodeFieldLabel);
    prompt.initialText = normalizeCommunityInviteCodeInput(_inputs.inviteCode.value_or(QString()));
    prompt.upperCase = true;
    prompt.confirmText = appText(MessageKeys::communityJoinAction);
    prompt.objectPrefix = QStringLiteral("community-invite-code");
    prompt.extraText = appText(MessageKeys::importFromClipboard);
    prompt.extra = [clipboard = _inputs.clipboard] { return communityClipboardInviteCode(clipboard); };
    const std::optional<QString> typed = co_await showCommunityTextPrompt(this, prompt);
    if (!typed) co_return std::nullopt;
    co_return normalizeCommunityInviteCodeInput(*typed);
}

// Takes the academy by value, since the sheet can stay open while a reload replaces _community.
UiTask<bool> CommunityDetailPage::_confirmDeepLinkJoin(CommunityListItem academy) {
    SharedConfirmSheet sheet;
    sheet.title = academy.name;
    sheet.body = communityJoinTypeLabel(academy.joinType);
    sheet.confirmText = appText(MessageKeys::communityJoinAction);
    sheet.cancelText = appText(MessageKeys::cancel);
    sheet.objectPrefix = QStringLiteral("community-link-join");
    sheet.confirmName = QStringLiteral("confirm");
    sheet.contentKey = QStringLiteral("community-link-join-sheet");
    co_return co_await showSharedConfirmSheet(this, sheet);
}

UiTask<> CommunityDetailPage::_joinFromDeepLink(QString communityId, std::optional<QString> code) {
    if (_membershipBusy || !_community) co_return;
    // A link alone never joins: the user says yes first.
    if (!co_await _confirmDeepLinkJoin(*_community)) co_return;
    // Checked again because the sheet may have stayed open for long, and a press on the button
    // could have started a request meanwhile.
    if (_membershipBusy) co_return;
    _membershipBusy = true;
    _refreshMembershipButton();
    std::exception_ptr passOn;
    try {
        co_await _inputs.communityRepository->joinCommunity(communityId, code, _inputs.inviterCode);
        AppSnackBar::show(this, appText(MessageKeys::communityJoinSuccess));
        co_await _loadData();
    } catch (const SocialApiException &error) {
        AppSnackBar::show(this, communityFailureText(error));
    } catch (...) {
        // Kept until the busy flag is cleared, as in _handleMembershipAction.
        passOn = std::current_exception();
    }
    _membershipBusy = false;
    _refreshMembershipButton();
    if (passOn) std::rethrow_exception(passOn);
}

} // namespace inkvale
