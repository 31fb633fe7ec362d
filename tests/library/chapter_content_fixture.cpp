/*
 * Builds a real database, chapter files and story repositories in a temporary root for the chapter
 * editor tests, with a scripted layer between the editor content and storage. Content opened here
 * saves through that layer, which records a request, may hold or fail it, and then passes it to
 * the base class. Chapter setup goes around it through the story and workspace repositories or
 * plain SQL, so it leaves the records empty. A shared manual clock drives the timers, while settle
 * waits for the database and file threads.
 */
#include "chapter_content_fixture.h"

#include "app/platform/app_tasks.h"
#include "data/database/app_schema_migrator.h"
#include "data/database/database_worker.h"
#include "data/database/story_chapters_table.h"
#include "features/story/data/chapter_document_store_factory.h"
#include "features/story/data/writing_session_store.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_work_draft.h"

#include <QFile>

#include <gtest/gtest.h>

namespace inkvale::test {

ContentGate makeContentGate() { return std::make_shared<detail::ChapterEditorFlight>(); }

QCoro::Task<> waitContentGate(ContentGate gate) { co_await detail::ChapterEditorFlight::wait(gate); }

QCoro::Task<std::optional<StoryChapter>> ScriptedChapterRepository::getChapter(QString chapterId) {
    // The gate is taken out of the member before the wait, so one call is held and a second one
    // made meanwhile goes straight through.
    if (ContentGate gate = holdGetChapter) {
        holdGetChapter.reset();
        co_await waitContentGate(gate);
    }
    co_return co_await ChapterEditorRepository::getChapter(chapterId);
}

QCoro::Task<> ScriptedChapterRepository::saveChapterMarkdownDocument(QString chapterId, QString markdown,
                                                                     QString plainText, std::optional<qint64> wordCount,
                                                                     std::optional<QString> workId) {
    // Recorded before the gate and the failure: writes grows as soon as a save is asked for,
    // writesDone only once the base class has finished. With failWrites at 1, the first call
    // leaves them at 1 and 0.
    writes.append(Write{chapterId, markdown});
    // The member stays set, so later writes wait too. Each call waits on its own copy: a test may
    // reset holdWrites first and then finish the gate, and the held write still wakes.
    if (ContentGate gate = holdWrites) co_await waitContentGate(gate);
    if (failWrites > 0) {
        --failWrites;
        throw AppException(QStringLiteral("disk_full"), QStringLiteral("No space left on device"));
    }
    co_await ChapterEditorRepository::saveChapterMarkdownDocument(chapterId, markdown, plainText, wordCount, workId);
    ++writesDone;
}

QCoro::Task<StoryChapter> ScriptedChapterRepository::renameChapter(QString chapterId, QString title) {
    ++renames;
    if (failRename) throw AppException(QStringLiteral("rename_failed"), QStringLiteral("Title could not be stored"));
    co_return co_await ChapterEditorRepository::renameChapter(chapterId, title);
}

QCoro::Task<> ScriptedChapterRepository::saveChapterSnapshot(QString chapterId, QString markdown, QString reason,
                                                             bool required) {
    snapshots.append(Snapshot{chapterId, markdown, reason, required});
    // Runs after the request is recorded and before storage is touched, so a test can break the
    // disk for this one copy. If the base call throws, snapshotsDone stays behind snapshots.
    if (beforeSnapshot) beforeSnapshot();
    co_await ChapterEditorRepository::saveChapterSnapshot(chapterId, markdown, reason, required);
    ++snapshotsDone;
}

ChapterContentFixture::ChapterContentFixture(const QString &genre, const QString &sourceType, const QString &dataFolder) {
    if (!dataFolder.isEmpty()) root.useSubfolder(dataFolder);
    WritingSessionStore::resetForTesting();
    database = std::make_shared<AppDatabase>(std::make_unique<DatabaseWorker>(
        root.file(QStringLiteral("app_loom.sqlite")), &AppSchemaMigrator::ensureSchema));
    blockingWait(database->ensureOpen());
    story = std::make_shared<StoryRepository>(database, createPlatformChapterDocumentStore(), clock);
    workspace = std::make_shared<StoryWorkspaceRepository>(database, story);
    repository = std::make_shared<ScriptedChapterRepository>(workspace);
    StoryWorkDraft draft;
    draft.title = QStringLiteral("Harbour");
    draft.primaryGenre = genre;
    draft.sourceType = sourceType;
    work = blockingWait(story->createWork(draft));
    setup = ChapterEditorWorkSetup::fromWork(work);
}

ContentGate ChapterContentFixture::holdAutosave(ChapterEditorContent &content, const QString &typed) {
    const ContentGate gate = makeContentGate();
    // Set before typing, so the autosave started by the 800 ms advance already finds the gate. It
    // stays set after the return, until the test resets it.
    repository->holdWrites = gate;
    const qsizetype before = repository->writes.size();
    type(content, typed);
    clock->advance(800);
    EXPECT_TRUE(settle([&] { return repository->writes.size() == before + 1; }));
    return gate;
}

ChapterContentFixture::~ChapterContentFixture() {
    // The repositories built on the database are let go before it closes, and the session store is
    // reset last so that the next fixture starts without this one's state.
    repository.reset();
    workspace.reset();
    story.reset();
    blockingWait(database->close());
    WritingSessionStore::resetForTesting();
}

QString ChapterContentFixture::addChapter(const QString &title, const std::optional<QString> &body) {
    StoryChapterDraft draft;
    draft.title = title;
    const StoryChapter chapter = blockingWait(story->addChapter(draft, work.id));
    // A missing and an empty body are treated alike: the chapter row exists but no body is saved.
    if (body && !body->isEmpty()) blockingWait(story->saveChapterMarkdown(chapter.id, *body));
    return chapter.id;
}

void ChapterContentFixture::setSummary(const QString &chapterId, const QString &summary) {
    const TableUpdates updates;
    blockingWait(database->execute(QStringLiteral("UPDATE story_chapters SET summary = ? WHERE id = ?"),
                                   {SqlValue(summary), SqlValue(chapterId)}, updates));
}

QString ChapterContentFixture::bodyPath(const QString &chapterId, const QString &extension) const {
    return root.file(QStringLiteral("plumet_workspace/works/%1/chapters/%2%3").arg(work.id, chapterId, extension));
}

void ChapterContentFixture::writeBody(const QString &chapterId, const QByteArray &bytes, ChapterContentFormat format) {
    const QString extension = extensionOf(format);
    writeFile(bodyPath(chapterId, extension), bytes);
    const TableUpdates updates;
    // content_path is relative to plumet_workspace, while bodyPath includes that folder. Path and
    // format change together, because another format also means another extension.
    blockingWait(database->execute(
        QStringLiteral("UPDATE story_chapters SET content_path = ?, content_format = ? WHERE id = ?"),
        {SqlValue(QStringLiteral("works/%1/chapters/%2%3").arg(work.id, chapterId, extension)),
         SqlValue(toStorage(format)), SqlValue(chapterId)},
        updates));
}

void ChapterContentFixture::removeBody(const QString &chapterId) { QFile::remove(bodyPath(chapterId)); }

QString ChapterContentFixture::body(const QString &chapterId) const {
    return QString::fromUtf8(readFile(bodyPath(chapterId)));
}

void ChapterContentFixture::addSnapshot(const QString &chapterId, const QString &markdown) {
    blockingWait(workspace->saveChapterSnapshot(chapterId, markdown, QStringLiteral("autosave")));
}

std::unique_ptr<ChapterEditorContent> ChapterContentFixture::open(const QString &chapterId,
                                                                  ChapterEditorContentOptions options) {
    if (options.languageCode.isEmpty()) options.languageCode = QStringLiteral("zh");
    return std::make_unique<ChapterEditorContent>(repository, *setup, chapterId, options, clock);
}

std::unique_ptr<ChapterEditorContent> ChapterContentFixture::openLoaded(const QString &chapterId,
                                                                        ChapterEditorContentOptions options) {
    std::unique_ptr<ChapterEditorContent> content = open(chapterId, options);
    try {
        blockingWait(content->load());
    } catch (...) {
        ADD_FAILURE() << "load failed: " << describeException(std::current_exception()).toStdString();
    }
    return content;
}

void ChapterContentFixture::type(ChapterEditorContent &content, const QString &text) {
    EditorState *state = content.editorState();
    ASSERT_NE(state, nullptr);
    const NodePath path{0};
    const DocumentNode *node = state->document().nodeAt(path);
    ASSERT_NE(node, nullptr);
    EditorTransaction transaction;
    // The offset is the text length in UTF-16 units, so the insert lands behind the last
    // character. A failed assertion above leaves only this helper, not the calling test.
    transaction.insertText(path, static_cast<int>(node->plainText().size()), text);
    state->apply(std::move(transaction));
}

QStringList ChapterContentFixture::blockTexts(const ChapterEditorContent &content) {
    QStringList texts;
    if (!content.editorState()) return texts;
    for (const DocumentNode &node : content.editorState()->document().root().children) texts << node.plainText();
    return texts;
}

SaveReports::SaveReports(ChapterEditorContent &content) {
    // The lambda holds this, and the connection ends with the content, not with the report object,
    // so a SaveReports must stay in place for as long as its content can emit.
    QObject::connect(&content, &ChapterEditorContent::saveStateChanged, &content,
                     [this](bool saving, bool unsaved) { all.append({saving, unsaved}); });
}

} // namespace inkvale::test
