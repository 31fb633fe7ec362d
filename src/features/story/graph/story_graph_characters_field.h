#pragma once

#include "features/story/domain/story_character_profile.h"

#include <QFrame>
#include <QList>
#include <QString>

#include <functional>

class QLabel;
class QToolButton;
class QWidget;

namespace inkvale {

class CharacterCompactGridItem;

// The characters of a faction or a stage in a sheet: the label with a chevron that opens the
// picker, then the first four as tiles 144 wide (a tap takes one off) and a "+n" chip for the
// rest, or the hint while there are none.
class StoryGraphCharactersField : public QFrame {
    Q_OBJECT
public:
    static constexpr int shownTiles = 4;
    static constexpr int tileWidth = 144;

    StoryGraphCharactersField(const QString &label, const QString &emptyHint, std::function<void()> onPick,
                              std::function<void(const QString &blockId)> onRemove, QWidget *parent = nullptr);

    void setCharacters(const QList<StoryCharacterProfile> &characters);
    QToolButton *pickButton() const { return _pick; }
    QList<CharacterCompactGridItem *> tiles() const { return _tiles; }
    // The "+n" chip, or null.
    QLabel *moreChip() const { return _more; }
    QLabel *emptyHint() const { return _empty; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _fitBody();

    std::function<void()> _onPick;
    std::function<void(const QString &)> _onRemove;
    QToolButton *_pick;
    QLabel *_empty;
    QWidget *_body;
    QList<CharacterCompactGridItem *> _tiles;
    QLabel *_more = nullptr;
};

} // namespace inkvale
