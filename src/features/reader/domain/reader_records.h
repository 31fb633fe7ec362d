#pragma once

#include "features/comments/domain/comment_models.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

// Every offset and length here counts UTF-16 code units; searches and comparisons are exact.

// A resolved span: start inclusive, end exclusive.
struct ReaderTextRange {
    qint64 start = 0;
    qint64 end = 0;

    bool operator==(const ReaderTextRange &) const = default;
};

// Pins a quoted span of one chapter text and finds it again after the text changed.
struct ReaderTextLocator {
    QString chapterId;
    qint64 startOffset = 0;
    qint64 endOffset = 0;
    QString quote;
    QString prefix;
    QString suffix;
    // A hash of the whole chapter text at build time, in decimal, or empty; carried, never
    // consulted.
    QString contentHash;
    qint64 version = 1;

    Json toJson() const;
    // Absent or null texts read as empty, offsets that are not JSON integers as 0, a version
    // that is not one as 1. A text key holding another type fails with the code "type_error".
    static ReaderTextLocator fromJson(const Json &value);

    // The stored span when the text still holds the quote there; else the best occurrence of
    // the quote (matching prefix and suffix score 2 each; then nearest to the stored start;
    // then the earlier one); nothing when the quote does not occur.
    std::optional<ReaderTextRange> resolveRangeIn(const QString &text) const;

    bool operator==(const ReaderTextLocator &) const = default;
};

// The hash builders put into `contentHash`: non-negative, deterministic, in decimal.
QString readerTextContentHash(const QString &text);

// The reader's locator for a selection or a search hit: `contextLength` units of context on
// each side of the clamped span, the quote as given, the text's hash. The reading-position
// and editor locators use other context lengths with the same rules.
ReaderTextLocator _buildReaderTextLocator(const QString &chapterId, qint64 startOffset, qint64 endOffset,
                                          const QString &quote, const QString &text, qint64 contextLength = 32);

// The locator moved onto where it resolves in `text` (quote cut from the text, hash
// recomputed); unchanged when it does not resolve or already sits there.
ReaderTextLocator repairReaderTextLocator(const ReaderTextLocator &locator, const QString &text);

// Where an annotation sits: a paragraph of the chapter's reader paragraphs and the selection in it.
struct ReaderAnchor {
    QString chapterId;
    qint64 paragraphIndex = 0;
    qint64 selectionStart = 0;
    qint64 selectionEnd = 0;
    // 0 for annotations made in the reader.
    qint64 textOffset = 0;
    std::optional<ReaderTextLocator> locator;

    bool operator==(const ReaderAnchor &) const = default;
};

// The stored reading position of a work.
struct ReaderProgressSnapshot {
    QString workId;
    QString chapterId;
    double scrollOffset = 0;
    qint64 updatedAt = 0;
    std::optional<ReaderTextLocator> locator;

    bool operator==(const ReaderProgressSnapshot &) const = default;
};

struct ReaderBookmarkSnapshot {
    // The reader uses "<workId>::<chapterId>": one bookmark per chapter.
    QString id;
    QString workId;
    QString chapterId;
    QString chapterTitle;
    double scrollOffset = 0;
    qint64 createdAt = 0;
    std::optional<ReaderTextLocator> locator;

    bool operator==(const ReaderBookmarkSnapshot &) const = default;
};

enum class ReaderAnnotationType { note, thought, highlight, underline };

// Stored by name.
QString toWire(ReaderAnnotationType type);
// The type of that exact name; any other text gives `note`.
ReaderAnnotationType readerAnnotationTypeFromWire(const QString &name);

struct ReaderAnnotationSnapshot {
    QString id;
    QString workId;
    QString chapterId;
    QString chapterTitle;
    ReaderAnchor anchor;
    QString selectedText;
    // May be empty for highlights and underlines.
    QString body;
    ReaderAnnotationType type = ReaderAnnotationType::note;
    // "#" and six hexadecimal digits.
    std::optional<QString> highlightColor;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    bool operator==(const ReaderAnnotationSnapshot &) const = default;
};

// `novel`: prose normalised for the reader; `document`: ebooks and articles kept raw.
enum class ReaderProfile { novel, document };
// Only `authoring` creates annotations from a selection.
enum class ReaderAccessMode { authoring, publishedPreview, remoteStore };

// One chapter of a loaded book.
struct ReaderChapterSnapshot {
    QString id;
    QString title;
    // Empty until loaded when isContentLoaded is false.
    QString content;
    qint64 wordCount = 0;
    // Title with its number label; local works only.
    std::optional<QString> displayTitle;
    // Outside the numbering: preface, appendix, store units that are not chapters.
    bool isSpecial = false;
    bool isContentLoaded = false;

    bool operator==(const ReaderChapterSnapshot &) const = default;
};

// A loaded book.
struct ReaderBookSnapshot {
    // The reader-state work id progress, bookmarks and annotations are stored under.
    QString workId;
    QString title;
    QList<ReaderChapterSnapshot> chapters;
    // Empty for none.
    QString initialChapterId;
    ReaderProfile profile = ReaderProfile::novel;
    ReaderAccessMode accessMode = ReaderAccessMode::authoring;
    std::optional<QString> badgeLabel;
    std::optional<QString> subtitle;
    std::optional<QString> authorId;
    std::optional<QString> authorName;
    std::optional<QString> summary;
    std::optional<QString> storeItemId;
    std::optional<QString> communityId;
    std::optional<QString> communityName;
    std::optional<QString> workKind;
    qint64 favoriteCount = 0;
    bool isCollected = false;
    bool isAuthorFollowed = false;
    // What comments on the book attach to; none for published previews and for store books
    // without a community.
    std::optional<CommentTarget> commentTarget;

    // What the reader shows when loading failed.
    static ReaderBookSnapshot empty(const QString &workId);
    // The first chapter with initialChapterId; 0 when none has it.
    qsizetype initialChapterIndex() const;
    // Every chapter with that id gets the content and counts as loaded.
    ReaderBookSnapshot withChapterContent(const QString &chapterId, const QString &content) const;

    bool operator==(const ReaderBookSnapshot &) const = default;
};

} // namespace inkvale
