#pragma once

#include "app/platform/ui_task.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace inkvale {

// A picture of a person drawn from a local file or a network address (through the network
// image loader, so only https), scaled to cover its square box and centred, optionally
// inside a circle. The fallback shows while the picture
// loads and in place of one that cannot be read or decoded.
class SharedAvatarImage : public QWidget {
    Q_OBJECT
public:
    enum class Origin { localFile, network };

    SharedAvatarImage(Origin origin, const QString &source, bool isSvg, int size, QWidget *fallback,
                      QWidget *parent = nullptr);

    bool hasPicture() const { return !_picture.isNull(); }
    QImage picture() const { return _picture; }
    void setCircular(bool circular);
    QWidget *fallback() const { return _fallback; }

signals:
    // Loading ended, with or without a picture.
    void settled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static UiTask<> _load(QPointer<SharedAvatarImage> self, Origin origin, QString source, bool isSvg, int size);
    void _settle(const QImage &picture);

    QImage _picture;
    bool _circular = false;
    QPointer<QWidget> _fallback;
};

// The avatar of a local file: nothing when no file exists at the path (checked at once), so
// the caller shows its own fallback; else a SharedAvatarImage of the file that takes over the
// fallback. Callers decide isSvg by a case-insensitive ".svg" ending.
QWidget *buildLocalFileAvatar(const QString &path, QWidget *fallback, bool isSvg, int size);

} // namespace inkvale
