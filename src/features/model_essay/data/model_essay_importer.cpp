/*
 * Installs the sample work that fits the user's language and keeps it in step with its manifest. A
 * start first removes the other language's sample, then sends the preferred asset through the gate
 * to runImport, which repairs, replaces or creates the work. The choice rests on a signature of
 * the pipeline version, the manifest text and the analysis seed, kept in the settings table under
 * the work's id. The coroutines are free functions that take a copy of Parts, so a suspended run
 * holds what it needs itself and does not reach back into the importer object.
 */
#include "features/model_essay/data/model_essay_importer.h"

#include "app/diagnostics/app_diagnostics.h"
#include "data/database/story_blocks_table.h"
#include "app/platform/app_asset_bundle.h"
#include "app/platform/runtime_environment.h"
#include "data/database/app_database.h"
#include "data/database/app_settings_entries_table.h"
#include "shared/domain/library_open_work_closer.h"
#include "features/story/domain/plumet_types.h"
#include "features/model_essay/data/model_essay_design_graphs.h"
#include "features/model_essay/domain/model_essay_analysis_seed.h"
#include "features/model_essay/domain/model_essay_semantic_scanner.h"
#include "features/story/data/book_importer_service.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/story/domain/story_character_profile.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/data/path_segment.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace inkvale {

namespace {

using Parts = ModelEssayImporter::Parts;

// Marks a work as a sample. The queries that pick works for deletion match on it together with the
// id, which keeps the author's own works out of them.
constexpr QLatin1StringView sampleSourceType{"model_essay"};

QString signatureKey(const QString &workId) { return ModelEssayImporter::signatureKeyPrefix + workId; }

// Values are bound in the order of the placeholders. A null second or third value is left out,
// which allows shorter lists, while an empty string that is not null is still bound.
SqlArgs sqlArgs(const QString &a, const QString &b = {}, const QString &c = {}) {
    SqlArgs out;
    out.append(SqlValue(a));
    if (!b.isNull()) out.append(SqlValue(b));
    if (!c.isNull()) out.append(SqlValue(c));
    return out;
}

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

void report(const ModelEssayImportProgressCallback &onProgress, QLatin1StringView key, double fraction,
            const QHash<QString, QString> &args = {}) {
    if (!onProgress) return;
    const QString messageKey(key);
    onProgress({appText(messageKey, args), std::clamp(fraction, 0.0, 1.0), messageKey, args});
}

QHash<QString, QString> essayTitleArgs(const QString &title) { return {{QStringLiteral("title"), title}}; }

const ModelEssayBundledEntry *entryOfAsset(const QString &assetPath) {
    for (const ModelEssayBundledEntry &entry : ModelEssayImporter::bundledEntries()) {
        if (entry.assetPath == assetPath) return &entry;
    }
    return nullptr;
}

bool isKnownWorkId(const QString &workId) {
    for (const ModelEssayBundledEntry &entry : ModelEssayImporter::bundledEntries()) {
        if (entry.workId == workId) return true;
    }
    return false;
}

// A locale given in the options wins over the system's. The reference points into the static list
// of bundledEntries, so it stays valid across suspensions.
const ModelEssayBundledEntry &preferredEntry(const Parts &parts) {
    const QString locale = parts.platformLocale.value_or(QLocale::system().name());
    const QList<ModelEssayBundledEntry> &entries = ModelEssayImporter::bundledEntries();
    return ModelEssayImporter::isChineseLocale(locale) ? entries[0] : entries[1];
}

// The signature is bare hex text, compared as it stands and not parsed as JSON. No row gives
// nullopt, which runImport tells apart from a signature that differs.
QCoro::Task<std::optional<QString>> loadSignature(Parts parts, QString workId) {
    const std::optional<AppSettingsEntry> row =
        co_await parts.database->appSettingsEntries().getByKey(*parts.database, signatureKey(workId));
    if (!row) co_return std::nullopt;
    co_return row->valueJson;
}

QCoro::Task<> storeSignature(Parts parts, QString workId, QString signature) {
    co_await parts.database->appSettingsEntries().upsert(
        *parts.database, AppSettingsEntriesCompanion::insert(signatureKey(workId), signature, nowMs()));
}

QCoro::Task<> clearSignature(Parts parts, QString workId) {
    co_await parts.database->appSettingsEntries().deleteKeys(*parts.database, QStringList(signatureKey(workId)));
}

// The condition is SQL text with one placeholder for each value in args; ids and titles go in as
// bound values and not as part of the text.
QCoro::Task<QList<StoryWork>> selectWorks(Parts parts, QString where, SqlArgs args) {
    co_return co_await parts.database->storyWorks().selectWhere(*parts.database, where, args,
                                                                 QStringLiteral("\"title\" ASC"));
}

// Closes what shows the work, then deletes it with its files and its signature. False when
// the work is open and could not be closed: nothing is deleted then.
QCoro::Task<bool> deleteWorkTree(Parts parts, QString workId) {
    // The id also names a folder, so it is checked before anything is closed or deleted.
    validatePathSegment(workId, QStringLiteral("work id"));
    bool closed = true;
    // Without a closer nothing is asked and the deletion goes ahead.
    if (parts.closer) closed = co_await parts.closer->closeOpenWork(workId);
    if (!closed) {
        AppDiagnostics::log(QStringLiteral("[model_essay] sample work %1 is open and stays until the next run").arg(workId));
        co_return false;
    }
    co_await parts.workspaceRepository->permanentlyDeleteWork(workId);
    // The signature goes after the work. If the run stops between the two, a signature without a
    // work is left, which does no harm: runImport looks for the work first and imports when there
    // is none.
    co_await clearSignature(parts, workId);
    co_return true;
}

// The other language's sample work, by its id only. False when it could not be closed.
QCoro::Task<bool> removeOtherLanguage(Parts parts) {
    const QString preferred = preferredEntry(parts).workId;
    for (const ModelEssayBundledEntry &entry : ModelEssayImporter::bundledEntries()) {
        if (entry.workId == preferred) continue;
        const QList<StoryWork> rows = co_await selectWorks(
            parts, QStringLiteral("\"source_type\" = ? AND \"id\" = ?"), sqlArgs(sampleSourceType, entry.workId));
        if (rows.isEmpty()) {
            // With no work left, a signature that outlived it is cleared as well.
            co_await clearSignature(parts, entry.workId);
            continue;
        }
        for (const StoryWork &row : rows) {
            const bool deleted = co_await deleteWorkTree(parts, row.id);
            if (!deleted) co_return false;
        }
    }
    co_return true;
}

// Gives the removal the result type a gate body must have. The real answer travels through the
// shared flag, and nullopt says that no work was created.
QCoro::Task<std::optional<ModelEssayImportResult>> removeOtherLanguageInto(Parts parts, std::shared_ptr<bool> removed) {
    *removed = co_await removeOtherLanguage(parts);
    co_return std::nullopt;
}

QCoro::Task<QString> loadAssetText(Parts parts, QString assetPath) {
    const std::shared_ptr<AppAssetBundle> assets = parts.assets ? parts.assets : AppAssetBundle::shared();
    if (!assets) throw AppException(QStringLiteral("asset_missing"), QStringLiteral("No asset bundle for ") + assetPath);
    const QByteArray bytes = assets->load(assetPath);
    // The limit applies to the raw bytes, before they are decoded and parsed; a manifest of
    // exactly the limit still passes.
    if (bytes.size() > ModelEssayImporter::maxManifestBytes) {
        throw AppException(QStringLiteral("model_essay_manifest_invalid"),
                           QStringLiteral("Sample-work manifest %1 is larger than 4 MiB").arg(assetPath));
    }
    co_return TextRules::decodeUtf8Strict(bytes);
}

// A home that is not blank becomes the first tag, ahead of the manifest's own: home " Harbour "
// with the tags a and b gives Harbour, a, b.
StoryCharacterDraft characterDraft(const ModelEssayCharacter &character) {
    StoryCharacterDraft draft;
    draft.characterName = character.name;
    draft.roleTier = storyCharacterRoleTierFromStorageValue(character.roleTier);
    draft.gender = character.gender;
    draft.story = character.story;
    draft.aliases = character.aliases;
    if (character.home && !TextRules::isBlank(*character.home)) draft.tags.append(TextRules::trim(*character.home));
    draft.tags.append(character.tags);
    draft.summary = character.description;
    draft.sourceType = sampleSourceType;
    return draft;
}

// Runs after the characters and chapters are stored, because it needs the saved blocks and the
// real chapter ids. Each character is read back and saved again from its stored profile, with only
// the two count fields overridden. A character the scan did not find gets a total of 0 and an
// empty map.
QCoro::Task<> storeMentionCounts(Parts parts, QString workId, QList<ModelEssayCharacter> kept, QStringList chapterIds,
                                 ModelEssaySemanticScanResult scan) {
    if (kept.isEmpty() || chapterIds.isEmpty()) co_return;
    for (const ModelEssayCharacter &character : kept) {
        const std::optional<StoryBlock> block = co_await parts.storyRepository->findCharacterByName(character.name, workId);
        if (!block) continue;
        const StoryCharacterProfile profile =
            StoryCharacterProfile::fromBlock(*block, ModelEssayDesignGraphs::readPayload(block->payloadJson));
        const auto found = scan.characterMentions.constFind(character.name);
        QMap<QString, qint64> perChapter;
        qint64 total = 0;
        if (found != scan.characterMentions.constEnd()) {
            total = found->count;
            // The scan counts by its own chapter positions, which no longer fit once the chapters
            // are merged into one body. With 4 mentions in chapter 0 and 5 in chapter 2, a total
            // of 9, the single stored chapter gets all 9; matched by position it would get just
            // the 4.
            if (chapterIds.size() == 1) {
                if (total > 0) perChapter.insert(chapterIds.first(), total);
            } else {
                for (auto it = found->chapterCounts.constBegin(); it != found->chapterCounts.constEnd(); ++it) {
                    // The key is a position in the scan and chapterIds has the same order, so it
                    // serves as an index. A position outside the list is dropped.
                    if (it.key() >= 0 && it.key() < chapterIds.size()) perChapter.insert(chapterIds[it.key()], it.value());
                }
            }
        }
        StoryCharacterDraftOverrides overrides;
        overrides.mentionCount = total;
        overrides.chapterMentionCounts = perChapter;
        co_await parts.storyRepository->saveCharacter(profile.toDraft(overrides), workId);
    }
}

// Returns a result only when it created the work. It returns nullopt when the work was already
// current or when a work in the way is open and could not be closed, and throws on a bad manifest
// or an id that is taken. The order matters: the old work goes before the new one is made, and the
// signature is stored only after the chapters.
QCoro::Task<std::optional<ModelEssayImportResult>> runImport(Parts parts, QString assetPath,
                                                             ModelEssayImportProgressCallback onProgress) {
    report(onProgress, MessageKeys::libraryModelEssayImportReading, 0.05);
    const QString assetText = co_await loadAssetText(parts, assetPath);
    // The whole book is normalised (two scans of every chapter) only for an import: a start that
    // finds it imported already needs its id, title, genre and graphs, which normalising keeps.
    const ModelEssayManifest raw = ModelEssayManifest::fromJson(assetText);
    const QString workId = TextRules::trim(raw.workId);
    // The id becomes a folder name; a shipped manifest must carry its own id.
    validatePathSegment(workId, QStringLiteral("work id"));
    // The gate keys the run of a shipped asset by the entry's id, before the manifest is read. A
    // manifest with another id would change a work that the key does not cover.
    if (const ModelEssayBundledEntry *entry = entryOfAsset(assetPath); entry && entry->workId != workId) {
        throw AppException(QStringLiteral("model_essay_manifest_invalid"),
                           QStringLiteral("Sample-work manifest %1 names the work id %2").arg(assetPath, workId));
    }
    // Null when no seed is compiled in for this id; the uses below allow for that.
    const ModelEssayAnalysisSeed *seed = ModelEssayAnalysisSeed::forWorkId(workId);
    // Taken from the text as loaded, so any edit of the manifest, even in its spacing, changes the
    // signature and leads to a new import.
    const QString signature = ModelEssayImporter::fnv1a64Hex(ModelEssayImporter::signatureText(assetText, workId));
    const PlumetGenre genre = plumetGenreFromStorage(TextRules::trim(raw.work.genre));
    const QString title = ModelEssayManifestNormalizer::normalizeText(raw.work.title);
    report(onProgress, MessageKeys::libraryModelEssayImportParsing, 0.15, essayTitleArgs(title));

    ModelEssayDesignGraphs designGraphs(parts.storyRepository);
    const std::optional<StoryWork> existing =
        co_await parts.database->storyWorks().findByKey(*parts.database, SqlValue(workId));
    // A work that is current or just taken over is only repaired. One whose signature differs or
    // is absent is deleted, and the code below imports it again under the same id.
    if (existing) {
        bool adopted = false;
        if (existing->sourceType != sampleSourceType) {
            // Only a known sample id is ever taken over: any other work with this id is the author's.
            if (!isKnownWorkId(workId)) {
                throw AppException(QStringLiteral("model_essay_work_id_taken"),
                                   QStringLiteral("A work of the author's already has the id ") + workId);
            }
            StoryWorksCompanion change;
            change.sourceType = QString(sampleSourceType);
            change.updatedAt = nowMs();
            co_await parts.database->storyWorks().updateByKey(*parts.database, change, SqlValue(workId));
            adopted = true;
        }
        const std::optional<QString> stored = co_await loadSignature(parts, workId);
        // An absent signature never equals the new one, so a sample work without one counts as
        // unfinished and is replaced. A work taken over in this run is spared that.
        if (adopted || stored == signature) {
            // Without this the next run would see a sample work with no signature and delete the
            // copy just taken over.
            if (!stored) co_await storeSignature(parts, workId, signature);
            co_await designGraphs.repair(seed, raw.graphs, workId);
            report(onProgress, MessageKeys::libraryModelEssayImportReady, 1.0, essayTitleArgs(title));
            co_return std::nullopt;
        }
        report(onProgress, MessageKeys::libraryModelEssayImportRefreshing, 0.2);
        const bool deleted = co_await deleteWorkTree(parts, workId);
        // The old work and its old signature both stay, so the next run finds the same difference
        // and tries again.
        if (!deleted) co_return std::nullopt;
    }

    report(onProgress, MessageKeys::libraryModelEssayImportTidying, 0.2);
    const ModelEssayManifest manifest = parts.normalizer->normalize(raw);
    QStringList otherIds;
    for (const ModelEssayBundledEntry &entry : ModelEssayImporter::bundledEntries()) {
        if (entry.workId != workId) otherIds.append(entry.workId);
    }
    // Another shipped sample is removed here only if it has the same title as the one being
    // imported. This comes before createWork, so a work that cannot be closed stops the run with
    // nothing half made.
    for (const QString &otherId : otherIds) {
        const QList<StoryWork> older = co_await selectWorks(
            parts, QStringLiteral("\"source_type\" = ? AND \"id\" = ? AND \"title\" = ?"),
            sqlArgs(sampleSourceType, otherId, title));
        for (const StoryWork &row : older) {
            const bool deleted = co_await deleteWorkTree(parts, row.id);
            if (!deleted) co_return std::nullopt;
        }
    }

    report(onProgress, MessageKeys::libraryModelEssayImportCreating, 0.3, essayTitleArgs(title));
    PlumetWorkDraft draft;
    // The manifest's id is used in place of a new one, since later runs find the work and its
    // signature by it.
    draft.id = workId;
    draft.title = title;
    draft.genre = genre;
    draft.author = manifest.work.author;
    draft.summary = manifest.work.summary;
    draft.sourceType = sampleSourceType;
    const PlumetWork work = co_await parts.workspaceRepository->createWork(draft);

    QList<ModelEssayCharacter> kept;
    for (const ModelEssayCharacter &character : manifest.characters) {
        // Characters of the temporary tier are not stored. The scan below still gets the full
        // list, so its result can name characters that have no block.
        if (storyCharacterRoleTierFromStorageValue(character.roleTier) != StoryCharacterRoleTier::temporary) kept.append(character);
    }
    if (!kept.isEmpty()) {
        report(onProgress, MessageKeys::libraryModelEssayImportCharacters, 0.4);
        QList<StoryCharacterDraft> drafts;
        for (const ModelEssayCharacter &character : kept) drafts.append(characterDraft(character));
        co_await parts.storyRepository->batchSaveCharacters(drafts, work.id);
    }

    const ModelEssaySemanticScanResult scan = ModelEssaySemanticScanner(manifest.characters).scanChapters(manifest.chapters);
    QList<ImportedChapter> chapters;
    for (const ModelEssayScannedChapter &chapter : scan.chapters) chapters.append({chapter.title, chapter.markdown});
    // A genre without multiple chapters gets the whole book as one body, so chapters then holds at
    // most one entry, while the scan keeps its counts for the separate chapters.
    const bool singleBody = !PlumetGenreCapabilities::of(genre).multipleChapters;
    if (singleBody && !chapters.isEmpty()) chapters = {BookImporterService::mergeChaptersToSingleBody(chapters)};

    // Read after createWork, which may already have given the work a chapter.
    const QList<PlumetChapter> present = co_await parts.workspaceRepository->listChapters(work.id);
    QStringList chapterIds;
    const qsizetype count = chapters.size();
    for (qsizetype i = 0; i < count; ++i) {
        const ImportedChapter &chapter = chapters[i];
        // Chapters take the stretch from 0.45 up to 0.85: with 4 of them the reports are 0.45,
        // 0.55, 0.65 and 0.75. With no chapters the loop does not run, so count is never 0 in the
        // division.
        report(onProgress, MessageKeys::libraryModelEssayImportChapter, 0.45 + 0.4 * double(i) / double(count),
               {{QStringLiteral("index"), QString::number(i + 1)}, {QStringLiteral("count"), QString::number(count)}});
        QString chapterId;
        // A chapter that is already there is filled and renamed for a single body; adding one
        // would leave the work with two.
        if (singleBody && present.size() == 1 && count == 1) {
            chapterId = present.first().id;
            co_await parts.workspaceRepository->updateChapterMetadata(chapterId, QString(), chapter.title);
        } else {
            const PlumetChapter added = co_await parts.workspaceRepository->addChapter(chapter.title, work.id);
            chapterId = added.id;
        }
        chapterIds.append(chapterId);
        co_await parts.workspaceRepository->saveChapterMarkdownDocument(chapterId, chapter.content);
        // Outlines belong to chapters by position. With 2 outlines and 5 chapters the last three
        // get none, and a blank outline is passed over.
        if (seed && i < seed->chapterOutlines.size()) {
            const QString outline = TextRules::trim(seed->chapterOutlines[i]);
            if (!outline.isEmpty()) {
                co_await parts.storyRepository->updateChapterOutline(chapterId, outline, chapter.title,
                                                                     QStringLiteral("import"));
            }
        }
    }
    co_await storeMentionCounts(parts, work.id, kept, chapterIds, scan);
    // Stored once the chapters and counts are in, because a matching signature makes later runs
    // skip the import. The graphs may come after it, since a later run that finds the signature
    // current still calls repair and adds those missing.
    co_await storeSignature(parts, work.id, signature);

    report(onProgress, MessageKeys::libraryModelEssayImportStructuring, 0.92);
    co_await designGraphs.repair(seed, manifest.graphs, work.id);
    report(onProgress, MessageKeys::libraryModelEssayImportReady, 1.0, essayTitleArgs(work.title));
    co_return ModelEssayImportResult{};
}

// The run of one asset, joined by any other run of the same work.
QCoro::Task<std::optional<ModelEssayImportResult>> gatedImport(Parts parts, QString assetPath,
                                                               ModelEssayImportProgressCallback onProgress) {
    const ModelEssayBundledEntry *entry = entryOfAsset(assetPath);
    // A shipped asset runs under its work id, the key by which others can ask the gate about that
    // work. Any other asset has no known id yet, so its path serves, with a prefix that sets it
    // apart from the ids.
    const QString key = entry ? entry->workId : QStringLiteral("asset:") + assetPath;
    // Held in the coroutine's own frame: run still uses the gate's table after the body ends, and
    // by then the importer may be gone.
    const std::shared_ptr<ModelEssayImportGate> gate = parts.gate;
    const ModelEssayImportGate::Body body = [parts, assetPath](ModelEssayImportProgressCallback fanOut) {
        return runImport(parts, assetPath, std::move(fanOut));
    };
    co_return co_await gate->run(key, onProgress, body);
}

QCoro::Task<bool> gatedRemoval(Parts parts) {
    const std::shared_ptr<ModelEssayImportGate> gate = parts.gate;
    auto removed = std::make_shared<bool>(true);
    const ModelEssayImportGate::Body body = [parts, removed](ModelEssayImportProgressCallback) {
        return removeOtherLanguageInto(parts, removed);
    };
    // One fixed key, so removals started by several importers that share the gate do not overlap.
    // Removal reports no progress, hence the empty callback.
    co_await gate->run(QStringLiteral("remove-other-language"), {}, body);
    co_return *removed;
}

QCoro::Task<> runEnsure(Parts parts) {
    const bool removed = co_await gatedRemoval(parts);
    // If the other language's sample is open and stays, the preferred one is not imported now,
    // which avoids having two samples side by side.
    if (!removed) co_return;
    co_await gatedImport(parts, preferredEntry(parts).assetPath, {});
}

// Looks in widening steps: the preferred sample by id or title, then any sample, then a work with
// the preferred id that lost its sample mark. The outcome of the removal is not used, so a sample
// that could not be closed does not keep the list from being read.
QCoro::Task<QList<StoryWork>> runList(Parts parts) {
    co_await gatedRemoval(parts);
    const ModelEssayBundledEntry &preferred = preferredEntry(parts);
    // Captures a copy of the entry and of Parts, so the query can be repeated after the update
    // below.
    const auto preferredRows = [parts, preferred]() {
        return selectWorks(parts, QStringLiteral("\"source_type\" = ? AND (\"id\" = ? OR \"title\" = ?)"),
                           sqlArgs(sampleSourceType, preferred.workId, preferred.title));
    };
    const auto allRows = [parts]() {
        return selectWorks(parts, QStringLiteral("\"source_type\" = ?"), sqlArgs(sampleSourceType));
    };
    QList<StoryWork> rows = co_await preferredRows();
    if (!rows.isEmpty()) co_return rows;
    rows = co_await allRows();
    if (!rows.isEmpty()) co_return rows;
    // A copy left under the sample's own id by an older version becomes the sample again;
    // a work of the author's that only shares the title is never taken.
    StoryWorksCompanion change;
    change.sourceType = QString(sampleSourceType);
    change.updatedAt = nowMs();
    // The id comes first here, in the order of the placeholders in the condition below.
    const SqlArgs adoptArgs = sqlArgs(preferred.workId, sampleSourceType);
    const qint64 adopted = co_await parts.database->storyWorks().update(
        *parts.database, change, QStringLiteral("\"id\" = ? AND \"source_type\" <> ?"), adoptArgs);
    // No row changed, so there was nothing to take over and the empty list is the answer.
    if (adopted == 0) co_return rows;
    rows = co_await preferredRows();
    if (!rows.isEmpty()) co_return rows;
    co_return co_await allRows();
}

} // namespace

ModelEssayImporter::ModelEssayImporter(std::shared_ptr<AppDatabase> database, std::shared_ptr<StoryRepository> storyRepository,
                                       std::shared_ptr<StoryWorkspaceRepository> workspaceRepository,
                                       const ModelEssayManifestNormalizer &normalizer, Options options) {
    _parts.database = std::move(database);
    _parts.storyRepository = std::move(storyRepository);
    _parts.workspaceRepository = std::move(workspaceRepository);
    // Kept as a plain pointer, unlike the shared ones around it: the normalizer must outlive the
    // importer and each run it started.
    _parts.normalizer = &normalizer;
    _parts.assets = std::move(options.assets);
    // Without a shared gate the importer makes its own, and then only runs started through this
    // importer can join each other.
    _parts.gate = options.gate ? std::move(options.gate) : std::make_shared<ModelEssayImportGate>();
    _parts.closer = std::move(options.closer);
    _parts.platformLocale = std::move(options.platformLocale);
}

// The order is part of the contract: preferredEntry takes the first entry for Chinese and the
// second for any other language. Each work id must equal the one inside its manifest, or runImport
// rejects the asset.
const QList<ModelEssayBundledEntry> &ModelEssayImporter::bundledEntries() {
    static const QList<ModelEssayBundledEntry> entries{
        {QStringLiteral("assets/model_essays/shushan.json"), modelEssayChineseWorkId, QStringLiteral("云阶问剑")},
        {QStringLiteral("assets/model_essays/shushan_en.json"), modelEssayEnglishWorkId,
         QStringLiteral("The Cloud Stair Sword")},
    };
    return entries;
}

namespace {
// Shared by the whole process, so a test that turns it on must turn it off again.
bool installsInTests = false;
} // namespace

bool ModelEssayImporter::installsAtStart() { return installsInTests || !RuntimeEnvironment::isTestHarness(); }

void ModelEssayImporter::setInstallsAtStartInTests(bool installs) { installsInTests = installs; }

// Only the language part counts: zh_Hans_CN and ZH-tw both reduce to zh and give true, en_US gives
// false. A name without a separator is kept whole, and an empty one gives false.
bool ModelEssayImporter::isChineseLocale(const QString &localeName) {
    QString language = localeName;
    const auto separator = std::find_if(language.cbegin(), language.cend(), [](QChar c) {
        return c == u'_' || c == u'-' || c == u'.' || c == u'@';
    });
    language.truncate(separator - language.cbegin());
    language = language.toLower();
    // Retired codes read as their current ones, as the platform maps them.
    static const QHash<QString, QString> retired{{QStringLiteral("iw"), QStringLiteral("he")},
                                                 {QStringLiteral("in"), QStringLiteral("id")},
                                                 {QStringLiteral("ji"), QStringLiteral("yi")},
                                                 {QStringLiteral("jw"), QStringLiteral("jv")},
                                                 {QStringLiteral("mo"), QStringLiteral("ro")}};
    language = retired.value(language, language);
    return language.startsWith(QLatin1String("zh"));
}

const ModelEssayBundledEntry &ModelEssayImporter::_preferred() const { return preferredEntry(_parts); }

QString ModelEssayImporter::preferredBundledAssetPath() const { return _preferred().assetPath; }

QString ModelEssayImporter::preferredBundledWorkTitle() const { return _preferred().title; }

// Passes a copy of Parts, as the other entry points do, so the run can go on after this object is
// destroyed.
QCoro::Task<> ModelEssayImporter::ensureBundledImports() { return runEnsure(_parts); }

QCoro::Task<std::optional<ModelEssayImportResult>> ModelEssayImporter::importFromAsset(QString assetPath,
                                                                                       ModelEssayImportProgressCallback onProgress) {
    return gatedImport(_parts, std::move(assetPath), std::move(onProgress));
}

QCoro::Task<QList<StoryWork>> ModelEssayImporter::listImported() { return runList(_parts); }

// The 64-bit FNV-1a hash of the UTF-8 bytes, as 16 lowercase hex digits with leading zeros kept.
// Empty text skips the loop and gives the start value, cbf29ce484222325; "a" gives
// af63dc4c8601ec8c. Stored signatures depend on these constants, so a change here makes the
// samples import again.
QString ModelEssayImporter::fnv1a64Hex(const QString &text) {
    quint64 hash = 0xcbf29ce484222325ULL;
    const QByteArray bytes = TextRules::encodeUtf8(text);
    for (const char byte : bytes) {
        // The step through quint8 matters where char is signed: the byte 0xE4 would otherwise
        // widen to a negative number and flip the upper bits too.
        hash ^= quint64(quint8(byte));
        hash *= 0x100000001b3ULL;
    }
    return QStringLiteral("%1").arg(hash, 16, 16, QLatin1Char('0'));
}

// Raising pipelineVersion changes the signature of every sample, so that each is imported again
// though its manifest is the same. The seed has its own part, because it is compiled in and can
// change without the asset.
QString ModelEssayImporter::signatureText(const QString &assetText, const QString &workId) {
    return QStringLiteral("pipeline=") + QString::number(pipelineVersion) + QStringLiteral("|asset=") + assetText +
           QStringLiteral("|analysis=") + modelEssaySeedSignature(ModelEssayAnalysisSeed::forWorkId(workId), workId);
}

} // namespace inkvale
