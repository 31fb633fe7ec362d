#pragma once

#include <QScrollArea>
#include <QString>

namespace inkvale {

// Makes `area` a column that scrolls up and down only, with no frame, the view itself drawing
// nothing so that the page or sheet shows through; gives `area` back.
inline QScrollArea *sharedColumnScrollArea(QScrollArea *area, const QString &objectName = {}) {
    if (!objectName.isEmpty()) area->setObjectName(objectName);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    area->viewport()->setAutoFillBackground(false);
    return area;
}

} // namespace inkvale
