#include "app/desktop/desktop_work_panels.h"

#include "l10n/localization_runtime.h"

#include <array>

namespace inkvale {

namespace {
struct DesktopWorkPanelRow {
    _DesktopWorkPanel panel;
    const char *name;
    _DesktopWorkPanelInfo info;
};

const std::array<DesktopWorkPanelRow, 10> &desktopWorkPanelRows() {
    static const std::array<DesktopWorkPanelRow, 10> rows{{
        {_DesktopWorkPanel::chapterAnalysis, "chapterAnalysis",
         {QStringLiteral("desktopWorkPanelChapterAnalysis"), QStringLiteral("insights"), false}},
        {_DesktopWorkPanel::bookAnalysis, "bookAnalysis",
         {QStringLiteral("desktopWorkPanelBookAnalysis"), QStringLiteral("queryStats"), false}},
        {_DesktopWorkPanel::aiWorkbench, "aiWorkbench",
         {QStringLiteral("desktopWorkPanelAiWorkbench"), QStringLiteral("autoAwesome"), false}},
        {_DesktopWorkPanel::characters, "characters",
         {QStringLiteral("desktopWorkPanelCharacters"), QStringLiteral("people"), false}},
        {_DesktopWorkPanel::relations, "relations",
         {QStringLiteral("desktopWorkPanelRelations"), QStringLiteral("hub"), true}},
        {_DesktopWorkPanel::outline, "outline",
         {QStringLiteral("desktopWorkPanelOutline"), QStringLiteral("accountTree"), true}},
        {_DesktopWorkPanel::world, "world",
         {QStringLiteral("desktopWorkPanelWorld"), QStringLiteral("globe"), true}},
        {_DesktopWorkPanel::foreshadowing, "foreshadowing",
         {QStringLiteral("desktopWorkPanelForeshadowing"), QStringLiteral("flag"), false}},
        {_DesktopWorkPanel::editorSettings, "editorSettings",
         {QStringLiteral("desktopWorkPanelEditorSettings"), QStringLiteral("tune"), false}},
        {_DesktopWorkPanel::generalSettings, "generalSettings",
         {QStringLiteral("desktopWorkPanelGeneralSettings"), QStringLiteral("bookmarks"), false}},
    }};
    return rows;
}
} // namespace

const _DesktopWorkPanelInfo &_DesktopWorkPanelInfo::of(_DesktopWorkPanel panel) {
    return desktopWorkPanelRows()[static_cast<size_t>(panel)].info;
}

QString _DesktopWorkPanelInfo::label() const { return appText(labelKey); }

QString desktopWorkPanelKey(_DesktopWorkPanel panel) {
    return QStringLiteral("desktop-work-panel-") +
           QLatin1String(desktopWorkPanelRows()[static_cast<size_t>(panel)].name);
}

} // namespace inkvale
