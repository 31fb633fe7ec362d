/*
 * Paints a round dot whose colour and opacity follow a save status. setStatus stores the value and
 * hands over to _syncAnimation, which starts or stops a looping animation group. Each animation
 * step writes _opacity and asks for a repaint, and paintEvent combines that opacity with whatever
 * color() answers at that moment. Outside saving the opacity rests at 1.0.
 */
#include "features/editor/presentation/editor_save_status.h"

#include "app/theme_service.h"

#include <QPainter>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

namespace inkvale {

namespace {

// The toolkit's standard ease-in-out curve.
QEasingCurve saveDotEaseInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

EditorSaveStatusDot::EditorSaveStatusDot(EditorSaveStatus status, int size, QWidget *parent)
    : QWidget(parent), _status(status), _size(size) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    _animation = new QSequentialAnimationGroup(this);
    _rise = new QVariantAnimation(_animation);
    _rise->setStartValue(pulseLowOpacity);
    _rise->setEndValue(1.0);
    _rise->setDuration(pulseDurationMs);
    _rise->setEasingCurve(saveDotEaseInOut());
    auto *fall = new QVariantAnimation(_animation);
    fall->setStartValue(1.0);
    fall->setEndValue(pulseLowOpacity);
    fall->setDuration(pulseDurationMs);
    fall->setEasingCurve(saveDotEaseInOut());
    // The group plays its children in the order added, so one loop is 900 ms up and 900 ms down,
    // 1800 ms in all, and each half starts at the opacity where the other ended.
    _animation->addAnimation(_rise);
    _animation->addAnimation(fall);
    _animation->setLoopCount(-1);
    for (QVariantAnimation *step : {_rise, fall}) {
        connect(step, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            // A value that arrives while the group is not running would overwrite the resting
            // opacity of 1.0.
            if (!isPulsing()) return;
            _opacity = value.toDouble();
            update();
        });
    }
    // Colours are read at paint time, so a theme change needs only a repaint.
    if (ThemeService *theme = ThemeService::instance()) {
        connect(theme, &ThemeService::changed, this, qOverload<>(&QWidget::update));
    }
    _syncAnimation();
}

EditorSaveStatusDot::~EditorSaveStatusDot() { _animation->stop(); }

void EditorSaveStatusDot::setStatus(EditorSaveStatus status) {
    if (status == _status) return;
    _status = status;
    _syncAnimation();
    update();
}

bool EditorSaveStatusDot::isPulsing() const { return _animation->state() == QAbstractAnimation::Running; }

void EditorSaveStatusDot::_syncAnimation() {
    if (_status == EditorSaveStatus::saving) {
        if (!isPulsing()) {
            // The rise begins at this value, so a repaint before the first step does not flash at
            // full opacity.
            _opacity = pulseLowOpacity;
            _animation->start();
        }
        return;
    }
    _animation->stop();
    _opacity = 1.0;
}

QColor EditorSaveStatusDot::color() const {
    const AppColorScheme scheme = ThemeService::instance() ? ThemeService::instance()->theme().scheme : AppColorScheme();
    if (_status == EditorSaveStatus::saved) {
        if (scheme.outline.isValid()) return scheme.outline;
        return scheme.onBackground.isValid() ? scheme.onBackground : palette().color(QPalette::WindowText);
    }
    return scheme.error.isValid() ? scheme.error : QColor(0xB3, 0x26, 0x1E);
}

void EditorSaveStatusDot::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(_opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color());
    painter.drawEllipse(QRectF(0, 0, _size, _size));
}

} // namespace inkvale
