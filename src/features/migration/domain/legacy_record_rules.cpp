#include "features/migration/domain/legacy_record_rules.h"

#include "features/migration/domain/legacy_backup_source.h"

#include <QCryptographicHash>

#include <limits>

namespace inkvale {

namespace {

std::optional<qint64> integerValue(const Json &data, const char *key) {
    if (!data.is_object()) {
        return std::nullopt;
    }
    const auto found = data.find(key);
    if (found == data.end()) {
        return std::nullopt;
    }
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<qint64>::max());
        return value > max ? std::numeric_limits<qint64>::max() : static_cast<qint64>(value);
    }
    if (found->is_number_integer()) {
        return found->get<qint64>();
    }
    return std::nullopt;
}

} // namespace

QString legacyTargetId(const QString &product, const QString &kind, const QString &key) {
    const QString material = product + QLatin1Char('|') + kind + QLatin1Char('|') + key;
    const QByteArray digest = QCryptographicHash::hash(material.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("ivlegacy-") + kind + QLatin1Char('-') + QString::fromLatin1(digest.left(32));
}

std::optional<QString> legacyTextValue(const Json &data, const char *key) {
    if (!data.is_object()) {
        return std::nullopt;
    }
    const auto found = data.find(key);
    if (found == data.end() || !found->is_string()) {
        return std::nullopt;
    }
    QString text = json::toQString(found->get_ref<const std::string &>());
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

qint64 legacyTimeValue(const Json &data, const char *key) {
    const auto value = integerValue(data, key);
    return value && *value >= 0 ? *value : 0;
}

qint64 legacySortValue(const Json &data) { return integerValue(data, "sort").value_or(0); }

bool legacyRecordLess(qint64 leftSort, const QString &leftId, qint64 rightSort, const QString &rightId) {
    if (leftSort != rightSort) {
        return leftSort < rightSort;
    }
    return QString::compare(leftId, rightId, Qt::CaseSensitive) < 0;
}

LegacyRecordDefect readLegacyPayloadRecords(const Json &list, std::vector<LegacyPayloadRecord> &records) {
    records.reserve(list.size());
    for (const Json &element : list) {
        if (!element.is_object()) {
            return LegacyRecordDefect::notAnObject;
        }
        const auto id = element.find("legacyId");
        const auto data = element.find("data");
        if (id == element.end() || !id->is_string() || id->get_ref<const std::string &>().empty() ||
            data == element.end() || !data->is_object()) {
            return LegacyRecordDefect::invalidFields;
        }
        records.push_back({json::toQString(id->get_ref<const std::string &>()), *data, legacySortValue(*data)});
    }
    return LegacyRecordDefect::none;
}

bool legacyRecordLess(const LegacyPayloadRecord &left, const LegacyPayloadRecord &right) {
    return legacyRecordLess(left.sort, left.legacyId, right.sort, right.legacyId);
}

QString legacySha256Hex(const QString &text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

const Json *legacyPlanStores(const Json &payload, const LegacyBackupSource &given, const QString &planner,
                             QString &defect) {
    const QString prefix = QStringLiteral("Legacy ") + planner;
    if (given.product() != LegacyBackupSource::productName() || !payload.is_object() ||
        payload.value("schemaVersion", Json()) != Json(1)) {
        defect = prefix + QStringLiteral(" source or payload version is unsupported.");
        return nullptr;
    }
    const auto source = payload.find("source");
    if (source == payload.end() || !source->is_object()) {
        defect = prefix + QStringLiteral(" object is missing or invalid: source");
        return nullptr;
    }
    if (json::dump(LegacyBackupSource::fromJson(*source).toJson()) != json::dump(given.toJson())) {
        defect = prefix + QStringLiteral(" payload source does not match its manifest.");
        return nullptr;
    }
    const auto stores = payload.find("stores");
    if (stores == payload.end() || !stores->is_object()) {
        defect = prefix + QStringLiteral(" object is missing or invalid: stores");
        return nullptr;
    }
    return &*stores;
}

QString legacyPlanFingerprint(const LegacyBackupSource &source, Json works, Json issues, Json conservation) {
    Json fingerprint = Json::object();
    fingerprint["planVersion"] = 1;
    fingerprint["source"] = source.toJson();
    fingerprint["works"] = std::move(works);
    fingerprint["issues"] = std::move(issues);
    fingerprint["conservation"] = std::move(conservation);
    return legacySha256Hex(json::dump(fingerprint));
}

} // namespace inkvale
