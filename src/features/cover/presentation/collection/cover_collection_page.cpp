/*
 * Lets a work's cover draft be changed by picking items of one kind, with a preview beside the
 * choices. _load fetches the draft, _setPhase rebuilds the widgets for the outcome, and
 * _buildReady starts the separate load of the items. A click turns the current draft into a new
 * one and hands it to _saveNextDraft, which updates the preview at once and then waits for the
 * workflow to save. These steps share _draft, which each edit starts from, and _saving, which
 * blocks further choices while a save runs.
 */
#include "features/cover/presentation/collection/cover_collection_page.h"

#include "app/app_background.h"
#include "app/navigation/app_router.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_snack_bar.h"
#include "features/cover/domain/cover_draft_workflow.h"
#include "features/cover/presentation/collection/cover_missing_work_page.h"
#include "features/cover/presentation/cover_colors.h"
#include "features/cover/presentation/cover_font_swiper_sheet.h"
#include "shared/presentation/cover_resolved_image.h"
#include "features/cover/presentation/cover_route_workflow.h"
#include "features/cover/presentation/cover_static_preview.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/domain/app_exception.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr int collectionGridGap = 12;
constexpr double collectionTileAspect = 0.9;
constexpr int collectionColorSize = 28;

// There is no default case, so a compiler can warn when a new kind lacks a title; a value outside
// the enum gives an empty key.
QString collectionTitleKey(CoverCollectionKind kind) {
    switch (kind) {
    case CoverCollectionKind::picture: return QStringLiteral("coverRouteCollectionPictureTitle");
    case CoverCollectionKind::color: return QStringLiteral("coverRouteCollectionColorTitle");
    case CoverCollectionKind::font: return QStringLiteral("coverRouteCollectionFontTitle");
    case CoverCollectionKind::icon: return QStringLiteral("coverRouteCollectionIconTitle");
    case CoverCollectionKind::layout: return QStringLiteral("coverRouteCollectionLayoutTitle");
    }
    return {};
}

// Two columns of tiles 12 apart, each as high as its width / 0.9.
class CoverCollectionGrid : public QWidget {
public:
    // The tiles become children of the grid, which then owns them. The size policy has to announce
    // height-for-width, or a surrounding layout would not ask heightForWidth and would use the
    // size hint's height instead.
    explicit CoverCollectionGrid(QList<QWidget *> tiles, QWidget *parent = nullptr) : QWidget(parent), _tiles(std::move(tiles)) {
        setObjectName(QStringLiteral("cover-collection-grid"));
        for (QWidget *tile : _tiles) tile->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // Rounds up, so an odd last tile gets a row of its own. Five tiles at width 360 make 3
        // rows of 193 with 2 gaps of 12, 603 in all.
        const int rows = int((_tiles.size() + 1) / 2);
        // Without this an empty grid would come out at minus one gap.
        if (rows == 0) return 0;
        return rows * _tileHeight(width) + (rows - 1) * collectionGridGap;
    }
    QSize sizeHint() const override { return {360, heightForWidth(360)}; }

protected:
    // Tiles are placed by hand from the same width and height helpers that heightForWidth uses, so
    // the last row ends where the reported height does. Tile 3 lands in column 1 of row 1.
    void resizeEvent(QResizeEvent *) override {
        const int tileWidth = _tileWidth(width());
        const int tileHeight = _tileHeight(width());
        for (qsizetype i = 0; i < _tiles.size(); ++i) {
            const int column = int(i % 2);
            const int row = int(i / 2);
            _tiles[i]->setGeometry(column * (tileWidth + collectionGridGap), row * (tileHeight + collectionGridGap),
                                   tileWidth, tileHeight);
        }
    }

private:
    // At least one pixel, so a grid narrower than 14 does not produce empty or negative tile
    // sizes.
    static int _tileWidth(int width) { return std::max(1, (width - collectionGridGap) / 2); }
    static int _tileHeight(int width) { return int(std::lround(_tileWidth(width) / collectionTileAspect)); }

    QList<QWidget *> _tiles;
};

// A solid colour as a 28 × 28 circle with a thin light border.
class CoverCollectionColorButton : public QAbstractButton {
public:
    CoverCollectionColorButton(const QString &color, QWidget *parent = nullptr) : QAbstractButton(parent), _color(color) {
        setObjectName(QStringLiteral("cover-color-solid-") + color);
        setFixedSize(collectionColorSize, collectionColorSize);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // A colour that cannot be parsed becomes transparent, which leaves only the border
        // visible.
        _fill = CoverColors::parseColor(Json(color.toStdString())).value_or(QColor(Qt::transparent));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset keeps the antialiased border inside the widget, where it would otherwise be
        // cut off at the edges.
        const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setBrush(_fill);
        painter.setPen(QPen(QColor(0, 0, 0, 31), 1));
        painter.drawEllipse(circle);
        if (hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(SharedSchemeColors::of(this).primary, 2));
            painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }

private:
    QString _color;
    QColor _fill;
};

// The buttons here paint themselves and set no button text, so assistive tools get a name only
// through this call.
void setCollectionAccessibleText(QWidget *widget, const QString &text) {
    widget->setAccessibleName(text);
    widget->setToolTip(sharedPlainToolTip(text));
}

} // namespace

// These names go into widget object names and into the source string passed to every save, so
// renaming one changes both. They are identifiers, not display text, and are not translated.
QString coverCollectionKindName(CoverCollectionKind kind) {
    switch (kind) {
    case CoverCollectionKind::picture: return QStringLiteral("picture");
    case CoverCollectionKind::color: return QStringLiteral("color");
    case CoverCollectionKind::font: return QStringLiteral("font");
    case CoverCollectionKind::icon: return QStringLiteral("icon");
    case CoverCollectionKind::layout: return QStringLiteral("layout");
    }
    return {};
}

// Looks the text up on each call, so retranslation callbacks call it again instead of keeping an
// earlier result.
QString coverCollectionTitle(CoverCollectionKind kind) { return appText(collectionTitleKey(kind)); }

// ---- tile ----

CollectionTile::CollectionTile(const CoverLegacyCatalogItem &item, QWidget *parent)
    : QAbstractButton(parent), _name(item.displayName(coverFontsPreferEnglish())) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setCollectionAccessibleText(this, _name);
    // Items without a preview path start no load, and paintEvent draws their name in the picture
    // area instead.
    if (item.previewAssetPath && !item.previewAssetPath->isEmpty()) {
        detachTask(this, _loadPicture(QPointer<CollectionTile>(this), *item.previewAssetPath), QStringLiteral("platform"));
    }
}

// The path is taken by value so that it stays valid across the suspension, after the item passed
// to the constructor may be gone. A null image changes nothing visible, since paintEvent then
// keeps drawing the name.
UiTask<> CollectionTile::_loadPicture(QPointer<CollectionTile> self, QString path) {
    const QImage picture = co_await resolveCoverImage(path);
    self->_picture = picture;
    self->update();
}

// Uses the same ratio as the grid, so a tile has the same shape in either: 160 wide gives 178
// high.
int CollectionTile::heightForWidth(int width) const { return int(std::lround(width / collectionTileAspect)); }

QSize CollectionTile::sizeHint() const { return {160, heightForWidth(160)}; }

void CollectionTile::paintEvent(QPaintEvent *) {
    const SharedSchemeColors scheme = SharedSchemeColors::of(this);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(box, 12, 12);
    painter.fillPath(outline, scheme.surfaceContainerLow);

    const QFont nameFont = sharedTextFont(SharedTextRole::labelMedium);
    const QFontMetrics metrics(nameFont);
    // Room for two lines of the name plus the 10 pixel margin above and below it. With a line
    // spacing of 16 this reserves 52, and the picture gets what is left, down to zero in a very
    // low tile.
    const int nameHeight = 2 * metrics.lineSpacing() + 20;
    const QRectF upper(box.left(), box.top(), box.width(), std::max(0.0, box.height() - nameHeight));
    if (!_picture.isNull()) {
        painter.save();
        QPainterPath top;
        // Only the top corners should be round. The rounded rectangle reaches 12 below the picture
        // area, and the intersection cuts that part off along with its round bottom corners.
        top.addRoundedRect(upper.adjusted(0, 0, 0, 12), 12, 12);
        top = top.intersected([&] {
            QPainterPath clip;
            clip.addRect(upper);
            return clip;
        }());
        painter.setClipPath(top);
        // Scales the picture to cover the area without distortion, then centres it; what sticks
        // out is hidden by the clip. A 100 × 200 picture in an area 150 × 120 becomes 150 × 300,
        // losing 90 at the top and at the bottom.
        const QSizeF scaled = QSizeF(_picture.size()).scaled(upper.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(upper.center().x() - scaled.width() / 2, upper.center().y() - scaled.height() / 2,
                            scaled.width(), scaled.height());
        painter.drawImage(target, _picture);
        painter.restore();
    } else {
        painter.setPen(scheme.onSurfaceVariant);
        painter.setFont(nameFont);
        painter.drawText(upper.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, _name);
    }

    // The name below, at most two lines, cut with an ellipsis.
    const QRectF lower = QRectF(box.left(), upper.bottom(), box.width(), box.bottom() - upper.bottom()).adjusted(10, 10, -10, -10);
    painter.setPen(scheme.onSurface);
    painter.setFont(nameFont);
    QString shown = _name;
    // The layout is never drawn. It only finds where the second line starts, so that the rest of
    // the name from there can be shortened to one line.
    QTextLayout layout(_name, nameFont);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (first.isValid()) {
        first.setLineWidth(lower.width());
        // A name that fits on one line has no second line and is drawn unchanged.
        QTextLine second = layout.createLine();
        if (second.isValid()) {
            second.setLineWidth(lower.width());
            const QString rest = _name.mid(second.textStart());
            shown = _name.left(second.textStart()) + QLatin1Char('\n') +
                    metrics.elidedText(rest, Qt::ElideRight, int(lower.width()));
        }
    }
    layout.endLayout();
    painter.drawText(lower, Qt::AlignLeft | Qt::AlignTop, shown);

    painter.setBrush(Qt::NoBrush);
    // The outline is drawn last, so neither the fill nor the picture covers it, and it doubles as
    // the focus mark.
    painter.setPen(QPen(hasFocus() ? scheme.primary : scheme.outlineVariant, hasFocus() ? 2 : 1));
    painter.drawPath(outline);
}

// ---- preview panel ----

CollectionPreviewPanel::CollectionPreviewPanel(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cover-collection-preview-panel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("cover-collection-preview-title"));
    _title->setFont(sharedTextFont(SharedTextRole::titleMedium, 600));
    // Plain text keeps the label from reading a title with angle brackets as markup.
    _title->setTextFormat(Qt::PlainText);
    column->addWidget(_title);
    _preview = new CoverStaticPreview({}, this);
    _preview->setObjectName(QStringLiteral("cover-collection-preview"));
    _preview->setMaximumWidth(300);
    _preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Centred, at most 300 wide, in the space below the title.
    auto *centred = new QHBoxLayout;
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addStretch(0);
    centred->addWidget(_preview, 1);
    centred->addStretch(0);
    column->addLayout(centred, 1);
}

void CollectionPreviewPanel::setTitle(const QString &title) { _title->setText(title); }

void CollectionPreviewPanel::paintEvent(QPaintEvent *) {
    const SharedSchemeColors scheme = SharedSchemeColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(scheme.outlineVariant, 1));
    painter.setBrush(scheme.surfaceContainerLow);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

// ---- page ----

const QStringList &CoverCollectionPage::solidColors() {
    // Each string serves as the colour to apply, as the suffix of the button's object name and as
    // the id in the save source.
    static const QStringList colors = {QStringLiteral("#f8f1e7"), QStringLiteral("#1f1a17"), QStringLiteral("#d97f54"),
                                       QStringLiteral("#5a3f2e"), QStringLiteral("#4c64b8"), QStringLiteral("#2f9c7a"),
                                       QStringLiteral("#ffffff"), QStringLiteral("#202020")};
    return colors;
}

CoverCollectionPage::CoverCollectionPage(CoverCollectionKind kind, std::shared_ptr<CoverRouteWorkflow> workflow,
                                         CoverLegacyCatalog catalog, QWidget *parent)
    : QWidget(parent), _kind(kind), _workflow(std::move(workflow)), _catalog(std::move(catalog)) {
    setObjectName(QStringLiteral("cover-collection-page"));
    // The root layout has to exist before _setPhase, which adds the content of each phase to it.
    _root = new QVBoxLayout(this);
    _root->setContentsMargins(0, 0, 0, 0);
    _root->setSpacing(0);
    _setPhase(Phase::loading);
    detachTask(this, _load(), QStringLiteral("platform"));
}

CoverCollectionPage::~CoverCollectionPage() = default;

// Works out the draft that picking an item leads to and leaves the page's own state alone. A
// picture without a path, or a colour or layout whose data is not an object, gives the draft back
// unchanged.
CoverDesignDraft CoverCollectionPage::editFor(CoverCollectionKind kind, const CoverDesignDraft &draft,
                                             const CoverLegacyCatalogItem &item) {
    switch (kind) {
    case CoverCollectionKind::picture:
        if (!item.previewAssetPath || item.previewAssetPath->isEmpty()) return draft;
        return CoverDraftWorkflow::applyBackgroundImage(draft, *item.previewAssetPath);
    case CoverCollectionKind::color:
        return item.data.is_object() ? CoverDraftWorkflow::applyGradient(draft, item.data) : draft;
    case CoverCollectionKind::font:
        // "Font" is the default font: no family of its own.
        return CoverDraftWorkflow::applyFontFamily(draft, item.id == QLatin1String("Font") ? QString() : item.id);
    case CoverCollectionKind::icon:
        return CoverDraftWorkflow::addIconNode(draft, item.id);
    case CoverCollectionKind::layout:
        return item.data.is_object() ? CoverDraftWorkflow::applyLayout(draft, item.data) : draft;
    }
    return draft;
}

UiTask<> CoverCollectionPage::_load() {
    _setPhase(Phase::loading);
    // Taking the next generation makes any load still running outdated.
    co_await _runLoad(this, _workflow, _loadGeneration.next());
}

// Keeps a failure aside instead of handling it in the catch block, so that the one generation
// check below covers results and failures alike. The outcome is a draft, no draft for a missing
// work, or an error the user can retry.
UiTask<> CoverCollectionPage::_runLoad(QPointer<CoverCollectionPage> self, std::shared_ptr<CoverRouteWorkflow> workflow,
                                            qint64 generation) {
    std::optional<CoverDesignDraft> draft;
    std::exception_ptr failure;
    try {
        draft = co_await workflow->loadDraft();
    } catch (...) {
        failure = std::current_exception();
    }
    // A load that has been overtaken must not touch the page. If a second load starts while the
    // first is waiting, the first stops here, whatever it brought back.
    if (!self->_loadGeneration.isCurrent(generation)) co_return;
    if (failure) {
        reportDetachedFailure(failure, QStringLiteral("platform"));
        // Set before the phase changes, because _setPhase copies the error into the message it
        // builds.
        self->_loadError = describeException(failure);
        self->_setPhase(Phase::failed);
        co_return;
    }
    if (!draft) {
        self->_setPhase(Phase::missing);
        co_return;
    }
    // Stored before the phase changes, because _buildReady gives the draft to the preview.
    self->_draft = std::move(draft);
    self->_setPhase(Phase::ready);
}

UiTask<QList<CoverLegacyCatalogItem>> CoverCollectionPage::_loadItems() const {
    co_return co_await _loadItemsOf(_kind, _catalog);
}

// Kind and catalog are passed by value, so the coroutine works on its own copies while it is
// suspended.
QCoro::Task<QList<CoverLegacyCatalogItem>> CoverCollectionPage::_loadItemsOf(CoverCollectionKind kind,
                                                                           CoverLegacyCatalog catalog) {
    switch (kind) {
    case CoverCollectionKind::picture: co_return co_await catalog.loadPictures();
    case CoverCollectionKind::color: co_return co_await catalog.loadGradients();
    case CoverCollectionKind::font: co_return co_await catalog.loadFonts();
    case CoverCollectionKind::icon: co_return co_await catalog.loadIcons();
    case CoverCollectionKind::layout: co_return co_await catalog.loadLayouts();
    }
    co_return {};
}

// A failure here does not change the phase: only the item area shows the error, while the preview,
// the app bar and the solid colours stay usable.
UiTask<> CoverCollectionPage::_runLoadItems(QPointer<CoverCollectionPage> self, CoverCollectionKind kind,
                                                 CoverLegacyCatalog catalog) {
    QList<CoverLegacyCatalogItem> items;
    std::optional<QString> failure;
    try {
        items = co_await _loadItemsOf(kind, catalog);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    if (failure) {
        self->_showItemsFailed(*failure);
    } else {
        self->_showItems(items);
    }
}

UiTask<> CoverCollectionPage::_applyCatalogItem(CoverLegacyCatalogItem item) {
    // A choice made without a draft or during a save is dropped, not queued. Otherwise two saves
    // could overlap and finish in either order.
    if (!_draft || _saving) co_return;
    // The edit starts from the draft as last changed, so choices add up instead of replacing each
    // other.
    const CoverDesignDraft next = editFor(_kind, *_draft, item);
    // An item whose edit did not apply is still saved, under its own id.
    co_await _saveNextDraft(next, item.id);
}

UiTask<> CoverCollectionPage::_applySolidColor(QString color) {
    // Solid colours follow the same rule as catalog items, since both share _draft and the save.
    if (!_draft || _saving) co_return;
    const CoverDesignDraft next = CoverDraftWorkflow::applySolidColor(*_draft, color);
    co_await _saveNextDraft(next, color);
}

// Shows the new draft first and saves it afterwards. A failed save does not bring the old draft
// back: _draft and the preview keep the change, so the next choice builds on it and saves both.
UiTask<> CoverCollectionPage::_saveNextDraft(CoverDesignDraft next, QString id) {
    // Set before the first suspension, so a click handled while the save is waiting already finds
    // it.
    _saving = true;
    _draft = next;
    if (_previewPanel) _previewPanel->preview()->setDraft(next);
    _refreshEnabled();
    // The local copy keeps the workflow alive for as long as the save is suspended.
    const std::shared_ptr<CoverRouteWorkflow> workflow = _workflow;
    // The source names the kind and the choice: picking the font item with the id "Font" gives
    // "au-cover-008-font-Font".
    const QString source = QStringLiteral("au-cover-008-") + coverCollectionKindName(_kind) + QLatin1Char('-') + id;
    std::exception_ptr failure;
    try {
        co_await workflow->saveDraft(next, source, this);
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared on every path, so the next tap tries again.
    _saving = false;
    _refreshEnabled();
    if (failure) {
        reportDetachedFailure(failure, QStringLiteral("platform"));
        // The fallback code for failures that carry none. Rethrowing is the way to get at the type
        // behind an exception_ptr; an AppException with a code replaces the fallback, and the
        // empty handler stops anything else from escaping.
        QString code = QStringLiteral("cover_save_failed");
        try {
            std::rethrow_exception(failure);
        } catch (const AppException &error) {
            if (!error.code().isEmpty()) code = error.code();
        } catch (...) {
        }
        AppSnackBar::show(this, appText(QStringLiteral("coverWorkSaveFailed"), {{QStringLiteral("code"), code}}));
    }
    // Emitted last, when _saving is already cleared, so a receiver can start another choice right
    // away. It carries false after a failure.
    emit saveFinished(!failure);
}

// Leaves for the work's cover route without waiting for a running save, and does nothing when the
// page sits under no router.
void CoverCollectionPage::done() {
    AppRouter *router = AppRouter::of(this);
    if (!router) return;
    // Encoding keeps the id a single path segment: "a/b" becomes "a%2Fb" instead of adding a level
    // to the route.
    const QString workId = QString::fromUtf8(QUrl::toPercentEncoding(_workflow->workId()));
    router->go(QStringLiteral("/cover/") + workId);
}

// Replaces the whole content on every call, even when the phase stays the same. The items and the
// draft live in the page, not in the widgets, and so survive the rebuild.
void CoverCollectionPage::_setPhase(Phase phase) {
    _phase = phase;
    if (_content) {
        _content->hide();
        // Deletion is deferred because the call can come from a click on the retry button, which
        // belongs to this content and must outlive its own signal. Hiding takes the old content
        // out of view until then.
        _content->deleteLater();
    }
    // All of these point into the old content. Clearing them is also how _showItems and
    // _showItemsFailed learn that there is no item area to fill.
    _content = nullptr;
    _previewPanel = nullptr;
    _itemColumn = nullptr;
    _itemGrid = nullptr;
    _choices.clear();
    if (phase == Phase::missing) {
        const CoverCollectionKind kind = _kind;
        _content = new CoverMissingWorkPage([kind] { return coverCollectionTitle(kind); }, this);
        _root->addWidget(_content);
        return;
    }
    if (phase == Phase::ready) {
        _buildReady();
        return;
    }
    // Loading and failed share this scaffold and differ only in the body put into it.
    _content = new QWidget(this);
    auto *scaffold = new SharedFeatureScaffold(720, _content);
    auto *layout = new QVBoxLayout(_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);
    const CoverCollectionKind kind = _kind;
    connectRetranslate(scaffold, [scaffold, kind] { scaffold->setTitle(coverCollectionTitle(kind)); });
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 48, 0, 48);
    column->setSpacing(12);
    if (phase == Phase::loading) {
        _content->setObjectName(QStringLiteral("cover-collection-loading"));
        auto *ring = new SharedProgressRing(32, SharedSchemeColors::of(this).primary, body);
        ring->setAccessibleName(coverCollectionTitle(kind));
        column->addWidget(ring, 0, Qt::AlignCenter);
    } else {
        _content->setObjectName(QStringLiteral("cover-collection-failed"));
        auto *message = new QLabel(body);
        message->setObjectName(QStringLiteral("cover-collection-open-failed"));
        message->setWordWrap(true);
        message->setAlignment(Qt::AlignCenter);
        // The message includes error text from an exception, which must not be read as markup.
        message->setTextFormat(Qt::PlainText);
        auto *retry = new QPushButton(body);
        retry->setObjectName(QStringLiteral("cover-collection-retry"));
        retry->setProperty("appButton", QStringLiteral("outlined"));
        connect(retry, &QPushButton::clicked, this, [this] { detachTask(this, _load(), QStringLiteral("platform")); });
        // The callback keeps its own copy, so a later change of language repeats the error this
        // content was built for.
        const QString error = _loadError;
        connectRetranslate(message, [message, retry, error] {
            message->setText(appText(QStringLiteral("coverWorkOpenFailed"), {{QStringLiteral("error"), error}}));
            retry->setText(appText(QStringLiteral("coverWorkRetry")));
            retry->setAccessibleName(retry->text());
        });
        column->addWidget(message);
        column->addWidget(retry, 0, Qt::AlignHCenter);
    }
    scaffold->setContent(body);
    _root->addWidget(_content);
}

// Builds the ready content and only then deals with the items, because _showItems needs the column
// and the placeholder made here.
void CoverCollectionPage::_buildReady() {
    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("cover-collection-ready"));
    auto *outer = new QVBoxLayout(_content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("cover-collection-app-bar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 12, 6);
    barRow->setSpacing(4);
    barRow->addWidget(sharedRouterBackButton(this, QStringLiteral("cover-collection-back"), bar));
    barRow->addSpacing(4);
    auto *title = new QLabel(bar);
    title->setObjectName(QStringLiteral("cover-collection-title"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(sharedTextFont(SharedTextRole::titleLarge, 700));
    barRow->addWidget(title, 1);
    // The check mark stays available while a save runs.
    auto *doneButton = new QToolButton(bar);
    doneButton->setObjectName(QStringLiteral("cover-collection-done"));
    doneButton->setAutoRaise(true);
    doneButton->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(doneButton, QStringLiteral("check"), [doneButton] { return SharedSchemeColors::of(doneButton).onSurface; }, 22);
    connect(doneButton, &QToolButton::clicked, this, [this] { done(); });
    barRow->addWidget(doneButton);
    outer->addWidget(new AppGlassAppBar(bar, _content));

    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("cover-collection-items"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, from which the grid derives its tile sizes
    // and height; only vertical scrolling is left.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *items = new QWidget;
    items->setAutoFillBackground(false);
    _itemColumn = new QVBoxLayout(items);
    _itemColumn->setContentsMargins(0, 0, 0, 0);
    _itemColumn->setSpacing(0);
    scroll->setWidget(items);

    // The solid colours are fixed, so they can be used before the catalog's gradients arrive, or
    // if they fail to load.
    if (_kind == CoverCollectionKind::color) {
        auto *colors = new QWidget(items);
        colors->setObjectName(QStringLiteral("cover-collection-solid-colors"));
        auto *wrap = new QHBoxLayout(colors);
        wrap->setContentsMargins(0, 0, 0, 0);
        wrap->setSpacing(8);
        for (const QString &color : solidColors()) {
            auto *button = new CoverCollectionColorButton(color, colors);
            connect(button, &QAbstractButton::clicked, this,
                    [this, color] { detachTask(this, _applySolidColor(color), QStringLiteral("platform")); });
            connectRetranslate(button, [button, color] {
                setCollectionAccessibleText(button, appText(QStringLiteral("coverCollectionSolidColor"),
                                                            {{QStringLiteral("color"), color}}));
            });
            wrap->addWidget(button);
            _choices.append(button);
        }
        wrap->addStretch(1);
        _itemColumn->addWidget(colors);
        _itemColumn->addSpacing(12);
    }
    auto *ring = new SharedProgressRing(24, SharedSchemeColors::of(this).primary, items);
    ring->setObjectName(QStringLiteral("cover-collection-items-loading"));
    // Despite its name this holds whatever fills the item slot: first the ring, then the grid or
    // an error message. The later widgets find their position through it.
    _itemGrid = ring;
    _itemColumn->addWidget(ring, 0, Qt::AlignHCenter);
    // Takes up the spare height, so that the slot above stays at the top.
    _itemColumn->addStretch(1);
    row->addWidget(scroll, 4);

    _previewPanel = new CollectionPreviewPanel(body);
    if (_draft) _previewPanel->preview()->setDraft(*_draft);
    row->addWidget(_previewPanel, 3);
    outer->addWidget(body, 1);

    const CoverCollectionKind kind = _kind;
    CollectionPreviewPanel *panel = _previewPanel;
    // The callback hangs on the title but also uses the button and the panel. All three belong to
    // the same content and go away with it.
    connectRetranslate(title, [title, doneButton, panel, kind] {
        const QString text = coverCollectionTitle(kind);
        title->setText(text);
        panel->setTitle(text);
        SharedFeatureScaffold::setActionLabel(doneButton, appText(QStringLiteral("done")));
    });
    _root->addWidget(_content);

    // A rebuilt page reuses items it already has. If their load is still running, no second one
    // starts; the running one fills whichever column exists when it ends.
    if (_itemsLoaded) {
        _showItems(_items);
    } else if (!_itemsRequested) {
        _itemsRequested = true;
        detachTask(this, _runLoadItems(QPointer<CoverCollectionPage>(this), _kind, _catalog), QStringLiteral("platform"));
    }
    // New buttons start enabled, so a rebuild during a save has to disable them here.
    _refreshEnabled();
}

void CoverCollectionPage::_showItems(const QList<CoverLegacyCatalogItem> &items) {
    // Kept even when there is no column at the moment, so that the next _buildReady can show them.
    // That method passes _items itself, which makes this a harmless self-assignment.
    _items = items;
    _itemsLoaded = true;
    if (!_itemColumn) return;
    QList<QWidget *> tiles;
    const QString kindName = coverCollectionKindName(_kind);
    for (const CoverLegacyCatalogItem &item : items) {
        // Created without a parent; the grid below adopts the tile.
        auto *tile = new CollectionTile(item);
        tile->setObjectName(QStringLiteral("cover-collection-") + kindName + QLatin1Char('-') + item.id);
        // The item is captured by value, because the list it comes from need not outlive this
        // call.
        connect(tile, &QAbstractButton::clicked, this,
                [this, item] { detachTask(this, _applyCatalogItem(item), QStringLiteral("platform")); });
        tiles.append(tile);
        _choices.append(tile);
    }
    auto *grid = new CoverCollectionGrid(tiles);
    // The old widget stays in the layout until its deferred deletion, so its index is still valid
    // and the grid goes in just before it, above the stretch.
    const int index = _itemColumn->indexOf(_itemGrid);
    _itemGrid->deleteLater();
    _itemColumn->insertWidget(index, grid);
    _itemGrid = grid;
    _refreshEnabled();
}

void CoverCollectionPage::_showItemsFailed(const QString &error) {
    // Allows another try: with the items still not loaded, the next _buildReady requests them
    // again.
    _itemsRequested = false;
    if (!_itemColumn) return;
    auto *message = new QLabel(appText(QStringLiteral("coverWorkLoadFailed"), {{QStringLiteral("error"), error}}));
    message->setObjectName(QStringLiteral("cover-collection-items-failed"));
    message->setWordWrap(true);
    message->setTextFormat(Qt::PlainText);
    const int index = _itemColumn->indexOf(_itemGrid);
    _itemGrid->deleteLater();
    _itemColumn->insertWidget(index, message);
    _itemGrid = message;
}

void CoverCollectionPage::_refreshEnabled() {
    // The pointers are guarded because the buttons belong to the content and can be deleted while
    // still listed; a deleted one reads as null and is skipped.
    for (const QPointer<QAbstractButton> &choice : _choices) {
        if (choice) choice->setEnabled(!_saving);
    }
}

} // namespace inkvale
