#include "features/story/data/foreshadowing_annotation_importer.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_single_flight.h"
#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_works_table.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/story/data/story_repository.h"
#include "shared/domain/text_rules.h"

#include <QSet>

namespace inkvale {

namespace {

constexpr QLatin1StringView importerSource{"foreshadowing"};

// The runs under way, per database file and work: the work overview's card and the board
// may both load at once.
AppSingleFlight<int> &foreshadowingImportFlights() {
    static AppSingleFlight<int> flights;
    return flights;
}

// Whether a stored thread already stands for the draft, by the rule block creation applies;
// a payload that does not read leaves the decision to the creation.
bool foreshadowingImportCovered(const QList<StoryBlock> &blocks, const ForeshadowingDraft &draft, const QString &description) {
    for (const StoryBlock &block : blocks) {
        if (TextRules::trim(block.summary) != description) continue;
        const std::optional<Json> payload = json::tryParse(block.payloadJson);
        if (!payload || !payload->is_object()) return false;
        const auto plantValue = payload->find("plant");
        const std::optional<ForeshadowingAnchor> plant =
            ForeshadowingAnchor::fromJson(plantValue == payload->end() ? Json(nullptr) : *plantValue);
        if (plant && plant->chapterId == draft.plant.chapterId && plant->startOffset == draft.plant.startOffset) return true;
    }
    return false;
}

QCoro::Task<int> foreshadowingImportRun(std::shared_ptr<StoryRepository> repository,
                                        std::shared_ptr<ReaderLocalStateRepository> readerState, QString workId) {
    QList<ReaderAnnotationSnapshot> annotations;
    try {
        annotations = co_await readerState->loadAnnotations(workId);
    } catch (const std::exception &) {
        // Treated as no annotations; the log keeps the reason.
        AppDiagnostics::logError(std::current_exception(), std::nullopt, importerSource);
        co_return 0;
    }
    bool hasUnderline = false;
    for (const ReaderAnnotationSnapshot &annotation : annotations) hasUnderline |= annotation.type == ReaderAnnotationType::underline;
    if (!hasUnderline) co_return 0;

    // A sample work is replaced whole when its shipped copy changes and has no editing of
    // its own: threads written into it would be lost or shown as the author's.
    std::optional<StoryWork> work;
    try {
        work = co_await repository->getWorkOrThrow(workId);
    } catch (const std::exception &) {
        AppDiagnostics::logError(std::current_exception(), std::nullopt, importerSource);
        co_return 0;
    }
    if (work->sourceType == QLatin1String("model_essay")) co_return 0;

    QList<StoryBlock> known = co_await repository->listForeshadowingBlocks(workId);
    QSet<QString> knownIds;
    for (const StoryBlock &block : known) knownIds.insert(block.id);
    int created = 0;
    for (const ReaderAnnotationSnapshot &annotation : annotations) {
        if (annotation.type != ReaderAnnotationType::underline) continue;
        QString description = TextRules::trim(annotation.body);
        if (description.isEmpty()) description = TextRules::trim(annotation.selectedText);
        if (description.isEmpty()) continue;

        ForeshadowingDraft draft;
        draft.workId = workId;
        draft.description = description;
        draft.plant.chapterId = annotation.chapterId;
        draft.plant.paragraphIndex = annotation.anchor.paragraphIndex;
        draft.plant.startOffset = annotation.anchor.selectionStart;
        draft.plant.endOffset = annotation.anchor.selectionEnd;
        draft.plant.excerpt = TextRules::trim(annotation.selectedText);
        // Most loads find every annotation imported: those need no write. The creation checks
        // again inside its transaction, so a thread written elsewhere meanwhile is not doubled.
        if (foreshadowingImportCovered(known, draft, description)) continue;
        const StoryBlock block = co_await repository->createForeshadowingBlock(draft);
        if (knownIds.contains(block.id)) continue;
        knownIds.insert(block.id);
        known << block;
        ++created;
    }
    co_return created;
}

} // namespace

ForeshadowingAnnotationImporter::ForeshadowingAnnotationImporter(std::shared_ptr<StoryRepository> repository,
                                                                 std::shared_ptr<ReaderLocalStateRepository> readerState)
    : _repository(std::move(repository)), _readerState(std::move(readerState)) {}

QCoro::Task<int> ForeshadowingAnnotationImporter::importMissing(QString workId) {
    // Both held for the whole run: the importer may be dropped while it awaits.
    const std::shared_ptr<StoryRepository> repository = _repository;
    const std::shared_ptr<ReaderLocalStateRepository> readerState = _readerState;
    const QString key = repository->database().filePath() + QLatin1Char('\n') + workId;
    // Named, not a temporary of the awaiting expression: a run that ends at once would have
    // this compiler destroy such a temporary twice.
    const std::function<QCoro::Task<int>()> start = [repository, readerState, workId] {
        return foreshadowingImportRun(repository, readerState, workId);
    };
    const int created = co_await foreshadowingImportFlights().run(key, start);
    co_return created;
}

} // namespace inkvale
