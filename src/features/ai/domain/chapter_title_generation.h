#pragma once

#include "features/ai/domain/chat_message.h"
#include "features/ai/domain/chapter_title_preferences.h"
#include "features/ai/domain/context_block.h"
#include "shared/domain/app_exception.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// Whether a chapter has enough of the author's own material to name it.
struct ChapterTitlePreflight {
    // Code points of the trimmed summary and body.
    qint64 summaryChars = 0;
    qint64 bodyChars = 0;

    bool canGenerate() const { return summaryChars >= 120 || bodyChars >= 300; }

    bool operator==(const ChapterTitlePreflight &) const = default;
};

struct ChapterTitleGenerationRequest {
    QString workId;
    QString chapterId;
    QString originalTitle;
    QString chapterSummary;
    QString chapterExcerpt;
    QStringList previousTitles;
    std::optional<QString> rhythmNodeTitle;
    std::optional<QString> workTitle;
    ChapterTitleGenerationPreferences preferences;

    // What the stored suggestion keeps of the request; the ids and the excerpt stay out.
    Json toPromptJson() const;
    ChapterTitleGenerationRequest copyWith(const ChapterTitleGenerationPreferences &newPreferences) const;

    bool operator==(const ChapterTitleGenerationRequest &) const = default;
};

struct ChapterTitleGenerationDraft {
    ChapterTitleGenerationRequest request;
    QList<ContextBlock> contextBlocks;
    double temperature = 0.7;
    ChapterTitlePreflight preflight;
    // "第十二章" when the current title carries one and the work numbers by hand.
    QString chapterNumberPrefix;
};

struct ChapterTitleCandidate {
    QString title;
    QString reason;
    QString style;

    Json toJson() const;

    bool operator==(const ChapterTitleCandidate &) const = default;
};

struct ChapterTitleGenerationRunResult {
    QList<ChapterTitleCandidate> candidates;
    std::optional<QString> suggestionId;
};

// The four styles in their fixed order.
const QStringList &chapterTitleStyles();

// A reply or a chapter that cannot give a title.
class ChapterTitleFormatError : public AppException {
public:
    explicit ChapterTitleFormatError(QString message) : AppException(QStringLiteral("format_error"), std::move(message)) {}
};

// Code points, as the author counts characters in AI checks.
qint64 aiCodePointCount(const QString &text);

// The system message, then the user message.
QList<ChatMessage> buildChapterTitlePrompt(const QList<ContextBlock> &blocks,
                                           const ChapterTitleGenerationPreferences &preferences, const QString &hint);

class ChapterTitleCandidateParser {
public:
    // Never fails: what cannot be read as JSON is read line by line, what cannot be used is
    // dropped. At most one candidate per style, in style order.
    static QList<ChapterTitleCandidate> parse(const QString &text, const ChapterTitleGenerationPreferences &preferences);
    static QString cleanTitle(const QString &title);
};

} // namespace inkvale
