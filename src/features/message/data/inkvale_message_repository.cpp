#include "features/message/data/inkvale_message_repository.h"

#include "app/diagnostics/app_diagnostics.h"
#include "features/social_core/data/api_path.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "features/social_core/domain/social_json_readers.h"
#include "shared/domain/text_rules.h"

#include <QUrl>

namespace inkvale {

namespace {

constexpr QLatin1StringView messagePath{"/message"};

// "data" as a list of objects; anything else is no entries.
QList<const Json *> messageEntries(const Json &answer) {
    QList<const Json *> entries;
    if (!answer.is_object()) return entries;
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_array()) return entries;
    for (const Json &entry : *data) {
        if (entry.is_object()) entries.append(&entry);
    }
    return entries;
}

// "total" when it is a JSON number, truncated; anything else counts as missing.
std::optional<qint64> messageTotal(const Json &answer) {
    if (!answer.is_object()) return std::nullopt;
    const auto total = answer.find("total");
    if (total == answer.end() || !total->is_number()) return std::nullopt;
    return socialjson::readInteger(*total);
}

QString messageFailureText(const std::exception &error) { return describeException(error); }

// Built outside the coroutines: GCC mishandles braced lists of string literals inside them.
SocialQuery messageQueryOf(std::initializer_list<std::pair<const char *, QString>> items) {
    SocialQuery query;
    for (const auto &[key, value] : items) query.append({QLatin1String(key), value});
    return query;
}

} // namespace

InkvaleMessageRepository::InkvaleMessageRepository(std::shared_ptr<InkvaleSocialClient> client, IdentityReader identity,
                                                   std::shared_ptr<AppClock> clock)
    : _client(std::move(client)), _identity(std::move(identity)), _clock(clock ? std::move(clock) : AppClock::system()) {}

QString InkvaleMessageRepository::_resolvePrivateReferId(const QString &fromId) {
    // One encoded segment: the recipient's resolver decodes it, so a "/" or "?" in an id stays in it.
    return QStringLiteral("/messages/private/") + QString::fromLatin1(QUrl::toPercentEncoding(TextRules::trim(fromId)));
}

SocialQuery InkvaleMessageRepository::_withResolvedUid(SocialQuery query) const {
    for (const auto &item : query) {
        if (item.first == QLatin1String("uid")) return query;
    }
    const std::optional<QString> id = _identity ? _identity() : std::nullopt;
    if (!id) return query;
    const QString trimmed = TextRules::trim(*id);
    if (!trimmed.isEmpty()) query.append({QStringLiteral("uid"), trimmed});
    return query;
}

QCoro::Task<MessagePage> InkvaleMessageRepository::fetchMessages(MessageQuery query) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    const SocialQuery parameters = _withResolvedUid(query.toQueryParameters());
    try {
        const Json answer = co_await client->getJson(messagePath, parameters);
        MessagePage page;
        const QList<const Json *> entries = messageEntries(answer);
        for (const Json *entry : entries) page.items.append(MessageItem::fromJson(*entry));
        const qint64 total = messageTotal(answer).value_or(entries.size());
        page.hasMore = query.start + page.items.size() < total;
        co_return page;
    } catch (const AppException &error) {
        MessagePage failed;
        failed.failed = true;
        failed.failureCode = error.AppException::code();
        co_return failed;
    } catch (const std::exception &) {
        MessagePage failed;
        failed.failed = true;
        co_return failed;
    }
}

QCoro::Task<MessagePage> InkvaleMessageRepository::fetchPrivateConversation(QString peerId, qint64 limit) {
    MessageQuery query;
    query.start = 0;
    query.limit = limit;
    query.type = MessageType::private_;
    query.toId = peerId;
    co_return co_await fetchMessages(std::move(query));
}

QCoro::Task<qint64> InkvaleMessageRepository::fetchUnreadCount(QString uid) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    try {
        const SocialQuery query = messageQueryOf({{"uid", uid}, {"unread", QStringLiteral("1")}});
        const Json answer = co_await client->getJson(messagePath, query);
        co_return messageTotal(answer).value_or(0);
    } catch (const std::exception &) {
        co_return 0;
    }
}

QCoro::Task<qint64> InkvaleMessageRepository::fetchUnreadCountByType(MessageType type, QString uid) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    const SocialQuery query = messageQueryOf(
        {{"uid", uid}, {"unread", QStringLiteral("1")}, {"type", messageTypeQueryValue(type)}, {"limit", QStringLiteral("1")}});
    const Json answer = co_await client->getJson(messagePath, query);
    co_return messageTotal(answer).value_or(0);
}

QCoro::Task<bool> InkvaleMessageRepository::markAsRead(QString id, QString uid) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    try {
        const SocialQuery query = messageQueryOf({{"id", id}, {"read", QStringLiteral("1")}, {"uid", uid}});
        co_await client->getJson(messagePath, query);
        co_return true;
    } catch (const std::exception &error) {
        AppDiagnostics::debugConsole(QStringLiteral("[message] markAsRead failed messageId=%1: %2").arg(id, messageFailureText(error)));
        co_return false;
    }
}

QCoro::Task<qint64> InkvaleMessageRepository::markAllRead(MessageType type, QString uid) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    try {
        const SocialQuery query =
            messageQueryOf({{"type", messageTypeQueryValue(type)}, {"allread", QStringLiteral("1")}, {"uid", uid}});
        co_await client->getJson(messagePath, query);
    } catch (const std::exception &) {
    }
    co_return 0;
}

QCoro::Task<bool> InkvaleMessageRepository::_supportsConversationRead() {
    const std::shared_ptr<std::optional<bool>> flag = _conversationReadSupported;
    if (flag->has_value()) co_return **flag;
    co_await fetchPrivateConversations(0, 1);
    co_return flag->value_or(false);
}

QCoro::Task<bool> InkvaleMessageRepository::markConversationRead(QString peerId, QString uid) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    if (!co_await _supportsConversationRead()) co_return false;
    try {
        const SocialQuery query = messageQueryOf(
            {{"type", QStringLiteral("user")}, {"allread", QStringLiteral("1")}, {"toid", peerId}, {"uid", uid}});
        co_await client->getJson(messagePath, query);
        co_return true;
    } catch (const std::exception &error) {
        AppDiagnostics::debugConsole(
            QStringLiteral("[message] markConversationRead failed peerId=%1: %2").arg(peerId, messageFailureText(error)));
        co_return false;
    }
}

QCoro::Task<MessageConversationPage> InkvaleMessageRepository::fetchPrivateConversations(qint64 start, qint64 limit) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    const std::shared_ptr<std::optional<bool>> flag = _conversationReadSupported;
    const SocialQuery parameters =
        _withResolvedUid(messageQueryOf({{"start", QString::number(start)}, {"limit", QString::number(limit)}}));
    try {
        const QString path = QStringLiteral("/message/conversations");
        const Json answer = co_await client->getJson(path, parameters);
        *flag = true;
        MessageConversationPage page;
        const QList<const Json *> entries = messageEntries(answer);
        for (const Json *entry : entries) page.items.append(MessageConversation::fromJson(*entry));
        const qint64 total = messageTotal(answer).value_or(entries.size());
        page.hasMore = start + page.items.size() < total;
        co_return page;
    } catch (const SocialApiException &error) {
        const std::optional<int> status = error.statusCode();
        if (status == 404 || status == 405 || status == 501) *flag = false;
    } catch (const std::exception &) {
    }
    co_return MessageConversationPage{};
}

QCoro::Task<MessageItem> InkvaleMessageRepository::sendPrivateMessage(QString fromId, QString message, QString toId) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    Json body = Json::object();
    body["fromid"] = json::toStd(fromId);
    body["toid"] = json::toStd(toId);
    body["type"] = "user";
    body["event"] = "message";
    body["message"] = json::toStd(message);
    body["refer"] = json::toStd(_resolvePrivateReferId(fromId));
    body["created"] = _clock->nowMs();
    const Json answer = co_await client->postJson(messagePath, std::move(body));
    co_return MessageItem::fromJson(answer);
}

QCoro::Task<> InkvaleMessageRepository::deleteMessage(QString id) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    // One segment: an id holding "/", "?" or ".." never names another path.
    const QString path = ApiPath(messagePath).segment(id, QStringLiteral("message id")).toString();
    co_await client->deleteJson(path);
}

} // namespace inkvale
