/*
 * Checks the academy master feature at three levels: the repository's requests and parsing, the
 * page in a booted window, and the academy card by itself without a back end. Answers come either
 * from seeded accounts in the fake back end, which a test may change in place, or from replies
 * scripted for one path. The page tests find widgets by object name, act on them, wait for the
 * page to settle, and then read the visible texts and the request log. The page shows what it last
 * loaded, so a change to an account has to come before the load that is meant to show it.
 */
#include "community_detail_fixture.h"

#include "features/community/data/inkvale_academy_master_repository.h"
#include "features/community/presentation/academy_master_page.h"
#include "features/community/presentation/community_mine_academy_card.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_text.h"

#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;
using Reply = FakeBackEnd::Reply;

namespace {

class AcademyMasterRepositoryTest : public CommunityFixture {
protected:
    // The community is seeded before the academy figures, and these are seeded from the back end's
    // accounts.
    void SetUp() override {
        seedCommunity();
        backEnd.academyMaster().seedDemo(backEnd.accounts());
    }
    // Scripts one answer and fetches it at once, so a call does not leave its reply behind for the
    // next one. The test must have signed in before, because a signed-out fetch fails without
    // reaching the back end.
    AcademyMasterStatus readStatus(const Json &answer) {
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/academy/master/me"), {Reply::json(200, answer)});
        return run(master.fetchStatus());
    }

    InkvaleAcademyMasterRepository master{client};
};

TEST_F(AcademyMasterRepositoryTest, ReadsTheStandingAsTheServerMeansIt) {
    signIn();
    struct Row {
        const char *name;
        Json value;
        qint64 deans;
    };
    // Real numbers are cut towards zero, so 2.9 gives 2 and -2.9 gives -2, not -3. Text is not
    // converted, even when it looks like a number, and 1e300 does not fit into 64 bits; both give
    // 0.
    const QList<Row> numbers = {{"real truncated", 2.9, 2},    {"negative real", -2.9, -2}, {"numeric text", "2", 0},
                                {"too large", 1e300, 0},       {"absent", nullptr, 0},      {"integer", 7, 7}};
    for (const Row &row : numbers) {
        SCOPED_TRACE(row.name);
        Json answer = {{"isDean", true}};
        // A null in the table means that the key is left out of the answer, not that a JSON null
        // is sent.
        if (!row.value.is_null()) answer["attributedDeans"] = row.value;
        EXPECT_EQ(readStatus(answer).attributedDeans, row.deans);
    }
    EXPECT_FALSE(readStatus({{"isMaster", "true"}}).isMaster) << "only JSON true is true";
    EXPECT_FALSE(readStatus({{"application", "pending"}}).application.has_value());
    EXPECT_FALSE(readStatus({{"application", Json::array({1})}}).application.has_value());
    // An object without a status still counts as an application, with an empty status. That
    // differs from the text and the array above, which read as no application at all.
    const AcademyMasterStatus noStatus = readStatus({{"application", {{"id", "a1"}}}});
    ASSERT_TRUE(noStatus.application.has_value());
    EXPECT_EQ(noStatus.application->status, QString());
    // Scripted by hand instead of through readStatus(), because failureOf() takes the task itself,
    // while readStatus() would already have run it.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/academy/master/me"), {Reply::json(200, Json{{"application", {{"status", 7}}}})});
    // rfind with position 0 can match at the very start alone, so this asks whether the failure
    // text begins with the code.
    EXPECT_EQ(failureOf(master.fetchStatus()).rfind("type_error", 0), 0u) << "a text field of another type fails the read";
}

TEST_F(AcademyMasterRepositoryTest, SendsEveryRequestSignedInAndTheAcademyAsOneSegment) {
    EXPECT_EQ(failureOf(master.fetchStatus()).rfind("auth_required", 0), 0u);
    EXPECT_EQ(failureOf(master.fetchPromotionSummary(30)).rfind("auth_required", 0), 0u);
    EXPECT_EQ(failureOf(master.submitApplication()).rfind("auth_required", 0), 0u);
    EXPECT_TRUE(backEnd.requests().isEmpty()) << "signed out, nothing leaves the client";

    signIn("u-1002");
    const AcademyMasterStatus status = run(master.fetchStatus());
    EXPECT_TRUE(status.isMaster);
    EXPECT_EQ(status.directAcademies, 3);
    const Json promotion = run(master.fetchPromotionSummary(90));
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), QStringLiteral("/academy/master/promotion-summary")).queryValues(QStringLiteral("days")),
              QStringList{QStringLiteral("90")});
    EXPECT_EQ(promotion["days"], 90) << "the answer comes back as sent";
    EXPECT_EQ(run(master.fetchRefundDebt())["outstandingFen"], 1200);
    EXPECT_EQ(run(master.fetchEarningsSummary())["complete"], false);
    EXPECT_EQ(run(master.fetchDirectAcademies())["items"].size(), 3u);
    EXPECT_EQ(run(master.fetchAcademyPromotion(QStringLiteral("c-night"), 7))["performance"]["conversion"]["joins"], 28);
    // The slash in the id must travel as %2F. Left as it is, it would split the id into two path
    // segments and address another route; the log check on the next line shows the encoded form.
    EXPECT_EQ(failureOf(master.fetchAcademyPromotion(QStringLiteral("a/b"), 7)).rfind("community_not_found", 0), 0u);
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/academy/master/communities/a%2Fb/promotion")).size(), 1);

    // The writer is a dean, not a master: the figures are refused, the application accepted once.
    signIn("u-1001");
    EXPECT_EQ(failureOf(master.fetchDirectAcademies()).rfind("not_master", 0), 0u);
    run(master.submitApplication());
    EXPECT_EQ(backEnd.last(QStringLiteral("POST"), QStringLiteral("/academy/master/application")).body, QByteArray("{}"));
    EXPECT_EQ(run(master.fetchStatus()).application->status, QStringLiteral("pending"));
    EXPECT_EQ(failureOf(master.submitApplication()).rfind("application_exists", 0), 0u);

    // An array nested 100,000 levels deep is well-formed JSON, but a parser that recurses into it
    // can run out of stack. The read has to end in an ordinary failure; which one does not matter.
    const QByteArray deep = QByteArray(100'000, '[') + QByteArray(100'000, ']');
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/academy/master/me"), {Reply::text(200, deep, "application/json")});
    EXPECT_NE(failureOf(master.fetchStatus()), "no failure");
}

// Amounts are in fen, a hundredth of the unit shown. Trailing zeros are dropped but one decimal
// stays: 1200 gives ¥12.0, 1234 gives ¥12.34 and 5 gives ¥0.05. An amount that is absent or sent
// as text counts as zero.
TEST(AcademyMasterFormatTest, RefundDebtTakesItsShortestForm) {
    const QList<std::pair<Json, QString>> rows = {{Json{{"outstandingFen", 1200}}, QStringLiteral("¥12.0")},
                                                  {Json{{"outstandingFen", 1234}}, QStringLiteral("¥12.34")},
                                                  {Json{{"outstandingFen", 5}}, QStringLiteral("¥0.05")},
                                                  {Json::object(), QStringLiteral("¥0.0")},
                                                  {Json{{"outstandingFen", "1200"}}, QStringLiteral("¥0.0")}};
    for (const auto &[answer, text] : rows) EXPECT_EQ(academyMasterRefundDebtText(answer), text) << answer.dump();
}

class AcademyMasterPageTest : public CommunityDetailFixture {
protected:
    void SetUp() override {
        CommunityDetailFixture::SetUp();
        backEnd.academyMaster().seedDemo(backEnd.accounts());
    }
    // The page loads as soon as it is opened, so signing in and changing an account must come
    // before this call. It waits first for the page to exist and then for its loading to end,
    // since the pointer is needed for the second wait.
    AcademyMasterPage &openMaster() {
        boot(QSize(720, 900));
        navigator->router()->push(QStringLiteral("/academy/master"));
        EXPECT_TRUE(waitUntil([&] { return pageOf<AcademyMasterPage>() != nullptr; }));
        AcademyMasterPage *shown = pageOf<AcademyMasterPage>();
        EXPECT_TRUE(waitUntil([&] { return !shown->isLoading(); }));
        return *shown;
    }
    static QString textOf(QWidget &page, const QString &name) {
        for (QLabel *label : page.findChildren<QLabel *>(name)) {
            if (label->isVisibleTo(&page)) return label->text();
        }
        return QStringLiteral("<none>");
    }
    // Gives the live account inside the fake back end: what a test writes to its status is what
    // the next fetch is answered with.
    FakeAcademyMasterAccount &writer() { return *backEnd.academyMaster().byUser(QStringLiteral("u-1001")); }
    FakeAcademyMasterAccount &reader() { return *backEnd.academyMaster().byUser(QStringLiteral("u-1002")); }
    // Null when no apply button is visible. A button that is visible but disabled would still be
    // returned.
    QPushButton *applyButton(QWidget &page) {
        for (QPushButton *button : page.findChildren<QPushButton *>(QStringLiteral("academy-master-apply"))) {
            if (button->isVisibleTo(&page)) return button;
        }
        return nullptr;
    }
    // The spy is set up before the action, so that a reload which ends at once is not missed.
    // isLoading() alone would not do: it can still be false just after the action, and the test
    // would then read the old state.
    bool reloadsAgain(AcademyMasterPage &page, const std::function<void()> &action) {
        QSignalSpy finished(&page, &AcademyMasterPage::reloadFinished);
        action();
        return waitUntil([&] { return !finished.isEmpty() && !page.isLoading(); });
    }
};

TEST_F(AcademyMasterPageTest, SignedOutOrNeitherDeanNorMasterSaysSo) {
    boot(QSize(720, 900));
    AcademyMasterPage &signedOut = openMaster();
    EXPECT_TRUE(signedOut.errorText().has_value());
    EXPECT_TRUE(textOf(signedOut, QStringLiteral("academy-master-message")).startsWith(QStringLiteral("Couldn't load your status: ")))
        << textOf(signedOut, QStringLiteral("academy-master-message")).toStdString();
    // The reason shown to the user must not carry the raw text of an internal error.
    EXPECT_FALSE(textOf(signedOut, QStringLiteral("academy-master-message")).contains(QStringLiteral("Bad state")));

    signIn();
    writer().status = Json{{"isDean", false}, {"isMaster", false}};
    // The page that was opened signed out is used again, so this also shows that its refresh
    // button recovers from the error.
    ASSERT_TRUE(reloadsAgain(signedOut, [&] { signedOut.findChild<QToolButton *>(QStringLiteral("academy-master-refresh"))->click(); }));
    EXPECT_EQ(textOf(signedOut, QStringLiteral("academy-master-message")), appText(MessageKeys::academyMasterAccessRestricted));
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/academy/master/communities")), 0) << "no figures for a non-master";
}

TEST_F(AcademyMasterPageTest, ADeanSeesProgressAndMayApplyOnlyWhileTheServerAllows) {
    signIn();
    struct Row {
        const char *name;
        Json status;
        int progress;
        bool button;
        const char *statusLine;
        const char *reason;
    };
    // Progress is counted in thousandths: 2 of 3 gives 667, 9 of 3 stops at 1000, and nothing
    // required gives 0 instead of a division by zero. The button needs canApply, but a pending or
    // approved application hides it even then, while a rejected one leaves it. A status that is
    // not known is shown as Unknown.
    const QList<Row> rows = {
        {"seeded: two of three", Json{{"isDean", true}, {"attributedDeans", 2}, {"requiredDeans", 3}, {"canApply", true}}, 667, true,
         nullptr, nullptr},
        {"nothing required", Json{{"isDean", true}, {"attributedDeans", 5}, {"requiredDeans", 0}, {"canApply", false}}, 0, false, nullptr,
         nullptr},
        {"more than required", Json{{"isDean", true}, {"attributedDeans", 9}, {"requiredDeans", 3}}, 1000, false, nullptr, nullptr},
        {"pending", Json{{"isDean", true}, {"canApply", true}, {"application", {{"status", "pending"}}}}, 0, false,
         "Application status: Under review", nullptr},
        {"approved", Json{{"isDean", true}, {"canApply", true}, {"application", {{"status", "approved"}}}}, 0, false,
         "Application status: Approved", nullptr},
        {"rejected with reason", Json{{"isDean", true}, {"canApply", true}, {"application", {{"status", "rejected"}, {"reason", "太少"}}}},
         0, true, "Application status: Not approved", "Reason: 太少"},
        {"unknown status", Json{{"isDean", true}, {"application", {{"status", "frozen"}}}}, 0, false, "Application status: Unknown",
         nullptr},
    };
    // The first row opens the page and the later ones reload it, so texts and buttons left over
    // from the row before would be noticed as well.
    AcademyMasterPage *page = nullptr;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        writer().status = row.status;
        if (!page) {
            page = &openMaster();
        } else {
            ASSERT_TRUE(reloadsAgain(*page, [&] { detachTask(page, page->reload()); }));
        }
        auto *bar = page->findChild<QProgressBar *>(QStringLiteral("academy-master-progress"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->value(), row.progress);
        EXPECT_EQ(applyButton(*page) != nullptr, row.button);
        EXPECT_EQ(textOf(*page, QStringLiteral("academy-master-application-status")), row.statusLine ? QString::fromUtf8(row.statusLine)
                                                                                                        : QStringLiteral("<none>"));
        EXPECT_EQ(textOf(*page, QStringLiteral("academy-master-application-reason")),
                  row.reason ? QString::fromUtf8(row.reason) : QStringLiteral("<none>"));
    }
}

TEST_F(AcademyMasterPageTest, ApplyingAsksFirstThenChecksTheStandingAgain) {
    signIn();
    AcademyMasterPage &page = openMaster();
    ASSERT_NE(applyButton(page), nullptr);

    // Cancelled: nothing sent, the button back.
    applyButton(page)->click();
    // The question is not part of the page's own widgets, so its buttons are looked up with
    // anywhere(). The page already counts as applying while the question is open.
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPushButton>(QStringLiteral("academy-master-apply-cancel")) != nullptr; }));
    EXPECT_TRUE(page.isApplying());
    anywhere<QPushButton>(QStringLiteral("academy-master-apply-cancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return !page.isApplying(); }));
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/academy/master/application")), 0);

    // Approved meanwhile: the fresh standing sends nothing and says the page was refreshed.
    applyButton(page)->click();
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPushButton>(QStringLiteral("academy-master-apply-accept")) != nullptr; }));
    // Changed while the question is open, so the page itself still believes that applying is
    // allowed. The fresh standing it reads after the acceptance is what must stop the request.
    writer().status["application"] = Json{{"status", "approved"}};
    anywhere<QPushButton>(QStringLiteral("academy-master-apply-accept"))->click();
    ASSERT_TRUE(waitUntil([&] { return !page.isApplying(); }));
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/academy/master/application")), 0);
    EXPECT_TRUE(snacks().contains(appText(MessageKeys::academyMasterApplyStatusStale))) << snacks().join('|').toStdString();
    EXPECT_EQ(applyButton(page), nullptr);

    // Still allowed: one application, then the reload shows it pending.
    writer().status["application"] = nullptr;
    ASSERT_TRUE(reloadsAgain(page, [&] { detachTask(&page, page.reload()); }));
    applyButton(page)->click();
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPushButton>(QStringLiteral("academy-master-apply-accept")) != nullptr; }));
    // Pressed again while the question is open. The count of one below covers the whole test so
    // far, as the cancelled and the outdated attempts sent nothing.
    applyButton(page)->click();
    anywhere<QPushButton>(QStringLiteral("academy-master-apply-accept"))->click();
    ASSERT_TRUE(waitUntil([&] { return !page.isApplying(); }));
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/academy/master/application")), 1) << "a second press while it runs does nothing";
    EXPECT_EQ(textOf(page, QStringLiteral("academy-master-application-status")), QStringLiteral("Application status: Under review"));

    // A refusal is told in a notice; the page stays as it was.
    writer().status["application"] = Json{{"status", "rejected"}};
    ASSERT_TRUE(reloadsAgain(page, [&] { detachTask(&page, page.reload()); }));
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/academy/master/application"), {Reply::json(403, Json{{"error", "forbidden"}})});
    applyButton(page)->click();
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPushButton>(QStringLiteral("academy-master-apply-accept")) != nullptr; }));
    anywhere<QPushButton>(QStringLiteral("academy-master-apply-accept"))->click();
    ASSERT_TRUE(waitUntil([&] { return !page.isApplying(); }));
    // Notices from earlier steps may still be in the list, so it is enough that one of them has
    // the expected beginning.
    bool told = false;
    for (const QString &text : snacks()) told = told || text.startsWith(QStringLiteral("Couldn't submit the application: "));
    EXPECT_TRUE(told) << snacks().join('|').toStdString();
    EXPECT_NE(applyButton(page), nullptr);
}

TEST_F(AcademyMasterPageTest, AMasterSeesFiguresAndEachFailureOnlyInItsCard) {
    signIn("u-1002");
    AcademyMasterPage &page = openMaster();
    EXPECT_FALSE(page.warning().has_value());
    EXPECT_EQ(textOf(page, QStringLiteral("academy-master-direct-count")), QStringLiteral("Direct academies: 3"));
    EXPECT_EQ(textOf(page, QStringLiteral("academy-master-traffic")), QStringLiteral("Page views 1840 · Invite clicks 212"));
    EXPECT_EQ(textOf(page, QStringLiteral("academy-master-pending-revenue")), QStringLiteral("Pending revenue: 4560 fen"));
    // Credited and offset amounts keep two decimals, unlike the refund debt below, which uses the
    // short form and shows ¥12.0.
    EXPECT_EQ(textOf(page, QStringLiteral("academy-master-credited")), QStringLiteral("Total credited: ¥258.00"));
    EXPECT_EQ(textOf(page, QStringLiteral("academy-master-offset")), QStringLiteral("Settlement offset: ¥-6.00"));
    EXPECT_EQ(textOf(page, QStringLiteral("academy-master-refund-debt")), QStringLiteral("Refunds still to offset: ¥12.0"));
    EXPECT_NE(textOf(page, QStringLiteral("academy-master-incomplete")), QStringLiteral("<none>"));
    EXPECT_NE(textOf(page, QStringLiteral("academy-master-partial")), QStringLiteral("<none>"));
    // Rows: named, else by id, else the fallback; the one without an id opens nothing.
    QStringList titles;
    for (int index = 0; index < 3; ++index) {
        auto *row = page.findChild<QPushButton *>(QStringLiteral("academy-master-academy-%1").arg(index));
        ASSERT_NE(row, nullptr);
        titles << row->accessibleName();
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("夜航书院"), QStringLiteral("c-harbor"), QStringLiteral("无名书社")}));
    EXPECT_FALSE(page.findChild<QPushButton *>(QStringLiteral("academy-master-academy-2"))->isEnabled());

    // Earnings and promotion both failing: both cards unavailable, the warning names the last.
    // Refusals, not server errors: the client would retry those.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/academy/master/earnings-summary"), {Reply::json(403, Json{{"error", "not_master"}})});
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/academy/master/promotion-summary"), {Reply::json(403, Json{{"error", "not_master"}})});
    // Two requests fail in this one reload. The page has room for one warning, but the cards are
    // marked separately and the academies still show their count.
    ASSERT_TRUE(reloadsAgain(page, [&] { detachTask(&page, page.reload()); }));
    ASSERT_TRUE(page.warning().has_value());
    EXPECT_TRUE(page.warning()->startsWith(QStringLiteral("Couldn't load promotion results: "))) << page.warning()->toStdString();
    EXPECT_NE(textOf(page, QStringLiteral("academy-master-promotion-unavailable")), QStringLiteral("<none>"));
    EXPECT_NE(textOf(page, QStringLiteral("academy-master-earnings-unavailable")), QStringLiteral("<none>"));
    EXPECT_EQ(textOf(page, QStringLiteral("academy-master-direct-count")), QStringLiteral("Direct academies: 3"));

    // 90 days reloads everything; the title shows the server's days.
    backEnd.clearLog();
    // The log was cleared just before, so the counts of one below show that changing the window
    // fetches the standing and the academies again, once each.
    ASSERT_TRUE(reloadsAgain(page, [&] { page.findChild<QPushButton *>(QStringLiteral("academy-master-window-90"))->click(); }));
    EXPECT_EQ(page.days(), 90);
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/academy/master/me")), 1);
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/academy/master/communities")), 1);
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), QStringLiteral("/academy/master/promotion-summary")).queryValues(QStringLiteral("days")),
              QStringList{QStringLiteral("90")});
    auto *promotion = page.findChild<QWidget *>(QStringLiteral("academy-master-promotion"));
    ASSERT_NE(promotion, nullptr);
    bool titled = false;
    for (QLabel *label : promotion->findChildren<QLabel *>()) titled = titled || label->text() == QStringLiteral("Promotion, last 90 days");
    EXPECT_TRUE(titled);
    EXPECT_TRUE(page.findChild<QPushButton *>(QStringLiteral("academy-master-window-90"))->isChecked());
}

TEST_F(AcademyMasterPageTest, TheAcademySheetShowsItsFiguresAndGivesTheKeyboardBack) {
    signIn("u-1002");
    AcademyMasterPage &page = openMaster();
    auto *row = page.findChild<QPushButton *>(QStringLiteral("academy-master-academy-1"));
    ASSERT_NE(row, nullptr);
    // click() does not move the keyboard focus, so the row is given it by hand. Without that there
    // would be nothing to return to when the sheet closes.
    row->setFocus();
    row->click();
    ASSERT_TRUE(waitUntil([&] { return anywhere(QStringLiteral("academy-master-performance")) != nullptr; }));
    EXPECT_EQ(anywhere<QLabel>(QStringLiteral("academy-master-performance-traffic"))->text(), QStringLiteral("Page views 40 · Invite clicks 0"));
    EXPECT_EQ(anywhere<QLabel>(QStringLiteral("academy-master-performance-conversion"))->text(), QStringLiteral("Members joined: 0 · Paid orders: 0"));
    // The key goes to whatever has the focus, which must by now be inside the sheet for Escape to
    // close it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return anywhere(QStringLiteral("academy-master-performance")) == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == row; })) << "the keyboard returns to the row";

    // A failing academy is a notice; nothing opens.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/academy/master/communities/c-night/promotion"),
                   {Reply::json(404, Json{{"error", "community_not_found"}})});
    // Row 0 is the academy c-night, the one whose reply was just scripted. Its failure must show
    // as a notice and must not open a sheet.
    page.findChild<QPushButton *>(QStringLiteral("academy-master-academy-0"))->click();
    ASSERT_TRUE(waitUntil([&] {
        for (const QString &text : snacks()) {
            if (text.startsWith(QStringLiteral("Couldn't load the academy's results: "))) return true;
        }
        return false;
    }));
    EXPECT_EQ(anywhere(QStringLiteral("academy-master-performance")), nullptr);
}

TEST(CommunityMineAcademyCardTest, ShowsPrivacyDescriptionAndCountsInTheLanguage) {
    CommunityListItem academy;
    academy.id = QStringLiteral("c-night");
    academy.name = QStringLiteral("夜航书院");
    // A description of nothing but spaces counts as none, so the card falls back to its standard
    // text.
    academy.description = QStringLiteral("   ");
    academy.isPublic = false;
    // Large enough to show both ways of writing it: 12,345 with a separator in English, and 1.2万
    // in Chinese, where 12345 is counted in units of 10,000.
    academy.memberCount = 12345;
    academy.articleCount = 20;
    const auto textOf = [](QWidget &card, const QString &name) {
        auto *text = card.findChild<SharedText *>(name);
        return text ? text->text() : QStringLiteral("<none>");
    };
    {
        // The language holds until the end of the block, so the card is created, read and
        // destroyed within it before the other language is set.
        const LocaleScope english{QStringLiteral("en")};
        int taps = 0;
        CommunityMineAcademyCard card(academy, [&taps] { ++taps; });
        EXPECT_EQ(card.objectName(), QStringLiteral("community-mine-academy-c-night"));
        EXPECT_EQ(textOf(card, QStringLiteral("community-mine-academy-private")), QStringLiteral("Private"));
        EXPECT_EQ(textOf(card, QStringLiteral("community-mine-academy-description")), appText(MessageKeys::communityNoDescription));
        EXPECT_EQ(textOf(card, QStringLiteral("community-mine-academy-members-text")), QStringLiteral("12,345 members"));
        EXPECT_EQ(textOf(card, QStringLiteral("community-mine-academy-works-text")), QStringLiteral("20 works"));
        card.resize(360, 90);
        card.show();
        // The point lies inside the 360 by 90 card.
        QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(200, 40));
        EXPECT_EQ(taps, 1) << "a tap anywhere runs the action";
    }
    {
        const LocaleScope chinese{QStringLiteral("zh")};
        academy.isPublic = true;
        academy.description = QStringLiteral("  写给深夜  ");
        CommunityMineAcademyCard card(academy, {});
        EXPECT_EQ(textOf(card, QStringLiteral("community-mine-academy-private")), QStringLiteral("<none>"));
        EXPECT_EQ(textOf(card, QStringLiteral("community-mine-academy-description")), QStringLiteral("写给深夜"));
        // Beginning and end are checked apart, which leaves open what stands between the number
        // and the word for members.
        EXPECT_TRUE(textOf(card, QStringLiteral("community-mine-academy-members-text")).startsWith(QStringLiteral("1.2万")))
            << textOf(card, QStringLiteral("community-mine-academy-members-text")).toStdString();
        EXPECT_TRUE(textOf(card, QStringLiteral("community-mine-academy-members-text")).endsWith(QStringLiteral(" 成员")));
    }
}

} // namespace
