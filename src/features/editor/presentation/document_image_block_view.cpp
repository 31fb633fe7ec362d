/*
 * Paints image blocks on top of an editor view's text and floats a small action bar over the
 * picture under the pointer. The block view hangs on the editor view as a child object and acts on
 * two inputs: the overlay painter callback and the viewport's mouse events. Painting drives
 * loading: an exposed block whose picture is missing gets a placeholder and starts one load, whose
 * end asks for a repaint that finds the picture in the cache. Painting and hovering share
 * pictureRect, so the bar appears exactly where a picture or its placeholder is placed. The bar's
 * buttons act on the editor state through a path updated at each hover.
 */
#include "features/editor/presentation/document_image_block_view.h"

#include "app/platform/ui_task.h"
#include "app/theme_service.h"
#include "features/editor/domain/document_image_commands.h"
#include "features/editor/domain/editor_keys.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/slatework_toolbar_icon.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/data/file_task.h"
#include "shared/data/network_image_loader.h"
#include "shared/presentation/shared_tinted_svg.h"

#include <QAbstractTextDocumentLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>

namespace inkvale {

namespace {

// Key under which the constructor stores the block view on the editor view and under which of()
// finds it again; both have to use the same one.
const char *const imageBlockViewProperty = "inkvaleDocumentImageBlockView";

// Decides which loader _load uses: everything that is not http or https, in either letter case,
// goes to decodeLocal.
bool imageBlockIsWeb(const QString &url) {
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QList<NodePath> imageBlockPaths(const EditorDocument &document) {
    QList<NodePath> paths;
    document.walk([&paths](const DocumentNode &node, const NodePath &path) {
        if (node.type == BlockTypes::image) paths.append(path);
        return true;
    });
    return paths;
}

// A plain frame line is drawn in the WindowText colour, so the theme colour is set through the
// palette.
QFrame *imageBarSeparator(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFixedWidth(1);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, ThemeService::instance()->theme().scheme.outlineVariant);
    line->setPalette(palette);
    return line;
}

} // namespace

// ---- Action bar

DocumentImageActionMenu::DocumentImageActionMenu(EditorState *state, const NodePath &path,
                                                 DocumentImageServices services, QWidget *parent)
    : QWidget(parent), _state(state), _path(path), _services(std::move(services)) {
    // Builds the whole bar once. Later hovers only change its path and position, so the buttons
    // must read _path when clicked and not keep the path given here.
    setObjectName(QStringLiteral("document-image-action-menu"));
    setAccessibleName(appText(QString(MessageKeys::documentImageActions)));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(2);
    const QColor tint = ThemeService::instance()->theme().scheme.onSurfaceVariant;
    const auto addButton = [this, row, tint](const QString &label, SlateworkToolbarIcon icon, std::function<void()> action) {
        auto *button = new QToolButton(this);
        button->setToolTip(label);
        button->setAccessibleName(label);
        button->setAutoRaise(true);
        button->setFixedSize(30, 30);
        button->setIconSize(QSize(17, 17));
        button->setIcon(QIcon(QPixmap::fromImage(
            sharedTintedSvg(slateworkToolbarIcons::assetPath(icon), QSize(17, 17), tint))));
        connect(button, &QToolButton::clicked, this, std::move(action));
        row->addWidget(button);
    };
    addButton(appText(QString(MessageKeys::copy)), SlateworkToolbarIcon::copy, [this] {
        // The coroutine lambda captures nothing and takes its data as parameters: these are copied
        // into the coroutine and live as long as it does, while captures would die with the
        // temporary lambda at the first suspension.
        detachTask([](QPointer<EditorState> state, NodePath path, std::shared_ptr<AppClipboardService> clipboard,
                      QPointer<QWidget> notice) -> QCoro::Task<> {
            co_await DocumentImageActions::copyAddress(state, path, clipboard, notice);
        }(_state, _path, _services.clipboard, QPointer<QWidget>(this)),
                   QStringLiteral("editor"));
    });
    row->addWidget(imageBarSeparator(this));
    addButton(appText(QString(MessageKeys::editorCustomImage)), SlateworkToolbarIcon::localImage, [this] {
        detachTask([](QPointer<EditorState> state, NodePath path, std::shared_ptr<AppFilePicker> picker,
                      QPointer<QObject> alive) -> QCoro::Task<> {
            co_await DocumentImageActions::replaceWithLocalImage(state, path, picker, alive);
        }(_state, _path, _services.filePicker, QPointer<QObject>(_state.data())),
                   QStringLiteral("editor"));
    });
    addButton(appText(QString(MessageKeys::coverActionDelete)), SlateworkToolbarIcon::delete_, [this] {
        if (_state) DocumentImageCommands::deleteImage(*_state, _path);
        hide();
    });
    // _hover places the bar by its width before it is first shown, so the size has to be settled
    // here.
    adjustSize();
}

void DocumentImageActionMenu::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    painter.setPen(QPen(scheme.outlineVariant, 1));
    painter.setBrush(scheme.surface);
    // The half pixel inset puts the one pixel pen on pixel centres and keeps the border inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// ---- Block view

DocumentImageBlockView *DocumentImageBlockView::attach(BlockEditorView *view, DocumentImageServices services) {
    // Repeated calls give the same object: if the view already has one, it is returned and the new
    // services are dropped. A null view gives null.
    if (!view) return nullptr;
    if (DocumentImageBlockView *existing = of(view)) return existing;
    return new DocumentImageBlockView(view, std::move(services));
}

DocumentImageBlockView *DocumentImageBlockView::of(const BlockEditorView *view) {
    if (!view) return nullptr;
    return qobject_cast<DocumentImageBlockView *>(view->property(imageBlockViewProperty).value<QObject *>());
}

DocumentImageBlockView::DocumentImageBlockView(BlockEditorView *view, DocumentImageServices services)
    : QObject(view), _view(view), _viewport(view->viewport()), _services(std::move(services)) {
    // The view is the parent and so owns this object; the property is what makes of() and a second
    // attach() find it. Mouse tracking is needed because without it the viewport gets move events
    // only while a button is held down.
    view->setProperty(imageBlockViewProperty, QVariant::fromValue<QObject *>(this));
    view->viewport()->installEventFilter(this);
    view->viewport()->setMouseTracking(true);
    view->addOverlayPainter(this, [this](QPainter &painter, const QRect &exposed) { _paint(painter, exposed); });
}

void DocumentImageBlockView::setCaption(const QString &caption) {
    _caption = caption;
    if (_view) _view->viewport()->update();
}

// A hidden bar is kept for the next hover but reported as null.
DocumentImageActionMenu *DocumentImageBlockView::actionMenu() const { return _menu && _menu->isVisible() ? _menu.data() : nullptr; }

std::optional<QImage> DocumentImageBlockView::picture(const QString &url) const {
    const auto it = _pictures.constFind(url);
    // A null image in the cache stands for a load that gave nothing, and counts as missing like an
    // address never loaded.
    if (it == _pictures.constEnd() || it->isNull()) return std::nullopt;
    return *it;
}

QImage DocumentImageBlockView::decodeLocal(const QString &url) {
    if (url.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        const qsizetype comma = url.indexOf(QLatin1Char(','));
        // Only Base64 data is taken: for "data:image/png;base64,AAAA" the part before the comma
        // ends in ";base64" and "AAAA" is decoded. With no comma, or another encoding, the result
        // is a null image.
        if (comma < 0 || !url.left(comma).endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) return {};
        return NetworkImageLoader::decode(QByteArray::fromBase64(url.mid(comma + 1).toLatin1()), NetworkImagePolicy());
    }
    QImageReader reader(url);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    // The size is asked for before reading, so that the scaling can be set for the decoder. A 4000
    // x 3000 photo is read as 1600 x 1200; a 2000 x 10000 one meets the height limit of 6400 first
    // and becomes 1280 x 6400. Pictures up to 1600 wide keep their size whatever their height.
    const QSize size = reader.size();
    // Shown at most a column wide: a large photo is read scaled down.
    if (size.isValid() && size.width() > 1600) reader.setScaledSize(size.scaled(1600, 1600 * 4, Qt::KeepAspectRatio));
    return reader.read();
}

void DocumentImageBlockView::_request(const QString &url) {
    if (_requested.contains(url)) return;
    // Marked before the load starts, as _paint asks again at every repaint until the picture is
    // there. The mark is not taken back after a failure, so a failed address keeps its placeholder
    // for the life of this object.
    _requested.insert(url);
    detachTask(this, _load(QPointer<DocumentImageBlockView>(this), url), QStringLiteral("editor"));
}

UiTask<> DocumentImageBlockView::_load(QPointer<DocumentImageBlockView> self, QString url) {
    QImage picture;
    if (imageBlockIsWeb(url)) {
        picture = co_await NetworkImageLoader::shared().load(url);
    } else {
        // The function holds its own copy of the address and calls a static method, so the reading
        // touches no member of the view.
        const std::function<QImage()> read = [url] { return decodeLocal(url); };
        picture = co_await runFileTask(read);
    }
    // A failed load is stored too, as a null image. The repaint asked for next is what brings a
    // new picture onto the screen.
    self->_pictures.insert(url, picture);
    if (self->_view) self->_view->viewport()->update();
}

std::optional<QRect> DocumentImageBlockView::_boxRect(const NodePath &path) const {
    // Goes from path to projector entry, to text position, to text block, and gives up if a step
    // finds nothing. A block without laid out lines has no usable place yet.
    if (!_view) return std::nullopt;
    const auto index = _view->projector().entryIndex(path);
    if (!index) return std::nullopt;
    const QTextBlock block = _view->document()->findBlock(_view->projector().entryStart(*index));
    if (!block.isValid() || !block.layout() || block.layout()->lineCount() == 0) return std::nullopt;
    // The layout reports the natural line height for a block of fixed line height: the box
    // takes the fixed height from the block's top.
    const QTextBlockFormat format = block.blockFormat();
    const QRectF bounds = _view->document()->documentLayout()->blockBoundingRect(block);
    const QRectF box(bounds.left() + format.leftMargin(), bounds.top() + format.topMargin(),
                     bounds.width() - format.leftMargin() - format.rightMargin(), boxHeight);
    const QPoint scroll(_view->horizontalScrollBar()->value(), _view->verticalScrollBar()->value());
    // Layout coordinates become viewport coordinates by taking off the scroll offset, then 2
    // pixels are left free at the top, right and bottom. A block top at 100 with no margin and a
    // scroll of 30 gives a box starting at 72 and 236 high.
    return box.toAlignedRect().translated(-scroll).adjusted(0, 2, -2, -2);
}

std::optional<QRect> DocumentImageBlockView::pictureRect(const NodePath &path) const {
    if (!_view || !_view->editorState()) return std::nullopt;
    const DocumentNode *node = _view->editorState()->document().nodeAt(path);
    // The type is checked as well as the path, since after an edit the same path can lead to
    // another kind of block.
    const std::optional<QRect> box = node && node->type == BlockTypes::image ? _boxRect(path) : std::nullopt;
    if (!box) return std::nullopt;
    const QString url = node->attributes.value(BlockAttributes::url).toString();
    const std::optional<QImage> shown = picture(url);
    // Until a picture is loaded the box stands in for its size, so placeholders can be hovered
    // too.
    QSize size = shown ? shown->size() : QSize(box->width(), box->height());
    const double width = node->attributes.value(BlockAttributes::width).toDouble();
    const QSize limit(width > 0 ? std::min(box->width(), int(width)) : box->width(), box->height());
    // Pictures are only shrunk, never enlarged. In a box of 600 x 236 a 1200 x 800 picture becomes
    // 354 x 236 and, centred, starts 123 pixels from the left. A "width" of 300 lowers the limit
    // to 300 x 236, which gives 300 x 200.
    if (size.width() > limit.width() || size.height() > limit.height()) size = size.scaled(limit, Qt::KeepAspectRatio);
    const QString align = DocumentImageCommands::alignment(*node);
    int left = box->left() + (box->width() - size.width()) / 2;
    if (align == QLatin1String("left")) left = box->left();
    // QRect::right() is the last pixel inside the rectangle, hence the 1 added to reach the edge.
    if (align == QLatin1String("right")) left = box->right() + 1 - size.width();
    return QRect(QPoint(left, box->top()), size);
}

void DocumentImageBlockView::_paint(QPainter &painter, const QRect &exposed) {
    if (!_view || !_view->editorState()) return;
    const EditorDocument &document = _view->editorState()->document();
    QColor muted = _view->palette().color(QPalette::Text);
    muted.setAlphaF(0.45f);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const NodePath &path : imageBlockPaths(document)) {
        const std::optional<QRect> area = pictureRect(path);
        // Blocks outside the exposed area are skipped before their address is looked at, so
        // pictures load only once their place comes into sight.
        if (!area || !area->intersects(exposed)) continue;
        const QString url = document.nodeAt(path)->attributes.value(BlockAttributes::url).toString();
        if (const std::optional<QImage> shown = picture(url)) {
            painter.drawImage(*area, *shown);
            continue;
        }
        if (!url.isEmpty()) _request(url);
        // pictureRect gave a value, which it does only if _boxRect has one for the same path, so
        // this one is set. The placeholder takes the full box, without regard to "width".
        const QRect box = *_boxRect(path);
        painter.setPen(QPen(muted, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.setPen(muted);
        const QString caption = _caption.isEmpty() ? url : _caption + QStringLiteral(" · ") + url;
        painter.drawText(box.adjusted(12, 0, -12, 0), Qt::AlignCenter,
                         painter.fontMetrics().elidedText(caption, Qt::ElideMiddle, box.width() - 24));
    }
}

void DocumentImageBlockView::_hover(const QPoint &point) {
    if (!_view || !_view->editorState()) return;
    for (const NodePath &path : imageBlockPaths(_view->editorState()->document())) {
        const std::optional<QRect> area = pictureRect(path);
        if (!area || !area->contains(point)) continue;
        // A bar is bound to the state it was built with. Once the view has another state the old
        // bar is deleted, which clears the QPointer and lets the next line build a new one.
        if (_menu && _menu->state() != _view->editorState()) delete _menu.data();
        if (!_menu) _menu = new DocumentImageActionMenu(_view->editorState(), path, _services, _view->viewport());
        _menu->setPath(path);
        // Puts the bar 10 pixels inside the top right corner: with the picture's edge at 500 and a
        // bar 110 wide, it starts at 380.
        _menu->move(area->right() + 1 - 10 - _menu->width(), area->top() + 10);
        _menu->show();
        _menu->raise();
        return;
    }
    // On a small picture the bar can reach beyond it; a point still within the bar keeps it open.
    if (_menu && !_menu->geometry().contains(point)) _menu->hide();
}

bool DocumentImageBlockView::eventFilter(QObject *watched, QEvent *event) {
    // Compares with the stored viewport and does not ask the view for it. Events are only observed
    // here and go on to the base class, so the editor still gets them.
    if (_view && _viewport && watched == _viewport.data()) {
        if (event->type() == QEvent::MouseMove) {
            _hover(static_cast<QMouseEvent *>(event)->position().toPoint());
        } else if (event->type() == QEvent::Leave) {
            if (_menu && !_menu->underMouse()) _menu->hide();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace inkvale
