// People to meet and hot topics: loaded after the main feed, each failing silently.
#include "features/comments/data/comment_repository.h"
#include "features/community/data/community_repository.h"
#include "features/community/presentation/community_alliance_page.h"
#include "features/community/presentation/community_alliance_views.h"
#include "features/forum/data/forum_repository.h"
#include "app/navigation/app_auth_navigation.h"
#include "app/navigation/app_route_result.h"
#include "app/navigation/app_router.h"
#include "features/community/presentation/community_member_name.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_app_button.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QHash>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

constexpr auto sectionsSource = "community";

// A top-level count of 0 still wins, because the total is used only when no top-level count is
// present at all.
qint64 topicCommentCount(const ForumArticleItem &article) { return article.topLevelCommentCount.value_or(article.commentCount); }

// Fetches the topic's comment list and counts the top-level entries in it. Both parameters are
// taken by value, so the coroutine keeps its own copies while it is suspended. A failure becomes
// an empty result instead of a throw, which lets the caller keep the number the article already
// has.
QCoro::Task<std::optional<qint64>> sectionsTopLevelCount(std::shared_ptr<CommentRepository> comments,
                                                         CommunityAllianceForumTopic topic) {
    try {
        const QList<CommentEntry> entries = co_await comments->listComments(
            CommentTarget::forumArticle(topic.article.id, topic.community.id, topic.article.userId));
        qint64 count = 0;
        for (const CommentEntry &entry : entries) {
            if (entry.isTopLevel()) ++count;
        }
        co_return count;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

} // namespace

UiTask<> CommunityAlliancePage::_loadDeferredSections(quint64 load, QList<SocialPagedResponse<CommunityListItem>> pages,
                                                      QList<CommunityListItem> communities) {
    // A counter rather than a flag, because the sections of an older load can still be running
    // when those of a newer one start. deferredSectionsRunning() turns false only after the last
    // of them has ended.
    ++_deferredRunning;
    // Both section calls are made before the first await, so topics need not wait for people. Each
    // section draws the page itself when its own answer is in, and the awaits below only find out
    // when both have settled.
    UiTask<> people = _loadPeopleSection(load, std::move(communities));
    UiTask<> topics = _loadHotTopicSection(load, std::move(pages));
    // Each await has its own catch. If people throw, the topics are still awaited and the counter
    // is still lowered; one escaping exception would leave deferredSectionsRunning() true for
    // good.
    try {
        co_await std::move(people);
    } catch (const std::exception &) {
    }
    try {
        co_await std::move(topics);
    } catch (const std::exception &) {
    }
    // Lowered before the signal goes out, so a listener that asks deferredSectionsRunning() no
    // longer finds this load counted. An outdated load lowers the counter as well but ends without
    // a signal.
    --_deferredRunning;
    if (_loads.isCurrent(load)) emit deferredSectionsFinished();
}

// Keeps the order of the given academies, and within each the order of its member list, so earlier
// academies fill the twelve places first. A person who belongs to two of the academies is shown
// with the earlier one.
QCoro::Task<QList<CommunityMeetPerson>> CommunityAlliancePage::_loadPeopleToMeet(QList<CommunityListItem> communities) {
    QList<CommunityListItem> distinct;
    QSet<QString> ids;
    for (const CommunityListItem &community : communities) {
        if (ids.contains(community.id)) continue;
        ids.insert(community.id);
        distinct.append(community);
        // Repeats do not use up a place: the ids a, b, a, c, d, e give a, b, c, d.
        if (distinct.size() == 4) break;
    }
    QList<CommunityMeetPerson> people;
    if (distinct.isEmpty()) co_return people;
    // Every member list is under way before any is awaited.
    std::vector<QCoro::Task<std::optional<QList<CommunityMemberItem>>>> requests;
    requests.reserve(distinct.size());
    for (const CommunityListItem &community : distinct) {
        requests.push_back(communityIsolate(_inputs.communityRepository->listActiveMembers(community.id, maxPeople)));
    }
    // Without a viewer id this is empty and excludes nobody extra, since blank member ids are
    // dropped anyway.
    const QString self = TextRules::trim(_inputs.currentUserId.value_or(QString()));
    QSet<QString> taken;
    for (qsizetype index = 0; index < distinct.size(); ++index) {
        // Awaited before the check for a full list, so every request is finished here even when
        // its members are no longer needed. An academy whose list failed is skipped and the others
        // still count.
        const std::optional<QList<CommunityMemberItem>> members = co_await std::move(requests[size_t(index)]);
        if (!members || people.size() >= maxPeople) continue;
        for (const CommunityMemberItem &member : *members) {
            const QString id = TextRules::trim(member.userId);
            if (id.isEmpty() || id == self || taken.contains(id)) continue;
            // Ids are compared in trimmed form, while the stored member keeps its userId as it
            // came.
            taken.insert(id);
            people.append({member, distinct.at(index)});
            if (people.size() >= maxPeople) break;
        }
    }
    co_return people;
}

// An empty result changes nothing: the people already held stay, with their window, and no redraw
// happens. Hot topics differ here, where a successful empty answer does replace the list.
UiTask<> CommunityAlliancePage::_loadPeopleSection(quint64 load, QList<CommunityListItem> communities) {
    const QList<CommunityMeetPerson> found = co_await _loadPeopleToMeet(std::move(communities));
    // Found for another viewer or another feed: dropped.
    if (!_loads.isCurrent(load) || found.isEmpty()) co_return;
    _people = found;
    // The window is a position in the list that was just replaced, so it starts over with the new
    // one.
    _peopleWindow = 0;
    _render();
}

// Shows three neighbours in the list, wrapping at its end. With five people, window 1 gives
// indices 3, 4 and 0. As the list is longer than three at this point, the same person cannot show
// up twice. Up to three people are returned whole and the window is ignored.
QList<CommunityMeetPerson> CommunityAlliancePage::_visiblePeople() const {
    if (_people.size() <= 3) return _people;
    QList<CommunityMeetPerson> visible;
    for (int i = 0; i < 3; ++i) visible.append(_people.at((i + 3 * _peopleWindow) % _people.size()));
    return visible;
}

// Works in two ways. With more than three people it only moves the window and asks the server
// nothing. With three or fewer it fetches the next page of newest academies and looks for further
// people there.
UiTask<> CommunityAlliancePage::_shufflePeople() {
    if (_people.size() > 3) {
        // Wraps at the number of people, not of groups of three, so that leftovers get a turn at
        // the front. Seven people give the starting indices 0, 3, 6, 2, 5, 1, 4 and then 0 again;
        // six give 0 and 3 in turn.
        _peopleWindow = (_peopleWindow + 1) % int(_people.size());
        _render();
        co_return;
    }
    if (_peopleLoading || !_peopleHasMore) co_return;
    // Load and page are read before anything is awaited. The load tells afterwards whether the
    // answer still belongs to the feed on screen, and the page is the one the next number is
    // counted from.
    const quint64 load = _loads.current();
    const int page = _peopleNextPage;
    // Set before the request, so another press during the wait returns at the check above instead
    // of asking for the same page twice. The redraw shows the button as busy.
    _peopleLoading = true;
    _render();
    // Stays empty when the request fails. The page number and the has-more flag are then left
    // alone, and the next press asks for the same page again.
    std::optional<SocialPagedResponse<CommunityListItem>> answer;
    QList<CommunityMeetPerson> found;
    try {
        answer = co_await _inputs.communityRepository->listPublicCommunities(CommunityAllianceMode::latest, page, 12);
    } catch (const std::exception &) {
    }
    if (answer) found = co_await _loadPeopleToMeet(answer->items);
    // A newer first load has cleared the flag and owns the people now.
    if (!_loads.isCurrent(load)) co_return;
    if (answer) {
        // The people found are already distinct among themselves and exclude the viewer, so they
        // only need comparing with those on the page. The set is built after the awaits, from the
        // list as it is now.
        QSet<QString> present;
        for (const CommunityMeetPerson &person : std::as_const(_people)) present.insert(TextRules::trim(person.member.userId));
        QList<CommunityMeetPerson> added;
        for (const CommunityMeetPerson &person : found) {
            if (!present.contains(TextRules::trim(person.member.userId))) added.append(person);
        }
        if (!added.isEmpty()) {
            const int before = int(_people.size());
            _people += added;
            // Moves to the group that holds the first new person. Three people before give window
            // 1, which starts at index 3, the first one added; two before give window 0, which
            // shows both of them and one new person.
            _peopleWindow = before / 3;
        }
        // The page counts as used even if it brought nobody new, so the next press goes further
        // down the list.
        _peopleNextPage = page + 1;
        // With a page size of 12 and a total of 30, page 2 gives 24 < 30 and more remain, while
        // page 3 gives 36 and ends the search.
        _peopleHasMore = answer->page * answer->pageSize < answer->total;
    }
    // Reached after a failed request too, so the button becomes usable again.
    _peopleLoading = false;
    _render();
}

void CommunityAlliancePage::_openPersonProfile(const CommunityMeetPerson &person) {
    communityPushNamed(this, QStringLiteral("community-author-profile"), {{QStringLiteral("authorId"), person.member.userId}});
}

// Needs a signed-in viewer; anyone else is led to the login step and no conversation opens. The
// person's name and picture go along as query values next to the id.
void CommunityAlliancePage::_greetPerson(const CommunityMeetPerson &person) {
    if (!_inputs.signedIn) {
        AppAuthNavigation::pushLoginRequired(this, QStringLiteral("/community-home"));
        return;
    }
    QList<std::pair<QString, QString>> query = {{QStringLiteral("peerName"), communityMemberName(person.member)}};
    const QString avatar = TextRules::trim(person.member.avatarUrl.value_or(QString()));
    // The picture is optional and its parameter is left out altogether when the address is blank.
    if (!avatar.isEmpty()) query.append({QStringLiteral("peerAvatarUrl"), avatar});
    communityPushNamed(this, QStringLiteral("message-private-conversation"), {{QStringLiteral("peerId"), person.member.userId}}, query);
}

void CommunityAlliancePage::rankHotTopics(QList<CommunityAllianceForumTopic> &topics) {
    // The score weighs a comment as four views: 100 views with 5 comments make 120, and 40 views
    // with 25 comments make 140 and rank higher. The sort is stable, so topics equal in everything
    // keep the order of their forums and article lists.
    std::stable_sort(topics.begin(), topics.end(), [](const CommunityAllianceForumTopic &a, const CommunityAllianceForumTopic &b) {
        // Decides only when exactly one of the two is pinned; two pinned topics are compared by
        // score like any others.
        if (a.article.isPinned != b.article.isPinned) return a.article.isPinned;
        const qint64 scoreA = a.article.viewCount + 4 * topicCommentCount(a.article);
        const qint64 scoreB = b.article.viewCount + 4 * topicCommentCount(b.article);
        if (scoreA != scoreB) return scoreA > scoreB;
        return a.article.createdAt > b.article.createdAt;
    });
}

// Looks at the first three forums only and throws when the articles of one of them cannot be
// loaded. The caller catches that and leaves the topics on the page as they are.
QCoro::Task<QList<CommunityAllianceForumTopic>> CommunityAlliancePage::_loadHotTopics(
    QList<ForumSummary> forums, QList<SocialPagedResponse<CommunityListItem>> pages) {
    QList<CommunityAllianceForumTopic> topics;
    if (forums.isEmpty()) co_return topics;
    QHash<QString, CommunityListItem> byId;
    for (const SocialPagedResponse<CommunityListItem> &page : pages) {
        // An academy can be on several pages; the entry from the last page that holds it is the
        // one kept.
        for (const CommunityListItem &item : page.items) byId.insert(item.id, item);
    }
    const QList<ForumSummary> first = forums.mid(0, 3);
    std::vector<QCoro::Task<QList<ForumArticleItem>>> requests;
    for (const ForumSummary &forum : first) requests.push_back(_inputs.forumRepository->listArticles(forum.id));
    // Each list is awaited even after one failed, so no answer outlives the section.
    bool failed = false;
    QList<QList<ForumArticleItem>> articles;
    for (auto &request : requests) {
        try {
            articles.append(co_await std::move(request));
        } catch (const std::exception &) {
            failed = true;
            articles.append(QList<ForumArticleItem>());
        }
    }
    if (failed) throw StateError(QStringLiteral("A forum's articles could not be loaded."));
    for (qsizetype index = 0; index < first.size(); ++index) {
        // A topic needs its academy for the card and the route, so a forum whose academy is not on
        // the feed's pages is passed over, and no fourth forum takes its place.
        const auto community = byId.constFind(first.at(index).communityId.value_or(QString()));
        if (community == byId.constEnd()) continue;
        for (const ForumArticleItem &article : articles.at(index)) topics.append({first.at(index), *community, article});
    }
    // All articles are ranked together before the cut, so the three topics may come from a single
    // forum.
    rankHotTopics(topics);
    co_return topics.mid(0, 3);
}

// Runs after the ranking has cut the list to three, which limits the comment lists to fetch. It
// rewrites commentCount, the number the topic card shows, and leaves the order of the topics
// alone.
QCoro::Task<QList<CommunityAllianceForumTopic>> CommunityAlliancePage::_withAuthoritativeCommentCounts(
    QList<CommunityAllianceForumTopic> topics) {
    if (topics.isEmpty()) co_return topics;
    const bool allCounted = std::all_of(topics.cbegin(), topics.cend(), [](const CommunityAllianceForumTopic &topic) {
        return topic.article.topLevelCommentCount.has_value();
    });
    // When every article brings its top-level count, the numbers are copied over without a
    // request. A single missing one sends all the topics through their comment lists below.
    if (allCounted) {
        for (CommunityAllianceForumTopic &topic : topics) topic.article = topic.article.copyWith({.commentCount = *topic.article.topLevelCommentCount});
        co_return topics;
    }
    std::vector<QCoro::Task<std::optional<qint64>>> counts;
    for (const CommunityAllianceForumTopic &topic : topics) counts.push_back(sectionsTopLevelCount(_inputs.commentRepository, topic));
    for (qsizetype index = 0; index < topics.size(); ++index) {
        const std::optional<qint64> count = co_await std::move(counts[size_t(index)]);
        // A topic whose comments could not be loaded keeps the count it came with.
        if (count) topics[index].article = topics[index].article.copyWith({.commentCount = *count});
    }
    co_return topics;
}

// Three dependent steps share one try: forums, ranked topics, then counts. The result is set only
// when all of them succeed, so a failure at any step keeps the previous topics.
UiTask<> CommunityAlliancePage::_loadHotTopicSection(quint64 load, QList<SocialPagedResponse<CommunityListItem>> pages) {
    std::optional<QList<CommunityAllianceForumTopic>> topics;
    try {
        const QList<ForumSummary> forums = co_await _inputs.forumRepository->listForums(QString());
        const QList<CommunityAllianceForumTopic> ranked = co_await _loadHotTopics(forums, std::move(pages));
        topics = co_await _withAuthoritativeCommentCounts(ranked);
    } catch (const std::exception &) {
    }
    if (!topics || !_loads.isCurrent(load)) co_return;
    _hotTopics = std::move(*topics);
    _render();
}

// The topic is taken by value because the page can replace its list while this coroutine is
// suspended.
UiTask<> CommunityAlliancePage::_openTopic(CommunityAllianceForumTopic topic) {
    AppRouter *router = AppRouter::of(this);
    if (!router) co_return;
    QHash<QString, QString> path;
    path.insert(QStringLiteral("articleId"), topic.article.id);
    QList<std::pair<QString, QString>> query;
    query.append({QStringLiteral("communityId"), topic.community.id});
    query.append({QStringLiteral("forumId"), topic.forum.id});
    try {
        co_await AppRouteResult::pushNamed(router, QStringLiteral("community-forum-article"), std::move(path), std::move(query));
    } catch (const StateError &) {
        co_return;
    }
    // The load is read after the await, not at the tap, so the refresh belongs to the feed that is
    // in place by then.
    co_await _refreshHotTopicCommentCounts(_loads.current());
}

// Updates the numbers only: the topics are not ranked again and keep their places. The result is
// dropped if a newer load began in the meantime.
UiTask<> CommunityAlliancePage::_refreshHotTopicCommentCounts(quint64 load) {
    if (_hotTopics.isEmpty()) co_return;
    const QList<CommunityAllianceForumTopic> counted = co_await _withAuthoritativeCommentCounts(_hotTopics);
    if (!_loads.isCurrent(load)) co_return;
    _hotTopics = counted;
    _render();
}

QWidget *CommunityAlliancePage::_peopleSection() {
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("community-meet-people"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QWidget *shuffle = nullptr;
    // The button is there while a press can do something: either the window can move or another
    // page can be asked for. With three or fewer people and no page left, the title stands alone.
    if (_people.size() > 3 || _peopleHasMore) {
        auto *button = sharedAppButton(_peopleLoading ? QStringLiteral("   ›") : appText(MessageKeys::communityMeetPeopleShuffle) + QStringLiteral(" ›"),
                                       QStringLiteral("community-meet-people-shuffle"), QStringLiteral("text"));
        // The button is the timer's context object, so the call is dropped if a redraw deletes the
        // button first.
        if (_peopleLoading) {
            // Placed once the button has its size in the row.
            QTimer::singleShot(0, button, [button] { communityButtonProgress(button, 14, true); });
        }
        // Set apart from the visible text, which is only blanks and an arrow while loading.
        button->setAccessibleName(appText(MessageKeys::communityMeetPeopleShuffle));
        button->setEnabled(!_peopleLoading);
        connect(button, &QPushButton::clicked, this, [this] { detachTask(this, _shufflePeople(), sectionsSource); });
        shuffle = button;
    }
    column->addWidget(new CommunityAllianceSectionTitle(appText(MessageKeys::communityMeetPeopleTitle), shuffle));
    QList<CommunityMeetPerson> visible = _visiblePeople();
    auto *strip = new QWidget;
    strip->setFixedHeight(188);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Equal stretch divides the width evenly, so two people get wider cards than three.
    for (const CommunityMeetPerson &person : visible) {
        auto *card = new CommunityMeetPersonCard(person.member, person.community.name);
        // The handlers hold a copy of the person, so they do not depend on _people, which may be
        // replaced while the card exists.
        connect(card, &CommunityMeetPersonCard::opened, this, [this, person] { _openPersonProfile(person); });
        connect(card, &CommunityMeetPersonCard::greeted, this, [this, person] { _greetPerson(person); });
        row->addWidget(card, 1);
    }
    column->addWidget(strip);
    return section;
}

QWidget *CommunityAlliancePage::_topicSection() {
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("community-hot-topics"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new CommunityAllianceSectionTitle(appText(MessageKeys::communityAllianceHotTopicsTitle)));
    column->addSpacing(12);
    for (qsizetype index = 0; index < _hotTopics.size(); ++index) {
        if (index > 0) column->addSpacing(12);
        // Copied for the tap handler, which can run after _hotTopics has been replaced.
        const CommunityAllianceForumTopic topic = _hotTopics.at(index);
        auto *card = new CommunityAllianceTopicCard(topic.article, topic.community.name);
        connect(card, &SharedInkBox::tapped, this, [this, topic] { detachTask(this, _openTopic(topic), sectionsSource); });
        column->addWidget(card);
    }
    return section;
}

} // namespace inkvale
