#pragma once

#include "shared/domain/cover_display_preferences.h"

#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

namespace inkvale {

// The user's cover framing: rounded corners that follow the cover's width (smaller on the
// spine side) and the spine effect along the left edge.
struct CoverFrame {
    // The cover outline in a box of the given size.
    static QPainterPath outline(const QSizeF &size, const CoverDisplayPreferences &preferences);
    // The slight turn of the cover about its left edge for the perspective spine.
    static QTransform perspective(const QSizeF &size);
    // The outline as an alpha mask of the given pixel size and ratio.
    static QImage mask(QSize pixels, qreal ratio, const CoverDisplayPreferences &preferences);
    // `content` (premultiplied, with its device pixel ratio) framed: the spine drawn over it
    // (or the content turned), then cut to `mask`.
    static QImage framed(const QImage &content, const QImage &mask, const CoverDisplayPreferences &preferences);
};

// Frames any cover view. The child and everything inside it draw into a picture of their
// own, which is framed once and drawn as kept until what they draw, the size or the framing
// changes. Reads the display preferences each time it is shown, so a change on the settings
// page shows the next time a cover appears.
class CoverDisplay : public QWidget {
    Q_OBJECT
public:
    explicit CoverDisplay(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return _child; }
    void reloadPreferences();
    void setPreferences(const CoverDisplayPreferences &preferences);
    const CoverDisplayPreferences &preferences() const { return _preferences; }
    // How many times the framed cover was composed (tests and benchmarks count them).
    int composeCount() const { return _composes; }
    // Lets go of the framed picture and the copy it was framed from; the next paint composes
    // them again. For a cover only ever drawn through a copy of its own (a grab).
    void releaseKeptFrame();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _watch(QWidget *widget);
    void _refresh();
    void _drawOver(QWidget *painted);

    QPointer<QWidget> _child;
    QBrush _childBackground = Qt::NoBrush;
    CoverDisplayPreferences _preferences;
    // What the child drew last and its framed picture.
    QImage _content;
    QImage _framed;
    CoverDisplayPreferences _framedPreferences;
    // Set while the child draws into `_content`: its paint events go through then.
    bool _rendering = false;
    int _composes = 0;
};

} // namespace inkvale
