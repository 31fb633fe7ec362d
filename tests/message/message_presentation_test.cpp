/*
 * Checks the way from a list of messages to the words on a tile. Messages are built by hand and
 * folded by aggregateTrend or aggregatePrivateConversations, and the groups or rows that come back
 * are compared with the expected ones. The presentation tests start a step later: they hand
 * finished aggregates, times and events to the functions that pick title, body, clock text, tone
 * and icon. Wording depends on the locale and clock text on the TZ variable of the process, so the
 * tests concerned set these before their first call.
 */
#include "features/message/domain/message_aggregate.h"
#include "features/message/domain/private_conversations.h"
#include "features/message/presentation/message_presentation.h"
#include "features/message/presentation/message_tile.h"
#include "l10n/message_keys.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace inkvale;
using namespace inkvale::test;

namespace {

constexpr qint64 hour = 3'600'000;
constexpr qint64 day = 24 * hour;

// Sets the fields the folding tests vary and leaves the rest at their defaults. The id and refer
// are read as Latin-1, so they must stay ASCII; from is read as UTF-8 and may hold Chinese.
MessageItem trend(const char *id, MessageEvent event, const char *refer, qint64 created, const char *from = "") {
    MessageItem message;
    message.id = QLatin1String(id);
    message.type = MessageType::trend;
    message.event = event;
    message.refer = QLatin1String(refer);
    message.created = created;
    message.fromName = QString::fromUtf8(from);
    return message;
}

// Each aggregate as its ids joined by "+".
QStringList groups(const QList<MessageAggregate> &aggregates) {
    // The order of the groups and the order inside each group both survive: [a, b] and [c] give
    // {"a+b", "c"}. One comparison therefore checks membership and order together.
    QStringList out;
    for (const MessageAggregate &aggregate : aggregates) {
        QStringList ids;
        for (const MessageItem &item : aggregate.items()) ids << item.id;
        out << ids.join(QLatin1Char('+'));
    }
    return out;
}

// A message joins a group of the same event and trimmed refer when its time lies at most a day,
// earlier or later, from that of the group's first message. Blank refers name nothing in common,
// so they do not fold.
TEST(MessageAggregateTest, TrendMessagesFoldByEventAndReferWithinADayOfTheGroupsFirst) {
    const qint64 t = 1'700'000'000'000;
    struct Case {
        const char *name;
        QList<MessageItem> messages;
        QStringList expected;
    };
    // In the case keyed by the first message, c is 30 h from a and opens a second group, and d, 10
    // h from c, joins it. Then e is only 10 h from a, but the latest group of its key starts at c,
    // 40 h away, so e stands alone instead of going back to a. In the overflow case the difference
    // of the two stamps does not fit a qint64, so the distance cannot be a plain subtraction.
    const std::vector<Case> cases = {
        {"five an hour apart",
         {trend("a", MessageEvent::favor, "w", t), trend("b", MessageEvent::favor, "w", t - hour),
          trend("c", MessageEvent::favor, "w", t - 2 * hour), trend("d", MessageEvent::favor, "w", t - 3 * hour),
          trend("e", MessageEvent::favor, "w", t - 4 * hour)},
         {QStringLiteral("a+b+c+d+e")}},
        {"exactly a day joins", {trend("a", MessageEvent::favor, "w", t), trend("b", MessageEvent::favor, "w", t - day)},
         {QStringLiteral("a+b")}},
        {"a day and a millisecond splits",
         {trend("a", MessageEvent::favor, "w", t), trend("b", MessageEvent::favor, "w", t - day - 1)},
         {QStringLiteral("a"), QStringLiteral("b")}},
        {"other event", {trend("a", MessageEvent::favor, "w", t), trend("b", MessageEvent::follow, "w", t)},
         {QStringLiteral("a"), QStringLiteral("b")}},
        {"blank refer stands alone",
         {trend("a", MessageEvent::favor, " ", t), trend("b", MessageEvent::favor, "", t), trend("c", MessageEvent::favor, "", t)},
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {"blanks around a refer fold together",
         {trend("a", MessageEvent::favor, "w", t), trend("b", MessageEvent::favor, "  w ", t)}, {QStringLiteral("a+b")}},
        // 20 h newer, then 30 h older than the first: a new group, which later ones join.
        {"keyed by the first message, not the latest",
         {trend("a", MessageEvent::favor, "w", t), trend("b", MessageEvent::favor, "w", t + 20 * hour),
          trend("c", MessageEvent::favor, "w", t - 30 * hour), trend("d", MessageEvent::favor, "w", t - 40 * hour),
          trend("e", MessageEvent::favor, "w", t + 10 * hour)},
         {QStringLiteral("a+b"), QStringLiteral("c+d"), QStringLiteral("e")}},
        {"groups keep their first message's place",
         {trend("a", MessageEvent::favor, "w", t), trend("b", MessageEvent::follow, "u", t),
          trend("c", MessageEvent::favor, "w", t)},
         {QStringLiteral("a+c"), QStringLiteral("b")}},
        {"far-apart stamps do not overflow",
         {trend("a", MessageEvent::favor, "w", std::numeric_limits<qint64>::max()),
          trend("b", MessageEvent::favor, "w", std::numeric_limits<qint64>::min())},
         {QStringLiteral("a"), QStringLiteral("b")}},
    };
    for (const Case &c : cases) EXPECT_EQ(groups(aggregateTrend(c.messages)), c.expected) << c.name;

    // Ten thousand folded messages stay one tile.
    QList<MessageItem> many;
    // The stamps span just under ten seconds, far inside a day. All share the id "x", so the count
    // below also shows that equal ids are not merged.
    for (int i = 0; i < 10'000; ++i) many << trend("x", MessageEvent::favor, "w", t - i);
    const QList<MessageAggregate> folded = aggregateTrend(many);
    // Stops the test here if nothing was folded, since first() needs a non-empty list.
    ASSERT_EQ(folded.size(), 1);
    EXPECT_EQ(folded.first().count(), 10'000);
}

// The peer is the side of a message that is not the given user, with blanks around the ids
// ignored. A row takes its text, time and name from the newest message, while unread adds up over
// all of the peer's incoming ones.
TEST(MessageAggregateTest, ConversationsFromMessagesTakeEachPeersNewestAndCountItsUnread) {
    // A name also brings a picture, so a message without a name has neither. That lets the test
    // tell which message a row's name and avatar came from.
    const auto direct = [](const char *id, const char *from, const char *to, qint64 created, bool read, const char *name = "") {
        MessageItem message;
        message.id = QLatin1String(id);
        message.type = MessageType::private_;
        message.fromId = QLatin1String(from);
        message.toId = QLatin1String(to);
        message.created = created;
        message.isRead = read;
        message.fromName = QString::fromUtf8(name);
        message.picture = name[0] ? QStringLiteral("https://example.org/%1.png").arg(QLatin1String(id)) : QString();
        message.message = QStringLiteral("text ") + QLatin1String(id);
        return message;
    };
    // One's own message counts as unread for nobody, even when the server keeps it unread.
    const QList<MessageConversation> rows = aggregatePrivateConversations(
        {direct("a-in", "A", "U", 3, false, "Ann"), direct("u-out", " U ", "A ", 5, false),
         direct("b-in", "B", "U", 1, true, "Bo"), direct("self", "U", "U", 4, false)},
        QStringLiteral(" U "));
    // Four messages make two rows: "A " and "A" are one peer, and the message from U to U has no
    // other side, so it makes no row.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).peerId, QStringLiteral("A"));
    EXPECT_EQ(rows.at(0).created, 5);
    EXPECT_EQ(rows.at(0).lastMessage, QStringLiteral("text u-out"));
    // The older incoming message did carry a name, but it is not borrowed for the row: name and
    // avatar come from the newest message alone.
    EXPECT_EQ(rows.at(0).peerName, QString()) << "an outbound row has no name";
    EXPECT_EQ(rows.at(0).peerAvatarUrl, QString());
    EXPECT_EQ(rows.at(0).lastFromId, QStringLiteral("U"));
    // The unread incoming message counts although a newer one took over the row. The outbound one
    // is unread too and adds nothing.
    EXPECT_EQ(rows.at(0).unread, 1);
    EXPECT_TRUE(rows.at(0).isLastFromSelf(QStringLiteral("U")));
    EXPECT_EQ(rows.at(1).peerId, QStringLiteral("B"));
    EXPECT_EQ(rows.at(1).peerName, QStringLiteral("Bo"));
    EXPECT_EQ(rows.at(1).peerAvatarUrl, QStringLiteral("https://example.org/b-in.png"));
    EXPECT_EQ(rows.at(1).unread, 0);

    // Equal times: the first seen stays, and both unread count.
    const QList<MessageConversation> tied = aggregatePrivateConversations(
        {direct("first", "A", "U", 7, false, "Ann"), direct("second", "A", "U", 7, false, "Ann")}, QStringLiteral("U"));
    ASSERT_EQ(tied.size(), 1);
    // Only a strictly newer message replaces the one held, so at equal times the input order
    // decides.
    EXPECT_EQ(tied.first().id, QStringLiteral("first"));
    EXPECT_EQ(tied.first().unread, 2);
    // With a blank user id there is no telling which side is the peer, so no rows come back.
    EXPECT_TRUE(aggregatePrivateConversations({direct("x", "A", "U", 1, false)}, QStringLiteral("  ")).isEmpty());
}

TEST(MessagePresentationTest, TitlesAndBodiesFollowTheEventThenTheSender) {
    // The expected texts are the English ones, so the locale has to be in place before any title
    // is built.
    LocaleScope locale{QStringLiteral("en")};
    // An aggregate of one message: the first, with an empty rest. The time is fixed because titles
    // and bodies are not checked against it.
    const auto single = [](MessageEvent event, const char *from, const char *text, const char *refer = "") {
        MessageItem message = trend("m", event, refer, 1);
        message.fromName = QString::fromUtf8(from);
        message.message = QString::fromUtf8(text);
        return MessageAggregate{message, {}};
    };
    using Body = MessageTileText::Body;
    struct Case {
        const char *name;
        MessageAggregate aggregate;
        QString title;
        Body body;
        QString bodyText;
        // Compared only when body is Body::text; in the other rows the value has no effect.
        int lines;
    };
    // Adding the first message to rest makes a group of two, which is the 2 in the expected title.
    MessageAggregate nameless = single(MessageEvent::favor, "", "liked");
    nameless.rest << nameless.first;
    MessageAggregate named = single(MessageEvent::favor, "沈砚", "liked");
    named.rest << single(MessageEvent::favor, "顾言", "liked").first;
    // For wallet events the event decides the title, whoever sent it. Points come from refer: " 50
    // " gives 50, while "-3" is not positive and gives the wording without a number. A payment's
    // title is its text up to the full-width colon, and the body keeps the whole text. Other
    // single messages take the sender as title, or the text itself when there is no sender, and
    // then no body is left to show.
    const std::vector<Case> cases = {
        {"group, first sender", named, QStringLiteral("沈砚 and others (2)"), Body::message, {}, 2},
        {"group without a name", nameless, QStringLiteral("Unknown user and others (2)"), Body::message, {}, 2},
        {"credit with points", single(MessageEvent::walletCreditGranted, "", "x", " 50 "), QStringLiteral("Credits received"),
         Body::text, QStringLiteral("You received 50 credits."), 3},
        {"credit without points", single(MessageEvent::walletCreditGranted, "", "x", "-3"), QStringLiteral("Credits received"),
         Body::text, appText(MessageKeys::messageCreditGrantedBodyUnknown), 3},
        {"payment with a colon", single(MessageEvent::walletPaymentCompleted, "", "订单已支付：共 12 元"), QStringLiteral("订单已支付"),
         Body::text, QStringLiteral("订单已支付：共 12 元"), 3},
        {"payment without", single(MessageEvent::walletPaymentRefunded, "", "Refunded"), QStringLiteral("Refunded"), Body::text,
         QStringLiteral("Refunded"), 3},
        {"blank payment", single(MessageEvent::walletPaymentCompleted, "", "  "), QStringLiteral("Payment notice"), Body::text,
         QStringLiteral("  "), 3},
        {"reward with points", single(MessageEvent::walletFeedbackReward, "", "own", "20"), QStringLiteral("Feedback reward"),
         Body::text, QStringLiteral("Thanks for your feedback. You received 20 credits."), 2},
        {"reward without", single(MessageEvent::walletFeedbackReward, "", "own text", "/x"), QStringLiteral("Feedback reward"),
         Body::text, QStringLiteral("own text"), 2},
        {"a sender", single(MessageEvent::comment, "Mo", "hello"), QStringLiteral("Mo"), Body::message, {}, 2},
        {"no sender: text as title", single(MessageEvent::message, "", "Welcome"), QStringLiteral("Welcome"), Body::none, {}, 2},
    };
    for (const Case &c : cases) {
        const MessageTileText text = messageTileText(c.aggregate);
        EXPECT_EQ(text.title, c.title) << c.name;
        EXPECT_EQ(text.body, c.body) << c.name;
        if (c.body == Body::text) {
            EXPECT_EQ(text.bodyText, c.bodyText) << c.name;
            EXPECT_EQ(text.bodyLines, c.lines) << c.name;
        }
    }
}

// A time on the same calendar day as now shows as a clock time, one in the same year as month and
// day, an older one with its year. Times that are zero, negative or beyond any date give an empty
// text.
TEST(MessagePresentationTest, TimesAreShortAndLocal) {
    // A zone far from UTC, so a UTC reading would give other days.
    const QByteArray oldZone = qgetenv("TZ");
    qputenv("TZ", "Asia/Shanghai");
    // Makes the C library read TZ again. Without it the local times computed below could still use
    // the former zone.
    tzset();
    // Reads the parts as local time, so it must not be called before the zone is switched.
    const auto local = [](int y, int mo, int d, int h, int mi) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi)).toMSecsSinceEpoch();
    };
    // 07:30 on the 15th in Shanghai is 23:30 on the 14th in UTC, so the two readings disagree
    // about which day is today.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(local(2025, 6, 15, 7, 30));
    struct Case {
        qint64 created;
        QString expected;
    };
    // The calendar day decides, not the hours passed: 23:59 on the 14th is only seven and a half
    // hours before now and still shows as a date. 09:05 lies after now and shows as a clock time
    // all the same.
    const std::vector<Case> cases = {
        {0, QString()},
        {-5, QString()},
        {local(2025, 6, 15, 9, 5), QStringLiteral("09:05")},
        // Midnight belongs to today; in UTC it is still yesterday.
        {local(2025, 6, 15, 0, 0), QStringLiteral("00:00")},
        {local(2025, 6, 14, 23, 59), QStringLiteral("06-14")},
        {local(2025, 3, 7, 12, 0), QStringLiteral("03-07")},
        {local(2023, 11, 30, 8, 0), QStringLiteral("2023-11-30")},
        {std::numeric_limits<qint64>::max(), QString()},
    };
    for (const Case &c : cases) EXPECT_EQ(formatMessageTime(c.created, now), c.expected) << c.created;
    // Another zone given with the time: its clock and calendar count (16:00 UTC on the 14th).
    const QDateTime utcNow = now.toTimeZone(QTimeZone::utc());
    // In UTC now is 23:30 on the 14th, the same day as the message, hence a clock time and not a
    // date.
    EXPECT_EQ(formatMessageTime(local(2025, 6, 15, 0, 0), utcNow), QStringLiteral("16:00"));

    // A null array means TZ was not set at all, which differs from set but empty, so it is removed
    // again rather than written back. The checks above are all EXPECT, which do not leave the test
    // early, so this part is reached after a failed one too.
    if (oldZone.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", oldZone);
    }
    tzset();
}

// The badge stays empty for no count and for zero, and stops at 99: 99 is written out, 100 becomes
// "99+".
TEST(MessagePresentationTest, TilesShowTheirBadgeAndTonesTheirColours) {
    EXPECT_EQ(MessageTile::countText(std::nullopt), QString());
    EXPECT_EQ(MessageTile::countText(0), QString());
    EXPECT_EQ(MessageTile::countText(99), QStringLiteral("99"));
    EXPECT_EQ(MessageTile::countText(100), QStringLiteral("99+"));
    EXPECT_EQ(messageToneFor(MessageEvent::socialSubmissionRejected), MessageTileTone::danger);
    EXPECT_EQ(messageToneFor(MessageEvent::walletPaymentRefunded), MessageTileTone::warning);
    EXPECT_EQ(messageToneFor(MessageEvent::walletCreditGranted), MessageTileTone::success);
    EXPECT_EQ(messageToneFor(MessageEvent::at), MessageTileTone::info);
    EXPECT_EQ(messageIconFor(MessageEvent::forumArticleCommented), QStringLiteral("chatBubble"));
    EXPECT_EQ(messageIconFor(MessageEvent::socialStoreDelisted), QStringLiteral("storefront"));
    EXPECT_EQ(messageIconFor(MessageEvent::manage), QStringLiteral("bell"));
    // Each role gets a colour of its own, so a tone that reads the wrong role shows up.
    AppColorScheme scheme;
    scheme.primary = Qt::blue;
    scheme.secondary = Qt::green;
    scheme.error = Qt::red;
    EXPECT_EQ(messageToneColor(MessageTileTone::success, scheme), QColor(Qt::green)) << "no tertiary: the secondary";
    // Set only after the check above, which needs a scheme without a tertiary colour.
    scheme.tertiary = Qt::cyan;
    EXPECT_EQ(messageToneColor(MessageTileTone::success, scheme), QColor(Qt::cyan));
    EXPECT_EQ(messageToneColor(MessageTileTone::danger, scheme), QColor(Qt::red));
    EXPECT_EQ(messageToneColor(MessageTileTone::neutral, scheme), QColor(Qt::blue));
}

} // namespace
