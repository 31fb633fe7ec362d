#pragma once

#include "features/stats/domain/stat_snapshot.h"
#include "features/stats/presentation/stats_cached_paint.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>

class QPainter;
class QVariantAnimation;

namespace inkvale {

// How the chart's y axis is laid out for a list of values.
struct StatsTrendScale {
    // The largest value, 0 when all are 0 or there are none.
    double largest = 0;
    // The top of the axis: 1.2 × the largest, at least 10. The bottom is 0.
    double top = 10;
    // The distance between horizontal grid lines: a third of the largest value within 5 to
    // 2,000 (10 when all are 0), widened so no more than eight lines fit under the top.
    double gridStep = 10;

    static StatsTrendScale of(const QList<double> &values);
    bool operator==(const StatsTrendScale &) const = default;
};

// One month of a metric as a smooth line over a tinted area: one point per day, a left axis
// of whole values (with "m" for reading time) and the day of the month along the bottom.
class StatsTrendChart : public QWidget {
    Q_OBJECT
public:
    using Transform = std::function<double(double)>;

    StatsTrendChart(QString metric, Transform transform = {}, QWidget *parent = nullptr);

    // The chart moves to the new values over 400 ms; the first list shows at once.
    void setSnapshots(const QList<StatSnapshot> &snapshots);

    const QString &metric() const { return _metric; }
    // The plotted values of the last list given, in order.
    const QList<double> &values() const { return _values; }
    StatsTrendScale scale() const { return StatsTrendScale::of(_values); }
    // The texts of the left axis from the bottom line up.
    QStringList leftLabels() const;
    // The index and text of each label along the bottom.
    QList<std::pair<int, QString>> bottomLabels() const;
    bool isAnimating() const;

    QSize sizeHint() const override { return {320, 220}; }

    static constexpr int leftReserved = 40;
    static constexpr int bottomReserved = 22;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _paint(QPainter &painter) const;
    QString _paintKey() const;
    QRectF _plotArea() const;
    QList<double> _shownValues() const;

    QString _metric;
    Transform _transform;
    QList<StatSnapshot> _snapshots;
    QList<double> _values;
    QList<double> _from;
    double _progress = 1;
    QVariantAnimation *_animation = nullptr;
    // The still chart as last drawn.
    StatsCachedPaint _picture;
};

} // namespace inkvale
