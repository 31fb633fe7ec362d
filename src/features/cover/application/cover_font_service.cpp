/*
 * Turns the enabled catalogue entries into font items and loads single fonts on demand.
 * initialize() has to finish before a lookup finds anything; getOrLoadFontFamily() then goes from
 * id to item to a pending load, which the detached _load() settles. The item list holds the state
 * listeners see, while the _pending hash lets later callers join a running load. The service may
 * be destroyed during a wait, so code after one checks a QPointer or uses only the shared pending
 * state.
 */
#include "features/cover/application/cover_font_service.h"

#include "shared/data/app_font_catalog.h"
#include "app/platform/app_tasks.h"

#include <qcoro/qcorosignal.h>

namespace inkvale {

namespace {

// initialize() derives cached from has_value(), so an empty asset text must become none here.
std::optional<QString> coverFontOptionalText(const QString &text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

CoverFontService::CoverFontService(AppFontCatalog *catalog, RuntimeFontLoader *loader, QObject *parent)
    : QObject(parent), _catalog(catalog), _loader(loader) {}

// Callers still waiting on a load keep its shared state; the load ends them when it finishes.
CoverFontService::~CoverFontService() = default;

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
    // Overlapping calls can both pass the first check, as the flag is set only at the end; the
    // later one stops here and does not overwrite load states changed meanwhile.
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
        // A font with an asset starts as cached but idle: its file is known, its loadedFamily is
        // not set yet.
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
    // No fontsChanged() is fired here; callers learn of the new list by awaiting this task.
    self->_fonts = fonts;
    self->_initialized = true;
}

std::optional<CoverFontItem> CoverFontService::getFont(const QString &fontId) const {
    const std::optional<QString> id = AppFontCatalog::normalizeFontId(fontId);
    if (!id) return std::nullopt;
    for (const CoverFontItem &item : _fonts) {
        if (item.id == *id) return item;
    }
    return std::nullopt;
}

std::optional<CoverFontItem> CoverFontService::getFontByCode(const QString &family) const {
    const std::optional<QString> normalized = AppFontCatalog::normalizeFontFamily(family);
    for (const CoverFontItem &item : _fonts) {
        if (!normalized ? item.isSystem : item.family == *normalized) return item;
    }
    return std::nullopt;
}

void CoverFontService::_updateFontState(const QString &fontId, CoverFontLoadState state,
                                        const std::optional<QString> &loadedFamily, std::optional<bool> cached) {
    for (CoverFontItem &item : _fonts) {
        if (item.id != fontId) continue;
        CoverFontItem changed = item;
        changed.loadState = state;
        // An omitted family or flag keeps its old value, so a change to loading or failed clears
        // neither.
        if (loadedFamily) changed.loadedFamily = loadedFamily;
        if (cached) changed.cached = *cached;
        item = changed;
        // Nothing touches the list after the signal, so a slot may change _fonts.
        emit fontsChanged();
        return;
    }
}

QCoro::Task<std::optional<QString>> CoverFontService::getOrLoadFontFamily(QString fontId) {
    const std::optional<CoverFontItem> item = getFont(fontId);
    if (!item) co_return std::nullopt;
    if (item->isSystem) {
        _updateFontState(item->id, CoverFontLoadState::loaded, std::nullopt, true);
        co_return std::nullopt;
    }
    // A failed font does not stop here, and its pending entry is gone, so the next request tries
    // again.
    if (item->loadState == CoverFontLoadState::loaded && item->loadedFamily) co_return item->loadedFamily;
    std::shared_ptr<detail::PendingFontLoad> pending = _pending.value(item->id);
    if (!pending) {
        pending = std::make_shared<detail::PendingFontLoad>();
        // The entry goes in before _load() starts, because a load that ends without waiting
        // removes it at once; inserted later, it would stay behind as finished.
        _pending.insert(item->id, pending);
        _updateFontState(item->id, CoverFontLoadState::loading);
        QPointer<RuntimeFontLoader> loader = _loader ? _loader : QPointer<RuntimeFontLoader>(RuntimeFontLoader::instance());
        detachTask(_load(QPointer<CoverFontService>(this), loader, item->id, pending), QStringLiteral("cover"));
    }
    // The signal of a finished load has already been fired, so waiting for it now would never end.
    if (!pending->done) co_await qCoro(pending.get(), &detail::PendingFontLoad::finished);
    std::optional<QString> family = pending->family;
    co_return family;
}

QCoro::Task<> CoverFontService::_load(QPointer<CoverFontService> self, QPointer<RuntimeFontLoader> loader, QString id,
                                      std::shared_ptr<detail::PendingFontLoad> pending) {
    std::optional<QString> family;
    if (loader) {
        try {
            family = co_await loader->ensureFamily(std::optional<QString>(id));
        } catch (...) {
            // A font that cannot be loaded falls back to the default face; nothing is shown.
            family.reset();
        }
    }
    if (family && family->isEmpty()) family.reset();
    if (self) {
        // The entry and the item are settled before the signal, so a resumed caller finds the
        // final state.
        self->_pending.remove(id);
        if (family) {
            self->_updateFontState(id, CoverFontLoadState::loaded, family, true);
        } else {
            self->_updateFontState(id, CoverFontLoadState::failed);
        }
    }
    // Done even when the service is gone, or its callers would wait forever; the family comes
    // first because they read it as soon as they resume.
    pending->family = family;
    pending->done = true;
    emit pending->finished();
}

QCoro::Task<std::optional<QString>> CoverFontService::getOrLoadFontFamilyByCode(QString code) {
    const std::optional<CoverFontItem> item = getFontByCode(code);
    if (!item) co_return std::nullopt;
    co_return co_await getOrLoadFontFamily(item->id);
}

} // namespace inkvale
