/*
 * Supplies the table description for chapter cards and the change that starts a card.
 */
#include "data/database/story_chapter_cards_table.h"

namespace inkvale {

const TableSpec &StoryChapterCard::tableSpec() {
    static const TableSpec &spec = AppSchema::table(QStringLiteral("story_chapter_cards"));
    return spec;
}

const TableSpec &StoryChapterCardsCompanion::tableSpec() { return StoryChapterCard::tableSpec(); }

// The analysis columns and contentHash stay absent, so an upsert of this change alone keeps their
// values in an existing card.
StoryChapterCardsCompanion StoryChapterCardsCompanion::insert(QString chapterId, QString workId, qint64 updatedAt) {
    StoryChapterCardsCompanion change;
    change.chapterId = std::move(chapterId);
    change.workId = std::move(workId);
    change.updatedAt = updatedAt;
    return change;
}

} // namespace inkvale
