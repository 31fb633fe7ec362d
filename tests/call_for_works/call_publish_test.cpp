/*
 * Tests the form that publishes or edits a call for works, the publisher organization page, and
 * the plain functions behind both. Most cases drive widgets found by object name inside the page
 * the router currently shows, while a fake back end answers, records the requests and can hold
 * answers back to freeze a race halfway. A typical case signs in, opens a page, waits on a
 * condition, acts, then checks the widgets, the recorded body and the snack messages. Sign-in
 * comes before opening, because a signed-out page shows a prompt and sends no load. The parsing,
 * draft, submit and date rules are also tested directly, without the fixture.
 */
#include "features/call_for_works/presentation/call_cards.h"
#include "features/call_for_works/presentation/call_detail_page.h"
#include "features/call_for_works/presentation/call_mine_page.h"
#include "features/call_for_works/presentation/call_publish_page.h"
#include "features/call_for_works/presentation/publisher_organization_page.h"
#include "features/community/presentation/community_state_panel.h"
#include "shared/data/network_image_loader.h"
#include "shared/presentation/shared_input_limiter.h"

#include "call_pages_fixture.h"

#include <QCalendarWidget>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace inkvale;
using namespace inkvale::test;
using Reply = FakeBackEnd::Reply;

namespace {

// Extends the shared page fixture with widget lookups, page openers and picture files. The lookups
// start from the router's current page, so a test has to open or reach a page before it asks for a
// widget, and dialogs that stand outside the page need the fixture's anywhere() instead.
class CallPublishTest : public CallPagesFixture {
protected:
    void SetUp() override {
        CallPagesFixture::SetUp();
        // The loader is one shared object, so its policy is read, changed in a single flag and
        // written back. Building a fresh policy here would reset its other settings.
        NetworkImagePolicy policy = NetworkImageLoader::shared().policy();
        policy.allowLoopbackHttp = true;
        NetworkImageLoader::shared().setPolicy(policy);
    }
    // Finds a widget by name that would be visible if the current page were shown: a hidden parent
    // inside the page rules it out, while the state of the window itself does not matter. Null
    // means no page, no match or hidden matches alone, so the same call can prove both presence
    // and absence.
    template <typename T = QWidget>
    T *shown(const QString &name) const {
        QWidget *current = navigator->router()->currentPage();
        if (!current) return nullptr;
        // Goes through the matches instead of taking the first one, since a hidden widget may
        // share its name with the visible one.
        for (T *match : current->findChildren<T *>(name)) {
            if (match->isVisibleTo(current)) return match;
        }
        return nullptr;
    }
    // Replaces the whole text in one step instead of sending keys. It has to return void for
    // ASSERT_TRUE to compile, and that assertion leaves this helper alone: the calling test
    // carries on after a missing field.
    void type(const QString &name, const QString &text) {
        QWidget *field = shown(name);
        ASSERT_TRUE(field) << name.toStdString();
        if (auto *line = qobject_cast<QLineEdit *>(field)) {
            line->setText(text);
        } else if (auto *area = qobject_cast<QPlainTextEdit *>(field)) {
            area->setPlainText(text);
        }
    }
    // A new call has nothing to fetch, so the wait applies to editing, where the form is filled
    // from the loaded call. The wait uses EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    CallPublishPage &openPublish(const QString &location = QStringLiteral("/calls/publish")) {
        CallPublishPage &page = open<CallPublishPage>(location);
        if (page.isEditing()) EXPECT_TRUE(waitUntil([&] { return !page.isLoading(); }));
        return page;
    }
    // Returns once the load has ended, whether it succeeded or failed, so callers can check the
    // outcome at once. The signed-out case and the case with a held load open the page directly
    // instead.
    PublisherOrganizationPage &openOrganization() {
        PublisherOrganizationPage &page = open<PublisherOrganizationPage>(QStringLiteral("/calls/publisher-organization"));
        EXPECT_TRUE(waitUntil([&] { return !page.isLoading(); }));
        return page;
    }
    // Writes a one-colour PNG into the test's temporary folder and returns its path for the
    // picker. The name matters, because the upload carries it on: x.png goes out as org-logo-x.png
    // or org-proof-x.png.
    QString picture(const QString &name, QSize size, QColor color = Qt::darkCyan) {
        const QString path = root.file(name);
        writeFile(path, solidPng(color, size.width(), size.height()));
        return path;
    }
    // Lists the fileName query values of the recorded uploads. A request without that value still
    // adds an empty entry, so the size of the list equals the number of uploads.
    QStringList uploadedNames() const {
        QStringList names;
        for (const FakeRequest &request : backEnd.requests(QStringLiteral("POST"), QStringLiteral("/upload/file"))) {
            names << request.queryValues(QStringLiteral("fileName")).value(0);
        }
        return names;
    }
    // The marker for a missing label keeps "not there" apart from "there but empty", and turns a
    // null pointer into a readable mismatch instead of a crash.
    QString text(const QString &name) const {
        auto *label = shown<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }

    // Lets the held answers go and holds no more.
    void release(const QString &path) {
        // The hold is lifted before the waiting answers go. In the other order a request arriving
        // in between would be held with nobody left to release it.
        hold(path, false);
        backEnd.server().releaseAll();
    }

    // Belongs to the fixture object, which GoogleTest builds anew for each test, so picture files
    // from one test are not found by the next.
    TempDataRoot root;
};

// What the form sends: numbers as the form reads them, genres split at ASCII commas only,
// blanks as nothing; on an edit, what the loaded call had and the form leaves empty as null.
TEST(CallPublishRulesTest, TheDraftIsTheFormAsTheAuthorMeantIt) {
    // An empty value stands for input that is not a number, which is a different result from zero.
    struct Number {
        const char *input;
        std::optional<qint64> value;
    };
    // The rows fix the accepted syntax: blanks around the number, a sign, and hexadecimal after
    // 0x, so 0xfF is 15 * 16 + 15 = 255. A leading zero does not mean octal, so 010 is 10 and not
    // 8. A prefix or sign without digits gives nothing. Both ends of the signed 64-bit range
    // parse, and one past the top gives nothing instead of wrapping round to a negative number.
    const Number numbers[] = {{"+5000", 5000},  {"5k", std::nullopt},   {"1.5", std::nullopt}, {"abc", std::nullopt},
                              {"0x", std::nullopt}, {"99999999999999999999", std::nullopt}, {"-3", -3}, {"0x10", 16},
                              {"010", 10},       {" 42 ", 42},          {"", std::nullopt},    {"-9223372036854775808", std::numeric_limits<qint64>::min()},
                              {"9223372036854775807", std::numeric_limits<qint64>::max()}, {"9223372036854775808", std::nullopt},
                              {"+", std::nullopt}, {"0xfF", 255}};
    for (const Number &c : numbers) {
        EXPECT_EQ(callPublishParseInt64(QString::fromUtf8(c.input)), c.value) << c.input;
    }
    // The split gives " a", " ", "b", "", "c" and " ". Trimming the pieces and dropping the empty
    // ones leaves a, b and c in their order.
    EXPECT_EQ(callSplitGenres(QStringLiteral(" a, ,b,,c, ")), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(callSplitGenres(QStringLiteral("甲，乙")), QStringList{QStringLiteral("甲，乙")});
    // Repeats are kept: the split does not make the genres unique.
    EXPECT_EQ(callSplitGenres(QStringLiteral("x,x")), (QStringList{"x", "x"}));
    EXPECT_TRUE(callSplitGenres(QStringLiteral("  ")).isEmpty());

    CallPublishForm form;
    form.title = QStringLiteral("  Title ");
    form.summary = QStringLiteral("Summary");
    form.content = QStringLiteral("   ");
    form.minWordCount = QStringLiteral("5k");
    form.maxWordCount = QStringLiteral("0x10");
    form.extraNote = QStringLiteral(" note ");
    // With no earlier call passed in, the blank content and the unreadable 5k leave no key behind,
    // while genres stays as an empty array. Title and note are trimmed, and 0x10 arrives as the
    // number 16.
    const Json created = callDraftFromForm(form).toJson();
    EXPECT_EQ(created, Json::parse(R"({"title":"Title","summary":"Summary","genres":[],"maxWordCount":16,"extraNote":"note"})"));

    // The stored call holds a content, a deadline, a minimum word count and a contract kind, and
    // the form above supplies none of them. These are the four members that have to turn into
    // explicit nulls.
    CallItem edited;
    edited.content = QStringLiteral("old");
    edited.deadline = QDateTime(QDate(2026, 3, 5), QTime(0, 0));
    CallRequirement had;
    had.minWordCount = 1000;
    had.contractKind = QStringLiteral("exclusive");
    edited.requirement = had;
    const Json updated = callDraftFromForm(form, edited).toJson();
    // The fallback text tells a missing key from a null one: value() returns "absent" when the key
    // is not there, so the comparison holds only if the key was sent with null.
    EXPECT_EQ(updated.value("content", Json("absent")), Json(nullptr));
    // The form's 5k does not parse and so counts as empty, which means the stored 1000 is cleared,
    // not kept.
    EXPECT_EQ(updated.value("minWordCount", Json("absent")), Json(nullptr));
    EXPECT_EQ(updated.value("contractKind", Json("absent")), Json(nullptr));
    EXPECT_EQ(updated.value("deadline", Json("absent")), Json(nullptr));
    // Members the call never had stay out, and a set one is sent as set.
    EXPECT_FALSE(updated.contains("compensationKind"));
    EXPECT_EQ(updated.value("maxWordCount", Json()), Json(16));
}

// A new call: blanks stop it with the field messages, one tap sends one request whatever the
// author does meanwhile, and the stored call's detail takes the form's place.
TEST_F(CallPublishTest, PublishingSendsTheFormOnceAndTheDetailReplacesIt) {
    signIn();
    CallPublishPage &page = openPublish();
    // A title made of spaces counts as missing, so the check has to look at the trimmed text.
    type(QStringLiteral("callPublishTitle"), QStringLiteral("   "));
    type(QStringLiteral("callPublishSummary"), QStringLiteral("A summary"));
    shown<QPushButton>(QStringLiteral("callPublishSubmit"))->click();
    EXPECT_TRUE(shown<QLabel>(QStringLiteral("callPublishTitleError")));
    EXPECT_EQ(text(QStringLiteral("callPublishTitleError")), QStringLiteral("Enter a title"));
    // The title is now valid and the summary holds just spaces and a line break, which shows that
    // the summary is checked in its own right.
    type(QStringLiteral("callPublishTitle"), QStringLiteral("Harbour stories"));
    type(QStringLiteral("callPublishSummary"), QStringLiteral(" \n "));
    shown<QPushButton>(QStringLiteral("callPublishSubmit"))->click();
    EXPECT_EQ(text(QStringLiteral("callPublishSummaryError")), QStringLiteral("Enter a summary"));
    // Both clicks were stopped in the form. This zero is also the base for the exact counts of one
    // further down.
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/social/call")), 0);

    const QString content(10'000, QLatin1Char('w'));
    type(QStringLiteral("callPublishSummary"), QStringLiteral("Short stories set in the harbour."));
    type(QStringLiteral("callPublishContent"), content);
    type(QStringLiteral("callPublishGenres"), QStringLiteral(" a, ,b,,c, "));
    // Of these three values one survives: +5000 is sent as 5000, 1.5 is no whole number and is
    // left out, and the blank compensation kind counts as nothing.
    type(QStringLiteral("callPublishMinWordCount"), QStringLiteral("+5000"));
    type(QStringLiteral("callPublishMaxWordCount"), QStringLiteral("1.5"));
    type(QStringLiteral("callPublishCompensationKind"), QStringLiteral("  "));
    page.deadlineField()->setDeadline(QDateTime(QDate(2027, 3, 5), QTime(0, 0)));
    // Holding the answer keeps the page submitting while the repeated attempts and the body checks
    // run. If the answer came through, the detail could take the form's place in the middle of
    // them.
    hold(QStringLiteral("/social/call"));
    QPushButton *submit = shown<QPushButton>(QStringLiteral("callPublishSubmit"));
    submit->click();
    EXPECT_TRUE(page.isSubmitting());
    EXPECT_FALSE(submit->isEnabled());
    // Qt ignores click() on a disabled button, so this attempt tests the button's state. The
    // direct call of the handler on the next line goes round the button and tests the guard inside
    // the handler itself.
    submit->click();
    detachTask(&page, page._handleSubmit());
    ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("POST"), QStringLiteral("/social/call")) == 1; }));
    const Json body = *backEnd.last(QStringLiteral("POST"), QStringLiteral("/social/call")).json;
    EXPECT_EQ(body["title"], "Harbour stories");
    EXPECT_EQ(body["content"], json::toStd(content));
    EXPECT_EQ(body["genres"], Json::parse(R"(["a","b","c"])"));
    EXPECT_EQ(body["minWordCount"], 5000);
    EXPECT_FALSE(body.contains("maxWordCount"));
    EXPECT_FALSE(body.contains("compensationKind"));
    // The picked deadline is local midnight, written with milliseconds and with neither an offset
    // nor a Z.
    EXPECT_EQ(body["deadline"], "2027-03-05T00:00:00.000");
    // A create never names a member as cleared.
    for (const auto &[key, value] : body.items()) EXPECT_FALSE(value.is_null()) << key;
    release(QStringLiteral("/social/call"));
    ASSERT_TRUE(waitUntil([&] { return pageOf<CallDetailPage>() != nullptr; }));
    // Counted again after the release: the wait above is met as soon as the first request arrives
    // and could not notice a second one that came later.
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/social/call")), 1);
    EXPECT_TRUE(snacks().contains(QStringLiteral("Call posted")));
    // The fake's newest call stands at the front of its list, and its id tells which detail
    // request to expect.
    const QString id = backEnd.calls().calls.constFirst().id;
    EXPECT_EQ(pageOf<CallPublishPage>(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return count(QStringLiteral("GET"), QStringLiteral("/social/call/") + id) == 1; }));
}

// Editing: the stored values fill the form; clearing the deadline sends it as null, and the
// server drops it; my calls reload when the form is replaced by the detail.
TEST_F(CallPublishTest, AnEditThatClearsAFieldClearsIt) {
    signIn();
    CallMinePage &mine = open<CallMinePage>(QStringLiteral("/calls/mine"));
    CallMineTab *posts = mine.tab(CallMineTabKind::posts);
    ASSERT_TRUE(waitUntil([&] { return posts && !posts->isLoading(); }));
    // A base count, so that the later check asks for exactly one more load however many opening
    // the page took.
    const qsizetype listed = count(QStringLiteral("GET"), QStringLiteral("/social/call/mine"));
    shown<QPushButton>(QStringLiteral("call-mine-edit-call-p1"))->click();
    // The page pointer is tested before it is used, because the form does not exist until the
    // route has changed. The form's values can be trusted once its loading has ended.
    ASSERT_TRUE(waitUntil([&] { return pageOf<CallPublishPage>() && !pageOf<CallPublishPage>()->isLoading(); }));
    CallPublishPage &page = *pageOf<CallPublishPage>();
    EXPECT_TRUE(page.isEditing());
    // Stored genres are joined with a comma and a space, a form that the genre splitter reads back
    // into the same list.
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("callPublishGenres"))->text(), QStringLiteral("悬疑, 都市"));
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("callPublishMinWordCount"))->text(), QStringLiteral("10000"));
    // A stored deadline has to be there first, otherwise clearing it would prove nothing.
    ASSERT_TRUE(page.deadlineField()->deadline());
    EXPECT_EQ(shown<QPushButton>(QStringLiteral("callPublishSubmit"))->text(), QStringLiteral("Save"));
    shown<QToolButton>(QStringLiteral("callPublishDeadlineClear"))->click();
    EXPECT_FALSE(page.deadlineField()->deadline());
    type(QStringLiteral("callPublishMaxWordCount"), QString());
    shown<QPushButton>(QStringLiteral("callPublishSubmit"))->click();
    ASSERT_TRUE(waitUntil([&] { return pageOf<CallDetailPage>() != nullptr; }));
    const Json body = *backEnd.last(QStringLiteral("PUT"), QStringLiteral("/social/call/call-p1")).json;
    EXPECT_EQ(body.value("deadline", Json("absent")), Json(nullptr));
    EXPECT_EQ(body.value("maxWordCount", Json("absent")), Json(nullptr));
    // A field nobody touched goes out again with its stored value, since the update is built from
    // the whole form and not from the changes alone.
    EXPECT_EQ(body["minWordCount"], 10000);
    // The request body shows what was sent; these two checks show that the fake server took the
    // nulls as an order to remove the values.
    EXPECT_FALSE(backEnd.calls().call(QStringLiteral("call-p1"))->deadline.has_value());
    EXPECT_FALSE(backEnd.calls().call(QStringLiteral("call-p1"))->maxWordCount.has_value());
    EXPECT_TRUE(snacks().contains(QStringLiteral("Changes saved")));
    // The detail stands where the form was; going back reaches my calls, which reloaded.
    ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("GET"), QStringLiteral("/social/call/mine")) == listed + 1; }));
    // One pop is enough because the detail replaced the form. Had it been pushed on top, the pop
    // would lead back to the form.
    navigator->router()->pop();
    EXPECT_TRUE(waitUntil([&] { return pageOf<CallMinePage>() != nullptr; }));
}

// A failed load shows its text with the retry of the same call; signed out, only the prompt,
// even with an id; the server's refusals and its waits reach the author as text.
TEST_F(CallPublishTest, LoadFailuresRefusalsAndSignedOut) {
    {
        open<CallPublishPage>(QStringLiteral("/calls/publish?callId=call-p1"));
        EXPECT_EQ(text(QStringLiteral("call-publish-signed-out")), QStringLiteral("Sign in to post a call for works."));
        EXPECT_FALSE(shown(QStringLiteral("callPublishTitle")));
        EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/social/call/call-p1")), 0);
        ASSERT_TRUE(closePage());
    }
    signIn();
    // Scripts a single 404. The retry below is then answered from the fake's own data and
    // succeeds, which makes two requests for the same call in all.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/call/call-p1"),
                   {FakeBackEnd::error(404, QStringLiteral("call_not_found"), QStringLiteral("Call not found."))});
    CallPublishPage &page = openPublish(QStringLiteral("/calls/publish?callId=call-p1"));
    ASSERT_TRUE(page.loadError());
    auto *panel = shown<CommunityStatePanel>(QStringLiteral("call-publish-error"));
    ASSERT_TRUE(panel);
    EXPECT_FALSE(shown(QStringLiteral("callPublishTitle")));
    panel->actionButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading() && !page.loadError(); }));
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/social/call/call-p1")), 2);
    EXPECT_TRUE(shown(QStringLiteral("callPublishTitle")));

    // A refusal pairs the server's answer to a save with the text the author must read afterwards.
    struct Refusal {
        const char *name;
        Reply reply;
        QString snack;
    };
    // Built by hand because of the extra retryAfterSec member. With it the page words the wait
    // itself, as 30 seconds; without it the same 429 shows the server's own message.
    Reply waited = FakeBackEnd::json({{"error", "rate_limited"}, {"message", "Slow down."}, {"retryAfterSec", 30}}, 429);
    Reply unwaited = FakeBackEnd::error(429, QStringLiteral("rate_limited"), QStringLiteral("Slow down."));
    Reply forbidden = FakeBackEnd::error(403, QStringLiteral("forbidden"), QStringLiteral("Not your call."));
    const Refusal refusals[] = {{"429 with its wait", waited, QStringLiteral("Too many requests. Try again in 30 seconds.")},
                                {"429 without", unwaited, QStringLiteral("Slow down.")},
                                {"403", forbidden, QStringLiteral("Not your call.")}};
    // All three refusals hit the same open form, so each save also proves that the refusal before
    // it left the form usable.
    for (const Refusal &c : refusals) {
        SCOPED_TRACE(c.name);
        backEnd.script(QStringLiteral("PUT"), QStringLiteral("/social/call/call-p1"), {c.reply});
        shown<QPushButton>(QStringLiteral("callPublishSubmit"))->click();
        // The three expected texts differ from one another, so a message left from an earlier
        // round cannot satisfy this wait.
        ASSERT_TRUE(waitUntil([&] { return !page.isSubmitting() && snacks().contains(c.snack); })) << snacks().join(" | ").toStdString();
        // Comparing addresses shows that the very same page is still there, with what the author
        // typed, and not a new form in its place.
        EXPECT_EQ(pageOf<CallPublishPage>(), &page);
        EXPECT_TRUE(shown<QPushButton>(QStringLiteral("callPublishSubmit"))->isEnabled());
    }
}

// The banner follows the organization: verified with its badge and no action, under review
// with the way to the organization page, none without one or when the fetch fails.
TEST_F(CallPublishTest, TheBannerTellsTheOrganizationsState) {
    // A case without a reply lets the fake answer with the organization it holds for that user. An
    // empty banner text means that no banner may appear.
    struct Case {
        const char *name;
        QString user;
        std::optional<Reply> reply;
        QString banner;
        bool action;
    };
    const Case cases[] = {
        {"pending", QStringLiteral("u-1001"), std::nullopt,
         QStringLiteral("Your organization's verification is in progress. Open it to see whether more information is needed."), true},
        {"verified", QStringLiteral("u-1002"), std::nullopt, QStringLiteral("Your organization is verified. Calls you publish show its badge."),
         false},
        {"none", QStringLiteral("u-1001"), FakeBackEnd::json({{"organization", nullptr}, {"draft", nullptr}}), QString(), false},
        {"refused", QStringLiteral("u-1001"), FakeBackEnd::error(403, QStringLiteral("forbidden")), QString(), false},
        {"rejected", QStringLiteral("u-1001"), FakeBackEnd::json({{"organization", {{"status", "rejected"}}}}),
         QStringLiteral("Verify your publisher organization so writers can trust your calls for works."), true},
    };
    boot();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        signIn(c.user);
        if (c.reply) backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/call/publisher/organization"), {*c.reply});
        // Requests add up over the cases, so each one compares with the count taken just before
        // its own page opens.
        const qsizetype asked = count(QStringLiteral("GET"), QStringLiteral("/social/call/publisher/organization"));
        CallPublishPage &page = openPublish();
        // Waits for the outcome of the fetch. Without this, the cases that expect no banner would
        // pass merely because the answer had not arrived yet.
        ASSERT_TRUE(waitUntil([&] { return page.isOrganizationSettled(); }));
        EXPECT_GT(count(QStringLiteral("GET"), QStringLiteral("/social/call/publisher/organization")), asked);
        if (c.banner.isEmpty()) {
            EXPECT_FALSE(shown(QStringLiteral("callPublishOrgBanner")));
        } else {
            ASSERT_TRUE(shown(QStringLiteral("callPublishOrgBanner")));
            EXPECT_EQ(text(QStringLiteral("callPublishOrgBannerText")), c.banner);
            EXPECT_EQ(shown(QStringLiteral("callPublishOrgAction")) != nullptr, c.action);
            // Within a banner the badge and the action exclude each other: a verified organization
            // gets the badge, the other states get the button.
            EXPECT_EQ(page.findChild<CallPublisherBadge *>() != nullptr, !c.action);
        }
        if (c.action) {
            shown<QPushButton>(QStringLiteral("callPublishOrgAction"))->click();
            ASSERT_TRUE(waitUntil([&] { return pageOf<PublisherOrganizationPage>() != nullptr; }));
            // Two pages are open after the action, the organization page on top of the form. This
            // closes the upper one, and the close at the end of the loop takes the form.
            ASSERT_TRUE(closePage());
        }
        ASSERT_TRUE(closePage());
    }
}

// The request may go only with a name, a category, both pictures and nothing under way.
TEST(PublisherOrganizationRulesTest, SubmitNeedsEverythingAndNothingUnderWay) {
    // A state that passes every condition: the three flags for work under way are off, and the
    // name, the category and both picture addresses are set.
    const PublisherOrganizationSubmitState full{false, false, false, QStringLiteral("Harbour"), QStringLiteral("studio"),
                                                QStringLiteral("https://x/logo.png"), QStringLiteral("https://x/proof.png")};
    EXPECT_TRUE(publisherOrganizationCanSubmit(full));
    // Each case copies the full state and spoils one thing, so a failure points at a single
    // condition. The blank name mixes a normal space with the ideographic space U+3000, and both
    // have to count as blank.
    struct Case {
        const char *name;
        std::function<void(PublisherOrganizationSubmitState &)> change;
    };
    const Case cases[] = {
        {"submitting", [](auto &s) { s.submitting = true; }},
        {"logo uploading", [](auto &s) { s.logoUploading = true; }},
        {"proof uploading", [](auto &s) { s.proofUploading = true; }},
        {"blank name", [](auto &s) { s.name = QStringLiteral(" \u3000"); }},
        {"no category", [](auto &s) { s.categoryCode.reset(); }},
        {"no logo", [](auto &s) { s.logoUrl.reset(); }},
        {"no proof", [](auto &s) { s.proofUrl.reset(); }},
    };
    for (const Case &c : cases) {
        PublisherOrganizationSubmitState state = full;
        c.change(state);
        EXPECT_FALSE(publisherOrganizationCanSubmit(state)) << c.name;
    }
    // A proof is drawn as PNG and only ever scaled down, never cut to a square.
    const std::optional<QByteArray> wide = publisherProofPng(solidPng(Qt::white, 4000, 1000));
    ASSERT_TRUE(wide);
    // The longer side is limited to 2048: 4000 shrinks by the factor 0.512, and the same factor
    // takes 1000 to 512, so the proportions stay.
    EXPECT_EQ(QImage::fromData(*wide).size(), QSize(2048, 512));
    // Already within the limit, so the size is unchanged and the picture is not enlarged.
    EXPECT_EQ(QImage::fromData(*publisherProofPng(solidPng(Qt::white, 640, 400))).size(), QSize(640, 400));
    EXPECT_FALSE(publisherProofPng(QByteArray("not a picture")));
}

// The writer's organization as the server holds it, with the history; what the server sends is
// applied field by field, the organization's before the draft's; a malformed answer applies nothing.
TEST_F(CallPublishTest, TheOrganizationPageAppliesWhatTheServerHolds) {
    {
        PublisherOrganizationPage &page = open<PublisherOrganizationPage>(QStringLiteral("/calls/publisher-organization"));
        EXPECT_TRUE(shown<CommunityStatePanel>(QStringLiteral("publisherOrganizationSignedOut")));
        EXPECT_FALSE(shown(QStringLiteral("publisherOrganizationName")));
        // Signed out, the page does not even ask the server, so the prompt is not the result of a
        // refused request.
        EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/social/call/publisher/organization")), 0);
        (void)page;
        ASSERT_TRUE(closePage());
    }
    signIn();
    PublisherOrganizationPage &page = openOrganization();
    EXPECT_EQ(text(QStringLiteral("publisherOrganizationStatusLabel")), QStringLiteral("Under review"));
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("publisherOrganizationName"))->text(), QStringLiteral("雾港文化工作室"));
    EXPECT_EQ(shown<QComboBox>(QStringLiteral("publisherOrganizationCategory"))->currentText(), QStringLiteral("文化工作室"));
    EXPECT_EQ(page.categoryCode(), QStringLiteral("studio"));
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("publisherOrganizationContactEmail"))->text(), QStringLiteral("writer@example.org"));
    EXPECT_TRUE(shown<QPushButton>(QStringLiteral("publisherOrganizationSubmit"))->isEnabled());
    EXPECT_FALSE(shown(QStringLiteral("publisherOrganizationSubmitHint")));
    // Pairs each text field with its longest allowed length in characters.
    const std::pair<const char *, qsizetype> caps[] = {{"publisherOrganizationName", 80},         {"publisherOrganizationRoleTitle", 40},
                                                       {"publisherOrganizationContactName", 40},  {"publisherOrganizationContactPhone", 40},
                                                       {"publisherOrganizationContactEmail", 120}};
    for (const auto &[name, cap] : caps) {
        // The limiter is a child object of the field it guards, so it is looked up from the field
        // and not from the page.
        auto *limiter = shown(QLatin1String(name))->findChild<SharedInputLimiter *>();
        ASSERT_TRUE(limiter) << name;
        EXPECT_EQ(limiter->maxCharacters(), cap) << name;
        EXPECT_FALSE(shown(QLatin1String(name))->accessibleName().isEmpty()) << name;
    }
    auto *thumbnail = page.findChild<PublisherOrganizationImageField *>(QStringLiteral("publisherOrganizationLogo"));
    // The thumbnail arrives after the page's own load has ended, because the image is fetched
    // separately from its address.
    EXPECT_TRUE(waitUntil([&] { return thumbnail->thumbnailState() == QLatin1String("image"); }));
    EXPECT_TRUE(shown(QStringLiteral("publisherOrganizationRequest-1")));
    QStringList details;
    // Labels in the history share one object name, so the texts are collected from all of them and
    // the expected one is looked for in the list.
    for (QLabel *label : page.findChildren<QLabel *>(QStringLiteral("publisherOrganizationRequestDetail"))) details << label->text();
    EXPECT_TRUE(details.contains(QStringLiteral("营业执照照片不清晰，请重新上传。")));
    ASSERT_TRUE(closePage());

    // Describes one stored record and what the page has to make of it. A false loads marks an
    // answer that is refused as a whole, so the remaining columns then describe an untouched form.
    struct Case {
        const char *name;
        Json organization;
        Json draft;
        QList<Json> requests;
        bool loads;
        QString shownName;
        QString status;
        bool categoryChosen;
    };
    const Json draft{{"name", "Draft name"}, {"categoryCode", "publisher"}};
    // A name that is present but empty still beats the draft's "Draft name". An unknown category
    // selects nothing, and a missing status reads as not verified. In the last row the numeric
    // name spoils the whole answer, so even its valid "pending" status is not shown.
    const Case cases[] = {
        {"empty name wins over the draft", Json{{"status", "rejected"}, {"name", ""}, {"categoryCode", "studio"}}, draft, {}, true,
         QString(), QStringLiteral("Not approved"), true},
        {"unknown stored category", Json{{"status", "pending"}, {"name", "A"}, {"categoryCode", "mystery"}}, nullptr, {}, true,
         QStringLiteral("A"), QStringLiteral("Under review"), false},
        {"missing status, unknown in history", Json{{"name", "B"}}, nullptr,
         {Json{{"id", "r"}, {"status", "escalated"}, {"createdAt", "2026-01-02"}}}, true, QStringLiteral("B"),
         QStringLiteral("Not verified"), false},
        {"draft only", nullptr, draft, {}, true, QStringLiteral("Draft name"), QStringLiteral("Not verified"), true},
        {"name as a number", Json{{"status", "pending"}, {"name", 5}}, nullptr, {}, false, QString(), QStringLiteral("Not verified"),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A reference into the fake's own store: the assignments change what the next load
        // returns, so they have to come before the page opens.
        FakePublisherOrganization &record = backEnd.calls().organizations[QStringLiteral("u-1001")];
        record.organization = c.organization;
        record.draft = c.draft;
        record.requests = c.requests;
        PublisherOrganizationPage &next = openOrganization();
        EXPECT_EQ(shown<QLineEdit>(QStringLiteral("publisherOrganizationName"))->text(), c.shownName);
        EXPECT_EQ(text(QStringLiteral("publisherOrganizationStatusLabel")), c.status);
        EXPECT_EQ(next.categoryCode().has_value(), c.categoryChosen);
        EXPECT_EQ(shown<QComboBox>(QStringLiteral("publisherOrganizationCategory"))->currentIndex() >= 0, c.categoryChosen);
        // None of these records carries a logo or a proof address, so submitting stays off in
        // every case and the hint has to be there, whatever the name and category are.
        EXPECT_FALSE(shown<QPushButton>(QStringLiteral("publisherOrganizationSubmit"))->isEnabled());
        EXPECT_TRUE(shown(QStringLiteral("publisherOrganizationSubmitHint")));
        EXPECT_EQ(snacks().contains(QStringLiteral("Couldn't load your organization details. Try again later.")), !c.loads);
        // The notice belongs to a form filled from a draft: the load succeeded and the server
        // holds no organization.
        EXPECT_EQ(shown(QStringLiteral("publisherOrganizationDraftNotice")) != nullptr, c.loads && c.organization.is_null());
        if (!c.requests.isEmpty()) {
            EXPECT_EQ(text(QStringLiteral("publisherOrganizationRequestStatus")), QStringLiteral("Unknown status"));
        }
        ASSERT_TRUE(closePage());
    }

    // One of the three failing applies none of them.
    backEnd.calls().seedDemo(backEnd.accounts());
    // Just the history is refused here. The name and the category list must stay empty all the
    // same, because the page applies the answers together and not as they come in.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/call/publisher/organization/requests"),
                   {FakeBackEnd::error(403, QStringLiteral("forbidden"))});
    openOrganization();
    EXPECT_TRUE(snacks().contains(QStringLiteral("Couldn't load your organization details. Try again later.")));
    EXPECT_TRUE(shown<QLineEdit>(QStringLiteral("publisherOrganizationName"))->text().isEmpty());
    EXPECT_FALSE(shown(QStringLiteral("publisherOrganizationHistory")));
    EXPECT_EQ(shown<QComboBox>(QStringLiteral("publisherOrganizationCategory"))->count(), 0);
}

// The logo goes through the square crop and the avatar upload; the proof goes whole, as PNG,
// straight to the storage, with no local copy and no entry in the avatar gallery. A full
// storage shows the quota dialog and a picture that does not decode uploads nothing; either
// way the earlier address stays.
TEST_F(CallPublishTest, PicturesUploadTheirOwnWayAndFailuresKeepTheEarlierOnes) {
    signIn();
    // Without a stored organization both picture addresses start out empty, so the waits below are
    // met by the uploads and not by loaded values.
    backEnd.calls().organizations.remove(QStringLiteral("u-1001"));
    PublisherOrganizationPage &page = openOrganization();
    picker->nextPath = picture(QStringLiteral("x.png"), QSize(640, 400));
    shown<QPushButton>(QStringLiteral("publisherOrganizationLogo-upload"))->click();
    // The crop dialog is not part of the page, so it is looked for in the whole application.
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPushButton>(QStringLiteral("story-avatar-crop-done")) != nullptr; }));
    anywhere<QPushButton>(QStringLiteral("story-avatar-crop-done"))->click();
    ASSERT_TRUE(waitUntil([&] { return page.logoUrl().has_value(); }));
    picker->nextPath = picture(QStringLiteral("x.png"), QSize(640, 400), Qt::white);
    shown<QPushButton>(QStringLiteral("publisherOrganizationProof-upload"))->click();
    ASSERT_TRUE(waitUntil([&] { return page.proofUrl().has_value(); }));
    EXPECT_EQ(uploadedNames(), (QStringList{"org-logo-x.png", "org-proof-x.png"}));
    const QList<FakeRequest> sent = backEnd.requests(QStringLiteral("POST"), QStringLiteral("/upload/file"));
    // The 640 by 400 logo leaves the crop as a 200 by 200 square, while the proof of the same size
    // arrives uncut.
    EXPECT_EQ(QImage::fromData(sent.at(0).body).size(), QSize(200, 200));
    EXPECT_EQ(QImage::fromData(sent.at(1).body).size(), QSize(640, 400));
    // The manifest is the avatar gallery's stored list. Finding the logo in it shows that the list
    // is really being written, which gives the missing proof on the next line its meaning.
    const QString manifest = avatarPreferences->getString(CharacterAvatarRepository::manifestKey).value_or(QString());
    EXPECT_TRUE(manifest.contains(QStringLiteral("org-logo-x.png")));
    EXPECT_FALSE(manifest.contains(QStringLiteral("org-proof"))) << manifest.toStdString();
    const std::optional<QString> proof = page.proofUrl();

    // Not a picture: nothing is sent.
    const QString junk = root.file(QStringLiteral("junk.png"));
    // The ending says PNG but the bytes do not decode, so the attempt must fail before a request
    // is made. The count of two uploads below confirms it.
    writeFile(junk, QByteArray("not a picture at all"));
    picker->nextPath = junk;
    shown<QPushButton>(QStringLiteral("publisherOrganizationProof-upload"))->click();
    ASSERT_TRUE(waitUntil([&] { return snacks().contains(QStringLiteral("Couldn't upload the image. Try again.")); }));
    EXPECT_EQ(uploadedNames().size(), 2);

    // Beyond the picker's 20 MiB: nothing is read, nothing sent.
    const QString huge = root.file(QStringLiteral("huge.png"));
    // 21 * 1024 * 1024 is 22,020,096 bytes, just over the limit of 20,971,520.
    writeFile(huge, QByteArray(21 * 1024 * 1024, 'x'));
    picker->nextPath = huge;
    const int picked = picker->picks;
    shown<QPushButton>(QStringLiteral("publisherOrganizationProof-upload"))->click();
    // This test waits for no message here, so the picker's own counter is what shows that the
    // choice has been made.
    ASSERT_TRUE(waitUntil([&] { return picker->picks == picked + 1; }));
    // Something that must not happen cannot be waited for. The short pause gives a wrong upload
    // time to show up before the count is checked.
    QTest::qWait(100);
    EXPECT_EQ(uploadedNames().size(), 2);
    EXPECT_EQ(page.proofUrl(), proof);

    // From here on the fake refuses uploads for lack of space. The picture itself is small and
    // valid, so the quota is the one reason left for the failure.
    backEnd.accounts().uploadStorageFull = true;
    picker->nextPath = picture(QStringLiteral("y.png"), QSize(300, 300));
    shown<QPushButton>(QStringLiteral("publisherOrganizationProof-upload"))->click();
    ASSERT_TRUE(waitUntil([&] { return anywhere(QStringLiteral("storage-quota-dialog")) != nullptr; }));
    EXPECT_EQ(page.proofUrl(), proof);
    anywhere<QPushButton>(QStringLiteral("storage-quota-cancel"))->click();

    // Submitting sends what the form holds, then loads again.
    shown<QLineEdit>(QStringLiteral("publisherOrganizationName"))->setText(QStringLiteral("  Harbour Press "));
    shown<QComboBox>(QStringLiteral("publisherOrganizationCategory"))->setCurrentIndex(0);
    // The refused upload may still be winding up after its dialog closes, and submitting is not
    // possible while an upload is under way.
    ASSERT_TRUE(waitUntil([&] { return page.canSubmit(); }));
    const qsizetype loads = count(QStringLiteral("GET"), QStringLiteral("/social/call/publisher/organization"));
    shown<QPushButton>(QStringLiteral("publisherOrganizationSubmit"))->click();
    ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("GET"), QStringLiteral("/social/call/publisher/organization")) > loads; }));
    const Json body = *backEnd.last(QStringLiteral("POST"), QStringLiteral("/social/call/publisher/organization/submit")).json;
    EXPECT_EQ(body["name"], "Harbour Press");
    EXPECT_EQ(body["categoryCode"], "publisher");
    EXPECT_EQ(body["proofUrl"], json::toStd(*proof));
    // An empty contact field is sent as an empty string, unlike the draft of a call, where a blank
    // member is left out.
    EXPECT_EQ(body["contactPhone"], "");
    EXPECT_TRUE(snacks().contains(QStringLiteral("Submitted for review")));
    // The count above rises when the server receives the reload, which is earlier than the page
    // applying the answer. The status label is reliable after this wait.
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    EXPECT_EQ(text(QStringLiteral("publisherOrganizationStatusLabel")), QStringLiteral("Under review"));
}

// A verified organization asks before a new review; cancelling sends nothing.
TEST_F(CallPublishTest, ResubmittingAVerifiedOrganizationAsksFirst) {
    signIn(QStringLiteral("u-1002"));
    PublisherOrganizationPage &page = openOrganization();
    EXPECT_EQ(text(QStringLiteral("publisherOrganizationVerifiedHint")), QStringLiteral("Your calls for works show a verified badge."));
    shown<QPushButton>(QStringLiteral("publisherOrganizationSubmit"))->click();
    ASSERT_TRUE(waitUntil([&] { return anywhere(QStringLiteral("publisherOrganizationRereview-cancel")) != nullptr; }));
    anywhere<QPushButton>(QStringLiteral("publisherOrganizationRereview-cancel"))->click();
    // The dialog has to be gone before the second attempt, or the next wait could find buttons of
    // the old one.
    ASSERT_TRUE(waitUntil([&] { return anywhere(QStringLiteral("publisherOrganizationRereview-cancel")) == nullptr; }));
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/social/call/publisher/organization/submit")), 0);
    // Cancelling also has to end the submitting state, otherwise the second click below would do
    // nothing.
    EXPECT_FALSE(page.isSubmitting());
    shown<QPushButton>(QStringLiteral("publisherOrganizationSubmit"))->click();
    ASSERT_TRUE(waitUntil([&] { return anywhere(QStringLiteral("publisherOrganizationRereview-accept")) != nullptr; }));
    anywhere<QPushButton>(QStringLiteral("publisherOrganizationRereview-accept"))->click();
    ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("POST"), QStringLiteral("/social/call/publisher/organization/submit")) == 1; }));
    // After the request come the server's answer and a fresh load. Reading the label before both
    // have ended could still show the verified state.
    ASSERT_TRUE(waitUntil([&] { return !page.isSubmitting() && !page.isLoading(); }));
    EXPECT_EQ(text(QStringLiteral("publisherOrganizationStatusLabel")), QStringLiteral("Under review"));
}

// A switch from one account to another while the first one's load and upload are held: when
// they end, nothing of the first account is on the second one's form.
TEST_F(CallPublishTest, AnotherAccountNeverSeesTheFirstOnesOrganization) {
    signIn(QStringLiteral("u-1001"));
    // Held before the page opens, so the first account's load is certain to be unfinished when the
    // accounts change.
    hold(QStringLiteral("/social/call/publisher/organization"));
    PublisherOrganizationPage &page = open<PublisherOrganizationPage>(QStringLiteral("/calls/publisher-organization"));
    // The held count marks the stages: at least one for the first load, two with the upload, three
    // once the second account's load is waiting as well. The switch therefore happens with both of
    // the first account's operations open.
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() >= 1; }));
    picker->nextPath = picture(QStringLiteral("a.png"), QSize(300, 200));
    hold(QStringLiteral("/upload/file"));
    shown<QPushButton>(QStringLiteral("publisherOrganizationProof-upload"))->click();
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() >= 2; }));
    signIn(QStringLiteral("u-1002"));
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() >= 3; }));
    release(QStringLiteral("/upload/file"));
    release(QStringLiteral("/social/call/publisher/organization"));
    // The second account has a stored logo, so a logo address together with the end of loading
    // shows that its own data has been applied.
    ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("POST"), QStringLiteral("/upload/file")) == 1 && !page.isLoading() &&
                                       page.logoUrl().has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 0; }));
    // No held answers means that the server has let them go, not that the page has handled them.
    // The pause lets a late result of the first account do its damage before the checks.
    QTest::qWait(100);
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("publisherOrganizationName"))->text(), QStringLiteral("青山出版社"));
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("publisherOrganizationContactPhone"))->text(), QStringLiteral("13800000002"));
    // The address contains the account's id, which tells the second account's stored proof from
    // the one the first account was uploading.
    EXPECT_TRUE(page.proofUrl() && page.proofUrl()->contains(QStringLiteral("u-1002"))) << page.proofUrl().value_or("-").toStdString();
    // An upload dropped by the switch must not be reported to the second account as its own
    // failure.
    EXPECT_FALSE(snacks().contains(QStringLiteral("Couldn't upload the image. Try again.")));

    // Signed out, the hint; the next account starts from an empty form.
    session->signOut();
    EXPECT_TRUE(shown<CommunityStatePanel>(QStringLiteral("publisherOrganizationSignedOut")));
    // With nothing stored for this account, any text found in the form afterwards could only have
    // been left over from the one before.
    backEnd.calls().organizations.remove(QStringLiteral("u-1001"));
    signIn(QStringLiteral("u-1001"));
    // The field is looked up as part of the wait, because it is not visible while the signed-out
    // prompt stands in its place.
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading() && shown(QStringLiteral("publisherOrganizationName")); }));
    EXPECT_TRUE(shown<QLineEdit>(QStringLiteral("publisherOrganizationName"))->text().isEmpty());
    EXPECT_FALSE(page.proofUrl());
}

} // namespace

namespace {

// The fixed calls paths open their own pages, never a call of that id; the query's call id
// edits that call; the organization entry of the account-security page opens its page.
TEST_F(CallPublishTest, RoutesOpenTheFormsWithTheirArguments) {
    signIn();
    CallPublishPage &creating = openPublish();
    EXPECT_FALSE(creating.isEditing());
    EXPECT_EQ(shown<QPushButton>(QStringLiteral("callPublishSubmit"))->text(), QStringLiteral("Publish"));
    // The query's id alone turns the form into an edit. The single request below shows that the id
    // was taken from the query and passed on to the load.
    CallPublishPage &editing = openPublish(QStringLiteral("/calls/publish?callId=42"));
    EXPECT_TRUE(editing.isEditing());
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/social/call/42")), 1);
    EXPECT_EQ(pageOf<CallDetailPage>(), nullptr);
    open<PublisherOrganizationPage>(QStringLiteral("/calls/publisher-organization"));
    EXPECT_EQ(pageOf<CallDetailPage>(), nullptr);

    CallForWorksAppModule calls;
    // The module is built here on its own and given the running application's services, so its
    // entry can be examined without opening the account-security page.
    const QList<AccountSecurityContributionItem> entries = calls.buildAccountSecurityContributions(runtime->services());
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.at(0).icon, QStringLiteral("apartment"));
    EXPECT_EQ(entries.at(0).order, 0);
    // Pushes the name the entry itself carries, which shows that the route it points to is really
    // registered.
    navigator->router()->pushNamed(entries.at(0).routeName);
    EXPECT_TRUE(waitUntil([&] { return pageOf<PublisherOrganizationPage>() != nullptr; }));
}

} // namespace

namespace {

// The deadline's calendar: its range around now, a pick as local midnight, and, closed, the
// keyboard back on the field so typing goes on where it was.
TEST_F(CallPublishTest, TheDeadlineCalendarPicksADayAndGivesTheKeyboardBack) {
    signIn();
    CallPublishPage &page = openPublish();
    auto *field = shown<QPushButton>(QStringLiteral("callPublishDeadlineField"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->accessibleName(), QStringLiteral("Deadline"));
    EXPECT_EQ(shown<QToolButton>(QStringLiteral("callPublishDeadlineClear"))->accessibleName(), QStringLiteral("Deadline"));
    // Qt reports a focus widget for the active window alone, so without this the focus checks
    // below would find none.
    navigator->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(navigator.get()));
    // A click made from code does not move the focus as a mouse click may, so the field is focused
    // first. It is the place the keyboard has to return to.
    field->setFocus();
    field->click();
    ASSERT_TRUE(waitUntil([&] { return anywhere<QCalendarWidget>(QStringLiteral("callPublishDeadlineCalendar")) != nullptr; }));
    auto *calendar = anywhere<QCalendarWidget>(QStringLiteral("callPublishDeadlineCalendar"));
    // The keyboard lands on a widget inside the calendar and not on the calendar itself, hence the
    // question about its ancestors.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() && calendar->isAncestorOf(QApplication::focusWidget()); }));
    const QDateTime now = QDateTime::currentDateTime();
    // The range runs from one day back, 86,400 seconds, to 315,360,000 seconds ahead, which is
    // 3,650 days of 86,400 seconds.
    EXPECT_EQ(calendar->minimumDate(), now.addSecs(-86'400).date());
    EXPECT_EQ(calendar->maximumDate(), now.addSecs(315'360'000).date());
    EXPECT_EQ(calendar->selectedDate(), now.date());
    // Escape closes the calendar without a choice, so the deadline has to stay unset.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return anywhere<QCalendarWidget>(QStringLiteral("callPublishDeadlineCalendar")) == nullptr; }));
    EXPECT_FALSE(page.deadlineField()->deadline());
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; }));
    // Tab from the field goes on to the submit button, as the form's order says.
    QTest::keyClick(field, Qt::Key_Tab);
    // The first Tab stops at a widget between the field and the button, so the second is sent to
    // whatever holds the focus by then.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), shown(QStringLiteral("callPublishSubmit")));

    // The calendar may disappear slightly before the field has finished its pick, so the field's
    // own state is awaited before it is opened again.
    ASSERT_TRUE(waitUntil([&] { return !page.deadlineField()->isPicking(); }));
    field->setFocus();
    field->click();
    ASSERT_TRUE(waitUntil([&] { return anywhere<QCalendarWidget>(QStringLiteral("callPublishDeadlineCalendar")) != nullptr; }));
    const QDate day = now.date().addDays(20);
    // Sends the calendar's signal directly, which spares the test from finding the cell of that
    // day. Twenty days ahead lies well within the range checked above.
    emit anywhere<QCalendarWidget>(QStringLiteral("callPublishDeadlineCalendar"))->clicked(day);
    ASSERT_TRUE(waitUntil([&] { return page.deadlineField()->deadline().has_value(); }));
    EXPECT_EQ(*page.deadlineField()->deadline(), QDateTime(day, QTime(0, 0)));
    EXPECT_EQ(field->text(), callDateText(QDateTime(day, QTime(0, 0))));
    // The clear button changes its spoken name with the state: it names the field while there is
    // nothing to clear, and the action once a deadline is set.
    EXPECT_EQ(shown<QToolButton>(QStringLiteral("callPublishDeadlineClear"))->accessibleName(), QStringLiteral("Clear deadline"));
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; }));
}

} // namespace

namespace {

// Whatever the machine's zone, the deadline field shows the stored value's own calendar day,
// and a picked day goes out as that day's local midnight without a zone.
TEST(CallDatesTest, TheDeadlineFieldShowsTheStoredDayAndSendsAPickWithoutZone) {
    // The field works without a page, a session or a server; a clock is all it is given.
    CallPublishDeadlineField field(AppClock::system());
    field.setLabel(QStringLiteral("Deadline"));
    auto *value = field.findChild<QPushButton *>(QStringLiteral("callPublishDeadlineField"));
    ASSERT_TRUE(value);
    // Midnight on 5 March at eight hours ahead of UTC is 16:00 on 4 March in UTC. Converting to
    // the machine's zone before formatting would show the 4th on machines in UTC or west of it.
    const QDateTime shanghaiMidnight(QDate(2026, 3, 5), QTime(0, 0), Qt::OffsetFromUTC, 8 * 3600);
    field.setDeadline(shanghaiMidnight);
    EXPECT_EQ(value->text(), QStringLiteral("2026-03-05"));
    // The opposite case: 23:30 UTC on 4 March is already 07:30 on 5 March eight hours further
    // east, so a conversion there would show the 5th.
    field.setDeadline(QDateTime(QDate(2026, 3, 4), QTime(23, 30), Qt::UTC));
    EXPECT_EQ(value->text(), QStringLiteral("2026-03-04"));
    // Without a deadline the button falls back to its label as the text.
    field.setDeadline(std::nullopt);
    EXPECT_EQ(value->text(), QStringLiteral("Deadline"));
    CallPublishForm form;
    form.title = QStringLiteral("T");
    form.summary = QStringLiteral("S");
    // A local time, as a pick in the calendar yields it. The draft writes the day and time as they
    // stand, so the result is the same in every zone.
    form.deadline = QDateTime(QDate(2026, 3, 5), QTime(0, 0));
    EXPECT_EQ(callDraftFromForm(form).toJson()["deadline"], "2026-03-05T00:00:00.000");
}

} // namespace
