#pragma once

#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "features/ai/domain/assembled_context.h"
#include "features/ai/domain/context_block.h"
#include "features/ai/domain/continue_prompt_config.h"
#include "features/story/domain/story_character_profile.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class StoryRepository;
class WorldEntryCategory;

// Turns the story around one chapter into the context blocks of one AI request: it gathers
// every enabled source in a fixed order, leaves out placeholders in analysis mode, orders the
// blocks by priority and trims them to the token budget. One per request; no state between
// calls and no cache, so every call re-reads what it uses (within a call, the work's chapter
// list is read once and shared by the sources).
//
// Most sources absorb their own failures and answer an empty block. The relevant-character
// filter, the outline targets, the characters, the relationships and the world flags do not:
// their failure fails the whole call.
class ContextAssembler {
public:
    explicit ContextAssembler(std::shared_ptr<StoryRepository> repository) : _repository(std::move(repository)) {}

    QCoro::Task<AssembledContext> assembleWithReport(QString workId, QString chapterId, ContinuePromptConfig config,
                                                     bool analysisMode = false);
    // The chapter's first 12 linked minor beats that have a block, for analysis output to
    // refer to by id.
    QCoro::Task<ContextBlock> existingOutlineTargets(QString chapterId);

    // ---- Shared operations of the sources
    // A source that found nothing or failed: key and label both the key, priority 50.
    static ContextBlock _empty(const QString &key);
    // The same under the source's own label.
    static ContextBlock _failed(const QString &key, const QString &label);
    // A JSON object, or an empty one for anything else (text that does not decode or nests
    // too deep included).
    static Json _decodePayloadMap(const QString &text);
    // An optional block whose trimmed content is empty, or short and saying there is nothing.
    static bool _isPlaceholder(const ContextBlock &block);
    // Blocks in priority order; optional ones go, lowest priority first (earlier gathered
    // first among equals), until the blocks' own estimates fit. Required blocks always stay.
    static ContextBudgetCut _applyBudget(QList<ContextBlock> blocks, qint64 budget);
    static bool _isWritingNorm(const StoryBlock &block);
    static WorldEntryCategory _worldCategoryOf(const Json &payload);

    // ---- Character sources' pure parts
    static int _markedRank(const StoryCharacterProfile &profile, const QStringList &markerNames);
    static QStringList _unregisteredMarkedNames(const QList<StoryCharacterProfile> &profiles,
                                                const QStringList &markerNames);
    static QString _unregisteredNote(const QStringList &names);
    static ContextBlock _power(const QList<StoryCharacterProfile> &profiles, const ContextBlockConfig &setting);

private:
    struct NeighborEntry {
        QString heading;
        QString label;
        QString summary;
    };
    // The work's chapter list for one call: read on first use, kept once read. A failed read
    // keeps nothing, so the next source tries again and fails on its own.
    struct ChapterListOnce {
        QString workId;
        std::optional<QList<StoryChapter>> chapters;
    };
    using SharedChapters = std::shared_ptr<ChapterListOnce>;
    QCoro::Task<QList<StoryChapter>> _chapterList(SharedChapters shared);

    // Work, chapters, outline and norms.
    QCoro::Task<ContextBlock> _workInfo(QString workId);
    QCoro::Task<ContextBlock> _currentChapter(QString chapterId);
    QCoro::Task<ContextBlock> _currentChapterFulltext(QString chapterId, ContextBlockConfig setting);
    QCoro::Task<ContextBlock> _chapterSummaries(SharedChapters chapters, QString chapterId, ContextBlockConfig setting);
    QCoro::Task<ContextBlock> _chapterFulltext(SharedChapters chapters, QString chapterId, ContextBlockConfig setting);
    QCoro::Task<ContextBlock> _prevChapterTail(SharedChapters chapters, QString chapterId);
    QCoro::Task<ContextBlock> _nextChapterSummary(SharedChapters chapters, QString chapterId);
    QCoro::Task<ContextBlock> _chapterPrompt(QString chapterId, ContextBlockConfig setting);
    QCoro::Task<ContextBlock> _rhythm(SharedChapters chapters, QString chapterId, Json projection,
                                      ContextBlockConfig setting, bool neighborsOn);
    QCoro::Task<QList<NeighborEntry>> _neighborRhythmEntries(SharedChapters chapters, QString chapterId,
                                                             QStringList ownNodeIds);
    QCoro::Task<ContextBlock> _unresolvedForeshadowing(QString workId);
    QCoro::Task<ContextBlock> _writingNorms(QString workId, ContextBlockConfig setting);
    // The earlier chapters in list order, the nearest `count`, ascending; none when the
    // chapter is not in the list.
    QCoro::Task<QList<StoryChapter>> _earlierChapters(SharedChapters chapters, QString chapterId, qint64 count);

    // Characters, relationships, world, factions.
    QCoro::Task<ContextBlock> _characters(QString workId, QList<StoryCharacterProfile> profiles,
                                          ContextBlockConfig setting, QStringList markerNames);
    QCoro::Task<ContextBlock> _bondForChapter(SharedChapters chapters, QString chapterId, ContextBlockConfig setting);
    QCoro::Task<ContextBlock> _worldRule(QString workId, QString chapterId, std::optional<QString> plainText,
                                         QString hint, ContextBlockConfig setting, bool analysisMode,
                                         QStringList markerTags);
    QCoro::Task<Json> _worldCategoryFlags(QString workId);
    QCoro::Task<ContextBlock> _faction(QString workId, QList<StoryCharacterProfile> profiles,
                                       ContextBlockConfig setting);
    // The work's blocks of these kinds, in storage order.
    QCoro::Task<QList<StoryBlock>> _blocksOfKinds(QString workId, QStringList kinds);

    std::shared_ptr<StoryRepository> _repository;
};

} // namespace inkvale
