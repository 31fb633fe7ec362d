#pragma once

#include <qcoro/qcorotask.h>

#include "data/database/sql_value.h"

#include <QString>
#include <QStringList>

namespace inkvale {

class DatabaseExecutor;

// Queries over rows "whose id is in" a list, bound in chunks of this many values so a large
// import never meets SQLite's limit on bound parameters. Table and column names are the
// writers' own constants, never outside input.
inline constexpr int legacyImportSqlChunk = 500;

// How many rows of the table have the column in `values` (0 for an empty list, no query).
QCoro::Task<qint64> legacyCountRowsIn(DatabaseExecutor &executor, QString table, QString column, QStringList values);
// The `selected` column of the rows whose `column` is in `values`.
QCoro::Task<QStringList> legacySelectIn(DatabaseExecutor &executor, QString table, QString selected, QString column,
                                        QStringList values);
// Deletes the rows whose `column` is in `values`, announcing the deletion.
QCoro::Task<> legacyDeleteRowsIn(DatabaseExecutor &executor, QString table, QString column, QStringList values);

// One plain INSERT of these columns, announcing the insertion; for batches inside the
// import's transaction.
SqlStatement legacyInsertStatement(const char *table, const QStringList &columns, SqlArgs args);

} // namespace inkvale
