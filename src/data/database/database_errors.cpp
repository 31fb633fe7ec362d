/*
 * Builds the message and display texts of these exceptions; the code and message go to the
 * AppException base, and toString adds the details.
 */
#include "data/database/database_errors.h"

namespace inkvale {

SqliteException::SqliteException(int resultCode, int extendedCode, QString message, QString sql)
    : AppException(QStringLiteral("sqlite_error"), std::move(message)), _resultCode(resultCode),
      _extendedCode(extendedCode), _sql(std::move(sql)) {}

// Shows the extended code because it is the more exact one: a broken UNIQUE constraint gives
// "SqliteException(2067): ..." where the plain code is 19. The SQL suffix is left out when no
// statement was given.
QString SqliteException::toString() const {
    QString text = QStringLiteral("SqliteException(%1): %2").arg(_extendedCode).arg(message());
    if (!_sql.isEmpty()) {
        text += QStringLiteral(", while running: ") + _sql;
    }
    return text;
}

// Only the stored version becomes a field; the supported one survives in the message alone.
DatabaseVersionNewerException::DatabaseVersionNewerException(int storedVersion, int supportedVersion)
    : AppException(QStringLiteral("database_version_newer"),
                   QStringLiteral("The database file has schema version %1, newer than this version of Inkvale "
                                  "reads (%2). It was left unchanged; open it with the newer version.")
                       .arg(storedVersion)
                       .arg(supportedVersion)),
      _storedVersion(storedVersion) {}

QString DatabaseVersionNewerException::toString() const { return code() + QStringLiteral(": ") + message(); }

} // namespace inkvale
