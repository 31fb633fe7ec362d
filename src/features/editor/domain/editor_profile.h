#pragma once

#include <QString>

namespace inkvale {

// The editor set-up of a chapter: fiction (novel blocks, the novel Markdown dialect) or
// non-fiction (standard blocks and Markdown).
enum class EditorProfile { novel, document };

// "novel" / "document"; unknown text reads as novel.
QString editorProfileToWire(EditorProfile profile);
EditorProfile editorProfileFromWire(const QString &wire);

} // namespace inkvale
