#pragma once

#include "app/platform/app_asset_bundle.h"
#include "shared/data/json_support.h"
#include "shared/domain/cover_gradient_preset.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

// Whether the interface language prefers English names.
bool coverFontsPreferEnglish();

// One entry of a catalogue file, as the pickers show it.
struct CoverLegacyCatalogItem {
    QString id;
    QString name;
    // The entry object as read.
    Json data = Json::object();
    std::optional<QString> previewAssetPath;

    // The entry's "englishName" on an English screen when it has one, else its name.
    QString displayName(bool preferEnglish) const;

    bool operator==(const CoverLegacyCatalogItem &) const = default;
};

// The built-in cover material shipped as JSON files under "assets/cover/legacy/data". Each
// call reads its file again through the asset bundle; entries keep file order and nothing
// is skipped or merged. A missing file or one that is not JSON fails the call.
class CoverLegacyCatalog {
public:
    static constexpr QLatin1StringView dataFolder{"assets/cover/legacy/data"};

    // The shared asset bundle when none is given.
    explicit CoverLegacyCatalog(std::shared_ptr<AppAssetBundle> bundle = nullptr);

    QCoro::Task<QList<CoverLegacyCatalogItem>> loadNovelLayouts() const;
    QCoro::Task<QList<CoverLegacyCatalogItem>> loadLayouts() const;
    QCoro::Task<QList<CoverLegacyCatalogItem>> loadIcons() const;
    // "zhfonts.json" followed by "gfonts.json".
    QCoro::Task<QList<CoverLegacyCatalogItem>> loadFonts() const;
    QCoro::Task<QList<CoverLegacyCatalogItem>> loadGradients() const;
    QCoro::Task<QList<CoverLegacyCatalogItem>> loadPictures() const;
    QCoro::Task<QList<GradientPreset>> loadGradientPresets() const;

    // The entry rules of each file, for one decoded entry.
    static CoverLegacyCatalogItem novelLayoutItem(const Json &entry);
    static CoverLegacyCatalogItem layoutItem(const Json &entry);
    static CoverLegacyCatalogItem iconItem(const Json &entry);
    static CoverLegacyCatalogItem fontItem(const Json &entry);
    static CoverLegacyCatalogItem gradientItem(const Json &entry);
    static CoverLegacyCatalogItem pictureItem(const Json &entry);

private:
    // The file's array, each element as an object (a non-array gives no entries, a
    // non-object element an empty object).
    QList<Json> _loadJsonList(const QString &fileName) const;

    std::shared_ptr<AppAssetBundle> _bundle;
};

} // namespace inkvale
