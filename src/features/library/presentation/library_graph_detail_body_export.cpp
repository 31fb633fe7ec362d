/*
 * Supplies the sheets a graph page opens by default and turns the graph on show into a PNG to save
 * or share. The sheets are stored as callables on the body; those that need the repository or work
 * id look them up through a guarded pointer when they run. Both export and share take the picture
 * before their first wait, so it shows the graph as it stood when the action began. The bytes then
 * go to a save path picker or, by way of a temporary file, to the share service. Failures past the
 * capture are logged and shown as a message, while a capture that yields nothing ends the action
 * quietly.
 */
#include "features/library/presentation/library_graph_detail_body.h"

#include "app/shell/app_file_picker.h"
#include "app/shell/app_share_service.h"
#include "app/shell/app_sheet.h"
#include "shared/data/png_device_export.h"
#include "features/library/presentation/library_graph_node_inspector_sheet.h"
#include "features/story/data/story_repository.h"
#include "features/story/graph/story_graph_canvas.h"
#include "features/story/graph/story_graph_node_overlay.h"
#include "app/theme_service.h"
#include "shared/presentation/canvas_node_item.h"
#include "shared/presentation/canvas_view.h"
#include "features/story/presentation/bond_relationship_workspace.h"
#include "features/story/presentation/rhythm_tree_workspace.h"
#include "features/story/domain/story_character_profile.h"
#include "features/story/graph/bond_event_inspector_sheet.h"
#include "features/story/graph/character_multi_picker_sheet.h"
#include "features/story/presentation/bond_relationship_inspector_sheet.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QBuffer>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QImageWriter>
#include <QGraphicsScene>
#include <QPainter>
#include <QScrollArea>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

// Room round an exported drawing, and the longest side of the picture in pixels.
constexpr qreal graphExportMargin = 24;
constexpr qreal graphExportLongestSide = 8192;
// A large graph's whole drawing at twice its size would be hundreds of megabytes to paint and
// encode on the window's thread: the picture keeps to this many pixels.
constexpr qreal graphExportPixelBudget = 4.0 * 1024 * 1024;

// A sheet with one title field; its text, or nothing when cancelled.
QWidget *newNodeTitleContent(AppSheetFrame &frame) {
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("graph-add-node"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *field = new QLineEdit(content);
    field->setObjectName(QStringLiteral("graph-add-node-title"));
    field->setPlaceholderText(appText(QStringLiteral("designGraphNewNodeTitle")));
    field->setAccessibleName(field->placeholderText());
    column->addWidget(field);
    auto *actions = new QHBoxLayout();
    actions->addStretch(1);
    auto *cancel = new QPushButton(appText(QStringLiteral("cancel")), content);
    cancel->setAccessibleName(cancel->text());
    auto *confirm = new QPushButton(appText(QStringLiteral("designGraphAddNode")), content);
    confirm->setObjectName(QStringLiteral("graph-add-node-confirm"));
    confirm->setAccessibleName(confirm->text());
    confirm->setDefault(true);
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    column->addLayout(actions);
    // The lambdas below run long after this function has returned, so they hold the frame by
    // pointer. With content as the connections' context, they are dropped when content is
    // destroyed.
    AppSheetFrame *sheet = &frame;
    QObject::connect(cancel, &QPushButton::clicked, content, [sheet] { sheet->reject(); });
    // The text goes out as typed, neither trimmed nor tested for being empty. Button and Enter
    // share this path, so both give the same answer.
    const auto submit = [sheet, field] { sheet->pop(field->text()); };
    QObject::connect(confirm, &QPushButton::clicked, content, submit);
    QObject::connect(field, &QLineEdit::returnPressed, content, submit);
    return content;
}

// An empty optional means the sheet closed without an answer. Confirming an empty field is
// different: it gives an optional that holds an empty string, and the caller has to tell the two
// apart.
QCoro::Task<std::optional<QString>> askNewNodeTitleSheet(QWidget *context) {
    AppSheetConfig config;
    config.title = appText(QStringLiteral("designGraphAddNode"));
    config.maxWidth = 460;
    config.showDragHandle = false;
    const AppSheet::Builder builder = newNodeTitleContent;
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, builder);
    if (!result) co_return std::nullopt;
    co_return result->toString();
}

// The choice does not come back as the sheet's result. The confirm callback writes the ids into a
// shared box, which is read once the sheet has closed; if confirm never ran, the box is still
// empty and the caller gets nullopt. The arguments are taken by value because the coroutine goes
// on using them after it has been suspended.
QCoro::Task<std::optional<QStringList>> pickCoreCharacterSheet(QWidget *context,
                                                               std::shared_ptr<StoryRepository> repository,
                                                               QString workId, QSet<QString> excluded,
                                                               bool limitHeight) {
    // Shared ownership lets the callback inside the sheet and this coroutine reach the same box,
    // whichever of them ends first.
    const auto chosen = std::make_shared<std::optional<QStringList>>();
    const AppSheet::Builder builder = [repository, workId, excluded, chosen](AppSheetFrame &) {
        const CharacterMultiPickerSheet::ConfirmCallback onConfirm = [chosen](const QStringList &ids) { *chosen = ids; };
        return new CharacterMultiPickerSheet(repository, workId, {}, StoryCharacterReferenceScope::core, excluded, 1,
                                             onConfirm);
    };
    const QString key = QStringLiteral("bond-character-picker-sheet");
    const double fraction = limitHeight ? 0.7 : 0.9;
    co_await AppSheet::showContent(context, builder, key, fraction);
    co_return *chosen;
}

QCoro::Task<> openBondEventInspectorSheet(QWidget *context, std::shared_ptr<StoryRepository> repository,
                                          StoryGraphNode event, std::function<void()> onSaved) {
    AppSheetConfig config;
    config.title = appText(QStringLiteral("bondInspectorTitle"));
    config.maxWidth = 640;
    const double fraction = appSheetContentHeightFraction(context);
    // Floor and ceiling get the same fraction, which pins the sheet's height instead of letting it
    // follow the content.
    config.maxHeightFraction = fraction;
    config.minHeightFraction = fraction;
    config.contentKey = QStringLiteral("bond-event-inspector-sheet");
    const AppSheet::Builder builder = [repository, event, onSaved](AppSheetFrame &frame) {
        AppSheetFrame *sheet = &frame;
        // The caller's callback runs before the sheet closes, so its refresh has started by the
        // time the waiting coroutine goes on. The test is needed because calling an empty
        // std::function throws.
        const std::function<void()> saved = [onSaved, sheet] {
            if (onSaved) onSaved();
            sheet->pop(true);
        };
        auto *content = new BondEventInspectorSheet(repository, event, saved, true);
        content->setContentsMargins(0, 12, 0, 0);
        return content;
    };
    co_await AppSheet::show(context, config, builder);
}

} // namespace

// Fills in the callables the rest of the body asks through, so each can be replaced without
// touching the code that uses it. The lambdas that need page data hold a QPointer and read _params
// when called, not now: parameters set later are picked up, and a destroyed body yields a null
// repository instead of a dangling read.
void LibraryGraphDetailBody::_installDefaultSheets() {
    const QPointer<LibraryGraphDetailBody> self(this);
    confirm = [](QWidget *context, SharedConfirmSheet sheet) { return showSharedConfirmSheet(context, std::move(sheet)); };
    askNewNodeTitle = askNewNodeTitleSheet;
    nodeInspector = showGraphNodeInspectorDialog;
    characterPicker = [self](QWidget *context, QSet<QString> excluded, bool limitHeight) {
        std::shared_ptr<StoryRepository> repository = self ? self->_params.repository : nullptr;
        const QString workId = self ? self->_params.workId : QString();
        return pickCoreCharacterSheet(context, std::move(repository), workId, std::move(excluded), limitHeight);
    };
    // The outer lambda is a plain function that unpacks the lane and hands everything to a
    // coroutine lambda without captures. Parameters are kept in the coroutine's own frame, whereas
    // captures would stay in the closure object and could be gone when the coroutine resumes.
    relationshipEditor = [self](QWidget *context, StoryGraphNode lane) -> QCoro::Task<bool> {
        const std::shared_ptr<StoryRepository> repository = self ? self->_params.repository : nullptr;
        const Json payload = _decodePayload(lane.payloadJson);
        const QString state = json::readString(payload, "currentState");
        const QString summary = json::readString(payload, "relationshipSummary");
        const QString type = json::readString(payload, "relationshipType");
        const QString laneId = lane.id;
        return [](QWidget *context, QString state, QString summary, QString type, QString laneId,
                  std::shared_ptr<StoryRepository> repository) -> QCoro::Task<bool> {
            const std::optional<bool> saved =
                co_await showBondRelationshipInspectorSheet(context, state, summary, type, laneId, repository);
            // A sheet closed without an answer counts as not saved.
            co_return saved.value_or(false);
        }(context, state, summary, type, laneId, repository);
    };
    eventInspector = [self](QWidget *context, StoryGraphNode event, std::function<void()> onSaved) {
        std::shared_ptr<StoryRepository> repository = self ? self->_params.repository : nullptr;
        return openBondEventInspectorSheet(context, std::move(repository), std::move(event), std::move(onSaved));
    };
    savePathPicker = [](QWidget *, QString suggestedPath) -> QCoro::Task<std::optional<QString>> {
        // The picker is a local of the coroutine, so it stays alive in the frame until the dialog
        // has answered. Having no captures, this lambda can itself be a coroutine.
        DialogFilePicker picker;
        const QStringList extensions{QStringLiteral("png")};
        const std::optional<QString> path = co_await picker.pickSavePath(suggestedPath, extensions);
        co_return path;
    };
}

// ---------------------------------------------------------------- capture and names

QImage LibraryGraphDetailBody::_captureCanvasImage() const {
    // Tries the sources in order: the first visible canvas view with something drawn, then the
    // inner widget of the first visible scroll area, then the boundary widget itself. It uses
    // _canvasBoundary unchecked, so callers must have made sure it exists, as
    // _captureCanvasPngBytes does.
    const QColor paper = ThemeService::instance()->theme().scheme.surface;
    const auto blank = [&paper](QSizeF logical) {
        // Twice the logical size, unless that passes what a picture viewer takes in.
        qreal ratio = 2;
        const qreal longest = std::max(logical.width(), logical.height());
        // The side limit bites on long, thin drawings: 10000 by 100 would be 20000 pixels wide at
        // ratio 2, so the ratio falls to 0.8192 and the picture becomes 8192 by 82.
        if (longest * ratio > graphExportLongestSide) ratio = graphExportLongestSide / longest;
        const qreal area = logical.width() * logical.height();
        // Pixels grow with the square of the ratio, hence the root. A 1000 by 800 drawing needs
        // 3.2 million pixels at ratio 2 and keeps it. One of 5000 by 1000 first drops to 1.6384
        // for its side, still needs about 13.4 million, and ends near 0.916, which gives 4579 by
        // 916.
        if (area * ratio * ratio > graphExportPixelBudget) ratio = std::sqrt(graphExportPixelBudget / area);
        // This floor is applied last and so overrides both limits: a side of 40000 would ask for
        // 0.2048 but is drawn at 0.25, giving 10000 pixels.
        ratio = std::max<qreal>(0.25, ratio);
        // A very thin drawing can round to zero pixels on one side, which would make a null image
        // that no painter can open. One pixel is the least on either side.
        QImage image((logical * ratio).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        // With the ratio set on the image, painters work in logical units and the scaling happens
        // by itself, so neither render call below has to scale.
        image.setDevicePixelRatio(ratio);
        image.fill(paper);
        return image;
    };
    // A map: its cards and lines over the whole drawing, not the part the viewport shows, and
    // without the zoom buttons, toolbars and hints laid over it (their shadows rendered into a
    // picture came out as grey smudges).
    for (CanvasView *view : _canvasBoundary->findChildren<CanvasView *>()) {
        // Hidden views are passed over, but a visible one with nothing drawn ends the search and
        // leaves the picture to the widget path below.
        if (!view->isVisible() || !view->scene()) continue;
        const QRectF drawing = view->contentBounds();
        if (drawing.isEmpty()) break;
        // The margin goes on all four sides: a 400 by 300 drawing becomes 448 by 348 logical
        // units, and 896 by 696 pixels at ratio 2.
        const QRectF source = drawing.adjusted(-graphExportMargin, -graphExportMargin, graphExportMargin, graphExportMargin);
        QImage image = blank(source.size());
        QList<QGraphicsItem *> hidden;
        for (QGraphicsItem *item : view->scene()->items()) {
            const bool overlay = dynamic_cast<CanvasControlItem *>(item) || dynamic_cast<StoryGraphInspectorItem *>(item);
            // These items belong to the live scene, so hiding them also affects the view on
            // screen. Recording just the ones that were visible keeps items that were already
            // hidden from being switched on afterwards.
            if (overlay && item->isVisible()) {
                item->hide();
                hidden << item;
            }
        }
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        // Target and source have the same size, so the scene is moved to the origin without being
        // stretched.
        view->scene()->render(&painter, QRectF(QPointF(0, 0), source.size()), source);
        painter.end();
        // Must happen before control returns to the event loop, or the controls would vanish from
        // the screen. Any early return added above has to restore them too.
        for (QGraphicsItem *item : hidden) item->show();
        return image;
    }
    // A list that scrolls: all of it.
    QWidget *target = _canvasBoundary;
    for (QScrollArea *scroll : _canvasBoundary->findChildren<QScrollArea *>()) {
        // The inner widget has the full length of the list, so rows scrolled out of sight are in
        // the picture as well.
        if (scroll->isVisible() && scroll->widget() && !scroll->widget()->size().isEmpty()) {
            target = scroll->widget();
            break;
        }
    }
    QImage image = blank(QSizeF(target->size()));
    // DrawChildren alone leaves out the widget's own window background, so the paper colour filled
    // in before stays behind the children.
    target->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Gives nullopt when there is no canvas, no content, a hidden or zero-sized boundary, or when
// encoding fails. Both callers then stop without a message.
std::optional<QByteArray> LibraryGraphDetailBody::_captureCanvasPngBytes() const {
    if (!_canvasBoundary || !_content || !_canvasBoundary->isVisible() || _canvasBoundary->size().isEmpty()) {
        return std::nullopt;
    }
    const QImage image = _captureCanvasImage();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a memory buffer has no file suffix to take it from.
    QImageWriter writer(&buffer, "png");
    // A light deflate: a whole canvas at twice its size stays quick to save, and the file
    // is still a fraction of the raw pixels.
    writer.setCompression(1);
    if (!writer.write(image) || bytes.isEmpty()) return std::nullopt;
    return bytes;
}

// Builds the name from the title in a fixed order. "Act 1: Rise / Fall" at 1700000000000 first has
// its reserved characters replaced one for one, "Act 1_ Rise _ Fall", then each run of whitespace,
// which gives "Act_1__Rise___Fall_1700000000000.png".
QString LibraryGraphDetailBody::_buildGraphPngFileName(const QString &title, qint64 epochMs) {
    static const QRegularExpression reserved(QStringLiteral("[\\\\/:*?\"<>|\\x{0}-\\x{1f}\\x{7f}-\\x{9f}]"));
    static const QRegularExpression spaces(QStringLiteral("[%1]+").arg(TextRules::whitespaceClassBody()));
    QString name = TextRules::trim(title);
    // Runs before the whitespace step, so tabs and line breaks count as control characters here:
    // two tabs in a row become two underscores, while two spaces become one.
    name.replace(reserved, QStringLiteral("_"));
    name.replace(spaces, QStringLiteral("_"));
    // Reached for a title that was empty or all whitespace. A title of reserved characters alone
    // has become underscores by now and keeps them.
    if (name.isEmpty()) name = QStringLiteral("graph");
    // File systems refuse names past 255 bytes.
    name = TextRules::cutUtf16(name, 100);
    return QStringLiteral("%1_%2.png").arg(name).arg(epochMs);
}

QString LibraryGraphDetailBody::_buildGraphPngFileName() const {
    const QString title = _graphMeta ? _graphMeta->title : QStringLiteral("graph");
    // The repository's clock comes first, so the stamp follows the same time source as the stored
    // data; the system clock stands in when the body has no repository.
    const qint64 now = _params.repository ? _params.repository->clock()->nowMs() : AppClock::system()->nowMs();
    return _buildGraphPngFileName(title, now);
}

// ---------------------------------------------------------------- export and share

UiTask<> LibraryGraphDetailBody::exportPng() {
    // Capture and name both come before the first wait. Taken later, they could belong to a graph
    // that has changed while the picker was open.
    const std::optional<QByteArray> bytes = _captureCanvasPngBytes();
    if (!bytes) co_return;
    const QString fileName = _buildGraphPngFileName();
    co_await _exportBytes(*bytes, fileName);
}

UiTask<> LibraryGraphDetailBody::_exportBytes(QByteArray bytes, QString fileName) {
    const QPointer<LibraryGraphDetailBody> self(this);
    const auto pick = savePathPicker;
    // A plain lambda that returns a task. If the body has gone by the time a path is wanted, the
    // task answers nullopt, the same as a picker that was dismissed, and the picker is never
    // opened on a dead widget.
    const PngSavePathPicker pickPath = [self, pick](QString suggested) -> QCoro::Task<std::optional<QString>> {
        if (!self) return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
        return pick(self, std::move(suggested));
    };
    bool saved = false;
    try {
        saved = co_await exportPngToDeviceImpl(bytes, fileName, pickPath);
    } catch (...) {
        const QString reason = describeException(std::current_exception());
        qWarning().noquote() << "[graph] image not saved:" << reason;
        _showMessage(appText(QStringLiteral("designGraphExportFailed"), {{QStringLiteral("error"), reason}}));
        co_return;
    }
    // A false result without an exception, such as a dismissed picker, gets no message at all.
    if (saved) _showMessage(appText(QStringLiteral("designGraphExportSuccess")));
}

UiTask<> LibraryGraphDetailBody::sharePng() {
    const std::shared_ptr<AppShareService> share = _params.shareService;
    // Asked before the capture, so the costly painting and encoding are skipped where files cannot
    // be shared.
    if (!share || !share->canShareFiles()) co_return;
    const std::optional<QByteArray> bytes = _captureCanvasPngBytes();
    if (!bytes) co_return;
    const QString fileName = _buildGraphPngFileName();
    const QString subject = _graphMeta ? _graphMeta->title : QStringLiteral("graph");
    // A private folder of our own: a guessable name in the shared temporary folder could be
    // a link planted by someone else.
    auto folder = std::make_shared<QTemporaryDir>();
    try {
        // A folder that could not be created is turned into an exception, so it ends in the same
        // handler as a failed write or share.
        if (!folder->isValid()) throw AppException(QStringLiteral("share_failed"), folder->errorString());
        const QString path = folder->filePath(fileName);
        const QByteArray data = *bytes;
        const auto write = [path, data]() {
            QFile file(path);
            // NewOnly makes the open fail if the name already exists. A short write and a failed
            // flush count as errors too, so a truncated picture is not handed on. The file closes
            // when the lambda returns, before the share starts.
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(data) != data.size() ||
                !file.flush()) {
                throw AppException(QStringLiteral("share_failed"), file.errorString());
            }
        };
        write();
        SharePayload payload;
        payload.type = SharePayloadType::file;
        payload.filePaths = {path};
        payload.subject = subject;
        payload.mimeType = QStringLiteral("image/png");
        // The folder object lives in this coroutine's frame and deletes its directory when
        // destroyed, so waiting here keeps the file in place while the share service works.
        co_await share->share(std::move(payload));
    } catch (...) {
        // The reason goes to the log alone; the message shown is a general one, unlike export,
        // which includes the reason.
        qWarning().noquote() << "[graph] image not shared:" << describeException(std::current_exception());
        _showMessage(appText(QStringLiteral("designGraphShareFailed")));
    }
    // The folder and the file go once the share has taken them.
}

} // namespace inkvale
