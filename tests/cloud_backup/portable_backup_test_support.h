#pragma once

#include "data/database/app_database.h"
#include "features/cloud_backup/domain/portable_backup_errors.h"
#include "shared/domain/app_exception.h"

#include <QString>
#include <QStringList>

#include <string>

namespace inkvale::test {

// The tables a backup carries, with the content snapshots its restore removes.
QStringList portableStoryTables();
// The tables a restore leaves as they are.
QStringList portableUntouchedTables();
// Every row of the tables in rowid order, each value with its SQLite type, one line a row.
QString dumpTables(AppDatabase &database, const QStringList &tables);

// What a call ends in: "ok", "format:<code>", "state:<code>", "type", "parse", or
// "other:<code>" for any other application error.
template <typename Call>
std::string outcomeOf(Call &&call) {
    try {
        call();
    } catch (const PortableBackupFormatError &error) {
        return "format:" + error.message().toStdString();
    } catch (const StateError &error) {
        return "state:" + error.message().toStdString();
    } catch (const AppException &error) {
        if (error.code() == QLatin1String("json_type_error")) return "type";
        if (error.code() == QLatin1String("json_invalid")) return "parse";
        return "other:" + error.code().toStdString();
    }
    return "ok";
}

} // namespace inkvale::test
