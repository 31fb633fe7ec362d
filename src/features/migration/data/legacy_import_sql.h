#pragma once

#include <qcoro/qcorotask.h>

#include "data/database/sql_value.h"
#include "shared/data/json_support.h"

#include <QString>
#include <QStringList>

#include <optional>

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

// A stored receipt's object when the text is JSON within the receipt cap, nests within the
// reader's limit and carries "schemaVersion" 1, "state" "completed" and a non-empty
// "fingerprint"; none otherwise. Each writer checks its own members after that.
std::optional<Json> legacyCompletedReceiptObject(const QString &text);

// One plain INSERT of these columns, announcing the insertion; for batches inside the
// import's transaction.
SqlStatement legacyInsertStatement(const char *table, const QStringList &columns, SqlArgs args);

} // namespace inkvale
