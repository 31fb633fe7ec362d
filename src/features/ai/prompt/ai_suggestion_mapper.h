#pragma once

#include "features/ai/domain/ai_function_type.h"
#include "features/ai/prompt/evidence_text_index.h"
#include "features/story/domain/chapter_fact_snapshot.h"
#include "features/story/domain/story_evidence_ref.h"
#include "shared/data/json_support.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class DatabaseExecutor;
class StoryRepository;
struct StoryBlock;
struct StoryGraphBundle;
struct StorySuggestionDraft;

// What one mapping produced: the ids of the suggestions created (or reused), or the reason
// nothing was. An error always comes with an empty list.
struct SuggestionResult {
    QStringList suggestionIds;
    std::optional<QString> errorMessage;
    // A blank chapter summary was filled and recorded as a "chapter_summary" item of the run.
    bool chapterSummaryRecorded = false;

    bool operator==(const SuggestionResult &) const = default;
};

// Turns what the AI gateway returned into proposed story suggestions for the author to
// review. A writing result becomes one chapter patch, a chapter analysis one suggestion per
// usable candidate (each tied to a quote placed in the chapter text), anything else one
// plain analysis note. Each owner (the AI panel's session, the whole-book runner) builds its
// own mapper; it must outlive the calls it starts.
class AiSuggestionMapper {
public:
    using EvidenceIndexes = QHash<QString, std::shared_ptr<const EvidenceTextIndex>>;

    // Outputs above this many UTF-8 bytes are refused before they are parsed.
    static constexpr qsizetype maxAnalysisOutputBytes = 1024 * 1024;
    // At most this many chapter versions keep an index.
    static constexpr qsizetype maxCachedIndexes = 5;

    explicit AiSuggestionMapper(std::shared_ptr<StoryRepository> repository, EvidenceIndexes evidenceIndexes = {});

    // Never fails: a failure inside becomes a result with an empty list and its text. With a
    // run id, a chapter summary the analysis fills is recorded as an item of that run in the
    // same transaction, so a crash can never leave the change without what undoes it.
    QCoro::Task<SuggestionResult> createProposedSuggestions(QString workId, QString chapterId,
                                                            AiFunctionType functionType, QString outputText,
                                                            QString promptText,
                                                            std::optional<QString> runId = std::nullopt);

    const EvidenceIndexes &evidenceIndexes() const { return _evidenceIndexes; }

    // The minor rhythm beat a chapter belongs to.
    struct RhythmBeatAnchor {
        QString rhythmNodeId;
        QString rhythmGraphId;
        QString rhythmNodeTitle;
        QString rhythmChapterRange;
        QString rhythmSummary;
    };

    // "lead" for "lead" and "major", "secondary_lead" as itself, else "supporting".
    static QString _normalizeCharacterRoleTier(const QString &value);
    // A non-blank string as a one-element list of itself trimmed, else nothing.
    static QStringList _singleLabel(const Json *value);
    static QStringList _characterTagCandidates(const Json &element);
    // Any value's text form decoded as an object; anything else an empty object.
    static Json _decodePayloadObject(const QString &text);

private:
    // The work's character blocks with their trimmed aliases.
    struct RunCharacters;

    // One chapter-analysis run: what every section reads and where it writes.
    struct Run {
        QString workId;
        QString chapterId;
        QString promptText;
        std::optional<QString> runId;
        bool summaryRecorded = false;
        QString sourceHash;
        QString chapterText;
        Json analysis;
        std::optional<RhythmBeatAnchor> anchor;
        DatabaseExecutor *executor = nullptr;
        QStringList ids;
        // The work's character blocks with their trimmed aliases, read once: a run writes
        // suggestions only, so every candidate would read the same list again.
        std::shared_ptr<const RunCharacters> characters;
    };

    QCoro::Task<SuggestionResult> _createWritingSuggestion(QString workId, QString chapterId,
                                                           AiFunctionType functionType, QString outputText,
                                                           QString promptText);
    QCoro::Task<SuggestionResult> _createGenericAnalysisSuggestion(QString workId, QString chapterId,
                                                                   AiFunctionType functionType, QString outputText,
                                                                   QString promptText);
    QCoro::Task<SuggestionResult> _createChapterAnalysisSuggestions(QString workId, QString chapterId,
                                                                    QString outputText, QString promptText,
                                                                    std::optional<QString> runId);
    QCoro::Task<SuggestionResult> _createChapterAnalysisSuggestionsLocked(QString workId, QString chapterId,
                                                                          QString outputText, QString promptText,
                                                                          std::optional<QString> runId);
    QCoro::Task<std::optional<RhythmBeatAnchor>> _resolveRhythmBeatAnchor(QString chapterId);
    bool _hasChapterAnalysisCandidates(const QString &chapterId, const Json &analysis, const QString &sourceHash,
                                       const QString &chapterText);
    std::optional<StoryEvidenceRef> _findChapterEvidence(const QString &chapterId, const QString &quote,
                                                         const QString &sourceHash, const QString &chapterText);
    std::shared_ptr<const EvidenceTextIndex> _evidenceIndex(const QString &sourceHash, const QString &chapterText);
    ChapterFactSnapshot _collectChapterFacts(const Json &analysis, const QString &chapterId,
                                             const QString &sourceHash, const QString &chapterText);

    // The evidence of a candidate's text "evidence", trimmed, as its payload object.
    std::optional<Json> _evidence(Run &run, const Json &element);
    StorySuggestionDraft _draft(const Run &run, const QString &kind, const QString &targetType,
                                std::optional<QString> targetId, const QString &subType,
                                std::optional<bool> merge = std::nullopt) const;
    QCoro::Task<> _create(Run &run, StorySuggestionDraft draft);
    QCoro::Task<> _loadCharacters(Run &run);
    // The loaded character blocks whose trimmed title is `name`.
    static QList<StoryBlock> _charactersTitled(const Run &run, const QString &name);

    // The sections, in the order a run takes them.
    QCoro::Task<> _chapterSection(Run &run);
    // Within a run, a "chapter_card" item when the chapter's card changed since `before`.
    QCoro::Task<> _recordCardChange(Run &run, std::optional<Json> before);
    QCoro::Task<> _characterSection(Run &run);
    QCoro::Task<> _eventSection(Run &run);
    QCoro::Task<> _bondEventSection(Run &run);
    QCoro::Task<> _worldElementSection(Run &run);
    QCoro::Task<> _factionSection(Run &run);
    QCoro::Task<> _powerStageSection(Run &run);
    QCoro::Task<> _worldConflictSection(Run &run);
    QCoro::Task<> _foreshadowingSection(Run &run);
    QCoro::Task<> _resolvedForeshadowingSection(Run &run);
    QCoro::Task<> _rhythmAssessmentSection(Run &run);
    QCoro::Task<> _outlineCreateSection(Run &run);
    QCoro::Task<> _outlineUpdateSection(Run &run);
    QCoro::Task<> _reviewNoteSections(Run &run);

    QCoro::Task<QSet<QString>> _existingWorldEntryLabels(DatabaseExecutor &executor, QString category,
                                                         QString workId);

    std::shared_ptr<StoryRepository> _repository;
    EvidenceIndexes _evidenceIndexes;
};

} // namespace inkvale
