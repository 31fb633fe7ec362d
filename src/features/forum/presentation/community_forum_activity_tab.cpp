/*
 * Shows the forum of one community as a tab: loads its first forum with articles and pinned
 * entries, draws them as cards and runs the actions of their menus. The members _loading, _error,
 * _forum, _articles and _pinned are the whole state; view() picks one of five views from them and
 * _render builds the content anew, so a change to them shows only after _render. Creating,
 * pinning, hiding and deleting load again after success, while an edit replaces the entry in
 * memory. Loads can overlap, and a number taken at the start lets only the newest one store its
 * result.
 */
#include "features/forum/presentation/community_forum_activity_tab.h"

#include "app/navigation/app_route_result.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_clock.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/community/presentation/community_avatar.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/forum/data/forum_repository.h"
#include "features/forum/presentation/forum_article_detail_page.h"
#include "features/forum/presentation/forum_article_editor_sheet.h"
#include "features/social_core/domain/social_api_exception.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_app_button.h"
#include "shared/presentation/shared_choice_chip.h"
#include "shared/presentation/shared_ink_box.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_pressable_accessible.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

constexpr QLatin1StringView forumTabSource{"community-forum"};

// Gives a function instead of a colour, so the scheme is read at the time of the call and not when
// the widget is built.
std::function<QColor()> forumTabMuted() {
    return [] { return SharedSchemeColors::current().onSurfaceVariant; };
}
std::function<QColor()> forumTabInk() {
    return [] { return SharedSchemeColors::current().onSurface; };
}
std::function<QColor()> forumTabPrimary() {
    return [] { return SharedSchemeColors::current().primary; };
}

// The label starts with an invalid colour because its real one comes from the source set right
// after.
SharedText *forumTabText(const QString &text, SharedTextRole role, int weight, std::function<QColor()> color, int lines,
                         QWidget *parent) {
    auto *label = new SharedText(text, sharedTextFont(role, weight), QColor(), lines, parent);
    label->setColorSource(std::move(color));
    return label;
}

// A small rounded label with an icon, highlighted or plain.
QWidget *forumBadge(const QString &icon, const QString &text, bool highlighted, const QString &name, QWidget *parent) {
    auto *badge = new SharedRoundedBox(parent);
    badge->setObjectName(name);
    // Run once by hand, since the signal comes only with a later change. The badge is also the
    // context of the connection, which therefore ends with it; otherwise a theme change after a
    // rebuild would reach a deleted badge.
    const auto restyle = [badge, highlighted] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        badge->setLook(highlighted ? colors.primaryContainer : colors.surfaceContainerHighest, Qt::transparent, 999);
    };
    restyle();
    QObject::connect(ThemeService::instance(), &ThemeService::changed, badge, restyle);
    auto *row = new QHBoxLayout(badge);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(4);
    const std::function<QColor()> ink = highlighted ? std::function<QColor()>([] { return SharedSchemeColors::current().onPrimaryContainer; })
                                                    : forumTabMuted();
    auto *glyph = new QLabel(badge);
    sharedBindLineIcon(glyph, icon, ink, 13);
    glyph->setFixedSize(13, 13);
    row->addWidget(glyph);
    row->addWidget(forumTabText(text, SharedTextRole::labelSmall, 600, ink, 1, badge));
    badge->setAccessibleName(text);
    return badge;
}

QWidget *forumMetric(const QString &icon, qint64 count, const QString &name, QWidget *parent) {
    auto *metric = new QWidget(parent);
    metric->setObjectName(name);
    auto *row = new QHBoxLayout(metric);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *glyph = new QLabel(metric);
    sharedBindLineIcon(glyph, icon, forumTabMuted(), 15);
    glyph->setFixedSize(15, 15);
    row->addWidget(glyph);
    row->addWidget(forumTabText(QString::number(count), SharedTextRole::labelMedium, 500, forumTabMuted(), 1, metric));
    return metric;
}

// Absent means that no badge is due: an approved article is the normal case, and the card leaves
// the status out for it.
std::optional<QString> forumStatusLabel(ForumArticleStatus status) {
    switch (status) {
    case ForumArticleStatus::approved: return std::nullopt;
    case ForumArticleStatus::submitted: return appText(MessageKeys::communityReviewStatusSubmitted);
    case ForumArticleStatus::hidden: return appText(MessageKeys::communityForumBadgeHidden);
    case ForumArticleStatus::rejected: return appText(MessageKeys::communityReviewStatusRejected);
    case ForumArticleStatus::archived: return appText(MessageKeys::communityForumBadgeArchived);
    }
    return std::nullopt;
}

// The fallback text serves an article without an author or with a blank nickname. An author sent
// without a nickname already carries "Unknown" from fromJson and shows that.
QString forumAuthorName(const ForumArticleItem &article) {
    if (!article.user || TextRules::isBlank(article.user->nickname)) return appText(MessageKeys::authorFallback);
    return article.user->nickname;
}

} // namespace

// A null clock is replaced by the system one, so _nowMs can use it unchecked; a null repository is
// allowed and leads to the unavailable view. The column must exist before _render, which puts the
// content into it. The rebuilt signal of this first _render reaches nobody, as nothing can be
// connected yet.
CommunityForumActivityTab::CommunityForumActivityTab(QString communityId, QString communityName, CommunityPermissionSet permissions,
                                                     std::shared_ptr<ForumRepository> repository, std::shared_ptr<AppClock> clock,
                                                     QWidget *parent)
    : QWidget(parent), _communityId(std::move(communityId)), _communityName(std::move(communityName)), _permissions(permissions),
      _repository(std::move(repository)), _clock(clock ? std::move(clock) : AppClock::system()) {
    setObjectName(QStringLiteral("community-forum-activity-tab"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(16, 12, 16, 24);
    _column->setSpacing(0);
    _render();
    detachTask(this, _loadData(), forumTabSource);
}

// Either right is enough. The answer also decides what _loadData asks for, not just which menu
// entries appear.
bool CommunityForumActivityTab::_canManageForum() const { return _permissions.canManageForum || _permissions.canModerate; }

// True for the author and for a manager, so a manager may edit what others wrote. Without a
// repository or a signed-in user the ownership test fails and only the manager's right counts.
bool CommunityForumActivityTab::_canEditArticle(const ForumArticleItem &article) const {
    return (_repository && article.isOwnedBy(_repository->currentUserId())) || _canManageForum();
}

// Works on what is loaded and leaves _articles untouched, so switching back to recommended
// restores the order of the server. Following may come out empty while view() still says list,
// since that looks at the unfiltered articles; the filter row then stays and another filter can be
// chosen.
QList<ForumArticleItem> CommunityForumActivityTab::_visibleArticles() const {
    switch (_filter) {
    case ForumFeedFilter::recommended: return _articles;
    case ForumFeedFilter::latest: {
        QList<ForumArticleItem> sorted = _articles;
        // Stable, so articles with the same time keep the order of the server: 10:00, 12:00 (a),
        // 12:00 (b) becomes a, b, 10:00.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const ForumArticleItem &a, const ForumArticleItem &b) { return a.createdAt > b.createdAt; });
        return sorted;
    }
    case ForumFeedFilter::following: {
        QList<ForumArticleItem> followed;
        for (const ForumArticleItem &article : _articles) {
            if (article.authorIsFollowed) followed << article;
        }
        return followed;
    }
    }
    return _articles;
}

// The order of the tests matters. Loading comes first because a reload keeps the old articles in
// the members, and the error comes before the forum because a failed first load has no forum
// either and would otherwise read as unavailable. Empty needs both lists to be empty: a single
// pinned entry is enough for the list.
ForumTabView CommunityForumActivityTab::view() const {
    if (_loading) return ForumTabView::loading;
    if (_error) return ForumTabView::error;
    if (!_forum) return ForumTabView::unavailable;
    if (_articles.isEmpty() && _pinned.isEmpty()) return ForumTabView::empty;
    return ForumTabView::list;
}

// Needs no request, as the filter applies to the articles already loaded. Choosing the current
// filter again returns early and spares the rebuild.
void CommunityForumActivityTab::setFilter(ForumFeedFilter filter) {
    if (filter == _filter) return;
    _filter = filter;
    _render();
}

qint64 CommunityForumActivityTab::_nowMs() const { return _clock->nowMs(); }

// Whole units, rounded down: 59 seconds is "just now", 150000 ms is 2 minutes, 90 minutes is 1
// hour. From 24 hours on, the local month and day are shown without a year. A time ahead of the
// clock also reads as "just now".
QString CommunityForumActivityTab::_relativeTimeLabel(const QDateTime &createdAt, qint64 nowMs) {
    const qint64 elapsed = nowMs - createdAt.toMSecsSinceEpoch();
    const qint64 minutes = elapsed / 60000;
    if (elapsed < 0 || minutes < 1) return appText(MessageKeys::communityTimeJustNow);
    if (minutes < 60) return appText(MessageKeys::communityTimeMinutesAgo, {{QStringLiteral("count"), QString::number(minutes)}});
    const qint64 hours = minutes / 60;
    if (hours < 24) return appText(MessageKeys::communityTimeHoursAgo, {{QStringLiteral("count"), QString::number(hours)}});
    return createdAt.toLocalTime().toString(QStringLiteral("MM-dd"));
}

// ---- Loading

UiTask<> CommunityForumActivityTab::_loadData() {
    // From here on, an earlier load still waiting for its answers is no longer the current one and
    // will drop them.
    const quint64 load = _loads.next();
    _loading = true;
    // The old error goes before the first await, so a retry shows the ring at once. The old
    // articles stay in the members and are replaced only by a success.
    _error.reset();
    _render();
    // Ends in the unavailable view, with neither an error nor a forum set.
    if (TextRules::isBlank(_communityId) || !_repository) {
        // Without an academy there is no forum to ask for: a blank id would list every academy's.
        _forum.reset();
        _articles.clear();
        _pinned.clear();
        _loading = false;
        _render();
        co_return;
    }
    try {
        // The tab shows one forum, the first of the answer. An empty answer is no failure: the
        // forum stays absent and the tab says that it is unavailable.
        const QList<ForumSummary> forums = co_await _repository->listForums(_communityId);
        std::optional<ForumSummary> forum;
        if (!forums.isEmpty()) forum = forums.first();
        QList<ForumArticleItem> articles;
        if (forum) {
            const bool manager = _canManageForum();
            // A manager asks for pinned and hidden articles too, because the menu to unpin or
            // restore sits on the article cards and not on the pinned tiles. For others the pinned
            // ones are left out here and appear in the pinned section.
            articles = co_await _repository->listArticles(forum->id, {.excludePinned = !manager, .includeHidden = manager});
        }
        QList<ForumPinnedArticle> pinned;
        // Has its own try so that a failure here costs only the pinned section; in the outer one
        // it would replace the articles already received with the error view.
        try {
            pinned = co_await _repository->listPinnedArticles(_communityId);
        } catch (const std::exception &error) {
            qInfo("community-forum: pinned articles not loaded: %s", error.what());
        }
        // The results wait in locals until this check, so an overtaken load changes no member. It
        // leaves _loading alone as well, since that now belongs to the newer load. After the check
        // nothing is awaited, so the three members change together.
        if (!_loads.isCurrent(load)) co_return;
        _forum = std::move(forum);
        _articles = std::move(articles);
        _pinned = std::move(pinned);
    } catch (const std::exception &) {
        // The failure of an overtaken load is dropped too; it would otherwise cover the result of
        // the newer one.
        if (!_loads.isCurrent(load)) co_return;
        _error = communityFailureText(ForumRepository::normalizeError(std::current_exception()));
    }
    _loading = false;
    _render();
}

// ---- Writing

void CommunityForumActivityTab::_showFailure(std::exception_ptr failure) {
    // Callers pass std::current_exception() from inside their catch block; outside of one it would
    // be null.
    AppSnackBar::show(this, communityFailureText(ForumRepository::normalizeError(std::move(failure))));
}

// The draft copies the forum id before the editor opens, because a reload may replace or reset
// _forum while the user is writing.
UiTask<> CommunityForumActivityTab::_handleCreateArticle() {
    if (!_forum || !_repository) co_return;
    ForumArticleDraft draft;
    draft.forumId = _forum->id;
    draft.communityId = _communityId;
    // Declared outside the try because it is read after it. Each failure and a closed editor leave
    // before that point, so it holds a value when created->id is read.
    std::optional<ForumArticleItem> created;
    try {
        // No draft means that the editor was closed without publishing, which ends the task
        // without a message.
        const std::optional<ForumArticleDraft> result = co_await showForumArticleEditorSheet(this, draft, false);
        if (!result) co_return;
        const ForumArticleItem item = co_await _repository->createArticle(*result);
        created = item;
    } catch (const std::exception &) {
        const SocialApiException error = ForumRepository::normalizeError(std::current_exception());
        // Two refusals by the server get a text of their own, which tells the member why posting
        // is not possible; other failures share the general text.
        if (error.code() == QLatin1String("muted_member_cannot_post")) {
            AppSnackBar::show(this, appText(MessageKeys::communityMutedCannotPost));
        } else if (error.code() == QLatin1String("community_membership_required")) {
            AppSnackBar::show(this, appText(MessageKeys::communityMembershipRequired));
        } else {
            AppSnackBar::show(this, communityFailureText(error));
        }
        co_return;
    }
    AppSnackBar::show(this, appText(MessageKeys::communityForumPublishSuccess));
    // Awaited before the article opens, so the list behind it already holds the new state. Coming
    // back from the article loads once more.
    co_await _loadData();
    _openArticleThenReload(created->id, _communityId, created->forumId);
}

// The article is taken by value, as in the other handlers here: the coroutine keeps its own copy,
// while a reload may replace _articles and the card during the wait.
UiTask<> CommunityForumActivityTab::_handleEditArticle(ForumArticleItem article) {
    if (!_repository) co_return;
    // Awaited from a local: a temporary draft inside the await would not live long enough.
    const ForumArticleDraft given = ForumArticleDraft::fromArticle(article, _communityId);
    const std::optional<ForumArticleDraft> result = co_await showForumArticleEditorSheet(this, given, true);
    if (!result) co_return;
    try {
        const ForumArticleItem updated = co_await _repository->updateArticle(*result);
        // Merged in place: the list is not asked for again and the pinned entries stay.
        for (ForumArticleItem &entry : _articles) {
            // Found by id and not by position, since the list may have been loaded again while the
            // editor was open. If the article is no longer listed, nothing is replaced.
            if (entry.id == updated.id) entry = updated;
        }
        _render();
        AppSnackBar::show(this, appText(MessageKeys::communityForumSaveSuccess));
    } catch (const std::exception &) {
        _showFailure(std::current_exception());
    }
}

// Asks for the opposite of the state the card was built with. The copy in article is not changed
// by the call, so afterwards isPinned still tells the old state: true there means that the article
// has just been unpinned.
UiTask<> CommunityForumActivityTab::_handleTogglePin(ForumArticleItem article) {
    if (!_repository) co_return;
    try {
        co_await _repository->togglePin(article.id, !article.isPinned);
    } catch (const std::exception &) {
        _showFailure(std::current_exception());
        co_return;
    }
    AppSnackBar::show(this, appText(article.isPinned ? MessageKeys::communityForumUnpinSuccess : MessageKeys::communityForumPinSuccess));
    co_await _loadData();
}

UiTask<> CommunityForumActivityTab::_handleToggleHidden(ForumArticleItem article) {
    if (!_repository) co_return;
    // Only a hidden article goes back to approved; any other status becomes hidden. The earlier
    // status is not remembered: a rejected article that is hidden and then restored ends as
    // approved.
    const ForumArticleStatus next =
        article.status == ForumArticleStatus::hidden ? ForumArticleStatus::approved : ForumArticleStatus::hidden;
    try {
        co_await _repository->updateStatus(article.id, next);
    } catch (const std::exception &) {
        _showFailure(std::current_exception());
        co_return;
    }
    AppSnackBar::show(this, appText(next == ForumArticleStatus::hidden ? MessageKeys::communityForumHideSuccess
                                                                       : MessageKeys::communityForumRestoreSuccess));
    co_await _loadData();
}

UiTask<> CommunityForumActivityTab::_handleDeleteArticle(ForumArticleItem article) {
    if (!_repository) co_return;
    // Nothing is sent before the user confirms, and declining ends the task silently.
    const bool confirmed = co_await confirmForumArticleDelete(this, article.title, QStringLiteral("community-forum-delete"));
    if (!confirmed) co_return;
    try {
        co_await _repository->deleteArticle(article.id);
    } catch (const std::exception &) {
        _showFailure(std::current_exception());
        co_return;
    }
    AppSnackBar::show(this, appText(MessageKeys::communityForumDeleteSuccess));
    co_await _loadData();
}

// ---- Opening

UiTask<> CommunityForumActivityTab::_openArticle(QString articleId, QString communityId, QString forumId) {
    // Without a router around the tab the tap does nothing, and no reload follows.
    AppRouter *router = AppRouter::of(this);
    if (!router) co_return;
    QHash<QString, QString> path;
    path.insert(QStringLiteral("articleId"), articleId);
    QList<std::pair<QString, QString>> query;
    // An empty academy id is left out of the query instead of being sent as an empty value, which
    // can happen for a pinned entry. The forum id is always sent.
    if (!communityId.isEmpty()) query.append({QStringLiteral("communityId"), communityId});
    query.append({QStringLiteral("forumId"), forumId});
    try {
        // The await lasts until the article page is left. If the page cannot be opened, that is
        // only logged and the list stays as it is.
        co_await AppRouteResult::pushNamed(router, QStringLiteral("community-forum-article"), std::move(path), std::move(query));
    } catch (const std::exception &error) {
        qWarning("community-forum: cannot open the article: %s", error.what());
        co_return;
    }
    // Back from the article: what changed there shows here.
    detachTask(this, _loadData(), forumTabSource);
}

// The strings are copied into the parameters of the coroutine before this returns. That matters
// because callers pass strings held by a card's handler, and a reload can delete that card while
// the article is open.
void CommunityForumActivityTab::_openArticleThenReload(const QString &articleId, const QString &communityId, const QString &forumId) {
    detachTask(this, _openArticle(articleId, communityId, forumId), forumTabSource);
}

void CommunityForumActivityTab::_openAuthor(const ForumArticleItem &article) {
    if (article.user) openForumAuthor(this, article.user->id);
}

// The values are those set by _buildArticleCard and must match them; an unknown one does nothing.
// "pin" and "status" are switches whose direction the handler takes from the article.
void CommunityForumActivityTab::_runMenuAction(const QString &value, const ForumArticleItem &article) {
    if (value == QLatin1String("edit")) detachTask(this, _handleEditArticle(article), forumTabSource);
    else if (value == QLatin1String("pin")) detachTask(this, _handleTogglePin(article), forumTabSource);
    else if (value == QLatin1String("status")) detachTask(this, _handleToggleHidden(article), forumTabSource);
    else if (value == QLatin1String("delete")) detachTask(this, _handleDeleteArticle(article), forumTabSource);
}

// ---- Building

void CommunityForumActivityTab::_render() {
    // A rebuild can start from a signal of a widget inside the old content, so that content is
    // deleted later and not on the spot. Hiding it and taking it out of the column makes it
    // disappear at once all the same.
    if (_content) {
        _column->removeWidget(_content);
        _content->hide();
        _content->deleteLater();
    }
    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("community-forum-content"));
    auto *list = new QVBoxLayout(_content);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(12);
    switch (view()) {
    case ForumTabView::loading: {
        auto *ring = new SharedProgressRing(28, SharedSchemeColors::current().primary, _content);
        ring->setObjectName(QStringLiteral("community-forum-loading"));
        list->addSpacing(32);
        list->addWidget(ring, 0, Qt::AlignHCenter);
        list->addSpacing(32);
        break;
    }
    case ForumTabView::error:
        list->addWidget(_buildStateCard(QStringLiteral("community-forum-retry"), appText(MessageKeys::communityRetryTitle),
                                        _error.value_or(QString()), true));
        break;
    case ForumTabView::unavailable:
        list->addWidget(_buildStateCard(QStringLiteral("community-forum-unavailable"),
                                        appText(MessageKeys::communityForumUnavailableTitle),
                                        appText(MessageKeys::communityForumUnavailableBody), false));
        break;
    case ForumTabView::empty:
        list->addWidget(_buildStateCard(QStringLiteral("community-forum-empty"), appText(MessageKeys::communityForumEmptyTitle),
                                        appText(MessageKeys::communityForumEmptyBody), false));
        break;
    case ForumTabView::list:
        list->addWidget(_buildFilterRow());
        if (!_pinned.isEmpty()) list->addWidget(_buildPinnedSection());
        // The filtered list is a temporary that ends with this loop, so the handlers of a card
        // must hold copies and no references to the article.
        for (const ForumArticleItem &article : _visibleArticles()) list->addWidget(_buildArticleCard(article));
        // Height the tab is given beyond its cards stays below them, not between the filters and the list.
        list->addStretch(1);
        break;
    }
    _column->addWidget(_content);
    updateGeometry();
    // Emitted last, when the new content is already in the column, so a listener finds the
    // finished widgets.
    emit rebuilt();
}

// The name is also the prefix for the parts: "community-forum-retry" gives
// "community-forum-retry-title", "-body" and "-action". Renaming a card therefore renames its
// parts.
QWidget *CommunityForumActivityTab::_buildStateCard(const QString &name, const QString &title, const QString &body, bool retry) {
    auto *card = new SharedRoundedBox(_content);
    card->setObjectName(name);
    card->setLook(SharedSchemeColors::current().surfaceContainerLow, Qt::transparent, 16);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 24, 20, 24);
    column->setSpacing(8);
    auto *heading = forumTabText(title, SharedTextRole::titleMedium, 700, forumTabInk(), 2, card);
    heading->setObjectName(name + QStringLiteral("-title"));
    column->addWidget(heading, 0, Qt::AlignHCenter);
    // A failure text may be the same as the title; it is then shown once.
    if (!body.isEmpty() && body != title) {
        auto *text = forumTabText(body, SharedTextRole::bodyMedium, 400, forumTabMuted(), 4, card);
        text->setObjectName(name + QStringLiteral("-body"));
        column->addWidget(text, 0, Qt::AlignHCenter);
    }
    if (retry) {
        auto *button = sharedAppButton(appText(MessageKeys::communityRetryAction), name + QStringLiteral("-action"),
                                       QStringLiteral("filled"), card);
        // The load renders the ring and so discards the card holding this button. The button
        // survives its own click because _render uses deleteLater.
        connect(button, &QPushButton::clicked, this, [this] { detachTask(this, _loadData(), forumTabSource); });
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    return card;
}

QWidget *CommunityForumActivityTab::_buildFilterRow() {
    auto *row = new QWidget(_content);
    row->setObjectName(QStringLiteral("community-forum-filters"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const std::pair<ForumFeedFilter, QLatin1StringView> chips[] = {
        {ForumFeedFilter::recommended, MessageKeys::communityFeedRecommended},
        {ForumFeedFilter::latest, MessageKeys::communityFeedLatest},
        {ForumFeedFilter::following, MessageKeys::communityFeedFollowing},
    };
    // Read by position next to chips, so both arrays must keep the same order and length. These
    // names are fixed, while the chip texts are translated.
    const char *names[] = {"recommended", "latest", "following"};
    int index = 0;
    for (const auto &[filter, key] : chips) {
        auto *chip = new QPushButton(appText(key), row);
        chip->setObjectName(QStringLiteral("community-forum-filter-") + QLatin1String(names[index++]));
        chip->setAccessibleName(chip->text());
        chip->setCheckable(true);
        // The mark is set only while building; a new choice shows because setFilter builds the row
        // again.
        chip->setChecked(filter == _filter);
        chip->setFlat(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(sharedChoiceChipStyle(filter == _filter));
        const ForumFeedFilter chosen = filter;
        connect(chip, &QPushButton::clicked, this, [this, chosen] {
            // Built again after this returns: the chip clicked is part of what goes.
            QMetaObject::invokeMethod(this, [this, chosen] { setFilter(chosen); }, Qt::QueuedConnection);
        });
        layout->addWidget(chip);
    }
    layout->addStretch(1);
    return row;
}

// Takes the entries in the order they were loaded; the chosen filter does not touch them. The
// tiles have no menu and only open the article.
QWidget *CommunityForumActivityTab::_buildPinnedSection() {
    auto *section = new QWidget(_content);
    section->setObjectName(QStringLiteral("community-forum-pinned-section"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(forumTabText(appText(MessageKeys::communityForumBadgePinned), SharedTextRole::titleSmall, 700, forumTabInk(), 1, section));
    for (const ForumPinnedArticle &entry : _pinned) {
        auto *tile = new SharedInkBox(section);
        tile->setObjectName(QStringLiteral("community-forum-pinned-") + entry.article.id);
        tile->setLook(SharedSchemeColors::current().surfaceContainerLow, Qt::transparent, 12);
        tile->setTappable(true);
        tile->setFocusPolicy(Qt::StrongFocus);
        tile->setAccessibleName(entry.article.title);
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(8);
        auto *pin = new QLabel(tile);
        sharedBindLineIcon(pin, QStringLiteral("pin"), forumTabPrimary(), 16);
        pin->setFixedSize(16, 16);
        row->addWidget(pin);
        row->addWidget(forumTabText(entry.article.title, SharedTextRole::bodyMedium, 600, forumTabInk(), 1, tile), 1);
        const bool global = entry.scope == ForumPinnedScope::global;
        row->addWidget(forumBadge(global ? QStringLiteral("globe") : QStringLiteral("people"),
                                  appText(global ? MessageKeys::communityForumPinnedScopeGlobal : MessageKeys::communityForumPinnedScopeCommunity),
                                  global, QStringLiteral("community-forum-pinned-scope-") + entry.article.id, tile));
        // Copied out of the entry, because _pinned may be replaced while the tile still exists.
        // The academy and forum are those of the entry and not of the tab, since a global pin can
        // belong to another forum.
        const QString articleId = entry.article.id;
        const QString communityId = entry.communityId.value_or(QString());
        const QString forumId = entry.forumId;
        const auto open = [this, articleId, communityId, forumId] { _openArticleThenReload(articleId, communityId, forumId); };
        // Tapping and the accessible button share one handler, so both ways do the same.
        connect(tile, &SharedInkBox::tapped, this, open);
        sharedExposeAsButton(tile, open);
        column->addWidget(tile);
    }
    return section;
}

// Builds the card from top to bottom: author line with menu, title, badges, content, then counts
// and tags. It shows the article as it was at this moment; a later change appears through a new
// card.
QWidget *CommunityForumActivityTab::_buildArticleCard(const ForumArticleItem &article) {
    auto *card = new SharedInkBox(_content);
    card->setObjectName(QStringLiteral("community-forum-article-") + article.id);
    card->setLook(SharedSchemeColors::current().surface, SharedSchemeColors::current().outlineVariant, 16);
    card->setTappable(true);
    card->setFocusPolicy(Qt::StrongFocus);
    card->setAccessibleName(article.title);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    // The author, the academy and the time.
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *author = new SharedInkBox(card);
    author->setObjectName(QStringLiteral("community-forum-author-") + article.id);
    author->setLook(Qt::transparent, Qt::transparent, 8);
    const QString authorName = forumAuthorName(article);
    // An author object may come without an id. The name is still shown then, but it takes neither
    // taps nor focus, as there is no profile to open.
    const bool hasAuthor = article.user && !TextRules::isBlank(article.user->id);
    author->setTappable(hasAuthor);
    author->setFocusPolicy(hasAuthor ? Qt::StrongFocus : Qt::NoFocus);
    author->setAccessibleName(authorName);
    auto *authorRow = new QHBoxLayout(author);
    authorRow->setContentsMargins(0, 0, 0, 0);
    authorRow->setSpacing(8);
    authorRow->addWidget(new CommunityAvatar(authorName, article.user ? article.user->avatarUrl : std::nullopt, 13, author));
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(forumTabText(authorName, SharedTextRole::labelLarge, 700, forumTabInk(), 1, author));
    QStringList detail;
    // The name is that of the tab, not article.communityName. With the name "Atelier" and 5
    // minutes passed, the line joins "Atelier" and the time with a dot between; with a blank name
    // the time stands alone.
    if (!TextRules::isBlank(_communityName)) detail << TextRules::trim(_communityName);
    detail << _relativeTimeLabel(article.createdAt, _nowMs());
    auto *detailText = forumTabText(detail.join(QStringLiteral(" · ")), SharedTextRole::labelSmall, 400, forumTabMuted(), 1, author);
    detailText->setObjectName(QStringLiteral("community-forum-time-") + article.id);
    names->addWidget(detailText);
    authorRow->addLayout(names, 1);
    if (hasAuthor) {
        // Captures a copy of the article, as the reference passed in does not outlive the building
        // of the card.
        const auto open = [this, article] { _openAuthor(article); };
        connect(author, &SharedInkBox::tapped, this, open);
        sharedExposeAsButton(author, open);
    }
    header->addWidget(author, 1);
    // An author who is no manager gets edit and delete; a manager gets pin and status as well.
    // Others get no menu button.
    const bool canEdit = _canEditArticle(article);
    const bool manager = _canManageForum();
    if (canEdit || manager) {
        auto *more = new QToolButton(card);
        more->setObjectName(QStringLiteral("community-forum-menu-") + article.id);
        sharedBindLineIcon(more, QStringLiteral("moreVertical"), forumTabMuted(), 18);
        more->setAutoRaise(true);
        more->setToolTip(appText(MessageKeys::commonMore));
        more->setAccessibleName(appText(MessageKeys::commonMore));
        more->setPopupMode(QToolButton::InstantPopup);
        // The button is made the parent because setMenu does not take ownership; this way the menu
        // goes when the card does.
        auto *menu = new QMenu(more);
        menu->setObjectName(QStringLiteral("community-forum-menu-list-") + article.id);
        // Each action keeps its own copy of the article, so the handler acts on the state the menu
        // text was chosen for.
        const auto add = [this, menu, article](const QString &value, QLatin1StringView key) {
            QAction *action = menu->addAction(appText(key));
            action->setData(value);
            connect(action, &QAction::triggered, this, [this, value, article] { _runMenuAction(value, article); });
        };
        if (canEdit) add(QStringLiteral("edit"), MessageKeys::communityForumActionEdit);
        if (manager) {
            // The text names what a tap will do, not the present state: a pinned article offers
            // unpin.
            add(QStringLiteral("pin"), article.isPinned ? MessageKeys::communityForumActionUnpin : MessageKeys::communityForumActionPin);
            add(QStringLiteral("status"), article.status == ForumArticleStatus::hidden ? MessageKeys::communityForumActionRestore
                                                                                        : MessageKeys::communityForumActionHide);
        }
        if (canEdit) add(QStringLiteral("delete"), MessageKeys::communityForumActionDelete);
        more->setMenu(menu);
        header->addWidget(more, 0, Qt::AlignTop);
    }
    column->addLayout(header);

    auto *title = forumTabText(article.title, SharedTextRole::titleSmall, 700, forumTabInk(), 2, card);
    title->setObjectName(QStringLiteral("community-forum-title-") + article.id);
    column->addWidget(title);

    const std::optional<QString> status = forumStatusLabel(article.status);
    // The row is made only when there is a badge for it; an empty one would still add the column's
    // spacing.
    if (article.isPinned || status) {
        auto *badges = new QHBoxLayout;
        badges->setSpacing(6);
        if (article.isPinned) {
            badges->addWidget(forumBadge(QStringLiteral("pin"), appText(MessageKeys::communityForumBadgePinned), true,
                                         QStringLiteral("community-forum-badge-pinned-") + article.id, card));
        }
        if (status) {
            badges->addWidget(forumBadge(QStringLiteral("shield"), *status, false, QStringLiteral("community-forum-badge-status-") + article.id, card));
        }
        badges->addStretch(1);
        column->addLayout(badges);
    }
    if (!TextRules::isBlank(article.content)) {
        column->addWidget(forumTabText(article.content, SharedTextRole::bodyMedium, 400, forumTabMuted(), 3, card));
    }

    auto *footer = new QHBoxLayout;
    footer->setSpacing(14);
    footer->addWidget(forumMetric(QStringLiteral("chatBubble"), article.commentCount, QStringLiteral("community-forum-comments-") + article.id, card));
    footer->addWidget(forumMetric(QStringLiteral("heart"), article.likeCount, QStringLiteral("community-forum-likes-") + article.id, card));
    footer->addStretch(1);
    if (!article.tags.isEmpty()) {
        QStringList shown;
        // At most two tags are shown: a, b and c give "#a  #b", and a single tag stands alone.
        for (const QString &tag : article.tags.mid(0, 2)) shown << QStringLiteral("#") + tag;
        auto *tags = forumTabText(shown.join(QStringLiteral("  ")), SharedTextRole::labelMedium, 500, forumTabPrimary(), 1, card);
        tags->setObjectName(QStringLiteral("community-forum-tags-") + article.id);
        footer->addWidget(tags);
    }
    column->addLayout(footer);

    const QString articleId = article.id;
    const QString forumId = article.forumId;
    // The ids of the article are copied, while the academy id is read from the tab when the card
    // is tapped. The card opens within the tab's own academy, unlike a pinned tile.
    const auto open = [this, articleId, forumId] { _openArticleThenReload(articleId, _communityId, forumId); };
    connect(card, &SharedInkBox::tapped, this, open);
    sharedExposeAsButton(card, open);
    return card;
}

} // namespace inkvale
