/*
 * Decodes a user's standing in the academy master programme from JSON. Members are looked up
 * through one helper that answers a shared null for whatever is absent, and small typed readers
 * then apply their own rule. Flags and numbers of the wrong type fall back to false and 0, but a
 * text of the wrong type throws, which also fails the status around an application.
 */
#include "features/community/domain/academy_master.h"

#include "features/social_core/domain/social_json_readers.h"
#include "shared/domain/app_exception.h"

namespace inkvale {

namespace {

// Returns a reference, either into the object or to a static null that outlives the call. Callers
// must therefore keep the object alive while they use the result.
const Json &academyMasterMember(const Json &object, const char *key) {
    static const Json null = Json(nullptr);
    if (!object.is_object()) return null;
    const auto found = object.find(key);
    return found == object.end() ? null : *found;
}

// Flags are true only when the value is JSON true.
bool academyMasterFlag(const Json &object, const char *key) {
    const Json &value = academyMasterMember(object, key);
    return value.is_boolean() && value.get<bool>();
}

// Absent and null both give none, while an empty text stays a present, empty value.
std::optional<QString> academyMasterText(const Json &object, const char *key) {
    const Json &value = academyMasterMember(object, key);
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) {
        throw AppException(QStringLiteral("type_error"),
                           QStringLiteral("Academy master field \"%1\" is not a text.").arg(QLatin1String(key)));
    }
    return json::toQString(value.get<std::string>());
}

} // namespace

qint64 academyMasterNumber(const Json &value) {
    // Numbers only: a text of digits reads 0 here, where the shared reader would take it.
    return value.is_number() ? socialjson::readInteger(value).value_or(0) : 0;
}

// An absent member arrives as null, which is not a number and so gives 0.
qint64 academyMasterNumber(const Json &object, const char *key) { return academyMasterNumber(academyMasterMember(object, key)); }

AcademyMasterApplication AcademyMasterApplication::fromJson(const Json &json) {
    AcademyMasterApplication application;
    // Id and status fold absent into an empty text; the three fields after them keep the
    // difference.
    application.id = academyMasterText(json, "id").value_or(QString());
    application.status = academyMasterText(json, "status").value_or(QString());
    application.reason = academyMasterText(json, "reason");
    application.createdAt = academyMasterText(json, "createdAt");
    application.reviewedAt = academyMasterText(json, "reviewedAt");
    return application;
}

AcademyMasterStatus AcademyMasterStatus::fromJson(const Json &json) {
    AcademyMasterStatus status;
    status.isDean = academyMasterFlag(json, "isDean");
    status.attributedDeans = academyMasterNumber(json, "attributedDeans");
    status.requiredDeans = academyMasterNumber(json, "requiredDeans");
    status.canApply = academyMasterFlag(json, "canApply");
    status.isMaster = academyMasterFlag(json, "isMaster");
    status.canEarn = academyMasterFlag(json, "canEarn");
    status.directAcademies = academyMasterNumber(json, "directAcademies");
    status.activeAcademies = academyMasterNumber(json, "activeAcademies");
    status.requiredActiveAcademies = academyMasterNumber(json, "requiredActiveAcademies");
    const Json &application = academyMasterMember(json, "application");
    // A null, a list or a text here leaves the application unset without an error.
    if (application.is_object()) status.application = AcademyMasterApplication::fromJson(application);
    return status;
}

} // namespace inkvale
