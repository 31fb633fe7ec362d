/*
 * Sets up the shared typeset sheet for the chapter editor and links it both ways to a style
 * controller. The sheet's callbacks change the controller, and the controller's change signal puts
 * its new state back into the sheet.
 */
#include "features/library/presentation/reader_editor_typeset_sheet.h"

#include "features/reader/application/reader_style_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

#include <QPointer>

namespace inkvale {

ReaderTypesetLook readerEditorTypesetLook(const ReaderEditorPalette &palette) {
    ReaderTypesetLook look;
    look.catalogue = ReaderFontCatalogue::editor;
    look.minFontSize = 14;
    look.panel = palette.panel();
    const QColor surface = palette.surfaceColor;
    // The lambda captures the colour by value because it may run after the palette passed in is
    // gone. Filling has to be switched on, as a plain child widget does not paint its Window
    // colour by itself.
    look.dressSurface = [surface](QWidget *sheet) {
        sheet->setAutoFillBackground(true);
        QPalette fill = sheet->palette();
        fill.setColor(QPalette::Window, surface);
        sheet->setPalette(fill);
    };
    look.heading = appText(QString(MessageKeys::writerFont));
    look.headingAsLabel = true;
    look.fontSizeLabel = appText(QString(MessageKeys::writerFontSize));
    look.objectName = QStringLiteral("reader-editor-typeset-sheet");
    look.stripObjectName = QStringLiteral("typeset-font-strip");
    // The controller drops the custom font with the preset, in one change.
    look.presetClearsCustomFirst = false;
    return look;
}

ReaderTypesetSheet *readerEditorTypesetSheet(ReaderStyleController *controller, const ReaderEditorPalette &palette,
                                             std::shared_ptr<CoverFontService> fonts, QWidget *parent) {
    // The callbacks can outlive the controller, so they go through this guard and do nothing once
    // it is destroyed.
    const QPointer<ReaderStyleController> guarded(controller);
    const auto apply = [guarded](const std::function<void(ReaderStyleController &)> &change) {
        if (guarded) change(*guarded);
    };
    ReaderTypesetSheet::Callbacks callbacks = ReaderTypesetSheet::Callbacks::forController(apply);
    // Without a controller the sheet still opens, on a default style, and its changes go nowhere.
    const ReaderStyleState style = controller ? controller->state() : ReaderStyleState();
    auto *sheet = new ReaderTypesetSheet(readerEditorTypesetLook(palette), style, std::move(callbacks), std::move(fonts),
                                         parent);
    if (controller) {
        QObject::connect(controller, &ReaderStyleController::changed, sheet,
                         [sheet, guarded] { if (guarded) sheet->setStyle(guarded->state()); });
    }
    return sheet;
}

} // namespace inkvale
