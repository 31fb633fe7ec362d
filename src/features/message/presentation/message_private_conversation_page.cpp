/*
 * Shows the private conversation with one peer: a bar with back and refresh, the bubbles from
 * oldest to newest, and a composer that grows with its text. The page keeps its state in a few
 * fields, and _render derives from them which single view is visible: the login, unavailable,
 * progress, retry or conversation view. Loading, sending and deleting are coroutines that change
 * those fields and call _render again. A generation number lets the newest load win, and a
 * successful load goes on to mark the peer's messages read. Bubbles call back into the page, which
 * opens the action sheet for them.
 */
#include "features/message/presentation/message_private_conversation_page.h"
#include "features/message/presentation/message_list_body.h"

#include "app/navigation/app_auth_navigation.h"
#include "app/navigation/app_router.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/message/application/message_unread_notifier.h"
#include "features/message/data/message_repository.h"
#include "features/social_core/domain/social_api_exception.h"
#include "features/user/application/user_session_notifier.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/form_input_rules.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_action_bar.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_input_limiter.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/user_avatar.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

// Limits for the height of the composer in text lines; longer text scrolls inside it.
constexpr int composerMinLines = 1;
constexpr int composerMaxLines = 5;

// A bubble is a button to a screen reader: pressing it opens its actions.
class ConversationBubbleAccessible : public QAccessibleWidget {
public:
    explicit ConversationBubbleAccessible(ConversationBubble *bubble) : QAccessibleWidget(bubble, QAccessible::Button) {}
    // Both names lead to the same actions, so a screen reader can press the bubble or ask for its
    // menu.
    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
    void doAction(const QString &actionName) override {
        if (actionName == pressAction() || actionName == showMenuAction()) {
            static_cast<ConversationBubble *>(widget())->openActions();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }
};

// Qt asks this function about widgets of other classes too. Null leaves those to other factories.
// The name has to match the meta-object's, namespace included, or a bubble would no longer be
// announced as a button.
QAccessibleInterface *conversationBubbleAccessibleFactory(const QString &className, QObject *object) {
    if (className != QLatin1String("inkvale::ConversationBubble") || !object || !object->isWidgetType()) return nullptr;
    return new ConversationBubbleAccessible(static_cast<ConversationBubble *>(object));
}

// The avatar's fallback: the first character of the shown name in bold on the secondary
// container, or "U" without a name.
class ConversationAvatarLetter : public QWidget {
public:
    ConversationAvatarLetter(const QString &name, int radius, QWidget *parent = nullptr) : QWidget(parent) {
        // Trimmed first, so that a leading space does not become the letter: " anna" gives "A".
        const QString trimmed = TextRules::trim(name);
        // A grapheme rather than a single QChar is taken, since a character made of several code
        // units would otherwise be cut apart.
        _letter = trimmed.isEmpty() ? QStringLiteral("U") : TextRules::graphemePrefix(trimmed, 1).toUpper();
        setFixedSize(radius * 2, radius * 2);
        setObjectName(QStringLiteral("message-conversation-avatar-letter"));
    }
    QString letter() const { return _letter; }

protected:
    void paintEvent(QPaintEvent *) override {
        // Colours are read while painting, so a repaint is enough after a theme change.
        const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme.secondaryContainer);
        painter.drawEllipse(rect());
        QFont font = sharedTextFont(SharedTextRole::labelSmall, QFont::Bold);
        painter.setFont(font);
        painter.setPen(scheme.onSecondaryContainer);
        painter.drawText(rect(), Qt::AlignCenter, _letter);
    }

private:
    QString _letter;
};

// A rounded box in a colour the theme gives at every paint.
class ConversationBubbleBox : public QWidget {
public:
    ConversationBubbleBox(bool isSelf, QWidget *parent) : QWidget(parent), _isSelf(isSelf) {
        // Presses pass through to the bubble, which does the hit test and the hold timing itself.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Set by the bubble's focus handlers, which must also call update() because a plain field
    // triggers no repaint.
    bool focused = false;

protected:
    void paintEvent(QPaintEvent *) override {
        const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(_isSelf ? scheme.primaryContainer : scheme.surfaceContainerLow);
        painter.setPen(focused ? QPen(scheme.primary, 1.6) : QPen(Qt::NoPen));
        // The inset of 0.8 is half the 1.6 pen width, so the focus outline lies wholly inside the
        // widget and is not clipped at its edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.8, 0.8, -0.8, -0.8), 14, 14);
    }

private:
    bool _isSelf;
};

// Rethrows the stored exception to find out its type. A social API error with a non-blank message
// speaks for itself; anything else gives the translated fallback. The pointer must not be null,
// which is why callers test it first.
QString socialFailureText(const std::exception_ptr &failure, const QString &fallbackKey) {
    try {
        std::rethrow_exception(failure);
    } catch (const SocialApiException &error) {
        if (!TextRules::isBlank(error.message())) return error.message();
    } catch (...) {
    }
    return appText(fallbackKey);
}

} // namespace

// ---- composer

ConversationComposer::ConversationComposer(QWidget *parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("message-conversation-composer"));
    // Tab moves on to the send button instead of being typed, so the field does not trap keyboard
    // users.
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The document's size changes with typed text and with wrapping; the height follows both
    // through this signal.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { _fitHeight(); });
    _fitHeight();
}

int ConversationComposer::visibleLines() const {
    // The plain-text layout measures its height in lines, wrapped lines included.
    const int lines = int(std::ceil(document()->documentLayout()->documentSize().height()));
    // Empty text still takes one line, and eight wrapped lines are shown as five with a scroll
    // bar.
    return std::clamp(lines, composerMinLines, composerMaxLines);
}

QSize ConversationComposer::sizeHint() const {
    // What surrounds the text: the frame and the document margin, each at top and bottom, plus the
    // widget's own margins. Leaving any of it out would cut into the last line.
    const int frame = 2 * frameWidth() + int(2 * document()->documentMargin()) + contentsMargins().top() + contentsMargins().bottom();
    return {QPlainTextEdit::sizeHint().width(), visibleLines() * fontMetrics().lineSpacing() + frame};
}

QSize ConversationComposer::minimumSizeHint() const { return {80, sizeHint().height()}; }

void ConversationComposer::_fitHeight() {
    const int height = sizeHint().height();
    // The test ends the loop in which setFixedHeight causes a resize event that calls this again.
    // The minimum height is compared too, because a widget that merely happens to have the right
    // height is not fixed to it yet.
    if (height != this->height() || minimumHeight() != height) setFixedHeight(height);
}

void ConversationComposer::resizeEvent(QResizeEvent *event) {
    QPlainTextEdit::resizeEvent(event);
    // A new width can wrap the text differently and so change the number of lines.
    _fitHeight();
}

void ConversationComposer::keyPressEvent(QKeyEvent *event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Return and the keypad's Enter both send. Shift is the one modifier looked at, so Ctrl+Enter
    // sends as well.
    if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
        event->accept();
        emit sendRequested();
        return;
    }
    if (enter) {
        // Shift+Enter: a plain line break, never a paragraph separator.
        textCursor().insertText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// ---- bubble

ConversationBubble::ConversationBubble(MessageItem message, bool isSelf, std::optional<QString> peerName,
                                       std::optional<QString> peerAvatarUrl,
                                       std::function<void(const MessageItem &)> onLongPress, QWidget *parent)
    : QWidget(parent), _message(std::move(message)), _isSelf(isSelf), _onLongPress(std::move(onLongPress)) {
    // A function-local static installs the factory once for the process, with the first bubble.
    // Installing it per bubble would add the same factory again and again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(conversationBubbleAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("message-conversation-bubble"));
    // Strong focus lets both Tab and a click reach the bubble; the key handling below depends on
    // it.
    setFocusPolicy(Qt::StrongFocus);
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;

    // The server-stored sender's name and picture come before the link's hints.
    const QString hintName = peerName ? TextRules::trim(*peerName) : QString();
    // The first non-blank source wins: the message's sender, then the hint from the link, then the
    // translated text for an unknown user. The picture follows the same order but may stay empty,
    // which leaves the letter as the avatar's fallback.
    if (!TextRules::isBlank(_message.fromName)) {
        _name = TextRules::trim(_message.fromName);
    } else if (!hintName.isEmpty()) {
        _name = hintName;
    } else {
        _name = appText(MessageKeys::messageUnknownUser);
    }
    if (!TextRules::isBlank(_message.picture)) {
        _picture = TextRules::trim(_message.picture);
    } else if (peerAvatarUrl && !TextRules::isBlank(*peerAvatarUrl)) {
        _picture = TextRules::trim(*peerAvatarUrl);
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    // Avatar and name head the peer's messages; one's own are told apart by their side and colour.
    if (!_isSelf) {
        auto *head = new QHBoxLayout;
        head->setSpacing(8);
        auto *avatar = new UserAvatar(_picture, 14, new ConversationAvatarLetter(_name, 14));
        avatar->setObjectName(QStringLiteral("message-conversation-avatar"));
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        head->addWidget(avatar);
        auto *name = new QLabel(_name, this);
        name->setObjectName(QStringLiteral("message-conversation-sender"));
        // Names come from other users. QLabel would by default detect markup and render it; plain
        // text shows it as typed.
        name->setTextFormat(Qt::PlainText);
        name->setFont(sharedTextFont(SharedTextRole::labelMedium));
        name->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(scheme.onSurfaceVariant)));
        head->addWidget(name);
        head->addStretch(1);
        outer->addLayout(head);
    }

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // The stretch before the box pushes one's own bubble to the right; the matching one after the
    // box keeps the peer's on the left.
    if (_isSelf) row->addStretch(1);
    auto *box = new ConversationBubbleBox(_isSelf, this);
    box->setObjectName(QStringLiteral("message-conversation-bubble-box"));
    box->setMaximumWidth(maxBubbleWidth);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 8, 12, 8);
    auto *text = new QLabel(box);
    text->setObjectName(QStringLiteral("message-conversation-text"));
    // As with the name, the message is shown character for character, markup included.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->setFont(sharedTextFont(SharedTextRole::bodyMedium));
    // Line height 1.4 through the label's own spacing is not offered: the text keeps its font's.
    text->setText(_message.message);
    text->setStyleSheet(
        QStringLiteral("color: %1;").arg(AppColors::css(_isSelf ? scheme.onPrimaryContainer : scheme.onSurface)));
    boxLayout->addWidget(text);
    _box = box;
    row->addWidget(box);
    if (!_isSelf) row->addStretch(1);
    outer->addLayout(row);

    // Side and colour say nothing to a screen reader, so the spoken name begins with who wrote the
    // message.
    setAccessibleName(_isSelf ? appText(MessageKeys::messageSelfPrefix) + _message.message
                              : _name + QStringLiteral(": ") + _message.message);

    // A press becomes a long press after 500 ms. Letting go at 300 ms stops the timer and nothing
    // opens.
    _hold.setSingleShot(true);
    _hold.setInterval(500);
    connect(&_hold, &QTimer::timeout, this, [this] {
        if (!_pressed) return;
        // Cleared before the actions open, so this press is finished even if its release never
        // arrives here.
        _pressed = false;
        openActions();
    });
}

void ConversationBubble::openActions() {
    if (_onLongPress) _onLongPress(_message);
}

void ConversationBubble::mousePressEvent(QMouseEvent *event) {
    // The box is a direct child, so its geometry is in the bubble's own coordinates. A press on
    // the avatar, the name or the blank space beside the box starts no hold; a right click arrives
    // through contextMenuEvent instead.
    if (event->button() == Qt::LeftButton && _box->geometry().contains(event->position().toPoint())) {
        _pressed = true;
        _hold.start();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ConversationBubble::mouseReleaseEvent(QMouseEvent *event) {
    _pressed = false;
    _hold.stop();
    QWidget::mouseReleaseEvent(event);
}

void ConversationBubble::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Menu:
        openActions();
        return;
    default: break;
    }
    // Shift+F10 is the usual keyboard way to a context menu where there is no Menu key. The
    // modifiers must be exactly Shift.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        openActions();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ConversationBubble::contextMenuEvent(QContextMenuEvent *event) {
    openActions();
    event->accept();
}

void ConversationBubble::focusInEvent(QFocusEvent *event) {
    // The cast holds because the constructor assigns _box once, with a ConversationBubbleBox.
    static_cast<ConversationBubbleBox *>(_box)->focused = true;
    _box->update();
    QWidget::focusInEvent(event);
}

void ConversationBubble::focusOutEvent(QFocusEvent *event) {
    static_cast<ConversationBubbleBox *>(_box)->focused = false;
    _box->update();
    QWidget::focusOutEvent(event);
}

// ---- page

MessagePrivateConversationPage::MessagePrivateConversationPage(MessageScreenServices services,
                                                               std::shared_ptr<UserSessionNotifier> session, QString peerId,
                                                               std::optional<QString> peerName,
                                                               std::optional<QString> peerAvatarUrl, QWidget *parent)
    : QWidget(parent), _services(std::move(services)), _session(std::move(session)), _peerId(std::move(peerId)),
      _peerName(std::move(peerName)), _peerAvatarUrl(std::move(peerAvatarUrl)) {
    // The lasting widgets are built once here; _render later shows, hides and fills them. The body
    // holds the progress ring and the conversation side by side in one layout, and state panels
    // are added to it when needed.
    setObjectName(QStringLiteral("message-private-conversation-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("message-conversation-bar"));
    bar->setFixedHeight(56);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 8, 0);
    auto *back = new SharedAppBarBackButton([this] { _back(); }, std::nullopt, bar);
    back->setObjectName(QStringLiteral("message-conversation-back"));
    back->setAccessibleName(back->toolTip());
    barRow->addWidget(back);
    _title = new QLabel(bar);
    _title->setObjectName(QStringLiteral("message-conversation-title"));
    _title->setTextFormat(Qt::PlainText);
    _title->setProperty("appText", QStringLiteral("titleLarge"));
    barRow->addWidget(_title, 1);
    // No pull gesture on the desktop: the button and F5 load again.
    _refresh = new QToolButton(bar);
    _refresh->setObjectName(QStringLiteral("message-conversation-refresh"));
    _refresh->setAutoRaise(true);
    _refresh->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(_refresh, QStringLiteral("restart"), [this] { return SharedSchemeColors::of(this).onSurface; }, 20);
    connect(_refresh, &QToolButton::clicked, this, [this] { detachTask(this, _loadConversation(), QStringLiteral("message")); });
    barRow->addWidget(_refresh);
    outer->addWidget(bar);
    auto *refreshKey = new QShortcut(QKeySequence::Refresh, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(refreshKey, &QShortcut::activated, this, [this] {
        // The shortcut follows the button: where _render hides it, for instance when signed out,
        // F5 does nothing either.
        if (_refresh->isVisible()) detachTask(this, _loadConversation(), QStringLiteral("message"));
    });

    auto *body = new QWidget(this);
    _bodyLayout = new QVBoxLayout(body);
    _bodyLayout->setContentsMargins(0, 0, 0, 0);
    _bodyLayout->setSpacing(0);
    outer->addWidget(body, 1);

    _progress = new QWidget(body);
    auto *progressLayout = new QVBoxLayout(_progress);
    auto *ring = new SharedProgressRing(32, QColor(), _progress);
    ring->setObjectName(QStringLiteral("message-conversation-loading"));
    progressLayout->addWidget(ring, 0, Qt::AlignCenter);
    _bodyLayout->addWidget(_progress, 1);

    _conversation = new QWidget(body);
    _conversation->setObjectName(QStringLiteral("message-conversation-view"));
    auto *view = new QVBoxLayout(_conversation);
    view->setContentsMargins(0, 0, 0, 0);
    view->setSpacing(0);
    _scroll = new QScrollArea(_conversation);
    _scroll->setObjectName(QStringLiteral("message-conversation-scroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    view->addWidget(_scroll, 1);

    auto *composerBox = new QWidget(_conversation);
    composerBox->setObjectName(QStringLiteral("message-conversation-composer-box"));
    auto *composerRow = new QHBoxLayout(composerBox);
    composerRow->setContentsMargins(16, 8, 16, 12);
    composerRow->setSpacing(12);
    auto *field = new QVBoxLayout;
    field->setSpacing(4);
    // The composer lives as long as the page and is merely hidden by other states, so a draft
    // survives a reload or a failed one.
    _composer = new ConversationComposer(composerBox);
    _limiter = new SharedInputLimiter(_composer, composerMaxCharacters);
    field->addWidget(_composer);
    _composerErrorLabel = new QLabel(composerBox);
    _composerErrorLabel->setObjectName(QStringLiteral("message-conversation-composer-error"));
    _composerErrorLabel->setTextFormat(Qt::PlainText);
    _composerErrorLabel->setWordWrap(true);
    _composerErrorLabel->setProperty("appText", QStringLiteral("bodySmall"));
    _composerErrorLabel->hide();
    field->addWidget(_composerErrorLabel);
    composerRow->addLayout(field, 1);
    _send = new QPushButton(composerBox);
    _send->setObjectName(QStringLiteral("message-conversation-send"));
    _send->setProperty("appButton", QStringLiteral("filled"));
    _send->setCursor(Qt::PointingHandCursor);
    composerRow->addWidget(_send, 0, Qt::AlignBottom);
    view->addWidget(composerBox);
    _bodyLayout->addWidget(_conversation, 1);

    connect(_composer, &QPlainTextEdit::textChanged, this, [this] {
        // Typing without an error returns at once. Without this test each key press would rebuild
        // the whole list of bubbles through _render.
        if (!_composerError) return;
        _composerError.reset();
        _render();
    });
    connect(_composer, &ConversationComposer::sendRequested, this, [this] { detachTask(this, _sendMessage(), QStringLiteral("message")); });
    connect(_send, &QPushButton::clicked, this, [this] { detachTask(this, _sendMessage(), QStringLiteral("message")); });

    // Bubbles and panels carry their colours in style sheets set at construction, so a theme
    // change has to build them again.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] {
        _retranslate();
        _render();
    });
    connectRetranslate(this, [this] {
        _retranslate();
        _render();
    });
    // Texts and a first view are in place before the load starts, so the page is complete even
    // when the load ends at once for want of a session or a peer.
    _retranslate();
    _render();
    detachTask(this, _loadConversation(), QStringLiteral("message"));
}

// Trimmed, and empty when there is no session or identity. Comparisons with message and peer ids
// trim the other side too, so " 42 " and "42" are the same user.
QString MessagePrivateConversationPage::_userId() const {
    if (!_session || !_session->state().identity) return {};
    return TextRules::trim(_session->state().identity->id);
}

bool MessagePrivateConversationPage::_isAuthenticated() const { return _session && _session->state().isAuthenticated(); }

bool MessagePrivateConversationPage::_hasValidPeerId() const { return !TextRules::trim(_peerId).isEmpty(); }

// Answers whether the peer is someone other than the user. An empty peer id also passes this test
// for a signed-in user, which is why callers ask _hasValidPeerId as well.
bool MessagePrivateConversationPage::_canMessagePeer() const {
    const QString user = _userId();
    return !user.isEmpty() && user != TextRules::trim(_peerId);
}

QString MessagePrivateConversationPage::_resolveTitle() const {
    const QString name = _peerName ? TextRules::trim(*_peerName) : QString();
    return name.isEmpty() ? appText(MessageKeys::messageUnknownUser) : name;
}

QString MessagePrivateConversationPage::titleText() const { return _title->text(); }

// Before the first bubbles are rendered the scroll area may hold no widget, and the list is empty.
QList<ConversationBubble *> MessagePrivateConversationPage::bubbles() const {
    return _scroll->widget() ? _scroll->widget()->findChildren<ConversationBubble *>() : QList<ConversationBubble *>{};
}

// Loads the newest state of the conversation, sorts it, settles its read marks and leaves either
// messages or an error text behind. Failures are caught in here, so callers such as _sendMessage
// are not interrupted by them.
UiTask<> MessagePrivateConversationPage::_loadConversation() {
    // The latest started load wins: an older answer is dropped.
    const quint64 generation = _loadGeneration.next();
    // A conversation with oneself is never shown, so it is neither loaded nor settled.
    if (!_isAuthenticated() || !_hasValidPeerId() || !_canMessagePeer() || !_services.repository) {
        // Messages from an earlier session must not remain when the page can no longer load.
        _messages.clear();
        _loading = false;
        _loadError.reset();
        _render();
        co_return;
    }
    _loading = true;
    _loadError.reset();
    _render();
    const std::shared_ptr<MessageRepository> repository = _services.repository;
    std::exception_ptr failure;
    try {
        MessagePage page = co_await repository->fetchPrivateConversation(TextRules::trim(_peerId), conversationLimit);
        // Another load may have started during the wait; its state must not be overwritten by this
        // older answer.
        if (!_loadGeneration.isCurrent(generation)) co_return;
        QList<MessageItem> items = page.items;
        // Oldest first, as a conversation is read. The stable sort keeps messages with the same
        // time in the order the server gave them.
        std::stable_sort(items.begin(), items.end(), [](const MessageItem &a, const MessageItem &b) { return a.created < b.created; });
        _messages = items;
        _render();
        co_await _settleConversationRead();
    } catch (...) {
        failure = std::current_exception();
    }
    // Asked again, for success and failure alike, because settling the read marks waits too. An
    // outdated load must neither end the newer one's progress nor show its own error.
    if (!_loadGeneration.isCurrent(generation)) co_return;
    if (failure) _loadError = socialFailureText(failure, MessageKeys::messageConversationLoadFailed);
    _loading = false;
    _render();
}

// Marks the peer's messages read, with one request for the conversation if the server accepts it,
// else message by message. Local copies change after the server has confirmed.
UiTask<> MessagePrivateConversationPage::_settleConversationRead() {
    const QString userId = _userId();
    const QString peer = TextRules::trim(_peerId);
    if (_readSettled || userId.isEmpty() || peer.isEmpty() || !_services.repository) co_return;
    // Counts just messages addressed to the user. One's own messages that the peer has not read
    // yet must not cause a request.
    const bool anyUnread = std::any_of(_messages.begin(), _messages.end(), [&userId](const MessageItem &message) {
        return !message.isRead && TextRules::trim(message.toId) == userId;
    });
    if (!anyUnread) co_return;
    // Set before the first wait, so a second load running meanwhile does not send the same
    // request.
    _readSettled = true;
    const std::shared_ptr<MessageRepository> repository = _services.repository;
    const std::shared_ptr<MessageUnreadNotifier> unread = _services.unread;
    const bool marked = co_await repository->markConversationRead(peer, userId);
    if (marked) {
        if (unread) co_await unread->refresh();
        _applyReadLocally(userId);
        co_return;
    }
    const bool fallback = co_await _markLoadedInboundRead(userId);
    // Nothing was settled, so the flag is released and the next load may try again.
    if (!fallback) _readSettled = false;
}

// The fallback for a refused conversation request. It gives true when at least one message was
// marked and none was refused.
UiTask<bool> MessagePrivateConversationPage::_markLoadedInboundRead(QString userId) {
    const std::shared_ptr<MessageRepository> repository = _services.repository;
    const std::shared_ptr<MessageUnreadNotifier> unread = _services.unread;
    // The loop waits between messages, and a load may replace _messages during that time.
    // Iterating over the copy keeps the iterators valid.
    const QList<MessageItem> snapshot = _messages;
    int marked = 0;
    for (const MessageItem &message : snapshot) {
        if (message.id.isEmpty() || message.isRead || TextRules::trim(message.toId) != userId) continue;
        // The first refusal ends the loop, and the local list is left as it is.
        if (!co_await repository->markAsRead(message.id, userId)) co_return false;
        ++marked;
    }
    // Unread messages without an id cannot be marked. If there are no others the count stays 0,
    // and the caller must not take that for success.
    if (marked == 0) co_return false;
    if (unread) co_await unread->refresh();
    _applyReadLocally(userId);
    co_return true;
}

void MessagePrivateConversationPage::_applyReadLocally(const QString &userId) {
    // Works on the present list, not on the snapshot, so the marks are not lost if a reload
    // replaced the items.
    for (MessageItem &message : _messages) {
        if (!message.isRead && TextRules::trim(message.toId) == userId) message = message.copyWith(true);
    }
    _render();
}

// Checks in order the login, the peer, a send already running and the text itself, then sends and
// reloads. Text that was refused or failed to send stays in the composer.
UiTask<> MessagePrivateConversationPage::_sendMessage() {
    const QString text = TextRules::trim(_composer->toPlainText());
    if (!_isAuthenticated() || !_session->state().identity) {
        // Sending does not resume after the login: the user presses send again.
        co_await openLoginRequiredPage(this);
        co_return;
    }
    // The disabled button does not stop the Enter key, which comes here through sendRequested.
    // Testing _sending keeps a second press from sending the message twice.
    if (!_hasValidPeerId() || !_canMessagePeer() || _sending || !_services.repository) co_return;
    if (!FormInputRules::isPrivateMessage(text)) {
        _composerError = appText(MessageKeys::messageConversationLengthInvalid);
        _render();
        co_return;
    }
    _sending = true;
    _composerError.reset();
    _render();
    const std::shared_ptr<MessageRepository> repository = _services.repository;
    const QString fromId = _session->state().identity->id;
    std::exception_ptr failure;
    try {
        co_await repository->sendPrivateMessage(fromId, text, TextRules::trim(_peerId));
        // Cleared after the server has accepted the message. When the call above throws, this line
        // is skipped and the text can be sent again.
        _composer->clear();
        // The sent message is not added by hand: the reload brings it with the id and time the
        // server gave it. If the reload fails, the message still counts as sent.
        co_await _loadConversation();
        AppSnackBar::show(this, appText(MessageKeys::messageConversationSendSuccess));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) AppSnackBar::show(this, socialFailureText(failure, MessageKeys::messageConversationSendFailed));
    // Success and failure both arrive here, because the exception was stored rather than passed
    // on. Otherwise the send button would stay disabled.
    _sending = false;
    _render();
}

// The message is taken by value, as the bubble that offered the action may be rebuilt while the
// confirmation is open.
UiTask<> MessagePrivateConversationPage::_deleteMessage(MessageItem message) {
    if (!co_await confirmMessageDelete(this)) co_return;
    const QString id = TextRules::trim(message.id);
    // Tested after the confirmation, since the session may have ended while the sheet was open.
    if (_userId().isEmpty() || id.isEmpty() || !_services.repository) co_return;
    const std::shared_ptr<MessageRepository> repository = _services.repository;
    bool failed = false;
    try {
        co_await repository->deleteMessage(id);
    } catch (...) {
        failed = true;
    }
    if (failed) {
        AppSnackBar::show(this, appText(MessageKeys::messageDeleteFailed));
        co_return;
    }
    // Removal goes by id and not by position, because a reload during the wait can have replaced
    // or reordered the list.
    _messages.removeIf([&id](const MessageItem &each) { return TextRules::trim(each.id) == id; });
    _render();
}

// Copy is offered when there is text to copy; delete is there for any message.
QList<MessageSheetAction> MessagePrivateConversationPage::_bubbleActions(const MessageItem &message) {
    QList<MessageSheetAction> actions;
    if (!TextRules::isBlank(message.message)) actions.append(copyMessageAction(this, message.message, _services.clipboard));
    // The delete callback runs after the sheet has closed. If the page was destroyed by then, the
    // pointer is null and nothing is deleted.
    const QPointer<MessagePrivateConversationPage> self(this);
    actions.append(deleteMessageAction([self, message]() -> QCoro::Task<> {
        if (self) co_await self->_deleteMessage(message);
    }));
    return actions;
}

void MessagePrivateConversationPage::_showBubbleActions(const MessageItem &message) {
    // The actions are built before the sheet opens and hold copies of the message, so the
    // reference is not needed once this returns.
    detachTask(showMessageActionSheet(this, _bubbleActions(message)), QStringLiteral("message"));
}

void MessagePrivateConversationPage::_openLogin() { AppAuthNavigation::pushLoginRequired(this); }

// Builds a card with a title, a text and an optional button. It has no parent yet, so the caller
// must put it into a layout. An empty action label leaves the button out.
QWidget *MessagePrivateConversationPage::_buildStatePanel(const QString &title, const QString &text,
                                                          const QString &actionLabel, std::function<void()> action,
                                                          const QString &name) {
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    auto *panel = new QFrame;
    panel->setObjectName(name.isEmpty() ? QStringLiteral("message-conversation-panel") : name);
    // QLabel is itself a QFrame. Selecting by object name keeps the border and background on the
    // panel instead of drawing them around its labels too.
    panel->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 16px; }")
                             .arg(panel->objectName(), AppColors::css(scheme.surface), AppColors::css(scheme.outlineVariant)));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(8);
    auto *heading = new QLabel(title, panel);
    heading->setObjectName(QStringLiteral("message-conversation-panel-title"));
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    heading->setFont(sharedTextFont(SharedTextRole::titleMedium, QFont::Bold));
    heading->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(AppColors::css(scheme.onSurface)));
    layout->addWidget(heading);
    auto *body = new QLabel(text, panel);
    body->setObjectName(QStringLiteral("message-conversation-panel-text"));
    body->setTextFormat(Qt::PlainText);
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    body->setFont(sharedTextFont(SharedTextRole::bodySmall));
    body->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(AppColors::css(scheme.onSurfaceVariant)));
    layout->addWidget(body);
    if (!actionLabel.isEmpty()) {
        auto *button = new QPushButton(actionLabel, panel);
        button->setObjectName(QStringLiteral("message-conversation-panel-action"));
        button->setAccessibleName(actionLabel);
        button->setProperty("appButton", QStringLiteral("filled"));
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [action] {
            if (action) action();
        });
        layout->addSpacing(4);
        layout->addWidget(button, 0, Qt::AlignCenter);
    }
    return panel;
}

// Brings the widgets in line with the fields. The first state that applies wins and returns:
// signed out, no peer, oneself as peer, loading, failed; what is left is the conversation. It may
// be called at any time and as often as needed.
void MessagePrivateConversationPage::_render() {
    // Later: the old panel may hold the button whose click is running this.
    if (_panel) {
        _panel->hide();
        _panel->deleteLater();
        _panel = nullptr;
    }
    // Puts a panel into the body in place of the other two views, and remembers the outer widget
    // in _panel so that the next render can remove it.
    const auto showPanel = [this](QWidget *panel) {
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(16, 16, 16, 16);
        column->addWidget(panel);
        column->addStretch(1);
        auto *centred = new SharedFeaturePageBody(holder);
        _panel = centred;
        _bodyLayout->addWidget(centred, 1);
        _progress->hide();
        _conversation->hide();
    };
    _refresh->setVisible(_isAuthenticated() && _canMessagePeer());
    if (!_isAuthenticated()) {
        showPanel(_buildStatePanel(appText(MessageKeys::messageConversationLoginTitle),
                                   appText(MessageKeys::messageConversationLoginHint), appText(MessageKeys::userGoToLogin),
                                   [this] { _openLogin(); }, QStringLiteral("message-conversation-login")));
        return;
    }
    // Must come before the test for oneself, which an empty peer id would pass.
    if (!_hasValidPeerId()) {
        showPanel(_buildStatePanel(appText(MessageKeys::messageConversationUnavailableTitle),
                                   appText(MessageKeys::messageConversationUnavailableBody), {}, {},
                                   QStringLiteral("message-conversation-unavailable")));
        return;
    }
    if (!_canMessagePeer()) {
        showPanel(_buildStatePanel(appText(MessageKeys::messageConversationUnavailableTitle),
                                   appText(MessageKeys::messageConversationSelfUnavailable), {}, {},
                                   QStringLiteral("message-conversation-self")));
        return;
    }
    if (_loading) {
        _conversation->hide();
        _progress->show();
        return;
    }
    if (_loadError) {
        const QPointer<MessagePrivateConversationPage> self(this);
        showPanel(_buildStatePanel(appText(QStringLiteral("communityRetryTitle")), *_loadError,
                                   appText(QStringLiteral("communityRetryAction")),
                                   [self] {
                                       if (self) detachTask(self, self->_loadConversation(), QStringLiteral("message"));
                                   },
                                   QStringLiteral("message-conversation-retry")));
        return;
    }
    // No panel is left at this point, since the old one was removed at the top; just the ring has
    // to make way.
    _progress->hide();
    _renderBubbles();
    _composerErrorLabel->setVisible(bool(_composerError));
    _composerErrorLabel->setText(_composerError.value_or(QString()));
    _composerErrorLabel->setStyleSheet(
        QStringLiteral("color: %1;").arg(AppColors::css(ThemeService::instance()->theme().scheme.error)));
    _send->setEnabled(!_sending);
    _conversation->show();
}

// Describes the list to renderMessageListBody through callbacks: one gives the panel for an empty
// conversation, the other adds a bubble per message.
void MessagePrivateConversationPage::_renderBubbles() {
    MessageListBodySpec spec;
    spec.prefix = QStringLiteral("message-conversation");
    spec.empty = _messages.isEmpty();
    spec.spacing = 12;
    // Has to be the same name as the property set on each bubble below.
    spec.rowKey = "messageId";
    spec.emptyWidget = [this] {
        return _buildStatePanel(appText(MessageKeys::messageConversationEmptyTitle),
                                appText(MessageKeys::messageConversationEmptyBody), {}, {},
                                QStringLiteral("message-conversation-empty"));
    };
    spec.addRows = [this](QVBoxLayout *layout) {
        const QString userId = _userId();
        const QPointer<MessagePrivateConversationPage> self(this);
        for (const MessageItem &message : _messages) {
            // Without a user id no message counts as one's own; otherwise an empty sender id would
            // equal the empty user id.
            const bool isSelf = !userId.isEmpty() && TextRules::trim(message.fromId) == userId;
            auto *bubble = new ConversationBubble(message, isSelf, _peerName, _peerAvatarUrl, [self](const MessageItem &item) {
                if (self) self->_showBubbleActions(item);
            });
            bubble->setProperty("messageId", message.id);
            layout->addWidget(bubble);
        }
    };
    renderMessageListBody(_scroll, this, spec);
}

// Sets the texts of the lasting widgets. Panels and bubbles get theirs when built, so a language
// change needs _render after this.
void MessagePrivateConversationPage::_retranslate() {
    _title->setText(_resolveTitle());
    setWindowTitle(_title->text());
    _refresh->setToolTip(appText(QStringLiteral("retry")));
    _refresh->setAccessibleName(_refresh->toolTip());
    _composer->setPlaceholderText(appText(MessageKeys::messageConversationComposerHint));
    _composer->setAccessibleName(_composer->placeholderText());
    _send->setText(appText(MessageKeys::messageConversationSendAction));
    _send->setAccessibleName(_send->text());
}

void MessagePrivateConversationPage::_back() {
    AppRouter *router = AppRouter::of(this);
    // As the first page of the router there is nothing to go back to, and the button does nothing.
    if (router && router->canPop()) router->pop();
}

} // namespace inkvale
