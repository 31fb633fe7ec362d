#pragma once

#include "features/reader/domain/reader_style_state.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace inkvale {

class CoverResolvedImage;

// A hand-written generator (xorshift64* over a splitmix64 seed), so a texture paints the same
// pattern on every compiler and run.
class ReaderTextureRandom {
public:
    explicit ReaderTextureRandom(std::uint64_t seed);
    // Uniform in [0, 1).
    double fraction();
    // Uniform in 0..n-1.
    int below(int n);

private:
    std::uint64_t _state;
};

// The background textures as the reader paints them, seeded by their ordinal (paper 1,
// parchment 2, linen 3, sand 4, concrete 5): the same texture and size always give the same
// picture. Kept per texture, size and opacity; the opacity only asks for a new paint.
class ReaderTexturePainter {
public:
    static QImage paint(ReaderBackgroundTexture texture, QSize size);
    static int ordinal(ReaderBackgroundTexture texture);
    // The picture for these inputs, painted once.
    QImage cached(ReaderBackgroundTexture texture, QSize size, double opacity);
    int paints() const { return _paints; }

private:
    struct Key {
        ReaderBackgroundTexture texture = ReaderBackgroundTexture::none;
        QSize size;
        double opacity = 0;
        bool operator==(const Key &) const = default;
    };
    std::optional<Key> _key;
    QImage _image;
    int _paints = 0;
};

// What lies under the reader's text, bottom first: the page colour, the texture, the
// background picture (the application theme's for the follow-app marker) and black dimming
// at clamp(1 - brightness, 0, 0.65). Takes no pointer input.
class ReaderBackgroundLayer : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        ReaderBackgroundTexture texture = ReaderBackgroundTexture::none;
        std::optional<QString> imagePath;
        double backgroundOpacity = 0;
        double pageBrightness = 1;
        QColor backgroundColor;

        bool operator==(const Inputs &) const = default;
    };

    explicit ReaderBackgroundLayer(QWidget *parent = nullptr);

    void setInputs(const Inputs &inputs);
    const Inputs &inputs() const { return _inputs; }

    // The picture shown and its opacity; empty path for none.
    QString picturePath() const { return _picturePath; }
    double pictureOpacity() const { return _pictureOpacity; }
    double dimming() const;
    static double dimmingFor(double pageBrightness);
    CoverResolvedImage *picture() const { return _picture; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _apply();

    Inputs _inputs;
    QString _picturePath;
    double _pictureOpacity = 0;
    ReaderTexturePainter _texture;
    CoverResolvedImage *_picture;
    QWidget *_dim;
};

} // namespace inkvale
