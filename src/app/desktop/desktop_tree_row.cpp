#include "app/desktop/desktop_tree_row.h"

#include "app/shell/app_sheet.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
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

QString kindIcon(const QString &kind) {
    if (kind == QLatin1String("book")) return QStringLiteral("openBook");
    if (kind == QLatin1String("stage")) return QStringLiteral("shelf");
    if (kind == QLatin1String("beat")) return QStringLiteral("notes");
    if (kind == QLatin1String("group")) return QStringLiteral("book");
    return QStringLiteral("article");
}

} // namespace

QList<std::pair<QString, QString>> DesktopTreeRow::menuItems(bool canRename, bool isEnglish) {
    QList<std::pair<QString, QString>> items;
    if (canRename) items.append({isEnglish ? QStringLiteral("Rename chapter") : QStringLiteral("重命名章节"), QStringLiteral("rename")});
    items.append({isEnglish ? QStringLiteral("Copy title") : QStringLiteral("复制标题"), QStringLiteral("copy")});
    return items;
}

DesktopTreeRow::DesktopTreeRow(Inputs inputs, QWidget *parent) : QWidget(parent), _inputs(std::move(inputs)) {
    const DesktopTreeNode &node = _inputs.row.node;
    const bool isBook = node.kind == QLatin1String("book");
    setObjectName(QStringLiteral("desktop-tree-row-") + node.id);
    setAccessibleName(node.title);
    setFixedHeight(heightFor(node));
    setCursor(_inputs.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const SharedSchemeColors colors = SharedSchemeColors::current();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(indent(), 0, 0, 0);
    row->setSpacing(0);
    auto *expander = new QLabel(this);
    expander->setFixedWidth(23);
    expander->setAlignment(Qt::AlignCenter);
    if (node.isExpandable()) {
        const QString chevron = _inputs.isExpanded ? QStringLiteral("chevronDown") : QStringLiteral("chevronRight");
        expander->setPixmap(sharedLineIcon(chevron, colors.onSurfaceVariant, 17).pixmap(17, 17));
    }
    row->addWidget(expander);
    auto *icon = new QLabel(this);
    icon->setFixedWidth(15);
    icon->setPixmap(sharedLineIcon(kindIcon(node.kind), _inputs.isActive ? colors.primary : colors.onSurfaceVariant, 15)
                        .pixmap(15, 15));
    row->addWidget(icon);
    row->addSpacing(7);
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("desktop-tree-row-title"));
    _title->setTextFormat(Qt::PlainText);
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont font = _title->font();
    font.setWeight(_inputs.isActive || isBook ? QFont::Bold : QFont::Medium);
    _title->setFont(font);
    _title->setText(QFontMetrics(font).elidedText(node.title, Qt::ElideRight, 220));
    _title->setToolTip(node.title);
    if (_inputs.isActive) _title->setStyleSheet(QStringLiteral("color: %1;").arg(colors.primary.name()));
    row->addWidget(_title, 1);
    if (!node.subtitle.isEmpty()) {
        auto *subtitle = new QLabel(this);
        subtitle->setObjectName(QStringLiteral("desktop-tree-row-subtitle"));
        subtitle->setTextFormat(Qt::PlainText);
        QFont small = subtitle->font();
        small.setPixelSize(10);
        subtitle->setFont(small);
        subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(colors.onSurfaceVariant.name()));
        subtitle->setText(QFontMetrics(small).elidedText(node.subtitle, Qt::ElideRight, 86));
        subtitle->setMaximumWidth(86);
        row->addWidget(subtitle);
        row->addSpacing(4);
    }
    if (node.chapterId) {
        // The slot keeps its width while the button is hidden, so titles never move.
        auto *slot = new QWidget(this);
        slot->setFixedWidth(31);
        auto *slotLayout = new QHBoxLayout(slot);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        _menuButton = new QToolButton(slot);
        _menuButton->setObjectName(QStringLiteral("desktop-tree-row-more"));
        const QString more = _inputs.isEnglish ? QStringLiteral("More actions") : QStringLiteral("更多操作");
        _menuButton->setToolTip(more);
        _menuButton->setAccessibleName(more);
        _menuButton->setIcon(sharedLineIcon(QStringLiteral("moreHoriz"), colors.onSurfaceVariant, 16));
        _menuButton->setAutoRaise(true);
        _menuButton->hide();
        slotLayout->addWidget(_menuButton);
        row->addWidget(slot);
        connect(_menuButton, &QToolButton::clicked, this, [this] {
            QMenu *menu = _buildMenu();
            menu->popup(_menuButton->mapToGlobal(QPoint(0, _menuButton->height())));
        });
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) { _showContextMenu(position); });
    }
}

QMenu *DesktopTreeRow::_buildMenu() {
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("desktop-tree-row-menu"));
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px; }"));
    const QPointer<DesktopTreeRow> self(this);
    for (const auto &[label, value] : menuItems(_inputs.canRename, _inputs.isEnglish)) {
        QAction *action = menu->addAction(label);
        action->setObjectName(value);
        connect(action, &QAction::triggered, this, [self, value] {
            // Dismissing calls nothing; a row rebuilt meanwhile calls nothing either.
            if (self && self->_inputs.onMenuAction) self->_inputs.onMenuAction(value);
        });
    }
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    return menu;
}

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

void DesktopTreeRow::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _inputs.onTap) {
        // The tap may rebuild the tree and delete this row.
        const std::function<void()> tap = _inputs.onTap;
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void DesktopTreeRow::setKeyboardCurrent(bool current) {
    if (current == _keyboardCurrent) return;
    _keyboardCurrent = current;
    update();
}

void DesktopTreeRow::paintEvent(QPaintEvent *) {
    if (!_inputs.isActive && !_keyboardCurrent) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QColor fill = colors.primaryContainer;
    fill.setAlphaF(0.42);
    painter.setPen(_keyboardCurrent ? QPen(colors.primary, 1.5) : QPen(Qt::NoPen));
    painter.setBrush(_inputs.isActive ? QBrush(fill) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(QRectF(rect()).adjusted(2.75, 1.75, -2.75, -1.75), 8, 8);
}

_ChapterTitleDialog::_ChapterTitleDialog(DesktopChapterTitleDialogInputs inputs,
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
        _field->setMaxLength(*inputs.maxLength);
        _counter = new QLabel(this);
        _counter->setAlignment(Qt::AlignRight);
        const int limit = *inputs.maxLength;
        auto count = [this, limit] { _counter->setText(QStringLiteral("%1/%2").arg(_field->text().size()).arg(limit)); };
        connect(_field, &QLineEdit::textChanged, this, count);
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
    connect(cancel, &QPushButton::clicked, this, &_ChapterTitleDialog::_cancel);
    connect(confirm, &QPushButton::clicked, this, &_ChapterTitleDialog::_submit);
    connect(_field, &QLineEdit::returnPressed, this, &_ChapterTitleDialog::_submit);
    _field->setFocus();
}

void _ChapterTitleDialog::_submit() {
    const QString title = TextRules::trim(_field->text());
    if (title.isEmpty()) return;
    if (_done) _done(title);
}

void _ChapterTitleDialog::_cancel() {
    if (_done) _done(std::nullopt);
}

QCoro::Task<std::optional<QString>> desktopChapterTitleDialog(QWidget *context, DesktopChapterTitleDialogInputs inputs) {
    AppSheetConfig config;
    config.title = inputs.title;
    config.maxWidth = 420;
    config.showDragHandle = false;
    config.dragEnabled = false;
    config.contentKey = QStringLiteral("desktop-chapter-title-sheet");
    AppSheet::Builder builder = [inputs](AppSheetFrame &frame) {
        const QPointer<AppSheetFrame> owner(&frame);
        auto *content = new _ChapterTitleDialog(inputs, [owner](std::optional<QString> title) {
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
    if (!result || !result->isValid() || result->toString().isEmpty()) co_return std::nullopt;
    co_return result->toString();
}

} // namespace inkvale
