/*
 * Shows the catalogue's fonts as preview cards and hands the picked one to a callback. The first
 * show starts a single load through the font service; when it ends, the sorted fonts are kept and
 * the card is built from them. A system font goes to the callback at once, while another font is
 * first marked as loading and waits for its family. Each change of that mark rebuilds the whole
 * card, and these rebuilds are queued because they delete the widget that was tapped.
 */
#include "features/cover/presentation/cover_font_swiper_sheet.h"

#include "app/platform/ui_task.h"
#include "app/theme_service.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_font_picker.h"
#include "shared/presentation/shared_panels.h"

#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

QString coverFontDisplayLabel(const CoverFontItem &font, bool preferEnglish) {
    if (preferEnglish && !font.englishName.isEmpty()) return font.englishName;
    if (!font.name.isEmpty()) return font.name;
    return font.englishName;
}

namespace {

// Lower ranks sort first. Either the id or the family may carry a known key, and the better rank
// wins: id "openkai" with an unlisted family gives min(1, 100) = 1.
int familyPriority(const CoverFontItem &font) {
    // The catalogue names these by id; their families may differ.
    const auto rank = [](const QString &key) {
        if (key == QLatin1String("system-default")) return 0;
        if (key == QLatin1String("openkai")) return 1;
        if (key == QLatin1String("fernhillshouxietiyi") || key == QLatin1String("qingsongshouxietiyi")) return 2;
        return 100;
    };
    return std::min(rank(font.id), rank(font.family));
}

} // namespace

QList<CoverFontItem> CoverFontSwiperSheet::sortFonts(QList<CoverFontItem> fonts) {
    // Stable, so fonts with equal rank and name keep the order they came in. Rank outweighs the
    // name: a font named "Z" with rank 0 comes before one named "A" with rank 100.
    std::stable_sort(fonts.begin(), fonts.end(), [](const CoverFontItem &a, const CoverFontItem &b) {
        const int pa = familyPriority(a);
        const int pb = familyPriority(b);
        if (pa != pb) return pa < pb;
        // Code-unit order, as stored.
        return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    });
    return fonts;
}

// A null service falls back to the shared one. Nothing is loaded here; the layout stays empty
// until the sheet is shown.
CoverFontSwiperSheet::CoverFontSwiperSheet(std::optional<QString> currentFontId,
                                           std::function<void(const CoverFontItem &)> onSelected,
                                           std::shared_ptr<CoverFontService> service, QWidget *parent)
    : QWidget(parent), _currentFontId(std::move(currentFontId)), _onSelected(std::move(onSelected)),
      _service(service ? std::move(service) : CoverFontService::shared()) {
    setObjectName(QStringLiteral("cover-font-swiper-sheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void CoverFontSwiperSheet::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Show events come again after each hide, so the flag keeps the load to one per sheet.
    if (_started) return;
    _started = true;
    detachTask(this, _loadFonts(QPointer<CoverFontSwiperSheet>(this), _service), QStringLiteral("cover"));
}

UiTask<> CoverFontSwiperSheet::_loadFonts(QPointer<CoverFontSwiperSheet> self,
                                               std::shared_ptr<CoverFontService> service) {
    co_await service->initialize();
    // Both fields are set before the build, which shows nothing while _loaded is false or the list
    // is empty.
    self->_fonts = sortFonts(service->fonts());
    self->_loaded = true;
    self->_build();
}

void CoverFontSwiperSheet::_build() {
    // The old body goes at once, not through deleteLater, so a caller running inside one of its
    // cards has to queue this method. The swiper sat inside that body, so its pointer is cleared
    // along with it.
    delete _body;
    _body = nullptr;
    _swiper = nullptr;
    if (!_loaded || _fonts.isEmpty()) return;
    const SharedPanelColors colors = SharedPanelColors::fromTheme(ThemeService::instance()->theme());
    const bool english = coverFontsPreferEnglish();
    QList<SharedFontSwiperOption> options;
    for (const CoverFontItem &font : std::as_const(_fonts)) {
        SharedFontSwiperOption option;
        option.id = font.id;
        option.label = coverFontDisplayLabel(font, english);
        option.family = font.loadedFamily;
        option.isSystem = font.isSystem;
        option.previewAsset = font.previewSvg;
        option.previewAssetZh = font.previewSvgZh;
        option.previewAssetEn = font.previewSvgEn;
        options.append(option);
    }
    // The swiper reports its own option type, and the id leads back to the full font in _fonts.
    // With no current font, the system default is marked.
    _swiper = new SharedFontSwiper(options, _currentFontId.value_or(QStringLiteral("system-default")), _loadingId,
                                   colors, [this](const SharedFontSwiperOption &option) {
                                       for (const CoverFontItem &font : std::as_const(_fonts)) {
                                           if (font.id == option.id) {
                                               _handleSelect(font);
                                               return;
                                           }
                                       }
                                   });
    auto *card = new SharedPanelSectionCard(colors, appText(QStringLiteral("coverSheetFont")), _swiper);
    _body = new SharedPanelSheetBody({card});
    layout()->addWidget(_body);
}

void CoverFontSwiperSheet::_handleSelect(const CoverFontItem &font) {
    if (font.isSystem) {
        if (_onSelected) _onSelected(font);
        return;
    }
    _loadingId = font.id;
    // The card is rebuilt after the tap that asked for it has returned.
    QMetaObject::invokeMethod(this, [this] { _build(); }, Qt::QueuedConnection);
    // The font goes in by value, so the coroutine has its own copy while it waits.
    detachTask(this, _select(QPointer<CoverFontSwiperSheet>(this), _service, font), QStringLiteral("cover"));
}

UiTask<> CoverFontSwiperSheet::_select(QPointer<CoverFontSwiperSheet> self,
                                            std::shared_ptr<CoverFontService> service, CoverFontItem font) {
    // A failed load gives no family; the font is handed on either way.
    co_await service->getOrLoadFontFamily(font.id);
    if (!self->isVisible()) co_return;
    self->_loadingId.reset();
    // The copy was taken before the load, so the service's present entry replaces it; without one,
    // the old copy goes out.
    if (const std::optional<CoverFontItem> loaded = service->getFont(font.id)) font = *loaded;
    // Queued: a font already loaded ends here inside the tap on its own card.
    QPointer<CoverFontSwiperSheet> sheet = self;
    QMetaObject::invokeMethod(self, [sheet] {
        if (sheet) sheet->_build();
    }, Qt::QueuedConnection);
    // Comes last, since the callback may close the sheet; the rebuild already in the queue checks
    // its pointer before it runs.
    if (self->_onSelected) self->_onSelected(font);
}

} // namespace inkvale
