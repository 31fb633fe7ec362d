/*
 * Turns reader locators into JSON and back, finds a quoted span again in a chapter text that may
 * have changed, and answers small lookups on annotation types and loaded books. A locator is built
 * from a span and its surrounding text, stored through toJson, read through fromJson, then
 * resolved against the current text. Repair builds on that resolution and returns a moved copy.
 * Nothing here keeps shared state, and the methods hand back new values instead of changing the
 * objects they are called on.
 */
#include "features/reader/domain/reader_records.h"

#include "features/story/domain/story_content_hash.h"
#include "shared/domain/app_exception.h"

#include <algorithm>
#include <cstdlib>

namespace inkvale {

namespace {

// A text member: absent or null reads as empty; another type is a type error.
QString readerLocatorText(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return {};
    if (!found->is_string()) {
        throw AppException(QStringLiteral("type_error"),
                           QStringLiteral("Reader locator field \"%1\" is not a text.").arg(QLatin1String(key)));
    }
    return json::toQString(found->get<std::string>());
}

qint64 readerLocatorInteger(const Json &object, const char *key, qint64 fallback) {
    const auto found = object.find(key);
    // A number with a fraction part in the JSON, such as 3.0, is not an integer here and also
    // gives the fallback.
    if (found == object.end() || !found->is_number_integer()) return fallback;
    return found->get<qint64>();
}

qint64 readerRecordsClamp(qint64 value, qint64 low, qint64 high) { return std::min(std::max(value, low), high); }

} // namespace

// The key names must stay equal to those fromJson reads, because a renamed key would silently come
// back as its default.
Json ReaderTextLocator::toJson() const {
    Json result = Json::object();
    result["chapterId"] = json::string(chapterId);
    result["startOffset"] = startOffset;
    result["endOffset"] = endOffset;
    result["quote"] = json::string(quote);
    result["prefix"] = json::string(prefix);
    result["suffix"] = json::string(suffix);
    result["contentHash"] = json::string(contentHash);
    result["version"] = version;
    return result;
}

ReaderTextLocator ReaderTextLocator::fromJson(const Json &value) {
    ReaderTextLocator locator;
    // The default locator has start and end both 0, so resolveRangeIn finds nothing for it.
    if (!value.is_object()) return locator;
    locator.chapterId = readerLocatorText(value, "chapterId");
    locator.startOffset = readerLocatorInteger(value, "startOffset", 0);
    locator.endOffset = readerLocatorInteger(value, "endOffset", 0);
    locator.quote = readerLocatorText(value, "quote");
    locator.prefix = readerLocatorText(value, "prefix");
    locator.suffix = readerLocatorText(value, "suffix");
    locator.contentHash = readerLocatorText(value, "contentHash");
    locator.version = readerLocatorInteger(value, "version", 1);
    return locator;
}

std::optional<ReaderTextRange> ReaderTextLocator::resolveRangeIn(const QString &text) const {
    if (startOffset >= endOffset || quote.isEmpty() || text.isEmpty()) return std::nullopt;
    const qint64 length = text.size();
    const qint64 s = readerRecordsClamp(startOffset, 0, length);
    // The low bound is s, not 0, so the end can never lie before the start. With length 10, a
    // stored span 12..15 becomes 10..10 and fails the s < e test below.
    const qint64 e = readerRecordsClamp(endOffset, s, length);
    if (s < e && QStringView(text).mid(s, e - s) == quote) return ReaderTextRange{s, e};

    qint64 bestStart = -1;
    int bestScore = -1;
    qint64 bestDistance = qint64(1) << 30;
    qint64 from = 0;
    // Visits the hits from left to right and keeps the best. In "a cat, the cat" with quote "cat",
    // prefix "the ", no suffix and stored span 0..3, the hit at 2 scores 0 and the hit at 11
    // scores 2, so 11..14 wins although 2 is nearer.
    while (from <= length) {
        const qint64 at = text.indexOf(quote, from);
        if (at < 0) break;
        int score = 0;
        if (!prefix.isEmpty() && QStringView(text).left(at).endsWith(prefix)) score += 2;
        if (!suffix.isEmpty() && QStringView(text).mid(at + quote.size()).startsWith(suffix)) score += 2;
        const qint64 distance = std::abs(at - startOffset);
        // The best score starts at -1, so the first hit is taken even with no matching context.
        // The strict comparisons leave an earlier hit in place on a full tie.
        if (score > bestScore || (score == bestScore && distance < bestDistance)) {
            bestStart = at;
            bestScore = score;
            bestDistance = distance;
        }
        // The quote is known to be non-empty here, so each round moves forward and the loop ends.
        from = at + quote.size();
    }
    if (bestStart < 0) return std::nullopt;
    return ReaderTextRange{bestStart, bestStart + quote.size()};
}

QString readerTextContentHash(const QString &text) { return QString::number(fnv1a32(text)); }

ReaderTextLocator _buildReaderTextLocator(const QString &chapterId, qint64 startOffset, qint64 endOffset,
                                          const QString &quote, const QString &text, qint64 contextLength) {
    const qint64 length = text.size();
    const qint64 s = readerRecordsClamp(startOffset, 0, length);
    const qint64 e = readerRecordsClamp(endOffset, s, length);
    // Context is cut short at the text's edges. For a text of 100 units, span 10..20 and context
    // 32, the prefix is 0..10 and the suffix is 20..52.
    const qint64 prefixStart = std::max<qint64>(0, s - contextLength);
    ReaderTextLocator locator;
    locator.chapterId = chapterId;
    locator.startOffset = s;
    locator.endOffset = e;
    locator.quote = quote;
    locator.prefix = text.mid(prefixStart, s - prefixStart);
    locator.suffix = text.mid(e, std::min(length, e + contextLength) - e);
    locator.contentHash = readerTextContentHash(text);
    locator.version = 1;
    return locator;
}

ReaderTextLocator repairReaderTextLocator(const ReaderTextLocator &locator, const QString &text) {
    const std::optional<ReaderTextRange> range = locator.resolveRangeIn(text);
    if (!range || (range->start == locator.startOffset && range->end == locator.endOffset)) return locator;
    // Starting from a copy keeps the chapter id, prefix, suffix and version as they were.
    ReaderTextLocator repaired = locator;
    repaired.startOffset = range->start;
    repaired.endOffset = range->end;
    repaired.quote = text.mid(range->start, range->end - range->start);
    repaired.contentHash = readerTextContentHash(text);
    return repaired;
}

QString toWire(ReaderAnnotationType type) {
    switch (type) {
    case ReaderAnnotationType::note: return QStringLiteral("note");
    case ReaderAnnotationType::thought: return QStringLiteral("thought");
    case ReaderAnnotationType::highlight: return QStringLiteral("highlight");
    case ReaderAnnotationType::underline: return QStringLiteral("underline");
    }
    return QStringLiteral("note");
}

ReaderAnnotationType readerAnnotationTypeFromWire(const QString &name) {
    // Compares against toWire, so the spelling lives in one place. A new type must join this list
    // too, or its stored name would read back as note.
    for (const auto type : {ReaderAnnotationType::note, ReaderAnnotationType::thought, ReaderAnnotationType::highlight,
                            ReaderAnnotationType::underline}) {
        if (toWire(type) == name) return type;
    }
    return ReaderAnnotationType::note;
}

ReaderBookSnapshot ReaderBookSnapshot::empty(const QString &workId) {
    ReaderBookSnapshot book;
    book.workId = workId;
    return book;
}

qsizetype ReaderBookSnapshot::initialChapterIndex() const {
    // Index 0 is also the answer for a book without chapters, so a caller must check the list
    // before using it.
    if (initialChapterId.isEmpty()) return 0;
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        if (chapters.at(i).id == initialChapterId) return i;
    }
    return 0;
}

ReaderBookSnapshot ReaderBookSnapshot::withChapterContent(const QString &chapterId, const QString &content) const {
    // The loop below changes only the copy's list. An id that no chapter has gives back an equal
    // book.
    ReaderBookSnapshot copy = *this;
    for (ReaderChapterSnapshot &chapter : copy.chapters) {
        if (chapter.id != chapterId) continue;
        chapter.content = content;
        chapter.isContentLoaded = true;
    }
    return copy;
}

} // namespace inkvale
