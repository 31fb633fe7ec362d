#include "features/migration/data/legacy_migration_android_gateway.h"

#include "app/platform/method_channel.h"
#include "features/migration/domain/legacy_migration_exceptions.h"
#include "shared/data/iso_date_time.h"
#include "shared/data/json_support.h"
#include "shared/domain/text_rules.h"

#include <QVariantMap>

namespace inkvale {

namespace {

// Far above any sign-in record; a larger answer is not evidence.
constexpr qsizetype maxAndroidEvidenceChars = 256 * 1024;

[[noreturn]] void failAndroidAnswer(const char *message) { throw LegacyMigrationExportException(QString::fromLatin1(message)); }

// The host's answer, or its error as the host raised it.
QVariant androidAnswerOf(const MethodResult &result, const QString &method) {
    if (result.kind == MethodResult::Kind::error) throw LegacyMigrationPlatformException(result.errorCode, result.errorMessage);
    if (result.kind == MethodResult::Kind::notImplemented) {
        throw LegacyMigrationPlatformException(QStringLiteral("not_implemented"),
                                               QStringLiteral("No host handler answers ") + method + QLatin1Char('.'));
    }
    return result.value;
}

// A text the host answered; anything that is not a string counts as missing.
std::optional<QString> androidTextAnswer(const QVariant &value) {
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

// A trimmed string member; blank or another type counts as missing.
std::optional<QString> androidEvidenceString(const Json &object, const char *key) {
    const auto member = object.find(key);
    if (member == object.end() || !member->is_string()) return std::nullopt;
    const QString text = TextRules::trim(json::toQString(member->get<std::string>()));
    if (text.isEmpty()) return std::nullopt;
    return text;
}

QString androidReceiptText(const QVariantMap &map, const char *key) {
    const QVariant value = map.value(QLatin1String(key));
    if (!value.isValid() || value.isNull()) return {};
    return value.toString();
}

} // namespace

QString legacyMigrationChannelName() { return QStringLiteral("inkvale/legacy_migration"); }

QString LegacyMigrationPlatformException::toString() const {
    return QStringLiteral("PlatformException(") + code() + QStringLiteral(", ") + message() + QLatin1Char(')');
}

LegacyMigrationAndroidGateway::LegacyMigrationAndroidGateway(std::shared_ptr<MethodChannel> channel)
    : _channel(std::move(channel)) {}

QCoro::Task<QString> LegacyMigrationAndroidGateway::captureSnapshot() {
    const QString method = QStringLiteral("captureSnapshot");
    auto call = _channel->invokeMethod(method);
    const MethodResult result = co_await std::move(call);
    const std::optional<QString> snapshot = androidTextAnswer(androidAnswerOf(result, method));
    if (!snapshot || TextRules::isBlank(*snapshot)) failAndroidAnswer("Android returned an empty legacy snapshot.");
    co_return *snapshot;
}

QCoro::Task<LegacyBackupDownloadsReceipt> LegacyMigrationAndroidGateway::saveBackupToDownloads(QByteArray bytes,
                                                                                             QString fileName) {
    const QString method = QStringLiteral("saveBackupToDownloads");
    const QVariantMap arguments{{QStringLiteral("fileName"), fileName}, {QStringLiteral("bytes"), bytes}};
    auto call = _channel->invokeMethod(method, arguments);
    const MethodResult result = co_await std::move(call);
    const QVariant answer = androidAnswerOf(result, method);
    if (answer.typeId() != QMetaType::QVariantMap) failAndroidAnswer("Android returned no durable backup receipt.");
    const QVariantMap map = answer.toMap();
    const QString savedAt = TextRules::trim(androidReceiptText(map, "savedAtUtc"));
    // A host clock may write microseconds; a time without offset is the phone's wall clock.
    const std::optional<QDateTime> time = parseIsoDateTime(savedAt);
    if (!time) failAndroidAnswer("Android returned an invalid backup timestamp.");
    // The receipt refuses blank texts ("Durable legacy backup receipt is incomplete.").
    co_return LegacyBackupDownloadsReceipt(androidReceiptText(map, "uri"), androidReceiptText(map, "displayName"),
                                           androidReceiptText(map, "relativePath"), time->toUTC());
}

QCoro::Task<std::optional<LegacyDavOdureIdentityEvidence>> LegacyMigrationAndroidGateway::captureDavOdureIdentityEvidence() {
    const QString method = QStringLiteral("captureIdentityEvidence");
    auto call = _channel->invokeMethod(method);
    const MethodResult result = co_await std::move(call);
    const std::optional<QString> text = androidTextAnswer(androidAnswerOf(result, method));
    if (!text) co_return std::nullopt;
    co_return parseLegacyAndroidIdentityEvidence(*text);
}

std::optional<LegacyDavOdureIdentityEvidence> parseLegacyAndroidIdentityEvidence(const QString &text) {
    if (TextRules::isBlank(text)) return std::nullopt;
    // The decoder's own message quotes the text, and with it the password: never passed on.
    if (text.size() > maxAndroidEvidenceChars) failAndroidAnswer("Android returned invalid legacy identity evidence.");
    const std::optional<Json> parsed = json::tryParse(text);
    if (!parsed || !parsed->is_object()) failAndroidAnswer("Android returned invalid legacy identity evidence.");
    const std::optional<QString> kind = androidEvidenceString(*parsed, "kind");
    if (kind == QLatin1String("local")) {
        const std::optional<QString> email = androidEvidenceString(*parsed, "email");
        const std::optional<QString> password = androidEvidenceString(*parsed, "password");
        if (!email || !password) failAndroidAnswer("Android returned incomplete legacy local identity evidence.");
        return LegacyDavOdurePasswordIdentityEvidence(*email, *password);
    }
    if (kind == QLatin1String("social")) {
        const std::optional<QString> provider = androidEvidenceString(*parsed, "provider");
        const std::optional<QString> uid = androidEvidenceString(*parsed, "uid");
        const std::optional<QString> token = androidEvidenceString(*parsed, "accessToken");
        if (!provider || (*provider != QLatin1String("qq") && *provider != QLatin1String("weixin")) || !uid || !token) {
            failAndroidAnswer("Android returned invalid legacy social identity evidence.");
        }
        return LegacyDavOdureSocialIdentityEvidence(*provider, *uid, *token);
    }
    failAndroidAnswer("Android returned an unsupported legacy identity evidence kind.");
}

} // namespace inkvale
