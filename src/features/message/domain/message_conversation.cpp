#include "features/message/domain/message_conversation.h"

#include "features/message/domain/message_json.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

MessageConversation MessageConversation::fromJson(const Json &json) {
    using messagejson::firstPresent;
    using messagejson::textOf;
    MessageConversation conversation;
    if (!json.is_object()) return conversation;
    conversation.id = textOf(json, {"id"});
    conversation.peerId = textOf(json, {"peerid", "peerId"});
    conversation.peerName = textOf(json, {"peername", "peerName"});
    conversation.peerAvatarUrl = textOf(json, {"peerpicture", "peerAvatarUrl"});
    conversation.lastMessage = textOf(json, {"message"});
    conversation.created = messagejson::integerOrTruncated(firstPresent(json, {"created"})).value_or(0);
    conversation.lastFromId = textOf(json, {"lastfromid", "lastFromId"});
    conversation.unread = messagejson::integerOrTruncated(firstPresent(json, {"unread"})).value_or(0);
    return conversation;
}

bool MessageConversation::isLastFromSelf(const QString &userId) const {
    return TextRules::trim(lastFromId) == TextRules::trim(userId);
}

} // namespace inkvale
