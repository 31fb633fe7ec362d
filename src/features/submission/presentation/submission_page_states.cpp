/*
 * Builds the widgets that stand in for a submission page's content, both of them a
 * CommunityStatePanel that carries the caller's object name.
 */
#include "features/submission/presentation/submission_page_states.h"

#include "features/community/presentation/community_governance_views.h"
#include "features/community/presentation/community_state_panel.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

namespace inkvale {

QWidget *submissionNotice(const QString &objectName, const QString &title, const QString &body) {
    auto *panel = new CommunityStatePanel(title, body);
    panel->setObjectName(objectName);
    return panel;
}

QWidget *submissionErrorNotice(const QString &objectName, const QString &failure, std::function<void()> retry) {
    CommunityStatePanel *panel = communityGovernanceErrorView(failure, appText(MessageKeys::communityRetryAction), std::move(retry));
    // The view was built from the failure and the button label alone, so the title is set here and
    // the failure passed again beside it.
    panel->setTexts(appText(MessageKeys::communityRetryTitle), failure);
    panel->setObjectName(objectName);
    return panel;
}

} // namespace inkvale
