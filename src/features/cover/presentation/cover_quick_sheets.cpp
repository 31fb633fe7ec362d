/*
 * Builds the widgets that fill two sheets; no parent is passed to the template grid here, so
 * whoever hosts the sheet has to adopt it.
 */
#include "features/cover/presentation/cover_quick_sheets.h"

#include "shared/data/cover_legacy_catalog.h"
#include "features/cover/presentation/cover_novel_template_sheet.h"
#include "features/cover/presentation/text_effects/cover_text_style_sheet.h"

#include <QWidget>

namespace inkvale {

QWidget *buildCoverQuickTemplateContent(CoverDesignerController &controller, std::function<void()> onDone) {
    auto *sheet = new NovelTemplateSheet(CoverLegacyCatalog(), &controller, std::move(onDone));
    // Equal minimum and maximum pin the height at 560 and leave the width free.
    sheet->setMinimumHeight(560);
    sheet->setMaximumHeight(560);
    return sheet;
}

// The same studio the text menu opens, on the title.
QWidget *buildCoverQuickTextStyleContent(CoverDesignerController &controller) {
    return CoverTextStyleSheet::forController(&controller);
}

} // namespace inkvale
