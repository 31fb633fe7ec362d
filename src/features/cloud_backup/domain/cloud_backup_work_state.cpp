/*
 * Holds one work's backup state as a value and converts it to and from its stored JSON object.
 * Reading starts from the initial state and fills in what it can use, after first checking that
 * the object belongs to the expected account and work. Changes go through copyWith, which returns
 * a new state and leaves the old one untouched.
 */
#include "features/cloud_backup/domain/cloud_backup_work_state.h"

#include "shared/domain/text_rules.h"

#include <cmath>

namespace inkvale {

namespace {

// Blank text reads as absent, so a stored revision token of spaces is never taken for a real one.
std::optional<QString> cloudBackupTrimmedText(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    const QString text = TextRules::trim(json::toQString(found->get<std::string>()));
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// An unreadable time is dropped rather than failing the whole state. A time with an offset is
// converted, so 10:00 at +02:00 becomes 08:00 UTC; one without a zone is taken as local time.
std::optional<QDateTime> cloudBackupInstant(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(json::toQString(found->get<std::string>()), Qt::ISODateWithMs);
    if (!parsed.isValid()) return std::nullopt;
    return parsed.toUTC();
}

Json cloudBackupOptionalText(const std::optional<QString> &text) { return text ? json::string(*text) : Json(nullptr); }

Json cloudBackupOptionalInstant(const std::optional<QDateTime> &instant) {
    return instant ? json::string(CloudBackupWorkState::formatInstant(*instant)) : Json(nullptr);
}

} // namespace

CloudBackupWorkState CloudBackupWorkState::initial(QString accountId, QString workId) {
    CloudBackupWorkState state;
    state.accountId = std::move(accountId);
    state.workId = std::move(workId);
    return state;
}

// An unset member of the changes keeps the present value, so null cannot be used to remove one.
// The clear flags do that and are applied last, which is what makes them win. The two times have
// no such flag and can only be replaced.
CloudBackupWorkState CloudBackupWorkState::copyWith(const Changes &changes) const {
    CloudBackupWorkState next = *this;
    if (changes.enabled) next.enabled = *changes.enabled;
    if (changes.deletionGeneration) next.deletionGeneration = *changes.deletionGeneration;
    if (changes.revisionToken) next.revisionToken = changes.revisionToken;
    if (changes.contentHash) next.contentHash = changes.contentHash;
    if (changes.lastSuccessfulAt) next.lastSuccessfulAt = changes.lastSuccessfulAt;
    if (changes.lastEditedAt) next.lastEditedAt = changes.lastEditedAt;
    if (changes.pausedReason) next.pausedReason = changes.pausedReason;
    if (changes.clearRevisionToken) next.revisionToken.reset();
    if (changes.clearContentHash) next.contentHash.reset();
    if (changes.clearPausedReason) next.pausedReason.reset();
    return next;
}

CloudBackupWorkState CloudBackupWorkState::fromJson(const Json &object, const QString &accountId, const QString &workId) {
    // Gives the text untrimmed, so the owner check is exact. A missing id gives no value, which
    // equals no text and is therefore a mismatch as well.
    const auto textOf = [&object](const char *key) -> std::optional<QString> {
        const auto found = object.find(key);
        if (found == object.end() || !found->is_string()) return std::nullopt;
        return json::toQString(found->get<std::string>());
    };
    // A row copied under another key is never taken for this one.
    if (textOf("accountId") != accountId || textOf("workId") != workId) {
        throw CloudBackupStateFormatError(QStringLiteral("cloud_backup_state_owner_mismatch"));
    }
    CloudBackupWorkState state = initial(accountId, workId);
    const auto enabled = object.find("enabled");
    // Only a JSON true turns backup on; 1 or "true" reads as off.
    state.enabled = enabled != object.end() && enabled->is_boolean() && enabled->get<bool>();
    const auto generation = object.find("deletionGeneration");
    // Missing or null leaves the initial 0. A real number loses its fraction, so 3.9 reads as 3.
    if (generation != object.end() && !generation->is_null()) {
        if (!generation->is_number()) throw CloudBackupStateFormatError(QStringLiteral("cloud_backup_state_invalid"));
        state.deletionGeneration = generation->is_number_float() ? qint64(std::trunc(generation->get<double>()))
                                                                 : generation->get<qint64>();
    }
    state.revisionToken = cloudBackupTrimmedText(object, "revisionToken");
    state.contentHash = cloudBackupTrimmedText(object, "contentHash");
    state.pausedReason = cloudBackupTrimmedText(object, "pausedReason");
    state.lastSuccessfulAt = cloudBackupInstant(object, "lastSuccessfulAt");
    state.lastEditedAt = cloudBackupInstant(object, "lastEditedAt");
    return state;
}

// Every key is written, with null for an absent value, which fromJson reads back as absent.
Json CloudBackupWorkState::toJson() const {
    Json object = Json::object();
    object["accountId"] = json::string(accountId);
    object["workId"] = json::string(workId);
    object["enabled"] = enabled;
    object["deletionGeneration"] = deletionGeneration;
    object["revisionToken"] = cloudBackupOptionalText(revisionToken);
    object["contentHash"] = cloudBackupOptionalText(contentHash);
    object["lastSuccessfulAt"] = cloudBackupOptionalInstant(lastSuccessfulAt);
    object["lastEditedAt"] = cloudBackupOptionalInstant(lastEditedAt);
    object["pausedReason"] = cloudBackupOptionalText(pausedReason);
    return object;
}

QString CloudBackupWorkState::formatInstant(const QDateTime &instant) {
    // The pattern has no zone part, so the "Z" is added by hand; without it the text would be read
    // back as local time.
    if (instant.timeSpec() == Qt::UTC) return instant.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
    return instant.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace inkvale
