#pragma once

#include "features/cover/domain/cover_display_preferences.h"

#include <QGraphicsEffect>
#include <QImage>
#include <QPainterPath>
#include <QWidget>

namespace inkvale {

// Draws a cover the way the user framed covers: rounded corners that follow the cover's
// width (smaller on the spine side) and the spine effect along the left edge.
class CoverDisplayEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit CoverDisplayEffect(QObject *parent = nullptr) : QGraphicsEffect(parent) {}

    void setPreferences(const CoverDisplayPreferences &preferences);
    const CoverDisplayPreferences &preferences() const { return _preferences; }

    // The cover outline in a box of the given size.
    static QPainterPath outline(const QSizeF &size, const CoverDisplayPreferences &preferences);
    // The slight turn of the cover about its left edge for the perspective spine.
    static QTransform perspective(const QSizeF &size);

    // How many times the framed cover was composed (tests and benchmarks count them).
    int composeCount() const { return _composes; }

protected:
    void draw(QPainter *painter) override;

private:
    bool _sourceUnchanged(const QPainter *painter) const;

    CoverDisplayPreferences _preferences;
    QImage _mask;
    CoverDisplayPreferences _maskPreferences;
    // The last composed cover and what it was composed from.
    QPixmap _source;
    QPoint _sourceOffset;
    QImage _frame;
    CoverDisplayPreferences _framePreferences;
    int _composes = 0;
};

// Frames any cover view. Reads the display preferences each time it is shown, so a change
// on the settings page shows the next time a cover appears.
class CoverDisplay : public QWidget {
    Q_OBJECT
public:
    explicit CoverDisplay(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return _child; }
    CoverDisplayEffect *effect() const { return _effect; }
    void reloadPreferences();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *_child;
    QBrush _childBackground = Qt::NoBrush;
    CoverDisplayEffect *_effect;
};

} // namespace inkvale
