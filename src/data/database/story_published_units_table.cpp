/*
 * Links the unit record and its change record to the schema entry of story_published_units, builds
 * the change record for an insert, and computes the word count.
 */
#include "data/database/story_published_units_table.h"

#include "shared/domain/text_rules.h"

namespace inkvale {

const TableSpec &StoryPublishedUnit::tableSpec() {
    static const TableSpec &spec = AppSchema::table(QStringLiteral("story_published_units"));
    return spec;
}

const TableSpec &StoryPublishedUnitsCompanion::tableSpec() { return StoryPublishedUnit::tableSpec(); }

StoryPublishedUnitsCompanion StoryPublishedUnitsCompanion::insert(QString id, QString revisionId, QString title,
                                                                  qint64 sortOrder, qint64 createdAt) {
    StoryPublishedUnitsCompanion change;
    change.id = std::move(id);
    change.revisionId = std::move(revisionId);
    change.title = std::move(title);
    change.sortOrder = sortOrder;
    change.createdAt = createdAt;
    return change;
}

qint64 StoryPublishedUnitsTable::wordCountOf(const QString &markdown) {
    qint64 count = 0;
    // Walks UTF-16 code units, so "# Hi you" gives 6, and a character stored as a surrogate pair
    // adds 2. Empty text gives 0.
    for (const QChar unit : markdown) {
        if (!TextRules::isWhitespace(unit.unicode())) {
            ++count;
        }
    }
    return count;
}

} // namespace inkvale
