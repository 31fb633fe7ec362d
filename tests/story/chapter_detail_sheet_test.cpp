/*
 * Clicks through the chapter detail sheet and the chapter meta editor as real widgets, found by
 * object name, and checks both what they show and what reaches the store behind them. A fixture
 * holds the window, an in-memory store and the sheet's options; a test adjusts the store or the
 * options first and then calls open(), because the sheet receives the options at that point.
 * Numbering, saves and panels run as coroutines, so most checks poll with test::waitUntil before
 * reading state. The end of the sheet's task is the sign that it has closed, and TearDown waits
 * for it.
 */
#include "story_test_support.h"

#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_work_draft.h"
#include "features/story/domain/work_config_tags.h"
#include "features/story/presentation/chapter_detail_sheet.h"
#include "features/story/presentation/chapter_meta_editor_sheet.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The work id is fixed to "w1", the same id the fixture puts in its options. Fields not set here
// keep the defaults of StoryChapter.
StoryChapter detailTestChapter(const QString &id, qint64 sortOrder, const QString &kind, const QString &title,
                               const QString &summary = {}) {
    StoryChapter chapter;
    chapter.id = id;
    chapter.workId = QStringLiteral("w1");
    chapter.kind = kind;
    chapter.title = title;
    chapter.sortOrder = sortOrder;
    chapter.summary = summary;
    return chapter;
}

// The chapters of one work in memory; a write waits a little, as the database does, so a
// second save can arrive while the first runs.
class DetailTestStore : public ChapterDetailStore {
public:
    // Tests address these by position: at(0) is the preface, at(1) is c1 and at(2) is c2, the
    // chapter the fixture opens. Adding or reordering entries changes the expected headings, since
    // the preface takes no number and c1 and c2 count as 1 and 2.
    QList<StoryChapter> chapters{
        detailTestChapter(QStringLiteral("pre"), 0, QStringLiteral("preface"), QStringLiteral("序")),
        detailTestChapter(QStringLiteral("c1"), 1, QStringLiteral("chapter"), QStringLiteral("开端")),
        detailTestChapter(QStringLiteral("c2"), 2, QStringLiteral("chapter"), QStringLiteral("夜行"), QStringLiteral("旧概要")),
    };
    ChapterNumberingChoice choice{true, ChapterNumberStyle::chapterArabic};
    // Makes listChapters throw, so a sheet can't work out its chapter's number.
    bool failList = false;
    // While set, each update ends in an AppException with this text as its message, and the stored
    // chapter stays as it was.
    std::optional<QString> failUpdate;
    // One entry for each attempted update, failed ones included, in the order the calls arrived.
    QStringList writes;
    int writeDelayMs = 40;

    QCoro::Task<ChapterNumberingChoice> getChapterNumberingSettings(QString) override {
        co_return ChapterNumberingChoice(choice);
    }
    QCoro::Task<QList<StoryChapter>> listChapters(QString) override {
        if (failList) throw AppException(QStringLiteral("db"), QStringLiteral("list failed"));
        // The caller gets its own list, so later changes to the store don't show up in a sheet
        // that has already loaded it.
        co_return QList<StoryChapter>(chapters);
    }
    QCoro::Task<StoryChapter> getChapterOrThrow(QString chapterId) override {
        for (const auto &chapter : chapters) {
            if (chapter.id == chapterId) co_return StoryChapter(chapter);
        }
        throw StateError(QStringLiteral("No element"));
    }
    QCoro::Task<StoryChapter> updateChapterOutline(QString chapterId, QString summary, QString title) override {
        // Recorded before the wait, so an attempt counts even if it fails later or is still
        // running when a test looks.
        writes.append(summary);
        QTimer timer;
        timer.setSingleShot(true);
        // The timer has to be running before it is awaited: QCoro treats a stopped timer as
        // already finished, and the write would then complete without any delay.
        timer.start(writeDelayMs);
        co_await timer;
        // Looked at only after the delay, so the value of failUpdate at the end of the wait
        // decides the outcome.
        if (failUpdate) throw AppException(QStringLiteral("db"), *failUpdate);
        for (auto &chapter : chapters) {
            if (chapter.id != chapterId) continue;
            chapter.summary = summary;
            chapter.title = title;
            co_return StoryChapter(chapter);
        }
        throw StateError(QStringLiteral("No element"));
    }
};

// The open sheet's frame; frames of closed sheets may linger until their deferred deletion.
AppSheetFrame *detailTestOpenFrame(QWidget &window) {
    // isVisible() also needs the window itself to be shown, which is why the tests show it before
    // they open a sheet.
    for (auto *frame : window.findChildren<AppSheetFrame *>()) {
        if (frame->isVisible()) return frame;
    }
    return nullptr;
}

// Delivers the event straight to the field, so it works even when the test window doesn't have the
// system's focus. sendEvent returns after the handlers have run, so a save started by leaving the
// field is already under way on return.
void detailTestLeaveField(QPlainTextEdit *field) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

class ChapterDetailSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1280, 820);
        window.show();
        options.repository = store;
        options.workId = QStringLiteral("w1");
        // A copy of c2, whose summary "旧概要" is the starting point of the edit tests. Tests may
        // replace it before open() without touching the store.
        options.chapter = store->chapters.at(2);
        options.onChanged = [this] { ++changes; };
    }

    void TearDown() override {
        // A test that stops early may leave its sheet open, and without the reject the wait below
        // would run into its timeout.
        if (auto *frame = detailTestOpenFrame(window)) frame->reject();
        if (task) {
            EXPECT_TRUE(waitClosed());
        }
    }

    // The task starts at once and runs to its first suspension, by which time the frame is
    // expected to be visible. The result is null if there is no frame or no content in it, so
    // callers assert on it before using find(). It may be called again after the former sheet has
    // closed; emplace then replaces the finished task.
    ChapterDetailSheet *open() {
        task.emplace(showChapterDetailSheet(&window, options));
        AppSheetFrame *frame = detailTestOpenFrame(window);
        sheet = frame ? frame->findChild<ChapterDetailSheet *>() : nullptr;
        return sheet;
    }

    // Needs an open sheet. A null result means that no child has both this type and this name,
    // which tests use to check that a button is absent.
    template <typename T>
    T *find(const char *name) {
        return sheet->findChild<T *>(QLatin1String(name));
    }

    bool waitClosed() {
        return test::waitUntil([this] { return task && task->isReady(); });
    }

    // Declared first and therefore destroyed last, after the task, the options and the store.
    QWidget window;
    std::shared_ptr<DetailTestStore> store = std::make_shared<DetailTestStore>();
    ChapterDetailSheetOptions options;
    std::optional<QCoro::Task<>> task;
    // A QPointer turns null when the sheet is deleted, so it never dangles after a close.
    QPointer<ChapterDetailSheet> sheet;
    int changes = 0;
};

} // namespace

// Traces the heading rules. Number 12 in the chapterCn style gives "第十二章", and the trimmed title
// follows after " · ". A blank title leaves the number alone, as in "第3章". The title stands alone
// when numbering is off, when the kind is preface or appendix even with a number given, and when
// the number is 0. The English row shows that the language changes the wording of the number too.
TEST(ChapterDetailHeadingTest, HeadingTable) {
    const auto chapter = PlumetChapterKind::chapter;
    const struct {
        QString title;
        bool autoNumbering;
        PlumetChapterKind kind;
        int number;
        const char *language;
        ChapterNumberStyle style;
        QString heading;
    } cases[] = {
        {QStringLiteral(" 夜行 "), true, chapter, 12, "zh", ChapterNumberStyle::chapterCn, QStringLiteral("第十二章 · 夜行")},
        {QStringLiteral("Night"), true, chapter, 3, "en", ChapterNumberStyle::huiArabic, QStringLiteral("Part 3 · Night")},
        {QStringLiteral("  "), true, chapter, 3, "zh", ChapterNumberStyle::chapterArabic, QStringLiteral("第3章")},
        {QStringLiteral(" 夜行 "), false, chapter, 12, "zh", ChapterNumberStyle::chapterCn, QStringLiteral("夜行")},
        {QStringLiteral("序"), true, PlumetChapterKind::preface, 1, "zh", ChapterNumberStyle::chapterCn, QStringLiteral("序")},
        {QStringLiteral("附"), true, PlumetChapterKind::appendix, 4, "zh", ChapterNumberStyle::chapterCn, QStringLiteral("附")},
        {QStringLiteral("无号"), true, chapter, 0, "zh", ChapterNumberStyle::chapterCn, QStringLiteral("无号")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ChapterDetailSheet::composeHeading(c.title, c.autoNumbering, c.kind, c.number, QLatin1String(c.language), c.style),
                  c.heading);
    }
}

// Runs one sheet through three edits: one that changes only whitespace, one left twice during a
// save, and one still in the field when the sheet closes. The order matters, since the checks on
// writes and changes count from the start of the test.
TEST_F(ChapterDetailSheetTest, SummaryEditsAreSavedOnceAndOnlyWhenChanged) {
    ASSERT_TRUE(open());
    EXPECT_EQ(sheet->objectName(), QStringLiteral("chapter-detail-content"));
    EXPECT_TRUE(window.findChild<QWidget *>(QStringLiteral("chapter-detail-sheet")));
    // The numbering arrives in the background; the body chapter after a preface is number 2.
    ASSERT_TRUE(test::waitUntil([&] { return sheet->headingText() == QStringLiteral("第2章 · 夜行"); }));

    auto *card = find<QLabel>("chapter-detail-summary-card");
    auto *field = find<QPlainTextEdit>("chapter-detail-summary");
    EXPECT_EQ(card->text(), QStringLiteral("旧概要"));
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_TRUE(sheet->isEditing());
    EXPECT_TRUE(field->isVisibleTo(sheet));
    EXPECT_FALSE(card->isVisibleTo(sheet));

    // Only surrounding whitespace changed: nothing is written.
    field->setPlainText(QStringLiteral("  旧概要 \n"));
    detailTestLeaveField(field);
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->isEditing(); }));
    EXPECT_TRUE(store->writes.isEmpty());

    // Leaving the field twice quickly writes once: the second save joins the first.
    QTest::mouseClick(card, Qt::LeftButton);
    field->setPlainText(QStringLiteral("  新概要\n"));
    detailTestLeaveField(field);
    // True straight away because the save has run as far as the store's 40 ms timer, which leaves
    // time to leave the field a second time.
    EXPECT_TRUE(sheet->isBusy());
    EXPECT_TRUE(find<QWidget>("chapter-detail-progress")->isVisibleTo(sheet));
    field->setPlainText(QStringLiteral("更新的概要"));
    detailTestLeaveField(field);
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->isEditing() && !sheet->isBusy(); }));
    // Longer than the store's write delay, so a second write queued behind the first would have
    // had time to appear in the list.
    QTest::qWait(100);
    // The entry is the trimmed form of "  新概要\n". The text set during the save isn't in the list.
    EXPECT_EQ(store->writes, QStringList{QStringLiteral("新概要")});
    EXPECT_EQ(store->chapters.at(2).title, QStringLiteral("夜行"));
    EXPECT_EQ(sheet->chapter().summary, QStringLiteral("新概要"));
    EXPECT_EQ(card->text(), QStringLiteral("新概要"));
    // Also shows that the whitespace edit before didn't report a change.
    EXPECT_EQ(changes, 1);

    // Dismissing the sheet with an edit in the field keeps the edit.
    QTest::mouseClick(card, Qt::LeftButton);
    field->setPlainText(QStringLiteral("关闭前"));
    QTest::keyClick(detailTestOpenFrame(window), Qt::Key_Escape);
    ASSERT_TRUE(waitClosed());
    // Polled separately, since the store changes the chapter only once its write delay is over.
    ASSERT_TRUE(test::waitUntil([&] { return store->chapters.at(2).summary == QStringLiteral("关闭前"); }));
}

// Uses the real repository through its adapter in place of the in-memory store. Here there is no
// preface, so the second chapter added is number 2.
TEST_F(ChapterDetailSheetTest, TheStoryRepositoryServesTheSheet) {
    test::StoryFixture fx;
    StoryWorkDraft draft;
    draft.title = QStringLiteral("作品");
    draft.primaryGenre = toStorage(PlumetGenre::longNovel);
    draft.sourceType = QStringLiteral("user");
    draft.tags = {WorkConfigTags::autoChapterNumbering};
    const StoryWork work = blockingWait(fx.repository->createWork(draft));
    blockingWait(fx.repository->addChapter(StoryChapterDraft{QStringLiteral("开端")}, work.id));
    const StoryChapter second = blockingWait(fx.repository->addChapter(StoryChapterDraft{QStringLiteral("夜行")}, work.id));

    // Repository, work and chapter are replaced together: the ids set up by the fixture don't
    // belong to this repository.
    options.repository = std::make_shared<StoryRepositoryChapterDetailStore>(fx.repository);
    options.workId = work.id;
    options.chapter = second;
    ASSERT_TRUE(open());
    ASSERT_TRUE(test::waitUntil([&] { return sheet->headingText() == QStringLiteral("第2章 · 夜行"); }));
    QTest::mouseClick(find<QLabel>("chapter-detail-summary-card"), Qt::LeftButton);
    auto *field = find<QPlainTextEdit>("chapter-detail-summary");
    field->setPlainText(QStringLiteral(" 她夜里出城。 "));
    detailTestLeaveField(field);
    ASSERT_TRUE(test::waitUntil([&] { return changes == 1; }));
    // Read back by id, so the sheet's own copy is compared with what was really stored.
    const StoryChapter stored = fx.chapter(second.id);
    EXPECT_EQ(stored.summary, QStringLiteral("她夜里出城。"));
    EXPECT_EQ(stored.title, QStringLiteral("夜行"));
    EXPECT_EQ(sheet->chapter().summary, stored.summary);
}

TEST_F(ChapterDetailSheetTest, FailedSaveShowsTheErrorAndTriesAgainNextTime) {
    store->failUpdate = QStringLiteral("disk full");
    ASSERT_TRUE(open());
    auto *card = find<QLabel>("chapter-detail-summary-card");
    auto *field = find<QPlainTextEdit>("chapter-detail-summary");
    auto *error = find<QLabel>("chapter-detail-error");
    QTest::mouseClick(card, Qt::LeftButton);
    field->setPlainText(QStringLiteral("新"));
    detailTestLeaveField(field);
    // Both conditions are needed: the error text is also empty before the save starts, and the
    // busy state ends only after it.
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->isBusy() && !sheet->errorText().isEmpty(); }));
    EXPECT_EQ(sheet->errorText(), QStringLiteral("disk full"));
    EXPECT_TRUE(error->isVisibleTo(sheet));

    store->failUpdate.reset();
    // Called directly, so that the test can wait for the save itself. The field wasn't changed
    // since the failure, so a second write shows that the failed text still counted as unsaved.
    blockingWait(sheet->flushSummary());
    // The inner parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(store->writes, (QStringList{QStringLiteral("新"), QStringLiteral("新")}));
    EXPECT_TRUE(sheet->errorText().isEmpty());
    EXPECT_FALSE(error->isVisibleTo(sheet));
}

// Covers what the heading falls back to. Without a number and with a blank title it is empty; with
// a number and no title it is "第1章"; a preface shows its title alone.
TEST_F(ChapterDetailSheetTest, NumberingFailureAndBlankTitles) {
    store->failList = true;
    options.chapter.title = QStringLiteral("  ");
    options.chapter.summary = QStringLiteral(" \n ");
    ASSERT_TRUE(open());
    // The heading is expected to stay empty, so there is no change to wait for; the pause gives
    // the numbering time to fail.
    QTest::qWait(50);
    EXPECT_EQ(sheet->headingText(), QString());
    // A summary of whitespace alone counts as empty. The expected placeholder is the message key
    // itself.
    EXPECT_EQ(find<QLabel>("chapter-detail-summary-card")->text(), QStringLiteral("chapterDetail.emptySummary"));

    store->failList = false;
    options.chapter = store->chapters.at(1);
    options.chapter.title = QString();
    // Built without a frame or parent and never shown, so the unique_ptr owns it. Its numbering
    // loads all the same.
    auto second = std::make_unique<ChapterDetailSheet>(options, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return second->headingText() == QStringLiteral("第1章"); }));
    options.chapter = store->chapters.at(0);
    auto preface = std::make_unique<ChapterDetailSheet>(options, nullptr);
    // The title is right from the start; the pause lets a number arrive, which would then show up
    // in the comparison.
    QTest::qWait(50);
    EXPECT_EQ(preface->headingText(), QStringLiteral("序"));
}

// A chapter's own title and summary are shown as written, markup included, in the sheet and
// in the title's tool tip.
TEST_F(ChapterDetailSheetTest, MarkupInTheChapterIsShownAsWritten) {
    const QString markup = QStringLiteral("<b>夜</b><img src=\"/etc/passwd\">");
    options.chapter.title = markup;
    options.chapter.summary = markup;
    ASSERT_TRUE(open());
    ASSERT_TRUE(test::waitUntil([&] { return sheet->headingText().contains(markup); }));
    for (const char *name : {"chapter-detail-title", "chapter-detail-summary-card", "chapter-detail-error"}) {
        // In its default mode a QLabel guesses the format and would render text that looks like
        // HTML.
        EXPECT_EQ(find<QLabel>(name)->textFormat(), Qt::PlainText) << name;
    }
    EXPECT_TRUE(find<QLabel>("chapter-detail-summary-card")->text().contains(markup));
    // A tool tip that looks like rich text is rendered as such, so it has to hold the title in
    // escaped form. Rendering it here gives the text a reader would see, which must still contain
    // the tags.
    QTextDocument tip;
    tip.setHtml(find<QLabel>("chapter-detail-title")->toolTip());
    EXPECT_TRUE(tip.toPlainText().contains(markup));
}

// Where no analysis panel can be opened, "Summarize from text" says so instead of doing nothing.
TEST_F(ChapterDetailSheetTest, SummarizingWithoutThePanelSaysWhy) {
    ASSERT_TRUE(open());
    find<QPushButton>("chapter-detail-summarize")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->errorText().isEmpty(); }));
    EXPECT_EQ(sheet->errorText(), QStringLiteral("chapterDetail.summarizeEntryMissing"));
    // The message is shown in the sheet, which stays open.
    EXPECT_FALSE(task->isReady());
}

TEST_F(ChapterDetailSheetTest, ActionsFlushTheSummaryAndLeadOn) {
    QStringList calls;
    options.showEditProseAction = false;
    options.onGenerateTitle = [&] { calls.append(QStringLiteral("title")); };
    // The ids are taken by value, so the coroutine keeps its own copies while it waits on the
    // timer.
    options.openAnalysisPanel = [&](QWidget *, QString chapterId, QString workId) -> QCoro::Task<> {
        calls.append(QStringLiteral("panel:") + chapterId + QLatin1Char('@') + workId);
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(10);
        co_await timer;
    };
    ASSERT_TRUE(open());
    EXPECT_FALSE(find<QPushButton>("chapter-detail-open-prose"));
    ASSERT_TRUE(find<QToolButton>("chapter-detail-generate-title"));

    // Without a draft entry the sheet explains and stays open; the summary was flushed first.
    QTest::mouseClick(find<QLabel>("chapter-detail-summary-card"), Qt::LeftButton);
    find<QPlainTextEdit>("chapter-detail-summary")->setPlainText(QStringLiteral("草稿前"));
    find<QPushButton>("chapter-detail-draft")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->errorText().isEmpty(); }));
    EXPECT_EQ(sheet->errorText(), QStringLiteral("chapterDetail.draftEntryMissing"));
    EXPECT_EQ(store->writes, QStringList{QStringLiteral("草稿前")});
    EXPECT_FALSE(sheet->isEditing());
    EXPECT_FALSE(task->isReady());

    // Summarising opens the AI panel and reloads the chapter when it closes.
    const int before = changes;
    find<QPushButton>("chapter-detail-summarize")->click();
    ASSERT_TRUE(test::waitUntil([&] { return changes > before; }));
    EXPECT_EQ(calls, QStringList{QStringLiteral("panel:c2@w1")});

    // Title generation closes the sheet first.
    find<QToolButton>("chapter-detail-generate-title")->click();
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(calls.last(), QStringLiteral("title"));
}

// Opens two sheets in turn on one fixture. The callbacks have run by the time the task is
// finished, so their entries can be read right after waitClosed().
TEST_F(ChapterDetailSheetTest, OpenProseAndDraftCloseTheSheetWithTheChapterId) {
    QStringList calls;
    options.onOpenProse = [&](const QString &id) { calls.append(QStringLiteral("prose:") + id); };
    ASSERT_TRUE(open());
    // The button exists only when onGenerateTitle is set.
    EXPECT_FALSE(find<QToolButton>("chapter-detail-generate-title"));
    find<QPushButton>("chapter-detail-open-prose")->click();
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(calls, QStringList{QStringLiteral("prose:c2")});

    options.onOpenProseGeneration = [&](const QString &id) { calls.append(QStringLiteral("draft:") + id); };
    ASSERT_TRUE(open());
    find<QPushButton>("chapter-detail-draft")->click();
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(calls.last(), QStringLiteral("draft:c2"));
}

// The editor takes the summary first and the title second, and ChapterMetaEdit has the same order.
// Save is enabled only while the title holds something other than whitespace.
TEST(ChapterMetaEditorTest, SaveNeedsATitleAndReturnsTrimmedTexts) {
    QWidget window;
    window.resize(1280, 820);
    window.show();
    auto task = showChapterMetaEditorSheet(&window, QStringLiteral("概要"), QStringLiteral("  "));
    auto *frame = detailTestOpenFrame(window);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->findChild<QWidget *>(QStringLiteral("chapter-meta-sheet")));
    auto *save = frame->findChild<QPushButton *>(QStringLiteral("chapter-meta-save"));
    auto *title = frame->findChild<QLineEdit *>(QStringLiteral("chapter-meta-title-field"));
    auto *summary = frame->findChild<QPlainTextEdit *>(QStringLiteral("chapter-meta-summary-field"));
    EXPECT_FALSE(save->isEnabled());
    title->setText(QStringLiteral(" 新标题 "));
    EXPECT_TRUE(save->isEnabled());
    // U+3000 is the full-width space of Chinese text; it counts as whitespace, so the title is
    // still blank.
    title->setText(QStringLiteral("\u3000"));
    EXPECT_FALSE(save->isEnabled());
    title->setText(QStringLiteral(" 新标题 "));
    summary->setPlainText(QStringLiteral("\n新概要  "));
    save->click();
    const auto result = blockingWait(std::move(task));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, (ChapterMetaEdit{QStringLiteral("新概要"), QStringLiteral("新标题")}));

    // The title is valid here, so the empty result comes from Cancel alone.
    auto cancelled = showChapterMetaEditorSheet(&window, QString(), QStringLiteral("t"));
    detailTestOpenFrame(window)->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_FALSE(blockingWait(std::move(cancelled)).has_value());
}

