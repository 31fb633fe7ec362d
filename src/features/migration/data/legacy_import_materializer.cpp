/*
 * Turns an import plan into chapter files and database rows, with one receipt row in
 * app_settings_entries as the record of completion. An import reads the receipt, settles
 * interrupted replaces, stages the bodies, writes a note on disk, publishes the files and only
 * then opens the transaction that inserts rows and receipt together. That commit is the deciding
 * point: an ordinary failure between staging and commit takes the files back, while a crash is
 * settled later by comparing the noted plan with the stored receipt. The helpers at the top decode
 * receipts and build statements without touching disk or database; the materializer orders the
 * steps and leaves disk work to the file store.
 */
#include "features/migration/data/legacy_import_materializer.h"

#include "app/platform/app_clock.h"
#include "data/database/app_database.h"
#include "features/story/domain/word_count_calculator.h"
#include "features/migration/data/legacy_import_file_store_io.h"
#include "features/migration/data/legacy_import_sql.h"
#include "features/migration/data/legacy_rhythm_tree_writer.h"
#include "features/migration/domain/legacy_record_rules.h"
#include "features/story/domain/story_content_hash.h"
#include "features/story/domain/work_config_tags.h"
#include "shared/data/file_task.h"
#include "shared/domain/text_rules.h"

#include <QSet>
#include <QUrl>
#include <QtConcurrent/QtConcurrentMap>

#include <exception>
#include <numeric>

namespace inkvale {

namespace {

[[noreturn]] void failImportWrite(const char *code) {
    throw LegacyImportMaterializationException(QString::fromLatin1(code));
}

QString importTable(const char *name) { return QString::fromLatin1(name); }

// Also false when the value is not an object at all, because find then returns end(), so callers
// need no separate type check before asking.
bool isNonEmptyString(const Json &object, const char *key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() && !found->get_ref<const std::string &>().empty();
}

// Throws on a missing or non-string member instead of returning an empty text, so the member's
// type must be established before the call.
QString stringMember(const Json &object, const char *key) {
    return json::toQString(object.at(key).get<std::string>());
}

// The receipt's format rules; none when the text breaks one.
std::optional<LegacyImportReceipt> decodeImportReceipt(const QString &text) {
    const std::optional<Json> parsed = legacyCompletedReceiptObject(text);
    if (!parsed) return std::nullopt;
    const Json &value = *parsed;
    const auto metadata = value.find("metadataByWorkId");
    const auto files = value.find("files");
    if (metadata == value.end() || !metadata->is_object() || files == value.end() || !files->is_array()) {
        return std::nullopt;
    }
    const auto completedAt = value.find("completedAtMillis");
    // A fractional number such as 1.5 is refused, while signed and unsigned integers both pass;
    // the conversion below tells the two apart.
    if (completedAt == value.end() || !completedAt->is_number_integer()) return std::nullopt;
    const auto workIds = value.find("workIds");
    if (workIds == value.end() || !workIds->is_array()) return std::nullopt;

    LegacyImportReceipt receipt;
    receipt.fingerprint = stringMember(value, "fingerprint");
    // The parser keeps a non-negative number as unsigned 64-bit, and a plain cast would turn one
    // above INT64_MAX negative. Here 9223372036854775808 becomes 9223372036854775807, and a
    // negative number takes the signed branch unchanged.
    receipt.completedAtMillis = completedAt->is_number_unsigned()
                                    ? qint64(std::min<quint64>(completedAt->get<quint64>(), INT64_MAX))
                                    : completedAt->get<qint64>();
    for (const Json &id : *workIds) {
        if (!id.is_string()) return std::nullopt;
        receipt.workIds.append(json::toQString(id.get<std::string>()));
    }
    for (const Json &file : *files) {
        if (!file.is_object()) return std::nullopt;
        for (const char *key : {"workId", "chapterId", "contentSha256", "relativePath"}) {
            if (!isNonEmptyString(file, key)) return std::nullopt;
        }
        // The receipt text carries four members per file, the ones toJson writes, so the fifth
        // field has no stored value and is set to false for every file read back.
        receipt.files.push_back({stringMember(file, "workId"), stringMember(file, "chapterId"),
                                 stringMember(file, "contentSha256"), stringMember(file, "relativePath"), false});
    }
    // Each work's metadata must be a flat object of strings. One number or nested object rejects
    // the whole receipt, so a new member has to be written as text or this rule widened together
    // with the writer.
    for (const auto &[workId, entry] : metadata->items()) {
        if (!entry.is_object()) return std::nullopt;
        for (const auto &[key, member] : entry.items()) {
            if (!member.is_string()) return std::nullopt;
        }
    }
    receipt.metadataByWorkId = *metadata;
    // The text is kept exactly as read because the transaction in _import compares it character by
    // character to notice a receipt that changed meanwhile. A text serialised anew from the parsed
    // value could differ in spacing or member order and look like a change.
    receipt.storedText = text;
    return receipt;
}

// The pointers refer into the plan, so they must not outlive it. _import copies the works out at
// once and keeps this order, which later pairs works[i] with rows[i].
std::vector<const LegacyWorkImportPlan *> readyWorksOf(const LegacyImportPlan &plan) {
    std::vector<const LegacyWorkImportPlan *> ready;
    for (const LegacyWorkImportPlan &work : plan.works()) {
        if (work.status == LegacyImportWorkStatus::ready) ready.push_back(&work);
    }
    return ready;
}

// The body as it is written, hashed and counted: lone surrogates made U+FFFD first, so a
// body read back from its file matches its row.
QString storedBody(const LegacyChapterImportPlan &chapter) { return TextRules::replaceLoneSurrogates(chapter.markdown); }

// The rows and rhythm tree of every ready work, one batch per work in plan order. Counting
// words, measuring and hashing every body is the heavy part of an import, so it runs before
// the transaction opens.
std::vector<LegacyImportWorkRows> legacyImportRows(const std::vector<LegacyWorkImportPlan> &works,
                                                  const LegacyPublishedImportFiles &published) {
    std::vector<LegacyImportWorkRows> batches;
    QHash<QString, const LegacyPublishedChapterFile *> fileByChapter;
    size_t chapterTotal = 0;
    for (const LegacyWorkImportPlan &work : works) chapterTotal += work.chapters.size();
    for (const LegacyPublishedChapterFile &file : published.files) fileByChapter.insert(file.chapterId, &file);
    // The list size catches missing or surplus files, and the hash size catches a repeated chapter
    // id, which insert collapses. For three chapters and files for a, b and b, the list has 3
    // entries but the hash only 2, so the set is refused.
    if (published.files.size() != chapterTotal || size_t(fileByChapter.size()) != chapterTotal) {
        failImportWrite("published_chapter_file_set_invalid");
    }

    const QStringList workColumns{"id", "title", "author", "subtitle", "summary", "cover_uri", "status",
                                  "primary_genre", "tags_json", "word_count", "chapter_count", "source_type",
                                  "created_at", "updated_at"};
    const QStringList chapterColumns{"id", "work_id", "parent_id", "kind", "title", "sort_order", "status",
                                     "content_path", "content_format", "content_hash", "word_count", "summary",
                                     "summary_source", "summary_updated_at", "last_edited_at", "updated_at",
                                     "created_at"};
    const QStringList ideaColumns{"id", "work_id", "chapter_id", "kind", "title", "summary", "payload_json",
                                  "source_type", "source_ref_json", "created_at", "updated_at"};

    // The workers share this map, so they see it through a const reference: a lookup that could
    // insert or detach would be a data race here.
    const QHash<QString, const LegacyPublishedChapterFile *> &files = fileByChapter;
    // Works are independent: their rows are built side by side, and the first failure in plan
    // order is the one reported.
    const auto rowsOf = [&](const LegacyWorkImportPlan &work) {
        QList<SqlStatement> statements;
        // Chapter rows are collected apart because the work row holds the summed word count, known
        // only after this loop, yet has to be inserted before the chapters that name it in
        // work_id.
        QList<SqlStatement> chapterRows;
        qint64 workWords = 0;
        for (const LegacyChapterImportPlan &chapter : work.chapters) {
            const LegacyPublishedChapterFile *file = files.value(chapter.targetChapterId);
            // The owner is compared too, since the size check above would accept a file that has
            // the right chapter id but was published for another work.
            if (!file || file->workId != work.targetWorkId) failImportWrite("published_chapter_file_missing");
            const QString body = storedBody(chapter);
            const qint64 words = countMixedLanguageWords(body);
            workWords += words;
            // Values match chapterColumns by position alone, so both lists must change together.
            // This table has updated_at before created_at, the reverse of the work columns:
            // updatedAt fills summary_updated_at, last_edited_at and updated_at, and createdAt
            // closes the list.
            chapterRows.append(legacyInsertStatement(
                "story_chapters", chapterColumns,
                {SqlValue(chapter.targetChapterId), SqlValue(work.targetWorkId), SqlValue(),
                 SqlValue(legacyImportChapterKindStorage(chapter.kind)), SqlValue(chapter.title),
                 SqlValue(chapter.sortOrder), SqlValue(QStringLiteral("draft")), SqlValue(file->relativePath),
                 SqlValue(QStringLiteral("markdown")), SqlValue(storyContentHash(body)), SqlValue(words),
                 SqlValue(chapter.summary), SqlValue(QStringLiteral("import")), SqlValue(chapter.updatedAt),
                 SqlValue(chapter.updatedAt), SqlValue(chapter.updatedAt), SqlValue(chapter.createdAt)}));
        }
        // The work's own tag comes first if anything is left after trimming, followed by the
        // automatic numbering tag. A blank tag therefore gives a list of one, never an empty
        // string as an entry.
        Json tags = Json::array();
        const QString tag = TextRules::trim(work.preservedMetadata.tag);
        if (!tag.isEmpty()) tags.push_back(json::toStd(tag));
        tags.push_back(json::toStd(WorkConfigTags::autoChapterNumbering));
        // A cover that is not a web address leaves cover_uri without a value, but the reference is
        // not lost: the receipt's metadata keeps it unaltered as coverReference.
        const std::optional<QString> cover = legacyRemoteImageReference(work.preservedMetadata.coverReference);
        statements.append(legacyInsertStatement(
            "story_works", workColumns,
            {SqlValue(work.targetWorkId), SqlValue(work.title), SqlValue(work.author),
             SqlValue(work.preservedMetadata.shortSummary), SqlValue(work.summary),
             cover ? SqlValue(*cover) : SqlValue(), SqlValue(QStringLiteral("draft")),
             SqlValue(work.genre ? legacyImportGenreStorage(*work.genre) : QString()), SqlValue(json::dump(tags)),
             SqlValue(workWords), SqlValue(qint64(work.chapters.size())), SqlValue(QStringLiteral("user")),
             SqlValue(work.createdAt), SqlValue(work.updatedAt)}));
        statements.append(chapterRows);
        for (const LegacyIdeaImportPlan &idea : work.ideas) {
            const Json payload{{"content", json::toStd(idea.content)},
                               {"legacyMigration",
                                Json{{"legacyTopicId", json::toStd(idea.sourceTopicId)}, {"sortOrder", idea.sortOrder}}}};
            // Two plain strings in braces make a JSON array, while the key and value pairs of the
            // payload above make an object. Work 12 and topic 5 give
            // ["legacy_work:12","legacy_topic:5"].
            const Json sourceRef{json::toStd(QStringLiteral("legacy_work:") + work.legacyWorkId),
                                 json::toStd(QStringLiteral("legacy_topic:") + idea.sourceTopicId)};
            statements.append(legacyInsertStatement(
                "story_blocks", ideaColumns,
                {SqlValue(idea.targetBlockId), SqlValue(work.targetWorkId), SqlValue(), SqlValue(QStringLiteral("idea")),
                 SqlValue(idea.title), SqlValue(idea.summary), SqlValue(json::dump(payload)),
                 SqlValue(QStringLiteral("legacy_import")), SqlValue(json::dump(sourceRef)), SqlValue(idea.createdAt),
                 SqlValue(idea.updatedAt)}));
        }
        return statements;
    };
    // Both vectors reach their final size before the parallel part, so each worker writes only its
    // own slot and needs no lock; growing them inside the workers would move slots others are
    // writing.
    batches.resize(works.size());
    std::vector<std::exception_ptr> failures(works.size());
    std::vector<size_t> indices(works.size());
    std::iota(indices.begin(), indices.end(), size_t(0));
    QtConcurrent::blockingMap(indices, [&](size_t i) {
        try {
            batches[i] = {rowsOf(works[i]), planLegacyRhythmTree(works[i])};
        } catch (...) {
            // An exception is parked in the slot of its work and does not stop the others. If
            // works 1 and 3 both fail, the loop below rethrows that of work 1, whichever finished
            // first, so the same plan reports the same error on each run.
            failures[i] = std::current_exception();
        }
    });
    for (const std::exception_ptr &failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
    return batches;
}

} // namespace

QString LegacyImportMaterializationException::toString() const {
    return QStringLiteral("LegacyImportMaterializationException(") + code() + QLatin1Char(')');
}

std::optional<QString> legacyRemoteImageReference(const QString &reference) {
    const QString trimmed = TextRules::trim(reference);
    if (trimmed.isEmpty()) return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    if (url.host().isEmpty()) return std::nullopt;
    return trimmed;
}

QString legacyLocalWorkReceiptKey() { return QStringLiteral("migration.legacy.dav_odure.v1"); }
QString legacyLocalPeopleReceiptKey() { return QStringLiteral("migration.legacy.dav_odure.v1.people"); }

void validateLegacyCloudReceiptFingerprint(const QString &planFingerprint) {
    if (!isValidLegacyImportFingerprint(planFingerprint)) {
        throw ArgumentError(QStringLiteral("planFingerprint"), planFingerprint,
                            QStringLiteral("must be a lowercase SHA-256 digest"));
    }
}

// With the fingerprint inside the key, each plan gets a receipt row of its own. The local work key
// is one fixed text, so there a second, different plan meets the first one's receipt and is
// refused by _import. Throws ArgumentError before a malformed digest can become part of a key.
QString legacyCloudFileWorkReceiptKey(const QString &planFingerprint) {
    validateLegacyCloudReceiptFingerprint(planFingerprint);
    return QStringLiteral("migration.legacy.dav_odure.cloud-file.work.") + planFingerprint;
}

// Surrounding blanks are refused, not trimmed: the key is matched as exact text against the
// settings row and the notes on disk, and a silently altered key would no longer find what was
// stored under the one given.
QString validatedLegacyReceiptKey(const QString &receiptKey) {
    const QString trimmed = TextRules::trim(receiptKey);
    if (trimmed.isEmpty() || trimmed != receiptKey) {
        throw ArgumentError(QStringLiteral("receiptKey"), receiptKey, QStringLiteral("must be a non-empty key"));
    }
    return receiptKey;
}

QStringList LegacyImportReceipt::chapterIds() const {
    QStringList ids;
    ids.reserve(qsizetype(files.size()));
    for (const LegacyPublishedChapterFile &file : files) ids.append(file.chapterId);
    return ids;
}

// Has to stay in step with decodeImportReceipt: a member that is dropped, renamed or of another
// type here makes the next read fail with legacy_import_receipt_invalid, which blocks both
// repeating and replacing the import.
Json LegacyImportReceipt::toJson() const {
    Json fileList = Json::array();
    for (const LegacyPublishedChapterFile &file : files) {
        fileList.push_back(Json{{"workId", json::toStd(file.workId)},
                                {"chapterId", json::toStd(file.chapterId)},
                                {"contentSha256", json::toStd(file.contentSha256)},
                                {"relativePath", json::toStd(file.relativePath)}});
    }
    return Json{{"schemaVersion", 1},
                {"state", "completed"},
                {"fingerprint", json::toStd(fingerprint)},
                {"completedAtMillis", completedAtMillis},
                {"workIds", legacyJsonList(workIds, json::string)},
                {"files", std::move(fileList)},
                {"metadataByWorkId", metadataByWorkId}};
}

LegacyImportMaterializer::LegacyImportMaterializer(std::shared_ptr<AppDatabase> database,
                                                   std::shared_ptr<LegacyImportFileStoreIo> files,
                                                   std::shared_ptr<AppClock> clock, QString receiptKey)
    : _database(std::move(database)), _files(std::move(files)), _clock(std::move(clock)),
      _receiptKey(validatedLegacyReceiptKey(receiptKey)) {}

// Does nothing unless a hook is set. From hold to commit the calls sit inside the try blocks of
// _import, so an exception from the hook takes the same clean-up path as a failure of the step it
// precedes.
QCoro::Task<> LegacyImportMaterializer::_step(Step step) const {
    if (_hook) co_await _hook(step);
}

// Runs before anything is read or written, so a refusal here leaves no trace. Unbalanced counters
// throw the preflight exception, the other refusals the materialization one; works that are not
// ready take no part in the id checks.
void LegacyImportMaterializer::_validatePlan(const LegacyImportPlan &plan) const {
    if (!plan.conservation().balances()) {
        throw LegacyImportPreflightException(QStringLiteral("Legacy import conservation counters do not balance."));
    }
    const std::vector<const LegacyWorkImportPlan *> ready = readyWorksOf(plan);
    if (ready.empty()) failImportWrite("legacy_import_no_ready_works");
    QSet<QString> workIds;
    QSet<QString> chapterIds;
    for (const LegacyWorkImportPlan *work : ready) {
        if (workIds.contains(work->targetWorkId)) failImportWrite("duplicate_target_work_id");
        workIds.insert(work->targetWorkId);
        for (const LegacyChapterImportPlan &chapter : work->chapters) {
            // Chapter ids must be unique across the whole plan, not just within a work, because
            // published files are looked up by chapter id alone. Two works that both hold c1 are
            // refused.
            if (chapterIds.contains(chapter.targetChapterId)) failImportWrite("duplicate_target_chapter_id");
            chapterIds.insert(chapter.targetChapterId);
        }
    }
}

// Takes an executor so the same read serves the plain database and an open transaction. No row
// means no receipt, but a row that breaks the format throws: treating it as absent would let an
// import run over a record it cannot understand.
QCoro::Task<std::optional<LegacyImportReceipt>> LegacyImportMaterializer::_readReceipt(DatabaseExecutor &executor) const {
    const QString sql = QStringLiteral("SELECT \"value_json\" FROM \"app_settings_entries\" WHERE \"key\" = ?");
    SqlArgs args{SqlValue(_receiptKey)};
    const SqlRows rows = co_await executor.select(sql, std::move(args));
    if (rows.isEmpty()) co_return std::nullopt;
    std::optional<LegacyImportReceipt> receipt = decodeImportReceipt(rows.at(0, 0).text());
    if (!receipt) failImportWrite("legacy_import_receipt_invalid");
    co_return receipt;
}

// All or nothing: with three recorded chapters and two rows left, 2 differs from 3 and the call
// fails, even if the author deleted that chapter on purpose. An id listed twice in the receipt
// would fail as well, since its row is counted against two entries.
QCoro::Task<> LegacyImportMaterializer::_assertReceiptRowsPresent(DatabaseExecutor &executor,
                                                                   const LegacyImportReceipt &receipt) const {
    const qint64 works = co_await legacyCountRowsIn(executor, importTable("story_works"), importTable("id"), receipt.workIds);
    const QStringList chapterIds = receipt.chapterIds();
    const qint64 chapters =
        co_await legacyCountRowsIn(executor, importTable("story_chapters"), importTable("id"), chapterIds);
    if (works != receipt.workIds.size() || chapters != chapterIds.size()) {
        failImportWrite("legacy_import_receipt_rows_missing");
    }
}

QCoro::Task<> LegacyImportMaterializer::_assertTargetIdsAvailable(DatabaseExecutor &executor,
                                                                   const std::vector<LegacyWorkImportPlan> &works,
                                                                   QStringList replacedWorkIds) const {
    // Rows of works a replace is about to delete do not count as taken.
    const QSet<QString> replaced(replacedWorkIds.begin(), replacedWorkIds.end());
    QStringList workIds;
    QStringList chapterIds;
    for (const LegacyWorkImportPlan &work : works) {
        workIds.append(work.targetWorkId);
        for (const LegacyChapterImportPlan &chapter : work.chapters) chapterIds.append(chapter.targetChapterId);
    }
    const QStringList takenWorks =
        co_await legacySelectIn(executor, importTable("story_works"), importTable("id"), importTable("id"), workIds);
    for (const QString &id : takenWorks) {
        if (!replaced.contains(id)) failImportWrite("target_work_id_collision");
    }
    // Selects the owning work and not the chapter id, because the exemption is a set of work ids.
    // A chapter that already exists is accepted only while it belongs to a work about to be
    // replaced.
    const QStringList chapterOwners = co_await legacySelectIn(executor, importTable("story_chapters"),
                                                              importTable("work_id"), importTable("id"), chapterIds);
    for (const QString &owner : chapterOwners) {
        if (!replaced.contains(owner)) failImportWrite("target_chapter_id_collision");
    }
}

QCoro::Task<LegacyImportMaterializationResult> LegacyImportMaterializer::materialize(LegacyImportPlan plan) {
    co_return co_await _import(std::move(plan), false);
}

QCoro::Task<LegacyImportMaterializationResult> LegacyImportMaterializer::replaceCompletedImport(LegacyImportPlan plan) {
    co_return co_await _import(std::move(plan), true);
}

// The replacing flag changes the course only when a receipt with living works exists. With no
// receipt, or a stale one, a replace notes and publishes its files as a first import does.
QCoro::Task<LegacyImportMaterializationResult> LegacyImportMaterializer::_import(LegacyImportPlan plan, bool replacing) {
    co_await _step(Step::validate);
    _validatePlan(plan);
    std::vector<LegacyWorkImportPlan> works;
    for (const LegacyWorkImportPlan *work : readyWorksOf(plan)) works.push_back(*work);

    co_await _step(Step::readReceipt);
    const std::optional<LegacyImportReceipt> found = co_await _readReceipt(*_database);
    // Must come before any decision about the receipt: an interrupted replace may still hold the
    // recorded files aside, and until they are moved back the check of the canonical files below
    // would find them missing.
    co_await _settle(found);
    co_await _step(Step::afterReceiptRead);

    // A receipt none of whose works exist any more (deleted, or replaced by a restore) is
    // stale: it goes in this import's transaction and the import runs anew.
    std::optional<LegacyImportReceipt> stale;
    std::optional<LegacyImportReceipt> completed;
    if (found) {
        const qint64 present =
            co_await legacyCountRowsIn(*_database, importTable("story_works"), importTable("id"), found->workIds);
        // Only a count of zero makes the receipt stale. If one of three works survives, the import
        // still counts as completed, and the row check below then fails with
        // legacy_import_receipt_rows_missing instead of importing a second time.
        if (present == 0) {
            stale = found;
        } else {
            completed = found;
        }
    }
    if (completed && !replacing) {
        if (completed->fingerprint != plan.fingerprint()) failImportWrite("different_legacy_import_already_completed");
        // Rows only: a published file belongs to the chapter store, and the author may edit it.
        co_await _assertReceiptRowsPresent(*_database, *completed);
        co_return LegacyImportMaterializationResult{LegacyImportMaterializationStatus::alreadyCompleted};
    }
    if (completed && replacing) {
        co_await _assertReceiptRowsPresent(*_database, *completed);
        LegacyPublishedImportFiles recorded{completed->files};
        // Unlike a repeated import, a replace is about to take these files away, so their content
        // must still be what the receipt recorded. A chapter body edited since then stops the
        // replace here, before anything is staged or moved.
        const bool intact = co_await _files->canonicalFilesMatch(recorded);
        if (!intact) failImportWrite("legacy_import_receipt_files_missing_or_changed");
    }

    co_await _step(Step::checkTargets);
    const QStringList replacedWorkIds = completed ? completed->workIds : QStringList();
    co_await _assertTargetIdsAvailable(*_database, works, replacedWorkIds);

    co_await _step(Step::stage);
    std::vector<LegacyImportChapterFileDraft> drafts;
    for (const LegacyWorkImportPlan &work : works) {
        for (const LegacyChapterImportPlan &chapter : work.chapters) {
            // The draft goes through storedBody just as legacyImportRows does later, so
            // content_hash and word_count in the row describe the very text that lands in the
            // file.
            drafts.push_back({work.targetWorkId, chapter.targetChapterId, storedBody(chapter)});
        }
    }
    const LegacyPreparedImportFiles prepared = co_await _files->stage(plan.fingerprint(), std::move(drafts));

    // Best effort: a stage that cannot be removed costs disk space, never data.
    auto discardStage = [files = _files, prepared]() -> QCoro::Task<> {
        // The captures live in the closure and not in the coroutine's frame, so the closure has to
        // exist until the awaited task ends; as a local of _import it does.
        try {
            co_await files->discardStage(prepared);
        } catch (const std::exception &) {
        }
    };

    // Failures are parked here and dealt with after the try block because C++ does not allow
    // co_await inside a catch handler, and the clean-up has to await the file store.
    std::exception_ptr failure;
    // From here a note on disk lists the files about to be published, so a crash before the
    // commit that names them leaves nothing the next start cannot take back.
    try {
        if (completed) {
            co_await _step(Step::hold);
            LegacyPublishedImportFiles recorded{completed->files};
            co_await _files->holdCompletedCanonicalFiles(recorded, prepared, _receiptKey);
        } else {
            co_await _files->notePlannedFiles(prepared, _receiptKey);
        }
    } catch (const SimulatedCrash &) {
        // A simulated crash skips all clean-up on purpose: files, stage and note stay as a dying
        // process would leave them, for a later settle to sort out. The same holds for the two
        // handlers further down.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // The note goes before the stage: a note whose stage is gone reads as files published.
    auto dropNote = [files = _files, fingerprint = plan.fingerprint()]() -> QCoro::Task<bool> {
        try {
            // Used for a first import too, where nothing is held and the call matters for the note
            // it drops.
            co_await files->restoreHeldFiles(fingerprint);
        } catch (const std::exception &) {
            co_return false;
        }
        co_return true;
    };
    if (failure) {
        // A hold that failed after writing its note has moved its files back already.
        auto dropping = dropNote();
        co_await std::move(dropping);
        co_await discardStage();
        std::rethrow_exception(failure);
    }

    LegacyPublishedImportFiles published;
    try {
        co_await _step(Step::publish);
        // If this throws, published stays empty and there is no list to hand to rollbackPublished,
        // so the branch below deals only with the held files, the note and the stage.
        published = co_await _files->publish(prepared);
    } catch (const SimulatedCrash &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        auto dropping = dropNote();
        const bool dropped = co_await std::move(dropping);
        // While the note remains, the stage has to remain as well, so this leaves before
        // discardStage. The caller gets this code instead of the original failure, as a sign that
        // files are left for the next settle.
        if (!dropped) failImportWrite("database_commit_and_file_rollback_failed");
        co_await discardStage();
        std::rethrow_exception(failure);
    }

    LegacyImportReceipt receipt;
    try {
        co_await _step(Step::buildReceipt);
        receipt.fingerprint = plan.fingerprint();
        receipt.completedAtMillis = _clock->nowMs();
        receipt.files = published.files;
        for (const LegacyWorkImportPlan &work : works) {
            receipt.workIds.append(work.targetWorkId);
            const LegacyWorkPreservedMetadata &kept = work.preservedMetadata;
            // One entry per work, keyed by the new work id. readCompletedWorkMapping later
            // requires as many entries as work ids and a non-empty, unique legacyWorkId in each,
            // so leaving a work out here would make the finished import unreadable to it.
            receipt.metadataByWorkId[json::toStd(work.targetWorkId)] =
                Json{{"legacyWorkId", json::toStd(work.legacyWorkId)},
                     {"shortSummary", json::toStd(kept.shortSummary)},
                     {"note", json::toStd(kept.note)},
                     {"tag", json::toStd(kept.tag)},
                     {"template", json::toStd(kept.templateName)},
                     {"sourceStatus", json::toStd(kept.sourceStatus)},
                     {"sourceBookType", json::toStd(kept.sourceBookType)},
                     {"coverReference", json::toStd(kept.coverReference)}};
        }
        const QString receiptText = json::dump(receipt.toJson());
        auto buildRows = [&works, &published]() { return legacyImportRows(works, published); };
        // The task borrows works and published by reference. Both are locals of this coroutine,
        // which stays suspended here until the rows are built, so they outlive the work.
        std::vector<LegacyImportWorkRows> rows = co_await runComputeTask(std::move(buildRows));

        co_await _step(Step::transaction);
        co_await _database->transaction([&](DatabaseTransaction &transaction) -> QCoro::Task<> {
            // The receipt read at the start may be outdated after the long file work, so it is
            // read again inside the transaction. A receipt that appeared, vanished or changed its
            // text since then aborts the import before a single row is touched.
            const std::optional<LegacyImportReceipt> now = co_await _readReceipt(transaction);
            const std::optional<LegacyImportReceipt> &expected = completed ? completed : stale;
            if (now.has_value() != expected.has_value() || (now && now->storedText != expected->storedText)) {
                failImportWrite("legacy_import_completed_concurrently");
            }
            if (completed) co_await deleteLegacyCompletedImportRows(transaction, completed->workIds);
            // The replaced (or stale) receipt goes; a replace also ends the people import of
            // the works it deletes.
            QStringList settings;
            if (now) settings.append(_receiptKey);
            if (replacing && expected) settings.append(legacyLocalPeopleReceiptKey());
            co_await legacyDeleteRowsIn(transaction, importTable("app_settings_entries"), importTable("key"), settings);
            // The exemption list is empty this time: the replaced rows have just been deleted, so
            // any match still found belongs to somebody else. The check before staging was only an
            // early refusal; this one counts, since rows may have been added in between.
            co_await _assertTargetIdsAvailable(transaction, works, {});
            co_await _insertPlan(transaction, works, std::move(rows));
            const QString sql = QStringLiteral(
                "INSERT INTO \"app_settings_entries\" (\"key\", \"value_json\", \"updated_at\") VALUES (?, ?, ?)");
            // The receipt is written in the same transaction as the rows it names. _settle depends
            // on that: a receipt with a plan's fingerprint and living works proves that the plan's
            // rows were committed too.
            SqlArgs args{SqlValue(_receiptKey), SqlValue(receiptText), SqlValue(receipt.completedAtMillis)};
            TableUpdates updates{TableUpdate::inserted(importTable("app_settings_entries"))};
            co_await transaction.insert(sql, std::move(args), std::move(updates));
            // Still inside the transaction callback, so a failure raised by the hook here leaves
            // before the commit and goes through the file rollback below.
            co_await _step(Step::commit);
        });
    } catch (const SimulatedCrash &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        bool rolledBack = true;
        try {
            // The new files go first, since an old file may belong at the same path as its
            // successor and can only return once that place is free.
            co_await _files->rollbackPublished(published);
            co_await _files->restoreHeldFiles(plan.fingerprint());
        } catch (const std::exception &) {
            rolledBack = false;
        }
        // Files that could not be taken back stay noted and staged, for the next start.
        if (!rolledBack) failImportWrite("database_commit_and_file_rollback_failed");
        co_await discardStage();
        std::rethrow_exception(failure);
    }

    co_await _step(Step::finish);
    // The commit stands, so a failure from here on must not undo or report anything. A held folder
    // that could not be removed is met again by _settle, which finds the receipt committed and
    // discards it then.
    try {
        co_await _files->discardHeldFiles(plan.fingerprint());
    } catch (const std::exception &) {
    }
    co_return LegacyImportMaterializationResult{LegacyImportMaterializationStatus::materialized};
}

QCoro::Task<> LegacyImportMaterializer::_insertPlan(DatabaseTransaction &transaction,
                                                    const std::vector<LegacyWorkImportPlan> &works,
                                                    std::vector<LegacyImportWorkRows> rows) const {
    // A local, not a temporary inside the awaited call: GCC 12 destroys such temporaries twice.
    const std::shared_ptr<AppClock> clock = _clock;
    const std::function<qint64()> nowMs = [clock]() { return clock->nowMs(); };
    // Entry i of rows was built from works[i], so both must keep plan order. The work, chapter and
    // idea rows go in before the rhythm tree of the same work, and each entry is moved out, which
    // makes rows usable only once.
    for (size_t i = 0; i < works.size(); ++i) {
        co_await transaction.batch(std::move(rows[i].statements));
        LegacyRhythmTreePlan rhythm = std::move(rows[i].rhythm);
        co_await writeLegacyRhythmTree(transaction, works[i], std::move(rhythm), nowMs);
    }
}

// Gives none only when there is no receipt. A receipt whose works or chapters are partly or wholly
// gone throws here; it is not treated as stale the way _import does. For works w1 and w2 imported
// from 7 and 9 the result maps 7 to w1 and 9 to w2.
QCoro::Task<std::optional<LegacyCompletedWorkMapping>> LegacyImportMaterializer::readCompletedWorkMapping() {
    const std::optional<LegacyImportReceipt> receipt = co_await _readReceipt(*_database);
    co_await _settle(receipt);
    if (!receipt) co_return std::nullopt;
    co_await _assertReceiptRowsPresent(*_database, *receipt);
    const Json &metadata = receipt->metadataByWorkId;
    // Equal counts, together with the lookup of every id below, make sure that no metadata entry
    // is left without a work and no work without its entry.
    if (qsizetype(metadata.size()) != receipt->workIds.size()) failImportWrite("legacy_import_receipt_invalid");
    LegacyCompletedWorkMapping mapping;
    for (const QString &workId : receipt->workIds) {
        const auto entry = metadata.find(json::toStd(workId));
        if (entry == metadata.end() || !isNonEmptyString(*entry, "legacyWorkId")) {
            failImportWrite("legacy_import_receipt_invalid");
        }
        const QString legacyWorkId = stringMember(*entry, "legacyWorkId");
        // Two works claiming the same old id would make the mapping ambiguous, and insert would
        // silently keep the last one. The check also catches a work id listed twice, as its second
        // pass meets its own old id.
        if (mapping.targetWorkIdByLegacyWorkId.contains(legacyWorkId)) failImportWrite("legacy_import_receipt_invalid");
        mapping.targetWorkIdByLegacyWorkId.insert(legacyWorkId, workId);
    }
    co_return mapping;
}

QCoro::Task<> LegacyImportMaterializer::settleInterruptedReplaces() {
    std::optional<LegacyImportReceipt> receipt;
    try {
        // Only the materialization exception is swallowed. A failing database read passes on and
        // ends the call, because settling on a wrongly assumed missing receipt would revert a
        // replace that had in fact committed.
        receipt = co_await _readReceipt(*_database);
    } catch (const LegacyImportMaterializationException &) {
        // An unreadable receipt carries no fingerprint: nothing it names can have committed.
    }
    co_await _settle(receipt);
    // Comes after settling, so that noted plans are resolved against the receipt first and only
    // stages without a note are left for this sweep. It must not run while an import is under way,
    // whose stage may not have its note yet.
    co_await _files->discardAbandonedStages();
}

// Decides by receipt which side of the commit a crash fell on. With plan B held and a receipt
// still naming A, the replace never committed: B's files are removed and A's return. With a
// receipt naming B and at least one of its works present, the old files are discarded instead.
QCoro::Task<> LegacyImportMaterializer::_settle(const std::optional<LegacyImportReceipt> &receipt) {
    const QStringList held = co_await _files->heldReplacements(_receiptKey);
    for (const QString &fingerprint : held) {
        // A stale receipt of the same plan names works that are gone: that import never committed.
        bool committed = false;
        if (receipt && receipt->fingerprint == fingerprint) {
            committed = co_await legacyCountRowsIn(*_database, importTable("story_works"), importTable("id"),
                                                   receipt->workIds) > 0;
        }
        if (committed) {
            co_await _files->discardHeldFiles(fingerprint);
        } else {
            co_await _files->revertInterruptedReplace(fingerprint);
        }
    }
}

QCoro::Task<> settleInterruptedLegacyImports(std::shared_ptr<AppDatabase> database,
                                             std::shared_ptr<LegacyImportFileStoreIo> files,
                                             std::shared_ptr<AppClock> clock) {
    QStringList keys = co_await files->notedReceiptKeys();
    // The local key is added even when no note names it, so that at least one materializer runs
    // and the sweep of abandoned stages happens on a start without any notes.
    if (!keys.contains(legacyLocalWorkReceiptKey())) keys.prepend(legacyLocalWorkReceiptKey());
    std::exception_ptr failure;
    for (const QString &key : keys) {
        // A note naming no valid key cannot be matched to a receipt; it stays.
        if (TextRules::trim(key).isEmpty() || TextRules::trim(key) != key) continue;
        try {
            LegacyImportMaterializer materializer(database, files, clock, key);
            auto settling = materializer.settleInterruptedReplaces();
            co_await std::move(settling);
        } catch (const std::exception &) {
            // One key's failure does not keep the others from being settled. The first is
            // remembered and thrown once the loop is through; later ones are dropped.
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

// Removes everything stored under these work ids in the tables below, not just what the receipt
// lists, so chapters or analysis runs added after the import go as well. Needs the caller's
// transaction, since stopping halfway would leave works with part of their rows.
QCoro::Task<> deleteLegacyCompletedImportRows(DatabaseTransaction &transaction, QStringList workIds) {
    if (workIds.isEmpty()) co_return;
    const QString id = importTable("id");
    const QString workId = importTable("work_id");
    // The parent ids are gathered before anything is deleted. Edges, nodes, assets, units and run
    // items are found only through their graph, revision or run, so once those rows were gone
    // there would be no way to reach them.
    const QStringList graphs = co_await legacySelectIn(transaction, importTable("story_graphs"), id, workId, workIds);
    const QStringList revisions =
        co_await legacySelectIn(transaction, importTable("story_published_revisions"), id, workId, workIds);
    const QStringList runs = co_await legacySelectIn(transaction, importTable("ai_analysis_runs"), id, workId, workIds);
    if (!graphs.isEmpty()) {
        co_await legacyDeleteRowsIn(transaction, importTable("story_graph_edges"), importTable("graph_id"), graphs);
        co_await legacyDeleteRowsIn(transaction, importTable("story_graph_nodes"), importTable("graph_id"), graphs);
    }
    if (!revisions.isEmpty()) {
        co_await legacyDeleteRowsIn(transaction, importTable("story_published_assets"), importTable("revision_id"),
                                    revisions);
        co_await legacyDeleteRowsIn(transaction, importTable("story_published_units"), importTable("revision_id"),
                                    revisions);
    }
    if (!runs.isEmpty()) {
        co_await legacyDeleteRowsIn(transaction, importTable("ai_analysis_run_items"), importTable("run_id"), runs);
    }
    // These tables carry work_id themselves and can be cleared directly, now that the rows hanging
    // from graphs, revisions and runs are gone. The works follow last, after the rows that name
    // them.
    for (const char *table : {"ai_analysis_runs", "story_published_revisions", "story_published_works",
                              "story_projections", "story_suggestions", "story_content_snapshots",
                              "story_chapter_cards", "story_chapters", "story_work_covers", "story_graphs",
                              "story_blocks"}) {
        co_await legacyDeleteRowsIn(transaction, importTable(table), workId, workIds);
    }
    co_await legacyDeleteRowsIn(transaction, importTable("story_works"), id, workIds);
}

} // namespace inkvale
