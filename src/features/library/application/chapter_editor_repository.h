#pragma once

#include "data/database/story_chapters_table.h"
#include "data/database/story_content_snapshots_table.h"
#include "data/database/story_works_table.h"
#include "features/library/data/chapter_document_store.h"
#include "features/story/data/story_drafts.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class StoryRepository;

// A chapter's stored body as the editor reads it.
struct ChapterBodyRead {
    // False when the chapter has no body file at all (a blank file exists).
    bool exists = false;
    // The file's text, whatever its format.
    QString text;
    ChapterContentFormat format = ChapterContentFormat::markdown;

    bool operator==(const ChapterBodyRead &) const = default;
};

// The works-library repository's chapter operations that the chapter editor needs and the
// story repository does not offer: the body save that also records writing statistics, the
// history snapshots and their policy. StoryWorkspaceRepository provides them.
class ChapterEditorWorksLibrary {
public:
    virtual ~ChapterEditorWorksLibrary() = default;

    virtual QCoro::Task<> saveChapterMarkdownDocument(QString chapterId, QString markdown, QString plainText,
                                                      std::optional<qint64> wordCount,
                                                      std::optional<QString> workId) = 0;
    // Writes nothing when the newest stored snapshot has the same content hash.
    virtual QCoro::Task<> saveChapterSnapshot(QString chapterId, QString markdown, QString reason) = 0;
    // The newest snapshot (id, content hash, reason, creation time), or none.
    virtual QCoro::Task<std::optional<StoryContentSnapshot>> getLatestChapterSnapshotVersion(QString chapterId) = 0;
    virtual QCoro::Task<std::optional<QString>> getLatestChapterSnapshotMarkdown(QString chapterId) = 0;
    // ChapterHistorySnapshotPolicy.shouldPersist.
    virtual bool shouldPersistSnapshot(const QString &contentHash, qint64 wordCount, bool force,
                                       qint64 lastSnapshotAt, const QString &lastSnapshotHash,
                                       qint64 lastSnapshotWordCount, qint64 now) const = 0;
};

// Everything the chapter editor content reads and writes: chapters, their bodies, titles,
// images, world graphs and a recovery draft through the story repository, and the
// works-library operations through `ChapterEditorWorksLibrary`. Operations are virtual so a
// test can slow one down or make it fail.
class ChapterEditorRepository {
public:
    ChapterEditorRepository(std::shared_ptr<StoryRepository> storyRepository,
                            std::shared_ptr<ChapterEditorWorksLibrary> worksLibrary);
    virtual ~ChapterEditorRepository() = default;

    StoryRepository &storyRepository() const { return *_storyRepository; }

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
    virtual QCoro::Task<> saveChapterSnapshot(QString chapterId, QString markdown, QString reason);
    virtual QCoro::Task<std::optional<StoryContentSnapshot>> getLatestChapterSnapshotVersion(QString chapterId);
    virtual QCoro::Task<std::optional<QString>> getLatestChapterSnapshotMarkdown(QString chapterId);
    virtual bool shouldPersistSnapshot(const QString &contentHash, qint64 wordCount, bool force, qint64 lastSnapshotAt,
                                       const QString &lastSnapshotHash, qint64 lastSnapshotWordCount,
                                       qint64 now) const;
    // ChapterDocumentStore.persistChapterAsset.
    virtual QCoro::Task<std::optional<QString>> persistChapterAsset(QString chapterId, QString sourcePath,
                                                                    QString workId);
    // Keeps text that could not be saved as "works/<workId>/chapters/<chapterId>.recovery.md"
    // in the workspace; the file's absolute path.
    virtual QCoro::Task<QString> writeRecoveryDraft(QString chapterId, QString workId, QString markdown);
    virtual QCoro::Task<QList<StoryGraph>> listGraphs(QString workId);
    virtual QCoro::Task<StoryGraphBundle> getGraphBundle(QString graphId);

    // The document id of a chapter's recovery draft.
    static QString recoveryDocumentId(const QString &chapterId);

private:
    std::shared_ptr<StoryRepository> _storyRepository;
    std::shared_ptr<ChapterEditorWorksLibrary> _worksLibrary;
};

} // namespace inkvale
