/*
 * Turns the cards of analysed chapters into suggestions for the story outline. Usable chapters are
 * sorted by number, split into runs without gaps and cut into arcs by the segmentation policy. A
 * work without a rhythm tree gets one bootstrap suggestion that holds all arcs grouped into
 * stages; a work with a tree gets one suggestion per closed arc that is not yet a beat there. An
 * arc without reasons is treated as still open throughout. A refusal creates no suggestion and
 * explains itself in the notes.
 */
#include "features/ai/data/arc_segmentation_proposal_service.h"

#include "data/database/story_blocks_table.h"
#include "data/database/story_chapter_cards_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_suggestions_table.h"
#include "features/ai/data/chapter_arc_signal_reader.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_suggestion_draft.h"
#include "shared/domain/text_rules.h"

#include <algorithm>

namespace inkvale {

namespace {

// The lowest score that can close a stage; 0.7 itself is enough.
constexpr double arcStageCloseScore = 0.7;

Json arcTexts(const QStringList &texts) {
    Json list = Json::array();
    for (const QString &text : texts) list.push_back(json::string(text));
    return list;
}

// Only JSON integers count: 3 is read, while 3.0 and "3" give nothing. An unsigned value too large
// for qint64 is clamped to its maximum.
std::optional<qint64> arcInteger(const Json &payload, const char *key) {
    const auto found = payload.find(key);
    if (found == payload.end() || !found->is_number_integer()) return std::nullopt;
    return found->is_number_unsigned() ? qint64(std::min<quint64>(found->get<quint64>(), INT64_MAX))
                                       : found->get<qint64>();
}

// Title and range of a beat, as one key.
QString arcKey(const QString &title, qint64 start, qint64 end) {
    // Existing beats and new arcs are compared by this text alone, for example "第3-5章|3|5", so
    // both sides must build it here from the same parts.
    return title + QLatin1Char('|') + QString::number(start) + QLatin1Char('|') + QString::number(end);
}

// Text that does not parse, or whose JSON is no object, becomes an empty object, so that later
// lookups find no key instead of failing.
Json arcDecode(const QString &text) {
    const std::optional<Json> decoded = json::tryParse(text);
    return decoded && decoded->is_object() ? *decoded : Json::object();
}

// The keys an arc has in both payload forms, in their order.
Json arcMembers(const SegmentedArc &arc) {
    // The arc must hold at least one chapter, as the first and last are read below without a
    // check.
    QStringList chapterIds;
    for (const ChapterArcSignal &signal : arc.chapters) chapterIds << signal.chapterId;
    Json payload = Json::object();
    payload["title"] = json::string(ArcSegmentationProposalService::_titleFor(arc));
    payload["summary"] = json::string(ArcSegmentationProposalService::_summaryFor(arc));
    // Both ends of the range come from endChapter, taken from the first and the last signal; an
    // arc of one chapter has the same number twice.
    payload["startChapter"] = arc.chapters.first().endChapter;
    payload["endChapter"] = arc.chapters.last().endChapter;
    payload["chapterIds"] = arcTexts(chapterIds);
    payload["boundaryScore"] = double(arc.score);
    payload["reasons"] = arcTexts(arc.reasons);
    return payload;
}

StorySuggestionDraft arcDraft(const QString &workId, const QString &prompt, const char *subType, Json payload) {
    StorySuggestionDraft draft;
    draft.workId = workId;
    draft.kind = ArcSegmentationProposalService::kind;
    draft.targetType = QStringLiteral("graph");
    // The target is the id of the work, even though the type is "graph"; the id of a tree is not
    // part of the draft.
    draft.targetId = workId;
    draft.prompt = Json::object();
    draft.prompt["prompt"] = json::string(prompt);
    draft.prompt["subType"] = subType;
    draft.payload = std::move(payload);
    return draft;
}

// The members of the arc lie directly beside the mode here, while a bootstrap draft nests them as
// beats inside its stages.
StorySuggestionDraft segmentDraft(const QString &workId, const QString &prompt, const SegmentedArc &arc) {
    Json payload = Json::object();
    payload["mode"] = "arc_segment_create";
    const Json members = arcMembers(arc);
    for (auto member = members.begin(); member != members.end(); ++member) payload[member.key()] = member.value();
    return arcDraft(workId, prompt, "arc_segmentation", std::move(payload));
}

// Stages close after an arc with a strong closing signal once they hold two arcs.
QList<QList<SegmentedArc>> groupIntoStages(const QList<SegmentedArc> &arcs) {
    QList<QList<SegmentedArc>> stages;
    QList<SegmentedArc> current;
    for (const SegmentedArc &arc : arcs) {
        current << arc;
        // With reasons on all arcs and scores 0.9, 0.5, 0.8 and 0.6, the first cannot close a
        // stage alone and the second is too weak. The third closes a stage of three, and the
        // fourth is left for the last stage.
        if (!arc.reasons.isEmpty() && arc.score >= arcStageCloseScore && current.size() >= 2) {
            stages << current;
            current.clear();
        }
    }
    // The arcs left over form a final stage, which may hold a single arc, so no arc is lost.
    if (!current.isEmpty()) stages << current;
    return stages;
}

StorySuggestionDraft bootstrapDraft(const QString &workId, const QString &prompt, const QList<SegmentedArc> &arcs,
                                    const QList<StoryChapter> &chapters) {
    Json stages = Json::array();
    int index = 0;
    for (const QList<SegmentedArc> &stage : groupIntoStages(arcs)) {
        Json beats = Json::array();
        for (const SegmentedArc &arc : stage) {
            Json beat = arcMembers(arc);
            // Open arcs stay in a bootstrap draft and are only marked, since the draft has to
            // cover the whole book.
            beat["open"] = arc.reasons.isEmpty();
            beats.push_back(std::move(beat));
        }
        Json map = Json::object();
        // The index is raised before use, so stage titles count from 1.
        map["title"] = json::string(QStringLiteral("第%1阶段").arg(++index));
        map["summary"] = json::string(QStringLiteral("从") + stage.first().chapters.first().title + QStringLiteral("到") +
                                      stage.last().chapters.last().title);
        map["beats"] = std::move(beats);
        stages.push_back(std::move(map));
    }
    Json hashes = Json::object();
    // Every chapter of the work gets an entry, also one without a stored hash, so the payload
    // records which chapter contents the stages belong to.
    for (const StoryChapter &chapter : chapters) hashes[json::toStd(chapter.id)] = json::string(chapter.contentHash.value_or(QString()));
    Json payload = Json::object();
    payload["mode"] = "rhythm_bootstrap_create";
    payload["title"] = "首次全书大纲";
    payload["summary"] = "根据全书章节剧情信号生成的完整结构建议";
    payload["stages"] = std::move(stages);
    payload["chapterHashes"] = std::move(hashes);
    return arcDraft(workId, prompt, "rhythm_bootstrap", std::move(payload));
}

// Notes gathered so far stay in front and the reason for the refusal comes last. The suggestion
// ids stay empty.
ArcSegmentationProposalResult arcRefusal(QStringList notes, const char *note) {
    ArcSegmentationProposalResult result;
    result.notes = std::move(notes);
    result.notes << QString::fromUtf8(note);
    return result;
}

// Title, first and last chapter of every beat in every rhythm tree of the work. Read failures
// propagate: a tree that cannot be read must not let a duplicate proposal through.
QCoro::Task<QSet<QString>> existingBeatArcs(std::shared_ptr<StoryRepository> repository,
                                                                        QString workId) {
    QSet<QString> arcs;
    const QList<StoryGraph> graphs = co_await repository->listGraphs(workId);
    for (const StoryGraph &graph : graphs) {
        if (graph.kind != QLatin1String("rhythm_tree")) continue;
        const StoryGraphBundle bundle = co_await repository->getGraphBundle(graph.id);
        const QList<StoryBlock> blocks = co_await repository->listGraphBlocks(graph.id);
        QHash<QString, StoryBlock> blocksById;
        for (const StoryBlock &block : blocks) blocksById.insert(block.id, block);
        for (const StoryGraphNode &node : bundle.nodes) {
            // Only minor nodes with a block can be beats, because the title and the chapter range
            // are read from the block.
            if (node.nodeType != QLatin1String("rhythm_minor") || !node.blockId) continue;
            const auto block = blocksById.constFind(*node.blockId);
            if (block == blocksById.constEnd()) continue;
            const Json payload = arcDecode(block->payloadJson);
            const std::optional<qint64> start = arcInteger(payload, "startChapter");
            const std::optional<qint64> end = arcInteger(payload, "endChapter");
            // A beat without whole numbers for both ends is left out and so cannot hold back a
            // proposal. The title is trimmed to match the generated one, which has no outer white
            // space.
            if (start && end) arcs.insert(arcKey(TextRules::trim(block->title), *start, *end));
        }
    }
    co_return arcs;
}

} // namespace

// Chapters 3 to 5 give "第3-5章", and chapter 3 alone gives "第3章". The title is part of the key for
// finding duplicates, so with another format existing beats would no longer be recognised.
QString ArcSegmentationProposalService::_titleFor(const SegmentedArc &arc) {
    const int first = arc.chapters.first().endChapter;
    const int last = arc.chapters.last().endChapter;
    return first == last ? QStringLiteral("第%1章").arg(first) : QStringLiteral("第%1-%2章").arg(first).arg(last);
}

QString ArcSegmentationProposalService::_summaryFor(const SegmentedArc &arc) {
    const QString basis = arc.reasons.isEmpty() ? QStringLiteral("本段收束") : arc.reasons.join(QStringLiteral("、"));
    const QString text = arc.chapters.first().title + QStringLiteral(" → ") + arc.chapters.last().title +
                         QStringLiteral("；封弧依据：") + basis;
    // The limit counts UTF-16 units and does not include the ellipsis, so a shortened summary can
    // be one unit longer than maxSummaryLength.
    if (text.size() <= maxSummaryLength) return text;
    return TextRules::cutUtf16(text, maxSummaryLength) + QStringLiteral("…");
}

QCoro::Task<ArcSegmentationProposalResult> ArcSegmentationProposalService::propose(QStringList chapterIds,
                                                                                   bool raiseCap,
                                                                                   QSet<int> narrativeBoundaries,
                                                                                   QString prompt, QString workId) {
    if (chapterIds.isEmpty()) co_return ArcSegmentationProposalResult();
    // The local copy keeps the repository alive through all the awaits below, whatever happens to
    // the service.
    const std::shared_ptr<StoryRepository> repository = _repository;
    const QList<StoryChapter> chapters = co_await repository->listChapters(workId);
    const QList<StoryChapterCard> cards = co_await repository->listChapterCards(workId);
    QHash<QString, StoryChapter> chaptersById;
    for (const StoryChapter &chapter : chapters) chaptersById.insert(chapter.id, chapter);
    QHash<QString, StoryChapterCard> cardsByChapter;
    for (const StoryChapterCard &card : cards) cardsByChapter.insert(card.chapterId, card);

    QStringList notes;
    QList<ChapterArcSignal> signalList;
    for (const QString &id : chapterIds) {
        const auto chapter = chaptersById.constFind(id);
        // An id that is no chapter of this work is dropped without a note; a chapter without a
        // usable card leaves one.
        if (chapter == chaptersById.constEnd()) continue;
        const auto card = cardsByChapter.constFind(id);
        const std::optional<ChapterArcSignal> signal = chapterArcSignalFromCard(
            *chapter, card == cardsByChapter.constEnd() ? std::nullopt : std::optional<StoryChapterCard>(*card));
        if (!signal) {
            // The sort order counts from 0, while the note shows chapter numbers from 1.
            notes << QStringLiteral("第%1章缺少最新章卡，未参与分段").arg(chapter->sortOrder + 1);
            continue;
        }
        signalList << *signal;
    }
    // Usable signals are counted, not requested ids: five ids with only two usable cards are
    // refused.
    if (signalList.size() < 3) co_return arcRefusal(notes, "可用章卡不足 3 章，未生成分段建议");

    // The ids may come in any order, but the search for gaps below compares neighbours and needs
    // rising numbers.
    std::stable_sort(signalList.begin(), signalList.end(),
                     [](const ChapterArcSignal &a, const ChapterArcSignal &b) { return a.endChapter < b.endChapter; });
    QList<QList<ChapterArcSignal>> runs;
    for (const ChapterArcSignal &signal : signalList) {
        // Chapters 1, 2, 3, 5 and 6 give the runs 1 to 3 and 5 to 6. Each run is segmented by
        // itself, so no arc reaches across a missing chapter.
        if (runs.isEmpty() || runs.last().last().endChapter + 1 != signal.endChapter) runs.append(QList<ChapterArcSignal>());
        runs.last() << signal;
    }
    const std::optional<int> cap = raiseCap ? std::optional<int>(raisedArcCap) : std::nullopt;
    QList<SegmentedArc> arcs;
    for (const QList<ChapterArcSignal> &run : runs) arcs << ArcSegmentationPolicy::segment(run, narrativeBoundaries, cap);

    const std::optional<StoryGraph> tree = co_await repository->findRhythmGraph(workId);
    if (!tree) {
        // A first outline must cover the whole book: with 10 chapters it takes 10 signals in a
        // single run from 1 to 10. One chapter without a usable card is enough to refuse.
        const bool complete = signalList.size() == chapters.size() && runs.size() == 1 &&
                              signalList.first().endChapter == 1 && signalList.last().endChapter == chapters.size();
        if (!complete) co_return arcRefusal(notes, "首次构建需要全部章节的最新分析结果，暂不生成不完整的大纲。");
        const QList<StorySuggestion> suggestions = co_await repository->listStorySuggestions(workId);
        for (const StorySuggestion &suggestion : suggestions) {
            // Only a bootstrap suggestion that is still "proposed" blocks a new one; those with
            // another status do not count.
            if (suggestion.status == QLatin1String("proposed") &&
                json::readString(arcDecode(suggestion.payloadJson), "mode") == QLatin1String("rhythm_bootstrap_create")) {
                co_return arcRefusal(notes, "已有待审核的首次大纲建议，请先处理或重新生成。");
            }
        }
        const StorySuggestionDraft draft = bootstrapDraft(workId, prompt, arcs, chapters);
        const StorySuggestion created = co_await repository->createSuggestion(draft);
        ArcSegmentationProposalResult result;
        result.proposedArcs = arcs.size();
        result.suggestionIds << created.id;
        // The arcs come from one run here, so the last one tells whether the book ends in an open
        // arc. That arc is still part of the draft.
        result.skippedOpenArc = arcs.last().reasons.isEmpty();
        result.notes = notes;
        co_return result;
    }

    const StoryGraphBundle bundle = co_await repository->getGraphBundle(tree->id);
    const auto countType = [&](const char *type) {
        return std::count_if(bundle.nodes.begin(), bundle.nodes.end(),
                             [&](const StoryGraphNode &node) { return node.nodeType == QLatin1String(type); });
    };
    // New beats need a place in the tree, so exactly one book node and at least one major node
    // must exist before anything is proposed.
    if (countType("rhythm_book") != 1 || countType("rhythm_major") < 1) {
        co_return arcRefusal(notes, "已有不完整故事大纲，需先由作者补齐书与大节奏结构，暂不生成无法落位的分段建议。");
    }
    ArcSegmentationProposalResult result;
    result.notes = notes;
    std::optional<QSet<QString>> existing;
    for (const SegmentedArc &arc : arcs) {
        // An open arc may still grow with later chapters, so it is only reported through the flag.
        if (arc.reasons.isEmpty()) {
            result.skippedOpenArc = true;
            continue;
        }
        // The beats are read once, at the first closed arc; if all arcs are open, the trees are
        // not searched. A failed read ends the whole call.
        if (!existing) existing = co_await existingBeatArcs(repository, workId);
        if (existing->contains(arcKey(_titleFor(arc), arc.chapters.first().endChapter, arc.chapters.last().endChapter))) {
            continue;
        }
        const StorySuggestionDraft draft = segmentDraft(workId, prompt, arc);
        const StorySuggestion created = co_await repository->createSuggestion(draft);
        result.suggestionIds << created.id;
    }
    // This counts the suggestions really created, without open arcs and those that already exist
    // as beats.
    result.proposedArcs = result.suggestionIds.size();
    co_return result;
}

} // namespace inkvale
