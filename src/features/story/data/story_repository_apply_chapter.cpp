/*
 * Writes story suggestions onto chapters and works: chapter text, a chapter summary with its card,
 * a work summary with its genre, or a chosen chapter title. The three apply methods pick the
 * target row from the suggestion's ids, check it against the suggestion's work, and write through
 * the transaction held in the apply state. The title method starts from a suggestion id instead,
 * opens its own transaction, and also records the choice in the suggestion's payload and marks it
 * applied. Summary, genre and title changes refresh the work's stats after the row is updated,
 * with the same timestamp.
 */
#include "features/story/data/story_repository.h"

#include "data/database/app_database.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_suggestions_table.h"
#include "data/database/story_works_table.h"
#include "features/story/domain/story_refusal.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

// The first id that is set and not blank.
std::optional<QString> storyApplyFirstId(const std::optional<QString> &first, const std::optional<QString> &second) {
    // A blank first id falls through to the second. The id is returned as stored, not trimmed.
    if (first && !TextRules::isBlank(*first)) return first;
    if (second && !TextRules::isBlank(*second)) return second;
    return std::nullopt;
}

// A list item as text: a text as it is, null as empty text, anything else as JSON.
QString storyApplyItemText(const Json &value) {
    if (value.is_string()) return json::toQString(value.get<std::string>());
    if (value.is_null()) return QString();
    return json::toQString(value.dump());
}

} // namespace

QCoro::Task<> StoryRepository::_applyChapterSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion,
                                                       Json payload) {
    const QString text = json::strictString(payload, "text");
    const QString applyMode = json::strictString(payload, "applyMode", QStringLiteral("append_markdown"));
    // The target id wins here, while the summary and title methods below try the chapter id first.
    // The order matters when both are set and differ.
    const std::optional<QString> chapterId = storyApplyFirstId(suggestion.targetId, suggestion.chapterId);
    if (!chapterId) throw StoryRefusal(StoryRefusal::suggestionWithoutChapter);
    const StoryChapter chapter = co_await _chapterOrThrow(apply.tx, *chapterId);
    _requireSuggestionWork(suggestion, chapter.workId);
    const QString body = (co_await readChapterMarkdown(apply.tx, chapter.id)).value_or(QString());
    // A mode other than "replace_markdown" appends. An empty body is replaced too, so the text
    // does not start with blank lines: body "A" and text "B" give "A", an empty line, "B", while
    // an empty body gives just "B".
    const bool replace = applyMode == QStringLiteral("replace_markdown") || body.isEmpty();
    const QString next = replace ? text : body + QStringLiteral("\n\n") + text;
    co_await _saveChapterMarkdownLocked(apply, chapter.id, next);
}

QCoro::Task<> StoryRepository::_applyChapterMetaSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion,
                                                           Json payload) {
    const QString summary = json::strictString(payload, "summary");
    const QString functionKind = TextRules::trim(json::strictString(payload, "function"));
    const std::optional<QString> chapterId = storyApplyFirstId(suggestion.chapterId, suggestion.targetId);
    if (!chapterId) throw StoryRefusal(StoryRefusal::suggestionWithoutChapter);
    const StoryChapter chapter = co_await _chapterOrThrow(apply.tx, *chapterId);
    _requireSuggestionWork(suggestion, chapter.workId);
    // An empty summary would erase the author's text without saying anything new.
    if (TextRules::isBlank(summary)) throw StoryRefusal(StoryRefusal::suggestionWithoutSummary);
    const qint64 now = _now();
    // A missing member is passed on as null. Indexing the payload without the contains check would
    // add the key to it.
    const QStringList openThreads = _stringList(payload.contains("openThreads") ? payload["openThreads"] : Json());
    const Json signalMap = _coerceObjectMap(payload.contains("arcSignals") ? payload["arcSignals"] : Json());
    // The body captures the locals above by reference. It is a named local awaited below, so it
    // and they stay alive while the coroutine is suspended.
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        StoryChaptersCompanion change;
        change.summary = summary;
        change.summarySource = QStringLiteral("ai");
        change.summaryUpdatedAt = now;
        change.updatedAt = now;
        const SqlValue key(chapter.id);
        co_await _database->storyChapters().updateByKey(tx, change, key);
        // A chapter without a content hash hands over an empty text here.
        co_await saveChapterCard(tx, chapter.id, TextRules::trim(chapter.contentHash.value_or(QString())),
                                 functionKind, openThreads, signalMap, chapter.workId);
        co_await _refreshWorkStats(tx, chapter.workId, now);
    };
    co_await apply.tx.transaction(body);
}

QCoro::Task<> StoryRepository::_applyWorkMetaSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion,
                                                        Json payload) {
    const QString summary = json::strictString(payload, "summary");
    const std::optional<QString> workId = storyApplyFirstId(suggestion.targetId, suggestion.workId);
    if (!workId) throw StoryRefusal(StoryRefusal::suggestionWithoutWork);
    const StoryWork work = co_await _workOrThrow(apply.tx, *workId);
    _requireSuggestionWork(suggestion, work.id);
    const qint64 now = _now();
    // The current genre stays unless the payload brings a non-empty "genres" array. Only its first
    // item counts: [" fantasy ", "war"] gives "fantasy".
    QString genre = work.primaryGenre;
    const auto genres = payload.find("genres");
    if (genres != payload.end() && genres->is_array() && !genres->empty()) {
        genre = TextRules::trim(storyApplyItemText(genres->front()));
    }
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        StoryWorksCompanion change;
        change.summary = summary;
        change.primaryGenre = genre;
        change.updatedAt = now;
        const SqlValue key(work.id);
        co_await _database->storyWorks().updateByKey(tx, change, key);
        co_await _refreshWorkStats(tx, work.id, now);
    };
    co_await apply.tx.transaction(body);
}

QCoro::Task<StorySuggestion> StoryRepository::applyChapterTitleSuggestionCandidate(QString suggestionId,
                                                                                   QString candidateTitle,
                                                                                   QString titleToWrite) {
    // The candidate only serves to look up the reason. The title that gets written is a separate
    // argument, so it may differ from the candidate.
    const QString candidate = TextRules::trim(candidateTitle);
    const QString title = TextRules::trim(titleToWrite);
    // Checked before the transaction opens, so an empty or blank title touches no row.
    if (title.isEmpty()) throw ArgumentError(QStringLiteral("title"), titleToWrite, QStringLiteral("Title must not be empty."));
    const StoryTransactionBody<StorySuggestion> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StorySuggestion> {
        const StorySuggestion row = co_await getSuggestionOrThrow(tx, suggestionId);
        Json payload = _decodeObject(row.payloadJson);
        const auto mode = payload.find("mode");
        // The type test must come before the read, because reading a non-string member as a string
        // throws.
        if (mode == payload.end() || !mode->is_string() ||
            json::toQString(mode->get<std::string>()) != QStringLiteral("chapter_title_candidates")) {
            throw StoryRefusal(StoryRefusal::notChapterTitleSuggestion);
        }
        const std::optional<QString> chapterId = storyApplyFirstId(row.chapterId, row.targetId);
        if (!chapterId) throw StoryRefusal(StoryRefusal::suggestionWithoutChapter);
        const StoryChapter chapter = co_await _chapterOrThrow(tx, *chapterId);
        _requireSuggestionWork(row, chapter.workId);

        // Stays empty when no candidate has that title; the title is still applied. With duplicate
        // titles the first one gives the reason.
        QString reason;
        const auto candidates = payload.find("candidates");
        if (candidates != payload.end() && candidates->is_array()) {
            for (const Json &item : *candidates) {
                if (!item.is_object()) continue;
                if (TextRules::trim(json::strictString(item, "title")) != candidate) continue;
                reason = json::strictString(item, "reason");
                break;
            }
        }
        const qint64 now = _now();
        // The choice is added to the decoded payload, which keeps its other members, and is stored
        // below together with the applied mark.
        payload["selectedTitle"] = json::string(title);
        payload["selectedReason"] = json::string(reason);
        payload["appliedAt"] = now;

        StoryChaptersCompanion change;
        change.title = title;
        change.updatedAt = now;
        const SqlValue key(chapter.id);
        co_await _database->storyChapters().updateByKey(tx, change, key);
        co_await _refreshWorkStats(tx, chapter.workId, now);
        co_await _database->storySuggestions().markApplied(tx, row.id, now, json::dump(payload));
        // Read again so that the caller gets the row as it is after the mark, not the one loaded
        // at the start.
        co_return co_await getSuggestionOrThrow(tx, row.id);
    };
    co_return co_await _database->transaction(body);
}

} // namespace inkvale
