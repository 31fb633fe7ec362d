#pragma once

#include "features/story/domain/world_graph.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace inkvale {

enum class WorldNodeLevel { root, category, entry };

// A text of the world workspace by catalogue key, its "{name}" placeholders filled.
QString worldWorkspaceText(const QString &key, const QList<std::pair<QString, QString>> &namedArgs = {});

// Counts in the interface language, each from its table entry for one and for any other count.
QString worldEntryCountLabel(qsizetype count);
QString worldEntryBadgeLabel(qsizetype count);
// The organizations of a region.
QString worldOrganizationBadgeLabel(qsizetype count);
QString worldSummaryInline(qsizetype categories, qsizetype entries);
QString worldSummarySentence(qsizetype categories, qsizetype entries);
QString worldCategoryLabel(WorldEntryCategory category);
QString worldLevelLabel(WorldNodeLevel level);
// The accent of a category in the current theme; the secondary colour without one.
QColor worldCategoryColor(std::optional<WorldEntryCategory> category);

} // namespace inkvale
