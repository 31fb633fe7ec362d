/*
 * Builds the quick typesetting sheet: a strip of font cards, a font size stepper and pickers for
 * line height and paragraph spacing. Changes leave through callbacks, which can be wired to a
 * style controller, while the sheet keeps its own draft values for display. The font catalogue
 * loads in the background, so the strip starts empty and is built anew whenever the options, the
 * loading mark or the selection change. Each rebuild reads those three from the members, so they
 * must be set before it runs. Filtering, sorting and naming the fonts are free functions that
 * differ between the editor's catalogue and the other one.
 */
#include "features/reader/presentation/reader_typeset_sheet.h"

#include "shared/presentation/library_language.h"
#include "features/reader/presentation/reader_editor_sheet_controls.h"
#include "features/reader/application/reader_style_controller.h"
#include "shared/data/app_font_catalog.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_font_picker.h"
#include "shared/presentation/shared_panels.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

constexpr QLatin1StringView typesetSource{"ReaderTypesetSheet"};
// Stands for the system font wherever an id is needed: it is the selection when the style names no
// custom family, and the common key for system fonts in sorting and naming.
constexpr QLatin1StringView typesetSystemFontId{"system-default"};

QString typesetSizeText(double size) { return QString::number(std::llround(size)); }

// Makes an empty text count as absent, so later code has one case to test instead of two.
std::optional<QString> typesetNonEmpty(const std::optional<QString> &text) {
    if (!text || text->isEmpty()) return std::nullopt;
    return text;
}

// Built-in fonts come first, then those already cached, then the rest.
int typesetSourceRank(const CoverFontItem &font) {
    if (font.source == CoverFontSource::builtIn) return 0;
    return font.cached ? 1 : 2;
}

// Accepts the system font by family or by id. Fonts without a fixed place share 100 and are left
// to the next sort key.
int typesetFamilyRank(const CoverFontItem &font) {
    if (font.family == QLatin1String("system-default") || font.id == typesetSystemFontId) return 0;
    if (font.family == QLatin1String("openkai")) return 1;
    // The catalogue's handwriting font.
    if (font.family == QLatin1String("fernhillshouxietiyi")) return 2;
    return 100;
}

} // namespace

// The card does not carry the preset, so a tap on it has to find the full option again by id.
SharedFontSwiperOption ReaderFontOption::swiperOption() const {
    return SharedFontSwiperOption{id, label, family, isSystem, previewSvg, previewSvgZh, previewSvgEn};
}

int _readerQuickFontRank(const QString &code) {
    if (code == typesetSystemFontId) return 0;
    if (code == QLatin1String("openkai")) return 1;
    // The catalogue's handwriting font.
    if (code == QLatin1String("fernhillshouxietiyi")) return 2;
    return 100;
}

// Compares source, then family, then name. Source outweighs family: a cached font of family
// openkai (1, 1) comes after a built-in font without a fixed place (0, 100). Names are compared by
// character code, not by the rules of a language.
bool _readerEditorFontCatalogOrder(const CoverFontItem &a, const CoverFontItem &b) {
    const int sourceA = typesetSourceRank(a);
    const int sourceB = typesetSourceRank(b);
    if (sourceA != sourceB) return sourceA < sourceB;
    const int familyA = typesetFamilyRank(a);
    const int familyB = typesetFamilyRank(b);
    if (familyA != familyB) return familyA < familyB;
    return a.name < b.name;
}

// The English name is used for language codes starting with "en" in either case, such as en-US,
// and only if the font has one. It is passed as the fallback beside the id; system fonts share one
// id for this, whatever their own.
QString _readerEditorFontDisplayLabel(const CoverFontItem &font) {
    const bool english = libraryLanguageCode().toLower().startsWith(QLatin1String("en"));
    const QString fallback = english && !font.englishName.isEmpty() ? font.englishName : font.name;
    return fontDisplayNameFor(font.isSystem ? typesetSystemFontId : font.id, fallback);
}

// Judges by the file ending alone, ignoring case; the file is not opened. A missing or empty path
// gives false.
bool _supportsNativeFont(const std::optional<QString> &assetPath) {
    if (!assetPath || assetPath->isEmpty()) return false;
    const QString lower = assetPath->toLower();
    return lower.endsWith(QLatin1String(".ttf")) || lower.endsWith(QLatin1String(".otf")) ||
           lower.endsWith(QLatin1String(".ttc"));
}

QList<ReaderFontOption> readerFontOptions(const QList<CoverFontItem> &fonts, ReaderFontCatalogue catalogue) {
    const bool editor = catalogue == ReaderFontCatalogue::editor;
    QList<CoverFontItem> kept;
    for (const CoverFontItem &font : fonts) {
        // The editor also takes fonts without a file path once they are loaded under a family
        // name. The test is for a missing path, so an empty one does not count here.
        const bool provided =
            editor && font.loadState == CoverFontLoadState::loaded && font.loadedFamily && !font.assetPath;
        if (font.isSystem || _supportsNativeFont(font.assetPath) || provided) kept << font;
    }
    // Both sorts are stable, so fonts that tie on every key keep the order of the catalogue.
    if (editor) {
        std::stable_sort(kept.begin(), kept.end(), _readerEditorFontCatalogOrder);
    } else {
        std::stable_sort(kept.begin(), kept.end(), [](const CoverFontItem &a, const CoverFontItem &b) {
            const int rankA = _readerQuickFontRank(a.isSystem ? typesetSystemFontId : a.id);
            const int rankB = _readerQuickFontRank(b.isSystem ? typesetSystemFontId : b.id);
            if (rankA != rankB) return rankA < rankB;
            return a.name < b.name;
        });
    }
    QList<ReaderFontOption> options;
    for (const CoverFontItem &font : kept) {
        ReaderFontOption option;
        option.id = font.id;
        option.label = _readerEditorFontDisplayLabel(font);
        // The family falls back differently. The editor prefers the name the font was loaded
        // under, then the id for a system font or the plain family for others. The other catalogue
        // takes the plain family, or the id when that is empty.
        if (editor) {
            option.family = font.loadedFamily.value_or(font.isSystem ? font.id : font.family);
        } else {
            option.family = font.family.isEmpty() ? font.id : font.family;
        }
        option.isSystem = font.isSystem;
        // Only system fonts get a preset, and _selectFont uses its presence to choose between
        // applying at once and loading first.
        if (font.isSystem) option.preset = ReaderFontFamilyPreset::system;
        option.previewSvg = typesetNonEmpty(font.previewSvg);
        option.previewSvgZh = typesetNonEmpty(font.previewSvgZh);
        option.previewSvgEn = typesetNonEmpty(font.previewSvgEn);
        options << option;
    }
    return options;
}

// Each callback packs its value into a small function and hands that to apply, which decides
// whether and on which controller it runs. The callbacks therefore hold no controller themselves,
// and each keeps its own copy of apply.
ReaderTypesetSheet::Callbacks ReaderTypesetSheet::Callbacks::forController(
    std::function<void(const std::function<void(ReaderStyleController &)> &)> apply) {
    Callbacks callbacks;
    callbacks.fontSize = [apply](double value) { apply([value](ReaderStyleController &c) { c.updateFontSize(value); }); };
    callbacks.lineHeight = [apply](double value) {
        apply([value](ReaderStyleController &c) { c.updateLineHeight(value); });
    };
    callbacks.paragraphSpacing = [apply](double value) {
        apply([value](ReaderStyleController &c) { c.updateParagraphSpacing(value); });
    };
    callbacks.fontFamilyPreset = [apply](ReaderFontFamilyPreset preset) {
        apply([preset](ReaderStyleController &c) { c.updateFontFamily(preset); });
    };
    callbacks.customFontFamily = [apply](std::optional<QString> family) {
        apply([family](ReaderStyleController &c) { c.updateCustomFontFamily(family); });
    };
    return callbacks;
}

ReaderTypesetSheet::ReaderTypesetSheet(ReaderTypesetLook look, const ReaderStyleState &style, Callbacks callbacks,
                                       std::shared_ptr<CoverFontService> fonts, QWidget *parent)
    : QWidget(parent), _look(std::move(look)), _style(style), _callbacks(std::move(callbacks)),
      _fonts(fonts ? std::move(fonts) : CoverFontService::shared()), _draftFontSize(style.fontSize),
      _draftLineHeight(style.lineHeight), _draftParagraphSpacing(style.paragraphSpacing) {
    setObjectName(_look.objectName);
    if (_look.dressSurface) _look.dressSurface(this);
    const SharedPanelColors panel = _look.panel;
    // Needs the style and the font service, both set in the initialiser list, and must come before
    // the first _rebuildStrip, which highlights this id.
    _selectedFontId = _selectedFontIdFromStyle();
    QPointer<ReaderTypesetSheet> self(this);

    QWidget *heading = _look.headingAsLabel ? static_cast<QWidget *>(readerEditorSheetLabel(_look.heading, panel.text, true))
                                            : new SharedPanelSectionTitle(_look.heading, panel);
    auto *stripArea = new QWidget;
    stripArea->setObjectName(_look.stripObjectName);
    // The fixed height keeps the rest of the sheet in place while the strip is empty or being
    // replaced.
    stripArea->setFixedHeight(SharedFontSwiper::stripHeight);
    _stripHost = new QVBoxLayout(stripArea);
    _stripHost->setContentsMargins(0, 0, 0, 0);

    const QString sizeLabel = _look.fontSizeLabel;
    _stepper = new SharedPanelQuickStepper(
        sizeLabel, typesetSizeText(_draftFontSize), [self] { if (self) self->_adjustFontSize(-1); },
        [self] { if (self) self->_adjustFontSize(1); }, panel, readerEditorSheetIcon(QStringLiteral("minus"), panel.text),
        readerEditorSheetIcon(QStringLiteral("plus"), panel.text));
    _stepper->decreaseButton()->setAccessibleName(sizeLabel + QStringLiteral(" -"));
    _stepper->increaseButton()->setAccessibleName(sizeLabel + QStringLiteral(" +"));

    const ReaderSpacingPickers spacing = readerSpacingPickers(
        panel, _draftLineHeight, _draftParagraphSpacing,
        [self](double value) {
            if (!self) return;
            // The draft is stored before the callback runs, so code reached from there already
            // finds the new value.
            self->_draftLineHeight = value;
            if (self->_callbacks.lineHeight) self->_callbacks.lineHeight(value);
        },
        [self](double value) {
            if (!self) return;
            self->_draftParagraphSpacing = value;
            if (self->_callbacks.paragraphSpacing) self->_callbacks.paragraphSpacing(value);
        });
    _lineHeight = spacing.lineHeight;
    _paragraphSpacing = spacing.paragraphSpacing;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SharedPanelSheetBody({heading, stripArea, _stepper, spacing.row}, 24, false, this, 12));
    // Shows an empty strip at once, so the sheet is complete before the catalogue arrives; the
    // task started next fills it.
    _rebuildStrip();
    detachTask(this, _loadFontOptions(self), typesetSource);
}

void ReaderTypesetSheet::setStyle(const ReaderStyleState &style) {
    // Compared before _style is overwritten, since the old family is lost afterwards. The rebuild
    // then works from the new style.
    const bool familyChanged = style.customFontFamily != _style.customFontFamily;
    _style = style;
    if (familyChanged) _rebuildStrip();
}

UiTask<> ReaderTypesetSheet::_loadFontOptions(QPointer<ReaderTypesetSheet> self) {
    // The local shared pointer keeps the service alive across the wait, whatever happens to the
    // sheet's own reference.
    const std::shared_ptr<CoverFontService> fonts = self->_fonts;
    const ReaderFontCatalogue catalogue = self->_look.catalogue;
    QList<ReaderFontOption> options;
    try {
        co_await fonts->initialize();
        options = readerFontOptions(fonts->fonts(), catalogue);
    } catch (...) {
        // An unreadable catalogue leaves the strip empty.
        options.clear();
    }
    self->_options = options;
    // Set before the rebuild because that emits stripRebuilt, on which fontOptions waits; in the
    // other order a waiter would wake, find the flag unset and go back to sleep. It is set after a
    // failure too, so waiters end with an empty list.
    self->_optionsLoaded = true;
    self->_rebuildStrip();
}

// Returns at once when the catalogue has been read. Otherwise it waits in a loop, because the
// strip can also be rebuilt before loading ends, for instance by setStyle, and that signal alone
// proves nothing.
UiTask<QList<ReaderFontOption>> ReaderTypesetSheet::fontOptions() {
    while (!_optionsLoaded) co_await qCoro(this, &ReaderTypesetSheet::stripRebuilt);
    co_return _options;
}

// Trims the family first, so one made of spaces counts as the system font. A family the service
// does not know is returned as it stands and may match no card.
QString ReaderTypesetSheet::_selectedFontIdFromStyle() const {
    const QString family = TextRules::trim(_style.customFontFamily.value_or(QString()));
    if (family.isEmpty()) return typesetSystemFontId;
    if (const std::optional<CoverFontItem> font = _fonts->getFontByCode(family)) return font->id;
    return family;
}

// The user's own choice wins as long as it is among the options. After that the style's family is
// matched against both family and id, since it may hold either. With no options loaded, both loops
// find nothing and the answer comes from the style alone.
QString ReaderTypesetSheet::_resolveSelectedFontId() const {
    for (const ReaderFontOption &option : _options) {
        if (option.id == _selectedFontId) return option.id;
    }
    const QString family = TextRules::trim(_style.customFontFamily.value_or(QString()));
    if (family.isEmpty()) return typesetSystemFontId;
    for (const ReaderFontOption &option : _options) {
        if (option.family == family || option.id == family) return option.id;
    }
    return _selectedFontIdFromStyle();
}

// Confirms that the resolved id has a card. Without one, as before the catalogue is loaded, there
// is no highlight.
std::optional<QString> ReaderTypesetSheet::highlightedFontId() const {
    const QString resolved = _resolveSelectedFontId();
    for (const ReaderFontOption &option : _options) {
        if (option.id == resolved) return resolved;
    }
    return std::nullopt;
}

void ReaderTypesetSheet::_rebuildStrip() {
    if (_strip) {
        _stripHost->removeWidget(_strip);
        // Gone from the screen and from a screen reader at once, not only when deleted.
        _strip->hide();
        // Deleting later keeps the old strip valid until control is back in the event loop, which
        // matters when the rebuild follows from a tap on that very strip.
        _strip->deleteLater();
        _strip = nullptr;
    }
    QList<SharedFontSwiperOption> cards;
    for (const ReaderFontOption &option : _options) cards << option.swiperOption();
    QPointer<ReaderTypesetSheet> self(this);
    _strip = new SharedFontSwiper(cards, highlightedFontId().value_or(QString()), _loadingFontId, _look.panel,
                                  [self](const SharedFontSwiperOption &card) {
                                      if (!self) return;
                                      // Looks the option up at the time of the tap, in the list as
                                      // it is then. An id no longer in it does nothing.
                                      for (const ReaderFontOption &option : self->_options) {
                                          if (option.id != card.id) continue;
                                          detachTask(self, self->_selectFont(option), typesetSource);
                                          return;
                                      }
                                  });
    _stripHost->addWidget(_strip);
    // Emitted last, so listeners find the new strip in place.
    emit stripRebuilt();
}

// A preset is applied at once; other fonts are loaded first and reach the style only if that
// succeeds. The option is taken by value because the list it came from can be replaced while the
// task waits.
UiTask<> ReaderTypesetSheet::_selectFont(ReaderFontOption option) {
    if (option.preset) {
        _selectedFontId = option.id;
        // A choice that needs no loading also removes the mark left by a load still running.
        _loadingFontId.reset();
        const Callbacks callbacks = _callbacks;
        // Some looks clear the custom family before setting the preset, so the callbacks run in
        // this order.
        if (_look.presetClearsCustomFirst && callbacks.customFontFamily) callbacks.customFontFamily(std::nullopt);
        if (callbacks.fontFamilyPreset) callbacks.fontFamilyPreset(*option.preset);
        _rebuildStrip();
        co_return;
    }
    _loadingFontId = option.id;
    // Shows the loading mark on the card before the wait; the rebuild at the end removes it.
    _rebuildStrip();
    const std::shared_ptr<CoverFontService> fonts = _fonts;
    std::optional<QString> family;
    try {
        family = co_await fonts->getOrLoadFontFamily(option.id);
    } catch (...) {
        // A failed load is treated like one that returns no family: the selection and the style
        // stay as they were and only the mark goes.
        family.reset();
    }
    // The first load to finish clears the mark; the selection follows the last one.
    _loadingFontId.reset();
    if (family) {
        // Set before the callback, so a strip rebuilt from within it already highlights the new
        // font.
        _selectedFontId = option.id;
        if (_callbacks.customFontFamily) _callbacks.customFontFamily(*family);
    }
    _rebuildStrip();
}

void ReaderTypesetSheet::_adjustFontSize(int step) {
    // The step is added to the unrounded draft: from 16.4, one step up gives 17.4 if the bounds
    // allow it, shown as 17 and passed on as 17.4. std::clamp requires the look's minimum not to
    // exceed maxFontSize.
    const double size = std::clamp(_draftFontSize + step, _look.minFontSize, maxFontSize);
    _draftFontSize = size;
    _stepper->setValueText(typesetSizeText(size));
    // Called even at a bound: the style is written again.
    if (_callbacks.fontSize) _callbacks.fontSize(size);
}

} // namespace inkvale
