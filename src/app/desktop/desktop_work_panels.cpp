#include "app/desktop/desktop_work_panels.h"

#include "l10n/localization_runtime.h"

#include <array>

namespace inkvale {

namespace {
struct DesktopWorkPanelRow {
    DesktopWorkPanel panel;
    const char *name;
    DesktopWorkPanelInfo info;
};

const std::array<DesktopWorkPanelRow, 10> &desktopWorkPanelRows() {
    static const std::array<DesktopWorkPanelRow, 10> rows{{
        {DesktopWorkPanel::chapterAnalysis, "chapterAnalysis",
         {QStringLiteral("desktopWorkPanelChapterAnalysis"), QStringLiteral("insights"), false}},
        {DesktopWorkPanel::bookAnalysis, "bookAnalysis",
         {QStringLiteral("desktopWorkPanelBookAnalysis"), QStringLiteral("queryStats"), false}},
        {DesktopWorkPanel::aiWorkbench, "aiWorkbench",
         {QStringLiteral("desktopWorkPanelAiWorkbench"), QStringLiteral("autoAwesome"), false}},
        {DesktopWorkPanel::characters, "characters",
         {QStringLiteral("desktopWorkPanelCharacters"), QStringLiteral("people"), false}},
        {DesktopWorkPanel::relations, "relations",
         {QStringLiteral("desktopWorkPanelRelations"), QStringLiteral("hub"), true}},
        {DesktopWorkPanel::outline, "outline",
         {QStringLiteral("desktopWorkPanelOutline"), QStringLiteral("accountTree"), true}},
        {DesktopWorkPanel::world, "world",
         {QStringLiteral("desktopWorkPanelWorld"), QStringLiteral("globe"), true}},
        {DesktopWorkPanel::foreshadowing, "foreshadowing",
         {QStringLiteral("desktopWorkPanelForeshadowing"), QStringLiteral("flag"), false}},
        {DesktopWorkPanel::editorSettings, "editorSettings",
         {QStringLiteral("desktopWorkPanelEditorSettings"), QStringLiteral("tune"), false}},
        {DesktopWorkPanel::generalSettings, "generalSettings",
         {QStringLiteral("desktopWorkPanelGeneralSettings"), QStringLiteral("bookmarks"), false}},
    }};
    return rows;
}
} // namespace

const DesktopWorkPanelInfo &DesktopWorkPanelInfo::of(DesktopWorkPanel panel) {
    return desktopWorkPanelRows()[static_cast<size_t>(panel)].info;
}

QString DesktopWorkPanelInfo::label() const { return appText(labelKey); }

QString desktopWorkPanelKey(DesktopWorkPanel panel) {
    return QStringLiteral("desktop-work-panel-") +
           QLatin1String(desktopWorkPanelRows()[static_cast<size_t>(panel)].name);
}

} // namespace inkvale
