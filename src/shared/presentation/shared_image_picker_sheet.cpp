/*
 * Lets the user pick a picture from the built-in presets or from an online photo search, and hands
 * the choice to the config's onSelected callback. The widget keeps its state in plain fields, and
 * _refresh() derives what is visible from them, so state changes are followed by a call to it.
 * Presets, searches and downloads run as detached tasks that outlast the call that started them.
 * After waiting, each checks the shared lifetime flag before it touches the sheet, and searches
 * and downloads also compare a generation number, so that late answers are dropped. A preset is
 * applied at once, while an online picture is first downloaded and stored.
 */
#include "shared/presentation/shared_image_picker_sheet.h"

#include "app/app_theme_tokens.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "shared/data/cover_legacy_catalog.h"
#include "shared/presentation/cover_resolved_image.h"
#include "shared/presentation/shared_tile_grid.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_horizontal_scroll.h"
#include "shared/presentation/shared_ink_box.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_painted_layer.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

namespace {

// These values serve as filter values, as the config's initial filter and as the endings of the
// source buttons' object names, so all three uses must agree.
constexpr QLatin1StringView pickerPreset{"preset"};
constexpr QLatin1StringView pickerUnsplash{"unsplash"};
constexpr QLatin1StringView pickerPixabay{"pixabay"};

QScrollArea *pickerScroll(QWidget *content, QWidget *parent) {
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sharedClearScrollBackground(scroll);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

// The colours are read each time the layer paints, so the icon follows a theme change without
// being rebuilt.
QWidget *pickerIconFallback(const QString &icon) {
    return new SharedPaintedLayer([icon](QPainter &painter, const QRectF &box) {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        painter.fillRect(box, colors.surfaceContainerHighest);
        const QPixmap pixmap = sharedLineIcon(icon, colors.onSurfaceVariant, 32).pixmap(32, 32);
        painter.drawPixmap(QPointF(box.center().x() - 16, box.center().y() - 16), pixmap);
    });
}

// One picture of a grid: the picture cropped to fill with rounded corners, an icon in place
// of a missing one, and a tap.
// A picture a tap, Enter or Space applies; a screen reader reads its name and presses it.
class PickerPictureCell : public QAbstractButton {
public:
    // An empty onTap makes a cell that only shows its picture: it takes no keyboard focus and a
    // click does nothing.
    PickerPictureCell(const QString &source, const QString &icon, const QString &name, std::function<void()> onTap,
                      QWidget *parent = nullptr)
        : QAbstractButton(parent), _onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(_onTap ? Qt::StrongFocus : Qt::NoFocus);
        setAccessibleName(name);
        setToolTip(sharedPlainToolTip(name));
        _image = new CoverResolvedImage(this);
        // The picture covers the whole button, so it must let the mouse through for the button to
        // be clicked.
        _image->setAttribute(Qt::WA_TransparentForMouseEvents);
        _image->setFallback(pickerIconFallback(icon));
        _image->setGraphicsEffect(new SharedRoundedClipEffect(8, _image));
        if (!source.isEmpty()) _image->setSource(source);
        connect(this, &QAbstractButton::clicked, this, [this] {
            // A cell that shows a ring ignores taps, so the same download is not started twice.
            // Other cells can still be tapped.
            if (!_ring && _onTap) _onTap();
        });
    }

    CoverResolvedImage *image() const { return _image; }

    // Repeating the current state changes nothing, which lets _refresh() call this for each photo
    // cell every time.
    void setBusy(bool busy) {
        if (busy && !_ring) {
            _ring = new SharedProgressRing(20, QColor(), this);
            _ring->move((width() - 20) / 2, (height() - 20) / 2);
            // A child created after its parent became visible stays hidden until it is shown
            // explicitly.
            _ring->show();
        } else if (!busy && _ring) {
            delete _ring;
            _ring = nullptr;
        }
    }
    bool isBusy() const { return _ring != nullptr; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QAbstractButton::resizeEvent(event);
        // The cell has no layout: picture and ring follow its size here, including a ring added
        // before the grid gave the cell its final size.
        _image->setGeometry(rect());
        if (_ring) _ring->move((width() - 20) / 2, (height() - 20) / 2);
    }
    void paintEvent(QPaintEvent *) override {
        if (!hasFocus()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }

private:
    CoverResolvedImage *_image;
    // Not null exactly while the cell is busy; there is no separate flag.
    QWidget *_ring = nullptr;
    std::function<void()> _onTap;
};

// The box is made without a parent, so the stack or grid it is added to has to take ownership.
QWidget *pickerCentred(QWidget *child) {
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->addStretch(1);
    layout->addWidget(child, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return box;
}

QLabel *pickerMessage(QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // Messages can contain error text from elsewhere, and plain text keeps any markup in it from
    // being interpreted.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The client reads its settings from _config, because the parameter has already been moved from.
// _config must therefore be declared before _client, as members are initialised in the order of
// declaration.
SharedImagePickerSheet::SharedImagePickerSheet(SharedImagePickerConfig config, QWidget *parent)
    : QWidget(parent), _config(std::move(config)),
      _client(new PhotoSearchClient(_config.photoSearch.value_or(PhotoSearchConfig::load()), this)) {
    setObjectName(QStringLiteral("sharedImagePickerSheet"));
    setFixedHeight(contentHeight);
    _filter = _config.initialFilter;
    // An online source is kept only when its service is enabled, and an unknown value counts as
    // the presets. An initial filter of "pixabay" with Pixabay disabled thus opens on the presets.
    if ((_filter == pickerUnsplash && !_client->config().isUnsplashEnabled()) ||
        (_filter == pickerPixabay && !_client->config().isPixabayEnabled()) ||
        (_filter != pickerUnsplash && _filter != pickerPixabay)) {
        _filter = pickerPreset;
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *segments = new QWidget(this);
    auto *segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    _sources = new QButtonGroup(this);
    _sources->setExclusive(true);
    const QList<std::pair<QString, QString>> sources = {
        {pickerPreset, appText(QString(MessageKeys::coverWorkPresetTab))},
        {pickerUnsplash, QStringLiteral("Unsplash")},
        {pickerPixabay, QStringLiteral("Pixabay")},
    };
    const SharedSchemeColors colors = SharedSchemeColors::current();
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const auto &[value, label] = sources.at(i);
        auto *button = new QToolButton(segments);
        button->setObjectName(QStringLiteral("imagePickerSource-") + value);
        button->setText(label);
        button->setCheckable(true);
        // The starting source is checked before the toggled signal is connected, so this does not
        // run _setFilter() while the widgets it needs are still missing.
        button->setChecked(value == _filter);
        button->setFont(sharedSizedFont(12, 500));
        button->setCursor(Qt::PointingHandCursor);
        // Only the outer corners of the first and last button are rounded, so the three look like
        // one control.
        const QString radius = i == 0 ? QStringLiteral("border-top-left-radius: 14px; border-bottom-left-radius: 14px;")
                               : i == sources.size() - 1
                                   ? QStringLiteral("border-top-right-radius: 14px; border-bottom-right-radius: 14px;")
                                   : QString();
        button->setStyleSheet(QStringLiteral("QToolButton { padding: 4px 14px; border: 1px solid %1; %2 color: %3; "
                                             "background: transparent; }"
                                             "QToolButton:checked { background: %4; color: %5; }"
                                             "QToolButton:disabled { color: %6; }")
                                  .arg(AppColors::css(colors.outlineVariant), radius, AppColors::css(colors.onSurface),
                                       AppColors::css(colors.primaryContainer), AppColors::css(colors.onPrimaryContainer),
                                       AppColors::css(AppColors::atAlpha(colors.onSurface, 0.38))));
        // A service without its key stays off.
        button->setEnabled(value == pickerPreset || (value == pickerUnsplash ? _client->config().isUnsplashEnabled()
                                                                             : _client->config().isPixabayEnabled()));
        // Each source is a tab the keyboard reaches and a screen reader toggles.
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAccessibleName(label);
        _sources->addButton(button, int(i));
        segmentRow->addWidget(button);
        // In an exclusive group one switch toggles two buttons, and only the one turned on
        // matters. The comparison with _filter also keeps the setChecked() in _refresh() from
        // starting a second change.
        connect(button, &QToolButton::toggled, this, [this, value](bool checked) {
            if (checked && value != _filter) _setFilter(value);
        });
    }
    segmentRow->addStretch(1);
    column->addWidget(segments);

    _credit = new SharedText(QString(), sharedTextFont(SharedTextRole::labelSmall), QColor(), 1, this);
    _credit->setObjectName(QStringLiteral("imagePickerCredit"));
    _credit->setColorSource([] { return SharedSchemeColors::current().onSurfaceVariant; });
    column->addWidget(_credit);

    _searchRow = new QWidget(this);
    auto *searchLine = new QHBoxLayout(_searchRow);
    searchLine->setContentsMargins(0, 0, 0, 0);
    searchLine->setSpacing(4);
    _searchField = new QLineEdit(defaultQuery(), _searchRow);
    _searchField->setObjectName(QStringLiteral("imagePickerSearchField"));
    _searchField->setPlaceholderText(appText(QString(MessageKeys::coverWorkSearchImagesHint)));
    _searchField->setAccessibleName(_searchField->placeholderText());
    _searchField->setStyleSheet(QStringLiteral("QLineEdit { padding: 6px 10px; border-radius: 10px; }"));
    connect(_searchField, &QLineEdit::returnPressed, this, [this] { _doSearch(); });
    searchLine->addWidget(_searchField, 1);
    _searchButton = new QToolButton(_searchRow);
    _searchButton->setObjectName(QStringLiteral("imagePickerSearchButton"));
    sharedBindLineIcon(_searchButton, QStringLiteral("search"), [] { return SharedSchemeColors::current().onSurfaceVariant; }, 18);
    _searchButton->setIconSize(QSize(18, 18));
    _searchButton->setAutoRaise(true);
    _searchButton->setToolTip(appText(QString(MessageKeys::documentImageSearchButton)));
    _searchButton->setAccessibleName(_searchButton->toolTip());
    // The lambda drops the clicked signal's bool, which a direct connection would pass on as
    // loadMore.
    connect(_searchButton, &QToolButton::clicked, this, [this] { _doSearch(); });
    searchLine->addWidget(_searchButton);
    column->addWidget(_searchRow);

    // _refresh() picks pages by index, so the order of adding counts: the presets are page 0 and
    // the online body is page 1.
    _bodies = new QStackedWidget(this);
    _presetPage = new QStackedWidget;
    // The ring is page 0 of the presets. The grid or the failure message is added later as page 1.
    static_cast<QStackedWidget *>(_presetPage)->addWidget(pickerCentred(new SharedProgressRing(24)));
    _bodies->addWidget(_presetPage);

    // The online pages are, in order, the ring at 0, the error at 1, the photo grid at 2 and the
    // empty message at 3. _refresh() relies on these numbers.
    _onlineStates = new QStackedWidget;
    _onlineStates->setObjectName(QStringLiteral("imagePickerOnlineBody"));
    _onlineStates->addWidget(pickerCentred(new SharedProgressRing(24)));
    _onlineError = pickerMessage(nullptr);
    _onlineError->setObjectName(QStringLiteral("imagePickerError"));
    _onlineError->setStyleSheet(QStringLiteral("color: #d32f2f;"));
    _onlineStates->addWidget(_onlineError);
    _photoGrid = new SharedTileGrid(3, 8, 0.75);
    _photoGrid->setObjectName(QStringLiteral("imagePickerPhotoGrid"));
    _onlineScroll = pickerScroll(_photoGrid, nullptr);
    _onlineScroll->setObjectName(QStringLiteral("imagePickerOnlineScroll"));
    // Scrolling near the end is what loads the next page; there is no button for it.
    connect(_onlineScroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &SharedImagePickerSheet::_onScroll);
    _onlineStates->addWidget(_onlineScroll);
    auto *empty = pickerMessage(nullptr);
    empty->setObjectName(QStringLiteral("imagePickerNoResults"));
    empty->setText(appText(QString(MessageKeys::coverWorkNoResults)));
    empty->setStyleSheet(QStringLiteral("color: #9e9e9e;"));
    _onlineStates->addWidget(empty);
    _bodies->addWidget(_onlineStates);
    column->addWidget(_bodies, 1);

    // The presets are loaded whatever source the sheet opens on, so switching to them later needs
    // no request.
    detachTask(this, _loadPresets(QPointer<SharedImagePickerSheet>(this), _lifetime), QStringLiteral("platform"));
    // This touches the buttons, the credit, the search row and both stacks, so it has to come
    // after all of them are built.
    _refresh();
}

// Covers a sheet that is destroyed without having been hidden or closed first.
SharedImagePickerSheet::~SharedImagePickerSheet() { _stop(); }

// Hiding, closing and destroying can all lead here, and only the first call does anything. The
// tasks share ownership of the flag, so they can still read it once the sheet is gone. Nothing in
// this class raises it again, so a stopped sheet starts no further search or download.
void SharedImagePickerSheet::_stop() {
    if (!_lifetime->alive) return;
    // The flag falls before the requests are aborted, so a task that wakes because of the abort
    // already finds the sheet stopped and reports nothing.
    _lifetime->alive = false;
    _client->abortAll();
}

// Finds the button by the object name given in the constructor; an unknown filter gives null.
QToolButton *SharedImagePickerSheet::sourceButton(const QString &filter) const {
    return findChild<QToolButton *>(QStringLiteral("imagePickerSource-") + filter);
}

// Pictures already found win over loading and errors. If the second page is loading or fails, the
// state stays "grid", and the ring and the error page appear only while there are no results.
QString SharedImagePickerSheet::onlineBodyState() const {
    if (_loading && _results.isEmpty()) return QStringLiteral("loading");
    if (_errorText && _results.isEmpty()) return QStringLiteral("error");
    if (!_results.isEmpty()) return QStringLiteral("grid");
    return QStringLiteral("empty");
}

void SharedImagePickerSheet::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A sheet can be shown more than once, for instance after its window was minimised, but the
    // opening search runs only the first time.
    if (_started) return;
    _started = true;
    if (_filter != pickerPreset) {
        // The search waits for the next turn of the event loop, after the show event is done. The
        // sheet may be stopped in between, so the flag is checked again.
        QTimer::singleShot(0, this, [this] {
            if (_lifetime->alive) _doSearch();
        });
    }
}

void SharedImagePickerSheet::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    // A minimised window hides it too (spontaneously); only a closing sheet stops it.
    if (!event->spontaneous()) _stop();
}

void SharedImagePickerSheet::closeEvent(QCloseEvent *event) {
    QWidget::closeEvent(event);
    _stop();
}

// Drops everything that belonged to the old source before the new one is shown. The new filter
// must be stored first, since _refresh() and _doSearch() read it.
void SharedImagePickerSheet::_setFilter(const QString &filter) {
    _filter = filter;
    _results.clear();
    _errorText.reset();
    // An answer still on its way belongs to the old source.
    ++_searchGeneration;
    // The outdated search returns before it would clear this flag, so it has to be cleared here;
    // otherwise the ring would stay and _onScroll() would load nothing more.
    _loading = false;
    _rebuildPhotoGrid();
    _refresh();
    // A new source searches by itself only after some search has been made. Someone who comes from
    // the presets without one sees the default query in the field and starts it by hand.
    if (filter != pickerPreset && !_lastQuery.isEmpty()) _doSearch();
}

// A new search starts again at page 1 with an empty grid. With loadMore the results stay and _page
// is used as it stands, since _runSearch() has already advanced it. Blank text changes nothing, so
// the current results remain.
void SharedImagePickerSheet::_doSearch(bool loadMore) {
    if (!_lifetime->alive) return;
    const QString text = TextRules::trim(_searchField->text());
    if (text.isEmpty()) return;
    if (!loadMore) {
        _page = 1;
        _results.clear();
        _rebuildPhotoGrid();
    }
    _lastQuery = text;
    // Set before the task starts, so further scroll events do not ask for the same page again.
    _loading = true;
    _errorText.reset();
    // Each search takes a new number, which makes the answer to an earlier one outdated even if it
    // arrives last.
    const quint64 generation = ++_searchGeneration;
    _refresh();
    // Filter, text and page are copied into the task, so typing or switching while it waits does
    // not alter the request.
    detachTask(this, _runSearch(QPointer<SharedImagePickerSheet>(this), _lifetime, generation, _filter, text, _page),
               QStringLiteral("platform"));
}

// The parameters are taken by value because the coroutine goes on after its caller has returned,
// and references could dangle by then. Failures are only noted in the catch blocks; the sheet is
// touched after the check below.
UiTask<> SharedImagePickerSheet::_runSearch(QPointer<SharedImagePickerSheet> self, std::shared_ptr<Lifetime> lifetime,
                                                 quint64 generation, QString filter, QString query, int page) {
    PhotoSearchClient *client = self->_client;
    std::optional<PhotoSearchPage> answer;
    std::optional<QString> failure;
    try {
        if (filter == pickerPixabay) {
            answer = co_await client->searchPixabay(query, page);
        } else {
            answer = co_await client->searchUnsplash(query, page);
        }
    } catch (const PhotoSearchStatusError &error) {
        // A failure without an HTTP status is shown with the code 0.
        failure = appText(QString(MessageKeys::coverWorkSearchProviderFailed),
                          {{QStringLiteral("provider"), filter == pickerPixabay ? QStringLiteral("Pixabay") : QStringLiteral("Unsplash")},
                           {QStringLiteral("statusCode"), QString::number(error.httpStatus().value_or(0))}});
    } catch (const std::exception &error) {
        failure = appText(QString(MessageKeys::coverWorkSearchNetworkError), {{QStringLiteral("error"), describeException(error)}});
    }
    // The lifetime is tested first because self is null once the sheet is destroyed; the order of
    // the two conditions keeps it from being read then.
    if (!lifetime->alive || generation != self->_searchGeneration) co_return;
    self->_loading = false;
    if (failure) {
        self->_errorText = failure;
    } else {
        const QList<SharedOnlinePicture> kept = answer->pictures;
        // The count includes the page just received. With 30 pictures held, 30 new ones and a
        // total of 100, 60 is less than 100 and more can be loaded; at 100 it stops.
        self->_hasMore = self->_results.size() + kept.size() < answer->total;
        self->_results += kept;
        // The page advances only on success, so after a failed page the next scroll near the end
        // asks for the same one again.
        self->_page += 1;
        self->_rebuildPhotoGrid();
    }
    self->_refresh();
}

// With a scroll range of 1000, loading starts at 900. When the whole range is 100 or less, any
// scroll movement qualifies.
void SharedImagePickerSheet::_onScroll(int value) {
    const int maximum = _onlineScroll->verticalScrollBar()->maximum();
    if (value >= maximum - 100 && _hasMore && !_loading && !_lastQuery.isEmpty()) {
        _doSearch(true);
    }
}

void SharedImagePickerSheet::_downloadAndApply(const SharedOnlinePicture &picture) {
    if (!_lifetime->alive) return;
    // The newest tap wins: the download of an earlier one is dropped (counted as superseded
    // before it is aborted, so its failure says nothing).
    const quint64 generation = ++_downloadGeneration;
    _client->abortDownloads();
    // The address marks the tapped cell: _refresh() puts the ring on each cell that carries it,
    // even after the grid has been rebuilt.
    _downloadingUrl = picture.imageUrl;
    _refresh();
    detachTask(this, _runDownload(QPointer<SharedImagePickerSheet>(this), _lifetime, generation, picture),
               QStringLiteral("platform"));
}

UiTask<> SharedImagePickerSheet::_runDownload(QPointer<SharedImagePickerSheet> self,
                                                   std::shared_ptr<Lifetime> lifetime, quint64 generation,
                                                   SharedOnlinePicture picture) {
    // Asked again after each wait, since the sheet can close or another picture can be tapped
    // meanwhile. The lifetime comes first so that a destroyed sheet is not read.
    const auto current = [&] { return lifetime->alive && generation == self->_downloadGeneration; };
    // A superseded download must not clear _downloadingUrl, which by then names the newer picture.
    const auto finish = [&] {
        if (current()) {
            self->_downloadingUrl.reset();
            self->_refresh();
        }
    };
    PhotoSearchClient *client = self->_client;
    const QString address = picture.imageUrl;
    std::optional<PhotoDownload> download;
    try {
        download = co_await client->download(address);
    } catch (const std::exception &) {
        download.reset();
    }
    // A download aborted by a newer tap or by closing ends here, before the failure message below.
    if (!current()) co_return;
    if (!download) {
        AppSnackBar::show(self, appText(QString(MessageKeys::coverWorkDownloadImageFailed)));
        finish();
        co_return;
    }
    std::optional<QString> stored;
    // Without a persist callback nothing is stored, and the picture is then not applied.
    if (self->_config.persistImageBytes) {
        // The callback is copied into the coroutine because the sheet, and its config with it, may
        // be destroyed while the bytes are being stored.
        const auto persist = self->_config.persistImageBytes;
        const QByteArray bytes = download->bytes;
        const QString mimeType = download->mimeType;
        try {
            stored = co_await persist(bytes, mimeType);
        } catch (const std::exception &) {
            // The check comes before the message because self may be gone after the wait.
            if (current()) AppSnackBar::show(self, appText(QString(MessageKeys::coverWorkDownloadImageFailed)));
            finish();
            co_return;
        }
    }
    // Closed or superseded while the bytes were stored: nothing is reported.
    if (!current()) co_return;
    if (stored) {
        if (self->_config.onSelected) self->_config.onSelected(*stored, picture.credit, picture.creditUrl);
        // The callback may close the sheet or start another download, so the state is checked once
        // more before the credit is written.
        if (current()) self->_appliedCredit = picture.credit;
    }
    finish();
}

// Builds the grid anew from _results. New cells start without a ring, so callers follow with
// _refresh(), which sets the busy one again.
void SharedImagePickerSheet::_rebuildPhotoGrid() {
    // Deleting later lets a cell finish an event it is still handling. The list is cleared right
    // away so that _refresh() no longer reaches cells waiting for deletion.
    for (QWidget *cell : _photoCells) cell->deleteLater();
    _photoCells.clear();
    if (_moreCell) _moreCell->deleteLater();
    _moreCell = nullptr;
    QList<QWidget *> cells;
    for (const SharedOnlinePicture &picture : _results) {
        // The grid shows the smaller thumbnail when there is one; the download uses the full
        // picture's address.
        const QString shown = picture.thumbnailUrl.isEmpty() ? picture.imageUrl : picture.thumbnailUrl;
        // Only addresses the services may name (https) are fetched; others show the broken picture.
        const QString source = _client->config().isAllowedAddress(QUrl(shown)) ? shown : QString();
        // The tap keeps its own copy of the picture, so it does not depend on _results, which a
        // new search empties.
        auto *cell = new PickerPictureCell(source, QStringLiteral("brokenImage"), picture.credit,
                                           [this, picture] { _downloadAndApply(picture); });
        cell->setObjectName(QStringLiteral("imagePickerPhoto"));
        // The full address is kept on the cell because _refresh() compares it with
        // _downloadingUrl; the thumbnail's address would not match.
        cell->setProperty("imageUrl", picture.imageUrl);
        cells.append(cell);
        _photoCells.append(cell);
    }
    // The ring tile is the last one in the grid but stays out of _photoCells, since _refresh()
    // casts each entry of that list to a picture cell.
    if (_hasMore && !_results.isEmpty()) {
        _moreCell = pickerCentred(new SharedProgressRing(18));
        _moreCell->setObjectName(QStringLiteral("imagePickerMoreCell"));
        cells.append(_moreCell);
    }
    static_cast<SharedTileGrid *>(_photoGrid)->setTiles(cells);
}

// Sets everything visible from the current fields and changes none of them, so it can be called
// again at any time.
void SharedImagePickerSheet::_refresh() {
    const bool online = _filter != pickerPreset;
    if (auto *button = sourceButton(_filter)) button->setChecked(true);
    _credit->setVisible(_appliedCredit.has_value());
    _credit->setText(_appliedCredit.value_or(QString()));
    _searchRow->setVisible(online);
    // The online state below is set even while the presets are showing, so the hidden page is
    // right when it comes into view.
    _bodies->setCurrentIndex(online ? 1 : 0);
    const QString state = onlineBodyState();
    if (state == QLatin1String("loading")) {
        _onlineStates->setCurrentIndex(0);
    } else if (state == QLatin1String("error")) {
        _onlineError->setText(_errorText.value_or(QString()));
        _onlineStates->setCurrentIndex(1);
    } else if (state == QLatin1String("grid")) {
        _onlineStates->setCurrentIndex(2);
    } else {
        _onlineStates->setCurrentIndex(3);
    }
    for (QWidget *cell : _photoCells) {
        // If two results share an address, both show the ring.
        static_cast<PickerPictureCell *>(cell)->setBusy(_downloadingUrl &&
                                                       cell->property("imageUrl").toString() == *_downloadingUrl);
    }
}

// Ends in exactly one of the two show methods, or in neither when the sheet stopped while the
// catalogue was loading. Both rely on this, as each adds its page and expects it at index 1.
UiTask<> SharedImagePickerSheet::_loadPresets(QPointer<SharedImagePickerSheet> self,
                                                   std::shared_ptr<Lifetime> lifetime) {
    QList<CoverLegacyCatalogItem> items;
    std::optional<QString> failure;
    try {
        const CoverLegacyCatalog catalog;
        items = co_await catalog.loadPictures();
    } catch (const std::exception &error) {
        failure = describeException(error);
    }
    // Checked before self is used, which is null once the sheet is destroyed.
    if (!lifetime->alive) co_return;
    if (failure) {
        self->_showPresetFailure(*failure);
    } else {
        self->_showPresets(items);
    }
}

void SharedImagePickerSheet::_showPresets(const QList<CoverLegacyCatalogItem> &items) {
    auto *grid = new SharedTileGrid(4, 8, 1.0);
    grid->setObjectName(QStringLiteral("imagePickerPresetGrid"));
    QList<QWidget *> cells;
    const bool preferEnglish = coverFontsPreferEnglish();
    // The catalogue's first picture is never offered.
    for (qsizetype i = 1; i < items.size(); ++i) {
        const std::optional<QString> path = items.at(i).previewAssetPath;
        // Stays empty for an item without a picture path, which makes its cell show the fallback
        // icon and ignore taps and the keyboard.
        std::function<void()> onTap;
        if (path) {
            const QString chosen = *path;
            // A preset is already a local choice, so its path goes straight to the callback,
            // without a download and without a credit or credit address.
            onTap = [this, chosen] {
                if (_lifetime->alive && _config.onSelected) _config.onSelected(chosen, std::nullopt, std::nullopt);
            };
        }
        auto *cell = new PickerPictureCell(path.value_or(QString()), QStringLiteral("image"),
                                           items.at(i).displayName(preferEnglish), onTap);
        cell->setObjectName(QStringLiteral("imagePickerPreset-") + items.at(i).id);
        // The cell's constructor sets the pointing hand for every cell; this takes it back where
        // nothing can be chosen.
        if (!path) cell->setCursor(Qt::ArrowCursor);
        cells.append(cell);
        _presetCells.append(cell);
    }
    grid->setTiles(cells);
    auto *pages = static_cast<QStackedWidget *>(_presetPage);
    // The ring stays in the stack as page 0, which puts the grid at index 1.
    pages->addWidget(pickerScroll(grid, nullptr));
    pages->setCurrentIndex(1);
}

// Takes the place the grid would have had, at index 1 behind the ring. The online sources are not
// affected and can still be used.
void SharedImagePickerSheet::_showPresetFailure(const QString &error) {
    auto *message = pickerMessage(nullptr);
    message->setObjectName(QStringLiteral("imagePickerPresetFailure"));
    message->setText(appText(QString(MessageKeys::coverWorkLoadFailed), {{QStringLiteral("error"), error}}));
    auto *pages = static_cast<QStackedWidget *>(_presetPage);
    pages->addWidget(message);
    pages->setCurrentIndex(1);
}

QCoro::Task<> showSharedImagePickerSheet(QWidget *context, QString title, SharedImagePickerConfig config) {
    AppSheetConfig sheet;
    sheet.title = title;
    sheet.maxWidth = 640;
    sheet.contentKey = QStringLiteral("sharedImagePickerSheetSurface");
    // The builder shares ownership of the config, so it does not refer to this function's
    // variables, and each sheet it builds receives its own copy.
    auto shared = std::make_shared<SharedImagePickerConfig>(std::move(config));
    const auto builder = [shared](AppSheetFrame &) -> QWidget * { return new SharedImagePickerSheet(*shared); };
    co_await AppSheet::show(context, sheet, builder);
}

} // namespace inkvale
