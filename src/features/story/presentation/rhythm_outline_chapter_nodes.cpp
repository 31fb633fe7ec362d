/*
 * Links body chapters to the beats of a rhythm outline and turns them into outline nodes. The
 * ownership pass runs first and stores positions in the chapter list, not copies. The node
 * builders then look those positions up, so they need the same list in the same order. Chapters
 * that no beat covers are kept apart and can be wrapped in a group node under the book.
 */
#include "features/story/presentation/rhythm_outline_chapter_nodes.h"

#include "features/story/presentation/rhythm_workspace_texts.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"

#include <algorithm>
#include <climits>

namespace inkvale {

namespace {

// Walks depth first, parent before children, so beats come out in outline order. The pointers
// refer into the tree passed in and last only while it stays unchanged.
void collectBeats(const RhythmTreeOutlineNode &node, QList<const RhythmTreeOutlineNode *> &beats) {
    if (node.level == RhythmTreeOutlineLevel::beat) beats << &node;
    for (const RhythmTreeOutlineNode &child : node.children) collectBeats(child, beats);
}

} // namespace

RhythmChapterOwners RhythmChapterOwners::compute(const RhythmTreeOutlineNode &book,
                                                 const QList<StoryChapter> &bodyChapters) {
    RhythmChapterOwners owners;
    QList<const RhythmTreeOutlineNode *> beats;
    collectBeats(book, beats);
    for (int i = 0; i < bodyChapters.size(); ++i) {
        // Beat ranges count from 1 while sortOrder counts from 0: sortOrder 4 is tested as chapter
        // 5.
        const qint64 number = bodyChapters[i].sortOrder + 1;
        const RhythmTreeOutlineNode *owner = nullptr;
        for (const RhythmTreeOutlineNode *beat : std::as_const(beats)) {
            // Both ends are inclusive and the first match wins, so each chapter gets at most one
            // owner. With beats 1–5 and 5–8, chapter 5 goes to the first.
            if (beat->startChapter <= number && number <= beat->endChapter) {
                owner = beat;
                break;
            }
        }
        if (owner) owners.byBeat[owner->id()] << i;
        else owners.unassigned << i;
    }
    // Only the unassigned list is sorted; a beat's chapters keep the order of the input list.
    // Equal sortOrder values also keep that order.
    std::stable_sort(owners.unassigned.begin(), owners.unassigned.end(), [&bodyChapters](int a, int b) {
        return bodyChapters[a].sortOrder < bodyChapters[b].sortOrder;
    });
    return owners;
}

RhythmTreeOutlineNode rhythmChapterOutlineNode(const StoryChapter &chapter, const RhythmTreeOutlineNode &parent,
                                               const ChapterNumbering &numbering) {
    const qint64 storage = chapter.sortOrder + 1;
    // The clamp keeps the narrowing from 64 bits to int in range.
    const int display = numbering.displayNumberOfStorage(int(std::clamp<qint64>(storage, 0, INT_MAX)));
    // A display number of zero or less falls back to the storage number, so the title and
    // chapterNumber still have a value.
    const qint64 shown = display > 0 ? display : storage;
    RhythmTreeOutlineNode node;
    node.node = parent.node;
    node.level = RhythmTreeOutlineLevel::chapter;
    node.syntheticId = chapter.id;
    node.chapterId = chapter.id;
    node.parentId = parent.id();
    node.title = TextRules::isBlank(chapter.title)
                     ? appText(MessageKeys::desktopChapterTreeChapterNumber, {{QStringLiteral("number"), QString::number(shown)}})
                     : chapter.title;
    node.summary = chapter.summary;
    // The range keeps the storage number, the one beats are matched on, even when the reader sees
    // another. With sortOrder 6 and display number 5, the range is 7–7 but chapterNumber is 5.
    node.startChapter = storage;
    node.endChapter = storage;
    node.plannedWordCount = 0;
    node.order = chapter.sortOrder;
    node.chapterNumber = int(std::clamp<qint64>(shown, 0, INT_MAX));
    node.summarySource = chapter.summarySource;
    return node;
}

QList<RhythmTreeOutlineNode> rhythmChaptersOfBeat(const RhythmChapterOwners &owners, const RhythmTreeOutlineNode &beat,
                                                  const QList<StoryChapter> &bodyChapters,
                                                  const ChapterNumbering &numbering) {
    QList<RhythmTreeOutlineNode> nodes;
    const auto found = owners.byBeat.constFind(beat.id());
    // A beat that owns no chapters has no entry in the map and yields an empty list.
    if (found == owners.byBeat.constEnd()) return nodes;
    nodes.reserve(found->size());
    for (int index : *found) nodes << rhythmChapterOutlineNode(bodyChapters[index], beat, numbering);
    return nodes;
}

QList<RhythmTreeOutlineNode> rhythmUnassignedChapterNodes(const RhythmChapterOwners &owners,
                                                          const RhythmTreeOutlineNode &book,
                                                          const QList<StoryChapter> &bodyChapters,
                                                          const ChapterNumbering &numbering, int limit) {
    QList<RhythmTreeOutlineNode> nodes;
    // The list is already sorted, so the limit keeps the chapters with the lowest sortOrder.
    const qsizetype count = std::min<qsizetype>(owners.unassigned.size(), limit);
    nodes.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        // The book acts as parent here, so these nodes carry its id in parentId even when they are
        // later placed under the group.
        nodes << rhythmChapterOutlineNode(bodyChapters[owners.unassigned[i]], book, numbering);
    }
    return nodes;
}

RhythmTreeOutlineNode rhythmUnassignedGroupNode(const RhythmTreeOutlineNode &book, const QString &title,
                                                QList<RhythmTreeOutlineNode> chapterNodes) {
    RhythmTreeOutlineNode group;
    group.node = book.node;
    group.level = RhythmTreeOutlineLevel::stage;
    group.syntheticId = RhythmOutlineChapters::unassignedGroupId;
    group.title = title;
    // Chapter numbers start at 1 for a sortOrder of 0, so a 0–0 range covers none of them.
    group.startChapter = 0;
    group.endChapter = 0;
    group.plannedWordCount = 0;
    group.order = 9999;
    group.parentId = book.id();
    group.children = std::move(chapterNodes);
    return group;
}

} // namespace inkvale
