#pragma once

#include "features/library/presentation/reader_editor_palette.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace inkvale {

class ReaderEditorSliderRow;
class ReaderStyleController;
class SharedAppearanceSheet;

// Where the brightness sheet gets a custom background image: the picked bytes (none when
// cancelled) and the writer that stores them (the stored path, none or a failure).
struct ReaderEditorBackgroundImageSource {
    std::function<QCoro::Task<std::optional<QByteArray>>()> pick;
    std::function<QCoro::Task<std::optional<QString>>(QByteArray)> store;
};

// Tooltips of the writer scene's theme and background options.
QString _writerSharedThemeLabel(const QString &themeId);
QString _writerSharedBackgroundLabel(const QString &optionId);

// Page brightness (0.35 to 1) above the shared appearance sheet in its writer scene: theme,
// background and its opacity, each applied to the controller at once.
class ReaderEditorBrightnessSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr double minBrightness = 0.35;

    ReaderEditorBrightnessSheet(ReaderStyleController *controller, const ReaderEditorPalette &palette,
                                ReaderEditorBackgroundImageSource images, QWidget *parent = nullptr);

    double draftBrightness() const { return _draftBrightness; }
    ReaderEditorSliderRow *brightnessSlider() const { return _brightness; }
    SharedAppearanceSheet *appearance() const { return _appearance; }

    // A stored image's path, or none (cancelled, or the image could not be stored: then a
    // snack bar says so).
    QCoro::Task<std::optional<QString>> _pickWriterBackgroundImage();

private:
    QPointer<ReaderStyleController> _controller;
    ReaderEditorBackgroundImageSource _images;
    double _draftBrightness;
    ReaderEditorSliderRow *_brightness = nullptr;
    SharedAppearanceSheet *_appearance = nullptr;
};

} // namespace inkvale
