#pragma once

#include "features/ai/domain/summary_ladder.h"

#include <QList>
#include <QString>

namespace inkvale {

// The two messages of one ladder request.
struct SummaryLadderPrompt {
    QString system;
    QString user;

    bool operator==(const SummaryLadderPrompt &) const = default;
};

// "小节奏", "大节奏" or "书": how the texts name a level.
QString summaryLadderLevelWord(SummaryLadderLevel level);

// The request that summarises `children` into the node titled `title`, asking for about
// `targetChars` characters. The model's answer shape is fixed by the system text.
SummaryLadderPrompt buildSummaryLadderPrompt(const QList<SummaryChildInput> &children, SummaryLadderLevel level,
                                             qint64 targetChars, const QString &title);

} // namespace inkvale
