#pragma once

#include "features/story/domain/plumet_work.h"

#include <QList>
#include <QString>

namespace inkvale {

// The works a search runs over, lower-cased once per list so a keystroke only compares.
class LibrarySearchIndex {
public:
    void setWorks(QList<PlumetWork> works);
    const QList<PlumetWork> &works() const { return _works; }

    // Positions of the works whose title or summary contains the query, in list order; every
    // work for an empty query. The query is taken as given (already trimmed).
    QList<int> filter(const QString &query) const;

private:
    QList<PlumetWork> _works;
    QList<QString> _titles;
    QList<QString> _summaries;
};

} // namespace inkvale
