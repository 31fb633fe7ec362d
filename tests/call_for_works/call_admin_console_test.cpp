/*
 * Drives the admin console of the calls feature against a fake back end, from the access gate
 * through the queue and sources tabs to the source form, the run log and keyboard focus. Page
 * tests follow one path: sign in, open the page through the fixture, click real widgets, wait for
 * the signal or state that ends the work, then compare the requests the back end recorded with the
 * widgets on screen. Requests can be held on the server, so the busy state is examined while an
 * answer is still outstanding. Formatting and number parsing are checked on static helpers and
 * free functions without a page, and the last test checks that bootstrap refuses a shell branch
 * without routes.
 */
#include "features/call_for_works/data/call_admin_repository.h"
#include "features/call_for_works/domain/call_parse_int64.h"
#include "features/call_for_works/presentation/call_admin_console_page.h"
#include "features/call_for_works/presentation/call_admin_queue_tab.h"
#include "features/call_for_works/presentation/call_admin_run_log_sheet.h"
#include "features/call_for_works/presentation/call_admin_source_form.h"
#include "features/call_for_works/presentation/call_admin_sources_tab.h"
#include "features/community/presentation/community_state_panel.h"
#include "app/theme_service.h"
#include "shared/domain/app_exception.h"
#include "features/social_core/domain/social_api_exception.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_panel_switch.h"
#include "shared/presentation/shared_text.h"

#include "call_pages_fixture.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace inkvale::test {
namespace {

// The gate test pins down what these two accounts stand for: the first is granted the tabs, the
// second is signed in but denied.
const QString staff = QStringLiteral("u-1003");
const QString writer = QStringLiteral("u-1001");

// The helpers wait for loading to end before they hand out a widget, so a test can read cards and
// panels straight after the call.
class CallAdminConsoleTest : public CallPagesFixture {
protected:
    // Waits for the end of loading, not for success: granted, denied and failed access checks all
    // end here, and the caller tells them apart by the tabs or the panel.
    CallAdminConsolePage &console() {
        CallAdminConsolePage &page = open<CallAdminConsolePage>(QStringLiteral("/calls/admin"));
        EXPECT_TRUE(waitUntil([&] { return !page.isLoading(); }));
        return page;
    }
    // Needs an account with access, because the returned reference comes from a pointer that is
    // null while the gate is shut. The wait tests the pointer on each poll, since the tab can go
    // away while events are processed.
    CallAdminQueueTab &queue(CallAdminConsolePage &page) {
        EXPECT_NE(page.queueTab(), nullptr);
        EXPECT_TRUE(waitUntil([&] { return page.queueTab() && !page.queueTab()->isLoading(); }));
        return *page.queueTab();
    }
    // Index 1 of the tab bar is the sources tab. Visibility is part of the wait because the switch
    // between tabs may finish after the data is there, and clicks and focus need a shown widget.
    // Calling this again while the tab is current is fine; the keyboard test does so.
    CallAdminSourcesTab &sources(CallAdminConsolePage &page) {
        page.tabBar()->setCurrentIndex(1);
        EXPECT_NE(page.sourcesTab(), nullptr);
        EXPECT_TRUE(waitUntil([&] { return page.sourcesTab() && !page.sourcesTab()->isLoading() && page.sourcesTab()->isVisible(); }));
        return *page.sourcesTab();
    }
    // The body of the last request to that path, as JSON.
    Json lastBody(const QString &method, const QString &path) const {
        // A default Json stands for "nothing sent" as well as for "sent without a JSON body".
        // Tests that care about the difference count the requests instead.
        const QList<FakeRequest> sent = backEnd.requests(method, path);
        return sent.isEmpty() || !sent.last().json ? Json() : *sent.last().json;
    }
    // Collects the text of both label kinds, so a check does not depend on which of them the panel
    // uses for a message. The pieces are joined with a bar and callers look for a part of the
    // result; a panel that is not there gives an empty string.
    QString panelText(const QString &name) const {
        auto *panel = inPage<CommunityStatePanel>(name);
        if (!panel) return {};
        QStringList texts;
        for (const QLabel *label : panel->findChildren<QLabel *>()) texts << label->text();
        for (const SharedText *text : panel->findChildren<SharedText *>()) texts << text->text();
        return texts.join(QLatin1Char('|'));
    }
    // For dialogs and sheets, which are looked up with anywhere instead of inPage. The result is
    // null until the widget exists, so callers poll it inside waitUntil after the click that opens
    // it.
    template <typename T = QWidget>
    T *shown(const QString &name) const { return anywhere<T>(name); }
};

TEST_F(CallAdminConsoleTest, TheGateShowsTabsOnlyToWhomTheServerGrantsAccess) {
    // An empty user means signed out, a null panel means no panel is expected, and an empty text
    // leaves the panel's wording unchecked.
    struct Case {
        const char *name;
        std::optional<QString> user;
        bool actorFails;
        bool tabs;
        const char *panel;
        QLatin1StringView text;
    };
    // Denied and failed are separate outcomes: a member the server answers about gets the denied
    // panel, while a server error and a missing sign-in both end in the error panel, the latter
    // with the sign-in message.
    const Case cases[] = {
        {"administrator", staff, false, true, nullptr, {}},
        {"writer", writer, false, false, "call-admin-denied", MessageKeys::callAdminAccessDenied},
        {"actor 500", staff, true, false, "call-admin-error", {}},
        {"signed out", std::nullopt, false, false, "call-admin-error", MessageKeys::communityAuthRequired},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one fixture object, so each row clears away the one before: first the
        // page, then the runtime, then scripted answers and the session. Without this the 500
        // answers or the account of one row could decide the next. The fixture's TearDown
        // therefore has to bear being called more than once.
        TearDown();
        runtime.reset();
        backEnd.clearScripts();
        session->signOut();
        if (c.user) signIn(*c.user);
        if (c.actorFails) {
            // Scripted answers are used up one per request, so three of them keep the access check
            // failing even if it is asked more than once.
            backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/actor-context"),
                           {FakeBackEnd::error(500, QStringLiteral("boom"), QStringLiteral("Server trouble.")),
                            FakeBackEnd::error(500, QStringLiteral("boom"), QStringLiteral("Server trouble.")),
                            FakeBackEnd::error(500, QStringLiteral("boom"), QStringLiteral("Server trouble."))});
        }
        CallAdminConsolePage &page = console();
        EXPECT_EQ(page.tabBar()->isVisibleTo(&page), c.tabs);
        EXPECT_EQ(page.queueTab() != nullptr, c.tabs);
        if (c.panel) {
            ASSERT_NE(inPage(QLatin1String(c.panel)), nullptr);
            if (!c.text.isEmpty()) EXPECT_TRUE(panelText(QLatin1String(c.panel)).contains(appText(c.text))) << panelText(QLatin1String(c.panel)).toStdString();
        }
        if (c.actorFails) {
            // Retry asks again and, answered, opens the console.
            backEnd.clearScripts();
            // The leftover scripted errors are cleared before this click; otherwise the retry
            // could be given another 500 and the tabs would not appear.
            auto *retry = inPage<CommunityStatePanel>(QStringLiteral("call-admin-error"))->findChild<QPushButton *>();
            ASSERT_NE(retry, nullptr);
            retry->click();
            EXPECT_TRUE(waitUntil([&] { return page.queueTab() != nullptr; }));
        }
    }
}

// infoLines and riskText are static and take only the item, so the texts are checked without
// building a card. The locale is fixed to English first because labels, colon and list separator
// all follow it.
TEST(CallAdminQueueCardTest, LinesFollowTheFieldsThatArePresent) {
    const LocaleScope english{QStringLiteral("en")};
    CallQueueItem full;
    full.id = QStringLiteral("q");
    full.title = QStringLiteral("T");
    full.sourceName = QStringLiteral("Site");
    full.publisherName = QStringLiteral("Press");
    // Markup in an address has to reach the line unchanged, as the expected list below shows: it
    // is neither stripped nor escaped at this stage.
    full.sourceUrl = QStringLiteral("<a href=x>https://x.example</a>");
    full.genres = {QStringLiteral("都市"), QStringLiteral("科幻")};
    full.minWordCount = 30000;
    full.maxWordCount = 200000;
    full.compensationKind = QStringLiteral("买断");
    full.contractKind = QStringLiteral("独家");
    // Half an hour before midnight at UTC+8, so the date must be taken in the deadline's own
    // offset. Converted to local time on a machine at UTC+9 it would be 00:30 on 6 March and the
    // expected line would fail.
    full.deadline = QDateTime(QDate(2026, 3, 5), QTime(23, 30), QTimeZone(8 * 3600));
    full.aiConfidence = 0.874;
    full.aiAuthorityNote = QStringLiteral("Official site");
    // An English screen: the English colon and list separator.
    const QString colon = QStringLiteral(": ");
    const auto line = [&](QLatin1StringView key, const QString &value) { return appText(key) + colon + value; };
    // The comparison covers the order as well as the content. Risk flags have no line here; they
    // are formatted by riskText.
    EXPECT_EQ(CallAdminQueueItemCard::infoLines(full),
              QStringList({line(MessageKeys::callAdminQueueSourceLabel, QStringLiteral("Site")),
                           line(MessageKeys::callAdminQueuePublisherLabel, QStringLiteral("Press")),
                           line(MessageKeys::callAdminQueueSourceUrlLabel, QStringLiteral("<a href=x>https://x.example</a>")),
                           line(MessageKeys::callDetailGenresLabel, QStringLiteral("都市, 科幻")),
                           line(MessageKeys::callDetailWordCountLabel, QStringLiteral("30000–200000 words")),
                           line(MessageKeys::callDetailCompensationLabel, QStringLiteral("买断")),
                           line(MessageKeys::callDetailContractLabel, QStringLiteral("独家")),
                           line(MessageKeys::callDetailDeadlineLabel, QStringLiteral("2026-03-05")),
                           line(MessageKeys::callAdminQueueConfidenceLabel, QStringLiteral("87%")),
                           line(MessageKeys::callAdminQueueAuthorityNoteLabel, QStringLiteral("Official site"))}));

    // An item with nothing but an id gives no lines at all, so an absent field leaves out its
    // label too instead of showing it with an empty value.
    CallQueueItem bare;
    bare.id = QStringLiteral("b");
    EXPECT_TRUE(CallAdminQueueItemCard::infoLines(bare).isEmpty());
    EXPECT_TRUE(CallAdminQueueItemCard::riskText(bare).isEmpty());
    bare.maxWordCount = 50000;
    EXPECT_EQ(CallAdminQueueItemCard::_wordCountLabel(bare), QStringLiteral("Up to 50000 words"));

    // The fraction is scaled to percent and halves go up: 0.874 is 87.4 and gives 87%, 0.875 is
    // 87.5 and gives 88%. The 0.005 row tells this from rounding halves to even, which would turn
    // 0.5 into 0%.
    const std::pair<double, const char *> confidences[] = {{0.874, "87%"}, {0.875, "88%"}, {1.0, "100%"}, {0.005, "1%"}, {0.0, "0%"}};
    for (const auto &[value, text] : confidences) EXPECT_EQ(callAdminConfidenceText(value), QLatin1String(text)) << value;
    // A year below 1000 is padded to four digits, so 987 becomes 0987.
    EXPECT_EQ(callAdminDateText(QDateTime(QDate(987, 1, 2), QTime(0, 0), QTimeZone::utc())), QStringLiteral("0987-01-02"));

    // The copy also carries the maximum word count set on the bare item above; the two cards built
    // below differ in their risk flags alone.
    CallQueueItem risky = bare;
    risky.aiRiskFlags = {QStringLiteral("pay first"), QStringLiteral("private chat")};
    EXPECT_EQ(CallAdminQueueItemCard::riskText(risky),
              appText(MessageKeys::callAdminQueueRiskFlagsLabel) + colon + QStringLiteral("pay first, private chat\n") +
                  appText(MessageKeys::callAdminQueueRiskWarning));
    {
        // The block keeps the Chinese locale to this one check. The expected separators are
        // written out because the colon variable above holds the English form.
        const LocaleScope chinese{QStringLiteral("zh")};
        EXPECT_TRUE(CallAdminQueueItemCard::riskText(risky).startsWith(appText(MessageKeys::callAdminQueueRiskFlagsLabel) +
                                                                       QStringLiteral("：pay first、private chat\n")));
    }
    CallAdminQueueItemCard riskyCard(risky, {}, {});
    CallAdminQueueItemCard plainCard(bare, {}, {});
    EXPECT_TRUE(riskyCard.showsRisk());
    EXPECT_NE(riskyCard.findChild<QWidget *>(QStringLiteral("call-admin-queue-risk")), nullptr);
    // Risk flags change the frame as well as the content: 1.4 wide at 0.6 opacity against 1.0 at
    // 0.55. The opacity is compared with a tolerance because QColor rounds its channels to
    // integers.
    EXPECT_DOUBLE_EQ(riskyCard.borderWidth(), 1.4);
    EXPECT_NEAR(riskyCard.border().alphaF(), 0.6, 0.01);
    EXPECT_EQ(plainCard.findChild<QWidget *>(QStringLiteral("call-admin-queue-risk")), nullptr);
    EXPECT_DOUBLE_EQ(plainCard.borderWidth(), 1.0);
    EXPECT_NEAR(plainCard.border().alphaF(), 0.55, 0.01);
}

// The steps build on each other: an approval shrinks the list from five cards to four, then come a
// cancelled and two confirmed rejections, and last a refused approval. Each step acts on whatever
// item is first at that moment.
TEST_F(CallAdminConsoleTest, ApproveAndRejectSendWhatWasDecidedOneAtATime) {
    signIn(staff);
    CallAdminConsolePage &page = console();
    CallAdminQueueTab &tab = queue(page);
    ASSERT_EQ(tab.cards().size(), 5);

    // Approve asks nothing; while it runs every card waits.
    hold(QStringLiteral("/social/call-admin/queue/q-1/approve"));
    tab.cards().first()->approveButton()->click();
    // Once the server holds the request it has been sent and cannot be answered, so the checks
    // below see the tab in the middle of the action.
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    EXPECT_TRUE(tab.isBusy());
    for (CallAdminQueueItemCard *card : tab.cards()) {
        EXPECT_FALSE(card->approveButton()->isEnabled());
        EXPECT_FALSE(card->rejectButton()->isEnabled());
    }
    // The hold is lifted before the waiting request is let go, so later requests to this path are
    // answered straight away.
    hold(QStringLiteral("/social/call-admin/queue/q-1/approve"), false);
    backEnd.server().releaseAll();
    // A successful decision is followed by a reload, so the end of the action alone is not enough;
    // the wait also covers the loading and the shorter list.
    ASSERT_TRUE(waitUntil([&] { return !tab.isBusy() && !tab.isLoading() && tab.cards().size() == 4; }));
    EXPECT_EQ(lastBody(QStringLiteral("POST"), QStringLiteral("/social/call-admin/queue/q-1/approve")), Json::object());
    EXPECT_TRUE(snacks().contains(appText(MessageKeys::callAdminQueueActionSaved)));
    EXPECT_TRUE(tab.cards().first()->approveButton()->isEnabled());

    // An empty body means that no request may be sent. An empty JSON object is a different
    // expectation: the request is sent, but without a note.
    struct Reject {
        const char *name;
        const char *typed;
        bool confirm;
        std::optional<Json> body;
    };
    // The note is trimmed before it is sent. Three spaces, a newline and a space leave nothing, so
    // the note key is dropped and the body is {}; the third row loses two spaces on each side and
    // keeps its text.
    const Reject rejects[] = {{"cancel", "never sent", false, std::nullopt},
                              {"blank note", "   \n ", true, Json::object()},
                              {"note", "  来源不可信  ", true, Json{{"note", "来源不可信"}}}};
    for (const Reject &r : rejects) {
        SCOPED_TRACE(r.name);
        // Read afresh in each round, because a confirmed rejection reloads the list and the first
        // item may then be another one.
        const QString id = tab.page().items.first().id;
        const QString path = QStringLiteral("/social/call-admin/queue/%1/reject").arg(id);
        // A new spy per round lets the wait below expect exactly one signal. Cancelling counts as
        // finishing too, so the same wait serves all three rows.
        QSignalSpy finished(&tab, &CallAdminQueueTab::actionFinished);
        tab.cards().first()->rejectButton()->click();
        auto *field = static_cast<QPlainTextEdit *>(nullptr);
        // The dialog appears some time after the click. The predicate stores each lookup in the
        // pointer, so it is set as soon as the wait succeeds.
        ASSERT_TRUE(waitUntil([&] { return (field = shown<QPlainTextEdit>(QStringLiteral("call-admin-reject-field"))) != nullptr; }));
        field->setPlainText(QString::fromUtf8(r.typed));
        shown<QPushButton>(r.confirm ? QStringLiteral("call-admin-reject-confirm") : QStringLiteral("call-admin-reject-cancel"))->click();
        ASSERT_TRUE(waitUntil([&] { return finished.size() == 1 && !tab.isLoading(); }));
        EXPECT_FALSE(tab.isBusy());
        if (r.body) {
            EXPECT_EQ(lastBody(QStringLiteral("POST"), path), *r.body);
        } else {
            EXPECT_EQ(count(QStringLiteral("POST"), path), 0);
        }
    }
    EXPECT_EQ(backEnd.calls().rejected.size(), 2);

    // A refused decision keeps the list as it was and says why.
    const qsizetype before = tab.cards().size();
    // Taken before the click, so the comparison further down proves that a refusal causes no
    // reload.
    const qsizetype loads = count(QStringLiteral("GET"), QStringLiteral("/social/call-admin/queue"));
    const QString id = tab.page().items.first().id;
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/social/call-admin/queue/%1/approve").arg(id),
                   {FakeBackEnd::error(403, QStringLiteral("forbidden"), QStringLiteral("Not for you."))});
    QSignalSpy finished(&tab, &CallAdminQueueTab::actionFinished);
    tab.cards().first()->approveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }));
    EXPECT_EQ(tab.cards().size(), before);
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/social/call-admin/queue")), loads);
    EXPECT_TRUE(snacks().contains(QStringLiteral("Not for you.")));
}

TEST_F(CallAdminConsoleTest, APlainMemberIsRefusedByTheServerOnEveryRequest) {
    signIn(writer);
    CallAdminConsolePage &page = console();
    EXPECT_FALSE(page.hasAccess());
    // The console's gate only spares the member a page of refusals: the server says no itself.
    const std::shared_ptr<CallAdminRepository> repository = runtime->services().get<CallAdminRepository>();
    // True only for a 403 with the code "forbidden". A request that goes through, or fails in
    // another way, gives false and fails the check. The repository turns the caught exception into
    // its own error type, and std::current_exception has to be read inside the catch block for
    // that.
    const auto refused = [&](QCoro::Task<> request) {
        try {
            blockingWait(std::move(request));
        } catch (...) {
            const SocialApiException error = repository->normalizeError(std::current_exception());
            return error.statusCode() == 403 && error.code() == QStringLiteral("forbidden");
        }
        return false;
    };
    // Brings tasks with different result types down to the one type that refused accepts. The task
    // is taken by value so that it lives in the coroutine's frame until it is awaited.
    // deleteSource already returns a plain task and goes in directly.
    const auto discard = [](auto task) -> QCoro::Task<> { co_await std::move(task); };
    EXPECT_TRUE(refused(discard(repository->listQueue())));
    EXPECT_TRUE(refused(discard(repository->approveQueueItem(QStringLiteral("q-1")))));
    EXPECT_TRUE(refused(discard(repository->rejectQueueItem(QStringLiteral("q-1")))));
    EXPECT_TRUE(refused(discard(repository->listSources())));
    EXPECT_TRUE(refused(discard(repository->createSource(QStringLiteral("n"), QStringLiteral("p"), QStringLiteral("trusted"), 60))));
    EXPECT_TRUE(refused(discard(repository->updateSource(QStringLiteral("src-1"), CallSourceUpdate{false}))));
    EXPECT_TRUE(refused(repository->deleteSource(QStringLiteral("src-1"))));
    EXPECT_TRUE(refused(discard(repository->runSourceNow(QStringLiteral("src-1")))));
    EXPECT_TRUE(refused(discard(repository->listSourceRuns(QStringLiteral("src-1")))));
    // After nine refused requests the stored data still has its five queue items and three
    // sources, so the refusals came before any change was made.
    EXPECT_EQ(backEnd.calls().queue.size(), 5);
    EXPECT_EQ(backEnd.calls().sources.size(), 3);
}

TEST(CallAdminNumberTest, FormNumbersParseAsSixtyFourBitIntegers) {
    // Hexadecimal needs the 0x prefix and may carry a sign, while a leading zero does not mean
    // octal: "010" is 10. A value one past either limit would not fit, and 9223372036854775808
    // gives no value instead of being clamped. Surrounding blanks are refused as well, so trimming
    // is left to the caller; the form test below types " 0x10 " and gets 16.
    const std::pair<const char *, std::optional<qint64>> cases[] = {
        {"360", 360}, {"+5000", 5000}, {"-5", -5}, {"0x10", 16}, {"-0x10", -16}, {"010", 10},
        {"9223372036854775807", std::numeric_limits<qint64>::max()}, {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt}, {"99999999999999999999", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt},
        {"1.5", std::nullopt}, {"5k", std::nullopt}, {"0x", std::nullopt}, {"+", std::nullopt}, {" 5", std::nullopt}, {"0xfg", std::nullopt}};
    for (const auto &[text, expected] : cases) EXPECT_EQ(callParseInt64(QString::fromLatin1(text)), expected) << text;
}

TEST_F(CallAdminConsoleTest, TheSourceFormSendsWhatWasTypedWithItsDefaults) {
    signIn(staff);
    CallAdminConsolePage &page = console();
    CallAdminSourcesTab &tab = sources(page);
    ASSERT_NE(page.addSourceButton(), nullptr);
    EXPECT_TRUE(page.addSourceButton()->isVisible());
    // Without an interval the prefilled text stays untouched, whereas an empty string clears the
    // field. Both end in 360 but take different ways there.
    struct Case {
        const char *name;
        const char *typedName;
        const char *prompt;
        std::optional<const char *> interval;
        bool pickTrusted;
        Json body;
    };
    // An interval that does not parse, be it empty, letters or too large for 64 bits, falls back
    // to 360. One that parses is sent as it is, so -5 goes out as -5 and the form applies no lower
    // limit. Name and prompt are trimmed, and the trust level is needs_review unless another one
    // is picked.
    const Case cases[] = {
        {"defaults", " 新站 ", " 读取列表 ", std::nullopt, false,
         Json{{"name", "新站"}, {"instructionPrompt", "读取列表"}, {"trustLevel", "needs_review"}, {"pollIntervalMinutes", 360}}},
        {"empty interval", "a", "p", "", true,
         Json{{"name", "a"}, {"instructionPrompt", "p"}, {"trustLevel", "trusted"}, {"pollIntervalMinutes", 360}}},
        {"letters", "a", "p", "abc", false,
         Json{{"name", "a"}, {"instructionPrompt", "p"}, {"trustLevel", "needs_review"}, {"pollIntervalMinutes", 360}}},
        {"too large", "a", "p", "99999999999999999999", false,
         Json{{"name", "a"}, {"instructionPrompt", "p"}, {"trustLevel", "needs_review"}, {"pollIntervalMinutes", 360}}},
        {"negative", "a", "p", "-5", false,
         Json{{"name", "a"}, {"instructionPrompt", "p"}, {"trustLevel", "needs_review"}, {"pollIntervalMinutes", -5}}},
        {"hexadecimal", "a", "p", " 0x10 ", false,
         Json{{"name", "a"}, {"instructionPrompt", "p"}, {"trustLevel", "needs_review"}, {"pollIntervalMinutes", 16}}},
    };
    const QString path = QStringLiteral("/social/call-admin/sources");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy finished(&tab, &CallAdminSourcesTab::actionFinished);
        page.addSourceButton()->click();
        QLineEdit *name = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (name = shown<QLineEdit>(QStringLiteral("call-admin-source-name"))) != nullptr; }));
        // Checked in every round, so the value typed in the previous dialog must not carry over
        // into a new one.
        EXPECT_EQ(shown<QLineEdit>(QStringLiteral("call-admin-source-interval"))->text(), QStringLiteral("360"));
        name->setText(QString::fromUtf8(c.typedName));
        shown<QPlainTextEdit>(QStringLiteral("call-admin-source-instruction"))->setPlainText(QString::fromUtf8(c.prompt));
        if (c.interval) shown<QLineEdit>(QStringLiteral("call-admin-source-interval"))->setText(QString::fromUtf8(*c.interval));
        if (c.pickTrusted) {
            auto *trust = shown<QComboBox>(QStringLiteral("call-admin-source-trust"));
            trust->setCurrentIndex(1);
            // QComboBox emits activated for a choice made by the user and not for setCurrentIndex,
            // so the signal is sent by hand to imitate the pick.
            emit trust->activated(1);
        }
        shown<QPushButton>(QStringLiteral("call-admin-source-confirm"))->click();
        ASSERT_TRUE(waitUntil([&] { return finished.size() == 1 && !tab.isLoading(); }));
        EXPECT_EQ(lastBody(QStringLiteral("POST"), path), c.body);
    }

    // Blank required fields keep the dialog open with their messages; nothing is sent.
    const qsizetype sent = count(QStringLiteral("POST"), path);
    QSignalSpy finished(&tab, &CallAdminSourcesTab::actionFinished);
    page.addSourceButton()->click();
    QLineEdit *name = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (name = shown<QLineEdit>(QStringLiteral("call-admin-source-name"))) != nullptr; }));
    name->setText(QStringLiteral("   "));
    // The ideographic space U+3000 has to count as blank too, which a check for ASCII spaces alone
    // would miss.
    shown<QPlainTextEdit>(QStringLiteral("call-admin-source-instruction"))->setPlainText(QStringLiteral("\u3000"));
    shown<QPushButton>(QStringLiteral("call-admin-source-confirm"))->click();
    // There is no wait between the click and these checks: the messages must be there as soon as
    // confirm returns.
    EXPECT_NE(shown(QStringLiteral("call-admin-source-name-required")), nullptr);
    EXPECT_NE(shown(QStringLiteral("call-admin-source-instruction-required")), nullptr);
    shown<QPushButton>(QStringLiteral("call-admin-source-cancel"))->click();
    // No signal came from the rejected confirm; the single one expected here belongs to the cancel
    // that closes the dialog.
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }));
    EXPECT_FALSE(tab.isBusy());
    EXPECT_EQ(count(QStringLiteral("POST"), path), sent);
}

TEST_F(CallAdminConsoleTest, EditSendsAllFourValuesAndKeepsAStoredTrustNobodyTouched) {
    // Changed before the page opens, because the list is read at that point. "manual" is a level
    // the form does not offer, and the test follows it through: the card words it as needs review,
    // the selector has no current entry, and saving sends "manual" back unchanged.
    backEnd.calls().sources.first()["trustLevel"] = "manual";
    signIn(staff);
    CallAdminConsolePage &page = console();
    CallAdminSourcesTab &tab = sources(page);
    CallAdminSourceCard *card = tab.card(QStringLiteral("src-1"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->trustText(), appText(MessageKeys::callAdminSourceTrustNeedsReview));

    QSignalSpy finished(&tab, &CallAdminSourcesTab::actionFinished);
    card->findChild<QPushButton *>(QStringLiteral("call-admin-source-edit"))->click();
    QLineEdit *name = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (name = shown<QLineEdit>(QStringLiteral("call-admin-source-name"))) != nullptr; }));
    EXPECT_EQ(shown<QComboBox>(QStringLiteral("call-admin-source-trust"))->currentIndex(), -1);
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("call-admin-source-interval"))->text(), QStringLiteral("360"));
    name->setText(QStringLiteral("墨海书局征稿页（新）"));
    shown<QPushButton>(QStringLiteral("call-admin-source-confirm"))->click();
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1 && !tab.isLoading(); }));
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping
    // and would split the macro's arguments at the commas inside them.
    EXPECT_EQ(lastBody(QStringLiteral("PUT"), QStringLiteral("/social/call-admin/sources/src-1")),
              (Json{{"name", "墨海书局征稿页（新）"},
                    {"instructionPrompt", "从征稿公告页提取每条征稿的标题、题材、字数与截止日期。"},
                    {"trustLevel", "manual"},
                    {"pollIntervalMinutes", 360}}));

    // The switch sends only its value, and shows the stored one until the list says otherwise.
    card = tab.card(QStringLiteral("src-1"));
    // The card is looked up again after the save, since the reload may have replaced the widgets
    // and left the earlier pointer dangling.
    ASSERT_NE(card, nullptr);
    hold(QStringLiteral("/social/call-admin/sources/src-1"));
    card->enabledSwitch()->click();
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    // The click alone does not flip the switch: until the server answers it shows the stored value
    // and is locked. Actions on the card and the button for a new source are locked with it, while
    // the details button, which sends nothing, stays usable.
    EXPECT_TRUE(card->enabledSwitch()->isChecked());
    EXPECT_FALSE(card->enabledSwitch()->isEnabled());
    for (QPushButton *button : card->actionButtons()) EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(card->detailsButton()->isEnabled());
    EXPECT_FALSE(page.addSourceButton()->isEnabled());
    hold(QStringLiteral("/social/call-admin/sources/src-1"), false);
    backEnd.server().releaseAll();
    // The spy has been counting since before the edit, so the switch's own end is the second
    // signal.
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 2 && !tab.isLoading(); }));
    EXPECT_EQ(lastBody(QStringLiteral("PUT"), QStringLiteral("/social/call-admin/sources/src-1")), (Json{{"enabled", false}}));
    ASSERT_NE(tab.card(QStringLiteral("src-1")), nullptr);
    EXPECT_FALSE(tab.card(QStringLiteral("src-1"))->enabledSwitch()->isChecked());
    EXPECT_TRUE(page.addSourceButton()->isEnabled());
}

TEST_F(CallAdminConsoleTest, SourceCardsSayWhatTheRunsLeftBehind) {
    // A last error made of blanks must be treated like none. The third source is changed before
    // the page loads, and further down its card is expected to have a single status line.
    backEnd.calls().sources[2]["lastErrorMessage"] = "  ";
    signIn(staff);
    CallAdminConsolePage &page = console();
    CallAdminSourcesTab &tab = sources(page);
    // An English screen: the English colon and list separator.
    const QString colon = QStringLiteral(": ");
    CallAdminSourceCard *never = tab.card(QStringLiteral("src-1"));
    CallAdminSourceCard *failing = tab.card(QStringLiteral("src-2"));
    CallAdminSourceCard *blankError = tab.card(QStringLiteral("src-3"));
    ASSERT_TRUE(never && failing && blankError);
    EXPECT_EQ(never->statusLines(), QStringList{appText(MessageKeys::callAdminSourceLastRunLabel) + colon +
                                                appText(MessageKeys::callAdminSourceNeverRun)});
    // A copy, so it remains valid when the list is reloaded later. The expected time is formatted
    // from this same value, which keeps the check independent of the time in the test data.
    const CallSourceAdmin second = tab.page().items.at(1);
    EXPECT_EQ(failing->statusLines(),
              QStringList({appText(MessageKeys::callAdminSourceLastRunLabel) + colon + callAdminDateTimeText(*second.lastRunAt),
                           appText(MessageKeys::callAdminSourceFailureCountLabel) + colon + QStringLiteral("2"),
                           appText(MessageKeys::callAdminSourceLastErrorLabel) + colon + QStringLiteral("页面结构已变化，未找到征稿列表。")}));
    EXPECT_EQ(failing->trustText(), appText(MessageKeys::callAdminSourceTrustTrusted));
    EXPECT_EQ(blankError->statusLines().size(), 1);
    EXPECT_FALSE(blankError->enabledSwitch()->isChecked());

    // Details belong to one card and stay usable.
    EXPECT_FALSE(never->detailsShown());
    never->detailsButton()->click();
    EXPECT_TRUE(never->detailsShown());
    EXPECT_FALSE(failing->detailsShown());
    EXPECT_EQ(never->detailsButton()->text(), appText(MessageKeys::callAdminSourceHideDetails));

    // Run now reports the run's counts, then reads the list again; a run-now answer without
    // its run is a failure and reloads nothing.
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/social/call-admin/sources/src-2/run-now"),
                   {FakeBackEnd::json({{"run", {{"id", "r"}, {"status", "success"}, {"itemsCreated", 3}, {"itemsSkipped", 5}}}}),
                    FakeBackEnd::json({{"ok", true}}),
                    FakeBackEnd::error(429, QStringLiteral("rate_limited"), QStringLiteral("Slow down."))});
    QSignalSpy finished(&tab, &CallAdminSourcesTab::actionFinished);
    // Updated again in each later round, so that every run is compared with the count just before
    // its own click.
    qsizetype loads = count(QStringLiteral("GET"), QStringLiteral("/social/call-admin/sources"));
    failing->findChild<QPushButton *>(QStringLiteral("call-admin-source-run"))->click();
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1 && !tab.isLoading(); }));
    EXPECT_TRUE(snacks().contains(appText(MessageKeys::callAdminSourceRunNowResult,
                                          {{QStringLiteral("created"), QStringLiteral("3")}, {QStringLiteral("skipped"), QStringLiteral("5")}})));
    // Exactly one more read of the list: the reload that follows a successful run.
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/social/call-admin/sources")), loads + 1);
    // Round two gets the answer without a run and round three the 429. Both must finish the
    // action, leave the list unread and free the tab again. The round number doubles as the
    // expected signal total, as the first run already gave one.
    for (int round = 2; round <= 3; ++round) {
        loads = count(QStringLiteral("GET"), QStringLiteral("/social/call-admin/sources"));
        tab.card(QStringLiteral("src-2"))->findChild<QPushButton *>(QStringLiteral("call-admin-source-run"))->click();
        ASSERT_TRUE(waitUntil([&] { return finished.size() == round; }));
        EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/social/call-admin/sources")), loads);
        EXPECT_FALSE(tab.isBusy());
    }
    EXPECT_TRUE(snacks().contains(QStringLiteral("Slow down.")));

    // Delete asks first; cancelling sends nothing.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        tab.card(QStringLiteral("src-3"))->findChild<QPushButton *>(QStringLiteral("call-admin-source-delete"))->click();
        QPushButton *answer = nullptr;
        const QString name = confirm ? QStringLiteral("call-admin-source-delete-accept") : QStringLiteral("call-admin-source-delete-cancel");
        ASSERT_TRUE(waitUntil([&] { return (answer = shown<QPushButton>(name)) != nullptr; }));
        answer->click();
        // Three runs have been counted by now, so the cancelled delete brings the total to four
        // and the accepted one to five.
        ASSERT_TRUE(waitUntil([&] { return finished.size() == (confirm ? 5 : 4) && !tab.isLoading(); }));
        EXPECT_EQ(count(QStringLiteral("DELETE"), QStringLiteral("/social/call-admin/sources/src-3")), confirm ? 1 : 0);
    }
    EXPECT_EQ(tab.card(QStringLiteral("src-3")), nullptr);
}

TEST(CallAdminRunRowTest, StatusAndMessageDecideIconColourLabelAndSubtitle) {
    const LocaleScope english{QStringLiteral("en")};
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    // A scheme may come without a tertiary colour; partial runs then use the secondary one. The
    // expectation repeats that choice, so the test holds for either kind of theme.
    const QColor partialColor = scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
    struct Case {
        const char *status;
        std::optional<QString> message;
        const char *icon;
        QColor color;
        QLatin1StringView label;
        bool showsMessage;
    };
    // A status that is not known, such as "queued", takes the icon, colour and label of a failure
    // but not its subtitle. The message replaces the counts only when the status is "failed" and a
    // message exists; the messages of the "success" and "partial" rows are ignored.
    const Case cases[] = {
        {"success", std::nullopt, "checkCircle", scheme.primary, MessageKeys::callAdminRunStatusSuccess, false},
        {"success", QStringLiteral("odd"), "checkCircle", scheme.primary, MessageKeys::callAdminRunStatusSuccess, false},
        {"partial", QStringLiteral("one skipped"), "error", partialColor, MessageKeys::callAdminRunStatusPartial, false},
        {"failed", QStringLiteral("page moved"), "close", scheme.error, MessageKeys::callAdminRunStatusFailed, true},
        {"failed", std::nullopt, "close", scheme.error, MessageKeys::callAdminRunStatusFailed, false},
        {"queued", QStringLiteral("waiting"), "close", scheme.error, MessageKeys::callAdminRunStatusFailed, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        CallSourceRunAdmin run;
        run.status = QLatin1String(c.status);
        run.errorMessage = c.message;
        run.candidatesReturned = 6;
        run.itemsCreated = 3;
        run.itemsSkipped = 2;
        EXPECT_EQ(CallAdminRunLogSheet::_statusIcon(run.status), QLatin1String(c.icon));
        EXPECT_EQ(CallAdminRunLogSheet::_statusColor(run.status), c.color);
        EXPECT_EQ(CallAdminRunLogSheet::_statusLabel(run.status), appText(c.label));
        EXPECT_EQ(CallAdminRunLogSheet::subtitleOf(run),
                  c.showsMessage ? *c.message : QStringLiteral("Returned 6 · created 3 · skipped 2"));
    }
    // 09:07 at UTC+8 is 01:07 UTC. Both formats must print the time in the value's own offset; the
    // run log leaves out the year, the source card keeps it.
    const QDateTime when(QDate(2026, 3, 5), QTime(9, 7), QTimeZone(8 * 3600));
    EXPECT_EQ(CallAdminRunLogSheet::_formatDateTime(when), QStringLiteral("03-05 09:07"));
    EXPECT_EQ(callAdminDateTimeText(when), QStringLiteral("2026-03-05 09:07"));
}

TEST_F(CallAdminConsoleTest, TheRunLogLoadsOnceRetriesAndResizesBetweenItsLimits) {
    signIn(staff);
    CallAdminConsolePage &page = console();
    CallAdminSourcesTab &tab = sources(page);
    const QString path = QStringLiteral("/social/call-admin/sources/src-2/runs");
    // Only one answer is scripted, so the first load fails and the retry is served from the back
    // end's own data.
    backEnd.script(QStringLiteral("GET"), path, {FakeBackEnd::error(404, QStringLiteral("source_not_found"), QStringLiteral("Gone."))});
    tab.card(QStringLiteral("src-2"))->findChild<QPushButton *>(QStringLiteral("call-admin-source-runs"))->click();
    CallAdminRunLogSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shown<CallAdminRunLogSheet>(QStringLiteral("call-admin-runs"))) && !sheet->isLoading(); }));
    EXPECT_EQ(sheet->errorText(), QStringLiteral("Gone."));
    // An open run log does not count as an action, so the tab behind it is not locked.
    EXPECT_FALSE(tab.isBusy());
    auto *retry = shown<CommunityStatePanel>(QStringLiteral("call-admin-runs-error"))->findChild<QPushButton *>();
    retry->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet->isLoading() && !sheet->runs().isEmpty(); }));
    ASSERT_EQ(sheet->runs().size(), 2);
    EXPECT_EQ(sheet->runs().at(0).id, QStringLiteral("run-3"));
    EXPECT_EQ(sheet->runs().at(1).id, QStringLiteral("run-2"));
    // One failed load and one retry: showing the sheet causes no further request.
    EXPECT_EQ(count(QStringLiteral("GET"), path), 2);

    // The log is the content of a surface whose height changes, so the measurements need the
    // ancestor with that name and not the log widget itself.
    QWidget *surface = sheet->parentWidget();
    while (surface && surface->objectName() != QStringLiteral("call-admin-runs-sheet")) surface = surface->parentWidget();
    ASSERT_NE(surface, nullptr);
    const int windowHeight = surface->parentWidget()->height();
    EXPECT_NEAR(surface->height(), 0.6 * windowHeight, 2);
    EXPECT_EQ(surface->geometry().bottom(), surface->parentWidget()->rect().bottom());
    // Heights are fractions of the window, kept between 0.3 and 0.9. In a window 1000 pixels high,
    // 0.95 would give 900 and the 0.1 below would give 300. The tolerance of two pixels allows for
    // rounding.
    sheet->resizeTo(0.95);
    EXPECT_NEAR(surface->height(), 0.9 * windowHeight, 2);
    sheet->resizeTo(0.1);
    EXPECT_NEAR(surface->height(), 0.3 * windowHeight, 2);
}

TEST_F(CallAdminConsoleTest, SigningOutClearsTheConsoleAndDropsAnswersForTheOldAccount) {
    signIn(staff);
    CallAdminConsolePage &page = console();
    ASSERT_EQ(queue(page).cards().size(), 5);
    const qsizetype asked = count(QStringLiteral("GET"), QStringLiteral("/social/actor-context"));

    // A refresh for the administrator is still under way when she signs out.
    hold(QStringLiteral("/social/call-admin/queue"));
    QTest::keyClick(page.queueTab(), Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    session->signOut();
    // Checked without waiting: the tab must be gone by the time signOut returns, while its refresh
    // is still held on the server.
    EXPECT_EQ(page.queueTab(), nullptr);
    EXPECT_FALSE(page.tabBar()->isVisibleTo(&page));
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    // Asked again: signed out, the client refuses before sending.
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/social/actor-context")), asked);
    EXPECT_TRUE(panelText(QStringLiteral("call-admin-error")).contains(appText(MessageKeys::communityAuthRequired)));
    hold(QStringLiteral("/social/call-admin/queue"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 0; }));
    // A count of zero held requests says only that the server let the answer go. These turns of
    // the event loop give the late answer a chance to arrive, so the checks after them can show
    // that it brings nothing back.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(page.queueTab(), nullptr);
    EXPECT_TRUE(inPage<CallAdminQueueItemCard>(QStringLiteral("call-admin-queue-card-q-1")) == nullptr);

    // Another account in the same console is asked about afresh; the writer is refused.
    hold(QStringLiteral("/social/actor-context"));
    signIn(writer);
    // Holding the access check makes the loading state visible, and the held request proves that
    // the new account is asked about instead of reusing an earlier result.
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    EXPECT_TRUE(page.isLoading());
    hold(QStringLiteral("/social/actor-context"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    EXPECT_NE(inPage(QStringLiteral("call-admin-denied")), nullptr);
    EXPECT_EQ(page.queueTab(), nullptr);
}

// Each sheet of the console, closed from the keyboard, gives the keyboard back to the button
// that opened it, where the next key press lands.
TEST_F(CallAdminConsoleTest, ClosedSheetsGiveTheKeyboardBackToTheirButton) {
    signIn(staff);
    CallAdminConsolePage &page = console();
    CallAdminQueueTab &tab = queue(page);
    // The opener is a function because it has to run in its own row: it switches to the right tab,
    // waits for it and finds the button as it is then. Pointers collected beforehand could belong
    // to a hidden tab or to cards that have since been replaced.
    struct Case {
        const char *name;
        std::function<QPushButton *()> opener;
        const char *content;
    };
    const Case cases[] = {
        {"reject", [&] { return tab.cards().first()->rejectButton(); }, "call-admin-reject-field"},
        {"edit", [&] { return sources(page).card(QStringLiteral("src-1"))->findChild<QPushButton *>(QStringLiteral("call-admin-source-edit")); },
         "call-admin-source-name"},
        {"runs", [&] { return sources(page).card(QStringLiteral("src-1"))->findChild<QPushButton *>(QStringLiteral("call-admin-source-runs")); },
         "call-admin-runs"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPushButton *opener = c.opener();
        ASSERT_NE(opener, nullptr);
        opener->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return opener->hasFocus(); }));
        QTest::keyClick(opener, Qt::Key_Space);
        QWidget *content = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (content = shown(QLatin1String(c.content))) != nullptr; }));
        // Escape goes to whatever holds the focus, as a real key press would; the content itself
        // is used only when nothing has it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : content, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return shown(QLatin1String(c.content)) == nullptr && opener->hasFocus(); }));
        // The next key reaches the button again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return (content = shown(QLatin1String(c.content))) != nullptr; }));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : content, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return shown(QLatin1String(c.content)) == nullptr; }));
    }
    // Each sheet was closed with Escape twice, and none of that may have sent a decision or an
    // edit.
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/social/call-admin/queue/q-1/reject")), 0);
    EXPECT_EQ(count(QStringLiteral("PUT"), QStringLiteral("/social/call-admin/sources/src-1")), 0);
}

// One page on one tab branch.
class BranchStandIn final : public AppModule {
public:
    explicit BranchStandIn(int branch) : _branch(branch) {}
    AppManifest manifest() const override {
        return {QStringLiteral("branch-%1").arg(_branch), QStringLiteral("Branch"), QStringLiteral("/b%1").arg(_branch), {}};
    }
    QCoro::Task<> registerServices(AppServiceRegistry &) override { co_return; }
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &) override {
        return {{QStringLiteral("b%1").arg(_branch), QStringLiteral("/b%1").arg(_branch),
                 [](QWidget *, AppServiceRegistry &, const AppRouterState &state) -> QWidget * { return new QLabel(state.uri); }}};
    }
    int shellBranch() const override { return _branch; }

private:
    int _branch;
};

TEST(CallBranchCheckTest, TheDefaultApplicationNeedsRoutesOnEveryBranch) {
    // The default registry must not permit empty branches. The registry below then leaves out
    // branch 3 and shows what bootstrap does about such a gap.
    EXPECT_FALSE(buildDefaultAppRegistry().allowEmptyShellBranches);
    AppRegistry registry({std::make_shared<BranchStandIn>(0), std::make_shared<BranchStandIn>(1), std::make_shared<BranchStandIn>(2),
                          std::make_shared<BranchStandIn>(4)},
                         QStringLiteral("branch-0"));
    try {
        blockingWait(registry.bootstrap());
        // Reached when bootstrap accepts the gap; without this line the test would pass with no
        // check having run. An exception of another type is not caught here and fails the test as
        // well.
        ADD_FAILURE() << "a registry without the calls branch started";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("Shell branch 3 (/calls) has no routes; every branch needs at least one module route."));
    }
}

} // namespace
} // namespace inkvale::test
