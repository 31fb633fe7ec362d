#pragma once

#include "app/app_theme.h"

#include <QColor>
#include <QFont>
#include <QScrollArea>
#include <QString>
#include <QStringList>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace inkvale {

// The pieces the outline and the relationship node readers share: their colours, fonts,
// plain labels, breadcrumb, scrolling column and outlined cards.

const AppColorScheme &nodeReaderScheme();

// The theme's font of the role on top of the widget's own; weight only when given.
QFont nodeReaderFont(AppTextRole role, const QWidget *base, int weight = -1);

// Story texts are data: always plain, wrapped, in the given font and colour.
QLabel *nodeReaderLabel(const QString &text, QWidget *parent, const QFont &font, const QColor &color);

// The path from the root to the node as crumbs between chevrons: every crumb in the primary
// colour but the last. Named "<prefix>-breadcrumb", its crumbs "<prefix>-crumb".
QWidget *nodeReaderBreadcrumb(const QStringList &titles, const QString &prefix, const QFont &font, int chevronSide,
                              QWidget *parent);

// The reader's scrolling column, on the sheet's surface.
struct NodeReaderColumn {
    QScrollArea *scroll = nullptr;
    QWidget *body = nullptr;
    QVBoxLayout *column = nullptr;
};
NodeReaderColumn nodeReaderColumn(QWidget *context, const QString &objectName, int bottomMargin, int spacing);

// A card's rounded outline over its fill, painted on the widget.
void paintNodeReaderCard(QWidget *card, const QColor &fill);

} // namespace inkvale
