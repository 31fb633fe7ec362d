/*
 * Shows the management entries an academy offers the current actor and opens the one that is
 * picked. A load fetches the academy and the policy snapshot together, communityConsoleEntries
 * turns the pair into a list of entries, and the page draws that list as titled cards of tiles.
 * Loading, error and data members are the shared state: shownEntries reads them for both drawing
 * and running, so an entry that is not on offer cannot be run. Each load takes a new generation
 * number, and an answer that belongs to an older number is dropped.
 */
#include "features/community/presentation/community_console_page.h"

#include "app/navigation/app_route_result.h"
#include "app/navigation/app_router.h"
#include "app/theme_service.h"
#include "features/community/application/community_await_both.h"
#include "features/community/data/community_repository.h"
#include "features/community/presentation/community_alliance_views.h"
#include "features/community/presentation/community_dissolve_action.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/community/presentation/community_governance_views.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// One shared string, built on first use, that every detached task of this page passes as its
// source.
const QString &communityConsoleSource() {
    static const QString source = QStringLiteral("community.console");
    return source;
}

// Ownership is accepted on either of two grounds: the actor's id equals the academy's owner id, or
// the policy gives the actor the role "owner". The second still holds when the ids differ or the
// actor's id is absent.
bool communityConsoleIsOwner(const CommunityListItem &academy, const CommunityPolicySnapshot &policy) {
    // A signed-out actor has no id, so an academy without an owner id never makes one an owner.
    const bool sameId = policy.actor.userId && !policy.actor.userId->isEmpty() && *policy.actor.userId == academy.ownerId;
    return sameId || policy.actor.communityRole == QStringLiteral("owner");
}

struct CommunityConsoleTileSpec {
    CommunityConsoleEntry entry;
    const char *icon;
};

// One row: icon, title, optional hint, chevron; the whole row is one button.
class CommunityConsoleTile final : public QPushButton {
public:
    // The button itself has no text or icon. Its content is made of child labels in a layout, so
    // the accessible name and description have to be set by hand from the title and hint.
    CommunityConsoleTile(const QString &objectName, const QString &icon, const QString &title, const QString &hint,
                         bool destructive, QWidget *parent)
        : QPushButton(parent) {
        setObjectName(objectName);
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        setAccessibleName(title);
        setAccessibleDescription(hint);
        // Focus gets the same background as hover, so the current row can also be seen when moving
        // by keyboard.
        setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"
                                     "QPushButton:hover, QPushButton:focus { background: rgba(127, 127, 127, 28); border-radius: 10px; }"));
        // The colour is looked up in the theme at each call, and the flag is captured by value, so
        // the function stays valid if the icon binding keeps it beyond this constructor.
        const auto colour = [destructive] {
            const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
            return destructive ? scheme.error : scheme.onSurface;
        };
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(14);
        auto *glyph = new QLabel(this);
        sharedBindLineIcon(glyph, icon, colour, 22);
        row->addWidget(glyph, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *titleLabel = communityGovernanceLabel(title, QStringLiteral("bodyLarge"), this, 600);
        // setStyleSheet replaces any sheet the label already had, so the weight of 600 is given
        // again beside the colour.
        if (destructive) titleLabel->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(colour().name()));
        texts->addWidget(titleLabel);
        if (!hint.isEmpty()) texts->addWidget(communityGovernanceLabel(hint, QStringLiteral("bodySmall"), this));
        // The stretch of 1 gives the texts all spare width and pushes the chevron to the far end.
        row->addLayout(texts, 1);
        auto *chevron = new QLabel(this);
        sharedBindLineIcon(chevron, QStringLiteral("chevronRight"), [] { return SharedSchemeColors::current().onSurfaceVariant; }, 18);
        row->addWidget(chevron, 0, Qt::AlignVCenter);
        // Labels let mouse events through, so a press on the icon or text reaches the button. This
        // has to run after the last label is created, since it only finds the children that exist
        // by then.
        for (QLabel *label : findChildren<QLabel *>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // The hints come from the layout because a push button's own hint is based on its text and
    // icon, which are empty here, and would leave the row too small for its labels.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
};

} // namespace

// Combines single permissions with two wider standings, owner and staff, where staff means a
// global admin or an elder. An owner with no permissions set, in an academy that is not a
// "novel_circle", gets storeOperations, verification, business, promotion and dissolve. A plain
// member with only canReviewSubmission gets reviewQueue and nothing else.
QList<CommunityConsoleEntry> communityConsoleEntries(const CommunityListItem &academy, const CommunityPolicySnapshot &policy) {
    const bool owner = communityConsoleIsOwner(academy, policy);
    const bool staff = policy.actor.isGlobalAdmin || policy.actor.isElder;
    const CommunityPermissionSet &can = policy.permissions;
    QList<CommunityConsoleEntry> entries;
    if (can.canReviewSubmission) entries << CommunityConsoleEntry::reviewQueue;
    // Owners and staff get this even without the permission, unlike the review, member and forum
    // entries, which depend on the permission alone.
    if (can.canRecommendWork || staff || owner) entries << CommunityConsoleEntry::storeOperations;
    if (can.canManageMembers) entries << CommunityConsoleEntry::manageMembers;
    if (can.canEditCommunity) entries << CommunityConsoleEntry::joinRequests;
    // The permission is not enough here: a member who has canEditCommunity but is neither owner
    // nor staff sees joinRequests without edit.
    if (can.canEditCommunity && (owner || staff)) entries << CommunityConsoleEntry::edit;
    if (owner || staff) entries << CommunityConsoleEntry::verification;
    // Staff do not get this entry, and an owner gets it only for this one kind of academy.
    if (owner && academy.kind == QLatin1String("novel_circle")) entries << CommunityConsoleEntry::publicListing;
    if (owner || staff) entries << CommunityConsoleEntry::business;
    // The programme is the owner's own; staff outside the academy have no standing in it.
    if (owner) entries << CommunityConsoleEntry::promotion;
    if (can.canManageForum) entries << CommunityConsoleEntry::forumModeration;
    if (staff) entries << CommunityConsoleEntry::verificationReview;
    if (can.canViewModerationQueue) entries << CommunityConsoleEntry::moderationQueue;
    // Never alone: dissolving is offered beside something else to manage.
    if ((owner || staff) && !entries.isEmpty()) entries << CommunityConsoleEntry::dissolve;
    return entries;
}

CommunityConsolePage::CommunityConsolePage(QString communityId, std::shared_ptr<CommunityRepository> repository, QWidget *parent)
    : QWidget(parent), _communityId(std::move(communityId)), _repository(std::move(repository)) {
    setObjectName(QStringLiteral("community-console-page"));
    // The scaffold must exist before the first load starts, because _load renders into it.
    _scaffold = communityDeskScaffold(this);
    connectRetranslate(this, [this] {
        _scaffold->setTitle(appText(MessageKeys::communityConsoleTitle));
        _render();
    });
    detachTask(this, _load(), communityConsoleSource());
}

// Runs one load from the loading state to either data or an error text, rendering at the start and
// at the end. It is used on construction and again after the public application page closes.
UiTask<> CommunityConsolePage::_load() {
    // Marks this load as the newest. If load 1 is still waiting when load 2 starts, the counter
    // becomes 2; load 1 then resumes holding 1, sees the difference and leaves without touching
    // the page.
    const quint64 load = ++_loadGeneration;
    _loading = true;
    // The old error is cleared before rendering, so a repeated load does not carry the last
    // failure into its loading state.
    _errorText.reset();
    _render();
    if (TextRules::isBlank(_communityId)) {
        // Nothing to ask for: an empty id names no academy.
        _errorText = appText(MessageKeys::communityDetailMissing);
    } else {
        try {
            // Both answers are awaited before either member is changed, so a failure of one cannot
            // leave a new academy beside an old policy.
            auto [academy, policy] = co_await communityAwaitBoth(_repository->getCommunity(_communityId),
                                                                 _repository->getCommunityPolicySnapshot(_communityId));
            // This check must come before the members are written, or a late answer would
            // overwrite newer data. Leaving here also skips loadFinished, which is left to the
            // newer load.
            if (load != _loadGeneration) co_return;
            _academy = std::move(academy);
            _policy = std::move(policy);
            // The answers are kept, but the error text makes shownEntries return nothing, so a
            // signed-out actor sees the message instead of tiles.
            if (!_policy->actor.isAuthenticated) _errorText = appText(MessageKeys::communityAuthRequired);
        } catch (const std::exception &error) {
            // A failure of an outdated load is dropped too, so it cannot replace the result of a
            // newer one.
            if (load != _loadGeneration) co_return;
            _errorText = communityFailureText(error);
        }
    }
    // Cleared before rendering, since shownEntries returns an empty list for as long as it is set.
    _loading = false;
    _render();
    // Sent after the render, so a listener finds the finished page. It follows failed loads as
    // well as successful ones.
    emit loadFinished();
}

// An earlier academy and policy may still be held during a reload or after a failed one; the
// loading and error checks keep entries based on them from being offered.
QList<CommunityConsoleEntry> CommunityConsolePage::shownEntries() const {
    if (_loading || _errorText || !_academy || !_policy) return {};
    return communityConsoleEntries(*_academy, *_policy);
}

// Rebuilds the whole content from the current members each time. Either a single state view or the
// column of cards is handed to the scaffold.
void CommunityConsolePage::_render() {
    std::optional<QString> failure;
    // Missing data without an error text counts as a missing academy. That includes the first
    // load, when this text is passed along with the loading flag.
    if (_errorText || !_academy || !_policy) failure = _errorText.value_or(appText(MessageKeys::communityDetailMissing));
    const QList<CommunityConsoleEntry> entries = shownEntries();
    // A non-null view stands in for the tiles. The code below dereferences _academy, so it depends
    // on a view being returned whenever a failure text is set.
    if (QWidget *state = communityDeskStateView({.loading = _loading,
                                                 .errorText = failure,
                                                 .errorObjectName = QStringLiteral("community-console-error"),
                                                 .empty = entries.isEmpty(),
                                                 .emptyText = appText(MessageKeys::communityConsoleEmpty),
                                                 .emptyObjectName = QStringLiteral("community-console-empty")})) {
        _scaffold->setContent(state);
        return;
    }
    const bool isPublic = _academy->isPublic;
    struct Section {
        QString title;
        QList<CommunityConsoleEntry> members;
    };
    // This table sets the order on screen, which differs from the order of the entry list:
    // forumModeration is drawn after promotion because its section is. An entry that appears in no
    // section is never drawn, even when it is permitted.
    const QList<Section> sections{
        {appText(MessageKeys::communityConsoleContentGroup), {CommunityConsoleEntry::reviewQueue, CommunityConsoleEntry::storeOperations}},
        {appText(MessageKeys::communityConsoleMembersGroup), {CommunityConsoleEntry::manageMembers, CommunityConsoleEntry::joinRequests}},
        {appText(MessageKeys::communityConsoleSettingsGroup),
         {CommunityConsoleEntry::edit, CommunityConsoleEntry::verification, CommunityConsoleEntry::publicListing}},
        {appText(MessageKeys::communityConsoleBusinessGroup), {CommunityConsoleEntry::business}},
        {appText(MessageKeys::communityConsolePromotionGroup), {CommunityConsoleEntry::promotion}},
        {appText(MessageKeys::communityConsoleForumGroup), {CommunityConsoleEntry::forumModeration}},
        {appText(MessageKeys::communityConsolePlatformGroup),
         {CommunityConsoleEntry::verificationReview, CommunityConsoleEntry::moderationQueue}},
        {appText(MessageKeys::communityDangerGroup), {CommunityConsoleEntry::dissolve}},
    };
    // Builds the tile for one entry. The switch has no default, so an entry without a case would
    // get an empty name, icon and title. A hint left empty gives a tile with one line of text.
    const auto tileOf = [&](CommunityConsoleEntry entry, QWidget *parent) -> QWidget * {
        QString name, icon, title, hint;
        bool destructive = false;
        switch (entry) {
        case CommunityConsoleEntry::reviewQueue:
            name = QStringLiteral("review-queue"), icon = QStringLiteral("rule"), title = appText(MessageKeys::communityActionReview);
            break;
        case CommunityConsoleEntry::storeOperations:
            name = QStringLiteral("store-operations"), icon = QStringLiteral("shelf");
            title = appText(MessageKeys::communityConsoleStoreOps), hint = appText(MessageKeys::communityConsoleStoreOpsHint);
            break;
        case CommunityConsoleEntry::manageMembers:
            name = QStringLiteral("manage-members"), icon = QStringLiteral("group");
            title = appText(MessageKeys::communityConsoleManageMembers), hint = appText(MessageKeys::communityConsoleMembersHint);
            break;
        case CommunityConsoleEntry::joinRequests:
            name = QStringLiteral("join-requests"), icon = QStringLiteral("personAdd");
            title = appText(MessageKeys::communityConsoleJoinRequests), hint = appText(MessageKeys::communityConsoleJoinRequestsHint);
            break;
        case CommunityConsoleEntry::edit:
            name = QStringLiteral("edit"), icon = QStringLiteral("settings"), title = appText(MessageKeys::communityActionEdit);
            break;
        case CommunityConsoleEntry::verification:
            name = QStringLiteral("verification"), icon = QStringLiteral("verified");
            title = appText(MessageKeys::communityActionVerification);
            break;
        case CommunityConsoleEntry::publicListing:
            name = QStringLiteral("public-listing"), icon = QStringLiteral("globe");
            // Only the wording depends on isPublic; a click opens the same route in both cases.
            title = isPublic ? appText(MessageKeys::communityConsolePublicListing)
                             : appText(MessageKeys::communityConsolePublicApply);
            hint = isPublic ? appText(MessageKeys::communityConsolePublicListingHint)
                            : appText(MessageKeys::communityConsolePublicApplyHint);
            break;
        case CommunityConsoleEntry::business:
            name = QStringLiteral("business"), icon = QStringLiteral("trendingUp");
            title = appText(MessageKeys::communityConsoleCooperation);
            hint = appText(MessageKeys::communityConsoleCooperationHint);
            break;
        case CommunityConsoleEntry::forumModeration:
            name = QStringLiteral("forum-moderation"), icon = QStringLiteral("forum");
            title = appText(MessageKeys::communityConsoleManageForum), hint = appText(MessageKeys::communityConsoleForumModerationHint);
            break;
        case CommunityConsoleEntry::promotion:
            name = QStringLiteral("promotion"), icon = QStringLiteral("star");
            title = appText(MessageKeys::communityConsolePromotionEntry), hint = appText(MessageKeys::communityConsolePromotionHint);
            break;
        case CommunityConsoleEntry::verificationReview:
            name = QStringLiteral("verification-review"), icon = QStringLiteral("verifiedBadge");
            title = appText(MessageKeys::communityActionVerificationReview);
            break;
        case CommunityConsoleEntry::moderationQueue:
            name = QStringLiteral("moderation-queue"), icon = QStringLiteral("warning");
            title = appText(MessageKeys::communityConsoleModerationQueue), hint = appText(MessageKeys::communityConsoleModerationQueueHint);
            break;
        case CommunityConsoleEntry::dissolve:
            name = QStringLiteral("dissolve"), icon = QStringLiteral("delete"), destructive = true;
            title = appText(MessageKeys::communityActionDissolve), hint = appText(MessageKeys::communityDissolveConsoleHint);
            break;
        }
        auto *tile = new CommunityConsoleTile(QStringLiteral("community-console-") + name, icon, title, hint, destructive, parent);
        // The entry is captured by value, and the click goes through runEntry, which checks again
        // that it is still on offer.
        connect(tile, &QPushButton::clicked, this, [this, entry] { runEntry(entry); });
        return tile;
    };
    QVBoxLayout *column = nullptr;
    QWidget *content = communityDeskContent(&column, 8);
    for (const Section &section : sections) {
        QList<CommunityConsoleEntry> shown;
        for (CommunityConsoleEntry entry : section.members) {
            if (entries.contains(entry)) shown << entry;
        }
        // A section with nothing to show is left out completely, so no heading stands over an
        // empty card.
        if (shown.isEmpty()) continue;
        column->addWidget(communityGovernanceLabel(section.title, QStringLiteral("titleMedium"), content, 700));
        QVBoxLayout *tiles = nullptr;
        QFrame *card = communityGovernanceCard(content, &tiles, 4);
        tiles->setSpacing(0);
        for (CommunityConsoleEntry entry : shown) tiles->addWidget(tileOf(entry, card));
        column->addWidget(card);
        column->addSpacing(8);
    }
    // Takes up the height left over, so the cards stay together at the top.
    column->addStretch(1);
    _scaffold->setContent(content);
}

// Opens the page or starts the task behind an entry. Most entries only push a route; those that
// act on what comes back run as detached tasks.
void CommunityConsolePage::runEntry(CommunityConsoleEntry entry) {
    // A call during a load, after a failure or for an entry the actor does not have does nothing.
    if (!shownEntries().contains(entry)) return;
    const QHash<QString, QString> id{{QStringLiteral("id"), _communityId}};
    switch (entry) {
    case CommunityConsoleEntry::reviewQueue:
        // This route names its path parameter "communityId", so the shared id map does not fit.
        communityPushNamed(this, QStringLiteral("social-review-community"), {{QStringLiteral("communityId"), _communityId}});
        break;
    case CommunityConsoleEntry::storeOperations:
        communityPushNamed(this, QStringLiteral("community-console-store-operations"), id);
        break;
    case CommunityConsoleEntry::manageMembers:
        // Members are managed on the detail page, opened at its members tab through the query.
        communityPushNamed(this, QStringLiteral("community-detail"), id, {{QStringLiteral("tab"), QStringLiteral("members")}});
        break;
    case CommunityConsoleEntry::joinRequests:
        detachTask(this, _openJoinRequests(), communityConsoleSource());
        break;
    case CommunityConsoleEntry::edit:
        // Here the id travels as a query parameter and the path has none.
        communityPushNamed(this, QStringLiteral("community-add-edit"), {}, {{QStringLiteral("id"), _communityId}});
        break;
    case CommunityConsoleEntry::verification:
        communityPushNamed(this, QStringLiteral("community-verification"), id);
        break;
    case CommunityConsoleEntry::publicListing:
        detachTask(this, _openPublicApplication(), communityConsoleSource());
        break;
    case CommunityConsoleEntry::business:
        communityPushNamed(this, QStringLiteral("community-cooperation-console"), id);
        break;
    case CommunityConsoleEntry::promotion:
        // No id is passed, so this route is the same for every academy.
        communityPushNamed(this, QStringLiteral("academy-master"));
        break;
    case CommunityConsoleEntry::forumModeration:
        communityPushNamed(this, QStringLiteral("community-console-forum-moderation"), id);
        break;
    case CommunityConsoleEntry::verificationReview:
        communityPushNamed(this, QStringLiteral("community-verification-review"));
        break;
    case CommunityConsoleEntry::moderationQueue:
        communityPushNamed(this, QStringLiteral("community-console-moderation"), id);
        break;
    case CommunityConsoleEntry::dissolve:
        detachTask(this, _dissolve(), communityConsoleSource());
        break;
    }
}

// Opens the join requests and waits for that page's result. Without a router it ends quietly.
UiTask<> CommunityConsolePage::_openJoinRequests() {
    AppRouter *router = AppRouter::of(this);
    if (!router) co_return;
    const QString route = QStringLiteral("community-console-join-requests");
    // Route and parameters are named locals, which live in the coroutine's frame and so last
    // through the wait.
    QHash<QString, QString> parameters;
    parameters.insert(QStringLiteral("id"), _communityId);
    const std::optional<QVariant> changed = co_await AppRouteResult::pushNamed(router, route, parameters);
    // A true result redraws from the answers already held, without asking the repository again; no
    // result or a false one leaves the page as it is.
    if (changed && changed->toBool()) _render();
}

UiTask<> CommunityConsolePage::_openPublicApplication() {
    AppRouter *router = AppRouter::of(this);
    if (!router) co_return;
    const QString route = QStringLiteral("community-console-public-application");
    QHash<QString, QString> parameters;
    parameters.insert(QStringLiteral("id"), _communityId);
    co_await AppRouteResult::pushNamed(router, route, parameters);
    // Reloads whatever the page returned, because the wording of the public listing tile depends
    // on isPublic, which has to be fetched again to change.
    co_await _load();
}

// Leaves the confirmation and the dissolving to the shared action. Only a true answer moves on to
// the community home, since this page's academy is then gone; otherwise the page stays as it was.
UiTask<> CommunityConsolePage::_dissolve() {
    if (!_academy) co_return;
    const bool dissolved = co_await confirmAndDissolveCommunity(this, *_academy, _repository);
    if (!dissolved) co_return;
    if (AppRouter *router = AppRouter::of(this)) router->goNamed(QStringLiteral("community-home"));
}

} // namespace inkvale
