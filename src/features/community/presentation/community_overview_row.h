#pragma once

#include "features/community/domain/community_public_overview.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace inkvale {

class SharedMetricCard;

// A platform total as the community shows it: "万" units with one decimal (no trailing ".0")
// above 9,999 when the language is exactly "zh", otherwise the digits grouped by "," in threes.
QString formatCommunityOverviewCount(qint64 count, const QString &languageCode);
// In the language of the user interface (its language subtag alone).
QString formatCommunityOverviewCount(qint64 count);

// The four platform totals (academies, works, forum posts, members) as equal raised tiles,
// value above label; "—" for each while nothing is loaded.
class CommunityAllianceOverviewRow : public QWidget {
    Q_OBJECT
public:
    explicit CommunityAllianceOverviewRow(std::optional<CommunityPublicOverview> overview, QWidget *parent = nullptr);

    const QList<SharedMetricCard *> &tiles() const { return _tiles; }

private:
    QList<SharedMetricCard *> _tiles;
};

} // namespace inkvale
