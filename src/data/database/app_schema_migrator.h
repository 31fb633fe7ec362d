#pragma once

#include <QString>
#include <QStringList>

namespace inkvale {

class SqliteConnection;

// Brings a database file to the current schema version. Runs on the connection's own
// thread before any other statement of that connection.
class AppSchemaMigrator {
public:
    // The opening check: a file at the current version is left alone; a file without a
    // schema (version 0) gets every table; an older file gets the upgrade groups that its
    // version needs. Creation or upgrade and the new version are written in one
    // transaction, so a failure (or a crash) leaves the file exactly as it was and the next
    // open starts again from the same version. A file of a newer version is refused with
    // DatabaseVersionNewerException and never written. The indexes of
    // AppSchema::indexStatements are made where missing and their table exists: with the
    // creation or upgrade, in its transaction; at the open of a current file that lacks one,
    // in a transaction of its own, and not at all when the file cannot be written.
    static void ensureSchema(SqliteConnection &connection);

    // The creation step: every table, in declaration order.
    static void create(SqliteConnection &connection);
    // The upgrade step from `from` (any version but the current one), group by group.
    static void upgrade(SqliteConnection &connection, int from);
    // The numbers of the upgrade groups that run for a file of version `from`, in order.
    static QList<int> upgradeGroupsFor(int from);
};

} // namespace inkvale
