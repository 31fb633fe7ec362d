/*
 * Lets the user restyle a cover from a catalogue template, with each template shown as a preview
 * of that same cover. The first show loads the items once; the selected kind filters them into
 * _shown, and the grid builds cards just for cells scrolled into view. Cards hold an index into
 * _shown and ask the sheet for their picture when they paint, so they must be thrown away whenever
 * _shown changes. Previews are rendered on demand and cached. A tap commits the template to the
 * controller's draft and then runs the done callback.
 */
#include "features/cover/presentation/cover_novel_template_sheet.h"

#include "app/app_theme.h"
#include "app/platform/ui_task.h"
#include "app/theme_service.h"
#include "features/cover/domain/cover_draft_workflow.h"
#include "features/cover/presentation/cover_page_painter.h"
#include "features/cover/presentation/cover_static_preview.h"
#include "features/cover/presentation/cover_template_title.h"
#include "features/cover/presentation/designer/cover_designer_controller.h"
#include "features/cover/presentation/widgets/cover_segmented_choice.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"
#include "shared/presentation/shared_panel_colors.h"
#include "shared/presentation/shared_progress_ring.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace inkvale {

namespace {

// The strip at the card's foot for the title. previewRect leaves this much and a gap of 6 free, so
// a card 334 high has a preview area 306 high.
constexpr int templateTitleHeight = 22;

// The revision comes first and ends in a bar because previewImage drops old entries by that
// prefix: "7|" does not match a key that starts with "71|". Size and pixel ratio belong to the key
// since each gives a different image.
QString templatePreviewKey(qint64 revision, const QString &id, QSize size, double ratio) {
    return QString::number(revision) + QLatin1Char('|') + id + QLatin1Char('|') + QString::number(size.width()) +
           QLatin1Char('x') + QString::number(size.height()) + QLatin1Char('@') + QString::number(ratio);
}

} // namespace

// ---- card ----

NovelTemplateCard::NovelTemplateCard(NovelTemplateSheet *sheet, int index, QWidget *parent)
    : QAbstractButton(parent), _sheet(sheet), _index(index) {
    // The index must be valid in the sheet's shown items, as at() accepts nothing outside the
    // list. The title is copied into the button here, while the picture is looked up by index at
    // each paint.
    const CoverLegacyCatalogItem &item = sheet->shownItems().at(index);
    const QString title = coverTemplateTitle(item.name);
    setText(title);
    setAccessibleName(title);
    setToolTip(title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] { _sheet->_tap(_index); });
}

// The bound keeps the height from going negative: a card lower than 28 pixels gets an empty area,
// for which previewImage returns no image.
QRect NovelTemplateCard::previewRect() const { return QRect(0, 0, width(), std::max(0, height() - templateTitleHeight - 6)); }

void NovelTemplateCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const AppTheme &theme = ThemeService::instance()->theme();
    const QRect area = previewRect();
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(area), 12, 12);
    painter.fillPath(rounded, theme.scheme.surfaceContainerHigh);
    // A cache miss renders the preview right here, inside the paint event. A null image leaves
    // just the filled plate.
    const QImage preview = _sheet->previewImage(_index, area.size(), devicePixelRatioF());
    if (!preview.isNull()) {
        painter.save();
        painter.setClipPath(rounded);
        // Logical size, since the image holds more pixels than that on a high-density screen and
        // the raw size would put the centring off.
        const QSizeF shown = preview.deviceIndependentSize();
        painter.drawImage(QPointF(area.x() + (area.width() - shown.width()) / 2, area.y() + (area.height() - shown.height()) / 2),
                          preview);
        painter.restore();
    }
    if (hasFocus()) {
        painter.setPen(QPen(theme.scheme.primary, 2));
        painter.drawPath(rounded);
    }
    QFont font = painter.font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(theme.scheme.onSurface);
    const QRect titleBox(0, height() - templateTitleHeight, width(), templateTitleHeight);
    painter.drawText(titleBox, Qt::AlignCenter, QFontMetrics(font).elidedText(text(), Qt::ElideRight, width()));
}

// ---- sheet ----

QString NovelTemplateSheet::_templateKindOf(const CoverLegacyCatalogItem &item) {
    // A missing key, or data that is not an object, gives an empty Json, which does not equal
    // "image" and so counts as vector. The choice yields a temporary, and the const reference
    // keeps it alive to the end of the function.
    const Json &kind = item.data.is_object() && item.data.contains("templateKind") ? item.data["templateKind"] : Json();
    return kind == Json("image") ? QStringLiteral("image") : QStringLiteral("vector");
}

NovelTemplateSheet::NovelTemplateSheet(CoverLegacyCatalog catalog, CoverDesignerController *controller,
                                       std::function<void()> onDone, QWidget *parent)
    : QWidget(parent), _catalog(std::move(catalog)), _controller(controller), _onDone(std::move(onDone)),
      _imageLoads(new CoverPageImageLoads(this)) {
    setObjectName(QStringLiteral("cover-novel-template-sheet"));
    const SharedPanelColors colors = SharedPanelColors::fromTheme(ThemeService::instance()->theme());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    _kindChoice = new CoverSegmentedChoice({{QStringLiteral("image"), appText(QStringLiteral("coverWorkTemplateKindImage"))},
                                            {QStringLiteral("vector"), appText(QStringLiteral("coverWorkTemplateKindVector"))}},
                                           _selectedKind, [this](const QString &kind) { setSelectedKind(kind); }, colors,
                                           12);
    column->addWidget(_kindChoice, 0, Qt::AlignLeft);

    // Spinner, error and grid share the rest of the column; _showState leaves one of the three
    // visible.
    _spinner = new SharedProgressRing(28, colors.accent);
    column->addWidget(_spinner, 1, Qt::AlignCenter);
    _error = new QLabel;
    _error->setObjectName(QStringLiteral("cover-template-load-failed"));
    _error->setWordWrap(true);
    _error->setAlignment(Qt::AlignCenter);
    _error->setStyleSheet(QStringLiteral("color: #d32f2f; font-size: 13px;"));
    column->addWidget(_error, 1);
    _scroll = new QScrollArea;
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // _layoutCards sizes the canvas from the number of rows, so the scroll area must not stretch
    // it.
    _scroll->setWidgetResizable(false);
    _scroll->viewport()->setAutoFillBackground(false);
    _canvas = new QWidget;
    _canvas->setAutoFillBackground(false);
    _scroll->setWidget(_canvas);
    // Cell size follows the viewport's width, which can also change when the scroll bar comes or
    // goes, so the viewport is watched and not the sheet.
    _scroll->viewport()->installEventFilter(this);
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _layoutCards(); });
    column->addWidget(_scroll, 1);

    if (_controller) {
        // The previews follow the cover; the cache keys on the revision.
        connect(_controller, &CoverDesignerController::changed, this, [this] {
            // This only asks for a repaint. The new revision then misses the cache, and just the
            // cards that paint are rendered again.
            for (NovelTemplateCard *card : std::as_const(_cards)) card->update();
        });
    }
    // The cache key does not tell which pictures were at hand when a preview was drawn, so the
    // entries have to be cleared outright.
    connect(_imageLoads, &CoverPageImageLoads::arrived, this, [this] {
        // A picture came: previews drawn without it are drawn again.
        _previews.clear();
        for (NovelTemplateCard *card : std::as_const(_cards)) card->update();
    });
    _showState();
}

NovelTemplateSheet::~NovelTemplateSheet() = default;

void NovelTemplateSheet::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!_started) {
        _started = true;
        ++_loads;
        detachTask(this, _load(QPointer<NovelTemplateSheet>(this), _catalog), QStringLiteral("cover"));
    }
    _layoutCards();
}

UiTask<> NovelTemplateSheet::_load(QPointer<NovelTemplateSheet> self, CoverLegacyCatalog catalog) {
    QList<CoverLegacyCatalogItem> items;
    QString error;
    try {
        items = co_await catalog.loadNovelLayouts();
    } catch (const AppException &failure) {
        error = failure.message().isEmpty() ? failure.code() : failure.message();
    } catch (const std::exception &failure) {
        // fromUtf8 turns an empty text into an empty but non-null string, so the isNull test below
        // still sees a failure.
        error = QString::fromUtf8(failure.what());
    }
    if (!error.isNull()) {
        self->_state = LoadState::failed;
        const QHash<QString, QString> named{{QStringLiteral("error"), error}};
        self->_error->setText(appText(QStringLiteral("coverWorkLoadFailed"), named));
    } else {
        self->_state = LoadState::loaded;
        self->_items = std::move(items);
    }
    // Runs after a failure as well: it filters whatever items there are and switches from the
    // spinner to the error or the grid.
    self->setSelectedKind(self->_selectedKind);
}

// An unchanged kind is not skipped, because _load passes the current kind to fill the grid.
void NovelTemplateSheet::setSelectedKind(const QString &kind) {
    _selectedKind = kind;
    _kindChoice->setSelected(kind);
    _shown.clear();
    for (const CoverLegacyCatalogItem &item : std::as_const(_items)) {
        if (_templateKindOf(item) == kind) _shown.append(item);
    }
    // Each card's index refers to the former list, so none can be kept. The hash is emptied before
    // the scroll bar moves, because setValue can run _layoutCards through valueChanged, which
    // would find deleted cards there. Rendered previews stay, as their keys hold item ids and not
    // indices.
    qDeleteAll(_cards);
    _cards.clear();
    _showState();
    _scroll->verticalScrollBar()->setValue(0);
    // Needed even after setValue, which sends no signal when the bar is already at 0.
    _layoutCards();
}

void NovelTemplateSheet::_showState() {
    _spinner->setVisible(_state == LoadState::loading);
    _error->setVisible(_state == LoadState::failed);
    _scroll->setVisible(_state == LoadState::loaded);
}

// A viewport 400 wide gives (400 - 12) / 2 = 194, and 194 / 0.58 rounds to a height of 334. The
// lower bound of 1 covers a viewport without any width yet.
QSize NovelTemplateSheet::_cellSize() const {
    const int width = std::max(1, (_scroll->viewport()->width() - spacing * (columns - 1)) / columns);
    return {width, int(std::lround(width / cellAspect))};
}

void NovelTemplateSheet::_layoutCards() {
    if (_state != LoadState::loaded) return;
    const QSize cell = _cellSize();
    // Rounds up, so 5 items in 2 columns make 3 rows; with cells 334 high the canvas becomes 3 *
    // 334 + 2 * 12 = 1026 high.
    const int rows = int((_shown.size() + columns - 1) / columns);
    // Resized first because a shorter canvas can pull the scroll value back, and the visible range
    // is read from that value.
    _canvas->resize(_scroll->viewport()->width(), std::max(0, rows * cell.height() + std::max(0, rows - 1) * spacing));
    // Only cells that come into view are built.
    const int top = _scroll->verticalScrollBar()->value();
    const int bottom = top + _scroll->viewport()->height();
    for (int index = 0; index < _shown.size(); ++index) {
        const int row = index / columns;
        const QRect box(int(index % columns) * (cell.width() + spacing), row * (cell.height() + spacing), cell.width(),
                        cell.height());
        // A card built earlier gets its new place even when out of view; left at its old geometry
        // after a width change, it could overlap cells in view.
        if (box.bottom() < top || box.top() > bottom) {
            if (NovelTemplateCard *built = _cards.value(index)) built->setGeometry(box);
            continue;
        }
        NovelTemplateCard *card = _cards.value(index);
        if (!card) {
            card = new NovelTemplateCard(this, index, _canvas);
            _cards.insert(index, card);
        }
        card->setGeometry(box);
        // A child added to a parent that is already visible stays hidden until it is shown.
        card->show();
    }
}

bool NovelTemplateSheet::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _scroll->viewport() && event->type() == QEvent::Resize) _layoutCards();
    return QWidget::eventFilter(watched, event);
}

QList<NovelTemplateCard *> NovelTemplateSheet::builtCards() const {
    QList<NovelTemplateCard *> cards;
    // Goes by index because a QHash has no order of its own; the result follows the grid.
    for (int index = 0; index < _shown.size(); ++index) {
        if (NovelTemplateCard *card = _cards.value(index)) cards.append(card);
    }
    return cards;
}

NovelTemplateCard *NovelTemplateSheet::card(int index) const { return _cards.value(index); }

// Returns a null image without a controller, for an index outside the list, for an empty size and
// for item data that is not an object.
QImage NovelTemplateSheet::previewImage(int index, QSize size, double pixelRatio) {
    if (!_controller || index < 0 || index >= _shown.size() || size.isEmpty()) return {};
    const CoverLegacyCatalogItem &item = _shown.at(index);
    if (!item.data.is_object()) return {};
    const QString key = templatePreviewKey(_controller->revision(), item.id, size, pixelRatio);
    if (const auto found = _previews.constFind(key); found != _previews.constEnd()) return *found;
    // The template applied to a copy of the cover; the controller's draft stays as it is.
    const CoverDesignDraft draft = CoverDraftWorkflow::applyNovelTemplate(_controller->draft(), item.data);
    QImage image;
    if (coverCurrentPage(draft)) {
        // The smaller ratio fits the whole page: a box of 200 x 320 and a page of 800 x 1000 give
        // min(0.25, 0.32) = 0.25 and a picture of 200 x 250. At pixel ratio 2 the image then has
        // 400 x 500 pixels.
        const QSizeF page = coverPageSize(draft);
        const double scale = std::min(size.width() / page.width(), size.height() / page.height());
        const QSize shown(int(std::floor(page.width() * scale)), int(std::floor(page.height() * scale)));
        image = QImage((QSizeF(shown) * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(pixelRatio);
        // A new QImage starts with uninitialised pixels.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(scale, scale);
        CoverPagePainter::paint(painter, draft);
        painter.end();
        _imageLoads->startMissing(draft);
    }
    ++_rendered;
    // Entries of earlier revisions go as soon as a newer one is drawn.
    const QString prefix = QString::number(_controller->revision()) + QLatin1Char('|');
    for (auto it = _previews.begin(); it != _previews.end();) {
        it = it.key().startsWith(prefix) ? std::next(it) : _previews.erase(it);
    }
    // An image left null because the draft has no current page is stored too, so the same key is
    // not tried again.
    _previews.insert(key, image);
    return image;
}

void NovelTemplateSheet::_tap(int index) {
    if (index < 0 || index >= _shown.size()) return;
    const CoverLegacyCatalogItem item = _shown.at(index);
    // An item without object data changes nothing, yet the done callback still runs. That callback
    // is called through a local copy, which lasts even if the sheet is destroyed during the call.
    if (_controller && item.data.is_object()) {
        _controller->_commitDraft(CoverDraftWorkflow::applyNovelTemplate(_controller->draft(), item.data));
    }
    // The done callback may close the sheet and with it this card.
    if (std::function<void()> done = _onDone) done();
}

} // namespace inkvale
