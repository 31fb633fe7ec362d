/*
 * Measures and paints cover text with its effects, either as a straight block or character by
 * character along a shape. Each public call first resolves the style into one CoverTextLook, so
 * measuring and painting work from the same values. Straight text becomes a single outline path
 * that the effect strokes, shadows and fills from the bottom layer up; path text does the same for
 * each character around its own centre. Soft shadows are blurred in device-pixel buffers and kept
 * in a cache that all painters share.
 */
#include "features/cover/presentation/text_effects/cover_text_effect_painter.h"

#include "features/cover/domain/cover_json_coercion.h"
#include "features/cover/presentation/cover_colors.h"
#include "features/cover/presentation/text_effects/cover_path_text_layout.h"
#include "features/cover/presentation/text_effects/cover_text_style_presets.h"

#include <QCache>
#include <QCryptographicHash>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace inkvale {

namespace {

// Limits the blur after scaling to device pixels. The widest sigma is then about 116, which bounds
// both the margin and the work of a shadow.
constexpr double maxBlurRadius = 200.0;

// Replaces the alpha instead of multiplying it, so transparency in the given colour is lost.
QColor coverWithAlpha(QColor color, double alpha) {
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

double coverStyleNumber(const Json &style, const char *key, double fallback) {
    return asDouble(jsonMember(style, key)).value_or(fallback);
}

QColor coverStyleColor(const Json &style, const char *key, const QColor &fallback) {
    return CoverColors::parseColor(jsonMember(style, key)).value_or(fallback);
}

// Only a real JSON boolean counts; the string "true" or the number 1 is read as false.
bool coverStyleTrue(const Json &style, const char *key) {
    const Json &value = jsonMember(style, key);
    return value.is_boolean() && value.get<bool>();
}

// Every value the effects read, resolved once from the completed style.
struct CoverTextLook {
    // Kept whole because the path layout and the cache keys read it again later.
    Json style;
    double size = 24;
    // Strength of the effect, from 0 to 4. The widths, offsets and blurs below grow with it.
    double k = 0.62;
    double opacity = 1;
    QFont font;
    QColor fill, stroke, start, end, shadow, backdrop;
    // A multiple of the font size; without it the font's own line spacing applies.
    std::optional<double> lineHeight;
    bool vertical = false;
    CoverTextEffectPreset effect = CoverTextEffectPreset::plain;
    CoverTextShapePreset shape = CoverTextShapePreset::straight;
    // Ready for straight text: upper case applied and, in vertical layout, split into lines. Path
    // text starts from the raw input instead.
    QString text;
};

QFont coverFont(const Json &style, double size) {
    QFont font;
    const QString family = _resolveFontFamily(jsonMember(style, "fontFamily"));
    // "sans-serif" is a generic name, not an installed family, so the system font's real family
    // takes its place.
    const QString base = family == QLatin1String("sans-serif")
                             ? QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()
                             : family;
    font.setFamilies({base, QStringLiteral("openkai")});
    font.setStyleHint(QFont::SansSerif);
    // Only the font is rounded. A size of 24.6 gives a 25-pixel font, while line height and label
    // padding still use 24.6.
    font.setPixelSize(std::max(1, int(std::round(size))));
    font.setWeight(coverStyleTrue(style, "bold") ? QFont::Bold : QFont::Normal);
    font.setItalic(coverStyleTrue(style, "italic"));
    font.setHintingPreference(QFont::PreferNoHinting);
    if (const std::optional<double> spacing = asDouble(jsonMember(style, "letterSpacing"))) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, std::clamp(*spacing, -1000.0, 1000.0));
    }
    return font;
}

// Defaults are completed first, so the reads below see the finished style. The clamps keep sizes,
// strength and opacity in a range the drawing code can work with.
CoverTextLook coverTextLook(const CoverTextEffectInput &input) {
    CoverTextLook look;
    look.style = ensureCoverTextEffectDefaults(input.style);
    const Json &style = look.style;
    look.size = std::clamp(coverStyleNumber(style, "fontSize", 24), 1.0, 1000.0);
    look.k = std::clamp(coverStyleNumber(style, "effectStrength", 0.62), 0.0, 4.0);
    look.opacity = std::clamp(coverStyleNumber(style, "opacity", 1), 0.0, 1.0);
    // Opacity goes into this colour and no other, so strokes, gradients and shadows do not follow
    // it.
    look.fill = coverWithAlpha(coverStyleColor(style, "fill", input.color), look.opacity);
    look.stroke = coverStyleColor(style, "strokeColor", QColor(0x2b, 0x12, 0x0a));
    look.start = coverStyleColor(style, "gradientStartColor", QColor(0xff, 0xf1, 0xba));
    look.end = coverStyleColor(style, "gradientEndColor", QColor(0xff, 0x8b, 0x54));
    look.shadow = coverStyleColor(style, "shadowColor", QColor(Qt::black));
    // Falls back to the stroke colour, so it has to be resolved after it.
    look.backdrop = coverStyleColor(style, "labelBackgroundColor", look.stroke);
    look.lineHeight = asDouble(jsonMember(style, "lineHeight"));
    look.vertical = coverTextLayoutPresetFromStyle(style) == CoverTextLayoutPreset::vertical;
    look.effect = coverTextEffectPresetFromStyle(style);
    look.shape = coverTextShapePresetFromStyle(style);
    look.font = coverFont(style, look.size);
    // Upper case comes before the split into characters because it can change their number: "ß"
    // becomes "SS".
    QString text = coverStyleTrue(style, "upper") ? input.text.toUpper() : input.text;
    look.text = _displayTextForLayout(coverTextLayoutPresetFromStyle(style), text);
    return look;
}

// Straight text as one outline path in its own box.
struct CoverTextBlock {
    QPainterPath path;
    QSizeF size;
};

// The lines of a paragraph, wrapped at the width when there is one.
QStringList coverWrappedLines(const QString &paragraph, const QFont &font, std::optional<double> maxWidth) {
    if (!maxWidth || paragraph.isEmpty()) return {paragraph};
    // The layout is used only to find the line breaks; the letters themselves are added to a path
    // later.
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // At least 1, so that a width of zero or less still breaks the text into lines. Trimming
        // removes the space left at a break, which would otherwise pull centred lines off the
        // middle.
        line.setLineWidth(std::max(1.0, *maxWidth));
        lines.append(paragraph.mid(line.textStart(), line.textLength()).trimmed());
        // A text of any length stays a bounded number of lines on the page.
        if (lines.size() >= 200) break;
    }
    layout.endLayout();
    return lines;
}

CoverTextBlock coverTextBlock(const CoverTextLook &look, Qt::Alignment alignment, std::optional<double> maxWidth) {
    const QFontMetricsF metrics(look.font);
    QStringList lines;
    for (const QString &paragraph : look.text.split(QLatin1Char('\n'))) {
        // Vertical text already has one character per line, so the width limit does not apply to
        // it.
        lines.append(coverWrappedLines(paragraph, look.font, look.vertical ? std::nullopt : maxWidth));
    }
    // A line height of 1.2 at size 24 gives 28.8. Negative values count as 0 and put all lines on
    // top of each other.
    const double lineHeight = look.lineHeight ? std::max(0.0, *look.lineHeight) * look.size : metrics.lineSpacing();
    double width = 0;
    QList<double> widths;
    for (const QString &line : lines) {
        widths.append(metrics.horizontalAdvance(line));
        width = std::max(width, widths.last());
    }
    CoverTextBlock block;
    block.size = {width, lineHeight * lines.size()};
    const double glyphHeight = metrics.ascent() + metrics.descent();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        double x = 0;
        // Lines are aligned within the widest line, not within maxWidth: beside a line of 100, a
        // line of 60 starts at 20 when centred and at 40 when right-aligned.
        if (alignment & Qt::AlignHCenter) x = (width - widths.at(i)) / 2;
        else if (alignment & Qt::AlignRight) x = width - widths.at(i);
        // The spare height is split above and below the glyphs. With line height 30, ascent 20 and
        // descent 5, the first baseline is at 2.5 + 20 = 22.5 and the next at 52.5.
        const double baseline = i * lineHeight + (lineHeight - glyphHeight) / 2 + metrics.ascent();
        block.path.addText(QPointF(x, baseline), look.font, lines.at(i));
    }
    return block;
}

// The device area a drawing may touch, in device pixels.
QRectF coverDeviceArea(const QPainter &painter) {
    QRectF area(0, 0, painter.device()->width(), painter.device()->height());
    // The clip rectangle comes in the painter's own coordinates and has to be mapped before it can
    // be cut with the device area.
    if (painter.hasClipping()) area &= painter.worldTransform().mapRect(painter.clipBoundingRect());
    return area;
}

double coverDeviceScale(const QPainter &painter) {
    const QTransform &t = painter.worldTransform();
    // The determinant is the change in area, so its root is the mean change in length: a scale of
    // 2 gives 2, a plain rotation gives 1.
    return std::sqrt(std::abs(t.determinant()));
}

QCache<QByteArray, QImage> &coverShadowCache() {
    // The limit is in bytes, 64 MiB, and matches the cost passed to insert. QCache does no
    // locking, so painting has to stay on one thread at a time.
    static QCache<QByteArray, QImage> cache(64 * 1024 * 1024);
    return cache;
}

// A blurred copy of the path in one colour, drawn at an offset, through a buffer no larger
// than the visible part plus the blur's reach; cached per text, style and placement.
void coverDrawShadow(QPainter &painter, const QPainterPath &path, const QColor &color, QPointF offset, double blur,
                     const QByteArray &cacheKey) {
    const double scale = coverDeviceScale(painter);
    const double radius = std::min(std::max(0.0, blur) * scale, maxBlurRadius);
    const double sigma = coverBlurSigma(radius);
    // Three sigma hold nearly all of the blur. A blur of 8 at scale 1 gives sigma 5.12 and a
    // margin of 17.
    const int margin = int(std::ceil(3 * sigma)) + 1;
    const QPainterPath device = painter.worldTransform().map(path.translated(offset));
    // Widened by the margin because a shape just outside the visible part can still throw its blur
    // into it.
    const QRectF visible = coverDeviceArea(painter).adjusted(-margin, -margin, margin, margin);
    const QRect area = (device.boundingRect().adjusted(-margin, -margin, margin, margin) & visible).toAlignedRect();
    if (area.isEmpty()) return;

    QByteArray key = cacheKey;
    const QTransform &t = painter.worldTransform();
    // The buffer holds device pixels, so whatever moves, scales or recolours the shadow must be
    // part of the key. Leave one out and a stale shadow would be drawn in the wrong place or
    // colour.
    key += QByteArray::number(t.m11()) + ',' + QByteArray::number(t.m12()) + ',' + QByteArray::number(t.m21()) + ',' +
           QByteArray::number(t.m22()) + ',' + QByteArray::number(t.dx()) + ',' + QByteArray::number(t.dy()) + ',' +
           QByteArray::number(offset.x()) + ',' + QByteArray::number(offset.y()) + ',' + QByteArray::number(blur) + ',' +
           QByteArray::number(color.rgba()) + ',' + QByteArray::number(area.x()) + ',' + QByteArray::number(area.y()) +
           ',' + QByteArray::number(area.width()) + ',' + QByteArray::number(area.height());
    // Only shortens the key, which contains the whole style as JSON.
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha1);
    QImage *cached = coverShadowCache().object(digest);
    QImage buffer;
    if (cached) {
        buffer = *cached;
    } else {
        buffer = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        buffer.fill(Qt::transparent);
        {
            // Closed before the blur starts, as the blur reads and writes the pixels directly.
            QPainter inner(&buffer);
            inner.setRenderHint(QPainter::Antialiasing);
            // The path is already in device coordinates; this moves the top left of the area to
            // the buffer's origin.
            inner.translate(-area.topLeft());
            inner.fillPath(device, color);
        }
        coverBlurImage(buffer, sigma);
        // The cache owns the image it is given and may delete it at once if it is too large.
        // Drawing therefore uses buffer, which shares the same pixels without a deep copy.
        coverShadowCache().insert(digest, new QImage(buffer), int(std::min<qsizetype>(buffer.sizeInBytes(), INT_MAX)));
    }
    painter.save();
    // The buffer is in device pixels already, so drawing it under the current transform would
    // scale and move it twice.
    painter.resetTransform();
    painter.drawImage(area.topLeft(), buffer);
    painter.restore();
}

void coverStrokePath(QPainter &painter, const QPainterPath &path, double width, const QColor &color) {
    // Qt draws a pen of width 0 as a one-pixel line, so "no outline" has to leave here.
    if (width <= 0) return;
    QPen pen(color, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    // Half of the width falls inside the letter. Callers that fill afterwards cover that half, and
    // only the outer half stays visible.
    painter.strokePath(path, pen);
}

QLinearGradient coverVerticalGradient(const QRectF &box, const QGradientStops &stops) {
    QLinearGradient gradient(box.center().x(), box.top(), box.center().x(), box.bottom());
    gradient.setStops(stops);
    return gradient;
}

// The separator keeps the end of one part from running into the start of the next, and the layer
// name tells the shadows of one text apart.
QByteArray coverCacheKey(const CoverTextLook &look, const char *layer) {
    return json::dump(look.style).toUtf8() + '\x1f' + look.text.toUtf8() + '\x1f' + layer;
}

// The metallic copy: white text with its shadow, multiplied by the gradient and cut back to
// its own alpha, so nothing around the letters is tinted.
void coverDrawMetallic(QPainter &painter, const CoverTextLook &look, const QPainterPath &path, const QRectF &box) {
    // Leaves 64 device pixels around the text for the shadow, then cuts off what cannot be seen.
    const QRectF deviceBox = painter.worldTransform().mapRect(box).adjusted(-64, -64, 64, 64);
    const QRect area = (deviceBox & coverDeviceArea(painter)).toAlignedRect();
    if (area.isEmpty()) return;
    QImage buffer(area.size(), QImage::Format_ARGB32_Premultiplied);
    buffer.fill(Qt::transparent);
    {
        QPainter inner(&buffer);
        inner.setRenderHint(QPainter::Antialiasing);
        inner.translate(-area.topLeft());
        // Combined with the shift above: points go through the painter's transform first and are
        // then moved into the buffer.
        inner.setTransform(painter.worldTransform(), true);
        coverDrawShadow(inner, path, coverWithAlpha(look.shadow, 0.28), {0, 4}, 16 * look.k + 4,
                        coverCacheKey(look, "metallic"));
        inner.fillPath(path, Qt::white);
    }
    // Shares pixels with buffer until the next painter writes to it. At that point buffer gets its
    // own copy, and this one keeps the untinted alpha.
    const QImage alpha = buffer;
    {
        QPainter inner(&buffer);
        inner.translate(-area.topLeft());
        inner.setTransform(painter.worldTransform(), true);
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setStops({{0.0, QColor(0x7a, 0x4f, 0x12)}, {0.22, look.end}, {0.44, Qt::white},
                           {0.72, look.start}, {1.0, QColor(0x70, 0x50, 0x0f)}});
        // On white letters multiplying gives exactly the gradient, and on the shadow a darkened
        // one.
        inner.setCompositionMode(QPainter::CompositionMode_Multiply);
        inner.fillRect(box.adjusted(-64, -64, 64, 64), gradient);
        inner.resetTransform();
        // The fill also coloured the empty pixels around the letters. This mode scales each pixel
        // by the saved alpha, which clears them again; the transform is reset first because the
        // saved image lines up pixel for pixel.
        inner.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        inner.drawImage(0, 0, alpha);
    }
    painter.save();
    painter.resetTransform();
    painter.drawImage(area.topLeft(), buffer);
    painter.restore();
}

void coverPaintStraight(QPainter &painter, const CoverTextLook &look, Qt::Alignment alignment,
                        std::optional<double> maxWidth) {
    // Vertical text is a column of single characters, so it is centred whatever alignment was
    // asked for.
    const CoverTextBlock block = coverTextBlock(look, look.vertical ? Qt::AlignHCenter : alignment, maxWidth);
    const double k = look.k;
    // At the default strength of 0.62 these come to W1 = 2.40, W2 = 3.20, B = 13.92 and S = 4.98.
    const double W1 = 2.1 * k + 1.1;
    const double W2 = W1 + 0.8;
    const double B = 16 * k + 4;
    const double S = 4.8 * k + 2;
    const QPainterPath &path = block.path;
    const QRectF box(QPointF(0, 0), block.size);
    switch (look.effect) {
    case CoverTextEffectPreset::plain:
        painter.fillPath(path, look.fill);
        break;
    case CoverTextEffectPreset::stroke:
        coverStrokePath(painter, path, S, look.stroke);
        painter.fillPath(path, look.fill);
        break;
    case CoverTextEffectPreset::doubleStroke:
        // The wide stroke of about 8.88 goes first; the 3.20 one on top leaves a ring of about
        // 2.84 of it showing. The other way round the narrow one would be hidden.
        coverStrokePath(painter, path, S + W1 + 1.5, look.stroke);
        coverStrokePath(painter, path, W2, look.start);
        painter.fillPath(path, look.fill);
        break;
    case CoverTextEffectPreset::gradient:
        painter.fillPath(path, coverVerticalGradient(box, {{0.0, look.start}, {1.0, look.end}}));
        break;
    case CoverTextEffectPreset::shadow:
        coverDrawShadow(painter, path, coverWithAlpha(look.shadow, 0.58), {2.5 * k + 1.5, 4 * k + 2}, B,
                        coverCacheKey(look, "shadow"));
        painter.fillPath(path, look.fill);
        break;
    case CoverTextEffectPreset::neon:
        coverDrawShadow(painter, path, coverWithAlpha(look.end, 0.95), {}, 22 * k + 8, coverCacheKey(look, "neon1"));
        coverDrawShadow(painter, path, coverWithAlpha(look.end, 0.65), {}, 22 * k + 24, coverCacheKey(look, "neon2"));
        painter.fillPath(path, look.start);
        break;
    case CoverTextEffectPreset::glossy:
        coverStrokePath(painter, path, W2, look.stroke);
        painter.fillPath(path, coverVerticalGradient(box, {{0.0, Qt::white}, {0.28, look.start}, {1.0, look.end}}));
        break;
    case CoverTextEffectPreset::metallic:
        coverStrokePath(painter, path, 2.4 * k + 1.6, look.stroke);
        coverDrawMetallic(painter, look, path, box);
        break;
    case CoverTextEffectPreset::glitch:
        // The two tinted copies move apart by 2 + 3k, about 3.86 each way. The shadow follows them
        // and so darkens them, and the main text goes on top.
        painter.fillPath(path.translated(-(2 + 3 * k), 0), coverWithAlpha(QColor(0x3e, 0xf6, 0xff), 0.86));
        painter.fillPath(path.translated(3 * k + 2, 0), coverWithAlpha(QColor(0xff, 0x4b, 0x7e), 0.78));
        coverDrawShadow(painter, path, coverWithAlpha(look.shadow, 0.3), {0, 2}, 2 * k + 1, coverCacheKey(look, "glitch"));
        painter.fillPath(path, look.fill);
        break;
    case CoverTextEffectPreset::sliced: {
        painter.fillPath(path, coverVerticalGradient(box, {{0.0, look.start}, {0.48, Qt::white}, {1.0, look.end}}));
        const double H = box.height();
        const double drop = 5 * k + 2;
        // For a height of 100 at strength 0.62, drop is 5.1 and the band runs from 32.6 to 77.6.
        const QRectF slice(0, 0.275 * H + drop, box.width(), 0.45 * H);
        painter.save();
        painter.setClipRect(slice, Qt::IntersectClip);
        // The copy moves up by 22.4 in that example, so the band shows the lowest 45 percent of
        // the letters over the middle of the text.
        painter.fillPath(path.translated(0, slice.bottom() - H), coverWithAlpha(look.end, 0.92));
        painter.restore();
        break;
    }
    case CoverTextEffectPreset::emboss:
        // A light shadow to the upper left and a dark one to the lower right make the letters look
        // raised.
        coverDrawShadow(painter, path, coverWithAlpha(Qt::white, 0.55), {-(1.1 + k), -(1.1 + k)}, 0.8 + k,
                        coverCacheKey(look, "emboss1"));
        coverDrawShadow(painter, path, coverWithAlpha(look.shadow, 0.48), {1.7 * k + 1.3, 2 * k + 2}, 4 * k + 2,
                        coverCacheKey(look, "emboss2"));
        painter.fillPath(path, look.fill);
        break;
    case CoverTextEffectPreset::label: {
        const double padY = 0.2 * look.size;
        // At size 24 and strength 0.62 the sides get about 12.03 and top and bottom 4.8.
        // coverLabelPadding repeats these factors, so a change here has to be made there too.
        const double padX = (look.vertical ? 0.22 : 0.26 * k + 0.34) * look.size;
        const QRectF backdrop(0, 0, box.width() + 2 * padX, box.height() + 2 * padY);
        const double radius = look.size * (0.16 * k + 0.18);
        QPainterPath rounded;
        rounded.addRoundedRect(backdrop, radius, radius);
        coverDrawShadow(painter, rounded, coverWithAlpha(look.shadow, 0.16 * k + 0.18), {0, 4}, B,
                        coverCacheKey(look, "label"));
        painter.fillPath(rounded, coverWithAlpha(look.backdrop, 0.92));
        coverStrokePath(painter, rounded, W1, look.stroke);
        // The backdrop starts at the origin, so the text is moved in by the padding. Label text is
        // white whatever fill the style has.
        painter.fillPath(path.translated(padX, padY), Qt::white);
        break;
    }
    }
}

QSizeF coverLabelPadding(const CoverTextLook &look) {
    if (look.effect != CoverTextEffectPreset::label) return {};
    // Counts both sides, about 24.06 × 9.6 in the example of the label case.
    return {2 * (look.vertical ? 0.22 : 0.26 * look.k + 0.34) * look.size, 2 * 0.2 * look.size};
}

// Path text: each character on its own, with the few effects one character carries.
struct CoverPathCells {
    // Entry i of the graphemes, the sizes and the laid-out cells belongs to the same character,
    // and coverPaintPath relies on that.
    QStringList graphemes;
    QList<QSizeF> sizes;
    CoverPathTextLayout layout;
};

CoverPathCells coverPathCells(const CoverTextLook &look, const QString &rawText) {
    CoverPathCells cells;
    QString text = coverStyleTrue(look.style, "upper") ? rawText.toUpper() : rawText;
    qsizetype characters = 0;
    for (const QString &g : coverTextGraphemes(text)) {
        const bool lineBreak = g == QLatin1String("\n") || g == QLatin1String("\r\n") || g == QLatin1String("\r");
        // Line breaks do not count towards the canvas width. In vertical layout they also get no
        // cell: "ab", a break and "cd" count 4 characters, with 4 cells vertically and 5
        // horizontally.
        if (!lineBreak) ++characters;
        if (lineBreak && look.vertical) continue;
        cells.graphemes.append(g);
    }
    const QFontMetricsF metrics(look.font);
    for (const QString &g : cells.graphemes) cells.sizes.append({metrics.horizontalAdvance(g), metrics.height()});
    cells.layout = layoutPathTextCells(cells.sizes, look.style, look.shape, characters);
    return cells;
}

void coverPaintPath(QPainter &painter, const CoverTextLook &look, const QString &rawText) {
    const CoverPathCells cells = coverPathCells(look, rawText);
    // A text without characters has no cells, so nothing is drawn.
    if (cells.layout.cells.isEmpty()) return;
    const double k = look.k;
    QColor fill = CoverColors::parseColor(jsonMember(look.style, "fill")).value_or(look.fill);
    // Effects that blend colours across the whole text use one flat colour here, since each
    // character is filled on its own.
    switch (look.effect) {
    case CoverTextEffectPreset::gradient:
    case CoverTextEffectPreset::glossy:
    case CoverTextEffectPreset::metallic:
    case CoverTextEffectPreset::sliced:
        fill = look.end;
        break;
    case CoverTextEffectPreset::neon:
        fill = look.start;
        break;
    default:
        break;
    }
    // Stays 0 for effects without an outline, and coverStrokePath then draws nothing.
    double outline = 0;
    QColor outlineColor = look.stroke;
    switch (look.effect) {
    case CoverTextEffectPreset::stroke: outline = 4.8 * k + 2; break;
    case CoverTextEffectPreset::doubleStroke: outline = 2.4 * k + 1.4; outlineColor = look.start; break;
    case CoverTextEffectPreset::neon: outline = 1.8 * k + 1; break;
    case CoverTextEffectPreset::glossy: outline = 1.8 * k + 1.4; break;
    case CoverTextEffectPreset::metallic: outline = 2.1 * k + 1.2; break;
    default: break;
    }
    const double outer = look.effect == CoverTextEffectPreset::doubleStroke ? 5.2 * k + 4 : 0;
    const QFontMetricsF metrics(look.font);
    for (qsizetype i = 0; i < cells.layout.cells.size(); ++i) {
        const CoverPathTextCell &cell = cells.layout.cells.at(i);
        const QSizeF size = cells.sizes.at(i);
        QPainterPath glyph;
        // Puts the middle of the cell at the origin. A cell 14 wide and 28 high with ascent 22
        // gets its baseline start at (-7, 8), and the turn below then pivots on the cell's centre.
        glyph.addText(QPointF(-size.width() / 2, -size.height() / 2 + metrics.ascent()), look.font, cells.graphemes.at(i));
        painter.save();
        // Moving comes before turning; the other order would swing the character around the canvas
        // origin.
        painter.translate(cell.center);
        painter.rotate(cell.rotation * 180.0 / std::numbers::pi);
        // Order within a character: wide stroke, narrow stroke, shadow or glow, fill. Each one is
        // finished before the next begins, so a later shadow can fall on an earlier letter.
        coverStrokePath(painter, glyph, outer, look.stroke);
        coverStrokePath(painter, glyph, outline, outlineColor);
        const QByteArray key = coverCacheKey(look, "path") + cells.graphemes.at(i).toUtf8();
        switch (look.effect) {
        case CoverTextEffectPreset::shadow:
            coverDrawShadow(painter, glyph, coverWithAlpha(look.shadow, 0.52), {2.2 * k + 1.2, 3.4 * k + 2}, 14 * k + 5, key + "s");
            break;
        case CoverTextEffectPreset::neon:
            coverDrawShadow(painter, glyph, coverWithAlpha(look.end, 0.92), {}, 16 * k + 8, key + "n1");
            coverDrawShadow(painter, glyph, coverWithAlpha(look.end, 0.58), {}, 20 * k + 18, key + "n2");
            break;
        case CoverTextEffectPreset::glitch:
            coverDrawShadow(painter, glyph, coverWithAlpha(QColor(0x3e, 0xf6, 0xff), 0.52), {-1.5 - 2 * k, 0}, 0.6, key + "g1");
            coverDrawShadow(painter, glyph, coverWithAlpha(QColor(0xff, 0x4b, 0x7e), 0.48), {2 * k + 1.5, 0}, 0.6, key + "g2");
            break;
        case CoverTextEffectPreset::emboss:
            coverDrawShadow(painter, glyph, coverWithAlpha(Qt::white, 0.55), {-1, -1}, 1, key + "e1");
            coverDrawShadow(painter, glyph, coverWithAlpha(look.shadow, 0.4), {1.5, 2}, 3 * k + 3, key + "e2");
            break;
        default:
            break;
        }
        painter.fillPath(glyph, fill);
        painter.restore();
    }
}

} // namespace

// A radius of 0 gives exactly 0, not 0.5, so that coverBlurImage leaves hard shadows alone. A
// radius of 8 gives about 5.12.
double coverBlurSigma(double radius) { return radius > 0 ? 0.57735 * radius + 0.5 : 0.0; }

void coverBlurImage(QImage &image, double sigma) {
    if (sigma <= 0 || image.isNull()) return;
    // The passes below read pixels as 32-bit values with premultiplied colour, so other formats
    // are converted first.
    if (image.format() != QImage::Format_ARGB32_Premultiplied) image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A wide blur is computed on a smaller copy and scaled back: the result is as smooth, and
    // the cost stays that of a narrow kernel.
    if (sigma > 6.0) {
        const int factor = int(std::ceil(sigma / 3.0));
        const QSize reduced(std::max(1, image.width() / factor), std::max(1, image.height() / factor));
        QImage small = image.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Sigma shrinks by the real width ratio, because the division above rounds down. For sigma
        // 20 and width 705 the factor is 7, the small copy is 100 wide and its sigma about 2.84.
        coverBlurImage(small, sigma * reduced.width() / image.width());
        image = small.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return;
    }
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<double> kernel(2 * radius + 1);
    double total = 0;
    for (int i = -radius; i <= radius; ++i) total += kernel[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
    // The weights must add up to 1, or every blur would lighten or darken the image.
    for (double &weight : kernel) weight /= total;
    const int w = image.width();
    const int h = image.height();
    std::vector<double> line(std::max(w, h) * 4);
    // A Gaussian can be split into a horizontal and a vertical pass with the same result. At
    // radius 6 that takes 26 reads per pixel instead of 169.
    const auto pass = [&](bool horizontal) {
        const int length = horizontal ? w : h;
        const int count = horizontal ? h : w;
        for (int n = 0; n < count; ++n) {
            const auto pixel = [&](int i) -> QRgb & {
                return horizontal ? reinterpret_cast<QRgb *>(image.scanLine(n))[i]
                                  : reinterpret_cast<QRgb *>(image.scanLine(i))[n];
            };
            for (int i = 0; i < length; ++i) {
                double sum[4] = {0, 0, 0, 0};
                for (int j = -radius; j <= radius; ++j) {
                    const int at = i + j;
                    // Pixels beyond the edge count as transparent, so the image fades at its
                    // border. The margin in coverDrawShadow gives the blur room for this.
                    if (at < 0 || at >= length) continue;
                    const QRgb p = pixel(at);
                    const double weight = kernel[j + radius];
                    sum[0] += weight * qAlpha(p);
                    sum[1] += weight * qRed(p);
                    sum[2] += weight * qGreen(p);
                    sum[3] += weight * qBlue(p);
                }
                // Results wait in a separate line, because the neighbours still need the unblurred
                // pixels.
                for (int c = 0; c < 4; ++c) line[i * 4 + c] = sum[c];
            }
            for (int i = 0; i < length; ++i) {
                const int a = std::clamp(int(std::lround(line[i * 4])), 0, 255);
                // In premultiplied form no colour may exceed its alpha, and separate rounding
                // could push one a step above it.
                pixel(i) = qRgba(std::min(a, int(std::lround(line[i * 4 + 1]))), std::min(a, int(std::lround(line[i * 4 + 2]))),
                                 std::min(a, int(std::lround(line[i * 4 + 3]))), a);
            }
        }
    };
    pass(true);
    pass(false);
}

// Path text takes its whole canvas and ignores alignment and maxWidth. For straight text, strokes
// and shadows are not counted and can reach past the returned size.
QSizeF coverTextEffectNaturalSize(const CoverTextEffectInput &input) {
    const CoverTextLook look = coverTextLook(input);
    if (look.shape != CoverTextShapePreset::straight) {
        return coverPathCells(look, input.text).layout.canvas;
    }
    return coverTextBlock(look, input.alignment, input.maxWidth).size + coverLabelPadding(look);
}

void paintCoverTextEffect(QPainter &painter, const QPointF &topLeft, const CoverTextEffectInput &input) {
    const CoverTextLook look = coverTextLook(input);
    // Saved and restored so that the caller's transform, clip and hints come back unchanged. In
    // between, the text's own top left is the origin.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(topLeft);
    if (look.shape != CoverTextShapePreset::straight) {
        coverPaintPath(painter, look, input.text);
    } else {
        coverPaintStraight(painter, look, input.alignment, input.maxWidth);
    }
    painter.restore();
}

CoverTextEffectPreview::CoverTextEffectPreview(CoverTextEffectInput input, QWidget *parent)
    : QWidget(parent), _input(std::move(input)) {}

void CoverTextEffectPreview::setInput(CoverTextEffectInput input) {
    _input = std::move(input);
    // The size hint depends on the input, so layouts have to be told as well; update() alone would
    // only repaint.
    updateGeometry();
    update();
}

QSize CoverTextEffectPreview::sizeHint() const { return coverTextEffectNaturalSize(_input).toSize(); }

void CoverTextEffectPreview::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Centres the text. When the widget is smaller than the text the offset is negative, and both
    // sides are cut off equally.
    const QSizeF natural = coverTextEffectNaturalSize(_input);
    paintCoverTextEffect(painter, QPointF((width() - natural.width()) / 2, (height() - natural.height()) / 2), _input);
}

} // namespace inkvale
