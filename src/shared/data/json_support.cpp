#include "shared/data/json_support.h"

#include "shared/domain/app_exception.h"

namespace inkvale::json {

Json parseBytes(const QByteArray &bytes) {
    try {
        return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const Json::exception &error) {
        throw AppException(QStringLiteral("json_invalid"), QString::fromUtf8(error.what()));
    }
}

Json parse(const QString &text) { return parseBytes(text.toUtf8()); }

std::optional<Json> tryParse(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    Json value = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

QString dump(const Json &value) {
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString dumpPretty(const Json &value, int indent) {
    return QString::fromStdString(value.dump(indent, ' ', false, Json::error_handler_t::replace));
}

namespace {
const Json *member(const Json &object, const char *key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}
} // namespace

QString readString(const Json &object, const char *key, const QString &fallback) {
    const Json *value = member(object, key);
    return value && value->is_string() ? toQString(value->get<std::string>()) : fallback;
}

std::optional<QString> readOptionalString(const Json &object, const char *key) {
    const Json *value = member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return toQString(value->get<std::string>());
}

qint64 readInt(const Json &object, const char *key, qint64 fallback) {
    return readOptionalInt(object, key).value_or(fallback);
}

std::optional<qint64> readOptionalInt(const Json &object, const char *key) {
    const Json *value = member(object, key);
    if (!value) return std::nullopt;
    if (value->is_number_integer()) return value->get<qint64>();
    if (value->is_number_float()) return static_cast<qint64>(value->get<double>());
    return std::nullopt;
}

double readDouble(const Json &object, const char *key, double fallback) {
    const Json *value = member(object, key);
    return value && value->is_number() ? value->get<double>() : fallback;
}

bool readBool(const Json &object, const char *key, bool fallback) {
    const Json *value = member(object, key);
    return value && value->is_boolean() ? value->get<bool>() : fallback;
}

QStringList readStringList(const Json &object, const char *key) {
    QStringList result;
    const Json *value = member(object, key);
    if (value && value->is_array()) {
        for (const auto &item : *value) {
            if (item.is_string()) result << toQString(item.get<std::string>());
        }
    }
    return result;
}

Json readObject(const Json &object, const char *key) {
    const Json *value = member(object, key);
    return value && value->is_object() ? *value : Json::object();
}

} // namespace inkvale::json
