#pragma once

#include "data/database/story_chapters_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_works_table.h"
#include "features/story/data/chapter_document_store.h"
#include "features/story/domain/plumet_chapter.h"
#include "features/story/domain/story_graph_bundle.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class StoryRepository;
class StoryWorkspaceRepository;

// A chapter's stored body as the editor reads it.
struct ChapterBodyRead {
    // False when the chapter has no body file at all (a blank file exists).
    bool exists = false;
    // The file's text, whatever its format.
    QString text;
    ChapterContentFormat format = ChapterContentFormat::markdown;

    bool operator==(const ChapterBodyRead &) const = default;
};

// Everything the chapter editor content reads and writes: chapters, their bodies, titles,
// images, world graphs and a recovery draft through the story repository; body saves (with
// the day's writing statistics) and history snapshots through the workspace repository.
// Operations are virtual so a test can slow one down or make it fail.
class ChapterEditorRepository {
public:
    explicit ChapterEditorRepository(std::shared_ptr<StoryWorkspaceRepository> workspace);
    virtual ~ChapterEditorRepository() = default;

    StoryRepository &storyRepository() const { return *_storyRepository; }
    StoryWorkspaceRepository &workspace() const { return *_workspace; }

    virtual QCoro::Task<std::optional<StoryWork>> getWork(QString workId);
    virtual QCoro::Task<std::optional<StoryChapter>> getChapter(QString chapterId);
    // By sort order.
    virtual QCoro::Task<QList<StoryChapter>> listChapters(QString workId);
    // The body in whatever format the chapter keeps it (Markdown, raw text or paragraph
    // JSON); fails when the chapter is missing or the file cannot be read (bytes that are not
    // UTF-8 included).
    virtual QCoro::Task<ChapterBodyRead> readChapterBody(QString chapterId);
    virtual QCoro::Task<> saveChapterMarkdownDocument(QString chapterId, QString markdown, QString plainText,
                                                      std::optional<qint64> wordCount, std::optional<QString> workId);
    virtual QCoro::Task<StoryChapter> renameChapter(QString chapterId, QString title);
    // `required`: a failed file write fails the call (a safety copy before a replacement).
    virtual QCoro::Task<> saveChapterSnapshot(QString chapterId, QString markdown, QString reason, bool required);
    virtual QCoro::Task<std::optional<ChapterSnapshotVersion>> getLatestChapterSnapshotVersion(QString chapterId);
    virtual QCoro::Task<std::optional<QString>> getLatestChapterSnapshotMarkdown(QString chapterId);
    // ChapterHistorySnapshotPolicy.shouldPersist.
    virtual bool shouldPersistSnapshot(const QString &contentHash, qint64 wordCount, bool force, qint64 lastSnapshotAt,
                                       const QString &lastSnapshotHash, qint64 lastSnapshotWordCount,
                                       qint64 now) const;
    // ChapterDocumentStore.persistChapterAsset.
    virtual QCoro::Task<std::optional<QString>> persistChapterAsset(QString chapterId, QString sourcePath,
                                                                    QString workId);
    // Keeps text that could not be saved as "works/<workId>/chapters/<chapterId>.recovery.md"
    // in the workspace; the file's absolute path.
    virtual QCoro::Task<QString> writeRecoveryDraft(QString chapterId, QString workId, QString markdown);
    // The kept draft of a chapter, or none when there is none.
    virtual QCoro::Task<std::optional<QString>> readRecoveryDraft(QString chapterId, QString workId);
    virtual QCoro::Task<> deleteRecoveryDraft(QString chapterId, QString workId);
    virtual QCoro::Task<QList<StoryGraph>> listGraphs(QString workId);
    virtual QCoro::Task<StoryGraphBundle> getGraphBundle(QString graphId);

    // The document id of a chapter's recovery draft.
    static QString recoveryDocumentId(const QString &chapterId);

private:
    std::shared_ptr<StoryWorkspaceRepository> _workspace;
    std::shared_ptr<StoryRepository> _storyRepository;
};

} // namespace inkvale
