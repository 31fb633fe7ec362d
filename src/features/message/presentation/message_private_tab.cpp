/*
 * Shows a user's direct conversations as a scrolling list of tiles, rebuilt from _conversations at
 * every render. Pages are fetched by a coroutine, merged to one row per peer and sorted; when the
 * first page brings no rows, the list is built from recent messages instead. A refresh invalidates
 * _generation and starts over, and a load checks its own generation after each wait, so a late
 * answer leaves the newer rows alone. Scrolling and the load-more action hold back while _loading
 * is set, but a refresh does not. Opening a conversation and marking one read both end in such a
 * refresh.
 */
#include "features/message/presentation/message_private_tab.h"
#include "features/message/presentation/message_list_body.h"

#include "app/navigation/app_router.h"
#include "app/platform/app_clock.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/message/application/message_unread_notifier.h"
#include "features/message/data/message_repository.h"
#include "features/message/domain/private_conversations.h"
#include "features/message/domain/private_message_route_resolver.h"
#include "features/message/presentation/message_tile.h"
#include "features/social_core/domain/server_error_codes.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/user_avatar.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

MessagePrivateTab::MessagePrivateTab(QString userId, MessageScreenServices services, int refreshSeed, QWidget *parent)
    : QWidget(parent), _userId(std::move(userId)), _services(std::move(services)), _refreshSeed(refreshSeed) {
    setObjectName(QStringLiteral("message-private-tab"));
    // _buildRow dereferences the clock for the time text, so a missing one is filled in before
    // anything can render.
    if (!_services.clock) _services.clock = AppClock::system();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("message-private-scroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    layout->addWidget(_scroll);
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &MessagePrivateTab::_onScroll);
    // Rows take texts, fonts and some colours at the moment they are built, the fallback avatar
    // icon for example. A change of theme or language therefore builds them again from the same
    // data, without asking the server.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _render(); });
    connectRetranslate(this, [this] { _render(); });
    // Comes last because loading renders at once, and _render needs _scroll and the clock in
    // place.
    _startLoad();
}

QString MessagePrivateTab::_trimmedUserId() const { return TextRules::trim(_userId); }

// The tiles are not kept in a member but looked up under the scroll area's current content, so the
// answer follows the latest render and is empty while there is no content.
QList<MessageTile *> MessagePrivateTab::tiles() const {
    return _scroll->widget() ? _scroll->widget()->findChildren<MessageTile *>() : QList<MessageTile *>{};
}

// Only a difference counts, not its direction: from 3, another 3 does nothing, while 4 or 2
// reloads. The constructor keeps the first seed without a refresh, as it starts a load itself.
void MessagePrivateTab::setRefreshSeed(int seed) {
    if (seed == _refreshSeed) return;
    _refreshSeed = seed;
    detachTask(this, _onRefresh(), QStringLiteral("message"));
}

UiTask<> MessagePrivateTab::refresh() { co_await _onRefresh(); }

void MessagePrivateTab::_startLoad() { detachTask(this, _loadConversations(), QStringLiteral("message")); }

void MessagePrivateTab::_merge(const QList<MessageConversation> &page) {
    // An overlapping page lists a peer again: one row per peer, the newest kept (on equal
    // times the row already shown).
    for (const MessageConversation &row : page) {
        const QString peer = TextRules::trim(row.peerId);
        // Ids are compared trimmed, so " 42" and "42" share a row. A row with a blank id matches
        // nothing and is appended, since two of them cannot be told to be the same person.
        auto same = peer.isEmpty() ? _conversations.end()
                                   : std::find_if(_conversations.begin(), _conversations.end(), [&peer](const MessageConversation &shown) {
                                         return TextRules::trim(shown.peerId) == peer;
                                     });
        // With a row from 10:00 shown, one from 10:05 for the same peer replaces it, while one
        // from 09:50 or 10:00 is dropped.
        if (same == _conversations.end()) {
            _conversations.append(row);
        } else if (row.created > same->created) {
            *same = row;
        }
    }
    // The whole list is sorted again because a replaced row can move up. The stable sort keeps
    // rows of equal time in the order they already had, so they do not swap places when a page is
    // added.
    std::stable_sort(_conversations.begin(), _conversations.end(),
                     [](const MessageConversation &a, const MessageConversation &b) { return a.created > b.created; });
}

UiTask<> MessagePrivateTab::_loadConversations() {
    const std::shared_ptr<MessageRepository> repository = _services.repository;
    // Taken before the first wait, so that a refresh during the fetch makes this number outdated.
    const quint64 generation = _generation.current();
    // Set before the fetch so that scrolling meanwhile does not ask for the same offset a second
    // time.
    _loading = true;
    _render();
    if (!repository) co_return;
    const MessageConversationPage page = co_await repository->fetchPrivateConversations(_offset);
    // Leaves _loading as it is: by now the flag belongs to the newer load, and clearing it would
    // let a scroll start a third.
    if (!_generation.isCurrent(generation)) co_return;
    // An empty page is taken as the server's answer only when rows are already shown, where it
    // marks the end of the list. Empty on an empty list leads to the fallback below.
    if (!page.items.isEmpty() || !_conversations.isEmpty()) {
        _failureCode.clear();
        _merge(page.items);
        // Moves by the rows the server sent, not by the rows kept. A page of 20 with 3 known peers
        // adds 17 rows but moves the offset by 20; counting kept rows would fetch some of them
        // again.
        _offset += page.items.size();
        _hasMore = page.hasMore;
        _loading = false;
        _render();
        co_return;
    }
    const QList<MessageConversation> built = co_await _loadFallbackConversations();
    if (!_generation.isCurrent(generation)) co_return;
    // Replaces the list instead of merging, as it is empty here. The fallback is a single batch
    // without a next page, so _hasMore goes off and _offset stays where it was.
    _conversations = built;
    _loading = false;
    _hasMore = false;
    _render();
}

UiTask<QList<MessageConversation>> MessagePrivateTab::_loadFallbackConversations() {
    const QString userId = _trimmedUserId();
    const std::shared_ptr<MessageRepository> repository = _services.repository;
    if (userId.isEmpty() || !repository) co_return QList<MessageConversation>{};
    MessageQuery query;
    query.start = 0;
    query.limit = fallbackMessages;
    query.type = MessageType::private_;
    const MessagePage page = co_await repository->fetchMessages(query);
    // _render tells a failure from an empty list just by whether this code is empty, so a failed
    // page that brings no code is given "unknown".
    _failureCode = !page.failed ? QString() : page.failureCode.isEmpty() ? QStringLiteral("unknown") : page.failureCode;
    co_return aggregatePrivateConversations(page.items, userId);
}

UiTask<> MessagePrivateTab::_onRefresh() {
    // Must come before _loadConversations, which reads the current generation: invalidating
    // afterwards would make the new load drop its own answer.
    _generation.invalidate();
    // Nothing is rendered here because the load does so at once. With the rows gone, an empty
    // first page can lead to the fallback again.
    _conversations.clear();
    _offset = 0;
    _hasMore = true;
    co_await _loadConversations();
}

void MessagePrivateTab::_onScroll(int value) {
    QScrollBar *bar = _scroll->verticalScrollBar();
    // Loads ahead, from 200 pixels before the end: with a maximum of 1000, from 800 on. A list too
    // short to scroll moves no bar and relies on the load-more action.
    if (value >= bar->maximum() - 200 && !_loading && _hasMore) _startLoad();
}

// Offers an action only where it has something to work on: mark read needs unread messages, copy
// needs a last message that is not blank. The result may be empty.
QList<MessageSheetAction> MessagePrivateTab::_sheetActions(const MessageConversation &conversation) {
    QList<MessageSheetAction> actions;
    const QPointer<MessagePrivateTab> self(this);
    if (conversation.unread > 0) {
        MessageSheetAction action;
        action.label = appText(MessageKeys::messageMarkRead);
        action.icon = QStringLiteral("markRead");
        action.name = QStringLiteral("message-action-mark-read");
        // The conversation is captured by value because a refresh clears _conversations while the
        // sheet can still be open, and the tab through a QPointer because it can be gone by then.
        action.onSelected = [self, conversation]() -> QCoro::Task<> {
            if (self) co_await self->_markConversationRead(conversation);
        };
        actions.append(action);
    }
    if (!TextRules::isBlank(conversation.lastMessage)) {
        actions.append(copyMessageAction(this, conversation.lastMessage, _services.clipboard));
    }
    return actions;
}

// Takes the conversation by value: a reference could point to a row that is gone once the
// coroutine resumes.
UiTask<> MessagePrivateTab::_markConversationRead(MessageConversation conversation) {
    const QString userId = _trimmedUserId();
    const std::shared_ptr<MessageRepository> repository = _services.repository;
    if (userId.isEmpty() || conversation.peerId.isEmpty() || !repository) co_return;
    const std::shared_ptr<MessageUnreadNotifier> unread = _services.unread;
    const bool marked = co_await repository->markConversationRead(conversation.peerId, userId);
    if (!marked) {
        AppSnackBar::show(this, appText(MessageKeys::messageActionFailed));
        co_return;
    }
    // The row is not edited here. Its new unread count arrives with the reload, which starts after
    // the notifier has finished.
    if (unread) co_await unread->refresh();
    co_await _onRefresh();
}

void MessagePrivateTab::_openConversation(const MessageConversation &conversation) {
    const QString peer = TextRules::trim(conversation.peerId);
    if (peer.isEmpty()) return;
    AppRouter *router = AppRouter::of(this);
    if (!router) return;
    QList<std::pair<QString, QString>> query;
    const QString name = TextRules::trim(conversation.peerName);
    const QString picture = TextRules::trim(conversation.peerAvatarUrl);
    if (!name.isEmpty()) query.append({QStringLiteral("peerName"), name});
    if (!picture.isEmpty()) query.append({QStringLiteral("peerAvatarUrl"), picture});
    router->pushNamed(PrivateMessageRouteResolver::routeName, {{QStringLiteral("peerId"), peer}}, query);
    // When the conversation closes (the router leaves its address), its read state shows here
    // at once.
    const QString opened = router->currentLocation();
    const QPointer<MessagePrivateTab> self(this);
    // The handler has to disconnect itself, but its handle exists only once connect has returned,
    // so both share the handle through this pointer.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(router, &AppRouter::locationChanged, this, [self, connection, opened](const QString &location) {
        if (location == opened) return;
        // Disconnected before the reload, so one opening gives one reload and later navigation
        // does not set off more.
        QObject::disconnect(*connection);
        if (self) detachTask(self, self->_onRefresh(), QStringLiteral("message"));
    });
}

MessageTile *MessagePrivateTab::_buildRow(const MessageConversation &conversation) {
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    MessageTileSpec spec;
    spec.title = conversation.peerName.isEmpty() ? appText(MessageKeys::messageUnknownUser) : conversation.peerName;
    spec.timeText = formatMessageTime(conversation.created, *_services.clock);
    spec.tone = MessageTileTone::neutral;
    spec.isUnread = conversation.unread > 0;
    if (conversation.unread > 0) spec.count = conversation.unread;
    const QString body = conversation.isLastFromSelf(_userId) ? appText(MessageKeys::messageSelfPrefix) + conversation.lastMessage
                                                              : conversation.lastMessage;
    // Made without a parent; the tile takes over this text and the avatar below when it gets the
    // spec.
    auto *text = new SharedText(body, sharedTextFont(SharedTextRole::bodyMedium), scheme.onSurfaceVariant, 1);
    text->setObjectName(QStringLiteral("message-body-text"));
    text->setColorSource([] { return ThemeService::instance()->theme().scheme.onSurfaceVariant; });
    spec.body = text;
    spec.description = body;
    // A screen reader hears the same capped count as the badge shows: 120 unread adds ", 99+".
    if (conversation.unread > 0) spec.description += QStringLiteral(", ") + MessageTile::countText(conversation.unread);
    const std::optional<QString> picture =
        conversation.peerAvatarUrl.isEmpty() ? std::nullopt : std::optional<QString>(conversation.peerAvatarUrl);
    const QIcon fallback = TextRules::isBlank(conversation.peerName)
                               ? sharedLineIcon(QStringLiteral("personOutline"), scheme.onPrimaryContainer, 20)
                               : QIcon();
    spec.leading = new UserCircleAvatar(conversation.peerName, picture, 20, fallback);
    const QPointer<MessagePrivateTab> self(this);
    spec.onTap = [self, conversation] {
        if (self) self->_openConversation(conversation);
    };
    const QList<MessageSheetAction> actions = _sheetActions(conversation);
    // onLongPress stays unset when there are no actions, and that is how the tile knows not to
    // offer a menu or start its hold timer.
    if (!actions.isEmpty()) {
        spec.onLongPress = [self, actions] {
            if (self) detachTask(showMessageActionSheet(self, actions), QStringLiteral("message"));
        };
    }
    auto *tile = new MessageTile(std::move(spec));
    // The property name has to match spec.rowKey in _render.
    tile->setProperty("peerId", conversation.peerId);
    return tile;
}

void MessagePrivateTab::_render() {
    MessageListBodySpec spec;
    spec.prefix = QStringLiteral("message-private");
    spec.loading = _loading;
    spec.empty = _conversations.isEmpty();
    spec.hasMore = _hasMore;
    // An empty list the server did not answer for is not "no conversations".
    spec.emptyText = _failureCode.isEmpty() ? appText(MessageKeys::messagePrivateEmpty)
                                            : ServerErrorCodes::reachMessage(_failureCode).value_or(appText(MessageKeys::messageActionFailed));
    spec.loadMoreName = QStringLiteral("message-private-load-more");
    spec.rowKey = "peerId";
    const QPointer<MessagePrivateTab> self(this);
    spec.onLoadMore = [self] {
        if (self && !self->_loading) self->_startLoad();
    };
    spec.addRows = [this](QVBoxLayout *layout) {
        for (const MessageConversation &conversation : _conversations) layout->addWidget(_buildRow(conversation));
    };
    renderMessageListBody(_scroll, this, spec);
}

} // namespace inkvale
