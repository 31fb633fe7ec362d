/*
 * Applies reviewed chapter candidates to a work in two stages. The selections are first checked
 * against the reviewed plan in memory; then a transaction rebuilds the plan from the stored rows,
 * compares it with the reviewed one, and only then fills and creates chapters. A failure in either
 * stage is captured in one place, after which apply deletes the body files of chapters it tried to
 * create and throws a RhythmChapterGenerationException. The database undoes its own rows, but the
 * files need this separate cleanup.
 */
#include "features/story/application/rhythm_chapter_generation_service.h"

#include "app/diagnostics/app_diagnostics.h"
#include "data/database/app_database.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_repository.h"
#include "shared/domain/text_rules.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace inkvale {

namespace {

// Both limits are compared with QString::size(), which counts UTF-16 units, so a character outside
// the basic plane counts as two. The refusal text in _assertSelectionsValid spells out 80 and 600
// and has to change with them.
constexpr qsizetype generationTitleLimit = 80;
constexpr qsizetype generationSummaryLimit = 600;

// Shared by two refusals in apply: a fresh plan that is blocked as a whole, and a single slot
// whose status moved.
QString generationSlotsChangedMessage() { return QStringLiteral("章节槽位已变化，请重新打开生成流程"); }

// Throws a StateError, which generationFailureOf turns into the exception apply promises, with the
// same text. A direct caller of _assertSelectionsValid gets the StateError itself.
[[noreturn]] void generationRefuse(const QString &message) { throw StateError(message); }

// Should a number occur twice in the list, the later slot replaces the earlier one.
QHash<qint64, RhythmChapterSlot> generationSlotsByNumber(const QList<RhythmChapterSlot> &list) {
    QHash<qint64, RhythmChapterSlot> byNumber;
    for (const RhythmChapterSlot &slot : list) byNumber.insert(slot.number, slot);
    return byNumber;
}

// Searches by chapter id and not by slot number, so a different chapter that has moved into the
// same slot is not taken for the reviewed one.
std::optional<RhythmChapterSnapshot> generationReviewedSnapshot(const RhythmChapterSlotPlan &plan, const QString &chapterId) {
    for (const RhythmChapterSlot &slot : plan.chapterSlots) {
        if (slot.chapter && slot.chapter->id == chapterId) return slot.chapter;
    }
    return std::nullopt;
}

// The summary is tested on the fresh chapter alone: it must still be blank, or text written since
// the review would be overwritten.
bool generationSameReviewedChapter(const RhythmChapterSnapshot &fresh, const RhythmChapterSnapshot &reviewed) {
    return fresh.sortOrder == reviewed.sortOrder && fresh.title == reviewed.title &&
           fresh.revision == reviewed.revision && fresh.contentHash == reviewed.contentHash &&
           fresh.updatedAt == reviewed.updatedAt && TextRules::isBlank(fresh.summary);
}

// What the author sees: our own refusals as they are, a state error's message, anything
// else as a failed write.
RhythmChapterGenerationException generationFailureOf(std::exception_ptr error) {
    // An exception_ptr does not reveal its type, so it is rethrown here to be sorted by the
    // handlers. The last handler is empty on purpose: control falls through to the general write
    // failure below.
    try {
        std::rethrow_exception(error);
    } catch (const RhythmChapterGenerationException &refusal) {
        return refusal;
    } catch (const StateError &state) {
        return RhythmChapterGenerationException(state.message());
    } catch (...) {
    }
    return RhythmChapterGenerationException(QStringLiteral("章节写入失败：") + describeException(error));
}

} // namespace

RhythmChapterGenerationService::RhythmChapterGenerationService(std::shared_ptr<StoryRepository> repository)
    : _repository(std::move(repository)) {}

RhythmChapterSnapshot RhythmChapterGenerationService::_toSnapshot(const StoryChapter &chapter) {
    RhythmChapterSnapshot snapshot;
    snapshot.id = chapter.id;
    // Sort orders count from 0 and chapter numbers from 1: sortOrder 6 is chapter 7.
    snapshot.number = chapter.sortOrder + 1;
    snapshot.sortOrder = chapter.sortOrder;
    snapshot.title = chapter.title;
    snapshot.summary = chapter.summary;
    snapshot.revision = chapter.revision;
    // An absent hash becomes an empty string, so two snapshots without one compare as equal.
    snapshot.contentHash = chapter.contentHash.value_or(QString());
    snapshot.updatedAt = chapter.updatedAt;
    snapshot.kind = chapter.kind;
    return snapshot;
}

// Looks at the parent's direct children only. For beats over chapters 1–3, 4–6 and 7–9, with the
// middle one passed in, the result is 1–3 and 7–9.
QList<RhythmChapterRange> RhythmChapterGenerationService::_siblingRanges(const RhythmTreeOutlineNode &beat,
                                                                          const RhythmTreeOutlineNode &parent) {
    QList<RhythmChapterRange> ranges;
    for (const RhythmTreeOutlineNode &child : parent.children) {
        if (child.level != RhythmTreeOutlineLevel::beat || child.id() == beat.id()) continue;
        ranges << RhythmChapterRange{child.startChapter, child.endChapter};
    }
    return ranges;
}

void RhythmChapterGenerationService::_assertSelectionsValid(const RhythmChapterSlotPlan &reviewedPlan,
                                                            const QList<RhythmChapterGenerationSelection> &selections) {
    const QHash<qint64, RhythmChapterSlot> generatable = generationSlotsByNumber(reviewedPlan.generatableSlots());
    QSet<qint64> taken;
    QList<qint64> missingNumbers;
    for (const RhythmChapterGenerationSelection &selection : selections) {
        // A selection must name a slot that was generatable in the review, with the same status, a
        // candidate for that very number, and no earlier selection of it. The last condition keeps
        // one chapter from being written twice.
        const auto slot = generatable.constFind(selection.slot.number);
        if (slot == generatable.constEnd() || slot->status != selection.slot.status ||
            selection.candidate.number != slot->number || taken.contains(slot->number)) {
            generationRefuse(QStringLiteral("章节选择已变化，请重新生成"));
        }
        taken.insert(slot->number);
        const RhythmChapterGenerationCandidate &candidate = selection.candidate;
        if (TextRules::isBlank(candidate.title) || TextRules::isBlank(candidate.summary)) {
            generationRefuse(QStringLiteral("章节标题和概要不能为空"));
        }
        if (candidate.title.size() > generationTitleLimit || candidate.summary.size() > generationSummaryLimit) {
            generationRefuse(QStringLiteral("章节标题最多 80 字，概要最多 600 字"));
        }
        // An existing chapter may get a summary but no new title; outer spaces are ignored in the
        // comparison. A slot without a chapter gives an empty title here, which the candidate's
        // non-blank title cannot match, so it is refused as well.
        if (slot->status == RhythmChapterSlotStatus::existingEmptySummary) {
            const QString existing = slot->chapter ? TextRules::trim(slot->chapter->title) : QString();
            if (TextRules::trim(candidate.title) != existing) generationRefuse(QStringLiteral("已有章节不能改写标题"));
        } else if (slot->status == RhythmChapterSlotStatus::missing) {
            missingNumbers << slot->number;
        }
    }
    // New chapters are appended one after another, so their numbers must form an unbroken run: 7
    // and 8 pass, while 7 and 9 are refused because the second would become chapter 8. Duplicates
    // were ruled out above, and chapters that are only filled do not count.
    std::sort(missingNumbers.begin(), missingNumbers.end());
    for (qsizetype i = 1; i < missingNumbers.size(); ++i) {
        if (missingNumbers.at(i) != missingNumbers.at(i - 1) + 1) generationRefuse(QStringLiteral("缺失章节需要按顺序生成"));
    }
}

QCoro::Task<RhythmChapterGenerationResult>
RhythmChapterGenerationService::apply(RhythmTreeOutlineNode beat, RhythmChapterSlotPlan reviewedPlan,
                                      RhythmTreeOutlineNode parent, QList<RhythmChapterGenerationSelection> selections,
                                      StoryBlock beatBlock, QString workId) {
    // These references reach through _repository, so the service has to stay alive until the
    // returned task has finished.
    StoryRepository &repository = *_repository;
    AppDatabase &database = repository.database();
    // The new chapters' ids are chosen here, so the body files of a rolled-back write can be
    // found and removed.
    QList<RhythmChapterGenerationSelection> toCreate;
    QList<RhythmChapterGenerationSelection> toFill;
    QStringList newIds;
    QStringList attemptedIds;
    // Carries the exception out of the handler, because co_await is not allowed inside a catch
    // block and the cleanup has to await.
    std::exception_ptr failure;
    RhythmChapterGenerationResult result;
    try {
        // The message states the limit in figures, so it must change together with
        // rhythmChapterGenerationMaxCount.
        if (selections.isEmpty() || selections.size() > rhythmChapterGenerationMaxCount) {
            throw RhythmChapterGenerationException(QStringLiteral("每次只能写入 1 到 5 章"));
        }
        _assertSelectionsValid(reviewedPlan, selections);
        for (const RhythmChapterGenerationSelection &selection : selections) {
            if (selection.slot.status == RhythmChapterSlotStatus::missing) {
                toCreate << selection;
                newIds << StoryRepository::newId();
            } else {
                toFill << selection;
            }
        }
        // Creation follows chapter order whatever order the selections came in. After six
        // chapters, creating 8 before 7 would put it in place 7 and fail the number check below.
        std::stable_sort(toCreate.begin(), toCreate.end(), [](const auto &a, const auto &b) {
            return a.slot.number < b.slot.number;
        });

        // A coroutine lambda reads its captures through the lambda object, so it is held in a
        // named local that lives in apply's frame until the transaction has been awaited.
        const StoryTransactionBody<RhythmChapterGenerationResult> body =
            [&](DatabaseTransaction &tx) -> QCoro::Task<RhythmChapterGenerationResult> {
            // A deleted beat comes back as no block and is refused like an edited one.
            const std::optional<StoryBlock> block = co_await repository.getBlock(tx, beatBlock.id);
            if (!block || block->revision != beatBlock.revision || block->updatedAt != beatBlock.updatedAt ||
                block->payloadJson != beatBlock.payloadJson || block->title != beatBlock.title ||
                block->summary != beatBlock.summary) {
                generationRefuse(QStringLiteral("小节奏在审阅期间已变化，请重新生成"));
            }

            // Read through the transaction that later writes, so the checks judge the same state
            // the writes will meet.
            const QList<StoryChapter> rows = co_await database.storyChapters().listByWork(tx, workId);
            QList<RhythmChapterSnapshot> snapshots;
            for (const StoryChapter &row : rows) snapshots << _toSnapshot(row);
            const RhythmChapterSlotPlan fresh =
                buildRhythmChapterSlotPlan(snapshots, beat.startChapter, beat.endChapter,
                                           RhythmChapterRange{parent.startChapter, parent.endChapter},
                                           _siblingRanges(beat, parent));
            if (fresh.block != RhythmChapterSlotBlock::none) generationRefuse(generationSlotsChangedMessage());

            const QHash<qint64, RhythmChapterSlot> freshSlots = generationSlotsByNumber(fresh.chapterSlots);
            // This loop finishes for the whole selection before the first write. A slot that was
            // missing in the review and has since gained a chapter fails here on its status.
            for (const RhythmChapterGenerationSelection &selection : selections) {
                const auto slot = freshSlots.constFind(selection.slot.number);
                if (slot == freshSlots.constEnd() || slot->status == RhythmChapterSlotStatus::existingWithSummary ||
                    slot->status != selection.slot.status) {
                    generationRefuse(generationSlotsChangedMessage());
                }
                // A missing slot has no chapter to compare, so the status check is enough for it.
                if (slot->status != RhythmChapterSlotStatus::existingEmptySummary || !slot->chapter) continue;
                const std::optional<RhythmChapterSnapshot> reviewed = generationReviewedSnapshot(reviewedPlan, slot->chapter->id);
                if (!reviewed) generationRefuse(QStringLiteral("章节已变化，请重新生成"));
                // Catches a chapter that kept its id but moved: if chapter 5 was deleted and the
                // reviewed chapter 6 took its place, its sortOrder is now 4 and not 5.
                if (!generationSameReviewedChapter(*slot->chapter, *reviewed)) {
                    generationRefuse(QStringLiteral("章节在审阅期间已变化，请重新生成"));
                }
            }

            const QString aiSource = QStringLiteral("ai");
            QStringList written;
            RhythmChapterGenerationResult counts;
            for (const RhythmChapterGenerationSelection &selection : toFill) {
                const RhythmChapterSnapshot chapter = *freshSlots.value(selection.slot.number).chapter;
                // Passes the stored title back instead of the candidate's, which may differ in
                // outer spaces, so filling a summary leaves the title untouched.
                co_await repository.updateChapterOutline(tx, chapter.id, selection.candidate.summary, chapter.title,
                                                         aiSource);
                written << chapter.id;
                ++counts.filledCount;
            }
            for (qsizetype i = 0; i < toCreate.size(); ++i) {
                const RhythmChapterGenerationSelection &selection = toCreate.at(i);
                const QString chapterId = newIds.at(i);
                const StoryChapterDraft draft{selection.candidate.title, PlumetChapterKind::chapter};
                // Noted before the call, so that a body file left by an addChapter that fails
                // midway is still cleaned up.
                attemptedIds << chapterId;
                const StoryChapter created = co_await repository.addChapter(tx, draft, workId, chapterId);
                // The position is known only after the insert. Slot 7 needs sortOrder 6; any other
                // value throws, which also rolls back the summaries filled and chapters created
                // before it.
                if (created.sortOrder + 1 != selection.slot.number) {
                    generationRefuse(QStringLiteral("章节编号已变化，请重新打开生成流程"));
                }
                // The draft carries just a title and a kind, so the summary and its "ai" source
                // need this second write.
                co_await repository.updateChapterOutline(tx, chapterId, selection.candidate.summary,
                                                         selection.candidate.title, aiSource);
                written << chapterId;
                ++counts.createdCount;
            }
            // Reads each written chapter back before the commit; a row that is not there throws
            // and undoes the whole batch.
            for (const QString &chapterId : written) {
                const SqlValue key(chapterId);
                const std::optional<StoryChapter> stored = co_await database.storyChapters().findByKey(tx, key);
                if (!stored) throw AppException(QStringLiteral("chapter_missing"), QStringLiteral("章节不存在：") + chapterId);
            }
            co_return counts;
        };
        result = co_await database.transaction(body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return result;

    // Nothing refers to these bodies once the transaction rolled back.
    for (const QString &chapterId : attemptedIds) {
        // Each deletion has its own try, so one that fails is logged and the rest still run, and
        // the author hears of the original failure instead of the cleanup's. After a refusal that
        // came before any creation the list is empty and nothing is deleted.
        try {
            co_await repository.documentStore().deleteChapterFile(chapterId, workId, ChapterContentFormat::markdown);
        } catch (...) {
            AppDiagnostics::logError(std::current_exception(), std::nullopt, QStringLiteral("rhythm_chapter_generation"));
        }
    }
    throw generationFailureOf(failure);
}

} // namespace inkvale
