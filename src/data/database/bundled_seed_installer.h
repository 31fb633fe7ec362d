#pragma once

#include "data/database/database_connection.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class AppAssetBundle;

// Fills the application-support folder from the seed archive on the very first start,
// so a new installation begins with ready-made data. The archive holds "app_loom.sqlite"
// at its root and, optionally, a "plumet_workspace" folder. It is unpacked into the
// staging folder ".seed_install"; the workspace is moved into place before the database,
// so a database in place implies its workspace is too.
class BundledSeedInstaller {
public:
    static constexpr const char *assetPath = "assets/model_essays/seed/app_seed.zip";
    static constexpr const char *databaseFileName = appDatabaseFileName;
    static constexpr const char *workspaceFolderName = "plumet_workspace";
    static constexpr const char *stagingFolderName = ".seed_install";
    // An archive that unpacks to more than this is refused as a whole.
    static constexpr qint64 defaultUnpackedLimit = qint64(1) << 30;

    explicit BundledSeedInstaller(std::shared_ptr<AppAssetBundle> assets, qint64 unpackedLimit = defaultUnpackedLimit);

    // The first-start test: no database file, and no workspace folder or an empty one.
    QCoro::Task<bool> shouldInstallBundledSeed(QString supportFolder) const;
    // Installs the seed when the first-start test says so; true only when the seed database
    // was moved into place. Every failure leaves no staging folder behind and gives false.
    QCoro::Task<bool> installBundledSeedIfNeeded(QString supportFolder) const;

    // The unpacking and moving, blocking; runs on a pool thread. Entries that are not
    // plain files, absolute, with a ".." part, leading outside the staging folder or
    // symbolic links are skipped; the rest are written and flushed one by one.
    static bool installArchive(const QByteArray &archive, const QString &supportFolder, qint64 unpackedLimit);

private:
    std::shared_ptr<AppAssetBundle> _assets;
    qint64 _unpackedLimit;
};

// The same, with the application's own asset bundle.
QCoro::Task<bool> shouldInstallBundledSeed(QString supportFolder);
QCoro::Task<bool> installBundledSeedIfNeeded(QString supportFolder);

} // namespace inkvale
