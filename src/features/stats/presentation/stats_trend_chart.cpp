/*
 * Plots a list of daily values as a smoothed line and eases from one list to the next. A new list
 * stores what is on screen as the starting point, the animation then drives the progress from 0 to
 * 1, and painting blends both lists by it. The axis is worked out from the values whenever it is
 * needed instead of being stored, so labels and drawing follow the same rule.
 */
#include "features/stats/presentation/stats_trend_chart.h"

#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

// How far a control point reaches towards the neighbouring points.
constexpr double curveSmoothness = 0.35;

// A snapshot without a numeric value yields 0 instead of being skipped, so each day keeps its
// place along the bottom.
double metricValue(const StatSnapshot &snapshot, const QString &metric) {
    const auto found = snapshot.values.find(metric.toStdString());
    if (found == snapshot.values.end() || !found->is_number()) return 0;
    return found->get<double>();
}

} // namespace

StatsTrendScale StatsTrendScale::of(const QList<double> &values) {
    StatsTrendScale scale;
    // The search starts from 0, so a list of only negative values is scaled like one of zeros.
    for (double value : values) scale.largest = std::max(scale.largest, value);
    scale.top = std::max(scale.largest * 1.2, 10.0);
    // A largest value of 90 gives a top of 108 and a step of 30, with lines at 0, 30, 60 and 90.
    // The lower bound of 5 also keeps the step above zero, which the loops over the grid lines
    // need in order to end.
    scale.gridStep = scale.largest <= 0 ? 10 : std::clamp(scale.largest / 3, 5.0, 2000.0);
    // Past 16,000 a 2,000 step would draw thousands of lines; eight at most stay readable.
    scale.gridStep = std::max(scale.gridStep, scale.top / 8);
    return scale;
}

StatsTrendChart::StatsTrendChart(QString metric, Transform transform, QWidget *parent)
    : QWidget(parent), _metric(std::move(metric)), _transform(std::move(transform)) {
    setMinimumHeight(220);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _animation = new QVariantAnimation(this);
    _animation->setDuration(400);
    _animation->setEasingCurve(QEasingCurve::InOutCubic);
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _progress = value.toDouble();
        update();
    });
}

void StatsTrendChart::setSnapshots(const QList<StatSnapshot> &snapshots) {
    const bool first = _snapshots.isEmpty() && _values.isEmpty();
    // Has to run before _values and _progress change, because it reads both. A list that arrives
    // in mid-animation then starts from the heights on screen: a point halfway from 10 to 20 goes
    // on from 15 without a jump.
    _from = _shownValues();
    _snapshots = snapshots;
    _values.clear();
    _values.reserve(snapshots.size());
    for (const StatSnapshot &snapshot : snapshots) {
        const double raw = metricValue(snapshot, _metric);
        _values << (_transform ? _transform(raw) : raw);
    }
    // A run still in progress would go on writing _progress and undo the 1 set below.
    _animation->stop();
    if (first || _from == _values) {
        _progress = 1;
        update();
        return;
    }
    _progress = 0;
    _animation->start();
}

bool StatsTrendChart::isAnimating() const { return _animation->state() == QAbstractAnimation::Running; }

// The result is as long as the new list: days beyond the old one rise from 0, and surplus old days
// vanish at once. With _from at 4 and _values at 10 and 6, a progress of 0.5 gives 7 and 3.
QList<double> StatsTrendChart::_shownValues() const {
    if (_progress >= 1) return _values;
    QList<double> shown;
    shown.reserve(_values.size());
    for (qsizetype i = 0; i < _values.size(); ++i) {
        const double from = i < _from.size() ? _from.at(i) : 0;
        shown << from + (_values.at(i) - from) * _progress;
    }
    return shown;
}

// Describes the axis of the final values, even while the animation runs. The loop and the texts
// must match those in _paint.
QStringList StatsTrendChart::leftLabels() const {
    const StatsTrendScale scale = this->scale();
    const QString suffix = _metric == QLatin1String("reading_seconds") ? QStringLiteral("m") : QString();
    QStringList labels;
    // A little slack so a line that lands on the top through rounding still gets its label.
    for (int k = 0; k * scale.gridStep <= scale.top + 1e-9; ++k) {
        // Fractions are cut off, not rounded, so a step of 16.67 reads 0, 16, 33 and so on, while
        // the lines stay at their exact heights.
        labels << QString::number(static_cast<qint64>(std::trunc(k * scale.gridStep))) + suffix;
    }
    return labels;
}

QList<std::pair<int, QString>> StatsTrendChart::bottomLabels() const {
    QList<std::pair<int, QString>> labels;
    // Short lists label every second day and longer ones every fourth: 31 snapshots give the
    // indices 0, 4 and so on up to 28, eight labels.
    const int every = _snapshots.size() < 17 ? 2 : 4;
    for (int i = 0; i < _snapshots.size(); i += every) {
        labels.append({i, QString::number(_snapshots.at(i).date.date().day())});
    }
    return labels;
}

QRectF StatsTrendChart::_plotArea() const {
    // At a height of 220 the plot runs from y 8 to 198. The minimum of 1 keeps the rectangle from
    // turning empty or inside out when the widget is smaller than its margins.
    return QRectF(leftReserved, 8, std::max(1, width() - leftReserved - 8), std::max(1, height() - bottomReserved - 8));
}

// Gathers what the still drawing depends on. Anything new that _paint comes to use needs a place
// here too, or the kept picture may go on showing the old state.
QString StatsTrendChart::_paintKey() const {
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    QString key = QStringLiteral("%1x%2").arg(width()).arg(height());
    for (const QColor &colour : {colors.primary, colors.outlineVariant, colors.onSurfaceVariant}) {
        key += QLatin1Char(' ') + QString::number(colour.rgba(), 16);
    }
    for (const StatSnapshot &snapshot : _snapshots) key += QLatin1Char(' ') + QString::number(snapshot.date.date().day());
    // Seventeen significant digits tell any two different doubles apart, so even a tiny change of
    // value changes the key.
    for (double value : _values) key += QLatin1Char(' ') + QString::number(value, 'g', 17);
    return key;
}

void StatsTrendChart::paintEvent(QPaintEvent *) {
    QPainter target(this);
    if (_progress < 1) {
        _paint(target);
        return;
    }
    // A still chart is drawn once and then repainted from the picture.
    _picture.paint(target, size(), _paintKey(), [this](QPainter &painter) { _paint(painter); });
}

void StatsTrendChart::_paint(QPainter &painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    const QRectF plot = _plotArea();
    const StatsTrendScale target = scale();
    const QList<double> shown = _shownValues();
    // During the animation the axis follows the blended values, so grid and line move together and
    // reach the final scale at the end.
    const StatsTrendScale scale = _progress >= 1 ? target : StatsTrendScale::of(shown);
    // Turns a value into a y coordinate, which grows downwards. Values outside the axis are held
    // at its edges, so a negative one lies on the baseline.
    const auto yAt = [&](double value) { return plot.bottom() - std::clamp(value / scale.top, 0.0, 1.0) * plot.height(); };

    painter.setFont(sharedSizedFont(9));
    QColor grid = colors.outlineVariant;
    grid.setAlphaF(0.6);
    const QString suffix = _metric == QLatin1String("reading_seconds") ? QStringLiteral("m") : QString();
    for (int k = 0; k * scale.gridStep <= scale.top + 1e-9; ++k) {
        const double value = k * scale.gridStep;
        const double y = yAt(value);
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(colors.onSurfaceVariant);
        painter.drawText(QRectF(0, y - 8, leftReserved - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(static_cast<qint64>(std::trunc(value))) + suffix);
    }

    painter.setFont(sharedSizedFont(10));
    const qsizetype count = shown.size();
    const auto xAt = [&](qsizetype index) {
        // A single point sits at the left edge, as dividing by count - 1 would otherwise divide by
        // zero.
        return count <= 1 ? plot.left() : plot.left() + plot.width() * double(index) / double(count - 1);
    };
    // The indices come from _snapshots, which has the same length as the plotted values. The texts
    // use the pen left by the last axis label.
    for (const auto &[index, text] : bottomLabels()) {
        painter.drawText(QRectF(xAt(index) - 16, plot.bottom() + 4, 32, bottomReserved - 4), Qt::AlignHCenter | Qt::AlignTop,
                         text);
    }
    // An empty list still gets its grid and axis, but the path below needs a first point.
    if (count == 0) return;

    QList<QPointF> points;
    points.reserve(count);
    for (qsizetype i = 0; i < count; ++i) points << QPointF(xAt(i), yAt(shown.at(i)));
    QPainterPath line(points.first());
    for (qsizetype i = 1; i < count; ++i) {
        // The ends have no further neighbour, so the end point itself stands in for it.
        const QPointF before = points.at(std::max<qsizetype>(0, i - 2));
        const QPointF from = points.at(i - 1);
        const QPointF to = points.at(i);
        const QPointF after = points.at(std::min(count - 1, i + 1));
        // Each control point follows the slope between the points on either side. With points 10
        // apart in x, a segment from 10 to 20 has its control points at 13.5 and 16.5.
        QPointF c1 = from + (to - before) * (curveSmoothness / 2);
        QPointF c2 = to - (after - from) * (curveSmoothness / 2);
        // The curve never dips below the baseline or above the top.
        c1.setY(std::clamp(c1.y(), plot.top(), plot.bottom()));
        c2.setY(std::clamp(c2.y(), plot.top(), plot.bottom()));
        line.cubicTo(c1, c2, to);
    }
    const QColor primary = colors.primary;
    // The tinted area is a closed copy. The line itself stays open, so its stroke does not run
    // down the sides or along the baseline.
    QPainterPath area = line;
    area.lineTo(points.last().x(), plot.bottom());
    area.lineTo(points.first().x(), plot.bottom());
    area.closeSubpath();
    QColor fill = primary;
    fill.setAlphaF(0.12);
    painter.fillPath(area, fill);
    painter.setPen(QPen(primary, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(line);
}

} // namespace inkvale
