#include "features/migration/data/legacy_cloud_backup_repository.h"

#include "features/social_core/data/api_path.h"
#include "shared/data/json_support.h"
#include "shared/domain/text_rules.h"

#include <QUrl>

namespace inkvale {

namespace {

constexpr QLatin1StringView cloudBackupInvalid{"legacy_cloud_backup_response_invalid"};

[[noreturn]] void failCloudBackup(const QString &code) { throw LegacyCloudBackupRepositoryException(code); }

Json cloudBackupObject(const QByteArray &body) {
    std::optional<Json> parsed = json::tryParseBytes(body);
    if (!parsed || !parsed->is_object()) failCloudBackup(cloudBackupInvalid);
    return std::move(*parsed);
}

// A required text that is not blank, kept as sent.
QString cloudBackupText(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) failCloudBackup(cloudBackupInvalid);
    const QString text = json::toQString(found->get<std::string>());
    if (TextRules::isBlank(text)) failCloudBackup(cloudBackupInvalid);
    return text;
}

const Json &cloudBackupList(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array()) failCloudBackup(cloudBackupInvalid);
    return *found;
}

} // namespace

QString LegacyCloudBackupRepositoryException::toString() const {
    return QStringLiteral("LegacyCloudBackupRepositoryException(") + code() + QLatin1Char(')');
}

InkvaleLegacyCloudBackupRepository::InkvaleLegacyCloudBackupRepository(std::shared_ptr<UserAuthFeatureConfig> config,
                                                                       std::shared_ptr<UserSessionController> session,
                                                                       std::shared_ptr<AppClock> clock, qint64 timeoutMs,
                                                                       qint64 maxAnswerBytes)
    : _requests(std::move(config), std::move(session), std::move(clock), timeoutMs, maxAnswerBytes, failCloudBackup) {}

QCoro::Task<QByteArray> InkvaleLegacyCloudBackupRepository::_get(QString encodedPath, QString encodedQuery, bool download) {
    // Chosen before the wait: a temporary made in one arm of a condition inside a co_await is
    // destroyed twice by this compiler.
    QString tooLargeCode = download ? QStringLiteral("legacy_cloud_backup_download_too_large") : QString(cloudBackupInvalid);
    auto request = _requests.get(std::move(encodedPath), std::move(encodedQuery), std::move(tooLargeCode));
    const PlainApiClient::Answer answer = co_await std::move(request);
    if (answer.status < 200 || answer.status > 299) {
        failCloudBackup(LegacyAccountRequester::errorCodeOf(answer.body, false)
                            .value_or(QStringLiteral("legacy_cloud_backup_request_failed")));
    }
    co_return answer.body;
}

QCoro::Task<QList<LegacyCloudBackupSource>> InkvaleLegacyCloudBackupRepository::listSources() {
    const QByteArray answer = co_await _get(QStringLiteral("/migration/dav-odure/cloud-backups/sources"), {}, false);
    const Json body = cloudBackupObject(answer);
    QList<LegacyCloudBackupSource> sources;
    for (const Json &element : cloudBackupList(body, "sources")) {
        if (!element.is_object()) failCloudBackup(cloudBackupInvalid);
        sources.append(LegacyCloudBackupSource{cloudBackupText(element, "id"), cloudBackupText(element, "label")});
    }
    co_return sources;
}

QCoro::Task<LegacyCloudBackupPage> InkvaleLegacyCloudBackupRepository::listBackups(std::optional<QString> cursor) {
    QString query;
    if (cursor) query = QStringLiteral("cursor=") + QString::fromLatin1(QUrl::toPercentEncoding(*cursor));
    const QByteArray answer = co_await _get(QStringLiteral("/migration/dav-odure/cloud-backups"), query, false);
    const Json body = cloudBackupObject(answer);
    LegacyCloudBackupPage page;
    for (const Json &element : cloudBackupList(body, "items")) {
        if (!element.is_object()) failCloudBackup(cloudBackupInvalid);
        // "source" is required though not kept; "size" and "modifiedAt" are informative only.
        LegacyCloudBackupRemoteFile file{cloudBackupText(element, "id"), cloudBackupText(element, "name")};
        cloudBackupText(element, "source");
        page.items.append(std::move(file));
    }
    const auto next = body.find("nextCursor");
    if (next != body.end() && next->is_string()) {
        const QString text = json::toQString(next->get<std::string>());
        if (!TextRules::isBlank(text)) page.nextCursor = text;
    }
    // A page that names a next one but holds nothing could be followed forever.
    if (page.nextCursor && page.items.isEmpty()) failCloudBackup(cloudBackupInvalid);
    co_return page;
}

QCoro::Task<LegacyCloudBackupDownloadedFile> InkvaleLegacyCloudBackupRepository::download(LegacyCloudBackupRemoteFile file) {
    if (file.id.isEmpty() || file.id == QLatin1String(".") || file.id == QLatin1String("..")) failCloudBackup(cloudBackupInvalid);
    const QString path = ApiPath(QStringLiteral("/migration/dav-odure/cloud-backups")).segment(file.id).toString();
    // Awaited on its own line: a co_await inside a braced initializer is miscompiled here.
    QByteArray bytes = co_await _get(path, {}, true);
    co_return LegacyCloudBackupDownloadedFile{std::move(bytes)};
}

} // namespace inkvale
