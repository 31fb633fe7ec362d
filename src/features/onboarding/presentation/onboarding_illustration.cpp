/*
 * Plays a short drawn scene over, or for the story map beneath, a static SVG picture.
 * OnboardingIllustration owns the picture, a transparent motion layer and a linear animation from
 * 0 to 1; each value goes to the layer, whose paint event builds an OnboardingSceneMotionPainter
 * for that progress. The painter keeps no clock: every frame follows from kind and progress alone,
 * with phase cutting the run into eased windows. Stroke paths are measured once and shared.
 * OnboardingBackdrop is independent of all this and paints two soft shapes in theme colours.
 */
#include "features/onboarding/presentation/onboarding_illustration.h"

#include "app/platform/app_asset_bundle.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QEasingCurve>
#include <QPainter>
#include <QSvgWidget>
#include <QVariantAnimation>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace inkvale {

namespace {

constexpr QColor inkColor{0x60, 0x46, 0x38};
constexpr QColor sepiaLine{0xAC, 0x8B, 0x6D};
constexpr QColor clayAccent{0xB3, 0x6B, 0x4B};
constexpr QColor cardPaper{0xFF, 0xF1, 0xE1};
constexpr QColor bubbleColor{0xF3, 0xCC, 0xAE};
constexpr QColor pencilBody{0x8B, 0x9D, 0x73};
constexpr QColor pencilOutline{0x64, 0x74, 0x4F};
// The phase windows below are fractions of this time: a window from 0.12 to 0.40 runs from 180 to
// 600 ms.
constexpr int sceneMilliseconds = 1500;

std::atomic<int> markPathConstructions{0};

// Empty means no override, so false can still force motion on against the environment variable.
std::optional<bool> &reducedMotionOverride() {
    static std::optional<bool> value;
    return value;
}

double easeOutCubic(double t) {
    const double u = 1.0 - std::clamp(t, 0.0, 1.0);
    return 1.0 - u * u * u;
}

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with opacity
// 0.07 ends at 0.035.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(std::clamp(opacity, 0.0, 1.0) * color.alphaF()));
    return color;
}

// Points per unit of length when a mark is measured: fine enough that the polyline reads as
// the curve at twice the design size.
constexpr double markSamplesPerUnit = 1.0;

struct MarkPaths {
    OnboardingMarkPath first;
    OnboardingMarkPath second;
    OnboardingMarkPath clue;
};

// Built and measured once for the whole process: every painter of every slide shares them.
const MarkPaths &markPaths() {
    static const MarkPaths paths = [] {
        // Counts the three paths built below. The static initialiser runs once, so the count goes
        // from 0 to 3 on first use and stays there however many painters exist.
        markPathConstructions.fetch_add(3);
        QPainterPath first;
        first.moveTo(113, 111);
        first.cubicTo(122, 104, 126, 114, 134, 110);
        first.cubicTo(146, 104, 150, 113, 157, 110);
        first.quadTo(164, 107, 174, 109);
        QPainterPath second;
        second.moveTo(113, 127);
        second.cubicTo(122, 121, 125, 130, 133, 125);
        second.quadTo(142, 121, 151, 125);
        QPainterPath clue;
        clue.moveTo(224, 58);
        // Runs from the upper right back to (150, 106), the hub where the threads in _paintMap
        // meet; moving either point means moving the other.
        clue.cubicTo(201, 14, 146, 26, 146, 64);
        clue.quadTo(146, 86, 150, 106);
        return MarkPaths{OnboardingMarkPath(first), OnboardingMarkPath(second), OnboardingMarkPath(clue)};
    }();
    return paths;
}

} // namespace

// The result is also part of the asset file name and of the widgets' object names, so changing a
// string here needs a matching SVG file. The empty string after the switch is for values outside
// the enumerators.
QString onboardingIllustrationName(OnboardingIllustrationKind kind) {
    switch (kind) {
    case OnboardingIllustrationKind::writingStudio:
        return QStringLiteral("writing_studio");
    case OnboardingIllustrationKind::graphCompanion:
        return QStringLiteral("graph_companion");
    case OnboardingIllustrationKind::aiCompanion:
        return QStringLiteral("ai_companion");
    case OnboardingIllustrationKind::allianceCircle:
        return QStringLiteral("alliance_circle");
    }
    return {};
}

QString onboardingIllustrationAsset(OnboardingIllustrationKind kind) {
    return QStringLiteral("assets/onboarding/") + onboardingIllustrationName(kind) + QStringLiteral(".svg");
}

QString onboardingIllustrationLabelKey(OnboardingIllustrationKind kind) {
    switch (kind) {
    case OnboardingIllustrationKind::writingStudio:
        return QStringLiteral("onboardingArtWriting");
    case OnboardingIllustrationKind::graphCompanion:
        return QStringLiteral("onboardingArtStory");
    case OnboardingIllustrationKind::aiCompanion:
        return QStringLiteral("onboardingArtAi");
    case OnboardingIllustrationKind::allianceCircle:
        return QStringLiteral("onboardingArtAcademy");
    }
    return {};
}

// ---------------------------------------------------------------- painter

OnboardingMarkPath::OnboardingMarkPath(QPainterPath source) : path(std::move(source)), length(path.length()) {
    // At least two steps, so there is always a segment to interpolate on. A length of 61.5 gives
    // 62 steps and 63 points.
    const int steps = std::max(2, int(std::ceil(length * markSamplesPerUnit)));
    points.reserve(steps + 1);
    // A percentage on a curved QPainterPath is not proportional to length, so each distance is
    // converted first. The points then lie evenly along the curve, which lets the lookups below
    // use plain index arithmetic.
    for (int i = 0; i <= steps; ++i) points << path.pointAtPercent(path.percentAtLength(length * i / steps));
}

QPointF OnboardingMarkPath::pointAtLength(double distance) const {
    const int last = int(points.size()) - 1;
    const double position = std::clamp(distance / length, 0.0, 1.0) * last;
    // Capped at the last segment so that index + 1 stays valid at the very end. With length 100
    // and 101 points, distance 25.4 gives index 25 and t 0.4, while distance 100 gives index 99
    // and t 1.
    const int index = std::min(last - 1, int(position));
    const double t = position - index;
    return points[index] + (points[index + 1] - points[index]) * t;
}

QPolygonF OnboardingMarkPath::leadingPart(double distance) const {
    const int last = int(points.size()) - 1;
    const double position = std::clamp(distance / length, 0.0, 1.0) * last;
    // Takes the whole samples passed so far; the interpolated end is added after them, so the
    // stroke grows smoothly instead of jumping from sample to sample. Distance 25.4 of 100 takes
    // points 0 to 25, then the point at 25.4.
    QPolygonF part = points.mid(0, int(position) + 1);
    part << pointAtLength(distance);
    return part;
}

const OnboardingMarkPath &OnboardingSceneMotionPainter::firstMark() { return markPaths().first; }
const OnboardingMarkPath &OnboardingSceneMotionPainter::secondMark() { return markPaths().second; }
const OnboardingMarkPath &OnboardingSceneMotionPainter::clueReturn() { return markPaths().clue; }
int OnboardingSceneMotionPainter::pathConstructions() { return markPathConstructions.load(); }

// Maps the scene's progress to a window's own 0 to 1, eased to slow towards its end. For the
// window 0.12 to 0.40, progress 0.26 is halfway and gives 1 - 0.5³ = 0.875. The two early returns
// also keep a window of zero width from reaching the division.
double OnboardingSceneMotionPainter::phase(double begin, double end) const {
    if (_progress <= begin) return 0.0;
    if (_progress >= end) return 1.0;
    return easeOutCubic((_progress - begin) / (end - begin));
}

// Draws the leading fraction of a mark and returns where it ends. With a null painter it only
// computes that point, which is how pencilTip follows the ink without drawing it.
QPointF OnboardingSceneMotionPainter::trace(QPainter *painter, const OnboardingMarkPath &mark, const QColor &color,
                                            double fraction) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    // Returns before drawing, so a mark leaves nothing on the page until its window opens.
    if (fraction <= 0.0) return mark.points.first();
    const double distance = mark.length * fraction;
    if (painter) {
        painter->setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPolyline(mark.leadingPart(distance));
    }
    return mark.pointAtLength(distance);
}

QPointF OnboardingSceneMotionPainter::lift(QPointF from, QPointF to, double t) {
    const QPointF point = from + (to - from) * t;
    // The term t(1 - t) is zero at both ends and 0.25 in the middle, so the path meets both points
    // exactly and rises at most 12 units above the straight line. Smaller y is higher on screen.
    return {point.x(), point.y() - 48.0 * t * (1.0 - t)};
}

QPointF OnboardingSceneMotionPainter::pencilTip() const {
    const OnboardingMarkPath &first = firstMark();
    const OnboardingMarkPath &second = secondMark();
    // These two windows must equal those in _paintWriting, or the pencil would drift from the end
    // of the ink. The colour plays no part with a null painter.
    const QPointF firstTip = trace(nullptr, first, inkColor, phase(0.12, 0.40));
    const QPointF secondTip = trace(nullptr, second, inkColor, phase(0.64, 0.85));
    if (_progress < 0.12) {
        const QPointF start = first.points.first();
        // The pencil comes down onto the first mark, from y 101 at progress 0 to y 111 at 0.12.
        return {start.x(), start.y() - 10.0 * (1.0 - phase(0.0, 0.12))};
    }
    // The first stroke is finished at 0.40, so its tip stays still until 0.49 and the pencil rests
    // there before it moves to the second mark.
    if (_progress < 0.49) return firstTip;
    if (_progress < 0.64) return lift(firstTip, second.points.first(), phase(0.49, 0.64));
    if (_progress < 0.85) return secondTip;
    return lift(secondTip, QPointF(217, 160), phase(0.85, 1.0));
}

void OnboardingSceneMotionPainter::paint(QPainter &painter, const QSizeF &size) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // All scenes are drawn in a 300 by 210 space, the 10:7 shape that resizeEvent gives the layer.
    // Pen widths scale too: at 600 by 420 a 2.6 stroke is 5.2 wide.
    painter.scale(size.width() / 300.0, size.height() / 210.0);
    switch (_kind) {
    case OnboardingIllustrationKind::writingStudio:
        _paintWriting(painter);
        break;
    case OnboardingIllustrationKind::graphCompanion:
        _paintMap(painter);
        break;
    case OnboardingIllustrationKind::aiCompanion:
        _paintSuggestion(painter);
        break;
    case OnboardingIllustrationKind::allianceCircle:
        _paintReply(painter);
        break;
    }
    painter.restore();
}

void OnboardingSceneMotionPainter::_line(QPainter &painter, QPointF from, QPointF to, const QColor &color, double width) {
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(from, to);
}

void OnboardingSceneMotionPainter::_paintWriting(QPainter &painter) const {
    trace(&painter, firstMark(), inkColor, phase(0.12, 0.40));
    trace(&painter, secondMark(), inkColor, phase(0.64, 0.85));
    // Drawn after both marks so that the pencil covers the ink.
    _paintPencil(painter, pencilTip());
}

void OnboardingSceneMotionPainter::_paintPencil(QPainter &painter, QPointF tip) {
    painter.save();
    painter.translate(tip);
    // The origin is the writing point, so translating to the tip puts it exactly there. The dark
    // triangle below reuses the body's first two corners and its last one.
    const QPolygonF body({{0, 0}, {3, -12}, {27, -43}, {36, -36}, {12, -5}});
    painter.setPen(QPen(pencilOutline, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(pencilBody);
    painter.drawPolygon(body);
    painter.setPen(Qt::NoPen);
    painter.setBrush(inkColor);
    painter.drawPolygon(QPolygonF({{0, 0}, {3, -12}, {12, -5}}));
    painter.restore();
}

void OnboardingSceneMotionPainter::_paintMap(QPainter &painter) const {
    const QPointF hub(150, 106);
    const QPointF nodes[] = {{75, 61}, {72, 149}, {226, 151}};
    for (int i = 0; i < 3; ++i) {
        // The threads start one after another and overlap: 0.08 to 0.32, 0.16 to 0.40 and 0.24 to
        // 0.48. The last is complete before the clue sets out at 0.51.
        const double t = phase(0.08 + 0.08 * i, 0.32 + 0.08 * i);
        if (t <= 0.0) continue;
        _line(painter, hub, hub + (nodes[i] - hub) * t, sepiaLine, 2.5);
    }
    trace(&painter, clueReturn(), clayAccent, phase(0.51, 0.94));
}

void OnboardingSceneMotionPainter::_paintSuggestion(QPainter &painter) const {
    const double a = phase(0.12, 0.68);
    painter.save();
    // The card slides up and left into place while it fades in. At progress 0.40 a is 0.875, which
    // leaves an offset of 1.5 by 1.
    painter.translate(12.0 * (1.0 - a), 8.0 * (1.0 - a));
    painter.setPen(QPen(withOpacity(sepiaLine, a), 1.6));
    painter.setBrush(withOpacity(cardPaper, a));
    painter.drawRoundedRect(QRectF(QPointF(149, 75), QPointF(261, 158)), 13, 13);
    _line(painter, {167, 116}, {234, 116}, withOpacity(sepiaLine, a), 4);
    _line(painter, {167, 128}, {213, 128}, withOpacity(sepiaLine, a), 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(clayAccent, a));
    painter.drawPolygon(QPolygonF({{172, 86}, {175, 93}, {182, 96}, {175, 99}, {172, 106}, {169, 99}, {162, 96}, {169, 93}}));
    // Begins at 0.62, shortly before the card settles at 0.68, and shares its translation, so the
    // lens moves with the card.
    const double lens = phase(0.62, 1.0);
    painter.setPen(QPen(withOpacity(inkColor, lens), 1.7, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(236, 140), 5, 5);
    painter.drawLine(QPointF(240, 144), QPointF(244, 148));
    painter.restore();
}

void OnboardingSceneMotionPainter::_paintReply(QPainter &painter) const {
    const double a = phase(0.16, 0.84);
    painter.save();
    painter.translate(0, 12.0 * (1.0 - a));
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(QPointF(170, 52), QPointF(252, 93)), 13, 13);
    QPainterPath tail;
    tail.addPolygon(QPolygonF({{214, 89}, {227, 89}, {215, 102}}));
    tail.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(bubbleColor, a));
    // Joined into one shape because tail and bubble overlap between y 89 and 93; filled
    // separately, that strip would look darker while the colour is translucent.
    painter.drawPath(bubble.united(tail));
    const double lines = phase(0.39, 0.96);
    _line(painter, {184, 68}, {237, 68}, withOpacity(inkColor, lines), 3.2);
    _line(painter, {184, 78}, {220, 78}, withOpacity(inkColor, lines), 3.2);
    painter.restore();
}

// ---------------------------------------------------------------- widgets

OnboardingMotionLayer::OnboardingMotionLayer(OnboardingIllustrationKind kind, QWidget *parent)
    : QWidget(parent), _kind(kind) {
    setObjectName(QStringLiteral("onboarding-motion-layer"));
    // The layer lies over the picture in most scenes; mouse events pass through to what is below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void OnboardingMotionLayer::setProgress(double progress) {
    progress = std::clamp(progress, 0.0, 1.0);
    // An unchanged value causes no repaint, such as a second 1.0 at the end of a scene.
    if (progress == _progress) return;
    _progress = progress;
    update();
}

void OnboardingMotionLayer::paintEvent(QPaintEvent *) {
    ++_paints;
    QPainter painter(this);
    OnboardingSceneMotionPainter(_kind, _progress).paint(painter, size());
}

// The override wins over the environment. There, unset, empty and "0" mean full motion and
// everything else means reduced, even "false".
bool OnboardingIllustration::reducedMotion() {
    if (reducedMotionOverride()) return *reducedMotionOverride();
    const QByteArray value = qgetenv("INKVALE_REDUCED_MOTION");
    return !value.isEmpty() && value != "0";
}

// Only stores the value; a scene takes it up the next time _syncMotion runs.
void OnboardingIllustration::setReducedMotionOverride(std::optional<bool> value) { reducedMotionOverride() = value; }

OnboardingIllustration::OnboardingIllustration(OnboardingIllustrationKind kind, QWidget *parent)
    : QWidget(parent), _kind(kind) {
    setObjectName(QStringLiteral("onboarding-illustration-") + onboardingIllustrationName(kind));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto *svg = new QSvgWidget(this);
    svg->setObjectName(QStringLiteral("onboarding-art-") + onboardingIllustrationName(kind));
    try {
        svg->load(AppAssetBundle::shared()->load(onboardingIllustrationAsset(kind)));
    } catch (...) {
        // A missing picture leaves the box empty; the scene still plays.
    }
    svg->setAccessibleName(appText(onboardingIllustrationLabelKey(kind)));
    _picture = svg;
    _motion = new OnboardingMotionLayer(kind, this);
    // The story map's threads run beneath its picture.
    if (kind == OnboardingIllustrationKind::graphCompanion) {
        // Both are children of this widget, so stacking order alone decides which covers the
        // other.
        _motion->lower();
    } else {
        _motion->raise();
    }
    connectRetranslate(this, [this] { _picture->setAccessibleName(appText(onboardingIllustrationLabelKey(_kind))); });

    _animation = new QVariantAnimation(this);
    _animation->setDuration(sceneMilliseconds);
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    // Linear on purpose, since phase already eases each window; a curve here would ease twice and
    // shift the windows in time.
    _animation->setEasingCurve(QEasingCurve::Linear);
    connect(_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { _motion->setProgress(value.toDouble()); });
}

void OnboardingIllustration::setActive(bool active) {
    _active = active;
    _syncMotion();
}

bool OnboardingIllustration::isPlaying() const { return _animation->state() == QAbstractAnimation::Running; }

double OnboardingIllustration::progress() const { return _motion->progress(); }

void OnboardingIllustration::_syncMotion() {
    const bool play = _active && !reducedMotion();
    // Setting the same state again does not restart the scene. _playing stays true after the
    // animation has run out, so a replay needs setActive(false) first.
    if (play == _playing) return;
    _playing = play;
    _animation->stop();
    if (play) {
        // Rewound before the start, so the finished frame of an earlier run does not show again.
        _motion->setProgress(0.0);
        _animation->start();
    } else {
        // A scene that stops rests on its finished frame, not wherever it was interrupted.
        _motion->setProgress(1.0);
    }
}

void OnboardingIllustration::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The box keeps 10:7 inside whatever it is given, centred.
    int width = this->width();
    // Fits the width first and falls back to the height. In 400 by 200 the width would need a
    // height of 280, so the box becomes 285 by 200 at x 57.
    int height = width * 7 / 10;
    if (height > this->height()) {
        height = this->height();
        width = height * 10 / 7;
    }
    const QRect box((this->width() - width) / 2, (this->height() - height) / 2, width, height);
    _picture->setGeometry(box);
    // Layer and picture must share one box, or the strokes would no longer line up with the
    // artwork.
    _motion->setGeometry(box);
}

OnboardingBackdrop::OnboardingBackdrop(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("onboarding-backdrop"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double OnboardingBackdrop::radiusFor(const QSizeF &size) {
    // 0.36 of the shorter side, within 64 to 160: 300 by 500 gives 108, 800 by 600 would give 216
    // and is held at 160.
    return std::clamp(std::min(size.width(), size.height()) * 0.36, 64.0, 160.0);
}

void OnboardingBackdrop::paintEvent(QPaintEvent *) {
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    const double r = radiusFor(size());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(colors.primary, 0.07));
    // Centred just beyond the right edge near the top, so only part of the shape shows; the second
    // sits beyond the lower left corner in the same way. Both scale with r.
    painter.drawEllipse(QPointF(width() + 0.16 * r, 0.1 * r), 0.75 * r, 0.825 * r);
    // The theme publishes no tertiary colour; the secondary one stands in.
    QColor secondary = palette().color(QPalette::Highlight);
    if (!secondary.isValid()) secondary = colors.primary;
    painter.setBrush(withOpacity(secondary, 0.05));
    painter.drawEllipse(QPointF(-0.36 * r, height() + 0.22 * r), 0.66 * r, 0.8 * r);
}

} // namespace inkvale
