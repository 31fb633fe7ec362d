/*
 * Filters works by plain substring over lower-cased copies of their titles and summaries, kept in
 * lists that run parallel to the works.
 */
#include "features/library/domain/library_search_index.h"

namespace inkvale {

void LibrarySearchIndex::setWorks(QList<PlumetWork> works) {
    _works = std::move(works);
    _titles.clear();
    _summaries.clear();
    _titles.reserve(_works.size());
    _summaries.reserve(_works.size());
    // One entry per work goes into both lists, empty texts included, because filter uses one index
    // for all three.
    for (const PlumetWork &work : std::as_const(_works)) {
        _titles << work.title.toLower();
        _summaries << work.summary.toLower();
    }
}

QList<int> LibrarySearchIndex::filter(const QString &query) const {
    QList<int> kept;
    kept.reserve(_works.size());
    if (query.isEmpty()) {
        for (int index = 0; index < _works.size(); ++index) kept << index;
        return kept;
    }
    const QString needle = query.toLower();
    for (int index = 0; index < _works.size(); ++index) {
        // Title and summary are tested apart, so a match cannot run from one into the other.
        if (_titles.at(index).contains(needle) || _summaries.at(index).contains(needle)) kept << index;
    }
    return kept;
}

} // namespace inkvale
