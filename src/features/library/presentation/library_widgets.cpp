/*
 * Supplies the small building blocks that the library's views share: an outlined card, a text
 * badge, an empty-state box, a titled section, a flat button, a scrolling sheet body and a top
 * bar. The hand-painted ones read the current colours while painting, so a theme change only has
 * to trigger a repaint, while boxes that store their look get it set again. Both go through
 * `libraryFollowTheme`. For a card, `libraryCardParts` sets up layout and repainting, but the
 * card's own paint event must call `libraryPaintOutlinedCard`.
 */
#include "features/library/presentation/library_widgets.h"

#include "app/app_theme_tokens.h"
#include "app/navigation/app_router.h"
#include "features/library/presentation/library_theme.h"
#include "shared/presentation/shared_action_bar.h"
#include "shared/presentation/shared_ink_box.h"
#include "shared/presentation/shared_rounded_box.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

namespace {
// Horizontal and vertical padding of a badge's text.
QMargins libraryBadgePadding(bool compact) { return compact ? QMargins(8, 2, 8, 2) : QMargins(10, 4, 10, 4); }
} // namespace

void libraryPaintOutlinedCard(QWidget *card, qreal radius) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QPainter painter(card);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.outlineVariant, 1));
    painter.setBrush(colors.surface);
    painter.drawRoundedRect(QRectF(card->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// Installs the card's layout, so the card must not have one yet. The returned upper part has no
// layout; the caller gives it one.
SharedInkBox *libraryCardParts(QWidget *card, QWidget *footer, const std::function<void()> &onTap, qreal radius) {
    auto *outer = new QVBoxLayout(card);
    // One pixel on each side keeps the children off the painted outline.
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    auto *upper = new SharedInkBox(card);
    upper->setTappable(bool(onTap));
    if (onTap) QObject::connect(upper, &SharedInkBox::tapped, card, [onTap] { onTap(); });
    // Both colours are transparent so that the surface painted by the card shows through; only the
    // radius follows the card.
    libraryFollowTheme(upper, [upper, radius] { upper->setLook(Qt::transparent, Qt::transparent, radius); });
    outer->addWidget(upper);
    if (footer) {
        // The footer now belongs to the card and is deleted with it.
        footer->setParent(card);
        outer->addWidget(footer);
    }
    libraryFollowTheme(card, [card] { card->update(); });
    return upper;
}

// Mouse events pass through to the widget behind, so a badge on a tappable card does not block the
// tap. The Maximum policy makes the size hint the widest the badge gets; a tight layout may shrink
// it down to the minimum hint.
LibraryWorkBadge::LibraryWorkBadge(const QString &text, bool compact, QWidget *parent)
    : QWidget(parent), _text(text), _compact(compact) {
    setObjectName(QStringLiteral("libraryWorkBadge"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    libraryFollowTheme(this, [this] { update(); });
}

// The width depends on the text, so the layout has to be told as well; a repaint alone would leave
// the old width.
void LibraryWorkBadge::setText(const QString &text) {
    if (text == _text) return;
    _text = text;
    updateGeometry();
    update();
}

QFont LibraryWorkBadge::_font(bool compact) {
    return compact ? sharedTextFont(SharedTextRole::bodySmall, 600, 11) : sharedTextFont(SharedTextRole::bodySmall, 600);
}

int LibraryWorkBadge::heightFor(bool compact) {
    const QMargins padding = libraryBadgePadding(compact);
    return QFontMetrics(_font(compact)).height() + padding.top() + padding.bottom();
}

// The extra pixel leaves the text slightly more room than it measures. A compact text 40 wide
// gives 40 + 8 + 8 + 1 = 57, and painting then has 57 - 16 = 41 for it, so it is not shortened at
// this size.
QSize LibraryWorkBadge::sizeHint() const {
    const QMargins padding = libraryBadgePadding(_compact);
    return {QFontMetrics(_font(_compact)).horizontalAdvance(_text) + padding.left() + padding.right() + 1,
            heightFor(_compact)};
}

// Leaves room for the ellipsis alone, the shortest form the text can be cut to.
QSize LibraryWorkBadge::minimumSizeHint() const {
    const QMargins padding = libraryBadgePadding(_compact);
    return {padding.left() + padding.right() + QFontMetrics(_font(_compact)).horizontalAdvance(QStringLiteral("…")),
            heightFor(_compact)};
}

void LibraryWorkBadge::paintEvent(QPaintEvent *) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.surfaceContainerHighest);
    const QRectF box(rect());
    // A radius of half the height turns the short sides into half circles.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const QFont font = _font(_compact);
    painter.setFont(font);
    painter.setPen(colors.onSurface);
    const QRect inner = rect().marginsRemoved(libraryBadgePadding(_compact));
    painter.drawText(inner, Qt::AlignCenter, QFontMetrics(font).elidedText(_text, Qt::ElideRight, inner.width()));
}

// The text takes its colour from a source function, while the box stores its look, so only the box
// is restyled on a theme change.
LibraryEmptyState::LibraryEmptyState(const QString &text, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("libraryEmptyState"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *box = new SharedRoundedBox(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(20, 20, 20, 20);
    _text = new SharedText(text, sharedTextFont(SharedTextRole::bodyMedium), QColor(), 6, box);
    _text->setObjectName(QStringLiteral("libraryEmptyStateText"));
    _text->setColorSource([] { return SharedSchemeColors::current().onSurfaceVariant; });
    layout->addWidget(_text);
    libraryFollowTheme(this, [box] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        box->setLook(Qt::transparent, colors.outlineVariant, 16);
    });
}

QString LibraryEmptyState::text() const { return _text->text(); }

void LibraryEmptyState::setText(const QString &text) { _text->setText(text); }

// The child may be null, which leaves the title alone; otherwise the layout makes the section its
// parent.
LibrarySection::LibrarySection(const QString &title, QWidget *child, QWidget *parent)
    : QWidget(parent), _child(child) {
    setObjectName(QStringLiteral("librarySection"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    _title = new SharedText(title, sharedTextFont(SharedTextRole::titleMedium), QColor(), 1, this);
    _title->setObjectName(QStringLiteral("librarySectionTitle"));
    _title->setColorSource([] { return SharedSchemeColors::current().onSurface; });
    layout->addWidget(_title);
    if (child) layout->addWidget(child);
}

// QAbstractButton draws nothing itself. The label is stored as the button's text, which the size
// hint and the paint event read back, so a later `setText` is drawn too.
LibraryActionTabButton::LibraryActionTabButton(const QString &label, std::function<void()> onPressed, bool compact,
                                               QWidget *parent)
    : QAbstractButton(parent), _compact(compact) {
    setObjectName(QStringLiteral("libraryActionTabButton"));
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (onPressed) connect(this, &QAbstractButton::clicked, this, [onPressed] { onPressed(); });
    libraryFollowTheme(this, [this] { update(); });
}

// The fixed number is a floor for the height: a font line of 20 gives 36, raised to 38 when
// compact and 40 otherwise, while a line of 30 gives 46 in both.
QSize LibraryActionTabButton::sizeHint() const {
    const QFontMetrics metrics(sharedTextFont(SharedTextRole::labelLarge));
    return {metrics.horizontalAdvance(text()) + 24, std::max(_compact ? 38 : 40, metrics.height() + 16)};
}

// The width may shrink far below the label, which is then cut with an ellipsis; the height never
// gives way.
QSize LibraryActionTabButton::minimumSizeHint() const { return {24, sizeHint().height()}; }

// Painting reads `_hovered`, so entering and leaving each have to ask for a repaint.
void LibraryActionTabButton::enterEvent(QEnterEvent *event) {
    QAbstractButton::enterEvent(event);
    _hovered = true;
    update();
}

void LibraryActionTabButton::leaveEvent(QEvent *event) {
    QAbstractButton::leaveEvent(event);
    _hovered = false;
    update();
}

void LibraryActionTabButton::paintEvent(QPaintEvent *) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pressed wins over the other states with a 12 percent tint; hover and keyboard focus share 6
    // percent.
    if (_hovered || isDown() || hasFocus()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::atAlpha(colors.onSurface, isDown() ? 0.12 : 0.06));
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
    }
    const QFont font = sharedTextFont(SharedTextRole::labelLarge);
    painter.setFont(font);
    painter.setPen(isEnabled() ? colors.onSurfaceVariant : AppColors::atAlpha(colors.onSurface, 0.38));
    const QRect inner = rect().adjusted(8, 0, -8, 0);
    painter.drawText(inner, Qt::AlignCenter, QFontMetrics(font).elidedText(text(), Qt::ElideRight, inner.width()));
}

// `box` has no parent, so the caller must place it in a widget that will own it; `inner` and
// `column` live and die with it.
LibrarySheetScrollBody libraryScrollingSheetBody(const QString &objectName, int spacing) {
    auto *box = new QWidget;
    box->setObjectName(objectName);
    auto *outer = new QVBoxLayout(box);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(20, 0, 20, 24);
    column->setSpacing(spacing);
    // Set only after `inner` has its layout, the order QScrollArea requires for its content to be
    // sized and shown properly.
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    return {box, inner, column};
}

// `row` is output only: whatever it held is overwritten. The bar becomes a child of `page` but
// joins no layout of it, so the caller places it.
QWidget *libraryRouteTopBar(QWidget *page, const QString &backName, QHBoxLayout *&row) {
    auto *bar = new QWidget(page);
    bar->setFixedHeight(56);
    row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    const QPointer<QWidget> guard(page);
    // The guard covers a press that arrives once the page is gone. Without a router, or with
    // nothing to go back to, the press does nothing.
    auto *back = new SharedAppBarBackButton([guard] {
        if (!guard) return;
        if (AppRouter *router = AppRouter::of(guard); router && router->canPop()) router->pop();
    }, std::nullopt, bar);
    back->setObjectName(backName);
    back->setAccessibleName(back->toolTip());
    row->addWidget(back);
    return bar;
}

} // namespace inkvale
