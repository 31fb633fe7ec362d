#pragma once

#include "app/app_appearance.h"
#include "features/library/presentation/reader_editor_palette.h"
#include "features/reader/domain/reader_style_state.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace inkvale {

class CoverResolvedImage;

// What lies behind the chapter editor, bottom first: the page colour (or the override), the
// background picture (never with an override), and a black layer dimming to the page
// brightness. The content child sits above all three.
class ReaderEditorBackground : public QWidget {
    Q_OBJECT
public:
    struct Layers {
        QColor fill;
        // Empty: no picture.
        QString imagePath;
        double imageOpacity = 0;
        // 0: no dimming layer.
        double dimOpacity = 0;

        bool operator==(const Layers &) const = default;
    };

    // `appBackground` is the application's background in force (for the follow-app marker).
    static Layers resolveLayers(const ReaderStyleState &style, const ReaderEditorPalette &palette,
                                const std::optional<QColor> &overrideColor, const AppBackgroundSpec &appBackground);

    explicit ReaderEditorBackground(QWidget *parent = nullptr);

    // The page passes the application's surface colour as the override on the desktop.
    void setInputs(const ReaderStyleState &style, const ReaderEditorPalette &palette,
                   const std::optional<QColor> &overrideColor);
    void setChild(QWidget *child);
    QWidget *child() const { return _child; }

    const Layers &layers() const { return _layers; }
    CoverResolvedImage *image() const { return _image; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _apply();

    ReaderStyleState _style;
    ReaderEditorPalette _palette;
    std::optional<QColor> _override;
    Layers _layers;
    CoverResolvedImage *_image;
    QWidget *_dim;
    QPointer<QWidget> _child;
};

} // namespace inkvale
