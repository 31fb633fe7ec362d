/*
 * Shows one type of message as a paged list: pages fetched from the repository collect in _items,
 * and _render() rebuilds the whole body from that list and the load flags. Sheet actions run as
 * coroutines that wait for the outcome, then change _items or _handledIds and render again. A
 * refresh invalidates the generation, which makes a load still under way drop its page. Callbacks
 * stored in tiles and sheets hold a QPointer to the tab and do nothing once it is gone.
 */
#include "features/message/presentation/message_list_tab.h"
#include "features/message/presentation/message_list_body.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_clock.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/message/application/message_unread_notifier.h"
#include "features/message/data/message_repository.h"
#include "features/message/domain/composite_message_route_resolver.h"
#include "shared/presentation/shared_line_icons.h"
#include "features/message/presentation/message_tile.h"
#include "features/social_core/domain/server_error_codes.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_feature_page.h"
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

namespace {

QLabel *messageSectionLabel(const QString &text, const char *name) {
    auto *label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setProperty("appText", QStringLiteral("labelLarge"));
    label->setContentsMargins(4, 8, 4, 0);
    return label;
}

// QHash has no fixed order, so the keys are sorted to give equal parameters the same location:
// "tab" and "id" come out as id, then tab.
QList<std::pair<QString, QString>> messageQueryList(const QHash<QString, QString> &parameters) {
    QList<std::pair<QString, QString>> query;
    QStringList keys = parameters.keys();
    keys.sort();
    for (const QString &key : keys) query.append({key, parameters.value(key)});
    return query;
}

} // namespace

// The scroll area has to exist before _startLoad(), whose load renders into it. The seed is only
// stored here, so a later setRefreshSeed() with the same number does not load a second time.
MessageListTab::MessageListTab(MessageType type, QString userId, MessageScreenServices services, int refreshSeed,
                               QString emptyText, QWidget *parent)
    : QWidget(parent),
      _type(type),
      _userId(std::move(userId)),
      _services(std::move(services)),
      _refreshSeed(refreshSeed),
      _emptyText(std::move(emptyText)) {
    setObjectName(type == MessageType::trend ? QStringLiteral("message-trend-tab") : QStringLiteral("message-system-tab"));
    // _buildTile() dereferences the clock without a check, so a missing one is replaced before the
    // first render.
    if (!_services.clock) _services.clock = AppClock::system();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("message-list-scroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    layout->addWidget(_scroll);
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &MessageListTab::_onScroll);
    // Tiles take colours from the scheme while they are built, such as the avatar's icon, so a
    // theme change needs new tiles.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _render(); });
    connectRetranslate(this, [this] { _render(); });
    _startLoad();
}

// An empty result stands for no user: the read marks and the delete request are then left out.
QString MessageListTab::_trimmedUserId() const { return TextRules::trim(_userId); }

// The pointers are good only until the next render, which schedules the old tiles for deletion.
// Before the first render the list is empty.
QList<MessageTile *> MessageListTab::tiles() const {
    return _scroll->widget() ? _scroll->widget()->findChildren<MessageTile *>() : QList<MessageTile *>{};
}

// The seed is compared for difference, not for size: from 3, both 4 and 2 reload, and 3 does
// nothing.
void MessageListTab::setRefreshSeed(int seed) {
    if (seed == _refreshSeed) return;
    _refreshSeed = seed;
    detachTask(this, _onRefresh(), QStringLiteral("message"));
}

UiTask<> MessageListTab::refresh() { co_await _onRefresh(); }

void MessageListTab::_startLoad() { detachTask(this, _loadMessages(), QStringLiteral("message")); }

// Fetches one page and merges it into _items: the next one at _offset or, with replace, the first
// one in place of what is there. Old rows stay on screen during a replacing load, because _items
// is cleared only once the reply has come.
UiTask<> MessageListTab::_loadMessages(bool replace) {
    const std::shared_ptr<MessageRepository> repository = _services.repository;
    // Taken before the request, so that after the wait it tells whether a refresh has happened in
    // between.
    const quint64 generation = _generation.current();
    _loading = true;
    _render();
    if (!repository) co_return;
    MessageQuery query;
    query.start = replace ? 0 : _offset;
    query.limit = pageSize;
    query.type = _type;
    const MessagePage page = co_await repository->fetchMessages(query);
    // A reload since this request started owns the list now.
    if (!_generation.isCurrent(generation)) co_return;
    // Only a load that is still current gets here. An outdated one returns before this line,
    // because the flag then belongs to the newer request.
    _loading = false;
    // _offset, _hasMore and _loadFailed are left alone in this case, so the next page still
    // follows the rows on screen. With no rows to keep, the failure goes on below and becomes the
    // empty state's text.
    if (replace && page.failed && !_items.isEmpty()) {
        // What was shown stays; the author is told why it is not new.
        _render();
        AppSnackBar::show(this, ServerErrorCodes::reachMessage(page.failureCode).value_or(appText(MessageKeys::messageActionFailed)));
        co_return;
    }
    if (replace) {
        _items.clear();
        _offset = 0;
        // Lets _markReadOnOpen() run again for the reloaded list.
        _readMarkedOnOpen = false;
    }
    _loadFailed = page.failed;
    _failureCode = page.failureCode;
    _items.append(page.items);
    // A failed page is asked for again by "Load more": its place in the list stays.
    if (!page.failed) _offset += pageSize;
    // A failure counts as more to come, which keeps the footer and the scroll trigger ready to try
    // again. If pageSize were 20, a failure at offset 20 would be asked for at 20 again, and a
    // success would move on to 40.
    _hasMore = page.failed || page.hasMore;
    _render();
    _markReadOnOpen();
}

// The order matters: the new load must take its generation after the invalidation, or it would
// discard its own page.
UiTask<> MessageListTab::_onRefresh() {
    _generation.invalidate();
    co_await _loadMessages(true);
}

void MessageListTab::_onScroll(int value) {
    QScrollBar *bar = _scroll->verticalScrollBar();
    // Loads ahead, 200 pixels before the end: with a maximum of 1000 that starts at 800, and with
    // a maximum under 200 at any position. The _loading check keeps the many scroll events of one
    // gesture from asking for the same page again.
    if (value >= bar->maximum() - 200 && !_loading && _hasMore) _startLoad();
}

// Tells the notifier once per loaded list that this type is read. _items is not touched, so the
// new messages keep their place in the unread section until the next reload.
void MessageListTab::_markReadOnOpen() {
    if (_readMarkedOnOpen) return;
    _readMarkedOnOpen = true;
    if (_trimmedUserId().isEmpty() || !_services.unread) return;
    detachTask(_services.unread->markAllRead(_type), QStringLiteral("message"));
}

// Only the trend type is grouped. Other messages are wrapped one by one, so that _buildTile() has
// a single kind of input.
QList<MessageAggregate> MessageListTab::_aggregate(const QList<MessageItem> &messages) const {
    if (_type == MessageType::trend) return aggregateTrend(messages);
    QList<MessageAggregate> single;
    single.reserve(messages.size());
    for (const MessageItem &message : messages) single.append(MessageAggregate{message, {}});
    return single;
}

std::optional<QString> MessageListTab::_pendingHintFor(const MessageItem &message,
                                                       const QList<MessageSheetAction> &actions) const {
    // Has to come first: a handled message no longer gets approve or reject from _sheetActions(),
    // so the check for a primary action would find nothing and the row would lose its hint.
    if (_handledIds.contains(message.id)) return appText(MessageKeys::messageActionDone);
    const bool pending = std::any_of(actions.begin(), actions.end(), [](const MessageSheetAction &action) { return action.isPrimary; });
    if (pending) return appText(MessageKeys::messagePendingHint);
    return std::nullopt;
}

// Builds the sheet in display order. An unread message with text and two provider actions gets
// five entries: those two, mark read, copy and delete. A handled, read one with text gets copy and
// delete. Delete is added without a condition, so the result is not empty.
QList<MessageSheetAction> MessageListTab::_sheetActions(const MessageItem &message) {
    QList<MessageSheetAction> actions;
    const QPointer<MessageListTab> self(this);
    if (!_handledIds.contains(message.id) && _services.actionProvider) {
        const QList<MessageActionSpec> specs = _services.actionProvider->actionsFor(message);
        for (const MessageActionSpec &spec : specs) {
            MessageSheetAction action;
            const bool approve = spec.kind == MessageActionKind::approve;
            action.label = appText(approve ? MessageKeys::messageActionApprove : MessageKeys::messageActionReject);
            action.icon = approve ? QStringLiteral("approve") : QStringLiteral("reject");
            // This flag is also what _pendingHintFor() looks for, so a message that offers only a
            // rejection shows no pending hint.
            action.isPrimary = approve;
            action.name = approve ? QStringLiteral("message-action-approve") : QStringLiteral("message-action-reject");
            // The message and the spec are captured by value, because a render can replace the
            // tile and its list data while the sheet is open.
            action.onSelected = [self, message, spec]() -> QCoro::Task<> {
                if (self) co_await self->_runAction(message, spec);
            };
            actions.append(action);
        }
    }
    if (!message.isRead) {
        MessageSheetAction action;
        action.label = appText(MessageKeys::messageMarkRead);
        action.icon = QStringLiteral("markRead");
        action.name = QStringLiteral("message-action-mark-read");
        action.onSelected = [self, message]() -> QCoro::Task<> {
            if (self) co_await self->_markRead(message);
        };
        actions.append(action);
    }
    if (!TextRules::isBlank(message.message)) actions.append(copyMessageAction(this, message.message, _services.clipboard));
    actions.append(deleteMessageAction([self, message]() -> QCoro::Task<> {
        if (self) co_await self->_deleteWithConfirm(message);
    }));
    return actions;
}

// Takes its arguments by value, so the coroutine keeps its own copies while it is suspended and
// _items changes. _runningIds makes a second choice for the same message do nothing until the
// first has ended.
UiTask<> MessageListTab::_runAction(MessageItem message, MessageActionSpec spec) {
    if (_runningIds.contains(message.id)) co_return;
    _runningIds.insert(message.id);
    _render();
    // Local copies keep both services alive across the waits below.
    const std::shared_ptr<MessageRepository> repository = _services.repository;
    const std::shared_ptr<MessageUnreadNotifier> unread = _services.unread;
    const QString userId = _trimmedUserId();
    try {
        // A spec without perform counts as not done. The message then stays unhandled and its
        // actions can be chosen again.
        const bool done = spec.perform ? co_await spec.perform() : false;
        _runningIds.remove(message.id);
        // Recorded before the read request, so the render below already drops approve and reject
        // while that request runs.
        if (done) _handledIds.insert(message.id);
        _render();
        if (!done) co_return;
        if (!userId.isEmpty() && !message.isRead && repository) {
            const bool marked = co_await repository->markAsRead(message.id, userId);
            if (marked) {
                _patchRead(message.id);
                _render();
            }
        }
        if (unread) co_await unread->refresh();
    } catch (...) {
        // Without this the id would stay locked after an exception, and the message could not be
        // acted on again.
        _runningIds.remove(message.id);
        _render();
        AppSnackBar::show(this, appText(MessageKeys::messageActionFailed));
    }
}

// Serves both the sheet and _openMessage(). The local item changes only when the server has
// confirmed; the render then moves its row from the unread to the recent section, and the notifier
// is asked to refresh.
UiTask<> MessageListTab::_markRead(MessageItem message) {
    const QString userId = _trimmedUserId();
    if (userId.isEmpty() || TextRules::isBlank(message.id) || !_services.repository) co_return;
    const std::shared_ptr<MessageUnreadNotifier> unread = _services.unread;
    const bool marked = co_await _services.repository->markAsRead(message.id, userId);
    if (!marked) {
        AppSnackBar::show(this, appText(MessageKeys::messageActionFailed));
        co_return;
    }
    _patchRead(message.id);
    _render();
    if (unread) co_await unread->refresh();
}

// Looks the item up by id, because the list may have been reloaded or shortened during the
// request. An id that is no longer there changes nothing.
void MessageListTab::_patchRead(const QString &id) {
    for (MessageItem &item : _items) {
        if (item.id != id) continue;
        item = item.copyWith(true);
        return;
    }
}

void MessageListTab::_openMessage(const MessageItem &message) {
    // Detached, so opening does not wait for the server. It also runs when the message leads
    // nowhere and the method returns early below.
    detachTask(this, _markRead(message), QStringLiteral("message"));
    if (!_services.routeResolver) return;
    const std::optional<MessageRouteTarget> target = _services.routeResolver->resolve(message);
    if (!target) return;
    AppRouter *router = AppRouter::of(this);
    if (!router) return;
    QString location;
    try {
        location = router->namedLocation(target->name, target->pathParameters, messageQueryList(target->queryParameters));
    } catch (const std::exception &) {
        // A route no module declares: nothing to open.
        AppDiagnostics::debugConsole(QStringLiteral("[message] no route ") + target->name);
        return;
    }
    router->push(location);
}

// Asks first, then deletes on the server, and only then in _items, so a failed request leaves the
// row where it was. Here a failure arrives as an exception, not as a false result as with
// markAsRead().
UiTask<> MessageListTab::_deleteWithConfirm(MessageItem message) {
    const bool confirmed = co_await confirmMessageDelete(this);
    if (!confirmed) co_return;
    const QString userId = _trimmedUserId();
    if (userId.isEmpty() || TextRules::isBlank(message.id) || !_services.repository) co_return;
    const std::shared_ptr<MessageRepository> repository = _services.repository;
    try {
        co_await repository->deleteMessage(message.id);
    } catch (...) {
        AppSnackBar::show(this, appText(MessageKeys::messageDeleteFailed));
        co_return;
    }
    _items.removeIf([&message](const MessageItem &item) { return item.id == message.id; });
    // The deleted row may have had the focus; the rebuild then hands it to the row that took its
    // place.
    _render();
}

// Turns one aggregate into a tile. The representative supplies the time, tone, avatar and tap
// target, also when it stands for a group.
MessageTile *MessageListTab::_buildTile(const MessageAggregate &aggregate, bool unread) {
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    const MessageItem &message = aggregate.representative();
    const MessageTileText text = messageTileText(aggregate);
    const QPointer<MessageListTab> self(this);

    MessageTileSpec spec;
    spec.title = text.title;
    spec.timeText = formatMessageTime(message.created, *_services.clock);
    spec.tone = messageToneFor(message.event);
    spec.isUnread = unread;
    switch (text.body) {
    case MessageTileText::Body::none: break;
    case MessageTileText::Body::text: {
        auto *body = new SharedText(text.bodyText, sharedTextFont(SharedTextRole::bodyMedium), scheme.onSurfaceVariant,
                                    text.bodyLines);
        body->setObjectName(QStringLiteral("message-body-text"));
        body->setColorSource([] { return ThemeService::instance()->theme().scheme.onSurfaceVariant; });
        spec.body = body;
        spec.description = text.bodyText;
        break;
    }
    case MessageTileText::Body::message: {
        // The string the body passes is ignored: activating it opens the same message as a tap on
        // the tile.
        spec.body = buildMessageBody(message, [self, message](const QString &) {
            if (self) self->_openMessage(message);
        });
        spec.description = message.message;
        const std::optional<MessageParty> subject = message.payload ? message.payload->subject : std::nullopt;
        // Appends the subject's name to the text, so "Reply to" with the subject "Night" is
        // described as "Reply to Night".
        if (subject && !subject->name.isEmpty()) spec.description += QLatin1Char(' ') + subject->name;
        break;
    }
    }
    const std::optional<QString> picture =
        message.picture.isEmpty() ? std::nullopt : std::optional<QString>(message.picture);
    spec.leading = new UserCircleAvatar(message.fromName, picture, 20,
                                        sharedLineIcon(messageIconFor(message.event), scheme.onPrimaryContainer, 20));
    // Sheet actions work on a single message id, so a group gets none, and with an empty list no
    // long press either.
    const QList<MessageSheetAction> actions = aggregate.isGroup() ? QList<MessageSheetAction>{} : _sheetActions(message);
    spec.pendingHint = _pendingHintFor(message, actions);
    spec.onTap = [self, message] {
        if (self) self->_openMessage(message);
    };
    if (!actions.isEmpty()) {
        spec.onLongPress = [self, actions] {
            if (self) detachTask(showMessageActionSheet(self, actions), QStringLiteral("message"));
        };
    }
    auto *tile = new MessageTile(std::move(spec));
    // The property _render() names as rowKey. Without it renderMessageListBody() could not find
    // the row again after a rebuild, and the keyboard focus would be lost.
    tile->setProperty("messageId", message.id);
    tile->setProperty("messageCount", qint64(aggregate.count()));
    return tile;
}

// Describes the current state to renderMessageListBody(), which replaces the body as a whole. Code
// that changes _items, _loading or _handledIds has to call this for the change to show.
void MessageListTab::_render() {
    MessageListBodySpec spec;
    spec.prefix = QStringLiteral("message-list");
    spec.loading = _loading;
    spec.empty = _items.isEmpty();
    spec.hasMore = _hasMore;
    // An empty list the server did not answer for is not "nothing yet".
    spec.emptyText = !_loadFailed || !_items.isEmpty() ? _emptyText
                     : ServerErrorCodes::reachMessage(_failureCode).value_or(appText(MessageKeys::messageActionFailed));
    spec.emptyRole = QStringLiteral("bodyLarge");
    spec.loadMoreName = QStringLiteral("message-load-more");
    spec.rowKey = "messageId";
    const QPointer<MessageListTab> self(this);
    spec.onLoadMore = [self] {
        // Checked again at click time, since a scroll may have started the load already.
        if (self && !self->_loading) self->_startLoad();
    };
    // A plain this is enough here, because addRows is called before renderMessageListBody()
    // returns. onLoadMore is kept by the button and needs the QPointer.
    spec.addRows = [this](QVBoxLayout *layout) {
        QList<MessageItem> unread;
        QList<MessageItem> read;
        // Both parts keep the order of _items: A unread, B read, C unread gives A and C, then B.
        // Splitting before _aggregate() also keeps read and unread messages out of the same group.
        for (const MessageItem &item : _items) (item.isRead ? read : unread).append(item);
        if (!unread.isEmpty()) {
            layout->addWidget(messageSectionLabel(appText(MessageKeys::messageSectionUnread), "message-section-unread"));
            for (const MessageAggregate &aggregate : _aggregate(unread)) layout->addWidget(_buildTile(aggregate, true));
        }
        if (!read.isEmpty()) {
            layout->addWidget(messageSectionLabel(appText(MessageKeys::messageSectionRecent), "message-section-recent"));
            for (const MessageAggregate &aggregate : _aggregate(read)) layout->addWidget(_buildTile(aggregate, false));
        }
    };
    renderMessageListBody(_scroll, this, spec);
}

} // namespace inkvale
