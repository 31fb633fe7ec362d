/*
 * Shows a list of characters as a clickable frame with tiles, an overflow chip or an empty hint.
 * Each call to setCharacters throws the old tiles away and builds new ones, then measures how tall
 * the wrapped rows are. The field keeps no character list of its own: picks and removals only go
 * out through the two callbacks, and the owner is expected to call setCharacters with the result.
 * Either callback may be empty.
 */
#include "features/story/graph/story_graph_characters_field.h"

#include "app/theme_service.h"
#include "features/story/presentation/character_list_items.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>

#include <algorithm>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

StoryGraphCharactersField::StoryGraphCharactersField(const QString &label, const QString &emptyHint,
                                                     std::function<void()> onPick,
                                                     std::function<void(const QString &blockId)> onRemove,
                                                     QWidget *parent)
    : QFrame(parent), _onPick(std::move(onPick)), _onRemove(std::move(onRemove)), _pick(new QToolButton(this)),
      _empty(new QLabel(emptyHint, this)), _body(new QWidget(this)) {
    setObjectName(QStringLiteral("story-graph-characters-field"));
    setFrameShape(QFrame::StyledPanel);
    setCursor(Qt::PointingHandCursor);
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    auto *title = new QLabel(label, this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(sharedTextFont(SharedTextRole::labelMedium));
    _pick->setObjectName(QStringLiteral("story-graph-characters-pick"));
    _pick->setAutoRaise(true);
    _pick->setToolTip(sharedPlainToolTip(label));
    _pick->setAccessibleName(label);
    sharedBindLineIcon(_pick, QStringLiteral("chevronRight"),
                       [] { return ThemeService::instance()->theme().scheme.onSurfaceVariant; }, 20);
    connect(_pick, &QToolButton::clicked, this, [this] {
        if (_onPick) _onPick();
    });
    _empty->setObjectName(QStringLiteral("story-graph-characters-empty"));
    _empty->setTextFormat(Qt::PlainText);
    QPalette hint = _empty->palette();
    hint.setColor(QPalette::WindowText, scheme.onSurfaceVariant);
    _empty->setPalette(hint);
    auto *wrap = new SharedWrapLayout(8, 8, _body);
    wrap->setContentsMargins(0, 0, 0, 0);

    auto *head = new QHBoxLayout();
    head->addWidget(title, 1);
    head->addWidget(_pick);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 8, 12);
    column->setSpacing(6);
    column->addLayout(head);
    column->addWidget(_empty);
    column->addWidget(_body);
    // Must come last: setCharacters reads the wrap layout from _body and sets the visibility of
    // _empty, so both have to be in place.
    setCharacters({});
}

// Shows at most shownTiles tiles: 6 characters give 4 tiles and a "+2" chip, while 4 give 4 tiles
// and no chip, leaving moreChip null.
void StoryGraphCharactersField::setCharacters(const QList<StoryCharacterProfile> &characters) {
    // The old tiles are deleted at once, not later, so pointers handed out by tiles() or
    // moreChip() do not survive this call.
    qDeleteAll(_tiles);
    _tiles.clear();
    delete _more;
    _more = nullptr;
    auto *wrap = static_cast<SharedWrapLayout *>(_body->layout());
    for (qsizetype i = 0; i < characters.size() && i < shownTiles; ++i) {
        // The id is copied because the handler runs long after the caller's list may be gone. The
        // queued call is bound to this field, so Qt drops it if the field is destroyed first.
        const QString blockId = characters[i].characterBlockId;
        // Removing rebuilds the tiles: never under the tapped tile's own handler.
        auto *tile = new CharacterCompactGridItem(characters[i], [this, blockId](const StoryCharacterProfile &) {
            QMetaObject::invokeMethod(this, [this, blockId] {
                if (_onRemove) _onRemove(blockId);
            }, Qt::QueuedConnection);
        }, _body);
        tile->setFixedWidth(tileWidth);
        wrap->addWidget(tile);
        _tiles << tile;
    }
    if (characters.size() > shownTiles) {
        const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
        _more = new QLabel(QStringLiteral("+%1").arg(characters.size() - shownTiles), _body);
        _more->setObjectName(QStringLiteral("story-graph-characters-more"));
        _more->setTextFormat(Qt::PlainText);
        _more->setFont(sharedSizedFont(11, 600));
        _more->setStyleSheet(QStringLiteral("QLabel { padding: 4px 10px; border-radius: 12px; background: %1; color: %2; }")
                                 .arg(scheme.surfaceContainerHigh.name(), scheme.onSurfaceVariant.name()));
        wrap->addWidget(_more);
    }
    // Exactly one of hint and body is shown; the hidden one takes no room in the column.
    _empty->setVisible(characters.isEmpty());
    _body->setVisible(!characters.isEmpty());
    _fitBody();
}

// A width of at least 1 is passed because the body can still have no width before the first
// layout.
void StoryGraphCharactersField::_fitBody() {
    // The sheet sizes itself from size hints: the wrapped rows must show in the minimum height.
    const int height = _body->layout()->heightForWidth(std::max(1, _body->width()));
    // Setting the height can cause another layout and resize, which lands here again; writing only
    // a changed value lets that settle.
    if (height != _body->minimumHeight()) _body->setMinimumHeight(height);
    updateGeometry();
}

// A new width can wrap the tiles into more or fewer rows, so the height is measured again.
void StoryGraphCharactersField::resizeEvent(QResizeEvent *event) {
    QFrame::resizeEvent(event);
    _fitBody();
}

void StoryGraphCharactersField::mouseReleaseEvent(QMouseEvent *event) {
    // The whole frame acts as the pick button, for clicks its children leave unhandled. Letting go
    // outside the frame cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onPick) _onPick();
    QFrame::mouseReleaseEvent(event);
}

void StoryGraphCharactersField::changeEvent(QEvent *event) {
    // A disabled field gets no mouse input, so the hand cursor would promise a click that does
    // nothing.
    if (event->type() == QEvent::EnabledChange) setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QFrame::changeEvent(event);
}

} // namespace inkvale
