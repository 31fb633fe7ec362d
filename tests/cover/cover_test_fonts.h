/*
 * Builds a working CoverFontService on an in-memory bundle, so tests control which fonts exist and
 * can count how often one is registered. The constructor fills the bundle first, then makes the
 * two catalogues that read it, then the loader, then the service. Loader and service receive raw
 * pointers, so a copy of the shared service must not be used after this struct is gone.
 */
#pragma once

#include "app/platform/app_asset_bundle.h"
#include "features/cover/application/cover_font_service.h"
#include "shared/data/app_font_catalog.h"
#include "shared/data/runtime_font_loader.h"

#include "test_support.h"

#include <memory>

namespace inkvale::test {

// The shipped Caladea file behind a catalogue of our own (with a font whose file is missing
// and the system font), counting registrations.
struct SheetFonts {
    std::shared_ptr<MapAssetBundle> bundle = std::make_shared<MapAssetBundle>();
    std::unique_ptr<AppFontCatalog> catalog;
    std::unique_ptr<AppFontCatalog> loaderCatalog;
    std::unique_ptr<RuntimeFontLoader> loader;
    std::shared_ptr<CoverFontService> service;
    int registrations = 0;

    explicit SheetFonts(bool empty = false) {
        // An empty catalogue lists no fonts, yet the Caladea bytes are still put in the bundle
        // below.
        bundle->put(AppFontCatalog::assetPath, empty ? QByteArray("[]") : QByteArray(R"([
            {"id": "caladea", "name": "卡拉迪亚", "englishName": "Caladea", "family": "caladea", "asset": "fonts/caladea.ttf"},
            {"id": "broken", "name": "坏", "family": "brokenfamily", "asset": "fonts/missing.ttf"},
            {"id": "system-default", "name": "系统字体", "englishName": "System font", "family": "none", "isSystem": true}
        ])"));
        const ResourceAssetBundle shipped;
        bundle->put(QStringLiteral("fonts/caladea.ttf"), shipped.load(QStringLiteral("assets/cover/legacy/ttf/Caladea-Regular.ttf")));
        catalog = std::make_unique<AppFontCatalog>(bundle);
        loaderCatalog = std::make_unique<AppFontCatalog>(bundle);
        // The callback captures this, so the struct has to stay at one address while the loader is
        // in use.
        loader = std::make_unique<RuntimeFontLoader>(loaderCatalog.get(), bundle, [this](const QByteArray &bytes) {
            // Counted before the attempt, so a registration that fails is included.
            ++registrations;
            return RuntimeFontLoader::registerWithFontDatabase(bytes);
        });
        service = std::make_shared<CoverFontService>(catalog.get(), loader.get());
    }
};

} // namespace inkvale::test
