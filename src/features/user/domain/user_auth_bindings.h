#pragma once

#include "shared/data/json_support.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

enum class BindingVerification { verified, pending, unverified, unknown };

// One way of signing in to an account: e-mail, phone or a social provider.
struct UserAuthBindingSummary {
    QString provider;
    bool bound = false;
    // The bound e-mail, phone or account name.
    std::optional<QString> value;
    std::optional<QDateTime> verifiedAt;
    BindingVerification verification = BindingVerification::unknown;

    // Nothing for an entry without a provider.
    static std::optional<UserAuthBindingSummary> fromJson(const Json &entry);
    bool operator==(const UserAuthBindingSummary &) const = default;
};

struct UserAuthBindingsSnapshot {
    // In the server's order; malformed entries are left out.
    QList<UserAuthBindingSummary> bindings;
    // The binding methods the server accepts.
    QStringList enabledBindMethods;

    static UserAuthBindingsSnapshot fromJson(const Json &answer);
    bool operator==(const UserAuthBindingsSnapshot &) const = default;
};

} // namespace inkvale
