/*
 * Draws the current page of a cover design with QPainter and exports it as PNG bytes or as an
 * image of a fixed size. Painting never waits for a picture: it takes decoded images from a
 * process-wide cache keyed by source string and leaves out a named picture that is not there. So a
 * caller that needs a complete export awaits waitForResourcesReady first, which fills that cache,
 * and captures afterwards. Both capture paths run the same paint routine in page units and get
 * their resolution from the painter's scale alone.
 */
#include "features/cover/presentation/cover_page_painter.h"

#include "app/platform/app_tasks.h"
#include "features/cover/application/cover_font_service.h"
#include "shared/data/cover_session_image_cache.h"
#include "features/cover/domain/cover_json_coercion.h"
#include "features/cover/presentation/cover_colors.h"
#include "shared/presentation/cover_resolved_image.h"
#include "features/cover/presentation/cover_shape_layer.h"
#include "features/cover/presentation/text_effects/cover_text_effect_painter.h"
#include "shared/domain/app_exception.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace inkvale {

// The threshold is warning, so the debug line written for text layers appears only when logging
// rules enable this category.
Q_LOGGING_CATEGORY(lcCover, "inkvale.cover", QtWarningMsg)

namespace {

// One bound for three things: a layer's size in multiples of the longer page side, its offset in
// page widths or heights, and its scale factor.
constexpr double maxPageSides = 20.0;

// Costs are counted in bytes, so the limit is 128 MiB of decoded pixels. A 4000 x 3000 picture at
// 4 bytes per pixel costs 48,000,000, so two fit and a third evicts the least recently used.
// QCache has no lock of its own, so access must stay on one thread.
QCache<QString, QImage> &coverPageImageCache() {
    static QCache<QString, QImage> cache(128 * 1024 * 1024);
    return cache;
}

// Folds a missing value, a value of another type and an empty string into one "nothing", so
// callers need a single test.
std::optional<QString> coverNonEmptyString(const Json &value) {
    if (!value.is_string() || value.get_ref<const std::string &>().empty()) return std::nullopt;
    return json::toQString(value.get<std::string>());
}

// Symmetric around zero, so the sign survives: 35 with limit 20 gives 20, and -35 gives -20.
double coverClamp(double value, double limit) { return std::clamp(value, -limit, limit); }

// Cover fit: the picture fills the box, cut at the longer side.
void coverDrawCovering(QPainter &painter, const QImage &image, const QRectF &box) {
    if (image.isNull() || box.isEmpty()) return;
    // The larger ratio wins, so no gap is left. An 800 x 600 picture in a 300 x 400 box has ratios
    // 0.375 and 0.667; at 0.667 it is drawn about 533 x 400, and the clip cuts about 117 from the
    // left and the right.
    const double scale = std::max(box.width() / image.width(), box.height() / image.height());
    const QSizeF drawn(image.width() * scale, image.height() * scale);
    const QRectF target(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2, drawn.width(),
                        drawn.height());
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

std::optional<QImage> coverResolved(const QString &source) { return CoverPageImages::find(source); }

// A layer measured but not yet drawn: the size comes first because the box is centred on it, then
// paint gets that box. The painters run after the function that built them has returned, so they
// capture by value.
struct CoverLayerContent {
    QSizeF size;
    std::function<void(QPainter &, const QRectF &)> paint;
};

CoverLayerContent coverTextContent(const CoverLayerModel &layer, const CoverTextItem &text, double W) {
    const Json &style = layer.style;
    const Json &upper = jsonMember(style, "upper");
    // Only a JSON true switches to capitals; a string "true" or the number 1 leaves the text as
    // written.
    const QString shown = upper.is_boolean() && upper.get<bool>() ? text.text.toUpper() : text.text;
    const Json &align = jsonMember(style, "textAlign");
    // Left also covers a missing or unknown textAlign.
    Qt::Alignment alignment = Qt::AlignLeft;
    if (align == Json("center")) alignment = Qt::AlignHCenter;
    else if (align == Json("right")) alignment = Qt::AlignRight;
    const Json &family = jsonMember(style, "fontFamily");
    if (const std::optional<QString> code = coverNonEmptyString(family)) {
        const std::shared_ptr<CoverFontService> fonts = CoverFontService::shared();
        if (const std::optional<CoverFontItem> font = fonts->getFontByCode(*code);
            font && font->loadState != CoverFontLoadState::loaded) {
            // Started, not awaited: the layer is drawn at once with what is there.
            const auto load = [](std::shared_ptr<CoverFontService> service, QString id) -> QCoro::Task<> {
                co_await service->getOrLoadFontFamily(id);
            };
            // The service and the id go in as parameters because the coroutine frame keeps its
            // parameters alive, while captures would end with the lambda object.
            detachTask(load(fonts, font->id), QStringLiteral("cover"));
        }
    }
    const QString cut = shown.size() > 20 ? shown.left(20) + QStringLiteral("...") : shown;
    qCDebug(lcCover).noquote() << "CoverStaticPreview._buildTextLayer: layer=" + layer.slot + " text=\"" + cut +
                                      "\" fontFamily=" + (family.is_string() ? json::toQString(family.get<std::string>()) : json::dump(family)) +
                                      " fill=" + (jsonMember(style, "fill").is_string()
                                                      ? json::toQString(jsonMember(style, "fill").get<std::string>())
                                                      : json::dump(jsonMember(style, "fill")));
    // Lines wrap at the page's width, as the page offers no more.
    CoverTextEffectInput input{shown, style, Qt::black, alignment, W};
    const QSizeF size = coverTextEffectNaturalSize(input);
    return {size, [input](QPainter &painter, const QRectF &box) { paintCoverTextEffect(painter, box.topLeft(), input); }};
}

CoverLayerContent coverImageContent(const CoverLayerModel &layer, const CoverImageItem &item, double W, double H) {
    const Json &extraValue = jsonMember(layer.style, "extra");
    const Json extra = extraValue.is_object() ? extraValue : Json::object();
    // Sizes are in page units, with a fallback relative to the page: on a 600 x 800 page, a
    // picture without its own size gets 396 x 208.
    const QSizeF size(asDouble(jsonMember(extra, "width")).value_or(0.66 * W),
                      asDouble(jsonMember(extra, "height")).value_or(0.26 * H));
    const double radius = std::max(0.0, asDouble(jsonMember(extra, "radius")).value_or(20.0));
    const double opacity = std::clamp(asDouble(jsonMember(layer.style, "opacity")).value_or(1.0), 0.0, 1.0);
    // This may be an empty string as well as nothing, since a plain string is handed on unchanged;
    // the painter below tests for both.
    const std::optional<QString> source = CoverPagePainter::_extractImagePath(item.image);
    return {size, [source, radius, opacity](QPainter &painter, const QRectF &box) {
                QPainterPath rounded;
                rounded.addRoundedRect(box, radius, radius);
                painter.save();
                painter.setRenderHint(QPainter::Antialiasing);
                if (!source || source->isEmpty()) {
                    // With no source, a translucent white placeholder marks the spot, and the
                    // layer's opacity does not affect it. A source that is named but not cached
                    // draws nothing instead.
                    painter.fillPath(rounded, QColor(255, 255, 255, 89));
                } else if (const std::optional<QImage> image = coverResolved(*source)) {
                    // Multiplied with the painter's current opacity, so an outer fade set by the
                    // caller is kept.
                    painter.setOpacity(painter.opacity() * opacity);
                    painter.setClipPath(rounded, Qt::IntersectClip);
                    coverDrawCovering(painter, *image, box);
                }
                painter.restore();
            }};
}

void coverPaintLayer(QPainter &painter, const CoverLayerModel &layer, double W, double H) {
    if (!layer.layout.show) return;
    CoverLayerContent content;
    if (const CoverTextItem *text = layer.textItem()) {
        content = coverTextContent(layer, *text, W);
    } else if (const CoverImageItem *image = layer.imageItem()) {
        content = coverImageContent(layer, *image, W, H);
    } else {
        const CoverShapeLayer shape = CoverShapeLayer::fromStyle(layer.style);
        content = {shape.size, [shape](QPainter &p, const QRectF &box) { shape.paint(p, box); }};
    }
    // On a 600 x 800 page the limit is 16,000 units per side, which keeps extreme style values
    // from producing huge boxes.
    const double limit = maxPageSides * std::max(W, H);
    const QSizeF size(std::clamp(content.size.width(), 0.0, limit), std::clamp(content.size.height(), 0.0, limit));
    // Written as "not greater than zero" so that NaN, which passes through the clamp, is rejected
    // together with empty sizes.
    if (!(size.width() > 0) || !(size.height() > 0)) return;
    const CoverLayoutTransform &t = layer.layout.transform;
    // An axis without its own factor uses the common scale. Negative factors stay and mirror the
    // layer.
    const double sx = coverClamp(t.scaleX.value_or(t.scale), maxPageSides);
    const double sy = coverClamp(t.scaleY.value_or(t.scale), maxPageSides);
    painter.save();
    // Offsets are fractions of the page measured from its centre: x = 0.25 on a width of 600 puts
    // the layer's centre at 450. Since QPainter applies the last call to the content first, the
    // layer is rotated, then scaled along the page's axes, then moved; swapping scale and rotate
    // would change the look of rotated layers with unequal factors.
    painter.translate(W / 2 + coverClamp(t.x, maxPageSides) * W, H / 2 + coverClamp(t.y, maxPageSides) * H);
    painter.scale(sx, sy);
    painter.rotate(std::fmod(t.rotation, 360.0));
    content.paint(painter, QRectF(QPointF(-size.width() / 2, -size.height() / 2), size));
    painter.restore();
}

// Called for its exception: paint returns silently when there is no current page, which would
// otherwise export as a blank picture.
CoverDesignDraft coverDraftOrThrow(const CoverDesignDraft &draft) {
    if (!coverCurrentPage(draft)) {
        throw AppException(QStringLiteral("cover_preview_not_ready"), QStringLiteral("Cover preview boundary is not ready."));
    }
    return draft;
}

// A null image writes nothing, so the result stays empty; the capture methods turn that into their
// exceptions.
QByteArray coverPng(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Hands out a QImage by value, which shares the pixels and stays valid even if a later insert
// evicts the cached entry.
std::optional<QImage> CoverPageImages::find(const QString &source) {
    if (const QImage *image = coverPageImageCache().object(source)) return *image;
    return std::nullopt;
}

// A null image is not stored, so a failed load still counts as missing and can be tried again. An
// image larger than the whole cache limit is dropped by insert at once, with the same effect.
void CoverPageImages::put(const QString &source, const QImage &image) {
    if (image.isNull()) return;
    coverPageImageCache().insert(source, new QImage(image), int(std::min<qsizetype>(image.sizeInBytes(), INT_MAX)));
}

void CoverPageImages::clear() { coverPageImageCache().clear(); }

std::optional<QString> CoverPagePainter::_extractImagePath(const Json &image) {
    if (image.is_string()) return json::toQString(image.get<std::string>());
    if (image.is_object()) return coverNonEmptyString(jsonMember(image, "image"));
    return std::nullopt;
}

// Keeps first-seen order and lists each source once. Layers without an image item are searched for
// a picture in their style, which is where a background keeps its own.
QStringList CoverPagePainter::_collectLayerImagePaths(const CoverPageModel &page) {
    QStringList sources;
    const auto add = [&sources](const CoverLayerModel &layer) {
        std::optional<QString> source;
        if (const CoverImageItem *image = layer.imageItem()) {
            source = image->image.is_string() ? coverNonEmptyString(image->image) : _extractImagePath(image->image);
        } else {
            source = coverNonEmptyString(jsonMember(jsonMember(layer.style, "image"), "image"));
        }
        if (source && !sources.contains(*source)) sources.append(*source);
    };
    if (page.background) add(*page.background);
    for (const CoverLayerModel &item : page.bgItems) add(item);
    if (page.banner) add(*page.banner);
    return sources;
}

QStringList CoverPagePainter::missingImages(const CoverDesignDraft &draft) {
    QStringList missing;
    const CoverPageModel *page = coverCurrentPage(draft);
    if (!page) return missing;
    QStringList sources = _collectLayerImagePaths(*page);
    // These slots are not covered by the collector above, but they can hold an image item too.
    for (const char *slot : {"title", "subtitle", "author", "section"}) {
        if (const CoverLayerModel *layer = page->layer(QLatin1String(slot)); layer && layer->imageItem()) {
            if (auto source = coverNonEmptyString(layer->imageItem()->image.is_string() ? layer->imageItem()->image
                                                                                         : jsonMember(layer->imageItem()->image, "image"))) {
                if (!sources.contains(*source)) sources.append(*source);
            }
        }
    }
    for (const QString &source : sources) {
        if (!CoverPageImages::find(source)) missing.append(source);
    }
    return missing;
}

void CoverPagePainter::paint(QPainter &painter, const CoverDesignDraft &draft) {
    const CoverPageModel *page = coverCurrentPage(draft);
    if (!page) return;
    const QSizeF size = coverPageSize(draft);
    const double W = size.width();
    const double H = size.height();
    const QRectF pageRect(0, 0, W, H);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(pageRect, Qt::IntersectClip);

    // A background switched off leaves the page unfilled, so an export keeps transparency there. A
    // page with no background layer at all still gets the default colour, through the empty style
    // below.
    const bool hidden = page->background && !page->background->layout.show;
    if (!hidden) {
        const Json style = page->background ? page->background->style : Json::object();
        const std::optional<CoverGradient> gradient = CoverColors::_backgroundGradientFor(style);
        if (gradient) {
            painter.fillRect(pageRect, gradient->toQGradient(pageRect));
        } else {
            painter.fillRect(pageRect, CoverColors::parseColor(jsonMember(jsonMember(style, "color"), "hex"))
                                           .value_or(QColor(0xf8, 0xf1, 0xe7)));
        }
        // Drawn over the colour or gradient, which therefore shows through transparent parts and
        // while the picture is not cached.
        if (const auto source = coverNonEmptyString(jsonMember(jsonMember(style, "image"), "image"))) {
            if (const std::optional<QImage> image = coverResolved(*source)) coverDrawCovering(painter, *image, pageRect);
        }
    }
    // Order is stacking order: background items lie lowest, and each later slot covers the earlier
    // ones.
    for (const CoverLayerModel &item : page->bgItems) coverPaintLayer(painter, item, W, H);
    for (const std::optional<CoverLayerModel> *slot :
         {&page->banner, &page->title, &page->subtitle, &page->author, &page->section}) {
        if (*slot) coverPaintLayer(painter, **slot, W, H);
    }
    painter.restore();
}

QByteArray CoverStaticPreviewCapture::capturePngBytes(const CoverDesignDraft &draft, double pixelRatio) {
    coverDraftOrThrow(draft);
    const QSizeF size = coverPageSize(draft);
    // Zero, negative, infinite and NaN ratios fall back to 1. Rounding up below keeps a fractional
    // edge: a width of 595.5 at ratio 2 gives 1191 pixels, and 595.5 at ratio 1 gives 596.
    const double ratio = std::isfinite(pixelRatio) && pixelRatio > 0 ? pixelRatio : 1.0;
    QImage image(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) throw AppException(QStringLiteral("cover_png_failed"), QStringLiteral("Failed to export cover preview as PNG."));
    // A new QImage has undefined pixels, so it must be filled before anything translucent is
    // painted on it.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is encoded.
        QPainter painter(&image);
        painter.scale(ratio, ratio);
        CoverPagePainter::paint(painter, draft);
    }
    const QByteArray png = coverPng(image);
    if (png.isEmpty()) throw AppException(QStringLiteral("cover_png_failed"), QStringLiteral("Failed to export cover preview as PNG."));
    return png;
}

QByteArray CoverStaticPreviewCapture::captureSizedPng(const CoverDesignDraft &draft, int width, int height) {
    const QByteArray png = coverPng(renderSizedImage(draft, width, height));
    if (png.isEmpty()) throw AppException(QStringLiteral("cover_export_failed"), QStringLiteral("Cover export failed."));
    return png;
}

QImage CoverStaticPreviewCapture::renderSizedImage(const CoverDesignDraft &draft, int width, int height) {
    coverDraftOrThrow(draft);
    if (width <= 0 || height <= 0) {
        throw AppException(QStringLiteral("cover_preview_not_ready"), QStringLiteral("Cover preview boundary is not ready."));
    }
    const QSizeF size = coverPageSize(draft);
    // The smaller ratio keeps the whole page visible. A 600 x 800 page in 1000 x 1000 uses 1.25,
    // becomes 750 x 1000 and leaves dark bars of 125 on the left and right.
    const double ratio = std::min(width / size.width(), height / size.height());
    QImage page(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)), QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::transparent);
    {
        QPainter painter(&page);
        painter.scale(ratio, ratio);
        CoverPagePainter::paint(painter, draft);
    }
    QImage canvas(width, height, QImage::Format_ARGB32);
    canvas.fill(QColor(0x15, 0x15, 0x15));
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Computed again from the real pixel size, because rounding up may have made the page a
        // pixel larger than the canvas.
        const double s = std::min(double(width) / page.width(), double(height) / page.height());
        const QSizeF drawn(page.width() * s, page.height() * s);
        painter.drawImage(QRectF(QPointF((width - drawn.width()) / 2, (height - drawn.height()) / 2), drawn), page);
    }
    return canvas;
}

// The draft is taken by value so that it lives in the coroutine frame while the function is
// suspended. Sources are resolved one after another and share the total time.
QCoro::Task<> CoverStaticPreviewCapture::waitForResourcesReady(CoverDesignDraft draft, QPointer<QObject> owner,
                                                               CoverResourceWaitBounds bounds) {
    const CoverPageModel *page = coverCurrentPage(draft);
    if (!page) co_return;
    const QStringList sources = CoverPagePainter::_collectLayerImagePaths(*page);
    QElapsedTimer elapsed;
    elapsed.start();
    for (const QString &source : sources) {
        // Checked before each source, as the owner may be destroyed while a picture is awaited.
        if (!owner) co_return;
        if (CoverPageImages::find(source)) continue;
        const auto left = bounds.total - std::chrono::milliseconds(elapsed.elapsed());
        if (left <= std::chrono::milliseconds(0)) co_return;
        // A local picture already read this session is decoded from its bytes, never read again.
        if (const std::optional<QByteArray> bytes = CoverSessionImageCache::get(source)) {
            // Bytes that do not decode give a null image, which put ignores; the source is then
            // skipped without being resolved another way.
            CoverPageImages::put(source, QImage::fromData(*bytes));
            continue;
        }
        QImage image;
        try {
            // One source never gets more than what is left: with a total of 5 s, 2 s per source
            // and 4 s gone, it has 1 s. Only the timeout is caught here; another exception ends
            // the wait and reaches the awaiting caller.
            image = co_await withTimeout(resolveCoverImage(source), std::min(bounds.perSource, left));
        } catch (const TimeoutException &) {
            // A late picture is drawn as nothing; the wait goes on with the next one.
            image = QImage();
        }
        CoverPageImages::put(source, image);
    }
}

} // namespace inkvale
