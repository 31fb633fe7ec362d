/*
 * Draws a work's cover and keeps it current while inputs, box size and stored files change.
 * LibraryWorkCover is the decision maker: _apply compares the new inputs with the previous ones,
 * starts a thumbnail read if needed, and ends by choosing a page of its stack. LibraryCoverPicture
 * holds one picture, either handed over or loaded by address, and gets it scaled off the paint
 * path, reporting back through scaledChanged and loadFailed. Answers come back asynchronously, so
 * reads and scalings carry a number and an answer with an outdated number is dropped.
 * LibraryCoverWithHoverEdit wraps the cover with a badge and the tap, key and hover handling.
 */
#include "features/cover/presentation/library_work_cover.h"

#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_tasks.h"
#include "shared/presentation/cover_display.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_pressable_accessible.h"
#include "shared/data/network_image_loader.h"
#include "shared/domain/app_exception.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/domain/text_rules.h"

#include <QBuffer>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

namespace {

// Reads the stored thumbnail and decodes it off the window's thread; a failed read, a
// missing file and bytes that are no picture all give a null image.
QCoro::Task<> libraryReadThumbnail(QPointer<LibraryWorkCover> cover, std::shared_ptr<StoryWorkspaceRepository> repository,
                                   QString workId, std::function<void(const QImage &)> arrived) {
    QImage image;
    try {
        const std::optional<QByteArray> bytes = co_await repository->readWorkCoverThumbnailBytes(workId);
        if (bytes && !bytes->isEmpty()) {
            const QByteArray data = *bytes;
            const NetworkImagePolicy limits;
            image = co_await NetworkImageLoader::decodeOffThread(data, limits);
        }
    } catch (const std::exception &) {
        image = QImage();
    }
    // The cover may have been destroyed while the reads were awaited, so the pointer is tested
    // only now, after the last wait.
    if (cover) arrived(image);
}

// The arguments are taken by value so that the coroutine owns them across its wait; references to
// the caller's locals would dangle once the caller returned.
QCoro::Task<> libraryScaleCoverPicture(QImage image, QSize pixels, std::function<void(const QImage &)> arrived) {
    const QImage scaled = co_await NetworkImageLoader::shared().scaled(image, pixels);
    arrived(scaled);
}

// A null picture is passed on too: the callback from _startScaling turns it into loadFailed.
QCoro::Task<> libraryLoadFittedCover(QString address, QSize pixels, std::function<void(const QImage &)> arrived) {
    const QImage image = co_await NetworkImageLoader::shared().loadFitted(address, pixels);
    arrived(image);
}

QCoro::Task<> libraryLoadWholeCover(QString address, std::function<void(const QImage &)> arrived) {
    const QImage image = co_await NetworkImageLoader::shared().load(address);
    arrived(image);
}

// A white glyph on a dark translucent circle, over the middle of a cover.
class LibraryCoverEditBadge : public QWidget {
public:
    LibraryCoverEditBadge(const QString &glyph, QWidget *parent) : QWidget(parent), _glyph(glyph) {
        setObjectName(QStringLiteral("library-cover-edit-badge"));
        // Presses and hover pass through to the widget beneath, which does the tap handling.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(34, 34);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The alpha values come to 46 of 255 for the outline (0.18 * 255 = 45.9) and 107 for the
        // fill (0.42 * 255 = 107.1).
        painter.setPen(QPen(QColor(255, 255, 255, int(std::lround(0.18 * 255))), 1));
        painter.setBrush(QColor(0, 0, 0, int(std::lround(0.42 * 255))));
        // Inset by half the pen's width: the outline runs from 0.5 to 33.5, so its one-pixel
        // stroke stays within the 34-pixel widget.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        // An 18-pixel glyph at offset 8 is centred: 8 + 18 + 8 = 34.
        painter.drawPixmap(QPointF(8, 8), sharedLineIcon(_glyph, Qt::white, 18).pixmap(18, 18));
    }

private:
    QString _glyph;
};

// The trimmed address, or nothing when it is blank.
QString libraryTrimmedAddress(const std::optional<QString> &address) { return TextRules::trim(address.value_or(QString())); }

} // namespace

LibraryGenreLook LibraryGenreLook::of(PlumetGenre genre) {
    switch (genre) {
    case PlumetGenre::longNovel:
        return {QColor::fromRgba(0xFF4C64B8), QStringLiteral("openBook")};
    case PlumetGenre::mediumShort:
        return {QColor::fromRgba(0xFF8B5CF6), QStringLiteral("article")};
    case PlumetGenre::ebook:
        return {QColor::fromRgba(0xFFDD7A33), QStringLiteral("shelf")};
    case PlumetGenre::article:
        return {QColor::fromRgba(0xFF2F9C7A), QStringLiteral("notes")};
    }
    // Reached only by a value outside the cases above; it gets the long novel's look.
    return {QColor::fromRgba(0xFF4C64B8), QStringLiteral("openBook")};
}

// Loads the encoded sample picture for the sample works and leaves _sample empty for others. An
// empty _sample is what makes paintEvent draw the gradient, so a missing or unreadable asset ends
// up there as well.
LibraryWorkCoverFallback::LibraryWorkCoverFallback(PlumetGenre genre, const std::optional<QString> &workId,
                                                   QWidget *parent)
    : QWidget(parent), _genre(genre) {
    setObjectName(QStringLiteral("libraryWorkCoverFallback"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without a work id the comparison is false, so the plain genre cover is used.
    if (workId == QLatin1String("essay-shushan") || workId == QLatin1String("essay-shushan-en")) {
        try {
            _sample = AppAssetBundle::shared()->load(QStringLiteral("assets/model_essays/shushan-cover.webp"));
        } catch (const AppException &) {
            _sample.clear();
        }
        // Only the header is read here: the picture is decoded at its box's size when first drawn.
        QBuffer buffer(&_sample);
        if (_sample.isEmpty() || !QImageReader(&buffer).canRead()) _sample.clear();
        // The hash of the bytes makes the key depend on the picture and not on the work id, so
        // both sample works share cache entries.
        _sampleKey = QStringLiteral("library-sample-cover:%1:").arg(qHash(_sample));
    }
}

// Takes the size in device pixels and returns a pixmap of that size, or a null one when decoding
// fails, in which case the caller paints the gradient.
QPixmap LibraryWorkCoverFallback::_samplePicture(QSize pixels) const {
    // Every cover of the sample work shares one picture of its size, kept in the pixmap cache;
    // the full picture is never kept.
    const QString key = _sampleKey + QStringLiteral("%1x%2").arg(pixels.width()).arg(pixels.height());
    QPixmap picture;
    if (QPixmapCache::find(key, &picture)) return picture;
    // This method is const and QBuffer needs a mutable array. The copy shares its data with
    // _sample, so no bytes are duplicated.
    QByteArray bytes = _sample;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    // Scales so that the box is covered and one side may stick out. A 600x800 picture for a
    // 150x240 box is read at 180x240, and the crop below then starts at x = (180 - 150) / 2 = 15.
    if (full.isValid()) reader.setScaledSize(full.scaled(pixels, Qt::KeepAspectRatioByExpanding));
    const QImage image = reader.read();
    if (image.isNull()) return {};
    // Filled into the box and cropped, centred.
    const QRect crop(QPoint((image.width() - pixels.width()) / 2, (image.height() - pixels.height()) / 2), pixels);
    picture = QPixmap::fromImage(image.size() == pixels ? image : image.copy(crop));
    QPixmapCache::insert(key, picture);
    return picture;
}

void LibraryWorkCoverFallback::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    if (!_sample.isEmpty()) {
        const qreal ratio = devicePixelRatioF();
        // The cache key and the decoding work in device pixels: a 150x200 box at ratio 2 asks for
        // 300x400.
        const QSize pixels = (box.size() * ratio).toSize();
        if (pixels.isEmpty()) return;
        QPixmap picture = _samplePicture(pixels);
        if (!picture.isNull()) {
            // Set on this local pixmap after the lookup; the cached entry is left as it was.
            picture.setDevicePixelRatio(ratio);
            painter.drawPixmap(box, picture, QRectF(picture.rect()));
            return;
        }
    }
    const LibraryGenreLook look = LibraryGenreLook::of(_genre);
    QLinearGradient ground(box.topLeft(), box.bottomRight());
    ground.setColorAt(0, look.color);
    QColor faded = look.color;
    // The far corner is translucent, so whatever lies behind the cover shows through there.
    faded.setAlphaF(0.6);
    ground.setColorAt(1, faded);
    painter.fillRect(box, ground);
    // Drawn once per genre: a grid of fallback covers would otherwise draw the glyph for each.
    const QString key = QStringLiteral("library-cover-glyph:") + look.glyph;
    QPixmap glyph;
    if (!QPixmapCache::find(key, &glyph)) {
        glyph = sharedLineIcon(look.glyph, Qt::white, 28).pixmap(28, 28);
        QPixmapCache::insert(key, glyph);
    }
    // Placed 14 pixels from the left and bottom edges: in a box 200 high the 28-pixel glyph starts
    // at y = 158.
    painter.drawPixmap(QPointF(14, box.height() - 14 - 28), glyph);
}

LibraryCoverPicture::LibraryCoverPicture(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("libraryCoverPicture"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Switches to a picture held in memory and leaves any address behind. _scaled is kept on purpose
// while the new picture is being scaled, so paintEvent goes on drawing the old one instead of
// flashing empty.
void LibraryCoverPicture::setImage(const QImage &image) {
    // Copies of one QImage share their cache key, so LibraryWorkCover can hand over the same
    // thumbnail on each _apply without a new scaling. With an address set the call must go
    // through, even for a null image, because the address has to be cleared.
    if (_address.isEmpty() && image.cacheKey() == _image.cacheKey()) return;
    _address.clear();
    _image = image;
    // A scaling still under way is for the old picture.
    ++_scaling;
    _scaledFor = QSize();
    if (_image.isNull()) {
        _scaled = QImage();
        update();
        return;
    }
    _requestScaled();
}

// Switches to a picture loaded by address. Unlike setImage it drops the scaled picture at once, so
// the picture of another address is not left on screen.
void LibraryCoverPicture::setAddress(const QString &address) {
    // Asking again for the current address does nothing, also after a failed load; the address has
    // to be cleared first, as _leaveNetwork does through setImage.
    if (address == _address && !address.isEmpty()) return;
    _address = address;
    _image = QImage();
    _scaled = QImage();
    _scaledFor = QSize();
    ++_scaling;
    update();
    _requestScaled();
}

void LibraryCoverPicture::setBoxSize(QSize size) {
    if (size == _box) return;
    _box = size;
    // Requested before the repaint so that a picture already kept for the new size is the one
    // painted.
    _requestScaled();
    update();
}

// The box in device pixels, for example 150x200 at ratio 1.5 gives 225x300. It is an invalid,
// hence empty, size until a box is known, and callers test for that with isEmpty.
QSize LibraryCoverPicture::_boxPixels() const {
    if (!_box.isValid()) return {};
    return (QSizeF(_box) * devicePixelRatioF()).toSize();
}

bool LibraryCoverPicture::waitsForScaling() const {
    const QSize pixels = _boxPixels();
    return (!_image.isNull() || !_address.isEmpty()) && !pixels.isEmpty() && _scaledFor != pixels;
}

// Called after each change of picture or box. It returns when nothing is needed, otherwise
// outdates the work under way, tries the loader's kept pictures at once, and failing that queues
// one _startScaling.
void LibraryCoverPicture::_requestScaled() {
    const QSize pixels = _boxPixels();
    const bool network = !_address.isEmpty();
    // A network picture without a box yet is loaded whole (below), unless it is already.
    if (network ? (pixels.isEmpty() ? !_image.isNull() : pixels == _scaledFor)
                : (_image.isNull() || pixels.isEmpty() || pixels == _scaledFor)) {
        return;
    }
    // What is under way is for another picture or box.
    ++_scaling;
    if (!pixels.isEmpty() && _takeKept(pixels)) return;
    // Asked on the next turn: a box that settles within this one (a card shown, then placed)
    // is read or scaled once, at its final size.
    if (_scalingQueued) return;
    // _startScaling reads the picture, box and number when it runs, so several requests within one
    // turn collapse into a single one that uses the latest values.
    _scalingQueued = true;
    QTimer::singleShot(0, this, [this] {
        _scalingQueued = false;
        _startScaling();
    });
}

// Emits scaledChanged before returning, so the signal can fire inside setAddress, setImage or
// setBoxSize. Callers must have their own state ready before calling those.
bool LibraryCoverPicture::_takeKept(QSize pixels) {
    const bool network = !_address.isEmpty();
    const std::optional<QImage> kept = network ? NetworkImageLoader::shared().cachedFitted(_address, pixels)
                                               : NetworkImageLoader::shared().cachedScaled(_image, pixels);
    if (!kept) return false;
    if (network) _image = *kept;
    _scaled = *kept;
    _scaledFor = pixels;
    update();
    emit scaledChanged();
    return true;
}

void LibraryCoverPicture::_startScaling() {
    const QSize pixels = _boxPixels();
    const bool network = !_address.isEmpty();
    // Captured for the callbacks: if _scaling has moved on when an answer arrives, the answer
    // belongs to an earlier picture or box and is dropped.
    const quint64 scaling = _scaling;
    const QPointer<LibraryCoverPicture> self(this);
    if (network && pixels.isEmpty()) {
        // Never laid out: the whole picture, read at a box's size once it has one.
        if (!_image.isNull()) return;
        const std::function<void(const QImage &)> loaded = [self, scaling](const QImage &image) {
            if (!self || self->_scaling != scaling) return;
            if (image.isNull()) {
                emit self->loadFailed();
                return;
            }
            // _scaledFor stays unset here, so once a box is known _requestScaled still loads the
            // picture at that size.
            self->_image = image;
            emit self->scaledChanged();
        };
        detachTask(libraryLoadWholeCover(_address, loaded), QStringLiteral("platform"));
        return;
    }
    // Checked again because the picture may have been cleared, or the box may have gone, since
    // this was queued.
    if ((!network && _image.isNull()) || pixels.isEmpty() || pixels == _scaledFor) return;
    // Another cover may have had the same picture scaled to this size since the request was made.
    if (_takeKept(pixels)) return;
    const std::function<void(const QImage &)> arrived = [self, scaling, pixels, network](const QImage &scaled) {
        // A newer picture or box asked again meanwhile.
        if (!self || self->_scaling != scaling) return;
        // A failed scaling leaves the last scaled picture in place; only a network picture reports
        // the failure.
        if (scaled.isNull()) {
            if (network) emit self->loadFailed();
            return;
        }
        // A network picture is read at its box's size: it is its own scaled picture.
        if (network) self->_image = scaled;
        self->_scaled = scaled;
        self->_scaledFor = pixels;
        self->update();
        emit self->scaledChanged();
    };
    if (network) {
        detachTask(libraryLoadFittedCover(_address, pixels, arrived), QStringLiteral("platform"));
    } else {
        detachTask(libraryScaleCoverPicture(_image, pixels, arrived), QStringLiteral("platform"));
    }
}

void LibraryCoverPicture::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    setBoxSize(size());
}

void LibraryCoverPicture::paintEvent(QPaintEvent *) {
    if (_scaled.isNull() || width() <= 0 || height() <= 0) return;
    QPainter painter(this);
    // From device pixels back to widget units: a 300x400 picture at ratio 2 is drawn as 150x200.
    QSizeF drawn = QSizeF(_scaled.size()) / devicePixelRatioF();
    if (_scaledFor != _boxPixels()) {
        // The last picture stretched over a box that changed, until it is scaled again.
        drawn = QSizeF(_scaled.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    painter.drawImage(QRectF(QPointF((width() - drawn.width()) / 2.0, (height() - drawn.height()) / 2.0), drawn), _scaled);
}

LibraryWorkCover::LibraryWorkCover(LibraryWorkCoverInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("libraryWorkCover"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _stack = new QWidget;
    auto *stack = new QStackedLayout(_stack);
    // This page must stay at index 0, which _show uses for Shown::nothing.
    stack->addWidget(new QWidget); // nothing: a read is pending with no earlier thumbnail
    _picture = new LibraryCoverPicture;
    stack->addWidget(_picture);
    // The stack lays out only the page it shows: the picture learns its box from the stack, so
    // it is scaled before it is shown.
    _stack->installEventFilter(this);
    connect(_picture, &LibraryCoverPicture::scaledChanged, this, &LibraryWorkCover::_pictureScaled);
    connect(_picture, &LibraryCoverPicture::loadFailed, this, &LibraryWorkCover::_networkFailed);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CoverDisplay(_stack, this));
    // There are no earlier inputs to compare with, so the first-build flag is what gets the
    // fallback page created; _show relies on that page.
    _apply(true, _inputs);
}

// Passes no repository, so the cover takes the network path; the cover URI then counts only in
// deciding whether there is an address at all.
LibraryWorkCover::LibraryWorkCover(PlumetGenre genre, const std::optional<QString> &workId, const QString &coverUri,
                                   const std::optional<QString> &coverImageUrl, QWidget *parent)
    : LibraryWorkCover(LibraryWorkCoverInputs{genre, nullptr, workId, coverUri, coverImageUrl}, parent) {}

// The image URL goes in untrimmed and the cover URI trimmed: "a" and " b " give "|a|b". Extra
// blanks around the URL therefore count as a change, blanks around the URI do not.
QString LibraryWorkCover::changeKey(const LibraryWorkCoverInputs &inputs) {
    return QStringLiteral("|") + inputs.coverImageUrl.value_or(QString()) + QStringLiteral("|") +
           TextRules::trim(inputs.coverUri);
}

void LibraryWorkCover::setInputs(LibraryWorkCoverInputs inputs) {
    // The old inputs are kept because _apply decides what to rebuild or read by comparing them
    // with the new ones.
    const LibraryWorkCoverInputs previous = std::exchange(_inputs, std::move(inputs));
    _apply(false, previous);
}

bool LibraryWorkCover::_usesStoredCover(const LibraryWorkCoverInputs &inputs) const {
    return inputs.repository && inputs.workId && inputs.repository->coverStorage();
}

// Keeps the cover connected to at most one repository, the one whose stored covers it uses, and to
// none on the network path.
void LibraryWorkCover::_followCoverChanges() {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _usesStoredCover(_inputs) ? _inputs.repository : nullptr;
    // Same repository as before, or none before and none now: the connection stands as it is.
    if (repository == _followed.lock()) return;
    disconnect(_coverChanges);
    _followed = repository;
    if (!repository) return;
    // A cover stored through any view (the designer, an AI cover, an imported picture) is read
    // again here, whether or not the record this cover was given has caught up.
    _coverChanges = connect(repository.get(), &StoryWorkspaceRepository::workCoverChanged, this, [this](const QString &workId) {
        if (!_stored || !_inputs.workId || *_inputs.workId != workId) return;
        // The read is started here, as _apply sees equal inputs and would not start one; _apply
        // then shows the pending state.
        _startThumbnailRead();
        const LibraryWorkCoverInputs same = _inputs;
        _apply(false, same);
    });
}

// Brings the stack in line with _inputs and the state of the stored read. It runs for new inputs,
// for a changed stored cover and for an arrived thumbnail. In order of preference it shows the
// thumbnail, the network picture and the genre cover.
void LibraryWorkCover::_apply(bool firstBuild, const LibraryWorkCoverInputs &previous) {
    _followCoverChanges();
    if (firstBuild || previous.genre != _inputs.genre || previous.workId != _inputs.workId) {
        auto *stack = static_cast<QStackedLayout *>(_stack->layout());
        if (_fallback) {
            stack->removeWidget(_fallback);
            delete _fallback;
        }
        _fallback = new LibraryWorkCoverFallback(_inputs.genre, _inputs.workId);
        stack->addWidget(_fallback);
        // The event filter sizes pages when the stack is resized, which may not happen again, so a
        // new page takes the current size itself.
        _fallback->setGeometry(_stack->rect());
    }
    const QString imageUrl = libraryTrimmedAddress(_inputs.coverImageUrl);
    const QString coverUri = TextRules::trim(_inputs.coverUri);
    if (coverUri.isEmpty() && imageUrl.isEmpty()) {
        // Dropping the state makes a read still under way outdated, and makes a later address
        // start afresh.
        _stored.reset();
        _leaveNetwork();
        _show(Shown::fallback);
        return;
    }
    if (!_usesStoredCover(_inputs)) {
        _stored.reset();
        // The cover URI is never loaded on this path.
        _showNetwork(imageUrl);
        return;
    }
    if (!_stored) {
        _stored = StoredState{};
        _startThumbnailRead();
    } else if (previous.repository != _inputs.repository || previous.workId != _inputs.workId) {
        // Forgotten so that another work's thumbnail does not stay on screen during the read.
        _stored->last = QImage();
        _startThumbnailRead();
    } else if (changeKey(previous) != changeKey(_inputs)) {
        _startThumbnailRead();
    }
    if (_stored->pending) {
        // Must come before setImage, here and below: leaving the network clears the picture and
        // would wipe the thumbnail just set.
        _leaveNetwork();
        if (_stored->last.isNull()) {
            _show(Shown::nothing);
        } else {
            _picture->setImage(_stored->last);
            _show(Shown::thumbnail);
        }
    } else if (!_stored->finished.isNull()) {
        _leaveNetwork();
        _picture->setImage(_stored->finished);
        _show(Shown::thumbnail);
    } else {
        // The read has settled without a picture. The image URL goes first and the cover URI is
        // used when there is none.
        _showNetwork(imageUrl.isEmpty() ? coverUri : imageUrl);
    }
}

// Requires _stored and a work id, which its callers have checked. Does not touch _stored->last, so
// _apply can keep showing the earlier thumbnail.
void LibraryWorkCover::_startThumbnailRead() {
    // Numbered from the cover and not from StoredState, so a number is not reused after _stored is
    // reset and created again.
    const quint64 read = ++_reads;
    _stored->read = read;
    _stored->pending = true;
    _stored->finished = QImage();
    ++_thumbnailReads;
    const QPointer<LibraryWorkCover> self(this);
    const std::function<void(const QImage &)> arrived = [self, read](const QImage &image) {
        if (self) self->_thumbnailArrived(read, image);
    };
    // Started after the state is set, because a QCoro task runs straight away up to its first
    // suspension.
    detachTask(libraryReadThumbnail(self, _inputs.repository, *_inputs.workId, arrived), QStringLiteral("platform"));
}

void LibraryWorkCover::_thumbnailArrived(quint64 read, const QImage &image) {
    // A read replaced by a newer one is dropped.
    if (!_stored || _stored->read != read) return;
    _stored->pending = false;
    _stored->finished = image;
    // A read that gave nothing keeps the last thumbnail for the next pending read, though _apply
    // now moves on to the network picture.
    if (!image.isNull()) _stored->last = image;
    const LibraryWorkCoverInputs same = _inputs;
    _apply(false, same);
    // Sent even when the kind of cover is unchanged, such as one thumbnail replacing another,
    // since loading has settled. Listeners can hear it twice for one arrival, as _show may have
    // sent it already.
    emit shownChanged();
}

void LibraryWorkCover::_showNetwork(const QString &address) {
    if (!NetworkImageLoader::acceptedUrl(address, NetworkImageLoader::shared().policy())) {
        _leaveNetwork();
        _show(Shown::fallback);
        return;
    }
    // Already in use, so no second load: the picture is shown if it has arrived, and the genre
    // cover while it is loading or after it failed.
    if (_network && _networkAddress == address) {
        _show(_picture->image().isNull() ? Shown::fallback : Shown::networkImage);
        return;
    }
    _network = true;
    _networkAddress = address;
    // The genre cover stands in until the picture is read at the box's size, and stays when it
    // cannot be loaded; a picture already kept for the box shows at once.
    _networkLoading = true;
    _picture->setAddress(address);
    if (_networkLoading) _show(Shown::fallback);
}

void LibraryWorkCover::_networkFailed() {
    // A failure after the picture was shown, for instance when reloading for a new box, is ignored
    // and the picture on screen stays.
    if (!_network || !_networkLoading) return;
    _networkLoading = false;
    _show(Shown::fallback);
    emit shownChanged();
}

void LibraryWorkCover::_pictureScaled() {
    // The signal also comes for stored thumbnails and later rescalings, which change nothing here.
    // While the box still lacks its scaled picture the genre cover stays.
    if (!_network || !_networkLoading || _picture->image().isNull() || _picture->waitsForScaling()) return;
    _networkLoading = false;
    _show(Shown::networkImage);
    emit shownChanged();
}

bool LibraryWorkCover::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _stack && event->type() == QEvent::Resize) {
        // Every page takes the stack's size now, shown or not: a page shown later would
        // otherwise first appear at a size of its own and ask for its picture twice.
        auto *stack = static_cast<QStackedLayout *>(_stack->layout());
        for (int index = 0; index < stack->count(); ++index) {
            if (QWidget *page = stack->widget(index)) page->setGeometry(_stack->rect());
        }
        // Qt holds back the resize event of a hidden widget until it is shown, so the picture is
        // told its box directly.
        _picture->setBoxSize(_stack->size());
    }
    return QWidget::eventFilter(watched, event);
}

void LibraryWorkCover::_leaveNetwork() {
    // Without a network picture in use, _picture may hold a thumbnail, which must not be cleared.
    if (!_network) return;
    _network = false;
    _networkLoading = false;
    _networkAddress.clear();
    _picture->setImage(QImage());
}

// The page is set before the comparison with _shown. When _apply has replaced the fallback widget,
// the kind is still "fallback" but the new widget has to be made current.
void LibraryWorkCover::_show(Shown shown) {
    auto *stack = static_cast<QStackedLayout *>(_stack->layout());
    switch (shown) {
    case Shown::nothing: stack->setCurrentIndex(0); break;
    case Shown::fallback: stack->setCurrentWidget(_fallback); break;
    case Shown::thumbnail:
    case Shown::networkImage: stack->setCurrentWidget(_picture); break;
    }
    if (shown == _shown) return;
    _shown = shown;
    emit shownChanged();
}

LibraryCoverWithHoverEdit::LibraryCoverWithHoverEdit(LibraryWorkCoverInputs inputs, std::function<void()> onTap,
                                                     bool alwaysShowBadge, bool locked, int width, QWidget *parent)
    : QWidget(parent), _onTap(std::move(onTap)), _alwaysShowBadge(alwaysShowBadge), _locked(locked) {
    setObjectName(QStringLiteral("libraryCoverWithHoverEdit"));
    // Height follows from the 3:4 ratio: a width of 120 gives 160.
    setFixedSize(width, int(std::lround(width / 0.75)));
    _cover = new LibraryWorkCover(std::move(inputs), this);
    _cover->setGeometry(rect());
    if (_onTap) {
        setCursor(Qt::PointingHandCursor);
        // Reached with the Tab key but not focused by a click.
        setFocusPolicy(Qt::TabFocus);
        sharedExposeAsButton(this, [this] { _onTap(); });
        connectRetranslate(this, [this] {
            const auto l10n = AppLocalizations::of(this);
            setAccessibleName(l10n ? l10n->libraryCoverEditAction() : QStringLiteral("Edit cover"));
        });
    } else if (_locked) {
        // Applies only without a tap handler: a locked cover with one keeps the hand and still
        // reacts to taps, showing the padlock.
        setCursor(Qt::ForbiddenCursor);
    }

    // Created after the cover, so it is stacked above it.
    _badge = new LibraryCoverEditBadge(_locked ? QStringLiteral("lock") : QStringLiteral("pencil"), this);
    // 34 is the badge's fixed size and must change together with it; a 120x160 cover puts it at
    // (43, 63).
    _badge->move((this->width() - 34) / 2, (height() - 34) / 2);
    _refreshBadge();
}

void LibraryCoverWithHoverEdit::_refreshBadge() {
    _badge->setVisible((_alwaysShowBadge || _hovered) && (_onTap || _locked));
}

void LibraryCoverWithHoverEdit::enterEvent(QEnterEvent *event) {
    QWidget::enterEvent(event);
    _hovered = true;
    _refreshBadge();
}

void LibraryCoverWithHoverEdit::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    _hovered = false;
    _refreshBadge();
}

void LibraryCoverWithHoverEdit::mousePressEvent(QMouseEvent *event) {
    // Without a tap handler the press belongs to the card around the cover.
    if (_onTap && event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void LibraryCoverWithHoverEdit::keyPressEvent(QKeyEvent *event) {
    // Space, Return and the keypad's Enter act as a tap; other keys go to the base class.
    const bool activate = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (_onTap && activate) {
        _onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LibraryCoverWithHoverEdit::mouseReleaseEvent(QMouseEvent *event) {
    // Releasing outside the cover cancels the tap, as with an ordinary button.
    if (_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        _onTap();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace inkvale
