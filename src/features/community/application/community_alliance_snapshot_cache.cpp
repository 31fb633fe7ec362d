/*
 * Keeps snapshots in memory by viewer key and returns one until its age passes the lifetime.
 * Expiry is checked only in read, which drops the stale entry it meets, so no timer runs. One
 * process-wide slot holds the cache, and resetForTesting replaces it whole.
 */
#include "features/community/application/community_alliance_snapshot_cache.h"

#include "app/platform/app_clock.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {
std::unique_ptr<CommunityAllianceSnapshotCache> &communitySnapshotSlot() {
    static std::unique_ptr<CommunityAllianceSnapshotCache> slot;
    return slot;
}
} // namespace

CommunityAllianceSnapshotCache::CommunityAllianceSnapshotCache(std::shared_ptr<AppClock> clock)
    : _clock(clock ? std::move(clock) : AppClock::system()) {}

CommunityAllianceSnapshotCache &CommunityAllianceSnapshotCache::instance() {
    auto &slot = communitySnapshotSlot();
    if (!slot) slot.reset(new CommunityAllianceSnapshotCache(nullptr));
    return *slot;
}

// The old cache is destroyed here, so a reference taken earlier from instance() dangles and must
// be fetched again.
void CommunityAllianceSnapshotCache::resetForTesting(std::shared_ptr<AppClock> clock) {
    communitySnapshotSlot().reset(new CommunityAllianceSnapshotCache(std::move(clock)));
}

qint64 CommunityAllianceSnapshotCache::nowMicros() const { return _clock->nowMicros(); }

std::optional<CommunityAllianceSnapshot> CommunityAllianceSnapshotCache::read(const QString &key) {
    const auto it = _entries.constFind(key);
    if (it == _entries.constEnd()) return std::nullopt;
    // A snapshot from "the future" (the clock was set back) has a negative age: fresh.
    if (nowMicros() - it->createdAt <= lifetimeMicros) return *it;
    // Reached from an age of 600,000,001 microseconds; exactly 600,000,000 still returns the
    // entry.
    _entries.remove(key);
    return std::nullopt;
}

// Replaces an entry under the same key. createdAt stays as given, so storing an old snapshot again
// does not renew it.
void CommunityAllianceSnapshotCache::write(const QString &key, CommunityAllianceSnapshot snapshot) {
    _entries.insert(key, std::move(snapshot));
}

void CommunityAllianceSnapshotCache::invalidate(const QString &key) { _entries.remove(key); }

QString CommunityAllianceSnapshotCache::keyFor(const std::optional<QString> &identityId, bool signedIn) {
    // " 42 " gives "community-alliance:42"; an id of blanks counts as none.
    const QString id = identityId ? TextRules::trim(*identityId) : QString();
    if (!id.isEmpty()) return QStringLiteral("community-alliance:") + id;
    return signedIn ? QStringLiteral("community-alliance:auth") : QStringLiteral("community-alliance:anon");
}

} // namespace inkvale
