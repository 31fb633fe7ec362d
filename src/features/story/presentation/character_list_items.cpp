/*
 * Draws story characters as chips, list rows and grid cells, and handles their taps, menus and
 * keyboard access. Rows and cells share a tappable base that keeps the profile, calls the tap
 * callback and opens a menu through onMenu or else through a tool button below it. The grid
 * filters its cells' events to detect long presses and to show a more button, and each of its ways
 * to the menu ends in openMenu with the cell's index. That index is shared by the profiles, cells
 * and buttons, which are filled once in the constructor, so their order must not change
 * afterwards.
 */
#include "features/story/presentation/character_list_items.h"

#include "app/app_theme_tokens.h"
#include "app/theme_service.h"
#include "features/story/presentation/story_character_avatar.h"
#include "features/story/presentation/story_character_strings.h"
#include "features/story/presentation/story_character_visuals.h"
#include "shared/presentation/shared_pressable_accessible.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

constexpr int longPressMs = 500;

// Painting code asks for the scheme at each paint, so a repaint takes the current theme. Chips
// keep the colours they were built with.
const AppColorScheme &itemScheme() { return ThemeService::instance()->theme().scheme; }

// One line, cut with an ellipsis at the label's width.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(const QString &text, QWidget *parent) : QLabel(parent), _full(text) {
        setTextFormat(Qt::PlainText);
        setMinimumWidth(1);
        // The ignored width policy and the one-pixel minimum stop a long text from claiming its
        // full width in the layout; without them the label would push its neighbours instead of
        // being cut.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setText(text);
    }
    const QString &fullText() const { return _full; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QLabel::resizeEvent(event);
        // The cut starts from the full text each time, not from what is shown, so a label that
        // grows wider gets its lost letters back.
        setText(fontMetrics().elidedText(_full, Qt::ElideRight, std::max(1, width())));
    }

private:
    QString _full;
};

ElidedLabel *elided(const QString &text, QWidget *parent, bool bold) {
    auto *label = new ElidedLabel(text, parent);
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    return label;
}

// Called last in the paint events so that the ring lies over the background. The rectangle is
// inset by one pixel because the pen is two wide: its stroke then covers pixels 0 to 2 and stays
// inside the widget.
void paintFocus(QWidget *widget, QPainter &painter, qreal radius) {
    if (!widget->hasFocus()) return;
    painter.setPen(QPen(itemScheme().primary, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(widget->rect()).adjusted(1, 1, -1, -1), radius, radius);
}

} // namespace

// ---- chips ----

CharacterMetaChip::CharacterMetaChip(const QString &label, const QColor &foreground, const QColor &background,
                                     QWidget *parent)
    : QWidget(parent), _label(label), _foreground(foreground), _background(background) {
    setObjectName(QStringLiteral("character-meta-chip"));
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Measuring and painting both take the font from here; if they differed, the text would no longer
// fit the pill.
QFont CharacterMetaChip::_font() const {
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(12);
    return font;
}

QSize CharacterMetaChip::sizeHint() const {
    const QFontMetrics metrics(_font());
    // Leaves 10 pixels at either side and 4 above and below. A label 30 wide in a font 15 high
    // gives a chip of 50 by 23, and the fixed size policy makes that its exact size.
    return {metrics.horizontalAdvance(_label) + 20, metrics.height() + 8};
}

void CharacterMetaChip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    // A radius of half the height turns both ends into half circles.
    pill.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.fillPath(pill, _background);
    painter.setFont(_font());
    painter.setPen(_foreground);
    painter.drawText(rect(), Qt::AlignCenter, _label);
}

CharacterTagChips::CharacterTagChips(const QStringList &tags, int maxShown, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("character-tag-chips"));
    auto *wrap = new SharedWrapLayout(6, 6, this);
    wrap->setContentsMargins(0, 0, 0, 0);
    if (tags.isEmpty()) {
        setFixedSize(0, 0);
        return;
    }
    const AppColorScheme &scheme = itemScheme();
    // A negative limit counts as zero. Five tags with a limit of 3 give three chips and a "+2";
    // with a limit of 0 there is only "+5".
    const int shown = std::min<int>(int(tags.size()), std::max(0, maxShown));
    for (int i = 0; i < shown; ++i) {
        wrap->addWidget(new CharacterMetaChip(tags[i], scheme.onSecondaryContainer, scheme.secondaryContainer, this));
    }
    if (tags.size() > shown) {
        wrap->addWidget(new CharacterMetaChip(QStringLiteral("+%1").arg(tags.size() - shown), scheme.onSurfaceVariant,
                                              scheme.surfaceContainerHighest, this));
    }
}

// The result includes the "+n" chip when there is one, so its size can be one more than the number
// of tags shown.
QList<CharacterMetaChip *> CharacterTagChips::chips() const {
    return findChildren<CharacterMetaChip *>(Qt::FindDirectChildrenOnly);
}

// ---- tappable base ----

CharacterTappableItem::CharacterTappableItem(const StoryCharacterProfile &profile, QWidget *parent)
    : QWidget(parent), _profile(profile) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    const QString name = TextRules::trim(profile.characterName);
    // A blank name would leave assistive tools with nothing to announce, so the fallback's leading
    // text stands in for it.
    setAccessibleName(name.isEmpty() ? StoryCharacterVisuals::buildFallback(name).leading : name);
}

void CharacterTappableItem::setOnTap(CharacterCallback onTap) {
    _onTap = std::move(onTap);
    setCursor(_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The exposed action goes through tap(), the same route as the mouse and the keys, so it reads
    // the callback stored at that moment.
    sharedExposeAsButton(this, _onTap ? std::function<void()>([this] { tap(); }) : std::function<void()>());
}

void CharacterTappableItem::tap() {
    if (_onTap) _onTap(_profile);
}

void CharacterTappableItem::mouseReleaseEvent(QMouseEvent *event) {
    // A release outside the item is no tap, so a press can be called off by dragging away before
    // letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CharacterTappableItem::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        tap();
        return;
    }
    // Not every platform turns the menu key into a context-menu event.
    const bool menuKey = (event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier) ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey) {
        // The time is noted before the menu opens, because opening can block until the menu closes
        // and the matching context-menu event has to find the mark.
        _menuKeyAt.start();
        // Returns without touching a member, since the menu's choice may have deleted this item.
        // When nothing opened, the key goes on to the base class.
        if (openMenu()) return;
    }
    QWidget::keyPressEvent(event);
}

void CharacterTappableItem::contextMenuEvent(QContextMenuEvent *event) {
    // Where the platform also sends a context-menu event for the menu key, that event must not
    // open a second menu. One that comes 20 ms after the key is swallowed; one after 700 ms opens
    // the menu as usual.
    const bool sameKey = event->reason() == QContextMenuEvent::Keyboard && _menuKeyAt.isValid() && _menuKeyAt.elapsed() < 500;
    // Cleared in either case, so one key press can swallow at most one event.
    _menuKeyAt.invalidate();
    if (sameKey || openMenu()) {
        event->accept();
        return;
    }
    QWidget::contextMenuEvent(event);
}

// Tells whether a menu was opened, so that callers can pass the event on otherwise. A set onMenu
// wins over the buttons.
bool CharacterTappableItem::openMenu() {
    if (onMenu) {
        // A copy: the menu's choice may rebuild the page and delete this item.
        const std::function<void()> open = onMenu;
        open();
        return true;
    }
    // The search covers all descendants, so a menu button nested inside a trailing widget is found
    // too. The first enabled one with a menu is used.
    for (QToolButton *button : findChildren<QToolButton *>()) {
        if (button->menu() && button->isEnabled()) {
            button->showMenu();
            return true;
        }
    }
    return false;
}

void CharacterTappableItem::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    // The focus ring is painted only while the item has the focus, so gaining or losing it needs a
    // repaint.
    update();
}

void CharacterTappableItem::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    update();
}

// ---- rows ----

CharacterListTile::CharacterListTile(const StoryCharacterProfile &profile, const QString &subtitle, QWidget *trailing,
                                     bool selected, CharacterCallback onTap, QWidget *parent)
    : CharacterTappableItem(profile, parent), _selected(selected) {
    setObjectName(QStringLiteral("character-list-tile"));
    setOnTap(std::move(onTap));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(new StoryCharacterAvatar(profile, 40, {}, 14, this), 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(elided(profile.characterName, this, true));
    auto *sub = elided(subtitle, this, false);
    sub->setObjectName(QStringLiteral("character-list-tile-subtitle"));
    column->addWidget(sub);
    // The text column takes all spare width. Its labels ask for none themselves, so without the
    // stretch they could be squeezed to almost nothing.
    row->addLayout(column, 1);
    if (trailing) {
        // The row becomes the parent and so the owner of the trailing widget, and openMenu can
        // then find a menu button in it.
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

void CharacterListTile::setSelected(bool selected) {
    if (_selected == selected) return;
    _selected = selected;
    update();
}

void CharacterListTile::paintEvent(QPaintEvent *) {
    const AppColorScheme &scheme = itemScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the one-pixel border on whole pixels: in a row 100 wide the
    // edges lie at 0.5 and 99.5, and the stroke fills the first and the last pixel column.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 16, 16);
    if (_selected) {
        const QColor tier = StoryCharacterVisuals::tierColor(scheme, _profile.roleTier);
        painter.fillPath(path, AppColors::atAlpha(tier, 0.12));
        painter.setPen(QPen(tier, 1));
    } else {
        painter.fillPath(path, scheme.surfaceContainerLow);
        painter.setPen(QPen(scheme.outlineVariant, 1));
    }
    painter.drawPath(path);
    paintFocus(this, painter, 16);
}

CharacterDetailedListItem::CharacterDetailedListItem(const StoryCharacterProfile &profile, QWidget *trailing,
                                                     CharacterCallback onTap, bool divider, int avatarSide,
                                                     QWidget *parent)
    : CharacterTappableItem(profile, parent), _divider(divider) {
    setObjectName(QStringLiteral("character-detailed-item"));
    setOnTap(std::move(onTap));
    const AppColorScheme &scheme = itemScheme();
    const StoryCharacterStrings strings = StoryCharacterStrings::of(this);
    auto *row = new QHBoxLayout(this);
    // The extra pixel at the bottom is for the divider, which paintEvent draws in the widget's
    // last pixel row.
    row->setContentsMargins(4, 10, 4, divider ? 11 : 10);
    row->setSpacing(12);
    row->addWidget(new StoryCharacterAvatar(profile, avatarSide, {}, 16, this), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(elided(profile.characterName, this, true));
    auto *chips = new QWidget(this);
    chips->setObjectName(QStringLiteral("character-detailed-chips"));
    // The attribute also covers the chips inside, so a click on a chip reaches the item and counts
    // as a tap.
    chips->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *wrap = new SharedWrapLayout(6, 6, chips);
    wrap->setContentsMargins(0, 0, 0, 0);
    const QColor tier = StoryCharacterVisuals::tierColor(scheme, profile.roleTier);
    wrap->addWidget(new CharacterMetaChip(strings.tierLabel(profile.roleTier), tier, AppColors::atAlpha(tier, 0.12), chips));
    for (const QString &label : StoryCharacterVisuals::compactLabels(profile)) {
        wrap->addWidget(new CharacterMetaChip(label, scheme.onSurfaceVariant, scheme.surfaceContainerHighest, chips));
    }
    if (const std::optional<QString> stage = StoryCharacterVisuals::powerStageName(profile)) {
        wrap->addWidget(new CharacterMetaChip(strings.powerStageLabel(*stage), scheme.primary,
                                              AppColors::atAlpha(scheme.primary, 0.12), chips));
    }
    column->addWidget(chips);
    const QString summary = TextRules::trim(profile.summary);
    // A summary of spaces alone gets no label, and showsSummary answers by looking for that label.
    if (!summary.isEmpty()) {
        auto *text = new QLabel(summary, this);
        text->setObjectName(QStringLiteral("character-detailed-summary"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        // At most three lines.
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 3);
        column->addWidget(text);
    }
    row->addLayout(column, 1);
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignTop);
    }
}

QList<CharacterMetaChip *> CharacterDetailedListItem::chips() const {
    // The chips are children of the holder, not of the item, so a direct-children search has to
    // start there.
    auto *holder = findChild<QWidget *>(QStringLiteral("character-detailed-chips"));
    return holder ? holder->findChildren<CharacterMetaChip *>(Qt::FindDirectChildrenOnly) : QList<CharacterMetaChip *>();
}

bool CharacterDetailedListItem::showsSummary() const {
    return findChild<QLabel *>(QStringLiteral("character-detailed-summary")) != nullptr;
}

void CharacterDetailedListItem::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_divider) painter.fillRect(QRect(0, height() - 1, width(), 1), itemScheme().outlineVariant);
    paintFocus(this, painter, 8);
}

// ---- grid cells ----

CharacterMiniGridItem::CharacterMiniGridItem(const StoryCharacterProfile &profile, const QString &badgeText,
                                             CharacterCallback onTap, int avatarSide, std::optional<QFont> nameFont,
                                             QWidget *parent)
    : CharacterTappableItem(profile, parent) {
    setObjectName(QStringLiteral("character-mini-grid-item"));
    setOnTap(std::move(onTap));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 6, 4, 6);
    column->setSpacing(6);
    _avatar = new StoryCharacterAvatar(profile, avatarSide, badgeText, 14, this);
    column->addWidget(_avatar, 0, Qt::AlignHCenter);
    auto *name = elided(profile.characterName, this, false);
    name->setAlignment(Qt::AlignHCenter);
    // A given font replaces the label's font completely, size included; the 12-pixel size applies
    // only without one.
    if (nameFont) {
        name->setFont(*nameFont);
    } else {
        QFont small = name->font();
        small.setPixelSize(12);
        name->setFont(small);
    }
    column->addWidget(name);
    // With a badge, the avatar's accessible name replaces the plain name that the base constructor
    // set, so this has to run after the avatar is built.
    if (_avatar->hasBadge()) setAccessibleName(_avatar->accessibleName());
}

void CharacterMiniGridItem::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter.fillPath(card, itemScheme().surfaceContainerLow);
    paintFocus(this, painter, 14);
}

CharacterCompactGridItem::CharacterCompactGridItem(const StoryCharacterProfile &profile, CharacterCallback onTap,
                                                   QWidget *parent)
    : CharacterTappableItem(profile, parent) {
    setObjectName(QStringLiteral("character-compact-grid-item"));
    setOnTap(std::move(onTap));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 10, 6);
    row->setSpacing(8);
    row->addWidget(new StoryCharacterAvatar(profile, 32, {}, 12, this));
    row->addWidget(elided(profile.characterName, this, true), 1);
}

void CharacterCompactGridItem::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    StoryCharacterGraphTokens::compactDecoration(itemScheme(), _profile.roleTier)
        .paint(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    paintFocus(this, painter, 14);
}

// ---- grid ----

CharacterGridList::CharacterGridList(QList<StoryCharacterProfile> profiles, CharacterCallback onTap,
                                     CharacterCallback onEdit, CharacterCallback onDelete, int avatarSide,
                                     int tileWidth, int spacing, QWidget *parent)
    : QWidget(parent), _profiles(std::move(profiles)), _onEdit(std::move(onEdit)), _onDelete(std::move(onDelete)),
      _avatarSide(avatarSide), _tileWidth(tileWidth), _spacing(spacing) {
    setObjectName(QStringLiteral("character-grid-list"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes layouts ask heightForWidth. The number of rows depends on the width, so a single
    // preferred height would be wrong at most widths.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    _pressTimer.setSingleShot(true);
    _pressTimer.setInterval(longPressMs);
    connect(&_pressTimer, &QTimer::timeout, this, [this] {
        // The pressed tile is taken and cleared, and the long press marked, before the menu opens:
        // openMenu can block while the menu is up, and its callbacks may delete the grid. No
        // member is touched after it.
        const int index = _pressedTile;
        _pressedTile = -1;
        if (index < 0) return;
        _longPressed = true;
        openMenu(index);
    });
    const bool hasMenu = _onEdit || _onDelete;
    const QString moreName = appText(QStringLiteral("libraryMoreActions"));
    for (const StoryCharacterProfile &profile : _profiles) {
        auto *tile = new CharacterMiniGridItem(profile, {}, onTap, avatarSide, std::nullopt, this);
        tile->setObjectName(QStringLiteral("character-grid-tile"));
        tile->installEventFilter(this);
        const int index = int(_tiles.size());
        _tiles.append(tile);
        // Without a menu no button is made and the button list stays empty; lookups by index then
        // give null, which the callers check.
        if (!hasMenu) continue;
        tile->onMenu = [this, index] { openMenu(index); };
        // The keyboard's way to the menu a long press or a right click opens: a button that
        // shows on the tile while it has the keyboard (or the pointer), next in the Tab order.
        auto *more = new QToolButton(tile);
        more->setObjectName(QStringLiteral("character-grid-tile-more"));
        more->setAutoRaise(true);
        more->setFocusPolicy(Qt::StrongFocus);
        more->setToolTip(moreName);
        more->setAccessibleName(moreName);
        more->setIcon(sharedLineIcon(QStringLiteral("moreHoriz"), SharedSchemeColors::current().onSurfaceVariant, 16));
        more->setFixedSize(24, 24);
        more->hide();
        more->installEventFilter(this);
        connect(more, &QToolButton::clicked, this, [this, index] { openMenu(index); });
        _more.append(more);
    }
    if (_profiles.isEmpty()) setFixedSize(0, 0);
}

// Rounds to the nearest column count, so tiles may end up narrower than asked. A width of 400 with
// tiles of 80 and spacing 8 gives 408 / 88, about 4.6, hence 5 columns.
int CharacterGridList::columnsFor(double width, double tileWidth, double spacing) {
    const double raw = std::round((width + spacing) / (tileWidth + spacing));
    // A tile width and spacing that add up to zero make the quotient infinite or not a number, and
    // neither may be cast to int.
    if (!std::isfinite(raw)) return 2;
    return static_cast<int>(std::clamp(raw, 2.0, 8.0));
}

int CharacterGridList::heightForWidth(int width) const {
    if (_profiles.isEmpty()) return 0;
    const int columns = columnsFor(width, _tileWidth, _spacing);
    // Division rounded up: 9 profiles in 4 columns give 12 / 4, so 3 rows. With an avatar of 48
    // and spacing 8 the height is 3 * 92 + 2 * 8 = 292. The tile height must match the one in
    // _layoutTiles.
    const int rows = (int(_profiles.size()) + columns - 1) / columns;
    return rows * (_avatarSide + 44) + (rows - 1) * _spacing;
}

QSize CharacterGridList::sizeHint() const {
    if (_profiles.isEmpty()) return {0, 0};
    // The width at which columnsFor gives exactly four columns of the wanted tile width.
    const int width = 4 * _tileWidth + 3 * _spacing;
    return {width, heightForWidth(width)};
}

QSize CharacterGridList::minimumSizeHint() const {
    if (_profiles.isEmpty()) return {0, 0};
    // Room for two columns of 40 pixels, two being the fewest that columnsFor returns.
    return {2 * 40 + _spacing, 0};
}

void CharacterGridList::resizeEvent(QResizeEvent *) { _layoutTiles(); }

void CharacterGridList::_layoutTiles() {
    if (_tiles.isEmpty()) return;
    const int columns = columnsFor(width(), _tileWidth, _spacing);
    // The columns share the whole width, so the real tile width is a fraction: 5 columns in 400
    // with spacing 8 are 73.6 each.
    const double tileWidth = (width() - (columns - 1) * double(_spacing)) / columns;
    const int tileHeight = _avatarSide + 44;
    for (int i = 0; i < _tiles.size(); ++i) {
        const int row = i / columns;
        const int column = i % columns;
        // Both edges are rounded from their exact positions, so rounding errors do not add up. At
        // 73.6 and spacing 8 the second tile runs from 82 to 155, and the last one still ends at
        // 400.
        const int left = int(std::round(column * (tileWidth + _spacing)));
        const int right = int(std::round(column * (tileWidth + _spacing) + tileWidth));
        _tiles[i]->setGeometry(left, row * (tileHeight + _spacing), right - left, tileHeight);
        if (QToolButton *more = _more.value(i)) more->move(right - left - more->width() - 2, 2);
    }
}

// Shows the button while the tile or the button has the focus, the pointer is over the tile, or
// its menu is open. Counting the button's own focus keeps it from vanishing when Tab moves onto
// it.
void CharacterGridList::_syncMore(int tileIndex) {
    QToolButton *more = _more.value(tileIndex);
    if (!more) return;
    CharacterMiniGridItem *tile = _tiles.at(tileIndex);
    QWidget *focus = QApplication::focusWidget();
    const bool shown = focus == tile || focus == more || tile->underMouse() || _menuTile == tileIndex;
    if (more->isVisible() != shown) more->setVisible(shown);
}

// Has to follow the conditions and the order in which openMenu adds its actions.
QStringList CharacterGridList::menuEntries() const {
    const StoryCharacterStrings strings = StoryCharacterStrings::of(this);
    QStringList entries;
    if (_onEdit) entries << strings.editCharacter();
    if (_onDelete) entries << strings.deleteCharacter();
    return entries;
}

// One hook shared by all grids, returned by reference so that it can be set. While it is set,
// openMenu hands it the filled menu instead of showing it, and whichever action the hook triggers
// counts as the choice.
std::function<void(QMenu &)> &CharacterGridList::menuShown() {
    static std::function<void(QMenu &)> hook;
    return hook;
}

void CharacterGridList::openMenu(int tileIndex) {
    if ((!_onEdit && !_onDelete) || tileIndex < 0 || tileIndex >= _tiles.size()) return;
    const StoryCharacterStrings strings = StoryCharacterStrings::of(this);
    // A copy, because the callback it is passed to may delete the grid and its profiles with it.
    const StoryCharacterProfile profile = _profiles[tileIndex];
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("character-grid-menu"));
    // An action without a callback stays null. A dismissed menu also leaves the choice null, so
    // the comparisons below test the choice first; otherwise null would match null and an empty
    // callback would be called.
    QAction *edit = nullptr;
    QAction *remove = nullptr;
    if (_onEdit) edit = menu.addAction(strings.editCharacter());
    if (_onDelete) remove = menu.addAction(strings.deleteCharacter());
    QWidget *tile = _tiles[tileIndex];
    QToolButton *more = _more.value(tileIndex);
    QAction *chosen = nullptr;
    if (menuShown()) {
        QObject::connect(&menu, &QMenu::triggered, &menu, [&chosen](QAction *action) { chosen = action; });
        menuShown()(menu);
    } else {
        // Opens over the tile, or under its button when that opened it.
        const bool fromButton = more && more->isVisible() && more->hasFocus();
        // The button stays while its menu is open, so the keyboard can come back to it.
        const QPointer<CharacterGridList> self(this);
        _menuTile = tileIndex;
        chosen = menu.exec(fromButton ? more->mapToGlobal(QPoint(0, more->height())) : tile->mapToGlobal(QPoint(0, 0)));
        if (!self) return;
        // Reset before the sync, which would otherwise still count the menu as open and keep the
        // button shown.
        _menuTile = -1;
        _syncMore(tileIndex);
    }
    // Callbacks may rebuild the page and delete this grid: copies are called.
    if (chosen && chosen == edit) {
        const CharacterCallback callback = _onEdit;
        callback(profile);
    } else if (chosen && chosen == remove) {
        const CharacterCallback callback = _onDelete;
        callback(profile);
    }
}

bool CharacterGridList::eventFilter(QObject *watched, QEvent *event) {
    // Found by address: a watched tile is no button, so it is never cast to one.
    const auto indexOfWatched = [watched](const auto &widgets) {
        for (qsizetype i = 0; i < widgets.size(); ++i) {
            if (widgets[i] == watched) return int(i);
        }
        return -1;
    };
    const int moreIndex = indexOfWatched(_more);
    if (moreIndex >= 0) {
        // Only losing the focus matters here: the button is already visible when it receives it.
        if (event->type() == QEvent::FocusOut) _syncMore(moreIndex);
        return QWidget::eventFilter(watched, event);
    }
    const int index = indexOfWatched(_tiles);
    if (index < 0) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // The focus has moved already: the button is there before the next Tab.
        _syncMore(index);
        break;
    case QEvent::Enter:
    case QEvent::Leave:
        // Checked once the event has been delivered, so that underMouse gives the new state. The
        // grid as context drops the call if it is deleted first.
        QTimer::singleShot(0, this, [this, index] { _syncMore(index); });
        break;
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            _pressedTile = index;
            _longPressed = false;
            _pressAt = mouse->globalPosition().toPoint();
            // The press still goes on to the tile; the filter only starts the clock beside it.
            _pressTimer.start();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Moving too far ends the wait for a long press, though a release inside the tile still
        // taps. With a drag distance of 10, a move of 6 across and 5 down sums to 11 and cancels;
        // 5 and 5 does not.
        if (_pressedTile >= 0 &&
            (mouse->globalPosition().toPoint() - _pressAt).manhattanLength() > QApplication::startDragDistance()) {
            _pressTimer.stop();
            _pressedTile = -1;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        // A release before the timeout stops the timer, so a short press cannot open the menu
        // later.
        _pressTimer.stop();
        _pressedTile = -1;
        if (_longPressed) {
            // The press became a long press: its release is not a tap.
            _longPressed = false;
            // Consuming the event keeps it from the tile, whose release handler would call the tap
            // callback.
            return true;
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace inkvale
