#include "features/story/data/foreshadowing_annotation_importer.h"

#include "app/diagnostics/app_diagnostics.h"
#include "data/database/story_blocks_table.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/story/data/story_repository.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

ForeshadowingAnnotationImporter::ForeshadowingAnnotationImporter(std::shared_ptr<StoryRepository> repository,
                                                                 std::shared_ptr<ReaderLocalStateRepository> readerState)
    : _repository(std::move(repository)), _readerState(std::move(readerState)) {}

QCoro::Task<int> ForeshadowingAnnotationImporter::importMissing(QString workId) {
    // Both held for the whole run: the importer may be dropped while it awaits.
    const std::shared_ptr<StoryRepository> repository = _repository;
    const std::shared_ptr<ReaderLocalStateRepository> readerState = _readerState;
    QList<ReaderAnnotationSnapshot> annotations;
    try {
        annotations = co_await readerState->loadAnnotations(workId);
    } catch (const std::exception &) {
        // Treated as no annotations; the log keeps the reason.
        AppDiagnostics::logError(std::current_exception(), std::nullopt, QStringLiteral("foreshadowing"));
        co_return 0;
    }

    int created = 0;
    for (const ReaderAnnotationSnapshot &annotation : annotations) {
        if (annotation.type != ReaderAnnotationType::underline) continue;
        QString description = TextRules::trim(annotation.body);
        if (description.isEmpty()) description = TextRules::trim(annotation.selectedText);
        if (description.isEmpty()) continue;

        const QList<StoryBlock> before = co_await repository->listForeshadowingBlocks(workId);
        ForeshadowingDraft draft;
        draft.workId = workId;
        draft.description = description;
        draft.plant.chapterId = annotation.chapterId;
        draft.plant.paragraphIndex = annotation.anchor.paragraphIndex;
        draft.plant.startOffset = annotation.anchor.selectionStart;
        draft.plant.endOffset = annotation.anchor.selectionEnd;
        draft.plant.excerpt = TextRules::trim(annotation.selectedText);
        const StoryBlock block = co_await repository->createForeshadowingBlock(draft);

        bool existed = false;
        for (const StoryBlock &old : before) {
            if (old.id == block.id) {
                existed = true;
                break;
            }
        }
        if (!existed) ++created;
    }
    co_return created;
}

} // namespace inkvale
