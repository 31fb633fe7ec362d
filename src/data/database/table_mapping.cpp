/*
 * Turns stored SQLite values into typed record fields, and lists of column writes into SQL text
 * with bound values. Reading goes through columnPositions once per result and then readField for
 * each field, and a value that does not fit throws a DatabaseMappingException. Writing puts the
 * columns in declaration order first, then builds the text and its arguments side by side, so that
 * the nth placeholder meets the nth value. The finished SqlStatement also carries the table
 * changes to announce, and run hands all three to the executor. Nothing here keeps state between
 * calls.
 */
#include "data/database/table_mapping.h"

#include "data/database/database_errors.h"

#include <QSet>

namespace inkvale {

namespace table_mapping {

namespace {
// The switches below rely on [[noreturn]]: their failing cases have no return of their own, and in
// the numeric readers the blob case stands directly above the null case.
[[noreturn]] void tableMappingNullFailure(const ColumnSpec &column, const QString &table) {
    throw DatabaseMappingException(QStringLiteral("database_null_value"),
                                   QStringLiteral("Null check failed: ") + table + QLatin1Char('.') + column.name +
                                       QStringLiteral(" is declared NOT NULL but holds NULL"));
}

[[noreturn]] void tableMappingTypeFailure(const SqlValue &value, const ColumnSpec &column, const QString &table) {
    throw DatabaseMappingException(QStringLiteral("database_type_mismatch"),
                                   QStringLiteral("Cannot read ") + table + QLatin1Char('.') + column.name +
                                       QStringLiteral(" from the stored value ") + value.toDisplayString());
}
} // namespace

void readField(QString &field, const SqlValue &value, const ColumnSpec &column, const QString &table) {
    switch (value.type()) {
    case SqlValue::Type::text:
        field = value.text();
        return;
    case SqlValue::Type::integer:
        field = QString::number(value.integer());
        return;
    case SqlValue::Type::real:
        // 17 significant digits are enough for any double to be parsed back to the same value. The
        // text can look longer than expected: 0.1 is read as "0.10000000000000001", while 2.0 is
        // read as "2".
        field = QString::number(value.real(), 'g', 17);
        return;
    case SqlValue::Type::blob:
        field = QString::fromUtf8(value.blob());
        return;
    case SqlValue::Type::null:
        tableMappingNullFailure(column, table);
    }
}

void readField(qint64 &field, const SqlValue &value, const ColumnSpec &column, const QString &table) {
    switch (value.type()) {
    case SqlValue::Type::integer:
        field = value.integer();
        return;
    case SqlValue::Type::real:
        // The cast drops the fraction toward zero: 3.9 gives 3 and -3.9 gives -3.
        field = qint64(value.real());
        return;
    case SqlValue::Type::text: {
        bool ok = false;
        // Surrounding blanks are accepted but the rest must be a whole decimal number: " 42 "
        // gives 42, while "4.2", "" and numbers beyond 64 bits fail. On failure the field has
        // already been set to 0, so it must not be used after the exception.
        field = value.text().trimmed().toLongLong(&ok, 10);
        if (!ok) {
            tableMappingTypeFailure(value, column, table);
        }
        return;
    }
    case SqlValue::Type::blob:
        tableMappingTypeFailure(value, column, table);
    case SqlValue::Type::null:
        tableMappingNullFailure(column, table);
    }
}

void readField(double &field, const SqlValue &value, const ColumnSpec &column, const QString &table) {
    switch (value.type()) {
    case SqlValue::Type::integer:
        // Integers beyond 2^53 in magnitude may be rounded, since a double cannot hold each of
        // them exactly.
        field = double(value.integer());
        return;
    case SqlValue::Type::real:
        field = value.real();
        return;
    case SqlValue::Type::text: {
        bool ok = false;
        field = value.text().trimmed().toDouble(&ok);
        if (!ok) {
            tableMappingTypeFailure(value, column, table);
        }
        return;
    }
    case SqlValue::Type::blob:
        tableMappingTypeFailure(value, column, table);
    case SqlValue::Type::null:
        tableMappingNullFailure(column, table);
    }
}

// The result is parallel to spec.columns, because mapRecord walks the fields and this list with
// one index. It reads a position of -1 as NULL, so a column absent from the result empties an
// optional field and throws for a required one. With the prefix "t", a column "id" is looked up as
// "t.id".
QList<int> columnPositions(const SqlRows &rows, const TableSpec &spec, const QString &tablePrefix) {
    QList<int> positions;
    positions.reserve(spec.columns.size());
    const QString prefix = tablePrefix.isEmpty() ? QString() : tablePrefix + QLatin1Char('.');
    for (const ColumnSpec &column : spec.columns) {
        positions.append(rows.columnIndex(prefix + column.name));
    }
    return positions;
}

QString integrityMessage(const QString &changeText, const IntegrityFailures &failures) {
    QString text = QStringLiteral("Sorry, ") + changeText + QStringLiteral(" cannot be used for that because: \n");
    for (const IntegrityFailure &failure : failures) {
        text += QStringLiteral("• ") + failure.field + QStringLiteral(": ") + failure.message + QLatin1Char('\n');
    }
    return text;
}

QString placeholders(qsizetype count) {
    QString marks;
    marks.reserve(count * 3);
    for (qsizetype i = 0; i < count; ++i) {
        marks += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    }
    return marks;
}

// 1200 distinct values give chunks of 500, 500 and 200; an empty list gives no chunks, so the
// callers' loops run no statement. Duplicates are dropped across the whole list, not per chunk: a
// value repeated in two chunks would make a select return its rows twice.
QList<SqlArgs> inListChunks(const QStringList &values) {
    QList<SqlArgs> chunks;
    QSet<QString> seen;
    for (const QString &value : values) {
        if (seen.contains(value)) {
            continue;
        }
        seen.insert(value);
        if (chunks.isEmpty() || chunks.last().size() >= inListChunkSize) {
            chunks.append(SqlArgs());
        }
        chunks.last().append(SqlValue(value));
    }
    return chunks;
}

QString whereIn(const QString &column, qsizetype count, const QString &where) {
    const QString in = AppSchema::quoted(column) + QStringLiteral(" IN (") + placeholders(count) + QLatin1Char(')');
    // The parentheses keep an OR inside `where` together, as AND binds tighter. The placeholders
    // of `where` come before those of the IN list, so callers must bind its arguments first, then
    // the chunk.
    return where.isEmpty() ? in : QLatin1Char('(') + where + QStringLiteral(") AND ") + in;
}

} // namespace table_mapping

Json jsonObjectColumn(const QString &text) {
    std::optional<Json> value = json::tryParse(text);
    if (!value || !value->is_object()) {
        return Json::object();
    }
    // The move is needed because *value is not a plain local variable, so returning it directly
    // would copy the whole object.
    return std::move(*value);
}

namespace table_writes {

namespace {
// Call this in the order in which the returned pieces appear in the SQL, since each bound value is
// appended to `args` at that moment. An expression adds no argument: writing 5 and then `n + 1`
// yields "?" and "n + 1" with one value in `args`.
QString tableWritesValueSql(const ColumnWrite &write, SqlArgs &args) {
    if (write.expression) {
        return *write.expression;
    }
    args.append(write.value);
    return QStringLiteral("?");
}

// Keeps the table's declaration order whatever order the writes came in.
ColumnWrites tableWritesInColumnOrder(const TableSpec &spec, const ColumnWrites &columns) {
    ColumnWrites ordered;
    ordered.reserve(columns.size());
    for (const ColumnSpec &column : spec.columns) {
        for (const ColumnWrite &write : columns) {
            if (write.column == column.name) {
                ordered.append(write);
                break;
            }
        }
    }
    // Each column contributes its first matching write, so a smaller count means that some write
    // was left over. That catches unknown names and also a column written twice: three writes for
    // b, a, b leave two and throw.
    if (ordered.size() != columns.size()) {
        throw StateError(QStringLiteral("A change names a column that ") + spec.name +
                         QStringLiteral(" does not have"));
    }
    return ordered;
}
} // namespace

SqlStatement insertStatement(const TableSpec &spec, const ColumnWrites &columns, InsertMode mode) {
    const ColumnWrites ordered = tableWritesInColumnOrder(spec, columns);
    SqlStatement statement;
    statement.updates = {TableUpdate::inserted(spec.name)};
    QString sql = mode == InsertMode::insertOrReplace ? QStringLiteral("INSERT OR REPLACE INTO ")
                                                      : QStringLiteral("INSERT INTO ");
    sql += AppSchema::quoted(spec.name);
    // SQLite does not accept an empty column list, so a row made of defaults needs its own form.
    if (ordered.isEmpty()) {
        statement.sql = sql + QStringLiteral(" DEFAULT VALUES");
        return statement;
    }
    QStringList names;
    QStringList values;
    for (const ColumnWrite &write : ordered) {
        names << AppSchema::quoted(write.column);
        values << tableWritesValueSql(write, statement.args);
    }
    statement.sql = sql + QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                    values.join(QStringLiteral(", ")) + QLatin1Char(')');
    return statement;
}

// Bits are tested by column index, so 5 (binary 101) selects the first and third columns. The
// caller must bind its values in the same ascending order. TypedTable uses bit 63 of its cache key
// for the insert mode, so column indexes have to stay below 63.
QString insertSql(const TableSpec &spec, quint64 columns, InsertMode mode) {
    QString sql = mode == InsertMode::insertOrReplace ? QStringLiteral("INSERT OR REPLACE INTO ")
                                                      : QStringLiteral("INSERT INTO ");
    sql += AppSchema::quoted(spec.name);
    if (columns == 0) {
        return sql + QStringLiteral(" DEFAULT VALUES");
    }
    QStringList names;
    QStringList marks;
    for (int i = 0; i < spec.columns.size(); ++i) {
        if (columns & (quint64(1) << i)) {
            names << AppSchema::quoted(spec.columns[i].name);
            marks << QStringLiteral("?");
        }
    }
    return sql + QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
           marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

SqlStatement upsertStatement(const TableSpec &spec, const ColumnWrites &columns) {
    SqlStatement statement = insertStatement(spec, columns, InsertMode::insert);
    const ColumnWrites ordered = tableWritesInColumnOrder(spec, columns);
    // Without columns there is nothing to put after SET, so the plain insert of defaults is
    // returned.
    if (ordered.isEmpty()) {
        return statement;
    }
    QStringList keys;
    for (const QString &key : spec.primaryKey) {
        keys << AppSchema::quoted(key);
    }
    QStringList sets;
    for (const ColumnWrite &write : ordered) {
        // "excluded" is SQLite's name for the row the insert tried to add. Taking the values from
        // there means that the update part binds no further arguments, and an expression's result
        // is reused rather than written out again.
        sets << AppSchema::quoted(write.column) + QStringLiteral(" = \"excluded\".") + AppSchema::quoted(write.column);
    }
    statement.sql += QStringLiteral(" ON CONFLICT (") + keys.join(QStringLiteral(", ")) +
                     QStringLiteral(") DO UPDATE SET ") + sets.join(QStringLiteral(", "));
    return statement;
}

// An empty `where` updates every row, and `whereArgs` is then ignored. With no columns the SQL
// stays empty, which run treats as nothing to do.
SqlStatement updateStatement(const TableSpec &spec, const ColumnWrites &columns, const QString &where,
                             const SqlArgs &whereArgs) {
    const ColumnWrites ordered = tableWritesInColumnOrder(spec, columns);
    SqlStatement statement;
    statement.updates = {TableUpdate::updated(spec.name)};
    if (ordered.isEmpty()) {
        return statement; // nothing to set: no statement runs
    }
    QStringList sets;
    for (const ColumnWrite &write : ordered) {
        sets << AppSchema::quoted(write.column) + QStringLiteral(" = ") + tableWritesValueSql(write, statement.args);
    }
    statement.sql = QStringLiteral("UPDATE ") + AppSchema::quoted(spec.name) + QStringLiteral(" SET ") +
                    sets.join(QStringLiteral(", "));
    if (!where.isEmpty()) {
        statement.sql += QStringLiteral(" WHERE ") + where;
        statement.args += whereArgs;
    }
    return statement;
}

// An empty `where` deletes every row of the table and leaves `whereArgs` unbound.
SqlStatement deleteStatement(const TableSpec &spec, const QString &where, const SqlArgs &whereArgs) {
    SqlStatement statement;
    statement.updates = {TableUpdate::deleted(spec.name)};
    statement.sql = QStringLiteral("DELETE FROM ") + AppSchema::quoted(spec.name);
    if (!where.isEmpty()) {
        statement.sql += QStringLiteral(" WHERE ") + where;
        statement.args = whereArgs;
    }
    return statement;
}

// The statement is taken by value so that the coroutine owns it while suspended; the executor is a
// reference and must outlive the task. Empty SQL gives 0 without reaching the executor.
QCoro::Task<qint64> run(DatabaseExecutor &executor, SqlStatement statement, bool returnsRowId) {
    if (statement.sql.isEmpty()) {
        co_return 0;
    }
    if (returnsRowId) {
        co_return co_await executor.insert(statement.sql, statement.args, statement.updates);
    }
    co_return co_await executor.execute(statement.sql, statement.args, statement.updates);
}

} // namespace table_writes

// Equality also compares the table class, which is left out here: equal tables still hash alike,
// and different classes under one name merely share a bucket until == separates them.
size_t qHash(const DatabaseTable &table, size_t seed) {
    return qHashMulti(seed, table.aliasedName(), table.entityName(), quintptr(table.database()));
}

} // namespace inkvale
