#pragma once

#include <functional>

class QWidget;

namespace inkvale {

class CoverDesignerController;

// The contents of two quick sheets of the work page: the novel template grid (onDone once a
// template was applied) and the title's text style studio, kept current by the controller.
QWidget *buildCoverQuickTemplateContent(CoverDesignerController &controller, std::function<void()> onDone);
QWidget *buildCoverQuickTextStyleContent(CoverDesignerController &controller);

} // namespace inkvale
