#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <variant>
#include <vector>

namespace inkvale {

// One SQL value as SQLite stores it: NULL, a 64-bit integer, a double, UTF-16 text or bytes.
class SqlValue {
public:
    enum class Type { null, integer, real, text, blob };

    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    SqlValue(int value) : _value(qint64(value)) {}
    SqlValue(qint64 value) : _value(value) {}
    SqlValue(double value) : _value(value) {}
    SqlValue(bool value) : _value(qint64(value ? 1 : 0)) {}
    SqlValue(QString value) : _value(std::move(value)) {}
    SqlValue(QLatin1StringView value) : _value(QString(value)) {}
    SqlValue(QByteArray value) : _value(std::move(value)) {}
    SqlValue(const char *) = delete; // say QStringLiteral: the encoding must be explicit

    Type type() const { return static_cast<Type>(_value.index()); }
    bool isNull() const { return _value.index() == 0; }

    // Plain accessors: the value when it has that type, else the type's empty value.
    qint64 integer() const;
    double real() const;
    const QString &text() const;
    const QByteArray &blob() const;

    // SQL-literal-like text for messages and text forms ("null" for NULL).
    QString toDisplayString() const;

    bool operator==(const SqlValue &other) const = default;

private:
    std::variant<std::monostate, qint64, double, QString, QByteArray> _value;
};

using SqlArgs = QList<SqlValue>;

class SqlRows;

// One row of a result, read in place. Valid as long as its SqlRows lives.
class SqlRow {
public:
    SqlRow(const SqlRows *rows, qsizetype index) : _rows(rows), _index(index) {}

    const SqlValue &value(int column) const;
    // The value of the column of that name, or NULL when the result has no such column.
    const SqlValue &value(const QString &column) const;
    int columnCount() const;

private:
    const SqlRows *_rows;
    qsizetype _index;
};

// The rows of one query: column names once, values row after row.
class SqlRows {
public:
    SqlRows() = default;
    explicit SqlRows(QStringList columns) : _columns(std::move(columns)) {}

    const QStringList &columns() const { return _columns; }
    int columnCount() const { return int(_columns.size()); }
    qsizetype size() const { return _columns.isEmpty() ? 0 : qsizetype(_values.size()) / _columns.size(); }
    bool isEmpty() const { return size() == 0; }
    // -1 when the result has no column of that name.
    int columnIndex(const QString &name) const { return int(_columns.indexOf(name)); }

    SqlRow row(qsizetype index) const { return SqlRow(this, index); }
    SqlRow first() const { return row(0); }
    const SqlValue &at(qsizetype row, int column) const { return _values[size_t(row * _columns.size() + column)]; }

    // Used by the reader: appends the values of one row, in column order.
    void append(SqlValue value) { _values.push_back(std::move(value)); }
    void reserveRows(qsizetype rows) { _values.reserve(size_t(rows * _columns.size())); }

    bool operator==(const SqlRows &other) const = default;

private:
    QStringList _columns;
    std::vector<SqlValue> _values;
};

// The kind of a change that a write announces to watched queries.
enum class TableUpdateKind { insert, update, deletion, unspecified };

// One announced change: this table changed in this way.
struct TableUpdate {
    QString table;
    TableUpdateKind kind = TableUpdateKind::unspecified;

    static TableUpdate inserted(QString table) { return {std::move(table), TableUpdateKind::insert}; }
    static TableUpdate updated(QString table) { return {std::move(table), TableUpdateKind::update}; }
    static TableUpdate deleted(QString table) { return {std::move(table), TableUpdateKind::deletion}; }
    static TableUpdate any(QString table) { return {std::move(table), TableUpdateKind::unspecified}; }

    bool operator==(const TableUpdate &other) const = default;
};

size_t qHash(const TableUpdate &update, size_t seed = 0);

using TableUpdates = QSet<TableUpdate>;

// The set after the schema's rule is applied until nothing new is added: a deletion (or a
// change of unknown kind) in story_chapters also deletes the chapters' cards, as the
// declared cascade would.
TableUpdates expandTableUpdates(TableUpdates updates);

// One statement with its bound values and the changes it announces, for batches.
struct SqlStatement {
    QString sql;
    SqlArgs args;
    TableUpdates updates;
};

} // namespace inkvale
