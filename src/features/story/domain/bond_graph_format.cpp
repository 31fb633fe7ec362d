#include "features/story/domain/bond_graph_format.h"

#include "shared/domain/app_exception.h"

namespace inkvale::bond {

namespace {

Json decodeNamed(const QString &text, const QString &owner) {
    std::optional<Json> value = json::tryParse(text);
    if (!value) {
        throw AppException(QStringLiteral("json_invalid"),
                           owner + QStringLiteral(": payloadJson is not JSON or nests too deep."));
    }
    return value->is_object() ? std::move(*value) : Json::object();
}

} // namespace

Json decodePayload(const QString &text, const QString &graphId, const QString &nodeId) {
    QString owner = QStringLiteral("Bond graph ") + graphId;
    if (!nodeId.isEmpty()) owner += QStringLiteral(" node ") + nodeId;
    return decodeNamed(text, owner);
}

Json decodeBlockPayload(const QString &text, const QString &blockId) {
    return decodeNamed(text, QStringLiteral("Block ") + blockId);
}

Json decodePayloadOrEmpty(const QString &text) {
    std::optional<Json> value = json::tryParse(text);
    return value && value->is_object() ? std::move(*value) : Json::object();
}

std::optional<QString> text(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return json::toQString(found->get<std::string>());
}

std::optional<quint32> color(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end()) return std::nullopt;
    if (found->is_number_unsigned()) return quint32(found->get<quint64>());
    if (found->is_number_integer()) return quint32(found->get<qint64>());
    return std::nullopt;
}

Json valueOrNull(const Json &object, const char *key) {
    const auto found = object.find(key);
    return found == object.end() ? Json(nullptr) : *found;
}

} // namespace inkvale::bond
