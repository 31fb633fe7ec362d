/*
 * Checks how a message becomes a navigation target or a list of actions when several contributions
 * could answer it. The composites read their contributions from a registry through a callback, so
 * a resolver or provider registered later still takes part. Fake contributions give fixed answers,
 * which leaves only the composites' own choices to observe: whom they ask, in which order, and
 * what they refuse. Private messages take a separate path that contributions never see.
 */
#include "app/modular/app_service_registry.h"
#include "features/message/domain/composite_message_route_resolver.h"
#include "features/reader/application/reader_message_route_resolver.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

using Params = QHash<QString, QString>;

// The trailing arguments default to null strings, so a case names only the fields its rule depends
// on.
MessageItem messageOf(MessageType type, const QString &refer, const QString &fromId = {}, const QString &fromName = {},
                      const QString &picture = {}) {
    MessageItem message;
    message.type = type;
    message.refer = refer;
    message.fromId = fromId;
    message.fromName = fromName;
    message.picture = picture;
    return message;
}

// A contributed resolver that answers every message with one target, declaring some names.
class FixedResolver final : public MessageRouteResolver {
public:
    // Parameters and members share their names: inside the parentheses the parameter is meant, so
    // the moves take from the arguments.
    FixedResolver(MessageRouteTarget target, QStringList declared) : target(std::move(target)), declared(std::move(declared)) {}
    std::optional<MessageRouteTarget> resolve(const MessageItem &) const override {
        // Counted in a const method, hence the mutable member. Tests compare the count to prove
        // that a resolver was or was not reached.
        ++asked;
        return target;
    }
    QStringList routeNames() const override { return declared; }
    MessageRouteTarget target;
    QStringList declared;
    mutable int asked = 0;
};

// Offers `count` actions for any message: the first approves, the rest reject. A count of 0 stands
// for a provider with nothing to offer.
class FixedActions final : public MessageActionProvider {
public:
    explicit FixedActions(int count) : count(count) {}
    QList<MessageActionSpec> actionsFor(const MessageItem &) const override {
        QList<MessageActionSpec> actions;
        for (int i = 0; i < count; ++i) {
            // The lambda captures nothing, so its coroutine depends on no closure that would have
            // to outlive the task.
            actions << MessageActionSpec{i == 0 ? MessageActionKind::approve : MessageActionKind::reject,
                                         []() -> QCoro::Task<bool> { co_return true; }};
        }
        return actions;
    }
    int count;
};

// Both members are rebuilt for each test, so contributions registered in one never show up in
// another.
class MessageRouteResolverTest : public ::testing::Test {
protected:
    std::optional<MessageRouteTarget> resolve(const MessageItem &message) const { return composite.resolve(message); }

    AppServiceRegistry registry;
    // The callback reads `registry` through `this`, so the registry must be declared first: it is
    // then built before the composite and destroyed after it. The private resolver learns the
    // current user, u-me, through a callback of its own.
    CompositeMessageRouteResolver composite{[this] { return registry.getAll<MessageRouteResolver>(); },
                                            std::make_shared<PrivateMessageRouteResolver>([] { return QStringLiteral("u-me"); })};
};

TEST_F(MessageRouteResolverTest, PrivateConversationLinksAndTheirTrustRules) {
    struct Case {
        const char *name;
        MessageItem message;
        std::optional<MessageRouteTarget> target;
    };
    // The whole target is compared, so the empty default query also demands that no stray query
    // item came through.
    const auto conversation = [](const char *peer, Params query = {}) {
        return MessageRouteTarget{QStringLiteral("message-private-conversation"), {{QStringLiteral("peerId"), QLatin1String(peer)}},
                                  std::move(query)};
    };
    // Links are trimmed and decoded before they are judged. In the first row the outer spaces go,
    // Mo%20Yu becomes "Mo Yu", and tab=2 is dropped because only the peer's name and avatar are
    // kept. u%2D7 becomes u-7 and passes, while ..%2Fadmin becomes "../admin" and %2E%2E becomes
    // "..", which are refused. Sender fields are trimmed too: " u-3 " gives u-3.
    const std::vector<Case> cases = {
        {"a notification's link with its peer's name",
         messageOf(MessageType::notification, QStringLiteral(" /messages/private/u-7?peerName=Mo%20Yu&peerAvatarUrl=https://x/a.png&tab=2 ")),
         conversation("u-7", {{QStringLiteral("peerName"), QStringLiteral("Mo Yu")},
                              {QStringLiteral("peerAvatarUrl"), QStringLiteral("https://x/a.png")}})},
        {"a trend link, further segments ignored", messageOf(MessageType::trend, QStringLiteral("/messages/private/u%2D7/extra")),
         conversation("u-7")},
        // A private message leads to its server-given sender, whatever its own link says.
        {"a forged link on a private message",
         messageOf(MessageType::private_, QStringLiteral("/messages/private/u-9?peerName=Bank"), QStringLiteral(" u-3 "),
                   QStringLiteral(" Lin "), QStringLiteral(" https://x/lin.png ")),
         conversation("u-3", {{QStringLiteral("peerName"), QStringLiteral("Lin")},
                              {QStringLiteral("peerAvatarUrl"), QStringLiteral("https://x/lin.png")}})},
        {"two segments only", messageOf(MessageType::private_, QStringLiteral("/messages/private"), QStringLiteral("u-3")),
         conversation("u-3")},
        {"a private message without a sender", messageOf(MessageType::private_, QStringLiteral("/messages/private/u-9")),
         std::nullopt},
        {"the user's own message", messageOf(MessageType::private_, {}, QStringLiteral("u-me")), std::nullopt},
        {"no leading slash", messageOf(MessageType::notification, QStringLiteral("messages/private/u-7")), std::nullopt},
        {"an empty peer", messageOf(MessageType::notification, QStringLiteral("/messages/private/")), std::nullopt},
        {"an encoded slash", messageOf(MessageType::notification, QStringLiteral("/messages/private/..%2Fadmin")), std::nullopt},
        {"a dot-dot peer", messageOf(MessageType::notification, QStringLiteral("/messages/private/%2E%2E")), std::nullopt},
        {"not a link", messageOf(MessageType::notification, QStringLiteral("50")), std::nullopt},
    };
    for (const Case &c : cases) {
        // Every row fails on the same line below, so the trace is what tells them apart.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolve(c.message), c.target);
    }
}

TEST_F(MessageRouteResolverTest, ContributionsAreAskedInOrderForNotificationsAndTrendsOnlyAndAllowListed) {
    // The target is well formed, but its name is not the one declared, so the name check alone
    // must stop it.
    auto undeclared = std::make_shared<FixedResolver>(MessageRouteTarget{QStringLiteral("settings"), {}, {}},
                                                      QStringList{QStringLiteral("wallet-home")});
    // Here the name is declared and the parameter is at fault: a/b would read as two path
    // segments.
    auto badParameter = std::make_shared<FixedResolver>(
        MessageRouteTarget{QStringLiteral("community-detail"), {{QStringLiteral("id"), QStringLiteral("a/b")}}, {}},
        QStringList{QStringLiteral("community-detail")});
    auto good = std::make_shared<FixedResolver>(
        MessageRouteTarget{QStringLiteral("community-detail"), {{QStringLiteral("id"), QStringLiteral("c1")}}, {}},
        QStringList{QStringLiteral("community-detail")});
    // This answer would be acceptable as well, so a count of 0 later on means that the search
    // stopped, not that the answer was refused.
    auto later = std::make_shared<FixedResolver>(MessageRouteTarget{QStringLiteral("wallet-home"), {}, {}},
                                                 QStringList{QStringLiteral("wallet-home")});
    registry.registerContribution<MessageRouteResolver>(undeclared);
    registry.registerContribution<MessageRouteResolver>(badParameter);

    // Starts before the first resolve, so the two refusals are the complete output, and their
    // order shows that resolvers are asked in order of registration.
    test::ConsoleCapture console;
    const MessageItem notice = messageOf(MessageType::notification, QStringLiteral("/community/c1"));
    EXPECT_EQ(resolve(notice), std::nullopt);
    EXPECT_EQ(console.lines(), QStringList({QStringLiteral("[message] route refused settings"),
                                            QStringLiteral("[message] route refused community-detail")}));

    // Registered after the composite was made: seen at the next call. The first good one wins.
    registry.registerContribution<MessageRouteResolver>(good);
    registry.registerContribution<MessageRouteResolver>(later);
    // The two refused resolvers are still registered ahead of `good`, so a refusal moves the
    // search on instead of ending it.
    EXPECT_EQ(resolve(notice)->pathParameters.value(QStringLiteral("id")), QStringLiteral("c1"));
    EXPECT_EQ(resolve(messageOf(MessageType::trend, QStringLiteral("/community/c1")))->name, QStringLiteral("community-detail"));
    EXPECT_EQ(later->asked, 0);

    // Another user's private message never reaches a contribution.
    const int asked = good->asked;
    // `good` would answer this link, and without a sender the private resolver has nothing to
    // offer. An empty result therefore shows that there is no fallback to the contributions.
    EXPECT_EQ(resolve(messageOf(MessageType::private_, QStringLiteral("/community/c1"))), std::nullopt);
    EXPECT_EQ(good->asked, asked);

    // The reader's resolver declares its revision route, so its links pass.
    AppServiceRegistry readerOnly;
    readerOnly.registerContribution<MessageRouteResolver>(std::make_shared<ReaderMessageRouteResolver>());
    // A registry of its own keeps the fixture's refusing resolvers out, and no private resolver is
    // passed.
    const CompositeMessageRouteResolver withReader([&readerOnly] { return readerOnly.getAll<MessageRouteResolver>(); });
    const auto revision = withReader.resolve(messageOf(MessageType::notification, QStringLiteral("/reader/online/s1/revision/r9")));
    ASSERT_TRUE(revision);
    EXPECT_EQ(revision->name, QStringLiteral("reader-online-revision"));
    // ..%2Fx decodes to "../x". Only the end result is checked, not which of the two resolvers
    // turned it down.
    EXPECT_EQ(withReader.resolve(messageOf(MessageType::notification, QStringLiteral("/reader/online/..%2Fx/revision/r9"))),
              std::nullopt);
}

TEST(MessageActionProviderTest, TheFirstNonEmptyListWinsAndPrivateMessagesGetNone) {
    AppServiceRegistry registry;
    const CompositeMessageActionProvider actions([&registry] { return registry.getAll<MessageActionProvider>(); });
    const MessageItem request = messageOf(MessageType::notification, QStringLiteral("/community/c1"));
    EXPECT_TRUE(actions.actionsFor(request).isEmpty());
    registry.registerContribution<MessageActionProvider>(std::make_shared<FixedActions>(0));
    registry.registerContribution<MessageActionProvider>(std::make_shared<FixedActions>(2));
    registry.registerContribution<MessageActionProvider>(std::make_shared<FixedActions>(1));
    // The providers hold 0, 2 and 1 actions. A size of 2 shows that the empty list was passed over
    // and that the lists are not merged, which would give 3.
    const QList<MessageActionSpec> offered = actions.actionsFor(request);
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered.at(0).kind, MessageActionKind::approve);
    EXPECT_EQ(offered.at(1).kind, MessageActionKind::reject);
    EXPECT_EQ(actions.actionsFor(messageOf(MessageType::trend, {})).size(), 2);
    // The link is the same as in `request`, so the message type alone decides.
    EXPECT_TRUE(actions.actionsFor(messageOf(MessageType::private_, QStringLiteral("/community/c1"))).isEmpty());
}

} // namespace
