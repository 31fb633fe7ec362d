#include "app/desktop/desktop_work_panels.h"

#include "app/desktop/desktop_texts.h"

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
         {QStringLiteral("智能章分析"), QStringLiteral("Chapter analysis"), QStringLiteral("insights"), false}},
        {_DesktopWorkPanel::bookAnalysis, "bookAnalysis",
         {QStringLiteral("智能全书分析"), QStringLiteral("Book analysis"), QStringLiteral("queryStats"), false}},
        {_DesktopWorkPanel::aiWorkbench, "aiWorkbench",
         {QStringLiteral("AI 工作台"), QStringLiteral("AI workbench"), QStringLiteral("autoAwesome"), false}},
        {_DesktopWorkPanel::characters, "characters",
         {QStringLiteral("角色库"), QStringLiteral("Character library"), QStringLiteral("people"), false}},
        {_DesktopWorkPanel::relations, "relations",
         {QStringLiteral("人物关系"), QStringLiteral("Relationships"), QStringLiteral("hub"), true}},
        {_DesktopWorkPanel::outline, "outline",
         {QStringLiteral("故事大纲"), QStringLiteral("Story outline"), QStringLiteral("accountTree"), true}},
        {_DesktopWorkPanel::world, "world",
         {QStringLiteral("世界设定"), QStringLiteral("World building"), QStringLiteral("globe"), true}},
        {_DesktopWorkPanel::foreshadowing, "foreshadowing",
         {QStringLiteral("伏笔"), QStringLiteral("Foreshadowing"), QStringLiteral("flag"), false}},
        {_DesktopWorkPanel::editorSettings, "editorSettings",
         {QStringLiteral("编辑器设置"), QStringLiteral("Editor settings"), QStringLiteral("tune"), false}},
        {_DesktopWorkPanel::generalSettings, "generalSettings",
         {QStringLiteral("书签与批注"), QStringLiteral("Bookmarks & notes"), QStringLiteral("bookmarks"), false}},
    }};
    return rows;
}
} // namespace

const _DesktopWorkPanelInfo &_DesktopWorkPanelInfo::of(_DesktopWorkPanel panel) {
    return desktopWorkPanelRows()[static_cast<size_t>(panel)].info;
}

QString _DesktopWorkPanelInfo::label() const { return desktopText(englishLabel, chineseLabel); }

QString desktopWorkPanelKey(_DesktopWorkPanel panel) {
    return QStringLiteral("desktop-work-panel-") +
           QLatin1String(desktopWorkPanelRows()[static_cast<size_t>(panel)].name);
}

} // namespace inkvale
