#include "features/cover/application/cover_font_service.h"

#include "shared/data/app_font_catalog.h"
#include "shared/data/runtime_font_loader.h"

namespace inkvale {

namespace {

std::optional<QString> coverFontOptionalText(const QString &text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

CoverFontService::CoverFontService(AppFontCatalog *catalog, RuntimeFontLoader *loader, QObject *parent)
    : QObject(parent), _catalog(catalog), _loader(loader) {}

std::shared_ptr<CoverFontService> CoverFontService::shared() {
    static const std::shared_ptr<CoverFontService> service = std::make_shared<CoverFontService>();
    return service;
}

QCoro::Task<> CoverFontService::initialize() {
    if (_initialized) co_return;
    QPointer<CoverFontService> self(this);
    AppFontCatalog &catalog = _catalog ? *_catalog : AppFontCatalog::instance();
    if (!_loader) _loader = RuntimeFontLoader::instance();
    const QList<AppFontCatalogEntry> entries = co_await catalog.load();
    if (!self || self->_initialized) co_return;
    QList<CoverFontItem> fonts;
    for (const AppFontCatalogEntry &entry : entries) {
        if (!entry.enabled) continue;
        CoverFontItem item;
        item.id = entry.id;
        item.family = entry.resolvedFamily().value_or(entry.id);
        item.name = entry.name;
        item.englishName = entry.englishName;
        item.assetPath = coverFontOptionalText(entry.asset);
        item.previewSvg = coverFontOptionalText(entry.previewSvg);
        item.previewSvgZh = coverFontOptionalText(entry.previewSvgZh);
        item.previewSvgEn = coverFontOptionalText(entry.previewSvgEn);
        item.isSystem = entry.isSystem;
        item.cached = entry.isSystem || item.assetPath.has_value();
        item.loadState = entry.isSystem ? CoverFontLoadState::loaded : CoverFontLoadState::idle;
        // A font the application declares itself (the default reading font) is there from
        // the start, without a file to load.
        if (!entry.isSystem && self->_loader) {
            if (const std::optional<QString> family = self->_loader->familyFor(entry.id); family && !item.assetPath) {
                item.loadState = CoverFontLoadState::loaded;
                item.cached = true;
                item.loadedFamily = family;
            }
        }
        fonts.append(item);
    }
    self->_fonts = fonts;
    self->_initialized = true;
}

std::optional<CoverFontItem> CoverFontService::getFontByCode(const QString &family) const {
    const std::optional<QString> normalized = AppFontCatalog::normalizeFontFamily(family);
    for (const CoverFontItem &item : _fonts) {
        if (!normalized ? item.isSystem : item.family == *normalized) return item;
    }
    return std::nullopt;
}

CoverFontItem *CoverFontService::_find(const QString &id) {
    for (CoverFontItem &item : _fonts) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

QCoro::Task<std::optional<QString>> CoverFontService::getOrLoadFontFamily(QString fontId) {
    QPointer<CoverFontService> self(this);
    CoverFontItem *item = _find(fontId);
    if (!item) co_return std::nullopt;
    if (item->isSystem) {
        item->loadState = CoverFontLoadState::loaded;
        item->cached = true;
        co_return std::nullopt;
    }
    if (item->loadState == CoverFontLoadState::loaded && item->loadedFamily) co_return item->loadedFamily;
    item->loadState = CoverFontLoadState::loading;
    QPointer<RuntimeFontLoader> loader = _loader ? _loader : QPointer<RuntimeFontLoader>(RuntimeFontLoader::instance());
    if (item->loadedFamily && !item->assetPath) co_return item->loadedFamily;
    std::optional<QString> family;
    if (loader) {
        try {
            const std::optional<QString> request = fontId;
            family = co_await loader->ensureFamily(request);
        } catch (...) {
            family.reset();
        }
    }
    if (!self) co_return family;
    if (CoverFontItem *current = self->_find(fontId)) {
        current->loadState = family ? CoverFontLoadState::loaded : CoverFontLoadState::failed;
        if (family) {
            current->cached = true;
            current->loadedFamily = family;
        }
    }
    co_return family;
}

} // namespace inkvale
