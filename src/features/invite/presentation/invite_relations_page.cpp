/*
 * Shows a signed-in user's invite relations as a paged, filterable list of cards. _buildBody draws
 * the whole page from the current state (session, items, filter, loading flags, error), so state
 * is changed first and the body built after. _loadFirstPage replaces the list and starts a new
 * generation, while _loadMore appends within the current one; each drops its answer if the
 * generation has moved on during the wait. Adding a page normally touches just the card column and
 * the footer, which _buildBody leaves in _cards and _footer. Filtering works on the items already
 * loaded and sends no request.
 */
#include "features/invite/presentation/invite_relations_page.h"

#include "app/navigation/app_router.h"
#include "app/platform/ui_task.h"
#include "app/theme_service.h"
#include "features/invite/data/invite_repository.h"
#include "features/invite/domain/invite_session.h"
#include "features/invite/presentation/invite_page_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_person_cards.h"
#include "shared/presentation/shared_progress_ring.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Made anew at each call, so a text follows the language current at that moment.
AppLocalizations relationsTexts() { return AppLocalizations(LocalizationRuntime::current()); }

const AppColorScheme &relationsScheme() { return ThemeService::instance()->theme().scheme; }

} // namespace

InviteRelationsPage::InviteRelationsPage(std::shared_ptr<InviteRepository> repository,
                                         std::shared_ptr<InviteSession> session, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _session(std::move(session)) {
    setObjectName(QStringLiteral("invite-relations-page"));
    // The scaffold comes first: the handlers connected below, and the load at the end, all reach
    // through _scaffold.
    _buildScaffold();
    _session->addListener(this, [this] { _buildBody(); });
    connectRetranslate(this, [this] {
        _scaffold->setTitle(relationsTexts().inviteRelationsTitle());
        _buildBody();
    });
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _buildBody(); });
    // Both ways through the load call _buildBody, so this also gives the page its first content,
    // with or without a token.
    detachTask(this, _loadFirstPage(), QStringLiteral("invite"));
}

void InviteRelationsPage::_buildScaffold() {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scaffold = new SharedFeatureScaffold(720, this);
    layout->addWidget(_scaffold);
    // Pulling the list down has no counterpart here: the bar's refresh button and F5 load it again.
    auto *refresh = _scaffold->addAction(QStringLiteral("invite-relations-refresh"), QStringLiteral("restart"),
                                         [this] { detachTask(this, _loadFirstPage(), QStringLiteral("invite")); });
    connectRetranslate(refresh, [refresh] { SharedFeatureScaffold::setActionLabel(refresh, appText(QStringLiteral("retry"))); });
    auto *f5 = new QShortcut(QKeySequence::Refresh, this);
    // A window-wide shortcut can fire while this page is hidden behind another in the same window,
    // hence the visibility test in the handler.
    f5->setContext(Qt::WindowShortcut);
    connect(f5, &QShortcut::activated, this, [this] {
        if (isVisible()) detachTask(this, _loadFirstPage(), QStringLiteral("invite"));
    });
    connect(_scaffold->scrollArea()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _handleScroll(); });
}

// Rebuilds the body from the loaded items. Choosing the filter already in force returns early and
// keeps the present widgets.
void InviteRelationsPage::setFilter(const QString &filter) {
    if (_filter == filter) return;
    _filter = filter;
    _buildBody();
}

// The relation's own status is tested first, so an effective relation shows the check mark
// whatever the account status says. For the others the account status picks the text, and a value
// not known here falls through to the unknown text with the clock.
InviteRelationsPage::Badge InviteRelationsPage::_badgeOf(const InviteRelationItem &item) {
    const AppLocalizations t = relationsTexts();
    if (item.status == QLatin1String("effective")) return {t.inviteRelationsStatusEffective(), QStringLiteral("checkCircle")};
    if (item.inviteeAccountStatus == QLatin1String("pending")) {
        return {t.inviteRelationsStatusAwaitingEmail(), QStringLiteral("clock")};
    }
    if (item.inviteeAccountStatus == QLatin1String("active")) return {t.inviteRelationsStatusSettling(), QStringLiteral("clock")};
    return {t.inviteRelationsStatusUnknown(), QStringLiteral("clock")};
}

// One or two lines: the community line, for community invites alone, then the date. A missing or
// blank community title gives the general wording, so no empty name is shown.
QString InviteRelationsPage::_relationDescription(const InviteRelationItem &item) {
    QStringList lines;
    if (item.isCommunityInvite()) {
        const QString title = TextRules::trim(item.targetTitle.value_or(QString()));
        if (!title.isEmpty()) {
            lines << relationsTexts().inviteRelationsFromCommunity(title);
        } else {
            lines << relationsTexts().inviteRelationsFromCommunityInvite();
        }
    }
    // The date as the server wrote it, in no other time zone.
    const QDate date = item.createdAt.date();
    // Month and day are padded to two digits: month 3 and day 7 come out as 03 and 07.
    lines << QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month(), 2, 10, QLatin1Char('0')).arg(date.day(), 2, 10,
                                                                                                     QLatin1Char('0'));
    return lines.join(QLatin1Char('\n'));
}

bool InviteRelationsPage::_keeps(const QString &filter, const InviteRelationItem &item) {
    if (filter == QLatin1String("effective")) return item.status == QLatin1String("effective");
    // Pending means everything that is not effective, so relations with an unknown status are
    // found here too. Together the two filters cover each item exactly once.
    if (filter == QLatin1String("pending")) return item.status != QLatin1String("effective");
    return true;
}

// The token is read afresh for each page. A missing one ends as an exception, which both loaders
// catch and treat like a failed request.
UiTask<InviteRelationsPageData> InviteRelationsPage::_fetchPage(int page) {
    const QString token = _session->accessToken().value_or(QString());
    if (token.isEmpty()) throw AppException(QStringLiteral("bad_state"), QStringLiteral("Missing access token."));
    // This copy lives in the coroutine's frame and keeps the repository alive until the answer
    // arrives.
    const std::shared_ptr<InviteRepository> repository = _repository;
    co_return co_await repository->fetchInviteRelations(token, page);
}

UiTask<> InviteRelationsPage::_loadFirstPage() {
    if (_session->accessToken().value_or(QString()).isEmpty()) {
        // Without a token the list is emptied. Invalidating the generation makes a request still
        // under way count as outdated, so its answer cannot fill the list again.
        _generation.invalidate();
        _items.clear();
        _loading = false;
        _loadingMore = false;
        _error.reset();
        _buildBody();
        co_return;
    }
    // A new generation outdates every load begun earlier, first page or further page, so of two
    // quick refreshes the later one alone may change the list.
    const quint64 generation = _generation.next();
    _loading = true;
    _loadingMore = false;
    _page = 1;
    _hasMore = true;
    _error.reset();
    // Drawn before the wait: an empty list shows the spinner, while a list with items stays on
    // screen during a refresh.
    _buildBody();
    std::optional<InviteRelationsPageData> answer;
    // Any exception leaves the answer empty, and the code after the generation test turns that
    // into the error text.
    try {
        answer = co_await _fetchPage(1);
    } catch (...) {
    }
    // An outdated load leaves without touching anything, the loading flag included, because that
    // flag now belongs to the newer load.
    if (!_generation.isCurrent(generation)) co_return;
    if (answer) {
        _items = answer->items;
        _page = 2;
        // With 20 per page and a total of 45, page 1 gives 20 < 45, so there is more; page 3 gives
        // 60 < 45, which is false, and the list ends.
        _hasMore = answer->page * answer->pageSize < answer->total;
    } else {
        _error = relationsTexts().inviteLoadError();
    }
    // Cleared before the rebuild, since _buildBody tests this flag ahead of the error and would
    // otherwise show the spinner for an empty list.
    _loading = false;
    _buildBody();
}

UiTask<> InviteRelationsPage::_loadMore() {
    // Scrolling near the end calls this again and again; these tests let one further page run at a
    // time, and none during a first load or past the end.
    if (_loading || _loadingMore || !_hasMore) co_return;
    // Takes the current generation without starting a new one: a further page extends the list and
    // must not outdate it.
    const quint64 generation = _generation.current();
    _loadingMore = true;
    _error.reset();
    _updateFooter();
    std::optional<InviteRelationsPageData> answer;
    try {
        answer = co_await _fetchPage(_page);
    } catch (...) {
    }
    // A refresh came meanwhile: this page belongs to the old list, and the refresh has
    // already cleared the flag (a newer further page may be running under it now).
    if (!_generation.isCurrent(generation)) co_return;
    _loadingMore = false;
    // After a failure the cards stay and _page is unchanged, so the footer's button asks for the
    // same page again.
    if (!answer) {
        _error = relationsTexts().inviteLoadError();
        _updateFooter();
        co_return;
    }
    // Worked out before the append, because it asks what the screen shows now. If no item passed
    // the filter, the no-match tile stands where the cards would go, and the body has to be
    // rebuilt.
    const bool keptBefore = std::any_of(_items.cbegin(), _items.cend(),
                                        [this](const InviteRelationItem &item) { return _keeps(_filter, item); });
    _items.append(answer->items);
    _page += 1;
    _hasMore = answer->page * answer->pageSize < answer->total;
    if (!keptBefore || !_cards) {
        _buildBody();
        co_return;
    }
    // Adding just the new cards leaves the existing ones in place. With the effective filter on, a
    // page of 20 with 3 effective relations adds 3 cards, though all 20 are kept in _items.
    for (const InviteRelationItem &item : answer->items) {
        if (_keeps(_filter, item)) _cards->addWidget(_buildCard(item));
    }
    _updateFooter();
}

void InviteRelationsPage::_handleScroll() {
    QScrollBar *bar = _scaffold->scrollArea()->verticalScrollBar();
    // The load starts before the very end is reached: if loadMoreDistance were 200 and the bar's
    // maximum 1000, it would start from 800 on.
    if (bar->value() >= bar->maximum() - loadMoreDistance) detachTask(this, _loadMore(), QStringLiteral("invite"));
}

void InviteRelationsPage::_push(const QString &route, const QHash<QString, QString> &parameters,
                                const QList<std::pair<QString, QString>> &query) {
    if (AppRouter *router = AppRouter::of(this)) router->pushNamed(route, parameters, query);
}

QWidget *InviteRelationsPage::_buildCard(const InviteRelationItem &item) {
    const Badge badge = _badgeOf(item);
    // The click handler keeps its own copy of the id, since the item is a reference into a list
    // that a refresh may replace while the card still exists.
    const QString inviteeId = item.inviteeUserId;
    const QString avatar = TextRules::trim(item.inviteeAvatarUrl.value_or(QString()));
    auto *card = new SharedAuthorProfileCard(
        item.inviteeDisplayName(), avatar.isEmpty() ? std::nullopt : std::optional<QString>(avatar),
        _relationDescription(item), badge.text, sharedLineIcon(badge.icon, relationsScheme().primary, 15), [this, inviteeId] {
            _push(QStringLiteral("community-author-profile"), {{QStringLiteral("authorId"), inviteeId}},
                  {{QStringLiteral("returnTo"), QStringLiteral("/invite")}});
        });
    card->setObjectName(QStringLiteral("invite-relation-") + item.id);
    return card;
}

// Refills the footer in place: hidden at the end of the list, a spinner while a page loads,
// otherwise the button. Without a footer, as in the guest, spinner and error views, it does
// nothing.
void InviteRelationsPage::_updateFooter() {
    if (!_footer) return;
    auto *layout = static_cast<QVBoxLayout *>(_footer->layout());
    while (QLayoutItem *old = layout->takeAt(0)) {
        if (QWidget *widget = old->widget()) {
            // The widget may be the very button whose click led here, so it is deleted later, from
            // the event loop; hiding it keeps it from showing until then. The layout item itself
            // belongs to the caller after takeAt and is deleted at once.
            widget->hide();
            widget->deleteLater();
        }
        delete old;
    }
    _footer->setVisible(_hasMore);
    if (!_hasMore) return;
    layout->addSpacing(16);
    if (_loadingMore) {
        auto *spinner = new SharedProgressRing(24);
        spinner->setObjectName(QStringLiteral("invite-relations-more-spinner"));
        layout->addWidget(spinner, 0, Qt::AlignHCenter);
    } else {
        auto *more = inviteButton(relationsTexts().inviteRelationsLoadMore(), QStringLiteral("tonal"),
                                     QStringLiteral("invite-relations-load-more"));
        connect(more, &QPushButton::clicked, this, [this] { detachTask(this, _loadMore(), QStringLiteral("invite")); });
        layout->addWidget(more, 0, Qt::AlignHCenter);
    }
}

void InviteRelationsPage::_buildBody() {
    const AppLocalizations t = relationsTexts();
    const bool signedIn = _session->isAuthenticated();
    if (QWidget *refresh = _scaffold->findChild<QToolButton *>(QStringLiteral("invite-relations-refresh"))) {
        refresh->setVisible(signedIn);
    }
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("invite-relations-body"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Forgotten before building, so that a view without a list leaves both null and later updates
    // don't reach into the old body.
    _cards.clear();
    _footer.clear();

    bool listShown = false;
    if (!signedIn) {
        auto *signIn = inviteButton(t.userGoToLogin(), QStringLiteral("filled"), QStringLiteral("invite-relations-sign-in"),
                                       QStringLiteral("login"));
        connect(signIn, &QPushButton::clicked, this,
                [this] { _push(QStringLiteral("user-login"), {}, {{QStringLiteral("from"), QStringLiteral("/invite")}}); });
        auto *card = new SharedFeatureSectionCard(
            t.inviteRelationsTitle(), nullptr,
            {invitePlainLabel(t.inviteGuestLoginHint(), "bodySmall", QStringLiteral("invite-relations-guest-hint")),
             inviteLeading(signIn)});
        card->setObjectName(QStringLiteral("invite-relations-guest-card"));
        column->addWidget(card);
    } else if (_loading && _items.isEmpty()) {
        auto *spinner = new SharedProgressRing(32);
        spinner->setObjectName(QStringLiteral("invite-relations-spinner"));
        column->addSpacing(48);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (_error && _items.isEmpty()) {
        auto *error = invitePlainLabel(*_error, "bodyMedium", QStringLiteral("invite-relations-error"));
        error->setStyleSheet(QStringLiteral("color: %1;").arg(relationsScheme().error.name()));
        auto *retry = inviteButton(t.inviteRetry(), QStringLiteral("filled"), QStringLiteral("invite-relations-retry"),
                                      QStringLiteral("restart"));
        connect(retry, &QPushButton::clicked, this, [this] { detachTask(this, _loadFirstPage(), QStringLiteral("invite")); });
        auto *card = new SharedFeatureSectionCard(t.inviteRelationsTitle(), nullptr, {error, inviteLeading(retry)});
        card->setObjectName(QStringLiteral("invite-relations-error-card"));
        column->addWidget(card);
    } else if (_items.isEmpty()) {
        listShown = true;
        auto *tile = new SharedFeatureActionTile(inviteLineIcon(QStringLiteral("people")), t.inviteRelationsEmpty(),
                                                 t.inviteRelationsEmptyHint(),
                                                 nullptr, {});
        tile->setObjectName(QStringLiteral("invite-relations-empty"));
        auto *card = new SharedFeatureSectionCard(t.inviteRelationsTitle(), nullptr, {tile});
        card->setObjectName(QStringLiteral("invite-relations-empty-card"));
        column->addWidget(card);
    } else {
        listShown = true;
        auto *segments = new QWidget;
        segments->setObjectName(QStringLiteral("invite-relations-filter"));
        auto *segmentRow = new QHBoxLayout(segments);
        segmentRow->setContentsMargins(0, 0, 0, 0);
        segmentRow->setSpacing(0);
        auto *group = new QButtonGroup(segments);
        group->setExclusive(true);
        const QList<std::pair<QString, QString>> choices = {
            {QStringLiteral("all"), t.inviteRelationsFilterAll()},
            {QStringLiteral("effective"), t.inviteRelationsFilterEffective()},
            {QStringLiteral("pending"), t.inviteRelationsFilterPending()},
        };
        for (const auto &[value, label] : choices) {
            auto *segment = inviteButton(label, QStringLiteral("outlined"),
                                            QStringLiteral("invite-relations-filter-") + value);
            segment->setCheckable(true);
            segment->setChecked(_filter == value);
            group->addButton(segment);
            // The handler outlives the local list of choices, so it captures a copy of the value.
            const QString chosen = value;
            connect(segment, &QPushButton::clicked, this, [this, chosen] { setFilter(chosen); });
            segmentRow->addWidget(segment, 1);
        }
        column->addWidget(segments);
        column->addSpacing(12);

        // These pointers lead into _items and are good only within this call, as long as the list
        // isn't changed.
        QList<const InviteRelationItem *> kept;
        for (const InviteRelationItem &item : _items) {
            if (_keeps(_filter, item)) kept << &item;
        }
        if (kept.isEmpty()) {
            auto *tile = new SharedFeatureActionTile(inviteLineIcon(QStringLiteral("filterOff")),
                                                     t.inviteRelationsNoMatch(), t.inviteRelationsNoMatchHint(),
                                                     nullptr, {});
            tile->setObjectName(QStringLiteral("invite-relations-no-match"));
            column->addWidget(tile);
        } else {
            auto *list = new QWidget;
            list->setObjectName(QStringLiteral("invite-relations-list"));
            auto *cards = new QVBoxLayout(list);
            cards->setContentsMargins(0, 0, 0, 0);
            cards->setSpacing(10);
            for (const InviteRelationItem *item : kept) cards->addWidget(_buildCard(*item));
            _cards = cards;
            column->addWidget(list);
        }
    }
    // The footer also stands under the no-match tile, so further pages can still be loaded when
    // none of the present items passes the filter.
    if (listShown) {
        auto *footer = new QWidget;
        footer->setObjectName(QStringLiteral("invite-relations-footer"));
        auto *footerColumn = new QVBoxLayout(footer);
        footerColumn->setContentsMargins(0, 0, 0, 0);
        footerColumn->setSpacing(0);
        // Set before _updateFooter, which finds the footer and its layout through this member.
        _footer = footer;
        column->addWidget(footer);
        _updateFooter();
    }
    _scaffold->setContent(body);
}

} // namespace inkvale
