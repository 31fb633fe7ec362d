#pragma once

#include "shared/domain/app_exception.h"

namespace inkvale {

// An error that SQLite reported, with its result codes and the statement that failed.
class SqliteException : public AppException {
public:
    SqliteException(int resultCode, int extendedCode, QString message, QString sql = {});

    int resultCode() const { return _resultCode; }
    int extendedCode() const { return _extendedCode; }
    const QString &sql() const { return _sql; }

    QString toString() const override;

private:
    int _resultCode;
    int _extendedCode;
    QString _sql;
};

// A write refused before any SQL ran: a required value is missing or a NOT NULL column
// would receive NULL. The text lists every failing field.
class InvalidDataException : public AppException {
public:
    explicit InvalidDataException(QString message)
        : AppException(QStringLiteral("invalid_data"), std::move(message)) {}
};

// A result row that does not fit its record: NULL in a NOT NULL column, or a value that
// cannot be read as the column's type. Only a damaged file produces it.
class DatabaseMappingException : public AppException {
public:
    DatabaseMappingException(QString code, QString message) : AppException(std::move(code), std::move(message)) {}
};

// The file was written by a newer schema than this version knows. It is left untouched.
class DatabaseVersionNewerException : public AppException {
public:
    DatabaseVersionNewerException(int storedVersion, int supportedVersion);

    int storedVersion() const { return _storedVersion; }
    // The code leads the text, so the start-up error page names it.
    QString toString() const override;

private:
    int _storedVersion;
};

} // namespace inkvale
