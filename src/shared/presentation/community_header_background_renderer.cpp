/*
 * Paints a community header from a look fixed at construction. The constructor decides by kind:
 * network, local and online pictures become a child view that loads by itself, a built-in image is
 * decoded at once into a member, and colours and gradients need no preparation. Painting then
 * switches on the same kind, and whatever this widget draws lies beneath its children. No layout
 * manages those children, so the resize handler keeps them as large as the widget.
 */
#include "shared/presentation/community_header_background_renderer.h"

#include "app/app_theme_tokens.h"
#include "app/platform/app_asset_bundle.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/cover_resolved_image.h"
#include "shared/presentation/shared_painted_layer.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QCache>
#include <QDir>
#include <QPainter>

namespace inkvale {

namespace {

// Only the application's pictures: a path the server chose that leaves the pictures folder
// (other bundled files, "..") draws the dark fill.
QImage communityHeaderAssetImage(const QString &value) {
    // Cleaning has to come before the prefix test: "assets/images/../data/x.png" starts with the
    // right folder as written, but becomes "assets/data/x.png" and is refused.
    const QString path = QDir::cleanPath(value);
    if (!path.startsWith(QLatin1String("assets/images/"))) return {};
    // Each picture is inserted at the default cost of 1, so at most 16 are kept and the least
    // recently used goes first.
    static QCache<QString, QImage> cache(16);
    if (QImage *cached = cache.object(path)) {
        // QImage shares its pixels by reference count, so the returned copy stays valid after the
        // cache drops its entry.
        return *cached;
    }
    QImage image;
    try {
        image = QImage::fromData(AppAssetBundle::shared()->load(path));
    } catch (const AppException &) {
        image = QImage();
    }
    // A failed load is not remembered, so the next header with this path tries again.
    if (!image.isNull()) {
        cache.insert(path, new QImage(image));
    }
    return image;
}

void communityHeaderDrawCovering(QPainter &painter, const QRectF &box, const QImage &image) {
    // A 400x200 picture in a 100x100 box scales to 200x100 and is placed from x = -50 to 150; the
    // clip below cuts off the 50 units overhanging on each side.
    const QSizeF scaled = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center().x() - scaled.width() / 2.0, box.center().y() - scaled.height() / 2.0,
                        scaled.width(), scaled.height());
    painter.save();
    painter.setClipRect(box);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

} // namespace

CommunityHeaderBackgroundRenderer::CommunityHeaderBackgroundRenderer(const CommunityHeaderBackground &background,
                                                                     const std::optional<QString> &title,
                                                                     const std::optional<QString> &imageUrl,
                                                                     bool showInitials, QWidget *parent)
    : QWidget(parent), _background(background), _title(title.value_or(QString())),
      _imageUrl(imageUrl.value_or(QString())), _showInitials(showInitials) {
    setObjectName(QStringLiteral("communityHeaderBackground"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The box is made without a parent; setFallback gives it to the picture view, which then owns
    // it.
    const auto darkBox = [] {
        return new SharedPaintedLayer([](QPainter &painter, const QRectF &box) {
            painter.fillRect(box, CommunityHeaderBackgroundRenderer::darkFill());
        });
    };
    switch (_background.kind) {
    case CommunityHeaderBackgroundKind::theme:
        // An image address with any other scheme, or none, is ignored here, and the default art
        // may show initials instead.
        if (_isNetworkUrl(_imageUrl)) {
            _picture = new CoverResolvedImage(this);
            _picture->setSource(_imageUrl);
            // Created after the picture so that it stacks above it. It darkens from about 10%
            // black at the top to 50% at the bottom, and also covers the gradient ground while no
            // picture is there.
            _shade = new SharedPaintedLayer(
                [](QPainter &painter, const QRectF &box) {
                    QLinearGradient shade(box.topLeft(), box.bottomLeft());
                    shade.setColorAt(0, QColor(0, 0, 0, 0x1A));
                    shade.setColorAt(1, QColor(0, 0, 0, 0x80));
                    painter.fillRect(box, shade);
                },
                this);
        }
        break;
    case CommunityHeaderBackgroundKind::builtInImage:
        _builtIn = communityHeaderAssetImage(communityHeaderBuiltInImagePath(_background.value));
        break;
    case CommunityHeaderBackgroundKind::localImage:
    case CommunityHeaderBackgroundKind::onlineImage:
        _picture = new CoverResolvedImage(this);
        _picture->setFallback(darkBox());
        _picture->setSource(_background.value);
        break;
    default:
        break;
    }
}

bool CommunityHeaderBackgroundRenderer::_isNetworkUrl(const QString &text) {
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"));
}

QString CommunityHeaderBackgroundRenderer::initials() const {
    // A network address suppresses the letters from the start, even while its picture is loading
    // or after it has failed.
    if (_background.kind != CommunityHeaderBackgroundKind::theme || _isNetworkUrl(_imageUrl) || !_showInitials) {
        return {};
    }
    return TextRules::graphemePrefix(_title, 2);
}

void CommunityHeaderBackgroundRenderer::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Either pointer may be null, as only some looks create these children. The cast gives both
    // list elements one type.
    for (QWidget *child : {static_cast<QWidget *>(_picture), _shade}) {
        if (child) child->setGeometry(rect());
    }
}

void CommunityHeaderBackgroundRenderer::_paintDefaultArt(QPainter &painter) {
    // Read at every paint, so a changed scheme shows with the next repaint.
    const SharedSchemeColors colors = SharedSchemeColors::current();
    const QRectF box(rect());
    QLinearGradient ground(box.topLeft(), box.bottomRight());
    ground.setColorAt(0, AppColors::atAlpha(colors.primaryContainer, 0.72));
    ground.setColorAt(1, colors.surfaceContainerHighest);
    painter.fillRect(box, ground);
    const QString letters = initials();
    if (!letters.isEmpty()) {
        painter.setPen(colors.onPrimaryContainer);
        painter.setFont(sharedTextFont(SharedTextRole::headlineMedium, 700));
        painter.drawText(box, Qt::AlignCenter, letters);
    }
}

void CommunityHeaderBackgroundRenderer::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box(rect());
    switch (_background.kind) {
    case CommunityHeaderBackgroundKind::theme:
        // Painted even when a network picture is expected, since that view has no fallback of its
        // own and leaves this ground visible until it has something to draw.
        _paintDefaultArt(painter);
        break;
    case CommunityHeaderBackgroundKind::color:
        painter.fillRect(box, communityHeaderTintColor(_background.value, SharedSchemeColors::current().dark)
                                  .value_or(CommunityHeaderPresets::fallbackTint()));
        break;
    case CommunityHeaderBackgroundKind::gradient:
        painter.fillRect(box, communityHeaderGradientFor(_background.value, box)
                                  .value_or(CommunityHeaderPresets::fallbackGradient(box)));
        break;
    case CommunityHeaderBackgroundKind::builtInImage:
        // Null when the path was refused, the asset failed to load or its bytes could not be
        // decoded.
        if (_builtIn.isNull()) {
            painter.fillRect(box, darkFill());
        } else {
            communityHeaderDrawCovering(painter, box, _builtIn);
        }
        break;
    case CommunityHeaderBackgroundKind::localImage:
    // The child view fills the box by itself, with its dark fallback showing until a picture
    // arrives.
    case CommunityHeaderBackgroundKind::onlineImage:
        break;
    }
}

} // namespace inkvale
