#pragma once

#include "shared/data/json_support.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace inkvale {

// The temporary account of one technical window of a book without outline: what happens,
// the key turns, the threads still open and the chapters where a plot arc really closes.
struct BookRegionNavigation {
    qint64 startChapter = 0;
    qint64 endChapter = 0;
    QString summary;
    QStringList openThreads;
    QStringList turns;
    // Ascending, no repeats, inside the window before its last chapter.
    QList<qint64> boundaryChapters;
    // "<first>-<last>-<hash>" of the window's inputs and every earlier window's.
    QString sourceFingerprint;
    // What the call that made the account was billed; not stored.
    double billedUnits = 0;

    // "startChapter", "endChapter", "summary", "openThreads", "turns", "boundaryChapters",
    // "sourceFingerprint".
    Json toJson() const;

    bool operator==(const BookRegionNavigation &) const = default;
};

} // namespace inkvale
