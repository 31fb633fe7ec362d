/*
 * Reads typed members out of JSON records and turns a wrong shape into an exception. Each reader
 * first makes sure that the record is an object, most of them through member. The required readers
 * and objectList check the value themselves and throw the format error, while the others leave the
 * type check to the json::strict helpers.
 */
#include "features/cloud_backup/domain/portable_payload_reader.h"

#include "features/cloud_backup/domain/portable_backup_errors.h"

#include <limits>

namespace inkvale::portable_payload {

namespace {
[[noreturn]] void payloadInvalid() {
    throw PortableBackupFormatError(QStringLiteral("portable_backup_payload_invalid"));
}

// A null pointer means that the key is absent; a key holding JSON null gives a pointer to that
// null, so the optional readers test for both. The pointer leads into the record and lasts no
// longer than it.
const Json *member(const Json &record, const char *key) {
    if (!record.is_object()) payloadInvalid();
    const auto found = record.find(key);
    return found == record.end() ? nullptr : &*found;
}
} // namespace

QString requiredText(const Json &record, const char *key) {
    const Json *value = member(record, key);
    if (!value || !value->is_string() || value->get_ref<const std::string &>().empty()) payloadInvalid();
    return json::toQString(value->get_ref<const std::string &>());
}

QString text(const Json &record, const char *key, const QString &fallback) {
    if (!record.is_object()) payloadInvalid();
    return json::strictString(record, key, fallback);
}

std::optional<QString> optionalText(const Json &record, const char *key) {
    const Json *value = member(record, key);
    if (!value || value->is_null()) return std::nullopt;
    return json::strictString(record, key);
}

qint64 requiredInteger(const Json &record, const char *key) {
    const Json *value = member(record, key);
    if (!value || !value->is_number_integer()) payloadInvalid();
    // An unsigned value can exceed the signed range: 9223372036854775807 passes, while
    // 9223372036854775808 would come out negative from the conversion below.
    if (value->is_number_unsigned() && value->get<quint64>() > quint64(std::numeric_limits<qint64>::max())) {
        payloadInvalid();
    }
    return value->get<qint64>();
}

std::optional<qint64> optionalInteger(const Json &record, const char *key) {
    const Json *value = member(record, key);
    if (!value || value->is_null()) return std::nullopt;
    return json::strictInt(record, key, 0);
}

std::optional<double> optionalNumber(const Json &record, const char *key) {
    const Json *value = member(record, key);
    if (!value || value->is_null()) return std::nullopt;
    return json::strictNumber(record, key, 0);
}

// The result refers into the payload and is no copy, so the payload must outlive it. An empty list
// is accepted.
const Json &objectList(const Json &payload, const char *key) {
    const Json *value = member(payload, key);
    if (!value || !value->is_array()) payloadInvalid();
    for (const Json &element : *value) {
        if (!element.is_object()) payloadInvalid();
    }
    return *value;
}

} // namespace inkvale::portable_payload
