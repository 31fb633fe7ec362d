/*
 * Talks to the submission endpoints and turns their JSON into records or, for a downloaded
 * package, into a reading snapshot. A create runs in three steps: upload the package, check the
 * server's echo of it, then submit with the object id the echo gave. Two maps, both indexed by
 * packageKey, let a repeated create skip the upload and carry the same idempotency key. Reading
 * goes the other way: the bytes are downloaded, then decoded and checked on a worker. Answers are
 * read through submissionRead or helpers built on it, so JSON library errors surface as
 * MalformedResponseError.
 */
#include "features/submission/data/inkvale_submission_repository.h"

#include "app/platform/app_clock.h"
#include "app/platform/app_preferences.h"
#include "features/social_core/data/api_path.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "features/social_core/domain/server_error_codes.h"
#include "shared/data/file_task.h"
#include "shared/domain/text_rules.h"

#include <cstring>
#include <utility>

namespace inkvale {

namespace {

constexpr QLatin1StringView submissionPath{"/social/submission"};
constexpr QLatin1StringView objectIdPreferencePrefix{"publication.package."};

// Reading an answer never lets a JSON library error out of a call.
template <typename Read>
auto submissionRead(Read &&read) -> decltype(read()) {
    // Only the JSON library's exceptions are translated; a MalformedResponseError thrown inside
    // the callable passes through unchanged.
    try {
        return read();
    } catch (const nlohmann::json::exception &error) {
        throw MalformedResponseError(QStringLiteral("Unreadable submission answer: ") + QString::fromUtf8(error.what()));
    }
}

// The id as one segment of the path: it never names another endpoint or adds a query.
QString submissionSegment(const QString &submissionId) {
    const QString id = TextRules::trim(submissionId);
    // A blank id or a dot segment is refused here, because "." and ".." have a meaning of their
    // own in a path and would change which endpoint is addressed.
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) {
        throw StateError(QStringLiteral("Missing submission id."));
    }
    return ApiPath(QString()).segment(id, QStringLiteral("submission id")).toString();
}

SubmissionItem submissionItemOf(const Json &answer) {
    return submissionRead([&] {
        const auto item = answer.is_object() ? answer.find("item") : answer.end();
        // The object test comes first, so the iterator is dereferenced only when it points to a
        // real member.
        if (!answer.is_object() || item == answer.end() || !item->is_object()) {
            throw MalformedResponseError(QStringLiteral("Missing submission item."));
        }
        return SubmissionItem::fromJson(*item);
    });
}

bool isStringEqual(const Json &object, const char *key, const QString &expected) {
    const auto it = object.find(key);
    // A missing member or one of another type counts as a mismatch; get is reached only for a
    // string and so cannot throw a type error.
    return it != object.end() && it->is_string() && QString::fromStdString(it->get<std::string>()) == expected;
}

// The server's echo of the upload names this very package; its object id, else nothing.
std::optional<QString> verifiedObjectId(const Json &answer, const SubmissionCreateDraft &draft, const QString &sha256) {
    if (!answer.is_object()) return std::nullopt;
    const auto package = answer.find("package");
    if (package == answer.end() || !package->is_object()) return std::nullopt;
    const auto objectId = package->find("objectId");
    if (objectId == package->end() || !objectId->is_string()) return std::nullopt;
    const auto size = package->find("sizeBytes");
    if (size == package->end() || !size->is_number()) return std::nullopt;
    // Compared in the type the parser chose, so 2048 and 2048.0 both match a package of 2048
    // bytes. An unsigned value stays unsigned, which keeps a huge one from turning negative in a
    // cast.
    const bool sizeMatches = size->is_number_float() ? size->get<double>() == double(draft.package.bytes.size())
                             : size->is_number_unsigned() ? size->get<std::uint64_t>() == std::uint64_t(draft.package.bytes.size())
                                                          : size->get<qint64>() == qint64(draft.package.bytes.size());
    // Size, work, revision, content hash and file hash must all agree; a single difference yields
    // nothing, and _create then refuses the object id.
    if (!sizeMatches || !isStringEqual(*package, "workId", draft.id) ||
        !isStringEqual(*package, "revisionId", draft.revisionId) ||
        !isStringEqual(*package, "contentHash", draft.package.contentHash) || !isStringEqual(*package, "sha256", sha256)) {
        return std::nullopt;
    }
    return QString::fromStdString(objectId->get<std::string>());
}

bool isPackageGoneCode(const std::optional<QString> &code) {
    // An error without a code equals none of these, so it never leads to a second upload.
    return code == QLatin1String("publication_package_identity_invalid") ||
           code == QLatin1String("publication_package_expired") || code == QLatin1String("publication_package_missing");
}

void reportStage(const SubmissionCreateDraft &draft, PublicationUploadStage stage) {
    if (draft.onStage) draft.onStage(stage);
}

} // namespace

// A null clock is replaced by the system clock. Preferences may be null: they are tested before
// each use, and object ids then last only as long as this object.
InkvaleSubmissionRepository::InkvaleSubmissionRepository(std::shared_ptr<InkvaleSocialClient> client,
                                                         std::shared_ptr<AppPreferences> preferences,
                                                         std::shared_ptr<AppClock> clock)
    : _client(std::move(client)), _preferences(std::move(preferences)),
      _clock(clock ? std::move(clock) : AppClock::system()) {}

QCoro::Task<SocialPagedResponse<SubmissionItem>> InkvaleSubmissionRepository::listSubmissions(
    std::optional<QString> communityId, bool mine) {
    const SocialQuery query = {
        {QStringLiteral("communityId"), communityId ? QVariant(*communityId) : QVariant()},
        {QStringLiteral("mine"), mine ? QVariant(QStringLiteral("true")) : QVariant()},
        {QStringLiteral("take"), listPageSize},
        {QStringLiteral("skip"), 0},
    };
    const Json answer = co_await _client->getJson(submissionPath, query, mine);
    co_return submissionRead(
        [&] { return _client->parsePaged<SubmissionItem>(answer, &SubmissionItem::fromJson, listPageSize, 1); });
}

QString InkvaleSubmissionRepository::packageKey(const QString &accountId, const SubmissionCreateDraft &draft) {
    // Any change to the account, community, work, revision or content gives another key, and with
    // it a fresh upload and a fresh idempotency key. The same work sent to a second community is
    // therefore uploaded again.
    const QString text = QStringList{accountId, draft.communityId, draft.id, draft.revisionId, draft.package.contentHash}
                             .join(QLatin1Char(':'));
    return publicationSha256(text.toUtf8());
}

QByteArray InkvaleSubmissionRepository::uploadBody(const QByteArray &packageBytes) {
    // Base64 needs no escaping inside a JSON string, so the text is one buffer written once: the
    // encoding goes straight into it, never through a second copy of 22 MB.
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    static constexpr char head[] = "{\"bytesBase64\":\"";
    static constexpr char tail[] = "\"}";
    // sizeof counts the closing NUL of the literal, which must not get into the body.
    const qsizetype headSize = qsizetype(sizeof(head)) - 1;
    const qsizetype tailSize = qsizetype(sizeof(tail)) - 1;
    const qsizetype length = packageBytes.size();
    // The buffer starts uninitialized, so its size must equal exactly what is written below. The
    // division rounds up to whole groups before multiplying: 4 bytes give (4 + 2) / 3 * 4 = 8
    // characters, and with 16 for the head and 2 for the tail the body is 26 long.
    QByteArray body(headSize + (length + 2) / 3 * 4 + tailSize, Qt::Uninitialized);
    char *out = body.data();
    std::memcpy(out, head, size_t(headSize));
    out += headSize;
    // Read as unsigned, since a signed char above 0x7F would be sign-extended and overwrite the
    // neighbouring bits of the triple.
    const auto *in = reinterpret_cast<const unsigned char *>(packageBytes.constData());
    qsizetype index = 0;
    for (; index + 3 <= length; index += 3) {
        // Three bytes become one 24-bit number, cut into four 6-bit indexes: "Man" is 0x4D616E,
        // giving 19, 22, 5, 46 and so "TWFu".
        const quint32 triple = (quint32(in[index]) << 16) | (quint32(in[index + 1]) << 8) | quint32(in[index + 2]);
        *out++ = alphabet[(triple >> 18) & 0x3f];
        *out++ = alphabet[(triple >> 12) & 0x3f];
        *out++ = alphabet[(triple >> 6) & 0x3f];
        *out++ = alphabet[triple & 0x3f];
    }
    // One or two bytes are left over; absent ones count as zero bits and are marked by padding.
    // "M" becomes "TQ==" and "Ma" becomes "TWE=".
    if (index < length) {
        const bool two = index + 1 < length;
        const quint32 triple = (quint32(in[index]) << 16) | (two ? quint32(in[index + 1]) << 8 : 0);
        *out++ = alphabet[(triple >> 18) & 0x3f];
        *out++ = alphabet[(triple >> 12) & 0x3f];
        *out++ = two ? alphabet[(triple >> 6) & 0x3f] : '=';
        *out++ = '=';
    }
    std::memcpy(out, tail, size_t(tailSize));
    return body;
}

Json InkvaleSubmissionRepository::createBody(const SubmissionCreateDraft &draft, const QString &objectId,
                                             const QString &idempotencyKey) {
    Json body = draft.toRequestJson();
    body["packageObjectId"] = json::toStd(objectId);
    Json shown = Json::object();
    // The assignment below replaces whatever snapshot the request already held. Null or absent
    // fields are left out, and a draft whose snapshot is no object still sends an empty one.
    if (draft.snapshot.is_object()) {
        for (const char *key : {"title", "summary", "coverUrl", "author"}) {
            const auto it = draft.snapshot.find(key);
            if (it != draft.snapshot.end() && !it->is_null()) shown[key] = *it;
        }
    }
    body["snapshot"] = std::move(shown);
    body["idempotencyKey"] = json::toStd(idempotencyKey);
    return body;
}

QCoro::Task<SubmissionItem> InkvaleSubmissionRepository::createSubmission(SubmissionCreateDraft draft) {
    // The draft is held in this coroutine's frame until _create has finished, which is what lets
    // _create take it by reference across its waits and its retry.
    co_return co_await _create(draft, true);
}

QCoro::Task<SubmissionItem> InkvaleSubmissionRepository::_create(const SubmissionCreateDraft &draft, bool retryAllowed) {
    _client->requireAuthenticatedWrite(QStringLiteral("投稿"));
    const QString sha256 = publicationSha256(draft.package.bytes);
    const std::optional<QString> account = _client->identityId();
    // Without an account there is no key to file the upload under, so this fails before anything
    // is sent or stored.
    if (!account || account->isEmpty()) throw PublicationPackageError(QStringLiteral("publication_account_missing"));
    const QString key = packageKey(*account, draft);
    if (!_idempotencyKeys.contains(key)) {
        // The time makes the key new for each fresh create, even of an identical package; while an
        // entry exists, further attempts reuse it.
        _idempotencyKeys.insert(key, publicationSha256((key + QLatin1Char(':') + QString::number(_clock->nowMicros())).toUtf8()));
    }
    // Copied: the map may change while the calls below wait.
    const QString idempotencyKey = _idempotencyKeys.value(key);
    const QString preferenceKey = objectIdPreferencePrefix + key;
    QString objectId = _objectIds.value(key);
    // Memory is asked first, then the preferences, so an upload made before a restart is still
    // found. The stored id is not checked here; if the server has dropped the package, the submit
    // below reports it.
    if (objectId.isEmpty() && _preferences) objectId = _preferences->getString(preferenceKey).value_or(QString());

    if (objectId.isEmpty()) {
        reportStage(draft, PublicationUploadStage::uploading);
        const Json answer =
            co_await _client->postJsonText(submissionPath + QStringLiteral("/packages"), uploadBody(draft.package.bytes));
        reportStage(draft, PublicationUploadStage::verifying);
        const std::optional<QString> verified = submissionRead([&] { return verifiedObjectId(answer, draft, sha256); });
        // Nothing has been stored at this point, so after a failed check the next attempt uploads
        // again.
        if (!verified) throw PublicationPackageError(QStringLiteral("publication_package_verification_failed"));
        objectId = *verified;
        // Stored before the submit, so if that fails a later attempt starts from the finished
        // upload.
        _objectIds.insert(key, objectId);
        if (_preferences) _preferences->setValue(preferenceKey, objectId);
    }

    // Also reported when the upload was skipped. Listeners may thus see this stage first, or see
    // uploading again after it when the package is sent a second time.
    reportStage(draft, PublicationUploadStage::submitting);
    // A coroutine cannot await inside a catch block, so the handler only sets this flag and the
    // retry happens after it.
    bool packageGone = false;
    Json answer;
    try {
        answer = co_await _client->postJson(submissionPath, createBody(draft, objectId, idempotencyKey));
    } catch (const SocialApiException &error) {
        if (!retryAllowed || !isPackageGoneCode(error.code())) throw;
        packageGone = true;
    }
    if (packageGone) {
        // The server no longer holds the package: upload it once more under the same key.
        _objectIds.remove(key);
        // Both copies must go, or the next pass would find the old object id and skip the upload.
        if (_preferences) _preferences->remove(preferenceKey);
        // The retry is not allowed another one, so a package reported gone twice ends in the
        // server's error and not in a loop.
        co_return co_await _create(draft, false);
    }
    // Read before the idempotency key is dropped: an unreadable answer throws here, and a new
    // attempt still carries the same key. The object id stays stored even after success.
    SubmissionItem item = submissionItemOf(answer);
    _idempotencyKeys.remove(key);
    co_return item;
}

QCoro::Task<SubmissionItem> InkvaleSubmissionRepository::withdrawSubmission(QString submissionId) {
    _client->requireAuthenticatedWrite(QStringLiteral("撤回投稿"));
    const QString path = submissionPath + submissionSegment(submissionId) + QStringLiteral("/withdraw");
    // Built beforehand: a braced list inside the awaited call does not compile here.
    Json body = Json::object();
    // The reason is sent as an explicit null, not left out.
    body["reason"] = nullptr;
    const Json answer = co_await _client->postJson(path, std::move(body));
    co_return submissionItemOf(answer);
}

QCoro::Task<SubmissionItem> InkvaleSubmissionRepository::updateSubmissionStatus(QString submissionId,
                                                                                SubmissionStatus status, QString reason,
                                                                                QString reviewNote) {
    _client->requireAuthenticatedWrite(QStringLiteral("审核投稿"));
    const QString path = submissionPath + submissionSegment(submissionId) + QStringLiteral("/status");
    Json body = Json::object();
    body["status"] = json::toStd(toWire(status));
    // Both texts are sent even when blank, trimmed down to an empty string.
    body["reason"] = json::toStd(TextRules::trim(reason));
    body["reviewNote"] = json::toStd(TextRules::trim(reviewNote));
    const Json answer = co_await _client->postJson(path, std::move(body));
    co_return submissionItemOf(answer);
}

QCoro::Task<std::optional<Json>> InkvaleSubmissionRepository::fetchReadingSnapshot(QString submissionId) {
    // Answers a blank id without a request; submissionSegment would throw a StateError for it.
    if (TextRules::trim(submissionId).isEmpty()) co_return std::nullopt;
    const QString path = submissionPath + submissionSegment(submissionId) + QStringLiteral("/package");
    QByteArray bytes = co_await _client->getBytes(path, true, packageDownloadMaxBytes);
    Json snapshot = co_await readingSnapshotOffThread(std::move(bytes));
    co_return snapshot;
}

QCoro::Task<Json> InkvaleSubmissionRepository::readingSnapshotOffThread(QByteArray packageBytes) {
    // The lambda owns the bytes, so the worker does not depend on the parameter they came in.
    const auto read = [bytes = std::move(packageBytes)] { return readingSnapshotOf(bytes); };
    Json snapshot = co_await runComputeTask(read);
    co_return snapshot;
}

Json InkvaleSubmissionRepository::readingSnapshotOf(const QByteArray &packageBytes) {
    // Another user's file: read within the package limits (size before and while inflating,
    // strict UTF-8, nesting depth) before anything is parsed.
    const Json package = decodePublicationPackage(packageBytes);
    if (!package.is_object()) throw SubmissionFormatError(QStringLiteral("Invalid publication package"));
    const auto units = package.find("units");
    if (units == package.end() || !units->is_array()) {
        throw SubmissionFormatError(QStringLiteral("Missing published units"));
    }
    // Only the number of units is checked; the units themselves are passed on without being looked
    // into.
    if (qsizetype(units->size()) > publicationPackageMaxUnits) {
        throw SubmissionFormatError(QStringLiteral("Invalid publication package"));
    }
    // A missing text or one of another type becomes an empty string, so the title and summary are
    // always strings. The cover below is copied whatever its type, and is null when absent.
    const auto textOf = [&](const char *key) {
        const auto it = package.find(key);
        return it != package.end() && it->is_string() ? *it : Json("");
    };
    const auto cover = package.find("coverUrl");
    Json snapshot = Json::object();
    snapshot["title"] = textOf("title");
    snapshot["summary"] = textOf("summary");
    snapshot["coverUrl"] = cover != package.end() ? *cover : Json(nullptr);
    // The nested braces hold one name and value pair, which the JSON library reads as an object,
    // {"units": [...]}, and not as an array.
    snapshot["publishedRevision"] = Json{{"units", *units}};
    return snapshot;
}

} // namespace inkvale
