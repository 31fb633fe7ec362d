#include "features/ai/domain/graph_health_report.h"

#include <algorithm>

namespace inkvale {

QString memberName(GraphHealthSeverity severity) {
    switch (severity) {
    case GraphHealthSeverity::info: return QStringLiteral("info");
    case GraphHealthSeverity::warning: return QStringLiteral("warning");
    case GraphHealthSeverity::critical: return QStringLiteral("critical");
    }
    return {};
}

GraphHealthSeverity GraphHealthSectionReport::severity() const {
    GraphHealthSeverity gravest = GraphHealthSeverity::info;
    for (const GraphHealthFinding &finding : findings) gravest = std::max(gravest, finding.severity);
    return gravest;
}

GraphHealthSeverity GraphHealthReport::severity() const {
    GraphHealthSeverity gravest = GraphHealthSeverity::info;
    for (const GraphHealthSectionReport &section : sections) gravest = std::max(gravest, section.severity());
    return gravest;
}

} // namespace inkvale
