/*
 * Turns the open tabs into a versioned JSON object and reads them back from stored text that may
 * be damaged. Decoding is strict about the outer object and lenient about its tabs: a wrong
 * envelope yields nothing, while a bad tab costs only itself. The two directions share their
 * member names and the version number, so a change to one needs the same change in the other.
 */
#include "app/desktop/desktop_workspace_snapshot.h"

#include "shared/domain/text_rules.h"

#include <QSet>

namespace inkvale {

Json DesktopWorkspaceSnapshot::toJson() const {
    Json tabList = Json::array();
    for (const DesktopWorkTab &tab : tabs) {
        Json item = Json::object();
        item["workId"] = json::toStd(tab.workId);
        item["title"] = json::toStd(tab.title);
        item["location"] = json::toStd(tab.location);
        tabList.push_back(std::move(item));
    }
    Json result = Json::object();
    result["version"] = 1;
    // With no active work the member is written as null, which decoding reads as no active work.
    result["activeWorkId"] = activeWorkId ? Json(json::toStd(*activeWorkId)) : Json(nullptr);
    result["tabs"] = std::move(tabList);
    return result;
}

namespace {
// The trimmed member when it is a text that is not blank.
std::optional<QString> snapshotText(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    const QString text = TextRules::trim(json::toQString(it->get<std::string>()));
    if (text.isEmpty()) return std::nullopt;
    return text;
}
} // namespace

std::optional<DesktopWorkspaceSnapshot> DesktopWorkspaceSnapshot::decode(const QString &text) {
    try {
        const std::optional<Json> parsed = json::tryParse(text);
        if (!parsed || !parsed->is_object()) return std::nullopt;
        const auto version = parsed->find("version");
        if (version == parsed->end() || !version->is_number() || *version != 1) return std::nullopt;
        const auto tabs = parsed->find("tabs");
        if (tabs == parsed->end() || !tabs->is_array()) return std::nullopt;

        DesktopWorkspaceSnapshot snapshot;
        QSet<QString> seen;
        for (const Json &element : *tabs) {
            if (!element.is_object()) continue;
            const std::optional<QString> workId = snapshotText(element, "workId");
            // The first tab of a work wins. Ids are compared after trimming: " a " followed by "a"
            // keeps one tab, "a", with the first one's title and location.
            if (!workId || seen.contains(*workId)) continue;
            seen.insert(*workId);
            DesktopWorkTab tab;
            tab.workId = *workId;
            // Only the id is required; a blank or non-text title or location gets its default.
            tab.title = snapshotText(element, "title").value_or(DesktopWorkTab::defaultTitle());
            tab.location =
                snapshotText(element, "location").value_or(DesktopTabsController::workLocation(*workId));
            snapshot.tabs.append(tab);
        }
        const auto active = parsed->find("activeWorkId");
        if (active != parsed->end() && active->is_string()) {
            const QString id = json::toQString(active->get<std::string>());
            // An id that names none of the kept tabs is dropped, so an active id always has its
            // tab.
            if (seen.contains(id)) snapshot.activeWorkId = id;
        }
        return snapshot;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace inkvale
