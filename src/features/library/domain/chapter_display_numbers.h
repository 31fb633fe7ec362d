#pragma once

#include "features/story/domain/plumet_chapter.h"

#include <QList>

namespace inkvale {

// The chapter's number among the listed chapters (0 outside the list or for non-chapters).
int chapterDisplayNumber(const QList<PlumetChapter> &chapters, int index);
// The numbers of all listed chapters at once, in list order (one numbering for the list).
QList<int> chapterDisplayNumbers(const QList<PlumetChapter> &chapters);

} // namespace inkvale
