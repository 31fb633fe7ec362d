/*
 * Talks to the cloud backup server: uploads a work in the steps prepare, uploadObject and commit,
 * reads it back, lists works and deletes them. Every request goes through _transfer, which checks
 * configuration, sign-in and the closed flag and turns transport failures into exceptions. JSON
 * calls add _sendJson and _ensureSuccess, which turn refusals into error codes. Downloads are held
 * to the size and digest declared for them, and a manifest must agree with the server's own object
 * list before an archive is built from it.
 */
#include "features/cloud_backup/data/cloud_backup_remote_repository.h"

#include "features/cloud_backup/domain/portable_backup_json.h"
#include "features/social_core/data/api_path.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "shared/domain/text_rules.h"

#include <QHash>
#include <QNetworkRequest>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace inkvale {

namespace {

constexpr QLatin1StringView cloudBackupsPath{"/inkvale/cloud-backups"};

// For failures found on this side the status stays empty; it is set where an HTTP status belongs
// to the failure. Being noreturn, it may end a switch case or a checked branch without a return.
[[noreturn]] void throwCloudBackup(const char *code, std::optional<int> status = std::nullopt) {
    throw CloudBackupRemoteException(QString::fromLatin1(code), status);
}

// A member that must be a text that is not blank, used trimmed.
std::optional<QString> cloudBackupNonBlankText(const Json &object, const char *key) {
    const auto found = object.find(key);
    // A null, a number or another type counts as absent here, so the caller chooses the error
    // code. "  abc " yields "abc", and a text of blanks alone yields nothing.
    if (found == object.end() || !found->is_string()) return std::nullopt;
    const QString text = TextRules::trim(json::toQString(found->get<std::string>()));
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// A text member or nothing (null counts as absent); another JSON type is a type error.
std::optional<QString> cloudBackupOptionalText(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    return json::strictString(object, key);
}

// Fractions are cut towards zero: 12.9 gives 12 and -1.7 gives -1. An unsigned value above the
// signed 64-bit range becomes the largest qint64 instead of wrapping to a negative number.
qint64 cloudBackupIntegerPart(const Json &number) {
    if (number.is_number_float()) return qint64(std::trunc(number.get<double>()));
    if (number.is_number_unsigned()) {
        return qint64(std::min<quint64>(number.get<quint64>(), quint64(std::numeric_limits<qint64>::max())));
    }
    return number.get<qint64>();
}

bool isCloudBackupDigest(const QString &digest) { return isPortableSha256(digest); }

// The declared sizes of a revision's objects, refused before one of them is downloaded.
void checkCloudBackupSizes(const QList<PortableBackupObject> &objects) {
    qint64 total = 0;
    for (const PortableBackupObject &object : objects) {
        // Each object is checked before it is added and the sum after every addition, so the total
        // cannot run far past the archive limit, let alone overflow. A size of -1 (not declared)
        // adds 0 and cannot lower the sum.
        if (object.sizeBytes > InkvaleCloudBackupRepository::objectMaxBytes) throwCloudBackup("cloud_backup_archive_too_large");
        total += std::max<qint64>(object.sizeBytes, 0);
        if (total > InkvaleCloudBackupRepository::archiveMaxBytes) throwCloudBackup("cloud_backup_archive_too_large");
    }
}

} // namespace

// A null clock means the system clock. The transport is built from the member _clock because the
// parameter may already be moved from, so _clock must stay declared before _transport in the
// class.
InkvaleCloudBackupRepository::InkvaleCloudBackupRepository(std::shared_ptr<UserAuthFeatureConfig> config,
                                                           std::shared_ptr<UserSessionController> session,
                                                           std::shared_ptr<AppClock> clock, qint64 inactivityLimitMs)
    : _config(std::move(config)), _session(std::move(session)), _clock(clock ? std::move(clock) : AppClock::system()),
      _inactivityLimitMs(inactivityLimitMs), _transport(_clock) {}

InkvaleCloudBackupRepository::~InkvaleCloudBackupRepository() = default;

void InkvaleCloudBackupRepository::close() {
    // Set before the abort: a task that resumes and goes on to its next request, such as the next
    // object of readArchive, then stops at the check in _transfer.
    _closed = true;
    // Requests under way end as failed connections; their tasks resume with that.
    _transport.abortAll();
}

// Read anew for every request, so a token renewed during a long download is used from the next
// object on. A blank token counts as signed out and gives the same "auth_required" with 401,
// without asking the server.
QString InkvaleCloudBackupRepository::_bearerToken() const {
    const UserSessionState state = _session ? _session->state() : UserSessionState{};
    const QString token = state.jwt ? TextRules::trim(*state.jwt) : QString();
    if (!state.isAuthenticated() || token.isEmpty()) throwCloudBackup("auth_required", 401);
    return token;
}

QCoro::Task<InkvaleCloudBackupRepository::Answer>
InkvaleCloudBackupRepository::_transfer(QByteArray verb, ApiPath path, QByteArray body, QByteArray contentType,
                                        qint64 maxBody, bool stopOn404) {
    // The three checks come before anything is sent, and their order decides which error wins: a
    // missing backend is reported before a missing sign-in, and that before a closed client.
    const std::optional<QString> base = _config ? _config->apiBaseUrl() : std::nullopt;
    if (!base) throwCloudBackup("backend_not_configured");
    const QString token = _bearerToken();
    if (_closed) throwCloudBackup("cloud_backup_client_closed");

    QUrl url = path.resolve(*base);
    // Joining the base address and the path can leave doubled slashes, as in "/api//inkvale". The
    // loop is needed because one pass only turns "////" into "//". Taking the path fully encoded
    // and setting it back in strict mode keeps escapes such as %2F as they are, so a slash inside
    // an id does not become a path separator.
    QString joined = url.path(QUrl::FullyEncoded);
    while (joined.contains(QStringLiteral("//"))) joined.replace(QStringLiteral("//"), QStringLiteral("/"));
    url.setPath(joined, QUrl::StrictMode);
    HttpExchange exchange;
    exchange.verb = std::move(verb);
    exchange.request = QNetworkRequest(url);
    exchange.request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    if (!contentType.isEmpty()) exchange.request.setRawHeader("Content-Type", contentType);
    exchange.body = std::move(body);
    // A download's declared size on success, the JSON cap otherwise.
    exchange.maxBytes = maxBody;
    exchange.errorMaxBytes = answerMaxBytes;
    exchange.timeoutMs = 0;
    // The limit counts time without traffic, so a large object on a slow but steady connection is
    // not cut off by it.
    exchange.idleTimeoutMs = _inactivityLimitMs;
    exchange.stopOn404 = stopOn404;
    HttpAnswer answer = co_await _transport.send(std::move(exchange));
    switch (answer.failure) {
    case HttpAnswer::Failure::none: break;
    case HttpAnswer::Failure::timedOut: throw TimeoutException(QStringLiteral("cloud_backup_timeout"));
    case HttpAnswer::Failure::tooLarge: {
        // The cap tells the two uses apart: a successful answer over a cap other than
        // answerMaxBytes is a download that sent more than its declared size. Anything else is a
        // JSON answer that grew too long. The throw does not return, so this case cannot run on
        // into the next.
        const bool download = answer.isSuccess() && maxBody != answerMaxBytes;
        throwCloudBackup(download ? "cloud_backup_object_size_mismatch" : "cloud_backup_response_invalid");
    }
    case HttpAnswer::Failure::noAnswer: throw AppException(QStringLiteral("network_unavailable"), answer.errorString);
    // A redirect goes nowhere here, and a stopped exchange is no answer: neither may reach the
    // status checks as if the server had answered.
    case HttpAnswer::Failure::refusedRedirect:
    case HttpAnswer::Failure::cancelled:
        // A status is passed on only if one was received; 0 would otherwise look like an answer
        // from the server.
        throwCloudBackup("cloud_backup_request_failed", answer.status > 0 ? std::optional<int>(answer.status) : std::nullopt);
    }
    // Error statuses such as 404 or 500 come back as ordinary answers; judging them is up to the
    // callers.
    co_return Answer{answer.status, std::move(answer.body)};
}

// Success needs both a 2xx status and no "ok": false. A 200 with {"ok": false, "error": "x"}
// therefore throws "x" with status 200, while a 500 without a usable "error" throws
// "cloud_backup_request_failed". An empty body, or JSON that is not an object, counts as an empty
// object, so callers must check for the members they need.
Json InkvaleCloudBackupRepository::_ensureSuccess(int status, const QByteArray &body) {
    Json answer = Json::object();
    if (!body.isEmpty()) {
        Json parsed = json::parseBytes(body);
        if (parsed.is_object()) answer = std::move(parsed);
    }
    const auto ok = answer.find("ok");
    const bool refused = ok != answer.end() && ok->is_boolean() && !ok->get<bool>();
    if (status >= 200 && status <= 299 && !refused) return answer;
    const std::optional<QString> code = cloudBackupNonBlankText(answer, "error");
    throw CloudBackupRemoteException(code.value_or(QStringLiteral("cloud_backup_request_failed")), status);
}

QCoro::Task<Json> InkvaleCloudBackupRepository::_sendJson(QByteArray verb, ApiPath path, std::optional<Json> body) {
    const QByteArray payload = body ? encodePortableBackupJson(*body) : QByteArray();
    const QByteArray contentType = body ? QByteArrayLiteral("application/json; charset=utf-8") : QByteArray();
    const Answer answer = co_await _transfer(std::move(verb), std::move(path), payload, contentType);
    // Checked before the body is looked at, so a redirect always gives this code and never one
    // taken from its body.
    if (answer.status >= 300 && answer.status <= 399) throwCloudBackup("cloud_backup_request_failed", answer.status);
    co_return _ensureSuccess(answer.status, answer.body);
}

// Opens an upload session. The parameters are taken by value because the coroutine may still need
// them after the caller's own variables are gone.
QCoro::Task<CloudBackupUploadSession> InkvaleCloudBackupRepository::prepare(
    QString workId, std::optional<QString> baseRevisionToken, qint64 deletionGeneration, CloudBackupSnapshot snapshot,
    QString idempotencyKey, QString sourceDeviceId, QString sourceDeviceName) {
    Json objects = Json::array();
    for (const PortableBackupObject &object : snapshot.archive().manifest().objects()) objects.push_back(object.toJson());
    Json body = Json::object();
    body["workId"] = json::string(workId);
    // Without a base revision the member is sent as an explicit null rather than left out.
    body["baseRevisionToken"] = baseRevisionToken ? json::string(*baseRevisionToken) : Json(nullptr);
    body["deletionGeneration"] = deletionGeneration;
    body["manifest"] = snapshot.manifestObject().toJson();
    body["objects"] = std::move(objects);
    body["idempotencyKey"] = json::string(idempotencyKey);
    body["contentHash"] = json::string(snapshot.contentHash());
    body["sourceDeviceId"] = json::string(sourceDeviceId);
    body["sourceDeviceName"] = json::string(sourceDeviceName);
    ApiPath path(cloudBackupsPath + QStringLiteral("/prepare"));
    const Json answer = co_await _sendJson("POST", std::move(path), std::move(body));

    const auto session = answer.find("session");
    if (session == answer.end() || !session->is_object()) throwCloudBackup("cloud_backup_prepare_invalid");
    const std::optional<QString> id = cloudBackupNonBlankText(*session, "id");
    if (!id) throwCloudBackup("cloud_backup_prepare_invalid");
    // The server lists the digests it still lacks; an empty list is valid and means there is
    // nothing to upload. The entries are only trimmed here, and uploadObject refuses one that is
    // not a digest.
    const auto missing = session->find("missingSha256");
    if (missing == session->end() || !missing->is_array()) throwCloudBackup("cloud_backup_response_invalid");
    CloudBackupUploadSession result{*id, {}};
    for (const Json &digest : *missing) {
        if (!digest.is_string()) throwCloudBackup("cloud_backup_prepare_invalid");
        result.missingSha256 << TextRules::trim(json::toQString(digest.get<std::string>()));
    }
    co_return result;
}

QCoro::Task<> InkvaleCloudBackupRepository::uploadObject(QByteArray bytes, QString sessionId, QString sha256) {
    // Only a digest can become this part of the path.
    if (!isCloudBackupDigest(sha256)) throwCloudBackup("cloud_backup_descriptor_invalid");
    ApiPath path(cloudBackupsPath + QStringLiteral("/sessions"));
    path.segment(sessionId, QStringLiteral("session id")).segment(QStringLiteral("objects")).segment(sha256);
    // The bytes go out raw, so this calls _transfer directly and repeats the redirect and success
    // checks that _sendJson makes for JSON bodies.
    const Answer answer = co_await _transfer("PUT", std::move(path), bytes, QByteArrayLiteral("application/octet-stream"));
    if (answer.status >= 300 && answer.status <= 399) throwCloudBackup("cloud_backup_request_failed", answer.status);
    _ensureSuccess(answer.status, answer.body);
}

QCoro::Task<std::optional<QString>> InkvaleCloudBackupRepository::commit(QString sessionId) {
    ApiPath path(cloudBackupsPath + QStringLiteral("/sessions"));
    path.segment(sessionId, QStringLiteral("session id")).segment(QStringLiteral("commit"));
    const Json answer = co_await _sendJson("POST", std::move(path), Json::object());
    // A commit that succeeds without a usable token is not an error: the caller gets an empty
    // result and must handle it.
    co_return cloudBackupNonBlankText(answer, "revisionToken");
}

QCoro::Task<std::optional<CloudBackupRemoteWork>> InkvaleCloudBackupRepository::getWork(QString workId) {
    ApiPath path(cloudBackupsPath);
    path.segment(workId, QStringLiteral("work id"));
    // The last argument lets the transport stop at a 404, since its body is not needed.
    const Answer answer = co_await _transfer("GET", std::move(path), {}, {}, answerMaxBytes, true);
    // Has to come before _ensureSuccess, which would throw: a work without a cloud copy is a
    // normal result, not a failure.
    if (answer.status == 404) co_return std::nullopt;
    if (answer.status >= 300 && answer.status <= 399) throwCloudBackup("cloud_backup_request_failed", answer.status);
    const Json json = _ensureSuccess(answer.status, answer.body);
    const auto backup = json.find("backup");
    if (backup == json.end() || !backup->is_object()) throwCloudBackup("cloud_backup_read_invalid");
    co_return _workFromJson(*backup);
}

QCoro::Task<QList<CloudBackupRemoteWork>> InkvaleCloudBackupRepository::listWorks() {
    ApiPath path(cloudBackupsPath);
    const Json answer = co_await _sendJson("GET", std::move(path), std::nullopt);
    const auto items = answer.find("items");
    if (items == answer.end() || !items->is_array()) throwCloudBackup("cloud_backup_response_invalid");
    QList<CloudBackupRemoteWork> works;
    for (const Json &item : *items) {
        // One bad entry fails the whole list, so the caller never takes a shortened list for the
        // complete one.
        if (!item.is_object()) throwCloudBackup("cloud_backup_list_invalid");
        works << _workFromJson(item);
    }
    co_return works;
}

// Strict about the work id and the types of the text members, lenient about the commit time.
// Shared by getWork and listWorks, so both accept the same records.
CloudBackupRemoteWork InkvaleCloudBackupRepository::_workFromJson(const Json &record) {
    CloudBackupRemoteWork work;
    const std::optional<QString> workId = cloudBackupNonBlankText(record, "workId");
    if (!workId) throwCloudBackup("cloud_backup_work_invalid");
    work.workId = *workId;
    work.revisionToken = cloudBackupOptionalText(record, "revisionToken");
    work.contentHash = cloudBackupOptionalText(record, "contentHash");
    // The value is not kept; the call is there for its type check, which throws when the member is
    // neither text nor null.
    cloudBackupOptionalText(record, "sourceDeviceId");
    work.sourceDeviceName = cloudBackupOptionalText(record, "sourceDeviceName");
    const auto generation = record.find("deletionGeneration");
    if (generation != record.end() && !generation->is_null()) {
        if (!generation->is_number()) {
            throw AppException(QStringLiteral("json_type_error"),
                               QStringLiteral("\"deletionGeneration\" must be a number"));
        }
        work.deletionGeneration = cloudBackupIntegerPart(*generation);
    }
    const auto committed = record.find("committedAt");
    if (committed != record.end() && committed->is_string()) {
        // A time that does not parse leaves committedAt unset instead of failing the record.
        // Offsets are converted: 12:00+02:00 becomes 10:00 UTC.
        const QDateTime parsed = QDateTime::fromString(json::toQString(committed->get<std::string>()), Qt::ISODateWithMs);
        if (parsed.isValid()) work.committedAt = parsed.toUTC();
    }
    work.sizeBytes = _workSizeBytes(record);
    return work;
}

// The stored size of a work, or nothing when any part of it is unknown, as a partial sum would
// look like a real size.
std::optional<qint64> InkvaleCloudBackupRepository::_workSizeBytes(const Json &record) {
    const auto manifest = record.find("manifest");
    const auto objects = record.find("objects");
    if (manifest == record.end() || !manifest->is_object() || objects == record.end() || !objects->is_array()) {
        return std::nullopt;
    }
    // Keyed by digest so that content used twice counts once: a manifest of 300 bytes, two objects
    // with the same digest of 1000 and one of 200 give 1500, not 2500. If sizes differ for one
    // digest, the last one read counts.
    QHash<QString, qint64> sizes;
    const auto visit = [&sizes](const Json &entry) {
        if (!entry.is_object()) return false;
        const auto digest = entry.find("sha256");
        const auto size = entry.find("sizeBytes");
        if (digest == entry.end() || !digest->is_string() || size == entry.end() || !size->is_number()) return false;
        sizes.insert(json::toQString(digest->get<std::string>()), cloudBackupIntegerPart(*size));
        return true;
    };
    if (!visit(*manifest)) return std::nullopt;
    for (const Json &entry : *objects) {
        if (!visit(entry)) return std::nullopt;
    }
    qint64 total = 0;
    for (const qint64 size : std::as_const(sizes)) total += size;
    return total;
}

PortableBackupObject InkvaleCloudBackupRepository::_objectFromJson(const Json &descriptor) {
    PortableBackupObject object;
    // The manifest's own descriptor may come without a path, so the default gives it its name.
    object.logicalPath = cloudBackupOptionalText(descriptor, "logicalPath").value_or(QStringLiteral("manifest.json"));
    const std::optional<QString> digest = cloudBackupNonBlankText(descriptor, "sha256");
    const std::optional<QString> mimeType = cloudBackupNonBlankText(descriptor, "mimeType");
    // A digest becomes part of a download's path: nothing but 64 lower-case hex digits.
    if (!digest || !mimeType || !isCloudBackupDigest(*digest)) throwCloudBackup("cloud_backup_descriptor_invalid");
    object.sha256 = *digest;
    object.mimeType = *mimeType;
    const auto size = descriptor.find("sizeBytes");
    if (size == descriptor.end() || size->is_null()) {
        // Marks a size that was not declared, which keeps it apart from a real size of 0.
        object.sizeBytes = -1;
    } else if (size->is_number()) {
        object.sizeBytes = cloudBackupIntegerPart(*size);
    } else {
        throw AppException(QStringLiteral("json_type_error"), QStringLiteral("\"sizeBytes\" must be a number"));
    }
    object.validate();
    return object;
}

QCoro::Task<QByteArray> InkvaleCloudBackupRepository::_downloadObject(QString workId, PortableBackupObject descriptor) {
    if (!isCloudBackupDigest(descriptor.sha256)) throwCloudBackup("cloud_backup_descriptor_invalid");
    ApiPath path(cloudBackupsPath);
    path.segment(workId, QStringLiteral("work id")).segment(QStringLiteral("objects")).segment(descriptor.sha256);
    const Answer answer =
        co_await _transfer("GET", std::move(path), {}, {}, std::max<qint64>(descriptor.sizeBytes, 0));
    if (answer.status < 200 || answer.status > 299) {
        if (answer.status >= 300 && answer.status <= 399) throwCloudBackup("cloud_backup_request_failed", answer.status);
        // Throws for every status that gets here, as none is 2xx. Successful downloads skip it
        // because their body is the object's bytes, not a JSON answer.
        _ensureSuccess(answer.status, answer.body);
    }
    // The cheap length check comes before hashing and gives a cut-off download its own error code.
    // No body has length -1, so an object without a declared size always ends here.
    if (answer.body.size() != descriptor.sizeBytes) throwCloudBackup("cloud_backup_object_size_mismatch");
    if (portableSha256Hex(answer.body) != descriptor.sha256) throwCloudBackup("cloud_backup_object_hash_mismatch");
    co_return answer.body;
}

// Fetches the server's description of the current revision, then the manifest itself, and returns
// them only if they agree. Both readManifest and readArchive start here.
QCoro::Task<InkvaleCloudBackupRepository::Declared> InkvaleCloudBackupRepository::_readDeclaredManifest(QString workId) {
    ApiPath path(cloudBackupsPath);
    path.segment(workId, QStringLiteral("work id")).segment(QStringLiteral("read"));
    const Json answer = co_await _sendJson("GET", std::move(path), std::nullopt);
    const auto manifest = answer.find("manifest");
    if (manifest == answer.end() || !manifest->is_object()) throwCloudBackup("cloud_backup_read_invalid");
    const PortableBackupObject manifestObject = _objectFromJson(*manifest);
    const auto objects = answer.find("objects");
    if (objects == answer.end() || !objects->is_array()) throwCloudBackup("cloud_backup_response_invalid");
    QList<PortableBackupObject> declared;
    for (const Json &object : *objects) {
        if (!object.is_object()) throwCloudBackup("cloud_backup_read_invalid");
        declared << _objectFromJson(object);
    }

    // Must precede the download, because the declared size becomes the cap that _transfer works
    // with.
    if (manifestObject.sizeBytes > answerMaxBytes) throwCloudBackup("cloud_backup_archive_too_large");
    const QByteArray bytes = co_await _downloadObject(workId, manifestObject);
    PortableWorkBackupManifest decoded = PortableWorkBackupManifest::decode(TextRules::decodeUtf8Strict(bytes));
    if (decoded.workId() != workId) throwCloudBackup("cloud_backup_manifest_work_mismatch");
    QHash<QString, QString> digests;
    for (const PortableBackupObject &object : std::as_const(declared)) digests.insert(object.logicalPath, object.sha256);
    // The count catches a declared path that the manifest lacks, and the loop a path that is
    // missing or has another digest. With declared a, b, c and a manifest of a, b, the counts 3
    // and 2 differ. A path declared twice takes one place in the hash, so it cannot stand in for a
    // missing one.
    bool matches = digests.size() == decoded.objects().size();
    for (const PortableBackupObject &object : decoded.objects()) {
        const auto found = digests.constFind(object.logicalPath);
        if (found == digests.constEnd() || *found != object.sha256) matches = false;
    }
    if (!matches) throwCloudBackup("cloud_backup_manifest_declaration_mismatch");
    co_return Declared{std::move(decoded), std::move(declared)};
}

QCoro::Task<PortableWorkBackupManifest> InkvaleCloudBackupRepository::readManifest(QString workId) {
    Declared declared = co_await _readDeclaredManifest(workId);
    co_return std::move(declared.manifest);
}

QCoro::Task<PortableWorkBackupArchive> InkvaleCloudBackupRepository::readArchive(QString workId) {
    const Declared declared = co_await _readDeclaredManifest(workId);
    // Runs on the manifest's own sizes, which the comparison above did not cover, and before the
    // first object is requested.
    checkCloudBackupSizes(declared.manifest.objects());
    PortableBackupObjectBytes objects;
    objects.reserve(declared.manifest.objects().size());
    for (const PortableBackupObject &object : declared.manifest.objects()) {
        // One object at a time, in manifest order; the first failure ends the whole read, so no
        // partial archive is returned.
        QByteArray bytes = co_await _downloadObject(workId, object);
        objects.append({object.logicalPath, std::move(bytes)});
    }
    PortableWorkBackupArchive archive(declared.manifest, objects);
    // Checks the assembled archive as a whole, after each object has passed its own size and
    // digest check.
    archive.verify();
    co_return archive;
}

QCoro::Task<qint64> InkvaleCloudBackupRepository::deleteWork(QString workId) {
    ApiPath path(cloudBackupsPath);
    path.segment(workId, QStringLiteral("work id"));
    const Json answer = co_await _sendJson("DELETE", std::move(path), Json::object());
    const auto generation = answer.find("deletionGeneration");
    // The answer must carry the new generation, as prepare sends such a value with later uploads;
    // a deletion reported without one is treated as invalid.
    if (generation == answer.end() || !generation->is_number()) throwCloudBackup("cloud_backup_delete_invalid");
    co_return cloudBackupIntegerPart(*generation);
}

} // namespace inkvale
