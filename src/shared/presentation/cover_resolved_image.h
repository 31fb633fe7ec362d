#pragma once

#include "app/platform/ui_task.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace inkvale {

// The picture a source string names, in the one order every cover view uses: a bundled asset
// (older catalogue paths included), bytes in the session image cache, a local file (read once
// per process, then kept in that cache), else an http(s) address through the network image
// loader (so only https, with its size and time caps). A null image when there is none or it
// cannot be decoded.
QCoro::Task<QImage> resolveCoverImage(QString source);

// Shows a picture named by a source string: an asset of the cover assets (older catalogue
// paths included), bytes in the session image cache, an http(s) address (through the
// network image loader, so only https), or a local file (read once per process, then served
// from the cache). Until a picture is there, and when
// it cannot be loaded or decoded, the fallback widget is shown (nothing when none is set).
class CoverResolvedImage : public QWidget {
    Q_OBJECT
public:
    enum class Fit { cover, contain };

    explicit CoverResolvedImage(QWidget *parent = nullptr);

    QString source() const { return _source; }
    void setSource(const QString &source);
    void setFit(Fit fit);
    // Taken over; shown in place of a missing picture.
    void setFallback(QWidget *fallback);
    // Drawn clamped to 0..1.
    void setOpacity(double opacity);
    double opacity() const { return _opacity; }

    bool hasPicture() const { return !_picture.isNull(); }
    QImage picture() const { return _picture; }

signals:
    // The picture appeared, changed or was dropped for the fallback.
    void pictureChanged();
    // A load of the current source ended, with a picture or without one.
    void loadFinished(bool hasPicture);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static UiTask<> _resolve(QPointer<CoverResolvedImage> self, QString source, quint64 generation);

    void _setPicture(const QImage &picture, quint64 generation, bool finished);
    void _layoutFallback();

    QString _source;
    Fit _fit = Fit::cover;
    double _opacity = 1.0;
    QImage _picture;
    QPixmap _scaled;
    quint64 _generation = 0;
    QPointer<QWidget> _fallback;
};

} // namespace inkvale
