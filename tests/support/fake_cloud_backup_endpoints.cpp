/*
 * Plays a cloud backup server in memory. An upload goes through three steps: prepare checks the
 * request and opens a session listing the digests the account lacks, one PUT per object stores the
 * bytes, and commit turns the session into the work's current revision. Objects belong to the
 * account and are keyed by their SHA-256, so works and sessions share them. The revision token and
 * the deletion generation together guard against overwriting a newer state; they are compared at
 * prepare and again at commit. The back end and the model are captured by reference and must
 * outlive the handlers.
 */
#include "fake_back_end.h"
#include "fake_cloud_backup_model.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace inkvale::test {

namespace {

using Reply = FakeBackEnd::Reply;

bool fakeCloudIsDigest(const Json &value) {
    // Lowercase hex is required because digests are compared as plain text with the output of
    // toHex, which is lowercase. The \z anchor refuses a trailing newline, which $ would let
    // through.
    static const QRegularExpression pattern(QStringLiteral("\\A[a-f0-9]{64}\\z"));
    return value.is_string() && pattern.match(json::toQString(value.get<std::string>())).hasMatch();
}

// Each iterator is compared with end before it is read, so a missing field gives false. A size of
// 0 is accepted, while an empty path or mime type is not.
bool fakeCloudIsDescriptor(const Json &value) {
    if (!value.is_object()) return false;
    const auto path = value.find("logicalPath");
    const auto digest = value.find("sha256");
    const auto size = value.find("sizeBytes");
    const auto mime = value.find("mimeType");
    return path != value.end() && path->is_string() && !path->get<std::string>().empty() && digest != value.end() &&
           fakeCloudIsDigest(*digest) && size != value.end() && size->is_number_integer() && size->get<qint64>() >= 0 &&
           mime != value.end() && mime->is_string() && !mime->get<std::string>().empty();
}

// The key must be present even when null is allowed, so leaving it out is not the same as sending
// null. An empty string passes.
bool fakeCloudIsText(const Json &body, const char *key, bool nullable = false) {
    const auto found = body.find(key);
    if (found == body.end()) return false;
    return found->is_string() || (nullable && found->is_null());
}

// Null, a missing key and a value of another type all become nullopt; an empty string stays a
// value and so differs from null when tokens are compared.
std::optional<QString> fakeCloudNullableText(const Json &body, const char *key) {
    const auto found = body.find(key);
    if (found == body.end() || !found->is_string()) return std::nullopt;
    return json::toQString(found->get<std::string>());
}

QString fakeCloudSha256(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Looks at the manifest first and then takes the first object with the digest. The size is the one
// the client declared, since the bytes have not arrived when the quota is checked.
qint64 fakeCloudDeclaredSize(const Json &manifest, const Json &objects, const QString &digest) {
    if (json::readString(manifest, "sha256") == digest) return json::readInt(manifest, "sizeBytes");
    for (const Json &object : objects) {
        if (json::readString(object, "sha256") == digest) return json::readInt(object, "sizeBytes");
    }
    return 0;
}

// The account the request's bearer belongs to, or nothing (the caller answers 401).
FakeCloudBackupAccount *fakeCloudAccount(FakeBackEnd &backEnd, FakeCloudBackupModel &model, FakeRequest &request) {
    FakeUser *user = backEnd.authenticate(request);
    return user ? &model.account(user->id) : nullptr;
}

} // namespace

void installFakeCloudBackupEndpoints(FakeBackEnd &backEnd, FakeCloudBackupModel &model) {
    const QString base = QStringLiteral("/inkvale/cloud-backups");
    // The backup's own endpoints answer late when the model says so.
    const auto backup = [&backEnd, &model](const QString &method, const QString &pattern, FakeBackEnd::Handler handler) {
        // The delay is read at each request, so a test can change it after installation. It is
        // added to whatever delay the handler set, and applies to errors as well.
        backEnd.handle(method, pattern, [&model, handler = std::move(handler)](FakeRequest &request) {
            Reply reply = handler(request);
            reply.delayMs += model.answerDelayMs;
            return reply;
        });
    };

    // The account's storage: its cloud objects plus the files it uploaded (one account's
    // fake: every uploaded file counts).
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/user/storage-summary"), [&backEnd, &model](FakeRequest &request) {
        FakeCloudBackupAccount *account = fakeCloudAccount(backEnd, model, request);
        if (!account) return FakeBackEnd::unauthorized();
        if (model.storageSummaryStatus) {
            return FakeBackEnd::error(*model.storageSummaryStatus, QStringLiteral("storage_summary_unavailable"));
        }
        qint64 used = account->storedBytes();
        // as_const keeps the loop from detaching the shared Qt container.
        for (const QByteArray &file : std::as_const(backEnd.accounts().uploadedFiles)) used += file.size();
        return Reply::json(200, Json{{"ok", true}, {"storageUsedBytes", used}, {"storageQuotaBytes", account->quotaBytes}});
    });

    backup(QStringLiteral("POST"), base + QStringLiteral("/prepare"), [&backEnd, &model](FakeRequest &request) {
        FakeCloudBackupAccount *account = fakeCloudAccount(backEnd, model, request);
        if (!account) return FakeBackEnd::unauthorized();
        const Json body = request.json.value_or(Json());
        const auto invalid = [] { return FakeBackEnd::error(400, QStringLiteral("cloud_backup_prepare_invalid_request")); };
        // The contains tests must stay ahead of the lookups: body is const, and operator[] on a
        // missing key of a const JSON object is undefined. Of the text fields, baseRevisionToken
        // alone may be null, which stands for a work without a current revision.
        if (!body.is_object() || !fakeCloudIsText(body, "workId") || !fakeCloudIsText(body, "baseRevisionToken", true) ||
            !body.contains("deletionGeneration") || !body["deletionGeneration"].is_number_integer() ||
            !body.contains("manifest") || !fakeCloudIsDescriptor(body["manifest"]) || !body.contains("objects") ||
            !body["objects"].is_array() || !fakeCloudIsText(body, "idempotencyKey") || !fakeCloudIsText(body, "contentHash") ||
            !fakeCloudIsText(body, "sourceDeviceId") || !fakeCloudIsText(body, "sourceDeviceName")) {
            return invalid();
        }
        for (const Json &object : body["objects"]) {
            if (!fakeCloudIsDescriptor(object)) return invalid();
        }
        const QString workId = json::readString(body, "workId");
        // The token the client built its backup on; it hides the path prefix of the same name
        // outside this handler.
        const std::optional<QString> base = fakeCloudNullableText(body, "baseRevisionToken");
        const qint64 generation = body["deletionGeneration"].get<qint64>();
        const auto work = account->works.constFind(workId);
        // An unknown work counts as having no token and generation 0, so a first backup must send
        // null and 0. After one deletion the same work expects null and 1.
        const std::optional<QString> current = work == account->works.constEnd() ? std::nullopt : work->revisionToken;
        const qint64 currentGeneration = work == account->works.constEnd() ? 0 : work->deletionGeneration;
        if (base != current || generation != currentGeneration) {
            return FakeBackEnd::error(409, QStringLiteral("cloud_backup_revision_conflict"));
        }

        FakeCloudBackupAccount::Upload upload;
        upload.workId = workId;
        upload.baseRevisionToken = base;
        upload.deletionGeneration = generation;
        upload.manifest = body["manifest"];
        upload.objects = body["objects"];
        upload.idempotencyKey = json::readString(body, "idempotencyKey");
        upload.contentHash = json::readString(body, "contentHash");
        upload.sourceDeviceId = json::readString(body, "sourceDeviceId");
        upload.sourceDeviceName = json::readString(body, "sourceDeviceName");
        QStringList missing;
        qint64 newBytes = 0;
        for (const QString &digest : upload.declaredDigests()) {
            // Tested against the whole account, not this session: content already stored for
            // another work, or by a session that expired, need not be sent again and adds nothing
            // to the quota sum.
            if (account->objects.contains(digest)) continue;
            missing << digest;
            newBytes += fakeCloudDeclaredSize(upload.manifest, upload.objects, digest);
        }
        // Filling the quota exactly is allowed: with 100 bytes of quota and 70 stored, 30 new ones
        // pass and 40 get 507. This returns before anything is recorded, so a refused prepare
        // leaves no session and doesn't claim the idempotency key.
        if (account->storedBytes() + newBytes > account->quotaBytes) {
            return FakeBackEnd::error(507, QStringLiteral("cloud_backup_quota_exceeded"));
        }
        const auto known = account->uploadByIdempotencyKey.constFind(upload.idempotencyKey);
        // A repeated key gets its earlier session id back together with the digests already
        // uploaded. The rest of the session is replaced by this request, and its expired and
        // committed marks are not carried over.
        if (known != account->uploadByIdempotencyKey.constEnd() && account->uploads.contains(*known)) {
            upload.id = *known;
            upload.uploaded = account->uploads[*known].uploaded;
        } else {
            // The counter belongs to the model, so ids differ between accounts too.
            upload.id = QStringLiteral("u-%1").arg(++model.uploadCount);
            account->uploadByIdempotencyKey.insert(upload.idempotencyKey, upload.id);
        }
        account->uploads.insert(upload.id, upload);
        Json digests = Json::array();
        for (const QString &digest : missing) digests.push_back(json::string(digest));
        return FakeBackEnd::json(Json{{"session", Json{{"id", json::toStd(upload.id)}, {"missingSha256", digests}}}});
    });

    backup(QStringLiteral("PUT"), base + QStringLiteral("/sessions/{id}/objects/{sha256}"),
                   [&backEnd, &model](FakeRequest &request) {
                       FakeCloudBackupAccount *account = fakeCloudAccount(backEnd, model, request);
                       if (!account) return FakeBackEnd::unauthorized();
                       auto upload = account->uploads.find(request.params.value(QStringLiteral("id")));
                       const QString digest = request.params.value(QStringLiteral("sha256"));
                       // A committed session is answered like an unknown one. This comes before
                       // the expiry test, so 410 is left for a session that was still open.
                       if (upload == account->uploads.end() || upload->committed) {
                           return FakeBackEnd::error(404, QStringLiteral("cloud_backup_session_not_found"));
                       }
                       if (upload->expired) return FakeBackEnd::error(410, QStringLiteral("cloud_backup_session_expired"));
                       // The body must hash to the digest in the path, which keeps the key of each
                       // stored object true to its bytes.
                       if (!upload->declaredDigests().contains(digest) || fakeCloudSha256(request.body) != digest) {
                           return FakeBackEnd::error(400, QStringLiteral("cloud_backup_object_invalid"));
                       }
                       account->objects.insert(digest, request.body);
                       upload->uploaded.insert(digest);
                       // The object that reaches the limit is still stored and answered with ok.
                       // With a limit of 2, the second upload succeeds and the next PUT or the
                       // commit gets 410. The stored bytes stay in the account, so a new prepare
                       // doesn't ask for them.
                       if (model.expireUploadsAfter && upload->uploaded.size() >= *model.expireUploadsAfter) {
                           upload->expired = true;
                       }
                       return FakeBackEnd::json(Json{{"ok", true}});
                   });

    backup(QStringLiteral("POST"), base + QStringLiteral("/sessions/{id}/commit"),
                   [&backEnd, &model](FakeRequest &request) {
                       FakeCloudBackupAccount *account = fakeCloudAccount(backEnd, model, request);
                       if (!account) return FakeBackEnd::unauthorized();
                       auto upload = account->uploads.find(request.params.value(QStringLiteral("id")));
                       if (upload == account->uploads.end() || upload->committed) {
                           return FakeBackEnd::error(404, QStringLiteral("cloud_backup_session_not_found"));
                       }
                       if (upload->expired) return FakeBackEnd::error(410, QStringLiteral("cloud_backup_session_expired"));
                       // Checks the account's objects and not the session's uploaded set, because
                       // digests that were there at prepare were never sent in this session. It
                       // runs before the work entry is created, so an incomplete commit doesn't
                       // add a work to the list.
                       for (const QString &digest : upload->declaredDigests()) {
                           if (!account->objects.contains(digest)) {
                               return FakeBackEnd::error(400, QStringLiteral("cloud_backup_objects_missing"));
                           }
                       }
                       FakeCloudBackupAccount::Work &work = account->works[upload->workId];
                       // An empty workId marks an entry that operator[] has just created. A
                       // deleted work keeps its id, so backing it up again doesn't list it twice.
                       if (work.workId.isEmpty()) {
                           work.workId = upload->workId;
                           account->workOrder << upload->workId;
                       }
                       // Compared again because another session may have committed or the work may
                       // have been deleted since prepare. Of two sessions prepared on the same
                       // token, the first commit changes it and the second gets 409.
                       if (work.revisionToken != upload->baseRevisionToken ||
                           work.deletionGeneration != upload->deletionGeneration) {
                           return FakeBackEnd::error(409, QStringLiteral("cloud_backup_revision_conflict"));
                       }
                       // The number comes from a counter shared by the model's works and is not
                       // reset by a deletion, so an old token can't match a later revision.
                       const QString token = QStringLiteral("r-%1").arg(++model.revisions);
                       work.revisionToken = token;
                       work.contentHash = upload->contentHash;
                       work.sourceDeviceId = upload->sourceDeviceId;
                       work.sourceDeviceName = upload->sourceDeviceName;
                       work.committedAt = QDateTime::currentDateTimeUtc();
                       work.manifest = upload->manifest;
                       work.objects = upload->objects;
                       // Set last, after the work has taken over the session's data; from here on
                       // a repeated commit or PUT gets 404.
                       upload->committed = true;
                       return FakeBackEnd::json(Json{{"revisionToken", json::toStd(token)}});
                   });

    backup(QStringLiteral("GET"), base, [&backEnd, &model](FakeRequest &request) {
        FakeCloudBackupAccount *account = fakeCloudAccount(backEnd, model, request);
        if (!account) return FakeBackEnd::unauthorized();
        Json items = Json::array();
        // Works come in the order of their first commit. Deleted ones are included, since a
        // deletion keeps both the entry and its place.
        for (const QString &workId : std::as_const(account->workOrder)) items.push_back(account->works[workId].toJson());
        return FakeBackEnd::json(Json{{"items", items}});
    });

    backup(QStringLiteral("GET"), base + QStringLiteral("/{workId}"), [&backEnd, &model](FakeRequest &request) {
        FakeCloudBackupAccount *account = fakeCloudAccount(backEnd, model, request);
        if (!account) return FakeBackEnd::unauthorized();
        const auto work = account->works.constFind(request.params.value(QStringLiteral("workId")));
        // A deleted work is still found here, unlike in the two reads below, which also ask for a
        // revision token.
        if (work == account->works.constEnd()) return FakeBackEnd::error(404, QStringLiteral("cloud_backup_not_found"));
        return FakeBackEnd::json(Json{{"backup", work->toJson()}});
    });

    backup(QStringLiteral("GET"), base + QStringLiteral("/{workId}/read"), [&backEnd, &model](FakeRequest &request) {
        FakeCloudBackupAccount *account = fakeCloudAccount(backEnd, model, request);
        if (!account) return FakeBackEnd::unauthorized();
        const auto work = account->works.constFind(request.params.value(QStringLiteral("workId")));
        if (work == account->works.constEnd() || !work->revisionToken) {
            return FakeBackEnd::error(404, QStringLiteral("cloud_backup_not_found"));
        }
        return FakeBackEnd::json(Json{{"manifest", work->manifest}, {"objects", work->objects}});
    });

    backup(QStringLiteral("GET"), base + QStringLiteral("/{workId}/objects/{sha256}"),
                   [&backEnd, &model](FakeRequest &request) {
                       FakeCloudBackupAccount *account = fakeCloudAccount(backEnd, model, request);
                       if (!account) return FakeBackEnd::unauthorized();
                       const auto work = account->works.constFind(request.params.value(QStringLiteral("workId")));
                       const QString digest = request.params.value(QStringLiteral("sha256"));
                       // Holding the bytes is not enough: the digest must belong to the work's
                       // current revision. An object left from an earlier revision or used by
                       // another work alone gets 404.
                       if (work == account->works.constEnd() || !work->revisionToken || !work->digests().contains(digest) ||
                           !account->objects.contains(digest)) {
                           return FakeBackEnd::error(404, QStringLiteral("cloud_backup_not_found"));
                       }
                       return Reply::text(200, account->objects.value(digest), "application/octet-stream");
                   });

    backup(QStringLiteral("DELETE"), base + QStringLiteral("/{workId}"), [&backEnd, &model](FakeRequest &request) {
        FakeCloudBackupAccount *account = fakeCloudAccount(backEnd, model, request);
        if (!account) return FakeBackEnd::unauthorized();
        auto work = account->works.find(request.params.value(QStringLiteral("workId")));
        if (work == account->works.end()) return FakeBackEnd::error(404, QStringLiteral("cloud_backup_not_found"));
        // The generation tells apart states whose tokens are both null. A session prepared before
        // the first commit holds null and 0; after a commit and a deletion the token is null
        // again, but the generation is 1, so that old session gets 409 and can't bring the work
        // back.
        ++work->deletionGeneration;
        work->revisionToken.reset();
        work->contentHash.reset();
        // The entry stays as a record of the deletion, so deleting again raises the generation
        // once more. The objects' bytes are not removed from the account here.
        work->manifest = nullptr;
        work->objects = nullptr;
        return FakeBackEnd::json(Json{{"deletionGeneration", work->deletionGeneration}});
    });
}

} // namespace inkvale::test
