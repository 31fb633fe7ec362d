/*
 * Names the stores, direct values and settings of the legacy data, and recognises and strips
 * members whose names denote credentials. isCredentialKey reduces a key to lower-case letters and
 * digits before looking it up; holdsCredential and sanitized both apply it at every depth, so what
 * sanitized returns makes holdsCredential false. The setting and store lookups compare the exact
 * spelling instead.
 */
#include "features/migration/domain/legacy_store_layout.h"

#include "shared/domain/utf16_order.h"

#include <QString>

#include <algorithm>
#include <array>

namespace inkvale {

namespace {

// Keep the size equal to the number of names: a spare slot would be an empty view, and
// isWritingSetting would then accept an empty key.
constexpr std::array<std::string_view, 38> legacyWritingSettings = {
    "startpage",   "bookType",        "currentType",     "scriptStyle",   "hTopicGap",          "vTopicGap",
    "startLineWidth", "expandRadios", "theme",           "showNumber",    "showLength",         "showSubtitle",
    "showPublishFirst", "neverShowUpdate", "hideHomeMenu", "fontsize",    "flipper",            "savetime",
    "wordCount",   "writeExpand",     "paramIndent",     "fontfamily",    "nickname",           "designLineStyle",
    "popupPositionRight", "onlyWifi", "syncTime",        "writeViewFirst", "largeFont",         "loadPicture",
    "hideWritePopup", "zoomLevel",    "hideOpacityRect", "checkFilterWords", "lightbgcolor",    "splashbgcolor",
    "darkbgcolor", "readbgcolor",
};

// Entries must be lower-case with no separators, since they are compared with normalised keys. A
// spare slot would match any key that normalises to nothing, such as "--".
constexpr std::array<std::string_view, 18> legacyCredentialNames = {
    "password",     "passwordhash", "passwordstr",  "passwd",        "basepass",    "sessionkey",
    "accesstoken",  "refreshtoken", "oauthtoken",   "authtoken",     "idtoken",     "sessiontoken",
    "bearertoken",  "authorization", "token",       "jwt",           "secret",      "clientsecret",
};

// Folds spelling variants together: "Access_Token" and "access-token" both give "accesstoken".
// Characters that are still not ASCII letters or digits after lower-casing are dropped.
std::string legacyNormalizedKey(std::string_view key) {
    std::string normalized;
    normalized.reserve(key.size());
    const bool ascii = std::all_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const auto keep = [&normalized](char16_t c) {
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) normalized.push_back(char(c));
    };
    if (ascii) {
        for (const char c : key) keep(char16_t(c));
    } else {
        // Lower-casing beyond ASCII can give an ASCII letter (the Kelvin sign gives "k").
        const QString lower = QString::fromUtf8(key.data(), qsizetype(key.size())).toLower();
        for (const QChar c : lower) keep(c.unicode());
    }
    return normalized;
}

} // namespace

const std::vector<std::string> &LegacyStoreLayout::storeKeys() {
    static const std::vector<std::string> keys = {
        "APP_Settings", "APP_Users", "AppQJ34_Settings", "QJ_ActorLines", "QJ_Actors", "QJ_Books",
        "QJ_PSS",       "QJ_Recycles", "QJ_Tags",        "QJ_Templates",  "QJ_Themes", "QJ_Topics",
    };
    return keys;
}

// Holds the same twelve keys as storeKeys in another order, so a store added to one list has to be
// added to the other.
const std::vector<std::string> &LegacyStoreLayout::walkOrder() {
    static const std::vector<std::string> keys = {
        "AppQJ34_Settings", "QJ_Templates", "QJ_Themes", "QJ_Tags",     "QJ_Books",     "QJ_Actors",
        "QJ_ActorLines",    "QJ_Topics",    "QJ_PSS",    "QJ_Recycles", "APP_Settings", "APP_Users",
    };
    return keys;
}

bool LegacyStoreLayout::isStoreKey(std::string_view key) {
    const auto &keys = storeKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

const std::vector<std::string> &LegacyStoreLayout::directValueKeys() {
    static const std::vector<std::string> keys = {"IV_Lan", "IV_OnlyCN", "IV_Selected"};
    return keys;
}

bool LegacyStoreLayout::isWritingSetting(std::string_view key) {
    return std::find(legacyWritingSettings.begin(), legacyWritingSettings.end(), key) != legacyWritingSettings.end();
}

bool LegacyStoreLayout::isApplicationSetting(std::string_view key) { return key == "messageSound" || key == "usePassword"; }

// The whole normalised name must match, so "Pass-Word" is a credential key but "tokenCount" is
// not.
bool LegacyStoreLayout::isCredentialKey(std::string_view key) {
    const std::string normalized = legacyNormalizedKey(key);
    return std::find(legacyCredentialNames.begin(), legacyCredentialNames.end(), normalized) != legacyCredentialNames.end();
}

// Judges member names, not text: {"a":[{"Password":1}]} gives true, while the string "password" as
// a value gives false. The search stops at the first hit.
bool LegacyStoreLayout::holdsCredential(const Json &value) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (isCredentialKey(it.key()) || holdsCredential(it.value())) return true;
        }
    } else if (value.is_array()) {
        for (const Json &element : value) {
            if (holdsCredential(element)) return true;
        }
    }
    return false;
}

Json LegacyStoreLayout::sanitized(Json value) {
    // Depth is bounded: every value here was read through the JSON entry's nesting limit.
    if (value.is_object()) {
        Json::object_t &members = value.get_ref<Json::object_t &>();
        // Pointers are sorted because the key inside a stored pair is const and the pairs cannot
        // be swapped. They stay valid as members is not resized meanwhile.
        std::vector<Json::object_t::value_type *> kept;
        kept.reserve(members.size());
        for (auto &member : members) {
            if (!isCredentialKey(member.first)) kept.push_back(&member);
        }
        // Sorting makes the member order independent of the input order, so equal content gives
        // equal text when dumped.
        std::sort(kept.begin(), kept.end(), [](const auto *a, const auto *b) { return utf8LessInUtf16Order(a->first, b->first); });
        Json result = Json::object();
        Json::object_t &out = result.get_ref<Json::object_t &>();
        out.reserve(kept.size());
        // The keys are distinct already, so they are appended without the map's own search.
        for (auto *member : kept) out.emplace_back(member->first, sanitized(std::move(member->second)));
        return result;
    }
    // Elements keep their order and number, even when an object loses all its members:
    // [{"token":1},2] becomes [{},2].
    if (value.is_array()) {
        Json result = Json::array();
        Json::array_t &out = result.get_ref<Json::array_t &>();
        Json::array_t &elements = value.get_ref<Json::array_t &>();
        out.reserve(elements.size());
        for (Json &element : elements) out.push_back(sanitized(std::move(element)));
        return result;
    }
    return value;
}

} // namespace inkvale
