#pragma once

#include "features/stats/domain/stat_snapshot.h"
#include "features/stats/presentation/stats_cached_paint.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

class QPainter;

namespace inkvale {

// A month of reading as a calendar: weeks from Monday, one rounded square per day whose
// colour steps up with the minutes read, the day's figure in its tool tip.
class StatsHeatmap : public QWidget {
    Q_OBJECT
public:
    explicit StatsHeatmap(QWidget *parent = nullptr);

    // The month of `firstDay` and that month's snapshots (any others are ignored).
    void setMonth(QDate firstDay, const QList<StatSnapshot> &snapshots);

    QDate month() const { return _month; }
    // Empty cells before the 1st: 0 when the month starts on a Monday, 6 on a Sunday.
    int leadingEmptyCells() const { return _month.dayOfWeek() - 1; }
    int dayCount() const { return _month.daysInMonth(); }
    double minutesOn(int day) const;
    // 0 (nothing read) to 4 (an hour or more).
    static int colourStep(double minutes);
    QColor cellColour(int day) const;
    QColor dayNumberColour(int day) const;
    QString toolTipFor(int day) const;
    QRect cellRect(int day) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    static constexpr int gap = 6;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int _cellSize(int width) const;
    int _rows() const;
    int _headerHeight() const;
    void _measureHeader();
    // The cell at `position`: 1 to the month's length, or 0.
    int _dayAt(const QPoint &position) const;

    // What the picture shows: size, colours and labels.
    QString _paintKey() const;
    void _draw(QPainter &painter) const;

    QDate _month;
    // Minutes read on each day of the month, the 1st first.
    QList<double> _dayMinutes;
    StatsCachedPaint _picture;
    int _header = 0;
};

} // namespace inkvale
