#pragma once

#include "features/community/domain/community_list_item.h"
#include "features/community/domain/community_notice_item.h"
#include "features/community/domain/community_public_overview.h"
#include "features/social_core/domain/social_paged_response.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace inkvale {

class AppClock;

// What the community home last showed one viewer.
struct CommunityAllianceSnapshot {
    // Microseconds since the epoch on the device's wall clock.
    qint64 createdAt = 0;
    CommunityPublicOverview summary;
    QList<CommunityListItem> recommended;
    // Empty when the notices failed.
    QList<CommunityNoticeItem> notices;
    // Empty when the viewer was signed out.
    QList<CommunityListItem> mine;
    // The whole first page of newest academies, with its numbers, so "more pages" follows.
    SocialPagedResponse<CommunityListItem> latestPage;
};

// The home feeds of this run, by viewer, each fresh for ten minutes from its making. Nothing
// is written to disk. UI thread only.
class CommunityAllianceSnapshotCache {
public:
    static constexpr qint64 lifetimeMicros = 600'000'000;

    static CommunityAllianceSnapshotCache &instance();
    // Empties the cache and sets the clock it reads (the system clock when none).
    static void resetForTesting(std::shared_ptr<AppClock> clock = nullptr);

    // A snapshot at most ten minutes old (one made "in the future" counts as fresh); an older
    // one is removed and nothing is given.
    std::optional<CommunityAllianceSnapshot> read(const QString &key);
    void write(const QString &key, CommunityAllianceSnapshot snapshot);
    void invalidate(const QString &key);

    qint64 nowMicros() const;

    // "community-alliance:" and the trimmed identity id; without one "…:auth" signed in,
    // "…:anon" signed out.
    static QString keyFor(const std::optional<QString> &identityId, bool signedIn);

private:
    explicit CommunityAllianceSnapshotCache(std::shared_ptr<AppClock> clock);

    std::shared_ptr<AppClock> _clock;
    QHash<QString, CommunityAllianceSnapshot> _entries;
};

} // namespace inkvale
