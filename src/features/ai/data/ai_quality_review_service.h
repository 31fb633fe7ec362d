#pragma once

#include "features/ai/domain/ai_function_type.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

enum class AiQualityLevel { good, caution, retryRecommended };

struct AiQualitySignal {
    AiQualityLevel level = AiQualityLevel::good;
    // Names the signal's texts in the message catalogue ("aiQualitySignal<Code>Title", "...Message").
    QString code;
    QString title;
    QString message;

    bool operator==(const AiQualitySignal &) const = default;
};

// A quick heuristic grade of a result; it never changes or blocks the result.
struct AiQualityReview {
    AiQualityLevel level = AiQualityLevel::good;
    QString summary;
    // The summary's key in the message catalogue.
    QString summaryKey;
    // In the order they were found. ("signals" is a Qt keyword.)
    QList<AiQualitySignal> qualitySignals;
    // Only for retryRecommended, and only when some hint line applies.
    std::optional<QString> retryHint;
    // The catalogue names of the hint's lines ("aiQualityHint<Code>"), in the same order.
    QStringList retryHintCodes;

    bool operator==(const AiQualityReview &) const = default;
};

// Stateless. The texts are fixed Chinese texts whatever the interface language, as the retry
// hint goes into the next prompt; a screen shows the catalogue texts its codes name.
class AiQualityReviewService {
public:
    // `text` is the complete generated text.
    static AiQualityReview reviewWriting(const QStringList &candidates, bool hasEnoughContext, const QString &text,
                                         AiFunctionType function);
    // Reads the analysis leniently, except that a "summary" present but not a text raises
    // "json_type_error".
    static AiQualityReview reviewChapterAnalysis(bool hasEnoughContext, const Json &analysis);
};

} // namespace inkvale
