/*
 * Checks a table of old asset references against the status, path and note that CoverAssetResolver
 * gives for them. Each row goes through both resolve() and resolveBundledPath(), so the two are
 * held to agree. References are trimmed before matching, and a path can be known without its file
 * being bundled.
 */
#include "shared/domain/cover_asset_resolver.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

TEST(CoverAssetResolverTest, MapsReferencesOntoTheCoverAssets) {
    using S = CoverAssetResolutionStatus;
    struct Row {
        const char *reference;
        S status;
        std::optional<QString> asset;
    };
    // Known references have "assets/" replaced by "assets/cover/legacy/". Exceptions shown here
    // are woff2 files, which move to ttf under the same name, zhfonts.json, which moves to data,
    // and paths already beginning with assets/cover/, which stay unchanged.
    const Row rows[] = {
        {"  assets/images/cover/a.png  ", S::bundled, QStringLiteral("assets/cover/legacy/images/cover/a.png")},
        {"assets/cover/legacyx", S::bundled, QStringLiteral("assets/cover/legacyx")},
        {"assets/data/font.json", S::bundled, QStringLiteral("assets/cover/legacy/data/font.json")},
        {"assets/woff2/x.woff2", S::bundled, QStringLiteral("assets/cover/legacy/ttf/x.woff2")},
        {"assets/woff2/zhankuxiaoweilogo.woff2", S::declaredMissing,
         QStringLiteral("assets/cover/legacy/ttf/zhankuxiaoweilogo.woff2")},
        {"assets/images/picture/pic1.png", S::declaredMissing, QStringLiteral("assets/cover/legacy/images/picture/pic1.png")},
        {"assets/images/picture/pic2.png", S::unsupported, std::nullopt},
        {"assets/images/empty.png", S::bundled, QStringLiteral("assets/cover/legacy/images/empty.png")},
        {"assets/font/x.ttf", S::declaredMissing, QStringLiteral("assets/cover/legacy/font/x.ttf")},
        {"assets/video/a.mp4", S::declaredMissing, QStringLiteral("assets/cover/legacy/video/a.mp4")},
        {"assets/zhfonts.json", S::bundled, QStringLiteral("assets/cover/legacy/data/zhfonts.json")},
        {"https://example.test/a.png", S::unsupported, std::nullopt},
        {"   ", S::unsupported, std::nullopt},
    };
    for (const auto &row : rows) {
        const auto result = CoverAssetResolver::resolve(QString::fromUtf8(row.reference));
        EXPECT_EQ(result.status, row.status) << row.reference;
        EXPECT_EQ(result.assetPath, row.asset) << row.reference;
        EXPECT_EQ(result.sourcePath, QString::fromUtf8(row.reference).trimmed()) << row.reference;
        // A note accompanies both kinds of failure and is absent for a bundled asset.
        EXPECT_EQ(result.note.has_value(), row.status != S::bundled) << row.reference;
        // Stricter than resolve(): a declaredMissing row has a path there but yields none here.
        EXPECT_EQ(CoverAssetResolver::resolveBundledPath(QString::fromUtf8(row.reference)),
                  row.status == S::bundled ? row.asset : std::nullopt)
            << row.reference;
    }
    EXPECT_EQ(CoverAssetResolver::resolve(QString()).note, QStringLiteral("空路径不属于可解析的 legacy 资源。"));
}

} // namespace
