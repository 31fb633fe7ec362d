#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/message/domain/message_conversation.h"
#include "features/message/presentation/message_list_tab.h"

#include <QWidget>

class QScrollArea;

namespace inkvale {

// The direct-messages tab of the message centre: one row per person the author writes with,
// newest first, paged from the server's conversation list; when the server lists none, built
// once from the latest 60 direct messages. A tap opens the conversation and the list reloads
// when it closes; a long press, a right click or the Menu key offers mark read and copy.
class MessagePrivateTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int fallbackMessages = 60;

    MessagePrivateTab(QString userId, MessageScreenServices services, int refreshSeed, QWidget *parent = nullptr);

    void setRefreshSeed(int seed);
    UiTask<> refresh();

    const QList<MessageConversation> &conversations() const { return _conversations; }
    bool isLoading() const { return _loading; }
    bool hasMore() const { return _hasMore; }
    qint64 offset() const { return _offset; }
    QList<MessageTile *> tiles() const;

    QList<MessageSheetAction> _sheetActions(const MessageConversation &conversation);
    void _openConversation(const MessageConversation &conversation);

private:
    UiTask<> _loadConversations();
    void _startLoad();
    UiTask<QList<MessageConversation>> _loadFallbackConversations();
    UiTask<> _onRefresh();
    void _onScroll(int value);
    UiTask<> _markConversationRead(MessageConversation conversation);
    void _merge(const QList<MessageConversation> &page);
    void _render();
    MessageTile *_buildRow(const MessageConversation &conversation);
    QString _trimmedUserId() const;

    QString _userId;
    MessageScreenServices _services;
    int _refreshSeed;
    QList<MessageConversation> _conversations;
    bool _loading = true;
    // Why the fallback list could not be read; empty when it was.
    QString _failureCode;
    bool _hasMore = true;
    qint64 _offset = 0;
    // A reload starts a new generation; answers of an older one are dropped.
    AppGeneration _generation;
    QScrollArea *_scroll = nullptr;
};

} // namespace inkvale
