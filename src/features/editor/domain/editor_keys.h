#pragma once

#include <QLatin1String>

namespace inkvale {

// Block types of editor documents. Novel documents use page, paragraph, scene_paragraph and
// dialogue_paragraph; documents of the document profile use the rest.
namespace BlockTypes {
inline constexpr QLatin1String page{"page"};
inline constexpr QLatin1String paragraph{"paragraph"};
inline constexpr QLatin1String sceneParagraph{"scene_paragraph"};
inline constexpr QLatin1String dialogueParagraph{"dialogue_paragraph"};
inline constexpr QLatin1String heading{"heading"};
inline constexpr QLatin1String quote{"quote"};
inline constexpr QLatin1String bulletedList{"bulleted_list"};
inline constexpr QLatin1String numberedList{"numbered_list"};
inline constexpr QLatin1String todoList{"todo_list"};
inline constexpr QLatin1String code{"code"};
inline constexpr QLatin1String image{"image"};
inline constexpr QLatin1String divider{"divider"};
inline constexpr QLatin1String table{"table"};
inline constexpr QLatin1String tableCell{"table/cell"};
} // namespace BlockTypes

// Attributes of text runs. Flags are stored as true; formatting a run with an invalid
// QVariant removes the key.
namespace InlineAttributes {
inline constexpr QLatin1String bold{"bold"};
inline constexpr QLatin1String italic{"italic"};
inline constexpr QLatin1String underline{"underline"};
inline constexpr QLatin1String strikethrough{"strikethrough"};
inline constexpr QLatin1String code{"code"};
inline constexpr QLatin1String href{"href"};
inline constexpr QLatin1String formula{"formula"};
inline constexpr QLatin1String fontColor{"font_color"};
inline constexpr QLatin1String backgroundColor{"bg_color"};
} // namespace InlineAttributes

// Attributes of blocks (the rich text itself is the node's delta, not an attribute).
namespace BlockAttributes {
inline constexpr QLatin1String align{"align"};
inline constexpr QLatin1String textDirection{"textDirection"};
inline constexpr QLatin1String backgroundColor{"bgColor"};
inline constexpr QLatin1String level{"level"};
inline constexpr QLatin1String checked{"checked"};
inline constexpr QLatin1String language{"language"};
inline constexpr QLatin1String url{"url"};
// An image's alternative text.
inline constexpr QLatin1String alt{"alt"};
inline constexpr QLatin1String width{"width"};
inline constexpr QLatin1String height{"height"};
inline constexpr QLatin1String columnCount{"colsLen"};
inline constexpr QLatin1String rowCount{"rowsLen"};
inline constexpr QLatin1String columnPosition{"colPosition"};
inline constexpr QLatin1String rowPosition{"rowPosition"};
} // namespace BlockAttributes

} // namespace inkvale
