/*
 * Drives the reader page, its drawer and its sheets with GoogleTest, and checks both what they
 * show and what reaches the store. In ReaderMarksTest a test first writes chapters or rows, then
 * opens the page, acts on widgets or page methods, and waits with tickUntil before it reads the
 * store back. Handlers that wait for a sheet's answer run as detached tasks, so that the test can
 * find the sheet and answer it. ReaderSearchTabTest runs the search tab without a page. The search
 * history is shared between tabs, so both fixtures clear it before a test starts.
 */
#include "features/reader/application/reader_style_controller.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/data/story_reader_content_source.h"
#include "features/reader/domain/reader_book_search.h"
#include "features/reader/presentation/reader_annotation_composer_sheet.h"
#include "features/reader/presentation/reader_chrome.h"
#include "features/reader/presentation/reader_content_view.h"
#include "features/reader/presentation/reader_drawer.h"
#include "features/reader/presentation/reader_page.h"
#include "features/reader/presentation/reader_page_widget.h"
#include "features/reader/presentation/reader_settings_sheet.h"
#include "features/stats/data/reading_stat_provider.h"
#include "features/stats/data/stats_repository.h"

#include "manual_clock.h"
#include "reader_page_harness.h"
#include "shared_kit_test_support.h"
#include "story_workspace_test_support.h"

#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "shared/presentation/shared_drawers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

// Serves one ready-made book whatever ids are asked for, so a test can set an access mode or
// chapter text without any files.
class MarksSource final : public ReaderContentSource {
public:
    explicit MarksSource(ReaderBookSnapshot book) : book(std::move(book)) {}
    // The member is copied out and not moved, so a second load gives the same book again.
    QCoro::Task<ReaderBookSnapshot> loadBook(QString, QString) override { co_return book; }
    ReaderBookSnapshot book;
};

// Marks the text as loaded, so the chapter counts as read without a further fetch. An empty title
// falls back to the id, which is why search headings in the tests read like "c1 (2)".
ReaderChapterSnapshot marksChapter(const QString &id, const QString &text, const QString &title = {}) {
    ReaderChapterSnapshot chapter;
    chapter.id = id;
    chapter.title = title.isEmpty() ? id : title;
    chapter.content = text;
    chapter.isContentLoaded = true;
    return chapter;
}

// A reader page on a real SQLite file, in a window sheets can open over.
class ReaderMarksTest : public ::testing::Test {
protected:
    // The shared preferences are set before a page exists. The stats keep a preference store of
    // their own, so reading time recorded by a page does not show up in the preferences a test
    // inspects. The history is static and would otherwise carry over from the test that ran before
    // in the same process.
    ReaderMarksTest() {
        AppPreferences::setShared(preferences);
        state = std::make_shared<DatabaseReaderLocalStateRepository>(fixture.database, clock);
        stats = std::make_shared<ReadingStatProvider>(std::make_shared<StatsRepository>(std::make_shared<MemoryAppPreferences>(), clock));
        host.resize(480, 720);
        ReaderDrawerSearchTab::sharedHistory().clear();
    }
    ~ReaderMarksTest() override {
        // A sheet still open after a failed assertion is dismissed while the page is alive, since
        // a page task may be waiting for its answer. This body runs before the members are
        // destroyed, so the page also goes before the host, the store and the clock it was given.
        if (AppSheetFrame *frame = AppSheetFrame::topmostIn(&host)) frame->reject();
        delete page;
    }

    // Opens the page on the fixture's clock, stats and preferences, and keeps it in the member
    // that settle() and the destructor use. The pointer is simply replaced, so a test that opens a
    // second page must delete the first one itself, as the theme and language loop does.
    ReaderPage *open(ReaderPageInputs inputs) {
        // A test may bring its own store; otherwise the page writes to the one that annotations()
        // and bookmarks() read back.
        if (!inputs.stateRepository) inputs.stateRepository = state;
        ReaderPageServices services;
        services.clock = clock;
        services.readingStats = stats;
        services.preferences = preferences;
        page = readerOpenPage(std::move(inputs), services, host, *clock);
        return page;
    }
    ReaderPageInputs local(const QString &workId, const QString &chapterId) {
        ReaderPageInputs inputs;
        // The source's language is fixed to English here; a test in another language replaces
        // contentSource after this call.
        inputs.contentSource = std::make_shared<StoryReaderContentSource>(fixture.workspace, QStringLiteral("en"));
        inputs.workId = workId;
        inputs.chapterId = chapterId;
        return inputs;
    }
    ReaderPageInputs fixed(ReaderBookSnapshot book) {
        ReaderPageInputs inputs;
        // The id has to be read before the next line moves the book away.
        inputs.workId = book.workId;
        inputs.contentSource = std::make_shared<MarksSource>(std::move(book));
        return inputs;
    }
    bool tickUntil(const std::function<bool()> &condition, int timeoutMs = 15000) {
        return readerTickUntil(*clock, condition, timeoutMs);
    }
    void settle() { readerSettle(*clock, page); }
    template <typename T>
    T *waitForSheet() {
        // Looks only inside the topmost sheet, so a sheet of another kind on top keeps the wait
        // going. After 5000 ms without a match the result is null, which is why callers assert on
        // it before use.
        T *found = nullptr;
        tickUntil([&] {
            AppSheetFrame *frame = AppSheetFrame::topmostIn(&host);
            found = frame ? frame->findChild<T *>() : nullptr;
            return found != nullptr;
        }, 5000);
        return found;
    }
    // Reads from the store and not from the page, so it shows what was really saved. The wait
    // blocks until the load is done.
    QList<ReaderAnnotationSnapshot> annotations(const QString &workId) { return blockingWait(state->loadAnnotations(workId)); }
    QList<ReaderBookmarkSnapshot> bookmarks(const QString &workId) { return blockingWait(state->loadBookmarks(workId)); }
    // A local work of the given chapter texts, read from its files.
    PlumetWork work(const QStringList &texts) {
        // Chapters are titled from 1 while chapterIds counts from 0, so "Chapter 1" is
        // chapterIds.at(0). The ids are appended: a test that makes a second work must clear the
        // list first, or the indexes still point into the first work.
        const PlumetWork made = fixture.createWork(QStringLiteral("Book"));
        for (int i = 0; i < texts.size(); ++i) {
            const PlumetChapter chapter = fixture.addChapter(made.id, QStringLiteral("Chapter %1").arg(i + 1));
            blockingWait(fixture.ws().saveChapterMarkdownDocument(chapter.id, texts.at(i)));
            chapterIds << chapter.id;
        }
        return made;
    }
    // A selection in the second paragraph. The selection's offsets count from the paragraph and
    // sourceStart is where that paragraph begins in the chapter, so the mark should span 20 + 3 =
    // 23 to 20 + 8 = 28. The 20 fits a first paragraph of 18 characters and a blank line of two.
    ReaderSelectionAction selection(const QString &action) {
        ReaderSelectionAction a;
        a.action = action;
        a.paragraphIndex = 1;
        a.sourceStart = 20;
        a.selectedText = QStringLiteral("lamps");
        a.selectionStart = 3;
        a.selectionEnd = 8;
        return a;
    }

    // Members are built in this order and destroyed in reverse: the language is set before the
    // workspace creates anything, and the workspace with its database outlives the store that is
    // declared after it.
    LocaleScope locale{QStringLiteral("en")};
    WorkspaceFixture fixture;
    // Time in milliseconds from a fixed start, so ids and timestamps that contain it can be
    // compared exactly.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1'800'000'000'000);
    std::shared_ptr<MemoryAppPreferences> preferences = std::make_shared<MemoryAppPreferences>();
    std::shared_ptr<DatabaseReaderLocalStateRepository> state;
    std::shared_ptr<ReadingStatProvider> stats;
    QStringList chapterIds;
    QWidget host;
    ReaderPage *page = nullptr;
};

// What each selection action stores, by access mode: the id's marker, the type the composer
// returns and the colour of that final type; a dismissed composer and a book that is not the
// author's store nothing.
TEST_F(ReaderMarksTest, SelectionActionsStoreTheirMarks) {
    const PlumetWork w = work({QStringLiteral("The night settled.\n\nThe lamps came on one by one.")});
    open(local(w.id, chapterIds.at(0)));
    const ReaderChapterSnapshot chapter = page->book()->chapters.at(0);
    const QStringList paragraphs = page->_resolveChapterContent(chapter).paragraphs;
    struct Case {
        const char *action;
        // Composer: nothing (no sheet), "dismiss", or the type picked before saving a body.
        const char *composer;
        // No value means that the action must leave the store as it was; the marker and colour are
        // then not looked at.
        std::optional<ReaderAnnotationType> storedType;
        const char *marker;
        const char *colour;
    };
    // In the third row the action and the final type differ: the composer opens on underline, the
    // test picks thought, and the stored colour is the one for thought. The last row is an action
    // that stores nothing and opens no sheet.
    const Case cases[] = {
        {"highlight", nullptr, ReaderAnnotationType::highlight, "::h::", "#F0C94A"},
        {"annotate", "keep", ReaderAnnotationType::note, "::n::", "#D97745"},
        {"foreshadow", "thought", ReaderAnnotationType::thought, "::n::", "#4F8F6F"},
        {"thought", "dismiss", std::nullopt, nullptr, nullptr},
        {"comment", nullptr, std::nullopt, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        const qsizetype before = annotations(w.id).size();
        // Moving the clock gives each case its own creation time, so the new mark can be told from
        // those of the earlier cases by createdAt alone.
        clock->advance(1000);
        const qint64 t = clock->nowMs();
        bool done = false;
        // The handler suspends until the sheet is answered, so waiting for it here would leave
        // nobody to answer. The lambda takes everything as parameters because a coroutine copies
        // its parameters into its frame, while captures would live in the temporary lambda and be
        // gone after the first suspension.
        detachTask([](ReaderPage *page, ReaderSelectionAction a, ReaderChapterSnapshot ch, QStringList p, bool *done) -> QCoro::Task<> {
            co_await page->_handleSelection(a, ch, p);
            *done = true;
        }(page, selection(QString::fromLatin1(c.action)), chapter, paragraphs, &done), QStringLiteral("test"));
        if (c.composer) {
            ReaderAnnotationComposerSheet *sheet = waitForSheet<ReaderAnnotationComposerSheet>();
            ASSERT_TRUE(sheet);
            if (QString::fromLatin1(c.action) == QStringLiteral("foreshadow")) {
                EXPECT_EQ(sheet->chosenType(), ReaderAnnotationType::underline);
            }
            // A mark that is not stored yet offers nothing to remove; the edit test expects the
            // button for a stored one.
            EXPECT_EQ(sheet->removeButton(), nullptr);
            if (QString::fromLatin1(c.composer) == QStringLiteral("dismiss")) {
                AppSheetFrame::topmostIn(&host)->reject();
            } else {
                if (QString::fromLatin1(c.composer) == QStringLiteral("thought")) sheet->segment(ReaderAnnotationType::thought)->click();
                // The spaces around the text check trimming: the stored body must be "why here".
                sheet->bodyField()->setPlainText(QStringLiteral("  why here  "));
                sheet->submit();
            }
        }
        // Also keeps the flag alive long enough: the task writes through a pointer to this
        // iteration's variable, so a passing case does not leave the loop body before that write.
        ASSERT_TRUE(tickUntil([&] { return done; }));
        const QList<ReaderAnnotationSnapshot> stored = annotations(w.id);
        if (!c.storedType) {
            EXPECT_EQ(stored.size(), before);
            continue;
        }
        ASSERT_EQ(stored.size(), before + 1);
        // Searches by time and not by position, so the check does not depend on the order in which
        // the store returns marks.
        const auto made = std::find_if(stored.cbegin(), stored.cend(), [&](const ReaderAnnotationSnapshot &x) { return x.createdAt == t; });
        ASSERT_NE(made, stored.cend());
        const ReaderAnnotationSnapshot &a = *made;
        EXPECT_EQ(a.type, *c.storedType);
        EXPECT_EQ(a.highlightColor, QString::fromLatin1(c.colour));
        // The id is built from work, chapter, paragraph, selection, marker and time, for example
        // "<work>::<chapter>::p1::s3-8::h::" followed by t. With the time in it, marking the same
        // words twice gives two ids and not an overwrite.
        EXPECT_EQ(a.id, w.id + QStringLiteral("::") + chapter.id + QStringLiteral("::p1::s3-8") + QString::fromLatin1(c.marker) +
                            QString::number(t));
        // A highlight is stored at once without a composer, so its body stays empty.
        EXPECT_EQ(a.body, *c.storedType == ReaderAnnotationType::highlight ? QString() : QStringLiteral("why here"));
        ASSERT_TRUE(a.anchor.locator);
        EXPECT_EQ(a.anchor.locator->startOffset, 23);
        EXPECT_EQ(a.anchor.locator->endOffset, 28);
        EXPECT_EQ(a.createdAt, t);
        // The page's own list must match the store in content and order, without a reload of the
        // page.
        EXPECT_EQ(page->annotations(), stored);
        EXPECT_TRUE(page->chromeVisible());
    }
}

TEST_F(ReaderMarksTest, APublishedPreviewOffersNoMarksAndEditsNothing) {
    ReaderBookSnapshot book = ReaderBookSnapshot::empty(QStringLiteral("pub"));
    book.accessMode = ReaderAccessMode::publishedPreview;
    book.chapters = {marksChapter(QStringLiteral("c1"), QStringLiteral("The lamps came on."))};
    open(fixed(book));
    const ReaderChapterSnapshot chapter = page->book()->chapters.at(0);
    // Both tasks are waited for directly, with nothing here to answer a sheet, so the handlers
    // must return without opening one. The check for a topmost sheet and the empty store below
    // confirm it.
    blockingWait(page->_handleSelection(selection(QStringLiteral("highlight")), chapter, {QStringLiteral("The lamps came on.")}));
    ReaderAnnotationSnapshot note;
    note.id = QStringLiteral("n");
    blockingWait(page->_openAnnotationEditor(note));
    EXPECT_EQ(AppSheetFrame::topmostIn(&host), nullptr);
    EXPECT_TRUE(annotations(QStringLiteral("pub")).isEmpty());
}

// Editing keeps the id, anchor, colour and creation time; removing deletes.
TEST_F(ReaderMarksTest, AnEditKeepsTheMarksIdentityAndARemovalDeletesIt) {
    const PlumetWork w = work({QStringLiteral("The lamps came on.")});
    ReaderAnnotationSnapshot note;
    note.id = QStringLiteral("mark-1");
    note.workId = w.id;
    note.chapterId = chapterIds.at(0);
    note.chapterTitle = QStringLiteral("Chapter 1");
    note.selectedText = QStringLiteral("lamps");
    note.body = QStringLiteral("old");
    note.type = ReaderAnnotationType::note;
    note.highlightColor = QStringLiteral("#D97745");
    note.createdAt = 5;
    note.updatedAt = 5;
    // Stored before the page opens, so it belongs to what the page finds on opening. The creation
    // time of 5 lies far from the clock's start, so a creation time rewritten by an edit would
    // stand out.
    blockingWait(state->upsertAnnotation(note));
    open(local(w.id, chapterIds.at(0)));

    bool done = false;
    qint64 editedAt = 0;
    // Starts the editor on the mark as it is in the store now, so the second call gets the edited
    // version and not the first one. It resets the flag before the task starts, because the flag
    // is still true from the edit before.
    const auto edit = [&] {
        done = false;
        detachTask([](ReaderPage *page, ReaderAnnotationSnapshot a, bool *done) -> QCoro::Task<> {
            co_await page->_openAnnotationEditor(a);
            *done = true;
        }(page, annotations(w.id).at(0), &done), QStringLiteral("test"));
        return waitForSheet<ReaderAnnotationComposerSheet>();
    };
    ReaderAnnotationComposerSheet *sheet = edit();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->bodyField()->toPlainText(), QStringLiteral("old"));
    ASSERT_TRUE(sheet->removeButton());
    // Changing the type and emptying the text together shows that both are taken over, while the
    // colour stays that of the note. This differs from a new mark, whose colour follows the type
    // picked in the composer.
    sheet->segment(ReaderAnnotationType::underline)->click();
    sheet->bodyField()->setPlainText(QString());
    editedAt = clock->nowMs();
    sheet->submit();
    ASSERT_TRUE(tickUntil([&] { return done; }));
    ReaderAnnotationSnapshot edited = annotations(w.id).at(0);
    EXPECT_EQ(edited.type, ReaderAnnotationType::underline);
    EXPECT_EQ(edited.body, QString());
    EXPECT_EQ(edited.highlightColor, QStringLiteral("#D97745"));
    EXPECT_EQ(edited.id, note.id);
    EXPECT_EQ(edited.createdAt, 5);
    // Only a lower bound, as the clock may move on between submit and the write.
    EXPECT_GE(edited.updatedAt, editedAt);

    sheet = edit();
    ASSERT_TRUE(sheet);
    // The request alone must end the editor's task; no second answer is given.
    sheet->requestRemove();
    ASSERT_TRUE(tickUntil([&] { return done; }));
    EXPECT_TRUE(annotations(w.id).isEmpty());
    // The page's list is checked besides the store, since a mark deleted only in the store would
    // still be drawn.
    EXPECT_TRUE(page->annotations().isEmpty());
}

// The reader's composer: its page colours, its fixed labels, 640 wide, and the rules of the
// public sheet.
TEST_F(ReaderMarksTest, TheReadersComposerHasItsLabelsAndTheSharedRules) {
    ReaderAnnotationComposerSheet::Input input;
    input.selectedText = QStringLiteral("lamps");
    // Highlight has no segment among the three checked here, so the composer starts on Note, as
    // the isChecked check below shows.
    input.initialType = ReaderAnnotationType::highlight;
    input.readerColors = ReaderColors::fromPreset(ReaderThemePreset::nightVoyage);
    ReaderAnnotationComposerSheet sheet(input, [](ReaderAnnotationComposerResult) {});
    EXPECT_EQ(sheet.segment(ReaderAnnotationType::note)->text(), QStringLiteral("Note"));
    EXPECT_EQ(sheet.segment(ReaderAnnotationType::thought)->text(), QStringLiteral("Idea"));
    EXPECT_EQ(sheet.segment(ReaderAnnotationType::underline)->text(), QStringLiteral("Foreshadow"));
    EXPECT_TRUE(sheet.segment(ReaderAnnotationType::note)->isChecked());
    EXPECT_EQ(sheet.bodyField()->placeholderText(), appText(QStringLiteral("readerAnnotationHint")));
    EXPECT_EQ(sheet.saveButton()->objectName(), QStringLiteral("reader-save-annotation"));
    EXPECT_EQ(sheet.bodyField()->objectName(), QStringLiteral("reader-annotation-input"));
    EXPECT_EQ(sheet.palette().color(QPalette::Window), input.readerColors->surface);
    // The second sheet is built inside this scope, so its labels are made in Chinese. The English
    // sheet above was checked before the language changed.
    LocaleScope zh{QStringLiteral("zh")};
    ReaderAnnotationComposerSheet chinese(input, [](ReaderAnnotationComposerResult) {});
    EXPECT_EQ(chinese.segment(ReaderAnnotationType::note)->text(), QStringLiteral("批注"));
    EXPECT_EQ(chinese.segment(ReaderAnnotationType::thought)->text(), QStringLiteral("灵感"));
    EXPECT_EQ(chinese.segment(ReaderAnnotationType::underline)->text(), QStringLiteral("伏笔"));
}

// A bookmark records where the reader is, not the chapter start; a second toggle removes it;
// removing it from the drawer clears the bar's state while the drawer stays open.
TEST_F(ReaderMarksTest, BookmarksToggleAtThePositionAndLeaveFromTheDrawer) {
    // The long first chapter gives the jump to progress 1.0 somewhere to go; in a short one the
    // offset could stay 0 and would not differ from the chapter start.
    const PlumetWork w = work({QString(3000, QChar(0x4E2D)), QStringLiteral("Two")});
    open(local(w.id, chapterIds.at(0)));
    page->_jumpToCurrentChapterProgress(1.0);
    settle();
    clock->advance(400);
    settle();
    // Read after the last settle and right before the click, so it is the position that the
    // bookmark has to record.
    const qint64 offset = page->_currentSourceOffset();
    ASSERT_GT(offset, 0);
    QToolButton *bookmark = page->chrome()->button(QStringLiteral("reader-chrome-bookmark"));
    ASSERT_TRUE(bookmark->isEnabled());
    bookmark->click();
    ASSERT_TRUE(tickUntil([&] { return page->currentChapterBookmarked(); }));
    QList<ReaderBookmarkSnapshot> stored = bookmarks(w.id);
    ASSERT_EQ(stored.size(), 1);
    // The id holds only work and chapter and no offset, so a chapter has one bookmark, and a
    // toggle at any position in it finds the same one.
    EXPECT_EQ(stored.at(0).id, w.id + QStringLiteral("::") + chapterIds.at(0));
    EXPECT_EQ(stored.at(0).chapterTitle, QStringLiteral("Chapter 1"));
    // Despite its name the field holds the offset in the chapter's source text, the same number as
    // the locator's start, and not a pixel distance.
    EXPECT_DOUBLE_EQ(stored.at(0).scrollOffset, double(offset));
    ASSERT_TRUE(stored.at(0).locator);
    EXPECT_EQ(stored.at(0).locator->startOffset, offset);
    EXPECT_EQ(bookmark->toolTip(), appText(QStringLiteral("readerRemoveBookmark")));
    bookmark->click();
    ASSERT_TRUE(tickUntil([&] { return !page->currentChapterBookmarked(); }));
    EXPECT_TRUE(bookmarks(w.id).isEmpty());

    // The third click sets the bookmark again, so that the drawer has a row to remove.
    bookmark->click();
    ASSERT_TRUE(tickUntil([&] { return page->currentChapterBookmarked(); }));
    page->chrome()->button(QStringLiteral("reader-open-toc"))->click();
    ReaderDrawer *drawer = page->drawer();
    ASSERT_TRUE(drawer->isOpen());
    EXPECT_EQ(drawer->panel()->width(), ReaderDrawer::panelWidth(page->width()));
    // The plain number pins the rule itself: for the 480 wide window the panel takes 384, which is
    // 80 percent. The line above would pass for any rule.
    EXPECT_EQ(drawer->panel()->width(), 384);
    // Tab 1 is Bookmarks as long as the drawer shows the contents tab; without it the numbers
    // shift down by one.
    drawer->tabs()->setCurrentIndex(1);
    QToolButton *remove = drawer->findChild<QToolButton *>(QStringLiteral("reader-bookmark-remove"));
    ASSERT_TRUE(remove);
    remove->click();
    ASSERT_TRUE(tickUntil([&] { return !page->currentChapterBookmarked(); }));
    EXPECT_TRUE(drawer->isOpen());
    EXPECT_TRUE(tickUntil([&] { return drawer->findChild<QLabel *>(QStringLiteral("reader-bookmarks-heading")) != nullptr; }));
}

// Where the drawer takes the reader for a mark: the repaired locator, a quote found once,
// else the quote searched in its paragraph from the selection start.
TEST_F(ReaderMarksTest, MarksAreFoundAgainInTheirChapter) {
    ReaderBookSnapshot book = ReaderBookSnapshot::empty(QStringLiteral("w"));
    // Paragraph starts: 0, 14, 34.
    book.chapters = {marksChapter(QStringLiteral("c1"), QStringLiteral("Alpha bravo.\n\nCharlie bell bell.\n\nOnly once here."))};
    open(fixed(book));
    const ReaderChapterSnapshot chapter = page->book()->chapters.at(0);
    const QString text = page->_resolveChapterContent(chapter).sourceText;
    // The expected offsets in the table rest on these paragraph starts, so a change in how the
    // content is resolved fails here and not in a confusing case below.
    ASSERT_EQ(text.indexOf(QStringLiteral("Charlie")), 14);
    struct Case {
        const char *name;
        QString quote;
        qint64 paragraph;
        qint64 selectionStart;
        bool withLocator;
        std::optional<qint64> expected;
    };
    // In the second paragraph, which starts at 14, "bell" stands at 8 and at 13. A selection start
    // of 10 finds the one at 13 and gives 27; with 17 none follows, so the search begins again and
    // gives 22. A quote that is not there falls back to paragraph start plus selection: 14 + 4 =
    // 18. A quote found once in the whole chapter wins even when the paragraph index is wrong, as
    // in the second row.
    const Case cases[] = {
        {"a moved locator is repaired", QStringLiteral("once"), 2, 0, true, text.indexOf(QStringLiteral("once"))},
        {"a quote found once", QStringLiteral("Only once"), 0, 0, false, 34},
        {"twice: the one at or after the selection start", QStringLiteral("bell"), 1, 10, false, 14 + 13},
        {"twice: from the start when none follows", QStringLiteral("bell"), 1, 17, false, 14 + 8},
        {"an empty quote: the paragraph start plus the selection", QString(), 1, 3, false, 17},
        {"a quote not in its paragraph", QStringLiteral("zulu bell"), 1, 4, false, 18},
        {"a paragraph past the end", QStringLiteral("bell"), 9, 0, false, std::nullopt},
    };
    for (const Case &c : cases) {
        ReaderAnnotationSnapshot a;
        a.chapterId = QStringLiteral("c1");
        a.selectedText = c.quote;
        a.anchor.paragraphIndex = c.paragraph;
        a.anchor.selectionStart = c.selectionStart;
        if (c.withLocator) {
            // The locator is built against the text "x once", where the quote sits at 2 to 6. In
            // the real chapter those offsets cover other letters, so the quote has to be looked up
            // again and is found at 39.
            ReaderTextLocator locator = _buildReaderTextLocator(QStringLiteral("c1"), 2, 6, c.quote, QStringLiteral("x once"));
            a.anchor.locator = locator;
        }
        EXPECT_EQ(page->_resolveAnnotationNavigationSourceOffset(a, chapter), c.expected) << c.name;
    }
}

TEST_F(ReaderMarksTest, TheMarkSignatureFollowsEveryShownField) {
    ReaderBookSnapshot book = ReaderBookSnapshot::empty(QStringLiteral("w"));
    book.chapters = {marksChapter(QStringLiteral("c1"), QStringLiteral("Text."))};
    open(fixed(book));
    ReaderAnnotationSnapshot a;
    a.id = QStringLiteral("a");
    a.chapterId = QStringLiteral("c1");
    a.body = QStringLiteral("b");
    ReaderAnnotationSnapshot b = a;
    b.id = QStringLiteral("b");
    const auto signatureOf = [&](QList<ReaderAnnotationSnapshot> list) {
        // Puts the list straight into the page, past the store, so a signature can be taken for
        // any set of marks. It relies on annotations() returning a reference to the page's own
        // list; the list stays changed until the next call.
        const_cast<QList<ReaderAnnotationSnapshot> &>(page->annotations()) = list;
        return page->_buildAnnotationSignature(QStringLiteral("c1"));
    };
    const qint64 base = signatureOf({a, b});
    const std::pair<const char *, std::function<void(ReaderAnnotationSnapshot &)>> changes[] = {
        {"id", [](ReaderAnnotationSnapshot &x) { x.id = QStringLiteral("z"); }},
        {"updatedAt", [](ReaderAnnotationSnapshot &x) { x.updatedAt = 9; }},
        {"type", [](ReaderAnnotationSnapshot &x) { x.type = ReaderAnnotationType::thought; }},
        {"colour", [](ReaderAnnotationSnapshot &x) { x.highlightColor = QStringLiteral("#000000"); }},
        {"body", [](ReaderAnnotationSnapshot &x) { x.body = QStringLiteral("c"); }},
        {"selected text", [](ReaderAnnotationSnapshot &x) { x.selectedText = QStringLiteral("s"); }},
    };
    for (const auto &[name, change] : changes) {
        // Starts from a fresh copy, so one field differs at a time and a field left out of the
        // signature is named by the failing message.
        ReaderAnnotationSnapshot changed = a;
        change(changed);
        EXPECT_NE(signatureOf({changed, b}), base) << name;
    }
    EXPECT_NE(signatureOf({b, a}), base) << "order";
    EXPECT_NE(signatureOf({a}), base) << "set";
    ReaderAnnotationSnapshot elsewhere = a;
    elsewhere.chapterId = QStringLiteral("c2");
    // Adding a mark of chapter c2 must not change the signature of c1; otherwise an edit elsewhere
    // would count as a change here.
    EXPECT_EQ(signatureOf({a, b, elsewhere}), base) << "another chapter's mark";
    // Uses the list left by the call above, three marks of which two are in c1. None sets a
    // paragraph, so both land under paragraph 0 and the c2 mark is left out.
    EXPECT_EQ(page->_buildAnnotationMap(QStringLiteral("c1")).value(0).size(), 2);
}

TEST(ReaderDrawerTest, ContentsTitlesAndBadgesFollowTheLanguage) {
    struct Case {
        int index;
        const char *title;
        std::optional<QString> display;
        bool special;
        const char *english;
        const char *chinese;
    };
    // The index counts from 0 and the shown number from 1. A display title wins when it is not
    // blank, and is trimmed; a special chapter or a title that already carries its own chapter
    // number gets no second one. The "{title}" row checks that a title that looks like a
    // placeholder is put in as plain text.
    const Case cases[] = {
        {0, " Dawn ", std::nullopt, false, "Chapter 1 Dawn", "第1章 Dawn"},
        {4, "Dawn", std::nullopt, false, "Chapter 5 Dawn", "第5章 Dawn"},
        {2, "Preface", std::nullopt, true, "Preface", "Preface"},
        {3, "第四章 夜", std::nullopt, false, "第四章 夜", "第四章 夜"},
        {1, "Dawn", QStringLiteral(" Chapter 2 · Dawn "), false, "Chapter 2 · Dawn", "Chapter 2 · Dawn"},
        {1, "Dawn", QStringLiteral("  "), false, "Chapter 2 Dawn", "第2章 Dawn"},
        {6, "{title}", std::nullopt, false, "Chapter 7 {title}", "第7章 {title}"},
    };
    // Each string holds the English letter first and the Chinese one second; the check below cuts
    // out one of them with mid().
    const std::pair<ReaderAnnotationType, const char *> badges[] = {
        {ReaderAnnotationType::note, "N批"},
        {ReaderAnnotationType::thought, "I灵"},
        {ReaderAnnotationType::highlight, "H亮"},
        {ReaderAnnotationType::underline, "F伏"},
    };
    for (const bool chinese : {false, true}) {
        LocaleScope scope(chinese ? QStringLiteral("zh") : QStringLiteral("en"));
        for (const Case &c : cases) {
            SCOPED_TRACE(c.title);
            EXPECT_EQ(ReaderTocSheet::_formatDrawerChapterTitle(c.index, QString::fromUtf8(c.title), c.display, c.special),
                      QString::fromUtf8(chinese ? c.chinese : c.english));
        }
        for (const auto &[type, letters] : badges) {
            EXPECT_EQ(ReaderDrawerAnnotationsTab::badgeLetter(type), QString::fromUtf8(letters).mid(chinese ? 1 : 0, 1));
        }
    }
}

// With a row height of 56 and a viewport of 456, row 10 starts at 560 and moves up by (456 − 56) /
// 2 = 200, so it sits in the middle at offset 360.
TEST(ReaderDrawerTest, ContentsCentring) {
    // current × 56 − max(0, (viewport − 56) / 2), within the scroll range.
    EXPECT_EQ(ReaderTocSheet::_alignedOffset(10, 456, 10000), 560 - 200);
    // 56 − 200 is negative, so the list stays at its top.
    EXPECT_EQ(ReaderTocSheet::_alignedOffset(1, 456, 10000), 0);
    // 5600 − 200 = 5400 is past the end of the scroll range and is cut to 3000.
    EXPECT_EQ(ReaderTocSheet::_alignedOffset(100, 456, 3000), 3000);
    // The viewport is lower than one row, so the half difference would be negative; it counts as 0
    // and the row is put at the top, 3 × 56 = 168.
    EXPECT_EQ(ReaderTocSheet::_alignedOffset(3, 40, 3000), 168);
    // A work's rows are 88 high.
    EXPECT_EQ(ReaderTocSheet::_alignedOffset(10, 456, 10000, ReaderTocSheet::workRowHeight), 880 - 184);
}

TEST(ReaderDrawerTest, TheRequestedTabWithAndWithoutContents) {
    struct Case {
        int requested;
        bool showToc;
        // Without the contents tab a request moves down by one and is then held within the
        // remaining tabs: 3 becomes 2, 1 becomes 0, and 0 stays at 0. With it, 9 ends on 3 and -2
        // on 0.
        int frame;
    };
    // Search with contents; Bookmarks for 1 and for 0 without them; never past the last tab.
    for (const Case &c : {Case{3, true, 3}, Case{1, false, 0}, Case{0, false, 0}, Case{3, false, 2}, Case{9, true, 3},
                          Case{-2, true, 0}}) {
        SCOPED_TRACE(testing::Message() << c.requested << " " << c.showToc);
        EXPECT_EQ(ReaderDrawer::_frameIndexFor(c.requested, c.showToc), c.frame);
    }
}

TEST(ReaderSearchTest, MatchesSnippetsAndTheCap) {
    const QString sixty = QString(QStringLiteral("word ")).repeated(60);
    // The first chapter alone has 60 matches, more than the cap of 50, so the second one must add
    // nothing. The cap counts over the whole book and not per chapter.
    const QList<ReaderSearchChapter> capped = {{QStringLiteral("c1"), sixty}, {QStringLiteral("c2"), QString(QStringLiteral("word ")).repeated(10)}};
    const QList<ReaderSearchResult> fifty = readerSearchBook(capped, QStringLiteral("word"));
    ASSERT_EQ(fifty.size(), 50);
    EXPECT_TRUE(std::all_of(fifty.cbegin(), fifty.cend(), [](const ReaderSearchResult &r) { return r.chapterIndex == 0; }));

    const QList<ReaderSearchResult> pairs = readerSearchBook({{QStringLiteral("c"), QStringLiteral("aaaa")}}, QStringLiteral("aa"));
    // Matches do not overlap: after the one at 0 the scan goes on at 2, so the "aa" at 1 is not
    // counted.
    ASSERT_EQ(pairs.size(), 2);
    EXPECT_EQ(pairs.at(0).locator.startOffset, 0);
    EXPECT_EQ(pairs.at(1).locator.startOffset, 2);
    // The dots are added on both sides even though the snippet is already the whole text.
    EXPECT_EQ(pairs.at(0).snippet, QStringLiteral("...aaaa..."));

    // The word starts at 20, so the snippet reaches back 10 characters, to "A", and 30 past the
    // word's end, which leaves out the last 10 of the 40 filler letters.
    const QString text = QStringLiteral("0123456789ABCDEFGHIJneedle") + QString(40, QLatin1Char('z'));
    const QList<ReaderSearchResult> one = readerSearchBook({{QStringLiteral("c"), text}}, QStringLiteral("needle"));
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.at(0).snippet, QStringLiteral("...ABCDEFGHIJneedle") + QString(30, QLatin1Char('z')) + QStringLiteral("..."));
    EXPECT_EQ(one.at(0).locator.quote, QStringLiteral("needle"));
    EXPECT_EQ(one.at(0).locator.chapterId, QStringLiteral("c"));
    EXPECT_TRUE(readerSearchBook({{QStringLiteral("c"), QStringLiteral("Word")}}, QStringLiteral("word")).isEmpty()) << "case-sensitive";
    // A query longer than the text simply finds nothing.
    EXPECT_TRUE(readerSearchBook({{QStringLiteral("c"), text}}, QString(10000, QLatin1Char('q'))).isEmpty());
}

// The search tab on its own, with a store of preferences.
class ReaderSearchTabTest : public ::testing::Test {
protected:
    ReaderSearchTabTest() { ReaderDrawerSearchTab::sharedHistory().clear(); }
    // Builds a tab over the given chapters. The book's id "W" ends up in the key of its last
    // query, "reader_search_last_query_v1:W". The lambda holds its own copy of the chapters, as
    // the tab may call it long after this function has returned.
    std::unique_ptr<ReaderDrawerSearchTab> tab(QList<ReaderSearchChapter> chapters = {}) {
        ReaderDrawerInputs inputs;
        inputs.book = ReaderBookSnapshot::empty(QStringLiteral("W"));
        for (const ReaderSearchChapter &c : chapters) inputs.book.chapters << marksChapter(c.id, c.text);
        inputs.preferences = preferences;
        inputs.searchChapters = [chapters] { return chapters; };
        return std::make_unique<ReaderDrawerSearchTab>(inputs);
    }
    void type(ReaderDrawerSearchTab &t, const QString &text) {
        t.field()->setText(text);
        // Calls the search itself, so the test does not depend on what a change in the field sets
        // off or when. Each call counts as one finished query for the history.
        t._search(text);
    }
    LocaleScope locale{QStringLiteral("en")};
    std::shared_ptr<MemoryAppPreferences> preferences = std::make_shared<MemoryAppPreferences>();
};

TEST_F(ReaderSearchTabTest, HistoryAndLastQueryAreKeptAndRestored) {
    {
        // The inner block destroys this tab before the next one is made, so what the second tab
        // shows must come from the preferences.
        auto t = tab({{QStringLiteral("c1"), QStringLiteral("abc and abc")}});
        for (const QString &typed : {QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("abc")}) type(*t, typed);
        // Newest first. A query that merely extends the one before it still gets its own entry.
        EXPECT_EQ(ReaderDrawerSearchTab::sharedHistory(), (QStringList{"abc", "ab", "a"}));
        // The scan may finish later than the call, so both the idle state and the result count are
        // waited for.
        ASSERT_TRUE(waitUntil([&] { return t->isIdle() && t->results().size() == 2; }));
        EXPECT_EQ(t->_groupedResults().size(), 1u);
        // The first row of a group is its heading, with the chapter title and the number of
        // matches; the matches come after it.
        EXPECT_EQ(t->resultList()->item(0)->text(), QStringLiteral("c1 (2)"));
        type(*t, QStringLiteral("ab"));
        // A repeated query moves to the front and is not listed twice.
        EXPECT_EQ(ReaderDrawerSearchTab::sharedHistory(), (QStringList{"ab", "abc", "a"}));
        // Twelve new queries on top of the three kept ones push the list past its limit; the
        // oldest go, and 10 stay.
        for (int i = 0; i < 12; ++i) type(*t, QStringLiteral("q%1").arg(i));
        EXPECT_EQ(ReaderDrawerSearchTab::sharedHistory().size(), 10);
        type(*t, QStringLiteral("abc"));
        // Waits because the write to the preferences need not be done when the search call
        // returns.
        ASSERT_TRUE(waitUntil([&] { return preferences->getString(QStringLiteral("reader_search_last_query_v1:W")) == QStringLiteral("abc"); }));
        EXPECT_EQ(preferences->value(QStringLiteral("reader_search_history_v1"))->toStringList().first(), QStringLiteral("abc"));
    }
    // A tab that comes back repeats the book's last query.
    ReaderDrawerSearchTab::sharedHistory().clear();
    auto again = tab({{QStringLiteral("c1"), QStringLiteral("abc and abc")}});
    // Checked without a wait: the stored query must be in the field as soon as the tab is built.
    EXPECT_EQ(again->field()->text(), QStringLiteral("abc"));
    ASSERT_TRUE(waitUntil([&] { return again->isIdle() && again->results().size() == 2; }));
    EXPECT_EQ(ReaderDrawerSearchTab::sharedHistory().first(), QStringLiteral("abc"));
    // Spaces only: the results and the last query go, the history stays.
    const QStringList history = ReaderDrawerSearchTab::sharedHistory();
    type(*again, QStringLiteral("   "));
    EXPECT_TRUE(again->results().isEmpty());
    EXPECT_TRUE(again->query().isEmpty());
    EXPECT_EQ(ReaderDrawerSearchTab::sharedHistory(), history);
    // The key itself goes, rather than being set to an empty text.
    ASSERT_TRUE(waitUntil([&] { return !preferences->containsKey(QStringLiteral("reader_search_last_query_v1:W")); }));
    // Asks isHidden() and not isVisible(), because this tab has no shown window, and in Qt a child
    // of an unshown widget counts as not visible even when nothing hid it.
    EXPECT_FALSE(again->statsLabel()->isHidden());
    EXPECT_EQ(again->statsLabel()->text(), QStringLiteral("%1 %2").arg(appText(QStringLiteral("readerTotalReading")), ReaderDrawerSearchTab::_formatDuration(0)));
}

TEST_F(ReaderSearchTabTest, StoredValuesOfAnotherTypeCountAsAbsent) {
    preferences->setValue(QStringLiteral("reader_search_history_v1"), 7);
    // A list with one entry is the telling case: QVariant turns such a list into its single
    // string, so a plain toString() would bring "x" back as the query. The type has to be checked
    // before the value is used.
    preferences->setValue(QStringLiteral("reader_search_last_query_v1:W"), QStringList{"x"});
    auto t = tab();
    EXPECT_TRUE(ReaderDrawerSearchTab::sharedHistory().isEmpty());
    EXPECT_TRUE(t->field()->text().isEmpty());
    // Seconds are dropped and not rounded: 3599 seconds give 59 minutes, and 3 hours plus 125
    // seconds give 3 hours and 2 minutes.
    EXPECT_EQ(ReaderDrawerSearchTab::_formatDuration(59 * 60 + 59), appText(QStringLiteral("readerFormatMinutes"), {{"minutes", "59"}}));
    EXPECT_EQ(ReaderDrawerSearchTab::_formatDuration(3 * 3600 + 125), appText(QStringLiteral("readerFormatHours"), {{"hours", "3"}, {"minutes", "2"}}));
}

// Only the latest query's results show, however the scans finish.
TEST_F(ReaderSearchTabTest, TheLatestQueryWins) {
    // The only "ab" is behind four million other letters, so the second scan has to go through the
    // whole text, while the first one, for "x", finds matches from the start.
    const QString big = QString(4'000'000, QLatin1Char('x')) + QStringLiteral("ab");
    auto t = tab({{QStringLiteral("c1"), big}});
    QStringList shown;
    // Notes the query at the moment results are shown, so results of the replaced query would
    // leave an extra entry even if the right ones followed.
    QObject::connect(t.get(), &ReaderDrawerSearchTab::resultsShown, t.get(), [&] { shown << t->query(); });
    type(*t, QStringLiteral("x"));
    type(*t, QStringLiteral("ab"));
    ASSERT_TRUE(waitUntil([&] { return t->isIdle(); }));
    EXPECT_EQ(shown, QStringList{QStringLiteral("ab")});
    ASSERT_EQ(t->results().size(), 1);
    EXPECT_EQ(t->results().at(0).locator.startOffset, 4'000'000);
}

// The search reads the chapters no one has opened yet, once.
TEST_F(ReaderMarksTest, TheSearchFindsWordsInChaptersNotOpenedYet) {
    const PlumetWork w = work({QStringLiteral("First chapter."), QStringLiteral("Second chapter."), QStringLiteral("The lighthouse keeper.")});
    open(local(w.id, chapterIds.at(0)));
    // Guards the point of the test: were the third chapter already loaded, the search would prove
    // nothing about reading unopened ones.
    ASSERT_FALSE(page->book()->chapters.at(2).isContentLoaded);
    page->_openDrawer(3);
    ReaderDrawerSearchTab *search = page->drawer()->searchTab();
    ASSERT_TRUE(search);
    EXPECT_TRUE(tickUntil([&] { return QApplication::focusWidget() == search->field(); }, 3000));
    search->field()->setText(QStringLiteral("lighthouse"));
    search->_search(QStringLiteral("lighthouse"));
    // The page must first have read the texts of all chapters; an idle tab alone could mean that
    // it searched without them.
    ASSERT_TRUE(tickUntil([&] { return page->searchTextsReady() && search->isIdle() && search->results().size() == 1; }));
    const ReaderSearchResult result = search->results().at(0);
    EXPECT_EQ(result.chapterIndex, 2);
    EXPECT_EQ(search->resultList()->item(0)->text(), QStringLiteral("Chapter 3 (1)"));
    // Choosing it closes the drawer and opens the chapter at the match.
    search->resultList()->itemClicked(search->resultList()->item(1));
    EXPECT_FALSE(page->drawer()->isOpen());
    settle();
    EXPECT_EQ(page->chapterIndex(), 2);
    // The chapter must open at the match, at 4 in "The lighthouse keeper.", and not at its start.
    EXPECT_EQ(page->initialSourceOffset(), result.locator.startOffset);
}

// The drawer gives the keyboard back to the button that opened it, where the next key acts; when
// that button was hidden meanwhile (the reader hid its bars), the reading text takes it.
TEST_F(ReaderMarksTest, TheDrawerGivesTheKeyboardBack) {
    const PlumetWork w = work({QStringLiteral("First chapter."), QStringLiteral("Second chapter.")});
    open(local(w.id, chapterIds.at(0)));
    host.activateWindow();
    // Qt reports no focus widget for the application while none of its windows is active, so the
    // focus checks below need this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    // The bars show on a tap in the page; the contents button is on them.
    if (!page->chrome()->inputs().visible) page->_toggleChrome();
    // A guarded pointer, because the bars may delete the button when they change; it then turns
    // null and does not dangle.
    QPointer<QWidget> contents;
    ASSERT_TRUE(tickUntil([&] {
        contents = page->findChild<QWidget *>(QStringLiteral("reader-open-toc"));
        return contents && contents->isVisible();
    }, 5000));
    contents->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(contents->hasFocus());
    // Sends the key to whatever widget has the focus, as a real keyboard would, so a wrong focus
    // shows as a key without effect. The assertion inside leaves only this lambda and not the
    // test.
    const auto press = [](Qt::Key key) {
        QWidget *target = QApplication::focusWidget();
        ASSERT_TRUE(target) << "nothing has the keyboard";
        QTest::keyClick(target, key);
    };
    press(Qt::Key_Space);
    ASSERT_TRUE(tickUntil([&] { return page->drawer()->isOpen(); }, 3000));
    press(Qt::Key_Escape);
    ASSERT_FALSE(page->drawer()->isOpen());
    EXPECT_EQ(QApplication::focusWidget(), contents.data());
    // Having the focus is not enough: the same key must open the drawer again from the returned
    // button.
    press(Qt::Key_Space);
    ASSERT_TRUE(tickUntil([&] { return page->drawer()->isOpen(); }, 3000)) << "the key did not act on the button";

    // The bars hide while the drawer is open: its button cannot take the keyboard back.
    if (page->chrome()->inputs().visible) page->_toggleChrome();
    // Either is accepted, the button hidden or the button gone; in both cases it cannot take the
    // focus.
    ASSERT_TRUE(tickUntil([&] { return !contents || !contents->isVisible(); }, 3000));
    press(Qt::Key_Escape);
    ASSERT_FALSE(page->drawer()->isOpen());
    QWidget *focused = QApplication::focusWidget();
    ASSERT_TRUE(focused) << "nothing has the keyboard";
    // Any visible widget of the page will do, or the page itself. Focus left in the closed drawer
    // would fail the visibility check below.
    EXPECT_TRUE(focused == page || page->isAncestorOf(focused)) << focused->metaObject()->className();
    EXPECT_TRUE(focused->isVisible());
}

// The settings sheet writes each move to the style row at once; a stored value outside a
// slider's range is shown as it is and kept until that slider moves.
TEST_F(ReaderMarksTest, TheSettingsSheetWritesEachMove) {
    ReaderStyleState stored;
    // Far beyond the slider's upper end of 48, to see that opening the sheet or moving another
    // slider does not cut it down.
    stored.marginLeft = 300;
    stored.immersive = true;
    blockingWait(state->saveStyle(stored));
    const PlumetWork w = work({QStringLiteral("Text.")});
    open(local(w.id, chapterIds.at(0)));
    ASSERT_FALSE(page->chromeVisible());
    // The task lasts as long as the sheet is open, so it is detached and the test goes on to use
    // the sheet.
    detachTask(page, page->_showSettings(), QStringLiteral("test"));
    ReaderSettingsSheet *sheet = waitForSheet<ReaderSettingsSheet>();
    ASSERT_TRUE(sheet);
    ReaderTypesetSettings *settings = sheet->typeset();
    ReaderSettingSlider *left = settings->slider(QStringLiteral("marginLeft"));
    // The thumb stops at the end of its track, while the label shows the true stored value.
    EXPECT_DOUBLE_EQ(left->thumbValue(), 48);
    EXPECT_EQ(left->valueLabel()->text(), QStringLiteral("300"));

    ReaderSettingSlider *top = settings->slider(QStringLiteral("marginTop"));
    EXPECT_EQ(top->valueLabel()->text(), QStringLiteral("20"));
    // The inner slider counts stops and not pixels: stop 1 is 20 + 14 = 34, and stop 10 is the
    // upper end, 160.
    top->slider()->setValue(1);
    EXPECT_DOUBLE_EQ(page->styleController()->state().marginTop, 34);
    EXPECT_EQ(top->valueLabel()->text(), QStringLiteral("34"));
    const auto storedStyle = [&] { return blockingWait(state->loadStyle()); };
    // The page's state changes at once, as checked above, but the row in the database follows
    // later and has to be waited for.
    ASSERT_TRUE(tickUntil([&] { return storedStyle()->marginTop == 34; }));
    EXPECT_DOUBLE_EQ(storedStyle()->marginLeft, 300) << "another slider's move keeps the stored value";
    top->slider()->setValue(10);
    EXPECT_EQ(top->valueLabel()->text(), QStringLiteral("160"));

    ReaderSettingSlider *bottom = settings->slider(QStringLiteral("marginBottom"));
    // Collects the value of every stop: steps of 15 from 20, so twelve steps reach 200 exactly.
    QList<double> stops;
    for (int i = 0; i <= bottom->slider()->maximum(); ++i) {
        bottom->slider()->setValue(i);
        stops << page->styleController()->state().marginBottom;
    }
    EXPECT_EQ(stops.mid(0, 3), (QList<double>{20, 35, 50}));
    EXPECT_DOUBLE_EQ(stops.last(), 200);
    ReaderSettingSlider *weight = settings->slider(QStringLiteral("fontWeight"));
    QList<double> weights;
    for (int i = 0; i <= weight->slider()->maximum(); ++i) {
        weight->slider()->setValue(i);
        weights << page->styleController()->state().fontWeight;
    }
    EXPECT_EQ(weights, (QList<double>{300, 400, 500, 600, 700}));
    // However fast the moves come, the row ends with the last one.
    EXPECT_TRUE(tickUntil([&] { return storedStyle()->fontWeight == 700 && storedStyle()->marginBottom == 200; }));
    ReaderSettingSlider *letters = settings->slider(QStringLiteral("letterSpacing"));
    letters->slider()->setValue(0);
    EXPECT_EQ(letters->valueLabel()->text(), QStringLiteral("-0.50"));

    settings->alignSegment(ReaderTextAlign::center)->click();
    EXPECT_EQ(page->styleController()->state().textAlign, ReaderTextAlign::center);
    // Still immersive: the bars stay hidden; turning immersive off shows them.
    EXPECT_FALSE(page->chromeVisible());
    settings->immersiveSwitch()->click();
    EXPECT_FALSE(page->styleController()->state().immersive);
    EXPECT_TRUE(page->chromeVisible());
    settings->footerSwitch()->click();
    ASSERT_TRUE(tickUntil([&] { return !storedStyle()->showFooter; }));
    // Comes from the switch clicked before the footer's, so the footer's write must not bring the
    // old value back.
    EXPECT_FALSE(storedStyle()->immersive);
    EXPECT_DOUBLE_EQ(storedStyle()->marginLeft, 300);
    // Every slider and switch is named for a screen reader.
    for (QWidget *control : sheet->findChildren<QWidget *>()) {
        if (qobject_cast<QSlider *>(control) || qobject_cast<QAbstractButton *>(control)) {
            EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
        }
    }
}

// The drawer's tabs and the settings sheet as a reader sees them, light and night, English and
// Chinese (saved as pictures when INKVALE_SCREENSHOT_DIR is set).
TEST_F(ReaderMarksTest, TheDrawerAndTheSettingsSheetInBothThemesAndLanguages) {
    for (const auto &[preset, themeName] : {std::pair{ReaderThemePreset::warmPaper, "warm-paper"},
                                            std::pair{ReaderThemePreset::nightVoyage, "night-voyage"}}) {
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            LocaleScope scope(language);
            const bool chinese = language == QStringLiteral("zh");
            ReaderStyleState style;
            style.themePreset = preset;
            style.immersive = false;
            // Saved before the page opens, so the page starts in this theme with its bars shown.
            blockingWait(state->saveStyle(style));
            // work() appends to this list; without clearing it the second round would use chapters
            // of the first round's work.
            chapterIds.clear();
            const QString text = chinese ? QStringLiteral("城墙上的灯火一盏接着一盏亮起来。\n\n他站在朱雀大街的尽头，看着远处的钟楼。")
                                         : QStringLiteral("Lamps came on along the walls.\n\nHe stood at the end of the avenue by the tower.");
            // The same text three times, so the query further down has one match in each chapter
            // and the expected count is 3.
            const PlumetWork w = work({text, text, text});
            ReaderAnnotationSnapshot mark;
            mark.id = QStringLiteral("m");
            mark.workId = w.id;
            mark.chapterId = chapterIds.at(1);
            mark.chapterTitle = QStringLiteral("Chapter 2");
            mark.selectedText = chinese ? QStringLiteral("朱雀大街") : QStringLiteral("the avenue");
            mark.body = chinese ? QStringLiteral("这里要改") : QStringLiteral("Rewrite this");
            mark.type = ReaderAnnotationType::note;
            blockingWait(state->upsertAnnotation(mark));
            // A second mark whose chapter is not in the book, so the annotations tab is also drawn
            // with a mark that has lost its chapter.
            ReaderAnnotationSnapshot gone = mark;
            gone.id = QStringLiteral("g");
            gone.chapterId = QStringLiteral("deleted");
            gone.type = ReaderAnnotationType::underline;
            gone.highlightColor = QStringLiteral("#8B6AD9");
            blockingWait(state->upsertAnnotation(gone));
            ReaderPageInputs inputs = local(w.id, chapterIds.at(0));
            // Replaces the English source from local(), so that the book's content is prepared in
            // the language of this round.
            inputs.contentSource = std::make_shared<StoryReaderContentSource>(fixture.workspace, language);
            open(std::move(inputs));
            const QString suffix = QStringLiteral("%1-%2").arg(QLatin1String(themeName), language);
            page->_openDrawer(0);
            settle();
            EXPECT_FALSE(screenshot(host, QStringLiteral("reader-drawer-toc-") + suffix).isNull());
            page->drawer()->tabs()->setCurrentIndex(2);
            settle();
            EXPECT_FALSE(screenshot(host, QStringLiteral("reader-drawer-annotations-") + suffix).isNull());
            page->drawer()->tabs()->setCurrentIndex(3);
            ReaderDrawerSearchTab *search = page->drawer()->searchTab();
            ASSERT_TRUE(search);
            const QString query = chinese ? QStringLiteral("钟楼") : QStringLiteral("tower");
            search->field()->setText(query);
            search->_search(query);
            ASSERT_TRUE(tickUntil([&] { return page->searchTextsReady() && search->isIdle() && search->results().size() == 3; }));
            EXPECT_FALSE(screenshot(host, QStringLiteral("reader-drawer-search-") + suffix).isNull());
            // Closed first, so the pictures of the settings sheet do not show the drawer behind
            // it.
            page->drawer()->close();
            detachTask(page, page->_showSettings(), QStringLiteral("test"));
            ASSERT_TRUE(waitForSheet<ReaderSettingsSheet>());
            settle();
            EXPECT_FALSE(screenshot(host, QStringLiteral("reader-settings-") + suffix).isNull());
            // Dismissing the sheet and settling lets the detached settings task end before its
            // page is deleted.
            AppSheetFrame::topmostIn(&host)->reject();
            settle();
            delete page;
            // The destructor deletes whatever this points to, so after the last round it must be
            // null.
            page = nullptr;
        }
    }
}

// Two stores over one database writing one work at once (the reader beside the chapter
// editor) keep both changes.
TEST_F(ReaderMarksTest, TwoWritersOfOneWorkKeepBothMarks) {
    // Shares only the database and the clock with the fixture's store; anything the two keep in
    // memory is separate, as with two open screens.
    auto other = std::make_shared<DatabaseReaderLocalStateRepository>(fixture.database, clock);
    std::vector<QCoro::Task<>> writes;
    // The two stores take turns, and for each number the mark and the bookmark go through
    // different ones. Tasks of QCoro start when they are called, so the writes are under way
    // together before the first wait below.
    for (int i = 0; i < 20; ++i) {
        ReaderAnnotationSnapshot a;
        a.id = QStringLiteral("m%1").arg(i);
        a.workId = QStringLiteral("W");
        a.chapterId = QStringLiteral("c");
        ReaderBookmarkSnapshot b;
        b.id = QStringLiteral("b%1").arg(i);
        b.workId = QStringLiteral("W");
        b.chapterId = QStringLiteral("c%1").arg(i);
        writes.push_back(i % 2 ? state->upsertAnnotation(a) : other->upsertAnnotation(a));
        writes.push_back(i % 2 ? other->upsertBookmark(b) : state->upsertBookmark(b));
    }
    for (QCoro::Task<> &write : writes) blockingWait(std::move(write));
    // A store that read the work's marks, added its own and wrote the whole set back without
    // regard to the other would lose some, and the count would fall below 20.
    EXPECT_EQ(annotations(QStringLiteral("W")).size(), 20);
    EXPECT_EQ(bookmarks(QStringLiteral("W")).size(), 20);
}

} // namespace
} // namespace inkvale::test
