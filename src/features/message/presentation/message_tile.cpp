/*
 * Draws one message as a card and turns mouse, keyboard and screen reader input into two
 * callbacks. Every route ends in activate(), which runs onTap, or in openActions(), which runs
 * onLongPress, and either does nothing when its callback is unset. The child widgets are built
 * once from the spec in the constructor. A left press starts the _hold timer, and _heldOpened
 * carries the result over to the release, so that a press that opened the actions does not also
 * count as a tap.
 */
#include "features/message/presentation/message_tile.h"

#include "app/theme_service.h"
#include "shared/presentation/shared_text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Presents the tile to assistive tools as a button and sends their actions through the same two
// methods as mouse and keys.
class MessageTileAccessible : public QAccessibleWidget {
public:
    explicit MessageTileAccessible(MessageTile *tile) : QAccessibleWidget(tile, QAccessible::Button) {}

    QStringList actionNames() const override {
        QStringList names{pressAction()};
        // The menu action is listed only when the tile has actions, so a screen reader does not
        // offer one that would do nothing.
        if (static_cast<MessageTile *>(widget())->hasActions()) names << showMenuAction();
        return names;
    }
    void doAction(const QString &actionName) override {
        auto *tile = static_cast<MessageTile *>(widget());
        if (actionName == pressAction()) {
            tile->activate();
        } else if (actionName == showMenuAction()) {
            tile->openActions();
        } else {
            QAccessibleWidget::doAction(actionName);
        }
    }
};

// Qt asks an installed factory about other classes too, so it has to return null for all but the
// tile for Qt to look further. The class name is compared with its namespace, as the meta-object
// gives it, and the cast relies on that match.
QAccessibleInterface *messageTileAccessibleFactory(const QString &className, QObject *object) {
    if (className != QLatin1String("inkvale::MessageTile") || !object || !object->isWidgetType()) return nullptr;
    return new MessageTileAccessible(static_cast<MessageTile *>(object));
}

// A small filled circle in a colour the theme gives at every paint.
class MessageDot : public QWidget {
public:
    MessageDot(int size, std::function<QColor()> color, QWidget *parent) : QWidget(parent), _color(std::move(color)) {
        setFixedSize(size, size);
        // Lets a press on the dot reach the tile, which handles the whole card as one target.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_color());
        painter.drawEllipse(rect());
    }

private:
    std::function<QColor()> _color;
};

QLabel *messageRoundedLabel(const QString &text, const QString &name, const QColor &fill, const QColor &ink, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // Text that looks like markup is shown as written instead of being rendered.
    label->setTextFormat(Qt::PlainText);
    QFont font = sharedTextFont(SharedTextRole::labelSmall);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    // The colours are written into the style sheet here, so unlike the dot this label keeps them
    // until the tile is built again.
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 9px; padding: 1px 7px; }")
                             .arg(AppColors::css(fill), AppColors::css(ink)));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

QString MessageTile::countText(std::optional<qint64> count) {
    // A negative count also gives an empty text, which the constructor takes as a sign to leave
    // out the badge. 99 still reads "99".
    if (!count || *count <= 0) return {};
    return *count >= 100 ? QStringLiteral("99+") : QString::number(*count);
}

MessageTile::MessageTile(MessageTileSpec spec, QWidget *parent) : QWidget(parent), _spec(std::move(spec)) {
    // A function-local static, so the factory is installed with the first tile and not again for
    // later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(messageTileAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("message-tile"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the tile when the pointer enters or leaves, which the underMouse() test in
    // paintEvent depends on.
    setAttribute(Qt::WA_Hover);
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    if (_spec.leading) {
        // From here the tile owns the avatar and deletes it with its other children; the same goes
        // for the body below.
        _spec.leading->setParent(this);
        _spec.leading->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(_spec.leading, 0, Qt::AlignTop);
    }
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    if (_spec.isUnread) {
        // Copied so that the dot's colour function holds the tone itself and no pointer to the
        // tile.
        const MessageTileTone tone = _spec.tone;
        auto *dot = new MessageDot(8, [tone] { return messageToneColor(tone, ThemeService::instance()->theme().scheme); }, this);
        dot->setObjectName(QStringLiteral("message-tile-unread-dot"));
        titleLine->addWidget(dot, 0, Qt::AlignVCenter);
    }
    QFont titleFont = sharedTextFont(SharedTextRole::titleSmall, _spec.isUnread ? QFont::Bold : QFont::Medium);
    auto *title = new SharedText(_spec.title, titleFont, scheme.onSurface, 1, this);
    title->setObjectName(QStringLiteral("message-tile-title"));
    title->setColorSource([] { return ThemeService::instance()->theme().scheme.onSurface; });
    // Ignoring the preferred width keeps a long title from widening the card. With its stretch of
    // 1 it gets what the dot, the chip and the time leave over.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleLine->addWidget(title, 1);
    if (_spec.pendingHint) {
        titleLine->addWidget(messageRoundedLabel(*_spec.pendingHint, QStringLiteral("message-tile-pending"),
                                                 scheme.secondaryContainer, scheme.onSecondaryContainer, this),
                             0, Qt::AlignVCenter);
    }
    auto *time = new QLabel(_spec.timeText, this);
    time->setObjectName(QStringLiteral("message-tile-time"));
    time->setTextFormat(Qt::PlainText);
    time->setFont(sharedTextFont(SharedTextRole::labelSmall));
    time->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(scheme.onSurfaceVariant)));
    time->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleLine->addWidget(time, 0, Qt::AlignVCenter);
    column->addLayout(titleLine);
    if (_spec.body) {
        _spec.body->setParent(this);
        column->addWidget(_spec.body);
    }
    row->addLayout(column, 1);
    const QString badge = countText(_spec.count);
    if (!badge.isEmpty()) {
        auto *label = messageRoundedLabel(badge, QStringLiteral("message-tile-count"), scheme.error, scheme.onError, this);
        QFont bold = label->font();
        bold.setWeight(QFont::Bold);
        label->setFont(bold);
        row->addWidget(label, 0, Qt::AlignVCenter);
    }

    // Joins the parts that are present: the title "Ana" and the time "10:05" read as "Ana, 10:05".
    // An empty time leaves no stray comma.
    QString name = _spec.title;
    if (!_spec.timeText.isEmpty()) name += QStringLiteral(", ") + _spec.timeText;
    if (_spec.pendingHint) name += QStringLiteral(", ") + *_spec.pendingHint;
    setAccessibleName(name);
    setAccessibleDescription(_spec.description);

    _hold.setSingleShot(true);
    _hold.setInterval(longPressMs);
    connect(&_hold, &QTimer::timeout, this, [this] {
        if (!_pressed || !_spec.onLongPress) return;
        // Set before the callback runs, so a release that arrives while the actions are opening is
        // not taken as a tap.
        _heldOpened = true;
        openActions();
    });
}

void MessageTile::activate() {
    if (_spec.onTap) _spec.onTap();
}

void MessageTile::openActions() {
    if (_spec.onLongPress) _spec.onLongPress();
}

void MessageTile::paintEvent(QPaintEvent *) {
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps a one-pixel border on pixel centres and inside the widget: at a
    // width of 100 it runs from 0.5 to 99.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = scheme.surface;
    // A press tints the surface by 8 percent and wins over the 4 percent of a hover.
    if (underMouse() || _pressed) fill = AppColors::over(AppColors::atAlpha(scheme.onSurface, _pressed ? 0.08 : 0.04), fill);
    painter.setBrush(fill);
    painter.setPen(QPen(hasFocus() ? scheme.primary : scheme.outlineVariant, hasFocus() ? 1.6 : 1.0));
    painter.drawRoundedRect(box, 12, 12);
}

void MessageTile::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    _pressed = true;
    _heldOpened = false;
    // Without actions the timer never starts, so even a long press ends as a plain tap on release.
    if (_spec.onLongPress) _hold.start();
    update();
    event->accept();
}

void MessageTile::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    _pressed = false;
    _hold.stop();
    update();
    // The flags are put back before activate(), so the callback finds the tile at rest whatever it
    // opens.
    const bool held = _heldOpened;
    _heldOpened = false;
    // Moving off the card before letting go cancels the tap.
    if (!held && rect().contains(event->position().toPoint())) activate();
    event->accept();
}

// The handled keys return without calling the base class, which would pass them on to the parent;
// Space, for instance, could then scroll the list.
void MessageTile::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        activate();
        return;
    case Qt::Key_Menu:
        openActions();
        return;
    default: break;
    }
    // The usual keyboard equivalent of the Menu key. The comparison is exact, so Ctrl+Shift+F10
    // does not count.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        openActions();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MessageTile::contextMenuEvent(QContextMenuEvent *event) {
    // The Menu key reaches keyPressEvent first; a right click lands here.
    if (_spec.onLongPress) {
        openActions();
        event->accept();
        return;
    }
    // Without actions the event goes on to the base class, which leaves it for a parent to handle.
    QWidget::contextMenuEvent(event);
}

void MessageTile::focusInEvent(QFocusEvent *event) {
    // The border's colour and width depend on hasFocus(), so a change of focus needs a repaint.
    update();
    QWidget::focusInEvent(event);
}

void MessageTile::focusOutEvent(QFocusEvent *event) {
    update();
    QWidget::focusOutEvent(event);
}

} // namespace inkvale
