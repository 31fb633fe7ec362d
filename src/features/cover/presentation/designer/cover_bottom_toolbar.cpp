/*
 * Draws the dock that lists a cover's layers and opens the sheets for adding, renaming, moving,
 * clearing and deleting them. The controller holds the state: a tap or a sheet entry calls into
 * it, its changed() signal runs _rebuild, and _rebuild brings the buttons in line with
 * toolbarLayers() and currentMenu(). Several controller actions work on the selected layer rather
 * than on an id, so a long press selects its layer before the menu opens. Sheet handlers hold
 * guarded pointers, because the toolbar or the controller can go while a sheet is open.
 */
#include "features/cover/presentation/designer/cover_bottom_toolbar.h"

#include "app/app_theme_tokens.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/cover/domain/cover_json_coercion.h"
#include "features/cover/presentation/designer/cover_designer_controller.h"
#include "features/cover/presentation/designer/cover_layer_label.h"
#include "features/cover/presentation/designer/cover_menu_icons.h"
#include "features/cover/presentation/designer/cover_property_menus.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace inkvale {

namespace {

QLabel *toolbarSheetHeading(const QString &content, QWidget *parent) {
    auto *label = new QLabel(content, parent);
    QFont font = label->font();
    font.setPointSizeF(13);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// An entry of the layer context menu: icon and label in one row.
QPushButton *toolbarContextEntry(const QString &icon, const QString &label, const QColor &color, const QString &key,
                          QWidget *parent) {
    auto *entry = new QPushButton(label, parent);
    entry->setObjectName(key);
    entry->setAccessibleName(label);
    entry->setFlat(true);
    entry->setCursor(Qt::PointingHandCursor);
    entry->setIcon(coverMenuIcon(icon, color, 20));
    entry->setIconSize(QSize(20, 20));
    entry->setMinimumHeight(44);
    entry->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; color: %1; }").arg(color.name()));
    return entry;
}

} // namespace

// The first string is the shape id passed to addBgItem. Labels are stored as keys, since the list
// is built once and the text is looked up whenever the sheet opens. The order here is the order of
// the tiles.
const QList<CoverShapeDef> &coverToolbarShapes() {
    static const QList<CoverShapeDef> shapes = {
        {QStringLiteral("icon"), QStringLiteral("coverShapeIcon"), QStringLiteral("star")},
        {QStringLiteral("circle"), QStringLiteral("coverShapeCircle"), QStringLiteral("shapeCircle")},
        {QStringLiteral("rect"), QStringLiteral("coverShapeRect"), QStringLiteral("shapeRect")},
        {QStringLiteral("ellipse"), QStringLiteral("coverShapeEllipse"), QStringLiteral("shapeEllipse")},
        {QStringLiteral("ring"), QStringLiteral("coverShapeRing"), QStringLiteral("shapeRing")},
        {QStringLiteral("arc"), QStringLiteral("coverShapeArc"), QStringLiteral("shapeArc")},
        {QStringLiteral("wedge"), QStringLiteral("coverShapeWedge"), QStringLiteral("shapeWedge")},
        {QStringLiteral("star"), QStringLiteral("coverShapeStar"), QStringLiteral("shapeStars")},
        {QStringLiteral("line"), QStringLiteral("coverShapeLine"), QStringLiteral("shapeLine")},
        {QStringLiteral("regularPolygon"), QStringLiteral("coverShapeRegularPolygon"), QStringLiteral("shapeHexagon")},
    };
    return shapes;
}

// ---- CoverToolbarButton ----

CoverToolbarButton::CoverToolbarButton(const QString &icon, const QString &label, bool selected, std::function<void()> onTap,
                                       std::function<void()> onLongPress, QWidget *parent)
    : QToolButton(parent), _onTap(std::move(onTap)), _onLongPress(std::move(onLongPress)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumWidth(54);
    setFixedHeight(48);
    _holdTimer.setSingleShot(true);
    _holdTimer.setInterval(longPressMs);
    connect(&_holdTimer, &QTimer::timeout, this, [this] { _longPress(); });
    // Qt has already flipped the checked flag when clicked arrives, so a plain tap runs _onTap and
    // then puts the flag back to _selected. If changed() reaches setLayer during _onTap, _selected
    // already holds the new value.
    connect(this, &QToolButton::clicked, this, [this] {
        // Set by _longPress when the button was still down: the release of that press also arrives
        // as a click, and it is swallowed here once so that it does not count as a tap on the
        // layer.
        if (_longPressed) {
            _longPressed = false;
            return;
        }
        if (_onTap) _onTap();
        // A tap on the current layer changes nothing, and the button must still say so.
        _showingState = true;
        if (isCheckable()) setChecked(_selected);
        _showingState = false;
    });
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { QWidget::update(); });
    setLayer(icon, label, selected);
}

// Sets what the button shows without running the tap. Qt calls checkStateSet() for a setChecked()
// from code, so _showingState must be true around that call; without it a rebuild would select
// layers by itself.
void CoverToolbarButton::setLayer(const QString &icon, const QString &label, bool selected) {
    _iconName = icon;
    _label = label;
    _selected = selected;
    setText(label);
    setAccessibleName(label);
    setToolTip(label);
    // Turns checkable on each time, so the add button, which has no selected state, must be set
    // back to not checkable after each setLayer.
    setCheckable(true);
    _showingState = true;
    setChecked(selected);
    _showingState = false;
    QWidget::update();
}

// A screen reader toggles a checkable button rather than clicking it: that is a tap too.
void CoverToolbarButton::checkStateSet() {
    QToolButton::checkStateSet();
    // A click by mouse or key does not come through here, because Qt skips this handler while
    // nextCheckState() runs; _onTap therefore runs once per tap, from here or from clicked.
    if (_showingState) return;
    if (_onTap) _onTap();
    _showingState = true;
    setChecked(_selected);
    _showingState = false;
}

QSize CoverToolbarButton::sizeHint() const {
    // Measured as the selected layer paints it, in the heavier weight: choosing a layer never
    // cuts its name ("Backgro…").
    QFont small = font();
    small.setPointSizeF(9.5);
    small.setWeight(QFont::DemiBold);
    // The 16 is 8 pixels of room on each side, against the 4 that paintEvent keeps. A name 100
    // wide gives 116; one of 20 gives 36 and is raised to 54; one of 250 stops at 200 and is
    // elided to the 192 left inside.
    const int textWidth = QFontMetrics(small).horizontalAdvance(_label) + 16;
    return {std::clamp(textWidth, 54, 200), 48};
}

QSize CoverToolbarButton::minimumSizeHint() const { return sizeHint(); }

// Draws the whole button without the base class, so the look follows _selected and focus, while
// Qt's checked flag, hover and pressed states do not show. The flag still matters to screen
// readers.
void CoverToolbarButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (_selected) {
        QPainterPath path;
        path.addRoundedRect(box, 14, 14);
        painter.fillPath(path, AppColors::atAlpha(coverMenuScheme().primaryContainer, 0.72));
    }
    if (hasFocus()) {
        painter.setPen(QPen(coverMenuScheme().primary, 1.5));
        painter.drawRoundedRect(box, 14, 14);
    }
    const QColor color = _selected ? coverMenuScheme().primary : coverMenuScheme().onSurfaceVariant;
    const QIcon glyph = coverMenuIcon(_iconName, color, 19);
    // The height of 48 is split into the icon from 6 to 25 and the name from 28 down. At a width
    // of 54 the icon starts at (54 - 19) / 2 = 17, by integer division.
    glyph.paint(&painter, QRect((width() - 19) / 2, 6, 19, 19));
    QFont small = font();
    small.setPointSizeF(9.5);
    if (_selected) small.setWeight(QFont::DemiBold);
    painter.setFont(small);
    painter.setPen(color);
    const QRect line(4, 28, width() - 8, QFontMetrics(small).height());
    painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter,
                     QFontMetrics(small).elidedText(_label, Qt::ElideRight, line.width()));
}

void CoverToolbarButton::mousePressEvent(QMouseEvent *event) {
    // A new press starts clean: if the release after an earlier long press never became a click,
    // the flag would still be set and would swallow this tap.
    _longPressed = false;
    if (event->button() == Qt::LeftButton && _onLongPress) _holdTimer.start();
    QToolButton::mousePressEvent(event);
}

void CoverToolbarButton::mouseReleaseEvent(QMouseEvent *event) {
    // Stopped before the base class emits clicked, so the timer cannot fire after a tap and open
    // the layer menu as well.
    _holdTimer.stop();
    QToolButton::mouseReleaseEvent(event);
}

// The right mouse button and the keyboard's menu key reach the same menu without the hold. With no
// _onLongPress, as on the add button, the event goes to the base class.
void CoverToolbarButton::contextMenuEvent(QContextMenuEvent *event) {
    if (!_onLongPress) {
        QToolButton::contextMenuEvent(event);
        return;
    }
    event->accept();
    _longPress();
}

void CoverToolbarButton::_longPress() {
    // A context menu event can arrive while a touch is still down; stopping the timer here keeps
    // the same press from opening a second menu.
    _holdTimer.stop();
    // The release after a held press is not a tap.
    _longPressed = isDown();
    // isDown() is true for a press still held on the button, while a right click leaves it false,
    // so the next tap counts. The flag is set before the callback runs, so a release that arrives
    // while the menu is opening is already covered.
    if (_onLongPress) _onLongPress();
}

// ---- CoverAddItemTile ----

CoverAddItemTile::CoverAddItemTile(const QString &icon, const QString &label, std::function<void()> onPressed, int iconSize,
                                   int labelPoints, QWidget *parent)
    : QToolButton(parent) {
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(72, 72);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QFont small = font();
    small.setPointSizeF(labelPoints);
    setFont(small);
    coverBindMenuIcon(this, icon, [] { return coverMenuScheme().onSurfaceVariant; }, iconSize);
    coverStyleOutlined(this, 10, QStringLiteral("6px"));
    connect(this, &QToolButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed) onPressed();
    });
}

// ---- CoverBottomToolbar ----

CoverBottomToolbar::CoverBottomToolbar(CoverDesignerController &controller, QWidget *sheetContext, QWidget *parent)
    : QWidget(parent), _controller(&controller), _sheetContext(sheetContext) {
    setObjectName(QStringLiteral("cover-bottom-toolbar"));
    setFixedHeight(64);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(6);
    const CoverMenuStrip strip = coverMenuStrip(this, 4);
    _strip = strip.strip;
    _row = strip.row;
    row->addWidget(strip.scroller, 1);
    _add = new CoverToolbarButton(QStringLiteral("add"), coverMenuText("coverActionAdd"), false,
                                  [this] { _showBgItemSheetForToolbar(); }, {}, this);
    _add->setObjectName(QStringLiteral("cover-toolbar-add"));
    _add->setCheckable(false);
    row->addWidget(_add);
    connect(&controller, &CoverDesignerController::changed, this, [this] { _rebuild(); });
    connectRetranslate(this, [this] {
        static_cast<CoverToolbarButton *>(_add)->setLayer(QStringLiteral("add"), coverMenuText("coverActionAdd"), false);
        _add->setCheckable(false);
        _rebuild();
    });
}

QWidget *CoverBottomToolbar::_context() { return _sheetContext ? _sheetContext.data() : this; }

// A layer without a menu key of its own is addressed by its id. The same result is used to select
// a layer and to test whether it is selected, which keeps the highlight in step with the taps.
QString CoverBottomToolbar::_menuForLayer(const CoverDesignerController &controller, const CoverDesignerLayerEntry &entry) {
    return controller._layerIdToMenu(entry.id).value_or(entry.id);
}

// Known ids are tested before the kind: author gets personOutline whatever its kind, while a text
// layer with another id falls through to textFields. Kinds other than text and image get category.
QString CoverBottomToolbar::_iconForLayer(const CoverDesignerLayerEntry &entry) {
    if (entry.id == QLatin1String("background")) return QStringLiteral("wallpaper");
    if (entry.id == QLatin1String("title")) return QStringLiteral("textFields");
    if (entry.id == QLatin1String("author")) return QStringLiteral("personOutline");
    if (entry.id == QLatin1String("subtitle")) return QStringLiteral("subtitles");
    if (entry.id == QLatin1String("banner")) return QStringLiteral("image");
    switch (entry.kind) {
    case CoverDesignerLayerKind::text:
        return QStringLiteral("textFields");
    case CoverDesignerLayerKind::image:
        return QStringLiteral("image");
    default:
        return QStringLiteral("category");
    }
}

CoverToolbarButton *CoverBottomToolbar::button(const QString &layerId) const {
    const qsizetype at = _ids.indexOf(layerId);
    return at < 0 ? nullptr : _buttons.value(at);
}

// Works in two steps: widgets are replaced only if the ids or their order changed, then each
// button is refreshed in place. A new selection or name leaves the ids alone, so the widgets keep
// focus and a press in progress; going from background, title to title, background replaces both.
void CoverBottomToolbar::_rebuild() {
    if (!_controller) return;
    const QList<CoverDesignerLayerEntry> &entries = _controller->toolbarLayers();
    QStringList ids;
    for (const CoverDesignerLayerEntry &entry : entries) ids << entry.id;
    if (ids != _ids) {
        // A button may be the sender of the tap being handled: it goes once that is done.
        for (CoverToolbarButton *old : std::as_const(_buttons)) {
            // deleteLater() leaves the button a child of the strip until the event loop runs, so
            // it is taken out of the row and hidden now; otherwise it would still show next to its
            // replacement.
            _row->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
        _buttons.clear();
        _ids = ids;
        for (int i = 0; i < ids.size(); ++i) {
            const QString id = ids[i];
            // The handlers capture the id, not the entry or the index, since toolbarLayers() may
            // have changed by the time of a tap; an id that is gone matches nothing. Icon, label
            // and selection are filled in by the loop below.
            auto *button = new CoverToolbarButton(
                QString(), QString(), false,
                [this, id] {
                    if (!_controller) return;
                    for (const CoverDesignerLayerEntry &entry : _controller->toolbarLayers()) {
                        if (entry.id == id) _controller->setCurrentMenu(_menuForLayer(*_controller, entry));
                    }
                },
                [this, id] {
                    if (CoverToolbarButton *pressed = this->button(id)) _showLayerContextMenu(id, pressed->label());
                },
                _strip);
            button->setObjectName(QStringLiteral("cover-toolbar-") + id);
            _row->insertWidget(i, button);
            _buttons << button;
        }
    }
    for (int i = 0; i < entries.size(); ++i) {
        const CoverDesignerLayerEntry &entry = entries[i];
        const QString label = coverLayerLabel(entry);
        _buttons[i]->setLayer(_iconForLayer(entry), label, _controller->currentMenu() == _menuForLayer(*_controller, entry));
        // A name renamed to nothing still leaves screen readers something to say.
        if (label.isEmpty() && entry.bgIndex) {
            // Has to follow setLayer, which has just set the accessible name to the empty label.
            // bgIndex counts from 0 and the spoken number from 1, so index 2 is read as 3.
            _buttons[i]->setAccessibleName(coverMenuText("coverLayerBgElement") + QLatin1Char(' ') + QString::number(*entry.bgIndex + 1));
        }
    }
}

void CoverBottomToolbar::_showBgItemSheetForToolbar() {
    const QPointer<CoverDesignerController> guarded(_controller);
    if (!guarded) return;
    coverOpenMenuSheet(_context(), coverMenuSheetConfig(coverMenuText("coverActionAdd")), [guarded](AppSheetFrame &frame) -> QWidget * {
        QPointer<AppSheetFrame> sheet(&frame);
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("cover-add-sheet"));
        content->setFixedHeight(380);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(10);
        column->addWidget(toolbarSheetHeading(coverMenuText("coverAddBasic"), content));
        auto *basics = new QHBoxLayout;
        basics->setSpacing(12);
        // Builds a click handler from a pointer to one of the controller's add methods: the method
        // runs if the controller still exists, and the sheet closes either way. Captures are by
        // value because the handlers outlive this builder function.
        const auto act = [guarded, sheet](void (CoverDesignerController::*add)()) {
            return [guarded, sheet, add] {
                if (guarded) (guarded.data()->*add)();
                coverCloseMenuSheet(sheet);
            };
        };
        auto *addText = new CoverAddItemTile(QStringLiteral("textFields"), coverMenuText("coverAddText"),
                                             act(&CoverDesignerController::addText), 28, 11, content);
        addText->setObjectName(QStringLiteral("cover-add-text"));
        addText->setFixedSize(72, 72);
        auto *addImage = new CoverAddItemTile(QStringLiteral("image"), coverMenuText("coverAddImage"),
                                              act(&CoverDesignerController::addImage), 28, 11, content);
        addImage->setObjectName(QStringLiteral("cover-add-image"));
        addImage->setFixedSize(72, 72);
        basics->addWidget(addText);
        basics->addWidget(addImage);
        basics->addStretch(1);
        column->addLayout(basics);
        auto *divider = new QFrame(content);
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
        column->addWidget(toolbarSheetHeading(coverMenuText("coverAddBgElement"), content));
        auto *grid = new QGridLayout;
        grid->setSpacing(8);
        const QList<CoverShapeDef> &shapes = coverToolbarShapes();
        for (int i = 0; i < shapes.size(); ++i) {
            const QString shape = shapes[i].shape;
            auto *tile = new CoverAddItemTile(
                shapes[i].icon, appText(shapes[i].labelKey),
                [guarded, sheet, shape] {
                    if (guarded) guarded->addBgItem(shape);
                    coverCloseMenuSheet(sheet);
                },
                24, 10, content);
            tile->setObjectName(QStringLiteral("cover-add-shape-") + shape);
            tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            // Five tiles to a row: star, at index 7, goes to row 7 / 5 = 1 and column 7 % 5 = 2,
            // and the ten shapes fill two rows.
            grid->addWidget(tile, i / 5, i % 5);
        }
        column->addLayout(grid, 1);
        return content;
    });
}

void CoverBottomToolbar::_showLayerContextMenu(const QString &layerId, const QString &label) {
    if (!_controller) return;
    // The menu acts on the layer that was pressed, so it is selected first.
    for (const CoverDesignerLayerEntry &entry : _controller->toolbarLayers()) {
        if (entry.id == layerId) _controller->setCurrentMenu(_menuForLayer(*_controller, entry));
    }
    // These two layers get the clear entry instead of rename, move and delete, and they get it
    // whether locked or not.
    const bool picture = layerId == QLatin1String("background") || layerId == QLatin1String("banner");
    // Read after the selection above, because it reports on the selected layer, and then kept as a
    // copy: the entries are chosen once, when the sheet is built.
    const bool locked = _controller->selectedLocked();
    AppSheetConfig config = coverMenuSheetConfig(QString());
    config.showDragHandle = false;
    config.showHeader = false;
    const QPointer<CoverDesignerController> guarded(_controller);
    const QPointer<CoverBottomToolbar> self(this);
    coverOpenMenuSheet(_context(), config, [guarded, self, layerId, label, picture, locked](AppSheetFrame &frame) -> QWidget * {
        QPointer<AppSheetFrame> sheet(&frame);
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("cover-layer-context-menu"));
        content->setAccessibleName(label);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        const QColor plain = coverMenuScheme().onSurface;
        if (!picture && !locked) {
            auto *rename = toolbarContextEntry(QStringLiteral("pencil"), coverMenuText("coverActionRename"), plain,
                                        QStringLiteral("cover-context-rename"), content);
            // The menu sheet is told to close first, and the rename sheet is opened after it. The
            // self pointer covers the case of the toolbar being destroyed while the menu was open.
            QObject::connect(rename, &QPushButton::clicked, content, [sheet, self, layerId, label] {
                coverCloseMenuSheet(sheet);
                if (self) self->_showRenameDialog(layerId, label);
            });
            column->addWidget(rename);
            auto *moves = new QHBoxLayout;
            auto *up = toolbarContextEntry(QStringLiteral("arrowUp"), coverMenuText("coverActionMoveUp"), plain,
                                    QStringLiteral("cover-context-move-up"), content);
            auto *down = toolbarContextEntry(QStringLiteral("arrowDown"), coverMenuText("coverActionMoveDown"), plain,
                                      QStringLiteral("cover-context-move-down"), content);
            // Moves whatever is selected at the time of the click and takes no id, so it relies on
            // the selection made before the sheet opened.
            QObject::connect(up, &QPushButton::clicked, content, [guarded, sheet] {
                if (guarded) guarded->moveSelectedBgItemUp();
                coverCloseMenuSheet(sheet);
            });
            QObject::connect(down, &QPushButton::clicked, content, [guarded, sheet] {
                if (guarded) guarded->moveSelectedBgItemDown();
                coverCloseMenuSheet(sheet);
            });
            moves->addWidget(up);
            moves->addWidget(down);
            column->addLayout(moves);
        }
        if (picture) {
            auto *clear = toolbarContextEntry(QStringLiteral("hideImage"), coverMenuText("coverActionClearImage"), plain,
                                       QStringLiteral("cover-context-clear-image"), content);
            QObject::connect(clear, &QPushButton::clicked, content, [guarded, sheet, layerId] {
                if (guarded) {
                    // For these two layers the id is also the menu key. It is selected again
                    // because clearSelectedImage() takes no id, and the selection may have moved
                    // since the menu opened.
                    guarded->setCurrentMenu(layerId);
                    guarded->clearSelectedImage();
                }
                coverCloseMenuSheet(sheet);
            });
            column->addWidget(clear);
        }
        if (!picture && !locked) {
            auto *remove = toolbarContextEntry(QStringLiteral("delete"), coverMenuText("coverActionDelete"), coverMenuScheme().error,
                                        QStringLiteral("cover-context-delete"), content);
            QObject::connect(remove, &QPushButton::clicked, content, [guarded, sheet] {
                // Only a background item can go; for any other layer the entry does nothing,
                // rather than pointing the menu at an item that is not there.
                if (guarded) {
                    if (const CoverDesignerLayerEntry *selected = guarded->selectedLayer(); selected && selected->bgIndex) {
                        // The key is copied out first, so the entry behind the pointer is not read
                        // again once setCurrentMenu() has changed the controller.
                        const QString menu = _menuForLayer(*guarded, *selected);
                        guarded->setCurrentMenu(menu);
                        guarded->deleteSelectedBgItem();
                    }
                }
                coverCloseMenuSheet(sheet);
            });
            column->addWidget(remove);
        }
        column->addStretch(1);
        return content;
    });
}

// Renaming goes by layer id, not by selection, so the name is meant for the layer that was pressed
// even if the selection moves while the dialog is open.
void CoverBottomToolbar::_showRenameDialog(const QString &layerId, const QString &label) {
    const QPointer<CoverDesignerController> guarded(_controller);
    coverOpenMenuSheet(_context(), coverMenuSheetConfig(coverMenuText("coverActionRename")),
                       [guarded, layerId, label](AppSheetFrame &frame) -> QWidget * {
                           QPointer<AppSheetFrame> sheet(&frame);
                           auto *content = new QWidget;
                           content->setObjectName(QStringLiteral("cover-rename-dialog"));
                           auto *column = new QVBoxLayout(content);
                           column->setContentsMargins(0, 0, 0, 0);
                           column->setSpacing(12);
                           auto *field = new QLineEdit(label, content);
                           field->setObjectName(QStringLiteral("cover-rename-field"));
                           field->setAccessibleName(coverMenuText("coverActionRename"));
                           field->selectAll();
                           column->addWidget(field);
                           auto *buttons = new QHBoxLayout;
                           buttons->addStretch(1);
                           auto *cancel = new QPushButton(coverMenuText("coverActionCancel"), content);
                           cancel->setObjectName(QStringLiteral("cover-rename-cancel"));
                           auto *confirm = new QPushButton(coverMenuText("coverActionConfirm"), content);
                           confirm->setObjectName(QStringLiteral("cover-rename-confirm"));
                           confirm->setDefault(true);
                           buttons->addWidget(cancel);
                           buttons->addWidget(confirm);
                           column->addLayout(buttons);
                           // Shared by the confirm button and the Enter key in the field, so both
                           // store and close in the same way. If the controller is gone, the text
                           // is dropped and the sheet still closes.
                           const auto accept = [guarded, sheet, field, layerId] {
                               // The name as typed: spaces kept, empty allowed.
                               if (guarded) guarded->renameLayerEntry(layerId, field->text());
                               coverCloseMenuSheet(sheet);
                           };
                           QObject::connect(cancel, &QPushButton::clicked, content, [sheet] { coverCloseMenuSheet(sheet); });
                           QObject::connect(confirm, &QPushButton::clicked, content, accept);
                           QObject::connect(field, &QLineEdit::returnPressed, content, accept);
                           return content;
                       });
}

} // namespace inkvale
