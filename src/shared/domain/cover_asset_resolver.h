#pragma once

#include <QString>

#include <optional>

namespace inkvale {

enum class CoverAssetResolutionStatus { bundled, declaredMissing, unsupported };

struct CoverAssetResolution {
    QString sourcePath; // the reference, trimmed
    CoverAssetResolutionStatus status = CoverAssetResolutionStatus::unsupported;
    // The asset for bundled; where the file would be for declaredMissing.
    std::optional<QString> assetPath;
    std::optional<QString> note;

    bool operator==(const CoverAssetResolution &) const = default;
};

// Maps image and font references of cover documents and catalogues (older catalogue
// paths, paths of the cover assets) onto the application's asset folder
// "assets/cover/legacy". Does no input or output.
struct CoverAssetResolver {
    static CoverAssetResolution resolve(const QString &reference);
    static std::optional<QString> resolveBundledPath(const QString &reference);
};

} // namespace inkvale
