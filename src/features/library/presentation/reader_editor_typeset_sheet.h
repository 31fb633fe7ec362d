#pragma once

#include "features/library/presentation/reader_editor_palette.h"
#include "features/reader/presentation/reader_typeset_sheet.h"

#include <memory>

namespace inkvale {

class ReaderStyleController;

// The chapter editor's setting of the one typeset sheet: the editor's font catalogue, sizes 14
// to 32, the editor's panel colours and texts.
ReaderTypesetLook readerEditorTypesetLook(const ReaderEditorPalette &palette);

// The typeset sheet over the editor's style controller: it opens on the controller's style,
// follows its changes and applies each of its own to it at once.
ReaderTypesetSheet *readerEditorTypesetSheet(ReaderStyleController *controller, const ReaderEditorPalette &palette,
                                             std::shared_ptr<CoverFontService> fonts = nullptr,
                                             QWidget *parent = nullptr);

} // namespace inkvale
