/*
 * Frames a menu's content on the theme's surface with a one pixel line along the top. The
 * constructor places the child either directly in the panel or inside a scroll area, and the
 * layout margins keep the painted line uncovered in both cases.
 */
#include "features/story/presentation/novel_toolbar_menu_panel.h"

#include "app/app_theme_tokens.h"
#include "app/theme_service.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace inkvale {

NovelToolbarMenuPanel::NovelToolbarMenuPanel(QWidget *child, QMargins padding, bool scrollable,
                                             const QString &scrollKey, QWidget *parent)
    : QWidget(parent), _child(child) {
    setObjectName(QStringLiteral("novel-toolbar-menu-panel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 1, 0, 0);
    if (!scrollable) {
        // The extra pixel on top is the row that paintEvent uses for the border. On this path
        // scrollKey is unused and scrollArea() stays null.
        column->setContentsMargins(padding.left(), padding.top() + 1, padding.right(), padding.bottom());
        child->setParent(this);
        column->addWidget(child);
        return;
    }
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(scrollKey);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget(_scroll);
    auto *innerColumn = new QVBoxLayout(inner);
    // The padding sits inside the scrolled widget, so it scrolls along with the child.
    innerColumn->setContentsMargins(padding);
    child->setParent(inner);
    innerColumn->addWidget(child, 1);
    _scroll->setWidget(inner);
    column->addWidget(_scroll);
}

void NovelToolbarMenuPanel::paintEvent(QPaintEvent *) {
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    QPainter painter(this);
    painter.fillRect(rect(), scheme.surface);
    painter.fillRect(QRect(0, 0, width(), 1), AppColors::atAlpha(scheme.outlineVariant, 0.72));
}

} // namespace inkvale
