/*
 * Paints one row of the chapter tree by hand and builds the sheet for editing a chapter title. A
 * row's inputs are set once at construction; painting, accessibility state and clicks read them
 * from there, while hover and the keyboard mark are the state that changes later. Clicks and menu
 * choices leave through the onTap and onMenuAction callbacks, so the row edits no tree data
 * itself. The title sheet answers through its done callback, which the dialog coroutine turns into
 * the sheet's result and then into an optional title.
 */
#include "app/desktop/desktop_tree_row.h"

#include "app/shell/app_sheet.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_pressable_accessible.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// The "book" kind takes the openBook icon while "group" takes the icon called book, so the two are
// easy to mix up. A kind not listed here falls back to article.
QString kindIcon(const QString &kind) {
    if (kind == QLatin1String("book")) return QStringLiteral("openBook");
    if (kind == QLatin1String("stage")) return QStringLiteral("shelf");
    if (kind == QLatin1String("beat")) return QStringLiteral("notes");
    if (kind == QLatin1String("group")) return QStringLiteral("book");
    return QStringLiteral("article");
}

// Rows are built and painted often while a long list scrolls; the few icons they use are drawn once.
QString treeRowIconKey(const QString &name, const QColor &color, int size) {
    // The colour is part of the key, so a theme change gets its own entries instead of stale
    // icons. Opaque black moreHoriz at 16 gives "moreHoriz/4278190080/16".
    return name + QLatin1Char('/') + QString::number(color.rgba()) + QLatin1Char('/') + QString::number(size);
}

// Entries are never evicted, so use this only with a small, fixed set of names, colours and sizes.
// The static hash has no lock and belongs to the GUI thread.
QIcon treeRowIcon(const QString &name, const QColor &color, int size) {
    static QHash<QString, QIcon> cache;
    const QString key = treeRowIconKey(name, color, size);
    auto it = cache.constFind(key);
    if (it == cache.constEnd()) it = cache.insert(key, sharedLineIcon(name, color, size));
    return *it;
}

// A second cache holds the rendered pixmaps, so a repaint costs one lookup per icon. A miss goes
// through treeRowIcon and fills the icon cache too.
QPixmap treeRowIconPixmap(const QString &name, const QColor &color, int size) {
    static QHash<QString, QPixmap> cache;
    const QString key = treeRowIconKey(name, color, size);
    auto it = cache.constFind(key);
    if (it == cache.constEnd()) it = cache.insert(key, treeRowIcon(name, color, size).pixmap(size, size));
    return *it;
}

} // namespace

// The second string of each pair is the untranslated value handed to onMenuAction and used as the
// action's object name. Handlers can match on it whatever the interface language.
QList<std::pair<QString, QString>> DesktopTreeRow::menuItems(bool canRename) {
    QList<std::pair<QString, QString>> items;
    if (canRename) items.append({appText(QStringLiteral("desktopChapterTreeRenameChapter")), QStringLiteral("rename")});
    items.append({appText(QStringLiteral("desktopChapterTreeCopyTitle")), QStringLiteral("copy")});
    return items;
}

// The parameter is moved into _inputs first, so the body must read the member and not the emptied
// parameter. Height, fonts and the menu button are derived here once, which is why a changed node
// or active state needs a new row.
DesktopTreeRow::DesktopTreeRow(Inputs inputs, QWidget *parent) : QWidget(parent), _inputs(std::move(inputs)) {
    const DesktopTreeNode &node = _inputs.row.node;
    setObjectName(QStringLiteral("desktop-tree-row-") + node.id);
    setAccessibleName(node.title);
    setToolTip(sharedPlainToolTip(node.title));
    setFixedHeight(heightFor(node));
    setCursor(_inputs.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Painted rows of a list that keeps the keyboard itself: each is a tree item to a screen
    // reader, with the state the list paints (open chapter, folded, the keyboard's row), and a
    // press that does what a click does (open the chapter, fold or unfold).
    SharedAccessibleLook look;
    look.role = QAccessible::TreeItem;
    // The state is worked out on each query, so a moved keyboard mark shows up without being
    // stored twice. A row that can't expand reports neither expanded nor collapsed. Focused also
    // needs the focus to sit in an ancestor of the row, because the row itself doesn't take it.
    look.state = [this](QAccessible::State &state) {
        const DesktopTreeNode &shown = _inputs.row.node;
        state.selectable = true;
        state.selected = _inputs.isActive;
        state.expandable = shown.isExpandable();
        state.expanded = shown.isExpandable() && _inputs.isExpanded;
        state.collapsed = shown.isExpandable() && !_inputs.isExpanded;
        state.focusable = true;
        state.focused = _keyboardCurrent && parentWidget() && window()->focusWidget() &&
                        window()->focusWidget()->isAncestorOf(this);
    };
    sharedExposeAs(this, _inputs.onTap, look);
    // The expander, icon, title and subtitle are painted: a list scrolls through many rows, and
    // a widget per part made each row several times dearer to build.
    _titleFont = font();
    // The condition groups as "active or book", then picks the weight. The title is measured and
    // painted with this same font, so the elision matches what is drawn.
    _titleFont.setWeight(_inputs.isActive || node.kind == QLatin1String("book") ? QFont::Bold : QFont::Medium);
    _subtitleFont = font();
    _subtitleFont.setPixelSize(10);
    // Only a node with a chapterId gets a button and a context menu; elsewhere _menuButton stays
    // null, and the other methods test for that.
    if (node.chapterId) {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        _menuButton = new QToolButton(this);
        _menuButton->setObjectName(QStringLiteral("desktop-tree-row-more"));
        const QString more = appText(QStringLiteral("desktopChapterTreeMoreActions"));
        _menuButton->setToolTip(more);
        // Each row's button says whose menu it opens.
        _menuButton->setAccessibleName(appText(MessageKeys::commonMoreAbout, {{QStringLiteral("title"), node.title}}));
        _menuButton->setIcon(treeRowIcon(QStringLiteral("moreHoriz"), colors.onSurfaceVariant, 16));
        _menuButton->setAutoRaise(true);
        _menuButton->hide();
        connect(_menuButton, &QToolButton::clicked, this, [this] {
            QMenu *menu = _buildMenu();
            menu->popup(_menuButton->mapToGlobal(QPoint(0, _menuButton->height())));
        });
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) { _showContextMenu(position); });
    }
}

// The subtitle is cut to at most 86 px before titleRect measures it, so a long one can't squeeze
// out the title.
QString DesktopTreeRow::shownSubtitle() const {
    const QString &subtitle = _inputs.row.node.subtitle;
    return subtitle.isEmpty() ? QString() : sharedElidedLine(QFontMetrics(_subtitleFont), subtitle, subtitleWidth);
}

// For depth 2 in a chapter row 300 px wide, left is 26 + 45 = 71 and right is 300 - 31 = 269. A
// subtitle 40 px wide takes 44 more, which leaves 225 - 71 = 154 px for the title. In a very
// narrow row the width stops at 0 instead of going negative.
QRect DesktopTreeRow::titleRect() const {
    // Expander 23, icon 15, a gap of 7; the subtitle and its gap of 4; the menu slot of 31,
    // kept while the button is hidden, so titles never move.
    int left = indent() + 23 + 15 + 7;
    int right = width();
    if (_inputs.row.node.chapterId) right -= menuSlotWidth;
    const QString subtitle = shownSubtitle();
    if (!subtitle.isEmpty()) right -= QFontMetrics(_subtitleFont).horizontalAdvance(subtitle) + 4;
    return QRect(left, 0, std::max(0, right - left), height());
}

QString DesktopTreeRow::shownTitle() const {
    return sharedElidedLine(QFontMetrics(_titleFont), _inputs.row.node.title, titleRect().width());
}

// The button is centred in the slot at the right edge and never grows past it. With a width of
// 300, a height of 33 and a 24 by 24 hint, it lands at x = 269 + 3 = 272 and y = 4.
void DesktopTreeRow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (!_menuButton) return;
    const QSize size = _menuButton->sizeHint().boundedTo(QSize(menuSlotWidth, height()));
    _menuButton->setGeometry(width() - menuSlotWidth + (menuSlotWidth - size.width()) / 2, (height() - size.height()) / 2,
                             size.width(), size.height());
}

// The menu is a child of the row and goes away with it. The caller only has to pop it up, since
// hiding it also disposes of it.
QMenu *DesktopTreeRow::_buildMenu() {
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("desktop-tree-row-menu"));
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px; }"));
    const QPointer<DesktopTreeRow> self(this);
    for (const auto &[label, value] : menuItems(_inputs.canRename)) {
        QAction *action = menu->addAction(label);
        action->setObjectName(value);
        connect(action, &QAction::triggered, this, [self, value] {
            // Dismissing calls nothing; a row rebuilt meanwhile calls nothing either.
            if (self && self->_inputs.onMenuAction) self->_inputs.onMenuAction(value);
        });
    }
    // Hiding comes before the chosen action is triggered, so the menu must outlive this signal.
    // deleteLater waits for the event loop; a direct delete would destroy the action before it
    // reports.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    return menu;
}

// The position is in row coordinates, as customContextMenuRequested delivers it, and is mapped to
// the screen here.
QMenu *DesktopTreeRow::_showContextMenu(const QPoint &position) {
    if (!_inputs.row.node.chapterId) return nullptr;
    QMenu *menu = _buildMenu();
    menu->popup(mapToGlobal(position));
    return menu;
}

void DesktopTreeRow::_setHovered(bool hovered) {
    _hovered = hovered;
    if (_menuButton) _menuButton->setVisible(hovered);
    update();
}

void DesktopTreeRow::enterEvent(QEnterEvent *event) {
    QWidget::enterEvent(event);
    _setHovered(true);
}

void DesktopTreeRow::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    _setHovered(false);
}

// Only a left release inside the row counts, so dragging off the row before letting go cancels the
// click. An inert row passes the event to the base class.
void DesktopTreeRow::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _inputs.onTap) {
        // The tap may rebuild the tree and delete this row.
        const std::function<void()> tap = _inputs.onTap;
        // Calling a copy keeps the function alive if the row, and _inputs with it, is deleted
        // during the call. Nothing after this point may touch a member.
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// An unchanged value returns early, so the screen reader is not told about the same row twice. The
// focus event is sent only when the mark is gained, not when it is lost.
void DesktopTreeRow::setKeyboardCurrent(bool current) {
    if (current == _keyboardCurrent) return;
    _keyboardCurrent = current;
    update();
    // The list keeps the keyboard; a screen reader follows its row.
    if (current && QAccessible::isActive() && window()->focusWidget() && window()->focusWidget()->isAncestorOf(this)) {
        QAccessibleEvent event(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void DesktopTreeRow::paintEvent(QPaintEvent *) {
    const DesktopTreeNode &node = _inputs.row.node;
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QPainter painter(this);
    if (_inputs.isActive || _keyboardCurrent) {
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = colors.primaryContainer;
        fill.setAlphaF(0.42);
        painter.setPen(_keyboardCurrent ? QPen(colors.primary, 1.5) : QPen(Qt::NoPen));
        painter.setBrush(_inputs.isActive ? QBrush(fill) : QBrush(Qt::NoBrush));
        // Half of the 1.5 px pen falls outside the path, so the inset of 2.75 leaves the outline 2
        // px from the sides, and 1.75 leaves it 1 px from the top and bottom. The fill uses the
        // same path, and is drawn first so that icons and text lie on top.
        painter.drawRoundedRect(QRectF(rect()).adjusted(2.75, 1.75, -2.75, -1.75), 8, 8);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    const int middle = height() / 2;
    int x = indent();
    if (node.isExpandable()) {
        const QString chevron = _inputs.isExpanded ? QStringLiteral("chevronDown") : QStringLiteral("chevronRight");
        // The 17 px chevron is centred in its 23 px slot with 3 px on each side. In a row 33 px
        // high, middle is 16 and the icon covers 8 to 24.
        painter.drawPixmap(x + 3, middle - 8, treeRowIconPixmap(chevron, colors.onSurfaceVariant, 17));
    }
    // The slot is skipped even when no chevron was drawn, so icons and titles at one depth line
    // up. titleRect counts the same 23 px, and the two must change together.
    x += 23;
    painter.drawPixmap(x, middle - 7,
                       treeRowIconPixmap(kindIcon(node.kind), _inputs.isActive ? colors.primary : colors.onSurfaceVariant, 15));
    const QRect title = titleRect();
    painter.setFont(_titleFont);
    painter.setPen(_inputs.isActive ? colors.primary : colors.onSurface);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, shownTitle());
    const QString subtitle = shownSubtitle();
    if (!subtitle.isEmpty()) {
        painter.setFont(_subtitleFont);
        painter.setPen(colors.onSurfaceVariant);
        // QRect::right() is the last pixel inside the rectangle, so adding 1 starts the subtitle
        // exactly where the title's room ends. The 4 px reserved in titleRect are left over after
        // the subtitle.
        painter.drawText(QRect(title.right() + 1, 0, QFontMetrics(_subtitleFont).horizontalAdvance(subtitle), height()),
                         Qt::AlignLeft | Qt::AlignVCenter, subtitle);
    }
}

DesktopChapterTitleSheet::DesktopChapterTitleSheet(DesktopChapterTitleDialogInputs inputs,
                                                   std::function<void(std::optional<QString>)> done, QWidget *parent)
    : QWidget(parent), _done(std::move(done)) {
    setObjectName(QStringLiteral("desktop-chapter-title-dialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(8);
    auto *label = new QLabel(inputs.label, this);
    label->setTextFormat(Qt::PlainText);
    column->addWidget(label);
    _field = new QLineEdit(inputs.initialText, this);
    _field->setObjectName(QStringLiteral("desktop-chapter-title-field"));
    _field->setAccessibleName(inputs.label);
    if (inputs.hintText) _field->setPlaceholderText(*inputs.hintText);
    if (inputs.maxLength) {
        // QLineEdit cuts text that is already too long, so this must come before the first count.
        // An initial text of 12 characters with a limit of 10 starts at "10/10".
        _field->setMaxLength(*inputs.maxLength);
        _counter = new QLabel(this);
        _counter->setAlignment(Qt::AlignRight);
        const int limit = *inputs.maxLength;
        auto count = [this, limit] { _counter->setText(QStringLiteral("%1/%2").arg(_field->text().size()).arg(limit)); };
        connect(_field, &QLineEdit::textChanged, this, count);
        // The initial text was set before the signal was connected, so the counter has to be
        // filled once by hand.
        count();
    }
    column->addWidget(_field);
    if (_counter) column->addWidget(_counter);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = new QPushButton(inputs.cancelLabel, this);
    cancel->setObjectName(QStringLiteral("desktop-chapter-title-cancel"));
    cancel->setAccessibleName(inputs.cancelLabel);
    cancel->setFlat(true);
    auto *confirm = new QPushButton(inputs.confirmLabel, this);
    confirm->setObjectName(QStringLiteral("desktop-chapter-title-confirm"));
    confirm->setAccessibleName(inputs.confirmLabel);
    confirm->setProperty("appButton", QStringLiteral("filled"));
    row->addWidget(cancel);
    row->addWidget(confirm);
    column->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &DesktopChapterTitleSheet::_cancel);
    connect(confirm, &QPushButton::clicked, this, &DesktopChapterTitleSheet::_submit);
    connect(_field, &QLineEdit::returnPressed, this, &DesktopChapterTitleSheet::_submit);
}

// The confirm button and the Enter key both end here. A field of blanks trims to nothing and
// returns without calling _done, so the sheet stays open.
void DesktopChapterTitleSheet::_submit() {
    const QString title = TextRules::trim(_field->text());
    if (title.isEmpty()) return;
    if (_done) _done(title);
}

void DesktopChapterTitleSheet::_cancel() {
    if (_done) _done(std::nullopt);
}

// The inputs are taken by value and copied into the builder, so neither depends on the caller's
// object while the coroutine is suspended.
QCoro::Task<std::optional<QString>> desktopChapterTitleDialog(QWidget *context, DesktopChapterTitleDialogInputs inputs) {
    AppSheetConfig config;
    config.title = inputs.title;
    config.maxWidth = 420;
    config.showDragHandle = false;
    config.dragEnabled = false;
    config.contentKey = QStringLiteral("desktop-chapter-title-sheet");
    AppSheet::Builder builder = [inputs](AppSheetFrame &frame) {
        // The content's callback may outlive the frame; the guarded pointer turns such a late call
        // into a no-op.
        const QPointer<AppSheetFrame> owner(&frame);
        auto *content = new DesktopChapterTitleSheet(inputs, [owner](std::optional<QString> title) {
            if (!owner) return;
            if (title) {
                owner->pop(*title);
            } else {
                owner->pop();
            }
        });
        return content;
    };
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, std::move(builder));
    // Cancelling pops without a value. A missing result, an invalid variant and an empty text all
    // become none, so a caller that gets a title can rely on it not being empty.
    if (!result || !result->isValid() || result->toString().isEmpty()) co_return std::nullopt;
    co_return result->toString();
}

} // namespace inkvale
