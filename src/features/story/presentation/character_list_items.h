#pragma once

#include "features/story/domain/story_character_profile.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QToolButton;

namespace inkvale {

class StoryCharacterAvatar;

using CharacterCallback = std::function<void(const StoryCharacterProfile &)>;

// A fully rounded pill with a bold label.
class CharacterMetaChip : public QWidget {
    Q_OBJECT
public:
    CharacterMetaChip(const QString &label, const QColor &foreground, const QColor &background, QWidget *parent = nullptr);
    const QString &label() const { return _label; }
    const QColor &foreground() const { return _foreground; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont _font() const;
    QString _label;
    QColor _foreground;
    QColor _background;
};

// The first `maxShown` tags as chips and, beyond them, "+<rest>"; nothing without tags.
class CharacterTagChips : public QWidget {
    Q_OBJECT
public:
    explicit CharacterTagChips(const QStringList &tags, int maxShown = 12, QWidget *parent = nullptr);
    QList<CharacterMetaChip *> chips() const;
};

// Base of the tappable items: a click, Enter or Space taps; focus is shown. A right click, the
// menu key or Shift+F10 opens the item's menu: the one `onMenu` opens, else that of a trailing
// button with a menu.
class CharacterTappableItem : public QWidget {
    Q_OBJECT
public:
    explicit CharacterTappableItem(const StoryCharacterProfile &profile, QWidget *parent = nullptr);
    const StoryCharacterProfile &profile() const { return _profile; }
    void setOnTap(CharacterCallback onTap);
    void tap();
    // Opens the item's menu; true when it has one.
    bool openMenu();

    std::function<void()> onMenu;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    StoryCharacterProfile _profile;
    CharacterCallback _onTap;

private:
    // When the menu key last opened the menu: a platform that also turns the key into a
    // context-menu event must not open it twice.
    QElapsedTimer _menuKeyAt;
};

// A selectable row: avatar 40, name over subtitle, a trailing view.
class CharacterListTile : public CharacterTappableItem {
    Q_OBJECT
public:
    CharacterListTile(const StoryCharacterProfile &profile, const QString &subtitle, QWidget *trailing, bool selected,
                      CharacterCallback onTap, QWidget *parent = nullptr);
    bool isSelected() const { return _selected; }
    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _selected;
};

// A row with the avatar, name, tier, tag and stage chips, the summary and a trailing view.
class CharacterDetailedListItem : public CharacterTappableItem {
    Q_OBJECT
public:
    CharacterDetailedListItem(const StoryCharacterProfile &profile, QWidget *trailing, CharacterCallback onTap,
                              bool divider, int avatarSide, QWidget *parent = nullptr);
    // The chips in their order.
    QList<CharacterMetaChip *> chips() const;
    bool showsSummary() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _divider;
};

// A grid cell: the avatar (with an optional badge) over the name.
class CharacterMiniGridItem : public CharacterTappableItem {
    Q_OBJECT
public:
    CharacterMiniGridItem(const StoryCharacterProfile &profile, const QString &badgeText, CharacterCallback onTap,
                          int avatarSide, std::optional<QFont> nameFont = std::nullopt, QWidget *parent = nullptr);
    StoryCharacterAvatar *avatar() const { return _avatar; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StoryCharacterAvatar *_avatar;
};

// A compact card in the tier's decoration: avatar 32 and the name.
class CharacterCompactGridItem : public CharacterTappableItem {
    Q_OBJECT
public:
    CharacterCompactGridItem(const StoryCharacterProfile &profile, CharacterCallback onTap, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The character library's grid: as many columns as fit (2 to 8), rows of avatar side + 44,
// as tall as its rows so it sits inside a scrolling page. A long press, a right click or the
// menu key on a tile opens its menu when an edit or delete callback was given.
class CharacterGridList : public QWidget {
    Q_OBJECT
public:
    CharacterGridList(QList<StoryCharacterProfile> profiles, CharacterCallback onTap,
                      CharacterCallback onEdit = {}, CharacterCallback onDelete = {}, int avatarSide = 56,
                      int tileWidth = 84, int spacing = 8, QWidget *parent = nullptr);

    // round((width + spacing) / (tileWidth + spacing)) clamped to 2..8.
    static int columnsFor(double width, double tileWidth, double spacing);
    int columns() const { return columnsFor(width(), _tileWidth, _spacing); }
    QList<CharacterMiniGridItem *> tiles() const { return _tiles; }
    // The "more" button of a tile, shown while the tile has the keyboard or the pointer; none
    // without edit and delete callbacks.
    QToolButton *moreButton(int tileIndex) const { return _more.value(tileIndex); }
    // The menu entries a tile would offer, in order.
    QStringList menuEntries() const;
    // Opens the tile's menu over it; nothing without edit and delete callbacks. Tests answer
    // the menu through `menuShown`.
    void openMenu(int tileIndex);
    // Called with the open menu before it runs; tests trigger an entry or close it.
    static std::function<void(QMenu &)> &menuShown();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _layoutTiles();
    void _syncMore(int tileIndex);

    QList<StoryCharacterProfile> _profiles;
    CharacterCallback _onEdit;
    CharacterCallback _onDelete;
    int _avatarSide;
    int _tileWidth;
    int _spacing;
    QList<CharacterMiniGridItem *> _tiles;
    QList<QToolButton *> _more;
    QTimer _pressTimer;
    int _pressedTile = -1;
    int _menuTile = -1;
    bool _longPressed = false;
    QPoint _pressAt;
};

} // namespace inkvale
