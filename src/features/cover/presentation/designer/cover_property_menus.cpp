/*
 * Builds the rows of property chips for the selected part of a cover, and the sheets those chips
 * open. A controller change leads to a refresh, which compares the name of the wanted chip set
 * with the shown one and rebuilds the chips only when they differ. A click hands the controller
 * and the services to the chip's action, which opens a sheet or starts a file pick. Sheets and
 * picks can outlast the widgets that started them, so they hold guarded pointers and test them
 * before writing back. Each concrete menu must call _start at the end of its constructor, because
 * the chip set comes from virtual methods.
 */
#include "features/cover/presentation/designer/cover_property_menus.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/cover/data/cover_image_picker.h"
#include "features/cover/domain/cover_json_coercion.h"
#include "features/cover/presentation/designer/cover_color_pickers.h"
#include "features/cover/presentation/designer/cover_designer_controller.h"
#include "features/cover/presentation/designer/cover_menu_icons.h"
#include "features/cover/presentation/designer/cover_text_menu.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/domain/app_exception.h"
#include "shared/presentation/shared_horizontal_scroll.h"
#include "shared/presentation/shared_wrap_layout.h"
#include "shared/presentation/shared_image_picker_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

// Rethrowing is the way to branch on the type behind an exception_ptr, which must not be null
// here. An AppException with an empty message shows its code instead, and a thrown object of an
// unknown type gets a general translated text.
QString pickFailureText(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppException &failure) {
        return failure.message().isEmpty() ? failure.code() : failure.message();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return coverMenuText("coverWorkReadImageBytesFailed");
    }
}

} // namespace

// The named values fill placeholders in the message; the failed-pick notice, for example, passes
// its reason under "error".
QString coverMenuText(const char *key, const QHash<QString, QString> &named) {
    return appText(QString::fromLatin1(key), named);
}

// Code that has to follow the theme calls this again on each change instead of keeping colours
// from an earlier call.
const AppColorScheme &coverMenuScheme() { return ThemeService::instance()->theme().scheme; }

// The pointer turns null once the frame is destroyed, and a frame that has already finished is
// left alone, so a second pick during closing does not pop again.
void coverCloseMenuSheet(const QPointer<AppSheetFrame> &frame) {
    if (frame && !frame->isFinished()) frame->pop();
}

CoverMenuStrip coverMenuStrip(QWidget *parent, int spacing) {
    CoverMenuStrip made{};
    // The builder writes the strip and its row into the local result by reference, so it may be
    // called only while this function is still running.
    made.scroller = new SharedHorizontalScroll(
        [&made, spacing](QWidget *context) -> QAbstractScrollArea * {
            auto *area = new QScrollArea(context);
            area->setFrameShape(QFrame::NoFrame);
            area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // Lets the strip follow the viewport's size while it is still free to grow past it
            // when its contents need more room.
            area->setWidgetResizable(true);
            area->viewport()->setAutoFillBackground(false);
            made.strip = new QWidget(area);
            made.strip->setAutoFillBackground(false);
            made.row = new QHBoxLayout(made.strip);
            made.row->setContentsMargins(0, 0, 0, 0);
            made.row->setSpacing(spacing);
            // The trailing stretch packs the contents to the left. New items have to be inserted
            // before it, since a plain addWidget would place them after the stretch at the far
            // right.
            made.row->addStretch(1);
            area->setWidget(made.strip);
            return area;
        },
        parent);
    return made;
}

void coverStyleOutlined(QToolButton *button, int radius, const QString &padding) {
    // The sheet holds colours as fixed text, so it has to be composed again for each theme.
    // Setting it replaces any style sheet the button had before.
    const auto style = [button, radius, padding] {
        const AppColorScheme &colors = coverMenuScheme();
        // All six values go into one arg call, which fills the places in a single pass, in the
        // order of the numbers and not of their position in the text. Only the outline colour is
        // written with its alpha.
        button->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: %5px; padding: %6;"
                                             " color: %2; background: transparent; }"
                                             "QToolButton:hover { background: %3; }"
                                             "QToolButton:focus { border-color: %4; }")
                                  .arg(colors.outlineVariant.name(QColor::HexArgb), colors.onSurface.name(),
                                       colors.surfaceContainerHigh.name(), colors.primary.name(), QString::number(radius),
                                       padding));
    };
    style();
    // The button is the context object, so the connection ends with it.
    QObject::connect(ThemeService::instance(), &ThemeService::changed, button, style);
}

// Gives the sheets opened here one common look. The title is finished text, not a message key, and
// the caller gets its own copy to adjust.
AppSheetConfig coverMenuSheetConfig(const QString &title) {
    AppSheetConfig config;
    config.title = title;
    config.maxWidth = 640;
    config.showDragHandle = true;
    config.showHeader = true;
    config.dismissible = true;
    config.dragEnabled = true;
    config.headerSpacing = 12;
    return config;
}

// Returns at once and drops the sheet's result, so a builder passes its outcome on through its own
// callbacks. The builder may run after the caller has returned and must hold what it needs by
// value.
void coverOpenMenuSheet(QWidget *context, const AppSheetConfig &config, std::function<QWidget *(AppSheetFrame &)> builder) {
    // The lambda captures nothing and takes its data as parameters. A coroutine keeps its
    // parameters in its own frame, while captures would vanish with the temporary lambda at the
    // first suspension.
    detachTask([](QPointer<QWidget> context, AppSheetConfig config, AppSheet::Builder builder) -> QCoro::Task<> {
        // If the context widget is already gone, no sheet opens and the builder is not called.
        if (!context) co_return;
        QCoro::Task<std::optional<QVariant>> sheet = AppSheet::show(context, std::move(config), std::move(builder));
        co_await std::move(sheet);
    }(context, config, std::move(builder)));
}

// Finds the layer behind the current menu and looks up one style value. The result points into
// that layer's own data, so read it straight away and do not keep it across an edit. Null covers a
// menu without a layer, an id that is not in the list and an empty value.
const Json *coverMenuLayerStyleValue(const CoverDesignerController &controller, const char *key) {
    const std::optional<QString> id = CoverDesignerController::_menuToLayerId(controller.currentMenu());
    if (!id) return nullptr;
    for (const CoverDesignerLayerEntry &entry : controller.layers()) {
        if (entry.id != *id) continue;
        const Json &value = jsonMember(entry.layer.style, key);
        // A JSON null is turned into a null pointer, so callers need a single test before they use
        // their fallback.
        return value.is_null() ? nullptr : &value;
    }
    return nullptr;
}

// ---- CoverMenuChip ----

CoverMenuChip::CoverMenuChip(const QString &icon, const QString &label, std::function<void()> onPressed, QWidget *parent)
    : QToolButton(parent) {
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QFont chipFont = font();
    chipFont.setPointSizeF(11);
    chipFont.setWeight(QFont::Medium);
    setFont(chipFont);
    // The scheme is read inside the function, so the icon takes the new colour after a theme
    // change.
    coverBindMenuIcon(this, icon, [] { return coverMenuScheme().onSurfaceVariant; }, 14);
    coverStyleOutlined(this, 8, QStringLiteral("4px 8px"));
    connect(this, &QToolButton::clicked, this, [onPressed = std::move(onPressed)] {
        // A chip may be built without a callback; its click then does nothing.
        if (onPressed) onPressed();
    });
}

// Raises only the height: a base of 26 becomes 32, while 40 stays 40. The width still follows the
// icon and the label.
QSize CoverMenuChip::sizeHint() const {
    const QSize base = QToolButton::sizeHint();
    return {base.width(), std::max(base.height(), 32)};
}

// ---- CoverSheetSlider ----

CoverSheetSlider::CoverSheetSlider(const QString &label, double min, double max, double start, int divisions,
                                   std::function<void(double)> onChanged, int fractionDigits, QWidget *parent)
    : QWidget(parent), _min(min), _max(max), _divisions(std::max(1, divisions)), _digits(fractionDigits), _start(start),
      _onChanged(std::move(onChanged)), _label(label) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *name = new QLabel(label, this);
    QFont small = name->font();
    small.setPointSizeF(13);
    name->setFont(small);
    name->setMinimumWidth(40);
    row->addWidget(name);
    _slider = new QSlider(Qt::Horizontal, this);
    // QSlider knows only whole numbers, so it runs over steps from 0 to _divisions, and
    // _valueOfStep and _stepOf translate. The initialiser raises the divisions to at least 1,
    // because the translation divides by them.
    _slider->setRange(0, _divisions);
    _slider->setSingleStep(1);
    // A page step moves a tenth of the range, so 2 of 20 steps, and at least one step when there
    // are fewer than 20.
    _slider->setPageStep(std::max(1, _divisions / 10));
    _slider->setAccessibleName(label);
    row->addWidget(_slider, 1);
    _readout = new QLabel(this);
    _readout->setFont(small);
    _readout->setMinimumWidth(36);
    _readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(_readout);
    name->setBuddy(_slider);

    // The start is moved to the nearest step: 0.83 on a 0 to 1 range with 20 divisions gives step
    // 17, shown as 0.85. The callback is not told about this.
    _value = _valueOfStep(_stepOf(start));
    {
        // Building the row must not count as an edit, so the first position is set with signals
        // blocked and before the handler below is connected.
        const QSignalBlocker quiet(_slider);
        _slider->setValue(_stepOf(start));
    }
    _showValue();
    connect(_slider, &QSlider::valueChanged, this, [this](int step) {
        // The value is stored before the callback runs, so readout() already gives the new number
        // inside it. Drags, key steps and moveTo all arrive here.
        _value = _valueOfStep(step);
        _showValue();
        if (_onChanged) _onChanged(_value);
    });
    connect(_slider, &QSlider::sliderPressed, this, [this] {
        // A press opens the bracket around a drag's many value changes. Key steps raise no press,
        // so they reach the callback without a bracket.
        _dragging = true;
        if (onDragStarted) onDragStarted();
    });
    connect(_slider, &QSlider::sliderReleased, this, [this] {
        if (!_dragging) return;
        // Cleared before the callback, so that if the callback tears the slider down, the
        // destructor does not end the same drag a second time.
        _dragging = false;
        if (onDragEnded) onDragEnded();
    });
}

CoverSheetSlider::~CoverSheetSlider() {
    // A sheet closed mid-drag still ends the drag's one edit.
    if (_dragging && onDragEnded) onDragEnded();
}

double CoverSheetSlider::_valueOfStep(int step) const {
    // Multiplying before dividing makes the last step land on _max: with 20 divisions on 0 to 1,
    // step 20 gives 20 / 20, and step 3 gives 3 / 20.
    const double value = _min + (_max - _min) * step / _divisions;
    // Steps like 0.05 land on their decimal, not on 0.15000000000000002.
    const double scale = std::pow(10.0, std::max(_digits, 2) + 2);
    // Keeps two decimals more than shown, and four at least: with 0 or 2 digits the scale is
    // 10000, so 0.15 passes through 1500 and comes back as 0.15. Steps finer than that would be
    // rounded together.
    return std::round(value * scale) / scale;
}

// Inverse of _valueOfStep, rounded to the nearest step. Infinite and NaN input becomes _min, and
// input beyond the range stops at its ends.
int CoverSheetSlider::_stepOf(double value) const {
    if (!std::isfinite(value)) value = _min;
    // Sorting the ends lets a range run downwards, as clamp needs its lower bound first. From 10
    // down to 0 in 20 divisions, the value 4 gives (4 - 10) / (0 - 10) = 0.6 and so step 12.
    const double clamped = std::clamp(value, std::min(_min, _max), std::max(_min, _max));
    return static_cast<int>(std::lround((clamped - _min) / (_max - _min) * _divisions));
}

// Reads _value, so each caller stores the new value before calling this.
void CoverSheetSlider::_showValue() {
    _readout->setText(readout());
    // Screen readers hear the label and the value, as on the colour picker's sliders.
    _slider->setAccessibleName(_label + QLatin1Char(' ') + readout());
}

// With 2 digits 0.85 reads "0.85"; with 0 digits a value of 14 reads "14".
QString CoverSheetSlider::readout() const { return QString::number(_value, 'f', _digits); }

void CoverSheetSlider::setStart(double start) {
    // Compares with the last start handed in, not with the present value, so passing the same
    // start again does not undo what the user has set since.
    if (start == _start) return;
    _start = start;
    // A start comes from outside and must not be reported back as an edit. With the signals
    // blocked the usual handler does not run, so the value and the readout are updated by hand
    // below.
    const QSignalBlocker quiet(_slider);
    _slider->setValue(_stepOf(start));
    _value = _valueOfStep(_slider->value());
    _showValue();
}

// Unlike setStart, this leaves signals on, so the callback runs just as for a user's move. A value
// that falls on the present step changes nothing and reports nothing.
void CoverSheetSlider::moveTo(double value) { _slider->setValue(_stepOf(value)); }

// ---- CoverVisibilityButton ----

CoverVisibilityButton::CoverVisibilityButton(QWidget *parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("cover-menu-visibility"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // This is the class's own setHidden, which shadows the QWidget one: it sets the icon and the
    // texts, and the button itself stays on screen.
    setHidden(false);
    // Runs again with the stored state, because the icon was painted in the earlier theme's
    // colour.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { setHidden(_hidden); });
}

void CoverVisibilityButton::setHidden(bool hidden) {
    _hidden = hidden;
    // "visibility" is not among the names coverMenuIcon draws itself, so it comes from the shared
    // icons, while the crossed-out eye is drawn there.
    setIcon(coverMenuIcon(hidden ? QStringLiteral("visibilityOff") : QStringLiteral("visibility"), coverMenuScheme().onSurfaceVariant, 18));
    setIconSize(QSize(18, 18));
    // The text names what a click will do, not the present state: a hidden layer offers to show.
    const QString tip = hidden ? coverMenuText("coverDesignerShow") : coverMenuText("coverDesignerHide");
    setToolTip(tip);
    setAccessibleName(tip);
}

// ---- CoverPropertyMenu ----

CoverPropertyMenu::CoverPropertyMenu(CoverDesignerController &controller, CoverMenuServices services, QWidget *parent)
    : QWidget(parent), _controller(&controller), _services(std::move(services)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The chips wrap onto a second line rather than run under the panel's edge cut off.
    _chipBox = new QWidget(this);
    _chipRow = new SharedWrapLayout(6, 6, _chipBox);
    _chipRow->setContentsMargins(0, 0, 0, 0);
    row->addWidget(_chipBox, 1);
    _visibility = new CoverVisibilityButton(this);
    row->addWidget(_visibility);
    connect(_visibility, &QToolButton::clicked, this, [this] {
        // The test belongs here because _toggleVisibility uses the controller without checking it.
        if (_controller) _toggleVisibility();
    });
    // Only the connection is made here. The chips wait for _start, since a virtual call from this
    // constructor would not reach the derived class.
    connect(&controller, &CoverDesignerController::changed, this, [this] { _refresh(); });
}

void CoverPropertyMenu::_start() {
    // Applies at once, so it runs once the row's own chip set is known.
    connectRetranslate(this, [this] {
        // An empty name differs from that of the shown set, which forces a rebuild and so gives
        // the chips labels in the new language. A chip set's own name must therefore not be empty,
        // or the rebuild would be skipped.
        _shownSet.clear();
        _refresh();
    });
}

// Reads the chips from the layout, so old ones that were taken out but still wait for deletion are
// not listed.
QList<CoverMenuChip *> CoverPropertyMenu::chips() const {
    QList<CoverMenuChip *> found;
    for (int i = 0; i < _chipRow->count(); ++i) {
        if (auto *chip = qobject_cast<CoverMenuChip *>(_chipRow->itemAt(i)->widget())) found << chip;
    }
    return found;
}

// Searches by the message key stored on the chip, which stays the same in each language, unlike
// the label. Gives null when the present set has no such chip.
CoverMenuChip *CoverPropertyMenu::chip(const QString &labelKey) const {
    for (CoverMenuChip *candidate : chips()) {
        if (candidate->property("labelKey").toString() == labelKey) return candidate;
    }
    return nullptr;
}

bool CoverPropertyMenu::_hidden() const { return _controller && _controller->selectedHidden(); }

void CoverPropertyMenu::_toggleVisibility() { _controller->toggleSelectedVisibility(); }

void CoverPropertyMenu::_refresh() {
    if (!_controller) return;
    // Comes before the early return, because the visibility can change while the chip set stays
    // the same. After a language change it also renews the button's tooltip.
    _visibility->setHidden(_hidden());
    const QString set = chipSet();
    // Keeping the chips when the set is unchanged spares a rebuild on each controller change and
    // leaves the keyboard focus where it is.
    if (set == _shownSet) return;
    _shownSet = set;
    // Chips of the earlier set may be the sender of the click being handled.
    for (CoverMenuChip *old : chips()) {
        _chipRow->removeWidget(old);
        // Deletion waits for the event loop, so the old chip is hidden now to keep it from showing
        // among the new ones.
        old->hide();
        old->deleteLater();
    }
    for (const ChipDef &def : _chipDefs()) {
        // The click handler keeps its own copy of the definition, because the list it comes from
        // is gone after the loop.
        const ChipDef chipDef = def;
        auto *chip = new CoverMenuChip(
            def.icon, coverMenuText(def.labelKey.toLatin1().constData()),
            [this, chipDef] {
                // The sheet context is looked up at the click, not when the chip is built.
                if (_controller) chipDef.action(CoverLayerSheets::sheetContextOf(_services, this), *_controller, _services);
            },
            _chipBox);
        chip->setProperty("labelKey", def.labelKey);
        chip->setObjectName(QStringLiteral("cover-menu-chip-") + def.labelKey);
        _chipRow->addWidget(chip);
    }
}

// ---- the menus ----

QList<CoverPropertyMenu::ChipDef> CoverPropertyMenu::_textChips() {
    // Shared by the text menu and by background items that hold text. The actions capture nothing
    // and get the context, controller and services as arguments at the click.
    return {{QStringLiteral("textFields"), QStringLiteral("coverPropertyFont"),
             [](QWidget *context, CoverDesignerController &c, const CoverMenuServices &services) {
                 CoverTextMenuMixin::showFontSheet(context, c, services);
             }},
            {QStringLiteral("textSize"), QStringLiteral("coverPropertyFontSize"),
             [](QWidget *context, CoverDesignerController &c, const CoverMenuServices &) {
                 CoverTextMenuMixin::showSizeSheet(context, c);
             }},
            {QStringLiteral("palette"), QStringLiteral("coverPropertyColor"),
             [](QWidget *context, CoverDesignerController &c, const CoverMenuServices &) {
                 CoverTextMenuMixin::showTextColorPicker(context, c);
             }},
            {QStringLiteral("autoAwesome"), QStringLiteral("coverWorkEffectsAction"),
             [](QWidget *context, CoverDesignerController &c, const CoverMenuServices &) {
                 CoverTextMenuMixin::showTextStyleStudioSheet(context, c);
             }}};
}

namespace {

using ChipAction = std::function<void(QWidget *, CoverDesignerController &, const CoverMenuServices &)>;

void colorChipAction(QWidget *context, CoverDesignerController &c, const CoverMenuServices &) {
    CoverLayerSheets::showColorSheet(context, c);
}

void filterChipAction(QWidget *context, CoverDesignerController &c, const CoverMenuServices &) {
    CoverLayerSheets::showFilterSheet(context, c);
}

// The flag decides where the chosen picture goes: true for the cover's background, false for the
// layer of the current menu.
ChipAction pictureChipAction(bool background) {
    return [background](QWidget *context, CoverDesignerController &c, const CoverMenuServices &services) {
        CoverLayerSheets::showPictureSheet(context, c, services, background);
    };
}

} // namespace

CoverBgItemMenu::CoverBgItemMenu(CoverDesignerController &controller, CoverMenuServices services, QWidget *parent)
    : CoverPropertyMenu(controller, std::move(services), parent) {
    setObjectName(QStringLiteral("cover-bg-item-menu"));
    _start();
}

// Names the set by the kind of the selected item, with text tested first. "bgOther" also covers an
// empty selection and a missing controller, so the row has chips in those cases too.
QString CoverBgItemMenu::chipSet() const {
    const CoverDesignerLayerEntry *entry = _controller ? _controller->selectedLayer() : nullptr;
    if (entry && entry->layer.textItem()) return QStringLiteral("bgText");
    if (entry && entry->layer.imageItem()) return QStringLiteral("bgImage");
    return QStringLiteral("bgOther");
}

QList<CoverPropertyMenu::ChipDef> CoverBgItemMenu::_chipDefs() {
    const QString set = chipSet();
    if (set == QLatin1String("bgText")) return _textChips();
    QList<ChipDef> defs;
    // The picture chip is there only for image items and comes first; colour and filter follow for
    // both remaining sets.
    if (set == QLatin1String("bgImage")) {
        defs.append({QStringLiteral("image"), QStringLiteral("coverPropertyPicture"), pictureChipAction(false)});
    }
    defs.append({QStringLiteral("palette"), QStringLiteral("coverPropertyColor"), colorChipAction});
    defs.append({QStringLiteral("droplet"), QStringLiteral("coverSheetFilter"), filterChipAction});
    return defs;
}

CoverBannerMenu::CoverBannerMenu(CoverDesignerController &controller, CoverMenuServices services, QWidget *parent)
    : CoverPropertyMenu(controller, std::move(services), parent) {
    setObjectName(QStringLiteral("cover-banner-menu"));
    _start();
}

QList<CoverPropertyMenu::ChipDef> CoverBannerMenu::_chipDefs() {
    // A file pick goes on after the click is handled, so it gets a guarded pointer to this menu,
    // which it uses later to decide whether and where to show a failure.
    QPointer<QWidget> self(this);
    return {{QStringLiteral("image"), QStringLiteral("coverSheetGallery"), pictureChipAction(false)},
            {QStringLiteral("addPhoto"), QStringLiteral("coverPropertyCustom"),
             [self](QWidget *, CoverDesignerController &c, const CoverMenuServices &services) {
                 detachTask(CoverLayerSheets::pickLocalImage(self, QPointer<CoverDesignerController>(&c), services, false));
             }},
            {QStringLiteral("palette"), QStringLiteral("coverPropertyColor"), colorChipAction},
            {QStringLiteral("droplet"), QStringLiteral("coverSheetFilter"), filterChipAction}};
}

CoverBackgroundMenu::CoverBackgroundMenu(CoverDesignerController &controller, CoverMenuServices services, QWidget *parent)
    : CoverPropertyMenu(controller, std::move(services), parent) {
    setObjectName(QStringLiteral("cover-background-menu"));
    _start();
}

QList<CoverPropertyMenu::ChipDef> CoverBackgroundMenu::_chipDefs() {
    // Guarded for the same reason as in the banner menu; here the pick and the picture sheet both
    // pass true, so the image becomes the background.
    QPointer<QWidget> self(this);
    return {{QStringLiteral("gradient"), QStringLiteral("editorColorGroup"),
             [](QWidget *context, CoverDesignerController &c, const CoverMenuServices &services) {
                 CoverLayerSheets::showGradientSheet(context, c, services);
             }},
            {QStringLiteral("image"), QStringLiteral("coverPropertyPicture"), pictureChipAction(true)},
            {QStringLiteral("addPhoto"), QStringLiteral("coverPropertyCustom"),
             [self](QWidget *, CoverDesignerController &c, const CoverMenuServices &services) {
                 detachTask(CoverLayerSheets::pickLocalImage(self, QPointer<CoverDesignerController>(&c), services, true));
             }}};
}

// Asks about the background itself, so the eye is right even while another layer is selected.
bool CoverBackgroundMenu::_hidden() const { return _controller && _controller->backgroundHidden(); }

void CoverBackgroundMenu::_toggleVisibility() {
    const std::optional<QString> &selected = _controller->selectedLayerId();
    // The toggle acts on the selection, so the background has to be selected first. It stays
    // selected afterwards, and the call is skipped when it already is.
    if (!selected || *selected != QLatin1String("background")) _controller->selectLayer(QStringLiteral("background"));
    _controller->toggleSelectedVisibility();
}

CoverTextMenu::CoverTextMenu(CoverDesignerController &controller, CoverMenuServices services, QWidget *parent)
    : CoverPropertyMenu(controller, std::move(services), parent) {
    setObjectName(QStringLiteral("cover-text-menu"));
    _start();
}

QList<CoverPropertyMenu::ChipDef> CoverTextMenu::_chipDefs() { return _textChips(); }

CoverPropertyMenu *coverPropertyMenu(CoverPropertyMenuKind kind, CoverDesignerController &controller,
                                     const CoverMenuServices &services, QWidget *parent) {
    // There is no default branch, which lets the compiler warn when a new kind is not handled. A
    // value outside the enum gives null, and a made menu belongs to the given parent.
    switch (kind) {
    case CoverPropertyMenuKind::background:
        return new CoverBackgroundMenu(controller, services, parent);
    case CoverPropertyMenuKind::banner:
        return new CoverBannerMenu(controller, services, parent);
    case CoverPropertyMenuKind::backgroundItem:
        return new CoverBgItemMenu(controller, services, parent);
    case CoverPropertyMenuKind::text:
        return new CoverTextMenu(controller, services, parent);
    }
    return nullptr;
}

// ---- the sheets ----

namespace CoverLayerSheets {

QWidget *sheetContextOf(const CoverMenuServices &services, QWidget *menu) {
    // Without a context of its own in the services, the menu itself serves as the one to open the
    // sheet from.
    return services.sheetContext ? services.sheetContext.data() : menu;
}

void showFilterSheet(QWidget *context, CoverDesignerController &controller) {
    QPointer<CoverDesignerController> guarded(&controller);
    // Each slider starts where the layer stands; the table's value stands in for a missing one.
    const auto start = [&controller](const char *key, double fallback) {
        const Json *value = coverMenuLayerStyleValue(controller, key);
        // A value that is present but not a number also ends in the fallback.
        const std::optional<double> number = value ? asDouble(*value) : std::nullopt;
        return number.value_or(fallback);
    };
    // Read once before the sheet opens and captured as plain numbers, so an open sheet does not
    // follow later changes made elsewhere.
    const double opacity = start("opacity", 1);
    const double stroke = start("strokeWidth", 0);
    const double blur = start("shadowBlur", 0);
    coverOpenMenuSheet(context, coverMenuSheetConfig(coverMenuText("coverSheetFilter")),
                       [guarded, opacity, stroke, blur](AppSheetFrame &) -> QWidget * {
                           auto *content = new QWidget;
                           content->setObjectName(QStringLiteral("cover-filter-sheet"));
                           content->setFixedHeight(220);
                           auto *column = new QVBoxLayout(content);
                           column->setContentsMargins(16, 16, 16, 16);
                           column->setSpacing(12);
                           // This helper may capture by reference because it is used only inside
                           // the builder. The slider callbacks below live on with the slider and
                           // so copy the guarded pointer and the method pointer.
                           const auto add = [&](const char *key, double min, double max, double value, int divisions,
                                                int digits, void (CoverDesignerController::*apply)(double)) {
                               auto *slider = new CoverSheetSlider(
                                   coverMenuText(key), min, max, value, divisions,
                                   [guarded, apply](double next) {
                                       // Calls whichever update method was passed for this slider,
                                       // and does nothing once the controller is gone.
                                       if (guarded) (guarded.data()->*apply)(next);
                                   },
                                   digits, content);
                               slider->setObjectName(QStringLiteral("cover-filter-") + QString::fromLatin1(key));
                               // The gesture brackets the updates of one drag so that they count
                               // as one edit. The end may also come from the slider's destructor,
                               // possibly after the controller is gone, hence the guard there too.
                               slider->onDragStarted = [guarded] {
                                   if (guarded) guarded->beginGesture();
                               };
                               slider->onDragEnded = [guarded] {
                                   if (guarded) guarded->endGesture();
                               };
                               column->addWidget(slider);
                           };
                           // Twenty divisions make steps of 0.05 for the opacity, 1 for the stroke
                           // width and 2 for the shadow blur. A stored stroke width of 3.4
                           // therefore starts at 3.
                           add("coverPropertyOpacity", 0, 1, opacity, 20, 2, &CoverDesignerController::updateOpacity);
                           add("coverPropertyStrokeWidth", 0, 20, stroke, 20, 0,
                               &CoverDesignerController::updateStrokeWidth);
                           add("coverPropertyShadowBlur", 0, 40, blur, 20, 0, &CoverDesignerController::updateShadowBlur);
                           column->addStretch(1);
                           return content;
                       });
}

void showColorSheet(QWidget *context, CoverDesignerController &controller) {
    QPointer<CoverDesignerController> guarded(&controller);
    coverOpenMenuSheet(context, coverMenuSheetConfig(coverMenuText("coverPropertyColor")), [guarded](AppSheetFrame &frame) -> QWidget * {
        QPointer<AppSheetFrame> sheet(&frame);
        auto *picker = new CoverColorPickerContent([guarded, sheet](const QString &color) {
            // A single pick applies the colour and closes the sheet. The two guards are separate,
            // so the colour is still applied when the frame has already gone.
            if (guarded) guarded->updateLayerColor(color);
            coverCloseMenuSheet(sheet);
        });
        picker->setObjectName(QStringLiteral("cover-color-sheet"));
        return picker;
    });
}

void showPictureSheet(QWidget *context, CoverDesignerController &controller, const CoverMenuServices &services,
                      bool background) {
    QPointer<CoverDesignerController> guarded(&controller);
    SharedImagePickerConfig config;
    config.initialFilter = QStringLiteral("preset");
    // The picker's callback takes two arguments, so the wrapper adds the background flag. When the
    // services offer no way to store bytes, the config's member is left as it was.
    if (const auto persist = services.persistImageBytes) {
        config.persistImageBytes = [persist, background](QByteArray bytes, QString mimeType) {
            return persist(std::move(bytes), std::move(mimeType), background);
        };
    }
    config.photoSearch = services.photoSearch;
    config.onSelected = [guarded, background](const QString &path, const std::optional<QString> &credit,
                                              const std::optional<QString> &creditUrl) {
        if (!guarded) return;
        // Only the background receives the credit and its link; updateLayerImage takes the path
        // alone.
        if (background) {
            guarded->applyBackgroundImage(path, credit, creditUrl);
        } else {
            guarded->updateLayerImage(path);
        }
    };
    // The builder is kept in a std::function, which has to be copyable. Sharing the config lets
    // copies of the builder use the same one and keeps it alive as long as any of them exists.
    auto shared = std::make_shared<SharedImagePickerConfig>(std::move(config));
    coverOpenMenuSheet(context, coverMenuSheetConfig(coverMenuText("coverWorkGalleryTitle")), [shared](AppSheetFrame &) -> QWidget * {
        auto *sheet = new SharedImagePickerSheet(*shared);
        sheet->setObjectName(QStringLiteral("cover-picture-sheet"));
        return sheet;
    });
}

void showGradientSheet(QWidget *context, CoverDesignerController &controller, const CoverMenuServices &services) {
    QPointer<CoverDesignerController> guarded(&controller);
    // The builder can run after the services reference has ended, so it holds its own share of the
    // catalogue.
    const std::shared_ptr<CoverLegacyCatalog> catalog = services.catalog;
    coverOpenMenuSheet(context, coverMenuSheetConfig(coverMenuText("coverSheetGradient")),
                       [guarded, catalog](AppSheetFrame &frame) -> QWidget * {
                           QPointer<AppSheetFrame> sheet(&frame);
                           // The grid reports a preset or a single colour through separate
                           // callbacks, and either one applies the choice before closing the
                           // sheet.
                           auto *grid = new CoverGradientGrid(
                               catalog,
                               [guarded, sheet](const GradientPreset &preset) {
                                   if (guarded) guarded->applyGradientPreset(preset);
                                   coverCloseMenuSheet(sheet);
                               },
                               [guarded, sheet](const QString &color) {
                                   if (guarded) guarded->applySolidColor(color);
                                   coverCloseMenuSheet(sheet);
                               });
                           grid->setObjectName(QStringLiteral("cover-gradient-sheet"));
                           return grid;
                       });
}

// The parameters are taken by value because the coroutine outlives the click that started it. The
// menu is needed only to report a failure, while the controller has to be there for the picture to
// be applied.
QCoro::Task<> pickLocalImage(QPointer<QWidget> menu, QPointer<CoverDesignerController> controller,
                             CoverMenuServices services, bool background) {
    // A missing stored path and a thrown exception both leave their text here, so one place below
    // reports them.
    std::optional<QString> failure;
    try {
        QCoro::Task<std::optional<CoverPickedImage>> picking = pickCoverImage(services.filePicker);
        const std::optional<CoverPickedImage> picked = co_await std::move(picking);
        // No picked image means the author cancelled, which ends without a notice. The controller
        // may have gone while the picker was open, so it is tested after the wait.
        if (!picked || !controller) co_return;
        std::optional<QString> stored;
        // Without a storing function the path stays empty and the pick is reported as failed.
        if (services.persistImageBytes) {
            QCoro::Task<std::optional<QString>> storing =
                services.persistImageBytes(picked->bytes, picked->mimeType, background);
            stored = co_await std::move(storing);
        }
        // Storing is a second wait, so the controller has to be tested again before it is used.
        if (!controller) co_return;
        if (!stored) {
            failure = coverMenuText("coverWorkReadImageBytesFailed");
        } else if (background) {
            controller->applyBackgroundImage(*stored);
        } else {
            // The picture belongs to the banner even when the author selected another layer
            // while the picker was open.
            const QString before = controller->currentMenu();
            // The banner menu is borrowed for this one update and the earlier menu is put back
            // after it. No co_await lies between the two switches, so the coroutine does not pause
            // with the borrowed menu set.
            if (before != QLatin1String("banner")) controller->setCurrentMenu(QStringLiteral("banner"));
            controller->updateLayerImage(*stored);
            if (before != QLatin1String("banner")) controller->setCurrentMenu(before);
        }
    } catch (...) {
        failure = pickFailureText(std::current_exception());
    }
    // A successful pick ends here. A failure is dropped when the menu has been destroyed or is no
    // longer visible, as the author has moved on from it.
    if (!failure || !menu || !menu->isVisible()) co_return;
    const QString notice = coverMenuText("coverWorkPickImageFailed", {{QStringLiteral("error"), *failure}});
    // The notice goes through the host's own function when there is one; otherwise the menu serves
    // as the anchor for the snack bar.
    if (services.showSnackBar) {
        services.showSnackBar(notice);
    } else {
        AppSnackBar::show(menu, notice);
    }
}

} // namespace CoverLayerSheets

} // namespace inkvale
