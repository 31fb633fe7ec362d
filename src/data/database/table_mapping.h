#pragma once

#include "data/database/app_schema.h"
#include "data/database/database_errors.h"
#include "data/database/database_executor.h"
#include "data/database/sql_value.h"
#include "shared/data/json_support.h"

#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>
#include <typeinfo>

namespace inkvale {

class AppDatabase;

// One column of a change record: absent (not written), a value (which may be NULL), or an
// SQL expression written as it stands (`sort_order + 1`; never built from outside input).
template <typename T>
class ColumnValue {
public:
    enum class State { absent, value, expression };

    ColumnValue() = default;
    ColumnValue(T value) : _state(State::value), _value(std::move(value)) {}
    ColumnValue(std::nullopt_t) : _state(State::value) {}
    ColumnValue(std::optional<T> value) : _state(State::value), _value(std::move(value)) {}

    static ColumnValue absent() { return {}; }
    static ColumnValue null() { return ColumnValue(std::nullopt); }
    static ColumnValue sql(QString expression) {
        ColumnValue result;
        result._state = State::expression;
        result._expression = std::move(expression);
        return result;
    }

    State state() const { return _state; }
    bool isAbsent() const { return _state == State::absent; }
    bool isPresent() const { return _state != State::absent; }
    bool isExpression() const { return _state == State::expression; }
    // A present plain value that is NULL.
    bool isNull() const { return _state == State::value && !_value.has_value(); }
    const std::optional<T> &value() const { return _value; }
    const QString &expression() const { return _expression; }

    bool operator==(const ColumnValue &other) const = default;

private:
    State _state = State::absent;
    std::optional<T> _value;
    QString _expression;
};

// One column of an insert or update: a bound value, or an SQL expression.
struct ColumnWrite {
    QString column;
    SqlValue value;
    std::optional<QString> expression;

    bool operator==(const ColumnWrite &other) const = default;
};
using ColumnWrites = QList<ColumnWrite>;

// One failed column of the integrity check, under its field name.
struct IntegrityFailure {
    QString field;
    QString message;

    bool operator==(const IntegrityFailure &other) const = default;
};
using IntegrityFailures = QList<IntegrityFailure>;

namespace table_mapping {

inline const QString &notNullableMessage() {
    static const QString text = QStringLiteral("This column is not nullable and doesn't have a default value. "
                                               "Null fields thus can't be inserted.");
    return text;
}
inline const QString &requiredMessage() {
    static const QString text = QStringLiteral("This value was required, but isn't present");
    return text;
}

// Reading a stored value as a field's type, as every row mapping does: TEXT takes the text
// form of whatever is stored, INTEGER truncates reals and parses decimal text, REAL takes any
// number. NULL in a NOT NULL column fails.
void readField(QString &field, const SqlValue &value, const ColumnSpec &column, const QString &table);
void readField(qint64 &field, const SqlValue &value, const ColumnSpec &column, const QString &table);
void readField(double &field, const SqlValue &value, const ColumnSpec &column, const QString &table);
template <typename T>
void readField(std::optional<T> &field, const SqlValue &value, const ColumnSpec &column, const QString &table) {
    if (value.isNull()) {
        field.reset();
        return;
    }
    T read{};
    readField(read, value, column, table);
    field = std::move(read);
}

inline SqlValue toSql(const QString &value) { return SqlValue(value); }
inline SqlValue toSql(qint64 value) { return SqlValue(value); }
inline SqlValue toSql(double value) { return SqlValue(value); }
template <typename T>
SqlValue toSql(const std::optional<T> &value) {
    return value ? toSql(*value) : SqlValue();
}

inline size_t combineHash(size_t seed, const QString &value) { return QtPrivate::QHashCombine()(seed, value); }
inline size_t combineHash(size_t seed, qint64 value) { return QtPrivate::QHashCombine()(seed, value); }
inline size_t combineHash(size_t seed, double value) { return QtPrivate::QHashCombine()(seed, value); }
template <typename T>
size_t combineHash(size_t seed, const std::optional<T> &value) {
    return value ? combineHash(combineHash(seed, qint64(1)), *value) : combineHash(seed, qint64(0));
}

inline Json toJsonValue(const QString &value) { return Json(value.toStdString()); }
inline Json toJsonValue(qint64 value) { return Json(value); }
inline Json toJsonValue(double value) { return Json(value); }
template <typename T>
Json toJsonValue(const std::optional<T> &value) {
    return value ? toJsonValue(*value) : Json(nullptr);
}

inline QString toText(const QString &value) { return value; }
inline QString toText(qint64 value) { return QString::number(value); }
inline QString toText(double value) { return QString::number(value, 'g', 17); }
template <typename T>
QString toText(const std::optional<T> &value) {
    return value ? toText(*value) : QStringLiteral("null");
}

template <typename T>
QString valueText(const ColumnValue<T> &value) {
    switch (value.state()) {
    case ColumnValue<T>::State::absent:
        return QStringLiteral("Value.absent()");
    case ColumnValue<T>::State::expression:
        return QStringLiteral("Expression(") + value.expression() + QLatin1Char(')');
    case ColumnValue<T>::State::value:
        return QStringLiteral("Value(") + toText(value.value()) + QLatin1Char(')');
    }
    return {};
}

// The position of every column of `spec` in `rows`, read under "prefix.column" when a
// prefix is given; -1 for a column the result does not have.
QList<int> columnPositions(const SqlRows &rows, const TableSpec &spec, const QString &tablePrefix);

// The refusal text of a failed integrity check.
QString integrityMessage(const QString &changeText, const IntegrityFailures &failures);

// Values bound in one IN list at most: well below SQLite's cap on bound values per statement.
inline constexpr qsizetype inListChunkSize = 500;
// "?, ?, ?" for `count` values.
QString placeholders(qsizetype count);
// The values in chunks of at most inListChunkSize, each value once (its first place kept).
QList<SqlArgs> inListChunks(const QStringList &values);
// `where` (when given) AND "column" IN (one placeholder per value).
QString whereIn(const QString &column, qsizetype count, const QString &where);

} // namespace table_mapping

// The object a JSON column holds: an empty object when the text is blank, not JSON or not a
// JSON object. Readers of object columns go through this, so a damaged value never fails them.
Json jsonObjectColumn(const QString &text);

// Row records: `forEachField(record, f)` visits the fields in column order and
// `tableSpec()` names the table. These turn any such record into its other forms.
template <typename Record>
Record mapRecord(const SqlRows &rows, qsizetype row, const QList<int> &positions) {
    static const SqlValue missing;
    const TableSpec &spec = Record::tableSpec();
    Record record;
    int index = 0;
    Record::forEachField(record, [&](auto &field) {
        const int position = positions[index];
        table_mapping::readField(field, position < 0 ? missing : rows.at(row, position), spec.columns[index],
                                 spec.name);
        ++index;
    });
    return record;
}

template <typename Record>
Json recordToJson(const Record &record) {
    const TableSpec &spec = Record::tableSpec();
    Json json = Json::object();
    int index = 0;
    Record::forEachField(record, [&](const auto &field) {
        json[spec.columns[index].fieldName.toStdString()] = table_mapping::toJsonValue(field);
        ++index;
    });
    return json;
}

template <typename Record>
QString recordToString(const Record &record) {
    const TableSpec &spec = Record::tableSpec();
    QStringList parts;
    int index = 0;
    Record::forEachField(record, [&](const auto &field) {
        parts << spec.columns[index].fieldName + QStringLiteral(": ") + table_mapping::toText(field);
        ++index;
    });
    return QString::fromLatin1(Record::className) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

template <typename Record>
ColumnWrites recordToColumns(const Record &record) {
    const TableSpec &spec = Record::tableSpec();
    ColumnWrites writes;
    int index = 0;
    Record::forEachField(record, [&](const auto &field) {
        writes.append(ColumnWrite{spec.columns[index].name, table_mapping::toSql(field), std::nullopt});
        ++index;
    });
    return writes;
}

template <typename Record>
size_t recordHash(const Record &record, size_t seed) {
    Record::forEachField(record, [&](const auto &field) { seed = table_mapping::combineHash(seed, field); });
    return seed;
}

// Change records: `forEachColumn(change, f)` visits the ColumnValue of each column in order.
template <typename Companion>
ColumnWrites companionToColumns(const Companion &change) {
    const TableSpec &spec = Companion::tableSpec();
    ColumnWrites writes;
    int index = 0;
    Companion::forEachColumn(change, [&](const auto &value) {
        if (value.isExpression()) {
            writes.append(ColumnWrite{spec.columns[index].name, SqlValue(), value.expression()});
        } else if (value.isPresent()) {
            writes.append(ColumnWrite{spec.columns[index].name, table_mapping::toSql(value.value()), std::nullopt});
        }
        ++index;
    });
    return writes;
}

template <typename Companion>
QString companionToString(const Companion &change) {
    const TableSpec &spec = Companion::tableSpec();
    QStringList parts;
    int index = 0;
    Companion::forEachColumn(change, [&](const auto &value) {
        parts << spec.columns[index].fieldName + QStringLiteral(": ") + table_mapping::valueText(value);
        ++index;
    });
    parts << QStringLiteral("rowid: ") + table_mapping::valueText(change.rowid);
    return QString::fromLatin1(Companion::className) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

template <typename Companion>
IntegrityFailures validateCompanion(const Companion &change, bool isInserting) {
    const TableSpec &spec = Companion::tableSpec();
    IntegrityFailures failures;
    int index = 0;
    Companion::forEachColumn(change, [&](const auto &value) {
        const ColumnSpec &column = spec.columns[index];
        if (value.isNull() && !column.nullable) {
            failures.append({column.fieldName, table_mapping::notNullableMessage()});
        } else if (value.isAbsent() && isInserting && column.requiredOnInsert()) {
            failures.append({column.fieldName, table_mapping::requiredMessage()});
        }
        ++index;
    });
    return failures;
}

enum class InsertMode { insert, insertOrReplace };

// Statements built from column writes. Values are bound; expressions go in as written.
namespace table_writes {
// INSERT [OR REPLACE] INTO "t" (...) VALUES (...), or DEFAULT VALUES when nothing is present.
SqlStatement insertStatement(const TableSpec &spec, const ColumnWrites &columns, InsertMode mode);
// The SQL of an insert of the columns whose bits are set in `columns` (bit i: column i), in
// declaration order, with one placeholder each.
QString insertSql(const TableSpec &spec, quint64 columns, InsertMode mode);
// The insert above plus ON CONFLICT (key) DO UPDATE SET every given column to its new value.
SqlStatement upsertStatement(const TableSpec &spec, const ColumnWrites &columns);
// UPDATE "t" SET ... WHERE <where>; the where clause's values follow the set values.
SqlStatement updateStatement(const TableSpec &spec, const ColumnWrites &columns, const QString &where,
                             const SqlArgs &whereArgs);
SqlStatement deleteStatement(const TableSpec &spec, const QString &where, const SqlArgs &whereArgs);

// Runs a statement built above and returns the changed row count (the row id for inserts).
QCoro::Task<qint64> run(DatabaseExecutor &executor, SqlStatement statement, bool returnsRowId);
} // namespace table_writes

// What every table object holds: its database, its schema and an optional alias.
class DatabaseTable {
public:
    DatabaseTable(AppDatabase *database, const TableSpec &spec, std::optional<QString> alias = std::nullopt)
        : _database(database), _spec(&spec), _alias(std::move(alias)) {}
    virtual ~DatabaseTable() = default;

    AppDatabase *database() const { return _database; }
    const TableSpec &spec() const { return *_spec; }
    const QList<ColumnSpec> &columns() const { return _spec->columns; }
    const QStringList &primaryKey() const { return _spec->primaryKey; }
    const std::optional<QString> &alias() const { return _alias; }
    // The table's SQL name ("app_settings_entries").
    const QString &entityName() const { return _spec->name; }
    // The alias when there is one, else the table name.
    QString aliasedName() const { return _alias.value_or(_spec->name); }

    // Same table class, same aliased name, same database.
    bool operator==(const DatabaseTable &other) const {
        return typeid(*this) == typeid(other) && aliasedName() == other.aliasedName() && _database == other._database;
    }

private:
    AppDatabase *_database;
    const TableSpec *_spec;
    std::optional<QString> _alias;
};

size_t qHash(const DatabaseTable &table, size_t seed = 0);

// The table object of one table with its row record and change record. `Derived` is
// constructible from (AppDatabase *, std::optional<QString> alias).
//
// The write helpers check the change first and throw InvalidDataException before any
// SQL runs; they then return the statement's task. Executors and changes are taken by
// reference and by value as usual: keep the executor alive until the task has finished.
template <typename Derived, typename RecordT, typename CompanionT>
class TypedTable : public DatabaseTable {
public:
    using Record = RecordT;
    using Companion = CompanionT;

    TypedTable(AppDatabase *database, std::optional<QString> alias)
        : DatabaseTable(database, Record::tableSpec(), std::move(alias)) {}

    Derived createAlias(QString alias) const { return Derived(database(), std::move(alias)); }

    // The record of one result row, its columns read under "prefix." when a prefix is given.
    Record map(const SqlRows &rows, qsizetype row = 0, const QString &tablePrefix = {}) const {
        return mapRecord<Record>(rows, row, table_mapping::columnPositions(rows, spec(), tablePrefix));
    }
    // Every row of a result; a NULL in a NOT NULL column fails the whole list.
    QList<Record> mapAll(const SqlRows &rows, const QString &tablePrefix = {}) const {
        const QList<int> positions = table_mapping::columnPositions(rows, spec(), tablePrefix);
        QList<Record> records;
        records.reserve(rows.size());
        for (qsizetype row = 0; row < rows.size(); ++row) {
            records.append(mapRecord<Record>(rows, row, positions));
        }
        return records;
    }

    IntegrityFailures validateIntegrity(const Companion &change, bool isInserting = false) const {
        return validateCompanion(change, isInserting);
    }
    // Throws InvalidDataException with every failure when the check fails.
    void requireIntegrity(const Companion &change, bool isInserting) const {
        const IntegrityFailures failures = validateCompanion(change, isInserting);
        if (!failures.isEmpty()) {
            throw InvalidDataException(table_mapping::integrityMessage(companionToString(change), failures));
        }
    }

    // Inserts exactly the present columns; absent ones take their SQL defaults. Returns the row id.
    QCoro::Task<qint64> insert(DatabaseExecutor &executor, const Companion &change,
                               InsertMode mode = InsertMode::insert) const {
        requireIntegrity(change, true);
        return table_writes::run(executor, _insertStatement(change, mode), true);
    }
    // The checked insert statement of a change, for batches that write several tables at once.
    SqlStatement insertStatement(const Companion &change, InsertMode mode = InsertMode::insert) const {
        requireIntegrity(change, true);
        return _insertStatement(change, mode);
    }
    // Inserts many rows as one batch (all or none, one announcement): the fast path of
    // imports and restores.
    QCoro::Task<> insertAll(DatabaseExecutor &executor, const QList<Companion> &changes,
                            InsertMode mode = InsertMode::insert) const {
        QList<SqlStatement> statements;
        statements.reserve(changes.size());
        for (const Companion &change : changes) {
            requireIntegrity(change, true);
            statements.append(_insertStatement(change, mode));
        }
        return executor.batch(std::move(statements));
    }
    // Inserts, or on a primary-key conflict sets every given column of the existing row.
    QCoro::Task<qint64> insertOnConflictUpdate(DatabaseExecutor &executor, const Companion &change) const {
        requireIntegrity(change, true);
        return table_writes::run(executor, table_writes::upsertStatement(spec(), companionToColumns(change)), true);
    }
    // Sets the present columns on the rows `where` selects; returns how many changed.
    QCoro::Task<qint64> update(DatabaseExecutor &executor, const Companion &change, const QString &where,
                               const SqlArgs &whereArgs) const {
        requireIntegrity(change, false);
        return table_writes::run(
            executor, table_writes::updateStatement(spec(), companionToColumns(change), where, whereArgs), false);
    }
    QCoro::Task<qint64> deleteWhere(DatabaseExecutor &executor, const QString &where, const SqlArgs &whereArgs) const {
        return table_writes::run(executor, table_writes::deleteStatement(spec(), where, whereArgs), false);
    }
    // The row whose primary key is `key`, or nothing.
    QCoro::Task<std::optional<Record>> findByKey(DatabaseExecutor &executor, const SqlValue &key) const {
        return _selectFirst(&executor, selectSql(_keyWhere()), SqlArgs{key});
    }
    QCoro::Task<qint64> updateByKey(DatabaseExecutor &executor, const Companion &change, const SqlValue &key) const {
        return update(executor, change, _keyWhere(), SqlArgs{key});
    }
    QCoro::Task<qint64> deleteByKey(DatabaseExecutor &executor, const SqlValue &key) const {
        return deleteWhere(executor, _keyWhere(), SqlArgs{key});
    }
    // The rows whose `column` holds one of `values` and that meet `where` (when given), read in
    // chunks of bound values. Each chunk comes in `orderBy`; callers that need one order over
    // every row sort the result.
    QCoro::Task<QList<Record>> selectWhereIn(DatabaseExecutor &executor, const QString &column,
                                             const QStringList &values, const QString &where = {},
                                             const SqlArgs &whereArgs = {}, const QString &orderBy = {}) const {
        return _selectIn(&executor, column, values, where, whereArgs, orderBy);
    }
    // Deletes the rows whose `column` holds one of `values` (and that meet `where`), chunk by
    // chunk; run it inside a transaction to delete all or nothing. Returns how many went.
    QCoro::Task<qint64> deleteWhereIn(DatabaseExecutor &executor, const QString &column, const QStringList &values,
                                      const QString &where = {}, const SqlArgs &whereArgs = {}) const {
        return _deleteIn(&executor, column, values, where, whereArgs);
    }
    // The one row `where` selects. A state error "No element" when there is none, "Too many
    // elements" when there are several.
    QCoro::Task<Record> selectSingle(DatabaseExecutor &executor, const QString &where,
                                     const SqlArgs &whereArgs = {}) const {
        return _selectSingle(&executor, selectSql(where) + QStringLiteral(" LIMIT 2"), whereArgs);
    }
    // The one row `where` selects, or nothing; "Too many elements" when there are several.
    QCoro::Task<std::optional<Record>> selectSingleOrNull(DatabaseExecutor &executor, const QString &where,
                                                          const SqlArgs &whereArgs = {}) const {
        return _selectSingleOrNull(&executor, selectSql(where) + QStringLiteral(" LIMIT 2"), whereArgs);
    }
    // The row whose primary key is `key`; "No element" when there is none.
    QCoro::Task<Record> getByKeyOrThrow(DatabaseExecutor &executor, const SqlValue &key) const {
        return _selectSingle(&executor, selectSql(_keyWhere()), SqlArgs{key});
    }
    // The first row that selectWhere would give, or nothing.
    QCoro::Task<std::optional<Record>> selectFirst(DatabaseExecutor &executor, const QString &where,
                                                   const SqlArgs &whereArgs = {}, const QString &orderBy = {}) const {
        return _selectFirst(&executor, selectSql(where, orderBy) + QStringLiteral(" LIMIT 1"), whereArgs);
    }
    // SELECT * FROM the table WHERE `where` (all rows when empty) ORDER BY `orderBy`.
    QCoro::Task<QList<Record>> selectWhere(DatabaseExecutor &executor, const QString &where = {},
                                           const SqlArgs &whereArgs = {}, const QString &orderBy = {}) const {
        return _selectRecords(&executor, selectSql(where, orderBy), whereArgs);
    }
    QString selectSql(const QString &where = {}, const QString &orderBy = {}) const {
        QString sql = QStringLiteral("SELECT * FROM ") + AppSchema::quoted(entityName());
        if (!where.isEmpty()) {
            sql += QStringLiteral(" WHERE ") + where;
        }
        if (!orderBy.isEmpty()) {
            sql += QStringLiteral(" ORDER BY ") + orderBy;
        }
        return sql;
    }

private:
    // The insert of the present columns. Plain values (the usual case) reuse the SQL text
    // built for the same set of columns before.
    SqlStatement _insertStatement(const Companion &change, InsertMode mode) const {
        quint64 present = 0;
        bool plain = true;
        SqlArgs args;
        args.reserve(spec().columns.size());
        int index = 0;
        Companion::forEachColumn(change, [&](const auto &value) {
            if (value.isExpression()) {
                plain = false;
            } else if (value.isPresent()) {
                present |= quint64(1) << index;
                args.append(table_mapping::toSql(value.value()));
            }
            ++index;
        });
        if (!plain) {
            return table_writes::insertStatement(spec(), companionToColumns(change), mode);
        }
        const quint64 key = present | (mode == InsertMode::insertOrReplace ? quint64(1) << 63 : 0);
        auto sql = _insertSql.constFind(key);
        if (sql == _insertSql.constEnd()) {
            sql = _insertSql.insert(key, table_writes::insertSql(spec(), present, mode));
        }
        if (_inserted.isEmpty()) {
            _inserted.insert(TableUpdate::inserted(entityName()));
        }
        return SqlStatement{*sql, std::move(args), _inserted};
    }

    QString _keyWhere() const { return AppSchema::quoted(primaryKey().first()) + QStringLiteral(" = ?"); }

    static QCoro::Task<std::optional<Record>> _selectFirst(DatabaseExecutor *executor, QString sql, SqlArgs args) {
        const SqlRows rows = co_await executor->select(sql, args);
        if (rows.isEmpty()) {
            co_return std::nullopt;
        }
        co_return mapRecord<Record>(rows, 0, table_mapping::columnPositions(rows, Record::tableSpec(), {}));
    }

    static QCoro::Task<QList<Record>> _selectRecords(DatabaseExecutor *executor, QString sql, SqlArgs args) {
        const SqlRows rows = co_await executor->select(sql, args);
        const QList<int> positions = table_mapping::columnPositions(rows, Record::tableSpec(), {});
        QList<Record> records;
        records.reserve(rows.size());
        for (qsizetype row = 0; row < rows.size(); ++row) {
            records.append(mapRecord<Record>(rows, row, positions));
        }
        co_return records;
    }

    static QCoro::Task<std::optional<Record>> _selectSingleOrNull(DatabaseExecutor *executor, QString sql,
                                                                  SqlArgs args) {
        const SqlRows rows = co_await executor->select(sql, args);
        if (rows.size() > 1) {
            throw StateError(QStringLiteral("Too many elements"));
        }
        if (rows.isEmpty()) {
            co_return std::nullopt;
        }
        co_return mapRecord<Record>(rows, 0, table_mapping::columnPositions(rows, Record::tableSpec(), {}));
    }

    static QCoro::Task<Record> _selectSingle(DatabaseExecutor *executor, QString sql, SqlArgs args) {
        std::optional<Record> record = co_await _selectSingleOrNull(executor, sql, args);
        if (!record) {
            throw StateError(QStringLiteral("No element"));
        }
        co_return std::move(*record);
    }

    static QCoro::Task<QList<Record>> _selectIn(DatabaseExecutor *executor, QString column, QStringList values,
                                                QString where, SqlArgs whereArgs, QString orderBy) {
        const TableSpec &table = Record::tableSpec();
        QList<Record> records;
        for (const SqlArgs &chunk : table_mapping::inListChunks(values)) {
            QString sql = QStringLiteral("SELECT * FROM ") + AppSchema::quoted(table.name) + QStringLiteral(" WHERE ") +
                          table_mapping::whereIn(column, chunk.size(), where);
            if (!orderBy.isEmpty()) {
                sql += QStringLiteral(" ORDER BY ") + orderBy;
            }
            const SqlArgs args = whereArgs + chunk;
            const SqlRows rows = co_await executor->select(sql, args);
            const QList<int> positions = table_mapping::columnPositions(rows, table, {});
            for (qsizetype row = 0; row < rows.size(); ++row) {
                records.append(mapRecord<Record>(rows, row, positions));
            }
        }
        co_return records;
    }

    static QCoro::Task<qint64> _deleteIn(DatabaseExecutor *executor, QString column, QStringList values,
                                         QString where, SqlArgs whereArgs) {
        qint64 deleted = 0;
        for (const SqlArgs &chunk : table_mapping::inListChunks(values)) {
            SqlStatement statement = table_writes::deleteStatement(
                Record::tableSpec(), table_mapping::whereIn(column, chunk.size(), where), whereArgs + chunk);
            deleted += co_await table_writes::run(*executor, std::move(statement), false);
        }
        co_return deleted;
    }

    mutable QHash<quint64, QString> _insertSql;
    mutable TableUpdates _inserted;
};

} // namespace inkvale
