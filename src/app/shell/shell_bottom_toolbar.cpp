/*
 * Draws the shell's bottom row of tabs and keeps the Mine badge current. The toolbar holds one
 * button per tab; setTabs pushes labels, icons and selection into the buttons, and a click goes
 * out as tabSelected with the position while the highlight waits for the next setTabs. A change in
 * either notifier and every setTabs call end in _updateMineBadge, which reads both sources afresh.
 * The button setters just store state and ask for a repaint, so all geometry is worked out in
 * paintEvent.
 */
#include "app/shell/shell_bottom_toolbar.h"

#include "app/app_theme.h"
#include "features/message/application/message_unread_notifier.h"
#include "features/settings/application/app_update_notifier.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace inkvale {

QPixmap shellNavigationIcon(const QString &name, int size, const QColor &color) {
    QSvgRenderer renderer(QStringLiteral(":/assets/icon/shell_navigation/%1.svg").arg(name));
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    // An icon that is missing or cannot be parsed gives a transparent pixmap of the requested
    // size, so callers can draw the result without a check.
    if (!renderer.isValid()) return pixmap;
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, size, size));
    // The drawing's own colours give way to the icon colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The fill is weighted by the alpha already drawn: antialiased edges stay soft and untouched
    // pixels stay transparent. This relies on the pixmap having been cleared first.
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

std::optional<QString> mineBadgeText(int unreadCount, bool updatePending) {
    // The count wins over a pending update: 99 gives "99", 100 gives "99+", while 0 or a negative
    // count falls through to the update check.
    if (unreadCount >= 1) return unreadCount >= 100 ? QStringLiteral("99+") : QString::number(unreadCount);
    // Present but empty is a value of its own: paintEvent draws it as a dot, whereas nullopt draws
    // nothing.
    if (updatePending) return QString();
    return std::nullopt;
}

ShellToolbarTabButton::ShellToolbarTabButton(ShellToolbarTab tab, QWidget *parent)
    : QAbstractButton(parent), _tab(std::move(tab)) {
    setObjectName(QStringLiteral("shell-bottom-tab-%1").arg(_tab.branch));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(_tab.label);
}

void ShellToolbarTabButton::setTab(ShellToolbarTab tab) {
    _tab = std::move(tab);
    setAccessibleName(_tab.label);
    update();
}

void ShellToolbarTabButton::setSelected(bool selected) {
    _selected = selected;
    update();
}

void ShellToolbarTabButton::setBadge(std::optional<QString> badge) {
    _badge = std::move(badge);
    update();
}

void ShellToolbarTabButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = _selected ? palette().color(QPalette::Highlight) : palette().color(QPalette::PlaceholderText);
    QFont font = appScaledFont(this->font(), 0.85);
    font.setWeight(_selected ? QFont::DemiBold : QFont::Medium);
    const QFontMetrics metrics(font);
    // The icon gets the height left by the label line and a 2 pixel gap, held between 8 and 24.
    // With a height of 48 and a 16 pixel label line, 30 is left and capped to 24, and top becomes
    // (48 - 24 - 2 - 16) / 2 = 3.
    const int iconSize = std::min(24, std::max(8, height() - metrics.height() - 2));
    const int top = (height() - iconSize - 2 - metrics.height()) / 2;
    const QRect iconRect((width() - iconSize) / 2, top, iconSize, iconSize);
    // An empty name skips the drawing alone; the icon's space stays reserved, so labels keep one
    // baseline across the tabs.
    if (!_tab.iconName.isEmpty()) painter.drawPixmap(iconRect, shellNavigationIcon(_tab.iconName, iconSize, color));
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRect(0, top + iconSize + 2, width(), metrics.height()), Qt::AlignHCenter, _tab.label);
    if (_badge) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(0xFFB3261E));
        if (_badge->isEmpty()) {
            // QRect::right() is left + width - 1, so adding 1 centres the dot on the icon's true
            // right edge.
            painter.drawEllipse(QPointF(iconRect.right() + 1, iconRect.top() + 2), 3.5, 3.5);
        } else {
            const QFont small = appScaledFont(this->font(), 0.7);
            const QFontMetrics smallMetrics(small);
            // Never narrower than the badge's height of 16, so with the corner radius of 8 a short
            // count is a circle; 20 pixels of text widen it to a 28 pixel pill.
            const int w = std::max(16, smallMetrics.horizontalAdvance(*_badge) + 8);
            const QRect badgeRect(iconRect.right() - 6, iconRect.top() - 4, w, 16);
            painter.drawRoundedRect(badgeRect, 8, 8);
            painter.setFont(small);
            painter.setPen(Qt::white);
            painter.drawText(badgeRect, Qt::AlignCenter, *_badge);
        }
    }
}

ShellBottomToolbar::ShellBottomToolbar(std::shared_ptr<MessageUnreadNotifier> unread,
                                       std::shared_ptr<AppUpdateNotifier> update, QWidget *parent)
    : QWidget(parent), _unread(std::move(unread)), _update(std::move(update)) {
    setObjectName(QStringLiteral("shell-bottom-toolbar"));
    setFixedHeight(height);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Either notifier may be null; _updateMineBadge then counts no unread messages or no pending
    // update.
    if (_unread) connect(_unread.get(), &MessageUnreadNotifier::changed, this, &ShellBottomToolbar::_updateMineBadge);
    if (_update) connect(_update.get(), &AppUpdateNotifier::changed, this, &ShellBottomToolbar::_updateMineBadge);
}

void ShellBottomToolbar::setTabs(const QList<ShellToolbarTab> &tabs, int selectedPosition) {
    // Buttons are rebuilt when the number of tabs changes and otherwise reused, with the loop
    // below giving them their new data. Deleting a button also takes it out of the layout.
    if (_buttons.size() != tabs.size()) {
        qDeleteAll(_buttons);
        _buttons.clear();
        for (qsizetype i = 0; i < tabs.size(); ++i) {
            auto *button = new ShellToolbarTabButton(tabs.at(i), this);
            layout()->addWidget(button);
            // The position is captured by value and stays right because buttons are replaced as a
            // whole set, not reordered.
            connect(button, &QAbstractButton::clicked, this, [this, i] { emit tabSelected(int(i)); });
            _buttons << button;
        }
    }
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        _buttons.at(i)->setTab(tabs.at(i));
        // A selectedPosition outside the list, such as -1, leaves no tab selected.
        _buttons.at(i)->setSelected(i == selectedPosition);
    }
    _updateMineBadge();
}

void ShellBottomToolbar::_updateMineBadge() {
    const int unread = _unread ? _unread->totalUnread() : 0;
    const bool updatePending = _update && _update->state().showsDot();
    for (ShellToolbarTabButton *button : _buttons) {
        // Other tabs are cleared explicitly, since a reused button may have been the Mine tab
        // before.
        button->setBadge(button->tab().isMine ? mineBadgeText(unread, updatePending) : std::nullopt);
    }
}

void ShellBottomToolbar::paintEvent(QPaintEvent *) {
    // The glass surface without its blur: the window colour, translucent.
    QPainter painter(this);
    QColor surface = palette().color(QPalette::Window);
    surface.setAlphaF(0.72);
    painter.fillRect(rect(), surface);
}

} // namespace inkvale
