#pragma once

#include "app/app_theme_tokens.h"
#include "features/message/domain/message_aggregate.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QWidget;

namespace inkvale {

class AppClipboardService;
class AppClock;

// The colour role of a tile, seen as its unread dot.
enum class MessageTileTone { neutral, info, success, warning, danger };

QColor messageToneColor(MessageTileTone tone, const AppColorScheme &scheme);
MessageTileTone messageToneFor(MessageEvent event);
// The name of the event's picture for sharedLineIcon: the avatar's fallback.
QString messageIconFor(MessageEvent event);

// "" below 1; "09:05" today, "03-07" this year, else "2023-11-30"; in the local zone of `now`.
QString formatMessageTime(qint64 created, const QDateTime &now);
QString formatMessageTime(qint64 created, const AppClock &clock);

// What a list tile says about a message or a folded group: the title, and the body as text
// (with its line limit) or as the message body with its subject.
struct MessageTileText {
    enum class Body { none, text, message };
    QString title;
    Body body = Body::none;
    QString bodyText;
    int bodyLines = 2;
};
MessageTileText messageTileText(const MessageAggregate &aggregate);

// The message text (two lines at most) and, when the payload names a subject, the subject's
// name as a link that calls back with its id. Everything is plain text: names and bodies come
// from other users.
QWidget *buildMessageBody(const MessageItem &message, std::function<void(const QString &)> onSubjectTap,
                          QWidget *parent = nullptr);

// One row of a message's action sheet; its callback runs once the sheet has closed.
struct MessageSheetAction {
    QString label;
    // A sharedLineIcon name.
    QString icon;
    std::function<QCoro::Task<>()> onSelected;
    bool isDestructive = false;
    bool isPrimary = false;
    // The row's object name, for tests and the accessibility tree.
    QString name;
};

// An empty list shows nothing. Completes when the sheet has closed; a chosen action then runs
// on its own.
QCoro::Task<> showMessageActionSheet(QWidget *context, QList<MessageSheetAction> actions);
// Copies the text unchanged, then says so in a snack bar. Without a clipboard service the
// system clipboard is used.
MessageSheetAction copyMessageAction(QWidget *context, QString text, std::shared_ptr<AppClipboardService> clipboard);
// The destructive Delete row; `run` asks for confirmation itself.
MessageSheetAction deleteMessageAction(std::function<QCoro::Task<>()> run);
// True only when the author chose Delete.
QCoro::Task<bool> confirmMessageDelete(QWidget *context);

} // namespace inkvale
