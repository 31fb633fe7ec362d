/*
 * Draws one month as a grid of seven columns, each day tinted by its reading minutes. setMonth
 * reduces the snapshots to one number per day, which colours and tool tips read through minutesOn.
 * Column width, row count and the measured header height feed the cell geometry; painting and hit
 * testing both use cellRect, so they agree on where a day lies. The result is kept as a picture
 * until its key changes or setMonth invalidates it.
 */
#include "features/stats/presentation/stats_heatmap.h"

#include "app/theme_service.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

constexpr int headerGap = 6;

// Must give the same text as statDatePart, because setMonth looks days up by it.
QString dateText(const QDate &date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

} // namespace

StatsHeatmap::StatsHeatmap(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const QDate today = QDate::currentDate();
    // A valid month from the start lets the geometry work before setMonth is called; the days then
    // count 0 minutes.
    _month = QDate(today.year(), today.month(), 1);
    _measureHeader();
}

void StatsHeatmap::setMonth(QDate firstDay, const QList<StatSnapshot> &snapshots) {
    _month = QDate(firstDay.year(), firstDay.month(), 1);
    QHash<QString, double> minutes;
    for (const StatSnapshot &snapshot : snapshots) {
        const auto found = snapshot.values.find("reading_seconds");
        const double seconds = found != snapshot.values.end() && found->is_number() ? found->get<double>() : 0;
        // Keyed by date, so the order of the snapshots does not matter; of two for the same date
        // the later one wins.
        minutes.insert(statDatePart(snapshot.date), seconds / 60);
    }
    _dayMinutes.clear();
    for (int day = 1; day <= dayCount(); ++day) _dayMinutes << minutes.value(dateText(_month.addDays(day - 1)), 0);
    // The paint key holds no minutes, so without this new figures for the same month would show
    // the old picture.
    _picture.invalidate();
    updateGeometry();
    update();
}

double StatsHeatmap::minutesOn(int day) const { return day >= 1 && day <= _dayMinutes.size() ? _dayMinutes.at(day - 1) : 0; }

// Each bound belongs to the higher step: 14.9 minutes give 1, 15 give 2 and 60 give 4.
int StatsHeatmap::colourStep(double minutes) {
    if (minutes <= 0) return 0;
    if (minutes < 15) return 1;
    if (minutes < 30) return 2;
    if (minutes < 60) return 3;
    return 4;
}

QColor StatsHeatmap::cellColour(int day) const {
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    const int step = colourStep(minutesOn(day));
    if (step == 0) {
        const QColor highest = ThemeService::instance()->theme().scheme.surfaceContainerHighest;
        return highest.isValid() ? highest : colors.surface;
    }
    // Indexed by step; the first entry only keeps the positions aligned, as step 0 has returned
    // above.
    static constexpr double opacity[] = {0, 0.16, 0.32, 0.55, 0.80};
    QColor colour = colors.primary;
    colour.setAlphaF(opacity[step]);
    return colour;
}

QColor StatsHeatmap::dayNumberColour(int day) const {
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    return colourStep(minutesOn(day)) == 4 ? colors.onPrimary : colors.onSurface;
}

QString StatsHeatmap::toolTipFor(int day) const {
    const double minutes = minutesOn(day);
    // Rounded for display only: 0.4 minutes read as 0 here while the cell already has the tint of
    // step 1.
    return appText(MessageKeys::statsHeatmapTooltip,
                   {{QStringLiteral("date"), dateText(_month.addDays(day - 1))},
                    {QStringLiteral("minutes"), QString::number(std::llround(minutes))}});
}

// Integer division can leave up to 6 pixels free at the right edge. The floor of 8 keeps cells
// visible in a very narrow widget, where the grid may be wider than the widget.
int StatsHeatmap::_cellSize(int width) const { return std::max(8, (width - 6 * gap) / 7); }

// Adding 6 rounds up to whole weeks: 3 empty cells and 31 days give 40 / 7 = 5 rows, 6 empty cells
// give 43 / 7 = 6.
int StatsHeatmap::_rows() const { return (leadingEmptyCells() + dayCount() + 6) / 7; }

int StatsHeatmap::_headerHeight() const { return _header; }

void StatsHeatmap::_measureHeader() {
    _header = QFontMetrics(sharedTextFont(SharedTextRole::labelSmall)).height() + headerGap;
}

int StatsHeatmap::heightForWidth(int width) const {
    const int rows = _rows();
    return _headerHeight() + rows * _cellSize(width) + (rows - 1) * gap;
}

QSize StatsHeatmap::sizeHint() const { return {320, heightForWidth(320)}; }

QRect StatsHeatmap::cellRect(int day) const {
    const int cell = _cellSize(width());
    // With 2 empty cells, day 6 has index 7 and so starts the second row.
    const int index = leadingEmptyCells() + day - 1;
    return QRect((index % 7) * (cell + gap), _headerHeight() + (index / 7) * (cell + gap), cell, cell);
}

int StatsHeatmap::_dayAt(const QPoint &position) const {
    for (int day = 1; day <= dayCount(); ++day) {
        if (cellRect(day).contains(position)) return day;
    }
    // Days count from 1, so 0 can mean none: the header, a gap or an empty cell.
    return 0;
}

bool StatsHeatmap::event(QEvent *event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
        // Measured before updateGeometry, since the height reported to the layout includes the
        // header.
        _measureHeader();
        updateGeometry();
    }
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (const int day = _dayAt(help->pos())) {
            // Passing the cell's rectangle makes the tip vanish when the pointer leaves that day.
            QToolTip::showText(help->globalPos(), sharedPlainToolTip(toolTipFor(day)), this, cellRect(day));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

namespace {

constexpr QLatin1StringView weekdayKeys[] = {MessageKeys::statsWeekdayMon, MessageKeys::statsWeekdayTue, MessageKeys::statsWeekdayWed,
                               MessageKeys::statsWeekdayThu, MessageKeys::statsWeekdayFri, MessageKeys::statsWeekdaySat,
                               MessageKeys::statsWeekdaySun};

} // namespace

// Whatever else _draw comes to depend on must be added here or invalidate the picture, or repaints
// will show a stale one. The translated weekday names are included so that a change of language
// redraws.
QString StatsHeatmap::_paintKey() const {
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    QString key = QStringLiteral("%1x%2 %3").arg(width()).arg(height()).arg(_month.toString(Qt::ISODate));
    for (const QColor &colour : {colors.primary, colors.onPrimary, colors.onSurface, colors.onSurfaceVariant, colors.surface,
                                 ThemeService::instance()->theme().scheme.surfaceContainerHighest}) {
        key += QLatin1Char(' ') + QString::number(colour.rgba(), 16);
    }
    for (QLatin1StringView weekday : weekdayKeys) key += QLatin1Char(' ') + appText(weekday);
    return key;
}

void StatsHeatmap::paintEvent(QPaintEvent *) {
    // Repaints (scrolling, a tool tip over the calendar) draw the picture made last time.
    QPainter target(this);
    _picture.paint(target, size(), _paintKey(), [this](QPainter &painter) { _draw(painter); });
}

void StatsHeatmap::_draw(QPainter &painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    const int cell = _cellSize(width());
    painter.setFont(sharedTextFont(SharedTextRole::labelSmall));
    painter.setPen(colors.onSurfaceVariant);
    for (int column = 0; column < 7; ++column) {
        painter.drawText(QRect(column * (cell + gap), 0, cell, _headerHeight() - headerGap), Qt::AlignCenter,
                         appText(weekdayKeys[column]));
    }
    painter.setFont(sharedSizedFont(10, 600));
    // A cell of 40 gets a radius of 7.2; one of 16 would get 2.88 and is raised to 3.
    const double radius = std::max(3.0, cell * 0.18);
    for (int day = 1; day <= dayCount(); ++day) {
        const QRect rect = cellRect(day);
        QPainterPath square;
        square.addRoundedRect(rect, radius, radius);
        painter.fillPath(square, cellColour(day));
        painter.setPen(dayNumberColour(day));
        painter.drawText(rect, Qt::AlignCenter, QString::number(day));
    }
}

} // namespace inkvale
