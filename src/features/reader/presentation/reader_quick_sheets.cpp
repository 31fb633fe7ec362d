#include "features/reader/presentation/reader_quick_sheets.h"

#include "app/platform/ui_task.h"
#include "features/library/presentation/reader_editor_sheet_controls.h"
#include "features/library/presentation/reader_editor_typeset_sheet.h"
#include "features/reader/presentation/reader_copy.h"
#include "features/reader/presentation/reader_settings_sheet.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_appearance_sheet.h"
#include "shared/presentation/shared_font_picker.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_panels.h"

#include "app/app_theme_tokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

const QString quickSheetSource = QStringLiteral("ReaderQuickSheets");
const QString quickSystemFontId = QStringLiteral("system-default");

QString quickSizeText(double size) { return QString::number(std::llround(size)); }

QString quickPercentText(double value) { return QString::number(std::llround(value * 100)) + QStringLiteral("%"); }

std::optional<QString> quickNonEmpty(const std::optional<QString> &text) {
    if (!text || text->isEmpty()) return std::nullopt;
    return text;
}

QIcon quickChevron(bool left, const QColor &color) {
    return sharedLineIcon(left ? QStringLiteral("chevronLeft") : QStringLiteral("chevronRight"), color, 20);
}

// The pick lives in the coroutine: the sheet holding the lambda may close meanwhile.
QCoro::Task<std::optional<QString>> quickRunPick(std::function<QCoro::Task<std::optional<QString>>()> pick) {
    if (!pick) co_return std::nullopt;
    co_return co_await pick();
}

} // namespace

// ---------------------------------------------------------------- typesetting

SharedFontSwiperOption ReaderQuickFontOption::swiperOption() const {
    return SharedFontSwiperOption{id, displayName, family, isSystem, previewImage, previewImageZh, previewImageEn};
}

int _readerQuickFontRank(const QString &code) {
    if (code == quickSystemFontId) return 0;
    if (code == QLatin1String("openkai")) return 1;
    // The catalogue's handwriting font.
    if (code == QLatin1String("fernhillshouxietiyi")) return 2;
    return 100;
}

QList<ReaderQuickFontOption> _readerQuickFontOptions(const QList<CoverFontItem> &fonts) {
    QList<CoverFontItem> kept;
    for (const CoverFontItem &font : fonts) {
        if (font.isSystem || _supportsNativeFont(font.assetPath)) kept << font;
    }
    std::stable_sort(kept.begin(), kept.end(), [](const CoverFontItem &a, const CoverFontItem &b) {
        const int rankA = _readerQuickFontRank(a.isSystem ? quickSystemFontId : a.id);
        const int rankB = _readerQuickFontRank(b.isSystem ? quickSystemFontId : b.id);
        if (rankA != rankB) return rankA < rankB;
        return a.name < b.name;
    });
    QList<ReaderQuickFontOption> options;
    for (const CoverFontItem &font : kept) {
        ReaderQuickFontOption option;
        option.id = font.id;
        option.displayName = _readerEditorFontDisplayLabel(font);
        option.family = font.family.isEmpty() ? font.id : font.family;
        option.isSystem = font.isSystem;
        option.previewImage = quickNonEmpty(font.previewSvg);
        option.previewImageZh = quickNonEmpty(font.previewSvgZh);
        option.previewImageEn = quickNonEmpty(font.previewSvgEn);
        if (font.isSystem) option.preset = ReaderFontFamilyPreset::system;
        options << option;
    }
    return options;
}

ReaderQuickTypesetSheet::ReaderQuickTypesetSheet(const ReaderColors &colors, const ReaderStyleState &style,
                                                 Callbacks callbacks, std::shared_ptr<CoverFontService> fonts,
                                                 QWidget *parent)
    : QWidget(parent), _colors(colors), _style(style), _callbacks(std::move(callbacks)),
      _fonts(fonts ? std::move(fonts) : CoverFontService::shared()), _draftFontSize(style.fontSize),
      _draftLineHeight(style.lineHeight), _draftParagraphSpacing(style.paragraphSpacing) {
    setObjectName(QStringLiteral("reader-quick-typeset-sheet"));
    _readerSurfaceTheme(this, colors);
    const SharedPanelColors panel = ReaderPanelColorMapping::panel(colors);
    _selectedFontId = _selectedQuickFontId();
    QPointer<ReaderQuickTypesetSheet> self(this);

    auto *heading = new SharedPanelSectionTitle(ReaderCopy::fontFamily(), panel);
    auto *stripArea = new QWidget;
    stripArea->setObjectName(QStringLiteral("reader-quick-font-strip"));
    stripArea->setFixedHeight(SharedFontSwiper::stripHeight);
    _stripHost = new QVBoxLayout(stripArea);
    _stripHost->setContentsMargins(0, 0, 0, 0);

    const QString sizeLabel = ReaderCopy::fontSize();
    _stepper = new SharedPanelQuickStepper(
        sizeLabel, quickSizeText(_draftFontSize), [self] { if (self) self->_adjustFontSize(-1); },
        [self] { if (self) self->_adjustFontSize(1); }, panel, readerEditorSheetIcon(QStringLiteral("minus"), panel.text),
        readerEditorSheetIcon(QStringLiteral("plus"), panel.text));
    _stepper->decreaseButton()->setAccessibleName(sizeLabel + QStringLiteral(" -"));
    _stepper->increaseButton()->setAccessibleName(sizeLabel + QStringLiteral(" +"));

    const ReaderSpacingPickers spacing = readerSpacingPickers(
        panel, _draftLineHeight, _draftParagraphSpacing,
        [self](double value) {
            if (!self) return;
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
    QWidget *pickers = spacing.row;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SharedPanelSheetBody({heading, stripArea, _stepper, pickers}, 24, false, this, 12));
    _rebuildStrip();
    detachTask(this, _loadFontOptions(self), quickSheetSource);
}

void ReaderQuickTypesetSheet::setStyle(const ReaderStyleState &style) {
    const bool familyChanged = style.customFontFamily != _style.customFontFamily;
    _style = style;
    if (familyChanged) _rebuildStrip();
}

UiTask<> ReaderQuickTypesetSheet::_loadFontOptions(QPointer<ReaderQuickTypesetSheet> self) {
    const std::shared_ptr<CoverFontService> fonts = self->_fonts;
    QList<ReaderQuickFontOption> options;
    try {
        co_await fonts->initialize();
        options = _readerQuickFontOptions(fonts->fonts());
    } catch (...) {
        // An unreadable catalogue leaves the strip empty.
        options.clear();
    }
    self->_options = options;
    self->_optionsLoaded = true;
    self->_rebuildStrip();
}

UiTask<QList<ReaderQuickFontOption>> ReaderQuickTypesetSheet::fontOptions() {
    while (!_optionsLoaded) co_await qCoro(this, &ReaderQuickTypesetSheet::stripRebuilt);
    co_return _options;
}

QString ReaderQuickTypesetSheet::_selectedQuickFontId() const {
    const QString family = TextRules::trim(_style.customFontFamily.value_or(QString()));
    if (family.isEmpty()) return quickSystemFontId;
    if (const std::optional<CoverFontItem> font = _fonts->getFontByCode(family)) return font->id;
    return family;
}

QString ReaderQuickTypesetSheet::_resolveSelectedFontIdForOptions() const {
    for (const ReaderQuickFontOption &option : _options) {
        if (option.id == _selectedFontId) return option.id;
    }
    const QString family = TextRules::trim(_style.customFontFamily.value_or(QString()));
    if (family.isEmpty()) return quickSystemFontId;
    for (const ReaderQuickFontOption &option : _options) {
        if (option.family == family || option.id == family) return option.id;
    }
    return _selectedQuickFontId();
}

void ReaderQuickTypesetSheet::_rebuildStrip() {
    if (_strip) {
        _stripHost->removeWidget(_strip);
        // Gone from the screen and from a screen reader at once, not only when deleted.
        _strip->hide();
        _strip->deleteLater();
        _strip = nullptr;
    }
    QList<SharedFontSwiperOption> cards;
    for (const ReaderQuickFontOption &option : _options) cards << option.swiperOption();
    QPointer<ReaderQuickTypesetSheet> self(this);
    _strip = new SharedFontSwiper(cards, _resolveSelectedFontIdForOptions(), _loadingFontId,
                                  ReaderPanelColorMapping::panel(_colors), [self](const SharedFontSwiperOption &card) {
                                      if (!self) return;
                                      for (const ReaderQuickFontOption &option : self->_options) {
                                          if (option.id != card.id) continue;
                                          detachTask(self, self->_selectQuickFont(option), quickSheetSource);
                                          return;
                                      }
                                  });
    _stripHost->addWidget(_strip);
    emit stripRebuilt();
}

UiTask<> ReaderQuickTypesetSheet::_selectQuickFont(ReaderQuickFontOption option) {
    if (option.preset) {
        _selectedFontId = option.id;
        _loadingFontId.reset();
        const Callbacks callbacks = _callbacks;
        if (callbacks.customFontFamily) callbacks.customFontFamily(std::nullopt);
        if (callbacks.fontFamilyPreset) callbacks.fontFamilyPreset(*option.preset);
        _rebuildStrip();
        co_return;
    }
    _loadingFontId = option.id;
    _rebuildStrip();
    const std::shared_ptr<CoverFontService> fonts = _fonts;
    std::optional<QString> family;
    try {
        family = co_await fonts->getOrLoadFontFamily(option.id);
    } catch (...) {
        family.reset();
    }
    // The first load to finish clears the mark; the selection follows the last one.
    _loadingFontId.reset();
    if (family) {
        _selectedFontId = option.id;
        if (_callbacks.customFontFamily) _callbacks.customFontFamily(*family);
    }
    _rebuildStrip();
}

void ReaderQuickTypesetSheet::_adjustFontSize(int step) {
    const double size = std::clamp(_draftFontSize + step, minFontSize, maxFontSize);
    _draftFontSize = size;
    _stepper->setValueText(quickSizeText(size));
    // Called even at a bound: the style is written again.
    if (_callbacks.fontSize) _callbacks.fontSize(size);
}

// ---------------------------------------------------------------- brightness and background

QString _readerSharedThemeLabel(const SharedAppearanceThemeOption &option) {
    if (const std::optional<ReaderThemePreset> preset = SharedAppearanceCatalog::readerPresetForThemeId(option.id)) {
        return ReaderCopy::themeName(*preset);
    }
    return ReaderCopy::theme();
}

QString _readerSharedBackgroundLabel(const SharedAppearanceBackgroundOption &option) {
    static const QHash<QString, QString (*)()> labels = {
        {QStringLiteral("follow_app_background"), &ReaderCopy::followAppTheme},
        {QStringLiteral("none"), &ReaderCopy::noBackgroundPreset},
        {QStringLiteral("concrete"), &ReaderCopy::concreteBackgroundPreset},
        {QStringLiteral("paper"), &ReaderCopy::paperBackgroundPreset},
        {QStringLiteral("sand"), &ReaderCopy::sandBackgroundPreset},
        {QStringLiteral("parchment"), &ReaderCopy::parchmentBackgroundPreset},
        {QStringLiteral("scrapbook"), &ReaderCopy::scrapbookBackgroundPreset},
        {QStringLiteral("leaves"), &ReaderCopy::leavesBackgroundPreset},
        {QStringLiteral("moon"), &ReaderCopy::moonBackgroundPreset},
        {QStringLiteral("night_sky"), &ReaderCopy::nightSkyBackgroundPreset},
        {QStringLiteral("custom"), &ReaderCopy::customBackgroundPreset},
    };
    const auto found = labels.constFind(option.id);
    return found == labels.constEnd() ? ReaderCopy::backgroundPanel() : (*found)();
}

double ReaderBrightnessSheet::_normalizeBrightness(double value) {
    return std::isfinite(value) ? std::clamp(value, minBrightness, 1.0) : 1.0;
}

ReaderBrightnessSheet::ReaderBrightnessSheet(const ReaderStyleState &style, Callbacks callbacks, QWidget *parent)
    : QWidget(parent), _style(style), _callbacks(std::move(callbacks)),
      _draftBrightness(_normalizeBrightness(style.pageBrightness)), _draftThemePreset(style.themePreset) {
    setObjectName(QStringLiteral("reader-brightness-sheet"));
    const SharedPanelColors panel = ReaderPanelColorMapping::panel(sheetColors());
    QPointer<ReaderBrightnessSheet> self(this);
    // The section's title names it; the slider carries the name for a screen reader.
    _brightness = new ReaderSettingSlider(
        QString(), quickPercentText(_draftBrightness), _draftBrightness, minBrightness, 1.0, 900,
        [self](double value) {
            if (self) self->_moveBrightness(value);
        },
        panel);
    _brightness->slider()->setAccessibleName(ReaderCopy::brightness());
    connect(_brightness->slider(), &QSlider::sliderReleased, this, [this] { _endBrightnessDrag(); });
    auto *card = new SharedPanelSliderCard(panel, _brightness);
    _brightnessCard = new ReaderSectionCard(panel, ReaderCopy::brightness(), card);
    _brightnessCard->setObjectName(QStringLiteral("reader-brightness-section"));

    SharedAppearanceSheetConfig config = _appearanceConfig();
    config.leadingSections = {_brightnessCard};
    _appearance = new SharedAppearanceSheet(config, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_appearance);
    _restyle();
}

ReaderColors ReaderBrightnessSheet::sheetColors() const { return ReaderColors::fromReaderTheme(_draftThemePreset); }

SharedAppearanceSheetConfig ReaderBrightnessSheet::_appearanceConfig() const {
    QPointer<ReaderBrightnessSheet> self(const_cast<ReaderBrightnessSheet *>(this));
    SharedAppearanceSheetConfig config;
    config.scene = SharedAppearanceScene::reader;
    config.showTitle = false;
    config.panelColors = ReaderPanelColorMapping::panel(sheetColors());
    config.themeSectionTitle = ReaderCopy::theme();
    config.backgroundSectionTitle = ReaderCopy::backgroundPanel();
    config.opacityLabel = ReaderCopy::backgroundOpacity();
    config.themeLabel = &_readerSharedThemeLabel;
    config.backgroundLabel = &_readerSharedBackgroundLabel;
    config.selectedThemeId = SharedAppearanceCatalog::themeIdForReaderPreset(_draftThemePreset);
    config.backgroundPath = _style.backgroundImagePath;
    config.backgroundOpacity = _style.backgroundOpacity;
    config.onThemeSelected = [self](const QString &themeId) {
        if (!self) return;
        const std::optional<ReaderThemePreset> preset = SharedAppearanceCatalog::readerPresetForThemeId(themeId);
        if (!preset) return;
        self->_draftThemePreset = *preset;
        self->_restyle();
        if (self && self->_callbacks.theme) self->_callbacks.theme(*preset);
    };
    config.onBackgroundPathChanged = [self](const std::optional<QString> &path) {
        if (self && self->_callbacks.backgroundImagePath) self->_callbacks.backgroundImagePath(path);
    };
    config.onBackgroundOpacityChanged = [self](double opacity) {
        if (self && self->_callbacks.backgroundOpacity) self->_callbacks.backgroundOpacity(std::clamp(opacity, 0.0, 1.0));
    };
    // The page's side applies and stores a picked image even when this sheet is gone.
    const std::function<QCoro::Task<std::optional<QString>>()> pick = _callbacks.pickCustomImage;
    config.onPickCustomBackground = [pick] { return quickRunPick(pick); };
    return config;
}

void ReaderBrightnessSheet::_restyle() {
    const ReaderColors colors = sheetColors();
    const SharedPanelColors panel = ReaderPanelColorMapping::panel(colors);
    _readerSurfaceTheme(this, colors);
    if (auto *section = qobject_cast<SharedPanelSectionCard *>(_brightnessCard)) section->setColors(panel);
    for (SharedPanelSliderCard *card : _brightnessCard->findChildren<SharedPanelSliderCard *>()) card->setColors(panel);
    _brightness->setColors(panel);
    // The appearance sheet may be inside one of its own callbacks: its configuration, and the
    // callback running, are replaced once that has returned.
    if (_appearance && !_appearanceUpdateQueued) {
        _appearanceUpdateQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            _appearanceUpdateQueued = false;
            _appearance->updateConfig(_appearanceConfig());
        }, Qt::QueuedConnection);
    }
    update();
}

void ReaderBrightnessSheet::setStyle(const ReaderStyleState &style) {
    const bool themeChanged = style.themePreset != _style.themePreset;
    const bool brightnessChanged = style.pageBrightness != _style.pageBrightness;
    _style = style;
    if (themeChanged) {
        _draftThemePreset = style.themePreset;
        _restyle();
    }
    if (brightnessChanged && !_dragging) {
        _draftBrightness = _normalizeBrightness(style.pageBrightness);
        _brightness->setValue(_draftBrightness, quickPercentText(_draftBrightness));
    }
}

void ReaderBrightnessSheet::_moveBrightness(double value) {
    // Keyboard steps move without a press: they count as a whole drag.
    _dragging = _brightness->slider()->isSliderDown();
    _draftBrightness = _normalizeBrightness(value);
    _brightness->valueLabel()->setText(quickPercentText(_draftBrightness));
    if (_callbacks.brightness) _callbacks.brightness(_draftBrightness);
}

void ReaderBrightnessSheet::_endBrightnessDrag() {
    _dragging = false;
    _draftBrightness = _normalizeBrightness(_brightness->thumbValue());
    _brightness->valueLabel()->setText(quickPercentText(_draftBrightness));
    if (_callbacks.brightness) _callbacks.brightness(_draftBrightness);
}

// ---------------------------------------------------------------- reading controls

QString _buildDraftProgressLabel(double progress, ReaderProgressMode mode, int pageCount) {
    const double clamped = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    const int pages = std::max(1, pageCount);
    switch (mode) {
    case ReaderProgressMode::percentage:
        return quickPercentText(clamped);
    case ReaderProgressMode::chapterPage: {
        const int span = std::max(0, pageCount - 1);
        const int page = std::clamp(int(std::lround(clamped * span)) + 1, 1, pages);
        return QStringLiteral("%1/%2 %3").arg(page).arg(pages).arg(ReaderCopy::pageSuffix());
    }
    case ReaderProgressMode::remainingPages: {
        const int remaining = std::clamp(int(std::lround((1 - clamped) * pages)), 0, pages);
        return QStringLiteral("%1 %2 %3").arg(ReaderCopy::remainingPrefix()).arg(remaining).arg(ReaderCopy::pageSuffix());
    }
    }
    return quickPercentText(clamped);
}

ReaderReadingControlsSheet::ReaderReadingControlsSheet(const ReaderColors &colors, double progress,
                                                       ReaderProgressMode mode, int pageCount,
                                                       std::function<void(double)> onDragEnd,
                                                       std::function<void()> previousChapter,
                                                       std::function<void()> nextChapter, QWidget *parent)
    : QWidget(parent), _mode(mode), _pageCount(pageCount),
      _draftProgress(std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0), _onDragEnd(std::move(onDragEnd)) {
    setObjectName(QStringLiteral("reader-reading-controls-sheet"));
    _readerSurfaceTheme(this, colors);
    const SharedPanelColors panel = ReaderPanelColorMapping::panel(colors);

    _label = new QLabel(_buildDraftProgressLabel(_draftProgress, _mode, _pageCount));
    _label->setObjectName(QStringLiteral("reader-progress-label"));
    _label->setAlignment(Qt::AlignCenter);
    QFont labelFont = _label->font();
    // The application font may be set in pixels, and then it has no point size to grow from.
    if (labelFont.pixelSize() > 0) {
        labelFont.setPixelSize(int(std::lround(labelFont.pixelSize() * 1.15)));
    } else {
        labelFont.setPointSizeF(labelFont.pointSizeF() * 1.15);
    }
    labelFont.setBold(true);
    _label->setFont(labelFont);

    _slider = new QSlider(Qt::Horizontal);
    _slider->setRange(0, sliderSteps);
    _slider->setValue(int(std::lround(_draftProgress * sliderSteps)));
    _slider->setAccessibleName(ReaderCopy::readingProgress());
    _slider->setAccessibleDescription(_label->text());
    connect(_slider, &QSlider::valueChanged, this, [this](int step) {
        _draftProgress = double(step) / sliderSteps;
        _label->setText(_buildDraftProgressLabel(_draftProgress, _mode, _pageCount));
        _slider->setAccessibleDescription(_label->text());
        // A keyboard step has no drag to end: it is its own end.
        if (!_slider->isSliderDown() && _onDragEnd) _onDragEnd(_draftProgress);
    });
    connect(_slider, &QSlider::sliderReleased, this, [this] {
        if (_onDragEnd) _onDragEnd(_draftProgress);
    });
    auto *sliderCard = new SharedPanelSliderCard(panel, _slider);

    const QString buttonCss =
        QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 12px; padding: 8px 14px; }"
                       "QPushButton:hover { border-color: %4; }"
                       "QPushButton:focus { border: 2px solid %4; }"
                       "QPushButton:disabled { color: %5; border-color: %3; }")
            .arg(colors.text.name(QColor::HexArgb), AppColors::atAlpha(colors.accent, 0.08).name(QColor::HexArgb),
                 colors.divider.name(QColor::HexArgb), colors.accent.name(QColor::HexArgb),
                 AppColors::atAlpha(colors.secondaryText, 0.6).name(QColor::HexArgb));
    const auto chapterButton = [&](const QString &text, bool left, const std::function<void()> &action) {
        auto *button = new QPushButton(quickChevron(left, action ? colors.text : colors.secondaryText), text);
        button->setAccessibleName(text);
        button->setMinimumHeight(44);
        button->setStyleSheet(buttonCss);
        button->setEnabled(bool(action));
        connect(button, &QPushButton::clicked, this, [action] {
            if (action) action();
        });
        return button;
    };
    _previous = chapterButton(ReaderCopy::previousChapter(), true, previousChapter);
    _previous->setObjectName(QStringLiteral("reader-previous-chapter"));
    _next = chapterButton(ReaderCopy::nextChapter(), false, nextChapter);
    _next->setObjectName(QStringLiteral("reader-next-chapter"));
    _next->setLayoutDirection(Qt::RightToLeft);
    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(_previous, 1);
    row->addWidget(_next, 1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SharedPanelSheetBody({_label, sliderCard, buttons}, 24, false, this, 14));
}

} // namespace inkvale
