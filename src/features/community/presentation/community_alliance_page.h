#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/community/application/community_alliance_snapshot_cache.h"
#include "features/community/domain/community_home_feed.h"
#include "features/community/domain/community_list_item.h"
#include "features/community/domain/community_member_item.h"
#include "features/community/domain/community_notice_item.h"
#include "features/community/domain/community_public_overview.h"
#include "features/forum/domain/forum_models.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace inkvale {

class CommentRepository;
class CommunityNoticeRepository;
class CommunityRepository;
class ForumRepository;
class InviteCodeField;
class SharedPanelCard;

struct CommunityAlliancePageInputs {
    std::shared_ptr<CommunityRepository> communityRepository;
    std::shared_ptr<CommunityNoticeRepository> noticeRepository;
    std::shared_ptr<ForumRepository> forumRepository;
    std::shared_ptr<CommentRepository> commentRepository;
    bool signedIn = false;
    // The session identity's id, signed in or anonymous.
    std::optional<QString> currentUserId;
    std::function<void()> openInviteCode;
    // Resolves a code and opens its academy; completes once that page is closed, with an
    // error text when it failed.
    std::function<QCoro::Task<std::optional<QString>>(QString)> submitInviteCode;
};

// Awaits the work and gives its result, or nothing when it fails in any way: the feed's
// secondary parts never fail the feed.
template <typename T>
QCoro::Task<std::optional<T>> communityIsolate(QCoro::Task<T> task) {
    try {
        co_return co_await std::move(task);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

// One person to meet: a member and the academy they were found in.
struct CommunityMeetPerson {
    CommunityMemberItem member;
    CommunityListItem community;
};

// One hot topic: an article of an academy's forum.
struct CommunityAllianceForumTopic {
    ForumSummary forum;
    CommunityListItem community;
    ForumArticleItem article;
};

// The join-by-code card shown instead of the viewer's academies. It keeps its text while the
// feed around it is rebuilt.
class CommunityMineEmptyCard : public QWidget {
    Q_OBJECT
public:
    explicit CommunityMineEmptyCard(std::function<QCoro::Task<std::optional<QString>>(QString)> submit,
                                    QWidget *parent = nullptr);

    UiTask<> _submit();
    QLineEdit *field() const { return _edit; }
    QPushButton *submitButton() const { return _button; }
    bool submitting() const { return _submitting; }
    std::optional<QString> errorText() const { return _error; }

private:
    void _refresh();

    std::function<QCoro::Task<std::optional<QString>>(QString)> _submitAction;
    QLineEdit *_edit = nullptr;
    InviteCodeField *_field = nullptr;
    QPushButton *_button = nullptr;
    QLabel *_errorLabel = nullptr;
    bool _submitting = false;
    std::optional<QString> _error;
};

// The community home's feed: the platform totals, the viewer's academies (or the card to join
// by code), people to meet, two recommended academies at a time, the latest notice, hot topics
// and an endless list of newest academies. The last feed of the same viewer shows at once from
// the cache, then the server's replaces it; only the newest load may apply its answers, and an
// academy never appears twice.
class CommunityAlliancePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int loadMoreThreshold = 220;
    static constexpr int maxPeople = 12;

    explicit CommunityAlliancePage(CommunityAlliancePageInputs inputs, QWidget *parent = nullptr);
    ~CommunityAlliancePage() override;

    // New viewer inputs: a change of sign-in or id empties the viewer's lists and reloads.
    void setViewer(bool signedIn, std::optional<QString> currentUserId);

    QString _cacheKey() const;
    UiTask<> _loadFirstPage();
    UiTask<> _loadMore();
    void _shuffleRecommended();
    UiTask<> _shufflePeople();
    void _openAlliance(const QString &communityId);
    void _openPersonProfile(const CommunityMeetPerson &person);
    void _greetPerson(const CommunityMeetPerson &person);
    UiTask<> _openTopic(CommunityAllianceForumTopic topic);

    QList<CommunityListItem> _visibleRecommended() const;
    QList<CommunityMeetPerson> _visiblePeople() const;
    // The newest academies without the viewer's, the recommended ones and repeats.
    QList<CommunityListItem> moreCommunities() const;

    // Finding people in these academies: four distinct ones, their active members at once,
    // without the viewer, blank ids and repeats, at most twelve.
    QCoro::Task<QList<CommunityMeetPerson>> _loadPeopleToMeet(QList<CommunityListItem> communities);
    // At most three topics of the feed's academies, best first.
    QCoro::Task<QList<CommunityAllianceForumTopic>> _loadHotTopics(QList<ForumSummary> forums,
                                                                   QList<SocialPagedResponse<CommunityListItem>> pages);
    // Each topic's comment count as the count of its top-level comments.
    QCoro::Task<QList<CommunityAllianceForumTopic>> _withAuthoritativeCommentCounts(QList<CommunityAllianceForumTopic> topics);

    // Pinned first, then views + 4 × comments (the top-level count when there is one), then newer.
    static void rankHotTopics(QList<CommunityAllianceForumTopic> &topics);

    bool isLoading() const { return _loading; }
    bool isLoadingMore() const { return _loadingMore; }
    // People to meet or hot topics are still loading: the feed is drawn again when they come.
    bool deferredSectionsRunning() const { return _deferredRunning > 0; }
    bool hasMore() const { return _hasMore; }
    int nextPage() const { return _nextPage; }
    const std::optional<QString> &errorMessage() const { return _error; }
    const std::optional<CommunityPublicOverview> &overview() const { return _overview; }
    const QList<CommunityListItem> &recommended() const { return _recommended; }
    const QList<CommunityListItem> &mine() const { return _mine; }
    const QList<CommunityListItem> &latest() const { return _latest; }
    const QList<CommunityNoticeItem> &notices() const { return _notices; }
    const QList<CommunityMeetPerson> &people() const { return _people; }
    const QList<CommunityAllianceForumTopic> &hotTopics() const { return _hotTopics; }
    int peopleWindow() const { return _peopleWindow; }
    bool peopleHasMore() const { return _peopleHasMore; }
    bool peopleLoading() const { return _peopleLoading; }
    int recommendedWindow() const { return _recommendedWindow; }
    QScrollArea *scrollArea() const { return _scroll; }
    CommunityMineEmptyCard *emptyCard() const { return _emptyCard; }
    // "skeleton", "state" or "feed".
    QString view() const;

signals:
    // The main feed was applied, or the load failed (not the people or topics).
    void loadFinished();
    // People to meet and hot topics have both settled.
    void deferredSectionsFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _applySnapshot(const CommunityAllianceSnapshot &snapshot);
    QCoro::Task<CommunityHomeFeed> _loadHomeFeedFallback(bool signedIn);
    UiTask<> _loadDeferredSections(quint64 load, QList<SocialPagedResponse<CommunityListItem>> pages,
                                   QList<CommunityListItem> communities);
    UiTask<> _loadPeopleSection(quint64 load, QList<CommunityListItem> communities);
    UiTask<> _loadHotTopicSection(quint64 load, QList<SocialPagedResponse<CommunityListItem>> pages);
    UiTask<> _refreshHotTopicCommentCounts(quint64 load);
    void _onMembershipChanged();
    void _handleScroll();
    void _render();
    void _renderFeed();
    void _clearFeedRows();
    void _showMoreProgress();
    void _appendMore(const QList<CommunityListItem> &added);
    void _addRow(QWidget *row);
    void _addGap(int height);
    void _applyInsets();
    QWidget *_sectionTitle(const QString &title, QWidget *trailing = nullptr);
    QWidget *_peopleSection();
    QWidget *_topicSection();

    CommunityAlliancePageInputs _inputs;
    AppGeneration _loads;

    QList<CommunityListItem> _recommended;
    QList<CommunityNoticeItem> _notices;
    QList<CommunityAllianceForumTopic> _hotTopics;
    QList<CommunityListItem> _mine;
    QList<CommunityMeetPerson> _people;
    int _peopleWindow = 0;
    int _peopleNextPage = 2;
    bool _peopleHasMore = true;
    bool _peopleLoading = false;
    int _recommendedWindow = 0;
    QList<CommunityListItem> _latest;
    bool _loading = false;
    bool _loadingMore = false;
    bool _hasMore = true;
    int _nextPage = 1;
    std::optional<CommunityPublicOverview> _overview;
    std::optional<QString> _error;
    int _deferredRunning = 0;

    QStackedWidget *_body = nullptr;
    QWidget *_skeleton = nullptr;
    QWidget *_statePanel = nullptr;
    QLabel *_stateMessage = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_content = nullptr;
    QVBoxLayout *_rows = nullptr;
    QPointer<CommunityMineEmptyCard> _emptyCard;
    // The further pages' cards, and the progress row under them.
    QPointer<QWidget> _moreColumn;
    QPointer<QWidget> _moreProgress;
};

} // namespace inkvale
