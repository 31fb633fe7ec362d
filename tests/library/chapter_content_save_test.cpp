#include "chapter_content_fixture.h"

#include "app/platform/app_tasks.h"
#include "features/editor/codec/editor_markdown_codec.h"
#include "features/editor/domain/editor_keys.h"
#include "features/editor/domain/editor_transaction.h"
#include "l10n/localization_runtime.h"
#include "features/editor/data/editor_local_cover_image.h"
#include "loopback_http_server.h"

#include <QDir>

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

ChapterEditorContentOptions saveOptions(int delay = 800, bool autosave = true) {
    ChapterEditorContentOptions options;
    options.autosaveDelayMillis = delay;
    options.autosaveEnabled = autosave;
    options.restoreLastPosition = false;
    return options;
}

using Reports = QList<std::pair<bool, bool>>;

} // namespace

// The debounce is the setting clamped to 300..2,000 ms; typing re-arms it; one write per pause.
TEST(ChapterContentSaveLoop, WritesOnceAfterTheClampedDebounce) {
    const struct {
        int setting;
        qint64 expected;
    } cases[] = {{100, 300}, {800, 800}, {5000, 2000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting);
        ChapterContentFixture f;
        const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Dawn."));
        auto content = f.openLoaded(id, saveOptions(c.setting));
        SaveReports reports(*content);

        ChapterContentFixture::type(*content, QStringLiteral(" Rain"));
        // The first edit after a clean state is reported at once, before any save starts.
        EXPECT_EQ(reports.all, (Reports{{false, true}}));
        f.clock->advance(c.expected - 1);
        ChapterContentFixture::type(*content, QStringLiteral(" fell."));
        f.clock->advance(c.expected - 1);
        EXPECT_TRUE(f.repository->writes.isEmpty());
        f.clock->advance(1);
        ASSERT_TRUE(f.settle([&] { return !content->isSaving() && f.repository->writesDone == 1; }));
        EXPECT_EQ(f.repository->writes.size(), 1);
        EXPECT_EQ(f.body(id), QStringLiteral("Dawn. Rain fell.\n"));
        EXPECT_EQ(reports.all, (Reports{{false, true}, {true, true}, {false, false}}));
        EXPECT_FALSE(content->isDirty());
    }
}

TEST(ChapterContentSaveLoop, AnEditDuringAWriteGivesExactlyOneMoreWrite) {
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Dawn."));
    auto content = f.openLoaded(id, saveOptions());
    SaveReports reports(*content);
    const ContentGate gate = f.holdAutosave(*content, QStringLiteral(" A"));
    ChapterContentFixture::type(*content, QStringLiteral(" B"));
    ChapterContentFixture::type(*content, QStringLiteral(" C"));
    f.repository->holdWrites.reset();
    gate->finish(nullptr);
    // The loop writes again by itself; the debounce armed by the edits finds nothing to do.
    ASSERT_TRUE(f.settle([&] { return !content->isSaving() && f.repository->writesDone == 2; }));
    f.clock->advance(2000);
    QCoreApplication::processEvents();
    ASSERT_EQ(f.repository->writes.size(), 2);
    EXPECT_EQ(f.repository->writes[0].markdown, QStringLiteral("Dawn. A\n"));
    EXPECT_EQ(f.repository->writes[1].markdown, QStringLiteral("Dawn. A B C\n"));
    EXPECT_EQ(reports.all, (Reports{{false, true}, {true, true}, {false, false}}));
    EXPECT_EQ(f.body(id), QStringLiteral("Dawn. A B C\n"));
}

TEST(ChapterContentSaveLoop, AFailedWriteIsReportedAndRetriedTwoSecondsLater) {
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Dawn."));
    auto content = f.openLoaded(id, saveOptions());
    SaveReports reports(*content);
    QSignalSpy failures(content.get(), &ChapterEditorContent::saveFailed);
    f.repository->failWrites = 1;

    ChapterContentFixture::type(*content, QStringLiteral(" A"));
    f.clock->advance(800);
    ASSERT_TRUE(f.settle([&] { return reports.all.size() == 3; }));
    EXPECT_EQ(reports.all.back(), std::make_pair(false, true));
    EXPECT_EQ(failures.size(), 1);
    EXPECT_TRUE(content->isDirty());
    f.clock->advance(1999);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.repository->writes.size(), 1);
    f.clock->advance(1);
    ASSERT_TRUE(f.settle([&] { return f.repository->writesDone == 1 && !content->isSaving(); }));
    EXPECT_EQ(reports.all,
              (Reports{{false, true}, {true, true}, {false, true}, {true, true}, {false, false}}));
    EXPECT_EQ(f.body(id), QStringLiteral("Dawn. A\n"));
}

TEST(ChapterContentSaveLoop, WithAutosaveOffEditsStayUnsavedAndAFailedFlushIsNotRetried) {
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Dawn."));
    auto content = f.openLoaded(id, saveOptions(800, false));
    SaveReports reports(*content);

    ChapterContentFixture::type(*content, QStringLiteral(" A"));
    f.clock->advance(10 * 60 * 1000);
    EXPECT_TRUE(f.repository->writes.isEmpty());
    // Nothing may read this editor as clean while the edit waits for a manual save.
    EXPECT_TRUE(content->reportedUnsaved());
    EXPECT_EQ(f.clock->pendingTimers(), 0);

    f.repository->failWrites = 1;
    EXPECT_THROW(blockingWait(content->flushPendingSave()), AppException);
    f.clock->advance(10000);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.repository->writes.size(), 1);
    EXPECT_TRUE(content->isDirty());
    blockingWait(content->flushPendingSave());
    EXPECT_EQ(f.body(id), QStringLiteral("Dawn. A\n"));
    EXPECT_EQ(reports.all.back(), std::make_pair(false, false));
}

// Closing, or switching to another chapter, within the debounce writes the edit to the
// chapter it was made in.
TEST(ChapterContentSaveLoop, TeardownWithinTheDebounceWritesToTheOutgoingChapter) {
    ChapterContentFixture f;
    const QString first = f.addChapter(QStringLiteral("One"), QStringLiteral("First."));
    const QString second = f.addChapter(QStringLiteral("Two"), QStringLiteral("Second."));
    auto content = f.openLoaded(first, saveOptions());

    ChapterContentFixture::type(*content, QStringLiteral(" Edited"));
    f.clock->advance(100);
    blockingWait(content->showChapter(second));
    EXPECT_EQ(f.body(first), QStringLiteral("First. Edited\n"));
    EXPECT_EQ(content->chapterId(), second);
    EXPECT_EQ(ChapterContentFixture::blockTexts(*content), QStringList{QStringLiteral("Second.")});
    EXPECT_FALSE(content->isDirty());

    ChapterContentFixture::type(*content, QStringLiteral(" Also"));
    blockingWait(content->close());
    EXPECT_EQ(f.body(second), QStringLiteral("Second. Also\n"));
    EXPECT_EQ(f.body(first), QStringLiteral("First. Edited\n"));
}

TEST(ChapterContentSaveLoop, TeardownBehindAnInFlightSaveWritesAfterIt) {
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Dawn."));
    auto content = f.openLoaded(id, saveOptions());
    const ContentGate gate = f.holdAutosave(*content, QStringLiteral(" A"));
    ChapterContentFixture::type(*content, QStringLiteral(" B"));
    QCoro::Task<> closing = content->close();
    f.repository->holdWrites.reset();
    gate->finish(nullptr);
    blockingWait(std::move(closing));
    ASSERT_EQ(f.repository->writes.size(), 2);
    EXPECT_EQ(f.repository->writes[1].markdown, QStringLiteral("Dawn. A B\n"));
    EXPECT_EQ(f.body(id), QStringLiteral("Dawn. A B\n"));
}

// A teardown write that fails keeps the edits: a recovery draft in the workspace, a report,
// and a chapter switch that stays on the chapter.
TEST(ChapterContentSaveLoop, AFailingTeardownKeepsARecoveryDraftAndReportsIt) {
    ChapterContentFixture f;
    const QString first = f.addChapter(QStringLiteral("One"), QStringLiteral("First."));
    const QString second = f.addChapter(QStringLiteral("Two"), QStringLiteral("Second."));
    auto content = f.openLoaded(first, saveOptions());
    QSignalSpy failed(content.get(), &ChapterEditorContent::teardownSaveFailed);

    ChapterContentFixture::type(*content, QStringLiteral(" Kept"));
    f.repository->failWrites = 100;
    EXPECT_THROW(blockingWait(content->showChapter(second)), AppException);
    EXPECT_EQ(content->chapterId(), first);
    EXPECT_TRUE(content->isDirty());
    EXPECT_EQ(ChapterContentFixture::blockTexts(*content), QStringList{QStringLiteral("First. Kept")});

    EXPECT_THROW(blockingWait(content->close()), AppException);
    ASSERT_GE(failed.size(), 1);
    const QString draftPath = failed.last().at(2).toString();
    EXPECT_EQ(draftPath, f.bodyPath(first, QStringLiteral(".recovery.md")));
    EXPECT_EQ(QString::fromUtf8(readFile(draftPath)), QStringLiteral("# One\n\nFirst. Kept\n"));
    EXPECT_EQ(f.body(first), QStringLiteral("First."));
}

// Nobody awaits the write of a content that is simply destroyed with edits; its failure still
// reaches the diagnostics log, with its source, like every detached task's.
TEST(ChapterContentSaveLoop, TheFailureOfAnUnawaitedTeardownIsLogged) {
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("First."));
    auto content = f.openLoaded(id, saveOptions());
    ConsoleCapture console;
    ChapterContentFixture::type(*content, QStringLiteral(" Lost?"));
    f.repository->failWrites = 100;
    content.reset();
    EXPECT_TRUE(f.settle([&] {
        return !console.lines().filter(QStringLiteral("[library_chapter_editor] unhandled failure: ")).isEmpty();
    }));
}

TEST(ChapterContentSaveLoop, ASampleWorkIsNeverWritten) {
    ChapterContentFixture f(QStringLiteral("long-novel"), QStringLiteral("model_essay"));
    const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Sample."));
    auto content = f.openLoaded(id, saveOptions());
    ASSERT_TRUE(f.setup->readOnly());
    ChapterContentFixture::type(*content, QStringLiteral(" X"));
    EXPECT_FALSE(content->isDirty());
    blockingWait(content->restoreSnapshotMarkdown(QStringLiteral("Other")));
    blockingWait(content->flushPendingSave());
    f.clock->advance(200000);
    blockingWait(content->close());
    EXPECT_TRUE(f.repository->writes.isEmpty());
    EXPECT_TRUE(f.repository->snapshots.isEmpty());
    EXPECT_EQ(f.body(id), QStringLiteral("Sample."));
}

// When the novel encoder fails the chapter is saved as its plain text: blocks stay apart and
// markers stay in place, so it reads back as the same paragraphs.
TEST(ChapterContentSaveLoop, ANovelEncodingFailureSavesThePlainText) {
    ChapterContentFixture f;
    const QString id =
        f.addChapter(QStringLiteral("One"), QStringLiteral("@主角（低声）：“走吧”\n\n#雨夜，#码头\n\nHe left."));
    ChapterEditorContentOptions options = saveOptions();
    options.encodeMarkdown = [](const EditorDocument &, EditorProfile) -> QString {
        throw AppException(QStringLiteral("encode_failed"), QStringLiteral("encoder broke"));
    };
    auto content = f.openLoaded(id, options);
    ChapterContentFixture::type(*content, QStringLiteral(" 然后"));
    blockingWait(content->flushPendingSave());
    EXPECT_EQ(f.body(id), QStringLiteral("@主角（低声）：“走吧” 然后\n\n#雨夜，#码头\n\nHe left."));

    auto reopened = f.openLoaded(id, saveOptions());
    EXPECT_EQ(ChapterContentFixture::blockTexts(*reopened),
              (QStringList{QStringLiteral("@主角（低声）：“走吧” 然后"), QStringLiteral("#雨夜，#码头"),
                           QStringLiteral("He left.")}));
}

// A title that cannot be stored never keeps the body from being saved.
TEST(ChapterContentSaveLoop, AFailingRenameDoesNotBlockTheBody) {
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Dawn."));
    auto content = f.openLoaded(id, saveOptions());
    QSignalSpy renameFailed(content.get(), &ChapterEditorContent::chapterRenameFailed);
    f.repository->failRename = true;

    content->setLocalTitle(QStringLiteral("Dusk"));
    ChapterContentFixture::type(*content, QStringLiteral(" A"));
    blockingWait(content->flushPendingSave());
    EXPECT_EQ(f.body(id), QStringLiteral("Dawn. A\n"));
    EXPECT_EQ(renameFailed.size(), 1);
    EXPECT_FALSE(content->reportedUnsaved());

    f.repository->failRename = false;
    ChapterContentFixture::type(*content, QStringLiteral(" B"));
    blockingWait(content->flushPendingSave());
    EXPECT_EQ(blockingWait(f.story->getChapterOrThrow(id)).title, QStringLiteral("Dusk"));
    // Once stored, the title is not sent again.
    const int renames = f.repository->renames;
    ChapterContentFixture::type(*content, QStringLiteral(" C"));
    blockingWait(content->flushPendingSave());
    EXPECT_EQ(f.repository->renames, renames);
}

TEST(ChapterContentSaveLoop, DraftMarkdownCarriesTheTitle) {
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("Old Bridge"), QStringLiteral("Fog."));
    auto content = f.openLoaded(id, saveOptions());
    EXPECT_EQ(content->currentDraftMarkdown(), QStringLiteral("# Old Bridge\n\nFog.\n"));
    content->syncChapterTitle(QStringLiteral("New Bridge"));
    ChapterContentFixture::type(*content, QStringLiteral("!"));
    blockingWait(content->flushPendingSave());
    // The caller stored the title already: the save sends no rename.
    EXPECT_EQ(f.repository->renames, 0);
    EXPECT_EQ(content->currentDraftMarkdown(), QStringLiteral("# New Bridge\n\nFog.!\n"));
}

// A picture the editor's image writer made is copied into the chapter's asset folder and the
// saved Markdown points at the copy, even under a data root with blanks and parentheses; web
// addresses, files outside the application's folders, files that are no pictures and links out
// of the writer's folder stay as they are. Everything reads back as image blocks.
TEST(ChapterContentSaveLoop, DocumentImagesAreStoredWithTheChapterOnlyFromTheAppsOwnFolders) {
    ChapterContentFixture f(QStringLiteral("ebook"), QString(), QStringLiteral("data root (1)"));
    const QByteArray png = solidPng(Qt::darkCyan);
    const QString written = *blockingWait(saveEditorLocalCoverImagePlatform(png));
    ASSERT_TRUE(written.contains(QStringLiteral("data root (1)")));
    const QString outside = f.root.file(QStringLiteral("home/picture.png"));
    writeFile(outside, png);
    const QString key = f.root.file(QStringLiteral("home/.ssh/id_rsa"));
    writeFile(key, QByteArray("-----BEGIN PRIVATE KEY-----"));
    const QString fakePicture = EditorLocalCoverImages::folder() + QStringLiteral("/cover_fake.png");
    writeFile(fakePicture, QByteArray("\x89PNG not really"));
    const QString linked = EditorLocalCoverImages::folder() + QStringLiteral("/cover_link.png");
    ASSERT_TRUE(QFile::link(outside, linked));

    EditorDocument document;
    document.root().children.push_back(DocumentNode::paragraph(QStringLiteral("Intro")));
    for (const QString &url : {written, QStringLiteral("https://img.test/a.png"), outside, key, fakePicture, linked}) {
        document.root().children.push_back(DocumentNode(BlockTypes::image, {{QString(BlockAttributes::url), url}}));
    }
    const QString id = f.addChapter(QStringLiteral("Doc"), encodeEditorDocumentToMarkdown(document, EditorProfile::document));
    auto content = f.openLoaded(id, saveOptions());
    ChapterContentFixture::type(*content, QStringLiteral(" more"));
    blockingWait(content->flushPendingSave());

    const EditorDocument saved = decodeEditorDocumentFromMarkdown(f.body(id), EditorProfile::document);
    QStringList urls;
    for (const DocumentNode &node : saved.root().children) {
        if (node.type == BlockTypes::image) urls << node.attributes.value(BlockAttributes::url).toString();
    }
    ASSERT_EQ(urls.size(), 6) << f.body(id).toStdString();
    const QString folder = f.root.file(QStringLiteral("plumet_workspace/works/%1/chapter_assets/%2/").arg(f.work.id, id));
    EXPECT_TRUE(urls[0].startsWith(folder)) << urls[0].toStdString();
    EXPECT_EQ(readFile(urls[0]), png);
    EXPECT_EQ(urls.mid(1), (QStringList{QStringLiteral("https://img.test/a.png"), outside, key, fakePicture, linked}));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);

    const struct {
        QString source;
        bool persistable;
    } sources[] = {
        {written, true},
        {"https://img.test/a.png", false},
        {"data:image/png;base64,AAAA", false},
        {"relative/a.png", false},
        {"/data/plumet_workspace/works/w/chapter_assets/c/a.png", false},
        {"", false},
    };
    for (const auto &s : sources) {
        EXPECT_EQ(ChapterEditorContent::_isPersistableLocalAssetPath(s.source), s.persistable) << s.source.toStdString();
    }
}

namespace {

void replaceContentDocument(ChapterEditorContent &content, EditorDocument document) {
    EditorTransaction transaction;
    transaction.replaceDocument(std::move(document));
    ASSERT_TRUE(content.editorState()->apply(std::move(transaction)));
}

DocumentNode contentOneColumnTable(const QList<TextDelta> &rows) {
    DocumentNode table(BlockTypes::table, {{BlockAttributes::columnCount, 1}, {BlockAttributes::rowCount, int(rows.size())}});
    for (int row = 0; row < rows.size(); ++row) {
        DocumentNode cell(BlockTypes::tableCell, {{BlockAttributes::columnPosition, 0}, {BlockAttributes::rowPosition, row}});
        cell.children.push_back(DocumentNode::textBlock(BlockTypes::paragraph, rows.at(row)));
        table.children.push_back(cell);
    }
    return table;
}

} // namespace

// What a document chapter writes opens again as the author left it: code typed across a line
// break in a heading, a paragraph and a table cell, and an imported address holding "|" in a
// cell. Without that the table gained a row, the heading split in two, or the chapter opened
// only as the load-failed page.
TEST(ChapterContentSaveLoop, ADocumentChapterReopensAsItWasWritten) {
    ChapterContentFixture f(QStringLiteral("ebook"));
    const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Start."));
    auto content = f.openLoaded(id, saveOptions());
    blockingWait(content->importText(
        QStringLiteral("| site |\n| --- |\n| [fonts](https://f.example/css?family=Roboto\\|Open+Sans) |\n")));
    auto imported = f.openLoaded(id, saveOptions());
    EXPECT_EQ(imported->loadState(), ChapterEditorContent::LoadState::loaded);
    EXPECT_EQ(imported->editorState()->document(), content->editorState()->document());
    imported.reset();

    const TextDelta code(QStringLiteral("let a\nlet b"), {{InlineAttributes::code, true}});
    DocumentNode heading = DocumentNode::textBlock(BlockTypes::heading, code);
    heading.attributes.insert(BlockAttributes::level, 1);
    EditorDocument typed;
    typed.root().children = {heading, DocumentNode::textBlock(BlockTypes::paragraph, code),
                             contentOneColumnTable({TextDelta(QStringLiteral("code")), code, TextDelta(QStringLiteral("last"))})};
    replaceContentDocument(*content, typed);
    blockingWait(content->flushPendingSave());
    EXPECT_FALSE(content->reportedUnsaved());

    auto reopened = f.openLoaded(id, saveOptions());
    EXPECT_EQ(reopened->editorState()->document(), typed);
    // The next save writes the same text again.
    EXPECT_EQ(encodeEditorDocumentToMarkdown(reopened->editorState()->document(), EditorProfile::document), f.body(id));
}

// A save whose Markdown would not read back as the document is refused: the file keeps the
// last good text, the author is told, and the edits stay in the editor, unsaved.
TEST(ChapterContentSaveLoop, ADocumentSaveThatWouldNotReadBackKeepsTheLastGoodFile) {
    ChapterContentFixture f(QStringLiteral("ebook"));
    const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Start."));
    ChapterEditorContentOptions options = saveOptions();
    // The encoder as it once was: an address's "|" written as it is, which ends the cell.
    options.encodeMarkdown = [](const EditorDocument &document, EditorProfile profile) {
        return encodeEditorDocumentToMarkdown(document, profile).replace(QStringLiteral("\\|"), QStringLiteral("|"));
    };
    auto content = f.openLoaded(id, options);
    const QString before = f.body(id);
    QSignalSpy refused(content.get(), &ChapterEditorContent::saveRefused);
    QSignalSpy failed(content.get(), &ChapterEditorContent::saveFailed);

    EditorDocument typed;
    typed.root().children = {contentOneColumnTable(
        {TextDelta(QStringLiteral("site")),
         TextDelta(QStringLiteral("fonts"), {{InlineAttributes::href, QStringLiteral("https://f.example/?family=A|B")}})})};
    replaceContentDocument(*content, typed);
    EXPECT_ANY_THROW(blockingWait(content->flushPendingSave()));
    EXPECT_EQ(f.body(id), before);
    EXPECT_TRUE(f.repository->writes.isEmpty());
    EXPECT_TRUE(content->reportedUnsaved());
    EXPECT_TRUE(content->isDirty());
    EXPECT_EQ(failed.size(), 1);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused.at(0).at(0).toString(), appText(QStringLiteral("editorSaveUnfaithful")));
    // No retry follows on its own.
    f.clock->advance(10000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.repository->writes.isEmpty());

    // Text the encoder writes faithfully is saved again.
    EditorDocument plain;
    plain.root().children = {DocumentNode::paragraph(QStringLiteral("Plain."))};
    replaceContentDocument(*content, plain);
    blockingWait(content->flushPendingSave());
    EXPECT_EQ(f.body(id), QStringLiteral("Plain.\n"));
}

// A paragraph that reads "placeholder" is the author's and survives a save and a reload in
// both profiles; so does one inside a document chapter's code block.
TEST(ChapterContentSaveLoop, APlaceholderLineTheAuthorTypedSurvivesSavingAndReopening) {
    for (const QString &genre : {QStringLiteral("long-novel"), QStringLiteral("ebook")}) {
        SCOPED_TRACE(genre.toStdString());
        ChapterContentFixture f(genre);
        const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Start."));
        auto content = f.openLoaded(id, saveOptions());
        EditorDocument typed;
        typed.root().children = {DocumentNode::paragraph(QStringLiteral("placeholder")),
                                 DocumentNode::paragraph(QStringLiteral("Between.")),
                                 DocumentNode::paragraph(QStringLiteral("Placeholder"))};
        if (genre == QLatin1String("ebook")) {
            typed.root().children.push_back(DocumentNode::textBlock(BlockTypes::code, QStringLiteral("placeholder")));
        }
        replaceContentDocument(*content, typed);
        blockingWait(content->flushPendingSave());
        auto reopened = f.openLoaded(id, saveOptions());
        EXPECT_EQ(ChapterContentFixture::blockTexts(*reopened), ChapterContentFixture::blockTexts(*content));
        EXPECT_EQ(ChapterContentFixture::blockTexts(*reopened).count(QStringLiteral("placeholder")),
                  genre == QLatin1String("ebook") ? 2 : 1);
    }
}
