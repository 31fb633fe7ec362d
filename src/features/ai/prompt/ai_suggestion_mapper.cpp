/*
 * Turns text returned by an AI function into stored story suggestions, and for chapter analyses
 * also into chapter facts and undo items. Writing and generic results become one suggestion each,
 * while a chapter analysis is parsed, checked for usable content and then written inside one
 * database transaction under the chapter's source lock. A shared run object carries the parsed
 * answer, the chapter text with its hash, the executor and the collected ids from section to
 * section, so the executor must be set before a section runs. Quotes are placed in the text
 * through a small cache of indexes keyed by source hash. Exceptions end up as an error text at the
 * single public entry point.
 */
#include "features/ai/prompt/ai_suggestion_mapper.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapter_cards_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_suggestions_table.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "features/ai/domain/whole_book_analysis_records.h"
#include "features/ai/prompt/chapter_analysis_reads.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_suggestion_draft.h"
#include "features/story/domain/story_refusal.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

constexpr QStringView mapperAnalyzerMarker = u"【MVP_ANALYZER:";
// Extends the general marker, so a prompt that holds this one also passes a search for the other.
// It has no closing bracket: contains() matches whatever follows the final character.
constexpr QStringView mapperCurrentAnalyzerMarker = u"【MVP_ANALYZER:chapter_analysis_mvp_1";

SuggestionResult mapperFailure(const QString &message) { return SuggestionResult{{}, message}; }

QString mapperFunctionKind(AiFunctionType type) { return QStringLiteral("ai_") + memberName(type); }

} // namespace

// Indexes handed in here must be keyed by the source hash of the text they were built from,
// because a hit is used without comparing texts. They count toward maxCachedIndexes.
AiSuggestionMapper::AiSuggestionMapper(std::shared_ptr<StoryRepository> repository, EvidenceIndexes evidenceIndexes)
    : _repository(std::move(repository)), _evidenceIndexes(std::move(evidenceIndexes)) {}

// Parameters are taken by value because a coroutine can be suspended after the caller's own
// strings are gone; the copies live in its frame. Only the chapter analysis receives runId, so the
// other kinds leave no run item even when a run id is passed.
QCoro::Task<SuggestionResult> AiSuggestionMapper::createProposedSuggestions(QString workId, QString chapterId,
                                                                            AiFunctionType functionType,
                                                                            QString outputText, QString promptText,
                                                                            std::optional<QString> runId) {
    try {
        switch (functionType) {
        case AiFunctionType::continueWriting:
        case AiFunctionType::expand:
        case AiFunctionType::condense:
        case AiFunctionType::polish:
        case AiFunctionType::nextHint:
            // Awaiting inside the try block matters: an exception of the inner coroutine is
            // rethrown at co_await and reaches the catch below. Handing the task on without
            // awaiting it here would let the exception pass this method by.
            co_return co_await _createWritingSuggestion(workId, chapterId, functionType, outputText, promptText);
        case AiFunctionType::analyzeChapter:
            co_return co_await _createChapterAnalysisSuggestions(workId, chapterId, outputText, promptText, runId);
        default:
            co_return co_await _createGenericAnalysisSuggestion(workId, chapterId, functionType, outputText,
                                                                promptText);
        }
    } catch (const std::exception &error) {
        co_return mapperFailure(describeException(error));
    }
}

// Stores the output as a patch of the chapter without parsing it. The repository overload without
// an executor is used, as this single insert belongs to no transaction opened here.
QCoro::Task<SuggestionResult> AiSuggestionMapper::_createWritingSuggestion(QString workId, QString chapterId,
                                                                           AiFunctionType functionType,
                                                                           QString outputText, QString promptText) {
    // Decides how the patch is applied: continueWriting and nextHint give "append_markdown" and
    // leave the present text standing, while expand, condense and polish give "replace_markdown".
    const bool appends = functionType == AiFunctionType::continueWriting || functionType == AiFunctionType::nextHint;
    StorySuggestionDraft draft;
    draft.workId = workId;
    draft.chapterId = chapterId;
    draft.kind = mapperFunctionKind(functionType);
    draft.targetType = QStringLiteral("chapter");
    draft.targetId = chapterId;
    draft.prompt = Json::object();
    draft.prompt["prompt"] = json::string(promptText);
    draft.prompt["functionType"] = json::string(memberName(functionType));
    draft.payload = Json::object();
    draft.payload["mode"] = "chapter_patch";
    draft.payload["applyMode"] = appends ? "append_markdown" : "replace_markdown";
    draft.payload["text"] = json::string(outputText);
    draft.payload["actionKind"] = json::string(draft.kind);
    const StorySuggestion row = co_await _repository->createSuggestion(draft);
    co_return SuggestionResult{{row.id}, std::nullopt};
}

// Takes the functions the switch doesn't name. The answer is kept as raw text, so output that is
// no valid JSON still yields a suggestion.
QCoro::Task<SuggestionResult> AiSuggestionMapper::_createGenericAnalysisSuggestion(QString workId, QString chapterId,
                                                                                   AiFunctionType functionType,
                                                                                   QString outputText,
                                                                                   QString promptText) {
    StorySuggestionDraft draft;
    draft.workId = workId;
    draft.chapterId = chapterId;
    draft.kind = mapperFunctionKind(functionType);
    draft.targetType = QStringLiteral("chapter");
    draft.targetId = chapterId;
    draft.prompt = Json::object();
    draft.prompt["prompt"] = json::string(promptText);
    draft.payload = Json::object();
    draft.payload["mode"] = "analysis";
    draft.payload["rawText"] = json::string(outputText);
    const StorySuggestion row = co_await _repository->createSuggestion(draft);
    co_return SuggestionResult{{row.id}, std::nullopt};
}

QCoro::Task<SuggestionResult> AiSuggestionMapper::_createChapterAnalysisSuggestions(QString workId, QString chapterId,
                                                                                    QString outputText,
                                                                                    QString promptText,
                                                                                    std::optional<QString> runId) {
    // Named first: GCC 12 may destroy a temporary of a co_await expression twice.
    const auto locked = [this, workId, chapterId, outputText, promptText, runId]() {
        // The captures are copied into the inner coroutine's own parameters when the lambda is
        // called, so that coroutine doesn't read them from the lambda later.
        return _createChapterAnalysisSuggestionsLocked(workId, chapterId, outputText, promptText, runId);
    };
    co_return co_await _repository->withChapterSourceLock(chapterId, locked);
}

// Runs with the chapter's source lock held. The cheap checks and the first read of the chapter
// come before the transaction; everything that writes comes inside it.
QCoro::Task<SuggestionResult> AiSuggestionMapper::_createChapterAnalysisSuggestionsLocked(QString workId,
                                                                                          QString chapterId,
                                                                                          QString outputText,
                                                                                          QString promptText,
                                                                                          std::optional<QString> runId) {
    // The answer is outside input: its size is capped before parsing, and the parser's
    // nesting limit keeps every later copy shallow.
    if (outputText.size() > maxAnalysisOutputBytes) {
        co_return mapperFailure(QStringLiteral("Chapter analysis output is too large."));
    }
    const QByteArray bytes = outputText.toUtf8();
    // The first check spares the conversion, since each UTF-16 unit gives at least one UTF-8 byte.
    // This one applies the real limit: 400,000 Chinese characters of three bytes each pass the
    // first check, but become 1,200,000 bytes and are refused against 1,048,576.
    if (bytes.size() > maxAnalysisOutputBytes) co_return mapperFailure(QStringLiteral("Chapter analysis output is too large."));
    const std::optional<Json> decoded = json::tryParseBytes(bytes);
    // Valid JSON that isn't an object, such as a top-level array, is refused with the same
    // message, because the code below looks up named members.
    if (!decoded || !decoded->is_object()) co_return mapperFailure(QStringLiteral("Chapter analysis output is not valid JSON."));

    // Shared ownership lets the transaction body work on this same run even if its std::function
    // is copied: the ids added by the sections are the ones returned at the end.
    auto run = std::make_shared<Run>();
    run->workId = workId;
    run->chapterId = chapterId;
    run->promptText = promptText;
    run->runId = runId;
    run->analysis = *decoded;
    run->anchor = co_await _resolveRhythmBeatAnchor(chapterId);

    const StoryChapterSourceSnapshot source = co_await _repository->readVerifiedChapterSource(chapterId);
    // A missing hash becomes an empty string. With it no quote can be placed, so no facts are
    // collected, and _chapterSection saves no separate card.
    run->sourceHash = TextRules::trim(source.chapter.contentHash.value_or(QString()));
    run->chapterText = source.markdown;

    if (!_hasChapterAnalysisCandidates(chapterId, run->analysis, run->sourceHash, run->chapterText)) {
        // An answer without usable content is no error: the caller gets an empty list and no
        // message, and no transaction is opened.
        co_return SuggestionResult{};
    }

    AppDatabase &database = _repository->database();
    // The lambda is itself a coroutine and reads its captures from the lambda object after each
    // suspension. Keeping it in a named local holds it alive in this frame until the awaited
    // transaction has finished.
    const std::function<QCoro::Task<SuggestionResult>(DatabaseTransaction &)> body =
        [this, run, &database](DatabaseTransaction &tx) -> QCoro::Task<SuggestionResult> {
        // Valid only while this body runs. Sections write through it, so it has to be set before
        // the first of them.
        run->executor = &tx;
        // The chapter is read again through the transaction because the first read happened
        // outside it. Equal hashes mean that run->chapterText still matches the stored chapter, so
        // evidence offsets computed from it fit; a different hash ends the run before anything is
        // written.
        const StoryChapterSourceSnapshot current = co_await _repository->readVerifiedChapterSource(tx, run->chapterId);
        if (TextRules::trim(current.chapter.contentHash.value_or(QString())) != run->sourceHash) {
            co_return mapperFailure(QStringLiteral("章节正文已更新，请重新分析。"));
        }

        // The card this analysis may rewrite, as it was: a run's rollback sets it back.
        std::optional<Json> cardBefore;
        // Must be read before _chapterSection, which may save the card. Without a run id it stays
        // empty, and _recordCardChange then does nothing.
        if (run->runId) {
            const SqlValue cardKey(run->chapterId);
            cardBefore = WholeBookAnalysisRepository::chapterCardSnapshot(
                co_await database.storyChapterCards().findByKey(tx, cardKey));
        }
        // Suggestions already tied to this exact text stop a second analysis from adding
        // duplicates. Only a whole-book run that finds a matching earlier analysis goes on.
        const QList<StorySuggestion> existing = co_await database.storySuggestions().listForChapterText(
            tx, run->workId, run->chapterId, run->sourceHash);
        if (!existing.isEmpty()) {
            bool wholeBookRun = false;
            if (run->promptText.contains(mapperAnalyzerMarker)) {
                for (const StorySuggestion &row : existing) {
                    // Two conditions must hold: the prompt of this call carries the analyzer
                    // marker, and at least one existing row was made by a current whole-book
                    // prompt. One such row among several is enough.
                    if (isCurrentWholeBookAnalysisPrompt(row.promptJson)) wholeBookRun = true;
                }
            }
            if (!wholeBookRun) co_return mapperFailure(StoryRefusal(StoryRefusal::chapterAnalysisExists).message());
            // A whole-book run that meets its own earlier analysis of this text takes it over.
            QStringList reused;
            for (const StorySuggestion &row : existing) {
                // Rows of other origin and rows with another status are left out. With one
                // proposed row, one accepted row and one of some other status, all carrying the
                // marker, two ids are returned; the list may also be empty and the result still
                // counts as success.
                if (!row.promptJson.contains(mapperCurrentAnalyzerMarker)) continue;
                if (row.status == QStringLiteral("proposed") || row.status == QStringLiteral("accepted")) {
                    reused << row.id;
                }
            }
            // No section runs on this path, so the new answer creates no suggestions. It serves
            // only to supply the facts when the chapter has no fresh snapshot; a fresh one is kept
            // as it is.
            if (!run->sourceHash.isEmpty()) {
                const std::optional<ChapterFactSnapshot> fresh =
                    co_await _repository->getFreshChapterFactSnapshot(tx, run->chapterId);
                if (!fresh) {
                    const ChapterFactSnapshot facts =
                        _collectChapterFacts(run->analysis, run->chapterId, run->sourceHash, run->chapterText);
                    co_await _repository->saveChapterFactSnapshot(tx, facts);
                }
            }
            co_await _recordCardChange(*run, cardBefore);
            co_return SuggestionResult{reused, std::nullopt};
        }

        // The sections are awaited one after another because they share the run and its executor.
        // If one throws, the later ones don't run, no facts are saved, and the caller gets the
        // error text with an empty list instead of the ids collected so far.
        co_await _chapterSection(*run);
        co_await _characterSection(*run);
        co_await _eventSection(*run);
        co_await _bondEventSection(*run);
        co_await _worldElementSection(*run);
        co_await _factionSection(*run);
        co_await _powerStageSection(*run);
        co_await _worldConflictSection(*run);
        co_await _foreshadowingSection(*run);
        co_await _resolvedForeshadowingSection(*run);
        co_await _rhythmAssessmentSection(*run);
        co_await _outlineCreateSection(*run);
        co_await _outlineUpdateSection(*run);
        co_await _reviewNoteSections(*run);

        const ChapterFactSnapshot facts =
            _collectChapterFacts(run->analysis, run->chapterId, run->sourceHash, run->chapterText);
        co_await _repository->saveChapterFactSnapshot(tx, facts);
        // Comes after the last write of the body, so that the comparison sees the card in its
        // final state.
        co_await _recordCardChange(*run, cardBefore);
        co_return SuggestionResult{run->ids, std::nullopt, run->summaryRecorded};
    };
    co_return co_await database.transaction(body);
}

// Compares the card as it stands now with the snapshot taken at the start, and adds an item to the
// run only if they differ. A run that leaves the card alone therefore has nothing to set back.
QCoro::Task<> AiSuggestionMapper::_recordCardChange(Run &run, std::optional<Json> before) {
    if (!run.runId || !before) co_return;
    AppDatabase &database = _repository->database();
    const SqlValue cardKey(run.chapterId);
    const Json after = WholeBookAnalysisRepository::chapterCardSnapshot(
        co_await database.storyChapterCards().findByKey(*run.executor, cardKey));
    if (after == *before) co_return;
    // In the transaction of the change: the card and the item that can set it back commit together.
    WholeBookAnalysisRepository runs(_repository->sharedDatabase(), _repository->clock());
    // The new state is passed before the old one, as in _chapterSection. Both are Json, so the
    // compiler wouldn't notice if they were swapped.
    co_await runs.addItem(*run.executor, *run.runId, QStringLiteral("chapter_card"), run.chapterId,
                          QStringLiteral("update"), after, *before);
}

// Stops at the first usable candidate. It isn't free of side effects: checking an event's quote
// may build the chapter's index, which later lookups then reuse.
bool AiSuggestionMapper::_hasChapterAnalysisCandidates(const QString &chapterId, const Json &analysis,
                                                       const QString &sourceHash, const QString &chapterText) {
    const auto anyValueHasText = [](const Json &object) {
        for (const Json &value : object) {
            if (analysisHasText(value)) return true;
        }
        return false;
    };
    // A section that is missing or no array counts as empty, and elements that aren't objects are
    // passed over, so one malformed element doesn't hide a good one after it.
    const auto listOfObjects = [&](const char *key, const std::function<bool(const Json &)> &accepts) {
        const Json *section = analysisMember(analysis, key);
        if (!section || !section->is_array()) return false;
        for (const Json &element : *section) {
            if (element.is_object() && accepts(element)) return true;
        }
        return false;
    };

    const Json *chapter = analysisMember(analysis, "chapter");
    if (chapter && chapter->is_object() && anyValueHasText(*chapter)) return true;
    // A name alone makes a character usable; evidence isn't asked for here.
    if (listOfObjects("characters", [](const Json &element) {
            const Json *name = analysisMember(element, "name");
            return name && analysisHasText(*name);
        })) {
        return true;
    }
    // Events face the strictest test: title and summary must both have text, and the quote must be
    // found in the chapter. An event with a good title and summary but a quote that can't be
    // placed doesn't count.
    if (listOfObjects("events", [&](const Json &element) {
            const Json *title = analysisMember(element, "title");
            const Json *summary = analysisMember(element, "summary");
            if (!title || !summary || !analysisHasText(*title) || !analysisHasText(*summary)) return false;
            const QString quote = TextRules::trim(analysisTextForm(element, "evidence"));
            return _findChapterEvidence(chapterId, quote, sourceHash, chapterText).has_value();
        })) {
        return true;
    }
    for (const char *key : {"worldElements", "foreshadowings", "resolvedForeshadowings", "bondEventCandidates",
                            "stateChanges", "continuityChecks", "graphProposals", "outlineUpdates",
                            "outlineCreates"}) {
        if (listOfObjects(key, anyValueHasText)) return true;
    }
    const Json *rhythm = analysisMember(analysis, "rhythmAssessment");
    return rhythm && rhythm->is_object() && anyValueHasText(*rhythm);
}

// Returns shared ownership, so a caller's index survives even when a later call empties the cache.
std::shared_ptr<const EvidenceTextIndex> AiSuggestionMapper::_evidenceIndex(const QString &sourceHash,
                                                                            const QString &chapterText) {
    // Runs before the lookup and keeps the map at five entries at most. With four entries the test
    // 4 > 4 fails and an insert makes five; the next call finds 5 > 4, empties the map and starts
    // again with the index it needs.
    if (_evidenceIndexes.size() > maxCachedIndexes - 1) _evidenceIndexes.clear();
    const auto found = _evidenceIndexes.constFind(sourceHash);
    if (found != _evidenceIndexes.constEnd()) return *found;
    auto index = std::make_shared<const EvidenceTextIndex>(chapterText);
    _evidenceIndexes.insert(sourceHash, index);
    return index;
}

// Places a quote in the chapter, or returns nothing when the quote is blank, the hash is empty or
// the text doesn't contain it. The hash is needed twice: as the cache key, and as the version the
// offsets belong to.
std::optional<StoryEvidenceRef> AiSuggestionMapper::_findChapterEvidence(const QString &chapterId,
                                                                         const QString &quote,
                                                                         const QString &sourceHash,
                                                                         const QString &chapterText) {
    const QString trimmed = TextRules::trim(quote);
    if (sourceHash.isEmpty() || trimmed.isEmpty()) return std::nullopt;
    const std::optional<EvidenceSpan> span = _evidenceIndex(sourceHash, chapterText)->find(trimmed);
    if (!span) return std::nullopt;
    StoryEvidenceRef ref;
    ref.kind = StoryEvidenceKind::chapterRange;
    ref.sourceId = chapterId;
    ref.sourceVersion = sourceHash;
    ref.startOffset = span->start;
    ref.endOffset = span->end;
    // Holds the trimmed quote as the answer gave it, not the text cut out between the offsets.
    ref.excerptSummary = trimmed;
    return ref;
}

std::optional<Json> AiSuggestionMapper::_evidence(Run &run, const Json &element) {
    const QString quote = TextRules::trim(analysisText(element, "evidence"));
    const std::optional<StoryEvidenceRef> ref = _findChapterEvidence(run.chapterId, quote, run.sourceHash,
                                                                     run.chapterText);
    if (!ref) return std::nullopt;
    return ref->toJson();
}

// Builds the part that suggestions of a run have in common; the caller fills in the empty payload.
// The source hash ties the suggestion to the text that was analysed.
StorySuggestionDraft AiSuggestionMapper::_draft(const Run &run, const QString &kind, const QString &targetType,
                                                std::optional<QString> targetId, const QString &subType,
                                                std::optional<bool> merge) const {
    StorySuggestionDraft draft;
    draft.workId = run.workId;
    draft.chapterId = run.chapterId;
    draft.kind = kind;
    draft.targetType = targetType;
    draft.targetId = std::move(targetId);
    draft.prompt = Json::object();
    draft.prompt["prompt"] = json::string(run.promptText);
    draft.prompt["subType"] = json::string(subType);
    // Written only when the caller passed a value, so a plain false stays distinct from no
    // statement: false stores "merge": false, while nullopt stores no such key.
    if (merge) draft.prompt["merge"] = *merge;
    // A run's rollback finds its suggestions by it, also those no item names yet.
    if (run.runId) draft.prompt["analysisRunId"] = json::string(*run.runId);
    draft.payload = Json::object();
    draft.sourceContentHash = run.sourceHash;
    return draft;
}

// Inserts through the transaction's executor, so it may only be called while the transaction body
// runs. The order of run.ids is the order of creation.
QCoro::Task<> AiSuggestionMapper::_create(Run &run, StorySuggestionDraft draft) {
    const StorySuggestion row = co_await _repository->createSuggestion(*run.executor, draft);
    run.ids << row.id;
}

// Empty text, invalid JSON and JSON of another type, such as [1], all give {}. A caller can't tell
// these from a stored empty object.
Json AiSuggestionMapper::_decodePayloadObject(const QString &text) {
    if (text.isEmpty()) return Json::object();
    const std::optional<Json> decoded = json::tryParse(text);
    if (!decoded || !decoded->is_object()) return Json::object();
    return *decoded;
}

// Has three outcomes. A summary that fills the blank one is written directly, with no suggestion.
// A summary that can't be filled in leads to a "chapter_meta" suggestion, plus a saved card if
// there is a source hash. A blank summary leads to the card at most.
QCoro::Task<> AiSuggestionMapper::_chapterSection(Run &run) {
    const Json *chapter = analysisMember(run.analysis, "chapter");
    if (!chapter) co_return;
    if (!chapter->is_object()) json::strictObject(run.analysis, "chapter");

    const QString summary = TextRules::trim(analysisText(*chapter, "summary"));
    const QString function = TextRules::trim(analysisText(*chapter, "function"));
    const Json *arc = analysisMember(*chapter, "arcSignals");
    // The card gets an empty object when arcSignals has another type, so a malformed value doesn't
    // stop the section.
    const Json arcSignals = arc && arc->is_object() ? cutAnalysisStrings(*arc) : Json::object();
    QStringList openThreads;
    for (const Json &thread : json::strictList(*chapter, "openThreads")) {
        const QString text = cutAnalysisString(TextRules::trim(analysisTextForm(thread)));
        if (!text.isEmpty()) openThreads << text;
    }

    bool wrote = false;
    if (!summary.isEmpty()) {
        std::optional<StoryChapter> before;
        // Read before the fill, which overwrites the state a rollback needs. It is skipped without
        // a run id, because there is no run to record it in.
        if (run.runId) before = co_await _repository->getChapterOrThrow(*run.executor, run.chapterId);
        wrote = co_await _repository->fillMissingChapterSummaryFromAnalysis(
            *run.executor, run.chapterId, function, openThreads, arcSignals, run.sourceHash, summary);
        // before has a value only when run.runId has one, which is what allows *run.runId below.
        if (wrote && before) {
            // Read back instead of assembled from the values passed in, so the item holds what was
            // really stored.
            const StoryChapter after = co_await _repository->getChapterOrThrow(*run.executor, run.chapterId);
            WholeBookAnalysisRepository runs(_repository->sharedDatabase(), _repository->clock());
            const Json afterJson = WholeBookAnalysisRepository::chapterSummarySnapshot(after);
            const Json beforeJson = WholeBookAnalysisRepository::chapterSummarySnapshot(*before);
            co_await runs.addItem(*run.executor, *run.runId, QStringLiteral("chapter_summary"), run.chapterId,
                                  QStringLiteral("update"), afterJson, beforeJson);
            // Stays false when a summary was filled without a run id: the flag reports the
            // recorded item, not the change itself.
            run.summaryRecorded = true;
        }
    }
    // The fill was given the same function, threads and signals, so the card is saved separately
    // only when no fill took place.
    if (!wrote && !run.sourceHash.isEmpty()) {
        co_await _repository->saveChapterCard(*run.executor, run.chapterId, run.sourceHash, function, openThreads,
                                              arcSignals, run.workId);
    }
    if (wrote || summary.isEmpty()) co_return;

    StorySuggestionDraft draft = _draft(run, QStringLiteral("ai_analyzeChapter"), QStringLiteral("chapter"),
                                        run.chapterId, QStringLiteral("chapter_meta"));
    // The values are read from the answer again: the suggestion doesn't take over the trimmed
    // function, the filtered threads or the shortened signals that were prepared for the card.
    Json &payload = draft.payload;
    payload["mode"] = "chapter_meta";
    payload["summary"] = analysisRaw(*chapter, "summary", "");
    payload["purposes"] = analysisRaw(*chapter, "purposes", Json::array());
    payload["tones"] = analysisRaw(*chapter, "tones", Json::array());
    payload["emotionalCurve"] = analysisRaw(*chapter, "emotionalCurve", "");
    payload["endingHook"] = analysisRaw(*chapter, "endingHook", "");
    payload["function"] = analysisRaw(*chapter, "function", "");
    payload["arcSignals"] = analysisRaw(*chapter, "arcSignals", Json::object());
    payload["openThreads"] = analysisRaw(*chapter, "openThreads", Json::array());
    co_await _create(run, draft);
}

// Collects facts whose quotes can be placed in the chapter. The snapshot carries the chapter id
// and hash even when no fact qualifies.
ChapterFactSnapshot AiSuggestionMapper::_collectChapterFacts(const Json &analysis, const QString &chapterId,
                                                             const QString &sourceHash, const QString &chapterText) {
    ChapterFactSnapshot snapshot;
    snapshot.chapterId = chapterId;
    snapshot.sourceHash = sourceHash;
    // Shared by all the collect calls below, so duplicates are also caught between sections.
    QSet<QString> keys;

    using ElementText = std::function<QString(const Json &)>;
    using ElementKind = std::function<ChapterFactKind(const Json &)>;
    // An empty function passed for nameOf, statementOf or kindOf selects the default: name or
    // title, summary or content, and defaultKind.
    const auto collect = [&](const char *key, ChapterFactKind defaultKind, const ElementText &nameOf,
                             const ElementText &statementOf, const ElementKind &kindOf) {
        const Json *section = analysisMember(analysis, key);
        if (!section || !section->is_array()) return;
        for (const Json &element : *section) {
            if (!element.is_object()) continue;
            QString name;
            if (nameOf) {
                name = nameOf(element);
            } else {
                // Presence decides, not content. An element with an empty "name" and a filled
                // "title" ends up with a blank name and is skipped below.
                name = element.contains("name") ? analysisTextForm(element, "name") : analysisTextForm(element, "title");
            }
            name = TextRules::trim(name);
            QString statement;
            if (statementOf) {
                statement = statementOf(element);
            } else {
                statement = element.contains("summary") ? analysisTextForm(element, "summary")
                                                        : analysisTextForm(element, "content");
            }
            statement = TextRules::trim(statement);
            const QString quote = TextRules::trim(analysisText(element, "evidence"));
            // A fact needs both a name and a place in the text; an element that lacks either is
            // dropped without an error.
            if (name.isEmpty() || quote.isEmpty()) continue;
            const std::optional<StoryEvidenceRef> evidence =
                _findChapterEvidence(chapterId, quote, sourceHash, chapterText);
            if (!evidence) continue;
            const ChapterFactKind kind = kindOf ? kindOf(element) : defaultKind;
            // Kind, name and position together identify a fact. The same name at 10 to 14 twice
            // under one kind is kept once, with the first statement, while the same name at 50 to
            // 54 is a second fact. All four values go into one arg() call, so a "%3" inside a name
            // isn't taken for a placeholder.
            const QString localKey = QStringLiteral("%1:%2:%3:%4")
                                         .arg(toWire(kind), name, QString::number(evidence->startOffset),
                                              QString::number(evidence->endOffset));
            if (keys.contains(localKey)) continue;
            keys.insert(localKey);

            QString importance;
            // The first key present wins, even if its value is blank: an empty "importance" beside
            // a filled "roleTier" leaves the fact without a signal.
            for (const char *signal : {"importance", "roleTier", "roleType"}) {
                if (element.contains(signal)) {
                    importance = TextRules::trim(analysisTextForm(element, signal));
                    break;
                }
            }
            // The name isn't empty at this point, so a fact always has some statement.
            if (statement.isEmpty()) statement = QStringLiteral("本章出现：") + name;

            ChapterFact fact;
            fact.localKey = localKey;
            fact.kind = kind;
            fact.canonicalName = name;
            fact.statement = statement;
            fact.quote = quote;
            // A certainty that is missing or not recognised counts as observed.
            fact.certainty = chapterFactCertaintyFromWire(analysisTextForm(element, "certainty"))
                                 .value_or(ChapterFactCertainty::observed);
            fact.start = evidence->startOffset;
            fact.end = evidence->endOffset;
            if (!importance.isEmpty()) fact.importanceSignals << importance;
            snapshot.facts << fact;
        }
    };

    collect("characters", ChapterFactKind::character, {}, {}, {});
    collect("events", ChapterFactKind::event, {}, {}, {});
    collect(
        "bondEventCandidates", ChapterFactKind::relationship,
        [](const Json &element) {
            // The order of the two names matters: A/B and B/A are different names and so give
            // different keys.
            return analysisTextForm(element, "primaryCharacterName") + QLatin1Char('/') +
                   analysisTextForm(element, "secondaryCharacterName");
        },
        [](const Json &element) {
            // Joins the fields that have text and skips the rest, so a summary "Quarrel" and an
            // impact "Split" alone give "Quarrel | Split" without empty separators.
            QStringList parts;
            for (const char *key : {"summary", "relationshipType", "currentState", "relationshipSummary",
                                    "relationshipChange", "eventType", "impact"}) {
                const QString part = TextRules::trim(analysisTextForm(element, key));
                if (!part.isEmpty()) parts << part;
            }
            return parts.join(QStringLiteral(" | "));
        },
        {});
    collect("worldElements", ChapterFactKind::worldEntry,
            [](const Json &element) { return analysisTextForm(element, "name"); }, {},
            [](const Json &element) {
                // Lower-casing lets "Faction" match, but the whole word must be equal: "trade
                // organization" stays a worldEntry. Chinese labels are compared the same way,
                // hence the UTF-8 conversion.
                const QString type = analysisTextForm(element, "type").toLower();
                for (const char *faction : {"organization", "faction", "势力", "组织"}) {
                    if (type == QString::fromUtf8(faction)) return ChapterFactKind::faction;
                }
                for (const char *rule : {"rule", "law", "规则", "法则"}) {
                    if (type == QString::fromUtf8(rule)) return ChapterFactKind::worldRule;
                }
                return ChapterFactKind::worldEntry;
            });
    // Runs after worldElements, which can yield the faction kind too. If both sections list the
    // same name with the same quote position, the keys are equal and the worldElements version
    // stays.
    collect("factions", ChapterFactKind::faction, {}, {}, {});
    collect("powerStages", ChapterFactKind::powerStage, {}, {}, {});
    return snapshot;
}

} // namespace inkvale
