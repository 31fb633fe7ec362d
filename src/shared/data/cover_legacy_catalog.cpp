/*
 * Reads the bundled cover catalogue files and turns their entries into picker items or gradient
 * presets. The picker path is lenient: _loadJsonList yields objects, coverCatalogItems applies one
 * static entry rule to each, and a field without a usable string gets that rule's fallback. The
 * preset path is strict: GradientPreset::fromJson throws on the first member of the wrong kind.
 * The load methods are coroutines without a suspension point, so reading and parsing run on the
 * calling thread.
 */
#include "shared/data/cover_legacy_catalog.h"

#include "app/platform/platform_profile.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/cover_asset_resolver.h"

namespace inkvale {

// A prefix test on the lowered code, so "en", "EN" and "en_GB" all count as English.
bool coverFontsPreferEnglish() { return AppLanguage::currentLanguageCode().toLower().startsWith(QLatin1String("en")); }

namespace {

// A number, null or other kind counts as absent, but an empty string is a value: {"title": ""}
// gives "", {"title": 5} gives nothing.
std::optional<QString> coverCatalogString(const Json &entry, const char *key) {
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_string()) {
        return std::nullopt;
    }
    return json::toQString(it->get<std::string>());
}

// The first key that holds a string wins, even an empty one: for the keys title and id, {"title":
// "", "id": "a"} gives "", not "a". The fallback applies only when none of the keys holds a
// string.
QString coverCatalogFirst(const Json &entry, std::initializer_list<const char *> keys, const QString &fallback) {
    for (const char *key : keys) {
        if (auto value = coverCatalogString(entry, key)) {
            return *value;
        }
    }
    return fallback;
}

// An absent or empty path never reaches the resolver.
std::optional<QString> coverCatalogResolved(const std::optional<QString> &path) {
    if (!path || path->isEmpty()) {
        return std::nullopt;
    }
    return CoverAssetResolver::resolveBundledPath(*path);
}

// Being noreturn, it lets callers use an iterator right after the check that rejects a missing
// member, without an else branch.
[[noreturn]] void coverCatalogInvalid(const QString &what) {
    throw AppException(QStringLiteral("cover_catalog_invalid"), QStringLiteral("Invalid gradient preset: ") + what);
}

// A member that must be absent, null or of the wanted kind; nothing for absent or null.
const Json *coverCatalogOptional(const Json &object, const char *key, bool (Json::*isKind)() const noexcept,
                                 const char *kind) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    // The caller passes the kind test as a member pointer, so one helper serves lists, numbers,
    // strings and objects.
    if (!((*it).*isKind)()) {
        coverCatalogInvalid(QStringLiteral("\"%1\" is not %2").arg(QLatin1String(key), QLatin1String(kind)));
    }
    // Points into the caller's object, so it may be used only while that object lives.
    return &*it;
}

// "gradientType" and "colors" are required; the other members may be absent or null and then leave
// the field as GradientLayerData initialises it. Any fault throws, so a half-read layer is never
// returned.
GradientLayerData coverCatalogLayer(const Json &layer) {
    if (!layer.is_object()) {
        coverCatalogInvalid(QStringLiteral("a layer is not an object"));
    }
    GradientLayerData data;
    const auto type = layer.find("gradientType");
    if (type == layer.end() || !type->is_string()) {
        coverCatalogInvalid(QStringLiteral("\"gradientType\" is not a string"));
    }
    data.gradientType = json::toQString(type->get<std::string>());
    const auto colors = layer.find("colors");
    if (colors == layer.end() || !colors->is_array()) {
        coverCatalogInvalid(QStringLiteral("\"colors\" is not a list"));
    }
    for (const Json &color : *colors) {
        if (!color.is_string()) {
            coverCatalogInvalid(QStringLiteral("a colour is not a string"));
        }
        data.colors.append(json::toQString(color.get<std::string>()));
    }
    if (const Json *stops = coverCatalogOptional(layer, "stops", &Json::is_array, "a list")) {
        // Collected apart and assigned once complete: an empty array still assigns an empty list,
        // while an absent one assigns nothing.
        QList<double> values;
        for (const Json &stop : *stops) {
            if (!stop.is_number()) {
                coverCatalogInvalid(QStringLiteral("a stop is not a number"));
            }
            values.append(stop.get<double>());
        }
        data.stops = values;
    }
    if (const Json *angle = coverCatalogOptional(layer, "angle", &Json::is_number, "a number")) {
        data.angle = angle->get<double>();
    }
    if (const Json *direction = coverCatalogOptional(layer, "direction", &Json::is_string, "a string")) {
        data.direction = json::toQString(direction->get<std::string>());
    }
    if (const Json *cx = coverCatalogOptional(layer, "cx", &Json::is_number, "a number")) {
        data.cx = cx->get<double>();
    }
    if (const Json *cy = coverCatalogOptional(layer, "cy", &Json::is_number, "a number")) {
        data.cy = cy->get<double>();
    }
    return data;
}

} // namespace

// Requires "id" and "gradients"; the rest is optional. The exception for a bad layer passes
// through, so one faulty layer rejects the whole preset.
GradientPreset GradientPreset::fromJson(const Json &object) {
    if (!object.is_object()) {
        coverCatalogInvalid(QStringLiteral("an entry is not an object"));
    }
    GradientPreset preset;
    const auto id = object.find("id");
    if (id == object.end() || !id->is_string()) {
        coverCatalogInvalid(QStringLiteral("\"id\" is not a string"));
    }
    preset.id = json::toQString(id->get<std::string>());
    // Called only for its check: the title is not stored, yet {"title": 3} still rejects the
    // entry.
    coverCatalogOptional(object, "title", &Json::is_string, "a string");
    if (const Json *type = coverCatalogOptional(object, "type", &Json::is_string, "a string")) {
        preset.type = json::toQString(type->get<std::string>());
    }
    const auto gradients = object.find("gradients");
    if (gradients == object.end() || !gradients->is_array()) {
        coverCatalogInvalid(QStringLiteral("\"gradients\" is not a list"));
    }
    // Layers keep the order of the array, and an empty array gives a preset without layers.
    for (const Json &layer : *gradients) {
        preset.gradients.append(coverCatalogLayer(layer));
    }
    if (const Json *modes = coverCatalogOptional(object, "blendModes", &Json::is_array, "a list")) {
        QStringList names;
        for (const Json &mode : *modes) {
            if (!mode.is_string()) {
                coverCatalogInvalid(QStringLiteral("a blend mode is not a string"));
            }
            names.append(json::toQString(mode.get<std::string>()));
        }
        preset.blendModes = names;
    }
    if (const Json *raw = coverCatalogOptional(object, "rawData", &Json::is_object, "an object")) {
        preset.rawData = *raw;
    }
    return preset;
}

QString CoverLegacyCatalogItem::displayName(bool preferEnglish) const {
    if (preferEnglish) {
        // Read from the raw entry, since the item has no field for it. A name of blanks only falls
        // back to `name`; any other is returned untrimmed.
        const std::optional<QString> english = coverCatalogString(data, "englishName");
        if (english && !english->trimmed().isEmpty()) return *english;
    }
    return name;
}

// A null bundle is kept as null; the load methods look up the shared one at each call.
CoverLegacyCatalog::CoverLegacyCatalog(std::shared_ptr<AppAssetBundle> bundle) : _bundle(std::move(bundle)) {}

QList<Json> CoverLegacyCatalog::_loadJsonList(const QString &fileName) const {
    const std::shared_ptr<AppAssetBundle> bundle = _bundle ? _bundle : AppAssetBundle::shared();
    const Json decoded = json::parseBytes(bundle->load(dataFolder + QLatin1Char('/') + fileName));
    QList<Json> entries;
    if (!decoded.is_array()) {
        return entries;
    }
    for (const Json &element : decoded) {
        // The empty object keeps the count and positions of the file: [{"name": "A"}, 7] gives two
        // entries, and iconItem names the second "icon".
        entries.append(element.is_object() ? element : Json::object());
    }
    return entries;
}

// The preview path is passed on as written, without the resolver that layoutItem uses. An entry
// with only {"id": "n1"} gets "n1" as its name too; an empty one becomes "novel-layout" with the
// name "Novel Layout".
CoverLegacyCatalogItem CoverLegacyCatalog::novelLayoutItem(const Json &entry) {
    return {coverCatalogFirst(entry, {"id"}, QStringLiteral("novel-layout")),
            coverCatalogFirst(entry, {"title", "id"}, QStringLiteral("Novel Layout")), entry,
            coverCatalogString(entry, "previewAssetPath")};
}

// Id and name both come from "name", so entries with equal names share an id; only the fallbacks
// differ.
CoverLegacyCatalogItem CoverLegacyCatalog::layoutItem(const Json &entry) {
    return {coverCatalogFirst(entry, {"name"}, QStringLiteral("layout")),
            coverCatalogFirst(entry, {"name"}, QStringLiteral("Layout")), entry,
            coverCatalogResolved(coverCatalogString(entry, "picture"))};
}

CoverLegacyCatalogItem CoverLegacyCatalog::iconItem(const Json &entry) {
    const QString id = coverCatalogFirst(entry, {"name"}, QStringLiteral("icon"));
    return {id, id, entry, std::nullopt};
}

// An entry's own preview comes first. Failing that, a "cn" font gets a path built from its code:
// "abc" gives "assets/cover/legacy/images/font/abc/font.svg". Other languages stay without a
// preview.
CoverLegacyCatalogItem CoverLegacyCatalog::fontItem(const Json &entry) {
    std::optional<QString> preview = coverCatalogResolved(coverCatalogString(entry, "preview"));
    // A missing language counts as "en", so such an entry gets no built path.
    if (!preview && coverCatalogFirst(entry, {"language"}, QStringLiteral("en")) == QLatin1String("cn")) {
        // "sname" is used only when "code" holds no string; an empty "code" hides it and leaves
        // the preview unset.
        const QString code = coverCatalogFirst(entry, {"code", "sname"}, QString());
        if (!code.isEmpty()) {
            preview = QStringLiteral("assets/cover/legacy/images/font/") + code + QStringLiteral("/font.svg");
        }
    }
    return {coverCatalogFirst(entry, {"id", "name"}, QStringLiteral("font")),
            coverCatalogFirst(entry, {"name"}, QStringLiteral("Font")), entry, preview};
}

CoverLegacyCatalogItem CoverLegacyCatalog::gradientItem(const Json &entry) {
    return {coverCatalogFirst(entry, {"id", "name"}, QStringLiteral("gradient")),
            coverCatalogFirst(entry, {"name"}, QStringLiteral("Gradient")), entry, std::nullopt};
}

// The preview is taken from the first of four keys that holds a string, in the order listed.
CoverLegacyCatalogItem CoverLegacyCatalog::pictureItem(const Json &entry) {
    std::optional<QString> reference;
    for (const char *key : {"preview", "image", "picture", "src"}) {
        // The assignment is the condition: a match ends the search with `reference` set, and
        // without one it stays empty. An empty string also ends the search, and
        // coverCatalogResolved then turns it into no preview.
        if ((reference = coverCatalogString(entry, key))) {
            break;
        }
    }
    return {coverCatalogFirst(entry, {"id", "name"}, QStringLiteral("picture")),
            coverCatalogFirst(entry, {"name"}, QStringLiteral("Picture")), entry, coverCatalogResolved(reference)};
}

namespace {
// Gives one item per entry in the same order. The rule is a plain function pointer, which the
// static entry rules fit.
QList<CoverLegacyCatalogItem> coverCatalogItems(const QList<Json> &entries,
                                                CoverLegacyCatalogItem (*rule)(const Json &)) {
    QList<CoverLegacyCatalogItem> items;
    items.reserve(entries.size());
    for (const Json &entry : entries) {
        items.append(rule(entry));
    }
    return items;
}
} // namespace

QCoro::Task<QList<CoverLegacyCatalogItem>> CoverLegacyCatalog::loadNovelLayouts() const {
    co_return coverCatalogItems(_loadJsonList(QStringLiteral("novel-layouts.json")), &novelLayoutItem);
}

QCoro::Task<QList<CoverLegacyCatalogItem>> CoverLegacyCatalog::loadLayouts() const {
    co_return coverCatalogItems(_loadJsonList(QStringLiteral("layouts.json")), &layoutItem);
}

QCoro::Task<QList<CoverLegacyCatalogItem>> CoverLegacyCatalog::loadIcons() const {
    co_return coverCatalogItems(_loadJsonList(QStringLiteral("icons.json")), &iconItem);
}

QCoro::Task<QList<CoverLegacyCatalogItem>> CoverLegacyCatalog::loadFonts() const {
    // Both files share one entry rule. If the second file fails to load, the exception also
    // discards the items of the first.
    QList<CoverLegacyCatalogItem> items = coverCatalogItems(_loadJsonList(QStringLiteral("zhfonts.json")), &fontItem);
    items.append(coverCatalogItems(_loadJsonList(QStringLiteral("gfonts.json")), &fontItem));
    co_return items;
}

QCoro::Task<QList<CoverLegacyCatalogItem>> CoverLegacyCatalog::loadGradients() const {
    co_return coverCatalogItems(_loadJsonList(QStringLiteral("gradientcss.json")), &gradientItem);
}

QCoro::Task<QList<CoverLegacyCatalogItem>> CoverLegacyCatalog::loadPictures() const {
    co_return coverCatalogItems(_loadJsonList(QStringLiteral("pictures.json")), &pictureItem);
}

QCoro::Task<QList<GradientPreset>> CoverLegacyCatalog::loadGradientPresets() const {
    const std::shared_ptr<AppAssetBundle> bundle = _bundle ? _bundle : AppAssetBundle::shared();
    // Parsed here rather than through _loadJsonList, which would swap a non-object for an empty
    // object and so hide the "an entry is not an object" failure.
    const Json decoded = json::parseBytes(bundle->load(dataFolder + QStringLiteral("/gradients_parsed.json")));
    QList<GradientPreset> presets;
    if (decoded.is_array()) {
        for (const Json &entry : decoded) {
            // One invalid entry throws out of the whole call, so the caller gets either all
            // presets or none.
            presets.append(GradientPreset::fromJson(entry));
        }
    }
    co_return presets;
}

} // namespace inkvale
