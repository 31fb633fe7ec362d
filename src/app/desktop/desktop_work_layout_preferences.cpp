#include "app/desktop/desktop_work_layout_preferences.h"

#include <algorithm>

namespace inkvale {

namespace {
double layoutWidth(const Json &object, const char *key, double fallback, double lowest, double highest) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return fallback;
    return std::clamp(it->get<double>(), lowest, highest);
}
} // namespace

DesktopWorkLayoutPreferences DesktopWorkLayoutPreferences::decode(const std::optional<QString> &text) {
    DesktopWorkLayoutPreferences layout;
    if (!text) return layout;
    const std::optional<Json> parsed = json::tryParse(*text);
    if (!parsed || !parsed->is_object()) return layout;
    const Json &object = *parsed;
    const auto version = object.find("version");
    const qint64 versionNumber =
        version != object.end() && version->is_number_integer() ? version->get<qint64>() : 1;
    layout.outlineWidth = layoutWidth(object, "outlineWidth", 260, 180, 400);
    layout.outlineCollapsed = json::readBool(object, "outlineCollapsed");
    layout.inspectorWidth = versionNumber >= 2 ? layoutWidth(object, "inspectorWidth", 400, 360, 480) : 400;
    layout.rightRailCollapsed = json::readBool(object, "rightRailCollapsed");
    layout.editorWidth = layoutWidth(object, "editorWidth", 760, 640, 1040);
    return layout;
}

Json DesktopWorkLayoutPreferences::toJson() const {
    Json result = Json::object();
    result["version"] = 2;
    result["outlineWidth"] = outlineWidth;
    result["outlineCollapsed"] = outlineCollapsed;
    result["inspectorWidth"] = inspectorWidth;
    result["rightRailCollapsed"] = rightRailCollapsed;
    result["editorWidth"] = editorWidth;
    return result;
}

} // namespace inkvale
