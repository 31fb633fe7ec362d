#include "chapter_content_fixture.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_work_draft.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_tasks.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <type_traits>

using namespace inkvale;
using namespace inkvale::test;

namespace {

ChapterEditorContentOptions loadOptions() {
    ChapterEditorContentOptions options;
    options.restoreLastPosition = false;
    return options;
}

QString loadError(ChapterEditorContent &content) {
    try {
        blockingWait(content.load());
    } catch (...) {
        return describeException(std::current_exception());
    }
    return {};
}

int countLines(const QStringList &lines, const QString &needle) {
    return static_cast<int>(std::count_if(lines.cbegin(), lines.cend(),
                                          [&](const QString &line) { return line.contains(needle); }));
}

} // namespace

TEST(ChapterContentLoad, StoredMarkdownIsCleanedBeforeDecoding) {
    const struct {
        const char *name;
        QString title;
        QString summary;
        QString body;
        QStringList blocks;
    } cases[] = {
        {"title heading dropped", "Old Bridge", "", "# Old Bridge\n\n\nFog.", {"Fog."}},
        {"other heading kept", "Old Bridge", "", "# New Pier\n\nFog.", {"# New Pier", "Fog."}},
        {"placeholder lines dropped", "T", "", "PlaceHolder\nFog.\n\nplaceholder text", {"Fog.", "placeholder text"}},
        {"placeholder in fenced code kept", "T", "", "```\nplaceholder\n```\n\nplaceholder\n\n&#112;laceholder",
         {"```\nplaceholder\n```", "placeholder"}},
        {"summary paragraph stripped", "T", "He  arrives\nlate.", "He arrives late.\n\nRain.", {"Rain."}},
        {"summary as heading stripped", "T", "Arrival", "## Arrival\n\nRain.", {"Rain."}},
        {"summary-only body kept", "T", "Only this.", "Only this.", {"Only this."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChapterContentFixture f;
        const QString id = f.addChapter(c.title, c.body);
        if (!c.summary.isEmpty()) f.setSummary(id, c.summary);
        auto content = f.openLoaded(id, loadOptions());
        EXPECT_EQ(ChapterContentFixture::blockTexts(*content), c.blocks);
        EXPECT_FALSE(content->isDirty());
    }
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("T"), QStringLiteral("#雨夜，#码头\u3000\n\nText"));
    auto content = f.openLoaded(id, loadOptions());
    EXPECT_EQ(content->editorState()->document().root().children.at(0).type, QStringLiteral("scene_paragraph"));
}

// Only a missing body comes back from the history; a blank one stays blank.
TEST(ChapterContentLoad, OnlyAMissingBodyIsRestoredFromTheNewestSnapshot) {
    ChapterContentFixture f;
    const QString blank = f.addChapter(QStringLiteral("Blank"));
    const QString missing = f.addChapter(QStringLiteral("Missing"));
    f.addSnapshot(blank, QStringLiteral("Older text."));
    f.addSnapshot(missing, QStringLiteral("Older text."));
    f.removeBody(missing);

    auto blankContent = f.openLoaded(blank, loadOptions());
    EXPECT_EQ(ChapterContentFixture::blockTexts(*blankContent), QStringList{QString()});
    EXPECT_FALSE(blankContent->isDirty());
    f.clock->advance(5000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.repository->writes.isEmpty());

    auto restored = f.openLoaded(missing, loadOptions());
    EXPECT_EQ(ChapterContentFixture::blockTexts(*restored), QStringList{QStringLiteral("Older text.")});
    EXPECT_TRUE(restored->isDirty());
    EXPECT_TRUE(restored->reportedUnsaved());
    f.clock->runDue();
    ASSERT_TRUE(f.settle([&] { return f.repository->writesDone == 1 && !restored->isDirty(); }));
    EXPECT_EQ(f.body(missing), QStringLiteral("Older text.\n"));
}

TEST(ChapterContentLoad, RawTextAndParagraphJsonBodiesAreReadAndConverted) {
    const struct {
        const char *name;
        QByteArray bytes;
        ChapterContentFormat format;
        QStringList blocks;
    } cases[] = {
        {"txt", "Line one\nLine two\n\n#雨夜", ChapterContentFormat::rawText, {"Line one\nLine two", "#雨夜"}},
        {"json object", R"({"paragraphs":[{"text":"First"},"Second"]})", ChapterContentFormat::paragraphJson,
         {"First", "Second"}},
        {"json list", R"([{"content":"Only"}])", ChapterContentFormat::paragraphJson, {"Only"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChapterContentFixture f;
        const QString id = f.addChapter(QStringLiteral("T"));
        f.writeBody(id, c.bytes, c.format);
        auto content = f.openLoaded(id, loadOptions());
        EXPECT_EQ(ChapterContentFixture::blockTexts(*content), c.blocks);
        EXPECT_FALSE(content->isDirty());
        ChapterContentFixture::type(*content, QStringLiteral("!"));
        blockingWait(content->flushPendingSave());
        EXPECT_EQ(f.body(id), c.blocks.join(QStringLiteral("\n\n")).replace(0, c.blocks.first().size(),
                                                                             c.blocks.first() + QLatin1Char('!')) +
                                  QLatin1Char('\n'));
    }
}

// A body that is not valid UTF-8 or is paragraph JSON of no known form is never opened, so it
// is never saved over.
TEST(ChapterContentLoad, UnreadableBodiesFailTheLoadAndAreNeverWritten) {
    const struct {
        const char *name;
        QByteArray bytes;
        ChapterContentFormat format;
    } cases[] = {
        {"invalid utf-8", QByteArray("Caf\xe9 au lait"), ChapterContentFormat::markdown},
        {"unknown json", R"({"blocks":1})", ChapterContentFormat::paragraphJson},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChapterContentFixture f;
        const QString id = f.addChapter(QStringLiteral("T"));
        f.writeBody(id, c.bytes, c.format);
        auto content = f.open(id, loadOptions());
        EXPECT_FALSE(loadError(*content).isEmpty());
        EXPECT_EQ(content->loadState(), ChapterEditorContent::LoadState::failed);
        EXPECT_EQ(content->editorState(), nullptr);
        EXPECT_THROW(blockingWait(content->restoreSnapshotMarkdown(QStringLiteral("Other"))), StateError);
        blockingWait(content->flushPendingSave());
        blockingWait(content->close());
        EXPECT_TRUE(f.repository->writes.isEmpty());
        EXPECT_EQ(readFile(f.bodyPath(id, extensionOf(c.format))), c.bytes);
    }
}

// NUL and the other control characters (tab and line breaks aside) never lock a chapter: a
// body or snapshot that holds them opens without them, says so once in the log, and the
// next save writes clean text. A restored version and imported text lose them too.
TEST(ChapterContentLoad, ControlCharactersAreDroppedFromStoredAndIncomingText) {
    AppDiagnostics::resetForTesting();
    ChapterContentFixture f;
    blockingWait(AppDiagnostics::install());
    const auto removals = [] {
        const QString log = QString::fromUtf8(readFile(*AppDiagnostics::logFilePath()));
        return log.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QStringLiteral("control characters removed"));
    };
    const QString dirty = QStringLiteral("PASTED") + QChar(0) + QStringLiteral("NUL\x01 and\ttab\x1b.");
    const QStringList clean{QStringLiteral("PASTEDNUL and\ttab.")};

    const QString fromBody = f.addChapter(QStringLiteral("Body"));
    f.writeBody(fromBody, dirty.toUtf8());
    const QString fromSnapshot = f.addChapter(QStringLiteral("Snapshot"));
    f.addSnapshot(fromSnapshot, dirty);
    f.removeBody(fromSnapshot);
    for (const QString &id : {fromBody, fromSnapshot}) {
        SCOPED_TRACE(id.toStdString());
        const qsizetype before = removals().size();
        auto content = f.openLoaded(id, loadOptions());
        EXPECT_EQ(ChapterContentFixture::blockTexts(*content), clean);
        EXPECT_TRUE(content->editorState()->isEditable());
        const QStringList lines = removals();
        ASSERT_EQ(lines.size() - before, 1);
        EXPECT_TRUE(lines.last().contains(QStringLiteral("chapterId=") + id)) << lines.last().toStdString();
        ChapterContentFixture::type(*content, QStringLiteral("!"));
        blockingWait(content->flushPendingSave());
        EXPECT_EQ(f.body(id), clean.first() + QStringLiteral("!\n"));
    }

    auto content = f.openLoaded(fromBody, loadOptions());
    blockingWait(content->restoreSnapshotMarkdown(QStringLiteral("Old") + QChar(0) + QStringLiteral(" line\x07")));
    EXPECT_EQ(ChapterContentFixture::blockTexts(*content), QStringList{QStringLiteral("Old line")});
    blockingWait(content->importText(QStringLiteral("Im\x02ported\n\nSecond") + QChar(0)));
    EXPECT_EQ(ChapterContentFixture::blockTexts(*content), (QStringList{QStringLiteral("Imported"), QStringLiteral("Second")}));
    EXPECT_FALSE(f.body(fromBody).contains(QChar(0)));
    blockingWait(content->close());
    AppDiagnostics::resetForTesting();
}

TEST(ChapterContentLoad, AMissingChapterAndAStaleLoadFail) {
    ChapterContentFixture f;
    auto missing = f.open(QStringLiteral("nope"), loadOptions());
    EXPECT_EQ(loadError(*missing), QStringLiteral("Chapter not found: nope"));

    const QString first = f.addChapter(QStringLiteral("One"), QStringLiteral("First."));
    const QString second = f.addChapter(QStringLiteral("Two"), QStringLiteral("Second."));
    auto content = f.open(first, loadOptions());
    const ContentGate gate = makeContentGate();
    f.repository->holdGetChapter = gate;
    QCoro::Task<> firstLoad = content->load();
    blockingWait(content->showChapter(second));
    gate->finish(nullptr);
    EXPECT_THROW(blockingWait(std::move(firstLoad)), StateError);
    EXPECT_EQ(content->loadState(), ChapterEditorContent::LoadState::loaded);
    EXPECT_EQ(ChapterContentFixture::blockTexts(*content), QStringList{QStringLiteral("Second.")});
}

// The editor profile comes from the work, read before any chapter opens; a work that cannot be
// read opens nothing, and a chapter of another work is refused.
TEST(ChapterContentLoad, TheWorkDecidesTheProfileBeforeAChapterOpens) {
    const struct {
        QString genre;
        QString sourceType;
        EditorProfile profile;
        bool readOnly;
    } cases[] = {
        {"long-novel", "user", EditorProfile::novel, false},
        {"medium-short", "user", EditorProfile::novel, false},
        {"ebook", "user", EditorProfile::document, false},
        {"article", "model_essay", EditorProfile::document, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.genre.toStdString());
        ChapterContentFixture f(c.genre, c.sourceType);
        const ChapterEditorWorkSetup setup = blockingWait(ChapterEditorWorkSetup::resolve(f.repository, f.work.id));
        EXPECT_EQ(setup.profile(), c.profile);
        EXPECT_EQ(setup.readOnly(), c.readOnly);
    }
    ChapterContentFixture f;
    EXPECT_THROW(blockingWait(ChapterEditorWorkSetup::resolve(f.repository, QStringLiteral("gone"))), StateError);
    // A set-up comes only from a work that was read, and never without the work's id: an
    // empty id would let a chapter of any work open under this work's profile.
    static_assert(!std::is_default_constructible_v<ChapterEditorWorkSetup>);
    StoryWork nameless = f.work;
    nameless.id.clear();
    EXPECT_THROW(ChapterEditorWorkSetup::fromWork(nameless), StateError);

    StoryWorkDraft draft;
    draft.title = QStringLiteral("Other");
    const StoryWork other = blockingWait(f.story->createWork(draft));
    StoryChapterDraft chapterDraft;
    chapterDraft.title = QStringLiteral("Foreign");
    const StoryChapter foreign = blockingWait(f.story->addChapter(chapterDraft, other.id));
    auto content = f.open(foreign.id, loadOptions());
    EXPECT_FALSE(loadError(*content).isEmpty());
    EXPECT_EQ(content->editorState(), nullptr);
}

// Document chapters are decoded strictly: three attempts 80 ms apart, then the load fails and
// every save of the chapter is refused, the one on close included.
TEST(ChapterContentLoad, StrictDecodingRetriesThenRefusesSavesUntilAFaithfulRestore) {
    ChapterContentFixture f(QStringLiteral("ebook"));
    const QString faithful = f.addChapter(QStringLiteral("Fine"), QStringLiteral("# Head\n\nSome **bold** text."));
    {
        ConsoleCapture console;
        auto content = f.openLoaded(faithful, loadOptions());
        EXPECT_EQ(countLines(console.lines(), QStringLiteral("document decode attempt")), 1);
        EXPECT_EQ(countLines(console.lines(), QStringLiteral("attempt=1 integrityFailed=false")), 1);
    }

    const QString damaged = f.addChapter(QStringLiteral("Damaged"), QStringLiteral("Intro\n\n他说**“好”**吧\n"));
    ConsoleCapture console;
    auto content = f.open(damaged, loadOptions());
    QSignalSpy refused(content.get(), &ChapterEditorContent::saveRefused);
    QCoro::Task<> loading = content->load();
    for (int retry = 0; retry < 2; ++retry) {
        ASSERT_TRUE(f.settle([&] { return f.clock->pendingTimers() > 0; }));
        EXPECT_EQ(f.clock->nextDelay(), 80);
        f.clock->advance(80);
    }
    EXPECT_THROW(blockingWait(std::move(loading)), StateError);
    EXPECT_EQ(countLines(console.lines(), QStringLiteral("integrityFailed=true")), 3);
    EXPECT_TRUE(content->documentParseIntegrityFailed());

    const QString raw = QStringLiteral("Intro\n\n他说**“好”**吧\n");

    // The file's text cannot be kept in the history: nothing is replaced or written.
    f.repository->beforeSnapshot = [] { throw AppException(QStringLiteral("disk_full"), QStringLiteral("full")); };
    try {
        blockingWait(content->restoreSnapshotMarkdown(QStringLiteral("Plain words.")));
        ADD_FAILURE() << "the restore went ahead without a copy of the file";
    } catch (const AppException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("chapter_snapshot_failed"));
    }
    EXPECT_EQ(content->editorState(), nullptr);
    EXPECT_TRUE(content->documentParseIntegrityFailed());
    f.repository->beforeSnapshot = nullptr;
    f.repository->snapshots.clear();

    // A version that cannot be read faithfully either opens with its saves refused.
    EXPECT_THROW(blockingWait(content->restoreSnapshotMarkdown(QStringLiteral("旧稿**“好”**吧"))), StateError);
    EXPECT_EQ(refused.size(), 1);
    EXPECT_TRUE(content->reportedUnsaved());
    EXPECT_TRUE(content->documentParseIntegrityFailed());
    EXPECT_TRUE(f.repository->writes.isEmpty());
    for (const ScriptedChapterRepository::Snapshot &snapshot : std::as_const(f.repository->snapshots)) {
        EXPECT_NE(snapshot.markdown, raw);
    }

    // A faithful version replaces it: the file's text goes into the history first, then the
    // version is written and later edits save.
    qsizetype writesBeforeRawSnapshot = -1;
    f.repository->beforeSnapshot = [&] {
        if (f.repository->snapshots.last().markdown == raw) writesBeforeRawSnapshot = f.repository->writes.size();
    };
    blockingWait(content->restoreSnapshotMarkdown(QStringLiteral("Plain words.")));
    EXPECT_EQ(writesBeforeRawSnapshot, 0);
    ASSERT_FALSE(f.repository->snapshots.isEmpty());
    const ScriptedChapterRepository::Snapshot &kept = f.repository->snapshots.last();
    EXPECT_EQ(kept.markdown, raw);
    EXPECT_EQ(kept.reason, QStringLiteral("before_restore"));
    EXPECT_TRUE(kept.required);
    EXPECT_FALSE(content->documentParseIntegrityFailed());
    EXPECT_EQ(f.body(damaged), QStringLiteral("Plain words.\n"));
    ChapterContentFixture::type(*content, QStringLiteral(" More."));
    blockingWait(content->flushPendingSave());
    EXPECT_EQ(f.body(damaged), QStringLiteral("Plain words. More.\n"));
    EXPECT_EQ(refused.size(), 1);
    blockingWait(content->close());
}
