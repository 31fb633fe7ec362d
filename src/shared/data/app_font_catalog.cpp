/*
 * Reads the font list asset into entries, caches the enabled ones, and turns stored font ids into
 * current ids, families and labels. load() passes each JSON object through fromJson and fills the
 * cache that setBundle() empties. The id helpers are static and do not consult the loaded list, so
 * they work before any load. fontDisplayNameFor normalizes the id first and then takes its label
 * from the message tables.
 */
#include "shared/data/app_font_catalog.h"

#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QHash>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace inkvale {

namespace {

// A missing key and an explicit null both give an empty string. Any other non-string value throws,
// and since load() does not catch it, one such value fails the whole list.
QString fontCatalogString(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return {};
    }
    if (!it->is_string()) {
        throw AppException(QStringLiteral("font_catalog_invalid"),
                           QStringLiteral("Font catalog value of \"%1\" is not a string").arg(QLatin1String(key)));
    }
    return TextRules::trim(json::toQString(it->get<std::string>()));
}

} // namespace

AppFontCatalogEntry AppFontCatalogEntry::fromJson(const Json &object) {
    AppFontCatalogEntry entry;
    entry.id = fontCatalogString(object, "id");
    entry.name = fontCatalogString(object, "name");
    entry.englishName = fontCatalogString(object, "englishName");
    entry.family = fontCatalogString(object, "family");
    const auto enabled = object.find("enabled");
    // Only an explicit false disables a font: a missing key, null or a non-boolean such as 0
    // leaves it enabled.
    entry.enabled = !(enabled != object.end() && enabled->is_boolean() && !enabled->get<bool>());
    const auto system = object.find("isSystem");
    // The opposite default: only an explicit true marks the system entry.
    entry.isSystem = system != object.end() && system->is_boolean() && system->get<bool>();
    entry.asset = fontCatalogString(object, "asset");
    entry.previewSvg = fontCatalogString(object, "previewSvg");
    entry.previewSvgZh = fontCatalogString(object, "previewSvgZh");
    entry.previewSvgEn = fontCatalogString(object, "previewSvgEn");
    return entry;
}

std::optional<QString> AppFontCatalogEntry::resolvedFamily() const {
    if (isSystem || family.isEmpty() || family == QLatin1String("none")) {
        return std::nullopt;
    }
    return family;
}

// Each label falls back to the other, so the result is empty only when both name and englishName
// are.
QString AppFontCatalogEntry::displayLabel(bool preferEnglish) const {
    if (preferEnglish && !englishName.isEmpty()) {
        return englishName;
    }
    return name.isEmpty() ? englishName : name;
}

// A null bundle is allowed; load() then uses the shared one.
AppFontCatalog::AppFontCatalog(std::shared_ptr<AppAssetBundle> bundle) : _bundle(std::move(bundle)) {}

AppFontCatalog &AppFontCatalog::instance() {
    static AppFontCatalog catalog;
    return catalog;
}

void AppFontCatalog::setBundle(std::shared_ptr<AppAssetBundle> bundle) {
    _bundle = std::move(bundle);
    // The cached list came from the previous bundle, and load() would keep returning it.
    _entries.reset();
}

QCoro::Task<QList<AppFontCatalogEntry>> AppFontCatalog::load() {
    if (_entries) {
        // QCoro moves from the expression of co_return: hand it a copy of the cache.
        QList<AppFontCatalogEntry> cached = *_entries;
        co_return cached;
    }
    // The local pointer keeps the bundle alive across the suspension below, even if the member is
    // replaced meanwhile.
    const auto bundle = _bundle ? _bundle : AppAssetBundle::shared();
    // Asset reads are asynchronous for callers: let them overlap as they would on disk.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    const Json document = json::parseBytes(bundle->load(assetPath));
    if (!document.is_array()) {
        throw AppException(QStringLiteral("font_catalog_invalid"), QStringLiteral("Font catalog is not a list"));
    }
    QList<AppFontCatalogEntry> entries;
    for (const Json &element : document) {
        if (!element.is_object()) {
            // Elements that are not objects are skipped, while an object with a wrongly typed
            // string aborts the load.
            continue;
        }
        AppFontCatalogEntry entry = AppFontCatalogEntry::fromJson(element);
        if (entry.enabled) {
            entries.append(std::move(entry));
        }
    }
    // Reached only after the whole document was read, so an exception above leaves the cache
    // unset.
    _entries = entries;
    co_return entries;
}

std::optional<QString> AppFontCatalog::normalizeFontId(const std::optional<QString> &id) {
    if (!id) {
        return std::nullopt;
    }
    const QString trimmed = TextRules::trim(*id);
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    // Keys match exactly, including case, which is why several spellings of one id are listed.
    static const QHash<QString, QString> legacy = {
        {QStringLiteral("openkaimedium"), QStringLiteral("openkai")},
        {QStringLiteral("alibabapuhuiti"), QStringLiteral("openkai")},
        {QStringLiteral("siyuansongti"), QStringLiteral("openkai")},
        {QStringLiteral("FernhillShouxie1"), QStringLiteral("fernhillshouxietiyi")},
        {QStringLiteral("FernHillShouxie1"), QStringLiteral("fernhillshouxietiyi")},
        {QStringLiteral("FernHillShouxie1-Regular"), QStringLiteral("fernhillshouxietiyi")},
        {QStringLiteral("FernHillShouxie1.ttf"), QStringLiteral("fernhillshouxietiyi")},
        {QStringLiteral("FernHillShouXieTi1"), QStringLiteral("fernhillshouxietiyi")},
        {QStringLiteral("FernHillShouXieTi1.ttf"), QStringLiteral("fernhillshouxietiyi")},
    };
    // An id without a mapping comes back trimmed: " siyuansongti " gives "openkai", while "abc"
    // stays "abc".
    return legacy.value(trimmed, trimmed);
}

std::optional<QString> AppFontCatalog::normalizeFontFamily(const std::optional<QString> &id) {
    const auto normalized = normalizeFontId(id);
    // Compared after normalizing, so " none " also counts as no family. Otherwise the id itself is
    // returned, not the family field of a catalogue entry.
    if (!normalized || *normalized == QLatin1String("system-default") || *normalized == QLatin1String("none")) {
        return std::nullopt;
    }
    return normalized;
}

QString fontDisplayNameFor(const std::optional<QString> &id, const QString &fallback) {
    const auto normalized = AppFontCatalog::normalizeFontId(id);
    // An empty optional compares unequal to every string, so a missing id passes all three checks
    // and reaches the fallback.
    if (normalized == QStringLiteral("system-default")) {
        return appText(QStringLiteral("settingsSystemFont"));
    }
    if (normalized == QStringLiteral("openkai")) {
        return appText(QStringLiteral("writerFontOpenkaiReading"));
    }
    if (normalized == QStringLiteral("fernhillshouxietiyi")) {
        return appText(QStringLiteral("fontFernhillHandwriting"));
    }
    const QString trimmed = TextRules::trim(fallback);
    return trimmed.isEmpty() ? appText(QStringLiteral("settingsSystemFont")) : trimmed;
}

} // namespace inkvale
