#include "features/library/presentation/reader_editor_typeset_sheet.h"

#include "app/platform/app_tasks.h"
#include "features/library/presentation/library_labels.h"
#include "features/library/presentation/reader_editor_sheet_controls.h"
#include "features/reader/application/reader_style_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/data/app_font_catalog.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_font_picker.h"
#include "shared/presentation/shared_panels.h"

#include <QHBoxLayout>
#include <qcoro/qcorosignal.h>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

const QString typesetSource = QStringLiteral("ReaderEditorTypesetSheet");
const QString typesetSystemFontId = QStringLiteral("system-default");

int typesetSourceRank(const CoverFontItem &font) {
    if (font.source == CoverFontSource::builtIn) return 0;
    return font.cached ? 1 : 2;
}

int typesetFamilyRank(const CoverFontItem &font) {
    if (font.family == QLatin1String("system-default") || font.id == typesetSystemFontId) return 0;
    if (font.family == QLatin1String("openkai")) return 1;
    // The catalogue's handwriting font.
    if (font.family == QLatin1String("fernhillshouxietiyi")) return 2;
    return 100;
}

QString typesetSizeText(double size) { return QString::number(std::llround(size)); }

} // namespace

bool _readerEditorFontCatalogOrder(const CoverFontItem &a, const CoverFontItem &b) {
    const int sourceA = typesetSourceRank(a);
    const int sourceB = typesetSourceRank(b);
    if (sourceA != sourceB) return sourceA < sourceB;
    const int familyA = typesetFamilyRank(a);
    const int familyB = typesetFamilyRank(b);
    if (familyA != familyB) return familyA < familyB;
    return a.name < b.name;
}

QString _readerEditorFontDisplayLabel(const CoverFontItem &font) {
    const bool english = libraryLanguageCode().toLower().startsWith(QLatin1String("en"));
    const QString fallback = english && !font.englishName.isEmpty() ? font.englishName : font.name;
    return fontDisplayNameFor(font.isSystem ? typesetSystemFontId : font.id, fallback);
}

bool _supportsNativeFont(const std::optional<QString> &assetPath) {
    if (!assetPath || assetPath->isEmpty()) return false;
    const QString lower = assetPath->toLower();
    return lower.endsWith(QLatin1String(".ttf")) || lower.endsWith(QLatin1String(".otf")) ||
           lower.endsWith(QLatin1String(".ttc"));
}

QList<ReaderEditorFontOption> readerEditorFontOptions(const QList<CoverFontItem> &fonts) {
    QList<CoverFontItem> kept;
    for (const CoverFontItem &font : fonts) {
        const bool provided = font.loadState == CoverFontLoadState::loaded && font.loadedFamily && !font.assetPath;
        if (font.isSystem || _supportsNativeFont(font.assetPath) || provided) kept << font;
    }
    std::stable_sort(kept.begin(), kept.end(), _readerEditorFontCatalogOrder);
    QList<ReaderEditorFontOption> options;
    for (const CoverFontItem &font : kept) {
        ReaderEditorFontOption option;
        option.id = font.id;
        option.label = _readerEditorFontDisplayLabel(font);
        option.family = font.loadedFamily.value_or(font.isSystem ? font.id : font.family);
        option.isSystem = font.isSystem;
        if (font.isSystem) option.preset = ReaderFontFamilyPreset::system;
        option.previewSvg = font.previewSvg;
        option.previewSvgZh = font.previewSvgZh;
        option.previewSvgEn = font.previewSvgEn;
        options << option;
    }
    return options;
}

ReaderEditorTypesetSheet::ReaderEditorTypesetSheet(ReaderStyleController *controller,
                                                   const ReaderEditorPalette &palette,
                                                   std::shared_ptr<CoverFontService> fonts, QWidget *parent)
    : QWidget(parent), _controller(controller), _palette(palette),
      _fonts(fonts ? std::move(fonts) : CoverFontService::shared()) {
    setObjectName(QStringLiteral("reader-editor-typeset-sheet"));
    setAutoFillBackground(true);
    QPalette fill = this->palette();
    fill.setColor(QPalette::Window, palette.surfaceColor);
    setPalette(fill);
    const SharedPanelColors colors = palette.panel();
    const ReaderStyleState style = controller ? controller->state() : ReaderStyleState();
    _draftFontSize = style.fontSize;
    _draftLineHeight = style.lineHeight;
    _draftParagraphSpacing = style.paragraphSpacing;
    _selectedFontId = _selectedFontIdFromStyle();
    QPointer<ReaderEditorTypesetSheet> self(this);

    auto *heading = readerEditorSheetLabel(appText(QString(MessageKeys::writerFont)), colors.text, true);
    auto *stripArea = new QWidget;
    stripArea->setObjectName(QStringLiteral("typeset-font-strip"));
    stripArea->setFixedHeight(SharedFontSwiper::stripHeight);
    _stripHost = new QVBoxLayout(stripArea);
    _stripHost->setContentsMargins(0, 0, 0, 0);

    const QString sizeLabel = appText(QString(MessageKeys::writerFontSize));
    _stepper = new SharedPanelQuickStepper(
        sizeLabel, typesetSizeText(_draftFontSize), [self] { if (self) self->_adjustFontSize(-1); },
        [self] { if (self) self->_adjustFontSize(1); }, colors, readerEditorSheetIcon(QStringLiteral("minus"), colors.text),
        readerEditorSheetIcon(QStringLiteral("plus"), colors.text));
    _stepper->decreaseButton()->setAccessibleName(sizeLabel + QStringLiteral(" -"));
    _stepper->increaseButton()->setAccessibleName(sizeLabel + QStringLiteral(" +"));

    const ReaderSpacingPickers spacing = readerSpacingPickers(
        colors, _draftLineHeight, _draftParagraphSpacing,
        [self](double value) {
            if (!self) return;
            self->_draftLineHeight = value;
            if (self->_controller) self->_controller->updateLineHeight(value);
        },
        [self](double value) {
            if (!self) return;
            self->_draftParagraphSpacing = value;
            if (self->_controller) self->_controller->updateParagraphSpacing(value);
        });
    _lineHeight = spacing.lineHeight;
    _paragraphSpacing = spacing.paragraphSpacing;
    QWidget *pickers = spacing.row;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SharedPanelSheetBody({heading, stripArea, _stepper, pickers}, 24, false, this, 12));
    _rebuildStrip();
    detachTask(_loadFontOptions(self), typesetSource);
}

QCoro::Task<> ReaderEditorTypesetSheet::_loadFontOptions(QPointer<ReaderEditorTypesetSheet> self) {
    if (!self) co_return;
    std::shared_ptr<CoverFontService> fonts = self->_fonts;
    QList<ReaderEditorFontOption> options;
    try {
        co_await fonts->initialize();
        options = readerEditorFontOptions(fonts->fonts());
    } catch (...) {
        // An unreadable catalogue leaves the strip empty.
        options.clear();
    }
    if (!self) co_return;
    self->_options = options;
    self->_optionsLoaded = true;
    self->_rebuildStrip();
}

QCoro::Task<QList<ReaderEditorFontOption>> ReaderEditorTypesetSheet::fontOptions() {
    QPointer<ReaderEditorTypesetSheet> self(this);
    while (self && !self->_optionsLoaded) co_await qCoro(self.data(), &ReaderEditorTypesetSheet::stripRebuilt);
    co_return self ? self->_options : QList<ReaderEditorFontOption>{};
}

QString ReaderEditorTypesetSheet::_selectedFontIdFromStyle() const {
    const ReaderStyleState style = _controller ? _controller->state() : ReaderStyleState();
    const QString family = TextRules::trim(style.customFontFamily.value_or(QString()));
    if (family.isEmpty()) return typesetSystemFontId;
    if (const std::optional<CoverFontItem> font = _fonts->getFontByCode(family)) return font->id;
    return family;
}

QString ReaderEditorTypesetSheet::_resolveSelectedFontId() const {
    for (const ReaderEditorFontOption &option : _options) {
        if (option.id == _selectedFontId) return option.id;
    }
    const ReaderStyleState style = _controller ? _controller->state() : ReaderStyleState();
    const QString family = TextRules::trim(style.customFontFamily.value_or(QString()));
    if (family.isEmpty()) return typesetSystemFontId;
    for (const ReaderEditorFontOption &option : _options) {
        if (option.family == family || option.id == family) return option.id;
    }
    return _selectedFontId;
}

std::optional<QString> ReaderEditorTypesetSheet::highlightedFontId() const {
    const QString resolved = _resolveSelectedFontId();
    for (const ReaderEditorFontOption &option : _options) {
        if (option.id == resolved) return resolved;
    }
    return std::nullopt;
}

void ReaderEditorTypesetSheet::_rebuildStrip() {
    if (_strip) {
        _stripHost->removeWidget(_strip);
        _strip->deleteLater();
        _strip = nullptr;
    }
    QList<SharedFontSwiperOption> cards;
    for (const ReaderEditorFontOption &option : _options) {
        cards << SharedFontSwiperOption{option.id,          option.label,        option.family,
                                        option.isSystem,    option.previewSvg,   option.previewSvgZh,
                                        option.previewSvgEn};
    }
    QPointer<ReaderEditorTypesetSheet> self(this);
    const QString selected = highlightedFontId().value_or(QString());
    _strip = new SharedFontSwiper(cards, selected, _loadingFontId, _palette.panel(),
                                  [self](const SharedFontSwiperOption &card) {
                                      if (!self) return;
                                      for (const ReaderEditorFontOption &option : self->_options) {
                                          if (option.id != card.id) continue;
                                          detachTask(self->_selectFont(option), typesetSource);
                                          return;
                                      }
                                  });
    _stripHost->addWidget(_strip);
    emit stripRebuilt();
}

QCoro::Task<> ReaderEditorTypesetSheet::_selectFont(ReaderEditorFontOption option) {
    QPointer<ReaderEditorTypesetSheet> self(this);
    if (option.preset) {
        _selectedFontId = option.id;
        _loadingFontId.reset();
        if (_controller) _controller->updateFontFamily(*option.preset);
        _rebuildStrip();
        co_return;
    }
    _loadingFontId = option.id;
    _rebuildStrip();
    std::shared_ptr<CoverFontService> fonts = _fonts;
    const std::optional<QString> family = co_await fonts->getOrLoadFontFamily(option.id);
    if (!self) co_return;
    self->_loadingFontId.reset();
    if (family) {
        self->_selectedFontId = option.id;
        if (self->_controller) self->_controller->updateCustomFontFamily(*family);
    }
    self->_rebuildStrip();
}

void ReaderEditorTypesetSheet::_adjustFontSize(int step) {
    const double size = std::clamp(_draftFontSize + step, minFontSize, maxFontSize);
    _draftFontSize = size;
    _stepper->setValueText(typesetSizeText(size));
    if (_controller) _controller->updateFontSize(size);
}

} // namespace inkvale
