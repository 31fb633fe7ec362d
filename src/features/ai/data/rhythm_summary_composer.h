#pragma once

#include "features/ai/domain/ai_number.h"
#include "features/ai/domain/summary_ladder.h"
#include "features/ai/domain/summary_ladder_prompt.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>

namespace inkvale {

class AiService;

// Summarises one outline node from its children through the AI: more than ten children are
// first summarised in groups of ten. Adds up what the calls were billed in `cost`, which the
// owner resets; one composer serves one run at a time.
class RhythmSummaryComposer {
public:
    // Waits the given milliseconds; tests record the waits instead.
    using Sleeper = std::function<QCoro::Task<>(qint64 ms)>;
    static constexpr qint64 retryDelayMs = 2000;
    static constexpr qsizetype keptListItems = 3;

    // Without a sleeper the system clock's timer.
    explicit RhythmSummaryComposer(std::shared_ptr<AiService> ai, Sleeper sleeper = {});

    // `beforeCall` runs right before every model call, so the owner can count them. No
    // children: the empty generation, no call.
    QCoro::Task<SummaryLadderGeneration> generate(QList<SummaryChildInput> children, SummaryLadderLevel level,
                                                  std::function<void()> beforeCall, qint64 targetChars,
                                                  QString title);

    AiNumber cost;

    // The first three non-blank trimmed texts of a list; anything else gives none.
    static QStringList _stringList(const Json &value);
    static bool _isTransientAiError(std::exception_ptr error);
    // The generation a reply object holds; a state error when it holds no usable summary, a
    // format error when its turn is no text.
    static SummaryLadderGeneration _readReply(const Json &data);

private:
    QCoro::Task<SummaryLadderGeneration> _callModel(SummaryLadderPrompt prompt);
    QCoro::Task<SummaryLadderGeneration> _attempt(SummaryLadderPrompt prompt);

    std::shared_ptr<AiService> _ai;
    Sleeper _sleep;
};

} // namespace inkvale
