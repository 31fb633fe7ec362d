// The sitting's first stage: the author looks over the sample work, reads chapter 2 in the
// reader and dresses the book with a cover of their own, by mouse and keyboard.
#include "author_sitting.h"
#include "e2e_window_driver.h"

#include "app/app_loom.h"
#include "app/modular/app_registry.h"
#include "app/platform/app_tasks.h"
#include "app/startup/app_engine.h"
#include "features/cover/domain/cover_legacy_json_adapter.h"
#include "features/cover/presentation/cover_work_page.h"
#include "features/cover/presentation/designer/cover_designer_canvas.h"
#include "features/cover/presentation/designer/cover_designer_controller.h"
#include "features/cover/presentation/library_work_cover.h"
#include "features/model_essay/domain/model_essay_analysis_seed.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/presentation/reader_chrome.h"
#include "features/reader/presentation/reader_content_view.h"
#include "features/reader/presentation/reader_drawer.h"
#include "features/reader/presentation/reader_page.h"
#include "features/reader/presentation/reader_page_widget.h"
#include "features/reader/presentation/reader_paged_chapter_view.h"
#include "features/reader/presentation/reader_selection_toolbar.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/story/domain/foreshadowing.h"
#include "features/story/domain/rhythm_tree_outline.h"
#include "l10n/localization_runtime.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>

namespace inkvale::e2e {

namespace {

// The cast is unchecked and each step of the chain is dereferenced as it comes, so the window must
// be a MainLoomWindow whose engine, root view and runtime are already up. What comes back is a
// reference to the running program's own registry, which lets the test read the same stores that
// the screens write.
AppServiceRegistry &sittingServices(QWidget *window) {
    return static_cast<MainLoomWindow *>(window)->engine()->rootView()->runtime()->services();
}

// Lists what a screen reader finds shown, for a step that did not find its control.
void sittingDumpNames(QWidget *root) {
    // The search goes through the whole tree below root but leaves out root itself. Hidden widgets
    // and widgets with an empty name are skipped, so the list holds what could have been found by
    // name at the moment of the failure.
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible()) continue;
        const QString text = accessibleName(w);
        if (text.isEmpty()) continue;
        std::fprintf(stderr, "  %s [%s]: %s\n", w->metaObject()->className(), qPrintable(w->objectName()), qPrintable(text));
    }
}

// The shown label with this object name whose text holds, waiting for it.
QLabel *sittingWaitLabel(QWidget *root, const QString &objectName, const std::function<bool(const QString &)> &holds,
                         int timeoutMs = 20000) {
    QLabel *found = nullptr;
    test::waitUntil([&] {
        // Cleared on each look: pages rebuild their labels, and a label that matched on an earlier
        // look must not be handed back after it is gone or its text has changed.
        found = nullptr;
        for (QLabel *label : root->findChildren<QLabel *>(objectName)) {
            // There is no break, so when several shown labels match, the last one in tree order is
            // returned.
            if (label->isVisible() && holds(label->text())) found = label;
        }
        return found != nullptr;
    }, timeoutMs);
    // The failure is recorded here and tells the texts of all labels with this name, hidden ones
    // too. A label that exists with the right text but is not visible can therefore be told from
    // one with wrong figures.
    if (!found) {
        QStringList seen;
        for (QLabel *label : root->findChildren<QLabel *>(objectName)) seen << label->text();
        ADD_FAILURE() << "no label " << objectName.toStdString() << " as expected; shown: " << seen.join(" | ").toStdString();
    }
    return found;
}

// The sample finished installing: its chapters, its outline and its graphs are stored.
bool sittingSampleInstalled(StoryRepository &story, const QString &workId) {
    const QList<StoryGraph> graphs = blockingWait(story.listGraphs(workId));
    const bool outline = std::any_of(graphs.cbegin(), graphs.cend(),
                                     [](const StoryGraph &graph) { return graph.kind == QLatin1String("rhythm_tree"); });
    // The outline is looked for first, so while it is missing the work and its chapters are not
    // read at all on this look.
    if (!outline) return false;
    const StoryWork work = blockingWait(story.getWorkOrThrow(workId));
    const QList<StoryChapter> chapters = blockingWait(story.listChapters(workId));
    // The work's own counter has to agree with the chapter rows. Three stored rows beside a
    // chapterCount of 2 mean the sample is still landing, and the caller's wait goes on.
    return chapters.size() >= 3 && work.chapterCount == chapters.size();
}

// Finds the control and clicks it at once: pages build their controls anew as data lands, so a
// control found before a wait may be gone after it. False (after a test failure) when none comes.
bool sittingClick(QWidget *root, const QString &objectName, int timeoutMs = 20000) {
    QWidget *control = waitObject(root, objectName, timeoutMs);
    // EXPECT records the failure and carries on, and the fatal ASSERT macros cannot be used in a
    // function that returns a value. That is why the null check follows separately here, as it
    // does after the other expectations whose result is needed later.
    EXPECT_TRUE(control) << "no control " << objectName.toStdString();
    if (!control) return false;
    click(control);
    return true;
}

// Takes a single look and gives null when no reader is visible; the waiting is left to
// sittingOpenReader, which calls this again on each poll.
ReaderPage *sittingShownReader(QWidget *window) {
    for (ReaderPage *page : window->findChildren<ReaderPage *>()) {
        if (page->isVisible()) return page;
    }
    return nullptr;
}

// The reader page the author looks at.
ReaderPageWidget *sittingShownPage(ReaderPage *reader) {
    // The content view, its paged view and the page widget can each be absent while a chapter
    // loads. Each is tested before the next is asked for, and the answer is then null.
    ReaderPagedChapterView *paged = reader->contentView() ? reader->contentView()->pagedView() : nullptr;
    ReaderPageWidget *shown = paged ? paged->pageWidget(reader->pageIndex()) : nullptr;
    // A page widget that exists but is hidden counts as none, so key presses and pointer events
    // are not sent to a page the author cannot see.
    return shown && shown->isVisible() ? shown : nullptr;
}

// The reader shows a chapter laid out in pages: the one named, when one is.
bool sittingReaderSettled(ReaderPage *reader, const QString &chapterId = {}) {
    // The order matters: book() is dereferenced and its chapters are indexed below, so a missing
    // reader, an unloaded one, a null book and an empty chapter list must all be turned away
    // first. Callers may therefore pass a null reader.
    if (!reader || !reader->isLoaded() || !reader->book() || reader->book()->chapters.isEmpty()) return false;
    const ReaderChapterSnapshot &chapter = reader->book()->chapters.at(reader->chapterIndex());
    if (!chapterId.isEmpty() && chapter.id != chapterId) return false;
    ReaderPageWidget *shown = sittingShownPage(reader);
    // Loaded content is not enough: the visible page must also have at least one line laid out,
    // since the page index and the character points used later depend on the layout.
    return chapter.isContentLoaded && shown && shown->lineCount() > 0;
}

// A pointer's tap in the middle of the reading page: it shows or hides the reader's bars.
bool sittingTapReaderMiddle(ReaderPage *reader, bool barsShown) {
    // The tap is a toggle, so it is sent only when the bars are in the other state. Tapping while
    // they already are as wanted would flip them the wrong way.
    if (reader->chromeVisible() == barsShown) return true;
    QWidget *area = reader->contentView();
    if (!area) return false;
    clickAsPointer(area);
    const bool done = test::waitUntil([&] { return reader->chromeVisible() == barsShown; }, 5000);
    EXPECT_TRUE(done) << "a tap in the page's middle did not " << (barsShown ? "show" : "hide") << " the bars";
    return done;
}

// Reached through sittingReaderButton before each button of the bars is used, so callers need not
// remember whether an earlier step left the bars hidden.
bool sittingShowReaderBars(ReaderPage *reader) { return sittingTapReaderMiddle(reader, true); }

QWidget *sittingReaderButton(ReaderPage *reader, const QString &objectName) {
    if (!sittingShowReaderBars(reader)) return nullptr;
    QWidget *button = reader->chrome()->button(objectName);
    // The button must be both visible and enabled before it is handed out. Unlike sittingClick
    // this does not click, which leaves the caller free to check the button's name first.
    if (!button || !test::waitUntil([&] { return button->isVisible() && button->isEnabled(); }, 5000)) {
        ADD_FAILURE() << "the reader's " << objectName.toStdString() << " is not offered";
        return nullptr;
    }
    return button;
}

// A word of at least six letters that only this chapter's text holds (none when there is none).
QString sittingWordOnlyIn(const QList<QString> &texts, int chapter) {
    // Static, so the pattern is compiled once although the function runs for several chapters.
    static const QRegularExpression word(QStringLiteral("\\b[A-Za-z]{6,}\\b"));
    for (auto match = word.globalMatch(texts.at(chapter)); match.hasNext();) {
        const QString candidate = match.next().captured();
        bool elsewhere = false;
        for (int i = 0; i < texts.size() && !elsewhere; ++i) {
            // The other chapters are searched for the letters anywhere and in any case, which is
            // stricter than comparing whole words: "lantern" is turned down if another chapter has
            // "Lanterns". A search for the returned word can then have its hits in this chapter's
            // text alone.
            elsewhere = i != chapter && texts.at(i).contains(candidate, Qt::CaseInsensitive);
        }
        if (!elsewhere) return candidate;
    }
    return {};
}

// ---------------------------------------------------------------- the work's overview

bool sittingLooksOverTheWork(QWidget *window, StoryRepository &story, const QString &workId) {
    // The shelf's card opens the work at its chapter; the chapter's Back leads to the work page.
    QWidget *cover = waitObject(window, QStringLiteral("desktop-work-cover-") + workId, 60000);
    EXPECT_TRUE(cover) << "the shelf does not offer the sample work";
    if (!cover) return false;
    // The install has to be complete before the card is clicked, because the figures compared
    // further down are read from the store and would still be moving. Each poll asks the store
    // anew.
    EXPECT_TRUE(test::waitUntil([&] { return sittingSampleInstalled(story, workId); }, 60000)) << "the sample did not install";
    // The shelf lays its cards out again as the sample lands: the card shown now. A card away
    // from the middle comes to the middle on the first click and opens on the second.
    QWidget *back = nullptr;
    // A card already in the middle opens on the first pass and the loop ends. A card at the side
    // only moves on the first pass, the five second wait for Back runs out, and the second pass
    // finds the card again and opens it.
    for (int attempt = 0; attempt < 2 && !back; ++attempt) {
        cover = waitObject(window, QStringLiteral("desktop-work-cover-") + workId);
        if (!cover) break;
        click(cover);
        back = waitObject(window, QStringLiteral("libraryChapterEditorBack"), 5000);
    }
    EXPECT_TRUE(back) << "the work did not open at a chapter";
    if (!back) return false;
    click(back);
    EXPECT_TRUE(waitObject(window, QStringLiteral("library-work-section-plot"))) << "the work page did not open";

    const StoryWork work = blockingWait(story.getWorkOrThrow(workId));
    const QList<StoryChapter> chapters = blockingWait(story.listChapters(workId));
    // The hero card tells the work's stored figures.
    const QString chaptersText = QString::number(chapters.size()) + QStringLiteral(" chapters");
    // The whole text is compared, not a part of it: with 12 stored chapters the label must read
    // "12 chapters", so "112 chapters" would not pass.
    EXPECT_TRUE(sittingWaitLabel(window, QStringLiteral("work-chapter-count"), [&](const QString &text) { return text == chaptersText; }));

    if (!sittingClick(window, QStringLiteral("library-work-section-plot"))) return false;
    QWidget *overview = waitObject(window, QStringLiteral("work-plot-overview"));
    EXPECT_TRUE(overview) << "the plot section shows no overview";
    if (!overview) return false;
    windowPicture(*window, QStringLiteral("sitting-work-overview"));

    const QList<StoryGraph> graphs = blockingWait(story.listGraphs(workId));
    for (const StoryGraph &graph : graphs) {
        if (graph.kind == QLatin1String("rhythm_tree")) {
            // The stored outline, read again on every look: the card follows the rows.
            const auto stored = [&] {
                const StoryGraphBundle bundle = blockingWait(story.getGraphBundle(graph.id));
                const QList<StoryBlock> blocks = blockingWait(story.listGraphBlocks(graph.id));
                const StoryWork now = blockingWait(story.getWorkOrThrow(workId));
                return QString::number(RhythmTreeOutline::fromData(blocks, bundle, now).root.children.size()) +
                       QStringLiteral(" major rhythms");
            };
            // Without this check an empty outline would go through, as the card and the store
            // would agree on "0 major rhythms".
            EXPECT_NE(stored(), QStringLiteral("0 major rhythms")) << "the sample's outline is empty";
            QString expected;
            // The predicate stores the figure it has just compared in expected, so if the wait
            // runs out the message names the last value read from the store and not one taken
            // before the wait.
            EXPECT_TRUE(sittingWaitLabel(window, QStringLiteral("work-outline-count"),
                                         [&](const QString &text) { return text == (expected = stored()); }))
                << "the stored outline has " << expected.toStdString();
            // The first outline graph settles the check; later graphs of this kind are not looked
            // at.
            break;
        }
    }
    for (const StoryGraph &graph : graphs) {
        if (graph.kind == QLatin1String("world")) {
            const qsizetype nodes = blockingWait(story.getGraphBundle(graph.id)).nodes.size();
            // The label's wording follows the count: 1 gives "1 world entry", while 0 and 5 give
            // "0 world entries" and "5 world entries".
            const QString entries = QString::number(nodes) + (nodes == 1 ? QStringLiteral(" world entry") : QStringLiteral(" world entries"));
            EXPECT_TRUE(sittingWaitLabel(window, QStringLiteral("work-world-count"), [&](const QString &text) { return text == entries; }));
            break;
        }
    }
    QList<ForeshadowingEntry> threads;
    for (const StoryBlock &block : blockingWait(story.listForeshadowingBlocks(workId))) {
        // The status lives in the block's JSON payload while id, title and summary come from the
        // block's own columns, so both are needed to rebuild an entry. The same list feeds the
        // figures here and the cards looked for on the board.
        threads << ForeshadowingEntry::fromBlock(StoryRepository::decodeObjectOrEmpty(block.payloadJson), block.id, block.workId,
                                                 block.title, block.summary);
    }
    const auto count = [&](ForeshadowingStatus status) {
        return QString::number(std::count_if(threads.cbegin(), threads.cend(), [&](const ForeshadowingEntry &e) { return e.status == status; }));
    };
    if (threads.isEmpty()) {
        // The predicate accepts whatever text the label has: with no threads it is enough that the
        // empty notice is visible, as its wording is not under test.
        EXPECT_TRUE(sittingWaitLabel(window, QStringLiteral("work-foreshadowing-empty"), [](const QString &) { return true; }));
    } else {
        // The line is built exactly as the card must show it: three planted threads, one paid off
        // and none abandoned give "Unresolved 3 · Paid off 1 · Abandoned 0".
        const QString stats = QStringLiteral("Unresolved ") + count(ForeshadowingStatus::planted) + QStringLiteral(" · Paid off ") +
                              count(ForeshadowingStatus::paidOff) + QStringLiteral(" · Abandoned ") + count(ForeshadowingStatus::abandoned);
        EXPECT_TRUE(sittingWaitLabel(window, QStringLiteral("work-foreshadowing-stats"), [&](const QString &text) { return text == stats; }));
    }

    // The foreshadowing card's More opens the board, with a card for every stored thread.
    if (!sittingClick(window, QStringLiteral("work-foreshadowing-more"))) return false;
    QWidget *board = waitObject(window, QStringLiteral("foreshadowing-board-page"));
    EXPECT_TRUE(board) << "the foreshadowing board did not open";
    if (!board) return false;
    // Cards are looked up by thread id, so two threads with the same title are still told apart;
    // the accessible name is then compared with the title.
    for (const ForeshadowingEntry &thread : threads) {
        QWidget *card = waitObject(board, QStringLiteral("foreshadowing-card-") + thread.id, 10000);
        EXPECT_TRUE(card) << "the board lacks the thread " << thread.title.toStdString();
        if (card) {
            EXPECT_EQ(accessibleName(card), thread.title);
        }
    }
    windowPicture(*window, QStringLiteral("sitting-foreshadowing-board"));
    if (!sittingClick(board, QStringLiteral("foreshadowing-board-back"))) return false;
    EXPECT_TRUE(test::waitUntil([&] { return !board || !board->isVisible(); }, 10000)) << "the board did not close";
    // HasFailure covers the whole running test, so an expectation that failed earlier without
    // returning still ends the sitting here, before the reader is opened.
    return !testing::Test::HasFailure();
}

// ---------------------------------------------------------------- the reader

ReaderPage *sittingOpenReader(QWidget *window, const QString &chapterId) {
    QWidget *read = waitObject(window, QStringLiteral("desktop-top-read"));
    // The button can be there before it is usable, so it is waited for until enabled; a click on a
    // disabled button would do nothing and the wait below would run out without saying why.
    if (!read || !test::waitUntil([&] { return read->isEnabled(); }, 10000)) {
        ADD_FAILURE() << "the top bar offers no reader";
        return nullptr;
    }
    click(read);
    ReaderPage *reader = nullptr;
    // The reader is looked up again on each poll, because its page may appear only some time after
    // the click. Passing the chapter id keeps a reader that is still showing another chapter from
    // being accepted.
    test::waitUntil([&] { return sittingReaderSettled(reader = sittingShownReader(window), chapterId); }, 20000);
    // The result of the wait is not kept, so the state is tested once more; this also covers the
    // case where reader is still null.
    if (!sittingReaderSettled(reader, chapterId)) {
        ADD_FAILURE() << "the reader did not open at the chapter";
        return nullptr;
    }
    return reader;
}

bool sittingClosesTheReader(QWidget *window, ReaderPage *reader) {
    // A QPointer turns null when its widget is deleted, so a reader that is destroyed and one that
    // is merely hidden both count as closed below.
    const QPointer<ReaderPage> guarded(reader);
    QWidget *back = sittingReaderButton(reader, QStringLiteral("reader-chrome-back"));
    if (!back) return false;
    click(back);
    const bool closed = test::waitUntil([&] { return !guarded || !guarded->isVisible(); }, 10000);
    EXPECT_TRUE(closed) << "the reader did not close";
    // Gives the main window its activation back, so that the steps that follow can type and click
    // in it.
    window->activateWindow();
    return closed;
}

bool sittingReadsChapterTwo(QWidget *window, StoryWorkspaceRepository &works, ReaderLocalStateRepository &readerState,
                            const QString &workId) {
    const QList<PlumetChapter> chapters = blockingWait(works.listChapters(workId));
    EXPECT_GE(chapters.size(), 3);
    // Three is the least that works: index 1 is read and annotated, and the search needs a hit in
    // a chapter after it.
    if (chapters.size() < 3) return false;
    const PlumetChapter two = chapters.at(1);
    QList<QString> texts;
    // A chapter without a document adds an empty string instead of being skipped. That keeps texts
    // and chapters on the same indices, on which both the word search and the later comparisons
    // rely.
    for (const PlumetChapter &chapter : chapters) texts << blockingWait(works.getChapterMarkdownDocument(chapter.id)).value_or(QString());
    int searchChapter = -1;
    QString searchWord;
    // Runs from the last chapter down to index 2 and stops at the first one with a word of its
    // own. With five chapters it tries 4, 3 and 2, and since the loop ends right after a word is
    // found, searchChapter still holds that chapter's index.
    for (int i = int(chapters.size()) - 1; i > 1 && searchWord.isEmpty(); --i) {
        searchWord = sittingWordOnlyIn(texts, i);
        searchChapter = i;
    }
    EXPECT_FALSE(searchWord.isEmpty()) << "no later chapter has a word of its own";
    if (searchWord.isEmpty()) return false;

    // Chapter 2 from the work page's list opens in the editor; the top bar reads it.
    if (!sittingClick(window, QStringLiteral("library-work-section-write"))) return false;
    if (!sittingClick(window, QStringLiteral("chapter-tile-") + two.id)) return false;
    EXPECT_TRUE(waitObject(window, QStringLiteral("libraryChapterEditorBack"))) << "chapter 2 did not open";
    ReaderPage *reader = sittingOpenReader(window, two.id);
    if (!reader) return false;
    windowPicture(*window, QStringLiteral("sitting-reader-open"));

    // The keyboard turns the pages: on to the next and back again.
    ReaderPageWidget *page = sittingShownPage(reader);
    const int pages = reader->pageCount();
    EXPECT_GE(pages, 2) << "chapter 2 fits one page; the keyboard has nothing to turn";
    // Keys go to the page widget itself. A settled reader has a visible page, so the pointer taken
    // just above is not null here.
    pressKey(page, Qt::Key_Right);
    EXPECT_TRUE(test::waitUntil([&] { return reader->pageIndex() == 1; }, 5000)) << "Right did not turn the page";
    pressKey(sittingShownPage(reader), Qt::Key_PageDown);
    // With four pages the key must reach index 2. In a shorter chapter it may instead run on into
    // the next one, so chapter index 2 is accepted as well and the step back below deals with it.
    EXPECT_TRUE(test::waitUntil([&] { return reader->pageIndex() == std::min(2, pages - 1) || reader->chapterIndex() == 2; }, 5000));
    // Reached only when PageDown left chapter 2. Left then returns across the chapter border, and
    // the loop below brings the reader to the second page from wherever in the chapter it lands.
    if (reader->chapterIndex() != 1) {
        pressKey(sittingShownPage(reader), Qt::Key_Left);
        EXPECT_TRUE(test::waitUntil([&] { return reader->chapterIndex() == 1; }, 5000)) << "Left did not come back to chapter 2";
    }
    while (reader->chapterIndex() == 1 && reader->pageIndex() > 1) {
        const int before = reader->pageIndex();
        // The shown page is asked for anew on each turn, since every page index has its own
        // widget. A turn that does not lower the index within five seconds ends the loop, so it
        // cannot run forever.
        pressKey(sittingShownPage(reader), Qt::Key_Left);
        if (!test::waitUntil([&] { return reader->pageIndex() < before; }, 5000)) break;
    }
    EXPECT_EQ(reader->chapterIndex(), 1);
    EXPECT_EQ(reader->pageIndex(), 1) << "the keyboard did not bring the reader to chapter 2's second page";
    // Bookmark, annotation and stored position are all tied to this place, so going on from
    // another page would only add misleading failures.
    if (testing::Test::HasFailure()) return false;

    // A bookmark on this chapter.
    QWidget *bookmark = sittingReaderButton(reader, QStringLiteral("reader-chrome-bookmark"));
    if (!bookmark) return false;
    // Read before the click: the name must offer adding, which shows that the chapter starts
    // without a bookmark and that the click will not take one away.
    EXPECT_EQ(accessibleName(bookmark), QStringLiteral("Add bookmark"));
    click(bookmark);
    EXPECT_TRUE(test::waitUntil([&] { return reader->currentChapterBookmarked(); }, 5000)) << "the bookmark was not added";

    // An annotation on a word of this page: the pointer selects it, the toolbar annotates it.
    if (!sittingTapReaderMiddle(reader, false)) return false;
    page = sittingShownPage(reader);
    if (!page) return false;
    // Takes the second line when there is one, otherwise the first, so a page with a single line
    // still gives a valid index.
    const int line = page->lineCount() > 1 ? 1 : 0;
    // One pixel to the right of the character's edge and halfway down the line box, so the press
    // falls inside the line and not on its border. The drag runs from character 0 to character 8
    // of the same line.
    const QPointF from = page->characterPoint(line, 0) + QPointF(1, page->lineBox(line).height() / 2);
    const QPointF to = page->characterPoint(line, 8) + QPointF(1, page->lineBox(line).height() / 2);
    QTest::mousePress(page, Qt::LeftButton, {}, from.toPoint());
    // A move has no button of its own that changed, hence NoButton, but the left one is listed as
    // held; that is how Qt tells a drag from a plain hover. It has to come between press and
    // release, and sendEvent delivers it before returning.
    QMouseEvent drag(QEvent::MouseMove, to, page->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page, &drag);
    QTest::mouseRelease(page, Qt::LeftButton, {}, to.toPoint());
    ReaderSelectionToolbar *toolbar = nullptr;
    test::waitUntil([&] { return (toolbar = page->toolbar()) && toolbar->isVisible(); }, 5000);
    EXPECT_TRUE(toolbar) << "a selection offers no toolbar";
    if (!toolbar) return false;
    QToolButton *note = toolbar->button(QStringLiteral("reader-selection-note"));
    EXPECT_TRUE(note) << "the toolbar offers no note";
    if (!note) return false;
    click(note);
    // Held through a QPointer because saving may delete the composer, and the wait after the save
    // still asks about it.
    const QPointer<QWidget> input = waitObject(window, QStringLiteral("reader-annotation-input"));
    EXPECT_TRUE(input) << "the annotation composer did not open";
    if (!input) return false;
    input->setFocus(Qt::MouseFocusReason);
    const QString body = QStringLiteral("The poison is named here first");
    QTest::keyClicks(input, body);
    if (!sittingClick(window, QStringLiteral("reader-save-annotation"))) return false;
    // This looks at the reader's own list in memory; whether the annotation also reached the store
    // is checked further down through loadAnnotations.
    EXPECT_TRUE(test::waitUntil([&] { return !reader->annotations().isEmpty(); }, 5000)) << "the annotation was not kept";
    EXPECT_TRUE(test::waitUntil([&] { return !input || !input->isVisible(); }, 5000));

    // The book's search finds the later chapter's word; its hit opens there.
    QWidget *contents = sittingReaderButton(reader, QStringLiteral("reader-open-toc"));
    if (!contents) return false;
    click(contents);
    EXPECT_TRUE(test::waitUntil([&] { return reader->drawer() && reader->drawer()->isOpen(); }, 5000)) << "the drawer did not open";
    auto *tabs = reader->drawer()->findChild<QTabBar *>();
    EXPECT_TRUE(tabs);
    if (!tabs) return false;
    // Tabs are counted from zero: index 3 is the one that brings up the search field awaited next,
    // and index 1, used later, brings up the bookmark rows. Reordering the drawer's tabs means
    // changing both numbers.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
    auto *field = qobject_cast<QLineEdit *>(waitObject(reader, QStringLiteral("reader-search-field")));
    EXPECT_TRUE(field) << "the drawer shows no search";
    if (!field) return false;
    field->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(field, searchWord);
    auto *results = qobject_cast<QListWidget *>(waitObject(reader, QStringLiteral("reader-search-results")));
    // The list heads each chapter's hits with the chapter; the first hit follows it.
    QListWidgetItem *hit = nullptr;
    test::waitUntil([&] {
        for (int i = 0; results && i < results->count() && !hit; ++i) {
            // A valid UserRole value marks a real hit; heading rows carry none and are passed
            // over. Clicking the first row regardless would press a heading.
            if (results->item(i)->data(Qt::UserRole).isValid()) hit = results->item(i);
        }
        return hit != nullptr;
    }, 10000);
    EXPECT_TRUE(hit) << "no hit for " << searchWord.toStdString();
    if (!hit) return false;
    // An item view takes its mouse events on the viewport, and visualItemRect is given in the
    // viewport's coordinates, so the click goes there and not to the list widget. A missing list
    // has already returned above, as hit is then still null.
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, results->visualItemRect(hit).center());
    // searchChapter indexes both texts and chapters, so the chapter that must open is the very one
    // the word was picked from.
    EXPECT_TRUE(test::waitUntil([&] { return sittingReaderSettled(reader, chapters.at(searchChapter).id); }, 10000))
        << "the hit did not open chapter " << searchChapter + 1;
    windowPicture(*window, QStringLiteral("sitting-reader-search-hit"));

    // Back to chapter 2 through its bookmark in the drawer.
    contents = sittingReaderButton(reader, QStringLiteral("reader-open-toc"));
    if (!contents) return false;
    click(contents);
    EXPECT_TRUE(test::waitUntil([&] { return reader->drawer()->isOpen(); }, 5000));
    tabs = reader->drawer()->findChild<QTabBar *>();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    if (!sittingClick(reader, QStringLiteral("reader-bookmark-row"))) return false;
    EXPECT_TRUE(test::waitUntil([&] { return sittingReaderSettled(reader, two.id); }, 10000)) << "the bookmark did not lead back";
    if (testing::Test::HasFailure()) return false;
    test::waitUntil([&] { return !reader->drawer()->isOpen(); }, 5000);
    // Page and offset are read while the reader is still open and settled, because the widget may
    // be gone after closing. They are what the stored position and the reopened reader are
    // measured against.
    const int pageAtClose = reader->pageIndex();
    const qint64 offsetAtClose = reader->_currentSourceOffset();

    // What the reader stored: the bookmark, the annotation and the position.
    const QList<ReaderBookmarkSnapshot> bookmarks = blockingWait(readerState.loadBookmarks(workId));
    // Exactly one is expected: none means the click was not stored, and two would mean a leftover
    // or a doubled entry. The list is tested again before first(), which must not be called on an
    // empty list.
    EXPECT_EQ(bookmarks.size(), 1);
    if (!bookmarks.isEmpty()) {
        EXPECT_EQ(bookmarks.first().chapterId, two.id);
    }
    const QList<ReaderAnnotationSnapshot> annotations = blockingWait(readerState.loadAnnotations(workId));
    EXPECT_EQ(annotations.size(), 1);
    if (!annotations.isEmpty()) {
        EXPECT_EQ(annotations.first().chapterId, two.id);
        EXPECT_EQ(annotations.first().body, body);
        EXPECT_FALSE(annotations.first().selectedText.isEmpty());
        // The selection must occur word for word in the chapter's Markdown source. A selection
        // that ran across markup would differ from the source, so this holds for plain prose lines
        // such as the one dragged over.
        EXPECT_TRUE(texts.at(1).contains(annotations.first().selectedText)) << annotations.first().selectedText.toStdString();
    }

    if (!sittingClosesTheReader(window, reader)) return false;
    // The position is loaded after the reader has closed, so a write made on closing is included
    // in what is compared.
    const std::optional<ReaderProgressSnapshot> stored = blockingWait(readerState.loadProgress(workId));
    EXPECT_TRUE(stored) << "the reader kept no position";
    if (stored) {
        EXPECT_EQ(stored->chapterId, two.id);
        EXPECT_TRUE(stored->locator) << "the position has no locator";
        if (stored->locator) {
            EXPECT_EQ(stored->locator->startOffset, offsetAtClose);
        }
    }

    // Opened again, it opens at the same line.
    reader = sittingOpenReader(window, two.id);
    if (!reader) return false;
    // The page is waited for, since a settled reader may still be on its way to the stored place.
    // The page index alone would hide a shift within the page, so the source offset is compared as
    // well.
    EXPECT_TRUE(test::waitUntil([&] { return reader->pageIndex() == pageAtClose; }, 5000))
        << "reopened at page " << reader->pageIndex() + 1 << ", closed at " << pageAtClose + 1;
    EXPECT_EQ(reader->_currentSourceOffset(), offsetAtClose);
    EXPECT_TRUE(reader->currentChapterBookmarked());
    EXPECT_EQ(reader->annotations().size(), 1);
    windowPicture(*window, QStringLiteral("sitting-reader-reopened"));
    if (!sittingClosesTheReader(window, reader)) return false;
    return !testing::Test::HasFailure();
}


// ---------------------------------------------------------------- the cover

// The picture a work's cover shows once it has settled on its stored thumbnail; null until then.
QImage sittingStoredCoverShown(LibraryWorkCover *cover) {
    // A cover that is still loading, or that shows something other than the stored thumbnail,
    // gives a null image. That keeps a placeholder from being taken for the saved cover.
    if (!cover || cover->isLoading() || cover->shown() != LibraryWorkCover::Shown::thumbnail || !cover->picture()) return {};
    return cover->picture()->image();
}

// The covers of the work shown inside the shown widget with this object name (the window
// itself when none is named).
QList<QPointer<LibraryWorkCover>> sittingShownCovers(QWidget *window, const QString &within, const QString &workId) {
    QList<QPointer<LibraryWorkCover>> covers;
    QList<QWidget *> roots;
    if (within.isEmpty()) roots << window;
    // Hidden widgets with the wanted name are left out, so covers on a page that lies behind the
    // shown one do not take part. The search below each root does not include the root itself.
    for (QWidget *root : within.isEmpty() ? QList<QWidget *>() : window->findChildren<QWidget *>(within)) {
        if (root->isVisible()) roots << root;
    }
    for (QWidget *root : roots) {
        for (LibraryWorkCover *cover : root->findChildren<LibraryWorkCover *>()) {
            // A cover that is itself hidden still counts if its parent is visible. It then holds
            // up the check until it settles, instead of being passed over while its page is
            // already on screen.
            const bool shown = cover->isVisible() || (cover->parentWidget() && cover->parentWidget()->isVisible());
            if (shown && cover->inputs().workId == workId) covers << cover;
        }
    }
    return covers;
}

// Every cover of the work shown there settles on this picture; pages build their covers anew
// as they load, so each look finds them again.
bool sittingCoversShow(QWidget *window, const QString &within, const QString &workId, const QImage &expected,
                       const char *where) {
    QStringList seen;
    const bool settled = test::waitUntil([&] {
        const QList<QPointer<LibraryWorkCover>> covers = sittingShownCovers(window, within, workId);
        // Emptied on each look, so the failure message describes the covers of the last look and
        // not a pile of all earlier ones.
        seen.clear();
        for (const QPointer<LibraryWorkCover> &cover : covers) {
            seen << QString::number(int(cover->shown())) + QLatin1Char('/') + cover->inputs().coverUri;
        }
        // all_of is true for an empty list, so the check for emptiness is what makes a page
        // without any cover fail.
        return !covers.isEmpty() && std::all_of(covers.cbegin(), covers.cend(), [&](const QPointer<LibraryWorkCover> &cover) {
            // Images compare equal only when their formats agree, so the shown one is converted;
            // expected must already be ARGB32, as the caller's thumbnail is. A null image stays
            // null in the conversion and cannot equal a real thumbnail.
            return cover && sittingStoredCoverShown(cover).convertToFormat(QImage::Format_ARGB32) == expected;
        });
    }, 20000);
    EXPECT_TRUE(settled) << where << " does not show the saved cover; its covers (shown/address): "
                         << seen.join(QStringLiteral(", ")).toStdString();
    return settled;
}

// A picture of the author's to lay over the cover: a warm disc on a dark ground.
QString sittingWritePicture(const QString &folder) {
    QImage picture(320, 320, QImage::Format_ARGB32);
    picture.fill(QColor(20, 24, 48));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(236, 160, 64));
    painter.setPen(Qt::NoPen);
    // The box starts at 60 and is 200 wide, so the disc spans 60 to 260 and sits in the middle of
    // the 320 pixel square with an even margin of 60 around it.
    painter.drawEllipse(QRectF(60, 60, 200, 200));
    // The painter has to let go of the image before it is saved, as the image must not be read
    // while painting on it is still active.
    painter.end();
    const QString path = folder + QStringLiteral("/lantern.png");
    // An empty string stands for a failed write, which the caller tests before the path is handed
    // to the file picker.
    return picture.save(path, "PNG") ? path : QString();
}

// The entry with this object name of the shown pop-up menu with that object name, as a pointer
// picks it; the window then has its activation back, as the window system gives it.
bool sittingChooseMenuEntry(QWidget *window, const QString &menuName, const QString &entryName) {
    QMenu *menu = nullptr;
    test::waitUntil([&] {
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // The name is compared as well, so another popup that happens to be open is not taken for
        // the wanted menu.
        return menu && menu->objectName() == menuName;
    }, 5000);
    QAction *entry = menu ? menu->findChild<QAction *>(entryName) : nullptr;
    if (!entry) {
        // findChild sees only actions the menu owns. An action that belongs to another object but
        // was added to the menu shows up in actions() alone, hence this second search.
        for (QAction *action : menu ? menu->actions() : QList<QAction *>()) {
            if (action->objectName() == entryName) entry = action;
        }
    }
    if (!entry || !entry->isEnabled()) {
        ADD_FAILURE() << (menu ? "the menu lacks " : "no menu for ") << entryName.toStdString();
        return false;
    }
    // actionGeometry is given in the menu's own coordinates, so the click can be sent to the menu
    // directly and takes the same way as a pointer's, instead of triggering the action from code.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

bool sittingDressesTheBook(AuthorSitting &sitting, StoryWorkspaceRepository &works) {
    QWidget *window = sitting.window.get();
    const QString workId = sitting.workId;
    const QString picturePath = sittingWritePicture(sitting.root.path());
    EXPECT_FALSE(picturePath.isEmpty());
    // Makes the later wait meaningful: a cover index found after the save must come from this
    // design, as there was none before it.
    EXPECT_FALSE(blockingWait(works.getWorkCoverIndex(workId))) << "the sample starts with a saved cover";

    // "Design it yourself" from the work's cover button on the rail.
    if (!sittingClick(window, QStringLiteral("desktop-cover-source-picker"))) return false;
    if (!sittingChooseMenuEntry(window, QStringLiteral("desktop-cover-source-menu"), QStringLiteral("desktop-cover-source-manual"))) {
        return false;
    }
    QWidget *designer = waitObject(window, QStringLiteral("cover-work-ready"), 30000);
    EXPECT_TRUE(designer) << "the cover designer did not open";
    if (!designer) return false;
    windowPicture(*window, QStringLiteral("sitting-cover-designer"));
    // Guarded because leaving the designer may delete the page, and the last wait on it runs after
    // that click. The design lambda below dereferences it, so it must not be called once the
    // designer has closed.
    const QPointer<CoverWorkPage> page = qobject_cast<CoverWorkPage *>(waitObject(window, QStringLiteral("cover-work-page")));
    if (!page) return false;

    // A template from the quick mode's template sheet.
    if (!sittingClick(window, QStringLiteral("cover-mode-quick"))) return false;
    if (!sittingClick(window, QStringLiteral("cover-quick-template"))) return false;
    QWidget *templates = waitObject(window, QStringLiteral("cover-novel-template-sheet"));
    EXPECT_TRUE(templates) << "the template sheet did not open";
    if (!templates) return false;
    QAbstractButton *card = nullptr;
    test::waitUntil([&] {
        for (auto *candidate : templates->findChildren<QAbstractButton *>()) {
            // inherits() compares class names through the meta-object, so the card type need not
            // be included here; the name has to carry its namespace to match.
            if (candidate->isVisible() && candidate->inherits("inkvale::NovelTemplateCard")) card = candidate;
            if (card) break;
        }
        return card != nullptr;
    }, 20000);
    EXPECT_TRUE(card) << "the template sheet offers no template";
    if (!card) return false;
    const QString templateName = accessibleName(card);
    // The whole draft as JSON text serves as the measure of change from here on: a step has worked
    // when the text differs from the copy taken before it. The copy must therefore be taken before
    // the click.
    const auto design = [&] { return CoverLegacyJsonAdapter::toJsonString(page->controller()->draft(), false); };
    const QString before = design();
    click(card);
    EXPECT_TRUE(test::waitUntil([&] { return design() != before; }, 10000)) << "the template " << templateName.toStdString() << " did not apply";
    // The sheet may or may not close itself when a template is chosen. One that is still open is
    // closed here, so that it does not lie over the buttons pressed next.
    if (AppSheetFrame::topmostIn(window)) closeTopSheet(window);
    if (!sittingClick(window, QStringLiteral("cover-mode-refine"))) return false;
    windowPicture(*window, QStringLiteral("sitting-cover-template"));
    CoverDesignerCanvas *canvas = nullptr;
    test::waitUntil([&] {
        for (auto *candidate : page->findChildren<CoverDesignerCanvas *>()) {
            if (candidate->isVisible()) canvas = candidate;
        }
        return canvas != nullptr;
    }, 5000);
    EXPECT_TRUE(canvas) << "the designer shows no canvas";
    if (!canvas) return false;

    // The cover's title follows the work's; the author retypes a line of their own under it:
    // a text added from the toolbar, opened with Enter on the canvas.
    const QString line = QStringLiteral("A sword on the cloud stair");
    // Counted after the template was applied, because a template may bring layers of its own and
    // the check is for exactly one more.
    int layers = int(page->controller()->layers().size());
    if (!sittingClick(window, QStringLiteral("cover-toolbar-add"))) return false;
    if (!sittingClick(window, QStringLiteral("cover-add-text"))) return false;
    EXPECT_TRUE(test::waitUntil([&] { return int(page->controller()->layers().size()) == layers + 1; }, 5000)) << "no text came";
    EXPECT_FALSE(design().contains(QStringLiteral("文本"))) << "the new text starts in Chinese on an English screen";
    pressKey(canvas, Qt::Key_Return);
    auto *field = qobject_cast<QPlainTextEdit *>(waitObject(canvas, QStringLiteral("cover-designer-text-field"), 5000));
    EXPECT_TRUE(field) << "the text did not open for retyping";
    if (!field) return false;
    field->setFocus(Qt::OtherFocusReason);
    // Selects the text already in the field, so the typed line replaces it instead of being added
    // to it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, line);
    if (!sittingClick(canvas, QStringLiteral("cover-designer-text-confirm"))) return false;
    EXPECT_TRUE(test::waitUntil([&] { return design().contains(line); }, 5000)) << "the text did not change";

    // The author's own picture behind everything, through the program's file dialog: the
    // background's Local image.
    sitting.picker.nextPath = picturePath;
    const QString withoutPicture = design();
    if (!sittingClick(window, QStringLiteral("cover-toolbar-background"))) return false;
    // The chip sits at the strip's edge, half scrolled away: the keyboard presses it.
    QWidget *local = waitObject(window, QStringLiteral("cover-menu-chip-coverPropertyCustom"));
    if (!local) return false;
    pressKey(local, Qt::Key_Space);
    EXPECT_TRUE(test::waitUntil([&] { return !sitting.picker.nextPath; }, 10000)) << "the designer did not ask for a file";
    EXPECT_TRUE(test::waitUntil([&] { return design() != withoutPicture; }, 10000)) << "the picked picture did not land";

    // A picture layer over it, its picture chosen from the built-in ones.
    layers = int(page->controller()->layers().size());
    if (!sittingClick(window, QStringLiteral("cover-toolbar-add"))) return false;
    if (!sittingClick(window, QStringLiteral("cover-add-image"))) return false;
    EXPECT_TRUE(test::waitUntil([&] { return int(page->controller()->layers().size()) == layers + 1; }, 10000))
        << "no picture layer came";
    // Taken once the new layer exists but before its picture is chosen, so the wait below answers
    // to the picture and not to the adding of the layer.
    const QString placeholder = design();
    if (!sittingClick(window, QStringLiteral("cover-menu-chip-coverPropertyPicture"))) return false;
    QWidget *preset = nullptr;
    test::waitUntil([&] {
        for (QWidget *cell : window->findChildren<QWidget *>()) {
            // The rest of the name varies from picture to picture, so the prefix is matched and
            // the first visible cell is taken; which picture it is does not matter to the checks.
            if (cell->isVisible() && cell->objectName().startsWith(QStringLiteral("imagePickerPreset-"))) preset = cell;
            if (preset) break;
        }
        return preset != nullptr;
    }, 20000);
    EXPECT_TRUE(preset) << "the picture sheet offers no picture";
    if (!preset) return false;
    click(preset);
    EXPECT_TRUE(test::waitUntil([&] { return design() != placeholder; }, 10000)) << "the layer did not take the picture";
    if (AppSheetFrame::topmostIn(window)) closeTopSheet(window);
    if (testing::Test::HasFailure()) return false;
    windowPicture(*window, QStringLiteral("sitting-cover-picture"));

    // The keyboard nudges the picture; one undo puts it back where it landed.
    const QString landed = design();
    pressKey(canvas, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(test::waitUntil([&] { return design() != landed; }, 5000)) << "the arrow did not move the picture";
    if (!sittingClick(window, QStringLiteral("cover-undo-btn"))) return false;
    EXPECT_TRUE(test::waitUntil([&] { return design() == landed; }, 5000)) << "one undo did not put the picture back";
    // Shows that the nudge is an undo step of its own: with layers at 4 before the picture was
    // added, 5 must remain. An undo that also removed the added picture layer would leave 4.
    EXPECT_EQ(int(page->controller()->layers().size()), layers + 1) << "the undo took more than the move";

    // Saved: the stored design carries the template, the line and the picture.
    if (!sittingClick(window, QStringLiteral("cover-save-btn"))) return false;
    std::optional<StoryWorkCover> saved;
    // Both conditions are needed: the index may be there while the page is still saving, and the
    // design and thumbnail read next should belong to a finished save.
    test::waitUntil([&] { return (saved = blockingWait(works.getWorkCoverIndex(workId))).has_value() && !page->saving(); }, 20000);
    EXPECT_TRUE(saved) << "the cover was not saved";
    if (!saved) return false;
    const QString stored = blockingWait(works.readWorkCoverDesignJson(workId)).value_or(QString());
    EXPECT_TRUE(stored.contains(line)) << "the stored design lacks the retyped line";
    // The stored text must equal the draft written out with the second argument true, where the
    // comparisons above used false. The two forms are not mixed within one comparison.
    EXPECT_EQ(CoverLegacyJsonAdapter::toJsonString(page->controller()->draft(), true), stored);
    // Bytes that are missing or cannot be decoded give a null image, which is caught below. The
    // conversion to ARGB32 is what sittingCoversShow requires of the picture it compares with.
    const QImage thumbnail = QImage::fromData(blockingWait(works.readWorkCoverThumbnailBytes(workId)).value_or(QByteArray()))
                                 .convertToFormat(QImage::Format_ARGB32);
    EXPECT_FALSE(thumbnail.isNull()) << "the saved cover has no picture";
    if (thumbnail.isNull()) return false;

    // The designer closes; the work's card beside the chapters shows the new cover, and so do
    // the work page and the shelf.
    if (!sittingClick(window, QStringLiteral("cover-back-btn"))) return false;
    EXPECT_TRUE(test::waitUntil([&] { return !page || !page->isVisible(); }, 10000)) << "the designer did not close";
    window->activateWindow();
    // The result is not used: a mismatch is recorded inside, and going on shows whether the work
    // page and the shelf are wrong as well. The final HasFailure turns any of them into false.
    sittingCoversShow(window, QStringLiteral("desktop-work-identity-card"), workId, thumbnail, "the chapter column");
    if (!sittingClick(window, QStringLiteral("libraryChapterEditorBack"))) return false;
    if (!waitObject(window, QStringLiteral("library-work-section-plot"))) return false;
    sittingCoversShow(window, QStringLiteral("libraryFeaturedWorkTapArea"), workId, thumbnail, "the work page");
    windowPicture(*window, QStringLiteral("sitting-work-page-cover"));
    if (!sittingClick(window, QStringLiteral("desktop-tab-home"))) return false;
    EXPECT_TRUE(waitObject(window, QStringLiteral("desktop-work-cover-") + workId)) << "the shelf does not show the work";
    sittingCoversShow(window, QStringLiteral("desktop-work-cover-") + workId, workId, thumbnail, "the shelf");
    windowPicture(*window, QStringLiteral("sitting-shelf-cover"));
    return !testing::Test::HasFailure();
}

} // namespace

// Runs the three stages in a fixed order, as each begins on the screen the one before left: the
// look over the work ends on the work page, the reading ends in chapter 2's editor, and the cover
// is begun there and ends on the shelf. The first stage to return false ends the run, after a list
// of the names on screen is printed for diagnosis.
bool sittingReadsAndDressesTheBook(AuthorSitting &sitting) {
    QWidget *window = sitting.window.get();
    AppServiceRegistry &services = sittingServices(window);
    const std::shared_ptr<StoryWorkspaceRepository> works = services.get<StoryWorkspaceRepository>();
    // A reference to the repository that the workspace hands out, so works is kept in a shared
    // pointer for the length of the function while story is in use.
    StoryRepository &story = works->storyRepository();
    const std::shared_ptr<ReaderLocalStateRepository> readerState = services.get<ReaderLocalStateRepository>();
    const QString workId = modelEssayEnglishWorkId;
    // Must be set before the last stage, which takes the id from the sitting and not as an
    // argument.
    sitting.workId = workId;

    if (!sittingLooksOverTheWork(window, story, workId)) {
        sittingDumpNames(window);
        return false;
    }
    if (!sittingReadsChapterTwo(window, *works, *readerState, workId)) {
        sittingDumpNames(window);
        return false;
    }
    if (!sittingDressesTheBook(sitting, *works)) {
        sittingDumpNames(window);
        return false;
    }
    return !testing::Test::HasFailure();
}

} // namespace inkvale::e2e
