/*
 * Drives the chapter editor content through the fixture to check when it takes history snapshots,
 * how restore and import replace a text, how the writing position is stored and put back, and what
 * the export and scene tag views return. The editing tests type, move the manual clock past the
 * autosave or idle delay, settle until the storage threads have caught up, and then compare the
 * repository's records with the document and the body file. Position tests use a recording
 * viewport, so jumps can be checked without a real list.
 */
#include "chapter_content_fixture.h"
#include "data/database/story_graphs_table.h"
#include "features/story/domain/story_graph_bundle.h"
#include "shared_kit_test_support.h"

#include "app/platform/app_tasks.h"
#include "features/editor/codec/editor_markdown_codec.h"
#include "features/story/data/writing_session_store.h"
#include "features/story/domain/chapter_text_views.h"
#include "features/stats/data/stats_repository.h"
#include "features/stats/data/writing_stat_provider.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

ChapterEditorContentOptions historyOptions(bool autosave = true) {
    ChapterEditorContentOptions options;
    options.autosaveEnabled = autosave;
    options.restoreLastPosition = false;
    return options;
}

// Each word brings its own leading space, so the result can be appended without joining words:
// words(3) is " w w w", and typed after "Start a" it adds exactly three words.
QString words(int count) {
    QString text;
    for (int k = 0; k < count; ++k) text += QStringLiteral(" w");
    return text;
}

// Types, lets the autosave finish and then the idle timer run out.
void typeAndIdle(ChapterContentFixture &f, ChapterEditorContent &content, const QString &text) {
    ChapterContentFixture::type(content, text);
    f.clock->advance(800);
    ASSERT_TRUE(f.settle([&] { return !content.isDirty() && !content.isSaving(); }));
    // The idle delay runs from the edit, not from the autosave, so the 800 ms already spent are
    // taken off. With 120 s that leaves 119,200 ms, and the timer runs out exactly on this step.
    f.clock->advance(ChapterEditorContent::historySnapshotDelayMs - 800);
    // The policy decides at once; the write itself finishes on the database thread.
    ASSERT_TRUE(f.settle([&] { return f.repository->snapshotsDone == f.repository->snapshots.size(); }));
}

} // namespace

// The idle checkpoint: 120 s after the last edit; later ones only after 600 s and a change of
// at least 100 words since the previous one.
TEST(ChapterContentHistory, IdleCheckpointsFollowTheSnapshotPolicy) {
    // The first three rows sit right at a limit. At 599 s even 150 words are too early, at 600 s
    // 99 words are too few, and 600 s with 100 words passes, so both limits are inclusive.
    const struct {
        qint64 sinceFirst;
        int addedWords;
        bool written;
    } cases[] = {{599'000, 150, false}, {600'000, 99, false}, {600'000, 100, true}, {900'000, 400, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sinceFirst << " ms, " << c.addedWords << " words");
        ChapterContentFixture f;
        const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Start"));
        auto content = f.openLoaded(id, historyOptions());

        ChapterContentFixture::type(*content, QStringLiteral(" a"));
        f.clock->advance(800);
        ASSERT_TRUE(f.settle([&] { return !content->isDirty() && !content->isSaving(); }));
        // Stops one millisecond short of the idle delay: 800 ms went to the autosave and 1 ms is
        // kept for the step below. Processing events gives a checkpoint taken too early the chance
        // to show up.
        f.clock->advance(ChapterEditorContent::historySnapshotDelayMs - 800 - 1);
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.repository->snapshots.isEmpty());
        f.clock->advance(1);
        ASSERT_EQ(f.repository->snapshots.size(), 1);
        ASSERT_TRUE(f.settle([&] { return f.repository->snapshotsDone == 1; }));
        EXPECT_EQ(f.repository->snapshots[0].reason, QStringLiteral("idle_checkpoint"));

        // typeAndIdle spends one whole idle delay itself, so that much is taken off first. For
        // 599,000 ms the clock moves 479,000 here and 120,000 in the helper, which puts the second
        // decision exactly 599 s after the first snapshot.
        f.clock->advance(c.sinceFirst - ChapterEditorContent::historySnapshotDelayMs);
        typeAndIdle(f, *content, words(c.addedWords));
        EXPECT_EQ(f.repository->snapshots.size(), c.written ? 2 : 1);
    }
}

TEST(ChapterContentHistory, NoCheckpointWithAutosaveOff) {
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Start"));
    auto content = f.openLoaded(id, historyOptions(false));
    // 300 words and a full hour would be enough for a checkpoint with autosave on, so the empty
    // list comes from the option alone.
    ChapterContentFixture::type(*content, words(300));
    f.clock->advance(3'600'000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.repository->snapshots.isEmpty());
}

// A version comes back as a load reads it (single line breaks stay inside their paragraph),
// after a safety snapshot of the current text, and is saved at once.
TEST(ChapterContentHistory, RestoreKeepsTheVersionsParagraphsAndSavesIt) {
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Current text."));
    auto content = f.openLoaded(id, historyOptions());
    const QString version = QStringLiteral("Line one\nline two\n\n@张三（低声）：“走”");

    blockingWait(content->restoreSnapshotMarkdown(version));
    ASSERT_EQ(f.repository->snapshots.size(), 1);
    EXPECT_EQ(f.repository->snapshots[0].reason, QStringLiteral("before_restore"));
    // The copy is encoded from the open document, not read from the file, which is why it ends in
    // a line break that the stored body did not have.
    EXPECT_EQ(f.repository->snapshots[0].markdown, QStringLiteral("Current text.\n"));
    EXPECT_EQ(ChapterContentFixture::blockTexts(*content),
              (QStringList{QStringLiteral("Line one\nline two"), QStringLiteral("@张三（低声）：“走”")}));
    EXPECT_EQ(content->editorState()->document().root().children.at(1).type, QStringLiteral("dialogue_paragraph"));
    EXPECT_FALSE(content->isDirty());
    // The save belongs to the restore: when the task ends the file already holds the version, with
    // no clock advance for an autosave.
    EXPECT_EQ(f.body(id), version + QLatin1Char('\n'));

    // A second restore keeps the restored text first.
    blockingWait(content->restoreSnapshotMarkdown(QStringLiteral("Older.")));
    EXPECT_EQ(f.repository->snapshots.size(), 2);
    EXPECT_EQ(f.repository->snapshots[1].markdown, version + QLatin1Char('\n'));
    EXPECT_EQ(f.body(id), QStringLiteral("Older.\n"));
}

// Today's words count what the author wrote: restoring a longer version adds nothing, and
// typing after a restore to a shorter one counts only the new words.
TEST(ChapterContentHistory, ARestoreIsNotCountedAsWordsWrittenToday) {
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("w w"));
    auto content = f.openLoaded(id, historyOptions());
    // Reads the stored total for the latest day. No day yet, no word_count entry and an entry that
    // is not a number all count as 0 instead of failing the test.
    const auto today = [&]() -> qint64 {
        const QList<StatSnapshot> days =
            blockingWait(f.workspace->writingStatProvider().repository().loadRecentAggregated(1));
        if (days.isEmpty()) return 0;
        const auto found = days.last().values.find("word_count");
        return found != days.last().values.end() && found->is_number() ? qint64(found->get<double>()) : 0;
    };
    const auto typeAndSave = [&](const QString &text) {
        ChapterContentFixture::type(*content, text);
        f.clock->advance(800);
        ASSERT_TRUE(f.settle([&] { return !content->isDirty() && !content->isSaving(); }));
    };
    typeAndSave(words(3));
    const qint64 written = today();
    // Guards the comparisons below: with a total of 0, a counter that records nothing would pass
    // some of them too.
    ASSERT_GT(written, 0);

    blockingWait(content->restoreSnapshotMarkdown(QStringLiteral("w") + words(20)));
    EXPECT_EQ(today(), written) << "a longer version";
    // Going down to 1 word and up to 11 would add 10 if the counter compared saved lengths. The
    // total must stay put, and the two words typed next take the text from 11 to 13, giving
    // written + 2.
    blockingWait(content->restoreSnapshotMarkdown(QStringLiteral("w")));
    blockingWait(content->restoreSnapshotMarkdown(QStringLiteral("w") + words(10)));
    EXPECT_EQ(today(), written) << "back and forth between versions";
    typeAndSave(words(2));
    EXPECT_EQ(today(), written + 2);
}

// No safety copy of a text that is already the newest snapshot.
TEST(ChapterContentHistory, RestoreTakesNoSafetyCopyOfTheNewestSnapshot) {
    ChapterContentFixture f;
    // Both as the editor writes them.
    const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Current text.\n"));
    // Stored through the workspace, so the scripted list stays empty unless the restore itself
    // asks for a copy. The text equals what the editor encodes, closing line break included.
    f.addSnapshot(id, QStringLiteral("Current text.\n"));
    auto content = f.openLoaded(id, historyOptions());
    blockingWait(content->restoreSnapshotMarkdown(QStringLiteral("Older.")));
    EXPECT_TRUE(f.repository->snapshots.isEmpty());
    EXPECT_EQ(f.body(id), QStringLiteral("Older.\n"));
}

// The safety copy is the only way back to the replaced text (older copies fall out of the
// retention), so a restore or import whose copy cannot be written changes nothing. A
// regular file where the chapters folder should be breaks the copy's write.
TEST(ChapterContentHistory, AFailedSafetyCopyStopsRestoreAndImport) {
    for (const bool restore : {true, false}) {
        SCOPED_TRACE(restore ? "restore" : "import");
        ChapterContentFixture f;
        const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Current text."));
        auto content = f.openLoaded(id, historyOptions());
        const QString folder = QFileInfo(f.bodyPath(id)).absolutePath();
        // Runs between the recording of the request and the real write, so the chapter could still
        // be opened from an intact folder. Renaming keeps the body file for the checks at the end,
        // and the plain file in its place makes the write fail.
        f.repository->beforeSnapshot = [&] {
            ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".away")));
            writeFile(folder, QByteArray("not a folder"));
        };

        // A QCoro task starts running when it is called, so the conditional starts just one of the
        // two, and the hook has to be installed before this line.
        QCoro::Task<> replacing = restore ? content->restoreSnapshotMarkdown(QStringLiteral("Older."))
                                          : content->importText(QStringLiteral("Imported."));
        try {
            blockingWait(std::move(replacing));
            ADD_FAILURE() << "the text was replaced without its safety copy";
        } catch (const AppException &error) {
            EXPECT_EQ(error.code(), QStringLiteral("chapter_snapshot_failed"));
        }
        ASSERT_EQ(f.repository->snapshots.size(), 1);
        EXPECT_TRUE(f.repository->snapshots[0].required);
        EXPECT_EQ(ChapterContentFixture::blockTexts(*content), QStringList{QStringLiteral("Current text.")});
        EXPECT_FALSE(content->isDirty());
        EXPECT_TRUE(f.repository->writes.isEmpty());

        // The plain file has to go before the folder can take its name back. The body is then
        // compared without a closing line break: an editor save would have added one, so the match
        // shows that the file was not rewritten.
        ASSERT_TRUE(QFile::remove(folder));
        ASSERT_TRUE(QDir().rename(folder + QStringLiteral(".away"), folder));
        EXPECT_EQ(f.body(id), QStringLiteral("Current text."));
        EXPECT_TRUE(blockingWait(f.workspace->listChapterSnapshots(id)).isEmpty());
    }
}

TEST(ChapterContentHistory, ImportMakesEveryLineAParagraph) {
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Before."));
    auto content = f.openLoaded(id, historyOptions());
    // Blank lines produce no blocks, however many there are. The tab becomes two spaces, the
    // spaces at the end of the line go, and the line starting with # becomes a scene paragraph. On
    // disk a blank line separates the three paragraphs.
    blockingWait(content->importText(QStringLiteral("\n\nFirst\tline  \nSecond line\n\n\n\n#雨夜，#码头\n")));
    EXPECT_EQ(f.repository->snapshots.at(0).reason, QStringLiteral("before_import"));
    EXPECT_EQ(ChapterContentFixture::blockTexts(*content),
              (QStringList{QStringLiteral("First  line"), QStringLiteral("Second line"), QStringLiteral("#雨夜，#码头")}));
    EXPECT_EQ(content->editorState()->document().root().children.at(2).type, QStringLiteral("scene_paragraph"));
    EXPECT_EQ(f.body(id), QStringLiteral("First  line\n\nSecond line\n\n#雨夜，#码头\n"));
}

// An imported line reading "placeholder" is the author's, not a leftover of an older file:
// it stays, is saved, and opens again as typed; so does a line that reads like its escape.
TEST(ChapterContentHistory, ImportKeepsTheAuthorsPlaceholderLines) {
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Before."));
    auto content = f.openLoaded(id, historyOptions());
    // &#112; is the character reference for p, so the third line would turn into the second if it
    // were decoded on the way. The leading spaces and the capital letter of the last line must
    // survive as well.
    const QStringList lines{QStringLiteral("Dawn."), QStringLiteral("placeholder"), QStringLiteral("&#112;laceholder"),
                            QStringLiteral("  Placeholder")};
    blockingWait(content->importText(lines.join(QLatin1Char('\n'))));
    EXPECT_EQ(ChapterContentFixture::blockTexts(*content), lines);
    content.reset();
    EXPECT_EQ(ChapterContentFixture::blockTexts(*f.openLoaded(id, historyOptions())), lines);
}

// A book import stores its chapters without the editor: the author's "placeholder" lines must
// still be there when the chapter first opens, in either profile, and nothing else changes.
TEST(ChapterContentHistory, ABookImportsPlaceholderLinesSurviveTheFirstOpen) {
    struct Row {
        PlumetGenre genre;
        QString imported;
        QStringList shown;
    };
    // The two profiles differ in the reference: the novel shows &#112;laceholder as written, while
    // the article decodes it as Markdown does and shows placeholder. The fenced code is one block
    // whose text is its single line.
    const QList<Row> rows{
        {PlumetGenre::longNovel, QStringLiteral("Dawn.\n\nplaceholder\n\n  Placeholder\n\n&#112;laceholder"),
         {QStringLiteral("Dawn."), QStringLiteral("placeholder"), QStringLiteral("  Placeholder"),
          QStringLiteral("&#112;laceholder")}},
        // Markdown: a reference the book wrote is its text's business, and code keeps every line.
        {PlumetGenre::article, QStringLiteral("Dawn.\n\nplaceholder\n\n&#112;laceholder\n\n```\nplaceholder\n```"),
         {QStringLiteral("Dawn."), QStringLiteral("placeholder"), QStringLiteral("placeholder"),
          QStringLiteral("placeholder")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(toStorage(row.genre).toStdString());
        ChapterContentFixture f(toStorage(row.genre));
        // The body is converted for the same genre that the fixture gave the work. The two have to
        // match, since the expected blocks differ by genre for the same reference. addChapter then
        // stores the result without the editor.
        const QString id = f.addChapter(QStringLiteral("One"), ChapterTextViews::storedImportedBody(row.imported, row.genre));
        EXPECT_EQ(ChapterContentFixture::blockTexts(*f.openLoaded(id, historyOptions())), row.shown);
    }
    // A text without the word is stored exactly as it came.
    const QString plain = QStringLiteral("Dawn.\r\n\r\nDusk.");
    EXPECT_EQ(ChapterTextViews::storedImportedBody(plain, PlumetGenre::article), plain);
}

// A restore or import waits for a save in flight; when another chapter is opened meanwhile it
// stops there: no safety snapshot, no replaced document, nothing saved, and the caller learns
// it was cancelled. The chapter now open keeps its body and its history.
TEST(ChapterContentHistory, AChapterSwitchDuringTheWaitCancelsRestoreAndImport) {
    for (const bool restore : {true, false}) {
        SCOPED_TRACE(restore ? "restore" : "import");
        ChapterContentFixture f;
        const QString a = f.addChapter(QStringLiteral("A"), QStringLiteral("Text of A."));
        const QString b = f.addChapter(QStringLiteral("B"), QStringLiteral("Text of B."));
        auto content = f.openLoaded(a, historyOptions());
        // The first chapter's save is now held on the gate, so both tasks started below find it in
        // flight.
        const ContentGate gate = f.holdAutosave(*content, QStringLiteral(" typed"));

        QCoro::Task<> replacing = restore ? content->restoreSnapshotMarkdown(QStringLiteral("Old A."))
                                          : content->importText(QStringLiteral("Imported."));
        QCoro::Task<> switching = content->showChapter(b);
        // The member is cleared before the gate opens: the held write finishes on its own copy and
        // later writes do not wait. The switch is awaited first, which works because the
        // replacement looks at the save again only when the manual clock advances.
        f.repository->holdWrites.reset();
        gate->finish(nullptr);
        blockingWait(std::move(switching));
        ASSERT_EQ(content->chapterId(), b);
        // The restore's next look at the save finds another chapter open.
        f.clock->advance(ChapterEditorContent::activeSavePollMs);
        try {
            blockingWait(std::move(replacing));
            ADD_FAILURE() << "the replacement went on in another chapter";
        } catch (const AppException &error) {
            EXPECT_EQ(error.code(), QStringLiteral("chapter_replace_cancelled"));
        }
        // Far past the 800 ms autosave delay but short of the idle checkpoint, so a replaced
        // document would have been saved by now, and a snapshot could only come from the
        // replacement.
        f.clock->advance(5000);
        QCoreApplication::processEvents();

        EXPECT_TRUE(f.repository->snapshots.isEmpty());
        EXPECT_EQ(f.body(b), QStringLiteral("Text of B."));
        EXPECT_EQ(ChapterContentFixture::blockTexts(*content), QStringList{QStringLiteral("Text of B.")});
        EXPECT_FALSE(content->isDirty());
        // The typed text reached the first chapter, so cancelling the replacement did not cost the
        // save that was already under way.
        EXPECT_EQ(f.body(a), QStringLiteral("Text of A. typed\n"));
        EXPECT_EQ(blockingWait(f.workspace->listChapterSnapshots(b)).size(), 0);
    }
}

namespace {

// A viewport that records jumps and runs after-frame callbacks from the event loop.
class RecordingViewport final : public ChapterEditorViewport {
public:
    std::optional<int> first;
    QList<ItemPosition> positions;
    QList<std::pair<int, double>> jumps;
    QList<int> indexJumps;

    std::optional<int> firstVisibleIndex() const override { return first; }
    QList<ItemPosition> itemPositions() const override { return positions; }
    bool isListAttached() const override { return true; }
    void jumpTo(int index, double alignment) override { jumps.append({index, alignment}); }
    void jumpToIndex(int index) override { indexJumps.append(index); }
    bool isActiveSurface() const override { return true; }
    // Deferred to the event loop, not run inside the call. This gives a test a moment between load
    // and restore, and it means that the callback waits until events are processed.
    void afterNextFrame(std::function<void()> callback) override { QTimer::singleShot(0, std::move(callback)); }
};

WritingSession sessionAt(const QString &workId, const QString &chapterId, QList<qint64> path, qint64 offset,
                         const QString &anchor) {
    WritingSession session;
    session.workId = workId;
    session.chapterId = chapterId;
    session.nodePath = std::move(path);
    session.cursorOffset = offset;
    session.paragraphAnchor = anchor;
    return session;
}

// A chapter opened to restore its stored position, its viewport's jumps and focus requests recorded.
struct RestoringChapter {
    RecordingViewport viewport;
    int focusRequests = 0;
    std::unique_ptr<ChapterEditorContent> content;

    // Viewport and signal are connected before any load, so a restore is seen from its start.
    // content is declared last and therefore destroyed first, so viewport and focusRequests
    // outlive it. The captured this means that the object must not be moved.
    RestoringChapter(ChapterContentFixture &f, const QString &chapterId) {
        ChapterEditorContentOptions options = historyOptions();
        options.restoreLastPosition = true;
        content = f.open(chapterId, options);
        content->attachViewport(&viewport);
        QObject::connect(content.get(), &ChapterEditorContent::focusRequested, [this] { ++focusRequests; });
    }
};

EditorDocument paragraphs(const QStringList &texts) {
    QString markdown = texts.join(QStringLiteral("\n\n"));
    return decodeEditorDocumentFromMarkdown(markdown, EditorProfile::novel);
}

} // namespace

TEST(ChapterContentWritingPosition, TheCaretBlockIsFoundByPathThenAnchor) {
    const EditorDocument document =
        paragraphs({QStringLiteral("Alpha text"), QStringLiteral("Beta text"), QStringLiteral("Gamma text")});
    // An anchor may be shorter than its block: "Beta" finds "Beta text". A path whose block does
    // not match gives way to the anchor, so {0} with "Gamma" yields block 2. The path counts by
    // itself when the anchor is empty or no block matches it.
    const struct {
        const char *name;
        QList<qint64> path;
        QString anchor;
        std::optional<NodePath> expected;
    } cases[] = {
        {"path and anchor agree", {1}, "Beta", NodePath{1}},
        {"empty anchor takes the path", {2}, "", NodePath{2}},
        {"text inserted above: anchor wins", {0}, "Gamma", NodePath{2}},
        {"path gone: anchor alone", {9}, "Beta", NodePath{1}},
        {"no match: the path's block", {0}, "Zeta", NodePath{0}},
        {"no match, no block", {9}, "Zeta", std::nullopt},
        {"empty path and anchor", {}, "", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const WritingSession record = sessionAt(QStringLiteral("w"), QStringLiteral("c"), c.path, 0, c.anchor);
        EXPECT_EQ(ChapterEditorContent::_resolveWritingNode(record, document), c.expected);
    }
}

// Leaving a chapter stores where the author was; reopening it puts the caret and the first
// visible block back.
TEST(ChapterContentWritingPosition, ReopeningRestoresTheCaretAndTheViewport) {
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Alpha\n\nBeta text\n\nGamma"));
    const QString other = f.addChapter(QStringLiteral("Two"), QStringLiteral("Other"));
    std::optional<WritingSession> stored;
    {
        auto content = f.openLoaded(id, historyOptions());
        RecordingViewport viewport;
        viewport.first = 0;
        // The entries are out of order, and block 0 starts above the top edge at -0.4. The record
        // must name block 1 at 0.25, the nearest one that starts inside the view, although
        // firstVisibleIndex answers 0 and block 2 comes earlier in the list.
        viewport.positions = {{0, -0.4, 0.1}, {2, 0.7, 1.3}, {1, 0.25, 0.6}};
        content->attachViewport(&viewport);
        content->editorState()->updateSelection(TextSelection::caret({1}, 4));
        blockingWait(content->showChapter(other));
        // viewport is declared after content and destroyed before it, so the content has to let go
        // of it while both are alive.
        content->attachViewport(nullptr);
        stored = blockingWait(WritingSessionStore::read(f.work.id));
    }
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->chapterId, id);
    EXPECT_EQ(stored->paragraphAnchor, QStringLiteral("Beta text"));
    EXPECT_EQ(stored->firstVisibleBlock, 1);
    EXPECT_DOUBLE_EQ(stored->firstVisibleAlignment, 0.25);

    const struct {
        const char *name;
        WritingSession record;
        TextPosition caret;
        int block;
    } cases[] = {
        {"as stored", *stored, {{1}, 4}, 1},
        {"offset past the end, block past the end",
         [&] {
             // Both values are clamped to what exists: offset 99 becomes 9, the length of "Beta
             // text", and block 40 becomes 2, the last of three. The alignment of 0.25 is kept.
             WritingSession s = *stored;
             s.cursorOffset = 99;
             s.firstVisibleBlock = 40;
             return s;
         }(),
         {{1}, 9},
         2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        blockingWait(WritingSessionStore::write(c.record));
        RestoringChapter opened(f, id);
        const std::unique_ptr<ChapterEditorContent> &content = opened.content;
        const RecordingViewport &viewport = opened.viewport;
        const int &focusRequests = opened.focusRequests;
        blockingWait(content->load());
        ASSERT_TRUE(f.settle([&] { return !viewport.jumps.isEmpty(); }));
        EXPECT_EQ(content->editorState()->selection(), TextSelection::collapsed(c.caret));
        EXPECT_EQ(viewport.jumps, (QList<std::pair<int, double>>{{c.block, 0.25}}));
        EXPECT_EQ(focusRequests, 1);
        // Positions are saved from the first edit on.
        const qint64 editedAt = f.clock->nowMs();
        ChapterContentFixture::type(*content, QStringLiteral("!"));
        f.clock->advance(ChapterEditorContent::writingPositionDelayMs);
        ASSERT_TRUE(f.settle([&] {
            const auto now = blockingWait(WritingSessionStore::read(f.work.id));
            return now && now->updatedAt > editedAt && now->chapterId == id;
        }));
        content->attachViewport(nullptr);
    }
}

// The stored position arrives late (it is read from the database after a frame): an author who
// has already put the caret somewhere or typed keeps it there, and the view does not jump.
TEST(ChapterContentWritingPosition, ALateRestoreLeavesTheAuthorsCaretWhereTheyPutIt) {
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "moved the caret and typed" : "moved the caret");
        ChapterContentFixture f;
        const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Alpha\n\nBeta text\n\nGamma"));
        blockingWait(WritingSessionStore::write(sessionAt(f.work.id, id, {1}, 4, QStringLiteral("Beta text"))));
        RestoringChapter opened(f, id);
        const std::unique_ptr<ChapterEditorContent> &content = opened.content;
        const RecordingViewport &viewport = opened.viewport;
        const int &focusRequests = opened.focusRequests;
        blockingWait(content->load());
        ASSERT_EQ(focusRequests, 0) << "the restore finished before the author could act";

        content->setEditorFocus(true);
        content->editorState()->updateSelection(TextSelection::caret({2}, 5));
        if (typed) ChapterContentFixture::type(*content, QStringLiteral("!"));
        // Read after the typing, because an insert may move the selection; whatever the author's
        // actions left is what the restore has to keep.
        const std::optional<TextSelection> authors = content->editorState()->selection();
        // The focus request marks the end of the restore even when it moves nothing. Comparing the
        // caret earlier could pass simply because the stored position had not arrived yet.
        ASSERT_TRUE(f.settle([&] { return focusRequests == 1; }));
        EXPECT_EQ(content->editorState()->selection(), authors);
        EXPECT_TRUE(viewport.jumps.isEmpty());
        content->attachViewport(nullptr);
    }
}

TEST(ChapterContentWritingPosition, ARecordOfAnotherChapterIsIgnored) {
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Alpha\n\nBeta"));
    blockingWait(WritingSessionStore::write(sessionAt(f.work.id, QStringLiteral("other"), {1}, 2, QStringLiteral("Beta"))));
    ChapterEditorContentOptions options = historyOptions();
    options.restoreLastPosition = true;
    auto content = f.openLoaded(id, options);
    // Due timers run first, then queued events, then timers those events made due, so a restore
    // that accepted the record would get the chance to place the caret.
    f.clock->runDue();
    QCoreApplication::processEvents();
    f.clock->runDue();
    EXPECT_EQ(content->editorState()->selection(), std::nullopt);
    ChapterContentFixture::type(*content, QStringLiteral("!"));
    f.clock->advance(ChapterEditorContent::writingPositionDelayMs);
    ASSERT_TRUE(f.settle([&] {
        const auto now = blockingWait(WritingSessionStore::read(f.work.id));
        return now && now->chapterId == id;
    }));
}

TEST(ChapterContentTextViews, ExportLinesDropMarkers) {
    // Markers go together with the spaces around them, and a tag list is joined with full-width
    // commas, its empty last entry dropped. In the last row, cutting from the first opening to the
    // last closing parenthesis would leave only 主角。”, losing the spoken words between the two
    // directions.
    const struct {
        QString type;
        QString text;
        QString line;
    } cases[] = {
        {"paragraph", "@主角 看向窗外", "主角看向窗外"},
        {"paragraph", "他和 @主角 并肩", "他和主角并肩"},
        {"paragraph", "#伏笔", "伏笔"},
        {"dialogue_paragraph", "@主角（低声）走吧", "主角走吧"},
        {"scene_paragraph", "#雨夜, #码头 ，", "雨夜，码头"},
        // A direction ends at its own closing parenthesis: the words between two stay.
        {"dialogue_paragraph", "@主角（低声）：“走吧（笑）。”", "主角：“走吧。”"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        DocumentNode node = DocumentNode::textBlock(c.type, c.text);
        EXPECT_EQ(ChapterTextViews::_previewParagraphText(node), c.line);
    }
    const EditorDocument document = paragraphs({QStringLiteral("One"), QStringLiteral("Two")});
    EditorDocument withBlank = document;
    withBlank.root().children.insert(withBlank.root().children.begin() + 1, DocumentNode::textBlock(QStringLiteral("paragraph"), QStringLiteral("  ")));
    EXPECT_EQ(ChapterTextViews::_collectPreviewText(withBlank), QStringLiteral("One\nTwo"));
}

TEST(ChapterContentTextViews, SceneTagCategoriesComeFromTheWorldGraph) {
    // The expected category names are Chinese, so the locale has to be set before the lookup and
    // last until the end of the test.
    const test::LocaleScope chinese(QStringLiteral("zh"));
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Text"));
    auto content = f.openLoaded(id, historyOptions());
    EXPECT_TRUE(blockingWait(content->loadDesktopSceneTagCategories(f.work.id)).isEmpty());

    const StoryGraph world = blockingWait(f.story->createManualGraph(f.work.id, QStringLiteral("world"), QStringLiteral("World")));
    const auto addEntry = [&](const QString &label, const Json &payload) {
        StoryGraphNodeDraft draft;
        draft.graphId = world.id;
        draft.nodeType = QStringLiteral("world_rule");
        draft.label = label;
        draft.payload = payload;
        blockingWait(f.story->createGraphNode(draft));
    };
    // Only the region and faction entries reach the map, as 地点 and 势力. The rule entry and the one
    // without a category are left out, so their labels have no key at all.
    addEntry(QStringLiteral("码头"), Json{{"category", "region"}, {"summary", "港口"}});
    addEntry(QStringLiteral("青帮"), Json{{"category", "faction"}, {"summary", "帮派"}});
    addEntry(QStringLiteral("禁令"), Json{{"category", "rule"}, {"summary", "夜禁"}});
    addEntry(QStringLiteral("宝剑"), Json{{"summary", "古剑"}});
    const QHash<QString, QString> categories = blockingWait(content->loadDesktopSceneTagCategories(f.work.id));
    EXPECT_EQ(categories, (QHash<QString, QString>{{QStringLiteral("码头"), QStringLiteral("地点")},
                                                    {QStringLiteral("青帮"), QStringLiteral("势力")}}));
}
