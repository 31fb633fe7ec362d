/*
 * Offers two ways to pick a cover background: a colour picker with hue, saturation and brightness
 * sliders, a hex field and swatches, and a grid of gradient presets and solid colours. The picker
 * keeps its colour as three fractions; sliders write them directly, while hex text is converted
 * into them, and one rebuild then refreshes the controls. The grid loads its presets through a
 * coroutine and uses a small load state to decide which page to show. Choices leave through the
 * callbacks given to the constructors, as hex text or as a preset.
 */
#include "features/cover/presentation/designer/cover_color_pickers.h"

#include "app/platform/ui_task.h"
#include "features/cover/presentation/cover_colors.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_colour_names.h"
#include "shared/domain/app_exception.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace inkvale {

// ---- colour arithmetic ----

QColor coverHsvToRgb(double hue, double saturation, double value) {
    // The three inputs are fractions from 0 to 1; out-of-range ones are clamped and a NaN or
    // infinite one counts as 0. Hue is spread over six sectors, with f the position inside the
    // sector.
    const double h = std::clamp(std::isfinite(hue) ? hue : 0.0, 0.0, 1.0) * 6.0;
    const double s = std::clamp(std::isfinite(saturation) ? saturation : 0.0, 0.0, 1.0);
    const double v = std::clamp(std::isfinite(value) ? value : 0.0, 0.0, 1.0);
    const double sector = std::floor(h);
    const double f = h - sector;
    // p is the weakest channel, q one falling across the sector and t one rising across it. Hue
    // 0.25 at full saturation and value gives h = 1.5, sector 1, f = 0.5 and q = 0.5, so the
    // colour is (128, 255, 0).
    const double p = v * (1 - s);
    const double q = v * (1 - f * s);
    const double t = v * (1 - (1 - f) * s);
    double r = v;
    double g = t;
    double b = p;
    // A hue of exactly 1 lands in sector 6, which the remainder folds back to 0, so both ends of
    // the hue slider give red. Sector 0 uses the values set above.
    switch (int(sector) % 6) {
    case 1:
        r = q, g = v, b = p;
        break;
    case 2:
        r = p, g = v, b = t;
        break;
    case 3:
        r = p, g = q, b = v;
        break;
    case 4:
        r = t, g = p, b = v;
        break;
    case 5:
        r = v, g = p, b = q;
        break;
    default:
        break;
    }
    return QColor(int(std::lround(r * 255)), int(std::lround(g * 255)), int(std::lround(b * 255)));
}

void coverRgbToHsv(const QColor &color, double *hue, double *saturation, double *value) {
    // Alpha plays no part in the conversion. The three results are fractions from 0 to 1, the same
    // scale coverHsvToRgb takes.
    const double r = color.red() / 255.0;
    const double g = color.green() / 255.0;
    const double b = color.blue() / 255.0;
    const double high = std::max({r, g, b});
    const double low = std::min({r, g, b});
    const double span = high - low;
    double degrees = 0;
    // A grey has no span between its channels, so the hue stays 0 and the division below is
    // skipped.
    if (span > 0) {
        if (high == r) degrees = 60 * std::fmod((g - b) / span, 6.0);
        else if (high == g) degrees = 60 * ((b - r) / span + 2);
        else degrees = 60 * ((r - g) / span + 4);
        // fmod keeps the sign of its first argument, so reds leaning to blue come out negative:
        // (255, 0, 128) gives about -30 degrees, which becomes about 330.
        if (degrees < 0) degrees += 360;
    }
    *hue = degrees / 360.0;
    *saturation = high > 0 ? span / high : 0;
    *value = high;
}

QString coverHexOf(const QColor &color) {
    // Two lower-case digits per channel, padded with zero, and no alpha: (255, 107, 34) becomes
    // #ff6b22. The swatch list is written in the same form.
    return QStringLiteral("#%1%2%3")
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'));
}

bool coverIsHexColor(const QString &text) {
    // Six or eight digits in either case pass; the three-digit short form and colour names do not.
    // \z matches at the very end of the text, where $ would also accept a trailing line break.
    static const QRegularExpression pattern(QStringLiteral("^#(?:[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})\\z"));
    return pattern.match(text).hasMatch();
}

// ---- the slider row ----

CoverColorSlider::CoverColorSlider(const QString &label, const QString &accessibleName, const QList<QColor> &colors,
                                   std::function<void(double)> onChanged, QWidget *parent)
    : QWidget(parent), _slider(new QSlider(Qt::Horizontal, this)), _readout(new QLabel(this)),
      _accessibleName(accessibleName), _onChanged(std::move(onChanged)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *name = new QLabel(label, this);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    name->setFixedWidth(24);
    name->setAccessibleName(accessibleName);
    row->addWidget(name);
    // The QSlider works in whole positions from 0 to steps, while callers of this class deal in
    // fractions from 0 to 1.
    _slider->setRange(0, steps);
    _slider->setObjectName(QStringLiteral("cover-color-slider-") + label);
    // Only the last colour of the list fills the track.
    const QColor fill = colors.isEmpty() ? QColor(0xFF, 0x6B, 0x22) : colors.last();
    QPalette palette = _slider->palette();
    palette.setColor(QPalette::Highlight, fill);
    _slider->setPalette(palette);
    row->addWidget(_slider, 1);
    _readout->setFixedWidth(40);
    _readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(_readout);
    // This runs when the slider itself is moved, since setValue blocks its signals. The readout
    // and the spoken name are refreshed before the callback, which may write the slider again.
    connect(_slider, &QSlider::valueChanged, this, [this](int) {
        _readout->setText(readout());
        _slider->setAccessibleName(_accessibleName + QLatin1Char(' ') + readout());
        if (_onChanged) _onChanged(value());
    });
    // Nothing has moved the slider yet, so the first readout is written by hand.
    _readout->setText(readout());
    _slider->setAccessibleName(_accessibleName + QLatin1Char(' ') + readout());
}

void CoverColorSlider::setValue(double value) {
    // Without the blocker, a write from the picker's _build would come back through the callback,
    // replace the exact fraction with the rounded slider position and call _build again. The
    // blocked signal is also why the readout and accessible name are set here.
    const QSignalBlocker quiet(_slider);
    _slider->setValue(int(std::lround(std::clamp(value, 0.0, 1.0) * steps)));
    _readout->setText(readout());
    _slider->setAccessibleName(_accessibleName + QLatin1Char(' ') + readout());
}

// The result is limited to the slider's positions, so it can differ slightly from the fraction
// passed to setValue.
double CoverColorSlider::value() const { return double(_slider->value()) / steps; }

// A whole percentage, for the hue as well: half way round the circle reads 50, not 180.
QString CoverColorSlider::readout() const { return QString::number(std::lround(value() * 100)); }

// ---- the colour picker ----

namespace {

// A colour square with rounded corners and a thin border.
class ColorSample : public QAbstractButton {
public:
    ColorSample(QColor color, int side, int radius, QWidget *parent)
        : QAbstractButton(parent), _color(color), _radius(radius) {
        // The side is fixed for swatches and the preview; the solid cells of the gradient grid
        // lift this limit after construction.
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    void setColor(QColor color) {
        _color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Keyboard focus replaces the faint one-pixel border with a two-pixel one in the highlight
        // colour.
        painter.setPen(QPen(hasFocus() ? palette().highlight().color() : QColor(0, 0, 0, 0x33), hasFocus() ? 2 : 1));
        painter.setBrush(_color);
        // The half-pixel inset puts the one-pixel border on pixel centres, so it stays sharp and
        // inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _radius, _radius);
    }

private:
    QColor _color;
    int _radius;
};

} // namespace

const QStringList &CoverColorPickerContent::swatches() {
    // Every entry has to pass coverIsHexColor, because a click sends it through _choose. The text
    // also serves as the swatch's accessible name, which swatchButton compares exactly, case
    // included.
    static const QStringList list = {
        QStringLiteral("#f8f1e7"), QStringLiteral("#1f1a17"), QStringLiteral("#d97f54"), QStringLiteral("#5a3f2e"),
        QStringLiteral("#4c64b8"), QStringLiteral("#2f9c7a"), QStringLiteral("#ffffff"), QStringLiteral("#202020"),
        QStringLiteral("#ff6b22"), QStringLiteral("#e91e63"), QStringLiteral("#9c27b0"), QStringLiteral("#2196f3"),
        QStringLiteral("#009688"), QStringLiteral("#4caf50"), QStringLiteral("#ffeb3b"), QStringLiteral("#ff9800"),
        QStringLiteral("#795548"), QStringLiteral("#607d8b"),
    };
    return list;
}

CoverColorPickerContent::CoverColorPickerContent(std::function<void(const QString &)> onChosen, QWidget *parent)
    : QWidget(parent), _onChosen(std::move(onChosen)) {
    setObjectName(QStringLiteral("cover-color-picker"));
    setFixedHeight(340);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    auto *sample = new ColorSample(color(), 36, 8, this);
    // The colour being made, shown and read out: nothing to press.
    sample->setFocusPolicy(Qt::NoFocus);
    sample->setCursor(Qt::ArrowCursor);
    sample->setAccessibleName(coverHexOf(color()));
    _sample = sample;
    top->addWidget(sample);
    _hex = new QLineEdit(this);
    _hex->setObjectName(QStringLiteral("cover-color-hex"));
    _hex->setAccessibleName(appText(QStringLiteral("coverColorHexField")));
    top->addWidget(_hex, 1);
    auto *confirm = new QPushButton(appText(QStringLiteral("coverActionConfirm")), this);
    confirm->setObjectName(QStringLiteral("cover-color-confirm"));
    _confirm = confirm;
    top->addWidget(confirm);
    column->addLayout(top);
    _error = new QLabel(appText(QStringLiteral("coverColorHexInvalid")), this);
    _error->setObjectName(QStringLiteral("cover-color-hex-error"));
    _error->setStyleSheet(QStringLiteral("color: #d32f2f; font-size: 12px;"));
    _error->hide();
    column->addWidget(_error);

    const QList<QColor> hues = {QColor(255, 0, 0),   QColor(255, 255, 0), QColor(0, 255, 0),
                                QColor(0, 255, 255), QColor(0, 0, 255),   QColor(255, 0, 255)};
    // The order hue, saturation, brightness matters, since _build addresses the sliders by index.
    // A slider changes just its own fraction, so the hue is kept while saturation is at 0, which a
    // round trip through RGB would lose.
    _sliders.append(new CoverColorSlider(QStringLiteral("H"), appText(QStringLiteral("coverColorHue")), hues,
                                         [this](double v) { _hue = v, _build(); }, this));
    _sliders.append(new CoverColorSlider(QStringLiteral("S"), appText(QStringLiteral("coverColorSaturation")),
                                         {Qt::white, Qt::red}, [this](double v) { _saturation = v, _build(); }, this));
    _sliders.append(new CoverColorSlider(QStringLiteral("V"), appText(QStringLiteral("coverColorBrightness")),
                                         {Qt::black, Qt::white}, [this](double v) { _value = v, _build(); }, this));
    for (CoverColorSlider *slider : std::as_const(_sliders)) column->addWidget(slider);

    auto *swatchRow = new QGridLayout;
    swatchRow->setSpacing(4);
    // The 18 swatches fill one row; a nineteenth would start a second one.
    const int perRow = 18;
    for (int i = 0; i < swatches().size(); ++i) {
        const QString hex = swatches()[i];
        auto *swatch = new ColorSample(QColor(hex), 28, 4, this);
        swatch->setObjectName(QStringLiteral("cover-color-swatch-") + hex);
        swatch->setAccessibleName(hex);
        swatch->setToolTip(hex);
        // The field is filled first because _sync reads the colour from it; the sliders and
        // preview then match the swatch before the choice is reported.
        connect(swatch, &QAbstractButton::clicked, this, [this, hex] {
            _hex->setText(hex);
            _sync();
            _choose(hex);
        });
        _swatches.append(swatch);
        swatchRow->addWidget(swatch, i / perRow, i % perRow);
    }
    // The empty column after the last swatch takes the spare width, which keeps the swatches
    // packed to the left.
    swatchRow->setColumnStretch(perRow, 1);
    column->addLayout(swatchRow);
    column->addStretch();

    // Confirming hands on the field's text as it stands, without moving the sliders.
    connect(confirm, &QPushButton::clicked, this, [this] { _choose(_hex->text()); });
    connect(_hex, &QLineEdit::returnPressed, this, [this] {
        // Copied before _sync, whose rebuild rewrites the field in six digits: a typed #80ff6b22
        // shows as #ff6b22 afterwards, yet is passed on with all eight.
        const QString typed = _hex->text();
        // Text the document cannot read moves no slider either: it only earns the hint.
        if (coverIsHexColor(typed)) _sync();
        _choose(typed);
    });
    // textEdited fires for the user's typing and not for setText, so the hint shown by _choose
    // survives that method's own write to the field.
    connect(_hex, &QLineEdit::textEdited, _error, &QWidget::hide);
    // Comes last because it touches the preview, the field, the hint and all three sliders.
    _build();
}

QAbstractButton *CoverColorPickerContent::swatchButton(const QString &hex) const {
    // Looks for an exact match of the hex text; an unknown colour gives null.
    for (QAbstractButton *swatch : _swatches) {
        if (swatch->accessibleName() == hex) return swatch;
    }
    return nullptr;
}

void CoverColorPickerContent::_build() {
    // Brings the controls in line with the three stored fractions. It overwrites whatever stands
    // in the hex field and hides the hint, so a caller that needs the typed text must take it
    // first.
    const QColor current = color();
    // _sample was filled with a ColorSample in the constructor, which the cast relies on.
    static_cast<ColorSample *>(_sample)->setColor(current);
    _sample->setAccessibleName(coverHexOf(current));
    _hex->setText(coverHexOf(current));
    _error->hide();
    _sliders[0]->setValue(_hue);
    _sliders[1]->setValue(_saturation);
    _sliders[2]->setValue(_value);
}

void CoverColorPickerContent::_choose(const QString &text) {
    // Only a colour the document can read goes on; anything else stays in the field with a hint.
    if (!coverIsHexColor(text)) {
        // A refused text leaves the stored colour alone and does not reach the callback. The hint
        // is also set as the field's description, so that assistive tools can read it.
        _hex->setText(text);
        _error->show();
        _hex->setAccessibleDescription(_error->text());
        return;
    }
    _error->hide();
    _hex->setAccessibleDescription(QString());
    if (_onChosen) _onChosen(text);
}

void CoverColorPickerContent::_sync() {
    QString text = _hex->text();
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    // The hash becomes a hex prefix with a leading FF, and base 0 lets toULongLong recognise the
    // prefix. #2196f3 turns into 0xFF2196f3, whose low 24 bits give (33, 150, 243).
    if (hash >= 0) text.replace(hash, 1, QStringLiteral("0xFF"));
    bool ok = false;
    const qulonglong number = text.toULongLong(&ok, 0);
    // Text that is not a number leaves fractions and controls as they were.
    if (!ok) return;
    // Just the low 24 bits are read, so the two leading digits of an eight-digit colour have no
    // effect on the sliders.
    const QColor read(int((number >> 16) & 0xFF), int((number >> 8) & 0xFF), int(number & 0xFF));
    coverRgbToHsv(read, &_hue, &_saturation, &_value);
    _build();
}

// ---- gradients ----

void CoverGradientLayerPainter::paint(QPainter &painter, const QRectF &area, const GradientLayerData &layer) {
    const std::optional<CoverGradient> gradient = CoverColors::_buildGradientFromLayer(layer);
    // A layer that yields no gradient paints nothing, leaving the layers below it visible.
    if (!gradient) return;
    painter.fillRect(area, gradient->toQGradient(area));
}

CoverGradientCell::CoverGradientCell(GradientPreset preset, QWidget *parent) : QAbstractButton(parent), _preset(std::move(preset)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(48, 48);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Layouts ask for a height that depends on the width only if the size policy carries this
    // flag.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CoverGradientCell::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    // The clip is set before any fill, so it rounds the corners of stacked layers, single
    // gradients and the fallback alike.
    QPainterPath clip;
    clip.addRoundedRect(area, 8, 8);
    painter.setClipPath(clip);
    // Stacking needs the composite type and at least two layers. Any other preset is drawn from
    // its first layer alone.
    if (_preset.type == QLatin1String("composite") && _preset.gradients.size() >= 2) {
        // Stacked in list order, painted over one another normally.
        for (const GradientLayerData &layer : _preset.gradients) CoverGradientLayerPainter::paint(painter, area, layer);
    } else {
        std::optional<CoverGradient> gradient;
        if (!_preset.gradients.isEmpty()) gradient = CoverColors::_buildGradientFromLayer(_preset.gradients.first());
        if (gradient) {
            painter.fillRect(area, gradient->toQGradient(area));
        } else if (!_preset.gradients.isEmpty()) {
            QLinearGradient fallback(area.topLeft(), area.topRight());
            fallback.setColorAt(0, QColor(0x5A, 0xC8, 0xFA));
            fallback.setColorAt(1, QColor(0xDD, 0xDD, 0xDD));
            painter.fillRect(area, fallback);
        }
    }
    if (hasFocus()) {
        // The clip is lifted so that it does not trim the focus ring, and the one-pixel inset
        // keeps the two-pixel pen inside the cell.
        painter.setClipping(false);
        painter.setPen(QPen(palette().highlight().color(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), 8, 8);
    }
}

const QStringList &CoverGradientGrid::segments() {
    // A position in this list is also the button id in the segment group, and the names are
    // compared with each preset's type. The label list in the constructor has to follow the same
    // order.
    static const QStringList list = {QStringLiteral("linear"), QStringLiteral("radial"), QStringLiteral("composite"),
                                     QStringLiteral("solid")};
    return list;
}

const QList<QColor> &CoverGradientGrid::solidColors() {
    static const QList<QColor> list = [] {
        const QList<QRgb> values = {
            0xFFFFFF, 0xEEEEEE, 0xCCCCCC, 0x999999, 0x555555, 0x202020, 0xFFCDD2, 0xEF9A9A, 0xE57373, 0xEF5350,
            0xC62828, 0xB71C1C, 0xF8BBD0, 0xF48FB1, 0xF06292, 0xEC407A, 0xAD1457, 0x880E4F, 0xE1BEE7, 0xCE93D8,
            0xAB47BC, 0x8E24AA, 0x6A1B9A, 0x4A148C, 0xBBDEFB, 0x90CAF9, 0x42A5F5, 0x1E88E5, 0x1565C0, 0x0D47A1,
            0xB2EBF2, 0x80DEEA, 0x4DD0E1, 0x26C6DA, 0x00838F, 0x006064, 0xC8E6C9, 0xA5D6A7, 0x66BB6A, 0x43A047,
            0x2E7D32, 0x1B5E20, 0xFFE0B2, 0xFFCC80, 0xFFA726, 0xFB8C00, 0xEF6C00, 0xE65100,
        };
        QList<QColor> colors;
        // fromRgb ignores the alpha byte and makes the colour opaque, so values without one are
        // enough. The 48 colours fill six rows of eight.
        for (QRgb value : values) colors.append(QColor::fromRgb(value));
        return colors;
    }();
    return list;
}

CoverGradientGrid::CoverGradientGrid(std::shared_ptr<CoverLegacyCatalog> catalog,
                                     std::function<void(const GradientPreset &)> onPreset,
                                     std::function<void(const QString &)> onSolid, QWidget *parent)
    : QWidget(parent), _catalog(catalog ? std::move(catalog) : std::make_shared<CoverLegacyCatalog>()),
      _onPreset(std::move(onPreset)), _onSolid(std::move(onSolid)), _segmentGroup(new QButtonGroup(this)),
      _pages(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("cover-gradient-grid"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(0);
    // Runs parallel to segments(): the loop reads both with the same index.
    const QStringList labels = {QStringLiteral("coverSheetLinear"), QStringLiteral("coverSheetRadial"),
                                QStringLiteral("coverSheetComposite"), QStringLiteral("coverWorkSolidColor")};
    for (int i = 0; i < segments().size(); ++i) {
        auto *button = new QPushButton(appText(labels[i]), this);
        button->setObjectName(QStringLiteral("cover-gradient-segment-") + segments()[i]);
        button->setCheckable(true);
        button->setChecked(segments()[i] == _segment);
        _segmentGroup->addButton(button, i);
        bar->addWidget(button);
    }
    bar->addStretch();
    _segmentGroup->setExclusive(true);
    connect(_segmentGroup, &QButtonGroup::idClicked, this, [this](int id) { selectSegment(segments().value(id)); });
    column->addLayout(bar);

    // Loading.
    _loading = new QWidget(this);
    auto *loadingLayout = new QVBoxLayout(_loading);
    auto *spinner = new QProgressBar(_loading);
    spinner->setObjectName(QStringLiteral("cover-gradient-loading"));
    // An equal minimum and maximum turn the bar into a busy indicator, as no progress is known.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    loadingLayout->addStretch();
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    loadingLayout->addStretch();
    // The order in which pages are added is relied on: loading is 0, the error 1, presets 2 and
    // solid colours 3, and _build selects the last two by number.
    _pages->addWidget(_loading);

    // Failed.
    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("cover-gradient-error"));
    _error->setWordWrap(true);
    _error->setAlignment(Qt::AlignCenter);
    _error->setStyleSheet(QStringLiteral("color: #d32f2f;"));
    _pages->addWidget(_error);

    // Presets.
    auto *presetScroll = new QScrollArea(this);
    presetScroll->setWidgetResizable(true);
    presetScroll->setFrameShape(QFrame::NoFrame);
    _presetPage = new QWidget(presetScroll);
    _presetGrid = new QGridLayout(_presetPage);
    _presetGrid->setSpacing(8);
    _presetGrid->setContentsMargins(0, 0, 0, 0);
    presetScroll->setWidget(_presetPage);
    // The sheet's own surface shows around the cells.
    presetScroll->viewport()->setAutoFillBackground(false);
    _presetPage->setAutoFillBackground(false);
    _pages->addWidget(presetScroll);

    // Solid colours.
    auto *solidScroll = new QScrollArea(this);
    solidScroll->setWidgetResizable(true);
    solidScroll->setFrameShape(QFrame::NoFrame);
    _solidPage = new QWidget(solidScroll);
    auto *solidGrid = new QGridLayout(_solidPage);
    solidGrid->setSpacing(6);
    solidGrid->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < solidColors().size(); ++i) {
        const QColor color = solidColors()[i];
        const QString hex = coverHexOf(color);
        auto *cell = new ColorSample(color, 48, 8, _solidPage);
        // Undoes the fixed size set by ColorSample, so the columns can share the width;
        // resizeEvent sets the height.
        cell->setMinimumSize(32, 32);
        cell->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        cell->setObjectName(QStringLiteral("cover-gradient-solid-") + hex);
        cell->setAccessibleName(hex);
        cell->setToolTip(hex);
        // hex is captured by value because the loop variable is gone by the time a cell is
        // clicked.
        connect(cell, &QAbstractButton::clicked, this, [this, hex] {
            if (_onSolid) _onSolid(hex);
        });
        _solidCells.append(cell);
        solidGrid->addWidget(cell, i / 8, i % 8);
    }
    solidScroll->setWidget(_solidPage);
    solidScroll->viewport()->setAutoFillBackground(false);
    _solidPage->setAutoFillBackground(false);
    _pages->addWidget(solidScroll);

    _pages->setFixedHeight(400);
    column->addWidget(_pages);
    // Chooses the first page, and for a gradient segment also starts the load if none has run yet.
    _build();
}

void CoverGradientGrid::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Square solid cells: eight to a row, 6 apart.
    const int side = std::max(24, (width() - 7 * 6) / 8);
    for (QAbstractButton *cell : std::as_const(_solidCells)) cell->setFixedHeight(side);
}

QAbstractButton *CoverGradientGrid::segmentButton(const QString &segment) const {
    // An unknown segment gives index -1, an id no button here has, so the result is null.
    return _segmentGroup->button(int(segments().indexOf(segment)));
}

// Found through the page's children, so the list reflects the latest rebuild and is empty before
// presets have been shown.
QList<CoverGradientCell *> CoverGradientGrid::cells() const { return _presetPage->findChildren<CoverGradientCell *>(); }

void CoverGradientGrid::selectSegment(const QString &segment) {
    if (!segments().contains(segment)) return;
    _segment = segment;
    // Needed for calls from code, where no click has checked the button. setChecked does not emit
    // idClicked, so this does not call back into the method.
    if (QAbstractButton *button = segmentButton(segment)) button->setChecked(true);
    // A failed load is tried again when the author picks a segment.
    if (_state == LoadState::failed) _state = LoadState::idle;
    _build();
}

namespace {

QString coverGradientName(const GradientPreset &preset, QHash<QString, int> &named) {
    // Gathers the readable colours of all layers in order, so a stacked preset is named from the
    // first colour of its first layer to the last of its last. Unreadable ones are skipped, and if
    // none remain the general gradient name is used.
    QStringList colours;
    for (const GradientLayerData &layer : preset.gradients) {
        for (const QString &colour : layer.colors) {
            if (QColor(colour).isValid()) colours << colour;
        }
    }
    // A swatch is read by the colours it runs between.
    QString name;
    if (!colours.isEmpty()) {
        const QString from = sharedColourName(QColor(colours.first()));
        const QString to = sharedColourName(QColor(colours.last()));
        name = from == to ? from
                          : appText(QStringLiteral("coverGradientPresetName"), {{QStringLiteral("from"), from}, {QStringLiteral("to"), to}});
    } else {
        name = appText(QStringLiteral("coverSheetGradient"));
    }
    if (!name.isEmpty()) name[0] = name[0].toUpper();
    // Two swatches of the same colours are told apart by a number.
    const int seen = ++named[name];
    return seen == 1 ? name : name + QLatin1Char(' ') + QString::number(seen);
}

} // namespace

QList<GradientPreset> CoverGradientGrid::_visiblePresets() const {
    QList<GradientPreset> shown;
    for (const GradientPreset &preset : _presets) {
        if (preset.type == _segment) shown.append(preset);
    }
    return shown;
}

void CoverGradientGrid::_build() {
    // Solid colours were built in the constructor and need no presets, so this page works whatever
    // the load state is.
    if (_segment == QLatin1String("solid")) {
        _pages->setCurrentIndex(3);
        return;
    }
    switch (_state) {
    case LoadState::idle:
        // Set before the task starts, so that a _build during the load shows the busy page instead
        // of starting a second load.
        _state = LoadState::loading;
        ++_loads;
        _pages->setCurrentWidget(_loading);
        detachTask(this, _load(QPointer<CoverGradientGrid>(this)), QStringLiteral("cover"));
        return;
    case LoadState::loading:
        _pages->setCurrentWidget(_loading);
        return;
    case LoadState::failed:
        _pages->setCurrentWidget(_error);
        return;
    case LoadState::loaded:
        break;
    }
    // Taking an item out of the layout does not delete its widget, so both are deleted. Deleting
    // at once, not later, keeps old cells out of what cells() finds.
    while (QLayoutItem *item = _presetGrid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<GradientPreset> shown = _visiblePresets();
    // Starts empty on each rebuild, so numbering covers just the presets now shown.
    QHash<QString, int> named;
    for (int i = 0; i < shown.size(); ++i) {
        auto *cell = new CoverGradientCell(shown[i], _presetPage);
        cell->setObjectName(QStringLiteral("cover-gradient-cell-") + shown[i].id);
        cell->setAccessibleName(coverGradientName(shown[i], named));
        const GradientPreset preset = shown[i];
        connect(cell, &QAbstractButton::clicked, this, [this, preset] {
            if (_onPreset) _onPreset(preset);
        });
        _presetGrid->addWidget(cell, i / 4, i % 4);
    }
    for (int column = 0; column < 4; ++column) _presetGrid->setColumnStretch(column, 1);
    // Rounds up to the first row without cells: 9 presets fill rows 0 to 2 and (9 + 3) / 4 = 3.
    // Its stretch takes the spare height and keeps the cells at the top.
    _presetGrid->setRowStretch(int((shown.size() + 3) / 4), 1);
    _pages->setCurrentIndex(2);
}

UiTask<> CoverGradientGrid::_load(QPointer<CoverGradientGrid> self) {
    // The coroutine holds its own share of the catalogue, so it outlives the suspension below.
    const std::shared_ptr<CoverLegacyCatalog> catalog = self->_catalog;
    QList<GradientPreset> presets;
    QString failure;
    try {
        presets = co_await catalog->loadGradientPresets();
    } catch (const std::exception &error) {
        // The exception is reduced to text here, and both outcomes meet after the block. An empty
        // text stands for success.
        failure = describeException(error);
    }
    if (failure.isEmpty()) {
        self->_presets = std::move(presets);
        self->_state = LoadState::loaded;
    } else {
        self->_state = LoadState::failed;
        self->_error->setText(appText(QStringLiteral("coverGradientLoadFailed"), {{QStringLiteral("error"), failure}}));
    }
    // The state is settled first, as _build picks its page from it. If the author has moved to the
    // solid segment meanwhile, that page stays and the result shows at the next gradient segment.
    self->_build();
    // Sent after success and failure alike, once the page has been rebuilt, so a listener already
    // finds the new cells or the error text.
    emit self->presetsSettled();
}

} // namespace inkvale
