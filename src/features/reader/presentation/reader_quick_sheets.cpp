/*
 * Fills in the reader's settings for the typesetting and brightness sheets, and builds the whole
 * of the reading controls sheet. The two look functions only fill a struct with values and
 * callbacks, and show nothing themselves. The controls sheet keeps one piece of changing state,
 * _draftProgress between 0 and 1, and each slider change derives the label text from it through
 * _buildDraftProgressLabel(). Results leave through the callbacks given to the constructor: the
 * position when a drag ends or a step is made without one, and the chapter moves on a click.
 */
#include "features/reader/presentation/reader_quick_sheets.h"

#include "app/platform/ui_task.h"
#include "features/reader/domain/reader_copy.h"
#include "features/reader/presentation/reader_settings_sheet.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_appearance_sheet.h"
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

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

// Rounds to the nearest whole percent: 0.424 gives "42%", and 0.996 already gives "100%".
QString quickPercentText(double value) { return QString::number(std::llround(value * 100)) + QStringLiteral("%"); }

QIcon quickChevron(bool left, const QColor &color) {
    return sharedLineIcon(left ? QStringLiteral("chevronLeft") : QStringLiteral("chevronRight"), color, 20);
}

} // namespace

// ---------------------------------------------------------------- typesetting

ReaderTypesetLook _readerQuickTypesetLook(const ReaderColors &colors) {
    ReaderTypesetLook look;
    look.catalogue = ReaderFontCatalogue::reader;
    look.minFontSize = 13;
    look.panel = ReaderPanelColorMapping::panel(colors);
    // The colours are captured by value because the callback may run after the caller's reference
    // has ended.
    look.dressSurface = [colors](QWidget *sheet) { _readerSurfaceTheme(sheet, colors); };
    look.heading = ReaderCopy::fontFamily();
    look.fontSizeLabel = ReaderCopy::fontSize();
    look.objectName = QStringLiteral("reader-quick-typeset-sheet");
    look.stripObjectName = QStringLiteral("reader-quick-font-strip");
    look.presetClearsCustomFirst = true;
    return look;
}

// ---------------------------------------------------------------- brightness and background

QString _readerSharedThemeLabel(const SharedAppearanceThemeOption &option) {
    // Only theme options that map to a reader preset have a name of their own; for the others the
    // plain word for a theme stands in.
    if (const std::optional<ReaderThemePreset> preset = SharedAppearanceCatalog::readerPresetForThemeId(option.id)) {
        return ReaderCopy::themeName(*preset);
    }
    return ReaderCopy::theme();
}

QString _readerSharedBackgroundLabel(const SharedAppearanceBackgroundOption &option) {
    // Built once, on the first call. It holds functions rather than finished strings, so the
    // caption is fetched anew on each call; stored strings would stay as they were at the first
    // one.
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

ReaderBrightnessLook _readerQuickBrightnessLook() {
    ReaderBrightnessLook look;
    look.scene = SharedAppearanceScene::reader;
    look.showTitle = false;
    look.minBrightness = 0.1;
    // Derives the colours from the preset passed in, not from a captured set, so each call answers
    // for the theme it is asked about.
    look.themeColors = [](ReaderThemePreset preset) { return ReaderColors::fromReaderTheme(preset); };
    look.brightnessTitle = ReaderCopy::brightness();
    look.themeSectionTitle = ReaderCopy::theme();
    look.backgroundSectionTitle = ReaderCopy::backgroundPanel();
    look.opacityLabel = ReaderCopy::backgroundOpacity();
    look.themeLabel = &_readerSharedThemeLabel;
    look.backgroundLabel = &_readerSharedBackgroundLabel;
    look.objectName = QStringLiteral("reader-brightness-sheet");
    look.sectionObjectName = QStringLiteral("reader-brightness-section");
    return look;
}

// ---------------------------------------------------------------- reading controls

QString _buildDraftProgressLabel(double progress, ReaderProgressMode mode, int pageCount) {
    // The finite test has to come first: std::clamp hands NaN back unchanged, and rounding that
    // gives no defined number. Infinity counts as 0 too, not as 1.
    const double clamped = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    // At least one page, so a chapter with a count of 0 reads "1/1" and not "1/0".
    const int pages = std::max(1, pageCount);
    switch (mode) {
    case ReaderProgressMode::percentage:
        return quickPercentText(clamped);
    case ReaderProgressMode::chapterPage: {
        // Progress is spread over the steps between pages, not over the pages, so that 0 is the
        // first page and 1 the last. With 10 pages the span is 9: 0.5 gives 4.5, rounded to 5,
        // plus 1 is page 6; 1.0 gives 9 plus 1, page 10.
        const int span = std::max(0, pageCount - 1);
        const int page = std::clamp(int(std::lround(clamped * span)) + 1, 1, pages);
        return QStringLiteral("%1/%2 %3").arg(page).arg(pages).arg(ReaderCopy::pageSuffix());
    }
    case ReaderProgressMode::remainingPages: {
        // Counts from the whole number of pages: with 10 pages, 0.42 leaves 5.8, shown as 6;
        // progress 0 shows all 10 and progress 1 shows 0.
        const int remaining = std::clamp(int(std::lround((1 - clamped) * pages)), 0, pages);
        return QStringLiteral("%1 %2 %3").arg(ReaderCopy::remainingPrefix()).arg(remaining).arg(ReaderCopy::pageSuffix());
    }
    }
    // Reached only by a mode value outside the cases above, which then reads as a percentage.
    return quickPercentText(clamped);
}

// The order of construction matters: the label comes first because the slider takes its accessible
// description from it, and the slider gets its value before its signals are connected. Either
// chapter callback may be empty, which disables its button; an empty onDragEnd means that
// positions are not reported.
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
    // Set before valueChanged is connected, so opening the sheet reports nothing. The handle is
    // rounded to a step (0.4237 stands at 424), while _draftProgress keeps the exact value until
    // the slider first moves.
    _slider->setValue(int(std::lround(_draftProgress * sliderSteps)));
    _slider->setAccessibleName(ReaderCopy::readingProgress());
    _slider->setAccessibleDescription(_label->text());
    // Runs for every change of value, whether by drag, key, click on the groove or setValue() from
    // code. Step 437 becomes 0.437 and the label "44%". While the handle is held down only the
    // texts change; all other changes are also reported at once.
    connect(_slider, &QSlider::valueChanged, this, [this](int step) {
        _draftProgress = double(step) / sliderSteps;
        _label->setText(_buildDraftProgressLabel(_draftProgress, _mode, _pageCount));
        _slider->setAccessibleDescription(_label->text());
        // A keyboard step has no drag to end: it is its own end.
        if (!_slider->isSliderDown() && _onDragEnd) _onDragEnd(_draftProgress);
    });
    // Reports a drag once, at its end. The slider tracks by default, so valueChanged has already
    // brought _draftProgress to the point of release.
    connect(_slider, &QSlider::sliderReleased, this, [this] {
        if (_onDragEnd) _onDragEnd(_draftProgress);
    });
    auto *sliderCard = new SharedPanelSliderCard(panel, _slider);

    // The colours are written with their alpha (HexArgb): without it the faint 0.08 accent
    // background would come out as solid accent.
    const QString buttonCss =
        QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 12px; padding: 8px 14px; }"
                       "QPushButton:hover { border-color: %4; }"
                       "QPushButton:focus { border: 2px solid %4; }"
                       "QPushButton:disabled { color: %5; border-color: %3; }")
            .arg(colors.text.name(QColor::HexArgb), AppColors::atAlpha(colors.accent, 0.08).name(QColor::HexArgb),
                 colors.divider.name(QColor::HexArgb), colors.accent.name(QColor::HexArgb),
                 AppColors::atAlpha(colors.secondaryText, 0.6).name(QColor::HexArgb));
    // Captures by reference, which is fine only because it is called within this constructor. The
    // click handler outlives it and therefore takes its own copy of the action.
    const auto chapterButton = [&](const QString &text, bool left, const std::function<void()> &action) {
        auto *button = new QPushButton(quickChevron(left, action ? colors.text : colors.secondaryText), text);
        button->setAccessibleName(text);
        button->setMinimumHeight(44);
        button->setStyleSheet(buttonCss);
        // An empty action means there is no chapter on that side: the button stays in its place,
        // disabled, with its chevron in the secondary colour.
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
    // Mirrors the button so that its icon stands after the text, at the outer edge, opposite to
    // the previous button.
    _next->setLayoutDirection(Qt::RightToLeft);
    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Equal stretch shares the row evenly, however long the two captions are.
    row->addWidget(_previous, 1);
    row->addWidget(_next, 1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SharedPanelSheetBody({_label, sliderCard, buttons}, 24, false, this, 14));
}

} // namespace inkvale
