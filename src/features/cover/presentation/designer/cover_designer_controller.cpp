/*
 * Holds the cover draft being designed and turns each edit into a new draft with undo and redo.
 * Edits build a changed copy of the draft; outside a gesture the copy goes through _commitDraft,
 * which records history, while inside one it replaces the draft directly and the history entry is
 * written at the end. Each change of the draft moves a revision counter, which the cached layer
 * lists compare with their own stamps. A selected layer id and a current menu name are kept side
 * by side and translated into each other. Observers learn of changes through the changed signal.
 */
#include "features/cover/presentation/designer/cover_designer_controller.h"

#include "features/cover/application/cover_font_service.h"
#include "shared/data/cover_legacy_catalog.h"
#include "features/cover/domain/cover_draft_workflow.h"
#include "features/cover/domain/cover_json_coercion.h"
#include "features/cover/domain/cover_legacy_json_adapter.h"
#include "features/cover/presentation/cover_page_painter.h"

#include "l10n/localization_runtime.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

// Ids and menu names of background items are positional: the third item has the id "bgItem:2", and
// if its shape is a ring its menu is "bg-ring-2". Inserting, deleting or swapping items therefore
// changes which item an id names, and the methods that do so set the selection again afterwards.
constexpr QLatin1StringView bgItemPrefix{"bgItem:"};
constexpr QLatin1StringView bgMenuPrefix{"bg-"};

// Ties a page slot's name to its display label and kind. The id is plain Latin-1, but the label
// holds Chinese text and has to be read as UTF-8.
struct SlotEntry {
    const char *id;
    const char *label;
    CoverDesignerLayerKind kind;
};

// The filled page slots of the layer list, in order; the labels are the document's own.
const QList<SlotEntry> &slotEntries() {
    static const QList<SlotEntry> entries = {
        {"banner", "横幅", CoverDesignerLayerKind::image},
        {"title", "标题", CoverDesignerLayerKind::text},
        {"subtitle", "副标题", CoverDesignerLayerKind::text},
        {"author", "作者", CoverDesignerLayerKind::text},
        {"section", "分区", CoverDesignerLayerKind::text},
        {"extraPicture", "附加图片", CoverDesignerLayerKind::image},
        {"logo", "Logo", CoverDesignerLayerKind::image},
        {"frame", "边框", CoverDesignerLayerKind::node},
        {"extraFrame", "附加边框", CoverDesignerLayerKind::node},
        {"screenshot", "截图", CoverDesignerLayerKind::image},
    };
    return entries;
}

// The page slots a layer edit may change (the description never).
const QStringList &editableSlots() {
    static const QStringList names = {
        QStringLiteral("title"),        QStringLiteral("subtitle"), QStringLiteral("author"),
        QStringLiteral("section"),      QStringLiteral("background"), QStringLiteral("banner"),
        QStringLiteral("extraPicture"), QStringLiteral("logo"),     QStringLiteral("frame"),
        QStringLiteral("extraFrame"),   QStringLiteral("screenshot"),
    };
    return names;
}

// Only a JSON boolean true counts. A number 1, the string "true" or a null all read as false.
bool styleFlag(const Json &style, const char *key) {
    const Json &value = jsonMember(style, key);
    return value.is_boolean() && value.get<bool>();
}

// Anything but a string reads as "rect", so each layer has a shape name that can be put into a
// menu name.
QString styleShape(const Json &style) {
    const Json &value = jsonMember(style, "shape");
    return value.is_string() ? json::toQString(value.get<std::string>()) : QStringLiteral("rect");
}

// Gives the position of a background item, so "bgItem:3" yields 3. A page slot's id, or a suffix
// that is not a whole number, yields nothing, which is how callers tell background items from
// slots. The range is not checked against the page here.
std::optional<int> bgIndexOf(const QString &id) {
    if (!id.startsWith(bgItemPrefix)) return std::nullopt;
    bool ok = false;
    const int index = id.mid(bgItemPrefix.size()).toInt(&ok);
    if (!ok) return std::nullopt;
    return index;
}

// Rounds by printing and parsing again, so the result is the double nearest to the short decimal:
// 1.26 with one decimal becomes the text "1.3" and then 1.3.
double roundedTo(double value, int decimals) { return QString::number(value, 'f', decimals).toDouble(); }

// A number fit for the document: a rectangle from a view may carry a non-finite side.
double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// Strings are returned without the quotes that dump would add; other values are shown as JSON.
QString traceNumber(const Json &value) {
    if (value.is_null()) return QStringLiteral("null");
    if (value.is_string()) return json::toQString(value.get<std::string>());
    return json::toQString(value.dump());
}

} // namespace

// The part after the dot is cut out by _traceSelection, so the "Type.value" form has to stay. The
// node case leaves the switch and shares the final return, which gives the function a result on
// every path.
QString toString(CoverDesignerLayerKind kind) {
    switch (kind) {
    case CoverDesignerLayerKind::background:
        return QStringLiteral("CoverDesignerLayerKind.background");
    case CoverDesignerLayerKind::text:
        return QStringLiteral("CoverDesignerLayerKind.text");
    case CoverDesignerLayerKind::image:
        return QStringLiteral("CoverDesignerLayerKind.image");
    case CoverDesignerLayerKind::node:
        break;
    }
    return QStringLiteral("CoverDesignerLayerKind.node");
}

// The controller works on a clone, so its edits stay apart from the draft the caller passed in.
// The font service may be null; updateFontFamily then falls back to the shared one.
CoverDesignerController::CoverDesignerController(const CoverDesignDraft &draft, const CoverTextMeasurer &measurer,
                                                 std::shared_ptr<CoverFontService> fonts, QObject *parent)
    : QObject(parent), _measurer(measurer), _fonts(std::move(fonts)), _draft(CoverLegacyJsonAdapter::clone(draft)) {}

CoverDesignerController::~CoverDesignerController() = default;

// ---- the layer list ----

QList<CoverDesignerLayerEntry> CoverDesignerController::_computeLayers() const {
    // The order is the background, the background items by position, then the filled slots in the
    // order of slotEntries. Empty slots give no entry, and without a page the list is empty.
    QList<CoverDesignerLayerEntry> entries;
    const CoverPageModel *current = page();
    if (!current) return entries;
    if (current->background) {
        entries.append({QStringLiteral("background"), QStringLiteral("背景"), CoverDesignerLayerKind::background,
                        *current->background, std::nullopt});
    }
    for (int i = 0; i < current->bgItems.size(); ++i) {
        const CoverLayerModel &item = current->bgItems[i];
        const QString id = bgItemPrefix + QString::number(i);
        // The kind of a background item follows from the content it carries, not from its shape
        // name; an item with neither text nor image is a node.
        const CoverDesignerLayerKind kind = item.textItem()    ? CoverDesignerLayerKind::text
                                            : item.imageItem() ? CoverDesignerLayerKind::image
                                                               : CoverDesignerLayerKind::node;
        // A label set through renameLayerEntry wins over the default, which counts from one: the
        // item "bgItem:0" is called "背景元素 1". The position is also stored as bgIndex, which stays
        // empty for the background and the slots.
        entries.append({id, _layerLabels.value(id, QStringLiteral("背景元素 ") + QString::number(i + 1)), kind, item, i});
    }
    for (const SlotEntry &slot : slotEntries()) {
        const CoverLayerModel *layer = current->layer(QString::fromLatin1(slot.id));
        if (!layer) continue;
        entries.append({QString::fromLatin1(slot.id), QString::fromUtf8(slot.label), slot.kind, *layer, std::nullopt});
    }
    return entries;
}

// Rebuilds the list only when the revision has moved since the last call, so every change of the
// draft must also raise _revision or callers will see old layers. References and entry pointers
// taken from this list last only until the next rebuild and must not be kept across an edit.
const QList<CoverDesignerLayerEntry> &CoverDesignerController::layers() const {
    if (_layersStamp != _revision) {
        _layers = _computeLayers();
        _layersStamp = _revision;
    }
    return _layers;
}

// The same entries as layers(), ordered for the toolbar: first the fixed leading names in their
// own order, then all background items, then the remaining slots such as the logo or the frames.
// It has its own stamp because it may be asked for less often than layers().
const QList<CoverDesignerLayerEntry> &CoverDesignerController::toolbarLayers() const {
    if (_toolbarStamp != _revision) {
        static const QStringList leading = {QStringLiteral("background"), QStringLiteral("title"),
                                            QStringLiteral("author"),     QStringLiteral("subtitle"),
                                            QStringLiteral("section"),    QStringLiteral("banner")};
        const QList<CoverDesignerLayerEntry> &all = layers();
        QList<CoverDesignerLayerEntry> ordered;
        ordered.reserve(all.size());
        for (const QString &id : leading) {
            for (const CoverDesignerLayerEntry &entry : all) {
                if (entry.id == id) ordered.append(entry);
            }
        }
        // The presence of bgIndex, not its value, marks a background item, so the item at position
        // 0 is included.
        for (const CoverDesignerLayerEntry &entry : all) {
            if (entry.bgIndex) ordered.append(entry);
        }
        for (const CoverDesignerLayerEntry &entry : all) {
            if (!entry.bgIndex && !leading.contains(entry.id)) ordered.append(entry);
        }
        _toolbarLayers = std::move(ordered);
        _toolbarStamp = _revision;
    }
    return _toolbarLayers;
}

// Returns a pointer into the cached list, or null when nothing is selected or the selected id no
// longer names a layer. Use it before the next edit, since the edit makes the cache rebuild.
const CoverDesignerLayerEntry *CoverDesignerController::selectedLayer() const {
    if (!_selectedLayerId) return nullptr;
    for (const CoverDesignerLayerEntry &entry : layers()) {
        if (entry.id == *_selectedLayerId) return &entry;
    }
    return nullptr;
}

std::optional<QString> CoverDesignerController::selectedText() const {
    const CoverDesignerLayerEntry *entry = selectedLayer();
    if (!entry || !entry->layer.textItem()) return std::nullopt;
    return entry->layer.textItem()->text;
}

// False when nothing is selected, so callers need no separate check for an empty selection.
bool CoverDesignerController::selectedLocked() const {
    const CoverDesignerLayerEntry *entry = selectedLayer();
    return entry && styleFlag(entry->layer.style, "locked");
}

bool CoverDesignerController::selectedHidden() const {
    const CoverDesignerLayerEntry *entry = selectedLayer();
    return entry && !entry->layer.layout.show;
}

bool CoverDesignerController::backgroundHidden() const {
    return _draft.currentCover && _draft.currentCover->background && !_draft.currentCover->background->layout.show;
}

std::optional<Json> CoverDesignerController::getTextStyleValue(const QString &key) const {
    return textStyleValueOf(_currentMenu, key);
}

// Answers only for text layers that a menu can address. A null style value is reported as no
// value, which lets the caller apply its own default instead of handling JSON null.
std::optional<Json> CoverDesignerController::textStyleValueOf(const QString &menu, const QString &key) const {
    const std::optional<QString> id = _menuToLayerId(menu);
    if (!id) return std::nullopt;
    for (const CoverDesignerLayerEntry &entry : layers()) {
        if (entry.id != *id) continue;
        if (entry.kind != CoverDesignerLayerKind::text) return std::nullopt;
        const Json &value = jsonMember(entry.layer.style, key.toStdString().c_str());
        if (value.is_null()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

// ---- geometry ----

std::optional<double> CoverDesignerController::_measureTextWidth(const CoverLayerModel &layer) const {
    // The measurer reports a width per unit of font size, which is scaled by the layer's size;
    // letter spacing is added once per character. With 3.0 per unit, size 24, spacing 2 and five
    // characters the result is 72 + 10 = 82.
    const CoverTextItem *text = layer.textItem();
    if (!text) return std::nullopt;
    const double size = asDouble(jsonMember(layer.style, "fontSize")).value_or(24.0);
    const double spacing = asDouble(jsonMember(layer.style, "letterSpacing")).value_or(0.0);
    CoverTextFont font;
    font.bold = styleFlag(layer.style, "bold");
    font.italic = styleFlag(layer.style, "italic");
    const CoverTextMeasurer::LineMetrics metrics = _measurer.measureLine(text->text, font);
    const double width = metrics.widthPerUnit * size + spacing * double(text->text.size());
    // Strong negative spacing can push the sum below zero, and a bad metric can make it
    // non-finite. Returning nothing then makes _naturalTextSize use its estimate, so no such width
    // reaches the geometry.
    if (!std::isfinite(width) || width < 0 || !std::isfinite(metrics.widthPerUnit) || metrics.widthPerUnit < 0) {
        return std::nullopt;
    }
    return width;
}

// The size of a text layer before any scale is applied. updateSelectedRect divides by this width
// and _sizeForLayer multiplies by the scale, so both must keep using this one method or a resized
// box will not come back at the size it was dragged to.
QSizeF CoverDesignerController::_naturalTextSize(const CoverLayerModel &layer) const {
    const double size = asDouble(jsonMember(layer.style, "fontSize")).value_or(24.0);
    const double lineHeight = asDouble(jsonMember(layer.style, "lineHeight")).value_or(1.2);
    double width = 0;
    if (const std::optional<double> measured = _measureTextWidth(layer)) {
        width = *measured;
    } else {
        const qsizetype characters = layer.textItem() ? layer.textItem()->text.size() : layer.slot.size();
        // The estimate takes 0.88 of the font size per character and counts at least one, so an
        // empty text still has a width that can be grabbed and divided by. Four characters at size
        // 24 give 4 * 24 * 0.88 = 84.48, with a height of 24 * 1.2 + 8 = 36.8 at the default line
        // height.
        width = double(std::max<qsizetype>(characters, 1)) * size * 0.88;
    }
    return {width, size * lineHeight + 8};
}

// Gives a layer's box in page units with its scale already applied. Each axis uses its own scale
// when set and the common scale otherwise. The background ignores scale and fills the page.
QSizeF CoverDesignerController::_sizeForLayer(const CoverLayerModel &layer, QSizeF size,
                                              CoverDesignerLayerKind kind) const {
    const CoverLayoutTransform &transform = layer.layout.transform;
    const double sx = transform.scaleX.value_or(transform.scale);
    const double sy = transform.scaleY.value_or(transform.scale);
    const Json extra = asJsonMap(jsonMember(layer.style, "extra"));
    const std::optional<double> width = asDouble(jsonMember(extra, "width"));
    const std::optional<double> height = asDouble(jsonMember(extra, "height"));
    switch (kind) {
    case CoverDesignerLayerKind::background:
        return size;
    case CoverDesignerLayerKind::text: {
        const QSizeF natural = _naturalTextSize(layer);
        return {natural.width() * sx, natural.height() * sy};
    }
    case CoverDesignerLayerKind::image:
        // An image without a stored size takes 66 % of the page's width and 26 % of its height, so
        // on a 400 by 640 page it is 264 by 166.4 before scaling. Width and height fall back
        // separately.
        return {width.value_or(0.66 * size.width()) * sx, height.value_or(0.26 * size.height()) * sy};
    case CoverDesignerLayerKind::node:
        break;
    }
    // A node needs both stored sides; with only one of them the box is derived from the radius
    // instead. At the default radius of 56 a ring or circle is 112 by 112, and other shapes are
    // 123.2 by 67.2, each times the scale.
    if (width && height) return {*width * sx, *height * sy};
    const double radius = asDouble(jsonMember(extra, "outerRadius")).value_or(56.0);
    const QString shape = styleShape(layer.style);
    if (shape == QLatin1String("ring") || shape == QLatin1String("circle")) return {2 * radius * sx, 2 * radius * sy};
    return {2.2 * radius * sx, 1.2 * radius * sy};
}

// The transform's x and y are offsets of the layer's centre from the page's centre, as fractions
// of the page. On a 400 by 640 page, x = 0.1 and y = -0.2 put the centre at (240, 192). The
// rectangle is the unrotated box; rotation is not applied to it.
QRectF CoverDesignerController::rectForLayer(const CoverDesignerLayerEntry &entry) const {
    const QSizeF size = pageSize();
    if (entry.kind == CoverDesignerLayerKind::background) return QRectF(QPointF(0, 0), size);
    const CoverLayoutTransform &transform = entry.layer.layout.transform;
    const QPointF centre(size.width() / 2 + transform.x * size.width(), size.height() / 2 + transform.y * size.height());
    const QSizeF layerSize = _sizeForLayer(entry.layer, size, entry.kind);
    return QRectF(centre.x() - layerSize.width() / 2, centre.y() - layerSize.height() / 2, layerSize.width(),
                  layerSize.height());
}

// ---- selection and menu ----

std::optional<QString> CoverDesignerController::_layerIdToMenu(const QString &id) const {
    // A slot's id is its own menu name. A background item's menu also carries its shape, which has
    // to be looked up, so an item that is not on the page has no menu.
    if (!id.startsWith(bgItemPrefix)) return id;
    for (const CoverDesignerLayerEntry &entry : layers()) {
        if (entry.id == id) return bgMenuPrefix + styleShape(entry.layer.style) + QLatin1Char('-') + id.mid(bgItemPrefix.size());
    }
    return std::nullopt;
}

// The way back from a menu name to a layer id: "bg-ring-2" becomes "bgItem:2", and the shape in
// the middle is ignored. It does not check that the layer exists.
std::optional<QString> CoverDesignerController::_menuToLayerId(const QString &menu) {
    if (menu.startsWith(bgMenuPrefix)) {
        // The index follows the last "-": a shape's own name may hold one.
        const qsizetype dash = menu.lastIndexOf(QLatin1Char('-'));
        // Rejects names without an index: in "bg-3" the last dash is the prefix's own, and in
        // "bg-ring-" nothing follows it.
        if (dash <= bgMenuPrefix.size() - 1 || dash == menu.size() - 1) return std::nullopt;
        if (menu.indexOf(QLatin1Char('-'), bgMenuPrefix.size()) < 0) return std::nullopt;
        return bgItemPrefix + menu.mid(dash + 1);
    }
    // Only these slots can be styled through a menu. Other slots, such as the logo or a frame, get
    // a menu name when selected, but it leads to no layer here, so the style setters leave them
    // alone.
    static const QStringList own = {QStringLiteral("background"), QStringLiteral("title"),    QStringLiteral("author"),
                                    QStringLiteral("subtitle"),   QStringLiteral("section"), QStringLiteral("banner")};
    if (own.contains(menu)) return menu;
    return std::nullopt;
}

// Moves the selection and brings the menu along. It writes _currentMenu directly instead of
// calling setCurrentMenu, which itself calls this method. Selecting the same id again does nothing
// and sends no signal; clearing the selection returns to the background menu.
void CoverDesignerController::selectLayer(const std::optional<QString> &id) {
    if (id == _selectedLayerId) return;
    _selectedLayerId = id;
    if (!id) {
        _currentMenu = QStringLiteral("background");
    } else {
        if (const std::optional<QString> menu = _layerIdToMenu(*id); menu && *menu != _currentMenu) _currentMenu = *menu;
        if (const CoverDesignerLayerEntry *entry = selectedLayer()) _traceSelection(*entry);
    }
    emit changed();
}

void CoverDesignerController::setCurrentMenu(const QString &menu) {
    if (menu == _currentMenu) return;
    _currentMenu = menu;
    // A menu that names no layer leaves the selection as it is. When the selection does move,
    // changed is sent by selectLayer and again below, so listeners must cope with repeated
    // signals.
    if (const std::optional<QString> id = _menuToLayerId(menu)) selectLayer(*id);
    emit changed();
}

void CoverDesignerController::_traceSelection(const CoverDesignerLayerEntry &entry) const {
    // Leaves before any text is built, so selecting a layer costs nothing here while debug logging
    // is off.
    if (!lcCover().isDebugEnabled()) return;
    const Json &style = entry.layer.style;
    const auto value = [&style](const char *key) { return traceNumber(jsonMember(style, key)); };
    const CoverLayoutTransform &t = entry.layer.layout.transform;
    const auto number = [](const std::optional<double> &v) { return v ? QString::number(*v) : QStringLiteral("null"); };
    const QSizeF size = pageSize();
    const QRectF rect = rectForLayer(entry);
    const QSizeF raw = _sizeForLayer(entry.layer, size, entry.kind);
    const double sx = t.scaleX.value_or(t.scale);
    const double sy = t.scaleY.value_or(t.scale);
    const auto one = [](double v) { return QString::number(v, 'f', 1); };
    qCDebug(lcCover).noquote() << QStringLiteral("══════ [DEBUG] Selected: %1 (%2) ══════")
                                      .arg(entry.id, toString(entry.kind).section(QLatin1Char('.'), 1));
    qCDebug(lcCover).noquote() << "  text:" << (entry.layer.textItem() ? entry.layer.textItem()->text : QStringLiteral("N/A"));
    qCDebug(lcCover).noquote() << QStringLiteral("  transform: x=%1 y=%2 scale=%3 rot=%4")
                                      .arg(t.x).arg(t.y).arg(t.scale).arg(t.rotation);
    qCDebug(lcCover).noquote() << QStringLiteral("  scaleX=%1 scaleY=%2").arg(number(t.scaleX), number(t.scaleY));
    qCDebug(lcCover).noquote() << QStringLiteral("  style: fontSize=%1 fill=%2 locked=%3")
                                      .arg(value("fontSize"), value("fill"), value("locked"));
    qCDebug(lcCover).noquote() << QStringLiteral("  style: fontFamily=%1 bold=%2 italic=%3")
                                      .arg(value("fontFamily"), value("bold"), value("italic"));
    qCDebug(lcCover).noquote() << QStringLiteral("  style: letterSpacing=%1 lineHeight=%2 textAlign=%3")
                                      .arg(value("letterSpacing"), value("lineHeight"), value("textAlign"));
    qCDebug(lcCover).noquote() << "  style.extra:" << value("extra");
    qCDebug(lcCover).noquote() << QStringLiteral("  pageSize: %1x%2").arg(size.width()).arg(size.height());
    qCDebug(lcCover).noquote() << QStringLiteral("  rectForLayer: center=(%1, %2) size=(%3, %4)")
                                      .arg(one(rect.center().x()), one(rect.center().y()), one(rect.width()),
                                           one(rect.height()));
    qCDebug(lcCover).noquote() << QStringLiteral("  _sizeForLayer (raw): %1x%2").arg(one(raw.width()), one(raw.height()));
    qCDebug(lcCover).noquote() << QStringLiteral("  _sizeForLayer (scaled): %1x%2")
                                      .arg(one(raw.width() * sx), one(raw.height() * sy));
    qCDebug(lcCover).noquote() << QString(46, QChar(0x2550));
}

// ---- history ----

void CoverDesignerController::_dropVanishedSelection() {
    // Must run after the draft has been replaced and the revision raised, because selectedLayer
    // reads the list rebuilt from the new draft. The current menu is not touched, so menu and
    // selection can differ afterwards.
    if (_selectedLayerId && !selectedLayer()) _selectedLayerId.reset();
}

// The single way for a finished edit to enter the history: the old draft goes onto the undo stack,
// the oldest entries beyond the limit are dropped, and the redo steps are discarded because they
// no longer follow from the new draft.
void CoverDesignerController::_commitDraft(CoverDesignDraft next) {
    // An open gesture is closed first, so it becomes its own undo step below this one. Closing it
    // leaves _draft unchanged, so a draft the caller built from _draft beforehand still includes
    // the gesture's result.
    if (_gestureStart) endGesture();
    ++_revision;
    _undoStack.append(_draft);
    while (_undoStack.size() > historyLimit) _undoStack.removeFirst();
    _redoStack.clear();
    _draft = std::move(next);
    _dropVanishedSelection();
    emit changed();
}

void CoverDesignerController::undo() {
    // Closing the gesture pushes its starting draft, which is then the one taken back. Undo in the
    // middle of a drag thus returns to the state before the drag.
    if (_gestureStart) endGesture();
    if (_undoStack.isEmpty()) return;
    ++_revision;
    _redoStack.append(_draft);
    _draft = _undoStack.takeLast();
    _dropVanishedSelection();
    emit changed();
}

void CoverDesignerController::redo() {
    // If the open gesture changed the draft, closing it empties the redo stack and the call ends
    // at the next check.
    if (_gestureStart) endGesture();
    if (_redoStack.isEmpty()) return;
    ++_revision;
    _undoStack.append(_draft);
    _draft = _redoStack.takeLast();
    _dropVanishedSelection();
    emit changed();
}

// Remembers the draft as it was before a drag. A second call while a gesture is open keeps the
// first start, so nested calls still make one undo step, and the first endGesture closes it.
void CoverDesignerController::beginGesture() {
    if (_gestureStart) return;
    _gestureStart = _draft;
}

void CoverDesignerController::endGesture() {
    if (!_gestureStart) return;
    CoverDesignDraft start = std::move(*_gestureStart);
    _gestureStart.reset();
    // A gesture that ends where it began leaves the history and the redo steps untouched.
    if (start == _draft) return;
    // The draft already shows the gesture's result; only the history is written now.
    ++_revision;
    _undoStack.append(std::move(start));
    while (_undoStack.size() > historyLimit) _undoStack.removeFirst();
    _redoStack.clear();
    emit changed();
}

// ---- building blocks ----

void CoverDesignerController::_updateLayer(const QString &id, const LayerChange &change) {
    // Inside a gesture every update starts again from the gesture's first draft.
    CoverDesignDraft copy = CoverLegacyJsonAdapter::clone(_gestureStart ? *_gestureStart : _draft);
    const CoverPageModel *current = coverCurrentPage(copy);
    if (!current) return;
    {
        CoverPageModel next = *current;
        for (int i = 0; i < next.bgItems.size(); ++i) {
            CoverLayerModel &item = next.bgItems[i];
            // A background item marked as locked keeps its state whatever the change would do,
            // including a change of its visibility.
            if (bgItemPrefix + QString::number(i) == id && !styleFlag(item.style, "locked")) item = change(item);
        }
        for (const QString &slot : editableSlots()) {
            // layerSlot gives an optional that may be empty; the change runs only on a filled
            // slot, so an edit never creates a layer.
            std::optional<CoverLayerModel> *layer = next.layerSlot(slot);
            if (layer && layer->has_value() && slot == id) **layer = change(**layer);
        }
        next.changeCount = next.changeCount.value_or(0) + 1;
        // A draft with neither pages nor an older page root receives the edited page as its first
        // one, so the edit is held in the page list as well as in currentCover.
        if (copy.pages.isEmpty() && !copy.legacyPageRoot) copy.pages.append(next);
        copy.currentCover = std::move(next);
    }
    // During a gesture the draft is replaced at once so that the view follows the drag, but no
    // history is written. The revision still has to move, or the cached layer list would keep
    // showing the old geometry.
    if (_gestureStart) {
        ++_revision;
        _draft = std::move(copy);
        _dropVanishedSelection();
        emit changed();
        return;
    }
    _commitDraft(std::move(copy));
}

// The style setters below all pass through here and act on the layer of the current menu, not on
// the selection. The edit works on a copy of the style, so drafts kept in the history stay
// unchanged. It runs before this call returns, which is why setters may capture their arguments by
// reference.
void CoverDesignerController::_updateMenuLayerStyle(const std::function<void(Json &style)> &edit) {
    const std::optional<QString> id = _menuToLayerId(_currentMenu);
    if (!id) return;
    _updateLayer(*id, [&edit](const CoverLayerModel &layer) {
        CoverLayerModel next = layer;
        next.style = deepCopyJsonMap(layer.style);
        edit(next.style);
        return next;
    });
}

// For edits that change the page's structure rather than one layer: the callback gets the page as
// JSON and returns the new one. It commits directly, so it ends an open gesture and forms its own
// undo step. Pointers obtained from page() before the call must not be used after it.
void CoverDesignerController::_pageEdit(const std::function<Json(Json page)> &edit) {
    if (!page()) return;
    _commitDraft(CoverDraftWorkflow::_replaceCurrentPage(_draft, edit));
}

// ---- edits of the selection ----

double CoverDesignerController::_normalizeDegrees(double degrees) {
    if (!std::isfinite(degrees)) return 0;
    double rest = std::fmod(degrees, 360.0);
    if (rest < 0) rest += 360.0;
    return rest;
}

// Snaps to a quarter turn when less than 3 degrees away, so 88 becomes 90 while 87 stays. 360 is a
// candidate as well, because a normalized angle just below a full turn is far from 0: -2 is
// normalized to 358 and then snaps to 360.
double CoverDesignerController::_snapDegrees(double degrees) {
    for (const double candidate : {0.0, 90.0, 180.0, 270.0, 360.0}) {
        if (std::abs(degrees - candidate) < 3.0) return candidate;
    }
    return degrees;
}

void CoverDesignerController::updateSelectedRotation(double degrees) {
    const CoverDesignerLayerEntry *entry = selectedLayer();
    if (!entry || entry->kind == CoverDesignerLayerKind::background) return;
    const double angle = _snapDegrees(_normalizeDegrees(degrees));
    _updateLayer(entry->id, [angle](const CoverLayerModel &layer) {
        CoverLayerModel next = layer;
        next.layout.transform.rotation = angle;
        return next;
    });
}

// Stores a dragged box in the layer, the reverse of rectForLayer. The centre becomes a fraction
// measured from the page's middle: 240 on a page 400 wide gives 240 / 400 - 0.5 = 0.1. The
// background cannot be moved or resized.
void CoverDesignerController::updateSelectedRect(const QRectF &pageRect) {
    const CoverDesignerLayerEntry *entry = selectedLayer();
    if (!entry || entry->kind == CoverDesignerLayerKind::background) return;
    const QSizeF size = pageSize();
    const QPointF centre = pageRect.center();
    const double x = finiteOr(centre.x() / size.width() - 0.5, 0);
    const double y = finiteOr(centre.y() / size.height() - 0.5, 0);
    const double rectWidth = finiteOr(pageRect.width(), 0);
    const double rectHeight = finiteOr(pageRect.height(), 0);
    // The calculation reads the layer passed in rather than the selected entry. During a gesture
    // that is the layer as it was before the drag, so the scales divided by below do not shift
    // with each mouse move.
    _updateLayer(entry->id, [this, x, y, rectWidth, rectHeight](const CoverLayerModel &layer) {
        CoverLayerModel next = layer;
        next.layout.transform.x = x;
        next.layout.transform.y = y;
        if (layer.textItem()) {
            // Text is resized by scale, leaving its font size alone. Both axes take the factor
            // from the width, so the letters keep their proportions and the box's height is
            // ignored: a box 200 wide around text of natural width 100 gives a scale of 2.
            const double natural = _naturalTextSize(layer).width();
            const double k = natural > 0 ? finiteOr(rectWidth / natural, 1) : 1.0;
            next.layout.transform.scaleX = k;
            next.layout.transform.scaleY = k;
            return next;
        }
        const CoverLayoutTransform &t = layer.layout.transform;
        double sx = t.scaleX.value_or(t.scale);
        double sy = t.scaleY.value_or(t.scale);
        // Guards the divisions below; a zero or non-finite scale is treated as 1.
        if (sx == 0 || !std::isfinite(sx)) sx = 1;
        if (sy == 0 || !std::isfinite(sy)) sy = 1;
        // The scale stays as it is and the stored size absorbs the resize. As _sizeForLayer
        // multiplies by the scale again, it has to be divided out here: a box 300 wide at scale
        // 0.5 stores a width of 600.
        const double w = rectWidth / sx;
        const double h = rectHeight / sy;
        next.style = deepCopyJsonMap(layer.style);
        Json extra = asJsonMap(jsonMember(layer.style, "extra"));
        extra["width"] = w;
        extra["height"] = h;
        if (layer.isNode()) {
            const QString shape = styleShape(layer.style);
            const bool round = shape == QLatin1String("ring") || shape == QLatin1String("circle");
            // Keeps the radius in step with the new size, using the same ratios as _sizeForLayer:
            // a width of 123.2 gives 123.2 / 2.2 = 56. A round shape takes the shorter side so
            // that it fits inside the box.
            extra["outerRadius"] = round ? std::min(w, h) / 2 : w / 2.2;
        }
        next.style["extra"] = std::move(extra);
        return next;
    });
}

void CoverDesignerController::updateTextContent(const QString &text) {
    // Only background items can have their text changed here; the text of slots such as the title
    // is left alone. Checking the lock first keeps a locked item from reaching _updateLayer at
    // all.
    if (!_selectedLayerId || !_selectedLayerId->startsWith(bgItemPrefix) || selectedLocked()) return;
    _updateLayer(*_selectedLayerId, [&text](const CoverLayerModel &layer) {
        CoverLayerModel next = layer;
        // The item is rebuilt with the new text but keeps its path, which would otherwise be lost
        // with the replaced item.
        if (const CoverTextItem *item = layer.textItem()) next.item = CoverTextItem{text, item->path};
        return next;
    });
}

void CoverDesignerController::updateLayerImage(const QString &path) {
    if (!_selectedLayerId) return;
    _updateLayer(*_selectedLayerId, [&path](const CoverLayerModel &layer) {
        CoverLayerModel next = layer;
        // A layer that does not hold an image keeps its content, so a path cannot turn text or a
        // shape into a picture.
        if (layer.imageItem()) next.item = CoverImageItem{json::string(path)};
        return next;
    });
}

void CoverDesignerController::clearSelectedImage() {
    if (!_selectedLayerId) return;
    // The background has its own removal in the draft workflow. Other image layers stay on the
    // page with an empty path, so their place and style are still there for the next picture.
    if (*_selectedLayerId == QLatin1String("background")) {
        _commitDraft(CoverDraftWorkflow::removeBackgroundImage(_draft));
        return;
    }
    _updateLayer(*_selectedLayerId, [](const CoverLayerModel &layer) {
        CoverLayerModel next = layer;
        if (layer.imageItem()) next.item = CoverImageItem{Json("")};
        return next;
    });
}

void CoverDesignerController::toggleSelectedVisibility() {
    const CoverDesignerLayerEntry *entry = selectedLayer();
    if (!entry) return;
    // The new value is the opposite of the passed layer's, so calling this twice within one
    // gesture gives the same result as calling it once.
    _updateLayer(entry->id, [](const CoverLayerModel &layer) {
        CoverLayerModel next = layer;
        next.layout.show = !layer.layout.show;
        return next;
    });
}

// ---- style setters ----

void CoverDesignerController::updateOpacity(double value) {
    _updateMenuLayerStyle([value](Json &style) { style["opacity"] = value; });
}

void CoverDesignerController::updateStrokeWidth(double value) {
    _updateMenuLayerStyle([value](Json &style) { style["strokeWidth"] = value; });
}

void CoverDesignerController::updateShadowBlur(double value) {
    _updateMenuLayerStyle([value](Json &style) { style["shadowBlur"] = value; });
}

void CoverDesignerController::updateLayerColor(const QString &color) {
    _updateMenuLayerStyle([&color](Json &style) {
        // The colour is stored as an object with a "hex" member and replaces whatever background
        // the style had before. updateTextColor differs: it stores a plain string under "fill".
        Json fill = Json::object();
        fill["hex"] = color.toStdString();
        style["background"] = std::move(fill);
    });
}

void CoverDesignerController::updateTextColor(const QString &color) {
    _updateMenuLayerStyle([&color](Json &style) { style["fill"] = color.toStdString(); });
}

void CoverDesignerController::updateBold(bool value) {
    _updateMenuLayerStyle([value](Json &style) { style["bold"] = value; });
}

void CoverDesignerController::updateItalic(bool value) {
    _updateMenuLayerStyle([value](Json &style) { style["italic"] = value; });
}

void CoverDesignerController::updateUppercase(bool value) {
    _updateMenuLayerStyle([value](Json &style) { style["upper"] = value; });
}

void CoverDesignerController::updateTextAlign(const QString &alignment) {
    _updateMenuLayerStyle([&alignment](Json &style) { style["textAlign"] = alignment.toStdString(); });
}

void CoverDesignerController::updateFontSize(double value) {
    // Stored as a whole number, so 21.6 becomes 22. A non-finite value becomes 0, since it could
    // be neither rounded to an integer nor written as a JSON number.
    _updateMenuLayerStyle([value](Json &style) { style["fontSize"] = qint64(std::round(finiteOr(value, 0))); });
}

void CoverDesignerController::updateLetterSpacing(double value) {
    _updateMenuLayerStyle([value](Json &style) { style["letterSpacing"] = qint64(std::round(finiteOr(value, 0))); });
}

void CoverDesignerController::updateLineHeight(double value) {
    // One decimal is kept, so 1.26 is stored as 1.3.
    _updateMenuLayerStyle([value](Json &style) { style["lineHeight"] = roundedTo(finiteOr(value, 0), 1); });
}

// Sets any numeric style entry by its key, kept to two decimals: 0.126 is stored as 0.13.
void CoverDesignerController::updateTextStyleValue(const QString &key, double value) {
    const std::string name = key.toStdString();
    _updateMenuLayerStyle([&name, value](Json &style) { style[name] = roundedTo(finiteOr(value, 0), 2); });
}

namespace {

// Shared by the three preset setters, which differ only in the function that turns a style into
// the preset's style. Layers without text come back unchanged.
template <typename Preset>
CoverLayerModel withPreset(const CoverLayerModel &layer, Preset preset, Json (*apply)(const Json &, Preset)) {
    CoverLayerModel next = layer;
    if (layer.textItem()) next.style = apply(deepCopyJsonMap(layer.style), preset);
    return next;
}

} // namespace

void CoverDesignerController::updateTextShapePreset(CoverTextShapePreset preset) {
    if (const std::optional<QString> id = _menuToLayerId(_currentMenu)) {
        _updateLayer(*id, [preset](const CoverLayerModel &l) { return withPreset(l, preset, &applyCoverTextShapePreset); });
    }
}

void CoverDesignerController::updateTextEffectPreset(CoverTextEffectPreset preset) {
    if (const std::optional<QString> id = _menuToLayerId(_currentMenu)) {
        _updateLayer(*id, [preset](const CoverLayerModel &l) { return withPreset(l, preset, &applyCoverTextEffectPreset); });
    }
}

void CoverDesignerController::updateTextLayoutPreset(CoverTextLayoutPreset preset) {
    if (const std::optional<QString> id = _menuToLayerId(_currentMenu)) {
        _updateLayer(*id, [preset](const CoverLayerModel &l) { return withPreset(l, preset, &applyCoverTextLayoutPreset); });
    }
}

// The id is taken by value because the coroutine can suspend, and a reference to the caller's
// string might be gone by the time it resumes. The local shared pointer keeps the font service
// alive over the wait in the same way.
QCoro::Task<> CoverDesignerController::updateFontFamily(QString fontId) {
    const std::shared_ptr<CoverFontService> fonts = _fonts ? _fonts : CoverFontService::shared();
    // The layer is the one whose menu was active when the author chose the font.
    const std::optional<QString> target = _menuToLayerId(_currentMenu);
    if (!target) co_return;
    const std::optional<CoverFontItem> font = fonts->getFont(fontId);
    // A system font needs no loading: the stored family is removed, so the layer no longer names
    // one, and the coroutine finishes without waiting.
    if (font && font->isSystem) {
        _updateLayer(*target, [](const CoverLayerModel &layer) {
            CoverLayerModel next = layer;
            if (layer.textItem()) next.style = copyJsonMapWithoutKeys(layer.style, {"fontFamily"});
            return next;
        });
        co_return;
    }
    // The controller may be destroyed while the font loads. The guard is checked right after the
    // wait, before any member is touched; a font that could not be loaded also ends the call
    // without an edit.
    QPointer<CoverDesignerController> self(this);
    const std::optional<QString> family = co_await fonts->getOrLoadFontFamily(fontId);
    if (!self || !family) co_return;
    // The draft may have changed during the wait, so the target id is looked up again and the edit
    // is dropped if no layer has it any more.
    const bool present = std::any_of(layers().cbegin(), layers().cend(),
                                     [&target](const CoverDesignerLayerEntry &entry) { return entry.id == *target; });
    if (!present) co_return;
    const std::string name = family->toStdString();
    _updateLayer(*target, [&name](const CoverLayerModel &layer) {
        CoverLayerModel next = layer;
        if (layer.textItem()) {
            next.style = deepCopyJsonMap(layer.style);
            next.style["fontFamily"] = name;
        }
        return next;
    });
}

// ---- the whole background ----

void CoverDesignerController::applyBackgroundImage(const QString &path, const std::optional<QString> &credit,
                                                   const std::optional<QString> &creditUrl) {
    // This and the next two setters replace the background of the whole draft, whatever the
    // selection or the menu is, and each makes one undo step.
    _commitDraft(CoverDraftWorkflow::applyBackgroundImage(_draft, path, credit, creditUrl));
}

void CoverDesignerController::applySolidColor(const QString &color) {
    _commitDraft(CoverDraftWorkflow::applySolidColor(_draft, color));
}

void CoverDesignerController::applyGradientPreset(const GradientPreset &preset) {
    _commitDraft(CoverDraftWorkflow::applyGradientPreset(_draft, preset));
}

// ---- page edits ----

void CoverDesignerController::addBgItem(const QString &shape) {
    const CoverPageModel *current = page();
    if (!current) return;
    // Read before the edit, because current points into the draft that _pageEdit replaces.
    const qsizetype count = current->bgItems.size();
    _pageEdit([&shape, count](Json pageJson) {
        Json item = Json::object();
        item["layout"] = Json::object();
        item["layout"]["show"] = true;
        item["layout"]["align"] = "none";
        // Each new item starts 12 % of the page's width further right than the one before, so that
        // they do not cover each other: the first lies at x = -0.32 and the fourth at 0.12 * 3 -
        // 0.32 = 0.04.
        item["layout"]["transform"] = {{"x", 0.12 * double(count) - 0.32}, {"y", -0.36}, {"scale", 1}, {"rotation", 0}};
        Json style = Json::object();
        style["shape"] = shape.toStdString();
        style["background"] = {{"hex", "#5ac8fa"}};
        style["opacity"] = 0.85;
        style["strokeWidth"] = 0.0;
        if (shape == QLatin1String("icon")) style["extra"] = {{"width", 72}, {"height", 72}, {"icon", "star_fill"}};
        item["style"] = std::move(style);
        Json items = asJsonList(jsonMember(pageJson, "bgItems"));
        items.push_back(std::move(item));
        pageJson["bgItems"] = std::move(items);
        return pageJson;
    });
    // The page is fetched again to count the items after the edit; the new one is the last, at
    // count - 1.
    const qsizetype after = page() ? page()->bgItems.size() : 0;
    setCurrentMenu(bgMenuPrefix + shape + QLatin1Char('-') + QString::number(after - 1));
}

// Puts an empty picture at the front of the background items, so every existing item moves up by
// one position. Its size of 200 by 200 at scale 0.5 gives a box of 100 by 100 page units.
void CoverDesignerController::addImage() {
    if (!page()) return;
    _pageEdit([](Json pageJson) {
        Json item = Json::parse(R"({"layout":{"show":true,"align":"none","transform":{"x":0,"y":-0.12,"scale":0.5,"rotation":0}},
            "style":{"shape":"image","opacity":0.9,"background":{"hex":"#cccccc"},"extra":{"width":200,"height":200}},
            "image":""})");
        Json items = asJsonList(jsonMember(pageJson, "bgItems"));
        items.insert(items.begin(), std::move(item));
        pageJson["bgItems"] = std::move(items);
        return pageJson;
    });
    // The name is fixed because the item was inserted at position 0 with the shape "image"; the
    // shape in the JSON and the name here must change together.
    setCurrentMenu(QStringLiteral("bg-image-0"));
}

QString coverNewTextPlaceholder(int number) {
    // The placeholder is read on the cover as the author types over it: in the interface's
    // language, so an English screen never shows a Chinese word.
    // Without a language set up (a bare controller) it is the catalogue's own Chinese word.
    const LocalizationRuntime *runtime = LocalizationRuntime::current();
    // The test on the prefix covers regional forms such as "zh_TW" as well.
    const bool chinese = !runtime || runtime->currentLocale().startsWith(QLatin1String("zh"));
    const QString word = chinese ? QStringLiteral("文本") : appText(QStringLiteral("coverAddText"));
    return word + QLatin1Char(' ') + QString::number(number);
}

// Inserts at the front like addImage, and the menu name below again relies on position 0 and the
// shape "text".
void CoverDesignerController::addText() {
    const CoverPageModel *current = page();
    if (!current) return;
    const qsizetype count = current->bgItems.size();
    _pageEdit([count](Json pageJson) {
        Json item = Json::parse(R"({"layout":{"show":true,"align":"none","transform":{"x":0,"y":-0.2,"scale":1,"rotation":0}},
            "style":{"shape":"text","fontFamily":"default","fontSize":22,"textAlign":"center","fill":"#333333","opacity":1.0}})");
        // The number counts all background items, not just texts: with three items on the page the
        // new text is number 4.
        item["text"] = coverNewTextPlaceholder(int(count) + 1).toStdString();
        Json items = asJsonList(jsonMember(pageJson, "bgItems"));
        items.insert(items.begin(), std::move(item));
        pageJson["bgItems"] = std::move(items);
        return pageJson;
    });
    setCurrentMenu(QStringLiteral("bg-text-0"));
}

// Does nothing unless a background item is selected, so page slots cannot be deleted this way.
void CoverDesignerController::deleteSelectedBgItem() {
    const std::optional<int> index = _selectedLayerId ? bgIndexOf(*_selectedLayerId) : std::nullopt;
    if (!index) return;
    const int i = *index;
    _pageEdit([i](Json pageJson) {
        Json items = asJsonList(jsonMember(pageJson, "bgItems"));
        if (i >= 0 && i < int(items.size())) items.erase(items.begin() + i);
        pageJson["bgItems"] = std::move(items);
        return pageJson;
    });
    // The selection has to be cleared by hand. After deleting "bgItem:1" from three items the
    // former third item carries that id, so the commit would find it and leave the wrong layer
    // selected.
    _selectedLayerId.reset();
    _currentMenu = QStringLiteral("background");
    emit changed();
}

// Exchanges two items in one undo step; positions outside the list leave the order as it was. The
// selection is not touched here, so callers must move it themselves.
void CoverDesignerController::_swapBgItems(int from, int to) {
    _pageEdit([from, to](Json pageJson) {
        Json items = asJsonList(jsonMember(pageJson, "bgItems"));
        const int count = int(items.size());
        if (from >= 0 && from < count && to >= 0 && to < count) std::swap(items[from], items[to]);
        pageJson["bgItems"] = std::move(items);
        return pageJson;
    });
}

// Falls back to "rect", the same default as styleShape, when there is no such item.
QString CoverDesignerController::_shapeOfBgItem(int index) const {
    const CoverPageModel *current = page();
    if (!current || index < 0 || index >= current->bgItems.size()) return QStringLiteral("rect");
    return styleShape(current->bgItems[index].style);
}

// Down means towards the end of the list. The last item stays where it is, and no undo step is
// made for it.
void CoverDesignerController::moveSelectedBgItemDown() {
    const std::optional<int> index = _selectedLayerId ? bgIndexOf(*_selectedLayerId) : std::nullopt;
    const CoverPageModel *current = page();
    if (!index || !current || *index >= current->bgItems.size() - 1) return;
    const int target = *index + 1;
    _swapBgItems(*index, target);
    // The selection follows the moved item, so handles and menus edit the same layer.
    _selectedLayerId = bgItemPrefix + QString::number(target);
    // The shape is read after the swap, when the moved item already stands at the target. A ring
    // moved from position 1 gets the id "bgItem:2" and the menu "bg-ring-2".
    _currentMenu = bgMenuPrefix + _shapeOfBgItem(target) + QLatin1Char('-') + QString::number(target);
    emit changed();
}

// The mirror of moving down: the item goes one place towards the front, and the first item stays.
// Id and menu are set anew after the swap for the same reason.
void CoverDesignerController::moveSelectedBgItemUp() {
    const std::optional<int> index = _selectedLayerId ? bgIndexOf(*_selectedLayerId) : std::nullopt;
    if (!index || *index <= 0 || !page()) return;
    const int target = *index - 1;
    _swapBgItems(*index, target);
    _selectedLayerId = bgItemPrefix + QString::number(target);
    _currentMenu = bgMenuPrefix + _shapeOfBgItem(target) + QLatin1Char('-') + QString::number(target);
    emit changed();
}

// Creates the banner slot with an empty picture below the page's middle, and only if the page has
// none, so repeated calls neither reset an existing banner nor add undo steps. It does not select
// the new layer.
void CoverDesignerController::ensureBanner() {
    const CoverPageModel *current = page();
    if (!current || current->banner) return;
    _pageEdit([](Json pageJson) {
        pageJson["banner"] = Json::parse(R"({"layout":{"show":true,"align":"none","transform":{"x":0,"y":0.28,"scale":1,"rotation":0}},
            "style":{"shape":"image","opacity":0.85,"extra":{"width":260,"height":160}},"image":""})");
        return pageJson;
    });
    emit changed();
}

// Labels are kept beside the draft, so renaming is not an undo step and does not alter the
// document. Only background items look their label up here; the slots and the background keep
// their fixed names.
void CoverDesignerController::renameLayerEntry(const QString &id, const QString &label) {
    _layerLabels.insert(id, label);
    // The draft has not changed and the revision stays the same, so both stamps are reset to make
    // the lists rebuild. Both are needed, since each list holds its own copies of the labels.
    _layersStamp = -1;
    _toolbarStamp = -1;
    emit changed();
}

} // namespace inkvale
