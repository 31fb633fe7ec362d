/*
 * Checks the way from an academy's policy JSON to a sent submission: reading the rules, computing
 * the precheck from them, and the page that shows the checklist and sends the work. The first two
 * tests call the domain functions directly with hand-made values. The page tests run on the shared
 * fixture: they prepare works and back end state, open the page, wait for it to load, press its
 * button and judge by the location, the snacks and the recorded requests. Request counts and
 * revisions add up within a test, so the order of its steps matters.
 */
#include "app/desktop/desktop_work_actions.h"
#include "features/community/presentation/community_state_panel.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "features/social_core/domain/community_policy_snapshot.h"
#include "features/submission/presentation/my_submissions_page.h"
#include "features/submission/presentation/submission_routes.h"
#include "features/submission/presentation/submit_work_page.h"
#include "features/submission/domain/submission_snapshot_builder.h"
#include "shared/domain/open_editor_registry.h"

#include "loopback_http_server.h"
#include "submission_pages_fixture.h"

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

// Rows pair a policy with the four values read from it; the empty object shows the defaults. An
// older key is consulted when the first is missing or unusable: requireCover "yes" counts as a
// plain false and hides coverRequired true, while a null requireCover lets coverRequired "1"
// through.
TEST(SubmissionPolicyRulesTest, FlagsAndNumbersAreReadLenientlyWithTheirDefaults) {
    const struct {
        Json policy;
        bool cover;
        // Text digits are accepted ("800" gives 800), a fraction is cut (2.9 gives 2, and
        // minWordCount wins over minWords), and text that is no number falls back to 500.
        qint64 minWords;
        bool member;
        // Empty means the policy sets no limit, which differs from 0: a 0 in the policy is kept as
        // 0. An unreadable "x" under the first key passes the turn to pendingLimitPerUser, giving
        // 4.
        std::optional<qint64> limit;
    } rows[] = {
        {Json::object(), true, 500, true, std::nullopt},
        {Json{{"requireCover", 0}}, false, 500, true, std::nullopt},
        {Json{{"requireCover", "yes"}, {"coverRequired", true}}, false, 500, true, std::nullopt},
        {Json{{"requireCover", "TRUE"}}, true, 500, true, std::nullopt},
        {Json{{"requireCover", nullptr}, {"coverRequired", "1"}}, true, 500, true, std::nullopt},
        {Json{{"coverRequired", false}}, false, 500, true, std::nullopt},
        {Json{{"minWords", "800"}}, true, 800, true, std::nullopt},
        {Json{{"minWordCount", 2.9}, {"minWords", 800}}, true, 2, true, std::nullopt},
        {Json{{"minWords", "abc"}}, true, 500, true, std::nullopt},
        {Json{{"requireCommunityMember", false}}, true, 500, false, std::nullopt},
        {Json{{"pendingReviewLimitPerUser", 2}}, true, 500, true, 2},
        {Json{{"pendingReviewLimitPerUser", "x"}, {"pendingLimitPerUser", 4}}, true, 500, true, 4},
        {Json{{"pendingSubmissionLimitPerUser", 0}}, true, 500, true, 0},
    };
    for (const auto &row : rows) {
        // The rows share the expectations below, so a failure needs the policy text to tell which
        // row it came from.
        SCOPED_TRACE(row.policy.dump());
        const SubmissionPolicyRules rules = SubmissionPolicyRules::fromJson(row.policy);
        EXPECT_EQ(rules.coverRequired, row.cover);
        EXPECT_EQ(rules.minWordCount, row.minWords);
        EXPECT_EQ(rules.membershipRequired, row.member);
        EXPECT_EQ(rules.pendingLimit, row.limit);
    }
}

TEST(SubmissionPrecheckTest, PendingItemsOfThatAcademyCountAndOnlyAnOpenSameRevisionIsADuplicate) {
    CommunityPolicySnapshot policy;
    policy.community.id = QStringLiteral("c-1");
    // Membership and permission are granted up front so that, in the loop over limits, the pending
    // limit alone can produce a blocked reason.
    policy.community.isMember = true;
    policy.permissions.canSubmitWork = true;
    PlumetWork work;
    work.id = QStringLiteral("w-1");
    StoryPublishedRevisionBundle bundle;
    // The precheck compares this revision id with that of earlier submissions; rev-2 here is what
    // makes rev-2 a duplicate and rev-1 not.
    bundle.revision.id = QStringLiteral("rev-2");
    StoryPublishedUnit unit;
    unit.wordCount = 700;
    bundle.units << unit;
    const auto item = [](const char *community, const char *workId, const char *revision, SubmissionStatus status) {
        SubmissionItem made;
        made.communityId = QString::fromLatin1(community);
        made.work.id = QString::fromLatin1(workId);
        made.work.revisionId = QString::fromLatin1(revision);
        made.status = status;
        return made;
    };
    // Three items are pending, but two belong to c-1. A limit of 2 is therefore reached (2 of 2)
    // and a limit of 3 is not; were the c-2 item counted as well, the second row would fail.
    const QList<SubmissionItem> two{item("c-1", "w-9", "r", SubmissionStatus::submitted),
                                    item("c-1", "w-8", "r", SubmissionStatus::reviewing),
                                    item("c-2", "w-7", "r", SubmissionStatus::submitted)};
    // A limit of 0 blocks nobody even with two items pending, the same result as for unreadable
    // text or null.
    const struct {
        Json limit;
        bool reached;
    } limits[] = {{2, true}, {3, false}, {0, false}, {"x", false}, {nullptr, false}};
    for (const auto &row : limits) {
        // The whole policy is replaced, so requireCover is absent and takes its default of true.
        // The work has no cover and 700 words against 800, which leaves both of those checks unmet
        // in each round.
        policy.policies.submission = Json{{"pendingReviewLimitPerUser", row.limit}, {"minWords", "800"}};
        const SubmissionPrecheckResult result = computeSubmissionPrecheck(policy, two, work, bundle);
        EXPECT_EQ(result.pendingLimitReached, row.reached) << row.limit.dump();
        EXPECT_EQ(result.wordCount, 700);
        EXPECT_EQ(result.minWordCount, 800);
        EXPECT_FALSE(result.wordCountReady);
        EXPECT_FALSE(result.coverReady);
        // Too few words and a missing cover give no blocked reason: with both unmet throughout, a
        // reason is expected just in the row where the limit is reached.
        EXPECT_EQ(submitBlockedReason(result, 2).has_value(), row.reached);
    }
    policy.policies.submission = Json::object();
    // These three statuses still hold the revision in review or revision, so sending rev-2 again
    // would double it.
    for (SubmissionStatus status : {SubmissionStatus::submitted, SubmissionStatus::revisionRequired, SubmissionStatus::resubmitted}) {
        EXPECT_TRUE(computeSubmissionPrecheck(policy, {item("c-1", "w-1", "rev-2", status)}, work, bundle).hasActiveDuplicate);
    }
    // Once a submission is approved, rejected or withdrawn it no longer stands in the way, even
    // for the same revision.
    for (SubmissionStatus status : {SubmissionStatus::approved, SubmissionStatus::rejected, SubmissionStatus::withdrawn}) {
        EXPECT_FALSE(computeSubmissionPrecheck(policy, {item("c-1", "w-1", "rev-2", status)}, work, bundle).hasActiveDuplicate);
    }
    // Same work and an open status, but the earlier revision: a newer text may be sent while the
    // old one is pending.
    EXPECT_FALSE(computeSubmissionPrecheck(policy, {item("c-1", "w-1", "rev-1", SubmissionStatus::submitted)}, work, bundle)
                     .hasActiveDuplicate);
    // Membership stays granted, so the text expected below has to come from the missing permission
    // alone.
    policy.permissions.canSubmitWork = false;
    EXPECT_EQ(submitBlockedReason(computeSubmissionPrecheck(policy, {}, work, bundle), 0),
              std::optional<QString>(appText(MessageKeys::communitySubmitPermissionMissing)));
}

// The open editors of the works, as the application registers them.
class EditorsModule final : public AppModule {
public:
    // The registry is shared with the test, which registers and unregisters editors on the same
    // object the application looks up.
    explicit EditorsModule(std::shared_ptr<OpenEditorRegistry> editors) : _editors(std::move(editors)) {}
    AppManifest manifest() const override { return {QStringLiteral("editors"), QStringLiteral("Editors"), QStringLiteral("/editors"), {}}; }
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override {
        registry.registerSingleton<OpenEditorRegistry>(_editors);
        // With nothing to await, this co_return is what makes the function a coroutine and gives
        // the caller a task to wait on.
        co_return;
    }
    int shellBranch() const override { return 3; }

private:
    std::shared_ptr<OpenEditorRegistry> _editors;
};

// Text made of one repeated Chinese character, which the word count takes as one word apiece: two
// chapters of words(300) show as 600 words.
QString words(int count) { return QString(count, QChar(0x8bcd)); }

// Adds to the fixture the steps the page tests share: opening the page at its address, finding its
// button and checklist rows by object name, storing a cover and counting file uploads.
class SubmitWorkPageTest : public SubmissionPagesFixture {
protected:
    // Returns once loading has ended, so callers can read the precheck or the error at once. The
    // result can be null, hence the ASSERT_TRUE in the callers; an ASSERT cannot stand in here
    // because the function returns a value.
    SubmitWorkPage *openSubmit(const QString &workId, const QString &communityId = {}) {
        QString location = QStringLiteral("/social/submit-work/") + workId;
        if (!communityId.isEmpty()) location += QStringLiteral("?communityId=") + communityId;
        SubmitWorkPage *page = openPage<SubmitWorkPage>(location);
        if (page) EXPECT_TRUE(waitUntil([&] { return !page->isLoading(); }));
        return page;
    }
    // Looked up anew on each call rather than kept, so a test sees the button the page holds at
    // that moment; null when there is none.
    QPushButton *button(SubmitWorkPage &page) const { return page.findChild<QPushButton *>(QStringLiteral("submit-work-button")); }
    static QString iconOf(SubmitWorkPage &page, const char *line) {
        QWidget *row = page.findChild<QWidget *>(QStringLiteral("submit-check-") + QLatin1String(line));
        // A missing row gives a text of its own, so a failed comparison tells it apart from a row
        // whose icon is not set.
        return row ? row->property("checkIcon").toString() : QStringLiteral("<none>");
    }
    void addCover(const QString &workId, const QByteArray &image) {
        WorkCoverSave save;
        save.workId = workId;
        save.coverId = QStringLiteral("cover-1");
        save.designJson = QStringLiteral("{}");
        // The bytes are stored as given, with no check that they form a picture; the test of
        // unreadable covers depends on that.
        save.imagePng = image;
        save.thumbnailPng = image;
        blockingWait(workspace->saveWorkCover(save));
    }
    // Counts requests, not successes, over the whole test: an upload refused for lack of storage
    // is included.
    qsizetype uploads() const { return count(QStringLiteral("POST"), QStringLiteral("/upload/file")); }
};

TEST_F(SubmitWorkPageTest, TheRouteAndTheDesktopBuilderBothUploadCovers) {
    const PlumetWork work = addWork(QStringLiteral("路由"), {words(10)});
    signIn();
    SubmitWorkPage *page = openSubmit(work.id, QStringLiteral("c-night"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->inputs().workId, work.id);
    EXPECT_EQ(page->inputs().communityId, std::optional<QString>(QStringLiteral("c-night")));
    EXPECT_TRUE(page->inputs().orchestrator);
    EXPECT_FALSE(page->inputs().embedded);
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("submit-work-help")));
    // The builder's widget is put into no window here, so the unique_ptr destroys it at the end.
    // The close callback is empty because nothing is submitted.
    std::unique_ptr<QWidget> embedded(buildEmbeddedSubmitWorkPage(runtime->services(), work.id, [] {}));
    auto *built = qobject_cast<SubmitWorkPage *>(embedded.get());
    ASSERT_TRUE(built);
    EXPECT_TRUE(built->inputs().embedded);
    EXPECT_TRUE(built->inputs().orchestrator);
    // The embedded page starts without an academy and without the help widget, unlike the one
    // opened through the route.
    EXPECT_FALSE(built->inputs().communityId);
    EXPECT_FALSE(built->findChild<QWidget *>(QStringLiteral("submit-work-help")));
}

// Opening the page freezes the current text as a revision. An unchanged work keeps its revision on
// the second opening; an edited chapter leads to a second one on the third.
TEST_F(SubmitWorkPageTest, OpeningFreezesTheTextOnceAndAgainOnlyAfterAnEdit) {
    const PlumetWork work = addWork(QStringLiteral("海港"), {words(300), words(300)});
    signIn();
    SubmitWorkPage *first = openSubmit(work.id, QStringLiteral("c-qingdeng"));
    ASSERT_TRUE(first);
    EXPECT_EQ(revisionsOf(work.id), 1);
    auto *meta = first->findChild<QLabel *>(QStringLiteral("submit-work-revision-meta"));
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->text(), QStringLiteral("Revision 1 · 2 chapters · 600 words"));
    EXPECT_TRUE(openSubmit(work.id, QStringLiteral("c-qingdeng")));
    EXPECT_EQ(revisionsOf(work.id), 1);
    const QList<PlumetChapter> chapters = blockingWait(workspace->listChapters(work.id));
    // Replaces the first chapter alone, so the new total is 400 + 300 = 700 words.
    blockingWait(workspace->saveChapterMarkdownDocument(chapters.first().id, words(400), words(400), 400, work.id));
    SubmitWorkPage *third = openSubmit(work.id, QStringLiteral("c-qingdeng"));
    ASSERT_TRUE(third);
    EXPECT_EQ(revisionsOf(work.id), 2);
    // Counted from the bundle the page holds, which shows that the page took up the new revision
    // and not the one of 600 words.
    EXPECT_EQ(SubmissionSnapshotBuilder::countWords(*third->bundle()), 700);
}

// The stored chapter has 100 words while the registered editor would save 650, so the text in the
// bundle tells whether the editor's save ran before the freeze.
TEST_F(SubmitWorkPageTest, AnOpenEditorSavesFirstAndAFailedSaveMakesNoRevision) {
    const PlumetWork work = addWork(QStringLiteral("灯塔"), {words(100)});
    const QString chapterId = blockingWait(workspace->listChapters(work.id)).first().id;
    auto editors = std::make_shared<OpenEditorRegistry>();
    laterModules << std::make_shared<EditorsModule>(editors);
    bool failing = false;
    const std::shared_ptr<StoryWorkspaceRepository> local = workspace;
    // The save callback holds the flag by reference, so the test can switch between failure and
    // success after registering. The flag must therefore outlive the registration, which ends at
    // the unregister call below.
    const OpenEditorRegistry::Token token = editors->registerEditor(
        work.id,
        [local, chapterId, &failing]() -> QCoro::Task<> {
            // Thrown before anything is written: the failed attempt leaves the chapter at its 100
            // words.
            if (failing) throw std::runtime_error("disk full");
            co_await local->saveChapterMarkdownDocument(chapterId, words(650), words(650), 650);
        },
        [] { return true; }, [] { return std::optional<QString>(); }, [] { return OpenEditorSaveStatus::dirty; });
    signIn();
    failing = true;
    SubmitWorkPage *refused = openSubmit(work.id, QStringLiteral("c-qingdeng"));
    ASSERT_TRUE(refused);
    ASSERT_TRUE(refused->errorText());
    // The author sees the general retry title, not the "disk full" of the exception.
    EXPECT_EQ(*refused->errorText(), appText(MessageKeys::communityRetryTitle));
    EXPECT_TRUE(refused->findChild<CommunityStatePanel *>(QStringLiteral("submit-work-error")));
    // Zero revisions prove the order: the save comes first, and its failure stops the freeze.
    EXPECT_EQ(revisionsOf(work.id), 0);
    failing = false;
    SubmitWorkPage *page = openSubmit(work.id, QStringLiteral("c-qingdeng"));
    ASSERT_TRUE(page && page->bundle());
    ASSERT_EQ(page->bundle()->units.size(), 1);
    // The frozen text is the editor's 650 words. It is trimmed first, so white space around the
    // stored markdown does not matter.
    EXPECT_EQ(page->bundle()->units.first().contentMarkdown.trimmed(), words(650));
    // Ends the registration while the flag its callback refers to is still alive.
    editors->unregister(work.id, token);
}

TEST_F(SubmitWorkPageTest, TheChecklistFollowsEachAcademysRulesAndTheButtonFollowsTheChecklist) {
    // 700 words lie between the two minimums used here, so the same work falls short of 800 at one
    // academy and passes 500 at the other.
    const PlumetWork work = addWork(QStringLiteral("雪夜"), {words(700)});
    signIn();
    SubmitWorkPage *page = openSubmit(work.id, QStringLiteral("c-pine"));
    ASSERT_TRUE(page && page->precheck());
    // 松风书院: "minWords" "800" and a cover required.
    EXPECT_EQ(iconOf(*page, "words"), QStringLiteral("warning"));
    EXPECT_EQ(iconOf(*page, "cover"), QStringLiteral("warning"));
    EXPECT_EQ(iconOf(*page, "member"), QStringLiteral("checkCircle"));
    EXPECT_EQ(iconOf(*page, "revision"), QStringLiteral("checkCircle"));
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("submit-check-hint-words"))->text(),
              QStringLiteral("700 words so far; at least 800 needed"));
    // The accessible name carries the state in words, since the icon says nothing to a screen
    // reader.
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("submit-check-words"))->accessibleName(), QStringLiteral("Word count: Not met"));
    ASSERT_TRUE(button(*page));
    EXPECT_FALSE(button(*page)->isEnabled());
    EXPECT_EQ(button(*page)->text(), QStringLiteral("Submit"));

    // 青灯书院: 500 words, no cover needed.
    auto *picker = page->findChild<QComboBox *>(QStringLiteral("submit-work-academy"));
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->currentText(), QStringLiteral("松风书院"));
    page->selectAcademy(QStringLiteral("c-qingdeng"));
    // The precheck is renewed some time after the choice, so the test waits for the new result
    // before reading the rows. The old result had wordCountReady false and cannot end the wait
    // early.
    ASSERT_TRUE(waitUntil([&] { return page->precheck() && page->precheck()->wordCountReady; }));
    EXPECT_EQ(iconOf(*page, "cover"), QStringLiteral("checkCircle"));
    EXPECT_TRUE(button(*page)->isEnabled());

    // A pending limit met disables the button with one line that says why.
    backEnd.community().byId(QStringLiteral("c-qingdeng"))->submissionPolicy["pendingReviewLimitPerUser"] = 1;
    // A copy of an existing record supplies the remaining fields; the four set below make it a
    // separate pending submission. With the limit at 1, this single item reaches it.
    Json waiting = backEnd.submissions().items.last();
    waiting["id"] = "sub-mine-qd";
    waiting["communityId"] = "c-qingdeng";
    waiting["submitterId"] = "u-1001";
    waiting["status"] = "submitted";
    backEnd.submissions().items << waiting;
    // Opened afresh because the first page loaded before the limit and the waiting item were put
    // into the back end.
    SubmitWorkPage *limited = openSubmit(work.id, QStringLiteral("c-qingdeng"));
    ASSERT_TRUE(limited && limited->precheck());
    EXPECT_TRUE(limited->precheck()->pendingLimitReached);
    EXPECT_FALSE(button(*limited)->isEnabled());
    auto *reason = limited->findChild<QLabel *>(QStringLiteral("submit-work-blocked"));
    ASSERT_TRUE(reason);
    EXPECT_TRUE(reason->text().contains(QStringLiteral("1 submissions"))) << reason->text().toStdString();
}

TEST_F(SubmitWorkPageTest, SubmittingWalksItsStagesAndLeadsToTheAuthorsSubmissions) {
    // 520 words pass the 500 that the academy chosen below asks for, so the button becomes
    // enabled.
    const PlumetWork work = addWork(QStringLiteral("潮声"), {words(520)});
    signIn();
    SubmitWorkPage *page = openSubmit(work.id);
    ASSERT_TRUE(page);
    // Without an academy in the address the first of the author's is chosen.
    ASSERT_TRUE(page->selectedAcademyId());
    page->selectAcademy(QStringLiteral("c-qingdeng"));
    ASSERT_TRUE(waitUntil([&] { return button(*page)->isEnabled(); }));
    QList<PublicationUploadStage> stages;
    // Connected before the click so that the first stage is not missed. The page is the context
    // object, so the connection ends with it.
    QObject::connect(page, &SubmitWorkPage::stageChanged, page, [&stages](PublicationUploadStage stage) { stages << stage; });
    button(*page)->click();
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QLatin1String("/social/my-submissions")); })) << location().toStdString();
    // The exact list means no stage is skipped, repeated or out of order. The uploading stage is
    // announced here even though this work has no cover and no file upload follows.
    EXPECT_EQ(stages, (QList<PublicationUploadStage>{PublicationUploadStage::preparing, PublicationUploadStage::uploading,
                                                     PublicationUploadStage::verifying, PublicationUploadStage::submitting}));
    EXPECT_EQ(location(), QStringLiteral("/social/my-submissions?workId=%1&communityId=c-qingdeng").arg(work.id));
    EXPECT_TRUE(snackShown(QStringLiteral("Submitted. Follow its review in My submissions.")));
    MySubmissionsPage *mine = nullptr;
    // The predicate looks the page up again on each try, because it may not exist yet when the
    // location has already changed.
    ASSERT_TRUE(waitUntil([&] { return (mine = pageOf<MySubmissionsPage>()) && !mine->isLoading(); }));
    ASSERT_EQ(mine->items().size(), 1);
    EXPECT_EQ(mine->items().first().work.id, work.id);
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/upload/file")), 0) << "no cover, nothing uploaded";
}

TEST_F(SubmitWorkPageTest, ACoverIsUploadedOnceAndItsFailuresAreToldInWords) {
    const PlumetWork work = addWork(QStringLiteral("封面"), {words(600)});
    addCover(work.id, solidPng(Qt::darkCyan, 60, 80));
    signIn();
    // Over the quota: the dialog, nothing created.
    backEnd.accounts().uploadStorageFull = true;
    SubmitWorkPage *page = openSubmit(work.id, QStringLiteral("c-qingdeng"));
    ASSERT_TRUE(page && button(*page)->isEnabled());
    button(*page)->click();
    // Waiting for the upload count as well matters: isSubmitting alone could be false before the
    // submission has begun.
    ASSERT_TRUE(waitUntil([&] { return !page->isSubmitting() && uploads() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPushButton>(QStringLiteral("storage-quota-cancel")) != nullptr; }));
    // The cover goes up before the submission is created, so a refused upload leaves no submission
    // behind.
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/social/submission")), 0);
    anywhere<QPushButton>(QStringLiteral("storage-quota-cancel"))->click();
    // The dialog must be gone before the page is opened again, or its leftover could interfere
    // with the next steps.
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPushButton>(QStringLiteral("storage-quota-cancel")) == nullptr; }));
    backEnd.accounts().uploadStorageFull = false;

    page = openSubmit(work.id, QStringLiteral("c-qingdeng"));
    ASSERT_TRUE(page);
    button(*page)->click();
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QLatin1String("/social/my-submissions")); }));
    // One refused upload plus one that succeeded.
    EXPECT_EQ(uploads(), 2);
    // The upload is remembered in the work's own cover metadata, which is where the address for a
    // later submission of the same picture comes from.
    const Json record = blockingWait(workspace->readWorkCoverMetadata(work.id)).value("submissionCoverUpload", Json());
    ASSERT_TRUE(record.is_object());
    const QString url = json::readString(record, "url");
    EXPECT_TRUE(url.startsWith(QLatin1String("http://127.0.0.1")));
    // The submission must carry the very address that was stored, not one made separately.
    EXPECT_EQ(json::readString(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/social/submission")).last().json->value("snapshot", Json::object()), "coverUrl"),
              url);
    // The same picture for another academy: the stored address, no upload.
    page = openSubmit(work.id, QStringLiteral("c-night"));
    ASSERT_TRUE(page && button(*page)->isEnabled());
    button(*page)->click();
    ASSERT_TRUE(waitUntil([&] { return location().contains(QLatin1String("communityId=c-night")); }));
    EXPECT_EQ(uploads(), 2);

    // A picture that cannot be read, and one past the size the cover step takes.
    for (const QByteArray &bad : {QByteArray("not a picture"), QByteArray(25 * 1024 * 1024, 'x')}) {
        const PlumetWork broken = addWork(QStringLiteral("坏封面"), {words(600)});
        addCover(broken.id, bad);
        SubmitWorkPage *refused = openSubmit(broken.id, QStringLiteral("c-qingdeng"));
        // The button is enabled in spite of the bad cover: the checklist does not examine the
        // picture, and the refusal comes after the press. This academy asks for no cover, yet an
        // unusable one still stops the submission.
        ASSERT_TRUE(refused && button(*refused)->isEnabled());
        button(*refused)->click();
        EXPECT_TRUE(snackShown(QStringLiteral("The cover image can't be used. Choose a different image.")));
        ASSERT_TRUE(waitUntil([&] { return !refused->isSubmitting(); }));
        EXPECT_EQ(button(*refused)->text(), QStringLiteral("Submit"));
    }
    // Still the two from before: both bad pictures are turned away before any file is sent.
    EXPECT_EQ(uploads(), 2);
}

TEST_F(SubmitWorkPageTest, AWebCoverGoesAsItIsAndServerFailuresAreShownWithTheirMessage) {
    const PlumetWork work = addWork(QStringLiteral("远方"), {words(600)});
    // Writes the address straight into the work's row, with a space on either side, so the last
    // check can show that the submission carries it trimmed.
    blockingWait(database->execute(QStringLiteral("UPDATE story_works SET cover_uri = ? WHERE id = ?"),
                                   {SqlValue(QStringLiteral(" https://img.example/far.png ")), SqlValue(work.id)}));
    signIn();
    SubmitWorkPage *page = openSubmit(work.id, QStringLiteral("c-qingdeng"));
    ASSERT_TRUE(page && button(*page)->isEnabled());
    // Holds a single reply: the first press receives the 503, while the second gets the back end's
    // usual answer.
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/social/submission"),
                   {FakeBackEnd::error(503, QStringLiteral("busy"), QStringLiteral("审核通道维护中"))});
    button(*page)->click();
    EXPECT_TRUE(snackShown(QStringLiteral("审核通道维护中")));
    ASSERT_TRUE(waitUntil([&] { return !page->isSubmitting(); }));
    // After the failure the author stays on the same page and can press the button again.
    EXPECT_EQ(location(), QStringLiteral("/social/submit-work/%1?communityId=c-qingdeng").arg(work.id));
    // The same press again goes through; the package already uploaded is reused.
    button(*page)->click();
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QLatin1String("/social/my-submissions")); }));
    EXPECT_EQ(uploads(), 0);
    // Two presses, one package: the retry repeats just the step that failed.
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/social/submission/packages")), 1);
    EXPECT_EQ(json::readString(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/social/submission")).last().json->value("snapshot", Json::object()), "coverUrl"),
              QStringLiteral("https://img.example/far.png"));
}

// No signIn here. Without an academy in the address the page still opens and offers signing in;
// with one it shows an error, whose text must differ from the general retry title.
TEST_F(SubmitWorkPageTest, SignedOutTheButtonSignsInAndAnAcademyInTheAddressSaysWhy) {
    const PlumetWork work = addWork(QStringLiteral("无名"), {words(600)});
    SubmitWorkPage *page = openSubmit(work.id);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->findChild<QLabel *>(QStringLiteral("submit-work-no-academy-title")));
    ASSERT_TRUE(button(*page));
    EXPECT_EQ(button(*page)->text(), QStringLiteral("Sign in to submit"));
    button(*page)->click();
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QLatin1String("/login")); })) << location().toStdString();

    SubmitWorkPage *named = openSubmit(work.id, QStringLiteral("c-qingdeng"));
    ASSERT_TRUE(named && named->errorText());
    EXPECT_TRUE(named->findChild<CommunityStatePanel *>(QStringLiteral("submit-work-error")));
    EXPECT_NE(*named->errorText(), appText(MessageKeys::communityRetryTitle));
}

// A work made in the app has a cover of its own on disk: from the desk's dialog it is uploaded
// and sent like any other.
TEST_F(SubmitWorkPageTest, EmbeddedInTheDesktopDialogALocalCoverIsUploadedAndASuccessClosesTheDialog) {
    // The covered work goes first: its upload brings the count to 1, and the plain work after it
    // must leave it there.
    const PlumetWork covered = addWork(QStringLiteral("书桌"), {words(600)});
    addCover(covered.id, solidPng(Qt::darkRed, 60, 80));
    const PlumetWork plain = addWork(QStringLiteral("书桌二"), {words(600)});
    signIn();
    boot(QSize(900, 900));
    for (const PlumetWork &work : {covered, plain}) {
        SCOPED_TRACE(work.title.toStdString());
        const QString workId = work.id;
        AppServiceRegistry *services = &runtime->services();
        // Detached rather than awaited, because the test has to go on working the page while the
        // dialog is open.
        detachTask(showDesktopSubmitWorkDialog(
            [services, workId](std::function<void()> close) { return buildEmbeddedSubmitWorkPage(*services, workId, std::move(close)); },
            navigator.get()));
        // Becomes null when the page is destroyed, which is how the test notices that the dialog
        // has closed.
        QPointer<SubmitWorkPage> page;
        ASSERT_TRUE(waitUntil([&] {
            for (auto *found : navigator->findChildren<SubmitWorkPage *>()) {
                // Being visible and loaded picks the page of the present dialog, not one that is
                // hidden or still loading.
                if (found->isVisible() && !found->isLoading()) page = found;
            }
            return !page.isNull();
        }));
        // No academy in the address: the first of the author's; choose 青灯书院.
        page->selectAcademy(QStringLiteral("c-qingdeng"));
        ASSERT_TRUE(waitUntil([&] { return page->precheck() && page->canSubmit(); }));
        button(*page)->click();
        ASSERT_TRUE(waitUntil([&] {
            // Objects released with deleteLater are destroyed when their DeferredDelete event is
            // delivered; sending those events here lets the pointer turn null while the test
            // waits.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return page.isNull();
        })) << "the dialog stayed open; snacks: " << snacks().join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(snackShown(QStringLiteral("Submitted. Follow its review in My submissions.")));
        // The last recorded request is the one from this round, since the dialog has closed by
        // now.
        const Json snapshot = backEnd.requests(QStringLiteral("POST"), QStringLiteral("/social/submission")).last().json->value("snapshot", Json::object());
        if (workId == covered.id) {
            EXPECT_EQ(uploads(), 1);
            EXPECT_TRUE(json::readString(snapshot, "coverUrl").startsWith(backEnd.baseUrl()));
        } else {
            EXPECT_TRUE(json::readString(snapshot, "coverUrl").isEmpty());
        }
    }
    EXPECT_EQ(uploads(), 1);
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/social/submission")), 2);
}

} // namespace
} // namespace inkvale::test
