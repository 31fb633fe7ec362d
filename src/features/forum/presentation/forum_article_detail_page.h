#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/forum/domain/forum_models.h"
#include "features/social_core/domain/community_policy_snapshot.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class CommentPanel;
class CommentRepository;
class CommunityRepository;
class ForumRepository;
struct CommentTarget;

struct ForumArticleDetailPageInputs {
    QString articleId;
    // The academy and forum the link came from; "" when absent.
    QString communityId;
    QString forumId;
    std::shared_ptr<CommunityRepository> communityRepository;
    std::shared_ptr<ForumRepository> forumRepository;
    std::shared_ptr<CommentRepository> commentRepository;
};

// Asks before an article is deleted: yes only through the delete button; the parts are named
// "<prefix>-cancel" and "<prefix>-confirm".
QCoro::Task<bool> confirmForumArticleDelete(QWidget *context, QString title, QString objectPrefix);
// Opens the author's profile; nothing for a blank id.
void openForumAuthor(QWidget *context, const QString &authorId);

// One forum article with its comment thread under it. Readers like it, follow its author and
// open the author's profile; the author and the forum's managers also edit, pin, hide,
// restore, delete and share it, as far as the server allows.
class ForumArticleDetailPage : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype shareSubtitleCharacters = 120;

    explicit ForumArticleDetailPage(ForumArticleDetailPageInputs inputs, QWidget *parent = nullptr);

    const std::optional<ForumArticleItem> &article() const { return _article; }
    const std::optional<CommunityPolicySnapshot> &policy() const { return _policy; }
    bool isLoading() const { return _loading; }
    bool isActionRunning() const { return _actionRunning; }
    bool isLikedByViewer() const { return _liked; }
    bool isLikeRunning() const { return _likeRunning; }
    bool isFollowRunning() const { return _followRunning; }
    const std::optional<QString> &errorMessage() const { return _error; }
    // Out of line: the panel's type is only declared here.
    CommentPanel *commentPanel() const;
    QMenu *actionMenu() const { return _menu; }

    QString _effectiveCommunityId() const;
    bool _canManageForum() const;
    bool _canEditArticle() const;
    // The values of the managing actions offered now, in their order.
    QStringList offeredActions() const;
    CommentTarget _commentTarget() const;
    // The query "entity-share" is opened with.
    QList<std::pair<QString, QString>> shareQuery() const;
    // The risk reasons the server flagged the article with.
    QStringList _extractRiskReasons() const;
    // The article's link: its id as one segment, then the query when it has one.
    static QString articleLocation(const QString &articleId, const QList<std::pair<QString, QString>> &query);
    // Runs of white space as one space; past 120 characters cut there with "…".
    static QString shareSubtitle(const QString &content);

    UiTask<> _loadArticle();
    UiTask<> _handleToggleLike();
    UiTask<> _handleToggleAuthorFollow();
    // Runs one of the offered managing actions ("edit", "pin", "hide", "delete").
    UiTask<> runAction(QString value);

private:
    UiTask<> _runAction(QCoro::Task<ForumArticleItem> request, QString successMessage);
    UiTask<> _edit();
    UiTask<> _delete();
    void _shareArticle();
    void _openAuthor();
    QString _articleAuthorId() const;
    void _onTopLevelCount(qsizetype count);
    void _onSubmitted();
    void _ensurePanel();
    void _render();
    void _renderBar();
    void _renderHeader();
    QWidget *_buildHeaderContent(QWidget *parent);
    QWidget *_buildErrorView();

    const ForumArticleDetailPageInputs _inputs;
    std::optional<ForumArticleItem> _article;
    std::optional<CommunityPolicySnapshot> _policy;
    std::optional<QString> _effectiveId;
    bool _loading = true;
    bool _actionRunning = false;
    std::optional<QString> _error;
    bool _liked = false;
    bool _likeRunning = false;
    bool _followRunning = false;
    AppGeneration _loads;

    QLabel *_title = nullptr;
    QToolButton *_share = nullptr;
    QToolButton *_more = nullptr;
    QMenu *_menu = nullptr;
    QVBoxLayout *_bodyColumn = nullptr;
    QPointer<QWidget> _bodyState;
    QPointer<CommentPanel> _panel;
    QPointer<QWidget> _header;
    QPointer<QWidget> _headerContent;
};

} // namespace inkvale
