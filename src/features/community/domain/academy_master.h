#pragma once

#include "shared/data/json_support.h"

#include <QString>

#include <optional>

namespace inkvale {

// A number of the programme's answers: integers as sent, reals truncated toward zero; any other
// value, numeric text included, is 0.
qint64 academyMasterNumber(const Json &value);
// The member of an object as a number; absent, or not an object, is 0.
qint64 academyMasterNumber(const Json &object, const char *key);

// The user's latest application to become an academy master.
struct AcademyMasterApplication {
    QString id;
    // "pending", "approved", "rejected", or "" when the server sent none.
    QString status;
    std::optional<QString> reason;
    std::optional<QString> createdAt;
    std::optional<QString> reviewedAt;

    // A text member holding another type fails with AppException "type_error".
    static AcademyMasterApplication fromJson(const Json &json);
};

// The user's standing in the programme ("/academy/master/me").
struct AcademyMasterStatus {
    bool isDean = false;
    qint64 attributedDeans = 0;
    qint64 requiredDeans = 0;
    bool canApply = false;
    bool isMaster = false;
    bool canEarn = false;
    qint64 directAcademies = 0;
    qint64 activeAcademies = 0;
    qint64 requiredActiveAcademies = 0;
    // Only when the server sent an object.
    std::optional<AcademyMasterApplication> application;

    static AcademyMasterStatus fromJson(const Json &json);
};

} // namespace inkvale
