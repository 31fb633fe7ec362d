#pragma once

#include <QString>

#include <memory>

namespace inkvale {

class AppPreferences;

// Remembers that the user signed out or deleted the account on this installation. Once set
// it stays set. Neither operation ever throws: a failing store is noted on the debug console.
class ExplicitSignOutMarker {
public:
    explicit ExplicitSignOutMarker(std::shared_ptr<AppPreferences> preferences);

    static constexpr QLatin1StringView preferenceKey{"session.explicit_sign_out"};

    bool isMarked() const;
    void mark();

private:
    std::shared_ptr<AppPreferences> _preferences;
};

} // namespace inkvale
