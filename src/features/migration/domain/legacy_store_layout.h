#pragma once

#include "shared/data/json_support.h"

#include <string>
#include <string_view>
#include <vector>

namespace inkvale {

// How the legacy app laid out its local storage, and what of each store may leave the device.
class LegacyStoreLayout {
public:
    // The twelve store keys in ascending UTF-16 order: the order of the payload and inventory.
    static const std::vector<std::string> &storeKeys();
    // The order in which the archive reader checks the stores and the cloud decoder lays them
    // out: settings, templates, themes, tags, works and their records, then the rest.
    static const std::vector<std::string> &walkOrder();
    static bool isStoreKey(std::string_view key);

    // "IV_Lan", "IV_OnlyCN", "IV_Selected": plain strings copied as they are.
    static const std::vector<std::string> &directValueKeys();

    // The 38 writing settings that leave the device ("AppQJ34_Settings").
    static bool isWritingSetting(std::string_view key);
    // "messageSound" and "usePassword" ("APP_Settings").
    static bool isApplicationSetting(std::string_view key);

    // Whether a key names an account credential: lower-cased, with every character other than
    // a to z and 0 to 9 removed, it is one of the 18 credential names ("Access_Token" and
    // "pass-word" are; "ispassword" is not).
    static bool isCredentialKey(std::string_view key);
    // Whether an object anywhere inside the value has a credential key.
    static bool holdsCredential(const Json &value);
    // The value with every credential field dropped at any depth and the members of every
    // object in ascending UTF-16 order of key; lists keep their order.
    static Json sanitized(Json value);
};

} // namespace inkvale
