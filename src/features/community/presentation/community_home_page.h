#pragma once

#include "app/platform/ui_task.h"
#include "features/forum/domain/forum_models.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;

namespace inkvale {

class AppClipboardService;
class CommentRepository;
class CommunityAlliancePage;
class CommunityNoticeRepository;
class CommunityRepository;
class ForumRepository;
class UserSessionController;

// Opens the article editor with a draft and gives the edited one, or nothing when cancelled.
using CommunityArticleEditor = std::function<QCoro::Task<std::optional<ForumArticleDraft>>(QWidget *context, ForumArticleDraft draft)>;

struct CommunityHomePageInputs {
    std::shared_ptr<CommunityRepository> communityRepository;
    std::shared_ptr<CommunityNoticeRepository> noticeRepository;
    std::shared_ptr<ForumRepository> forumRepository;
    std::shared_ptr<CommentRepository> commentRepository;
    std::shared_ptr<AppClipboardService> clipboard;
    std::shared_ptr<UserSessionController> session;
    // Without one, composing gives no draft and nothing is published.
    CommunityArticleEditor articleEditor;
};

// The community's entry: the home feed under a glass bar with search, the platform
// announcement composer (for those the server lets post) and creating an academy; and the
// invite-code flow that resolves a code, a link or pasted text and opens its academy.
class CommunityHomePage : public QWidget {
    Q_OBJECT
public:
    explicit CommunityHomePage(CommunityHomePageInputs inputs, QWidget *parent = nullptr);
    ~CommunityHomePage() override;

    UiTask<> _loadAnnouncementChannel();
    void _openCreateCommunity();
    UiTask<> _composePlatformAnnouncement();
    UiTask<> _openInviteCodeResolver();
    // An error text, or nothing: nothing to do, or the academy was opened and has closed again.
    UiTask<std::optional<QString>> _submitInviteCode(QString raw);
    // The feed's card awaits the whole flow; a page gone meanwhile gives nothing.
    static QCoro::Task<std::optional<QString>> _submitInviteCodeWhileShown(QPointer<CommunityHomePage> page, QString raw);

    // The article editor the forum provides; until one is set, composing gives no draft.
    void setArticleEditor(CommunityArticleEditor editor) { _inputs.articleEditor = std::move(editor); }

    CommunityAlliancePage *feed() const { return _feed; }
    const PlatformAnnouncementChannel &channel() const { return _channel; }
    bool publishing() const { return _publishing; }
    QPushButton *announcementButton() const { return _announce; }

signals:
    void channelLoaded();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _refreshBar();
    void _onSessionChanged();
    bool _signedIn() const;
    std::optional<QString> _identityId() const;

    CommunityHomePageInputs _inputs;
    PlatformAnnouncementChannel _channel;
    bool _publishing = false;
    CommunityAlliancePage *_feed = nullptr;
    QWidget *_glassBar = nullptr;
    QPushButton *_announce = nullptr;
};

} // namespace inkvale
