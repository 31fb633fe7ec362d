#pragma once

#include "data/database/story_chapters_table.h"
#include "features/ai/domain/whole_book_analysis_records.h"
#include "features/story/domain/chapter_analysis_status.h"

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class StoryRepository;
class WholeBookAnalysisRepository;

// Decides before a whole-book run which chapters need the AI (the stale ones and a
// continuity window after each), which are left out, and what the run will take: calls,
// time, cost, warnings and a run that could be resumed instead. Keeps nothing between calls.
class WholeBookAnalysisPreflightService {
public:
    static constexpr qint64 minimumWords = 100;
    static constexpr qsizetype titleLines = 8;
    static constexpr qint64 regionWindowChapters = 20;
    static QString blankSummaryPlaceholder() { return QStringLiteral("待分析章节概要"); }
    static constexpr int blankSummaryRepeats = 30;

    WholeBookAnalysisPreflightService(std::shared_ptr<StoryRepository> repository,
                                      std::shared_ptr<WholeBookAnalysisRepository> runs);

    // Fails when the work does not exist; read errors reach the caller unchanged.
    QCoro::Task<WholeBookAnalysisPreflight> build(QString workId);

    // Suggestion id -> its stored prompt text, for the snapshots that name a matching
    // suggestion; read with bound ids in chunks of at most 500.
    QCoro::Task<QHash<QString, QString>> _loadPromptMarkers(QList<ChapterAnalysisStatusSnapshot> snapshots);

    // The warnings of a built preflight, in the order the author reads them.
    static QStringList _warnings(const WholeBookAnalysisPreflight &preflight, qint64 bondGraphs, bool factionEnabled,
                                 bool growthEnabled);
    // The region windows a book without outline of these chapters will be read in.
    static qint64 _regionWindowCount(const QList<StoryChapter> &chapters);

private:
    std::shared_ptr<StoryRepository> _repository;
    std::shared_ptr<WholeBookAnalysisRepository> _runs;
};

} // namespace inkvale
