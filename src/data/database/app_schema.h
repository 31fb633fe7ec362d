#pragma once

#include "data/database/sql_value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

enum class SqlColumnType { text, integer, real };

// One column as declared: its SQL name, field name, type, nullability, SQL default and
// references clause.
struct ColumnSpec {
    QString name;      // "value_json"
    QString fieldName; // "valueJson"
    SqlColumnType type = SqlColumnType::text;
    bool nullable = false;
    std::optional<SqlValue> defaultValue;
    QString references; // the clause after the type, as declared; empty when none

    // NOT NULL without a default: an insert must give it.
    bool requiredOnInsert() const { return !nullable && !defaultValue.has_value(); }
    // "name" TYPE [NOT ]NULL [DEFAULT literal] [references]
    QString definition() const;
};

// One table of the schema: columns in declaration order and the primary key.
struct TableSpec {
    QString name;
    QList<ColumnSpec> columns;
    QStringList primaryKey;

    int columnIndex(const QString &column) const;
    const ColumnSpec *column(const QString &column) const;
    // The field names of the columns an insert must give, in declaration order.
    QStringList requiredFields() const;
    // CREATE TABLE IF NOT EXISTS "name" (..., PRIMARY KEY ("key"));
    QString createStatement() const;
};

// The 19 tables of the schema, in declaration (and creation) order.
class AppSchema {
public:
    static constexpr int version = 16;

    static const QList<TableSpec> &tables();
    // CREATE INDEX IF NOT EXISTS statements run at every open (not part of the versioned
    // schema): they keep the queries of one work's chapters proportional to that work, and
    // those of one published revision to that revision.
    static const QStringList &indexStatements();
    // A table by its SQL name; a StateError when the schema has no such table.
    static const TableSpec &table(const QString &name);

    // "value_json" -> "valueJson".
    static QString fieldNameOf(const QString &columnName);
    // The SQL literal of a default: 'text' with inner quotes doubled, or the number.
    static QString literal(const SqlValue &value);
    // A name in double quotes, inner quotes doubled.
    static QString quoted(const QString &name);
};

} // namespace inkvale
