/*
 * Builds and runs the SQL that matches rows against id lists, checks the common part of a stored
 * receipt, and prepares single-row inserts. The count, select and delete coroutines walk their
 * list in the same way: a slice of at most legacyImportSqlChunk values becomes a WHERE clause with
 * that many placeholders, and the same slice is bound as arguments. They await one statement at a
 * time on the caller's executor, which must outlive them. The insert helper runs nothing and only
 * returns a statement for the caller to execute.
 */
#include "features/migration/data/legacy_import_sql.h"

#include "data/database/database_executor.h"

namespace inkvale {

namespace {

QString legacyQuoted(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// A count of 3 gives "?,?,?", so twice the count is always enough room.
QString legacyPlaceholders(qsizetype count) {
    QString text;
    text.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i) text += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    return text;
}

// " WHERE "column" IN (?,…)" for a chunk of this many values.
QString legacyWhereIn(const QString &column, qsizetype count) {
    return QStringLiteral(" WHERE ") + legacyQuoted(column) + QStringLiteral(" IN (") + legacyPlaceholders(count) +
           QLatin1Char(')');
}

// Takes the same count as legacyWhereIn, so placeholders and bound values match; from + count must
// not pass the end of the list.
SqlArgs legacyChunkArgs(const QStringList &values, qsizetype from, qsizetype count) {
    SqlArgs args;
    args.reserve(count);
    for (qsizetype i = from; i < from + count; ++i) args.append(SqlValue(values[i]));
    return args;
}

} // namespace

// With 1,200 values this runs three queries, of 500, 500 and 200, and adds up their counts. A
// value repeated within a chunk counts its rows once, but one repeated across chunks counts them
// again, so pass distinct values when the total matters.
QCoro::Task<qint64> legacyCountRowsIn(DatabaseExecutor &executor, QString table, QString column, QStringList values) {
    qint64 total = 0;
    for (qsizetype from = 0; from < values.size(); from += legacyImportSqlChunk) {
        const qsizetype count = std::min<qsizetype>(legacyImportSqlChunk, values.size() - from);
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + legacyQuoted(table) + legacyWhereIn(column, count);
        SqlArgs args = legacyChunkArgs(values, from, count);
        const SqlRows rows = co_await executor.select(sql, std::move(args));
        total += rows.isEmpty() ? 0 : rows.at(0, 0).integer();
    }
    co_return total;
}

// Results follow chunk order, with no ordering inside a chunk and no removal of duplicates, so
// they don't line up with `values` by index.
QCoro::Task<QStringList> legacySelectIn(DatabaseExecutor &executor, QString table, QString selected, QString column,
                                        QStringList values) {
    QStringList found;
    for (qsizetype from = 0; from < values.size(); from += legacyImportSqlChunk) {
        const qsizetype count = std::min<qsizetype>(legacyImportSqlChunk, values.size() - from);
        const QString sql = QStringLiteral("SELECT ") + legacyQuoted(selected) + QStringLiteral(" FROM ") +
                            legacyQuoted(table) + legacyWhereIn(column, count);
        SqlArgs args = legacyChunkArgs(values, from, count);
        const SqlRows rows = co_await executor.select(sql, std::move(args));
        for (qsizetype i = 0; i < rows.size(); ++i) found.append(rows.at(i, 0).text());
    }
    co_return found;
}

// Each chunk is its own statement, so a failure midway undoes earlier chunks only if the caller's
// executor is in a transaction.
QCoro::Task<> legacyDeleteRowsIn(DatabaseExecutor &executor, QString table, QString column, QStringList values) {
    for (qsizetype from = 0; from < values.size(); from += legacyImportSqlChunk) {
        const qsizetype count = std::min<qsizetype>(legacyImportSqlChunk, values.size() - from);
        const QString sql = QStringLiteral("DELETE FROM ") + legacyQuoted(table) + legacyWhereIn(column, count);
        SqlArgs args = legacyChunkArgs(values, from, count);
        TableUpdates updates{TableUpdate::deleted(table)};
        co_await executor.execute(sql, std::move(args), std::move(updates));
    }
}

std::optional<Json> legacyCompletedReceiptObject(const QString &text) {
    // A receipt holds a record per chapter; far more than any real import, far less than memory.
    constexpr qsizetype receiptTextLimit = 64LL * 1024 * 1024;
    // Checked before parsing, so oversized text never costs a parse; size() counts UTF-16 units,
    // not bytes.
    if (text.size() > receiptTextLimit) return std::nullopt;
    std::optional<Json> parsed = json::tryParse(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const Json &value = *parsed;
    const auto version = value.find("schemaVersion");
    // The type is tested before get, which would throw on a mismatch; 1.0 or "1" is therefore
    // refused like a missing version.
    if (version == value.end() || !version->is_number_integer() || version->get<qint64>() != 1) return std::nullopt;
    const auto state = value.find("state");
    if (state == value.end() || !state->is_string() || state->get<std::string>() != "completed") return std::nullopt;
    const auto fingerprint = value.find("fingerprint");
    if (fingerprint == value.end() || !fingerprint->is_string() || fingerprint->get<std::string>().empty()) {
        return std::nullopt;
    }
    return parsed;
}

// The args must follow the order and number of the columns, since values bind by position: columns
// id and title end in ("id","title") VALUES (?,?).
SqlStatement legacyInsertStatement(const char *table, const QStringList &columns, SqlArgs args) {
    const QString name = QString::fromLatin1(table);
    QString sql = QStringLiteral("INSERT INTO ") + legacyQuoted(name) + QStringLiteral(" (");
    QString marks;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            sql += QLatin1Char(',');
            marks += QLatin1Char(',');
        }
        sql += legacyQuoted(columns[i]);
        marks += QLatin1Char('?');
    }
    sql += QStringLiteral(") VALUES (") + marks + QLatin1Char(')');
    return SqlStatement{sql, std::move(args), TableUpdates{TableUpdate::inserted(name)}};
}

} // namespace inkvale
