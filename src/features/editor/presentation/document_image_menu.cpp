/*
 * Holds the image actions shared with the hover bar, the tile for one online photo, and the menu
 * that either acts on the selected image or inserts a new one from a file, an address or a photo
 * search. The constructor picks one of the two forms from the selection. In the insert form the
 * slots start coroutines that change the menu's fields and then call _render, which copies those
 * fields to the widgets. Since the menu or the state can go away during a wait, the coroutines
 * look again afterwards, and a stored file that does not get into the document is discarded.
 */
#include "features/editor/presentation/document_image_menu.h"

#include "app/platform/ui_task.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/cover/data/cover_image_picker.h"
#include "features/editor/domain/document_image_commands.h"
#include "features/editor/data/editor_local_cover_image.h"
#include "features/editor/presentation/slatework_toolbar_icon.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/data/network_image_loader.h"
#include "shared/data/photo_search_client.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_tinted_svg.h"
#include "shared/presentation/shared_text.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

QString imageMenuText(QLatin1StringView key) { return appText(QString(key)); }

QIcon imageMenuIcon(SlateworkToolbarIcon icon, int size, const QColor &color) {
    return QIcon(QPixmap::fromImage(sharedTintedSvg(slateworkToolbarIcons::assetPath(icon), QSize(size, size), color)));
}

QLabel *imageMenuTitle(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ThemeService::instance()->theme().scheme.onSurfaceVariant);
    label->setPalette(palette);
    return label;
}

void imageMenuColor(QLabel *label, const QColor &color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// A failure as the menu shows it: the scrubbed message, never a code or an address with a key.
QString imageMenuFailureText(const std::exception &error) {
    // The cast comes first because an AppException has a message meant for display; other
    // exceptions have only what(), read as UTF-8.
    if (const auto *app = dynamic_cast<const AppException *>(&error)) return app->message();
    return QString::fromUtf8(error.what());
}

} // namespace

// ---- Shared actions

QCoro::Task<bool> DocumentImageActions::copyAddress(QPointer<EditorState> state, NodePath path,
                                                    std::shared_ptr<AppClipboardService> clipboard,
                                                    QPointer<QWidget> notice) {
    // The address is taken out of the node before the first wait. The node pointer must not be
    // used after it, as the document may have changed by then.
    const DocumentNode *node = state ? state->document().nodeAt(path) : nullptr;
    const std::optional<QString> address = node ? DocumentImageCommands::copyableAddress(*node) : std::nullopt;
    if (!address || !clipboard) co_return false;
    co_await clipboard->copyText(*address);
    // Checked after the wait: the widget may have been deleted or hidden meanwhile, and then the
    // copy still counts as done, only without a notice.
    if (notice && notice->isVisible()) AppSnackBar::show(notice, imageMenuText(MessageKeys::copied));
    co_return true;
}

QCoro::Task<std::optional<QString>> DocumentImageActions::pickAndStoreLocalImage(std::shared_ptr<AppFilePicker> picker) {
    const std::optional<CoverPickedImage> picked = co_await pickCoverImage(picker);
    // Nothing picked gives no value, which callers treat as a quiet end and not as a failure. When
    // there is a value, a file has been stored, and the caller has to put it into the document or
    // discard it.
    if (!picked) co_return std::nullopt;
    co_return co_await saveEditorLocalCoverImagePlatform(picked->bytes);
}

QCoro::Task<bool> DocumentImageActions::replaceWithLocalImage(QPointer<EditorState> state, NodePath path,
                                                              std::shared_ptr<AppFilePicker> picker,
                                                              QPointer<QObject> alive) {
    const std::optional<QString> stored = co_await pickAndStoreLocalImage(picker);
    if (!stored || TextRules::isBlank(*stored)) co_return false;
    // All three are tested after the file is stored. If the guard object or the state is gone, or
    // the command refuses the path, nothing in the document refers to the new file, so it is
    // discarded.
    if (!alive || !state || !DocumentImageCommands::replaceUrl(*state, path, *stored)) {
        co_await EditorLocalCoverImages::discard(*stored);
        co_return false;
    }
    co_return true;
}

// ---- Tile

DocumentOnlineImageTile::DocumentOnlineImageTile(const DocumentOnlineImage &image, QWidget *parent)
    : QAbstractButton(parent), _image(image) {
    // The size is fixed before the ring is placed, since the centring reads width() and height().
    // The ring stays hidden until setInserting shows it.
    setAccessibleName(image.name);
    setToolTip(sharedPlainToolTip(image.name));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    _ring = new SharedProgressRing(18, Qt::white, this);
    _ring->move((width() - 18) / 2, (height() - 18) / 2);
    _ring->hide();
    // Without a thumbnail the full picture is loaded in its place.
    const QString address = image.thumbnailUrl.isEmpty() ? image.fullUrl : image.thumbnailUrl;
    detachTask(this, _load(QPointer<DocumentOnlineImageTile>(this), address), QStringLiteral("editor"));
}

UiTask<> DocumentOnlineImageTile::_load(QPointer<DocumentOnlineImageTile> self, QString address) {
    const QImage picture = co_await NetworkImageLoader::shared().load(address);
    // Together the two fields tell three cases apart for paintEvent: no picture and no failure
    // while loading, a picture, or a failure shown by an icon.
    self->_picture = picture;
    self->_failed = picture.isNull();
    self->update();
}

// Disabling the tile along with showing the ring keeps a second click from starting the same
// insertion again.
void DocumentOnlineImageTile::setInserting(bool inserting) {
    _inserting = inserting;
    _ring->setVisible(inserting);
    setEnabled(!inserting);
    update();
}

void DocumentOnlineImageTile::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    // Painting goes from back to front: background, picture, caption band, focus frame. The clip
    // set here rounds the corners of all of them, so it has to come before the first fill.
    painter.setClipPath(clip);
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    painter.fillRect(rect(), scheme.surfaceContainerHighest);
    if (!_picture.isNull()) {
        // The picture covers the whole tile and what sticks out is cut off. In a tile of 100 x 100
        // a 400 x 200 picture is scaled to 200 x 100 and drawn from x = -50, which loses 50 pixels
        // on either side.
        const QSize scaled = _picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        painter.drawImage(target, _picture);
    } else if (_failed) {
        const QImage broken = sharedTintedSvg(slateworkToolbarIcons::assetPath(SlateworkToolbarIcon::image),
                                              QSize(24, 24), scheme.onSurfaceVariant);
        // Raised 8 pixels above the centre because the caption band covers the bottom of the tile.
        painter.drawImage(QPoint((width() - 24) / 2, (height() - 24) / 2 - 8), broken);
    }
    const int captionHeight = fontMetrics().height() + 6;
    const QRect caption(0, height() - captionHeight, width(), captionHeight);
    painter.fillRect(caption, QColor(0, 0, 0, 140));
    painter.setPen(Qt::white);
    painter.drawText(caption.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(_image.name, Qt::ElideRight, caption.width() - 12));
    if (hasFocus()) {
        // A pen 2 wide on a frame inset by 1 stays wholly inside the tile.
        painter.setPen(QPen(scheme.primary, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
}

// ---- Menu

DocumentImageMenu::DocumentImageMenu(EditorState *state, const TextSelection &selection, DocumentImageServices services,
                                     QWidget *parent)
    : QWidget(parent), _state(state), _selection(selection), _services(std::move(services)) {
    // The form of the menu is settled here, once, by whether the selection stands on an image. The
    // image form does not create the source pages, which is why _render tests _bodies first.
    setObjectName(QStringLiteral("document-image-menu"));
    _photos = new PhotoSearchClient(_services.photoSearch, this);
    if (_state) _imagePath = DocumentImageCommands::imageAtSelection(*_state, _selection);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(imageMenuTitle(imageMenuText(MessageKeys::editorImageGroup), this));
    if (_imagePath) {
        _buildImageActions();
    } else {
        _buildSources();
        _render();
    }
}

// The search client is a child object and is deleted by the base class destructor, so it still
// exists while closeMenu aborts its requests.
DocumentImageMenu::~DocumentImageMenu() { closeMenu(); }

// Can be called any number of times, by the owner and again by the destructor. The flag is set
// before the abort, so a call that comes back in through it returns at once.
void DocumentImageMenu::closeMenu() {
    if (_closed) return;
    _closed = true;
    _photos->abortAll();
}

void DocumentImageMenu::_buildImageActions() {
    // Alignment is not offered: the stored Markdown cannot keep it.
    auto *grid = new QGridLayout();
    grid->setSpacing(8);
    // Relies on the constructor having set a QVBoxLayout; another kind of layout there would make
    // this cast invalid.
    static_cast<QVBoxLayout *>(layout())->addLayout(grid);
    const QColor tint = ThemeService::instance()->theme().scheme.onSurface;
    const std::tuple<QString, SlateworkToolbarIcon, std::function<void()>> actions[] = {
        {imageMenuText(MessageKeys::copy), SlateworkToolbarIcon::copy,
         [this] {
             // As the captureless lambda gets its values as parameters, they stay alive across the
             // wait. The menu goes in as a QPointer and doubles as the place for the notice.
             detachTask([](QPointer<DocumentImageMenu> self, QPointer<EditorState> state, NodePath path,
                           std::shared_ptr<AppClipboardService> clipboard) -> QCoro::Task<> {
                 co_await DocumentImageActions::copyAddress(state, path, clipboard, self.data());
             }(this, _state, *_imagePath, _services.clipboard),
                        QStringLiteral("editor"));
         }},
        {imageMenuText(MessageKeys::editorCustomImage), SlateworkToolbarIcon::localImage,
         [this] {
             detachTask([](QPointer<DocumentImageMenu> self, QPointer<EditorState> state, NodePath path,
                           std::shared_ptr<AppFilePicker> picker) -> QCoro::Task<> {
                 // Here the menu is the guard: if it is deleted before the file is stored, the
                 // file is discarded and the image stays as it was. The hover bar passes the state
                 // instead.
                 const QPointer<QObject> alive(self.data());
                 co_await DocumentImageActions::replaceWithLocalImage(state, path, picker, alive);
             }(this, _state, *_imagePath, _services.filePicker),
                        QStringLiteral("editor"));
         }},
        {imageMenuText(MessageKeys::coverActionDelete), SlateworkToolbarIcon::delete_,
         [this] {
             if (_state) DocumentImageCommands::deleteImage(*_state, *_imagePath);
             // Tells listeners about the deletion, as this path does not go through _render.
             emit stateChanged();
         }},
    };
    int index = 0;
    for (const auto &[label, icon, action] : actions) {
        auto *button = new QToolButton(this);
        button->setText(label);
        button->setAccessibleName(label);
        button->setIcon(imageMenuIcon(icon, 18, tint));
        button->setIconSize(QSize(18, 18));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The connection keeps its own copy of the function, so the local array may go when this
        // method ends.
        connect(button, &QToolButton::clicked, this, action);
        // Two buttons in a row: indexes 0 and 1 fill the first row and index 2 starts the second.
        grid->addWidget(button, index / 2, index % 2);
        ++index;
    }
}

void DocumentImageMenu::_buildSources() {
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;

    auto *segments = new QHBoxLayout();
    segments->setSpacing(0);
    // A button group is exclusive by default, so checking one segment unchecks the others.
    auto *group = new QButtonGroup(this);
    // This order is a contract: _render uses the number of the source both as the index of the
    // segment and as the index of the page. The pages below are added in the same order, and the
    // enum values have to follow it as well.
    const std::tuple<QString, SlateworkToolbarIcon, DocumentImageSource> sources[] = {
        {imageMenuText(MessageKeys::coverPropertyCustom), SlateworkToolbarIcon::localImage, DocumentImageSource::local},
        {imageMenuText(MessageKeys::documentFormatLink), SlateworkToolbarIcon::imageUrl, DocumentImageSource::url},
        {QStringLiteral("Unsplash"), SlateworkToolbarIcon::image, DocumentImageSource::unsplash},
    };
    for (const auto &[label, icon, source] : sources) {
        auto *segment = new QToolButton(this);
        segment->setObjectName(QStringLiteral("document-image-segment"));
        segment->setText(label);
        segment->setAccessibleName(label);
        segment->setCheckable(true);
        segment->setIcon(imageMenuIcon(icon, 18, scheme.onSurface));
        segment->setIconSize(QSize(18, 18));
        segment->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(segment);
        // The handler outlives the local array that the loop variables refer to, so it captures a
        // value of its own.
        const DocumentImageSource chosen = source;
        connect(segment, &QToolButton::clicked, this, [this, chosen] { setSource(chosen); });
        segments->addWidget(segment);
        _segments << segment;
    }
    layout->addLayout(segments);

    _bodies = new QStackedWidget(this);
    layout->addWidget(_bodies);

    // Local file.
    auto *local = new QWidget(_bodies);
    auto *localLayout = new QVBoxLayout(local);
    localLayout->setContentsMargins(0, 0, 0, 0);
    auto *pick = new QPushButton(imageMenuIcon(SlateworkToolbarIcon::localImage, 18, scheme.primary),
                                 imageMenuText(MessageKeys::editorCustomImage), local);
    pick->setAccessibleName(pick->text());
    pick->setMinimumHeight(56);
    // Passing the menu to detachTask ties the coroutine to it as its owner; the other slots of
    // this form do the same.
    connect(pick, &QPushButton::clicked, this, [this] { detachTask(this, pickLocal(), QStringLiteral("editor")); });
    localLayout->addWidget(pick);
    localLayout->addStretch();
    _bodies->addWidget(local);

    // Web address.
    auto *url = new QWidget(_bodies);
    auto *urlLayout = new QVBoxLayout(url);
    urlLayout->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout();
    _addressField = new QLineEdit(url);
    _addressField->setPlaceholderText(imageMenuText(MessageKeys::documentImageEnterUrl));
    _addressField->setAccessibleName(imageMenuText(MessageKeys::documentFormatLink));
    // Only a hint for on-screen keyboards. What may be inserted is decided by submitAddress.
    _addressField->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    connect(_addressField, &QLineEdit::returnPressed, this, [this] { detachTask(this, submitAddress(), QStringLiteral("editor")); });
    auto *done = new QPushButton(imageMenuText(MessageKeys::documentImageLinkDone), url);
    done->setAccessibleName(done->text());
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, [this] { detachTask(this, submitAddress(), QStringLiteral("editor")); });
    row->addWidget(_addressField, 1);
    row->addWidget(done);
    urlLayout->addLayout(row);
    // Shows the same _error as the search page does; _render hides it while there is none.
    _addressError = new QLabel(url);
    _addressError->setWordWrap(true);
    imageMenuColor(_addressError, scheme.error);
    urlLayout->addWidget(_addressError);
    urlLayout->addStretch();
    _bodies->addWidget(url);

    // Photo search.
    auto *online = new QWidget(_bodies);
    auto *onlineLayout = new QVBoxLayout(online);
    onlineLayout->setContentsMargins(0, 0, 0, 0);
    onlineLayout->setSpacing(8);
    _searchField = new QLineEdit(online);
    _searchField->setPlaceholderText(imageMenuText(MessageKeys::documentImageSearchHint));
    _searchField->setAccessibleName(imageMenuText(MessageKeys::documentImageSearchHint));
    QAction *searchAction = _searchField->addAction(imageMenuIcon(SlateworkToolbarIcon::image, 18, scheme.onSurfaceVariant),
                                                    QLineEdit::TrailingPosition);
    searchAction->setText(imageMenuText(MessageKeys::documentImageSearchButton));
    searchAction->setToolTip(searchAction->text());
    connect(searchAction, &QAction::triggered, this, [this] { detachTask(this, search(), QStringLiteral("editor")); });
    // The line edit makes a tool button for the action by itself, so it can be found and named
    // only after addAction.
    for (QToolButton *button : _searchField->findChildren<QToolButton *>()) button->setAccessibleName(searchAction->text());
    connect(_searchField, &QLineEdit::returnPressed, this, [this] { detachTask(this, search(), QStringLiteral("editor")); });
    onlineLayout->addWidget(_searchField);
    // The pages are chosen by number in _renderResults: 0 progress, 1 error, 2 hint, 3 tiles. They
    // must be added in that order.
    _resultsArea = new QStackedWidget(online);
    // One height for all four pages keeps the menu from changing size as a search goes from hint
    // to progress to tiles.
    _resultsArea->setFixedHeight(220);
    auto *progress = new QWidget(_resultsArea);
    auto *progressLayout = new QVBoxLayout(progress);
    progressLayout->addWidget(new SharedProgressRing(24, scheme.primary, progress), 0, Qt::AlignCenter);
    _resultsArea->addWidget(progress);
    _resultsError = new QLabel(_resultsArea);
    _resultsError->setAlignment(Qt::AlignCenter);
    _resultsError->setWordWrap(true);
    imageMenuColor(_resultsError, scheme.error);
    _resultsArea->addWidget(_resultsError);
    auto *hint = new QLabel(imageMenuText(MessageKeys::documentImageSearchEmpty), _resultsArea);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    imageMenuColor(hint, scheme.onSurfaceVariant);
    _resultsArea->addWidget(hint);
    auto *scroll = new QScrollArea(_resultsArea);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _grid = new QWidget(scroll);
    auto *grid = new QGridLayout(_grid);
    grid->setSpacing(8);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    scroll->setWidget(_grid);
    _resultsArea->addWidget(scroll);
    onlineLayout->addWidget(_resultsArea);
    _bodies->addWidget(online);
}

void DocumentImageMenu::setSource(DocumentImageSource source) {
    _source = source;
    // An error belongs to the source it arose in, so changing the source drops it. Search results
    // are kept and are there again on return.
    _error.reset();
    _render();
}

// The one way from the menu's fields to its widgets: change the fields first, then call this. It
// can be called with nothing changed, and it emits stateChanged in either form of the menu.
void DocumentImageMenu::_render() {
    if (!_bodies) {
        emit stateChanged();
        return;
    }
    // Sets the checked state from _source, so that the segments are also right when the source was
    // set by code and not by a click.
    for (int k = 0; k < _segments.size(); ++k) _segments[k]->setChecked(k == int(_source));
    _bodies->setCurrentIndex(int(_source));
    _addressError->setText(_error.value_or(QString()));
    _addressError->setVisible(_error.has_value());
    _renderResults();
    emit stateChanged();
}

void DocumentImageMenu::_renderResults() {
    auto *grid = static_cast<QGridLayout *>(_grid->layout());
    QList<DocumentOnlineImage> shown;
    for (const DocumentOnlineImageTile *tile : std::as_const(_tiles)) shown << tile->image();
    // Tiles are rebuilt only when the list differs from the one they show. A new tile starts
    // loading its thumbnail, so rebuilding at every render would load them again and make them
    // flicker, for example when only the inserting mark changes.
    if (shown != _results) {
        qDeleteAll(_tiles);
        _tiles.clear();
        for (qsizetype k = 0; k < _results.size(); ++k) {
            auto *tile = new DocumentOnlineImageTile(_results[k], _grid);
            // The handler keeps a copy of the image and not an index, so it does not depend on
            // what _results holds when the click comes.
            const DocumentOnlineImage image = _results[k];
            connect(tile, &QAbstractButton::clicked, this, [this, image] {
                detachTask(this, insertPhoto(image), QStringLiteral("editor"));
            });
            // Three tiles in a row: k = 4 lands in row 1, column 1, counted from 0.
            grid->addWidget(tile, int(k / 3), int(k % 3));
            _tiles << tile;
        }
    }
    for (DocumentOnlineImageTile *tile : std::as_const(_tiles)) {
        // The mark is matched by address, so results that share a full address show the ring
        // together.
        tile->setInserting(_insertingAddress && *_insertingAddress == tile->image().fullUrl);
    }
    _resultsError->setText(_error.value_or(QString()));
    int page = 3;
    // Progress, error and hint appear only while there are no results. With tiles present the page
    // stays 3, so a further search leaves the old ones in view until it ends.
    if (_loading && _results.isEmpty()) {
        page = 0;
    } else if (_error && _results.isEmpty()) {
        page = 1;
    } else if (_results.isEmpty()) {
        page = 2;
    }
    _resultsArea->setCurrentIndex(page);
}

UiTask<> DocumentImageMenu::pickLocal() {
    // A shared pointer of its own keeps the picker alive during the wait.
    const std::shared_ptr<AppFilePicker> picker = _services.filePicker;
    std::optional<QString> stored;
    try {
        stored = co_await EditorLocalCoverImages::storedFor(this, DocumentImageActions::pickAndStoreLocalImage(picker));
    } catch (const std::exception &error) {
        // A failure is shown only if the menu is still open once the wait is over.
        if (_isOpen()) {
            _error = imageMenuFailureText(error);
            _render();
        }
        co_return;
    }
    // A cancelled choice ends here without a message.
    if (!stored || TextRules::isBlank(*stored)) co_return;
    // Tested from left to right: the block is inserted only into a state that still exists and for
    // a menu that is still open. In each other case the stored file has no user and is discarded.
    if (!_isOpen() || !_state || !DocumentImageCommands::_insertImageBlock(*_state, *stored)) {
        co_await EditorLocalCoverImages::discard(*stored);
    }
}

UiTask<> DocumentImageMenu::submitAddress() {
    const std::optional<QString> address = DocumentImageCommands::acceptedWebAddress(_addressField->text());
    if (!address) {
        // A refused address gets one of two messages: a plain http one is told that https is
        // needed, anything else, such as an empty field, is asked for an address.
        _error = imageMenuText(DocumentImageCommands::isPlainHttpAddress(_addressField->text())
                                   ? MessageKeys::documentImageHttpsOnly
                                   : MessageKeys::documentImageEnterUrl);
        _render();
        co_return;
    }
    // The accepted address itself goes into the block, and nothing is downloaded or stored here.
    if (_state) DocumentImageCommands::_insertImageBlock(*_state, *address);
    co_return;
}

UiTask<> DocumentImageMenu::search() {
    const QString query = TextRules::trim(_searchField->text());
    // An empty query sends no request; it clears the old results and the error.
    if (query.isEmpty()) {
        _results.clear();
        _error.reset();
        _render();
        co_return;
    }
    // Set before the request and rendered at once, so the progress page shows during the wait if
    // there are no older tiles.
    _loading = true;
    _error.reset();
    _render();
    PhotoSearchClient *photos = _photos;
    std::optional<QString> failure;
    PhotoSearchPage page;
    try {
        page = co_await photos->searchUnsplashForEditor(query);
    } catch (const PhotoSearchStatusError &error) {
        failure = appText(QString(MessageKeys::documentImageSearchStatus),
                          {{QStringLiteral("status"), QString::number(error.httpStatus().value_or(0))}});
    } catch (const std::exception &error) {
        failure = imageMenuFailureText(error);
    }
    // After the wait, a closed menu ends the search before any field or widget is touched.
    if (!_isOpen()) co_return;
    _loading = false;
    if (failure) {
        // A failed search leaves the previous results as they are; the list is replaced only after
        // a successful one.
        _error = failure;
    } else {
        _results.clear();
        for (const SharedOnlinePicture &picture : std::as_const(page.pictures)) {
            _results << DocumentOnlineImage{picture.imageUrl, picture.thumbnailUrl, picture.credit};
        }
    }
    _render();
}

UiTask<> DocumentImageMenu::insertPhoto(DocumentOnlineImage image) {
    // The image is a by-value parameter, so it stays valid even if its tile is deleted during the
    // download. The address is marked and rendered first, which puts the ring on the tile and
    // disables it.
    _insertingAddress = image.fullUrl;
    _render();
    PhotoSearchClient *photos = _photos;
    // The handlers only note the message. What follows needs waits of its own, and co_await is not
    // allowed inside a catch handler.
    std::optional<QString> failure;
    std::optional<QString> stored;
    try {
        const PhotoDownload download = co_await photos->download(image.fullUrl);
        // Nothing is written for a menu that closed meanwhile.
        if (!_isOpen()) co_return;
        stored = co_await EditorLocalCoverImages::storedFor(this, saveEditorLocalCoverImagePlatform(download.bytes));
    } catch (const AppException &error) {
        // A download refused with a status, say 404, gets a text that names the number; other app
        // errors show their own message.
        failure = error.code() == QLatin1String("network_image_status") && error.httpStatus()
                      ? appText(QString(MessageKeys::documentImageDownloadFailed),
                                {{QStringLiteral("status"), QString::number(*error.httpStatus())}})
                      : error.message();
    } catch (const std::exception &error) {
        failure = imageMenuFailureText(error);
    }
    // The menu can also close while the file is being written, after the check above. A file
    // stored by then is discarded.
    if (!_isOpen()) {
        if (stored) co_await EditorLocalCoverImages::discard(*stored);
        co_return;
    }
    // Cleared on success and on failure alike, before rendering, so the ring goes away and the
    // tile can be clicked again.
    _insertingAddress.reset();
    if (failure) _error = failure;
    _render();
    // On failure, or with no usable stored address, there is nothing to insert; the message has
    // already been rendered.
    if (failure || !stored || TextRules::isBlank(*stored)) co_return;
    // The last use of the stored file: either the document takes its address or the file is
    // discarded.
    if (!_state || !DocumentImageCommands::_insertImageBlock(*_state, *stored)) {
        co_await EditorLocalCoverImages::discard(*stored);
    }
}

} // namespace inkvale
