#pragma once

#include "features/library/presentation/reader_editor_palette.h"
#include "features/reader/presentation/reader_brightness_sheet.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace inkvale {

class ReaderStyleController;

// Where the brightness sheet gets a custom background image: the picked bytes (none when
// cancelled) and the writer that stores them (the stored path, none or a failure).
struct ReaderEditorBackgroundImageSource {
    std::function<QCoro::Task<std::optional<QByteArray>>()> pick;
    std::function<QCoro::Task<std::optional<QString>>(QByteArray)> store;
};

// Tooltips of the writer scene's theme and background options.
QString _writerSharedThemeLabel(const QString &themeId);
QString _writerSharedBackgroundLabel(const QString &optionId);

// The chapter editor's setting of the one brightness sheet: brightness 0.35 to 1 in a labelled
// row, the writer scene in the editor's panel colours.
ReaderBrightnessLook readerEditorBrightnessLook(const ReaderEditorPalette &palette);

// A stored image's path, or none (cancelled, or the image could not be stored: then a snack
// bar over `host`, while it is shown, says so).
QCoro::Task<std::optional<QString>> _pickWriterBackgroundImage(ReaderEditorBackgroundImageSource images,
                                                               QPointer<QWidget> host);

// The brightness sheet over the editor's style controller: it opens on the controller's style,
// follows its changes and applies each of its own to it at once.
ReaderBrightnessSheet *readerEditorBrightnessSheet(ReaderStyleController *controller, const ReaderEditorPalette &palette,
                                                   ReaderEditorBackgroundImageSource images, QWidget *parent = nullptr);

} // namespace inkvale
