/*
 * Provides the building blocks of a feature page: a body that centres its child, a titled section
 * card and a tile that can act as a button. Colours derive from the widget's palette; the card
 * reads them again when the palette changes, and the tile does so for its frame at each paint.
 * Whether the tile has a callback is settled at construction and decides its focus, cursor, hover
 * shade and accessible role. Clicks, keys and the accessible press all run that one callback.
 */
#include "shared/presentation/shared_feature_page.h"

#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_panels.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace inkvale {

SharedFeaturePageBody::SharedFeaturePageBody(QWidget *child, int maxWidth, QWidget *parent) : QWidget(parent) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A null child leaves an empty body.
    if (!child) return;
    child->setMaximumWidth(maxWidth);
    layout->addStretch();
    // Only the child has a stretch factor, so it grows first, up to maxWidth, and the two spacers
    // share the rest. At a width of 1000 and a maximum of 720 each side gets 140.
    layout->addWidget(child, 1);
    layout->addStretch();
}

SharedPanelColors SharedFeatureSectionCard::panelColorsOf(const QWidget *widget) {
    const SharedSchemeColors scheme = SharedSchemeColors::of(widget);
    // The values are matched by position, so their order here must follow that of
    // SharedPanelColors.
    return {scheme.surface, scheme.onSurface, scheme.onSurfaceVariant, scheme.primary, scheme.outlineVariant};
}

SharedFeatureSectionCard::SharedFeatureSectionCard(QString title, QWidget *trailing, const QList<QWidget *> &children,
                                                   QWidget *parent)
    : QWidget(parent) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The layout makes each child a child of content, in list order from the top.
    for (QWidget *child : children) column->addWidget(child);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _panel = new SharedPanelSectionCard(panelColorsOf(this), title, content, trailing, true);
    layout->addWidget(_panel);
}

void SharedFeatureSectionCard::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // A change event can arrive before the constructor has made the panel, hence the null test.
    if (_panel && event->type() == QEvent::PaletteChange) _panel->setColors(panelColorsOf(this));
}

namespace {

// A tappable tile is a button with a press action; an inert one is only its text.
class SharedFeatureActionTileAccessible : public QAccessibleWidget {
public:
    // The role is fixed when the interface is made, so the tile's callback must already be in
    // place by then.
    explicit SharedFeatureActionTileAccessible(SharedFeatureActionTile *tile)
        : QAccessibleWidget(tile, tile->isTappable() ? QAccessible::Button : QAccessible::StaticText) {}

    QStringList actionNames() const override {
        auto *tile = static_cast<SharedFeatureActionTile *>(widget());
        QStringList names = QAccessibleWidget::actionNames();
        // Put ahead of the inherited actions, so press is the first one offered.
        if (tile->isTappable()) names.prepend(pressAction());
        return names;
    }
    void doAction(const QString &actionName) override {
        auto *tile = static_cast<SharedFeatureActionTile *>(widget());
        if (actionName == pressAction() && tile->isTappable()) {
            tile->activate();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }
};

// Qt asks with the class names along the object's meta-object chain. The string must match the
// class with its namespace, so renaming either means changing it here; a null answer lets Qt look
// further. The match is also what makes the static_cast valid.
QAccessibleInterface *sharedFeatureActionTileAccessibleFactory(const QString &className, QObject *object) {
    if (className != QLatin1String("inkvale::SharedFeatureActionTile") || !object || !object->isWidgetType()) {
        return nullptr;
    }
    return new SharedFeatureActionTileAccessible(static_cast<SharedFeatureActionTile *>(object));
}

} // namespace

SharedFeatureActionTile::SharedFeatureActionTile(QWidget *leading, QString title, QString subtitle, QWidget *trailing,
                                                 std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), _onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("sharedFeatureActionTile"));
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    // Aligned to the top, so leading and trailing stay level with the title when the text wraps.
    if (leading) row->addWidget(leading, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    _title = new QLabel(title, this);
    _title->setTextFormat(Qt::PlainText);
    QFont titleFont = _title->font();
    titleFont.setWeight(QFont::DemiBold);
    _title->setFont(titleFont);
    _title->setWordWrap(true);
    column->addWidget(_title);
    // A blank subtitle makes no label, and subtitleLabel() then returns null.
    if (!TextRules::isBlank(subtitle)) {
        _subtitle = new QLabel(subtitle, this);
        _subtitle->setTextFormat(Qt::PlainText);
        _subtitle->setWordWrap(true);
        QPalette palette = _subtitle->palette();
        palette.setColor(QPalette::WindowText, colors.onSurfaceVariant);
        _subtitle->setPalette(palette);
        column->addWidget(_subtitle);
    }
    row->addLayout(column, 1);
    if (trailing) row->addWidget(trailing, 0, Qt::AlignTop);
    // Before the name: setting it makes the tile's interface, which must come from the factory.
    static const bool factoryInstalled = [] {
        // A static's initialiser runs once, so the factory is installed once however many tiles
        // are made.
        QAccessible::installFactory(sharedFeatureActionTileAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setAccessibleName(title);
    // Without a callback the tile keeps the default cursor and stays out of the Tab order.
    if (_onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
}

void SharedFeatureActionTile::activate() {
    if (_onTap) _onTap();
}

void SharedFeatureActionTile::paintEvent(QPaintEvent *) {
    // Read at each paint, so a changed palette shows without any stored colour to refresh.
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The keyboard's place shows as the primary colour's outline.
    const bool focused = _onTap && hasFocus();
    painter.setPen(QPen(focused ? colors.primary : colors.outlineVariant, focused ? 2 : 1));
    QColor fill = colors.surfaceContainer;
    // darker(104) divides the colour's value by 1.04: 208 becomes 200.
    if (_onTap && _hovered) fill = fill.darker(104);
    painter.setBrush(fill);
    // The half-pixel inset lays the 1-pixel outline exactly on the outermost row of pixels, where
    // it stays sharp.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

void SharedFeatureActionTile::mousePressEvent(QMouseEvent *event) {
    // Taken, so the release comes back here and not to the page under the tile.
    if (_onTap && event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SharedFeatureActionTile::mouseReleaseEvent(QMouseEvent *event) {
    // Letting go outside the tile cancels the click. Other buttons go on to the base class.
    if (_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        activate();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void SharedFeatureActionTile::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    // A held key acts once, since its auto-repeats are passed on instead.
    if (_onTap && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && !event->isAutoRepeat()) {
        _onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The outline depends on focus, so both focus handlers ask for a repaint.
void SharedFeatureActionTile::focusInEvent(QFocusEvent *event) {
    update();
    QWidget::focusInEvent(event);
}

void SharedFeatureActionTile::focusOutEvent(QFocusEvent *event) {
    update();
    QWidget::focusOutEvent(event);
}

void SharedFeatureActionTile::enterEvent(QEnterEvent *event) {
    // Tracked for inert tiles too, but painting heeds it only when there is a callback.
    _hovered = true;
    update();
    QWidget::enterEvent(event);
}

void SharedFeatureActionTile::leaveEvent(QEvent *event) {
    _hovered = false;
    update();
    QWidget::leaveEvent(event);
}

} // namespace inkvale
