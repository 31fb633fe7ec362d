/*
 * Lets the user edit the stored cover settings and paints a sample cover that follows them. The
 * page loads the preferences into its own fields, builds the controls from those fields and ends
 * with _show, which carries state to the controls. A change by the user runs the other way: the
 * control calls a save method, _write puts the value in the store, the field changes if that
 * worked, and _show brings the controls and the sample in line. Sliders also report changes made
 * by code, so _show blocks their signals while it sets them.
 */
#include "features/cover/presentation/settings/cover_settings_page.h"

#include "app/app_theme.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_preferences.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "shared/domain/cover_display_preferences.h"
#include "shared/presentation/cover_display.h"
#include "features/cover/presentation/widgets/cover_segmented_choice.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_panel_switch.h"
#include "shared/presentation/shared_panels.h"
#include "shared/presentation/shared_rounded_box.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

// The size is cut down to whole pixels, not rounded: the sample's emoji asks for 32 × 4 / 3 =
// 42.67 and gets 42.
QFont coverSettingsFont(double size, int weight = QFont::Normal) {
    QFont font;
    font.setPixelSize(int(size));
    font.setWeight(QFont::Weight(weight));
    return font;
}

// The label has no parent yet; the layout it is added to hands it to the widget that owns that
// layout. Wrapping is on by default here, so a label that must stay on one line has to switch it
// off, as the page title does.
QLabel *coverSettingsLabel(const QString &text, const QFont &font, const QColor &color) {
    auto *label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// One settings row: title above hint on the left, the control after 12.
QWidget *coverSettingsTile(const QString &title, QLabel *hint, QWidget *control) {
    const AppTheme &theme = ThemeService::instance()->theme();
    auto *tile = new SharedRoundedBox;
    // A theme may leave a colour unset, which Qt reports as invalid, so the fill goes from the
    // tile token to the container colour and then to the plain surface.
    const QColor fill = theme.tokens.tileSurface.isValid() ? theme.tokens.tileSurface
                        : theme.scheme.surfaceContainer.isValid() ? theme.scheme.surfaceContainer
                                                                  : theme.scheme.surface;
    tile->setLook(fill, theme.scheme.outlineVariant, 18);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(coverSettingsLabel(title, coverSettingsFont(14, QFont::DemiBold), theme.scheme.onSurface));
    texts->addWidget(hint);
    // The texts take all the spare width and the control keeps its own, so long hints wrap instead
    // of pushing the control out.
    row->addLayout(texts, 1);
    row->addWidget(control, 0, Qt::AlignTop);
    return tile;
}

QLabel *coverSettingsHint(const QString &text) {
    const AppTheme &theme = ThemeService::instance()->theme();
    return coverSettingsLabel(text, theme.font(AppTextRole::bodySmall), theme.scheme.onSurfaceVariant);
}

} // namespace

// ---- preview ----

CoverPreview::CoverPreview(double rightRatio, double leftRatio, QString spineMode, QWidget *parent)
    : QWidget(parent), _right(rightRatio), _left(leftRatio), _mode(std::move(spineMode)), _caption(new QLabel(this)) {
    setObjectName(QStringLiteral("cover-settings-preview"));
    const AppTheme &theme = ThemeService::instance()->theme();
    _caption->setFont(coverSettingsFont(12, QFont::Medium));
    _caption->setAlignment(Qt::AlignCenter);
    QPalette palette = _caption->palette();
    palette.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
    _caption->setPalette(palette);
    // Inset 20, the sample, 8, the caption, inset 20.
    setMinimumHeight(20 + sampleHeight + 8 + 18 + 20);
    // The argument has to be _mode: the initializer list has already moved spineMode away, and
    // reading it here could give an empty mode. _caption must exist by now, since setValues writes
    // its text.
    setValues(rightRatio, leftRatio, _mode);
}

// The one entry for new values, so caption and drawing cannot drift apart. update() only schedules
// a repaint, and several calls in a row cost one painting.
void CoverPreview::setValues(double rightRatio, double leftRatio, QString spineMode) {
    _right = rightRatio;
    _left = leftRatio;
    _mode = std::move(spineMode);
    _caption->setText(summary());
    update();
}

// The names compared here are also used in paintEvent and as the ids of the spine choice in
// _build. A new mode has to be added in all three, or it will be captioned as off and drawn
// without an effect.
QString CoverPreview::_buildPreviewSummary(const QString &spineMode) {
    if (spineMode == QLatin1String("gradient")) return appText(QStringLiteral("coverSettingsSpineGradient"));
    if (spineMode == QLatin1String("perspective")) return appText(QStringLiteral("coverSettingsSpinePerspective"));
    if (spineMode == QLatin1String("solid")) return appText(QStringLiteral("coverSettingsSpineSolid"));
    return appText(QStringLiteral("coverSettingsSpineOff"));
}

QString CoverPreview::summary() const { return _buildPreviewSummary(_mode); }

// Centred across the width: a widget 300 wide puts the sample at x = 90. One narrower than the
// sample gives a negative x, which crops both sides equally.
QRect CoverPreview::sampleRect() const { return {(width() - sampleWidth) / 2, 20, sampleWidth, sampleHeight}; }

void CoverPreview::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // QRect::bottom() is the last row inside the rectangle, here 20 + 160 - 1 = 179, hence the +
    // 1. The caption then starts at 188 and ends at 206, which leaves the lower inset of 20 in the
    // minimum height of 226.
    _caption->setGeometry(0, sampleRect().bottom() + 1 + 8, width(), 18);
}

// The sample is first drawn flat into an image and then placed on the widget. That way the
// perspective mode can turn the cover, emoji included, as one picture.
void CoverPreview::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const AppTheme &theme = ThemeService::instance()->theme();
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.scheme.surfaceContainerHighest);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);

    const QSizeF size(sampleWidth, sampleHeight);
    // Ratios outside the slider's range are drawn as the slider shows them.
    CoverDisplayPreferences shape;
    shape.rightCornerRatio = std::clamp(_right, 0.0, CoverSettingsPage::maxRatio);
    shape.leftCornerRatio = std::clamp(_left, 0.0, CoverSettingsPage::maxRatio);
    const QPainterPath outline = CoverFrame::outline(size, shape);

    // The buffer is made in device pixels, 240 × 320 on a display with ratio 2, and told its
    // ratio, so the drawing below still works in 120 × 160 units. It must be cleared first,
    // because a new QImage holds undefined pixels.
    QImage sample(QSize(sampleWidth, sampleHeight) * devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    sample.setDevicePixelRatio(devicePixelRatio());
    sample.fill(Qt::transparent);
    {
        // This painter lives in its own block so that it has finished with the image before the
        // image is drawn.
        QPainter p(&sample);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        // The gradient runs from the bottom edge to the top: stop 0 is the colour at y = 160 and
        // stop 1 the colour at y = 0.
        QLinearGradient fill(0, sampleHeight, 0, 0);
        fill.setColorAt(0, QColor(0xF6, 0xD3, 0x65));
        fill.setColorAt(1, QColor(0xFD, 0xA0, 0x85));
        // Set before anything is filled, so the background, the emoji and the spine strips are all
        // cut to the rounded corners.
        p.setClipPath(outline);
        p.fillRect(QRectF(QPointF(0, 0), size), fill);
        QFont emoji = coverSettingsFont(32 * 4.0 / 3.0);
        emoji.setFamilies({QStringLiteral("Noto Color Emoji"), emoji.family()});
        p.setFont(emoji);
        p.drawText(QRectF(QPointF(0, 0), size), Qt::AlignCenter, QStringLiteral("📘"));
        // The shade along the left edge falls from alpha 66 through 20 at x = 3 to nothing at x =
        // 6. The solid mode uses an even strip 4 wide instead.
        if (_mode == QLatin1String("gradient")) {
            QLinearGradient strip(0, 0, 6, 0);
            strip.setColorAt(0, QColor(0, 0, 0, 66));
            strip.setColorAt(0.5, QColor(0, 0, 0, 20));
            strip.setColorAt(1, QColor(0, 0, 0, 0));
            p.fillRect(QRectF(0, 0, 6, sampleHeight), strip);
        } else if (_mode == QLatin1String("solid")) {
            p.fillRect(QRectF(0, 0, 4, sampleHeight), QColor(0, 0, 0, 97));
        }
    }
    // Must come before the perspective step, which multiplies its own matrix with the transform
    // current at that moment and so keeps this offset.
    painter.translate(sampleRect().topLeft());
    if (_mode == QLatin1String("perspective")) {
        // Turned by -0.06 rad about the vertical axis through the middle of the left edge, seen
        // with a perspective of 0.001 per unit of depth.
        const double c = std::cos(-0.06);
        const double s = std::sin(-0.06);
        // Qt multiplies row vectors, so the third entry makes the divisor grow with x. At x = 0 it
        // is 1 and the left edge stays put; at x = 120 it is about 1.0072, so the right edge
        // shrinks from 160 to about 158.9 high and moves in to about x = 118.9.
        const QTransform turn(c, 0, -0.001 * s, 0, 1, 0, 0, 0, 1);
        // Factors apply from left to right: move the middle of the height to zero, turn, move
        // back, then place on the widget. Without the two shifts the top edge would stay level and
        // the bottom would take all the narrowing.
        painter.setTransform(QTransform::fromTranslate(0, -sampleHeight / 2.0) * turn *
                                 QTransform::fromTranslate(0, sampleHeight / 2.0) * painter.transform());
        // A clip path is read in the transform in force when it is set, so this has to follow
        // setTransform to be turned with the cover.
        painter.setClipPath(outline);
    }
    painter.drawImage(QPointF(0, 0), sample);
}

// ---- page ----

CoverSettingsPage::CoverSettingsPage(QWidget *parent) : CoverSettingsPage(AppPreferences::shared(), parent) {}

// A null store is replaced by the shared one. _load has to run before _build, which hands the
// loaded fields to the controls as it creates them.
CoverSettingsPage::CoverSettingsPage(std::shared_ptr<AppPreferences> preferences, QWidget *parent)
    : QWidget(parent), _preferences(preferences ? std::move(preferences) : AppPreferences::shared()) {
    setObjectName(QStringLiteral("cover-settings-page"));
    _load();
    _build();
}

SharedPanelColors CoverSettingsPage::_buildPanelColors(const AppTheme &theme) {
    const AppColorScheme &scheme = theme.scheme;
    return {theme.tokens.panelSurface.isValid() ? theme.tokens.panelSurface : scheme.surface, scheme.onSurface,
            scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface, scheme.primary,
            scheme.outlineVariant.isValid() ? scheme.outlineVariant : scheme.onBackground};
}

// Fills the fields and nothing else. The controls show the new values only after _show, which the
// constructor reaches through _build.
void CoverSettingsPage::_load() {
    // The tolerant reader: a value of another type keeps its default, never a frozen page.
    const CoverDisplayPreferences stored =
        _preferences ? CoverDisplayPreferences::read(*_preferences) : CoverDisplayPreferences();
    _format = stored.pageFormat;
    _aspectRatio = stored.aspectRatio;
    _rightRatio = stored.rightCornerRatio;
    _leftRatio = stored.leftCornerRatio;
    // Kept as a string from here on, since the choice control, the sample and the stored value all
    // use the string form.
    _spineMode = toWire(stored.spineMode);
    _showGuides = stored.showGuides;
    _loaded = true;
}

// Gives 400 for 0.04, and 800 for 0.08 or anything above it. The finite test comes first because
// clamp lets NaN through and lround has no defined result for it. Rounding stops a product that
// lands just under a whole number from losing a step.
int CoverSettingsPage::sliderPosition(double ratio) {
    if (!std::isfinite(ratio)) return 0;
    return int(std::lround(std::clamp(ratio, 0.0, maxRatio) * 10000.0));
}

// The inverse of sliderPosition inside the range: position 400 gives 0.04, and one step is 0.0001.
double CoverSettingsPage::ratioAt(int position) { return position / 10000.0; }

// The ratio is not clamped, so a stored 0.12 reads "12%" while its slider stands at the end. Many
// positions share one figure: 0.036 and 0.044 both read "4%".
QString CoverSettingsPage::percentText(double ratio) {
    if (!std::isfinite(ratio)) ratio = 0;
    return QString::number(std::lround(ratio * 100.0)) + QLatin1Char('%');
}

// Runs once, from the constructor. It creates every control that _show writes to, so _show can use
// the pointers without testing them.
void CoverSettingsPage::_build() {
    const AppTheme &theme = ThemeService::instance()->theme();
    const SharedPanelColors colors = _buildPanelColors(theme);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    _appBar = new QWidget;
    _appBar->setObjectName(QStringLiteral("cover-settings-app-bar"));
    auto *bar = new QHBoxLayout(_appBar);
    bar->setContentsMargins(8, 8, 16, 8);
    bar->addWidget(sharedRouterBackButton(this, QStringLiteral("cover-settings-back"), _appBar));
    auto *title = coverSettingsLabel(appText(QStringLiteral("coverRouteSettingsTitle")), theme.font(AppTextRole::titleMedium),
                               theme.scheme.onSurface);
    title->setWordWrap(false);
    bar->addWidget(title, 1);
    outer->addWidget(_appBar);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The list follows the width of the viewport, so the wrapped hints reflow and no sideways
    // scrolling is needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    scroll->setWidget(list);
    outer->addWidget(scroll, 1);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    // First card: format, aspect ratio, guides.
    auto *general = new QWidget;
    auto *generalRows = new QVBoxLayout(general);
    generalRows->setContentsMargins(0, 0, 0, 0);
    generalRows->setSpacing(12);
    _formatChoice = new CoverSegmentedChoice({{QStringLiteral("jpeg"), QStringLiteral("JPEG")},
                                              {QStringLiteral("png"), QStringLiteral("PNG")}},
                                             _format, [this](const QString &value) { _saveFormat(value); }, colors);
    generalRows->addWidget(coverSettingsTile(appText(QStringLiteral("coverSettingsPageImageFormatTitle")),
                                        coverSettingsHint(appText(QStringLiteral("coverSettingsPageImageFormatHint"))),
                                        _formatChoice));
    _aspectBox = new QComboBox;
    _aspectBox->setObjectName(QStringLiteral("cover-settings-aspect-ratio"));
    // The loaded ratio is put in here only; _show does not touch this box.
    _aspectBox->addItem(_aspectRatio);
    _aspectBox->setFixedWidth(112);
    // The only ratio there is; shown, never changed.
    _aspectBox->setEnabled(false);
    _aspectBox->setAccessibleName(appText(QStringLiteral("coverSettingsAspectRatioTitle")));
    generalRows->addWidget(coverSettingsTile(appText(QStringLiteral("coverSettingsAspectRatioTitle")),
                                        coverSettingsHint(appText(QStringLiteral("coverSettingsAspectRatioHint"))), _aspectBox));
    _guidesSwitch = new SharedPanelSwitch;
    _guidesSwitch->setObjectName(QStringLiteral("cover-settings-guides"));
    _guidesSwitch->setAccessibleName(appText(QStringLiteral("coverSettingsGuidesTitle")));
    // clicked reports what the user does, whereas toggled would also fire for a setChecked call
    // from code.
    connect(_guidesSwitch, &QCheckBox::clicked, this, [this](bool checked) { _toggleGuides(checked); });
    generalRows->addWidget(coverSettingsTile(appText(QStringLiteral("coverSettingsGuidesTitle")),
                                        coverSettingsHint(appText(QStringLiteral("coverSettingsGuidesHint"))), _guidesSwitch));
    column->addWidget(new SharedPanelSectionCard(colors, appText(QStringLiteral("coverSettingsSectionTitle")), general,
                                                 nullptr, false));

    // Second card: the spine, both corner ratios and the sample.
    auto *spine = new QWidget;
    auto *spineRows = new QVBoxLayout(spine);
    spineRows->setContentsMargins(0, 0, 0, 0);
    spineRows->setSpacing(0);
    // The ids are the values that get stored and that the sample compares. The last argument comes
    // to 14.67 and rounds to 15 pixels.
    _spineChoice = new CoverSegmentedChoice({{QStringLiteral("off"), appText(QStringLiteral("coverSettingsSpineOff"))},
                                             {QStringLiteral("gradient"), appText(QStringLiteral("coverSettingsSpineGradient"))},
                                             {QStringLiteral("perspective"), appText(QStringLiteral("coverSettingsSpinePerspective"))},
                                             {QStringLiteral("solid"), appText(QStringLiteral("coverSettingsSpineSolid"))}},
                                            _spineMode, [this](const QString &value) { _saveSpineMode(value); }, colors,
                                            // 11-point type.
                                            int(std::lround(11 * 4.0 / 3.0)));
    spineRows->addWidget(_spineChoice, 0, Qt::AlignLeft);
    // Both sliders come from here and differ in name, label and save function. The range is 0 to
    // 800, an arrow key moves the ratio by 0.001 and a page step by 0.005. The signal is connected
    // last, so setting up the slider saves nothing.
    const auto ratioSlider = [this](const QString &name, const QString &label, std::function<void(double)> save) {
        auto *slider = new QSlider(Qt::Horizontal);
        slider->setObjectName(name);
        slider->setRange(0, sliderPosition(maxRatio));
        slider->setSingleStep(10);
        slider->setPageStep(50);
        slider->setFixedWidth(160);
        slider->setAccessibleName(label);
        // With Qt's default tracking this fires during a drag too, so each new position is written
        // to the store, not just the last one.
        connect(slider, &QSlider::valueChanged, this, [save = std::move(save)](int position) { save(ratioAt(position)); });
        return slider;
    };
    _rightSlider = ratioSlider(QStringLiteral("cover-settings-right-ratio"),
                               appText(QStringLiteral("coverSettingsRightCornerRatioTitle")),
                               [this](double ratio) { _saveRightCornerRatio(ratio); });
    _leftSlider = ratioSlider(QStringLiteral("cover-settings-left-ratio"),
                              appText(QStringLiteral("coverSettingsLeftCornerRatioTitle")),
                              [this](double ratio) { _saveLeftCornerRatio(ratio); });
    _rightHint = coverSettingsHint(QString());
    _leftHint = coverSettingsHint(QString());
    spineRows->addSpacing(12);
    spineRows->addWidget(coverSettingsTile(appText(QStringLiteral("coverSettingsRightCornerRatioTitle")), _rightHint, _rightSlider));
    spineRows->addSpacing(12);
    spineRows->addWidget(coverSettingsTile(appText(QStringLiteral("coverSettingsLeftCornerRatioTitle")), _leftHint, _leftSlider));
    spineRows->addSpacing(14);
    _preview = new CoverPreview(_rightRatio, _leftRatio, _spineMode);
    spineRows->addWidget(_preview);
    column->addWidget(new SharedPanelSectionCard(colors, appText(QStringLiteral("coverSettingsSpineSectionTitle")), spine));
    column->addStretch(1);

    // Has to stay last: it fills the two empty hints and sets the sliders and the switch, which
    // were created without their values.
    _show();
}

void CoverSettingsPage::setShowsAppBar(bool shows) { _appBar->setVisible(shows); }

// Asks for the bar's own hidden flag. isVisible() would also be false while the page itself is not
// on screen, for instance before its dialog opens.
bool CoverSettingsPage::showsAppBar() const { return !_appBar->isHidden(); }

// Reads the fields and never changes them, so calling it twice does no harm.
void CoverSettingsPage::_show() {
    _formatChoice->setSelected(_format);
    _spineChoice->setSelected(_spineMode);
    {
        const QSignalBlocker blocker(_guidesSwitch);
        _guidesSwitch->setChecked(_showGuides);
    }
    for (auto [slider, hint, ratio] : {std::tuple{_rightSlider, _rightHint, _rightRatio},
                                       std::tuple{_leftSlider, _leftHint, _leftRatio}}) {
        // A stored ratio outside the range sits at the slider's end and keeps its own figure.
        const QSignalBlocker blocker(slider);
        slider->setValue(sliderPosition(ratio));
        hint->setText(percentText(ratio));
        slider->setAccessibleDescription(percentText(ratio));
    }
    _preview->setValues(_rightRatio, _leftRatio, _spineMode);
}

// Callers change their field only when this returns true, so after a failure the fields still hold
// the old state. Without a store it returns false with no message.
bool CoverSettingsPage::_write(const QString &key, const QVariant &value) {
    if (!_preferences) return false;
    // Must be read before the write. No value means the key was absent, and the handler then
    // removes the key instead of storing something in its place.
    const std::optional<QVariant> before = _preferences->value(key);
    try {
        _preferences->setValue(key, value);
        _preferences->sync();
        return true;
    } catch (const AppException &error) {
        // The store keeps what it had; the value itself is not logged.
        if (before) {
            _preferences->setValue(key, *before);
        } else {
            _preferences->remove(key);
        }
        AppDiagnostics::debugConsole(QStringLiteral("CoverSettingsPage: could not save ") + key + QStringLiteral(": ") +
                                     error.code());
    }
    // The control already shows the rejected choice, because the user moved it before the write.
    // The fields are unchanged, so this puts it back.
    _show();
    AppSnackBar::show(this, appText(QStringLiteral("coverSettingsSaveFailed")));
    return false;
}

// The pattern of all the save methods: write, take over the value on success, then refresh in
// either case. The refresh is also what resets the control when there is no store.
void CoverSettingsPage::_saveFormat(const QString &format) {
    if (_write(CoverDisplayPreferences::pageFormatKey, format)) _format = format;
    _show();
}

// Position 360 arrives as 0.036, is stored like that and shown as "4%". The ratio is not clamped
// here, so a direct caller's value is stored as given.
void CoverSettingsPage::_saveRightCornerRatio(double ratio) {
    if (_write(CoverDisplayPreferences::cornerRatioKey, ratio)) _rightRatio = ratio;
    _show();
}

void CoverSettingsPage::_saveLeftCornerRatio(double ratio) {
    // "cover_halfCorner" is left as it is: once the left ratio is stored, no reader asks it.
    if (_write(CoverDisplayPreferences::leftCornerRatioKey, ratio)) _leftRatio = ratio;
    _show();
}

void CoverSettingsPage::_saveSpineMode(const QString &mode) {
    if (_write(CoverDisplayPreferences::spineModeKey, mode)) _spineMode = mode;
    _show();
}

// The click has already flipped the switch. If the write fails, _showGuides keeps its old value
// and the refresh flips the switch back.
void CoverSettingsPage::_toggleGuides(bool value) {
    if (_write(CoverDisplayPreferences::showGuidesKey, value)) _showGuides = value;
    _show();
}

} // namespace inkvale
