#pragma once

#include "features/ai/domain/graph_health_report.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>

#include <qcoro/qcorotask.h>

class QWidget;

namespace inkvale {

// The fixed texts of the health report, in Chinese or English.
struct GraphHealthSheetStrings {
    static GraphHealthSheetStrings of(const QWidget *context);

    QString title() const;
    QString severityWord(GraphHealthSeverity severity) const;
    QString overallSummary(qint64 score, GraphHealthSeverity severity) const;
    QString sectionBadge(qint64 score, GraphHealthSeverity severity) const;
    QString readOnlyNote() const;
    QString noIssues() const;
    QString suggestion(const QString &text) const;
};

// The colour that stands for a severity: error, tertiary (secondary without one) or primary.
QColor _severityColor(GraphHealthSeverity severity);

// A label on a rounded pill tinted with its text colour.
class GraphHealthBadge : public QLabel {
    Q_OBJECT
public:
    GraphHealthBadge(const QString &text, const QColor &color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _color;
};

class GraphHealthFindingTile : public QFrame {
    Q_OBJECT
public:
    GraphHealthFindingTile(const GraphHealthFinding &finding, const GraphHealthSheetStrings &strings,
                           QWidget *parent = nullptr);
};

class GraphHealthSectionCard : public QFrame {
    Q_OBJECT
public:
    GraphHealthSectionCard(const GraphHealthSectionReport &section, const GraphHealthSheetStrings &strings,
                           QWidget *parent = nullptr);
    GraphHealthBadge *badge() const { return _badge; }

private:
    GraphHealthBadge *_badge = nullptr;
};

// The read-only body of a health report: header, score panel and one card per section. It
// scrolls on its own; the sheet and the AI workbench's health tab both show it.
class GraphHealthReportContent : public QScrollArea {
    Q_OBJECT
public:
    explicit GraphHealthReportContent(GraphHealthReport report, QWidget *parent = nullptr);

    const GraphHealthReport &report() const { return _report; }
    QLabel *scoreLabel() const { return _score; }
    QLabel *summaryLabel() const { return _summary; }
    QList<GraphHealthSectionCard *> sectionCards() const { return _cards; }

private:
    GraphHealthReport _report;
    QLabel *_score = nullptr;
    QLabel *_summary = nullptr;
    QList<GraphHealthSectionCard *> _cards;
};

// Opens the report as a sheet; completes when it closes.
QCoro::Task<> showGraphHealthReportSheet(QWidget *context, GraphHealthReport report);

} // namespace inkvale
