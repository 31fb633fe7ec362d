#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QWidget>

class QPainter;

namespace inkvale {

// A picture that fills its owner's box, cropped and centred, scaled on a worker for the box's
// device pixels (the network image loader's scaling, kept and shared): a grid of large pictures
// never scales on the UI thread. Until the scaled picture is there, the last one scaled is
// stretched over the box, or nothing is drawn.
class SharedFillPicture : public QObject {
    Q_OBJECT
public:
    explicit SharedFillPicture(QWidget *owner);

    void setImage(const QImage &image);
    const QImage &image() const { return _image; }
    bool hasImage() const { return !_image.isNull(); }
    // Whether a picture scaled for the box is drawn (not one stretched or none).
    bool isScaledFor(QSize box) const;

    // Draws the picture over `box` (the caller clips); false when there is nothing to draw yet.
    // Asks for the scaling the box needs, and repaints the owner once it is there.
    bool paint(QPainter &painter, const QRectF &box);

signals:
    void scaled();

private:
    QSize _pixelsFor(QSize box) const;
    void _request(QSize pixels);

    QPointer<QWidget> _owner;
    QImage _image;
    QImage _scaled;
    QSize _scaledFor;
    QSize _asked;
    quint64 _generation = 0;
};

} // namespace inkvale
