/*
 * Searches an online photo service and turns a tapped picture into a stored upload whose address
 * goes back to the caller. Searches are numbered coroutines; the newest answer fills _items, the
 * tiles are rebuilt from it, and _refresh brings the body, source button and busy marks in line
 * with the fields. A tap starts a download, one at a time, then passes the bytes to the upload
 * callback and the result to onUploaded. These coroutines share a Lifetime with the sheet and test
 * it after each wait, because closing marks it dead and aborts the client.
 */
#include "features/cover/presentation/cover_online_sheet.h"

#include "app/app_theme_tokens.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "shared/presentation/shared_tile_grid.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_horizontal_scroll.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

QString coverOnlineText(const char *key) { return appText(QString::fromLatin1(key)); }

// Any provider other than pixabay reads as Unsplash, the same default that _load and _tap use.
QString coverOnlineProviderLabel(const QString &provider) {
    return provider == CoverOnlineSheet::pixabay ? QStringLiteral("Pixabay") : QStringLiteral("Unsplash");
}

// One photo of the grid: its small picture cropped to fill, the credit along the bottom, and
// while it downloads a spinner on a darkened layer. A button, so it is reached and pressed
// from the keyboard and a screen reader as well.
class CoverOnlinePhotoTile : public QAbstractButton {
public:
    CoverOnlinePhotoTile(const SharedOnlinePicture &picture, QWidget *parent = nullptr)
        : QAbstractButton(parent), _picture(picture) {
        setObjectName(QStringLiteral("coverOnlinePhoto"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setText(picture.credit);
        setAccessibleName(picture.credit);
        setToolTip(sharedPlainToolTip(picture.credit));
    }

    const SharedOnlinePicture &picture() const { return _picture; }
    // False both while the picture is on its way and after it failed; _loaded tells the two apart.
    bool hasPicture() const { return !_image.isNull(); }
    // The ring doubles as the busy flag, so it must exist just as long as the tile is busy.
    bool isBusy() const { return _ring != nullptr; }

    // A null image is a valid argument and means that there is no picture to show: the tile then
    // changes from the plain plate to the broken picture icon. The cached pixmap is dropped so
    // that paintEvent scales the new image.
    void setImage(const QImage &image) {
        _image = image;
        _loaded = true;
        _scaled = QPixmap();
        update();
    }

    void setBusy(bool busy) {
        // _refresh calls this for all tiles each time, so an unchanged state has to return early;
        // otherwise a second ring would replace the pointer to the first.
        if (busy == isBusy()) return;
        if (busy) {
            _ring = new SharedProgressRing(22, Qt::white, this);
            _placeRing();
            _ring->show();
        } else {
            delete _ring;
            _ring = nullptr;
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        QPainterPath clip;
        clip.addRoundedRect(box, 12, 12);
        painter.setClipPath(clip);
        const SharedSchemeColors colors = SharedSchemeColors::current();
        if (_image.isNull()) {
            painter.fillRect(box, AppColors::atAlpha(colors.onSurface, 0.06));
            if (_loaded) {
                const QPixmap icon = sharedLineIcon(QStringLiteral("brokenImage"), colors.onSurfaceVariant, 28).pixmap(28, 28);
                painter.drawPixmap(QPointF(box.center().x() - 14, box.center().y() - 14), icon);
            }
        } else {
            // Scaling is done once per size and pixel ratio, not at each paint. QPixmap::size
            // counts device pixels, so the logical size is multiplied before the two are compared.
            if (_scaled.size() != size() * devicePixelRatioF()) {
                const QSize target = size() * devicePixelRatioF();
                // Expanding makes the image cover the tile, and the centred copy cuts off the
                // excess: a 400 x 400 image on a 200 x 150 tile becomes 200 x 200 and loses 25
                // rows at the top and 25 at the bottom.
                const QImage filled = _image.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
                _scaled = QPixmap::fromImage(filled.copy((filled.width() - target.width()) / 2,
                                                         (filled.height() - target.height()) / 2, target.width(),
                                                         target.height()));
                _scaled.setDevicePixelRatio(devicePixelRatioF());
            }
            painter.drawPixmap(0, 0, _scaled);
        }
        const QFont font = sharedSizedFont(11, 500);
        painter.setFont(font);
        const QFontMetrics metrics(font);
        // Leaves 6 pixels free on each side; the bound keeps the width from going negative on a
        // very narrow tile.
        const QString credit = metrics.elidedText(_picture.credit, Qt::ElideRight, std::max(0, width() - 12));
        const QPointF baseline(6, height() - 4 - metrics.descent());
        // A dark copy one pixel lower sets the white credit off from a bright picture.
        painter.setPen(QColor(0, 0, 0, 140));
        painter.drawText(baseline + QPointF(0, 1), credit);
        painter.setPen(Qt::white);
        painter.drawText(baseline, credit);
        // Drawn after the credit so that the whole tile darkens; the ring is a child widget and is
        // painted above this layer.
        if (_ring) painter.fillRect(box, QColor(0, 0, 0, int(255 * 0.38)));
        if (hasFocus()) {
            // The clip comes off so that the corners of the outline are not cut. The pen is 2 wide
            // and centred on its path, so the box is inset by 1 and the radius drops from 12 to
            // 11.
            painter.setClipping(false);
            painter.setPen(QPen(colors.primary, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 11, 11);
        }
    }
    void resizeEvent(QResizeEvent *event) override {
        QAbstractButton::resizeEvent(event);
        _placeRing();
    }

private:
    // 22 is the size the ring is created with in setBusy, so the two must change together.
    void _placeRing() {
        if (_ring) _ring->move((width() - 22) / 2, (height() - 22) / 2);
    }

    SharedOnlinePicture _picture;
    QImage _image;
    bool _loaded = false;
    // The image cropped to the tile, in device pixels; null until a paint needs it.
    QPixmap _scaled;
    QWidget *_ring = nullptr;
};

// Both pointers are guarded: a new search or another source can replace the tile while its picture
// is under way, and the client goes with its sheet. An empty address makes no request and hands
// over a null image.
QCoro::Task<> coverOnlineLoadThumbnail(QPointer<CoverOnlinePhotoTile> tile, QPointer<PhotoSearchClient> client,
                                       QString address) {
    QImage image;
    if (client && !address.isEmpty()) image = co_await client->thumbnail(address);
    if (tile) tile->setImage(image);
}

QWidget *coverOnlineCentred(QWidget *child) {
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch(1);
    layout->addWidget(child, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return box;
}

// Plain text, so that a message with angle brackets is shown as written and not read as markup.
QLabel *coverOnlineMessage(const QString &name) {
    auto *label = new QLabel;
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The client is a child of the sheet, so it still exists when the destructor's body reaches
// abortAll through _stop.
CoverOnlineSheet::CoverOnlineSheet(CoverUploadCallback onUpload, PhotoSearchConfig config, QWidget *parent)
    : QWidget(parent), _onUpload(std::move(onUpload)), _client(new PhotoSearchClient(std::move(config), this)) {
    setObjectName(QStringLiteral("coverOnlineSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    _heading = new QLabel(this);
    _heading->setObjectName(QStringLiteral("coverOnlineHeading"));
    _heading->setFont(sharedTextFont(SharedTextRole::titleMedium, 700));
    titles->addWidget(_heading);
    _hint = new QLabel(this);
    _hint->setObjectName(QStringLiteral("coverOnlineHint"));
    _hint->setFont(sharedTextFont(SharedTextRole::bodySmall));
    _hint->setWordWrap(true);
    titles->addWidget(_hint);
    column->addLayout(titles);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    _searchField = new QLineEdit(this);
    _searchField->setObjectName(QStringLiteral("coverOnlineSearchField"));
    _searchField->setMinimumHeight(48);
    // Enter and the button start the same trimmed search. An empty field is allowed and gives the
    // empty query that the sheet also opens with.
    connect(_searchField, &QLineEdit::returnPressed, this, [this] { _load(TextRules::trim(_searchField->text())); });
    _searchButton = new QToolButton(_searchField);
    _searchButton->setObjectName(QStringLiteral("coverOnlineSearchButton"));
    _searchButton->setAutoRaise(true);
    _searchButton->setCursor(Qt::PointingHandCursor);
    _searchButton->setIconSize(QSize(20, 20));
    sharedBindLineIcon(_searchButton, QStringLiteral("search"), [] { return SharedSchemeColors::current().onSurfaceVariant; }, 20);
    connect(_searchButton, &QToolButton::clicked, this, [this] { _load(TextRules::trim(_searchField->text())); });
    // Keeps the typed text clear of the button, which is laid out inside the field at its right
    // edge.
    _searchField->setTextMargins(0, 0, 36, 0);
    auto *fieldLayout = new QHBoxLayout(_searchField);
    fieldLayout->setContentsMargins(0, 0, 6, 0);
    fieldLayout->addStretch(1);
    fieldLayout->addWidget(_searchButton);
    row->addWidget(_searchField, 1);

    _sourceButton = new QToolButton(this);
    _sourceButton->setObjectName(QStringLiteral("coverOnlineSource"));
    _sourceButton->setFixedHeight(48);
    _sourceButton->setMinimumWidth(120);
    _sourceButton->setCursor(Qt::PointingHandCursor);
    _sourceButton->setPopupMode(QToolButton::InstantPopup);
    _sourceButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Right to left puts the icon after the text, so the chevron stands at the right end.
    _sourceButton->setLayoutDirection(Qt::RightToLeft);
    _sourceButton->setIconSize(QSize(18, 18));
    sharedBindLineIcon(_sourceButton, QStringLiteral("chevronDown"), [] { return SharedSchemeColors::current().onSurfaceVariant; }, 18);
    const SharedSchemeColors colors = SharedSchemeColors::current();
    _sourceButton->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 12px; padding: 0 12px; }"
                                                "QToolButton::menu-indicator { image: none; width: 0; }")
                                     .arg(AppColors::css(colors.outlineVariant)));
    auto *menu = new QMenu(_sourceButton);
    menu->setObjectName(QStringLiteral("coverOnlineSourceMenu"));
    for (QLatin1StringView provider : {unsplash, pixabay}) {
        QAction *action = menu->addAction(coverOnlineProviderLabel(provider));
        action->setObjectName(QStringLiteral("coverOnlineSource-") + provider);
        // The provider is captured by value because the loop variable is gone by the time the
        // action fires.
        connect(action, &QAction::triggered, this, [this, provider] { chooseProvider(provider); });
    }
    _sourceButton->setMenu(menu);
    row->addWidget(_sourceButton);
    column->addLayout(row);

    // The order in which the pages are added is fixed: 0 loading, 1 error, 2 empty, 3 grid.
    // _refresh picks them by these numbers.
    _body = new QStackedWidget(this);
    _body->setObjectName(QStringLiteral("coverOnlineBody"));
    _body->addWidget(coverOnlineCentred(new SharedProgressRing(28)));
    _errorLabel = coverOnlineMessage(QStringLiteral("coverOnlineError"));
    _body->addWidget(coverOnlineCentred(_errorLabel));
    _emptyLabel = coverOnlineMessage(QStringLiteral("coverOnlineEmpty"));
    _body->addWidget(coverOnlineCentred(_emptyLabel));
    _grid = new SharedTileGrid(2, 8, 4.0 / 3.0);
    _grid->setObjectName(QStringLiteral("coverOnlineGrid"));
    _grid->setAutoFillBackground(false);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("coverOnlineScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sharedClearScrollBackground(scroll);
    scroll->setWidget(_grid);
    _body->addWidget(scroll);
    column->addWidget(_body, 1);

    connectRetranslate(this, [this] { _retranslate(); });
    // Sets the first texts. It ends in _refresh, so the widgets above must exist by now.
    _retranslate();
    _load(QString());
}

CoverOnlineSheet::~CoverOnlineSheet() { _stop(); }

void CoverOnlineSheet::_retranslate() {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    _heading->setText(coverOnlineText("communityHeaderBackgroundOnline"));
    _hint->setText(coverOnlineText("communityHeaderBackgroundOnlineHint"));
    _hint->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(colors.onSurfaceVariant)));
    _searchField->setPlaceholderText(coverOnlineText("communityHeaderBackgroundSearchHint"));
    _searchField->setAccessibleName(coverOnlineText("communityHeaderBackgroundSearchHint"));
    _searchButton->setToolTip(sharedPlainToolTip(coverOnlineText("communityHeaderBackgroundSearchHint")));
    _searchButton->setAccessibleName(coverOnlineText("communityHeaderBackgroundSearchHint"));
    _sourceButton->setToolTip(sharedPlainToolTip(coverOnlineText("communityHeaderBackgroundOnline")));
    _emptyLabel->setText(coverOnlineText("communityHeaderBackgroundOnlineEmpty"));
    _emptyLabel->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(colors.onSurfaceVariant)));
    // An error on show changes language too; this is the same text that _runLoad sets.
    if (_error) _error = coverOnlineText("communityHeaderBackgroundOnlineFailed");
    _refresh();
}

// Ends the sheet's work for good: nothing here sets alive back to true, so a stopped sheet ignores
// later searches and taps. Hiding, closing and the destructor can each get here, and just the
// first call acts. The flag is cleared before the abort, so a coroutine woken by the abort already
// finds it false.
void CoverOnlineSheet::_stop() {
    if (!_lifetime->alive) return;
    _lifetime->alive = false;
    _client->abortAll();
}

void CoverOnlineSheet::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    // A minimised window hides it too (spontaneously); only a closing sheet stops it.
    if (!event->spontaneous()) _stop();
}

void CoverOnlineSheet::closeEvent(QCloseEvent *event) {
    QWidget::closeEvent(event);
    _stop();
}

// Pictures win over the other states: while a new search runs, or after it has failed, those
// already found stay on show. "empty" needs no pictures, no load in progress and no error.
QString CoverOnlineSheet::bodyState() const {
    if (_loading && _items.isEmpty()) return QStringLiteral("loading");
    if (_error && _items.isEmpty()) return QStringLiteral("error");
    if (_items.isEmpty()) return QStringLiteral("empty");
    return QStringLiteral("grid");
}

void CoverOnlineSheet::chooseProvider(const QString &provider) {
    // A stopped sheet, an unknown name and the current source are ignored, so picking the same
    // source again keeps its pictures.
    if (!_lifetime->alive || provider == _provider || (provider != unsplash && provider != pixabay)) return;
    _provider = provider;
    // Emptied before the load starts, so that bodyState gives "loading" and the former source's
    // pictures do not stay up.
    _items.clear();
    _rebuildGrid();
    _load(QString());
}

void CoverOnlineSheet::_load(const QString &query) {
    if (!_lifetime->alive) return;
    _loading = true;
    _error.reset();
    // Each load gets the next number; only the newest one's answer is applied.
    const quint64 generation = _loadGeneration.next();
    _refresh();
    const PhotoSearchProvider provider = _provider == pixabay ? PhotoSearchProvider::pixabay : PhotoSearchProvider::unsplash;
    // The coroutine gets its own share of the lifetime, which it can read even if the sheet has
    // been destroyed in the meantime.
    detachTask(this, _runLoad(QPointer<CoverOnlineSheet>(this), _lifetime, generation, provider, query), QStringLiteral("platform"));
}

UiTask<> CoverOnlineSheet::_runLoad(QPointer<CoverOnlineSheet> self, std::shared_ptr<Lifetime> lifetime,
                                         quint64 generation, PhotoSearchProvider provider, QString query) {
    PhotoSearchClient *client = self->_client;
    // A source that the config does not enable fails without sending a request.
    const bool usable = provider == PhotoSearchProvider::unsplash ? client->config().isUnsplashEnabled()
                                                                  : client->config().isPixabayEnabled();
    // No value means that the search failed, an empty list that it found nothing. With no older
    // pictures to show, the first leads to the error page and the second to the empty page.
    std::optional<QList<SharedOnlinePicture>> found;
    QString failure;
    if (!usable) {
        failure = QStringLiteral("the photo service is not set up");
    } else {
        try {
            found = co_await client->searchCoverPhotos(provider, query);
        } catch (const std::exception &error) {
            failure = describeException(error);
        }
    }
    // Tested before self is used: the destructor clears the flag as well, so true also means that
    // the sheet still exists.
    if (!lifetime->alive) co_return;
    // Logged before the generation test, so a failed search that was overtaken leaves a trace as
    // well.
    if (!found) AppDiagnostics::log(QStringLiteral("CoverOnlineSheet: search failed: ") + self->_client->scrub(failure));
    // If search 1 answers after search 2 was started, 1 is no longer current and is dropped here;
    // _loading is left for search 2 to settle.
    if (!self->_loadGeneration.isCurrent(generation)) co_return;
    self->_loading = false;
    if (found) {
        self->_items = *found;
        self->_rebuildGrid();
    } else {
        self->_error = coverOnlineText("communityHeaderBackgroundOnlineFailed");
    }
    self->_refresh();
}

void CoverOnlineSheet::_tap(const SharedOnlinePicture &picture) {
    // _downloadingUrl is lock and mark in one: while it is set, further taps do nothing, and the
    // tile with that address shows the ring.
    if (!_lifetime->alive || _downloadingUrl) return;
    _downloadingUrl = picture.imageUrl;
    _refresh();
    // The name is fixed at the tap, because the source can be switched while the download runs.
    const QString fileName = _provider == pixabay ? QStringLiteral("online_pixabay.jpg") : QStringLiteral("online_unsplash.jpg");
    detachTask(this, _runDownload(QPointer<CoverOnlineSheet>(this), _lifetime, picture, fileName), QStringLiteral("platform"));
}

UiTask<> CoverOnlineSheet::_runDownload(QPointer<CoverOnlineSheet> self, std::shared_ptr<Lifetime> lifetime,
                                             SharedOnlinePicture picture, QString fileName) {
    // The common end of a download: it frees the lock for the next tap and takes the ring away. A
    // null key means success and shows no message.
    const auto finish = [&](const char *failureKey) {
        if (!lifetime->alive) return;
        self->_downloadingUrl.reset();
        self->_refresh();
        if (failureKey) AppSnackBar::show(self, coverOnlineText(failureKey));
    };
    PhotoSearchClient *client = self->_client;
    const QString address = picture.imageUrl;
    std::optional<PhotoDownload> download;
    QString failure;
    try {
        download = co_await client->download(address);
    } catch (const std::exception &error) {
        failure = describeException(error);
    }
    if (!lifetime->alive) co_return;
    if (!download) {
        AppDiagnostics::log(QStringLiteral("CoverOnlineSheet: download failed: ") + self->_client->scrub(failure));
        finish("communityHeaderBackgroundOnlineFailed");
        co_return;
    }
    // The callback, the bytes and the type are held in locals of the coroutine, which last through
    // the wait even if the sheet goes.
    const CoverUploadCallback upload = self->_onUpload;
    std::optional<QString> stored;
    // Having no callback at all counts as a failed upload.
    bool uploadFailed = !upload;
    if (upload) {
        const QByteArray bytes = download->bytes;
        const QString mimeType = download->mimeType;
        try {
            stored = co_await upload(bytes, fileName, mimeType);
        } catch (const std::exception &) {
            uploadFailed = true;
        }
    }
    // A sheet closed during the upload drops the result: neither a message nor onUploaded follows.
    if (!lifetime->alive) co_return;
    if (uploadFailed) {
        finish("communityHeaderBackgroundOnlineFailed");
    } else if (!stored || TextRules::isBlank(*stored)) {
        // The upload ended normally but gave no address, or a blank one, which has a message of
        // its own.
        finish("communityHeaderBackgroundSaveFailed");
    } else {
        // The sheet's state is settled first, because onUploaded may close the sheet, as the one
        // set in showCoverOnlineSheet does.
        finish(nullptr);
        if (self->onUploaded) self->onUploaded(*stored);
    }
}

// Makes a new tile for each entry of _items and starts its thumbnail load. New tiles are not busy,
// so both callers go on to _refresh, which puts the ring back on a picture that is still
// downloading.
void CoverOnlineSheet::_rebuildGrid() {
    QList<QWidget *> tiles;
    for (const SharedOnlinePicture &picture : std::as_const(_items)) {
        auto *tile = new CoverOnlinePhotoTile(picture);
        // The lambda can hold the bare tile pointer, as the connection ends when the tile is
        // destroyed.
        connect(tile, &QAbstractButton::clicked, this, [this, tile] {
            if (!tile->isBusy()) _tap(tile->picture());
        });
        detachTask(coverOnlineLoadThumbnail(QPointer<CoverOnlinePhotoTile>(tile), QPointer<PhotoSearchClient>(_client),
                                            picture.thumbnailUrl),
                   QStringLiteral("platform"));
        tiles.append(tile);
    }
    // _refresh casts these back to CoverOnlinePhotoTile, so no other widget type may go into the
    // list.
    _tiles = tiles;
    static_cast<SharedTileGrid *>(_grid)->setTiles(tiles);
}

// Derives the display from the fields, so calling it once more changes nothing. A change of
// _provider, _loading, _error, _items or _downloadingUrl becomes visible through this call.
void CoverOnlineSheet::_refresh() {
    _sourceButton->setText(coverOnlineProviderLabel(_provider));
    _sourceButton->setAccessibleName(coverOnlineText("communityHeaderBackgroundOnline") + QStringLiteral(": ") +
                                     coverOnlineProviderLabel(_provider));
    const QString state = bodyState();
    if (state == QLatin1String("loading")) {
        _body->setCurrentIndex(0);
    } else if (state == QLatin1String("error")) {
        _errorLabel->setText(_error.value_or(QString()));
        _body->setCurrentIndex(1);
    } else if (state == QLatin1String("empty")) {
        _body->setCurrentIndex(2);
    } else {
        _body->setCurrentIndex(3);
    }
    for (QWidget *tile : std::as_const(_tiles)) {
        auto *photo = static_cast<CoverOnlinePhotoTile *>(tile);
        // Compared by address, so two tiles with the same picture are both marked.
        photo->setBusy(_downloadingUrl && photo->picture().imageUrl == *_downloadingUrl);
    }
}

// Gives the stored address, or no value when the sheet closed without a result or with a blank
// one.
QCoro::Task<std::optional<QString>> showCoverOnlineSheet(QWidget *context, CoverUploadCallback onUpload,
                                                         std::optional<PhotoSearchConfig> photoSearch) {
    AppSheetConfig sheet;
    sheet.title = coverOnlineText("communityHeaderBackgroundOnline");
    // The content brings its own heading with the same text.
    sheet.showHeader = false;
    sheet.maxWidth = 640;
    sheet.showDragHandle = true;
    // Equal lower and upper fractions, so the height does not jump when the body changes between
    // spinner, message and grid.
    sheet.minHeightFraction = 0.72;
    sheet.maxHeightFraction = 0.72;
    sheet.dismissible = true;
    sheet.dragEnabled = true;
    sheet.headerSpacing = 16;
    sheet.contentKey = QStringLiteral("coverOnlineSheetSurface");
    const PhotoSearchConfig config = photoSearch ? *photoSearch : PhotoSearchConfig::load();
    const AppSheet::Builder builder = [onUpload, config](AppSheetFrame &frame) -> QWidget * {
        // The callback outlives this builder call, so it holds a guarded pointer and does nothing
        // once the frame is gone.
        const QPointer<AppSheetFrame> host(&frame);
        auto *content = new CoverOnlineSheet(onUpload, config);
        content->onUploaded = [host](const QString &address) {
            if (host) host->pop(QVariant(address));
        };
        return content;
    };
    const std::optional<QVariant> result = co_await AppSheet::show(context, sheet, builder);
    // The type is tested before the conversion, as toString would also turn other values, such as
    // a number, into text.
    if (!result || result->typeId() != QMetaType::QString || TextRules::isBlank(result->toString())) co_return std::nullopt;
    co_return result->toString();
}

} // namespace inkvale
