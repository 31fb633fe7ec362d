#pragma once

#include "features/story/domain/chapter_arc_segmentation.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class StoryRepository;

struct ArcSegmentationProposalResult {
    qint64 proposedArcs = 0;
    QStringList suggestionIds;
    // Whether an arc was left open (the unfinished tail of a run).
    bool skippedOpenArc = false;
    QStringList notes;

    bool operator==(const ArcSegmentationProposalResult &) const = default;
};

// Derives a book's plot arcs from the arc signals of its chapter cards, without any AI call,
// and proposes them: a complete first outline for a work without a rhythm tree, else one new
// beat per closed arc the tree does not hold yet. Refusals are notes, never errors.
class ArcSegmentationProposalService {
public:
    static constexpr QLatin1StringView kind{"ai_arc_segmentation"};
    static constexpr int raisedArcCap = 24;
    static constexpr qsizetype maxSummaryLength = 200;

    explicit ArcSegmentationProposalService(std::shared_ptr<StoryRepository> repository)
        : _repository(std::move(repository)) {}

    // `chapterIds` in any order; ids of other works are skipped. `raiseCap` lets an arc run to
    // 24 chapters; `narrativeBoundaries` are chapter numbers the region navigation saw close
    // a plot; `prompt` is recorded with every suggestion.
    QCoro::Task<ArcSegmentationProposalResult> propose(QStringList chapterIds, bool raiseCap,
                                                       QSet<int> narrativeBoundaries, QString prompt, QString workId);

    // "第<n>章" or "第<a>-<b>章".
    static QString _titleFor(const SegmentedArc &arc);
    // "<first title> → <last title>；封弧依据：<reasons>", cut to 200 UTF-16 units and "…".
    static QString _summaryFor(const SegmentedArc &arc);

private:
    std::shared_ptr<StoryRepository> _repository;
};

} // namespace inkvale
