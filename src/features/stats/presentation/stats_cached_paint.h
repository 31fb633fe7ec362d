#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

namespace inkvale {

// A painted widget's picture, drawn again only when what it shows changes: `key` names the
// content (size, colours, data); the pixel ratio of the target is added to it.
class StatsCachedPaint {
public:
    void paint(QPainter &target, QSize size, const QString &key, const std::function<void(QPainter &)> &draw);
    void invalidate() { _key.clear(); }

private:
    QPixmap _picture;
    QString _key;
};

} // namespace inkvale
