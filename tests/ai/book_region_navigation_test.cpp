#include "ai_gateway_fixture.h"

#include "features/ai/data/book_region_navigation_service.h"
#include "features/ai/domain/chat_message.h"
#include "shared/domain/app_exception.h"

#include <qcoro/qcorotimer.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

class BookRegionNavigationTest : public AiGatewayFixture {
protected:
    // Chapters 1..count, summary "第<n>章概要".
    static QList<BookRegionChapter> book(int count) {
        QList<BookRegionChapter> chapters;
        for (int n = 1; n <= count; ++n) chapters << BookRegionChapter{QStringLiteral("c%1").arg(n), n, QStringLiteral(" 第%1章概要 ").arg(n)};
        return chapters;
    }

    static LoopbackHttpServer::Reply reply(const Json &data) { return fakeai::jsonOk(data); }

    QList<BookRegionNavigation> generate(const QList<BookRegionChapter> &chapters,
                                         QHash<QString, BookRegionNavigation> kept = {}) {
        BookRegionNavigationService navigation{std::shared_ptr<AiService>(service())};
        BookRegionNavigationService::AccountCallback onAccount = [this](BookRegionNavigation account) -> QCoro::Task<> {
            // The next window waits for this one to be stored.
            const qsizetype requestsNow = aiRequests(fakeai::jsonPath).size();
            co_await QCoro::sleepFor(std::chrono::milliseconds(30));
            requestsWhenStored << requestsNow;
            stored << account;
        };
        return blockingWait(navigation.generate(chapters, std::move(kept), onAccount));
    }

    QList<BookRegionNavigation> stored;
    QList<qsizetype> requestsWhenStored;
};

TEST_F(BookRegionNavigationTest, FingerprintsChainWindowToWindow) {
    const BookRegionWindow first{{{QStringLiteral("a"), 1, QStringLiteral("甲")}, {QStringLiteral("b"), 2, QStringLiteral("乙")}}};
    const BookRegionWindow second{{{QStringLiteral("c"), 3, QStringLiteral("丙")}}};
    EXPECT_EQ(BookRegionNavigationService::fingerprintFor(first, QString()), QStringLiteral("1-2-6735291d"));
    EXPECT_EQ(BookRegionNavigationService::fingerprintFor(second, QStringLiteral("1-2-6735291d")), QStringLiteral("3-3-3e401312"));

    BookRegionNavigation account;
    account.startChapter = 1;
    account.endChapter = 2;
    account.summary = QStringLiteral("概要");
    account.turns = {QStringLiteral("转折")};
    account.boundaryChapters = {1};
    account.sourceFingerprint = QStringLiteral("1-2-6735291d");
    account.billedUnits = 3;
    EXPECT_EQ(json::dump(account.toJson()),
              QStringLiteral(R"({"startChapter":1,"endChapter":2,"summary":"概要","openThreads":[],"turns":["转折"],)"
                             R"("boundaryChapters":[1],"sourceFingerprint":"1-2-6735291d"})"));
}

TEST_F(BookRegionNavigationTest, WindowsCarryThePreviousRegionAndKeepOnlyInnerBoundaries) {
    const Json firstAnswer{{"summary", " 前二十章 "}, {"openThreads", {"线索甲", " ", "线索乙"}}, {"turns", Json::array()}};
    const Json secondAnswer{{"summary", "后二十章"},
                            {"turns", {"一", "", "二", "三", "四", "五", "六", "七"}},
                            {"boundaryChapters", {20, 25, 25, 40, 33.0, "30", 22}}};
    backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, {reply(firstAnswer), reply(secondAnswer)});
    const QList<BookRegionNavigation> accounts = generate(book(40));

    ASSERT_EQ(accounts.size(), 2);
    EXPECT_EQ(accounts[0].summary, QStringLiteral("前二十章"));
    EXPECT_EQ(accounts[0].openThreads, QStringList({"线索甲", "线索乙"}));
    EXPECT_EQ(accounts[0].billedUnits, 1.5);
    EXPECT_EQ(accounts[1].turns, QStringList({"一", "二", "三", "四", "五"}));
    EXPECT_EQ(accounts[1].boundaryChapters, QList<qint64>({22, 25}));
    EXPECT_EQ(accounts[1].startChapter, 21);
    EXPECT_EQ(accounts[1].sourceFingerprint.left(6), QStringLiteral("21-40-"));
    EXPECT_EQ(stored, accounts);
    // Each account was stored before the next window was asked.
    EXPECT_EQ(requestsWhenStored, QList<qsizetype>({1, 2}));

    const QList<FakeRequest> requests = aiRequests(fakeai::jsonPath);
    ASSERT_EQ(requests.size(), 2);
    const Json &body = *requests[1].json;
    EXPECT_EQ(body["action"], "summarizeChapter");
    EXPECT_EQ(body["qualityTier"], "standard");
    EXPECT_EQ(body["temperature"], 0.3);
    EXPECT_FALSE(body.contains("reasoning"));
    EXPECT_FALSE(body.contains("limits"));
    EXPECT_TRUE(json::toQString(body["messages"][0]["content"].get<std::string>()).startsWith(QStringLiteral("你负责长篇小说的临时区域导航")));
    QString expected = QStringLiteral("技术窗口：第21～40章。\n前一区域：前二十章\n尚未收束：线索甲；线索乙\n"
                                      "前一区域末尾章节（仅供衔接，不再判断边界）：\n第18章：第18章概要\n第19章：第19章概要\n"
                                      "第20章：第20章概要\n\n以下仅是当前窗口的顺序章概要，不是已经分好的小节奏：\n");
    for (int n = 21; n <= 40; ++n) expected += QStringLiteral("第%1章：第%1章概要\n").arg(n);
    EXPECT_EQ(json::toQString(body["messages"][1]["content"].get<std::string>()), expected);
    EXPECT_TRUE(json::toQString((*requests[0].json)["messages"][1]["content"].get<std::string>())
                    .startsWith(QStringLiteral("技术窗口：第1～20章。\n以下仅是当前窗口的顺序章概要")));
}

TEST_F(BookRegionNavigationTest, KeptAccountsAreReusedOnlyWhileTheirInputsMatch) {
    backEnd.script(QStringLiteral("POST"), fakeai::jsonPath,
                   {reply(Json{{"summary", "一"}}), reply(Json{{"summary", "二"}})});
    const QList<BookRegionNavigation> first = generate(book(25));
    ASSERT_EQ(first.size(), 2);

    // Unchanged: nothing asked, nothing stored.
    QHash<QString, BookRegionNavigation> kept;
    for (const BookRegionNavigation &account : first) kept.insert(account.sourceFingerprint, account);
    stored.clear();
    EXPECT_EQ(generate(book(25), kept), first);
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_EQ(aiRequests(fakeai::jsonPath).size(), 2);

    // A summary changed in the second window: the first is reused, the second asked again.
    QList<BookRegionChapter> edited = book(25);
    edited[22].summary = QStringLiteral("改过");
    backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, {reply(Json{{"summary", "二改"}})});
    const QList<BookRegionNavigation> again = generate(edited, kept);
    EXPECT_EQ(again[0], first[0]);
    EXPECT_NE(again[1].sourceFingerprint, first[1].sourceFingerprint);
    EXPECT_EQ(aiRequests(fakeai::jsonPath).size(), 3);

    // A kept account with a blank summary is asked again.
    kept[first[0].sourceFingerprint].summary = QStringLiteral(" ");
    backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, {reply(Json{{"summary", "一"}})});
    generate(book(25), kept);
    EXPECT_EQ(aiRequests(fakeai::jsonPath).size(), 4);
}

TEST_F(BookRegionNavigationTest, FailuresEndTheRun) {
    EXPECT_TRUE(generate({}).isEmpty());
    EXPECT_TRUE(aiRequests(fakeai::jsonPath).isEmpty());

    backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, {reply(Json{{"summary", " "}})});
    BookRegionNavigationService navigation{std::shared_ptr<AiService>(service())};
    try {
        blockingWait(navigation.generate(book(3), {}, {}));
        ADD_FAILURE() << "no failure";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("第1～3章导航摘要为空"));
    }
    QList<BookRegionChapter> gap = book(3);
    gap[2].chapterNumber = 5;
    EXPECT_THROW(blockingWait(navigation.generate(gap, {}, {})), StateError);

    const BookRegionWindow window{book(2)};
    const QList<ChatMessage> oversized{{QStringLiteral("system"), QString(8600, QChar(0x4e00))}};
    try {
        BookRegionNavigationService::_requireWithinBudget(window, oversized);
        ADD_FAILURE() << "no failure";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("第1～2章导航输入超预算：6020 tokens"));
    }
    EXPECT_NO_THROW(BookRegionNavigationService::_requireWithinBudget(
        window, {{QStringLiteral("system"), QString(8571, QChar(0x4e00))}}));
}

} // namespace
