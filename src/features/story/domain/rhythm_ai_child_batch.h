#pragma once

#include "features/story/domain/summary_ai_prompt.h"
#include "shared/domain/app_exception.h"

#include <QList>
#include <QString>

namespace inkvale {

// One child of a rhythm node as the AI proposed it, and as the author hands it to creation.
struct RhythmAiChildBatchCandidate {
    QString title;
    QString summary;

    bool operator==(const RhythmAiChildBatchCandidate &) const = default;
};

// The chapter range one new child would get: storage numbers, inclusive.
struct RhythmChildRange {
    qint64 startChapter = 1;
    qint64 endChapter = 1;

    bool operator==(const RhythmChildRange &) const = default;
};

// An AI answer that is not exactly the lines asked for; the message says what is wrong.
class RhythmAiChildBatchFormatError : public AppException {
public:
    explicit RhythmAiChildBatchFormatError(QString message)
        : AppException(QStringLiteral("format_error"), std::move(message)) {}
};

// At most this many children are proposed or created at once.
inline constexpr int rhythmAiChildBatchMaxCount = 5;

// The request and its parser stay in code, not in the message tables: the model reads them,
// never the author. The request for `childCount` lines of "title｜summary" under a node. `childLevelNoun` names
// the children's level ("大节奏", "小节奏"); the reference section is left out when the
// reference text is blank. Refuses a blank title or summary and a count outside 1 to 5
// (RhythmTreeRefusal).
SummaryAiPrompt buildRhythmAiChildBatchPrompt(int childCount, const QString &childLevelNoun,
                                              const QString &parentSummary, const QString &parentTitle,
                                              const QString &referenceText);

// Exactly `expectedCount` lines of title, the full-width bar and summary, in line order;
// anything else fails with a RhythmAiChildBatchFormatError.
QList<RhythmAiChildBatchCandidate> parseRhythmAiChildBatchCandidates(const QString &text, int expectedCount);

} // namespace inkvale
