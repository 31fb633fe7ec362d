#pragma once

class QWidget;

namespace inkvale {

class CoverDesignerController;

// The text style studio for the text behind the controller's current menu: it previews the
// selected text with the studio's style map and sends each change to the controller,
// following the controller while it is open.
QWidget *coverTextStyleStudio(CoverDesignerController &controller, QWidget *parent = nullptr);

} // namespace inkvale
