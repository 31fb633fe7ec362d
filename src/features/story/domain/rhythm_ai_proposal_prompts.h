#pragma once

#include "features/story/domain/summary_ai_prompt.h"
#include "shared/domain/app_exception.h"

#include <QList>
#include <QString>

namespace inkvale {

// What a node proposal asks of the AI; improving the summary is the only kind.
enum class RhythmAiProposalKind { optimize };
QString enumText(RhythmAiProposalKind kind);

// One existing chapter of a beat to outline.
struct RhythmChapterOutlineTarget {
    qint64 chapterNumber = 0;
    QString chapterTitle;

    bool operator==(const RhythmChapterOutlineTarget &) const = default;
};

// One line of the AI's outline answer.
struct RhythmChapterOutlineCandidate {
    qint64 chapterNumber = 0;
    QString summary;

    bool operator==(const RhythmChapterOutlineCandidate &) const = default;
};

// An outline answer that is not exactly one valid line per target.
class RhythmChapterOutlineFormatError : public AppException {
public:
    explicit RhythmChapterOutlineFormatError(QString message)
        : AppException(QStringLiteral("format_error"), std::move(message)) {}
};

// The prompts are the system's own Chinese wording, sent whatever the interface language.
// Each refuses before anything is sent: a blank name or summary with a StateError, a bad
// target list with an ArgumentError. Texts from the author are cut on code-point boundaries.
SummaryAiPrompt buildRhythmAiProposalPrompt(RhythmAiProposalKind kind, const QString &summary, const QString &name,
                                            const QString &referenceText);
SummaryAiPrompt buildRhythmChapterOutlinePrompt(const QString &referenceContext, const QString &beatSummary,
                                                const QString &beatName,
                                                const QList<RhythmChapterOutlineTarget> &targets);
// One candidate per target number, in order; anything else fails whole with a
// RhythmChapterOutlineFormatError. Chapter numbers are plain ASCII digits.
QList<RhythmChapterOutlineCandidate> parseRhythmChapterOutlineCandidates(const QString &answer,
                                                                         const QList<qint64> &targetNumbers);
// The prose is cut far above any real chapter, so no body can outgrow a request.
SummaryAiPrompt buildChapterProseSummaryPrompt(const QString &chapterTitle, const QString &currentSummary,
                                               const QString &prose);

} // namespace inkvale
