#pragma once

#include <QList>
#include <QString>

namespace inkvale {

// In this order of gravity.
enum class GraphHealthSeverity { info, warning, critical };

QString memberName(GraphHealthSeverity severity);

struct GraphHealthFinding {
    GraphHealthSeverity severity = GraphHealthSeverity::info;
    // The short name of the problem.
    QString title;
    // What was found, often with counts.
    QString detail;
    // What the author can do.
    QString suggestion;

    bool operator==(const GraphHealthFinding &) const = default;
};

// The check of one design graph (characters, rhythm tree, bond graph, world rules, power
// stages, factions).
struct GraphHealthSectionReport {
    QString title;
    // One line of counts, or what is missing.
    QString summary;
    // 0 to 100.
    qint64 score = 100;
    // In the order found.
    QList<GraphHealthFinding> findings;

    // The gravest finding's severity; `info` without findings.
    GraphHealthSeverity severity() const;

    bool operator==(const GraphHealthSectionReport &) const = default;
};

struct GraphHealthReport {
    // The sections' scores averaged, to the nearest integer.
    qint64 score = 100;
    QList<GraphHealthSectionReport> sections;

    // The gravest section's severity; `info` without sections.
    GraphHealthSeverity severity() const;

    bool operator==(const GraphHealthReport &) const = default;
};

} // namespace inkvale
