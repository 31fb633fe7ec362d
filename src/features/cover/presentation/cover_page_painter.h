#pragma once

#include "features/cover/domain/cover_design_document.h"

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QLoggingCategory>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace inkvale {

// Cover drawing lines (each text layer drawn); off unless the category is turned on, and
// never written to the application log.
Q_DECLARE_LOGGING_CATEGORY(lcCover)

// Decoded pictures of cover pages by source, shared by every page painter and capture.
class CoverPageImages {
public:
    static std::optional<QImage> find(const QString &source);
    static void put(const QString &source, const QImage &image);
    static void clear();
};

// Draws a draft's current page in page units (W × H, from coverPageSize) into a painter, clipped
// to the page: background fill and picture, background items, then banner, title, subtitle,
// author and section. Pictures are drawn only when already resolved (CoverPageImages); what
// is missing is drawn as nothing. Values are clamped where drawn, never where stored.
class CoverPagePainter {
public:
    static void paint(QPainter &painter, const CoverDesignDraft &draft);
    // The sources a page draws that are not resolved yet.
    static QStringList missingImages(const CoverDesignDraft &draft);
    // The image sources of a page in wait order: background, background items, banner; each once.
    static QStringList _collectLayerImagePaths(const CoverPageModel &page);
    // The image layer's source: a string as it is, or an object's non-empty "image".
    static std::optional<QString> _extractImagePath(const Json &image);
};

struct CoverResourceWaitBounds {
    std::chrono::milliseconds perSource{15000};
    std::chrono::milliseconds total{30000};
};

// The page as PNG bytes, and the wait for its pictures before a capture.
class CoverStaticPreviewCapture {
public:
    // ⌈W·ratio⌉ × ⌈H·ratio⌉, transparent around and under the page. Fails with AppException
    // "cover_preview_not_ready" for a draft without a page, "cover_png_failed" when no PNG comes out.
    static QByteArray capturePngBytes(const CoverDesignDraft &draft, double pixelRatio = 1.0);
    // Exactly width × height: the page contained, centred, on opaque #151515, smoothly scaled.
    // Fails with "cover_preview_not_ready" or "cover_export_failed".
    static QByteArray captureSizedPng(const CoverDesignDraft &draft, int width, int height);
    // The same picture before encoding, so the encoding can run off the UI thread.
    static QImage renderSizedImage(const CoverDesignDraft &draft, int width, int height);
    // Resolves the page's pictures one after another (background, items, banner); each waits at
    // most perSource, the whole at most total; a late or failing source is drawn as nothing.
    // Stops when the owner is destroyed.
    static QCoro::Task<> waitForResourcesReady(CoverDesignDraft draft, QPointer<QObject> owner,
                                               CoverResourceWaitBounds bounds = {});
};

} // namespace inkvale
