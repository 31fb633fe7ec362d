/*
 * Turns a reading style, a palette and an optional override colour into a plain set of layers,
 * then shows that set with two stacked child widgets. Each change, whether new inputs or a theme
 * change, runs through _apply(), which recomputes all layers from the stored inputs. The fill is
 * painted by the widget itself, while the picture and the dimming lie above it as children.
 * Resizing sets all geometry by hand because no layout is used.
 */
#include "features/library/presentation/reader_editor_background.h"

#include "app/theme_service.h"
#include "shared/presentation/cover_resolved_image.h"
#include "shared/domain/text_rules.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

// Paints the black dimming layer; lets every pointer event through to what lies below.
class ReaderEditorDimLayer : public QWidget {
public:
    explicit ReaderEditorDimLayer(QWidget *parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    double opacity = 0;

protected:
    void paintEvent(QPaintEvent *) override {
        // Holds no copy of the layers: _apply() writes the field and then calls update(), since
        // setting the field alone repaints nothing.
        if (opacity <= 0) return;
        QPainter painter(this);
        QColor black(Qt::black);
        black.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
        painter.fillRect(rect(), black);
    }
};

} // namespace

ReaderEditorBackground::Layers ReaderEditorBackground::resolveLayers(const ReaderStyleState &style,
                                                                     const ReaderEditorPalette &palette,
                                                                     const std::optional<QColor> &overrideColor,
                                                                     const AppBackgroundSpec &appBackground) {
    Layers layers;
    layers.fill = overrideColor ? *overrideColor : palette.pageColor;
    if (!overrideColor && style.backgroundImagePath) {
        // The marker is compared after trimming, but a real path is passed on untrimmed. If the
        // application has no picture, the path stays empty and only the fill shows.
        if (TextRules::trim(*style.backgroundImagePath) == ReaderStyleState::followAppBackground) {
            if (appBackground.hasImage()) {
                layers.imagePath = *appBackground.assetPath;
                layers.imageOpacity = appBackground.opacity;
            }
        } else {
            layers.imagePath = *style.backgroundImagePath;
            layers.imageOpacity = style.backgroundOpacity;
        }
    }
    if (layers.imagePath.isEmpty()) layers.imageOpacity = 0;
    // A NaN would pass through std::clamp unchanged, so non-finite opacities become 0 first.
    layers.imageOpacity = std::isfinite(layers.imageOpacity) ? std::clamp(layers.imageOpacity, 0.0, 1.0) : 0.0;
    // Brightness 0.7 gives a black layer of 0.3; 1 or more gives none, and a negative value is
    // capped at full black.
    layers.dimOpacity = style.pageBrightness < 1 ? std::min(1.0, 1 - style.pageBrightness) : 0.0;
    return layers;
}

// _palette is resolved from _style, which is declared before it. The dim layer is created after
// the picture and therefore stacks above it.
ReaderEditorBackground::ReaderEditorBackground(QWidget *parent)
    : QWidget(parent), _style(), _palette(ReaderEditorPalette::resolve(_style)), _image(new CoverResolvedImage(this)),
      _dim(new ReaderEditorDimLayer(this)) {
    setObjectName(QStringLiteral("reader-editor-background"));
    _image->setAttribute(Qt::WA_TransparentForMouseEvents);
    _image->setFit(CoverResolvedImage::Fit::cover);
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _apply(); });
    _apply();
}

void ReaderEditorBackground::setInputs(const ReaderStyleState &style, const ReaderEditorPalette &palette,
                                       const std::optional<QColor> &overrideColor) {
    _style = style;
    _palette = palette;
    _override = overrideColor;
    _apply();
}

// The previous child is only hidden and stays parented here. Raising the new one keeps it above
// the picture and dimming.
void ReaderEditorBackground::setChild(QWidget *child) {
    if (_child == child) return;
    if (_child) _child->hide();
    _child = child;
    if (!child) return;
    child->setParent(this);
    child->setGeometry(rect());
    child->show();
    child->raise();
}

void ReaderEditorBackground::_apply() {
    _layers = resolveLayers(_style, _palette, _override, ThemeService::instance()->tokens().defaultBackground);
    _image->setOpacity(_layers.imageOpacity);
    _image->setSource(_layers.imagePath);
    _image->setVisible(!_layers.imagePath.isEmpty());
    static_cast<ReaderEditorDimLayer *>(_dim)->opacity = _layers.dimOpacity;
    _dim->setVisible(_layers.dimOpacity > 0);
    _dim->update();
    update();
}

void ReaderEditorBackground::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _image->setGeometry(rect());
    _dim->setGeometry(rect());
    if (_child) _child->setGeometry(rect());
}

void ReaderEditorBackground::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), _layers.fill);
}

} // namespace inkvale
