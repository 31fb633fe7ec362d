/*
 * Paints a draft's page scaled into a widget and fetches the pictures it still lacks. Each paint
 * draws with what is at hand and then starts the missing loads; a picture that arrives causes
 * another paint, until no new source is left.
 */
#include "features/cover/presentation/cover_static_preview.h"

#include "app/platform/ui_task.h"
#include "features/cover/presentation/cover_page_painter.h"
#include "shared/presentation/cover_resolved_image.h"

#include <QPainter>

namespace inkvale {

void CoverPageImageLoads::startMissing(const CoverDesignDraft &draft) {
    for (const QString &source : CoverPagePainter::missingImages(draft)) {
        // Entries are not removed again, so repeated paints, or a source that failed, do not start
        // a second load in this object.
        if (_loading.contains(source)) continue;
        _loading.insert(source);
        detachTask(this, _load(QPointer<CoverPageImageLoads>(this), source), QStringLiteral("cover"));
    }
}

UiTask<> CoverPageImageLoads::_load(QPointer<CoverPageImageLoads> self, QString source) {
    const QImage image = co_await resolveCoverImage(source);
    // Stored before the signal goes out, so that a repaint it causes can find the picture.
    CoverPageImages::put(source, image);
    if (image.isNull()) co_return;
    emit self->arrived();
}

CoverStaticPreview::CoverStaticPreview(CoverDesignDraft draft, QWidget *parent)
    : QWidget(parent), _draft(std::move(draft)), _loads(new CoverPageImageLoads(this)) {
    // Clicks pass through to whatever lies beneath the preview.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(_loads, &CoverPageImageLoads::arrived, this, [this] {
        update();
        emit imageArrived();
    });
}

void CoverStaticPreview::setDraft(CoverDesignDraft draft) {
    _draft = std::move(draft);
    update();
}

QRectF CoverStaticPreview::pageRect() const {
    if (!coverCurrentPage(_draft)) return {};
    const QSizeF page = coverPageSize(_draft);
    // The smaller ratio wins so that the whole page fits: a 300 × 400 page in a 600 × 600 widget
    // scales by 1.5 to 450 × 600, with 75 free on each side.
    const double scale = std::min(width() / page.width(), height() / page.height());
    const QSizeF shown(page.width() * scale, page.height() * scale);
    return {QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown};
}

void CoverStaticPreview::paintEvent(QPaintEvent *) {
    const QRectF target = pageRect();
    if (target.isEmpty()) return;
    QPainter painter(this);
    painter.translate(target.topLeft());
    painter.scale(target.width() / coverPageSize(_draft).width(), target.height() / coverPageSize(_draft).height());
    CoverPagePainter::paint(painter, _draft);
    _loads->startMissing(_draft);
}

} // namespace inkvale
