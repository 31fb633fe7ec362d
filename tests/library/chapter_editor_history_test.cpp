/*
 * Runs a desktop chapter page over a real database and files, and checks the version history, the
 * title rename, the more menu and the summary sheet. A test usually fills the fixture, builds the
 * page through a small rig, starts a page action as a coroutine and then answers the sheets that
 * action opens. The fixture's repository and clock are shared with the page, which lets a test
 * make a write fail, hold it back or move time. Results are read both from the page and from what
 * was stored. Sheets and loading finish over several event loop turns, so waits come before
 * checks.
 */
#include "chapter_content_fixture.h"
#include "shared_kit_test_support.h"

#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "app/app_appearance.h"
#include "l10n/localization_runtime.h"
#include "app/shell/app_sheet.h"
#include "features/editor/presentation/editor_rename_field.h"
#include "features/library/presentation/desktop_chapter_editor_header.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/slatework_editor_shell.h"
#include "features/story/data/writing_session_store.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "features/library/presentation/reader_editor_history_sheets.h"
#include "features/library/presentation/reader_editor_more_menu.h"
#include "features/story/data/story_repository.h"
#include "features/story/presentation/chapter_detail_sheet.h"
#include "shared/domain/text_rules.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// A desktop chapter page over the fixture's real database and files; its own window holds
// its sheets and snack bars.
struct HistoryPageRig {
    // The fixture is held by reference and lends the page its repository and clock, so it has to
    // outlive the rig; the tests declare it first.
    HistoryPageRig(ChapterContentFixture &fixture, const QString &chapterId) : fixture(fixture) {
        page = std::make_unique<LibraryChapterEditorPage>(arguments(chapterId), fixture.repository, fixture.clock);
        page->resize(1000, 760);
        page->show();
    }
    // Also used on its own to send an open page to another chapter of the same work.
    LibraryChapterRouteArguments arguments(const QString &chapterId) const {
        LibraryChapterRouteArguments arguments;
        arguments.repository = fixture.workspace;
        arguments.workId = fixture.work.id;
        arguments.chapterId = chapterId;
        arguments.isDesktop = true;
        return arguments;
    }
    // Content and editor shell are only worth asking for once this has returned true.
    bool waitForEditor() const {
        return ChapterContentFixture::settle(
            [&] { return page->bodyState() == LibraryChapterEditorPage::BodyState::editor; });
    }
    // No snack bar and a hidden one both read as empty, so a case that expects no message compares
    // with an empty string.
    QString snackText() const {
        auto *snack = page->findChild<QLabel *>(QStringLiteral("appSnackBar"));
        return snack && snack->isVisible() ? snack->text() : QString();
    }
    // Polls until the topmost sheet holds a widget of the given type, so asking for the preview
    // also waits until it lies above the list. Returns null after 5 seconds, which callers assert
    // on. The sheet belongs to the page.
    template <typename Sheet>
    Sheet *waitForSheet() const {
        Sheet *sheet = nullptr;
        waitUntil([&] {
            AppSheetFrame *frame = AppSheetFrame::topmostIn(page.get());
            // Set anew on each poll, so a sheet that has gone is not returned from an earlier
            // round.
            sheet = frame ? frame->findChild<Sheet *>() : nullptr;
            return sheet != nullptr;
        }, 5000);
        return sheet;
    }
    bool sheetOpen() const { return AppSheetFrame::topmostIn(page.get()) != nullptr; }

    ChapterContentFixture &fixture;
    std::unique_ptr<LibraryChapterEditorPage> page;
};

// The id is built from the reason, so items with the same reason share it; the tests tell them
// apart by their preview.
ReaderEditorSnapshotItem snapshotItem(const QString &reason, const QString &preview, qint64 at = 0) {
    return {ChapterSnapshotVersion{QStringLiteral("s-") + reason, QStringLiteral("h"), reason, at}, preview};
}

// Runs the zone for the scope; local times are read through it.
class TimeZoneScope {
public:
    // Changing the variable is not enough: tzset makes the C library read it again.
    explicit TimeZoneScope(const char *zone) : _previous(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneScope() {
        // qgetenv gives an empty value for an unset variable as well, and both end up unset again
        // here.
        if (_previous.isEmpty()) {
            qunsetenv("TZ");
        } else {
            qputenv("TZ", _previous);
        }
        // Without this second call the C library could keep the test's zone for the tests that
        // follow.
        tzset();
    }

private:
    QByteArray _previous;
};

} // namespace

TEST(ChapterEditorHistory, PreviewLineIsTheFirstNonBlankLine) {
    const struct {
        // No text at all gives an empty preview, just like a text with blank lines only. The
        // ideographic space U+3000 counts as blank, and \n, \r\n and a lone \r each end a line.
        std::optional<QString> markdown;
        QString preview;
    } cases[] = {
        {std::nullopt, QString()},
        {QStringLiteral(" \n\u3000\n"), QString()},
        {QStringLiteral("\n\n  First line  \nSecond"), QStringLiteral("First line")},
        {QStringLiteral("\r\n\u3000\r\nA\r\nB"), QStringLiteral("A")},
        {QStringLiteral("\r\rA\rB"), QStringLiteral("A")},
        {QStringLiteral("\n\nA\nB"), QStringLiteral("A")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.markdown.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(buildSnapshotPreview(c.markdown), c.preview);
    }
}

// The reason names the tile; its second line is the preview, or the raw reason without one,
// and is left out when it repeats the label. Times are local.
TEST(ChapterEditorHistory, TilesShowReasonTimeAndPreview) {
    const LocaleScope locale(QStringLiteral("en"));
    const TimeZoneScope zone("Asia/Shanghai");
    // The moment is fixed in the same zone the scope sets, so the tile has to read back 09:05 on
    // any machine.
    const qint64 at = QDateTime(QDate(2025, 2, 1), QTime(9, 5), QTimeZone("Asia/Shanghai")).toMSecsSinceEpoch();
    // An unknown reason falls back to the Autosave label. In the last case the preview is that
    // same word, so only the time is left in the subtitle; in the autosave case the raw reason
    // differs from the label by its capital and is shown.
    const struct {
        QString reason;
        QString preview;
        QString title;
        QString subtitle;
    } cases[] = {
        {QStringLiteral("idle_checkpoint"), QStringLiteral("Dawn."), QStringLiteral("Writing paused"),
         QStringLiteral("2025-02-01 09:05\nDawn.")},
        {QStringLiteral("before_import"), QStringLiteral("Dawn."), QStringLiteral("Before import"),
         QStringLiteral("2025-02-01 09:05\nDawn.")},
        {QStringLiteral("before_restore"), QStringLiteral("Dawn."), QStringLiteral("Before restore"),
         QStringLiteral("2025-02-01 09:05\nDawn.")},
        {QStringLiteral("autosave"), QString(), QStringLiteral("Autosave"), QStringLiteral("2025-02-01 09:05\nautosave")},
        {QStringLiteral("something_new"), QStringLiteral("Autosave"), QStringLiteral("Autosave"),
         QStringLiteral("2025-02-01 09:05")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        const ReaderEditorHistoryTile tile(SharedPanelColors{}, snapshotItem(c.reason, c.preview, at), {});
        EXPECT_EQ(tile.titleText(), c.title);
        EXPECT_EQ(tile.subtitleText(), c.subtitle);
    }
}

// The sheet waits for its loader, then lists the bundle; a failed load is an empty history
// kept for 0 versions.
TEST(ChapterEditorHistory, TheSheetShowsTheBundleOrTheEmptyCard) {
    const LocaleScope locale(QStringLiteral("en"));
    const struct {
        const char *name;
        bool fail;
        int items;
        QString summary;
    } cases[] = {
        {"two versions", false, 2, QStringLiteral("Keep the latest 7 versions of each chapter")},
        // More than a batch of tiles: added over several turns, in the bundle's order.
        {"twenty-three versions", false, 23, QStringLiteral("Keep the latest 7 versions of each chapter")},
        {"no versions", false, 0, QStringLiteral("Keep the latest 7 versions of each chapter")},
        {"load failed", true, 0, QStringLiteral("Keep the latest 0 versions of each chapter")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Holds the loader back, so the loading state can be looked at before any result exists.
        auto gate = makeContentGate();
        // A lambda coroutine reads its captures through the lambda object, so the loader is a
        // named variable that outlives the sheet rather than a temporary.
        const ReaderEditorHistorySheet::Loader loader = [gate, c]() -> QCoro::Task<ReaderEditorSnapshotHistoryBundle> {
            co_await waitContentGate(gate);
            // Thrown after the wait, so the failure reaches a sheet that is already showing its
            // loading state.
            if (c.fail) throw AppException(QStringLiteral("db"), QStringLiteral("broken"));
            ReaderEditorSnapshotHistoryBundle bundle;
            bundle.retentionCount = 7;
            for (int k = 0; k < c.items; ++k) bundle.items.append(snapshotItem(QStringLiteral("autosave"), QString::number(k)));
            co_return bundle;
        };
        ReaderEditorHistorySheet sheet(ReaderEditorPalette::resolve(ReaderStyleState()), loader, nullptr);
        QCoreApplication::processEvents();
        EXPECT_TRUE(sheet.isLoading());
        // The sheet itself is not shown in this test, so isVisible would be false anyway;
        // isVisibleTo tells whether the label was hidden on its own account.
        EXPECT_FALSE(sheet.summaryLabel()->isVisibleTo(&sheet));
        gate->finish(nullptr);
        // Loading lasts until the last batch of tiles is in, not just until the loader returns, so
        // the count below is final.
        ASSERT_TRUE(waitUntil([&] { return !sheet.isLoading(); }, 5000));
        EXPECT_EQ(sheet.summaryLabel()->text(), c.summary);
        ASSERT_EQ(sheet.tiles().size(), c.items);
        // Previews are numbered from 0 in bundle order, which turns this into a check of the order
        // as well.
        for (int k = 0; k < c.items; ++k) EXPECT_EQ(sheet.tiles().at(k)->item().preview, QString::number(k));
        EXPECT_EQ(sheet.emptyCard() != nullptr, c.items == 0);
        if (sheet.emptyCard()) {
            EXPECT_EQ(sheet.emptyCard()->message(), QStringLiteral("No saved versions yet"));
        }
    }
}

// A sheet closed while its tiles are still being added leaves nothing behind to run.
TEST(ChapterEditorHistory, ASheetClosedHalfwayThroughItsTilesStopsAddingThem) {
    const LocaleScope locale(QStringLiteral("en"));
    // Answers without a gate: the interesting moment is the adding of the tiles, not the loading.
    const ReaderEditorHistorySheet::Loader loader = []() -> QCoro::Task<ReaderEditorSnapshotHistoryBundle> {
        ReaderEditorSnapshotHistoryBundle bundle;
        for (int k = 0; k < 40; ++k) bundle.items.append(snapshotItem(QStringLiteral("autosave"), QString::number(k)));
        co_return bundle;
    };
    // Created with new so the test can pick the moment of its destruction.
    auto *sheet = new ReaderEditorHistorySheet(ReaderEditorPalette::resolve(ReaderStyleState()), loader, nullptr);
    // Stops at the first tiles. With 40 to add, the sheet must still be loading and hold fewer
    // than that.
    ASSERT_TRUE(waitUntil([&] { return !sheet->tiles().isEmpty(); }, 5000));
    EXPECT_TRUE(sheet->isLoading());
    EXPECT_LT(sheet->tiles().size(), 40);
    delete sheet;
    // Gives a continuation that was still queued the turns it needs to run against the deleted
    // sheet.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

// Stored values are JSON. Zero, a negative number and a string all fall back to 5, while 8 is
// taken as it is.
TEST(ChapterEditorHistory, TheBundleIsNewestFirstWithRetentionFallback) {
    const struct {
        const char *stored;
        qint64 retention;
    } cases[] = {{"0", 5}, {"-3", 5}, {"\"ten\"", 5}, {"8", 8}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        ChapterContentFixture f;
        const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Now."));
        // Written straight into the table before the page exists, so the page finds it as an
        // earlier setting.
        blockingWait(f.database->execute(
            QStringLiteral("INSERT INTO app_settings_entries (key, value_json, updated_at) VALUES (?, ?, 0)"),
            {SqlValue(QStringLiteral("settings.editor.snapshot_retention_count")),
             SqlValue(QString::fromLatin1(c.stored))}));
        f.addSnapshot(id, QStringLiteral("\n\nOlder\nline"));
        // Puts a second between the two versions, so newest first has a clear answer.
        f.clock->advance(1000);
        f.addSnapshot(id, QStringLiteral("Newer"));
        HistoryPageRig rig(f, id);
        // Asks the page for the bundle directly; no sheet is opened and the editor need not be
        // ready.
        const ReaderEditorSnapshotHistoryBundle bundle = blockingWait(rig.page->loadSnapshotHistoryBundle());
        EXPECT_EQ(bundle.retentionCount, c.retention);
        ASSERT_EQ(bundle.items.size(), 2);
        EXPECT_EQ(bundle.items[0].preview, QStringLiteral("Newer"));
        EXPECT_EQ(bundle.items[1].preview, QStringLiteral("Older"));
    }
}

// From the list to the preview to the restore, through the page's sheets. A version is only
// restored on an explicit "restore", and only after the current text went into the history.
TEST(ChapterEditorHistory, RestoringAVersionThroughTheSheets) {
    const LocaleScope locale(QStringLiteral("en"));
    // Where the path ends: at the list for a blank version, at the preview for cancel and dismiss,
    // and after the restore button for the other two.
    enum class Step { restore, cancel, dismiss, blankVersion, snapshotFails };
    const struct {
        const char *name;
        Step step;
        QString snack;
        bool restored;
    } cases[] = {
        {"restore", Step::restore, QStringLiteral("Version restored"), true},
        {"cancel", Step::cancel, QString(), false},
        {"dismiss", Step::dismiss, QString(), false},
        {"blank version", Step::blankVersion, QStringLiteral("This version can't be restored"), false},
        {"safety copy fails", Step::snapshotFails,
         QStringLiteral("The version was not restored: your current text could not be saved to the history first"),
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChapterContentFixture f;
        const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Current text."));
        // Spaces and a line break count as blank, so this version is turned down before a preview
        // opens.
        const QString version = c.step == Step::blankVersion ? QStringLiteral(" \n ") : QStringLiteral("Old line\nkept\n");
        f.addSnapshot(id, version);
        HistoryPageRig rig(f, id);
        ASSERT_TRUE(rig.waitForEditor());
        ASSERT_TRUE(rig.page->isMoreActionAvailable(ReaderEditorMoreAction::historyVersions));
        const QString folder = QFileInfo(f.bodyPath(id)).absolutePath();
        if (c.step == Step::snapshotFails) {
            // Runs when the repository is about to take a snapshot. The chapter's folder is moved
            // away and a plain file takes its name, so nothing can be written below that path. It
            // is installed after the old version was stored, which therefore still loads.
            f.repository->beforeSnapshot = [&] {
                ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".away")));
                writeFile(folder, QByteArray("not a folder"));
            };
        }

        bool finished = false;
        // Page and flag are passed as parameters because those are copied into the coroutine
        // frame; captures would die with the temporary lambda while the task is still waiting. The
        // flag turns true only after the whole action has returned.
        detachTask([](LibraryChapterEditorPage *page, bool *done) -> QCoro::Task<> {
            co_await page->handleEditorMoreAction(ReaderEditorMoreAction::historyVersions);
            *done = true;
        }(rig.page.get(), &finished));
        ReaderEditorHistorySheet *list = rig.waitForSheet<ReaderEditorHistorySheet>();
        ASSERT_TRUE(list);
        // The list appears before its versions do, so the tile is not there to click until loading
        // ends.
        ASSERT_TRUE(waitUntil([&] { return !list->isLoading(); }, 5000));
        ASSERT_EQ(list->tiles().size(), 1);
        QTest::mouseClick(list->tiles()[0], Qt::LeftButton, {}, QPoint(20, 20));

        if (c.step != Step::blankVersion) {
            ReaderEditorHistoryPreviewSheet *preview = rig.waitForSheet<ReaderEditorHistoryPreviewSheet>();
            ASSERT_TRUE(preview);
            // The preview shows the complete version with its final line break, not just the line
            // used on the tile.
            EXPECT_EQ(preview->textBox()->toPlainText(), version);
            EXPECT_TRUE(preview->textBox()->isReadOnly());
            if (c.step == Step::cancel) {
                preview->cancelButton()->click();
            } else if (c.step == Step::dismiss) {
                // Closes the sheet itself instead of pressing a button; the preview is topmost
                // here, and this must count as a no.
                AppSheetFrame::topmostIn(rig.page.get())->reject();
            } else {
                preview->restoreButton()->click();
            }
        }
        // The action ends only after its sheets are answered, so the checks below see the final
        // state.
        ASSERT_TRUE(waitUntil([&] { return finished; }, 5000));
        EXPECT_FALSE(rig.sheetOpen());
        EXPECT_EQ(rig.snackText(), c.snack);
        if (c.step == Step::snapshotFails) {
            // Puts the real folder back before the chapter's text is read from it.
            ASSERT_TRUE(QFile::remove(folder));
            ASSERT_TRUE(QDir().rename(folder + QStringLiteral(".away"), folder));
        }
        EXPECT_EQ(f.body(id), c.restored ? version : QStringLiteral("Current text."));
        // The file keeps the final line break, the editor does not show it: "Old line\nkept\n"
        // becomes one block with an inner line break.
        EXPECT_EQ(ChapterContentFixture::blockTexts(*rig.page->content()),
                  c.restored ? QStringList{QStringLiteral("Old line\nkept")} : QStringList{QStringLiteral("Current text.")});
        // A restore leaves two versions, the old one and the replaced text on top of it. In the
        // other cases only the old one is there, so a refused restore adds nothing to the history.
        const QList<ChapterSnapshotVersion> kept = blockingWait(f.workspace->listChapterSnapshots(id));
        EXPECT_EQ(kept.size(), c.restored ? 2 : 1);
        if (c.restored) {
            EXPECT_EQ(kept.first().reason, QStringLiteral("before_restore"));
        }
    }
}

// After a version comes back through the sheets the caret waits at the end of the restored
// text: the writing position of the replaced text, in the middle of its paragraph, is not
// taken again, so what the author types next follows the restored words.
TEST(ChapterEditorHistory, TypingAfterARestoreContinuesAtTheEndOfTheRestoredText) {
    const LocaleScope locale(QStringLiteral("en"));
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("The current opening of the chapter."));
    const QString version = QStringLiteral("Older version of the opening.");
    f.addSnapshot(id, version + QLatin1Char('\n'));
    // A writing position in block 0, after "The curre", stored before the page opens so that the
    // page takes it up.
    WritingSession session;
    session.workId = f.work.id;
    session.chapterId = id;
    session.nodePath = {0};
    session.cursorOffset = 9;
    session.updatedAt = 1;
    blockingWait(WritingSessionStore::write(session));
    HistoryPageRig rig(f, id);
    rig.page->activateWindow();
    // The test types into the editor later, so the page's window has to be the active one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.page.get()));
    ASSERT_TRUE(rig.waitForEditor());
    BlockEditorView *view = rig.page->editorShell()->editorView();
    // The page's frames run on the fixture's clock.
    ASSERT_TRUE(waitUntil([&] {
        // Time has to move for the caret to be placed. Going on only at offset 9 makes sure there
        // is an old position that could wrongly come back.
        f.clock->advance(1);
        const std::optional<TextSelection> caret = rig.page->content()->editorState()->selection();
        return caret && caret->start.offset == 9;
    }));

    detachTask(rig.page->showHistoryVersionsSheet());
    ReaderEditorHistorySheet *list = rig.waitForSheet<ReaderEditorHistorySheet>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil([&] { return !list->isLoading(); }, 5000));
    ASSERT_EQ(list->tiles().size(), 1);
    QTest::mouseClick(list->tiles()[0], Qt::LeftButton, {}, QPoint(20, 20));
    ReaderEditorHistoryPreviewSheet *preview = rig.waitForSheet<ReaderEditorHistoryPreviewSheet>();
    ASSERT_TRUE(preview);
    preview->restoreButton()->click();
    // The message and the closed sheets together mark the end of the restore.
    ASSERT_TRUE(waitUntil([&] { return !rig.sheetOpen() && rig.snackText() == appText(QStringLiteral("editorVersionHistoryRestoreSuccess")); }));
    // Asked for again rather than kept from before, since the restore has put new content on the
    // page.
    view = rig.page->editorShell()->editorView();
    ASSERT_TRUE(waitUntil([&] { return view->document()->toPlainText() == version; }));
    // Several frames, so a writing position that was still to be taken back would have been.
    for (int frame = 0; frame < 10; ++frame) {
        // The manual clock drives the page's frames, and the short real wait lets queued events
        // run.
        f.clock->advance(1);
        QTest::qWait(10);
    }
    // Typed without placing the caret first. Were the old offset 9 taken again, the text would
    // read "Older ver TYPEDsion of the opening."
    QTest::keyClicks(view, QStringLiteral(" TYPED"));
    EXPECT_EQ(view->document()->toPlainText(), version + QStringLiteral(" TYPED"));
    // The view's document and the editor state are checked separately, as the typed text has to
    // reach both.
    EXPECT_EQ(ChapterContentFixture::blockTexts(*rig.page->content()), QStringList{version + QStringLiteral(" TYPED")});
}

// The tiles are one fixed height whatever their preview, each is named for screen readers,
// and the list is walked with Tab and answered with Enter as it is with the pointer.
TEST(ChapterEditorHistory, TilesAreReachedAndChosenFromTheKeyboard) {
    const LocaleScope locale(QStringLiteral("en"));
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Now."));
    // 41 characters repeated 120 times make a single line of 4920, far more than a tile can show.
    const QString paragraph = QStringLiteral("The tide came in over the salt flats and ").repeated(120);
    const QStringList versions{QStringLiteral("Oldest\n"), paragraph + QStringLiteral("\nrest\n"), QStringLiteral("Newest\n")};
    for (const QString &version : versions) {
        f.addSnapshot(id, version);
        // Separate times give the list a definite order, newest first; the long version is in the
        // middle either way.
        f.clock->advance(1000);
    }
    HistoryPageRig rig(f, id);
    rig.page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.page.get()));
    ASSERT_TRUE(rig.waitForEditor());
    detachTask(rig.page->showHistoryVersionsSheet());
    ReaderEditorHistorySheet *list = rig.waitForSheet<ReaderEditorHistorySheet>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil([&] { return !list->isLoading(); }, 5000));
    const QList<ReaderEditorHistoryTile *> tiles = list->tiles();
    ASSERT_EQ(tiles.size(), 3);
    // The preview keeps the whole line and only loses the space at its end, so the fixed height
    // must come from the tile, not from shortened text.
    EXPECT_EQ(tiles[1]->item().preview, TextRules::trim(paragraph));
    for (ReaderEditorHistoryTile *tile : tiles) {
        EXPECT_EQ(tile->height(), tiles[0]->height());
        EXPECT_TRUE(tile->accessibleName().startsWith(QStringLiteral("Autosave, "))) << tile->accessibleName().toStdString();
    }
    // An upper bound as well, because equal heights alone would also hold if all three tiles had
    // grown.
    EXPECT_LT(tiles[1]->height(), 120);

    QWidget *window = rig.page->window();
    for (ReaderEditorHistoryTile *tile : {tiles[0], tiles[1]}) {
        // Tab goes to whatever has the focus, as a key press would, or to the window when nothing
        // has it. The first press must land on the first tile and the second on the next.
        QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_Tab);
        ASSERT_TRUE(waitUntil([&] { return window->focusWidget() == tile; }, 2000));
    }
    // The tile reached last is opened from the keyboard, and its preview must show the long
    // version in full.
    QTest::keyClick(tiles[1], Qt::Key_Return);
    ReaderEditorHistoryPreviewSheet *preview = rig.waitForSheet<ReaderEditorHistoryPreviewSheet>();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->textBox()->toPlainText(), versions[1]);
    // Cancelling the preview ends the whole action, so the list closes too.
    preview->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !rig.sheetOpen(); }, 5000));
}

// The header's rename: trimmed, refused at once for a blank title or a sample work, saved
// after pending edits, and reported in the page's language when it fails.
TEST(ChapterEditorPageRename, RenameOutcomes) {
    // An empty source type is the author's own work; "model_essay" makes the fixture's work a
    // sample. The stored title is what the database must hold afterwards.
    const struct {
        const char *name;
        const char *language;
        QString sourceType;
        QString title;
        bool failRename;
        bool result;
        QString storedTitle;
        QString snack;
    } cases[] = {
        {"renamed", "en", QString(), QStringLiteral("  Second dawn "), false, true, QStringLiteral("Second dawn"), QString()},
        {"blank", "en", QString(), QStringLiteral(" \u3000 "), false, false, QStringLiteral("One"), QString()},
        {"sample work", "en", QStringLiteral("model_essay"), QStringLiteral("New"), false, false, QStringLiteral("One"),
         QString()},
        {"fails in English", "en", QString(), QStringLiteral("New"), true, false, QStringLiteral("One"),
         QStringLiteral("Could not rename chapter: Title could not be stored")},
        {"fails in Chinese", "zh", QString(), QStringLiteral("New"), true, false, QStringLiteral("One"),
         QStringLiteral("重命名章节失败：Title could not be stored")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the page is built. In the failing cases only the opening words are
        // translated; the cause is passed on as it is.
        const LocaleScope locale(QString::fromLatin1(c.language));
        ChapterContentFixture f(QStringLiteral("long-novel"), c.sourceType);
        const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Dawn."));
        HistoryPageRig rig(f, id);
        ASSERT_TRUE(rig.waitForEditor());
        // Switched on after the editor has loaded, so only the rename is affected.
        f.repository->failRename = c.failRename;
        // A sample cannot be edited, so there is nothing pending to write in that case.
        if (c.sourceType.isEmpty()) ChapterContentFixture::type(*rig.page->content(), QStringLiteral(" typed"));
        EXPECT_EQ(blockingWait(rig.page->renameDesktopChapterTitle(c.title)), c.result);
        EXPECT_EQ(f.repository->renames, c.title.trimmed().isEmpty() || !c.sourceType.isEmpty() ? 0 : 1);
        EXPECT_EQ(blockingWait(f.story->getChapterOrThrow(id)).title, c.storedTitle);
        EXPECT_EQ(rig.snackText(), c.snack);
        if (c.result) {
            // Pending edits were written first, and the header shows the stored title.
            EXPECT_EQ(f.body(id), QStringLiteral("Dawn. typed\n"));
            // "  Second dawn " must reach the header without its outer spaces, just as it was
            // stored.
            EXPECT_EQ(rig.page->desktopHeader()->inputs().title, c.storedTitle);
        }
    }
}

// A rename whose flush is overtaken by a move to another chapter answers false and leaves
// both chapters' titles alone.
TEST(ChapterEditorPageRename, MovingToAnotherChapterDuringTheFlushCancelsIt) {
    const LocaleScope locale(QStringLiteral("en"));
    ChapterContentFixture f;
    const QString a = f.addChapter(QStringLiteral("A"), QStringLiteral("Text of A."));
    const QString b = f.addChapter(QStringLiteral("B"), QStringLiteral("Text of B."));
    HistoryPageRig rig(f, a);
    ASSERT_TRUE(rig.waitForEditor());
    // Types into chapter A and stops its save at a gate, which keeps the rename's flush waiting
    // for as long as the test needs.
    const ContentGate gate = f.holdAutosave(*rig.page->content(), QStringLiteral(" typed"));
    // A QCoro task starts running when it is called, so the rename is already waiting for the
    // flush when the next line changes the chapter.
    QCoro::Task<bool> renaming = rig.page->renameDesktopChapterTitle(QStringLiteral("Renamed"));
    rig.page->setArguments(rig.arguments(b));
    // Later writes are no longer held. The gate opens only after the page has moved on, so the
    // rename wakes up on a page that shows B.
    f.repository->holdWrites.reset();
    gate->finish(nullptr);
    EXPECT_FALSE(blockingWait(std::move(renaming)));
    // Giving up has to happen before the repository is asked, not by undoing a rename afterwards.
    EXPECT_EQ(f.repository->renames, 0);
    EXPECT_EQ(blockingWait(f.story->getChapterOrThrow(a)).title, QStringLiteral("A"));
    EXPECT_EQ(blockingWait(f.story->getChapterOrThrow(b)).title, QStringLiteral("B"));
}

// Nine entries, six for a read-only sample; entries whose action this page does not offer
// yet are disabled, not silent. The menu's right edge sits 26 left of the anchor.
TEST(ChapterEditorMoreMenu, EntriesAndPlacement) {
    const LocaleScope locale(QStringLiteral("en"));
    using A = ReaderEditorMoreAction;
    // The lists are compared as a whole, so they fix the order of the entries too. A sample lacks
    // rename, import and history, which would change the chapter.
    const QList<A> all{A::toggleBookmark, A::rename,         A::settings,   A::themePanel,     A::typesetPanel,
                       A::exportMarkdown, A::exportText,     A::importContent, A::historyVersions};
    const QList<A> sample{A::toggleBookmark, A::settings, A::themePanel, A::typesetPanel, A::exportMarkdown, A::exportText};
    for (const bool isSample : {false, true}) {
        SCOPED_TRACE(isSample ? "sample" : "own work");
        QList<A> actions;
        for (const ReaderEditorMoreMenuItem &item : readerEditorMoreMenuItems(true, isSample)) actions.append(item.action);
        EXPECT_EQ(actions, isSample ? sample : all);
    }
    // The first argument says whether the chapter is bookmarked and only swaps the label; the
    // entry stays first.
    EXPECT_EQ(readerEditorMoreMenuItems(true, false).first().label, QStringLiteral("Remove bookmark"));
    EXPECT_EQ(readerEditorMoreMenuItems(false, false).first().label, QStringLiteral("Add bookmark"));
    EXPECT_EQ(readerEditorMoreMenuItems(false, false)[3].label, QStringLiteral("Theme & appearance"));
    // The "&" shows as written, not as a mnemonic marker.
    const ReaderEditorMoreMenu labelled(readerEditorMoreMenuItems(false, false),
                                        ReaderEditorPalette::resolve(ReaderStyleState{}),
                                        [](ReaderEditorMoreAction) { return true; });
    // Unless it is set, Qt derives the icon text from the action's text with mnemonic markers
    // taken out, so a single "&" would be lost here.
    EXPECT_EQ(labelled.actionFor(A::themePanel)->iconText(), QStringLiteral("Theme & appearance"));

    // The right edge is at 900 - 26 = 874, which puts the left edge at 654; the top is the
    // anchor's own.
    EXPECT_EQ(ReaderEditorMoreMenu::placement(QSize(1000, 800), QSize(220, 400), QRect(900, 100, 0, 0)),
              QPoint(900 - 26 - 220, 100));
    // Without an anchor the menu goes to the lower right: left edge at 702, and top at 400 so that
    // its bottom meets the window's.
    EXPECT_EQ(ReaderEditorMoreMenu::placement(QSize(1000, 800), QSize(220, 400), std::nullopt),
              QPoint(1000 - 52 - 26 - 220, 800 - 400));

    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Dawn."));
    HistoryPageRig rig(f, id);
    // Inside the offscreen screen, so the menu is not pushed back onto it.
    rig.page->resize(780, 580);
    ASSERT_TRUE(rig.waitForEditor());
    rig.page->openMoreActions(QRect(700, 60, 0, 0));
    ASSERT_TRUE(waitUntil([&] { return rig.page->moreActionsMenu() && rig.page->moreActionsMenu()->isVisible(); }, 5000));
    ReaderEditorMoreMenu *menu = rig.page->moreActionsMenu();
    EXPECT_GE(menu->width(), 200);
    // QRect::right() is left + width - 1, so 1 is added to get the true edge. The anchor is in
    // page coordinates while the menu is a window of its own, hence the mapping.
    EXPECT_EQ(menu->geometry().right() + 1, rig.page->mapToGlobal(QPoint(700 - 26, 0)).x());
    EXPECT_EQ(menu->geometry().top(), rig.page->mapToGlobal(QPoint(0, 60)).y());
    for (const A action : all) {
        // Bookmarks are not kept by this page yet.
        const bool offered = action != A::toggleBookmark;
        // Looks at the open page's menu, whose entries depend on what the page offers, unlike the
        // menu built above with all of them on.
        EXPECT_EQ(menu->actionFor(action)->isEnabled(), offered) << static_cast<int>(action);
    }
    // Rename opens the rename sheet.
    menu->actionFor(A::rename)->trigger();
    // Triggering an action from code does not close its menu, so it is hidden before the sheet is
    // looked for.
    menu->hide();
    ASSERT_TRUE(rig.waitForSheet<EditorRenameField>());
    AppSheetFrame::topmostIn(rig.page.get())->reject();
    ASSERT_TRUE(waitUntil([&] { return !rig.sheetOpen(); }, 5000));
}

// The header and both history sheets in the light and night themes, in both languages.
TEST(ChapterEditorHistory, HeaderAndSheetsReadInBothThemesAndLanguages) {
    // One instance serves the whole process, so the theme set here would carry over into later
    // tests if it were not reset at the end.
    ThemeService *themes = ThemeService::instance();
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        for (const char *language : {"en", "zh"}) {
            SCOPED_TRACE(std::string(preset) + " " + language);
            // Theme and language are in place before the page is built, so it is created with
            // them.
            themes->apply(AppAppearanceState::defaults().copyWith({.presetId = QString::fromLatin1(preset)}));
            const LocaleScope locale{QString::fromLatin1(language)};
            const bool chinese = QLatin1String(language) == QLatin1String("zh");
            // Joined to each picture's name, as in "chapter_header_saved_warm_paper_en", so the
            // four rounds do not overwrite each other.
            const QString tag = QStringLiteral("%1_%2").arg(QLatin1String(preset), QLatin1String(language));
            ChapterContentFixture f;
            const QString id = f.addChapter(chinese ? QStringLiteral("雪夜") : QStringLiteral("Snow night"),
                                            chinese ? QStringLiteral("雪落在码头。") : QStringLiteral("Snow on the pier."));
            f.addSnapshot(id, chinese ? QStringLiteral("\n旧的开头。\n第二行") : QStringLiteral("\nAn older opening.\nline two"));
            HistoryPageRig rig(f, id);
            ASSERT_TRUE(rig.waitForEditor());
            DesktopChapterEditorHeader *header = rig.page->desktopHeader();
            EXPECT_EQ(header->statusArea()->accessibleName(), chinese ? QStringLiteral("已保存") : QStringLiteral("Saved"));
            screenshot(*rig.page, QStringLiteral("chapter_header_saved_") + tag);
            // A copy of the header's real inputs with the failure flags set, which shows the
            // failed state without a save that fails.
            DesktopChapterEditorHeader::Inputs failed = header->inputs();
            failed.saveFailed = true;
            failed.dirty = true;
            header->setInputs(failed);
            header->beginTitleEdit();
            QCoreApplication::processEvents();
            screenshot(*header, QStringLiteral("chapter_header_failed_editing_") + tag);
            // Ends the edit before the history opens, so the page pictures below show the title at
            // rest.
            header->cancelTitleEdit();

            detachTask(rig.page->showHistoryVersionsSheet());
            ReaderEditorHistorySheet *list = rig.waitForSheet<ReaderEditorHistorySheet>();
            ASSERT_TRUE(list);
            ASSERT_TRUE(waitUntil([&] { return !list->isLoading(); }, 5000));
            // One more turn of the event loop, so the tiles just added are laid out before the
            // picture is taken.
            QCoreApplication::processEvents();
            screenshot(*rig.page, QStringLiteral("chapter_history_list_") + tag);
            QTest::mouseClick(list->tiles()[0], Qt::LeftButton, {}, QPoint(20, 20));
            ReaderEditorHistoryPreviewSheet *preview = rig.waitForSheet<ReaderEditorHistoryPreviewSheet>();
            ASSERT_TRUE(preview);
            // English is compared with the literal words, Chinese with the text table's own entry.
            EXPECT_EQ(preview->restoreButton()->text(),
                      chinese ? appText(QStringLiteral("editorVersionHistoryRestoreAction"))
                              : QStringLiteral("Restore this version"));
            QCoreApplication::processEvents();
            screenshot(*rig.page, QStringLiteral("chapter_history_preview_") + tag);
            preview->cancelButton()->click();
            ASSERT_TRUE(waitUntil([&] { return !rig.sheetOpen(); }, 5000));
        }
    }
    // Back to the defaults once all four combinations are done.
    themes->apply(AppAppearanceState::defaults());
}

// The summary sheet opens only once pending edits are saved; the editor loads the chapter
// again only when the sheet changed it.
TEST(ChapterEditorPageSummary, OpensAfterTheSaveAndReloadsOnlyAfterAChange) {
    const LocaleScope locale(QStringLiteral("en"));
    // The three ways through: no sheet at all, a sheet closed as it was, and a sheet that saved a
    // new summary.
    enum class Case { saveFails, closedUnchanged, summaryChanged };
    for (const Case which : {Case::saveFails, Case::closedUnchanged, Case::summaryChanged}) {
        SCOPED_TRACE(static_cast<int>(which));
        ChapterContentFixture f;
        const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Dawn."));
        HistoryPageRig rig(f, id);
        ASSERT_TRUE(rig.waitForEditor());
        ChapterContentFixture::type(*rig.page->content(), QStringLiteral(" typed"));
        // Set after typing, so it meets the save that has to come before the sheet.
        if (which == Case::saveFails) f.repository->failWrites = 1000;
        // A QPointer turns null when its object is destroyed. After a reload it therefore differs
        // from the page's new content, whether or not the old one is still alive.
        const QPointer<ChapterEditorContent> before = rig.page->content();

        bool finished = false;
        detachTask([](LibraryChapterEditorPage *page, bool *done) -> QCoro::Task<> {
            co_await page->openChapterSummarySheet();
            *done = true;
        }(rig.page.get(), &finished));
        // The action has to end by itself here: no sheet opens, the content stays, and the rest of
        // the round does not apply.
        if (which == Case::saveFails) {
            ASSERT_TRUE(waitUntil([&] { return finished; }, 10000));
            EXPECT_FALSE(rig.sheetOpen());
            EXPECT_EQ(rig.page->content(), before.data());
            continue;
        }
        ChapterDetailSheet *sheet = rig.waitForSheet<ChapterDetailSheet>();
        ASSERT_TRUE(sheet);
        // With the sheet open the typed words are already in the file, which shows the save came
        // first.
        EXPECT_EQ(f.body(id), QStringLiteral("Dawn. typed\n"));
        if (which == Case::summaryChanged) {
            sheet->findChild<QPlainTextEdit *>()->setPlainText(QStringLiteral("A new summary."));
            // Saved and waited for before the sheet is closed, so the page can find the change
            // when the action goes on.
            blockingWait(sheet->saveSummary());
        }
        AppSheetFrame::topmostIn(rig.page.get())->reject();
        // Whether to reload is decided after the sheet closes, so the content is compared only
        // when the action has returned.
        ASSERT_TRUE(waitUntil([&] { return finished; }, 5000));
        const bool reloaded = rig.page->content() != before.data();
        EXPECT_EQ(reloaded, which == Case::summaryChanged);
        // A reload passes through loading again; the content can be read once the editor is back.
        ASSERT_TRUE(rig.waitForEditor());
        // The typed words must survive both ways, as kept content and as content read again from
        // the file.
        EXPECT_EQ(ChapterContentFixture::blockTexts(*rig.page->content()), QStringList{QStringLiteral("Dawn. typed")});
    }
}
