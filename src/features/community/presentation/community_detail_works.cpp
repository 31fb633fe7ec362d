// The academy page's works and featured tabs: opening a work or its author, and a reviewer's
// operations, each with its reason, applied to both lists once the server agreed.
#include "features/community/presentation/community_detail_page.h"

#include "app/navigation/app_router.h"
#include "app/shell/app_snack_bar.h"
#include "features/community/presentation/community_action_sheet.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/community/presentation/community_text_prompt.h"
#include "features/community/presentation/community_works_tab.h"
#include "features/online_store/data/inkvale_online_store_repository.h"
#include "features/social_core/domain/social_api_exception.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"

#include <QDebug>
#include <QLoggingCategory>

namespace inkvale {

namespace {

// Shows the works and featured lists as two tab pages and carries a reviewer's change from the
// sheet to the server and back into those lists. The sheet yields an operation, the prompt a
// reason, and the repository an updated work. That answer, not the local copy, is merged into
// _works and _featuredWorks. The tab pages get their lists when they are built, so a change to the
// lists or the filter is followed by a rebuild and a repeat of the tab handling.
constexpr auto communityWorksSource = "community";

Q_LOGGING_CATEGORY(communityWorksLog, "inkvale.community.works")

InkvaleOnlineStoreRepository::CommunityWorkOperation communityOperationFields(CommunityWorkOperation operation) {
    // This is the repository's struct, not the enum of the same name. One operation sets one field
    // and leaves the other two at their defaults: pin sets isPinned to true and touches neither
    // isRecommended nor status.
    InkvaleOnlineStoreRepository::CommunityWorkOperation fields;
    switch (operation) {
    case CommunityWorkOperation::feature:
        fields.isRecommended = true;
        break;
    case CommunityWorkOperation::unfeature:
        fields.isRecommended = false;
        break;
    case CommunityWorkOperation::pin:
        fields.isPinned = true;
        break;
    case CommunityWorkOperation::unpin:
        fields.isPinned = false;
        break;
    case CommunityWorkOperation::delist:
        fields.status = QStringLiteral("delisted");
        break;
    case CommunityWorkOperation::relist:
        fields.status = QStringLiteral("listed");
        break;
    }
    return fields;
}

// Keeps order and length: b' put into [a, b, c] gives [a, b', c]. A work whose key is absent is
// not added, which is how this differs from _upsertWork.
QList<OnlineStoreWorkItem> communityReplaced(const QList<OnlineStoreWorkItem> &list, const OnlineStoreWorkItem &work) {
    const QString key = CommunityWorksTab::workKey(work);
    QList<OnlineStoreWorkItem> replaced;
    for (const OnlineStoreWorkItem &entry : list) replaced << (CommunityWorksTab::workKey(entry) == key ? work : entry);
    return replaced;
}

QList<OnlineStoreWorkItem> communityWithout(const QList<OnlineStoreWorkItem> &list, const OnlineStoreWorkItem &work) {
    const QString key = CommunityWorksTab::workKey(work);
    QList<OnlineStoreWorkItem> kept;
    for (const OnlineStoreWorkItem &entry : list) {
        if (CommunityWorksTab::workKey(entry) != key) kept << entry;
    }
    return kept;
}

} // namespace

// Requires a loaded policy, since _policy is dereferenced unchecked; the callers in this file test
// isLoaded() first.
void CommunityDetailPage::_buildWorksTabs() {
    const bool canReview = _policy->permissions.canReviewSubmission;
    // One recipe serves both pages: filters is true for the works tab and false for the featured
    // one, and it also picks the object name and the empty texts.
    const auto inputs = [this, canReview](QList<OnlineStoreWorkItem> works, bool filters) {
        CommunityWorksTabInputs tab;
        tab.works = std::move(works);
        tab.canReview = canReview;
        tab.showFilters = filters;
        // Handing the stored filter to the new page keeps the selection across rebuilds.
        tab.filter = _workFilter;
        tab.objectName = filters ? QStringLiteral("community-works-tab") : QStringLiteral("community-featured-tab");
        tab.emptyTitle = appText(filters ? MessageKeys::communityWorksEmptyTitle : MessageKeys::communityFeaturedEmptyTitle);
        tab.emptyBody = appText(filters ? MessageKeys::communityWorksEmptyBody : MessageKeys::communityFeaturedEmptyBody);
        tab.onFilter = [this](int filter) { setWorkFilter(filter); };
        tab.onOpen = [this](const OnlineStoreWorkItem &work) { _openWork(work); };
        tab.onAuthor = [this](const OnlineStoreWorkItem &work) { _openAuthorProfile(work); };
        tab.onOperations = [this](const OnlineStoreWorkItem &work) {
            // The coroutine takes its own copy of the work, so the callback's reference need not
            // outlive this call.
            detachTask(this, _showWorkOperationsSheet(work), communityWorksSource);
        };
        tab.onRefresh = [this] { detachTask(this, _loadData(), communityWorksSource); };
        return tab;
    };
    auto *works = new CommunityWorksTab(inputs(_works, true));
    _worksTab = works;
    // The enum value doubles as the page index, so the order of CommunityDetailTab must match the
    // order of the tab pages.
    _setTabPage(int(CommunityDetailTab::works), works);
    auto *featured = new CommunityWorksTab(inputs(_featuredWorks, false));
    _featuredTab = featured;
    _setTabPage(int(CommunityDetailTab::featured), featured);
}

void CommunityDetailPage::setWorkFilter(int filter) {
    // Out-of-range values are pulled to the nearest end: 5 becomes 2 and -1 becomes 0. The value
    // is stored even when nothing is loaded, so the next build picks it up.
    _workFilter = std::clamp(filter, 0, 2);
    if (isLoaded() && !_error) {
        _buildWorksTabs();
        _handleTabChanged(int(_tab));
    }
}

void CommunityDetailPage::_openWork(const OnlineStoreWorkItem &work) {
    const QString key = CommunityWorksTab::workKey(work);
    // A work without a key has no detail route to open, so the reader gets a message instead.
    if (key.isEmpty()) {
        AppSnackBar::show(this, appText(MessageKeys::communityOpenReaderUnavailable));
        return;
    }
    if (AppRouter *router = AppRouter::of(this)) {
        router->pushNamed(QStringLiteral("online-work-detail"), {{QStringLiteral("storeItemId"), key}});
    }
}

void CommunityDetailPage::_openAuthorProfile(const OnlineStoreWorkItem &work) {
    if (TextRules::isBlank(work.authorId)) return;
    if (AppRouter *router = AppRouter::of(this)) {
        router->pushNamed(QStringLiteral("community-author-profile"), {{QStringLiteral("authorId"), work.authorId}});
    }
}

UiTask<> CommunityDetailPage::_showWorkOperationsSheet(OnlineStoreWorkItem work) {
    // Both tables are indexed by the operation's numeric value, so their order must follow the
    // enum's: index 4 pairs "visibilityOff" with "delist". A new operation needs an entry in each,
    // or the lookup runs past the end.
    static const char *const icons[] = {"star", "star", "pin", "pin", "visibilityOff", "publish"};
    static const char *const keys[] = {"feature", "unfeature", "pin", "unpin", "delist", "relist"};
    QList<CommunitySheetAction> rows;
    for (const CommunityWorkOperation operation : CommunityWorksTab::operationsFor(work)) {
        CommunitySheetAction row;
        // The id carries the enum value through the sheet; the chosen id is cast back to an
        // operation below.
        row.id = int(operation);
        row.icon = QString::fromLatin1(icons[int(operation)]);
        row.label = CommunityWorksTab::operationLabel(operation);
        row.destructive = operation == CommunityWorkOperation::delist;
        row.key = QStringLiteral("community-work-operation-") + QString::fromLatin1(keys[int(operation)]);
        rows << row;
    }
    CommunityActionSheetConfig config;
    config.title = work.title;
    config.maxWidth = 640;
    config.showHeader = false;
    config.heading = work.title;
    config.contentKey = QStringLiteral("community-work-operations-sheet");
    const std::optional<int> chosen = co_await showCommunityActionSheet(this, config, rows);
    // Dismissing the sheet ends here, before a reason is asked for.
    if (!chosen) co_return;
    co_await _operateCommunityWork(work, CommunityWorkOperation(*chosen));
}

UiTask<std::optional<QString>> CommunityDetailPage::_promptWorkOperationReason(CommunityWorkOperation operation) {
    const QString label = CommunityWorksTab::operationLabel(operation);
    CommunityTextPrompt prompt;
    prompt.title = appText(MessageKeys::communityReviewReasonDialogTitle);
    prompt.label = appText(MessageKeys::communityVerificationReviewNoteLabel);
    prompt.hint = label;
    prompt.confirmText = label;
    prompt.objectPrefix = QStringLiteral("community-work-reason");
    prompt.lines = 4;
    // Blank text cannot be confirmed. The answer is still trimmed and tested again below, so a
    // caller receives either a non-empty reason or nullopt: " spam " comes back as "spam".
    prompt.canConfirm = [](const QString &text) { return !TextRules::isBlank(text); };
    const std::optional<QString> answer = co_await showCommunityTextPrompt(this, prompt);
    if (!answer) co_return std::nullopt;
    const QString reason = TextRules::trim(*answer);
    if (reason.isEmpty()) co_return std::nullopt;
    co_return reason;
}

// The order matters: reason first, then the server, then the lists. Leaving at the prompt or a
// failure caught here returns before either list is touched.
UiTask<> CommunityDetailPage::_operateCommunityWork(OnlineStoreWorkItem work, CommunityWorkOperation operation) {
    const std::optional<QString> reason = co_await _promptWorkOperationReason(operation);
    if (!reason) co_return;
    OnlineStoreWorkItem updated;
    try {
        updated = co_await _inputs.storeRepository->updateCommunityWorkOperation(work, *reason, communityOperationFields(operation));
    } catch (const SocialApiException &error) {
        AppSnackBar::show(this, communityFailureText(error));
        co_return;
    } catch (const MalformedResponseError &error) {
        // Nothing is known of the work's state now: the lists stay as they were.
        qCWarning(communityWorksLog) << "work operation answer unreadable:" << error.message();
        AppSnackBar::show(this, appText(MessageKeys::communityRetryTitle));
        co_return;
    }
    // The lists are read after the waits, so the merge starts from what a reload may have stored
    // meanwhile.
    QList<OnlineStoreWorkItem> works = communityReplaced(_works, updated);
    QList<OnlineStoreWorkItem> featured = communityReplaced(_featuredWorks, updated);
    if (operation == CommunityWorkOperation::delist) {
        // A delisted work stays in the works list with its new state, in the same position, but
        // leaves the featured list.
        featured = communityWithout(featured, updated);
    } else {
        // The entry was already replaced if it was present, so this matters when the key is
        // missing: the work then goes to the front.
        works = _upsertWork(works, updated);
        // Featured membership follows isDailyPick in the server's answer, not the operation asked
        // for. Pinning a work whose answer has it false therefore also drops it from the featured
        // list.
        featured = updated.isDailyPick ? _upsertWork(featured, updated) : communityWithout(featured, updated);
    }
    // Stored before the rebuild, because _buildWorksTabs copies the lists into the new pages.
    _works = std::move(works);
    _featuredWorks = std::move(featured);
    // If a reload is running or has failed, the lists are still updated but no pages are built;
    // the confirmation appears either way.
    if (isLoaded() && !_error) {
        _buildWorksTabs();
        _handleTabChanged(int(_tab));
    }
    AppSnackBar::show(this, appText(MessageKeys::communityReviewSaved, {{QStringLiteral("status"), CommunityWorksTab::operationLabel(operation)}}));
}

// Works on a copy, so the caller's list is unchanged. The first match is overwritten in place and
// ends the search: [a, b] with b' gives [a, b'], while an unknown c gives [c, a, b].
QList<OnlineStoreWorkItem> CommunityDetailPage::_upsertWork(const QList<OnlineStoreWorkItem> &list, const OnlineStoreWorkItem &work) {
    const QString key = CommunityWorksTab::workKey(work);
    QList<OnlineStoreWorkItem> result = list;
    for (OnlineStoreWorkItem &entry : result) {
        if (CommunityWorksTab::workKey(entry) == key) {
            entry = work;
            return result;
        }
    }
    result.prepend(work);
    return result;
}

} // namespace inkvale
