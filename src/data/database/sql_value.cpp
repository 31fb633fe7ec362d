/*
 * Reads typed values out of query results and works out which table changes a write implies.
 * Lookups that find nothing give an empty or NULL value instead of throwing, so callers can chain
 * them. The row methods resolve a column name to an index and read from the SqlRows they point to.
 */
#include "data/database/sql_value.h"

#include <QHashFunctions>

namespace inkvale {

namespace {
// Static, so that SqlRow::value can return a reference that outlives the call.
const SqlValue &sqlValueNull() {
    static const SqlValue null;
    return null;
}
} // namespace

// Never converts: a real 1.5 or the text "12" gives 0 here. Check type() where 0 and a mismatch
// must be told apart.
qint64 SqlValue::integer() const {
    const auto *value = std::get_if<qint64>(&_value);
    return value ? *value : 0;
}

double SqlValue::real() const {
    const auto *value = std::get_if<double>(&_value);
    return value ? *value : 0.0;
}

const QString &SqlValue::text() const {
    static const QString empty;
    const auto *value = std::get_if<QString>(&_value);
    return value ? *value : empty;
}

const QByteArray &SqlValue::blob() const {
    static const QByteArray empty;
    const auto *value = std::get_if<QByteArray>(&_value);
    return value ? *value : empty;
}

QString SqlValue::toDisplayString() const {
    // type() is the variant's index cast to Type, so the enumerators must keep the order of the
    // variant's alternatives.
    switch (type()) {
    case Type::null:
        return QStringLiteral("null");
    case Type::integer:
        return QString::number(integer());
    case Type::real:
        // 17 significant digits identify a double exactly; 0.1 therefore shows as
        // 0.10000000000000001.
        return QString::number(real(), 'g', 17);
    case Type::text:
        return text();
    case Type::blob:
        return QStringLiteral("<%1 bytes>").arg(blob().size());
    }
    return {};
}

// Only the column is checked; the row index must be in range. With 3 columns, row 2 and column 1
// read element 2 * 3 + 1 = 7.
const SqlValue &SqlRow::value(int column) const {
    if (column < 0 || column >= _rows->columnCount()) {
        return sqlValueNull();
    }
    return _rows->at(_index, column);
}

// An unknown name becomes index -1, which the range check turns into NULL.
const SqlValue &SqlRow::value(const QString &column) const { return value(_rows->columnIndex(column)); }

int SqlRow::columnCount() const { return _rows->columnCount(); }

// Covers the same two fields as operator==, as QSet needs equal entries to hash alike.
size_t qHash(const TableUpdate &update, size_t seed) {
    return qHashMulti(seed, update.table, static_cast<int>(update.kind));
}

// A set with a deletion in story_chapters gains a deletion in story_chapter_cards, so watches on
// the cards run again too; inserts and updates add nothing.
TableUpdates expandTableUpdates(TableUpdates updates) {
    // The schema has a single rule, and what it adds triggers nothing further.
    const QString chapters = QStringLiteral("story_chapters");
    for (const auto kind : {TableUpdateKind::deletion, TableUpdateKind::unspecified}) {
        if (updates.contains(TableUpdate{chapters, kind})) {
            updates.insert(TableUpdate::deleted(QStringLiteral("story_chapter_cards")));
            break;
        }
    }
    return updates;
}

} // namespace inkvale
