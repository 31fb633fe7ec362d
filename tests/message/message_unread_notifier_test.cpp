#include "app/platform/app_tasks.h"
#include "features/message/application/inkvale_message_unread_notifier.h"
#include "features/message/data/message_repository.h"
#include "features/social_core/domain/social_api_exception.h"
#include "manual_clock.h"
#include "message_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// One count the test answers when it likes.
struct HeldCount {
    QString kind;
    QString uid;
    detail::TaskRaceSignal signal;
    bool answered = false;
    bool fails = false;
    qint64 value = 0;

    void answer(qint64 count) {
        value = count;
        answered = true;
        emit signal.finished();
    }
    void fail() {
        fails = true;
        answered = true;
        emit signal.finished();
    }
};

QCoro::Task<qint64> heldAnswer(std::shared_ptr<HeldCount> held) {
    if (!held->answered) co_await qCoro(&held->signal, &detail::TaskRaceSignal::finished);
    if (held->fails) throw SocialApiException(QStringLiteral("refused"));
    co_return held->value;
}

// The counts and the mark-all call held until the test answers them, in the order asked.
class HeldCounts final : public MessageRepository {
public:
    QCoro::Task<MessagePage> fetchMessages(MessageQuery) override { co_return MessagePage{}; }
    QCoro::Task<MessagePage> fetchPrivateConversation(QString, qint64) override { co_return MessagePage{}; }
    QCoro::Task<qint64> fetchUnreadCount(QString uid) override { return heldAnswer(_hold(QStringLiteral("total"), uid)); }
    QCoro::Task<qint64> fetchUnreadCountByType(MessageType type, QString uid) override {
        return heldAnswer(_hold(messageTypeQueryValue(type), uid));
    }
    QCoro::Task<bool> markAsRead(QString, QString) override { co_return false; }
    QCoro::Task<qint64> markAllRead(MessageType type, QString uid) override {
        co_await heldAnswer(_hold(QStringLiteral("markAll:") + messageTypeQueryValue(type), uid));
        co_return 0;
    }
    QCoro::Task<bool> markConversationRead(QString, QString) override { co_return false; }
    QCoro::Task<MessageConversationPage> fetchPrivateConversations(qint64, qint64) override {
        co_return MessageConversationPage{};
    }
    QCoro::Task<MessageItem> sendPrivateMessage(QString, QString, QString) override { co_return MessageItem{}; }
    QCoro::Task<> deleteMessage(QString) override { co_return; }

    // "total", "trend", "system", "user" and "markAll:<type>", with the uid each was asked for.
    QStringList asked() const {
        QStringList result;
        for (const auto &held : calls) result << held->kind + QLatin1Char('@') + held->uid;
        return result;
    }
    // Answers the four counts of one refresh (the calls from `first` on) with these values.
    void answerRefresh(qsizetype first, qint64 total, qint64 trend, qint64 system, qint64 direct) {
        const qint64 values[] = {total, trend, system, direct};
        for (int i = 0; i < 4; ++i) calls.at(first + i)->answer(values[i]);
    }

    QList<std::shared_ptr<HeldCount>> calls;

private:
    std::shared_ptr<HeldCount> _hold(const QString &kind, const QString &uid) {
        auto held = std::make_shared<HeldCount>();
        held->kind = kind;
        held->uid = uid;
        calls << held;
        return held;
    }
};

class MessageUnreadNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        blockingWait(notifier->init(counts));
        QObject::connect(notifier.get(), &MessageUnreadNotifier::changed, &receiver, [this] { published << notifier->state(); });
    }
    // Lets every answered count reach the notifier (each wait resumes on a later turn).
    void settle() {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<HeldCounts> counts = std::make_shared<HeldCounts>();
    std::shared_ptr<InkvaleMessageUnreadNotifier> notifier = std::make_shared<InkvaleMessageUnreadNotifier>(clock);
    QList<MessageUnreadState> published;
    QObject receiver;
};

const QStringList refreshOf(const char *uid) {
    const QString at = QLatin1Char('@') + QLatin1String(uid);
    return {QStringLiteral("total") + at, QStringLiteral("trend") + at, QStringLiteral("system") + at,
            QStringLiteral("user") + at};
}

TEST_F(MessageUnreadNotifierTest, SigningInPollsAtOnceAndEveryThirtySecondsAndSigningOutStops) {
    notifier->setUserId(QStringLiteral("u-1"));
    // The four counts are all asked before the first is answered.
    EXPECT_EQ(counts->asked(), refreshOf("u-1"));
    counts->answerRefresh(0, 5, 2, 2, 1);
    settle();
    EXPECT_EQ(notifier->state(), (MessageUnreadState{5, 2, 2, 1}));
    EXPECT_EQ(notifier->totalUnread(), 5);

    clock->advance(29'999);
    EXPECT_EQ(counts->calls.size(), 4);
    clock->advance(1);
    EXPECT_EQ(counts->calls.size(), 8);
    counts->answerRefresh(4, 6, 3, 2, 1);
    settle();
    EXPECT_EQ(notifier->state().totalCount, 6);
    clock->advance(30'000);
    EXPECT_EQ(counts->calls.size(), 12);

    // Signing out zeros at once; the answer of the refresh under way is dropped.
    notifier->setUserId(std::nullopt);
    EXPECT_EQ(notifier->state(), MessageUnreadState{});
    EXPECT_FALSE(notifier->isPolling());
    counts->answerRefresh(8, 9, 9, 9, 9);
    settle();
    EXPECT_EQ(notifier->state(), MessageUnreadState{});
    clock->advance(120'000);
    EXPECT_EQ(counts->calls.size(), 12);
    // A refresh or a mark without a user asks nothing.
    blockingWait(notifier->refresh());
    blockingWait(notifier->markAllRead(MessageType::trend));
    EXPECT_EQ(counts->calls.size(), 12);
}

TEST_F(MessageUnreadNotifierTest, ASwitchOfUserNeverShowsTheFormerUsersCounts) {
    notifier->setUserId(QStringLiteral("a"));
    counts->answerRefresh(0, 4, 1, 1, 2);
    settle();
    clock->advance(30'000);
    ASSERT_EQ(counts->calls.size(), 8);

    // The same id again changes nothing: no reset, no extra refresh.
    published.clear();
    notifier->setUserId(QStringLiteral("a"));
    EXPECT_TRUE(published.isEmpty());
    EXPECT_EQ(counts->calls.size(), 8);

    notifier->setUserId(QStringLiteral("b"));
    EXPECT_EQ(notifier->state(), MessageUnreadState{});
    EXPECT_EQ(counts->asked().mid(8), refreshOf("b"));
    // A's late answer arrives after B's request went out, and is dropped.
    counts->answerRefresh(4, 7, 7, 0, 0);
    settle();
    EXPECT_EQ(notifier->state(), MessageUnreadState{});
    counts->answerRefresh(8, 1, 0, 1, 0);
    settle();
    EXPECT_EQ(notifier->state(), (MessageUnreadState{1, 0, 1, 0}));
    EXPECT_EQ(published, QList<MessageUnreadState>({MessageUnreadState{}, MessageUnreadState{1, 0, 1, 0}}));
}

TEST_F(MessageUnreadNotifierTest, OnlyTheNewestRefreshPublishesAndAFailingCountDropsAWholeRefresh) {
    notifier->setUserId(QStringLiteral("u-1"));
    counts->answerRefresh(0, 3, 1, 1, 1);
    settle();

    // The private count fails: the state stays as it was, though the total came.
    const auto failing = startDetached(notifier->refresh());
    counts->calls.at(4)->answer(8);
    counts->calls.at(5)->answer(4);
    counts->calls.at(6)->answer(4);
    counts->calls.at(7)->fail();
    ASSERT_TRUE(waitUntil([&] { return *failing; }));
    EXPECT_EQ(notifier->state(), (MessageUnreadState{3, 1, 1, 1}));

    // Two overlapping refreshes: the earlier one ends last and is dropped.
    const auto earlier = startDetached(notifier->refresh());
    const auto later = startDetached(notifier->refresh());
    counts->answerRefresh(12, 2, 1, 1, 0);
    ASSERT_TRUE(waitUntil([&] { return *later; }));
    counts->answerRefresh(8, 9, 3, 3, 3);
    ASSERT_TRUE(waitUntil([&] { return *earlier; }));
    EXPECT_EQ(notifier->state(), (MessageUnreadState{2, 1, 1, 0}));
}

TEST_F(MessageUnreadNotifierTest, MarkAllReadRefreshesOnlyForTheUserItWasAskedFor) {
    notifier->setUserId(QStringLiteral("a"));
    counts->answerRefresh(0, 3, 1, 2, 0);
    settle();

    const auto marked = startDetached(notifier->markAllRead(MessageType::notification));
    ASSERT_EQ(counts->asked().at(4), QStringLiteral("markAll:system@a"));
    counts->calls.at(4)->answer(0);
    ASSERT_TRUE(waitUntil([&] { return counts->calls.size() == 9; }));
    counts->answerRefresh(5, 1, 1, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return *marked; }));
    EXPECT_EQ(notifier->state(), (MessageUnreadState{1, 1, 0, 0}));

    // The user changes while the mark is on its way: no refresh follows it.
    const auto switched = startDetached(notifier->markAllRead(MessageType::trend));
    notifier->setUserId(QStringLiteral("b"));
    const qsizetype asked = counts->calls.size();
    counts->calls.at(9)->answer(0);
    ASSERT_TRUE(waitUntil([&] { return *switched; }));
    EXPECT_EQ(counts->calls.size(), asked);
}

TEST_F(MessageUnreadNotifierTest, AfterDisposalNeitherTheTimerNorARefreshChangesAnything) {
    notifier->setUserId(QStringLiteral("u-1"));
    notifier->dispose();
    EXPECT_FALSE(notifier->isPolling());
    counts->answerRefresh(0, 5, 5, 0, 0);
    settle();
    EXPECT_EQ(notifier->state(), MessageUnreadState{});
    clock->advance(90'000);
    blockingWait(notifier->refresh());
    EXPECT_EQ(counts->calls.size(), 4);

    // A notifier that was never bound polls nothing.
    InkvaleMessageUnreadNotifier unbound(clock);
    unbound.setUserId(QStringLiteral("u-1"));
    blockingWait(unbound.refresh());
    EXPECT_EQ(unbound.state(), MessageUnreadState{});
}

// The real stack: the counts come from the fake back end for the signed-in writer.
class MessageUnreadOverTheServerTest : public MessageFixture {};

TEST_F(MessageUnreadOverTheServerTest, TheWritersCountsComeFromTheServer) {
    backEnd.messages().seedDemo(1'700'000'000'000);
    signInWriter();
    auto pollClock = std::make_shared<ManualClock>();
    InkvaleMessageUnreadNotifier notifier(pollClock);
    blockingWait(notifier.init(repository));
    notifier.setUserId(QStringLiteral("u-1001"));
    ASSERT_TRUE(waitUntil([&] { return notifier.state().totalCount > 0; }));
    EXPECT_EQ(notifier.state(), (MessageUnreadState{5, 2, 2, 1}));
    blockingWait(notifier.markAllRead(MessageType::trend));
    EXPECT_EQ(notifier.state(), (MessageUnreadState{3, 0, 2, 1}));
}

} // namespace
