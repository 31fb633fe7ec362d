#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace inkvale {

// In this order of gravity.
enum class GraphHealthSeverity { info, warning, critical };

QString memberName(GraphHealthSeverity severity);

// The values a catalogue text of the report names, by placeholder.
using GraphHealthArguments = QHash<QString, QString>;

struct GraphHealthFinding {
    GraphHealthSeverity severity = GraphHealthSeverity::info;
    // The short name of the problem.
    QString title;
    // What was found, often with counts.
    QString detail;
    // What the author can do.
    QString suggestion;
    // The catalogue entry of the three texts ("aiGraphHealthFinding<code>Title", "…Detail",
    // "…Suggestion") and the values the detail names, so a screen can show them in the
    // interface language of the moment; empty for a finding made of texts alone.
    QString code;
    GraphHealthArguments arguments;

    // The texts to show: from the catalogue when there is a code, else as stored.
    QString shownTitle() const;
    QString shownDetail() const;
    QString shownSuggestion() const;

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
    // The section ("character", "rhythm_tree", "bond", "world", "power", "faction"), which names
    // its title "aiGraphHealthSection<Code>"; the summary's catalogue entry
    // "aiGraphHealthSummary<summaryCode>" with its values. Empty codes show the stored texts.
    QString code;
    QString summaryCode;
    GraphHealthArguments summaryArguments;

    QString shownTitle() const;
    QString shownSummary() const;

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
