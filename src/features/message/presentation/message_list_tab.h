#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/message/domain/message_aggregate.h"
#include "features/message/domain/message_route_resolver.h"
#include "features/message/presentation/message_presentation.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>

class QScrollArea;
class QVBoxLayout;

namespace inkvale {

class AppClipboardService;
class AppClock;
class CompositeMessageActionProvider;
class CompositeMessageRouteResolver;
class MessageRepository;
class MessageTile;
class MessageUnreadNotifier;

// What the message screens work with, taken from the registry by the route.
struct MessageScreenServices {
    std::shared_ptr<MessageRepository> repository;
    std::shared_ptr<CompositeMessageRouteResolver> routeResolver;
    std::shared_ptr<CompositeMessageActionProvider> actionProvider;
    std::shared_ptr<MessageUnreadNotifier> unread;
    std::shared_ptr<AppClipboardService> clipboard;
    std::shared_ptr<AppClock> clock;
};

// The activity or the system tab of the message centre: the user's messages of one type,
// twenty at a time, unread ones first. Activity folds repeated messages about one thing. A
// tap marks a message read and opens what it is about; its actions (approve or reject where
// offered, mark read, copy, delete) open on a long press, a right click or the Menu key.
// Nothing on screen changes before the server has confirmed it.
class MessageListTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int pageSize = 20;

    MessageListTab(MessageType type, QString userId, MessageScreenServices services, int refreshSeed,
                   QString emptyText, QWidget *parent = nullptr);

    MessageType type() const { return _type; }
    // A new seed reloads from the first page; the same seed does nothing.
    void setRefreshSeed(int seed);
    // Reloads from the first page; completes when the first page is in.
    UiTask<> refresh();

    const QList<MessageItem> &items() const { return _items; }
    bool isLoading() const { return _loading; }
    bool hasMore() const { return _hasMore; }
    qint64 offset() const { return _offset; }
    QList<MessageTile *> tiles() const;
    QScrollArea *scrollArea() const { return _scroll; }

    // What a message's sheet offers, in order.
    QList<MessageSheetAction> _sheetActions(const MessageItem &message);
    std::optional<QString> _pendingHintFor(const MessageItem &message, const QList<MessageSheetAction> &actions) const;
    QList<MessageAggregate> _aggregate(const QList<MessageItem> &messages) const;

private:
    // `replace`: the first page takes the place of the list once it came; a failure keeps it.
    UiTask<> _loadMessages(bool replace = false);
    void _startLoad();
    UiTask<> _onRefresh();
    void _onScroll(int value);
    void _markReadOnOpen();
    UiTask<> _runAction(MessageItem message, MessageActionSpec spec);
    UiTask<> _markRead(MessageItem message);
    void _openMessage(const MessageItem &message);
    UiTask<> _deleteWithConfirm(MessageItem message);
    void _patchRead(const QString &id);
    void _render();
    MessageTile *_buildTile(const MessageAggregate &aggregate, bool unread);
    QString _trimmedUserId() const;

    MessageType _type;
    QString _userId;
    MessageScreenServices _services;
    int _refreshSeed;
    QString _emptyText;

    QList<MessageItem> _items;
    bool _loading = true;
    bool _loadFailed = false;
    QString _failureCode;
    bool _hasMore = true;
    bool _readMarkedOnOpen = false;
    qint64 _offset = 0;
    QSet<QString> _handledIds;
    QSet<QString> _runningIds;
    // A reload starts a new generation; answers of an older one are dropped.
    AppGeneration _generation;

    QScrollArea *_scroll = nullptr;
};

} // namespace inkvale
