#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/forum/domain/forum_models.h"
#include "features/social_core/domain/community_policy_snapshot.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace inkvale {

class AppClock;
class ForumRepository;

enum class ForumFeedFilter { recommended, latest, following };

// What the forum tab shows, in its order of precedence.
enum class ForumTabView { loading, error, unavailable, empty, list };

// The first tab of an academy's page: its forum's articles with three feed filters, the pinned
// articles above them, and for the author and the forum's managers the editing, pinning,
// hiding and deleting of articles. It has no scroll of its own: it grows inside the academy
// page, which runs `_loadData` again on its own reload. What the user may do is the server's
// to decide; the menus only offer what the academy's permissions suggest.
class CommunityForumActivityTab : public QWidget {
    Q_OBJECT
public:
    CommunityForumActivityTab(QString communityId, QString communityName, CommunityPermissionSet permissions,
                              std::shared_ptr<ForumRepository> repository, std::shared_ptr<AppClock> clock = {},
                              QWidget *parent = nullptr);

    const QString &communityId() const { return _communityId; }
    const CommunityPermissionSet &permissions() const { return _permissions; }
    const std::optional<ForumSummary> &forum() const { return _forum; }
    const QList<ForumArticleItem> &articles() const { return _articles; }
    const QList<ForumPinnedArticle> &pinned() const { return _pinned; }
    bool isLoading() const { return _loading; }
    const std::optional<QString> &errorMessage() const { return _error; }
    ForumFeedFilter filter() const { return _filter; }
    ForumTabView view() const;
    QList<ForumArticleItem> _visibleArticles() const;
    bool _canManageForum() const;
    bool _canEditArticle(const ForumArticleItem &article) const;

    // Lists the forum, its articles and the pinned ones again; only the newest load stores
    // its answer.
    UiTask<> _loadData();
    // Writes a new article in this academy's forum; nothing without a forum.
    UiTask<> _handleCreateArticle();
    UiTask<> _handleEditArticle(ForumArticleItem article);
    UiTask<> _handleTogglePin(ForumArticleItem article);
    UiTask<> _handleToggleHidden(ForumArticleItem article);
    UiTask<> _handleDeleteArticle(ForumArticleItem article);
    void setFilter(ForumFeedFilter filter);

    // "Just now", minutes, hours, else the local month and day ("03-07").
    static QString _relativeTimeLabel(const QDateTime &createdAt, qint64 nowMs);

signals:
    // The content was built again: the host lays its height out anew.
    void rebuilt();

private:
    UiTask<> _openArticle(QString articleId, QString communityId, QString forumId);
    void _openArticleThenReload(const QString &articleId, const QString &communityId, const QString &forumId);
    void _openAuthor(const ForumArticleItem &article);
    void _runMenuAction(const QString &value, const ForumArticleItem &article);
    void _showFailure(std::exception_ptr failure);
    void _render();
    QWidget *_buildStateCard(const QString &name, const QString &title, const QString &body, bool retry);
    QWidget *_buildFilterRow();
    QWidget *_buildPinnedSection();
    QWidget *_buildArticleCard(const ForumArticleItem &article);
    qint64 _nowMs() const;

    const QString _communityId;
    const QString _communityName;
    const CommunityPermissionSet _permissions;
    const std::shared_ptr<ForumRepository> _repository;
    const std::shared_ptr<AppClock> _clock;

    std::optional<ForumSummary> _forum;
    QList<ForumArticleItem> _articles;
    QList<ForumPinnedArticle> _pinned;
    bool _loading = true;
    std::optional<QString> _error;
    ForumFeedFilter _filter = ForumFeedFilter::recommended;
    AppGeneration _loads;

    QVBoxLayout *_column = nullptr;
    QWidget *_content = nullptr;
};

} // namespace inkvale
