/*
 * Builds the sheets behind the text chips, plus a one-step font change for the whole page. Openers
 * capture the controller in a QPointer and pass coverOpenMenuSheet a builder for the sheet's
 * content. Choices go out through the controller's update methods; CoverTextSizeSheet reads
 * alignment and toggles back on the changed signal, while its sliders take their values once, at
 * construction. Font choices load before they are applied, in coroutines that check their pointers
 * again after the wait.
 */
#include "features/cover/presentation/designer/cover_text_menu.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/cover/domain/cover_draft_workflow.h"
#include "features/cover/domain/cover_json_coercion.h"
#include "features/cover/presentation/cover_font_swiper_sheet.h"
#include "features/cover/presentation/designer/cover_color_pickers.h"
#include "features/cover/presentation/designer/cover_designer_controller.h"
#include "features/cover/presentation/designer/cover_menu_icons.h"
#include "features/cover/presentation/text_effects/cover_text_style_sheet.h"
#include "l10n/localization_runtime.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace inkvale {

namespace {

std::shared_ptr<CoverFontService> textMenuFonts(const CoverMenuServices &services) {
    return services.fonts ? services.fonts : CoverFontService::shared();
}

// An absent key and a value that isn't boolean both count as off, so a stored 1 or "true" shows an
// unfilled toggle, and pressing it writes a real true.
bool textStyleFlag(const CoverDesignerController &controller, const char *key) {
    const std::optional<Json> value = controller.getTextStyleValue(QString::fromLatin1(key));
    return value && value->is_boolean() && value->get<bool>();
}

// Nothing comes back for an absent key or a value asDouble rejects, which leaves the choice of a
// fallback to the caller's value_or.
std::optional<double> textStyleNumber(const CoverDesignerController &controller, const char *key) {
    const std::optional<Json> value = controller.getTextStyleValue(QString::fromLatin1(key));
    return value ? asDouble(*value) : std::nullopt;
}

// Callers reach this after waiting for a font, when the widget may have been destroyed; the
// QPointer is then null and the message is dropped.
void showTextMenuNotice(const QPointer<QWidget> &notice, const QString &message) {
    if (notice) AppSnackBar::show(notice, message);
}

// A font chosen in the font sheet: loaded first, so a font that cannot load says so and the
// text keeps its font.
QCoro::Task<> applyPickedFont(QPointer<CoverDesignerController> controller, std::shared_ptr<CoverFontService> fonts,
                              CoverFontItem font, QPointer<AppSheetFrame> sheet, QPointer<QWidget> notice) {
    // The system font has nothing to load and goes straight to the update with its id.
    if (!font.isSystem) {
        QCoro::Task<std::optional<QString>> loading = fonts->getOrLoadFontFamily(font.id);
        const std::optional<QString> family = co_await std::move(loading);
        if (!family) {
            showTextMenuNotice(notice, coverMenuText("coverFontLoadFailed"));
            // The sheet closes on failure too, and the return comes before updateFontFamily, so
            // the design isn't touched.
            if (sheet && !sheet->isFinished()) sheet->pop();
            co_return;
        }
    }
    // The designer may have closed during the load. The choice is then dropped, but the sheet
    // below still closes.
    if (controller) {
        QCoro::Task<> applying = controller->updateFontFamily(font.id);
        co_await std::move(applying);
    }
    // The author can dismiss the sheet during either wait, so it is popped only if it still exists
    // and hasn't finished.
    if (sheet && !sheet->isFinished()) sheet->pop();
}

} // namespace

// ---- CoverBiuToggle ----

CoverBiuToggle::CoverBiuToggle(const QString &icon, const QString &accessibleName, std::function<void()> onPressed, QWidget *parent)
    : QToolButton(parent), _icon(icon) {
    setAccessibleName(accessibleName);
    setToolTip(accessibleName);
    // Checkable so screen readers hear the state a sighted author sees as the fill.
    setCheckable(true);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    _paintIcon();
    // The colours are baked into the icon and the style sheet, so a theme change needs a fresh
    // paint.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _paintIcon(); });
    // Qt has already flipped the checked state when clicked arrives. The callback gets no state
    // and has to ask the controller; setActive later brings the button in line with the design.
    connect(this, &QToolButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed) onPressed();
    });
}

// The checked state is set before the early return because a click changes it without touching
// _active. If a click checked the button but the design stayed off, setActive(false) unchecks it
// and then returns without repainting. setChecked doesn't emit clicked, so no edit loops back.
void CoverBiuToggle::setActive(bool active) {
    setChecked(active);
    if (active == _active && !icon().isNull()) return;
    _active = active;
    _paintIcon();
}

void CoverBiuToggle::_paintIcon() {
    const QColor color = _active ? coverMenuScheme().onPrimaryContainer : coverMenuScheme().onSurfaceVariant;
    setIcon(coverMenuIcon(_icon, color, 20));
    setIconSize(QSize(20, 20));
    // Both looks use the same padding and no border, so the icon doesn't move when the fill
    // appears.
    setStyleSheet(_active ? QStringLiteral("QToolButton { background: %1; border: none; border-radius: 8px; padding: 4px; }")
                                .arg(coverMenuScheme().primaryContainer.name())
                          : QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 8px;"
                                           " padding: 4px; }"));
}

// ---- the size sheet ----

CoverTextSizeSheet::CoverTextSizeSheet(CoverDesignerController &controller, QWidget *parent)
    : QWidget(parent), _controller(&controller) {
    setObjectName(QStringLiteral("cover-size-sheet"));
    setFixedHeight(390);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    struct Row {
        const char *label;
        const char *key;
        double fallback, min, max;
        int divisions, digits;
        void (CoverDesignerController::*apply)(double);
    };
    // Range and divisions give the step: font size moves by (72 - 12) / 30 = 2, line height by
    // 0.1, letter spacing by 1 and opacity by 0.05. The digits match those steps, so change them
    // together. The fallback is where a slider starts when the style has no usable number; 24 is
    // six steps above 12.
    const Row rows[] = {
        {"editorFontSize", "fontSize", 24, 12, 72, 30, 0, &CoverDesignerController::updateFontSize},
        {"editorLineHeight", "lineHeight", 1.2, 1, 3, 20, 1, &CoverDesignerController::updateLineHeight},
        {"editorLetterSpacing", "letterSpacing", 0, -5, 20, 25, 0, &CoverDesignerController::updateLetterSpacing},
        {"coverPropertyOpacity", "opacity", 1, 0, 1, 20, 2, &CoverDesignerController::updateOpacity},
    };
    const QPointer<CoverDesignerController> guarded(&controller);
    for (const Row &row : rows) {
        const double start = textStyleNumber(controller, row.key).value_or(row.fallback);
        // Copied out of the row, because the table is local to the constructor and the slider's
        // callback runs long after it is gone.
        const auto apply = row.apply;
        auto *slider = new CoverSheetSlider(
            coverMenuText(row.label), row.min, row.max, start, row.divisions,
            [guarded, apply](double value) {
                // QPointer has no ->* operator, so the member pointer is applied to the raw
                // pointer, after the null check.
                if (guarded) (guarded.data()->*apply)(value);
            },
            row.digits, this);
        slider->setObjectName(QStringLiteral("cover-size-") + QString::fromLatin1(row.key));
        slider->onDragStarted = [guarded] {
            if (guarded) guarded->beginGesture();
        };
        slider->onDragEnded = [guarded] {
            if (guarded) guarded->endGesture();
        };
        _sliders.insert(QString::fromLatin1(row.key), slider);
        column->addWidget(slider);
    }
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(24);
    column->addWidget(divider);

    auto *lower = new QHBoxLayout;
    lower->setSpacing(12);
    auto *alignBox = new QWidget(this);
    alignBox->setAccessibleName(coverMenuText("readerTextAlign"));
    auto *alignRow = new QHBoxLayout(alignBox);
    alignRow->setContentsMargins(0, 0, 0, 0);
    alignRow->setSpacing(0);
    _align = new QButtonGroup(this);
    _align->setExclusive(true);
    const std::pair<const char *, const char *> segments[] = {
        {"left", "writerAlignLeft"}, {"center", "writerAlignCenter"}, {"right", "writerAlignRight"}};
    for (const auto &[value, label] : segments) {
        auto *segment = new QToolButton(alignBox);
        const QString alignment = QString::fromLatin1(value);
        segment->setObjectName(QStringLiteral("cover-align-") + alignment);
        segment->setCheckable(true);
        segment->setAccessibleName(coverMenuText(label));
        segment->setToolTip(coverMenuText(label));
        segment->setFocusPolicy(Qt::StrongFocus);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Makes the icon name from the style value: "left" becomes "alignLeft".
        const QString icon = QStringLiteral("align") + alignment.left(1).toUpper() + alignment.mid(1);
        coverBindMenuIcon(segment, icon, [] { return coverMenuScheme().onSurfaceVariant; }, 20);
        // Listens to clicked, not toggled: _follow checks segments from code, and toggled would
        // send that back to the controller as an edit.
        connect(segment, &QToolButton::clicked, this, [guarded, alignment] {
            if (guarded) guarded->updateTextAlign(alignment);
        });
        _align->addButton(segment);
        _alignButtons.insert(alignment, segment);
        alignRow->addWidget(segment);
    }
    lower->addWidget(alignBox, 1);

    auto *toggles = new QHBoxLayout;
    const std::tuple<const char *, const char *, const char *, void (CoverDesignerController::*)(bool)> biu[] = {
        {"bold", "bold", "documentFormatBold", &CoverDesignerController::updateBold},
        {"italic", "italic", "documentFormatItalic", &CoverDesignerController::updateItalic},
        {"upper", "upper", "coverTextUppercase", &CoverDesignerController::updateUppercase}};
    for (const auto &[key, icon, label, apply] : biu) {
        // The lambda keeps only the pointer; it stays valid because the keys are string literals.
        const char *styleKey = key;
        const auto setter = apply;
        auto *toggle = new CoverBiuToggle(
            QString::fromLatin1(icon), coverMenuText(label),
            [guarded, styleKey, setter] {
                // Negates the stored flag, not the button's checked state, which the click has
                // already flipped. With bold stored as true this calls updateBold(false).
                if (guarded) (guarded.data()->*setter)(!textStyleFlag(*guarded, styleKey));
            },
            this);
        toggle->setObjectName(QStringLiteral("cover-toggle-") + QString::fromLatin1(key));
        _toggles.insert(QString::fromLatin1(key), toggle);
        toggles->addStretch(1);
        toggles->addWidget(toggle);
    }
    toggles->addStretch(1);
    lower->addLayout(toggles, 1);
    column->addLayout(lower);
    column->addStretch(1);

    connect(&controller, &CoverDesignerController::changed, this, [this] { _follow(); });
    // The signal reports later changes only, so the first state is read here, once the segments
    // and toggles exist.
    _follow();
}

// An unknown key gives null, as in the two lookups below.
CoverSheetSlider *CoverTextSizeSheet::slider(const QString &styleKey) const { return _sliders.value(styleKey); }

QAbstractButton *CoverTextSizeSheet::alignButton(const QString &alignment) const {
    return _alignButtons.value(alignment);
}

QString CoverTextSizeSheet::shownAlignment() const {
    for (auto it = _alignButtons.cbegin(); it != _alignButtons.cend(); ++it) {
        if (it.value()->isChecked()) return it.key();
    }
    return {};
}

CoverBiuToggle *CoverTextSizeSheet::toggle(const QString &styleKey) const { return _toggles.value(styleKey); }

// Copies alignment and toggles from the controller to the buttons and writes nothing back. An
// absent alignment shows as left, while one that isn't a string becomes empty and matches no
// segment.
void CoverTextSizeSheet::_follow() {
    if (!_controller) return;
    const std::optional<Json> stored = _controller->getTextStyleValue(QStringLiteral("textAlign"));
    QString alignment = QStringLiteral("left");
    if (stored) alignment = stored->is_string() ? QString::fromStdString(stored->get<std::string>()) : QString();
    // A value outside the three selects no segment, which an exclusive group cannot show.
    _align->setExclusive(false);
    for (auto it = _alignButtons.cbegin(); it != _alignButtons.cend(); ++it) it.value()->setChecked(it.key() == alignment);
    // Exclusivity returns only when a segment is checked. With "justify" stored, all three stay
    // unchecked and the group stays non-exclusive until a later pass finds a known value.
    _align->setExclusive(_alignButtons.contains(alignment));
    for (auto it = _toggles.cbegin(); it != _toggles.cend(); ++it) {
        // The temporary byte array lives until the end of this full expression, so the pointer is
        // valid for the whole call.
        it.value()->setActive(textStyleFlag(*_controller, it.key().toLatin1().constData()));
    }
}

QCoro::Task<bool> coverApplyQuickFont(QPointer<CoverDesignerController> controller,
                                      std::shared_ptr<CoverFontService> fonts, CoverFontItem font,
                                      QPointer<QWidget> notice) {
    if (!fonts) fonts = CoverFontService::shared();
    // Stays empty for the system font, and that emptiness is what applyFontFamily receives below.
    std::optional<QString> family;
    if (!font.isSystem) {
        QCoro::Task<std::optional<QString>> loading = fonts->getOrLoadFontFamily(font.id);
        family = co_await std::move(loading);
        // A font that did not load must not strip every text of its font.
        if (!family) {
            showTextMenuNotice(notice, coverMenuText("coverFontLoadFailed"));
            co_return false;
        }
    }
    // A designer closed during the load also gives false, but without a notice.
    if (!controller) co_return false;
    // The draft is read after the wait, so edits made while the font loaded are kept. One commit
    // covers the whole result.
    controller->_commitDraft(CoverDraftWorkflow::applyFontFamily(controller->draft(), family));
    co_return true;
}

// ---- the four sheets ----

namespace CoverTextMenuMixin {

void showFontSheet(QWidget *context, CoverDesignerController &controller, const CoverMenuServices &services) {
    const std::shared_ptr<CoverFontService> fonts = textMenuFonts(services);
    const std::optional<Json> stored = controller.getTextStyleValue(QStringLiteral("fontFamily"));
    const QString family = stored && stored->is_string() ? QString::fromStdString(stored->get<std::string>()) : QString();
    std::optional<QString> currentId;
    // The style stores a family, while the swiper marks its current font by id. A family the
    // service doesn't know leaves the id empty.
    if (const std::optional<CoverFontItem> font = fonts->getFontByCode(family)) currentId = font->id;
    const QPointer<CoverDesignerController> guarded(&controller);
    // The notice goes over the window, not the sheet, since applyPickedFont closes the sheet right
    // after showing it.
    const QPointer<QWidget> notice(context ? context->window() : nullptr);
    coverOpenMenuSheet(context, coverMenuSheetConfig(coverMenuText("coverSheetFont")),
                       [guarded, fonts, currentId, notice](AppSheetFrame &frame) -> QWidget * {
                           QPointer<AppSheetFrame> sheet(&frame);
                           auto *swiper = new CoverFontSwiperSheet(
                               currentId,
                               [guarded, fonts, sheet, notice](const CoverFontItem &font) {
                                   // The coroutine takes its arguments by value, so the font
                                   // survives the wait even if the swiper that passed the
                                   // reference is gone.
                                   detachTask(applyPickedFont(guarded, fonts, font, sheet, notice));
                               },
                               fonts);
                           swiper->setObjectName(QStringLiteral("cover-font-sheet"));
                           return swiper;
                       });
}

void showSizeSheet(QWidget *context, CoverDesignerController &controller) {
    const QPointer<CoverDesignerController> guarded(&controller);
    coverOpenMenuSheet(context, coverMenuSheetConfig(coverMenuText("coverSheetSize")), [guarded](AppSheetFrame &) -> QWidget * {
        // The builder must return a widget even without a controller, so an empty one stands in.
        if (!guarded) return new QWidget;
        return new CoverTextSizeSheet(*guarded);
    });
}

void showTextColorPicker(QWidget *context, CoverDesignerController &controller) {
    const QPointer<CoverDesignerController> guarded(&controller);
    coverOpenMenuSheet(context, coverMenuSheetConfig(coverMenuText("coverSheetTextColor")), [guarded](AppSheetFrame &frame) -> QWidget * {
        QPointer<AppSheetFrame> sheet(&frame);
        // One pick applies the colour and closes the sheet. The size and effects builders don't
        // pop their frames, so those stay open for more edits.
        auto *picker = new CoverColorPickerContent([guarded, sheet](const QString &color) {
            if (guarded) guarded->updateTextColor(color);
            if (sheet && !sheet->isFinished()) sheet->pop();
        });
        picker->setObjectName(QStringLiteral("cover-text-color-sheet"));
        return picker;
    });
}

void showTextStyleStudioSheet(QWidget *context, CoverDesignerController &controller) {
    const QPointer<CoverDesignerController> guarded(&controller);
    coverOpenMenuSheet(context, coverMenuSheetConfig(coverMenuText("coverWorkEffectsAction")), [guarded](AppSheetFrame &) -> QWidget * {
        if (!guarded) return new QWidget;
        return CoverTextStyleSheet::forController(guarded.data());
    });
}

} // namespace CoverTextMenuMixin

} // namespace inkvale
