/*
 * Chooses the texts a health report shows and works out how grave it is. Findings and sections
 * build a catalogue key from their code and share one helper, which falls back to the stored text
 * when the code is empty. Severity rises from findings to sections to the report by taking the
 * maximum, independently of the scores.
 */
#include "features/ai/domain/graph_health_report.h"

#include "l10n/localization_runtime.h"

#include <algorithm>

namespace inkvale {

QString memberName(GraphHealthSeverity severity) {
    switch (severity) {
    case GraphHealthSeverity::info: return QStringLiteral("info");
    case GraphHealthSeverity::warning: return QStringLiteral("warning");
    case GraphHealthSeverity::critical: return QStringLiteral("critical");
    }
    // Reached only by a value outside the enumeration, which gets an empty name.
    return {};
}

namespace {

QString healthCatalogueText(const QString &code, const QString &key, const GraphHealthArguments &arguments,
                            const QString &stored) {
    // The callers build the key before this test, so an empty code yields an incomplete key that
    // is never looked up.
    return code.isEmpty() ? stored : appText(key, arguments);
}

// "rhythm_tree" -> "RhythmTree".
QString healthKeyPart(const QString &code) {
    QString part;
    bool upper = true;
    for (const QChar c : code) {
        // An underscore is dropped and only marks the next character for upper case; capitals
        // already in the code are kept.
        if (c == u'_') {
            upper = true;
            continue;
        }
        part += upper ? c.toUpper() : c;
        upper = false;
    }
    return part;
}

} // namespace

QString GraphHealthFinding::shownTitle() const {
    // A finding's code enters the key unchanged, while a section's code goes through healthKeyPart
    // first.
    return healthCatalogueText(code, QStringLiteral("aiGraphHealthFinding%1Title").arg(code), {}, title);
}

QString GraphHealthFinding::shownDetail() const {
    return healthCatalogueText(code, QStringLiteral("aiGraphHealthFinding%1Detail").arg(code), arguments, detail);
}

QString GraphHealthFinding::shownSuggestion() const {
    return healthCatalogueText(code, QStringLiteral("aiGraphHealthFinding%1Suggestion").arg(code), {}, suggestion);
}

QString GraphHealthSectionReport::shownTitle() const {
    return healthCatalogueText(code, QStringLiteral("aiGraphHealthSection") + healthKeyPart(code), {}, title);
}

QString GraphHealthSectionReport::shownSummary() const {
    // The summary depends on its own code, so it can come from the catalogue while the title is
    // the stored text, or the reverse.
    return healthCatalogueText(summaryCode, QStringLiteral("aiGraphHealthSummary") + summaryCode, summaryArguments,
                               summary);
}

GraphHealthSeverity GraphHealthSectionReport::severity() const {
    GraphHealthSeverity gravest = GraphHealthSeverity::info;
    // std::max compares the enumerators by their declared order, so a new severity must be
    // declared at its place in gravity.
    for (const GraphHealthFinding &finding : findings) gravest = std::max(gravest, finding.severity);
    return gravest;
}

GraphHealthSeverity GraphHealthReport::severity() const {
    GraphHealthSeverity gravest = GraphHealthSeverity::info;
    for (const GraphHealthSectionReport &section : sections) gravest = std::max(gravest, section.severity());
    return gravest;
}

} // namespace inkvale
