/*
 * Builds the widgets of the desktop overlay panels: the painted card around them, a centred
 * message, a switch row, the editor settings and the chapter info panel. Colours come from
 * ThemeService; the custom painters read them at each paint, while bound labels and the shell's
 * divider set them again on its changed signal. The switches and the writing-mode controller form
 * a loop: a toggle calls the controller's setter, and the controller's changed signal leads to
 * _sync, which writes the values back with signals blocked so that the loop ends there. The
 * controller is held weakly and may be missing, in which case the switches drive nothing.
 */
#include "app/desktop/desktop_settings_panels.h"
#include "l10n/localization_runtime.h"

#include "app/desktop/desktop_key_sound_section.h"
#include "app/desktop/desktop_texts.h"
#include "app/desktop/desktop_writing_mode_controller.h"
#include "app/theme_service.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_view_work.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace inkvale {

namespace {
// Used both for the shell's layout margins and for the inset of the painted card, so the content
// starts where the card does. Changing one use without the other would push the content over the
// card's edge.
constexpr int panelShadow = 5;

// Looked up anew at each call and not cached, so code that runs after a theme change sees the new
// colours.
const AppColorScheme &panelScheme() { return ThemeService::instance()->theme().scheme; }

// A scheme may leave the lowest container colour unset; a default QColor is invalid, and the plain
// surface colour then takes its place.
QColor panelCardColor() {
    const QColor lowest = panelScheme().surfaceContainerLowest;
    return lowest.isValid() ? lowest : panelScheme().surface;
}

// Takes the font by value, so the family and other traits of the widget's font carry over while
// the original stays as it was.
QFont pixelFont(QFont font, int pixels, bool bold) {
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Keeps a label's text colour on the theme's secondary or primary text colour.
void bindLabelColor(QLabel *label, bool secondary) {
    // Starts from the label's own palette, so the other colour roles are kept. The raw label
    // pointer is sound to capture because the label is also the context of the connection below,
    // which ends when the label is destroyed.
    const auto apply = [label, secondary] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, secondary ? panelScheme().onSurfaceVariant : panelScheme().onSurface);
        label->setPalette(palette);
    };
    // The signal reports later changes only, so the first colour has to be set by hand.
    apply();
    QObject::connect(ThemeService::instance(), &ThemeService::changed, label, apply);
}

QPushButton *panelOutlinedButton(const QString &icon, const QString &text, const QString &key, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(key);
    button->setAccessibleName(text);
    button->setProperty("appButton", QStringLiteral("outlined"));
    button->setCursor(Qt::PointingHandCursor);
    // The icon colour is passed as a function and not as a value, so it is read from the theme
    // whenever the binding asks for it.
    sharedBindLineIcon(button, icon, [] { return panelScheme().primary; }, 18);
    return button;
}
} // namespace

// ---------------------------------------------------------------- shell

DesktopPanelShell::DesktopPanelShell(const QString &key, QString title, std::function<void()> onClose, QWidget *child,
                                     QWidget *parent)
    : QWidget(parent), _title(std::move(title)), _child(child) {
    setObjectName(key);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(_title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(panelShadow, panelShadow, panelShadow, panelShadow);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 10, 8, 10);
    _titleLabel = new QLabel(this);
    _titleLabel->setObjectName(QStringLiteral("desktop-work-panel-title"));
    _titleLabel->setFont(pixelFont(_titleLabel->font(), 15, true));
    // An unwrapped label otherwise asks for the full width of its text as its minimum, and a long
    // title would keep the panel from getting narrower. Ignoring the hint lets the layout set the
    // width and _elide fit the text to it.
    _titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bindLabelColor(_titleLabel, false);
    header->addWidget(_titleLabel, 1);
    _close = new QPushButton(this);
    _close->setObjectName(QStringLiteral("desktop-work-panel-close"));
    _close->setFlat(true);
    _close->setFixedSize(28, 28);
    _close->setCursor(Qt::PointingHandCursor);
    // The accessible name is copied from the tooltip, so the tooltip has to be set first.
    connectRetranslate(_close, [close = _close] {
        close->setToolTip(appText(QStringLiteral("desktopClose")));
        close->setAccessibleName(close->toolTip());
    });
    sharedBindLineIcon(_close, QStringLiteral("close"), [] { return panelScheme().onSurfaceVariant; }, 18);
    // An empty onClose is allowed and leaves the button without effect.
    connect(_close, &QPushButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose) onClose();
    });
    header->addWidget(_close);
    column->addLayout(header);

    auto *divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("desktop-work-panel-divider"));
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    // The divider is a one-pixel widget that fills its own background, so its colour lives in the
    // palette and must be set again when the theme changes.
    const auto paintDivider = [divider] {
        QPalette palette = divider->palette();
        palette.setColor(QPalette::Window, panelScheme().outlineVariant);
        divider->setPalette(palette);
    };
    paintDivider();
    connect(ThemeService::instance(), &ThemeService::changed, divider, paintDivider);
    column->addWidget(divider);

    if (_child) {
        // The title and frame follow in place, so a child that does as well needs no rebuild.
        if (SharedViewWork::followsThemeAndLanguage(_child)) SharedViewWork::markFollowsThemeAndLanguage(this);
        // Reparenting hands the child to the shell, which from then on deletes it along with
        // itself.
        _child->setParent(this);
        column->addWidget(_child, 1);
    } else {
        column->addStretch(1);
    }
    // The card is painted by hand from the scheme, so a theme change shows only after a repaint.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { update(); });
    // The layout has not placed the label yet, so this first cut is provisional; resizeEvent
    // repeats it with the real width.
    _elide();
}

void DesktopPanelShell::setTitle(const QString &title) {
    _title = title;
    setAccessibleName(_title);
    _elide();
}

// Qt lets the layout handle a resize before the widget's own handler runs, so the title label
// already has its new width when _elide measures it.
void DesktopPanelShell::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _elide();
}

// Cuts from the full _title and not from the label's present text; otherwise a title once
// shortened would stay short when the panel grows again. The accessible name keeps the full title.
void DesktopPanelShell::_elide() {
    _titleLabel->setText(_titleLabel->fontMetrics().elidedText(_title, Qt::ElideRight, qMax(0, _titleLabel->width())));
    _titleLabel->setAccessibleName(_title);
}

void DesktopPanelShell::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A shell of 400 by 600 gives a card of 390 by 590, with 5 pixels left on each side for the
    // shadow.
    const QRectF card = QRectF(rect()).adjusted(panelShadow, panelShadow, -panelShadow, -panelShadow);
    // A soft shadow stands for the card's raise above the frame.
    for (int i = panelShadow; i >= 1; --i) {
        QPainterPath ring;
        // Ring 5 reaches 4 pixels above the card and 6 below it, since each ring is shifted down
        // by one. The translucent fills pile up: the outermost band gets one layer, the edge of
        // the card all five, which comes to about 16 percent black in a light theme and 36 percent
        // in a dark one.
        ring.addRoundedRect(card.adjusted(-i, -i + 1, i, i + 1), 15 + i, 15 + i);
        painter.fillPath(ring, QColor(0, 0, 0, panelScheme().dark ? 22 : 9));
    }
    QPainterPath shape;
    shape.addRoundedRect(card, 15, 15);
    // Painted after the rings, so it covers the part of them that lies under the card.
    painter.fillPath(shape, panelCardColor());
    painter.setPen(QPen(panelScheme().outlineVariant, 1));
    // The painter has no brush set, so this draws the outline alone.
    painter.drawPath(shape);
}

// ---------------------------------------------------------------- placeholder

DesktopPanelPlaceholder::DesktopPanelPlaceholder(const QString &message, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("desktop-panel-placeholder"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    _label = new QLabel(message, this);
    _label->setObjectName(QStringLiteral("desktop-panel-placeholder-message"));
    _label->setAlignment(Qt::AlignCenter);
    _label->setWordWrap(true);
    _label->setFont(pixelFont(_label->font(), 13, false));
    bindLabelColor(_label, true);
    column->addWidget(_label, 1);
}

// The label holds the only copy of the message.
QString DesktopPanelPlaceholder::message() const { return _label->text(); }

// ---------------------------------------------------------------- switch row

DesktopSwitchRow::DesktopSwitchRow(QString icon, QString title, QString subtitle, QWidget *parent)
    : QAbstractButton(parent), _icon(std::move(icon)), _title(std::move(title)), _subtitle(std::move(subtitle)) {
    // Without this QAbstractButton ignores setChecked and sends no toggled signal.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(_title);
    // Title and subtitle are painted and not held in labels, so assistive tools learn of them only
    // through the accessible name and description.
    setAccessibleDescription(_subtitle);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { update(); });
}

// Blocks toggled while the value is set. Otherwise showing the controller's state would call its
// setter again, as if the user had flipped the switch. The row still repaints, because that does
// not depend on signals.
void DesktopSwitchRow::showValue(bool on) {
    const QSignalBlocker blocker(this);
    setChecked(on);
}

// The height matches the fixed positions in paintEvent: the title takes 6 to 26, the subtitle 26
// to 44, and 8 pixels stay free below.
QSize DesktopSwitchRow::sizeHint() const { return {280, 52}; }

void DesktopSwitchRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme &scheme = panelScheme();
    // Keyboard focus gets the same tint as the pointer, so a row reached with Tab can be told
    // apart.
    if (underMouse() || hasFocus()) {
        QPainterPath hover;
        hover.addRoundedRect(QRectF(rect()).adjusted(0, 1, 0, -1), 8, 8);
        painter.fillPath(hover, AppColors::atAlpha(scheme.onSurface, 0.05));
    }
    const int iconSide = 20;
    sharedLineIcon(_icon, scheme.onSurfaceVariant, iconSide)
        .paint(&painter, QRect(8, (height() - iconSide) / 2, iconSide, iconSide));
    const int trackWidth = 36;
    const int trackHeight = 20;
    const QRectF track(width() - trackWidth - 8, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
    const int textLeft = 8 + iconSide + 12;
    // The text ends 8 pixels before the switch. In a row 280 wide the track starts at 236 and the
    // text at 40, which leaves 188 pixels for title and subtitle.
    const int textWidth = int(track.left()) - textLeft - 8;
    painter.setPen(scheme.onSurface);
    painter.setFont(pixelFont(font(), 13, false));
    const QString title = painter.fontMetrics().elidedText(_title, Qt::ElideRight, textWidth);
    painter.drawText(QRect(textLeft, 6, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.setPen(scheme.onSurfaceVariant);
    painter.setFont(pixelFont(font(), 11, false));
    const QString subtitle = painter.fontMetrics().elidedText(_subtitle, Qt::ElideRight, textWidth);
    painter.drawText(QRect(textLeft, 26, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter, subtitle);

    QPainterPath trackShape;
    trackShape.addRoundedRect(track, trackHeight / 2.0, trackHeight / 2.0);
    const bool on = isChecked();
    painter.fillPath(trackShape, on ? scheme.primary : AppColors::atAlpha(scheme.onSurfaceVariant, 0.25));
    const double knob = trackHeight - 6;
    // The knob is 14 across and keeps 3 pixels to the track. In a row 280 wide it sits at 239 when
    // off and at 255 when on; QRectF::right is the left edge plus the width, so no extra pixel
    // needs correcting.
    const double knobX = on ? track.right() - 3 - knob : track.left() + 3;
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? scheme.onPrimary : scheme.surface);
    painter.drawEllipse(QRectF(knobX, track.top() + 3, knob, knob));
}

// ---------------------------------------------------------------- editor settings

DesktopWorkSettingsPanel::DesktopWorkSettingsPanel(std::function<void()> onClose,
                                                   QPointer<DesktopWritingModeController> writingModes,
                                                   std::function<void()> onSaveLayoutAsDefault,
                                                   std::shared_ptr<AppSettingsNotifier> settings, QWidget *parent)
    : QWidget(parent), _modes(std::move(writingModes)) {
    setObjectName(QStringLiteral("desktop-work-settings-panel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // The body follows the viewport's width, which is why the horizontal scroll bar can stay off
    // and only the height scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    scroll->viewport()->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(6);

    auto *defaultLayout = panelOutlinedButton(
        QStringLiteral("tune"),
        appText(QStringLiteral("desktopUseAsDefaultForNewWorks")),
        QStringLiteral("desktop-layout-save-default"), body);
    // The callback is optional; without one the button does nothing.
    connect(defaultLayout, &QPushButton::clicked, this, [onSaveLayoutAsDefault] {
        if (onSaveLayoutAsDefault) onSaveLayoutAsDefault();
    });
    column->addWidget(defaultLayout);
    column->addSpacing(10);

    auto *heading = new QLabel(appText(QStringLiteral("desktopWritingView")), body);
    heading->setFont(pixelFont(heading->font(), 13, true));
    bindLabelColor(heading, false);
    column->addWidget(heading);

    // The handlers copy this weak pointer, so each sees null once the controller is destroyed and
    // a toggle then has no effect.
    const QPointer<DesktopWritingModeController> modes = _modes;
    // Builds one switch and wires it to its setter. The helper captures by reference and is called
    // only inside this constructor; the setter is moved into the connection, which lives on after
    // it.
    const auto row = [&](const QString &key, const QString &icon, const QString &title, const QString &subtitle,
                         std::function<void(bool)> setter) {
        auto *item = new DesktopSwitchRow(icon, title, subtitle, body);
        item->setObjectName(key);
        connect(item, &QAbstractButton::toggled, this, [setter = std::move(setter)](bool on) { setter(on); });
        column->addWidget(item);
        return item;
    };
    _focus = row(QStringLiteral("desktop-writing-focus-mode"), QStringLiteral("focus"),
                 appText(QStringLiteral("desktopFocusMode")),
                 appText(QStringLiteral("desktopEmphasizeTheCurrentParagraph")),
                 [modes](bool on) {
                     if (modes) modes->setFocusMode(on);
                 });
    _typewriter = row(QStringLiteral("desktop-writing-typewriter-mode"), QStringLiteral("verticalCenter"),
                      appText(QStringLiteral("desktopTypewriterMode")),
                      appText(QStringLiteral("desktopKeepTheCaretNearTheEditor")),
                      [modes](bool on) {
                          if (modes) modes->setTypewriterMode(on);
                      });
    _autoImmersive = row(QStringLiteral("desktop-writing-auto-immersive"), QStringLiteral("autoAwesome"),
                         appText(QStringLiteral("desktopAutoImmersiveMode")),
                         appText(QStringLiteral("desktopHideWorkspaceChromeAfterSustainedWriting")),
                         [modes](bool on) {
                             if (modes) modes->setAutoImmersiveEnabled(on);
                         });

    column->addSpacing(6);
    auto *immerse = panelOutlinedButton(
        QStringLiteral("fullscreen"), appText(QStringLiteral("desktopEnterImmersiveModeNow")),
        QStringLiteral("desktop-enter-immersive"), body);
    // The panel closes first, so the focus is back in the text when the chrome goes.
    connect(immerse, &QPushButton::clicked, this, [onClose, modes] {
        if (onClose) onClose();
        if (modes) modes->enterImmersive();
    });
    column->addWidget(immerse);

    column->addSpacing(11);
    auto *divider = new QWidget(body);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, panelScheme().outlineVariant);
    divider->setPalette(dividerPalette);
    column->addWidget(divider);
    column->addSpacing(12);

    column->addWidget(new DesktopKeySoundSection(std::move(settings), body));
    column->addStretch(1);
    // QScrollArea turns on the background fill of the widget it is given, so switching it off has
    // to come after this call.
    scroll->setWidget(body);
    // The card shows through; a scroll area would paint its content in the window colour.
    body->setAutoFillBackground(false);
    outer->addWidget(scroll);

    // Without a controller there is nothing to follow: _sync returns at once and the switches stay
    // off.
    if (_modes) connect(_modes.data(), &DesktopWritingModeController::changed, this, [this] { _sync(); });
    _sync();
}

// Pulls the three values from the controller, at the end of the constructor and after each of its
// changes. It relies on showValue to stay silent, or each update would be sent back as a new
// setting.
void DesktopWorkSettingsPanel::_sync() {
    if (!_modes) return;
    _focus->showValue(_modes->focusMode());
    _typewriter->showValue(_modes->typewriterMode());
    _autoImmersive->showValue(_modes->autoImmersive());
}

// ---------------------------------------------------------------- bookmarks and notes

DesktopGeneralSettingsPanel::DesktopGeneralSettingsPanel(bool hasChapter,
                                                         std::function<QWidget *(QWidget *)> buildChapterInfoPanel,
                                                         QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("desktop-general-settings-panel"));
    auto *column = new QVBoxLayout(this);
    if (hasChapter) {
        column->setContentsMargins(0, 0, 0, 0);
        // The builder may be missing or may return null; both end in an empty panel. It is given
        // this panel as the parent for what it creates.
        QWidget *info = buildChapterInfoPanel ? buildChapterInfoPanel(this) : nullptr;
        // Before the chapter's page registered its panel there is nothing to show.
        if (info) {
            column->addWidget(info, 1);
        } else {
            column->addStretch(1);
        }
        // The info panel fills the whole area without margins, so the hint and its wider margins
        // below are only for the case without a chapter.
        return;
    }
    column->setContentsMargins(24, 24, 24, 24);
    auto *hint = new QLabel(appText(QStringLiteral("desktopOpenAChapterToViewBookmarks")),
                            this);
    hint->setObjectName(QStringLiteral("desktop-general-settings-hint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setFont(pixelFont(hint->font(), 13, false));
    bindLabelColor(hint, true);
    column->addWidget(hint, 1);
}

} // namespace inkvale
