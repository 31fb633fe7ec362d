#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace inkvale {

// Reads the application's own assets by their path ("assets/l10n/en.json").
class AppAssetBundle {
public:
    virtual ~AppAssetBundle() = default;
    // The asset's bytes; throws AppException("asset_missing") when there is no such asset.
    virtual QByteArray load(const QString &path) const = 0;

    static std::shared_ptr<AppAssetBundle> shared();
    static void setShared(std::shared_ptr<AppAssetBundle> bundle);
};

// The assets compiled into the resource file shipped beside the binaries.
class ResourceAssetBundle final : public AppAssetBundle {
public:
    QByteArray load(const QString &path) const override;

    // Registers the resource file once per process; false when it cannot be found.
    static bool ensureRegistered();
};

} // namespace inkvale
