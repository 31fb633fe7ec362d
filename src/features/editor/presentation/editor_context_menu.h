#pragma once

class QMenu;
class QWidget;

namespace inkvale {

class BlockEditorView;

// The right-click menu when the host gives no builder of its own: Cut, Copy, Paste and Select
// All, each routed through the model like its key.
QMenu *buildDefaultEditorContextMenu(QWidget *parent, BlockEditorView &view);

} // namespace inkvale
