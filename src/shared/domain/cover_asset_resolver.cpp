/*
 * Maps an old cover reference to its place under assets/cover/legacy and tells whether it is
 * bundled, declared missing or unsupported. resolve tries its rules in a fixed order and the first
 * match wins, so moving a step can change a status. The answer comes from the tables alone; no
 * file is looked up. resolveBundledPath narrows that answer to paths that count as bundled.
 */
#include "shared/domain/cover_asset_resolver.h"

#include "shared/domain/text_rules.h"

#include <array>
#include <utility>

namespace inkvale {

namespace {

struct CoverPrefixRule {
    const char *prefix;
    const char *replacement;
    const char *note;
};

// No prefix here begins another, so the order is free; a broader prefix added later must come
// after the narrower ones.
constexpr std::array coverAssetPrefixRules{
    CoverPrefixRule{"assets/data/", "assets/cover/legacy/data/", nullptr},
    CoverPrefixRule{"assets/images/cover/", "assets/cover/legacy/images/cover/", nullptr},
    CoverPrefixRule{"assets/images/layout/", "assets/cover/legacy/images/layout/", nullptr},
    CoverPrefixRule{"assets/images/font/", "assets/cover/legacy/images/font/", nullptr},
    CoverPrefixRule{"assets/woff2/", "assets/cover/legacy/ttf/", nullptr},
};

constexpr std::array coverMissingPrefixRules{
    CoverPrefixRule{"assets/font/", "assets/cover/legacy/font/",
                    "旧字体原始文件目录仅保留引用，当前 AU 不下载也不内置字体原件。"},
    CoverPrefixRule{"assets/video/", "assets/cover/legacy/video/",
                    "旧视频模板素材体积较大，当前 AU 先记录路径兼容，不纳入 MVP 包体。"},
};

// Exact paths. The second would also match the "assets/woff2/" rule and count as bundled, so
// resolve must check this list before the prefixes.
constexpr std::array coverMissingReferences{
    std::pair{"assets/images/picture/pic1.png", "原始资源未在参考仓库中找到，暂记为缺失。"},
    std::pair{"assets/woff2/zhankuxiaoweilogo.woff2",
              "旧 JSON 有引用，但可用源码仓中仅找到预览 SVG，未找到 woff2 文件。"},
};

constexpr std::array coverFixedMappings{
    std::pair{"assets/gfonts.json", "assets/cover/legacy/data/gfonts.json"},
    std::pair{"assets/zhfonts.json", "assets/cover/legacy/data/zhfonts.json"},
};

// A template because arrays of different lengths are different types. The note is written only on
// a match, and callers that do not need it pass nothing.
template <typename Rules>
std::optional<QString> coverApplyPrefix(const Rules &rules, const QString &path, const char **note = nullptr) {
    for (const auto &rule : rules) {
        const QString prefix = QString::fromUtf8(rule.prefix);
        if (path.startsWith(prefix)) {
            if (note) {
                *note = rule.note;
            }
            // Keeps everything after the prefix: "assets/images/cover/a.png" becomes
            // "assets/cover/legacy/images/cover/a.png".
            return QString::fromUtf8(rule.replacement) + path.mid(prefix.size());
        }
    }
    return std::nullopt;
}

// Gives the place a declared missing file would have, without judging whether it is there.
std::optional<QString> coverKnownPath(const QString &path) {
    for (const auto &[from, to] : coverFixedMappings) {
        if (path == QLatin1String(from)) {
            return QString::fromUtf8(to);
        }
    }
    if (auto mapped = coverApplyPrefix(coverAssetPrefixRules, path)) {
        return mapped;
    }
    if (auto mapped = coverApplyPrefix(coverMissingPrefixRules, path)) {
        return mapped;
    }
    // Broader than the rules in resolve, and needed for "assets/images/picture/pic1.png", which no
    // narrower rule covers. In resolve, other pictures directly under this folder stay
    // unsupported.
    if (path.startsWith(QLatin1String("assets/images/"))) {
        return QStringLiteral("assets/cover/legacy/images/") + path.mid(QStringLiteral("assets/images/").size());
    }
    return std::nullopt;
}

} // namespace

CoverAssetResolution CoverAssetResolver::resolve(const QString &reference) {
    const QString path = TextRules::trim(reference);
    // Captures the trimmed path by reference, so it must not outlive this call.
    const auto unsupported = [&path](const QString &note) {
        return CoverAssetResolution{path, CoverAssetResolutionStatus::unsupported, std::nullopt, note};
    };
    if (path.isEmpty()) {
        return unsupported(QStringLiteral("空路径不属于可解析的 legacy 资源。"));
    }
    // A path that is already mapped comes back unchanged, so a result can be resolved again.
    if (path.startsWith(QLatin1String("assets/cover/legacy"))) {
        return {path, CoverAssetResolutionStatus::bundled, path, std::nullopt};
    }
    for (const auto &[from, to] : coverFixedMappings) {
        if (path == QLatin1String(from)) {
            return {path, CoverAssetResolutionStatus::bundled, QString::fromUtf8(to), std::nullopt};
        }
    }
    for (const auto &[missing, note] : coverMissingReferences) {
        if (path == QLatin1String(missing)) {
            return {path, CoverAssetResolutionStatus::declaredMissing, coverKnownPath(path), QString::fromUtf8(note)};
        }
    }
    // Each rule in the missing table has a note, so a match always leaves text here.
    const char *note = nullptr;
    if (auto mapped = coverApplyPrefix(coverMissingPrefixRules, path, &note)) {
        return {path, CoverAssetResolutionStatus::declaredMissing, mapped, QString::fromUtf8(note)};
    }
    if (auto mapped = coverApplyPrefix(coverAssetPrefixRules, path)) {
        return {path, CoverAssetResolutionStatus::bundled, mapped, std::nullopt};
    }
    // Only these two files directly under assets/images count as bundled; section with -1 takes
    // the part after the last slash, for example "empty.png".
    if (path == QLatin1String("assets/images/empty.png") || path == QLatin1String("assets/images/extra.png")) {
        return {path, CoverAssetResolutionStatus::bundled,
                QStringLiteral("assets/cover/legacy/images/") + path.section(QLatin1Char('/'), -1), std::nullopt};
    }
    return unsupported(QStringLiteral("当前路径不在 legacy cover 兼容清单内。"));
}

std::optional<QString> CoverAssetResolver::resolveBundledPath(const QString &reference) {
    const CoverAssetResolution resolution = resolve(reference);
    // A declared missing reference can carry a mapped path too; it is held back here so that
    // callers do not take it for a bundled file.
    if (resolution.status != CoverAssetResolutionStatus::bundled) {
        return std::nullopt;
    }
    return resolution.assetPath;
}

} // namespace inkvale
