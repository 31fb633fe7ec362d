/*
 * Drives the feedback list, the composer sheet and the reward claim by clicking and typing in real
 * widgets, then reads the outcome from those widgets, the recorded toasts and the fake back end's
 * request log. Requests go over loopback HTTP and are answered asynchronously, so the tests poll
 * with waitUntil before they check a result. The fixture shares one session between the registry
 * and both services, which lets a test turn the writer into a guest with one call. Scripted
 * replies, held paths and queued file picks have to be in place before the click that uses them.
 * The remaining tests check which services and routes the settings module provides, and that a
 * page with a missing service ends as an error page.
 */
#include "app/navigation/app_route_page.h"
#include "data/database/app_database.h"
#include "features/settings/data/inkvale_settings_feedback_service.h"
#include "features/settings/data/settings_feedback_service.h"
#include "features/settings/presentation/settings_feedback_center_section.h"
#include "features/settings/presentation/settings_feedback_reward_section.h"
#include "features/storage_remote/data/inkvale_upload_repository.h"
#include "accessible_controls.h"
#include "settings_about_fixture.h"
#include "shared/domain/form_input_rules.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_input_limiter.h"

#include <QBuffer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

using namespace inkvale;
using namespace inkvale::test;

namespace {

using Reply = LoopbackHttpServer::Reply;

// Encodes a plain one-colour picture in memory, so tests get bytes that really decode without
// needing files on disk. The buffer writes straight into bytes and has to be open for writing
// before save() is called.
QByteArray pngOf(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 60));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds the path from the name, and the bytes depend on the size alone. Two shots with the same
// name and width are therefore equal in name, path and contents, which is how a test picks the
// same file twice.
PickedFile shot(const QString &name, int width = 40) {
    return {name, QStringLiteral("/pictures/") + name, pngOf(width, 20)};
}

// The feedback pages over the fake back end's feedback desk and storage, with the demo writer
// signed in unless a test signs out.
class SettingsFeedbackPagesTest : public SettingsAboutHost {
protected:
    // The base set-up has to run first, because the lines below use the back end and the registry.
    // The page services are registered here, before a test opens its page.
    void SetUp() override {
        SettingsAboutHost::SetUp();
        backEnd.accounts().seedDemo();
        // The id matches the author id the tests put on their tickets, so those tickets count as
        // the signed-in writer's own.
        session->signIn(backEnd.accounts().issueTokens(QStringLiteral("u-1001")).jwt);
        registry->registerSingleton<UserSessionController>(session);
        // The service gets the same session object that was registered above, so a later signOut()
        // on the fixture's session reaches the pages and the service alike.
        registry->registerSingleton<SettingsFeedbackService>(
            std::make_shared<InkvaleSettingsFeedbackService>(fakeBackEndConfig(backEnd), session, clock));
        registry->registerSingleton<RemoteStorageRepository>(std::make_shared<InkvaleUploadRepository>(fakeBackEndConfig(backEnd), session));
    }

    // The composer sheet opened from the page's add button.
    FeedbackComposerCard *openComposer() {
        // Runs the events already waiting before the click. The sheet then appears some time
        // later, so it is polled for; on a timeout the check is recorded as failed and null is
        // returned, which a caller can stop on with ASSERT_TRUE.
        QCoreApplication::processEvents();
        aboutPage()->addFeedbackButton()->click();
        FeedbackComposerCard *composer = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (composer = host.findChild<FeedbackComposerCard *>()) != nullptr; }));
        return composer;
    }
    // Replaces the whole contents of both fields and sends nothing, so a test can call it again on
    // a form that still holds older text.
    static void fill(FeedbackComposerCard *composer, const QString &title, const QString &details) {
        composer->titleInput()->setText(title);
        composer->detailsInput()->setPlainText(details);
    }
    // Collects the notices that are not hidden inside the host. isVisibleTo ignores whether the
    // host itself is on screen, and it leaves out labels whose own parents are hidden, so
    // comparing the whole list also proves that no second notice shows.
    QStringList noticeTexts() const {
        QStringList texts;
        for (QLabel *label : host.findChildren<QLabel *>(QStringLiteral("settings-feedback-notice"))) {
            if (label->isVisibleTo(&host)) texts << label->text();
        }
        return texts;
    }
    int visibleTickets() const {
        int count = 0;
        // Adds the bool as 0 or 1, so cards that exist but sit under a hidden parent are not
        // counted.
        for (QWidget *card : host.findChildren<QWidget *>(QStringLiteral("settings-feedback-ticket"))) count += card->isVisibleTo(&host);
        return count;
    }

    // Created with the fixture object, before SetUp() runs. Tests hold on to it so they can sign
    // out before or after a page is opened.
    std::shared_ptr<FeedbackSession> session = std::make_shared<FeedbackSession>();
};

TEST_F(SettingsFeedbackPagesTest, TheCenterListsResolvedTicketsAndTheAuthorsOwn) {
    // This ticket belongs to the signed-in writer and has a status the page does not know. It is
    // the single card expected once the author's tab is chosen, where it exercises the fallback
    // label.
    backEnd.feedback().tickets << FakeFeedbackTicket{QStringLiteral("f-1"), QStringLiteral("u-1001"), QStringLiteral("Bug"),
                                                     QStringLiteral("Mine"), QStringLiteral("body"), QStringLiteral("weird")};
    open(QStringLiteral("/settings/about/feedback"));
    ASSERT_TRUE(waitUntil([&] { return visibleTickets() == 2; }));
    // The author's list waits for its tab.
    EXPECT_TRUE(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/feedback/mine")).isEmpty());
    // The resolved list is asked for without credentials even though a writer is signed in at this
    // point.
    EXPECT_FALSE(backEnd.last(QStringLiteral("GET"), QStringLiteral("/feedback/resolved")).header("Authorization"));
    auto *reply = host.findChild<QWidget *>(QStringLiteral("settings-feedback-reply"));
    ASSERT_TRUE(reply);
    auto *tabs = named<FeedbackCenterSection>(QStringLiteral("settings-feedback-center"))->tabBar();
    EXPECT_EQ(tabs->tabText(0), appText(QStringLiteral("settingsFeedbackTabAll")));
    EXPECT_EQ(tabs->tabText(1), appText(QStringLiteral("settingsFeedbackTabMine")));
    tabs->setCurrentIndex(1);
    ASSERT_TRUE(waitUntil([&] { return visibleTickets() == 1; }));
    // An unexpected status reads as open, in orange at 14 %.
    auto *status = host.findChild<QLabel *>(QStringLiteral("settings-feedback-status"));
    EXPECT_EQ(status->text(), appText(QStringLiteral("settingsFeedbackStatusOpen")));
    EXPECT_TRUE(status->styleSheet().contains(QStringLiteral("0.14")));
    // The one card on the tab covers just the fallback, so the labels for the known statuses are
    // checked by calling the mapping directly.
    EXPECT_EQ(FeedbackStatusLabel::of(QStringLiteral("resolved"), false).text, appText(QStringLiteral("settingsFeedbackStatusResolved")));
    EXPECT_EQ(FeedbackStatusLabel::of(QStringLiteral("closed"), true).text, appText(QStringLiteral("settingsFeedbackStatusClosed")));
    // Switching back shows the resolved list without asking again.
    tabs->setCurrentIndex(0);
    // The request log still holds the single request from opening the page; a reload on the tab
    // change would make it 2.
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/feedback/resolved")).size(), 1);

    // A failing list and a signed-out author get their notices.
    backEnd.feedback().tickets.clear();
    // Signing out happens before the second page is built, so the new page starts as a guest's.
    session->signOut();
    // Scripted before the push, because the page asks for the resolved list as soon as it opens.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/feedback/resolved"), {Reply::text(500, "down")});
    // Pushes a second copy of the page instead of reusing the first, which already holds its list
    // and would not ask again. The exact comparison below also requires that the covered page adds
    // no visible notice.
    router->push(QStringLiteral("/settings/about/feedback"));
    ASSERT_TRUE(waitUntil([&] { return noticeTexts() == QStringList{appText(QStringLiteral("settingsFeedbackListFailed"))}; }));
    named<FeedbackCenterSection>(QStringLiteral("settings-feedback-center"))->tabBar()->setCurrentIndex(1);
    ASSERT_TRUE(waitUntil([&] { return noticeTexts() == QStringList{appText(QStringLiteral("settingsFeedbackMineLoginRequired"))}; }));
}

TEST_F(SettingsFeedbackPagesTest, AGuestIsSentToSignInAndNothingIsChecked) {
    // The guest state is set before the page opens, and the add button is still there for a guest.
    session->signOut();
    open(QStringLiteral("/settings/about/feedback"));
    EXPECT_EQ(aboutPage()->addFeedbackButton()->accessibleName(), appText(QStringLiteral("settingsFeedbackAddAction")));
    FeedbackComposerCard *composer = openComposer();
    ASSERT_TRUE(composer);
    // Both fields would fail the form's checks. That no toast appears later shows that the sign-in
    // check comes before the validation.
    fill(composer, QStringLiteral("  "), QString());
    composer->findChild<QPushButton *>(QStringLiteral("settings-feedback-send"))->click();
    ASSERT_TRUE(waitUntil([&] { return router->currentLocation().startsWith(QLatin1String("/login")); }));
    // The login address carries where the user came from.
    EXPECT_TRUE(router->currentLocation().contains(QStringLiteral("from=")));
    EXPECT_TRUE(toasts->shown.isEmpty());
    // The sheet has to go as well, or it would stay on top of the login page. Its removal takes a
    // moment, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return host.findChild<FeedbackComposerCard *>() == nullptr; }));
    EXPECT_TRUE(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/feedback")).isEmpty());
}

TEST_F(SettingsFeedbackPagesTest, TheComposerChecksPicksAndSendsAReport) {
    open(QStringLiteral("/settings/about/feedback"));
    FeedbackComposerCard *composer = openComposer();
    ASSERT_TRUE(composer);
    // These three pointers are kept for the whole test, which relies on the composer reusing its
    // button and error labels while the form changes and after it is reset.
    auto *send = composer->findChild<QPushButton *>(QStringLiteral("settings-feedback-send"));
    auto *titleError = composer->findChild<QLabel *>(QStringLiteral("settings-feedback-title-error"));
    auto *detailsError = composer->findChild<QLabel *>(QStringLiteral("settings-feedback-details-error"));

    // A title of spaces: its error, the details' cleared, the toast.
    fill(composer, QStringLiteral("   "), QStringLiteral("It froze."));
    send->click();
    EXPECT_TRUE(titleError->isVisibleTo(composer));
    EXPECT_EQ(titleError->text(), appText(QStringLiteral("settingsReportIssueTitleInvalid")));
    EXPECT_FALSE(detailsError->isVisibleTo(composer));
    // The toast list is not cleared in this test, so the later sizes add up: 1 here, 2 after the
    // empty details, 3 after a pick that yields no file, and 4 once the report is sent.
    EXPECT_EQ(toasts->shown, QStringList{appText(QStringLiteral("settingsReportIssueValidationTitle"))});
    // Turns the case round: the title is now valid and the details are empty, so the error has to
    // move to the other field.
    composer->titleInput()->setText(QStringLiteral("Froze"));
    composer->detailsInput()->setPlainText(QString());
    send->click();
    EXPECT_EQ(detailsError->text(), appText(QStringLiteral("settingsReportIssueDetailsInvalid")));

    // The fields count characters as a reader does: 4,000 emoji families fit, no more.
    const QString family = QStringLiteral("👨‍👩‍👧‍👦");
    // One family is four surrogate pairs and three joiners, 11 QChar units, so 4,001 of them make
    // 44,011 units. A limit counted in QChar would stop within the 364th family; a limit counted
    // in graphemes drops exactly the last one.
    QString many;
    for (int i = 0; i < 4001; ++i) many += family;
    composer->detailsInput()->setPlainText(many);
    EXPECT_EQ(TextRules::graphemeCount(composer->detailsInput()->toPlainText()), 4000);
    EXPECT_TRUE(FormInputRules::isFeedbackDetails(composer->detailsInput()->toPlainText()));

    // Five picked: three kept; a repeat and files without contents add nothing.
    picker->picks = {FilePickResult{{shot(QStringLiteral("a.png")), shot(QStringLiteral("b.png")), shot(QStringLiteral("c.png")),
                                     shot(QStringLiteral("d.png")), shot(QStringLiteral("e.png"))}},
                     FilePickResult{{{QStringLiteral("empty.png"), QStringLiteral("/p/empty.png"), QByteArray()},
                                     {QStringLiteral("none.png"), QStringLiteral("/p/none.png"), std::nullopt}}}};
    auto *add = composer->findChild<QPushButton *>(QStringLiteral("settings-feedback-add-screenshot"));
    // The queue in picker->picks is used up one result per click: this click takes the five files,
    // and the result with the two files without contents stays behind for a later click.
    add->click();
    ASSERT_TRUE(waitUntil([&] { return composer->screenshots().size() == 3; }));
    // Five were offered, but the list stops at three and the label shows both the count and the
    // limit.
    EXPECT_EQ(composer->findChild<QLabel *>(QStringLiteral("settings-feedback-screenshot-count"))->text(), QStringLiteral("3/3 screenshots"));
    // Removes a.png and leaves b.png and c.png, the two names the sent report is checked for
    // further down. It also frees a place, so the next pick is refused for being a repeat and not
    // for lack of room.
    composer->findChildren<QPushButton *>(QStringLiteral("settings-feedback-screenshot-remove")).first()->click();
    EXPECT_EQ(composer->screenshots().size(), 2);
    // Put in front of the result still waiting in the queue, so the next click gets the repeated
    // b.png and the one after it gets the files without contents.
    picker->picks.prepend(FilePickResult{{shot(QStringLiteral("b.png"))}});
    add->click();
    // A refused repeat leaves nothing to wait for, so the test gives the pick a fixed moment and
    // then checks that the count has not moved.
    QTest::qWait(20);
    EXPECT_EQ(composer->screenshots().size(), 2);
    add->click();
    ASSERT_TRUE(waitUntil([&] { return toasts->shown.size() == 3; }));
    // A pick whose files have no contents is treated like a cancelled one: a toast is shown and
    // the two screenshots stay.
    EXPECT_EQ(toasts->shown.last(), appText(QStringLiteral("settingsReportIssuePickCancelled")));

    // A body that the long screenshot names make too long: only the details error.
    const QList<PickedFile> kept = composer->screenshots();
    // 3,990 characters stay under the field's limit of 4,000, so the details pass on their own.
    // The assembled text also carries the title and the screenshot names, one of them 1,004
    // characters long, and that sum is what goes over.
    composer->detailsInput()->setPlainText(QString(3990, QLatin1Char('w')));
    composer->titleInput()->setText(QString(200, QLatin1Char('t')));
    picker->picks = {FilePickResult{{shot(QString(1000, QLatin1Char('n')) + QStringLiteral(".png"))}}};
    add->click();
    // The send has to wait until the long name is attached, because without it the text might
    // still fit.
    ASSERT_TRUE(waitUntil([&] { return composer->screenshots().size() == 3; }));
    send->click();
    EXPECT_EQ(detailsError->text(), appText(QStringLiteral("settingsReportIssueContentTooLong")));
    EXPECT_FALSE(titleError->isVisibleTo(composer));
    // Unlike the empty-field errors above, this one adds no toast, so the count stays at 3.
    EXPECT_EQ(toasts->shown.size(), 3);
    // Takes out the long-named file, which was attached last, so that b.png and c.png remain for
    // the report.
    composer->findChildren<QPushButton *>(QStringLiteral("settings-feedback-screenshot-remove")).last()->click();

    // Sent: two uploads, the report, the success toast, and a fresh form.
    fill(composer, QStringLiteral("Froze on save"), QStringLiteral("The page stopped for a while."));
    send->click();
    ASSERT_TRUE(waitUntil([&] { return toasts->shown.size() == 4; }));
    EXPECT_EQ(toasts->shown.last(), appText(QStringLiteral("settingsReportIssueBackendSuccessTitle")));
    // One upload for each attached screenshot; the report then refers to both in its attachments.
    EXPECT_EQ(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/upload/file")).size(), 2);
    const FakeRequest report = backEnd.last(QStringLiteral("POST"), QStringLiteral("/feedback"));
    EXPECT_EQ(report.json->at("tag"), "Bug");
    EXPECT_EQ(report.json->at("attachments").size(), 2u);
    const QStringList lines = report.text("content")->split(QLatin1Char('\n'));
    // The report is sent as plain text with a fixed layout, and the checks below go by line
    // number. Adding or moving a line in that text shifts the indexes here.
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[0], QStringLiteral("Title: Froze on save"));
    EXPECT_EQ(lines[6], QStringLiteral("b.png, c.png"));
    EXPECT_EQ(lines[9], appText(QStringLiteral("settingsReportIssueDeviceLabel")) + QStringLiteral(": Linux / Linux Device"));
    EXPECT_EQ(lines[10], appText(QStringLiteral("settingsReportIssueSignedInAccountLabel")) + QStringLiteral(": writer@example.org"));
    // After a successful send the sheet stays open with an emptied form, which is why the composer
    // pointer may still be used here.
    EXPECT_TRUE(composer->titleInput()->text().isEmpty());
    EXPECT_TRUE(composer->screenshots().isEmpty());
    EXPECT_FALSE(composer->isSubmitting());

    // With the author's tab shown, closing the sheet lists the new report at once.
    AppSheetFrame::topmostIn(&host)->reject();
    // Waits until the first composer is really gone; otherwise openComposer() below could find the
    // old one and return it.
    ASSERT_TRUE(waitUntil([&] { return host.findChild<FeedbackComposerCard *>() == nullptr; }));
    auto *center = named<FeedbackCenterSection>(QStringLiteral("settings-feedback-center"));
    center->tabBar()->setCurrentIndex(1);
    ASSERT_TRUE(waitUntil([&] { return visibleTickets() == 1; }));
    openComposer();
    // Choosing the tab has already loaded the author's list once. Clearing the log leaves the
    // request caused by closing the sheet as the one that counts. This second composer sent
    // nothing, so the reload follows from the closing itself.
    backEnd.clearLog();
    AppSheetFrame::topmostIn(&host)->reject();
    EXPECT_TRUE(waitUntil([&] { return backEnd.requests(QStringLiteral("GET"), QStringLiteral("/feedback/mine")).size() == 1; }));
}

TEST_F(SettingsFeedbackPagesTest, AScreenshotShowsItsCentredPictureOnceDecodedAndKeepsItWhileAttached) {
    open(QStringLiteral("/settings/about/feedback"));
    FeedbackComposerCard *composer = openComposer();
    ASSERT_TRUE(composer);
    // Green edges around a red and blue middle: a centred crop of the square shows only the middle.
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::green);
    // The centred square of a 400 by 100 picture covers x from 150 to 249. Red fills its left
    // half, 150 to 199, and blue its right half, 200 to 249, so a crop that is off centre would
    // let green in.
    for (int y = 0; y < wide.height(); ++y) {
        for (int x = 150; x < 250; ++x) wide.setPixel(x, y, x < 200 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    }
    QByteArray wideBytes;
    QBuffer buffer(&wideBytes);
    buffer.open(QIODevice::WriteOnly);
    wide.save(&buffer, "PNG");
    // The broken file has bytes, so unlike an empty one it is attached and counted; it fails
    // later, when it is decoded.
    picker->picks = {FilePickResult{{{QStringLiteral("wide.png"), QStringLiteral("/pictures/wide.png"), wideBytes},
                                     {QStringLiteral("broken.png"), QStringLiteral("/pictures/broken.png"), QByteArray("not a picture")}}}};
    composer->findChild<QPushButton *>(QStringLiteral("settings-feedback-add-screenshot"))->click();
    ASSERT_TRUE(waitUntil([&] { return composer->screenshots().size() == 2; }));
    // Looks the labels up anew on each call, because the screenshot cards are rebuilt when the
    // list changes and an old pointer could be dangling.
    const auto thumbnails = [composer] {
        QList<QLabel *> shown;
        for (QLabel *label : composer->findChildren<QLabel *>(QStringLiteral("settings-feedback-screenshot-thumbnail"))) {
            if (label->isVisibleTo(composer)) shown << label;
        }
        return shown;
    };
    const auto pictureOf = [](QLabel *label) { return label->pixmap().toImage(); };
    // Attaching finishes before decoding does, so the count of 2 above is not enough. This waits
    // until the first label holds a full 84 by 84 thumbnail and the second holds some picture at
    // all.
    ASSERT_TRUE(waitUntil([&] {
        const QList<QLabel *> shown = thumbnails();
        return shown.size() == 2 && pictureOf(shown[0]).size() == QSize(84, 84) && !pictureOf(shown[1]).isNull();
    }));
    const QImage picture = pictureOf(thumbnails()[0]);
    // 100 source pixels are scaled to 84, so x = 10 comes from about 150 + 11.9 = 162, which is
    // red, and x = 73 from about 150 + 86.9 = 237, which is blue. Both lie well away from the seam
    // at 42, where scaling may mix the colours, and PNG keeps the values exact.
    EXPECT_EQ(QColor(picture.pixel(10, 42)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(picture.pixel(73, 42)), QColor(0, 0, 255));
    // The file that is no picture gets the placeholder glyph, not a thumbnail.
    EXPECT_NE(pictureOf(thumbnails()[1]).size(), QSize(84, 84));

    // Removing one rebuilds the list: the other shows its picture at once, without decoding again.
    composer->findChildren<QPushButton *>(QStringLiteral("settings-feedback-screenshot-remove")).last()->click();
    // Only the removed cards' deletion runs: no decode can finish in between.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Searches without the visibility filter. The count of 1 therefore depends on the old cards
    // having been deleted just before.
    const QList<QLabel *> rebuilt = composer->findChildren<QLabel *>(QStringLiteral("settings-feedback-screenshot-thumbnail"));
    ASSERT_EQ(rebuilt.size(), 1);
    // No ordinary event has been processed since the removal, so an equal picture here must come
    // from the one kept earlier.
    EXPECT_EQ(pictureOf(rebuilt[0]), picture);
}

TEST_F(SettingsFeedbackPagesTest, EachFailureHasItsToastAndTheFormStays) {
    open(QStringLiteral("/settings/about/feedback"));
    FeedbackComposerCard *composer = openComposer();
    ASSERT_TRUE(composer);
    auto *send = composer->findChild<QPushButton *>(QStringLiteral("settings-feedback-send"));
    // One row of the failure table: the replies scripted for the report and for the upload,
    // whether a screenshot is attached first, and the toast expected. An empty reply list means
    // that the path is not scripted.
    struct Case {
        const char *name;
        QList<Reply> feedback;
        QList<Reply> upload;
        bool withScreenshot;
        QString title;
        std::optional<QString> description;
    };
    // The padded error text in the 400 row has to arrive trimmed, while the 409 row has no text
    // and falls back to the general description. The reset is scripted twice, so a repeated
    // request would fail too. The row with a screenshot is last because the file stays attached
    // after a failure and would add an upload to any row after it.
    const std::vector<Case> cases = {
        {"401", {Reply::json(401, {{"error", "expired"}})}, {}, false, appText(QStringLiteral("settingsReportIssueNeedLoginTitle")),
         appText(QStringLiteral("settingsReportIssueNeedLoginDescription"))},
        {"403", {Reply::json(403, Json::object())}, {}, false, appText(QStringLiteral("settingsReportIssueAccountBlockedTitle")),
         appText(QStringLiteral("settingsReportIssueAccountBlockedDescription"))},
        {"400 with text", {Reply::json(400, {{"error", " Title too long "}})}, {}, false,
         appText(QStringLiteral("settingsReportIssueValidationTitle")), QStringLiteral("Title too long")},
        {"409 without text", {Reply::json(409, Json::object())}, {}, false, appText(QStringLiteral("settingsReportIssueValidationTitle")),
         appText(QStringLiteral("settingsReportIssueValidationDescription"))},
        {"500", {Reply::text(500, "down")}, {}, false, appText(QStringLiteral("settingsReportIssueSubmitFailedTitle")),
         appText(QStringLiteral("settingsReportIssueSubmitFailedDescription"))},
        {"reset", {Reply::reset(), Reply::reset()}, {}, false, appText(QStringLiteral("settingsReportIssueSubmitFailedTitle")),
         appText(QStringLiteral("settingsReportIssueSubmitFailedDescription"))},
        {"storage full", {}, {Reply::json(507, {{"error", "upload_storage_quota_exceeded"}})}, true,
         appText(QStringLiteral("storageQuotaExceededTitle")), appText(QStringLiteral("storageQuotaExceededMessage"))},
    };
    // All rows use the same open composer, so each failure also has to leave the form fit for the
    // next attempt.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        toasts->shown.clear();
        toasts->descriptions.clear();
        // Drops replies an earlier row did not use, such as a second reset, so they cannot answer
        // this row's request.
        backEnd.clearScripts();
        if (!c.feedback.isEmpty()) backEnd.script(QStringLiteral("POST"), QStringLiteral("/feedback"), c.feedback);
        if (!c.upload.isEmpty()) backEnd.script(QStringLiteral("POST"), QStringLiteral("/upload/file"), c.upload);
        if (c.withScreenshot && composer->screenshots().isEmpty()) {
            picker->picks = {FilePickResult{{shot(QStringLiteral("a.png"))}}};
            composer->findChild<QPushButton *>(QStringLiteral("settings-feedback-add-screenshot"))->click();
            ASSERT_TRUE(waitUntil([&] { return composer->screenshots().size() == 1; }));
        }
        fill(composer, QStringLiteral("Froze"), QStringLiteral("It froze."));
        send->click();
        // Waits for both signs, since the toast and the end of the submission need not come
        // together and the button check below needs the latter.
        ASSERT_TRUE(waitUntil([&] { return !toasts->shown.isEmpty() && !composer->isSubmitting(); }));
        // Compares the whole list, so a second toast for the same failure would be noticed.
        EXPECT_EQ(toasts->shown, QStringList{c.title});
        EXPECT_EQ(toasts->descriptions.first(), c.description);
        EXPECT_EQ(composer->titleInput()->text(), QStringLiteral("Froze"));
        EXPECT_TRUE(send->isEnabled());
    }
    // Across all seven rows no report was stored. In the storage row the upload fails first, and
    // the report must not follow without its screenshot.
    EXPECT_TRUE(backEnd.feedback().tickets.isEmpty());
}

TEST_F(SettingsFeedbackPagesTest, AnAnswerAfterThePageWentChangesNothing) {
    // Opens another page underneath, so that the feedback page can be popped and there is a
    // location to return to.
    open(QStringLiteral("/settings/about/terms"));
    router->push(QStringLiteral("/settings/about/feedback"));
    ASSERT_TRUE(waitUntil([&] { return aboutPage() && aboutPage()->addFeedbackButton(); }));
    FeedbackComposerCard *composer = openComposer();
    fill(composer, QStringLiteral("Froze"), QStringLiteral("It froze."));
    // The answer is held back at the server, which keeps the submission pending for as long as the
    // test needs.
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/feedback"), true);
    composer->findChild<QPushButton *>(QStringLiteral("settings-feedback-send"))->click();
    // Once a request is held it has reached the server, so what follows is certain to happen while
    // the answer is outstanding.
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    EXPECT_TRUE(composer->isSubmitting());
    EXPECT_FALSE(composer->findChild<QPushButton *>(QStringLiteral("settings-feedback-add-screenshot"))->isEnabled());
    // The sheet is closed first and then the page beneath it, both with the submission still
    // running.
    AppSheetFrame::topmostIn(&host)->reject();
    router->maybePop();
    ASSERT_TRUE(waitUntil([&] { return router->currentLocation() == QLatin1String("/settings/about/terms"); }));
    // Closing schedules the deletion of widgets, and this carries it out now. The answer then
    // meets objects that are gone, not merely hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/feedback"), false);
    backEnd.server().releaseAll();
    // The expected result is that nothing happens, so there is no condition to poll. The fixed
    // wait gives the late answer time to arrive, and the toast recorder outlives the page and
    // would show any message.
    QTest::qWait(200);
    EXPECT_TRUE(toasts->shown.isEmpty());
}

TEST_F(SettingsFeedbackPagesTest, TheRewardClaimFollowsTheFirstClaimTicket) {
    open(QStringLiteral("/settings/about/feedback-reward"));
    auto *section = named<SettingsFeedbackRewardSection>(QStringLiteral("settings-feedback-reward"));
    ASSERT_TRUE(section);
    // The claim state is loaded when the page opens, and it decides whether the form may be used,
    // so checks have to wait for it.
    ASSERT_TRUE(waitUntil([&] { return !section->isLoading(); }));
    EXPECT_EQ(section->claimState(), FeedbackRewardClaimState::none);
    auto *content = section->findChild<QPlainTextEdit *>(QStringLiteral("settings-feedback-reward-content"));
    auto *submit = section->findChild<QPushButton *>(QStringLiteral("settings-feedback-reward-submit"));
    EXPECT_TRUE(content->isEnabled());

    // Nine units are too short; ten pass on to the screenshot check.
    content->setPlainText(QStringLiteral("  123456789  "));
    // The text is 13 characters long with its spaces but 9 without them, so the refusal shows that
    // the spaces around it are not counted.
    submit->click();
    EXPECT_EQ(toasts->shown.last(), appText(QStringLiteral("settingsFeedbackRewardContentTooShort")));
    content->setPlainText(QStringLiteral("1234567890"));
    // Ten characters is the smallest length that passes, and the next check in line is then the
    // one for a missing screenshot.
    submit->click();
    EXPECT_EQ(toasts->shown.last(), appText(QStringLiteral("settingsFeedbackRewardScreenshotRequired")));

    // Three picked: two attached, the add chip gone until one is removed.
    picker->picks = {FilePickResult{{shot(QStringLiteral("a.png")), shot(QStringLiteral("b.png")), shot(QStringLiteral("c.png"))}}};
    // Processing events by hand does not carry out deferred deletions outside a running event
    // loop, so they are sent separately. Without this, removed chips could still be found by name.
    const auto settle = [] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // Finds the button anew each time and gives null when it is missing or hidden. The chips are
    // rebuilt after each change, so a stored pointer would not stay valid.
    const auto addChip = [&] {
        QWidget *add = section->findChild<QPushButton *>(QStringLiteral("settings-feedback-reward-add-screenshot"));
        return add && add->isVisibleTo(section) ? add : nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return addChip() != nullptr; }));
    // The lambda returns a QWidget, but it searched for a QPushButton, so the cast back is valid.
    static_cast<QPushButton *>(addChip())->click();
    ASSERT_TRUE(waitUntil([&] { return section->screenshots().size() == 2; }));
    settle();
    EXPECT_FALSE(addChip());
    // Going from two screenshots to one makes room, which must bring the add chip back; d.png then
    // fills the place.
    section->findChildren<QToolButton *>(QStringLiteral("settings-feedback-reward-chip-remove")).first()->click();
    // The chips rebuild after the removed one is gone, which can take more than one pass.
    ASSERT_TRUE(waitUntil([&] { return addChip() != nullptr; }));
    picker->picks = {FilePickResult{{shot(QStringLiteral("d.png"))}}};
    static_cast<QPushButton *>(addChip())->click();
    ASSERT_TRUE(waitUntil([&] { return section->screenshots().size() == 2; }));

    // While the upload is held the delete marks do nothing.
    settle();
    // Holding the upload rather than the report stops the submission at its first step, with both
    // chips still on the page.
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/upload/file"), true);
    content->setPlainText(QStringLiteral("A calm place to write a novel."));
    submit->click();
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    EXPECT_TRUE(section->isSubmitting());
    EXPECT_EQ(submit->text(), appText(QStringLiteral("settingsFeedbackRewardSubmitting")));
    // Lets the chips be rebuilt for the submitting state before their delete marks are examined.
    settle();
    for (QToolButton *remove : section->findChildren<QToolButton *>(QStringLiteral("settings-feedback-reward-chip-remove"))) {
        EXPECT_FALSE(remove->isEnabled());
    }
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/upload/file"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !section->isSubmitting(); }));
    EXPECT_EQ(toasts->shown.last(), appText(QStringLiteral("settingsFeedbackRewardSubmitted")));
    // A claim that was just sent counts as pending, and a pending claim locks both the text and
    // the button against a second one.
    EXPECT_EQ(section->claimState(), FeedbackRewardClaimState::pending);
    EXPECT_FALSE(content->isEnabled());
    EXPECT_FALSE(submit->isEnabled());
    const FakeFeedbackTicket claim = backEnd.feedback().tickets.last();
    EXPECT_EQ(claim.type, QStringLiteral("feedback_reward"));
    EXPECT_EQ(claim.title, appText(QStringLiteral("settingsFeedbackRewardTicketTitle")));
    // The stored text is the author's words, a blank line, a rule, and then a line with the
    // channel, platform and version. A channel that is not known is written out as unknown.
    EXPECT_EQ(claim.body, QStringLiteral("A calm place to write a novel.\n\n---\n") +
                              appText(QStringLiteral("settingsFeedbackRewardTicketMeta"),
                                      {{QStringLiteral("channel"), QStringLiteral("unknown")},
                                       {QStringLiteral("platform"), QStringLiteral("Linux")},
                                       {QStringLiteral("version"), QStringLiteral("1.0.0 (7)")}}));
    EXPECT_EQ(claim.attachments.size(), 2u);

    // The first claim in the answer decides: the newest is approved, an older one closed.
    backEnd.feedback().tickets.first().status = QStringLiteral("closed");
    // Added at the end of the fake's list, yet it is the one that decides, so the newest ticket
    // comes first in the answer. A resolved claim reads as approved.
    backEnd.feedback().tickets << FakeFeedbackTicket{QStringLiteral("f-9"), QStringLiteral("u-1001"), QStringLiteral("feedback_reward"),
                                                     QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("resolved")};
    // The change was made directly in the fake's data, which the page cannot notice, so the test
    // reloads the state itself and blocks until that is done.
    blockingWait(section->_loadClaimState());
    EXPECT_EQ(section->claimState(), FeedbackRewardClaimState::approved);
    EXPECT_EQ(section->findChild<QLabel *>(QStringLiteral("settings-feedback-reward-claim-text"))->text(),
              appText(QStringLiteral("settingsFeedbackRewardStatusApproved"), {{QStringLiteral("points"), QStringLiteral("50")}}));
    backEnd.feedback().tickets.last().status = QStringLiteral("closed");
    blockingWait(section->_loadClaimState());
    // With the newest claim closed as well, the state turns to rejected, and that opens the form
    // for another try.
    EXPECT_EQ(section->claimState(), FeedbackRewardClaimState::rejected);
    EXPECT_TRUE(section->_canSubmit());

    // A 401 while claiming: the sign-in toast with the server's text, and the state reloaded.
    content->setPlainText(QStringLiteral("Trying once more here."));
    // The successful claim emptied the screenshot list, so one new picture brings the count to 1,
    // not 3.
    picker->picks = {FilePickResult{{shot(QStringLiteral("e.png"))}}};
    settle();
    ASSERT_TRUE(waitUntil([&] { return addChip() != nullptr; }));
    static_cast<QPushButton *>(addChip())->click();
    ASSERT_TRUE(waitUntil([&] { return section->screenshots().size() == 1; }));
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/feedback"), {Reply::json(401, {{"error", "session expired"}})});
    // Clears the loads made so far, so the single request counted below is the reload that follows
    // the 401.
    backEnd.clearLog();
    submit->click();
    ASSERT_TRUE(waitUntil([&] { return !section->isSubmitting() && backEnd.requests(QStringLiteral("GET"), QStringLiteral("/feedback/mine")).size() == 1; }));
    EXPECT_EQ(toasts->shown.last(), appText(QStringLiteral("settingsFeedbackRewardSignInRequired")));
    EXPECT_EQ(toasts->descriptions.last(), QStringLiteral("session expired"));
    // A failed claim keeps its screenshot, so the author can sign in and send again without
    // picking it anew.
    EXPECT_EQ(section->screenshots().size(), 1);

    // A store that cannot be opened says so.
    launcher->externalOpens = false;
    section->findChild<QPushButton *>(QStringLiteral("settings-feedback-reward-open-store"))->click();
    ASSERT_TRUE(waitUntil([&] { return toasts->shown.last() == appText(QStringLiteral("settingsFeedbackRewardStoreUnavailable")); }));
    // The last address tried is the product's website, opened outside the app; the toast appears
    // when that fails too.
    EXPECT_EQ(launcher->calls.last(), QStringLiteral("external ") + SettingsProductLinks::websiteHome());
}

TEST_F(SettingsFeedbackPagesTest, ASignedOutAuthorSeesTheRewardButCannotClaim) {
    session->signOut();
    open(QStringLiteral("/settings/about/feedback-reward"));
    auto *section = named<SettingsFeedbackRewardSection>(QStringLiteral("settings-feedback-reward"));
    // Loading has to end for a guest as well, even though no claim request is made, which the
    // check of the log below confirms.
    ASSERT_TRUE(waitUntil([&] { return !section->isLoading(); }));
    EXPECT_EQ(section->findChild<QLabel *>(QStringLiteral("settings-feedback-reward-claim-text"))->text(),
              appText(QStringLiteral("settingsFeedbackRewardStatusNone")));
    EXPECT_FALSE(section->findChild<QPlainTextEdit *>(QStringLiteral("settings-feedback-reward-content"))->isEnabled());
    EXPECT_FALSE(section->findChild<QPushButton *>(QStringLiteral("settings-feedback-reward-submit"))->isEnabled());
    auto *store = section->findChild<QPushButton *>(QStringLiteral("settings-feedback-reward-open-store"));
    // Opening the store needs no account, so this button stays usable while the claim form is
    // locked.
    EXPECT_TRUE(store->isEnabled());
    EXPECT_EQ(store->accessibleName(), appText(QStringLiteral("settingsFeedbackRewardRateStoreAction")));
    EXPECT_TRUE(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/feedback/mine")).isEmpty());
    store->click();
    // Opening goes on after the click has returned. Waiting for the second launcher call makes
    // sure the check for no toast does not run too early.
    ASSERT_TRUE(waitUntil([&] { return launcher->calls.size() == 2; }));
    EXPECT_TRUE(toasts->shown.isEmpty());
}

TEST(SettingsModuleTest, ServicesFollowTheirDependenciesAndTheRoutesStandInOrder) {
    TempDataRoot root;
    FakeBackEnd backEnd;
    // One combination of services present beforehand, and which of the two optional services the
    // module is then expected to add.
    struct Row {
        const char *name;
        bool config;
        bool session;
        bool feedback;
        bool update;
    };
    // The update service needs just the server configuration, while the feedback service needs the
    // configuration and a session. A session alone therefore adds neither of them.
    for (const Row &row : {Row{"nothing", false, false, false, false}, Row{"a server", true, false, false, true},
                           Row{"a session", false, true, false, false}, Row{"both", true, true, true, true}}) {
        SCOPED_TRACE(row.name);
        // A fresh registry for each row, so a service registered in one row cannot satisfy a check
        // in the next.
        AppServiceRegistry registry;
        if (row.config) registry.registerSingleton<UserAuthFeatureConfig>(fakeBackEndConfig(backEnd));
        if (row.session) registry.registerSingleton<UserSessionController>(std::make_shared<FeedbackSession>());
        SettingsAppModule module;
        // Preparation runs to its end before registration begins, and both are waited for because
        // they finish asynchronously.
        blockingWait(module.prepareServices(registry));
        blockingWait(module.registerServices(registry));
        EXPECT_EQ(registry.contains<SettingsFeedbackService>(), row.feedback);
        EXPECT_EQ(registry.contains<SettingsUpdateService>(), row.update);
        // These do not depend on the row: settings and update notices are there even with no
        // server and no session.
        EXPECT_TRUE(registry.contains<AppSettingsRepository>());
        EXPECT_TRUE(registry.contains<AppUpdateNotifier>());
        // Run alone, the module opened the one database itself, with one disposer.
        EXPECT_TRUE(registry.contains<AppDatabase>());
        // The rows share one data root, so everything this row opened is closed before the next
        // row starts on the same files.
        blockingWait(registry.dispose());
    }
    // An earlier feedback service stays.
    AppServiceRegistry registry;
    // Both dependencies are present, so the module would add its own feedback service here if none
    // were registered yet.
    registry.registerSingleton<UserAuthFeatureConfig>(fakeBackEndConfig(backEnd));
    registry.registerSingleton<UserSessionController>(std::make_shared<FeedbackSession>());
    // Built without a session, which is enough because no request is made with it; just its
    // identity is compared.
    const auto earlier = std::make_shared<InkvaleSettingsFeedbackService>(fakeBackEndConfig(backEnd), nullptr);
    registry.registerSingleton<SettingsFeedbackService>(earlier);
    SettingsAppModule module;
    blockingWait(module.registerServices(registry));
    EXPECT_EQ(registry.get<SettingsFeedbackService>(), earlier);
    QStringList names;
    for (const AppRouteSpec &route : module.buildRoutes(registry)) names << route.name;
    // Compares the order as well as the names, so a route that is added, renamed or moved has to
    // be changed here too.
    EXPECT_EQ(names, QStringList({"settings", "settings-group", "ai-prompt", "settings-about-help", "settings-about-share",
                                  "settings-about-feedback-reward", "settings-about-creative-tools", "settings-about-feedback",
                                  "settings-about-contact", "settings-about-terms", "settings-about-changelog", "settings-about-us"}));
    blockingWait(registry.dispose());
}

TEST_F(SettingsFeedbackPagesTest, AnAboutPageWithoutADeviceServiceIsTheErrorPage) {
    auto bare = std::make_shared<AppServiceRegistry>();
    // The routes are built with the complete registry, but the page builder is then called with
    // the bare one. The missing service therefore shows when the page is built, not when the
    // routes are listed.
    for (const AppRouteSpec &spec : SettingsAppModule().buildRoutes(*registry)) {
        if (spec.name != QLatin1String("settings-about-help")) continue;
        bare->registerSingleton<PlatformProfile>(registry->get<PlatformProfile>());
        bare->registerSingleton<AppPackageInfo>(registry->get<AppPackageInfo>());
        bare->registerSingleton<AppToastService>(toasts);
        bare->registerSingleton<AppUrlLauncher>(launcher);
        bare->registerSingleton<AppFilePicker>(picker);
        try {
            // The builder is expected to throw, so the delete matters when it does not: the page
            // is then freed and the next line records the failure.
            delete spec.builder(nullptr, *bare, AppRouterState{});
            ADD_FAILURE() << "built without the device service";
        } catch (const StateError &error) {
            // Checks the fixed beginning of the message and prints the full text on a mismatch, so
            // the name of the missing service can be read there.
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("Service not registered: "))) << error.message().toStdString();
        }
    }
    // Replaces the fixture's registry before open(), so the same failure now happens during
    // navigation, where it has to end as an error page and not as an exception in the test.
    registry = bare;
    open(QStringLiteral("/settings/about/help"));
    EXPECT_TRUE(qobject_cast<AppRouteErrorPage *>(page()));
}

} // namespace

namespace {

// The feedback pages as an author sees them, light and night, English and Chinese (pictures
// when INKVALE_SCREENSHOT_DIR is set); every control a screen reader can name.
TEST_F(SettingsFeedbackPagesTest, ThePagesFollowTheThemeAndTheLanguageAndNameTheirControls) {
    backEnd.feedback().tickets << FakeFeedbackTicket{QStringLiteral("f-1"), QStringLiteral("u-1001"), QStringLiteral("Bug"),
                                                     QStringLiteral("Export stops"), QStringLiteral("The export stops at chapter 3."),
                                                     QStringLiteral("open"), QStringLiteral("2026-03-01T10:00:00Z")};
    // A page that stays underneath during all rounds, so the pops at the end of each round have
    // somewhere to go back to.
    open(QStringLiteral("/settings/about/terms"));
    const auto unnamed = [](QWidget *root) { return unreachableControls(root); };
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
        // Language and theme are set before the pages are pushed, so each round builds its pages
        // anew under both.
        blockingWait(LocalizationRuntime::current()->setLocale(language));
        for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
            ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith({.presetId = preset}));
            // Gives each round its own picture names, such as feedback-center-warm_paper-en. Two
            // languages, two presets and three pictures a round make 12 names without a clash.
            const QString suffix = preset + QLatin1Char('-') + language;
            router->push(QStringLiteral("/settings/about/feedback"));
            // Checks the kind of page too, because another about page lies underneath and could be
            // the one found until the new page is in place.
            ASSERT_TRUE(waitUntil([&] { return aboutPage() && aboutPage()->kind() == SettingsAboutPageKind::feedback && visibleTickets() == 2; }));
            screenshot(host, QStringLiteral("feedback-center-") + suffix);
            // Expects an empty list; if a control is missing its name, the comparison prints which
            // one, together with the round.
            EXPECT_EQ(unnamed(aboutPage()), QStringList()) << suffix.toStdString();
            FeedbackComposerCard *composer = openComposer();
            ASSERT_TRUE(composer);
            picker->picks = {FilePickResult{{shot(QStringLiteral("Screenshot 2026-03-01.png"), 200)}}};
            composer->findChild<QPushButton *>(QStringLiteral("settings-feedback-add-screenshot"))->click();
            ASSERT_TRUE(waitUntil([&] { return composer->screenshots().size() == 1; }));
            QCoreApplication::processEvents();
            windowWithSheets(host, QStringLiteral("feedback-composer-") + suffix);
            EXPECT_EQ(unnamed(composer), QStringList()) << suffix.toStdString();
            // The sheet is closed and gone before the page is popped, so that the pop applies to
            // the page and the next round does not find an old composer.
            AppSheetFrame::topmostIn(&host)->reject();
            ASSERT_TRUE(waitUntil([&] { return host.findChild<FeedbackComposerCard *>() == nullptr; }));
            router->maybePop();

            router->push(QStringLiteral("/settings/about/feedback-reward"));
            ASSERT_TRUE(waitUntil([&] { return aboutPage() && aboutPage()->kind() == SettingsAboutPageKind::feedbackReward; }));
            auto *section = named<SettingsFeedbackRewardSection>(QStringLiteral("settings-feedback-reward"));
            ASSERT_TRUE(waitUntil([&] { return !section->isLoading(); }));
            QCoreApplication::processEvents();
            screenshot(host, QStringLiteral("feedback-reward-") + suffix);
            EXPECT_EQ(unnamed(section), QStringList()) << suffix.toStdString();
            router->maybePop();
        }
    }
    // Language and theme belong to the whole process, not to the fixture, so they are put back for
    // the tests that run afterwards.
    blockingWait(LocalizationRuntime::current()->setLocale(QStringLiteral("en")));
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

} // namespace
