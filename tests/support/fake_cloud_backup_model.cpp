/*
 * Turns the in-memory cloud backup records of the fake back end into wire JSON and supplies the
 * sums and lookups over them. A work and an upload share one digest reader, so both list their
 * declared objects by the same rule.
 */
#include "fake_cloud_backup_model.h"

namespace inkvale::test {

namespace {
Json fakeCloudOptionalText(const std::optional<QString> &text) { return text ? json::string(*text) : Json(nullptr); }

// The manifest's digest goes in first, then each object digest not yet listed: manifest m with
// objects a, b, a gives m, a, b. A null manifest or object list adds nothing.
QStringList fakeCloudDigests(const Json &manifest, const Json &objects) {
    QStringList digests;
    if (manifest.is_object()) digests << json::readString(manifest, "sha256");
    if (objects.is_array()) {
        for (const Json &object : objects) {
            const QString digest = json::readString(object, "sha256");
            if (!digests.contains(digest)) digests << digest;
        }
    }
    return digests;
}
} // namespace

Json FakeCloudBackupAccount::Work::toJson() const {
    Json record = Json::object();
    record["workId"] = json::string(workId);
    record["revisionToken"] = fakeCloudOptionalText(revisionToken);
    record["deletionGeneration"] = deletionGeneration;
    record["contentHash"] = fakeCloudOptionalText(contentHash);
    record["sourceDeviceId"] = fakeCloudOptionalText(sourceDeviceId);
    record["sourceDeviceName"] = fakeCloudOptionalText(sourceDeviceName);
    record["committedAt"] =
        committedAt ? json::string(committedAt->toUTC().toString(Qt::ISODateWithMs)) : Json(nullptr);
    record["manifest"] = manifest;
    record["objects"] = objects;
    return record;
}

QStringList FakeCloudBackupAccount::Work::digests() const { return fakeCloudDigests(manifest, objects); }

QStringList FakeCloudBackupAccount::Upload::declaredDigests() const { return fakeCloudDigests(manifest, objects); }

qint64 FakeCloudBackupAccount::storedBytes() const {
    qint64 total = 0;
    for (const QByteArray &bytes : objects) total += bytes.size();
    return total;
}

// The default quota is copied only when the account is created, so changing it later leaves
// existing accounts alone. The reference points into the hash and may dangle once another account
// is inserted.
FakeCloudBackupAccount &FakeCloudBackupModel::account(const QString &userId) {
    auto found = accounts.find(userId);
    if (found == accounts.end()) {
        found = accounts.insert(userId, FakeCloudBackupAccount{});
        found->quotaBytes = defaultQuotaBytes;
    }
    return *found;
}

} // namespace inkvale::test
