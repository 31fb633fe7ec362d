/*
 * Freezes a work into a published revision, tells whether the work has moved on since, and exports
 * a revision as one Markdown text. Publishing gathers the chapters and their bodies first, then
 * writes the record, the revision and its units in a single transaction. The change check reads
 * bodies through the same helper as publishing, so both judge missing or unusable bodies alike.
 * Export relies on the stored units alone and is untouched by later edits to the chapters.
 */
#include "features/story/data/story_repository.h"

#include "data/database/app_database.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_published_revisions_table.h"
#include "data/database/story_published_units_table.h"
#include "data/database/story_published_works_table.h"
#include "data/database/story_works_table.h"
#include "features/story/data/story_published_revision_created.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

// A chapter body as a publication reads it, with the reason when it comes out empty.
struct StoryPublicationsBody {
    QString markdown;
    // Set whenever the body has no words to show. It does not imply that markdown is empty: a file
    // of blank lines keeps its text and has a reason as well.
    std::optional<StoryPublishedEmptyReason> emptyReason;
};

// Reads the body named by the row at hand, without querying the chapter again: a missing
// file or a body that is not Markdown counts as the empty text.
QCoro::Task<StoryPublicationsBody> storyPublicationsReadBody(ChapterDocumentStore *store, StoryChapter chapter) {
    const ChapterContentFormat format = StoryRepository::_resolveChapterContentFormatForMarkdownRead(chapter);
    // Decided before the store is asked, so a body in this format is not loaded at all.
    if (format == ChapterContentFormat::paragraphJson) {
        co_return StoryPublicationsBody{QString(), StoryPublishedEmptyReason::bodyNotMarkdown};
    }
    const QString documentId = ChapterDocumentStore::chapterDocumentIdForRead(chapter.id, chapter.contentPath, format);
    const std::optional<QString> text = co_await store->readChapterContent(documentId, chapter.workId, format);
    if (!text) co_return StoryPublicationsBody{QString(), StoryPublishedEmptyReason::bodyMissing};
    StoryPublicationsBody body{*text, std::nullopt};
    if (StoryPublishedUnitsTable::wordCountOf(body.markdown) == 0) body.emptyReason = StoryPublishedEmptyReason::bodyBlank;
    co_return body;
}

// The summary and coverRef keys are read back by hasReadingContentChanged, so renaming one here
// would make revisions stored earlier look changed. The chapter count is that of the units being
// published, while the word count is the total held on the work.
Json storyPublicationsSnapshot(const StoryWork &work, qint64 unitCount) {
    Json snapshot = Json::object();
    snapshot["workId"] = json::string(work.id);
    snapshot["title"] = json::string(work.title);
    snapshot["summary"] = json::string(work.summary);
    snapshot["coverRef"] = work.coverUri ? json::string(*work.coverUri) : Json(nullptr);
    snapshot["chapterCount"] = unitCount;
    snapshot["wordCount"] = work.wordCount;
    return snapshot;
}

// Null equals only null; a text only the same text.
bool storyPublicationsSameText(const Json &stored, const std::optional<QString> &current) {
    if (!current) return stored.is_null();
    return stored.is_string() && json::toQString(stored.get<std::string>()) == *current;
}

// A missing member reads as null. A snapshot without coverRef thus equals a work without a cover,
// whereas one without a summary counts as changed, since a text does not equal null.
Json storyPublicationsMember(const Json &object, const char *key) {
    const auto found = object.find(key);
    return found == object.end() ? Json(nullptr) : *found;
}

} // namespace

// Publishes the state found by the reads at the start; an edit to a chapter after its row or body
// was read does not reach this revision. Chapters with empty bodies are published too and reported
// to the caller rather than refused.
QCoro::Task<StoryPublishedRevisionCreated> StoryRepository::createPublishedRevision(QString workId) {
    const StoryWork work = co_await _workOrThrow(*_database, workId);
    const QList<StoryChapter> chapters = co_await listChapters(workId);
    // One time for the units, the revision and the published record, so that all rows of a
    // publication agree.
    const qint64 now = _now();

    // Bodies are read before the transaction opens, so the only connection is not held
    // while thousands of files are read. Nothing locks the chapters either way.
    QList<StoryPublicationsBody> bodies;
    bodies.reserve(chapters.size());
    ChapterDocumentStore *store = _documentStore.get();
    for (const StoryChapter &chapter : chapters) {
        StoryPublicationsBody body = co_await storyPublicationsReadBody(store, chapter);
        bodies << std::move(body);
    }

    // Made ahead of the transaction because every unit row has to carry it. The id of the
    // published record cannot be: whether a record exists is settled inside.
    const QString revisionId = newId();
    QList<StoryPublishedUnitsCompanion> units;
    QList<StoryPublishedEmptyUnit> emptyUnits;
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        const StoryChapter &chapter = chapters.at(i);
        const QString unitId = newId();
        StoryPublishedUnitsCompanion unit =
            StoryPublishedUnitsCompanion::insert(unitId, revisionId, chapter.title, chapter.sortOrder, now);
        unit.chapterId = chapter.id;
        unit.kind = chapter.kind;
        unit.contentMarkdown = bodies.at(i).markdown;
        unit.wordCount = StoryPublishedUnitsTable::wordCountOf(bodies.at(i).markdown);
        units << unit;
        if (bodies.at(i).emptyReason) {
            emptyUnits << StoryPublishedEmptyUnit{unitId, chapter.id, chapter.title, *bodies.at(i).emptyReason};
        }
    }

    AppDatabase *database = _database.get();
    const StoryTransactionBody<StoryPublishedRevisionBundle> body =
        [&, database](DatabaseTransaction &tx) -> QCoro::Task<StoryPublishedRevisionBundle> {
        // The record is looked up inside the transaction: two publications of one work at
        // the same time must not make two records.
        const std::optional<StoryPublishedWork> record = co_await database->storyPublishedWorks().findByWork(tx, workId);
        // An existing record keeps its id, so later revisions gather under the same one and go on
        // counting from there.
        const QString publishedWorkId = record ? record->id : newId();
        if (record) {
            co_await database->storyPublishedWorks().refresh(tx, publishedWorkId, work.title, now);
        } else {
            const StoryPublishedWorksCompanion created =
                StoryPublishedWorksCompanion::insert(publishedWorkId, workId, work.title, now, now);
            co_await database->storyPublishedWorks().insert(tx, created);
        }
        // Counted before the insert: with three revisions stored the new one becomes 4, and the
        // first of a work becomes 1. Counting in the same transaction as the insert ties the
        // number to the rows it was taken from.
        const qint64 count = co_await database->storyPublishedRevisions().countByPublishedWork(tx, publishedWorkId);
        StoryPublishedRevisionsCompanion revision = StoryPublishedRevisionsCompanion::insert(
            revisionId, publishedWorkId, workId, count + 1, work.title, now);
        revision.snapshotJson = json::dump(storyPublicationsSnapshot(work, units.size()));
        co_await database->storyPublishedRevisions().insertWithUnits(tx, revision, units);
        // Comes after the insert, so that the record points at a revision that is already there.
        co_await database->storyPublishedWorks().setCurrentRevision(tx, publishedWorkId, revisionId, now);
        co_return co_await database->storyPublishedRevisions().loadBundle(tx, revisionId);
    };
    StoryPublishedRevisionCreated created;
    created.bundle = co_await _database->transaction(body);
    // Reached only once the transaction has gone through; if it throws, the caller gets the
    // exception and no list.
    created.emptyUnits = emptyUnits;
    co_return created;
}

QCoro::Task<std::optional<StoryPublishedRevision>> StoryRepository::getCurrentPublishedRevisionForWork(QString workId) {
    co_return co_await _database->storyPublishedRevisions().currentForWork(*_database, workId);
}

QCoro::Task<StoryPublishedRevisionBundle> StoryRepository::getPublishedRevisionBundle(QString revisionId) {
    co_return co_await _database->storyPublishedRevisions().loadBundle(*_database, revisionId);
}

// Goes from cheap to costly and stops at the first difference: work fields, number of chapters,
// then chapter by chapter with the body last. Positions are compared, not sort order values, so
// renumbering chapters without moving them is no change.
QCoro::Task<bool> StoryRepository::hasReadingContentChanged(StoryPublishedRevisionBundle bundle, QString workId) {
    const StoryWork work = co_await _workOrThrow(*_database, workId);
    const std::optional<Json> snapshot = json::tryParse(bundle.revision.snapshotJson);
    // A snapshot that cannot be parsed gives nothing to compare with, so it counts as changed.
    if (!snapshot || !snapshot->is_object()) co_return true;
    if (!storyPublicationsSameText(storyPublicationsMember(*snapshot, "summary"), work.summary) ||
        !storyPublicationsSameText(storyPublicationsMember(*snapshot, "coverRef"), work.coverUri) ||
        bundle.revision.title != work.title) {
        co_return true;
    }
    const QList<StoryChapter> chapters = co_await listChapters(workId);
    // Also keeps the index below valid for both lists.
    if (chapters.size() != bundle.units.size()) co_return true;
    ChapterDocumentStore *store = _documentStore.get();
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        const StoryChapter &chapter = chapters.at(i);
        const StoryPublishedUnit &unit = bundle.units.at(i);
        // Units are paired with chapters by position, so swapping two chapters shows up here as
        // differing ids.
        if (unit.chapterId != chapter.id || unit.kind != chapter.kind || unit.title != chapter.title) co_return true;
        // A body that cannot be read comes back as empty text here as it did when publishing. A
        // chapter published empty for that reason is therefore unchanged while the file is still
        // missing.
        const StoryPublicationsBody body = co_await storyPublicationsReadBody(store, chapter);
        if (body.markdown != unit.contentMarkdown) co_return true;
    }
    co_return false;
}

QCoro::Task<QString> StoryRepository::exportPublishedRevisionMarkdown(QString revisionId) {
    StoryPublishedRevisionExport exported = co_await exportPublishedRevision(std::move(revisionId));
    co_return std::move(exported.markdown);
}

// An unknown revision throws before its units are queried. A revision without units yields just
// its title line.
QCoro::Task<StoryPublishedRevisionExport> StoryRepository::exportPublishedRevision(QString revisionId) {
    const SqlValue key(revisionId);
    const StoryPublishedRevision revision =
        co_await _database->storyPublishedRevisions().getByKeyOrThrow(*_database, key);
    // Only the two columns the text needs; a book's bodies run to millions of characters.
    const QString sql = QStringLiteral("SELECT \"title\", \"content_markdown\" FROM \"story_published_units\" "
                                       "WHERE \"revision_id\" = ? ORDER BY \"sort_order\", \"rowid\"");
    const SqlArgs args{key};
    // Units sharing a sort order are settled by rowid, which keeps the text the same from one
    // export to the next.
    const SqlRows rows = co_await _database->select(sql, args);
    const QLatin1StringView unitHeading("\n## ");
    const QLatin1StringView headingEnd("\n\n");
    // The 3 covers "# " and the line break after the title. Title "Ab" with one unit "One" and
    // body "Hi" makes 3 + 2, then 4 + 2 + 3 + 2, so 16 characters, exactly what the appends below
    // produce. Reserving them up front avoids regrowing a very long text.
    qsizetype length = 3 + revision.title.size();
    for (qsizetype row = 0; row < rows.size(); ++row) {
        length += unitHeading.size() + headingEnd.size() + rows.at(row, 0).text().size() + rows.at(row, 1).text().size();
    }
    StoryPublishedRevisionExport exported;
    QString &text = exported.markdown;
    text.reserve(length);
    text.append(QLatin1StringView("# ")).append(revision.title).append(QLatin1Char('\n'));
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const QString &title = rows.at(row, 0).text();
        const QString &body = rows.at(row, 1).text();
        text.append(unitHeading).append(title).append(headingEnd).append(body);
        // Judged from the stored text, as the reason found at publication is not among the columns
        // read.
        if (TextRules::isBlank(body)) exported.emptyUnitTitles << title;
    }
    // Trailing whitespace goes in place: a copy of the whole text would cost as much as building it.
    qsizetype end = text.size();
    while (end > 0 && TextRules::isWhitespace(text.at(end - 1).unicode())) --end;
    // An empty last unit leaves its heading behind but not the line breaks after it: title "Ab"
    // with an empty unit "One" ends in "## One".
    text.truncate(end);
    co_return exported;
}

} // namespace inkvale
