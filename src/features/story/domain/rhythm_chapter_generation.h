#pragma once

#include "features/story/domain/rhythm_chapter_slot_plan.h"
#include "features/story/domain/summary_ai_prompt.h"
#include "shared/domain/app_exception.h"

#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

// One chosen slot as the AI is asked about it.
struct RhythmChapterGenerationTarget {
    qint64 number = 0;
    // The existing chapter's title; none for a missing chapter.
    std::optional<QString> existingTitle;

    bool operator==(const RhythmChapterGenerationTarget &) const = default;
};

// A chapter's title and summary as the AI proposed them or the author edited them.
struct RhythmChapterGenerationCandidate {
    qint64 number = 0;
    QString title;
    QString summary;

    bool operator==(const RhythmChapterGenerationCandidate &) const = default;
};

// The slot of the reviewed plan and the candidate chosen for it.
struct RhythmChapterGenerationSelection {
    RhythmChapterSlot slot;
    RhythmChapterGenerationCandidate candidate;

    bool operator==(const RhythmChapterGenerationSelection &) const = default;
};

struct RhythmChapterGenerationResult {
    int createdCount = 0;
    int filledCount = 0;

    bool operator==(const RhythmChapterGenerationResult &) const = default;
};

// A refused or failed write of generated chapters; the message is shown to the author as it is.
class RhythmChapterGenerationException : public AppException {
public:
    explicit RhythmChapterGenerationException(QString message)
        : AppException(QStringLiteral("rhythm_chapter_generation_failed"), std::move(message)) {}
};

// An AI answer that is not exactly the lines asked for.
class RhythmChapterGenerationFormatError : public AppException {
public:
    explicit RhythmChapterGenerationFormatError(QString message)
        : AppException(QStringLiteral("format_error"), std::move(message)) {}
};

// The request for one line "number｜title｜summary" per target. Refuses a blank beat name or
// summary (StateError) and a target list that is not 1 to 5 distinct numbers from 1 on
// (ArgumentError). The reference line is left out when the reference text is blank.
SummaryAiPrompt buildRhythmChapterGenerationPrompt(const QString &referenceText, const QString &beatSummary,
                                                   const QString &beatName,
                                                   const QList<RhythmChapterGenerationTarget> &targets);

// Exactly one line per target, in target order; anything else fails with a
// RhythmChapterGenerationFormatError.
QList<RhythmChapterGenerationCandidate>
parseRhythmChapterGenerationCandidates(const QString &text, const QList<RhythmChapterGenerationTarget> &targets);

} // namespace inkvale
