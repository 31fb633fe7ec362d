#pragma once

#include "app/platform/app_asset_bundle.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

// One font of the catalogue asset.
struct AppFontCatalogEntry {
    QString id;
    QString name;        // the Chinese label
    QString englishName;
    QString family;
    bool enabled = true;
    bool isSystem = false;
    QString asset;       // asset path of the font file
    QString previewSvg;
    QString previewSvgZh;
    QString previewSvgEn;

    // A string key holding another JSON type fails with AppException("font_catalog_invalid").
    static AppFontCatalogEntry fromJson(const Json &object);

    // The family the font registers under; nothing for the system entry and for an empty or
    // "none" family.
    std::optional<QString> resolvedFamily() const;
    QString displayLabel(bool preferEnglish) const;

    bool operator==(const AppFontCatalogEntry &) const = default;
};

// The catalogue of fonts the user can pick ("assets/cover/legacy/data/font.json"). The
// list is cached once loaded; a failed load is not cached, so the next call tries again.
class AppFontCatalog {
public:
    static constexpr QLatin1StringView assetPath{"assets/cover/legacy/data/font.json"};

    explicit AppFontCatalog(std::shared_ptr<AppAssetBundle> bundle = nullptr);

    // The process-wide catalogue over the shared asset bundle.
    static AppFontCatalog &instance();
    // Tests install their own asset bundle; also forgets the cached list.
    void setBundle(std::shared_ptr<AppAssetBundle> bundle);

    QCoro::Task<QList<AppFontCatalogEntry>> load();

    // Trimmed; empty gives nothing; ids of older versions map to their current ones.
    static std::optional<QString> normalizeFontId(const std::optional<QString> &id);
    // The family the theme uses for a font id: nothing for the system font.
    static std::optional<QString> normalizeFontFamily(const std::optional<QString> &id);

private:
    std::shared_ptr<AppAssetBundle> _bundle;
    std::optional<QList<AppFontCatalogEntry>> _entries;
};

// The name of a font for the user, in the current language.
QString fontDisplayNameFor(const std::optional<QString> &id, const QString &fallback);

} // namespace inkvale
