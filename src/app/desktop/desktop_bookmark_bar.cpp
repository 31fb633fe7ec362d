/*
 * Draws the desktop top bar with its work tabs, action buttons and window controls, and turns
 * input on it into signals. The owner passes a complete state to setState, and _apply then brings
 * tabs, icons, tips and visibility in line with it; theme and language changes run the same _apply
 * on the kept state. Nothing here switches works or maximizes the window: clicks and finished tab
 * drags leave as signals, and the owner answers with a new state. Tab drags are caught by an event
 * filter on the tabs, while presses on the bare bar move the window. Concealing the bar empties it
 * and shows a separate exit pill on the parent widget.
 */
#include "app/desktop/desktop_bookmark_bar.h"
#include "l10n/localization_runtime.h"

#include "app/app_theme_tokens.h"
#include "app/platform/app_icon_picture.h"
#include "app/shell/app_sheet.h"
#include "shared/presentation/shared_line_icons.h"
#include "app/theme_service.h"
#include "l10n/app_localizations.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_tinted_svg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVariantAnimation>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QWindow>

namespace inkvale {

namespace {
constexpr int tabHeight = 36;

// The icon read at the size it is drawn and kept: the file is 256 pixels square, and the
// tab draws it at 17 on every paint.
QImage appIconPicture(int size, qreal ratio) {
    // One picture is kept, for the last size and pixel ratio asked for. Moving the window to a
    // screen with another ratio makes the test below fail and the icon is read again.
    static QImage kept;
    // Works in device pixels: size 17 at ratio 1.5 gives 25.5, which rounds to 26 by 26.
    const QSize pixels = (QSizeF(size, size) * ratio).toSize();
    if (!kept.isNull() && kept.size() == pixels && kept.devicePixelRatio() == ratio) return kept;
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    const QImage source = readAppIconPicture(pixels);
    // An unreadable icon yields a transparent picture that is not kept, so the next paint tries to
    // read it again.
    if (source.isNull()) return out;
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    // The painter works in logical units because of the pixel ratio set above, so at size 17 the
    // corner radius is 17 * 0.22 = 3.74.
    clip.addRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
    painter.setClipPath(clip);
    painter.drawImage(QRectF(0, 0, size, size), source);
    painter.end();
    kept = out;
    return out;
}

// The caption glyphs: a line, a square, two squares or a cross, drawn 10 pixels wide.
QIcon captionIcon(const QString &kind, const QColor &color) {
    // Drawn at twice the logical size, 32 by 32 pixels for a 16 by 16 icon, so that the thin lines
    // stay sharp on dense screens.
    const qreal ratio = 2;
    QPixmap pixmap(QSize(16, 16) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.1));
    if (kind == QLatin1String("minimize")) {
        painter.drawLine(QPointF(3, 8.5), QPointF(13, 8.5));
    } else if (kind == QLatin1String("maximize")) {
        painter.drawRect(QRectF(3.5, 3.5, 9, 9));
    } else if (kind == QLatin1String("restore")) {
        painter.drawRect(QRectF(3.5, 5.5, 7, 7));
        // The back square is an open line that stops where the front square begins, at (5.5, 5.5)
        // on its top edge and (10.5, 10.5) on its right edge. A full rectangle would show through
        // the unfilled front one.
        painter.drawPolyline(QPolygonF({QPointF(5.5, 5.5), QPointF(5.5, 3.5), QPointF(12.5, 3.5), QPointF(12.5, 10.5),
                                        QPointF(10.5, 10.5)}));
    } else {
        // The cross is the fallback, so a kind that matches none of the names above also ends
        // here.
        painter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        painter.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    }
    return QIcon(pixmap);
}

QColor barInk(const SharedSchemeColors &colors) {
    return colors.dark ? AppColors::atAlpha(Qt::white, 0.88) : AppColors::atAlpha(Qt::black, 0.74);
}

// The rounded pill that ends immersion: the high surface container at 88 %.
class DesktopImmersiveExitPill : public QAbstractButton {
public:
    // Without a focus policy the pill cannot take the keyboard focus away from the widget being
    // typed in when it is clicked.
    explicit DesktopImmersiveExitPill(QWidget *parent) : QAbstractButton(parent) { setFocusPolicy(Qt::NoFocus); }
    // The label and icon sit in a layout that is added after construction; the fixed size stands
    // in until then.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(160, 32); }

protected:
    void paintEvent(QPaintEvent *) override {
        const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
        // A scheme may leave the container colour unset, and an invalid colour would not give a
        // usable fill, hence the plain surface as second choice.
        const QColor fill = scheme.surfaceContainerHigh.isValid() ? scheme.surfaceContainerHigh : scheme.surface;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::atAlpha(fill, underMouse() ? 1.0 : 0.88));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
};

// The buttons that go through here show a glyph and no text, so the tip also serves as the name a
// screen reader speaks.
void setTip(QWidget *widget, const QString &text) {
    widget->setToolTip(text);
    widget->setAccessibleName(text);
}
} // namespace

DesktopBookmarkTab::DesktopBookmarkTab(const QString &id, bool closable, QWidget *parent)
    : QAbstractButton(parent), _id(id) {
    setObjectName(QStringLiteral("desktop-tab-") + id);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Hover tracking makes Qt repaint on enter and leave, which paintEvent relies on because it
    // reads underMouse().
    setAttribute(Qt::WA_Hover);
    setFixedHeight(tabHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _marker = new QLabel(this);
    _marker->setObjectName(QStringLiteral("desktop-tab-save-status-") + id);
    // Hidden explicitly, since a new tab starts out clean. sizeHint and paintEvent ask isVisibleTo
    // and reserve no room for the marker until a status shows it.
    _marker->hide();
    if (closable) {
        _close = new QToolButton(this);
        _close->setObjectName(QStringLiteral("desktop-tab-close-") + id);
        _close->setAutoRaise(true);
        _close->setCursor(Qt::PointingHandCursor);
        _close->setFixedSize(22, 22);
        _close->setIconSize(QSize(14, 14));
        // The close button is a child with its own mouse handling, so pressing it does not also
        // click the tab and select the work.
        connect(_close, &QToolButton::clicked, this, &DesktopBookmarkTab::closeRequested);
    }
    connectRetranslate(this, [this] { _retranslate(); });
    _retranslate();
}

void DesktopBookmarkTab::_retranslate() {
    if (_close) setTip(_close, appText(QStringLiteral("desktopCloseWork")));
    // Passing the current status again rebuilds the marker's tip in the new language. This is why
    // setSaveStatus must not return early when the status is unchanged.
    setSaveStatus(_status);
}

void DesktopBookmarkTab::setLabel(const QString &label) {
    if (text() == label) return;
    setText(label);
    setAccessibleName(label);
    // The size hint is measured from the text, so the layout has to be told to ask for it again;
    // update alone would repaint at the old width.
    updateGeometry();
    update();
}

void DesktopBookmarkTab::setActive(bool active) {
    if (_active == active) return;
    _active = active;
    // A repaint is enough here: sizeHint measures the label in the heavier weight whether or not
    // the tab is active, so switching tabs does not shift the row.
    update();
}

void DesktopBookmarkTab::setSaveStatus(OpenEditorSaveStatus status) {
    _status = status;
    QString tip;
    switch (status) {
    case OpenEditorSaveStatus::clean:
        break;
    case OpenEditorSaveStatus::dirty:
        tip = appText(QStringLiteral("desktopUnsavedChanges"));
        break;
    case OpenEditorSaveStatus::saving:
        tip = appText(QStringLiteral("desktopSaving"));
        break;
    case OpenEditorSaveStatus::failed:
        tip = appText(QStringLiteral("desktopSaveFailed"));
        break;
    }
    const bool shown = status != OpenEditorSaveStatus::clean;
    _marker->setVisible(shown);
    _marker->setToolTip(tip);
    _marker->setAccessibleName(tip);
    // For a clean tab the invalid variant removes the property, so its absence means there is
    // nothing to report.
    _marker->setProperty("saveStatus", shown ? int(status) : QVariant());
    // The ring turns only while the work is being saved.
    if (status == OpenEditorSaveStatus::saving) {
        // The animation is made on the first save and then reused; as a child of the tab it is
        // destroyed with it.
        if (!_spin) {
            _spin = new QVariantAnimation(this);
            _spin->setStartValue(0);
            _spin->setEndValue(360);
            _spin->setDuration(900);
            _spin->setLoopCount(-1);
            connect(_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
                _turn = value.toInt();
                _paintMarker();
            });
        }
        // Repeated saving updates leave a running turn alone, so the ring does not jump back to
        // its start each time the bar applies a state.
        if (_spin->state() != QAbstractAnimation::Running) _spin->start();
    } else if (_spin) {
        // An endless animation would go on repainting the marker after the save has ended, so any
        // other status stops it.
        _spin->stop();
    }
    // The order matters: _paintMarker gives the marker its fixed size, _place reads that size to
    // position it, and updateGeometry then lets the layout allow for the 18 extra units of a
    // visible marker.
    _paintMarker();
    _place();
    updateGeometry();
}

void DesktopBookmarkTab::_paintMarker() {
    // A clean tab keeps its old picture, which is harmless because the marker is hidden.
    if (_status == OpenEditorSaveStatus::clean) return;
    const SharedSchemeColors colors = SharedSchemeColors::current();
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    constexpr int side = 14;
    QPixmap picture(QSize(side, side) * 2);
    picture.setDevicePixelRatio(2);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(side / 2.0, side / 2.0);
    if (_status == OpenEditorSaveStatus::dirty) {
        const QColor tertiary = scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
        painter.setPen(Qt::NoPen);
        painter.setBrush(tertiary.isValid() ? tertiary : colors.onSurfaceVariant);
        painter.drawEllipse(centre, 3, 3);
    } else if (_status == OpenEditorSaveStatus::saving) {
        QPen pen(colors.primary, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // The origin moves to the centre before the rotation, so the arc, whose rectangle is
        // centred on zero, turns in place.
        painter.translate(centre);
        painter.rotate(_turn);
        // Qt counts arcs in sixteenths of a degree, with negative spans running clockwise. The arc
        // starts at twelve o'clock and covers 270 degrees to nine o'clock, and the open quarter is
        // what makes the turning visible.
        painter.drawArc(QRectF(-4.2, -4.2, 8.4, 8.4), 90 * 16, -270 * 16);
    } else {
        const QColor error = scheme.error.isValid() ? scheme.error : QColor(0xB3, 0x26, 0x1E);
        painter.setPen(Qt::NoPen);
        painter.setBrush(error);
        painter.drawEllipse(centre, 6.5, 6.5);
        painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        // An exclamation mark: a short stroke and, below it, a single point that the round pen cap
        // turns into a dot.
        painter.drawLine(QPointF(7, 3.8), QPointF(7, 7.8));
        painter.drawPoint(QPointF(7, 10.2));
    }
    painter.end();
    _marker->setPixmap(picture);
    _marker->setFixedSize(side, side);
}

QSize DesktopBookmarkTab::sizeHint() const {
    QFont bold = font();
    // Measured in the weight of the active label, the wider case, so that a label which fits while
    // inactive still fits once the tab is selected.
    bold.setWeight(QFont::DemiBold);
    const int textWidth = QFontMetrics(bold).horizontalAdvance(text());
    // Left margin, icon, gap, text and right margin. A closable tab with 60 units of text and a
    // visible marker asks for 49 + 60 + 18 + 24 = 151, inside its range of 96 to 208; a home label
    // of 30 gives 79 and is raised to 82.
    int width = 12 + 17 + 8 + textWidth + 12;
    // isVisibleTo gives the right answer even before the window is on screen, when isVisible would
    // still be false and the width would come out too small.
    if (_marker->isVisibleTo(this)) width += 18;
    if (_close) width += 24;
    const int low = _close ? 96 : 82;
    const int high = _close ? 208 : 120;
    return {std::clamp(width, low, high), tabHeight};
}

QSize DesktopBookmarkTab::minimumSizeHint() const { return {_close ? 96 : 82, tabHeight}; }

void DesktopBookmarkTab::resizeEvent(QResizeEvent *event) {
    QAbstractButton::resizeEvent(event);
    _place();
}

void DesktopBookmarkTab::_place() {
    // Children are placed from the right edge inwards. In a closable tab 151 wide the close button
    // goes to x = 143 - 22 = 121, the next right edge is 143 - 24 = 119, and the 14 wide marker
    // lands at 105.
    int right = width() - 8;
    if (_close) {
        _close->move(right - _close->width(), (height() - _close->height()) / 2);
        right -= _close->width() + 2;
    }
    _marker->move(right - _marker->width(), (height() - _marker->height()) / 2);
}

void DesktopBookmarkTab::paintEvent(QPaintEvent *) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || hasFocus()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::atAlpha(colors.onSurface, 0.06));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, -2), 8, 8);
    }
    int x = 12;
    // Whether a tab can be closed also decides its picture: works get the line-drawn book, tinted
    // when active, and the home tab gets the app icon.
    if (_close) {
        painter.drawPixmap(x, (height() - 15) / 2,
                           sharedLineIcon(QStringLiteral("book"), _active ? colors.primary : colors.onSurfaceVariant, 15)
                               .pixmap(15, 15, QIcon::Normal));
        x += 15 + 8;
    } else {
        painter.drawImage(QPointF(x, (height() - 17) / 2), appIconPicture(17, devicePixelRatioF()));
        x += 17 + 8;
    }
    QFont labelFont = font();
    labelFont.setWeight(_active ? QFont::DemiBold : QFont::Normal);
    painter.setFont(labelFont);
    painter.setPen(_active ? colors.onSurface : colors.onSurfaceVariant);
    int right = width() - 10;
    if (_close) right = _close->x() - 4;
    // The marker stands left of the close button, so its test comes last and wins. With the marker
    // at 105 and the text starting at 12 + 15 + 8 = 35, the label gets 101 - 35 = 66 units.
    if (_marker->isVisibleTo(this)) right = _marker->x() - 4;
    // Clamped at zero, because a squeezed tab could otherwise give a negative width to the text
    // rectangle and the eliding.
    const QRect textRect(x, 0, std::max(0, right - x), height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(labelFont).elidedText(text(), Qt::ElideRight, textRect.width()));
    if (_active) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.primary);
        painter.drawRect(QRect(8, height() - 2, width() - 16, 2));
    }
}

DesktopBookmarkBar::DesktopBookmarkBar(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("desktop-bookmark-bar"));
    setFixedHeight(barHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 6, 7);
    row->setSpacing(0);

    auto *tabRow = _tabRow = new QWidget(this);
    tabRow->setObjectName(QStringLiteral("desktop-top-tab-row"));
    tabRow->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto *tabs = new QHBoxLayout(tabRow);
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(5);
    _home = new DesktopBookmarkTab(QStringLiteral("home"), false, tabRow);
    connect(_home, &QAbstractButton::clicked, this, &DesktopBookmarkBar::homeRequested);
    tabs->addWidget(_home);
    // Work tabs have a row of their own, apart from the home tab, so a position in this row equals
    // a position in the state's tab list. The drag code and tabMoved depend on that.
    _workRow = new QHBoxLayout;
    _workRow->setSpacing(2);
    tabs->addLayout(_workRow);
    // The stretch takes up the spare width and keeps the tabs together at the left.
    tabs->addStretch(1);
    row->addWidget(tabRow, 1);

    _workActions = new QWidget(this);
    _workActions->setObjectName(QStringLiteral("desktop-top-group-work-actions"));
    auto *workRow = new QHBoxLayout(_workActions);
    workRow->setContentsMargins(0, 0, 0, 0);
    workRow->setSpacing(2);
    for (const QString &key : {QStringLiteral("desktop-top-read"), QStringLiteral("desktop-top-publish"),
                               QStringLiteral("desktop-top-sync")}) {
        workRow->addWidget(_barAction(key, _workActions));
    }
    row->addWidget(_workActions);
    row->addWidget(_workDivider = _groupDivider(QStringLiteral("desktop-top-divider-work-actions")));
    // This signal carries the button it came from, so it needs a lambda; publish and sync carry
    // nothing and connect directly. The buttons must already be in _actions at this point.
    connect(_actions.value(QStringLiteral("desktop-top-read")), &QToolButton::clicked, this,
            [this] { emit readerRequested(_actions.value(QStringLiteral("desktop-top-read"))); });
    connect(_actions.value(QStringLiteral("desktop-top-publish")), &QToolButton::clicked, this,
            &DesktopBookmarkBar::publishRequested);
    connect(_actions.value(QStringLiteral("desktop-top-sync")), &QToolButton::clicked, this,
            &DesktopBookmarkBar::syncRequested);

    auto *academy = new QWidget(this);
    academy->setObjectName(QStringLiteral("desktop-top-group-academy"));
    auto *academyRow = new QHBoxLayout(academy);
    academyRow->setContentsMargins(0, 0, 0, 0);
    academyRow->addWidget(_barAction(QStringLiteral("desktop-top-academy"), academy));
    row->addWidget(academy);
    QWidget *divider1 = _groupDivider(QStringLiteral("desktop-top-divider-1"));
    row->addWidget(divider1);
    auto *userSettings = new QWidget(this);
    userSettings->setObjectName(QStringLiteral("desktop-top-group-user-settings"));
    auto *userRow = new QHBoxLayout(userSettings);
    userRow->setContentsMargins(0, 0, 0, 0);
    userRow->setSpacing(2);
    userRow->addWidget(_barAction(QStringLiteral("desktop-top-user"), userSettings));
    userRow->addWidget(_barAction(QStringLiteral("desktop-top-settings"), userSettings));
    row->addWidget(userSettings);
    // Remembered together because setConcealed hides and shows them as one group, whatever the
    // state says.
    _entryParts = {academy, divider1, userSettings};
    connect(_actions.value(QStringLiteral("desktop-top-academy")), &QToolButton::clicked, this,
            [this] { emit utilityRequested(DesktopUtilityPanel::academy); });
    connect(_actions.value(QStringLiteral("desktop-top-user")), &QToolButton::clicked, this,
            [this] { emit utilityRequested(DesktopUtilityPanel::user); });
    connect(_actions.value(QStringLiteral("desktop-top-settings")), &QToolButton::clicked, this,
            [this] { emit utilityRequested(DesktopUtilityPanel::settings); });

    // This divider is kept as a member and has no desktopDivider property; paintEvent recognises
    // it by pointer instead.
    auto *divider = _divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("desktop-top-divider-2"));
    divider->setFixedSize(17, 20);
    row->addWidget(divider);

    _windowControls = new QWidget(this);
    _windowControls->setObjectName(QStringLiteral("desktop-top-group-window-controls"));
    auto *controls = new QHBoxLayout(_windowControls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(2);
    _minimize = _captionButton(QStringLiteral("desktop-window-minimize"), _windowControls);
    _maximize = _captionButton(QStringLiteral("desktop-window-maximize"), _windowControls);
    _closeWindow = _captionButton(QStringLiteral("desktop-window-close"), _windowControls);
    controls->addWidget(_minimize);
    controls->addWidget(_maximize);
    controls->addWidget(_closeWindow);
    connect(_minimize, &QToolButton::clicked, this, &DesktopBookmarkBar::minimizeRequested);
    connect(_maximize, &QToolButton::clicked, this, &DesktopBookmarkBar::maximizeToggled);
    connect(_closeWindow, &QToolButton::clicked, this, &DesktopBookmarkBar::closeWindowRequested);
    row->addWidget(_windowControls);

    // The glyphs are drawn in the theme's colours.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _apply(); });
    connectRetranslate(this, [this] { _apply(); });
}

// Sets an icon only when its glyph or colour has changed. _apply runs for every state, and draw,
// the costly part, is called just when the key on the button differs, for example going from
// close/#ff000000 to a key with another colour.
void DesktopBookmarkBar::_setIcon(QAbstractButton *button, const QString &glyph, const QColor &color,
                                  const std::function<QIcon()> &draw) {
    // Kept on the button, so a new button never inherits it.
    const char *property = "desktopGlyph";
    // The colour name includes alpha, because a disabled action differs from an enabled one in
    // nothing but its opacity.
    const QString key = glyph + QLatin1Char('/') + color.name(QColor::HexArgb);
    if (button->property(property).toString() == key) return;
    button->setIcon(draw());
    button->setProperty(property, key);
}

QToolButton *DesktopBookmarkBar::_captionButton(const QString &key, QWidget *group) {
    auto *button = new QToolButton(group);
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setFixedSize(38, 32);
    button->setIconSize(QSize(16, 16));
    // Minimise, maximise and close stay at hand above a modal sheet.
    AppSheetFrame::markWindowControl(button);
    return button;
}

QToolButton *DesktopBookmarkBar::_barAction(const QString &key, QWidget *group) {
    auto *button = new QToolButton(group);
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setFixedSize(38, 38);
    button->setIconSize(QSize(18, 18));
    button->setCursor(Qt::PointingHandCursor);
    // The key doubles as the lookup name used by the constructor, _apply and actionButton, so it
    // has to be unique within the bar.
    _actions.insert(key, button);
    return button;
}

// A line of 1 by 20 with 8 of room on each side; the bar paints it.
QWidget *DesktopBookmarkBar::_groupDivider(const QString &key) {
    auto *divider = new QWidget(this);
    divider->setObjectName(key);
    // Marks the widget for paintEvent, which draws the line; the widget itself paints nothing and
    // just holds the space.
    divider->setProperty("desktopDivider", true);
    divider->setFixedSize(17, 20);
    return divider;
}

// Gives null for a key that was not created through _barAction.
QToolButton *DesktopBookmarkBar::actionButton(const QString &key) const { return _actions.value(key); }

// Works out the three work buttons from the state alone. Without a chapter all three are disabled,
// and the first two swap their label for a hint to create one. The keys must match the buttons
// made in the constructor, because _apply uses the looked-up button without a null check.
QList<DesktopBookmarkBar::WorkAction> DesktopBookmarkBar::workActions(const DesktopBookmarkBarState &state) {
    const bool chapter = state.hasChapter;
    return {
        {QStringLiteral("desktop-top-read"), QStringLiteral("reader"),
         chapter ? appText(QStringLiteral("desktopReaderPreview"))
                 : appText(QStringLiteral("desktopCreateAChapterToPreview")),
         chapter && state.readerAvailable},
        {QStringLiteral("desktop-top-publish"), QStringLiteral("publish"),
         chapter ? appText(QStringLiteral("desktopPublishSubmit"))
                 : appText(QStringLiteral("desktopCreateAChapterToPublish")),
         chapter && state.publishAvailable},
        {QStringLiteral("desktop-top-sync"), QStringLiteral("qrCode"),
         appText(QStringLiteral("desktopScanToContinueOnPhone")),
         chapter && state.syncAvailable},
    };
}

QString DesktopBookmarkBar::workLabel(const QString &title) {
    const QString trimmed = TextRules::trim(title);
    // Trimming serves the test only. A title of blanks, or the default title, becomes the generic
    // label, while a title such as " Ash " comes back with its spaces.
    if (trimmed.isEmpty() || trimmed == DesktopWorkTab::defaultTitle()) {
        return appText(QStringLiteral("desktopWork"));
    }
    return title;
}

void DesktopBookmarkBar::setState(const DesktopBookmarkBarState &state) {
    _state = state;
    _apply();
}

// Brings the whole bar in line with _state. It can be run again at any time, since tabs are
// matched by work id and icons by their key, so an unchanged state costs little.
void DesktopBookmarkBar::_apply() {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    _home->setLabel(appText(QStringLiteral("desktopHome")));
    _home->setActive(_state.homeActive);

    QStringList ids;
    for (const DesktopWorkTab &tab : std::as_const(_state.tabs)) ids << tab.workId;
    for (auto it = _workTabs.begin(); it != _workTabs.end();) {
        if (ids.contains(it.key()) && *it) {
            ++it;
            continue;
        }
        // Deleted later rather than at once: the new state may arrive from a slot of this very
        // tab's close signal, and the tab must survive until that call has returned.
        if (*it) (*it)->deleteLater();
        it = _workTabs.erase(it);
    }
    for (int i = 0; i < _state.tabs.size(); ++i) {
        const DesktopWorkTab &tab = _state.tabs.at(i);
        // The lookup inserts an empty pointer for an unknown id, and that empty pointer is what
        // tells the code below to build the tab.
        QPointer<DesktopBookmarkTab> &widget = _workTabs[tab.workId];
        if (!widget) {
            widget = new DesktopBookmarkTab(tab.workId, true, _home->parentWidget());
            // The handlers need their own copy of the id, because tab refers into _state.tabs and
            // the next setState replaces that list.
            const QString workId = tab.workId;
            connect(widget, &QAbstractButton::clicked, this, [this, workId] { emit tabSelected(workId); });
            connect(widget, &DesktopBookmarkTab::closeRequested, this, [this, workId] { emit tabCloseRequested(workId); });
            widget->setProperty("desktopTabDrag", QStringLiteral("desktop-tab-drag-") + workId);
            widget->installEventFilter(this);
            // A child added to a parent that is already on screen starts hidden, so it has to be
            // shown explicitly.
            widget->show();
        }
        // The row is never reordered under a drag; labels and markers still follow.
        if (!isDraggingTab() && _workRow->indexOf(widget) != i) {
            // Tabs waiting for deletion may still be in the row, and this pushes them to the end.
            // With A, B, C and A dropped, B moves to 0, giving B, A, C; then C moves to 1, giving
            // B, C, A.
            _workRow->removeWidget(widget);
            _workRow->insertWidget(i, widget);
        }
        widget->setLabel(workLabel(tab.title));
        widget->setActive(_state.activeWorkId == tab.workId);
        // A work without an entry counts as clean.
        widget->setSaveStatus(_state.saveStatuses.value(tab.workId, OpenEditorSaveStatus::clean));
        if (QToolButton *close = widget->closeButton()) {
            const QColor color = colors.onSurfaceVariant;
            _setIcon(close, QStringLiteral("close"), color, [&] { return sharedLineIcon(QStringLiteral("close"), color, 14); });
        }
    }

    const QColor ink = barInk(colors);
    // Concealment is tested here as well, because states, theme changes and translations still
    // arrive while the bar is concealed and must not bring the buttons back.
    _workActions->setVisible(_state.hasWork && !_concealed);
    _workDivider->setVisible(_state.hasWork && !_concealed);
    for (const WorkAction &action : workActions(_state)) {
        QToolButton *button = _actions.value(action.key);
        // Scales the ink's own alpha, so a disabled glyph fades alike in both themes: 0.88 * 0.30
        // = 0.264 in dark and 0.74 * 0.30 = 0.222 in light.
        const QColor color = action.enabled ? ink : AppColors::atAlpha(ink, ink.alphaF() * 0.30);
        _setIcon(button, action.icon, color, [&] { return sharedLineIcon(action.icon, color, 18); });
        setTip(button, action.label);
        button->setEnabled(action.enabled);
    }
    const std::optional<AppLocalizations> l10n = AppLocalizations::of(this);
    const QString academy = l10n ? l10n->communityTab() : appText(QStringLiteral("desktopAcademy"));
    const QString mine = l10n ? l10n->mineTab() : appText(QStringLiteral("desktopMy"));
    QToolButton *academyButton = _actions.value(QStringLiteral("desktop-top-academy"));
    _setIcon(academyButton, QStringLiteral("academy"), ink, [&] {
        // Drawn straight from the asset in the bar's ink, like the other glyphs: an icon made
        // from the file would load the icon-engine plugins before the first paint.
        const QImage academyPicture =
            sharedTintedSvg(QStringLiteral("assets/icon/shell_navigation/academy.svg"), QSize(18, 18), ink);
        // If the asset cannot be drawn, the open book line icon takes its place, so the button
        // does not end up blank.
        if (academyPicture.isNull()) return sharedLineIcon(QStringLiteral("openBook"), ink, 18);
        return QIcon(QPixmap::fromImage(academyPicture));
    });
    setTip(academyButton, academy);
    QToolButton *userButton = _actions.value(QStringLiteral("desktop-top-user"));
    _setIcon(userButton, QStringLiteral("personOutline"), ink,
             [&] { return sharedLineIcon(QStringLiteral("personOutline"), ink, 18); });
    setTip(userButton, mine);
    QToolButton *settingsButton = _actions.value(QStringLiteral("desktop-top-settings"));
    _setIcon(settingsButton, QStringLiteral("settings"), ink, [&] { return sharedLineIcon(QStringLiteral("settings"), ink, 18); });
    setTip(settingsButton, appText(QStringLiteral("desktopSettings")));
    // The pill and its two labels exist only after the first concealment; until then there is
    // nothing to update.
    if (_exitPill) {
        _exitLabel->setText(appText(QStringLiteral("desktopExitImmersiveEsc")));
        _exitPill->setAccessibleName(_exitLabel->text());
        _exitPill->setToolTip(_exitLabel->text());
        _exitIcon->setPixmap(sharedLineIcon(QStringLiteral("closeFullscreen"), colors.onSurface, 16).pixmap(16, 16));
        // A translated label can change the pill's width, so it is measured and anchored to the
        // right edge again.
        _placeExitPill();
    }
    _setIcon(_minimize, QStringLiteral("minimize"), ink, [&] { return captionIcon(QStringLiteral("minimize"), ink); });
    setTip(_minimize, appText(QStringLiteral("desktopMinimize")));
    const QString maximizeGlyph = _state.windowFullScreen ? QStringLiteral("restore") : QStringLiteral("maximize");
    _setIcon(_maximize, maximizeGlyph, ink, [&] { return captionIcon(maximizeGlyph, ink); });
    setTip(_maximize, _state.windowFullScreen ? appText(QStringLiteral("desktopRestore"))
                                              : appText(QStringLiteral("desktopMaximize")));
    _setIcon(_closeWindow, QStringLiteral("close"), ink, [&] { return captionIcon(QStringLiteral("close"), ink); });
    setTip(_closeWindow, appText(QStringLiteral("desktopCloseWindow")));
    update();
}

// Empties the bar without hiding the bar widget itself, so it keeps its place in the parent's
// layout. Mouse events then pass through it, and paintEvent draws nothing.
void DesktopBookmarkBar::setConcealed(bool concealed) {
    if (_concealed == concealed) return;
    _concealed = concealed;
    for (QWidget *part : {_tabRow, _divider, _windowControls}) part->setVisible(!concealed);
    for (QWidget *part : std::as_const(_entryParts)) part->setVisible(!concealed);
    // Coming back, the work actions reappear only if a work is open, unlike the parts above, which
    // simply follow the flag.
    _workActions->setVisible(_state.hasWork && !concealed);
    _workDivider->setVisible(_state.hasWork && !concealed);
    setEnabled(!concealed);
    setAttribute(Qt::WA_TransparentForMouseEvents, concealed);
    if (concealed && !_exitPill && parentWidget()) {
        // The pill belongs to the parent widget, because a child of the bar would be disabled
        // together with it and could not be clicked.
        _exitPill = new DesktopImmersiveExitPill(parentWidget());
        _exitPill->setObjectName(QStringLiteral("desktop-immersive-exit"));
        _exitPill->setCursor(Qt::PointingHandCursor);
        auto *pillRow = new QHBoxLayout(_exitPill);
        pillRow->setContentsMargins(12, 6, 14, 6);
        pillRow->setSpacing(6);
        _exitIcon = new QLabel(_exitPill);
        _exitLabel = new QLabel(_exitPill);
        _exitLabel->setTextFormat(Qt::PlainText);
        pillRow->addWidget(_exitIcon);
        pillRow->addWidget(_exitLabel);
        connect(static_cast<DesktopImmersiveExitPill *>(_exitPill), &QAbstractButton::clicked, this,
                &DesktopBookmarkBar::immersiveExitRequested);
        // Runs once, along with the creation of the pill. The filter lets the bar hear of the
        // parent's resizes and keep the pill at the right edge.
        parentWidget()->installEventFilter(this);
        // The new labels are still empty; _apply gives them their text and icon and places the
        // pill.
        _apply();
    }
    if (_exitPill) {
        _exitPill->setVisible(concealed);
        if (concealed) {
            _placeExitPill();
            // Raised on each concealment, since siblings added or raised in the meantime could
            // cover it.
            _exitPill->raise();
        }
    }
    update();
}

void DesktopBookmarkBar::_placeExitPill() {
    if (!_exitPill || !parentWidget()) return;
    _exitPill->adjustSize();
    const QSize size = _exitPill->sizeHint();
    // Sits 14 from the right and 10 from the top: in a parent 1200 wide, a pill of 180 starts at
    // 1200 - 14 - 180 = 1006.
    _exitPill->setGeometry(parentWidget()->width() - 14 - size.width(), 10, size.width(), size.height());
}

// Counts the tabs whose centre lies left of x, leaving out the dragged one. With centres at 60,
// 170 and 280, dragging the first to x = 200 passes only the centre at 170 and gives 1. That is
// the index in the row without the dragged tab, as needed for an insert that follows its removal.
int DesktopBookmarkBar::_dropIndexAt(int x) const {
    int index = 0;
    for (int i = 0; i < _workRow->count(); ++i) {
        QWidget *tab = _workRow->itemAt(i)->widget();
        if (!tab || tab == _draggedTab) continue;
        if (x > tab->geometry().center().x()) ++index;
    }
    return index;
}

void DesktopBookmarkBar::_endTabDrag(bool commit) {
    const int from = _dragFrom;
    // Read before the drag fields are cleared, because the position in the row is the sole record
    // of where the tab ended up.
    const int to = _draggedTab ? _workRow->indexOf(_draggedTab) : -1;
    const bool moved = _dragMoved;
    if (_draggedTab) _draggedTab->unsetCursor();
    _draggedTab.clear();
    _dragMoved = false;
    _dragFrom = -1;
    // The drag fields are already reset, so a slot that answers with setState can reorder the row.
    // A tab dropped back where it started emits nothing. If the owner does not adopt the move, the
    // _apply below restores the order of the state.
    if (commit && moved && from >= 0 && to >= 0 && to != from) emit tabMoved(from, to);
    // The state may have changed under the drag.
    _apply();
}

bool DesktopBookmarkBar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        _placeExitPill();
        return false;
    }
    auto *tab = qobject_cast<DesktopBookmarkTab *>(watched);
    // Tabs that have been dropped from the state can still receive events until they are deleted;
    // they are no longer in _workTabs and get no drag handling.
    if (!tab || !_workTabs.contains(tab->id())) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            _draggedTab = tab;
            // Global coordinates are used because the tab itself moves during the drag, and
            // positions relative to it would jump with every reorder.
            _dragStart = mouse->globalPosition().toPoint();
            _dragFrom = _workRow->indexOf(tab);
            _dragMoved = false;
        }
        // The press goes on to the tab, so that a press and release without a drag remains an
        // ordinary click.
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (_draggedTab != tab || !(mouse->buttons() & Qt::LeftButton)) return false;
        // Small movements below the platform's drag distance still count as a click. Once the
        // distance has been passed, _dragMoved stays set, even if the pointer returns to its
        // start.
        if (!_dragMoved && (mouse->globalPosition().toPoint() - _dragStart).manhattanLength() < QApplication::startDragDistance()) {
            return false;
        }
        _dragMoved = true;
        tab->setCursor(Qt::ClosedHandCursor);
        // Converted to the coordinates of the tab row, the parent of the work tabs, so that it can
        // be compared with their geometry in _dropIndexAt.
        const int x = _tabRow->mapFromGlobal(mouse->globalPosition().toPoint()).x();
        const int target = _dropIndexAt(x);
        // The tab moves in the row while it is being dragged, and the row is touched only when the
        // target index changes.
        if (_workRow->indexOf(tab) != target) {
            _workRow->removeWidget(tab);
            _workRow->insertWidget(target, tab);
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (_draggedTab != tab) return false;
        // The release is swallowed after a drag, so the tab emits no click and the work is not
        // selected. Since the button does not see the release, its pressed look has to be cleared
        // by hand.
        if (_dragMoved) {
            // A drag is not a tap.
            tab->setDown(false);
            _endTabDrag(true);
            return true;
        }
        // Cleared before the tab handles the release, so a state set in answer to the click is
        // free to reorder the row.
        _draggedTab.clear();
        return false;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void DesktopBookmarkBar::paintEvent(QPaintEvent *) {
    if (_concealed) return;
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QPainter painter(this);
    painter.fillRect(rect(), colors.surface);
    painter.fillRect(QRect(0, height() - 1, width(), 1), AppColors::atAlpha(colors.onSurface, 0.08));
    const QColor line = AppColors::atAlpha(colors.outlineVariant.isValid() ? colors.outlineVariant : colors.onSurface, 0.8);
    // The dividers are direct children of the bar, so their geometry is already in the bar's
    // coordinates. For one at x = 100 and 17 wide, the line is drawn at 108, with 8 free on both
    // sides.
    for (QWidget *divider : findChildren<QWidget *>()) {
        if (!divider->isVisible() || !(divider == _divider || divider->property("desktopDivider").toBool())) continue;
        const QRect box = divider->geometry();
        painter.fillRect(QRect(box.center().x(), box.top(), 1, box.height()), line);
    }
}

// A press on the bare bar starts moving the window. The window system is asked first; if it
// declines, the offset kept here lets mouseMoveEvent move the window by hand. A maximized or
// full-screen window is not moved at all.
void DesktopBookmarkBar::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    QWindow *handle = window()->windowHandle();
    const bool full = window()->isMaximized() || window()->isFullScreen();
    if (full || (handle && handle->startSystemMove())) {
        _dragOffset.reset();
    } else {
        // The distance from the window's corner to the pointer stays fixed during the move. With
        // the window at (200, 100) and a press at (260, 110) it is (60, 10), so a pointer at (300,
        // 150) puts the window at (240, 140).
        _dragOffset = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
    }
    event->accept();
}

void DesktopBookmarkBar::mouseMoveEvent(QMouseEvent *event) {
    // An empty offset means that no manual move is under way, either because the window system
    // does the moving or because the window fills the screen.
    if (_dragOffset && (event->buttons() & Qt::LeftButton)) {
        window()->move(event->globalPosition().toPoint() - *_dragOffset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void DesktopBookmarkBar::mouseReleaseEvent(QMouseEvent *event) {
    _dragOffset.reset();
    QWidget::mouseReleaseEvent(event);
}

void DesktopBookmarkBar::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        // The first press of the double click may have left an offset behind; without the reset, a
        // small movement before the release would drag the window just after it was toggled.
        _dragOffset.reset();
        emit maximizeToggled();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace inkvale
