/*
 * Draws the novel-specific look of the editor's blocks: hidden markers, headings, reader
 * annotations, placeholders and the dimming of blocks outside the focus. The builders from
 * builderFor supply formats when the view lays a block out, while _paint adds what goes over the
 * finished text. Blocks touched by the selection show raw text, so each selection change redraws
 * those entering or leaving it, large sets in chunks from a timer. Annotation placements are
 * cached per document revision and recomputed on demand. attach binds a view and an editor state
 * and must come before the rest has any effect on screen.
 */
#include "features/editor/presentation/novel_block_renderer.h"

#include "features/editor/domain/editor_state.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/reader/presentation/reader_annotation_visuals.h"
#include "l10n/app_localizations.h"
#include "shared/domain/text_rules.h"

#include <QAbstractTextDocumentLayout>
#include <QDataStream>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <set>

namespace inkvale {

namespace {

// Placements are checked again this long after the last edit (they depend on the whole text).
constexpr int novelRendererRecheckDelayMs = 300;
// A selection change that redraws more blocks than this redraws those on screen (and around
// the selection's ends) at once and the rest a run at a time while the loop is idle: laying
// out a whole long chapter again would hold the view for seconds.
constexpr int novelRendererImmediateBlocks = 48;
constexpr int novelRendererRedrawChunk = 96;
// Root blocks beyond the visible ones, and around the selection's ends, redrawn at once.
constexpr int novelRendererNearBlocks = 6;

// Converts pixels to points at the screen's logical density: at 96 dots per inch the factor is
// 0.75, so 16 pixels are 12 points. Without a screen, or with a density that is not positive, 96
// is assumed, which also avoids a division by zero.
double novelRendererPointsPerPixel() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return 72.0 / (dpi > 0 ? dpi : 96.0);
}

// Some platforms clamp tiny font sizes; the leftover advance is taken back by letter spacing.
double novelRendererHiddenAdvance(double pointSize) {
    QFont font;
    font.setPointSizeF(pointSize);
    const double advance = QFontMetricsF(font).horizontalAdvance(QChar(0xFF08));
    // An advance of half a pixel or less counts as none, so no letter spacing is set to make up
    // for it.
    return advance > 0.5 ? advance : 0.0;
}

// Text that trims to nothing counts as empty, so a paragraph holding only blanks gets no
// first-line indent.
bool novelRendererHasVisibleText(const DocumentNode &node) {
    return node.delta && !TextRules::trim(node.plainText()).isEmpty();
}

} // namespace

// The signature starts as that of an empty annotation list, so first settings without annotations
// count as no change.
NovelBlockRenderer::NovelBlockRenderer(QObject *parent)
    : QObject(parent), _annotationSignature(buildEditorAnnotationRenderSignature({})), _recheckTimer(new QTimer(this)),
      _redrawTimer(new QTimer(this)), _dimAnimation(new QVariantAnimation(this)) {
    _redrawTimer->setSingleShot(true);
    // With a zero interval the timer fires once the event loop has handled what is waiting. Being
    // single shot, it has to be started again for each further chunk, which leaves room for input
    // in between.
    _redrawTimer->setInterval(0);
    connect(_redrawTimer, &QTimer::timeout, this, &NovelBlockRenderer::_redrawPendingChunk);
    _recheckTimer->setSingleShot(true);
    _recheckTimer->setInterval(novelRendererRecheckDelayMs);
    connect(_recheckTimer, &QTimer::timeout, this, &NovelBlockRenderer::_recheckPlacements);
    _dimAnimation->setStartValue(0.0);
    _dimAnimation->setEndValue(1.0);
    _dimAnimation->setDuration(dimmingDurationMs);
    _dimAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(_dimAnimation, &QVariantAnimation::valueChanged, this, [this] {
        if (_view) _view->viewport()->update();
    });
}

// Detaching takes the event filter and the overlay painter off the view and cuts the connections
// to the state.
NovelBlockRenderer::~NovelBlockRenderer() { attach(nullptr, nullptr); }

void NovelBlockRenderer::setSettings(Settings settings) {
    // Taken before the settings are moved from. The cached placements hold indexes into
    // readerAnnotations, so a list with another signature makes them stale; clearing the revision
    // forces the next lookup to place them again.
    const QString signature = buildEditorAnnotationRenderSignature(settings.readerAnnotations);
    _settings = std::move(settings);
    if (signature != _annotationSignature) {
        _annotationSignature = signature;
        _placedRevision.reset();
        _placements.clear();
    }
}

EditorBlockComponentBuilder NovelBlockRenderer::builderFor(NovelBlockKind kind,
                                                           DocumentProjector::BlockFormatter configuration) {
    EditorBlockComponentBuilder builder;
    // The builder's callbacks are handed out and may outlive this renderer, so each holds a weak
    // pointer and falls back to a neutral answer when it is gone.
    QPointer<NovelBlockRenderer> self(this);
    builder.blockFormat = [self, kind, configuration](const DocumentNode &node, const NodePath &path,
                                                      QTextBlockFormat &format) {
        // The caller's formatting runs first, so that the alignment it sets can be corrected and
        // the text indent is decided here.
        if (configuration) configuration(node, path, format);
        if (!self) return;
        const bool editing = self->isEditing(path);
        // Justified text while typing makes words jump: paragraphs and dialogue lines go left.
        if (editing && kind != NovelBlockKind::scene && (format.alignment() & Qt::AlignJustify)) {
            // Only the horizontal part of the alignment is replaced; vertical flags stay as the
            // configuration set them.
            format.setAlignment((format.alignment() & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft);
        }
        const int chars = std::clamp(self->_settings.firstLineIndentChars, 0, 8);
        // A first-line indent is for paragraphs at rest with visible text. A block being edited
        // shows none, nor does a paragraph whose text resolves to a heading.
        const bool indents = kind == NovelBlockKind::paragraph && !editing && self->_settings.firstLineIndentEnabled &&
                             chars > 0 && novelRendererHasVisibleText(node) && !resolveNovelHeading(node.plainText());
        const double size = self->_settings.fontPixelSize > 0 ? self->_settings.fontPixelSize : 16.0;
        // Two characters at 16 pixels give an indent of 32. The zero is written too, so an indent
        // left by the configuration does not survive where none belongs. The character count is
        // limited to 0 to 8, so a setting of 12 acts as 8.
        format.setTextIndent(indents ? chars * size : 0.0);
    };
    builder.layoutFormats = [self, kind](const DocumentNode &node, const NodePath &path) {
        return self ? self->layoutFormats(kind, node, path) : QList<QTextLayout::FormatRange>();
    };
    builder.decorationKey = [self](const DocumentNode &node, const NodePath &path) {
        return self ? self->_decorationKey(node, path) : QByteArray();
    };
    return builder;
}

// Hides marker characters without taking them out of the text, so offsets in the block keep their
// meaning. They are transparent and shrunk to a fraction of the surrounding size.
QTextCharFormat NovelBlockRenderer::hiddenMarkerFormat(double fontPixelSize) const {
    QTextCharFormat format;
    format.setForeground(Qt::transparent);
    const double size = (fontPixelSize > 0 ? fontPixelSize : 16.0) * hiddenMarkerFontScale;
    // Worked out in points because a point size can carry a fraction, while the pixel size of a
    // text format is a whole number.
    const double points = size * novelRendererPointsPerPixel();
    format.setFontPointSize(points);
    static const double leftover = novelRendererHiddenAdvance(points);
    if (leftover > 0) {
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(-leftover);
    }
    return format;
}

QTextCharFormat NovelBlockRenderer::markerNameFormat() const {
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::DotLine);
    format.setUnderlineColor(_settings.textColor);
    return format;
}

// Turns marker spans and annotations, which may overlap, into runs that do not. All starts and
// ends become cuts, and each stretch between two neighbouring cuts gets one merged format. A block
// being edited gets no runs and so shows its raw text.
QList<QTextLayout::FormatRange> NovelBlockRenderer::layoutFormats(NovelBlockKind kind, const DocumentNode &node,
                                                                  const NodePath &path) {
    QList<QTextLayout::FormatRange> result;
    if (isEditing(path) || !node.delta || node.delta->isEmpty()) return result;
    const NovelBlockDecoration decoration = decorateNovelBlock(kind, node);
    const QList<ReaderAnnotationTextRange> annotations = drawnAnnotations(path);
    if (decoration.spans.isEmpty() && annotations.isEmpty()) return result;

    const double base = _settings.fontPixelSize > 0 ? _settings.fontPixelSize : 16.0;
    const double headingSize = decoration.heading ? base * novelHeadingFontScale(decoration.heading->level) : base;
    // Example: a marker at 0 to 1, a name at 1 to 3 and an annotation at 2 to 6 give the cuts 0,
    // 1, 2, 3, 6. The stretch 2 to 3 then carries both the name's underline and the annotation's
    // background. The set sorts the cuts and drops equal ones, so no run is empty.
    std::set<int> cuts;
    for (const NovelTextSpan &span : decoration.spans) cuts.insert({span.start, span.end});
    for (const ReaderAnnotationTextRange &piece : annotations) cuts.insert({piece.start, piece.end});
    const QTextCharFormat name = markerNameFormat();
    for (auto it = cuts.begin(); it != cuts.end() && std::next(it) != cuts.end(); ++it) {
        const int from = *it;
        const int to = *std::next(it);
        QTextCharFormat format;
        bool styled = false;
        bool inHeading = false;
        // Headings are looked for in a pass of their own, because the size of a hidden marker in
        // the next loop depends on whether it stands in one.
        for (const NovelTextSpan &span : decoration.spans) {
            if (span.role == NovelTextSpan::Role::heading && span.start <= from && to <= span.end) inHeading = true;
        }
        if (inHeading) {
            format.setFontWeight(700);
            // Rounded to a whole pixel and at least 1: a scale of 1.3 on 16 pixels gives 20.8, so
            // 21.
            format.setProperty(QTextFormat::FontPixelSize, std::max(1, int(std::lround(headingSize))));
            styled = true;
        }
        for (const NovelTextSpan &span : decoration.spans) {
            // The cuts include the ends of all spans, so a stretch lies either wholly inside a
            // span or wholly outside it; testing both ends is enough.
            if (span.start > from || to > span.end || span.role == NovelTextSpan::Role::heading) continue;
            format.merge(span.role == NovelTextSpan::Role::hiddenMarker
                             ? hiddenMarkerFormat(inHeading ? headingSize : base)
                             : name);
            styled = true;
        }
        for (const ReaderAnnotationTextRange &piece : annotations) {
            if (piece.start > from || to > piece.end) continue;
            const ReaderAnnotationSnapshot &annotation = _settings.readerAnnotations[piece.annotation];
            // Only the background: the underline is painted over the text (see `_paint`).
            format.setBackground(mergeReaderAnnotationTextStyle(std::nullopt, piece.type, annotation.highlightColor)
                                     .background());
            styled = true;
        }
        // Stretches between spans that nothing covers get no run and keep the block's own format.
        if (styled) result.append({from, to - from, format});
    }
    return result;
}

// The annotations as they appear on screen: none while the block is edited. Hit testing uses
// _placedAnnotations instead, which does not look at the editing state.
QList<ReaderAnnotationTextRange> NovelBlockRenderer::drawnAnnotations(const NodePath &path) {
    if (isEditing(path)) return {};
    return _placedAnnotations(path);
}

QList<ReaderAnnotationTextRange> NovelBlockRenderer::_placedAnnotations(const NodePath &path) {
    if (_settings.readerAnnotations.isEmpty() || !_state) return {};
    _ensurePlacements();
    const auto found = _placements.constFind(path);
    if (found == _placements.cend()) return {};
    // The path may no longer lead to a node, in which case there is nothing to decorate.
    const DocumentNode *node = _state->document().nodeAt(path);
    return node ? decorateTextSpanWithReaderAnnotations(*found, *node) : QList<ReaderAnnotationTextRange>();
}

std::optional<ReaderAnnotationSnapshot> NovelBlockRenderer::annotationAt(const TextPosition &position) {
    // Also in the block being edited, whose text shows raw: the caret may already stand there.
    for (const ReaderAnnotationTextRange &piece : _placedAnnotations(position.path)) {
        // Both ends count as hits: for a piece from 3 to 7, offsets 3 and 7 both find it, since a
        // caret offset lies between characters. Where pieces touch or overlap, the first in the
        // list wins.
        if (piece.start <= position.offset && position.offset <= piece.end) {
            return _settings.readerAnnotations[piece.annotation];
        }
    }
    return std::nullopt;
}

// Sums up what this block's decoration depends on beyond its own text: whether it is being edited,
// and which annotation ranges lie in it. A block without any placed range yields an empty key, the
// same as when there are no annotations at all.
QByteArray NovelBlockRenderer::_decorationKey(const DocumentNode &, const NodePath &path) {
    if (isEditing(path)) return QByteArrayLiteral("editing");
    if (_settings.readerAnnotations.isEmpty() || !_state) return {};
    _ensurePlacements();
    QByteArray key;
    QDataStream stream(&key, QIODevice::WriteOnly);
    for (const ReaderAnnotationTextRange &range : _placements.value(path)) {
        stream << range.start << range.end << range.annotation;
    }
    return key;
}

// Places the annotations at most once per document revision, however many blocks ask. Each lookup
// of _placements for drawing must come after this call, or it would use positions from an earlier
// text.
void NovelBlockRenderer::_ensurePlacements() {
    if (!_state || _placedRevision == _state->revision()) return;
    _placedRevision = _state->revision();
    if (_settings.readerAnnotations.isEmpty()) {
        _placements.clear();
        return;
    }
    _anchors = ReaderAnnotationChapterAnchors::build(_state->document());
    _placements = placeReaderAnnotations(_settings.readerAnnotations, _anchors, _state->document());
}

void NovelBlockRenderer::_recheckPlacements() {
    if (!_state || !_view || _settings.readerAnnotations.isEmpty()) return;
    const QHash<NodePath, QList<ReaderAnnotationTextRange>> before = _placements;
    _ensurePlacements();
    QList<NodePath> changed;
    for (auto it = _placements.cbegin(); it != _placements.cend(); ++it) {
        if (before.value(it.key()) != *it) changed << it.key();
    }
    // The loop above sees only blocks that have annotations now. A block that lost its last one is
    // found from the old set, and must be redrawn to lose its background.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!_placements.contains(it.key())) changed << it.key();
    }
    if (changed.isEmpty()) return;
    _view->refreshDecorations(changed);
    _view->viewport()->update();
}

// Can be called again at any time: what was tied to the former view and state is undone first, and
// passing null for both only detaches.
void NovelBlockRenderer::attach(BlockEditorView *view, EditorState *state) {
    for (const QMetaObject::Connection &connection : std::as_const(_connections)) disconnect(connection);
    _connections.clear();
    if (_view) {
        _view->viewport()->removeEventFilter(this);
        _view->setOverlayPainter({});
    }
    _view = view;
    _state = state;
    // Revisions of two different states can be equal, so the cached one must not be compared with
    // the new state's.
    _placedRevision.reset();
    _editing.clear();
    _pendingRedraw.clear();
    _redrawTimer->stop();
    _hasLastSelection = false;
    if (!state) return;
    _editing = _editingPathsOf(*state);
    if (state->selection()) {
        _lastSelectionPath = state->selection()->start.path;
        _hasLastSelection = true;
    }
    // Needs the new state and its last selection set above. Making the previous sets equal to the
    // current ones means that attaching starts no fade.
    _currentActive = _activePaths();
    _currentAllBright = !_activePath().has_value();
    _previousActive = _currentActive;
    _previousAllBright = _currentAllBright;
    if (!view) return;
    _connections << connect(state, &EditorState::selectionChanged, this, &NovelBlockRenderer::_onSelectionChanged);
    _connections << connect(state, &EditorState::transactionApplied, this, &NovelBlockRenderer::_onTransactionApplied);
    view->viewport()->installEventFilter(this);
    // Without tracking, moves arrive only while a button is held, and the pointer could not change
    // over annotated text.
    view->viewport()->setMouseTracking(true);
    QPointer<NovelBlockRenderer> self(this);
    view->setOverlayPainter([self](QPainter &painter, const QRect &exposed) {
        if (self) self->_paint(painter, exposed);
    });
}

QSet<NodePath> NovelBlockRenderer::_editingPathsOf(const EditorState &state) const {
    QSet<NodePath> paths;
    if (!state.selection()) return paths;
    const TextSelection selection = state.selection()->normalized();
    for (const NodePath &path : state.document().pathsInSelection(selection)) paths.insert(path);
    // Both ends are added explicitly, so the block with the caret counts as edited even when the
    // selection is collapsed.
    paths.insert(selection.start.path);
    paths.insert(selection.end.path);
    return paths;
}

void NovelBlockRenderer::_onSelectionChanged() {
    if (!_state) return;
    // When the selection goes away, the last place is kept, and _activePath goes on treating it as
    // the focus.
    if (_state->selection()) {
        _lastSelectionPath = _state->selection()->start.path;
        _hasLastSelection = true;
    }
    QSet<NodePath> editing = _editingPathsOf(*_state);
    // Only blocks entering or leaving the selection are drawn again.
    QSet<NodePath> changed = editing;
    // Example: going from blocks 2 and 3 to blocks 3 and 4, the union 2, 3, 4 minus the common 3
    // leaves 2 and 4. Block 3 was raw before and stays so.
    changed.unite(_editing);
    changed.subtract(QSet<NodePath>(editing).intersect(_editing));
    // Stored before _redraw runs, so whatever the redraw asks of this renderer meets the new
    // state.
    _editing = std::move(editing);
    if (_view && !changed.isEmpty()) _redraw(changed);
    const bool transition = _startDimmingTransition();
    // Typing inside one block changes neither: the text layout repaints what it moved.
    if (_view && (!changed.isEmpty() || transition)) _view->viewport()->update();
}

// Expects a view; the callers check for one. Up to 48 blocks are redrawn at once, more are split
// into those near the screen or the selection's ends and those left to the timer.
void NovelBlockRenderer::_redraw(const QSet<NodePath> &paths) {
    if (paths.size() <= novelRendererImmediateBlocks) {
        _view->refreshDecorations(paths.values());
        return;
    }
    const EditorView::VisibleRange visible = _view->visibleRange();
    QList<std::pair<int, int>> near;
    int screenful = novelRendererNearBlocks;
    // Example: with root blocks 10 to 19 visible, 4 to 25 are near and a screenful is 6 + 10 = 16,
    // so a selection end at block 200 adds 184 to 216. With nothing visible, a screenful stays at
    // 6.
    if (visible.first >= 0) {
        near.append({visible.first - novelRendererNearBlocks, visible.last + novelRendererNearBlocks});
        screenful += visible.last - visible.first + 1;
    }
    if (_state && _state->selection()) {
        // The view may be about to scroll to either end of the selection: a screenful around each.
        for (const TextPosition &end : {_state->selection()->start, _state->selection()->end}) {
            if (end.path.isEmpty()) continue;
            near.append({end.path.first() - screenful, end.path.first() + screenful});
        }
    }
    QList<NodePath> now;
    for (const NodePath &path : paths) {
        // Nested blocks are judged by the root block they stand in, as the visible range counts
        // root blocks.
        const int root = path.isEmpty() ? -1 : path.first();
        const bool isNear = std::any_of(near.cbegin(), near.cend(), [root](const std::pair<int, int> &range) {
            return root >= range.first && root <= range.second;
        });
        if (isNear) {
            now.append(path);
        } else {
            _pendingRedraw.insert(path);
        }
    }
    _view->refreshDecorations(now);
    if (!_pendingRedraw.isEmpty()) _redrawTimer->start();
}

void NovelBlockRenderer::_redrawPendingChunk() {
    // The set may have been emptied, or the view detached, after the timer was started.
    if (!_view || !_state || _pendingRedraw.isEmpty()) {
        _pendingRedraw.clear();
        return;
    }
    // In document order, so that each chunk is one run of neighbouring blocks.
    QList<NodePath> pending = _pendingRedraw.values();
    std::sort(pending.begin(), pending.end());
    // Takes the first 96 and leaves the rest for the next round: 200 waiting blocks go as 96, 96
    // and 8.
    const QList<NodePath> chunk = pending.mid(0, novelRendererRedrawChunk);
    for (const NodePath &path : chunk) _pendingRedraw.remove(path);
    _view->refreshDecorations(chunk);
    _view->viewport()->update();
    if (!_pendingRedraw.isEmpty()) _redrawTimer->start();
}

void NovelBlockRenderer::_followStructure(const AppliedTransaction &transaction) {
    if (_pendingRedraw.isEmpty() || !transaction.changesStructure()) return;
    // Blocks waiting for their redraw keep their place when blocks come or go before them.
    QSet<NodePath> moved;
    // The path is a copy, because it is rewritten step by step: each operation refers to the
    // document as the one before left it, so they must be applied in order. After two blocks are
    // inserted at 3, a block that waited at 5 waits at 7.
    for (NodePath path : std::as_const(_pendingRedraw)) {
        bool kept = true;
        for (const EditorOperation &op : transaction.operations) {
            if (op.kind == EditorOperation::Kind::replaceDocument) {
                // The whole document was shown anew with the formats of the moment.
                _pendingRedraw.clear();
                return;
            }
            if (op.kind == EditorOperation::Kind::insertNodes) {
                path = NodePaths::afterInsert(path, op.path, op.length);
            } else if (op.kind == EditorOperation::Kind::deleteNodes) {
                const std::optional<NodePath> after = NodePaths::afterDelete(path, op.path, op.length);
                // The block itself was deleted, so there is nothing left to redraw and it drops
                // out of the waiting set.
                if (!after) {
                    kept = false;
                    break;
                }
                path = *after;
            }
        }
        if (kept) moved.insert(path);
    }
    _pendingRedraw = std::move(moved);
}

bool NovelBlockRenderer::hasPendingRedraw() const { return !_pendingRedraw.isEmpty(); }

void NovelBlockRenderer::_onTransactionApplied(const AppliedTransaction &transaction) {
    // Has to come first: _onSelectionChanged may add paths that already belong to the new
    // document, and moving those as well would shift them twice.
    _followStructure(transaction);
    _onSelectionChanged();
    // Starting a running timer begins its delay anew, so a burst of typing leads to one check
    // after the last edit.
    if (!_settings.readerAnnotations.isEmpty()) _recheckTimer->start();
}

// No value means that nothing has been selected since attaching; the dimming then leaves the whole
// page bright.
std::optional<NodePath> NovelBlockRenderer::_activePath() const {
    if (_state && _state->selection()) return _state->selection()->start.path;
    if (_hasLastSelection) return _lastSelectionPath;
    return std::nullopt;
}

QSet<NodePath> NovelBlockRenderer::_activePaths() const {
    QSet<NodePath> paths;
    const std::optional<NodePath> active = _activePath();
    if (!active) return paths;
    // The enclosing blocks count as active too, so none of them is dimmed around the caret: a
    // caret in block 1 inside block 4 keeps both the inner block and block 4 bright.
    for (NodePath path = *active; !path.isEmpty(); path = NodePaths::parent(path)) paths.insert(path);
    if (_state && _state->selection() && !_state->selection()->isCollapsed()) {
        for (const NodePath &path : _state->document().pathsInSelection(_state->selection()->normalized())) {
            paths.insert(path);
        }
    }
    return paths;
}

void NovelBlockRenderer::setFocusDimming(bool enabled, const QColor &pageColor) {
    // Stored before the early return, so a new page colour with unchanged dimming still reaches
    // the next paint.
    _pageColor = pageColor;
    if (_dimming == enabled) return;
    _dimming = enabled;
    // The active sets are not followed while dimming is off, so they are taken afresh here.
    // Setting the previous ones to the same values makes the switch take effect without a fade.
    _currentActive = _activePaths();
    _currentAllBright = !_activePath().has_value();
    _previousActive = _currentActive;
    _previousAllBright = _currentAllBright;
    if (_view) _view->viewport()->update();
}

// Returns whether the set of bright blocks changed, which tells _onSelectionChanged to repaint
// even when no block needs a new layout.
bool NovelBlockRenderer::_startDimmingTransition() {
    if (!_dimming) return false;
    QSet<NodePath> active = _activePaths();
    const bool allBright = !_activePath().has_value();
    if (active == _currentActive && allBright == _currentAllBright) return false;
    _previousActive = std::exchange(_currentActive, std::move(active));
    _previousAllBright = std::exchange(_currentAllBright, allBright);
    // Starting an animation that is already running has no effect, so it is stopped first to run
    // again from zero.
    _dimAnimation->stop();
    _dimAnimation->start();
    return true;
}

double NovelBlockRenderer::blockOpacity(const NodePath &path) const {
    if (!_dimming) return 1.0;
    const auto target = [&path](const QSet<NodePath> &active, bool allBright) {
        return allBright || active.contains(path) ? 1.0 : dimmedOpacity;
    };
    const double to = target(_currentActive, _currentAllBright);
    // Outside a running fade only the current target counts. During one, the value moves from the
    // old target to the new: with a dimmedOpacity of 0.4, a block becoming active stands at 0.7
    // when the eased progress is 0.5.
    if (_dimAnimation->state() != QAbstractAnimation::Running) return to;
    const double from = target(_previousActive, _previousAllBright);
    return from + (to - from) * _dimAnimation->currentValue().toDouble();
}

// Returning true keeps the event from the view. That happens only for a press that opens an
// annotation and for the release that follows it.
bool NovelBlockRenderer::eventFilter(QObject *watched, QEvent *event) {
    if (!_view || watched != _view->viewport()) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // A plain click on annotated text places the caret like anywhere else; Ctrl+click
        // opens the annotation, as a link would.
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !(mouse->modifiers() & Qt::ControlModifier) ||
            !_settings.onReaderAnnotationTap) {
            return false;
        }
        const auto position = _view->positionAt(mouse->globalPosition().toPoint());
        if (!position) return false;
        const auto annotation = annotationAt(*position);
        if (!annotation) return false;
        // The caret stays where it was.
        _swallowRelease = true;
        _settings.onReaderAnnotationTap(annotation->id);
        return true;
    }
    case QEvent::MouseButtonRelease:
        // Clears the flag while reading it, so one release is withheld and later ones pass.
        return std::exchange(_swallowRelease, false);
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // While a button is held, as when dragging a selection, the pointer shape is left alone.
        if (mouse->buttons() != Qt::NoButton) return false;
        bool over = false;
        // The hand appears under the same conditions that make a click open an annotation. The
        // cheap tests come first, so the position is looked up only when it can matter.
        if ((mouse->modifiers() & Qt::ControlModifier) && _settings.onReaderAnnotationTap &&
            !_settings.readerAnnotations.isEmpty()) {
            if (const auto position = _view->positionAt(mouse->globalPosition().toPoint())) {
                over = annotationAt(*position).has_value();
            }
        }
        _view->viewport()->setCursor(over ? Qt::PointingHandCursor : Qt::IBeamCursor);
        return false;
    }
    default:
        return false;
    }
}

// Walks the text blocks from the top of the viewport down to its lower edge, so the cost follows
// what is on screen, not the length of the chapter. For each it paints the placeholder, then the
// underlines, then the dimming cover.
void NovelBlockRenderer::_paint(QPainter &painter, const QRect &) {
    if (!_view || !_state) return;
    QTextDocument *document = _view->document();
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    const DocumentProjector &projector = _view->projector();
    if (projector.entries().empty()) return;
    // Layout positions are in document coordinates; this moves them into the scrolled viewport.
    const QPointF shift(-_view->horizontalScrollBar()->value(), -_view->verticalScrollBar()->value());
    const int height = _view->viewport()->height();
    const int width = _view->viewport()->width();
    QString placeholder;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // One entry can span several text blocks, so its pieces are kept until the walk reaches
    // another path, instead of being worked out for each block.
    NodePath piecesPath;
    QList<ReaderAnnotationTextRange> pieces;
    bool piecesKnown = false;
    for (QTextBlock block = _view->cursorForPosition(QPoint(0, 0)).block(); block.isValid(); block = block.next()) {
        const QRectF bounds = layout->blockBoundingRect(block).translated(shift);
        if (bounds.top() > height) break;
        const auto [entryIndex, offset] = projector.locate(block.position());
        const DocumentProjector::Entry &entry = projector.entries()[size_t(entryIndex)];
        const DocumentNode *node = _state->document().nodeAt(entry.path);
        if (!node) continue;
        const std::optional<NovelBlockKind> kind = novelBlockKindOf(node->type);
        QTextLayout *text = block.layout();
        const QPointF origin = text->position() + shift;
        // Only an empty block of a novel kind shows the placeholder. The line count is checked
        // because a layout may have no line yet to place the text on.
        if (kind && entry.hasText && entry.length == 0 && text->lineCount() > 0) {
            if (placeholder.isNull()) {
                const auto l10n = AppLocalizations::of(_view);
                placeholder = l10n ? l10n->editorParagraphPlaceholder() : QStringLiteral("请输入段落内容");
            }
            const QTextLine line = text->lineAt(0);
            painter.setPen(QColor(Qt::gray));
            painter.setFont(document->defaultFont());
            // Text is drawn from its baseline, so the line's ascent is added to its top.
            painter.drawText(QPointF(origin.x() + line.x(), origin.y() + line.y() + line.ascent()), placeholder);
        }
        if (kind && !_settings.readerAnnotations.isEmpty() && !isEditing(entry.path)) {
            if (!piecesKnown || piecesPath != entry.path) {
                pieces = drawnAnnotations(entry.path);
                piecesPath = entry.path;
                piecesKnown = true;
            }
            // Turns offsets in the entry into offsets in this block. Example: an entry starting at
            // 100 and a block at 112 of length 9 give the range 12 to 20, as the length includes
            // the separator; a piece from 15 to 30 then becomes 3 to 8 here.
            const int lineStart = block.position() - projector.entryStart(entryIndex);
            const int lineEnd = lineStart + block.length() - 1;
            for (const ReaderAnnotationTextRange &piece : std::as_const(pieces)) {
                // Highlights already have their background from layoutFormats, and only the other
                // types get an underline.
                if (piece.type == ReaderAnnotationType::highlight) continue;
                const int from = std::max(piece.start, lineStart) - lineStart;
                const int to = std::min(piece.end, lineEnd) - lineStart;
                if (to <= from) continue;
                const ReaderAnnotationSnapshot &annotation = _settings.readerAnnotations[piece.annotation];
                QPen pen(readerAnnotationColor(annotation.type, annotation.highlightColor));
                pen.setWidthF(readerAnnotationUnderlineThickness);
                pen.setCapStyle(Qt::FlatCap);
                painter.setPen(pen);
                // A wrapped block has several lines, and each gets its own stroke. With lines
                // covering 0 to 5 and 5 to 8, an underline from 3 to 8 is drawn as 3 to 5 and 5 to
                // 8.
                for (int i = 0; i < text->lineCount(); ++i) {
                    const QTextLine line = text->lineAt(i);
                    const int a = std::max(from, line.textStart());
                    const int b = std::min(to, line.textStart() + line.textLength());
                    if (b <= a) continue;
                    const double y = origin.y() + line.y() + line.ascent() + 3;
                    painter.drawLine(QPointF(origin.x() + line.cursorToX(a), y), QPointF(origin.x() + line.cursorToX(b), y));
                }
            }
        }
        if (_dimming) {
            const double opacity = blockOpacity(entry.path);
            if (opacity < 1.0) {
                QColor cover = _pageColor;
                // Dimming lays the page colour over the block instead of changing its text: an
                // opacity of 0.4 means a cover with alpha 0.6. It is painted last so that the
                // underlines and the placeholder fade along with the text.
                cover.setAlphaF(float(1.0 - opacity));
                painter.fillRect(QRectF(0, bounds.top(), width, bounds.height()), cover);
            }
        }
    }
    painter.restore();
}

} // namespace inkvale
