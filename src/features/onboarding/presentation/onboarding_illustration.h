#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

class QSvgRenderer;
class QVariantAnimation;

namespace inkvale {

enum class OnboardingIllustrationKind { writingStudio, graphCompanion, aiCompanion, allianceCircle };

QString onboardingIllustrationName(OnboardingIllustrationKind kind);
// "assets/onboarding/<name>.svg".
QString onboardingIllustrationAsset(OnboardingIllustrationKind kind);
// The message key of the picture's spoken label.
QString onboardingIllustrationLabelKey(OnboardingIllustrationKind kind);

// A mark path measured once: its points at even steps of length, so tracing a part of it
// costs no measuring per frame.
struct OnboardingMarkPath {
    QPainterPath path;
    QPolygonF points;
    double length = 0;

    explicit OnboardingMarkPath(QPainterPath source);
    // The point at that distance along the path, clamped to its ends.
    QPointF pointAtLength(double distance) const;
    // The points from the start up to that distance.
    QPolygonF leadingPart(double distance) const;
};

// The scene of motion over (or, for the story map, beneath) a slide's picture, drawn in a
// 300 by 210 design space scaled to the box, at a progress from 0 to 1.
class OnboardingSceneMotionPainter {
public:
    OnboardingSceneMotionPainter(OnboardingIllustrationKind kind, double progress) : _kind(kind), _progress(progress) {}

    void paint(QPainter &painter, const QSizeF &size) const;

    // The progress mapped onto [begin, end] and eased out (cubic).
    double phase(double begin, double end) const;
    // Strokes the leading fraction of the path; the point reached (the start at 0).
    static QPointF trace(QPainter *painter, const OnboardingMarkPath &mark, const QColor &color, double fraction);
    // The point between from and to at t, raised by a hop of 12 at the middle.
    static QPointF lift(QPointF from, QPointF to, double t);
    // Where the writing scene's pencil tip stands.
    QPointF pencilTip() const;

    static const OnboardingMarkPath &firstMark();
    static const OnboardingMarkPath &secondMark();
    static const OnboardingMarkPath &clueReturn();
    // How many times the shared mark paths were built in this process.
    static int pathConstructions();

private:
    void _paintWriting(QPainter &painter) const;
    void _paintMap(QPainter &painter) const;
    void _paintSuggestion(QPainter &painter) const;
    void _paintReply(QPainter &painter) const;
    static void _paintPencil(QPainter &painter, QPointF tip);
    static void _line(QPainter &painter, QPointF from, QPointF to, const QColor &color, double width);

    OnboardingIllustrationKind _kind;
    double _progress;
};

// The motion layer on its own widget, so each frame repaints nothing else.
class OnboardingMotionLayer : public QWidget {
    Q_OBJECT
public:
    OnboardingMotionLayer(OnboardingIllustrationKind kind, QWidget *parent = nullptr);
    double progress() const { return _progress; }
    void setProgress(double progress);
    int paintCount() const { return _paints; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OnboardingIllustrationKind _kind;
    double _progress = 1.0;
    int _paints = 0;
};

// A slide's picture box (10:7) with its scene, played once over 1.5 seconds each time the
// slide becomes current, unless motion is turned off (INKVALE_REDUCED_MOTION); otherwise it
// rests at the finished scene.
class OnboardingIllustration : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingIllustration(OnboardingIllustrationKind kind, QWidget *parent = nullptr);

    OnboardingIllustrationKind kind() const { return _kind; }
    void setActive(bool active);
    bool isActive() const { return _active; }
    bool isPlaying() const;
    double progress() const;
    OnboardingMotionLayer *motionLayer() const { return _motion; }
    QWidget *picture() const { return _picture; }

    static bool reducedMotion();
    static void setReducedMotionOverride(std::optional<bool> value);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 7 / 10; }
    QSize sizeHint() const override { return {320, 224}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _syncMotion();

    OnboardingIllustrationKind _kind;
    bool _active = false;
    bool _playing = false;
    QWidget *_picture = nullptr;
    OnboardingMotionLayer *_motion = nullptr;
    QVariantAnimation *_animation = nullptr;
};

// The page's soft backdrop: two faint ovals from beyond the top right and bottom left corners.
class OnboardingBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingBackdrop(QWidget *parent = nullptr);
    // The ovals' radius for a page: 0.36 of its shorter side, kept within 64..160.
    static double radiusFor(const QSizeF &size);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace inkvale
