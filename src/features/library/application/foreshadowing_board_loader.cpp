/*
 * Gathers the foreshadowing board's data in one coroutine: annotation import, entries and chapter
 * labels, stale-quote check, then an audit against the threads a whole-book analysis reported. The
 * import is awaited before the blocks are listed, so threads it creates are already part of the
 * entries. The chapter number map serves twice, as the test for the work's own chapters and as
 * input to the audit. Failures of the import or of the suggestion read are logged and the load
 * goes on, while exceptions from the other reads reach the awaiting caller.
 */
#include "features/library/application/foreshadowing_board_loader.h"

#include "app/diagnostics/app_diagnostics.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_suggestions_table.h"
#include "features/story/data/foreshadowing_annotation_importer.h"
#include "features/story/data/story_repository.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

constexpr QLatin1StringView boardLoaderSource{"foreshadowing_board"};

// The text with every run of whitespace taken out.
QString foreshadowingWithoutWhitespace(const QString &text) {
    QString reduced;
    reduced.reserve(text.size());
    for (const QChar c : text) {
        if (!TextRules::isWhitespace(c.unicode())) reduced.append(c);
    }
    return reduced;
}

// A string item gives its bare text, where dump() would add quotes and escapes. Other values
// become compact JSON: 42 reads "42", and a null item reads "null", which is then kept as
// non-blank text.
QString foreshadowingThreadText(const Json &item) {
    if (item.is_string()) return json::toQString(item.get<std::string>());
    return json::toQString(item.dump());
}

} // namespace

QString foreshadowingChapterLabel(const StoryChapter &chapter) {
    return appText(QString(MessageKeys::i18nChapterOrdinal),
                   {{QStringLiteral("number"), QString::number(chapter.sortOrder + 1)},
                    {QStringLiteral("title"), TextRules::trim(chapter.title)}});
}

ForeshadowingModelThreads ForeshadowingModelThreads::fromSuggestions(const QList<StorySuggestion> &suggestions) {
    ForeshadowingModelThreads threads;
    for (const StorySuggestion &suggestion : suggestions) {
        if (suggestion.kind != QLatin1String("ai_analyzeBook")) continue;
        const Json payload = StoryRepository::decodeObjectOrEmpty(suggestion.payloadJson);
        const auto overview = payload.find("foreshadowingOverview");
        // An analysis without a usable overview does not end the search; the loop goes on to the
        // next suggestion in the list.
        if (overview == payload.end() || !overview->is_object()) continue;
        // Returns false only when the key holds something other than an array. A missing key
        // returns true and leaves the list empty, as for an analysis that found no such threads.
        const auto readList = [&](const char *key, QStringList &into) {
            const auto list = overview->find(key);
            if (list == overview->end()) return true;
            if (!list->is_array()) return false;
            for (const Json &item : *list) {
                const QString text = foreshadowingThreadText(item);
                if (!TextRules::isBlank(text)) into << text;
            }
            return true;
        };
        QStringList unresolved;
        QStringList resolved;
        // A malformed "unresolved" gives two empty lists, while a malformed "resolved" below still
        // keeps the unresolved threads. Neither case falls back to a later suggestion.
        if (!readList("unresolved", unresolved)) return threads;
        threads.unresolved = unresolved;
        if (readList("resolved", resolved)) threads.resolved = resolved;
        return threads;
    }
    return threads;
}

// The parameters are taken by value so that the coroutine's frame owns them across its
// suspensions.
QCoro::Task<ForeshadowingBoardData> loadForeshadowingBoard(std::shared_ptr<StoryRepository> repository,
                                                           std::shared_ptr<ReaderLocalStateRepository> readerState,
                                                           QString workId) {
    ForeshadowingBoardData data;
    // Nothing with a destructor lives inside a try block that awaits: this compiler would
    // destroy it twice.
    ForeshadowingAnnotationImporter importer(repository, readerState);
    try {
        data.importedCount = co_await importer.importMissing(workId);
    } catch (const std::exception &) {
        AppDiagnostics::logError(std::current_exception(), std::nullopt, boardLoaderSource);
    }

    const QList<StoryBlock> blocks = co_await repository->listForeshadowingBlocks(workId);
    const QList<StoryChapter> chapters = co_await repository->listChapters(workId);
    QHash<QString, qint64> chapterNumbers;
    for (const StoryChapter &chapter : chapters) {
        data.chapterLabels.insert(chapter.id, foreshadowingChapterLabel(chapter));
        chapterNumbers.insert(chapter.id, chapter.sortOrder + 1);
    }
    data.entries.reserve(blocks.size());
    for (const StoryBlock &block : blocks) {
        data.entries << ForeshadowingEntry::fromBlock(StoryRepository::decodeObjectOrEmpty(block.payloadJson), block.id,
                                                      block.workId, block.title, block.summary);
    }

    // Each chapter read at most once, and only the work's own: an anchor naming another
    // chapter is stale without a read.
    QHash<QString, QString> reducedTexts;
    // The loop holds references into data.entries across an await, so the list must not change
    // until it ends.
    for (const ForeshadowingEntry &entry : std::as_const(data.entries)) {
        for (const std::optional<ForeshadowingAnchor> *anchor : {&entry.plant, &entry.payoff}) {
            if (!*anchor || TextRules::isBlank((*anchor)->excerpt)) continue;
            // Both sides are compared without whitespace, so re-wrapped paragraphs do not make a
            // quote stale: "old key" still matches "old" and "key" on separate lines.
            const QString excerpt = foreshadowingWithoutWhitespace((*anchor)->excerpt);
            if (excerpt.isEmpty()) continue;
            const QString &chapterId = (*anchor)->chapterId;
            if (!chapterNumbers.contains(chapterId)) {
                data.staleEntryIds.insert(entry.id);
                continue;
            }
            auto text = reducedTexts.constFind(chapterId);
            if (text == reducedTexts.constEnd()) {
                const std::optional<QString> markdown = co_await repository->readChapterMarkdown(chapterId);
                // A chapter without text is stored as an empty string, which makes quotes from it
                // stale and spares a second read. The iterator is taken from insert(), since the
                // one found before was the end marker.
                text = reducedTexts.insert(chapterId, foreshadowingWithoutWhitespace(markdown.value_or(QString())));
            }
            if (!text->contains(excerpt)) data.staleEntryIds.insert(entry.id);
        }
    }

    // Declared outside the try block so that a failed read leaves an empty list, and the audit
    // still runs on the entries alone.
    QList<StorySuggestion> suggestions;
    try {
        suggestions = co_await repository->listStorySuggestions(workId);
    } catch (const std::exception &) {
        AppDiagnostics::logError(std::current_exception(), std::nullopt, boardLoaderSource);
    }
    const ForeshadowingModelThreads threads = ForeshadowingModelThreads::fromSuggestions(suggestions);
    data.auditItems = auditForeshadowings(chapterNumbers, data.entries, threads.resolved, threads.unresolved);
    co_return data;
}

} // namespace inkvale
