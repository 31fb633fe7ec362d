/*
 * Sets up a real database and real chapter files under a temporary root, so that tests can act
 * through the repository and then check, or disturb, what lies beneath it. StoryFixture opens the
 * database first, wraps the platform's file store in the hooked one, and hands both to the
 * repository, so a body the repository reads or writes passes through the hooks and counters. The
 * row helpers go round the repository with plain SQL, to arrange states it would not make itself.
 * findOrphans and inkOutsideCard stand apart from the fixture: they inspect a finished database
 * and a painted card.
 */
#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/app_schema_migrator.h"
#include "data/database/database_worker.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "features/story/data/chapter_document_store_factory.h"
#include "features/story/data/story_work_draft.h"
#include "features/story/presentation/tree_map_card.h"
#include "app/app_appearance.h"
#include "app/theme_service.h"

#include <QApplication>

#include <QDir>
#include <QImage>
#include <QPainter>

namespace inkvale::test {

// Overrides without a hook, like this one, hand their arguments straight to the inner store.
// Parameters are taken by value because a coroutine can outlive the expression that called it: its
// own copies stay alive across a suspension, where references to a caller's temporaries would not.
QCoro::Task<ChapterDocumentRef> HookedChapterDocumentStore::resolveRef(QString documentId, ChapterContentFormat format,
                                                                       QString workId) {
    co_return co_await _inner->resolveRef(documentId, format, workId);
}

QCoro::Task<std::optional<QString>> HookedChapterDocumentStore::readChapterContent(QString documentId, QString workId,
                                                                                   ChapterContentFormat format) {
    // Counted before the inner call, so a read that finds nothing or throws still adds one.
    ++reads;
    std::optional<QString> text = co_await _inner->readChapterContent(documentId, workId, format);
    // The text is already in hand when the hook runs. A test can change the file inside afterRead
    // and the caller still gets the older text, which is how a read overtaken by a write is
    // staged.
    if (afterRead) co_await afterRead(documentId);
    co_return text;
}

QCoro::Task<ChapterDocumentRef> HookedChapterDocumentStore::writeChapterContent(QString documentId, QString text,
                                                                                QString workId,
                                                                                ChapterContentFormat format) {
    // Counted ahead of the hook: a write that beforeWrite stops by throwing adds one here,
    // although the inner store is not reached and the file keeps its old body.
    ++writes;
    if (beforeWrite) co_await beforeWrite(documentId, text);
    co_return co_await _inner->writeChapterContent(documentId, text, workId, format);
}

QCoro::Task<ChapterDocumentRef> HookedChapterDocumentStore::ensureChapterFile(QString documentId, QString initialText,
                                                                              QString workId) {
    // Creating a document does not add to writes, so a test that counts body writes sees later
    // saves alone and has to watch creation through this hook.
    if (beforeEnsure) co_await beforeEnsure(documentId);
    // Document id, text and work id are all QString, so two of them swapped would still compile;
    // keep the order of the signature.
    co_return co_await _inner->ensureChapterFile(documentId, initialText, workId);
}

QCoro::Task<bool> HookedChapterDocumentStore::chapterExists(QString documentId, ChapterContentFormat format,
                                                            QString workId) {
    co_return co_await _inner->chapterExists(documentId, format, workId);
}

QCoro::Task<> HookedChapterDocumentStore::deleteChapterFile(QString documentId, QString workId,
                                                            ChapterContentFormat format) {
    // Noted before the deletion is tried, so the list holds attempts in call order, repeats
    // included. deleteWorkFiles adds nothing to it.
    deletedDocuments << documentId;
    co_await _inner->deleteChapterFile(documentId, workId, format);
}

QCoro::Task<> HookedChapterDocumentStore::deleteWorkFiles(QString workId) { co_await _inner->deleteWorkFiles(workId); }

QCoro::Task<std::optional<QString>>
HookedChapterDocumentStore::persistChapterAsset(QString chapterId, QString sourcePath, QString workId) {
    co_return co_await _inner->persistChapterAsset(chapterId, sourcePath, workId);
}

QCoro::Task<std::optional<ChapterDocumentAsset>> HookedChapterDocumentStore::readWorkAsset(QString assetPath,
                                                                                           QString workId) {
    co_return co_await _inner->readWorkAsset(assetPath, workId);
}

// Asset writes leave the writes counter alone; it stands for chapter bodies.
QCoro::Task<QString> HookedChapterDocumentStore::writeWorkAsset(QByteArray bytes, QString assetPath, QString workId) {
    co_return co_await _inner->writeWorkAsset(bytes, assetPath, workId);
}

QCoro::Task<> HookedChapterDocumentStore::deleteWorkAsset(QString assetPath, QString workId) {
    co_await _inner->deleteWorkAsset(assetPath, workId);
}

QCoro::Task<int> HookedChapterDocumentStore::removeInterruptedWriteLeftovers(QSet<QString> snapshotIds,
                                                                            QDateTime before,
                                                                            QSet<QString> restoredBodies) {
    co_return co_await _inner->removeInterruptedWriteLeftovers(snapshotIds, before, restoredBodies);
}

QCoro::Task<> HookedChapterDocumentStore::markImportPending(QString workId) {
    co_await _inner->markImportPending(workId);
}

QCoro::Task<> HookedChapterDocumentStore::clearImportPending(QString workId) {
    co_await _inner->clearImportPending(workId);
}

QCoro::Task<QStringList> HookedChapterDocumentStore::pendingImportWorkIds(QDateTime before) {
    co_return co_await _inner->pendingImportWorkIds(before);
}

// The root is declared as the first member, so the temporary folder exists before the database
// path is taken from it, and it is destroyed after the other members.
StoryFixture::StoryFixture() {
    database = std::make_shared<AppDatabase>(std::make_unique<DatabaseWorker>(
        root.file(QStringLiteral("app_loom.sqlite")), &AppSchemaMigrator::ensureSchema));
    // Waiting here makes a failure to open the database surface in the constructor rather than in
    // the middle of a test.
    blockingWait(database->ensureOpen());
    store = std::make_shared<HookedChapterDocumentStore>(createPlatformChapterDocumentStore());
    repository = std::make_shared<StoryRepository>(database, store);
}

// The fixture lets go of its repository before the database under it closes. The close is waited
// for because the temporary root is destroyed after this body ends, and the database file should
// no longer be open by then.
StoryFixture::~StoryFixture() {
    repository.reset();
    blockingWait(database->close());
}

QString StoryFixture::workspaceRoot() const { return root.file(QStringLiteral("plumet_workspace")); }

QString StoryFixture::chaptersFolder(const QString &workId) const {
    return workspaceRoot() + QStringLiteral("/works/") + workId + QStringLiteral("/chapters");
}

// The extension carries its own dot: work w and document d with the default ".md" give
// plumet_workspace/works/w/chapters/d.md under the root. The path is only put together; the file
// need not exist.
QString StoryFixture::bodyPath(const QString &workId, const QString &documentId, const QString &extension) const {
    return chaptersFolder(workId) + QLatin1Char('/') + documentId + extension;
}

QStringList StoryFixture::chapterFiles(const QString &workId) const {
    // Hidden files are listed too, so a leftover whose name starts with a dot shows up. Sorting by
    // name lets two listings be compared with ==, and a folder that does not exist gives an empty
    // list.
    return QDir(chaptersFolder(workId)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

StoryWork StoryFixture::newWork(const QString &title) {
    StoryWorkDraft draft;
    draft.title = title;
    draft.primaryGenre = QStringLiteral("long-novel");
    draft.sourceType = QStringLiteral("user");
    return blockingWait(repository->createWork(draft));
}

// The row goes straight into the table, so the given sort order is stored as it is, gaps included,
// and the title follows it: order 3 gives "T3". The result is read back through the repository, so
// a test holds the record as other callers would see it.
StoryChapter StoryFixture::putChapter(const QString &workId, PlumetChapterKind kind, qint64 sortOrder,
                                      qint64 wordCount) {
    const QString id = StoryRepository::newId();
    StoryChaptersCompanion change =
        StoryChaptersCompanion::insert(id, workId, QStringLiteral("T%1").arg(sortOrder), sortOrder, 1, 1);
    change.kind = toStorage(kind);
    change.wordCount = wordCount;
    blockingWait(database->storyChapters().insert(*database, change));
    return chapter(id);
}

StoryChapter StoryFixture::chapter(const QString &chapterId) {
    return blockingWait(repository->getChapterOrThrow(chapterId));
}

StoryWork StoryFixture::work(const QString &workId) { return blockingWait(repository->getWorkOrThrow(workId)); }

QString StoryFixture::addSuggestion(const QString &workId, const std::optional<QString> &chapterId,
                                    const QString &targetType, const std::optional<QString> &targetId) {
    const QString id = StoryRepository::newId();
    // An absent chapter or target is bound as a default-built SqlValue and not as an empty string,
    // so "no chapter" stays distinct from a chapter whose id is empty.
    exec(QStringLiteral("INSERT INTO story_suggestions (id, work_id, chapter_id, kind, target_type, target_id, "
                        "created_at, updated_at) VALUES (?, ?, ?, 'ai_analyzeChapter', ?, ?, 1, 1)"),
         {SqlValue(id), SqlValue(workId), chapterId ? SqlValue(*chapterId) : SqlValue(), SqlValue(targetType),
          targetId ? SqlValue(*targetId) : SqlValue()});
    return id;
}

QString StoryFixture::addProjection(const QString &workId, const QString &chapterId) {
    const QString id = StoryRepository::newId();
    exec(QStringLiteral("INSERT INTO story_projections (id, work_id, chapter_id, kind, input_hash, generated_at) "
                        "VALUES (?, ?, ?, 'chapter_context', 'h', 1)"),
         {SqlValue(id), SqlValue(workId), SqlValue(chapterId)});
    return id;
}

QString StoryFixture::addSnapshot(const QString &workId, const QString &chapterId, const QString &snapshotPath) {
    const QString id = StoryRepository::newId();
    exec(QStringLiteral("INSERT INTO story_content_snapshots (id, work_id, chapter_id, snapshot_path, content_hash, "
                        "created_at) VALUES (?, ?, ?, ?, 'h', 1)"),
         {SqlValue(id), SqlValue(workId), SqlValue(chapterId), SqlValue(snapshotPath)});
    return id;
}

// Returns nothing because a card has no id of its own: findOrphans, too, names it by its
// chapter_id.
void StoryFixture::addCard(const QString &chapterId, const QString &workId) {
    exec(QStringLiteral("INSERT INTO story_chapter_cards (chapter_id, work_id, updated_at) VALUES (?, ?, 1)"),
         {SqlValue(chapterId), SqlValue(workId)});
}

qint64 StoryFixture::rows(const QString &table) {
    // A table name cannot be bound as a parameter, so it is put into the text inside quotes. Pass
    // a plain table name, not outside input.
    return count(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table));
}

void StoryFixture::exec(const QString &sql, const SqlArgs &args) {
    // The empty set names no table as changed. A test that needs a watch to notice its SQL has to
    // call database->execute itself with the table listed.
    const TableUpdates updates;
    blockingWait(database->execute(sql, args, updates));
}

qint64 StoryFixture::count(const QString &sql, const SqlArgs &args) {
    // Reads the first column of the first row, so the query must yield a row, as COUNT(*) does
    // even over an empty table.
    return blockingWait(database->select(sql, args)).at(0, 0).integer();
}

// Runs one query per listed reference and collects a line for each row found. A row with two
// missing parents gives two lines: an edge e1 that lost both nodes appears once for from_node_id
// and once for to_node_id.
QStringList findOrphans(AppDatabase &database) {
    // child table, its id column, the reference column, the parent table. A NULL reference
    // is no reference.
    struct Reference {
        const char *table;
        const char *id;
        const char *column;
        const char *parent;
    };
    // A table or reference that is not listed here is not checked, so a new child table needs its
    // entries added. The parent is looked up by a column called "id" in each case.
    static const Reference references[] = {
        {"story_chapters", "id", "work_id", "story_works"},
        {"story_chapter_cards", "chapter_id", "chapter_id", "story_chapters"},
        {"story_chapter_cards", "chapter_id", "work_id", "story_works"},
        {"story_blocks", "id", "work_id", "story_works"},
        {"story_blocks", "id", "chapter_id", "story_chapters"},
        {"story_graphs", "id", "work_id", "story_works"},
        {"story_graph_nodes", "id", "graph_id", "story_graphs"},
        {"story_graph_nodes", "id", "block_id", "story_blocks"},
        {"story_graph_edges", "id", "graph_id", "story_graphs"},
        {"story_graph_edges", "id", "from_node_id", "story_graph_nodes"},
        {"story_graph_edges", "id", "to_node_id", "story_graph_nodes"},
        {"story_projections", "id", "chapter_id", "story_chapters"},
        {"story_suggestions", "id", "chapter_id", "story_chapters"},
        {"story_content_snapshots", "id", "chapter_id", "story_chapters"},
        {"story_content_snapshots", "id", "work_id", "story_works"},
        {"story_projections", "id", "work_id", "story_works"},
        {"story_suggestions", "id", "work_id", "story_works"},
        {"story_work_covers", "work_id", "work_id", "story_works"},
        {"story_published_works", "id", "work_id", "story_works"},
        {"story_published_revisions", "id", "work_id", "story_works"},
        {"story_published_revisions", "id", "published_work_id", "story_published_works"},
        {"story_published_units", "id", "revision_id", "story_published_revisions"},
        {"story_published_assets", "id", "revision_id", "story_published_revisions"},
        {"ai_analysis_runs", "id", "work_id", "story_works"},
        {"ai_analysis_run_items", "id", "run_id", "ai_analysis_runs"},
    };
    QStringList orphans;
    for (const Reference &reference : references) {
        // Without the IS NOT NULL test, a NULL reference would match no parent and be reported as
        // an orphan. Passing the four names in one arg call fills the places in a single pass,
        // with %3 used twice.
        const QString sql = QStringLiteral("SELECT c.\"%1\" FROM \"%2\" c WHERE c.\"%3\" IS NOT NULL AND NOT EXISTS "
                                           "(SELECT 1 FROM \"%4\" p WHERE p.\"id\" = c.\"%3\")")
                                .arg(QLatin1String(reference.id), QLatin1String(reference.table),
                                     QLatin1String(reference.column), QLatin1String(reference.parent));
        const SqlRows rows = blockingWait(database.select(sql));
        for (qsizetype i = 0; i < rows.size(); ++i) {
            orphans << QStringLiteral("%1 %2 -> missing %3")
                           .arg(QLatin1String(reference.table), rows.at(i, 0).text(), QLatin1String(reference.column));
        }
    }
    return orphans;
}

void useCardFont(double textScale, const QString &family) {
    ThemeService::instance()->apply(AppAppearanceState::defaults(), textScale);
    ThemeService::instance()->refreshFont();
    if (family.isEmpty()) return;
    // The family is changed on a copy of the font the theme has just set, so its size and weight
    // stay. The order matters, since applying the theme afterwards could replace the family. The
    // font belongs to the whole application and lasts into later tests until it is set again.
    QFont font = QApplication::font();
    font.setFamilies({family});
    QApplication::setFont(font);
}

// Paints the face onto a clear canvas with 24 pixels of room on each side and counts the pixels
// beyond the card that differ from a reference picture. A 100 by 60 card gets a 148 by 108 canvas
// and sits at (24, 24). Ink that runs further than the margin is cut off and not counted.
int inkOutsideCard(const TreeCardFace &face, const TreeGraphView &view) {
    constexpr int margin = 24;
    const QRectF card(QPointF(margin, margin), face.size());
    const auto picture = [&](const TreeCardFace &painted) {
        // Canvas and card rectangle come from the measured face and not from the one being
        // painted. The textless copy might measure smaller, and the two pictures must match pixel
        // for pixel to be compared.
        QImage image((face.size() + QSizeF(2 * margin, 2 * margin)).toSize(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels; without this fill the comparison would count noise.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painted.paint(painter, card, view);
        return image;
    };
    const QImage drawn = picture(face);
    // A map card's shadow lies outside on purpose: only what its texts add counts.
    QImage blank(drawn.size(), drawn.format());
    blank.fill(Qt::transparent);
    if (const auto *map = dynamic_cast<const TreeMapCard *>(&face)) {
        TreeMapCardContent content = map->content();
        content.title.clear();
        // Rows are emptied but not removed, so the copy keeps the same number of them and differs
        // from the original in its texts.
        for (TreeMapCardContent::Row &row : content.rows) row.text.clear();
        blank = picture(TreeMapCard(content));
    }
    // The rectangle is first widened to whole pixels, then by one more on each side for the
    // border: a card from 24 to 124.4 becomes 24 to 125, then 23 to 126.
    const QRect inside = card.toAlignedRect().adjusted(-1, -1, 1, 1);
    int outside = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (!inside.contains(x, y) && drawn.pixel(x, y) != blank.pixel(x, y)) ++outside;
        }
    }
    return outside;
}

} // namespace inkvale::test
