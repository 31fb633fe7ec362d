#pragma once

#include "data/database/story_chapter_cards_table.h"
#include "data/database/story_chapters_table.h"
#include "features/story/domain/chapter_arc_segmentation.h"

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace inkvale {

class StoryRepository;

// The arc signal a chapter's card records, while the card describes the chapter's current
// text. The flags are the top-level members of the card's signals holding exactly `true`,
// whatever spacing the writer used; signals that are not a JSON object set none.
std::optional<ChapterArcSignal> chapterArcSignalFromCard(const StoryChapter &chapter,
                                                         const std::optional<StoryChapterCard> &card);

// The signals of every chapter of the work with a fresh card, by chapter number (sort
// order + 1; a later chapter with the same number wins). One read of the chapters and one of
// the cards.
QCoro::Task<QHash<int, ChapterArcSignal>> collectChapterArcSignals(StoryRepository &repository, QString workId);

} // namespace inkvale
