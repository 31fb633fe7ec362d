/*
 * Supplies the painted and widget building blocks of the graph views: badges, cards, title lines,
 * menu buttons, empty notes and section headers. Colours come from scheme(), which falls back to
 * the widget palette, and text measuring goes through badgeSize() and wrappedHeight(), which
 * remember earlier results. A card title is not a widget: its card asks it for a height, calls
 * place() to position the menu button and paint() to draw the name, passing the same line
 * rectangle to both. Menu entries run callbacks that were handed over at construction.
 */
#include "features/library/presentation/design_graph_components.h"

#include "app/app_theme.h"
#include "app/theme_service.h"
#include "features/story/graph/story_graph_sheet_support.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace inkvale {

namespace {

// badgeSize() adds one more pixel per side to both paddings, which leaves room for the outline
// that paintBadge() draws inside the box.
constexpr int badgePaddingX = 8;
constexpr int badgePaddingY = 2;

} // namespace

namespace DesignGraphComponents {

QString text(const QString &key, const QHash<QString, QString> &named) { return appText(key, named); }

Json decodeNodePayload(const StoryGraphNode &node) { return StoryGraphSheetSupport::decodePayload(node.payloadJson); }

// Neutral leaves the switch and shares the final return, so a value outside the enumerators also
// reads as neutral. With no default case, compilers can warn when a new enumerator is not handled.
QString alignmentLabel(FactionAlignment alignment) {
    switch (alignment) {
    case FactionAlignment::righteous:
        return text(QStringLiteral("factionInspectorAlignmentRighteous"));
    case FactionAlignment::evil: return text(QStringLiteral("factionInspectorAlignmentEvil"));
    case FactionAlignment::neutral: break;
    }
    return text(QStringLiteral("factionInspectorAlignmentNeutral"));
}

QColor alignmentColor(FactionAlignment alignment) {
    switch (alignment) {
    case FactionAlignment::righteous: return QColor(0x4C, 0xAF, 0x50);
    case FactionAlignment::evil: return QColor(0xEF, 0x53, 0x50);
    case FactionAlignment::neutral: break;
    }
    return QColor(0x90, 0xA4, 0xAE);
}

// Works on a copy, so the fallback colours never reach the theme held by the service.
AppColorScheme scheme() {
    AppColorScheme s = ThemeService::instance()->theme().scheme;
    // Without an installed theme the widget palette stands in.
    if (!s.primary.isValid()) {
        const QPalette palette;
        // Just these seven roles are filled. Others, such as tertiary, stay as the theme left
        // them, so a caller has to test them with isValid(), as accentColor() does.
        s.primary = palette.color(QPalette::Highlight);
        s.secondary = palette.color(QPalette::Link);
        s.surface = palette.color(QPalette::Base);
        s.onSurface = palette.color(QPalette::Text);
        s.onSurfaceVariant = palette.color(QPalette::PlaceholderText);
        s.outlineVariant = palette.color(QPalette::Mid);
        s.surfaceContainerHighest = palette.color(QPalette::AlternateBase);
    }
    return s;
}

DesignGraphMenuButton *menuButton(const QString &ownerName, const QString &editText, std::function<void()> onEdit,
                                  const QString &deleteText, std::function<void()> onDelete, QWidget *parent) {
    return new DesignGraphMenuButton(ownerName, editText, std::move(onEdit), deleteText, std::move(onDelete), parent);
}

} // namespace DesignGraphComponents

QFont DesignGraphComponents::badgeFont() { return sharedTextFont(SharedTextRole::labelMedium, QFont::DemiBold); }

QSize DesignGraphComponents::badgeSize(const QString &text) {
    // Thousands of cards show the same few badge texts.
    static QHash<QString, QSize> cache;
    static QFont cachedFor;
    const QFont font = badgeFont();
    // The cache is keyed by text alone, so sizes measured with another font must be dropped before
    // the lookup, or badges would keep their old size after a font change.
    if (font != cachedFor) {
        cache.clear();
        cachedFor = font;
    }
    const auto found = cache.constFind(text);
    if (found != cache.constEnd()) return *found;
    const QFontMetrics metrics(font);
    // A text 40 wide in a font 16 high gives 40 + 2 * 9 = 58 by 16 + 2 * 3 = 22.
    const QSize size(metrics.horizontalAdvance(text) + 2 * (badgePaddingX + 1), metrics.height() + 2 * (badgePaddingY + 1));
    cache.insert(text, size);
    return size;
}

// Saves and restores the painter, so a card can draw several badges between its own texts without
// losing its pen, brush or font.
void DesignGraphComponents::paintBadge(QPainter &painter, const QRect &box, const QString &text, const QColor &color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the one-pixel pen on whole pixels and keeps the outline inside
    // the box. A box 22 high gives an outline of 21, half of which is 10.5, so the radius is
    // capped at 10.
    const QRectF outline = QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = std::min<qreal>(10, outline.height() / 2);
    painter.setPen(QPen(AppColors::atAlpha(color, 0.22), 1));
    painter.setBrush(AppColors::atAlpha(color, 0.10));
    painter.drawRoundedRect(outline, radius, radius);
    painter.setPen(color);
    painter.setFont(badgeFont());
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

// An invalid colour is replaced by the primary here, once; the badge keeps that colour even if the
// theme changes later.
DesignGraphCountBadge::DesignGraphCountBadge(const QString &text, QColor color, QWidget *parent)
    : QWidget(parent), _text(text), _color(color.isValid() ? color : DesignGraphComponents::scheme().primary) {
    setObjectName(QStringLiteral("design-graph-badge"));
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize DesignGraphCountBadge::sizeHint() const { return DesignGraphComponents::badgeSize(_text); }

void DesignGraphCountBadge::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    DesignGraphComponents::paintBadge(painter, rect(), _text, _color);
}

DesignGraphCard::DesignGraphCard(QWidget *parent) : QWidget(parent) {
    const AppColorScheme s = DesignGraphComponents::scheme();
    _background = s.surface;
    _border = s.outlineVariant;
}

void DesignGraphCard::setColors(const QColor &background, const QColor &border) {
    // Unchanged colours cost no repaint, so callers may set them freely.
    if (background == _background && border == _border) return;
    _background = background;
    _border = border;
    update();
}

// Subclasses that paint their own content call this first, because the fill would cover anything
// drawn before it.
void DesignGraphCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(_border, 1));
    painter.setBrush(_background);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}

DesignGraphMenuButton::DesignGraphMenuButton(const QString &ownerName, QString editText, std::function<void()> onEdit,
                                             QString deleteText, std::function<void()> onDelete, QWidget *parent)
    : QToolButton(parent), _editText(std::move(editText)), _onEdit(std::move(onEdit)), _deleteText(std::move(deleteText)),
      _onDelete(std::move(onDelete)) {
    setText(QStringLiteral("⋯"));
    setAutoRaise(true);
    setAccessibleName(ownerName);
    setToolTip(sharedPlainToolTip(ownerName));
    // popup() returns at once instead of waiting for a choice. The point (0, height()) puts the
    // menu just below the button's lower left corner.
    connect(this, &QToolButton::clicked, this, [this] { actionsMenu()->popup(mapToGlobal(QPoint(0, height()))); });
}

QMenu *DesignGraphMenuButton::actionsMenu() {
    // Later calls return the same menu, which the button owns as its parent.
    if (_menu) return _menu;
    _menu = new QMenu(this);
    QAction *edit = _menu->addAction(_editText);
    // The object names identify the entries whatever language their texts are in.
    edit->setObjectName(QStringLiteral("edit"));
    QAction *remove = _menu->addAction(_deleteText);
    remove->setObjectName(QStringLiteral("delete"));
    // The callback is tested when the entry is chosen: both entries are listed even if one
    // callback is empty, and choosing that one does nothing.
    connect(edit, &QAction::triggered, this, [this] {
        if (_onEdit) _onEdit();
    });
    connect(remove, &QAction::triggered, this, [this] {
        if (_onDelete) _onDelete();
    });
    return _menu;
}

// The card becomes the parent of the button and so owns it; the title keeps a plain pointer.
// Without a menu the pointer stays null and the name gets the whole line.
DesignGraphCardTitle::DesignGraphCardTitle(QWidget *card, const QString &title, bool wraps, std::optional<Menu> menu)
    : _text(title), _wraps(wraps), _font(sharedTextFont(SharedTextRole::titleSmall, QFont::Bold)) {
    if (menu) {
        _menu = DesignGraphComponents::menuButton(title, menu->editText, std::move(menu->onEdit), menu->deleteText,
                                                  std::move(menu->onDelete), card);
    }
}

int DesignGraphCardTitle::_textWidth(int width) const {
    // With a line of 300 and a button 24 wide, the name gets 300 - 24 - 6 = 270. The floor of 1
    // keeps the width positive on very narrow cards.
    return std::max(1, _menu ? width - _menu->sizeHint().width() - menuGap : width);
}

// The caller keeps one advance per text and font, starting at -1, and must reset it if either
// changes. A text 250 wide takes the quick path at width 300 and a full layout at width 200.
int DesignGraphComponents::wrappedHeight(const QString &text, const QFont &font, int width, int &advance) {
    const QFontMetrics metrics(font);
    // A line break makes the one-line width meaningless, so INT_MAX sends such a text to the
    // layout below.
    if (advance < 0) advance = text.contains(QLatin1Char('\n')) ? INT_MAX : metrics.horizontalAdvance(text);
    if (advance <= width) return metrics.height();
    return std::max(metrics.height(),
                    metrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap, text).height());
}

int DesignGraphCardTitle::oneLineHeight() const {
    const int height = QFontMetrics(_font).height();
    // The button may be taller than the text, and the line has to hold both.
    return _menu ? std::max(height, _menu->sizeHint().height()) : height;
}

int DesignGraphCardTitle::heightForWidth(int width) const {
    // A title that does not wrap ignores the width, so any value may be passed, even 0.
    if (!_wraps) return oneLineHeight();
    const int height = DesignGraphComponents::wrappedHeight(_text, _font, _textWidth(width), _advance);
    return _menu ? std::max(height, _menu->sizeHint().height()) : height;
}

void DesignGraphCardTitle::place(const QRect &line) {
    if (!_menu) return;
    const QSize size = _menu->sizeHint();
    // QRect::right() is the last pixel inside, hence the + 1. A line from 14 with width 300 has
    // right() 313, so a button 24 wide starts at 290 and ends flush with the line.
    _menu->setGeometry(line.right() + 1 - size.width(), line.top(), size.width(), size.height());
}

void DesignGraphCardTitle::paint(QPainter &painter, const QRect &line, const QColor &color) const {
    const QFontMetrics metrics(_font);
    // Must be the width that heightForWidth() measured with; a different one could wrap the name
    // into more lines than the card made room for, or run it under the button.
    const QRect box(line.left(), line.top(), _textWidth(line.width()), line.height());
    painter.setFont(_font);
    painter.setPen(color);
    if (_wraps) {
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, _text);
        return;
    }
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(_text, Qt::ElideRight, box.width()));
}

DesignGraphEmptyCard::DesignGraphEmptyCard(const QString &title, const QString &body, QWidget *parent)
    : QWidget(parent), _title(new QLabel(this)), _body(new QLabel(this)) {
    setObjectName(QStringLiteral("design-graph-empty-card"));
    const AppColorScheme s = DesignGraphComponents::scheme();
    for (QLabel *label : {_title, _body}) {
        // Plain text keeps QLabel from reading markup in the strings it is given.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    _title->setText(title);
    _title->setFont(sharedTextFont(SharedTextRole::titleSmall, QFont::Bold));
    _body->setText(body);
    _body->setFont(sharedTextFont(SharedTextRole::bodySmall));
    QPalette muted = _body->palette();
    muted.setColor(QPalette::WindowText, s.onSurfaceVariant);
    _body->setPalette(muted);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(4);
    column->addWidget(_title);
    column->addWidget(_body);
}

void DesignGraphEmptyCard::paintEvent(QPaintEvent *) {
    const AppColorScheme s = DesignGraphComponents::scheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(s.outlineVariant, 1));
    painter.setBrush(AppColors::atAlpha(s.surfaceContainerHighest, 0.18));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

DesignGraphSectionHeader::DesignGraphSectionHeader(const QString &title, const QString &count,
                                                   const QList<QWidget *> &trailing, QWidget *parent)
    : QWidget(parent), _title(new QLabel(this)), _badge(new DesignGraphCountBadge(count, QColor(), this)) {
    setObjectName(QStringLiteral("design-graph-section-header"));
    _title->setTextFormat(Qt::PlainText);
    _title->setText(title);
    _title->setFont(sharedTextFont(SharedTextRole::titleMedium, QFont::Bold));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    // The stretch gives the title the spare width, which pushes the badge and actions to the right
    // edge.
    row->addWidget(_title, 1);
    row->addWidget(_badge);
    for (QWidget *action : trailing) {
        // The header takes over the widgets passed in and deletes them with itself; entries must
        // not be null.
        action->setParent(this);
        row->addWidget(action);
    }
}

} // namespace inkvale
