#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/message/presentation/message_list_tab.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class SharedInputLimiter;
class UserSessionNotifier;

// The conversation's text field: 1 to 5 visible lines; Enter sends and Shift+Enter starts a
// new line. An Enter that ends an input method's composition reaches the method, not here.
class ConversationComposer : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ConversationComposer(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int visibleLines() const;

signals:
    void sendRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _fitHeight();
};

// One message: the author's own at the end of the line on the primary container, the peer's at
// the start with a small avatar and the sender's name above. A press held half a second, a right
// click, the Menu key or Enter opens its actions.
class ConversationBubble : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxBubbleWidth = 320;

    ConversationBubble(MessageItem message, bool isSelf, std::optional<QString> peerName,
                       std::optional<QString> peerAvatarUrl, std::function<void(const MessageItem &)> onLongPress,
                       QWidget *parent = nullptr);

    const MessageItem &message() const { return _message; }
    bool isSelf() const { return _isSelf; }
    // The name above a peer bubble: the server-stored sender's name before the link's hint.
    QString shownName() const { return _name; }
    // The picture of the avatar: the server-stored one before the link's hint.
    std::optional<QString> shownPicture() const { return _picture; }
    void openActions();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    MessageItem _message;
    bool _isSelf;
    QString _name;
    std::optional<QString> _picture;
    std::function<void(const MessageItem &)> _onLongPress;
    QWidget *_box = nullptr;
    QTimer _hold;
    bool _pressed = false;
};

// The chat page at "/messages/private/:peerId" between the signed-in author and one other
// writer: the latest 50 messages oldest first, read settling once per page life, a composer of
// 1 to 1,000 characters, and copy and delete on each bubble. The link's peer name and picture
// are display hints only; nothing is sent anywhere but to the trimmed peer id.
class MessagePrivateConversationPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int conversationLimit = 50;
    static constexpr int composerMaxCharacters = 1000;

    MessagePrivateConversationPage(MessageScreenServices services, std::shared_ptr<UserSessionNotifier> session,
                                   QString peerId, std::optional<QString> peerName = std::nullopt,
                                   std::optional<QString> peerAvatarUrl = std::nullopt, QWidget *parent = nullptr);

    const QList<MessageItem> &messages() const { return _messages; }
    bool isLoading() const { return _loading; }
    bool isSending() const { return _sending; }
    bool readSettled() const { return _readSettled; }
    std::optional<QString> loadError() const { return _loadError; }
    std::optional<QString> composerError() const { return _composerError; }
    ConversationComposer *composer() const { return _composer; }
    QPushButton *sendButton() const { return _send; }
    QList<ConversationBubble *> bubbles() const;
    QString titleText() const;

    UiTask<> _loadConversation();
    UiTask<> _sendMessage();
    UiTask<> _deleteMessage(MessageItem message);
    QList<MessageSheetAction> _bubbleActions(const MessageItem &message);
    void _showBubbleActions(const MessageItem &message);
    QString _resolveTitle() const;
    bool _hasValidPeerId() const;
    bool _canMessagePeer() const;
    bool _isAuthenticated() const;

private:
    UiTask<> _settleConversationRead();
    UiTask<bool> _markLoadedInboundRead(QString userId);
    void _applyReadLocally(const QString &userId);
    void _openLogin();
    QString _userId() const;
    void _render();
    void _renderBubbles();
    QWidget *_buildStatePanel(const QString &title, const QString &text, const QString &actionLabel = {},
                              std::function<void()> action = {}, const QString &name = {});
    void _retranslate();
    void _back();

    MessageScreenServices _services;
    std::shared_ptr<UserSessionNotifier> _session;
    QString _peerId;
    std::optional<QString> _peerName;
    std::optional<QString> _peerAvatarUrl;

    QList<MessageItem> _messages;
    bool _loading = true;
    bool _sending = false;
    std::optional<QString> _loadError;
    std::optional<QString> _composerError;
    bool _readSettled = false;
    // Every load starts a new generation; an older load's answer is dropped.
    AppGeneration _loadGeneration;

    QLabel *_title = nullptr;
    QToolButton *_refresh = nullptr;
    QVBoxLayout *_bodyLayout = nullptr;
    QPointer<QWidget> _panel;
    QWidget *_progress = nullptr;
    QWidget *_conversation = nullptr;
    QScrollArea *_scroll = nullptr;
    ConversationComposer *_composer = nullptr;
    SharedInputLimiter *_limiter = nullptr;
    QLabel *_composerErrorLabel = nullptr;
    QPushButton *_send = nullptr;
};

} // namespace inkvale
