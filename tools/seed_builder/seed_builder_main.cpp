// Builds the seed archive shipped among the assets: "app_loom.sqlite" at the root, a
// database of the current schema version with every table and no rows.
//
//   inkvale_seed_builder <output.zip>

#include "data/database/app_schema_migrator.h"
#include "data/database/sqlite_connection.h"
#include "shared/domain/app_exception.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <cstdio>

namespace {

// The name the installer looks for at the archive's root.
const QString seedBuilderDatabaseName = QStringLiteral("app_loom.sqlite");

// Creates the database inside the given folder and returns its bytes, so the folder may be deleted
// afterwards.
QByteArray buildSeedDatabase(const QString &folder) {
    const QString path = QDir(folder).filePath(seedBuilderDatabaseName);
    {
        // The connection ends with this block, before the file is read. Reading while it was open
        // could miss data not yet in the main file.
        auto connection = inkvale::SqliteConnection::open(path);
        inkvale::AppSchemaMigrator::ensureSchema(*connection);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read the built database");
    }
    return file.readAll();
}

// Writes beside the target and renames at the end, so a failure while writing leaves an earlier
// archive untouched.
void writeArchive(const QString &output, const QByteArray &database) {
    QDir().mkpath(QFileInfo(output).absolutePath());
    const QString partial = output + QStringLiteral(".partial");
    {
        QuaZip zip(partial);
        if (!zip.open(QuaZip::mdCreate)) {
            throw std::runtime_error("cannot create the archive");
        }
        QuaZipFile entry(&zip);
        // A fixed time keeps the archive the same from build to build.
        QuaZipNewInfo info(seedBuilderDatabaseName);
        info.dateTime = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
        // The entry has to open before it is written, and a short write counts as a failure too.
        if (!entry.open(QIODevice::WriteOnly, info) || entry.write(database) != database.size()) {
            throw std::runtime_error("cannot write the archive entry");
        }
        // The entry closes before the archive, because closing the archive writes the directory
        // that lists it.
        entry.close();
        zip.close();
        // Closing returns no result, so its failure shows only in this error code.
        if (zip.getZipError() != 0) {
            throw std::runtime_error("cannot finish the archive");
        }
    }
    // QFile::rename does not replace an existing file, so the old archive has to go first.
    QFile::remove(output);
    if (!QFile::rename(partial, output)) {
        throw std::runtime_error("cannot move the archive into place");
    }
}

} // namespace

// Exits with 2 for wrong usage, 1 for a failed build and 0 on success.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: inkvale_seed_builder <output.zip>\n");
        return 2;
    }
    try {
        // The scratch folder is deleted when the try block ends, also after an exception.
        QTemporaryDir scratch;
        if (!scratch.isValid()) {
            throw std::runtime_error("cannot create a scratch folder");
        }
        const QByteArray database = buildSeedDatabase(scratch.path());
        writeArchive(QString::fromLocal8Bit(argv[1]), database);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "inkvale_seed_builder: %s\n", error.what());
        return 1;
    }
    return 0;
}
