/*
 * Implements the two custom widgets of the new-work form, one that reports input and one that
 * swallows it. The tile holds no option list: its owner sets the texts and reacts to clicked(),
 * which a mouse release, a key or the accessibility action can raise. The overlay leaves its size,
 * showing and hiding to its owner, who passes the message and counts through setProgress(). Each
 * call to that, like each resize, places the card again.
 */
#include "features/library/presentation/library_new_work_widgets.h"

#include "app/app_theme_tokens.h"
#include "app/theme_service.h"
#include "features/library/presentation/library_theme.h"
#include "shared/presentation/shared_pressable_accessible.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

LibraryNewWorkChoiceTile::LibraryNewWorkChoiceTile(const QString &objectName, QWidget *parent)
    : QFrame(parent), _label(new QLabel(this)), _value(new QLabel(this)) {
    setObjectName(objectName);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(52);
    _label->setTextFormat(Qt::PlainText);
    // Plain text keeps a label or value that contains markup characters literal: "<b>" is shown as
    // typed.
    _value->setTextFormat(Qt::PlainText);
    _label->setProperty("appText", QStringLiteral("bodyMedium"));
    _value->setProperty("appText", QStringLiteral("bodyMedium"));
    auto *expand = new QLabel(QStringLiteral("⌄"), this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 14, 8);
    row->addWidget(_label, 1);
    row->addWidget(_value, 0);
    row->addSpacing(6);
    row->addWidget(expand, 0);
    libraryFollowTheme(this, [this] {
        const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
        _value->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(scheme.onSurfaceVariant)));
        // The border colour is read from the scheme in paintEvent(), so a theme change needs a
        // repaint as well as the new label style.
        update();
    });
    setValueText(QString());
    // It opens its choice list as a drop-down button does.
    SharedAccessibleLook look;
    look.role = QAccessible::ButtonDropDown;
    sharedExposeAs(this, [this] {
        if (isEnabled()) emit clicked();
    }, look);
}

void LibraryNewWorkChoiceTile::setLabel(const QString &label) {
    _labelText = label;
    _label->setText(label);
    setAccessibleName(label);
}

// The accessible description is taken from the label, so a screen reader gets the dash for an
// empty value too, and valueText() then returns the dash, not an empty string.
void LibraryNewWorkChoiceTile::setValueText(const QString &text) {
    _value->setText(text.isEmpty() ? QStringLiteral("—") : text);
    setAccessibleDescription(_value->text());
}

QString LibraryNewWorkChoiceTile::valueText() const { return _value->text(); }

void LibraryNewWorkChoiceTile::paintEvent(QPaintEvent *) {
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(hasFocus() ? scheme.primary : scheme.outlineVariant, hasFocus() ? 2 : 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts a 1-pixel line on whole pixels inside the widget instead of across
    // its edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

void LibraryNewWorkChoiceTile::mouseReleaseEvent(QMouseEvent *event) {
    // Releasing outside the tile cancels the click, as with an ordinary button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled()) emit clicked();
}

void LibraryNewWorkChoiceTile::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

// _card must be declared before _message and _bar, since members are initialised in declaration
// order and both take it as their parent.
LibraryImportProgressOverlay::LibraryImportProgressOverlay(QWidget *parent)
    : QWidget(parent), _card(new QFrame(this)), _message(new QLabel(_card)), _bar(new QProgressBar(_card)) {
    setObjectName(QStringLiteral("new-work-import-overlay"));
    setFocusPolicy(Qt::StrongFocus);
    _card->setProperty("appCard", true);
    _message->setTextFormat(Qt::PlainText);
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _message->setProperty("appText", QStringLiteral("bodyMedium"));
    _bar->setTextVisible(false);
    _bar->setFixedHeight(6);
    auto *column = new QVBoxLayout(_card);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(14);
    column->addWidget(_message);
    column->addWidget(_bar);
    hide();
}

void LibraryImportProgressOverlay::setProgress(const QString &message, std::optional<int> current,
                                               std::optional<int> total) {
    // A total of 0 counts as unknown, which also keeps the division below from dividing by zero.
    const bool counted = total && *total >= 1 && current;
    _message->setText(counted ? QStringLiteral("%1  %2/%3").arg(message).arg(*current).arg(*total) : message);
    if (counted) {
        _bar->setRange(0, 1000);
        // The bar runs in thousandths: 3 of 12 gives 0.25 and so 250. The clamp keeps a current
        // above the total at 1000.
        _bar->setValue(int(std::clamp(double(*current) / *total, 0.0, 1.0) * 1000));
    } else {
        // Qt's busy indicator.
        _bar->setRange(0, 0);
    }
    _card->adjustSize();
    _placeCard();
}

QString LibraryImportProgressOverlay::text() const { return _message->text(); }

void LibraryImportProgressOverlay::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, int(0.18 * 255 + 0.5)));
}

void LibraryImportProgressOverlay::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _placeCard();
}

void LibraryImportProgressOverlay::_placeCard() {
    // Leaves 24 pixels free at each side of a narrow page: 400 wide gives a card of 352, 800 gives
    // the full 360, and below 48 it shrinks to 0.
    const int width = std::min(maxCardWidth, std::max(0, this->width() - 48));
    _card->setFixedWidth(width);
    const int height = _card->sizeHint().height();
    _card->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

// Accepting the event stops Qt from passing it on to the page underneath. Keys arrive here only
// while the overlay has the focus.
void LibraryImportProgressOverlay::mousePressEvent(QMouseEvent *event) { event->accept(); }
void LibraryImportProgressOverlay::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }
void LibraryImportProgressOverlay::keyPressEvent(QKeyEvent *event) { event->accept(); }
void LibraryImportProgressOverlay::wheelEvent(QWheelEvent *event) { event->accept(); }

} // namespace inkvale
