/*
 * Lets the user choose a fixed-ratio part of a picked image and returns it as a PNG of a given
 * size. StoryCharacterAvatarCropSheet::show opens the sheet with a
 * StoryCharacterAvatarCropContent, which decodes the bytes in the background and gives the image
 * to the crop view. The view keeps its frame in image pixels and converts to widget pixels for
 * drawing and pointer input. On confirm the controller cuts the frame out, the content resizes the
 * cut to the output size, and the sheet closes with the PNG bytes. Each of these steps can fail or
 * be overtaken by the sheet closing, so the frame is checked around the last ones.
 */
#include "features/story/presentation/story_character_avatar_sheets.h"

#include "app/app_theme_tokens.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/story/presentation/story_character_strings.h"
#include "shared/data/file_task.h"
#include "shared/data/network_image_loader.h"
#include "shared/presentation/shared_progress_ring.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

// Measured in widget pixels. The handle is drawn with a radius of 5, and the larger reach makes it
// easier to grab.
constexpr qreal handleReach = 14;
// Measured in image pixels and applied to the width; the height follows from the ratio.
constexpr qreal minFrameSide = 16;

// Images of 24 bits and more pass through unchanged. Lower depths are converted, because smooth
// scaling needs in-between colours that a palette or one-bit picture cannot hold.
QImage trueColour(const QImage &image) {
    return image.depth() >= 24 ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// An empty array means the image could not be written, as it does for a null image. Callers test
// for that, since a real PNG is never empty.
QByteArray encodePng(const QImage &image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {};
    buffer.close();
    return png;
}

} // namespace

// ---- crop view ----

StoryCharacterAvatarCropView::StoryCharacterAvatarCropView(double aspectRatio, QColor baseColor, QColor maskColor,
                                                           QWidget *parent)
    : QWidget(parent), _ratio(aspectRatio > 0 ? aspectRatio : 1.0), _base(baseColor), _mask(maskColor) {
    setObjectName(QStringLiteral("story-avatar-crop-view"));
    // The arrow keys move the frame, so the view must be able to take focus, by Tab as well as by
    // click.
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events arrive only while a button is held, and the cursor would not
    // change over the frame or its handle.
    setMouseTracking(true);
}

// Starts with the largest centred frame of the ratio. For a 400 by 300 image and ratio 1, the full
// width asks for a height of 400, which is too tall, so the frame becomes 300 by 300 at (50, 0). A
// null image clears the frame, which also turns off dragging, keys and cropping.
void StoryCharacterAvatarCropView::setImage(const QImage &image) {
    _image = image;
    if (_image.isNull()) {
        _frame = {};
    } else {
        qreal width = _image.width();
        qreal height = width / _ratio;
        if (height > _image.height()) {
            height = _image.height();
            width = height * _ratio;
        }
        _frame = QRectF((_image.width() - width) / 2, (_image.height() - height) / 2, width, height);
    }
    update();
}

// Dragging, resizing and the arrow keys all set the frame through here, so the limits in _clamped
// hold for each of them.
void StoryCharacterAvatarCropView::setFrameInImage(const QRectF &frame) {
    _frame = _clamped(frame);
    update();
}

// Only the width of the given frame counts; the height is derived again from the ratio. The
// minimum is applied before the picture's limits, so a picture smaller than 16 pixels still gets a
// frame that fits: for a 10 by 10 image and ratio 1, 16 is cut back to 10.
QRectF StoryCharacterAvatarCropView::_clamped(QRectF frame) const {
    if (_image.isNull()) return {};
    // Keep the ratio, fit inside the picture, then move back inside it.
    qreal width = std::max<qreal>(minFrameSide, frame.width());
    qreal height = width / _ratio;
    if (width > _image.width()) {
        width = _image.width();
        height = width / _ratio;
    }
    if (height > _image.height()) {
        height = _image.height();
        width = height * _ratio;
    }
    // The size has to be final before this step: std::clamp needs an upper bound no lower than 0,
    // which holds once width and height fit the picture.
    const qreal x = std::clamp<qreal>(frame.x(), 0, _image.width() - width);
    const qreal y = std::clamp<qreal>(frame.y(), 0, _image.height() - height);
    return QRectF(x, y, width, height);
}

// The picture's place in the widget, scaled to fit and centred. An 800 by 400 image in a 400 by
// 320 view is shown at 400 by 200, with 60 free pixels above and below.
QRectF StoryCharacterAvatarCropView::_imageRect() const {
    if (_image.isNull()) return {};
    const QSizeF fitted = QSizeF(_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(), fitted.height());
}

// One factor serves both axes because _imageRect keeps the picture's proportions. The result is
// empty when there is no picture or no frame, and callers use that as their check.
QRectF StoryCharacterAvatarCropView::_frameOnScreen() const {
    const QRectF shown = _imageRect();
    if (shown.isEmpty() || _frame.isEmpty()) return {};
    const qreal scale = shown.width() / _image.width();
    return QRectF(shown.x() + _frame.x() * scale, shown.y() + _frame.y() * scale, _frame.width() * scale,
                  _frame.height() * scale);
}

void StoryCharacterAvatarCropView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), _base);
    const QRectF shown = _imageRect();
    if (shown.isEmpty()) return;
    painter.drawImage(shown, _image);
    const QRectF frame = _frameOnScreen();
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    QPainterPath inside;
    inside.addRect(frame);
    // Cutting the frame out of the full area shades everything around it, including the margins
    // beside the picture, and leaves the chosen part clear.
    painter.fillPath(outside.subtracted(inside), _mask);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawRect(frame);
    // The resize handle on the bottom-right corner.
    painter.setBrush(Qt::white);
    painter.drawEllipse(frame.bottomRight(), 5, 5);
}

void StoryCharacterAvatarCropView::mousePressEvent(QMouseEvent *event) {
    const QRectF frame = _frameOnScreen();
    if (frame.isEmpty() || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPointF at = event->position();
    // The handle is tested first because part of its reach lies inside the frame, where the press
    // would otherwise count as a move.
    if (QLineF(at, frame.bottomRight()).length() <= handleReach) {
        _drag = Drag::resize;
    } else if (frame.contains(at)) {
        _drag = Drag::move;
    } else {
        return;
    }
    _dragStart = at;
    // Start point and start frame are kept for the whole drag. Each move is worked out from them
    // instead of from the last frame, so pushing against an edge and coming back returns the frame
    // to the pointer.
    _frameAtStart = _frame;
}

void StoryCharacterAvatarCropView::mouseMoveEvent(QMouseEvent *event) {
    const QRectF shown = _imageRect();
    // With no drag under way, the event only picks the cursor, using the same tests in the same
    // order as mousePressEvent.
    if (_drag == Drag::none || shown.isEmpty()) {
        const QRectF frame = _frameOnScreen();
        const QPointF at = event->position();
        setCursor(QLineF(at, frame.bottomRight()).length() <= handleReach ? Qt::SizeFDiagCursor
                  : frame.contains(at)                                     ? Qt::SizeAllCursor
                                                                           : Qt::ArrowCursor);
        return;
    }
    // Converts widget pixels to image pixels, the inverse of the factor in _frameOnScreen. An 800
    // pixel wide image shown at 400 gives 2, so a pull of 10 moves the frame by 20.
    const qreal scale = _image.width() / shown.width();
    const QPointF delta = (event->position() - _dragStart) * scale;
    if (_drag == Drag::move) {
        setFrameInImage(_frameAtStart.translated(delta));
    } else {
        // The larger of the two pulls decides, so the frame follows the pointer along the diagonal.
        const qreal width = std::max(_frameAtStart.width() + delta.x(), (_frameAtStart.height() + delta.y()) * _ratio);
        // The top-left corner is the fixed point. A 100 by 100 frame at ratio 1 pulled by (10, 30)
        // gets the width max(110, 130) = 130. If the new size reaches past the picture's edge,
        // _clamped moves the frame back inside, so the corner can shift then.
        setFrameInImage(QRectF(_frameAtStart.topLeft(), QSizeF(width, width / _ratio)));
    }
}

void StoryCharacterAvatarCropView::mouseReleaseEvent(QMouseEvent *event) {
    _drag = Drag::none;
    QWidget::mouseReleaseEvent(event);
}

// Keys without a meaning here go to the base class, so that the surrounding sheet can still
// receive them. Without a frame this applies to every key.
void StoryCharacterAvatarCropView::keyPressEvent(QKeyEvent *event) {
    if (_frame.isEmpty()) return QWidget::keyPressEvent(event);
    // A fiftieth of the shorter side, in image pixels, so a key press looks about the same at any
    // resolution: 16 for a 1000 by 800 image, and at least 1 for small ones.
    const qreal step = std::max<qreal>(1, std::min(_image.width(), _image.height()) / 50.0);
    QPointF delta;
    switch (event->key()) {
    case Qt::Key_Left: delta = {-step, 0}; break;
    case Qt::Key_Right: delta = {step, 0}; break;
    case Qt::Key_Up: delta = {0, -step}; break;
    case Qt::Key_Down: delta = {0, step}; break;
    default: return QWidget::keyPressEvent(event);
    }
    setFrameInImage(_frame.translated(delta));
}

// A result without bytes means there was nothing to cut or encoding failed. The image and the
// rectangle are copied before the wait, so later changes in the view do not affect a crop that is
// running.
QCoro::Task<StoryCharacterCropResult> StoryCharacterAvatarCropController::crop() {
    if (!_view || _view->image().isNull() || _view->frameInImage().isEmpty()) co_return StoryCharacterCropResult{};
    const QImage image = _view->image();
    // toAlignedRect rounds outwards, so edges at 50.4 and 349.6 become 50 and 350. The
    // intersection keeps the rounded rectangle inside the image. The small change in ratio
    // disappears when the cut is scaled to the exact output size.
    const QRect cut = _view->frameInImage().toAlignedRect().intersected(image.rect());
    const auto work = [image, cut]() -> StoryCharacterCropResult {
        const QByteArray png = encodePng(image.copy(cut));
        if (png.isEmpty()) return {};
        return {png};
    };
    const StoryCharacterCropResult result = co_await runFileTask(work);
    co_return result;
}

// ---- sheet ----

QSizeF StoryCharacterAvatarCropSheet::cropAreaSize(double aspectRatio, QSizeF available) {
    const bool wide = aspectRatio >= 1;
    const qreal height = std::min<qreal>(wide ? 320 : 420, std::max<qreal>(200, available.height() - 96));
    const qreal width = wide ? available.width() : std::min<qreal>(available.width(), aspectRatio * height);
    return {width, height};
}

// The height comes before the width, and as both are ints a swap would compile without a warning.
// An image that already has the right size is not scaled but is still encoded again, so the result
// is a PNG whatever came in.
std::optional<QByteArray> StoryCharacterAvatarCropSheet::resizeAvatarToPng(const QByteArray &bytes, int outputHeight,
                                                                           int outputWidth) {
    // Cut bytes come from a picked file: decoded under the loader's allocation and size limits.
    QImage image = NetworkImageLoader::decode(bytes, NetworkImagePolicy{});
    if (image.isNull() || outputWidth <= 0 || outputHeight <= 0) return std::nullopt;
    if (image.width() != outputWidth || image.height() != outputHeight) {
        // Palette and one-bit pictures do not scale smoothly in their own format.
        image = trueColour(image).scaled(outputWidth, outputHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const QByteArray png = encodePng(image);
    if (png.isEmpty()) return std::nullopt;
    return png;
}

// The cut without a user: the largest centred part of the ratio, scaled to the output size. A 300
// by 200 image at ratio 0.75 would need a height of 400, so the cut becomes 150 by 200 at (75, 0).
// Invalid input gives a null image.
QImage StoryCharacterAvatarCropSheet::centredCut(const QImage &image, double aspectRatio, QSize outputSize) {
    if (image.isNull() || aspectRatio <= 0 || outputSize.isEmpty()) return {};
    int width = image.width();
    int height = static_cast<int>(std::lround(width / aspectRatio));
    if (height > image.height()) {
        height = image.height();
        width = std::max(1, static_cast<int>(std::lround(height * aspectRatio)));
    }
    const QRect cut((image.width() - width) / 2, (image.height() - height) / 2, width, height);
    return trueColour(image.copy(cut)).scaled(outputSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

StoryCharacterAvatarCropContent::StoryCharacterAvatarCropContent(AppSheetFrame &frame, QByteArray imageBytes,
                                                                 double aspectRatio, QSize outputSize, QString hint,
                                                                 QSizeF cropArea)
    : _frame(&frame), _output(outputSize),
      _view(new StoryCharacterAvatarCropView(
          aspectRatio, ThemeService::instance()->theme().scheme.surfaceContainerHigh,
          AppColors::atAlpha(ThemeService::instance()->theme().scheme.scrim.isValid()
                                 ? ThemeService::instance()->theme().scheme.scrim
                                 : QColor(Qt::black),
                             0.55))),
      _controller(_view) {
    setObjectName(QStringLiteral("story-avatar-crop"));
    const StoryCharacterStrings strings = StoryCharacterStrings::of(&frame);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(0);
    auto *note = new QLabel(hint, this);
    note->setObjectName(QStringLiteral("story-avatar-crop-hint"));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setProperty("appText", QStringLiteral("bodySmall"));
    column->addWidget(note);
    column->addSpacing(12);
    // The view was created without a parent in the initialiser list, so this call is what hands
    // its ownership to the content.
    _view->setParent(this);
    // The size is fixed from the area worked out in show, so the view does not change shape once
    // the decoded picture arrives.
    _view->setFixedSize(cropArea.toSize());
    _view->setAccessibleName(hint);
    column->addWidget(_view, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    _cancel = new QPushButton(strings.cancel(), this);
    _cancel->setObjectName(QStringLiteral("story-avatar-crop-cancel"));
    _cancel->setAccessibleName(_cancel->text());
    _cancel->setFlat(true);
    _confirmButton = new QPushButton(strings.cropConfirm(), this);
    _confirmButton->setObjectName(QStringLiteral("story-avatar-crop-done"));
    _confirmButton->setAccessibleName(_confirmButton->text());
    _confirmButton->setProperty("appButton", QStringLiteral("filled"));
    // A layout inside the button keeps the ring centred where the text normally stands.
    auto *inButton = new QHBoxLayout(_confirmButton);
    inButton->setContentsMargins(0, 0, 0, 0);
    _progress = new SharedProgressRing(16, ThemeService::instance()->theme().scheme.onPrimary, _confirmButton);
    _progress->setObjectName(QStringLiteral("story-avatar-crop-progress"));
    _progress->hide();
    inButton->addWidget(_progress, 0, Qt::AlignCenter);
    row->addWidget(_cancel);
    row->addWidget(_confirmButton);
    column->addLayout(row);

    connect(_cancel, &QPushButton::clicked, this, [this] {
        if (_frame && !_frame->isFinished()) _frame->reject();
    });
    connect(_confirmButton, &QPushButton::clicked, this, [this] { detachTask(this, _confirm(), QStringLiteral("story")); });
    // Decoding starts with the sheet already usable, so the confirm button can be pressed before
    // there is a picture; _confirm handles that case.
    detachTask(this, _decode(std::move(imageBytes)), QStringLiteral("story"));
}

// A picture that fails to decode still counts as decoded: the view gets a null image, the
// controller then returns no bytes, and a confirm ends in _fail instead of waiting forever.
UiTask<> StoryCharacterAvatarCropContent::_decode(QByteArray bytes) {
    // A picked file may be anything: decoded off the UI thread, under the loader's limits.
    const QImage image = co_await NetworkImageLoader::decodeOffThread(bytes, NetworkImagePolicy{});
    _view->setImage(image);
    // Set before the signal, because a waiting _confirm continues from the signal and needs the
    // image in the view by then.
    _decoded = true;
    emit decoded();
}

// The flag blocks a second run while one is under way. It is set before the first wait, so two
// quick presses cannot both get past the check.
UiTask<> StoryCharacterAvatarCropContent::_confirm() {
    if (_cropping) co_return;
    _setCropping(true);
    // A confirm that comes before the picture is decoded crops it once it is.
    if (!_decoded) {
        // Waits only if the flag is still unset: the signal is sent once, and waiting for it after
        // that would never end.
        co_await qCoro(this, &StoryCharacterAvatarCropContent::decoded);
    }
    const StoryCharacterCropResult result = co_await _controller.crop();
    co_await _handleCropped(result);
}

// The sheet may be closed while the cut or the conversion runs, so the frame is checked on entry
// and again after the wait. In that case the result is dropped without an error message.
UiTask<> StoryCharacterAvatarCropContent::_handleCropped(StoryCharacterCropResult result) {
    if (!_frame || _frame->isFinished()) co_return;
    if (!result.bytes) {
        _fail();
        co_return;
    }
    const QByteArray cut = *result.bytes;
    const int width = _output.width();
    const int height = _output.height();
    // Captures plain values, so the conversion runs in the file task without touching the widget.
    const auto convert = [cut, height, width] { return StoryCharacterAvatarCropSheet::resizeAvatarToPng(cut, height, width); };
    const std::optional<QByteArray> png = co_await runFileTask(convert);
    if (!_frame || _frame->isFinished()) co_return;
    if (!png) {
        _fail();
        co_return;
    }
    // Pops with a QByteArray, the type that show looks for to tell a finished crop from a closed
    // sheet.
    _frame->pop(*png);
}

// Enables the buttons again before showing the message, so the user can move the frame and try
// once more, or cancel.
void StoryCharacterAvatarCropContent::_fail() {
    _setCropping(false);
    AppSnackBar::show(this, StoryCharacterStrings::of(this).cropFailed());
}

// Both buttons are off during a crop, so the sheet's own cancel cannot interrupt it. The label
// text is fetched again when the crop ends, since it was cleared to make room for the ring.
void StoryCharacterAvatarCropContent::_setCropping(bool cropping) {
    _cropping = cropping;
    _cancel->setEnabled(!cropping);
    _confirmButton->setEnabled(!cropping);
    // The progress ring takes the text's place.
    _confirmButton->setText(cropping ? QString() : StoryCharacterStrings::of(this).cropConfirm());
    _progress->setVisible(cropping);
}

QCoro::Task<std::optional<QByteArray>> StoryCharacterAvatarCropSheet::show(QWidget *context, QByteArray imageBytes,
                                                                          double aspectRatio, QSize outputSize,
                                                                          QString title, QString hint) {
    const StoryCharacterStrings strings = StoryCharacterStrings::of(context);
    const double fraction = appSheetContentHeightFraction(context);
    AppSheetConfig config;
    config.title = title.isEmpty() ? strings.cropTitle() : title;
    config.maxWidth = 480;
    config.showDragHandle = true;
    config.showHeader = true;
    // Equal limits give the sheet a fixed height, which the area calculation below relies on.
    config.maxHeightFraction = fraction;
    config.minHeightFraction = fraction;
    config.contentKey = QStringLiteral("story-avatar-crop-surface");
    config.headerSpacing = 12;
    const QString shownHint = hint.isEmpty() ? strings.cropHint() : hint;
    // The content's room: the sheet's width and share of the window, less the insets, the
    // header and the button row.
    const QWidget *window = context ? context->window() : nullptr;
    const QSizeF windowSize = window ? QSizeF(window->size()) : QSizeF(480, 800);
    // The 32 matches the content's left and right margins of 16. A 1280 by 800 window at a
    // fraction of 0.9 leaves 480 - 32 = 448 by 720 - 28 = 692. Without a context the size falls
    // back to 480 by 800.
    const QSizeF available(std::min<qreal>(480, windowSize.width()) - 32, windowSize.height() * fraction - 28);
    const QSizeF area = cropAreaSize(aspectRatio, available);
    const AppSheet::Builder builder = [imageBytes, aspectRatio, outputSize, shownHint, area](AppSheetFrame &frame) {
        return new StoryCharacterAvatarCropContent(frame, imageBytes, aspectRatio, outputSize, shownHint, area);
    };
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, builder);
    // Anything but a byte array, such as no result after a cancel, counts as no picture. Checking
    // the type matters because toByteArray would also convert other values, for example a string.
    if (!result || result->typeId() != QMetaType::QByteArray) co_return std::nullopt;
    co_return result->toByteArray();
}

} // namespace inkvale
