#include "features/migration/domain/legacy_contract_fields.h"

#include "features/migration/domain/legacy_migration_exceptions.h"
#include "shared/domain/text_rules.h"

#include <limits>

namespace inkvale {

namespace {
const Json *legacyContractMember(const Json &object, const char *key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

[[noreturn]] void legacyContractMissing(const char *kind, const char *key) {
    throw LegacyBackupContractException(QStringLiteral("Missing or invalid %1: %2").arg(QLatin1String(kind), QLatin1String(key)));
}
} // namespace

QString LegacyContractFields::string(const Json &object, const char *key) {
    const Json *value = legacyContractMember(object, key);
    if (!value || !value->is_string()) legacyContractMissing("string", key);
    QString text = json::toQString(value->get<std::string>());
    if (TextRules::isBlank(text)) legacyContractMissing("string", key);
    return text;
}

qint64 LegacyContractFields::integer(const Json &object, const char *key) {
    const Json *value = legacyContractMember(object, key);
    if (!value || !value->is_number_integer()) legacyContractMissing("integer", key);
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<quint64>();
        return unsignedValue > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(unsignedValue);
    }
    return value->get<qint64>();
}

const Json &LegacyContractFields::object(const Json &object, const char *key) {
    const Json *value = legacyContractMember(object, key);
    if (!value || !value->is_object()) legacyContractMissing("object", key);
    return *value;
}

bool LegacyContractFields::boolean(const Json &object, const char *key) {
    const Json *value = legacyContractMember(object, key);
    if (!value || !value->is_boolean()) legacyContractMissing("boolean", key);
    return value->get<bool>();
}

} // namespace inkvale
