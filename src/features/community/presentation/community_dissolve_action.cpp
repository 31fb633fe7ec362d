/*
 * Dissolves an academy once its owner has typed a matching text into a prompt. A single matching
 * rule is used twice: it is handed to the prompt as canConfirm, and the coroutine applies it again
 * to the text that comes back, before the repository is called. Success and a refusal by the
 * server each end in a snack bar.
 */
#include "features/community/presentation/community_dissolve_action.h"

#include "app/shell/app_snack_bar.h"
#include "features/community/data/community_repository.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/community/presentation/community_text_prompt.h"
#include "features/social_core/domain/social_api_exception.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"

#include <QWidget>

namespace inkvale {

// The name " Ink " is matched by "Ink" but not by "ink". When name and id are both blank nothing
// matches, not even an empty text.
bool communityDissolveConfirmationMatches(const CommunityListItem &academy, const QString &typed) {
    const QString name = TextRules::trim(academy.name);
    const QString expected = name.isEmpty() ? TextRules::trim(academy.id) : name;
    return !expected.isEmpty() && TextRules::trim(typed) == expected;
}

// The academy and the repository pointer are taken by value, so the coroutine keeps its own while
// it waits.
UiTask<bool> confirmAndDissolveCommunity(QWidget *context, CommunityListItem academy,
                                         std::shared_ptr<CommunityRepository> repository) {
    CommunityTextPrompt prompt;
    prompt.title = appText(MessageKeys::communityDissolveConfirmTitle);
    prompt.body = appText(MessageKeys::communityDissolveConfirmBody);
    prompt.hint = TextRules::isBlank(academy.name)
                      ? appText(MessageKeys::communityDissolveConfirmIdHint, {{QStringLiteral("id"), TextRules::trim(academy.id)}})
                      : appText(MessageKeys::communityDissolveConfirmHint);
    prompt.confirmText = appText(MessageKeys::communityDissolveConfirmAction);
    prompt.objectPrefix = QStringLiteral("community-dissolve");
    prompt.canConfirm = [academy](const QString &typed) { return communityDissolveConfirmationMatches(academy, typed); };
    const std::optional<QString> typed = co_await showCommunityTextPrompt(context, prompt);
    // A prompt closed without a text also ends here, with nothing sent.
    if (!typed || !communityDissolveConfirmationMatches(academy, *typed)) co_return false;
    try {
        co_await repository->dissolveCommunity(academy.id);
    } catch (const SocialApiException &error) {
        AppSnackBar::show(context, communityFailureText(error));
        co_return false;
    }
    AppSnackBar::show(context, appText(MessageKeys::communityDissolveSuccess));
    co_return true;
}

} // namespace inkvale
