#pragma once

#include "data/database/app_database.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "features/story/data/chapter_document_store.h"
#include "features/story/domain/plumet_types.h"
#include "features/story/data/story_repository.h"
#include "features/story/presentation/tree_graph_view.h"

#include "test_support.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <ostream>

namespace inkvale::test {

// The real chapter file store with hooks to slow down or break its writes and reads, and a
// count of the calls that touch a body file.
class HookedChapterDocumentStore : public ChapterDocumentStore {
public:
    explicit HookedChapterDocumentStore(std::shared_ptr<ChapterDocumentStore> inner) : _inner(std::move(inner)) {}

    // Runs before each body write with the document id and text; may wait or throw.
    std::function<QCoro::Task<>(QString documentId, QString text)> beforeWrite;
    // Runs before each ensureChapterFile (the first write of a new document) with its id.
    std::function<QCoro::Task<>(QString documentId)> beforeEnsure;
    // Runs after each body read, before the text is handed back.
    std::function<QCoro::Task<>(QString documentId)> afterRead;
    int writes = 0;
    int reads = 0;
    QStringList deletedDocuments;

    QCoro::Task<ChapterDocumentRef> resolveRef(QString documentId, ChapterContentFormat format,
                                               QString workId) override;
    QCoro::Task<std::optional<QString>> readChapterContent(QString documentId, QString workId,
                                                           ChapterContentFormat format) override;
    QCoro::Task<ChapterDocumentRef> writeChapterContent(QString documentId, QString text, QString workId,
                                                        ChapterContentFormat format) override;
    QCoro::Task<ChapterDocumentRef> ensureChapterFile(QString documentId, QString initialText, QString workId) override;
    QCoro::Task<bool> chapterExists(QString documentId, ChapterContentFormat format, QString workId) override;
    QCoro::Task<> deleteChapterFile(QString documentId, QString workId, ChapterContentFormat format) override;
    QCoro::Task<> deleteWorkFiles(QString workId) override;
    QCoro::Task<std::optional<QString>> persistChapterAsset(QString chapterId, QString sourcePath,
                                                            QString workId) override;
    QCoro::Task<std::optional<ChapterDocumentAsset>> readWorkAsset(QString assetPath, QString workId) override;
    QCoro::Task<QString> writeWorkAsset(QByteArray bytes, QString assetPath, QString workId) override;
    QCoro::Task<> deleteWorkAsset(QString assetPath, QString workId) override;
    QCoro::Task<int> removeInterruptedWriteLeftovers(QSet<QString> snapshotIds, QDateTime before,
                                                     QSet<QString> restoredBodies) override;
    QCoro::Task<> markImportPending(QString workId) override;
    QCoro::Task<> clearImportPending(QString workId) override;
    QCoro::Task<QStringList> pendingImportWorkIds(QDateTime before) override;

private:
    std::shared_ptr<ChapterDocumentStore> _inner;
};

// A story repository over a real database file and real chapter files in a temporary
// data root.
class StoryFixture {
public:
    StoryFixture();
    ~StoryFixture();

    AppDatabase &db() { return *database; }
    QString workspaceRoot() const;
    QString chaptersFolder(const QString &workId) const;
    QString bodyPath(const QString &workId, const QString &documentId, const QString &extension = ".md") const;
    QStringList chapterFiles(const QString &workId) const;

    // A work made with createWork and the given title.
    StoryWork newWork(const QString &title = QStringLiteral("Work"));
    // A chapter row written directly (no file), for arranging orders and gaps.
    StoryChapter putChapter(const QString &workId, PlumetChapterKind kind, qint64 sortOrder, qint64 wordCount = 0);
    StoryChapter chapter(const QString &chapterId);
    StoryWork work(const QString &workId);
    // Rows of the other story tables, written directly. Each returns the new row's id.
    QString addSuggestion(const QString &workId, const std::optional<QString> &chapterId, const QString &targetType,
                          const std::optional<QString> &targetId);
    QString addProjection(const QString &workId, const QString &chapterId);
    QString addSnapshot(const QString &workId, const QString &chapterId, const QString &snapshotPath);
    void addCard(const QString &chapterId, const QString &workId);
    qint64 rows(const QString &table);

    // Raw SQL on the test's database.
    void exec(const QString &sql, const SqlArgs &args = {});
    qint64 count(const QString &sql, const SqlArgs &args = {});

    TempDataRoot root;
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<HookedChapterDocumentStore> store;
    std::shared_ptr<StoryRepository> repository;
};

// Rows whose parent row is gone: "table id -> missing parent" lines, empty when none.
QStringList findOrphans(AppDatabase &database);

// How many pixels a card face's texts paint outside the rectangle it is sized to (its antialiased
// border aside): a line broken at another width than the card was measured for runs out of it.
int inkOutsideCard(const TreeCardFace &face, const TreeGraphView &view);

// The theme at a text scale with its own font, or that font in another family, as a chosen font
// gives it (an empty family keeps the theme's).
void useCardFont(double textScale, const QString &family);

} // namespace inkvale::test
