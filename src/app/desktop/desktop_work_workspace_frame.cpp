/*
 * Lays out one work's desktop workspace: the page stack in the middle, the chapter column on the
 * left, the rail on the right, and a modal panel or a cover panel above them. Handlers change a
 * few fields (open chapter, active panel, widths, visibility flags) and call _rebuild, which
 * places and shows the layers from them. Going to another chapter, panel, the work settings or a
 * cover source first awaits _flushCurrentWork and stops when it answers false. Loads that wait
 * compare a revision, generation or id afterwards, since the author may have moved on.
 */
#include "app/desktop/desktop_work_workspace_frame.h"

#include "features/cover/presentation/cover_ai_options_sheet.h"

#include "features/ai/presentation/ai_panel_sheet_launcher.h"
#include "features/library/presentation/library_graph_page.h"

#include "app/desktop/desktop_editor_layout.h"
#include "app/desktop/desktop_overlay_panels.h"
#include "app/desktop/desktop_settings_panels.h"
#include "app/desktop/desktop_save_recovery.h"
#include "app/desktop/desktop_tabs_controller.h"
#include "app/desktop/desktop_work_right_rail.h"
#include "app/desktop/desktop_writing_mode_controller.h"
#include "app/navigation/app_location.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_snack_bar.h"
#include "app/shell/keyboard_return.h"
#include "app/theme_service.h"
#include "features/story/data/writing_session_store.h"
#include "features/story/domain/plumet_chapter.h"
#include "features/story/domain/plumet_work.h"
#include "data/database/app_database.h"
#include "data/database/story_graphs_table.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/domain/app_exception.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_view_work.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <utility>

namespace inkvale {

namespace {
constexpr QLatin1StringView frameTaskSource{"desktop"};

// Sets the flag and clears it on every way out, unless its owner is gone by then.
class FrameFlushingMark {
public:
    FrameFlushingMark(QObject *owner, bool &flag) : _owner(owner), _flag(&flag) { flag = true; }
    ~FrameFlushingMark() {
        // The flag is a member of the owner, so the raw pointer may be written only while the
        // QPointer still holds.
        if (_owner) *_flag = false;
    }
    FrameFlushingMark(const FrameFlushingMark &) = delete;
    FrameFlushingMark &operator=(const FrameFlushingMark &) = delete;

private:
    QPointer<QObject> _owner;
    bool *_flag;
};

// Position and size are rounded on their own: x 10.4 and width 20.4 give 10 and 20.
QRect frameRect(const QRectF &rect) {
    return QRect(qRound(rect.x()), qRound(rect.y()), qRound(rect.width()), qRound(rect.height()));
}

// Stands in for the page stack while the work is shown without a chapter and the stack has no
// page of its own to show.
class DesktopWorkEmptyLanding : public QWidget {
public:
    explicit DesktopWorkEmptyLanding(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("desktop-work-empty-landing"));
        setFocusPolicy(Qt::NoFocus);
        setAutoFillBackground(true);
        auto *column = new QVBoxLayout(this);
        column->addStretch(1);
        _glyph = new QLabel(this);
        _glyph->setAlignment(Qt::AlignCenter);
        column->addWidget(_glyph);
        column->addSpacing(14);
        _title = new QLabel(this);
        _title->setObjectName(QStringLiteral("desktop-work-empty-landing-title"));
        _title->setAlignment(Qt::AlignCenter);
        QFont font = _title->font();
        // Qt reports a point size of -1 for a font set in pixels, so that case scales the pixel
        // size instead: 10 pt becomes 13.5 pt, 16 px becomes 22 px.
        if (font.pointSizeF() > 0) {
            font.setPointSizeF(font.pointSizeF() * 1.35);
        } else {
            font.setPixelSize(qRound(font.pixelSize() * 1.35));
        }
        font.setBold(true);
        _title->setFont(font);
        column->addWidget(_title);
        column->addSpacing(6);
        _hint = new QLabel(this);
        _hint->setObjectName(QStringLiteral("desktop-work-empty-landing-hint"));
        _hint->setAlignment(Qt::AlignCenter);
        _hint->setWordWrap(true);
        column->addWidget(_hint);
        column->addStretch(1);
        // The colour is passed as a function that reads the current theme, not as a value fixed at
        // construction.
        sharedBindLineIcon(
            _glyph, QStringLiteral("openBook"),
            [] { return AppColors::atAlpha(ThemeService::instance()->theme().scheme.onSurfaceVariant, 0.45); }, 72);
        _retranslate();
        connectRetranslate(this, [this] { _retranslate(); });
    }

private:
    void _retranslate() {
        _title->setText(appText(QStringLiteral("desktopStartWithChapterOne")));
        _hint->setText(appText(QStringLiteral("desktopCreateAChapterInTheOutline")));
    }

    QLabel *_glyph = nullptr;
    QLabel *_title = nullptr;
    QLabel *_hint = nullptr;
};

// A tap on the faint barrier closes the open panel.
class DesktopPanelBarrier : public QWidget {
public:
    explicit DesktopPanelBarrier(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("desktop-work-panel-barrier"));
        setFocusPolicy(Qt::NoFocus);
    }
    std::function<void()> onTap;

protected:
    // The base handler is left out on purpose: it would ignore the press and let it travel on to
    // the parent, while here it ends at the barrier.
    void mousePressEvent(QMouseEvent *) override {
        if (onTap) onTap();
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), AppColors::atAlpha(ThemeService::instance()->theme().scheme.scrim, 0.04));
    }
};

// Waits in the frame's panel host; a coroutine of its own so that the host's callers never
// hold a reference into a closure.
QCoro::Task<std::optional<bool>> hostCoverPanelThrough(QPointer<DesktopWorkWorkspaceFrame> frame,
                                                       DesktopCoverPanelContent content, QString key, QString title) {
    // A frame that is gone answers like a panel closed without a result, so the caller needs no
    // case of its own. The parameters are taken by value and live in the coroutine while it waits.
    if (!frame) co_return std::nullopt;
    co_return co_await frame->_hostCoverPanel(std::move(content), std::move(key), std::move(title));
}

// These three panels are built from _graphIds, so _loadGraphIds and _createGraph fill them again
// when the ids change.
bool isGraphPanel(DesktopWorkPanel panel) {
    return panel == DesktopWorkPanel::relations || panel == DesktopWorkPanel::outline || panel == DesktopWorkPanel::world;
}
} // namespace

// Creates the layers once; later changes go through _rebuild, which moves, shows and restacks
// them. The layout store takes its preferences from _config, because the parameter has been moved
// from.
DesktopWorkWorkspaceFrame::DesktopWorkWorkspaceFrame(DesktopWorkWorkspaceFrameConfig config, QWidget *pageStack,
                                                     QWidget *parent)
    : QWidget(parent), _config(std::move(config)), _layoutStore(_config.layoutPreferences) {
    setObjectName(keyFor(_config.workId));
    setFocusPolicy(Qt::NoFocus);

    // Layers bottom to top; each is placed by _rebuild.
    _stack = new QWidget(this);
    _stack->setObjectName(QStringLiteral("desktop-centered-workspace"));
    _stack->setFocusPolicy(Qt::NoFocus);

    _canvas = new QWidget(_stack);
    _canvas->setObjectName(QStringLiteral("desktop-centered-editor-canvas"));
    auto *canvasLayout = new QVBoxLayout(_canvas);
    canvasLayout->setContentsMargins(0, 0, 0, 0);
    // A null page stack leaves the canvas empty. One that is not a QStackedWidget is shown but not
    // watched, and showsPage then stays false.
    if (pageStack) canvasLayout->addWidget(pageStack);
    // The work's own page (with its way to a first chapter) must never lie under the landing.
    if (auto *pages = qobject_cast<QStackedWidget *>(pageStack)) {
        _pages = pages;
        // Whether the landing shows depends on the stack's current page, so both a switch and a
        // removal, which may empty the stack, must lay the frame out again.
        connect(pages, &QStackedWidget::currentChanged, this, [this] { _rebuild(); });
        connect(pages, &QStackedWidget::widgetRemoved, this, [this] { _rebuild(); });
    }

    _landing = new DesktopWorkEmptyLanding(_stack);

    // The callbacks below may be called, or still be waiting, after the frame has been deleted;
    // they test this pointer instead of relying on this.
    const QPointer<DesktopWorkWorkspaceFrame> self(this);
    DesktopChapterColumnInputs columnInputs;
    columnInputs.repository = _config.workspaceRepository;
    columnInputs.workId = _config.workId;
    columnInputs.onOpenChapter = [self](QString chapterId) -> QCoro::Task<> {
        if (!self) co_return;
        auto opening = untilOwnerGone(self->_openChapter(chapterId));
        co_await std::move(opening);
    };
    columnInputs.onOpenWorkSettings = [self]() -> QCoro::Task<> {
        if (!self) co_return;
        auto opening = untilOwnerGone(self->_openWorkSettings());
        co_await std::move(opening);
    };
    columnInputs.clipboard = _config.clipboard;
    // A builder may be absent or return null. The chapter tree then steps in, so the code after
    // this can use _column without a test.
    _column = _config.chapterColumnBuilder ? _config.chapterColumnBuilder(columnInputs) : nullptr;
    if (!_column) _column = new DesktopChapterTreeColumn(columnInputs);
    _column->setParent(_stack);

    _outlineGrip = new DesktopEditorResizeHandle(_stack);
    _outlineGrip->setObjectName(QStringLiteral("desktop-outline-resize-handle"));
    // Raising the revision makes _loadLayout discard a read that is still running, so it cannot
    // undo the drag. The width stays within 180 to 400: 390 moved by 25 stops at 400. Nothing is
    // stored until the drag ends.
    _outlineGrip->onDrag = [this](double movement) {
        ++_layoutRevision;
        _outlineWidth = std::clamp(_outlineWidth + movement, 180.0, 400.0);
        _rebuild();
    };
    _outlineGrip->onDragEnd = [this] { _persistLayout(); };
    _outlineGrip->onDoubleTap = [this] {
        _outlineWidth = 260;
        _persistLayout();
        _rebuild();
    };

    _rail = new DesktopWorkRightRail(_stack);
    _rail->onSelectPanel = [this](DesktopWorkPanel panel) { detachTask(this, _openPanel(panel), frameTaskSource); };
    _rail->onMoreActions = [this] { _openMoreActions(); };
    // Kept for _openMoreActions, which turns the point into the anchor of the chapter's menu.
    _rail->onMorePointerDown = [this](QPointF position) { _moreActionsAnchor = position; };
    // The menu opens beside the rail's button however it was pressed (pointer, keyboard or a
    // screen reader), never at a corner of the window.
    _rail->onCoverPressed = [this] {
        QWidget *button = _rail->coverButton();
        // The anchor is the middle of the button's top edge in global coordinates: a button 48
        // wide gives (24, 0) before mapping. _showCoverSourceMenu maps it back into the window.
        detachTask(_showCoverSourceMenu(QPointF(button->mapToGlobal(QPoint(button->width() / 2, 0)))), frameTaskSource);
    };

    _outlineHandle = new DesktopRailHandle(DesktopRailSide::left, _stack);
    _outlineHandle->setObjectName(QStringLiteral("desktop-outline-handle"));
    _outlineHandle->onTap = [this] {
        // Only the flag turns; _outlineWidth stays, so the column comes back at the width it had.
        _outlineVisible = !_outlineVisible;
        _rebuild();
        _persistLayout();
    };
    _railHandle = new DesktopRailHandle(DesktopRailSide::right, _stack);
    _railHandle->setObjectName(QStringLiteral("desktop-rail-handle"));
    _railHandle->onTap = [this] {
        _railVisible = !_railVisible;
        _rebuild();
        _persistLayout();
    };

    // Both editor grips share this code and differ in the side they report, which
    // resizeDesktopEditorWidth needs to interpret the movement.
    const auto editorGrip = [this](bool fromLeft) {
        auto *grip = new DesktopEditorResizeHandle(_stack);
        grip->setObjectName(fromLeft ? QStringLiteral("desktop-editor-resize-left")
                                     : QStringLiteral("desktop-editor-resize-right"));
        grip->onDrag = [this, fromLeft](double movement) {
            ++_layoutRevision;
            // Computed anew for each movement, since the previous one has already changed
            // _editorWidth and with it the edges passed on here.
            const DesktopFrameGeometry g = geometryNow();
            _editorWidth = resizeDesktopEditorWidth(fromLeft, g.canvasWidth, movement, g.left, g.right, width());
            _rebuild();
        };
        grip->onDragEnd = [this] { _persistLayout(); };
        return grip;
    };
    _leftEditorGrip = editorGrip(true);
    _rightEditorGrip = editorGrip(false);

    auto *barrier = new DesktopPanelBarrier(_stack);
    barrier->onTap = [this] { _closePanel(); };
    _barrier = barrier;
    _panelColumn = new QWidget(_stack);
    _panelColumn->setObjectName(QStringLiteral("desktop-work-panel-column"));
    // The grip is a child of the panel column, so it is shown, hidden and moved with it.
    _panelGrip = new DesktopEditorResizeHandle(_panelColumn);
    _panelGrip->setObjectName(QStringLiteral("desktop-inspector-resize-handle"));
    _panelGrip->onDrag = [this](double movement) {
        ++_layoutRevision;
        // The panel lies on the right and is dragged by its left edge, hence the minus: a movement
        // of 30 to the right takes 400 down to 370. The limits are 360 and 480.
        _inspectorWidth = std::clamp(_inspectorWidth - movement, 360.0, 480.0);
        _rebuild();
    };
    _panelGrip->onDragEnd = [this] { _persistLayout(); };

    const auto nameGrips = [this] {
        _outlineGrip->setAccessibleName(appText(QStringLiteral("desktopResizeChapterNavigation")));
        _leftEditorGrip->setAccessibleName(appText(QStringLiteral("desktopResizeEditorLeftEdge")));
        _rightEditorGrip->setAccessibleName(appText(QStringLiteral("desktopResizeEditorRightEdge")));
        _panelGrip->setAccessibleName(appText(QStringLiteral("desktopResizePanel")));
    };
    // Called once for the present language and again through connectRetranslate, because
    // accessible names are plain strings that do not follow a language change.
    nameGrips();
    connectRetranslate(this, nameGrips);

    // A panel that cannot take a new theme or language in place is built again, once per burst
    // (a dragged appearance slider changes the theme many times) and only while it has no work
    // running: rebuilding would end a flow started from it.
    SharedViewWork::watch(this);
    // Starting a running single-shot timer restarts it, so several signals in one turn end in one
    // timeout. The stale flag is set there and stays set while _refreshStalePanel has to wait for
    // running work.
    auto *panelRefresh = new QTimer(this);
    panelRefresh->setSingleShot(true);
    panelRefresh->setInterval(0);
    connect(panelRefresh, &QTimer::timeout, this, [this] {
        _panelStale = true;
        _refreshStalePanel();
    });
    connect(ThemeService::instance(), &ThemeService::changed, panelRefresh, qOverload<>(&QTimer::start));
    connectRetranslate(this, [panelRefresh] { panelRefresh->start(); });

    if (_config.writingModes) {
        connect(_config.writingModes.data(), &DesktopWritingModeController::changed, this,
                &DesktopWorkWorkspaceFrame::_handleWritingModeChanged);
    }
    // The load waits a turn before it reads, so the _rebuild below first lays the frame out with
    // the values the fields start with. Without a work id there is no stored layout to ask for.
    if (!_config.workId.isEmpty()) detachTask(this, _loadLayout(_config.workId), frameTaskSource);
    _rebuild();
}

DesktopWorkWorkspaceFrame::~DesktopWorkWorkspaceFrame() {
    // A cover panel still hosted answers its caller with none, once the frame is gone.
    if (const std::shared_ptr<DesktopCoverPanelCompleter> completer = std::exchange(_coverPanelCompleter, nullptr)) {
        // Queued, so the waiting coroutine resumes after this destructor has returned. The
        // completer held by the lambda keeps the receiver of the call alive until then.
        QMetaObject::invokeMethod(
            completer.get(), [completer] { completer->complete(std::nullopt); }, Qt::QueuedConnection);
    }
}

// An unchanged route returns at once, so a repeated call leaves an open panel alone. A new route
// closes the panel and forgets the widget that had the keyboard before it, since that may belong
// to the chapter being left.
void DesktopWorkWorkspaceFrame::setRoute(const QString &chapterId, bool autoOpenLastChapter) {
    if (chapterId == _chapterId && autoOpenLastChapter == _autoOpenLastChapter) return;
    _chapterId = chapterId;
    _autoOpenLastChapter = autoOpenLastChapter;
    _activePanel.reset();
    _focusBeforePanel.clear();
    _rebuild();
    if (_autoOpenLastChapter) _scheduleOpenLastChapter();
}

// Waits a turn, so that the caller of setRoute finishes its own changes before this one may
// navigate again.
void DesktopWorkWorkspaceFrame::_scheduleOpenLastChapter() {
    const QPointer<DesktopWorkWorkspaceFrame> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) detachTask(self, self->_openLastChapterIfPresent(), frameTaskSource);
    });
}

// An empty stack has no current widget and counts as showing nothing, which lets the landing
// appear.
bool DesktopWorkWorkspaceFrame::showsPage() const { return _pages && _pages->currentWidget(); }

// The counterpart of _applyLayout: visibility is stored negated, as collapsed, in both directions.
// A field added to one must be added to the other, or it is lost when saving or loading.
DesktopWorkLayoutPreferences DesktopWorkWorkspaceFrame::layout() const {
    DesktopWorkLayoutPreferences value;
    value.outlineWidth = _outlineWidth;
    value.outlineCollapsed = !_outlineVisible;
    value.inspectorWidth = _inspectorWidth;
    value.rightRailCollapsed = !_railVisible;
    value.editorWidth = _editorWidth;
    return value;
}

void DesktopWorkWorkspaceFrame::_applyLayout(const DesktopWorkLayoutPreferences &value) {
    _outlineWidth = value.outlineWidth;
    _outlineVisible = !value.outlineCollapsed;
    _railVisible = !value.rightRailCollapsed;
    _inspectorWidth = value.inspectorWidth;
    _editorWidth = value.editorWidth;
}

// Derives the boxes from the present fields and size without changing anything, so a drag handler
// can ask for them between two layouts. The panel's info is looked up only when a panel is active,
// as the optional may be empty.
DesktopFrameGeometry DesktopWorkWorkspaceFrame::geometryNow() const {
    DesktopFrameGeometry::Input input;
    input.width = width();
    input.height = height();
    input.outlineWidth = _outlineWidth;
    input.outlineVisible = _outlineVisible;
    input.railVisible = _railVisible;
    input.inspectorWidth = _inspectorWidth;
    input.editorWidth = _editorWidth;
    input.chapterOpen = !_chapterId.isEmpty();
    input.widePanel = _activePanel && DesktopWorkPanelInfo::of(*_activePanel).wide;
    return DesktopFrameGeometry::compute(input);
}

// ---------------------------------------------------------------- build

void DesktopWorkWorkspaceFrame::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _rebuild();
}

// The rail's handle is named by itself because it is a sibling of the rail, not a child. Widgets
// outside the frame never count as covered.
bool DesktopWorkWorkspaceFrame::_coveredByPanel(const QWidget *widget) const {
    // The panel and the rail that switches it are on screen; the chapter, its tree and the
    // grips lie under the barrier.
    return _panelColumn->isVisible() && isAncestorOf(widget) && !_panelColumn->isAncestorOf(widget) &&
           !_rail->isAncestorOf(widget) && widget != _railHandle;
}

// Finds the Tab target while a panel is open: the panel's controls, then the rail's, then the
// window outside the frame. With p1 and p2 in the panel and r1 in the rail, Tab goes p1, p2, r1
// and then outside; Shift+Tab from p1 goes outside backwards. When nothing outside takes Tab, the
// walk wraps to the other end of the ring.
QWidget *DesktopWorkWorkspaceFrame::_nextReachable(QWidget *from, bool next) const {
    // A widget with a focus proxy is passed over, because the keyboard would land on the proxy,
    // which has its own place in the chain.
    const auto takesTab = [this](QWidget *widget) {
        return widget->window() == window() && widget->isVisible() && widget->isEnabled() &&
               (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
    };
    // The panel's controls, then the rail's, as they lie side by side; the window's chain puts
    // a panel built later wherever its parts were made.
    QList<QWidget *> panel;
    QList<QWidget *> rail;
    QWidget *walk = window();
    // The chain is circular and normally ends the loop at the window. The step limit ends it even
    // if that point is never reached.
    for (int step = 0; step < 100000; ++step) {
        walk = walk->nextInFocusChain();
        if (!walk || walk == window()) break;
        if (!takesTab(walk)) continue;
        if (_panelColumn->isAncestorOf(walk)) panel << walk;
        else if (_rail->isAncestorOf(walk) || walk == _railHandle) rail << walk;
    }
    const QList<QWidget *> ring = panel + rail;
    // Out of the frame, on the window's own chain.
    const auto outside = [&](QWidget *edge) -> QWidget * {
        QWidget *candidate = edge;
        for (int step = 0; step < 100000; ++step) {
            candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
            if (!candidate || candidate == edge) break;
            if (takesTab(candidate) && !isAncestorOf(candidate)) return candidate;
        }
        return ring.isEmpty() ? nullptr : (next ? ring.first() : ring.last());
    };
    if (ring.isEmpty()) return outside(from);
    const qsizetype at = ring.indexOf(from);
    if (at < 0) {
        // From under the barrier, or from the panel's own frame: into the panel.
        if (_coveredByPanel(from) || next) return next ? ring.first() : ring.last();
        return outside(ring.first());
    }
    if (next) return at + 1 < ring.size() ? ring.at(at + 1) : outside(ring.last());
    return at > 0 ? ring.at(at - 1) : outside(ring.first());
}

// Qt hands Tab from a focused child up through its parents, so the frame can choose the target
// before the window does. Without a shown panel, or with the focus elsewhere, the normal order
// applies.
bool DesktopWorkWorkspaceFrame::focusNextPrevChild(bool next) {
    QWidget *start = QApplication::focusWidget();
    if (!_panelColumn->isVisible() || !start || !isAncestorOf(start)) return QWidget::focusNextPrevChild(next);
    if (QWidget *target = _nextReachable(start, next)) {
        target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

bool DesktopWorkWorkspaceFrame::eventFilter(QObject *watched, QEvent *event) {
    // Tab from outside this frame walks the window's own order and may land under the barrier:
    // the keyboard goes on into the panel instead. Only Tab is turned away: a sheet that gives
    // the keyboard back to the chapter still does.
    if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
        // The cast holds because the event type was tested just before; the reason tells Tab from
        // a click or a call in code.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        auto *widget = static_cast<QWidget *>(watched);
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && _coveredByPanel(widget)) {
            if (QWidget *target = _nextReachable(widget, reason == Qt::TabFocusReason)) {
                // Moved a turn later, because the focus change being delivered has to finish
                // first. The target is also the timer's context, so the call is dropped if the
                // target is deleted meanwhile.
                QTimer::singleShot(0, target, [target, reason] { target->setFocus(reason); });
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The one place that turns the fields into positions, visibility and stacking order, so a handler
// changes its field first and calls this afterwards. It can be repeated freely, as each resize
// does. Immersive writing hides the other layers and leaves the canvas.
void DesktopWorkWorkspaceFrame::_rebuild() {
    const DesktopFrameGeometry g = geometryNow();
    const bool immersive = _config.writingModes && _config.writingModes->isImmersive();
    const bool chapterOpen = !_chapterId.isEmpty();
    _stack->setGeometry(rect());

    _canvas->setGeometry(frameRect(g.canvas));

    _landing->setGeometry(frameRect(g.emptyLanding));
    // The landing shows while a last chapter is looked for and none is open, and gives way as soon
    // as the stack has a page.
    _landing->setVisible(_autoOpenLastChapter && !chapterOpen && !immersive && !showsPage());

    // Hidden layers keep their geometry, so showing them again moves nothing.
    _column->setGeometry(frameRect(QRectF(0, g.outlineColumn.y(), _outlineWidth, g.outlineColumn.height())));
    _column->setActiveChapterId(_chapterId);
    _column->setCollapsed(!_outlineVisible);
    _column->setVisible(_outlineVisible && !immersive);

    _outlineGrip->setGeometry(frameRect(g.outlineGrip));
    _outlineGrip->setVisible(_outlineVisible && !immersive);

    _rail->setGeometry(frameRect(QRectF(width() - DesktopFrameGeometry::railWidth, g.rail.y(),
                                        DesktopFrameGeometry::railWidth, g.rail.height())));
    _rail->setActivePanel(_activePanel);
    _rail->setHasChapter(chapterOpen);
    _rail->setVisible(_railVisible && !immersive);

    // The handles' tabs sit centred on their full-height boxes; only the tab takes the pointer.
    const auto placeHandle = [&](DesktopRailHandle *handle, const QRectF &box, bool expanded) {
        handle->setExpanded(expanded);
        // In a box 800 high, a handle 100 high is placed 350 below the box's top.
        handle->move(qRound(box.x()), qRound(box.y() + (box.height() - DesktopRailHandle::handleHeight) / 2));
        handle->setVisible(!immersive);
        handle->raise();
    };
    placeHandle(_outlineHandle, g.outlineHandle, _outlineVisible);
    placeHandle(_railHandle, g.railHandle, _railVisible);

    _leftEditorGrip->setGeometry(frameRect(g.leftEditorGrip));
    _rightEditorGrip->setGeometry(frameRect(g.rightEditorGrip));
    _leftEditorGrip->setVisible(chapterOpen && !immersive);
    _rightEditorGrip->setVisible(chapterOpen && !immersive);

    const bool panelShown = _activePanel && !immersive;
    _barrier->setGeometry(frameRect(g.modalBarrier));
    _barrier->setVisible(panelShown);
    _panelColumn->setGeometry(frameRect(g.panelColumn));
    _panelGrip->setGeometry(0, 0, int(DesktopFrameGeometry::panelGripWidth), _panelColumn->height());
    if (_panelContent) {
        // The content starts right of the grip. The lower bound of 0 matters while the column is
        // narrower than the grip, where the difference would be negative.
        _panelContent->setGeometry(int(DesktopFrameGeometry::panelGripWidth), 0,
                                   qMax(0, _panelColumn->width() - int(DesktopFrameGeometry::panelGripWidth)),
                                   _panelColumn->height());
    }
    _panelColumn->setVisible(panelShown);
    // The filter sees the events of the whole application, so it is installed only while a panel
    // is shown. Comparing with the last state keeps it to one change per opening or closing,
    // although this method runs at each resize.
    if (panelShown != _watchingTab) {
        _watchingTab = panelShown;
        if (panelShown) {
            qApp->installEventFilter(this);
        } else {
            qApp->removeEventFilter(this);
        }
    }
    if (_coverPanel) {
        _coverPanel->setGeometry(frameRect(g.coverPanel));
        // The cover panel is only hidden while another panel is open. It keeps its content, and
        // its caller goes on waiting for the answer.
        _coverPanel->setVisible(!_activePanel && !immersive);
        _coverPanel->raise();
    }
    // Raised last and in this order: the barrier has to cover the handles and the cover panel
    // raised above, and the panel has to lie over the barrier.
    _barrier->raise();
    _panelColumn->raise();
}

// Entering immersive writing closes the open panel for good, not just from view, so leaving that
// mode does not bring it back. The remembered focus is dropped too, and nothing is refocused here.
void DesktopWorkWorkspaceFrame::_handleWritingModeChanged() {
    if (_config.writingModes && _config.writingModes->isImmersive() && _activePanel) {
        _activePanel.reset();
        _focusBeforePanel.clear();
        if (_panelContent) _panelContent->deleteLater();
    }
    _rebuild();
}

// Has three outcomes: no panel to renew, or one that follows changes by itself, clears the flag; a
// panel with work running keeps the flag, and event calls this again when that work ends;
// otherwise the panel is built anew.
void DesktopWorkWorkspaceFrame::_refreshStalePanel() {
    if (!_panelStale) return;
    if (!_activePanel || !_panelContent || SharedViewWork::followsThemeAndLanguage(_panelContent)) {
        _panelStale = false;
        return;
    }
    // Its end is posted here as an event; the rebuild waits for it.
    if (SharedViewWork::isHeldUnder(_panelContent)) return;
    // The argument is worked out before the call, while the old content still exists and can be
    // asked for the focus.
    _setPanelContent(_panelHoldsKeyboard());
}

bool DesktopWorkWorkspaceFrame::_panelHoldsKeyboard() const {
    const QWidget *focus = QApplication::focusWidget();
    return focus && _panelContent && (focus == _panelContent || _panelContent->isAncestorOf(focus));
}

bool DesktopWorkWorkspaceFrame::event(QEvent *event) {
    if (event->type() == SharedViewWork::endedEventType()) {
        _refreshStalePanel();
        return true;
    }
    return QWidget::event(event);
}

// Replaces the content for the present _activePanel, or just removes it when there is none.
// takeFocus says whether the new content gets the keyboard; a refresh passes true only if the old
// content had it, so typing elsewhere is not interrupted.
void DesktopWorkWorkspaceFrame::_setPanelContent(bool takeFocus) {
    _panelStale = false;
    if (_panelContent) _panelContent->deleteLater();
    // deleteLater leaves the old widget alive for now, so the pointer must be cleared by hand or
    // _rebuild would still place it.
    _panelContent.clear();
    if (!_activePanel) return;
    QWidget *content = _config.panelBuilder ? _config.panelBuilder(*_activePanel, _panelColumn) : nullptr;
    // A configured builder may return null for a panel it does not supply; the frame's own panel
    // is then used.
    if (!content) content = _buildActivePanel();
    content->setParent(_panelColumn);
    _panelContent = content;
    _rebuild();
    // Qt hides a widget when its parent is set, so it needs an explicit show. Doing this after
    // _rebuild makes it appear at its final size.
    content->show();
    if (takeFocus) content->setFocus(Qt::OtherFocusReason);
}

void DesktopWorkWorkspaceFrame::keyPressEvent(QKeyEvent *event) {
    // Arrives here when the focused child has not used the key itself. Accepting it keeps it from
    // the frame's parents, which could otherwise react to the same press.
    if (event->key() == Qt::Key_Escape && _activePanel) {
        _closePanel();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString DesktopWorkWorkspaceFrame::_chapterLocation(const QString &chapterId) const {
    // The id is encoded so that a slash within it does not start a new path segment when the
    // location is read back.
    return DesktopTabsController::workLocation(_config.workId) + QStringLiteral("/chapter/") +
           AppLocation::encodeUriComponent(chapterId);
}

void DesktopWorkWorkspaceFrame::_showMessage(const QString &text) {
    AppSnackBar::show(this, text);
}

// ---------------------------------------------------------------- leaving the chapter

UiTask<bool> DesktopWorkWorkspaceFrame::_flushCurrentWork() {
    // A second request during a running flush is refused, not queued: its caller gets false and
    // gives up its action.
    if (_flushing) co_return false;
    const FrameFlushingMark mark(this, _flushing);
    // The ids are remembered to tell after the wait whether the frame still shows what was
    // flushed.
    const QString workId = _config.workId;
    const QString chapterId = _chapterId;
    bool leave = false;
    bool failed = false;
    try {
        if (_config.flushEditors) {
            // A local copy of the function keeps its captures alive while the task it returned is
            // awaited.
            const auto flush = _config.flushEditors;
            leave = co_await flush(this, workId);
        } else {
            leave = co_await flushDesktopEditorOrRecover(this, _config.editorRegistry, workId, _config.clipboard);
        }
    } catch (...) {
        failed = true;
    }
    // If c1 is being flushed and the route moves to c2 meanwhile, this is false: the caller's
    // action was meant for c1 and stops. The message about a failure is left out then as well.
    const bool same = _config.workId == workId && _chapterId == chapterId;
    if (failed) {
        if (same) {
            _showMessage(appText(QStringLiteral("desktopChapterUnsavedActionCancelled")));
        }
        co_return false;
    }
    co_return leave && same;
}

// The id is taken by value because it is still needed after the flush, when the caller's string
// may be gone.
UiTask<> DesktopWorkWorkspaceFrame::_openChapter(QString chapterId) {
    // The author chose a chapter to write in: its text takes the keyboard, no click needed.
    if (chapterId == _chapterId) {
        if (_config.writingModes) _config.writingModes->requestChapterEditorFocus(chapterId);
        co_return;
    }
    const bool flushed = co_await _flushCurrentWork();
    if (!flushed) co_return;
    if (_config.writingModes) _config.writingModes->onPeripheralAction();
    _activePanel.reset();
    _focusBeforePanel.clear();
    _rebuild();
    // Navigating may close this frame.
    const QPointer<DesktopWorkWorkspaceFrame> self(this);
    if (_config.onNavigate) _config.onNavigate(_chapterLocation(chapterId));
    if (self && _config.writingModes) _config.writingModes->requestChapterEditorFocus(chapterId);
}

// Picks the chapter to open for a work reached at its bare location. With regular chapters c1 and
// c2 followed by an entry n1 of another kind, a session on c1 opens c1, no session opens c2, and
// with n1 alone n1 opens.
UiTask<> DesktopWorkWorkspaceFrame::_openLastChapterIfPresent() {
    if (!_autoOpenLastChapter) co_return;
    const QString workId = _config.workId;
    const std::shared_ptr<StoryWorkspaceRepository> repository = _config.workspaceRepository;
    if (!repository) co_return;
    // Asked after each wait: a chapter opened by hand in the meantime must not be replaced by this
    // choice.
    const auto stillWanted = [&] { return _config.workId == workId && _autoOpenLastChapter && _chapterId.isEmpty(); };
    try {
        // An archived or trashed work stays on its read-only page: edits there would be pruned
        // with it.
        const std::optional<PlumetWork> work = co_await repository->getWork(workId);
        if (!stillWanted() || !work || work->isArchived || work->trashedAt) co_return;
        const QList<PlumetChapter> chapters = co_await repository->listChapters(workId);
        if (!stillWanted() || chapters.isEmpty()) co_return;
        std::optional<PlumetChapter> lastRegular;
        // The loop keeps overwriting its result, so the last regular chapter in the repository's
        // order remains.
        for (const PlumetChapter &chapter : chapters) {
            if (chapter.kind == PlumetChapterKind::chapter) lastRegular = chapter;
        }
        const std::optional<WritingSession> session = co_await WritingSessionStore::read(workId);
        if (!stillWanted()) co_return;
        std::optional<PlumetChapter> pick;
        if (session) {
            // The session may name a chapter that is no longer listed; the search then finds
            // nothing and the fallbacks below decide.
            const auto it = std::find_if(chapters.begin(), chapters.end(),
                                         [&](const PlumetChapter &chapter) { return chapter.id == session->chapterId; });
            if (it != chapters.end()) pick = *it;
        }
        if (!pick) pick = lastRegular;
        if (!pick) pick = chapters.last();
        // Navigating may close this frame.
        const QPointer<DesktopWorkWorkspaceFrame> self(this);
        if (_config.onNavigate) _config.onNavigate(_chapterLocation(pick->id));
        // The work was just opened to write in.
        if (self && _config.writingModes) _config.writingModes->requestChapterEditorFocus(pick->id);
    } catch (...) {
        // The frame stays at the work's bare location.
    }
}

UiTask<> DesktopWorkWorkspaceFrame::_openWorkSettings() {
    // Copied before the first wait, so the call below does not depend on the configuration staying
    // as it is.
    const std::function<QCoro::Task<bool>()> action = _config.onOpenWorkSettings;
    const bool flushed = co_await _flushCurrentWork();
    if (!flushed) co_return;
    if (_config.writingModes) _config.writingModes->onPeripheralAction();
    _dismissPanel(false);
    if (!action) co_return;
    auto opening = action();
    const bool changed = co_await std::move(opening);
    if (!changed) co_return;
    // Reached only when the settings report a change. The higher number lets the chapter column
    // tell that its work data is out of date.
    ++_workRevision;
    _column->setWorkRevision(_workRevision);
    _rebuild();
}

void DesktopWorkWorkspaceFrame::_openMoreActions() {
    _dismissPanel(false);
    std::optional<QRect> anchor;
    // An empty rectangle at the press position. Without a recorded press the anchor stays unset
    // and the controller is told so.
    if (_moreActionsAnchor) anchor = QRect(_moreActionsAnchor->toPoint(), QSize(0, 0));
    if (_config.writingModes) _config.writingModes->requestChapterMoreActions(anchor);
}

// ---------------------------------------------------------------- panels

UiTask<> DesktopWorkWorkspaceFrame::_openPanel(DesktopWorkPanel panel) {
    // Choosing the open panel again closes it. The chapter stays in place, so this needs no flush.
    if (_activePanel == panel) {
        _closePanel();
        co_return;
    }
    const bool flushed = co_await _flushCurrentWork();
    if (!flushed) co_return;
    if (_config.writingModes) _config.writingModes->onPeripheralAction();
    // Set for the first panel only. Going from one panel to another keeps the widget from before
    // the first, so closing the second does not aim at the first one's deleted controls.
    if (!_focusBeforePanel) _focusBeforePanel = QApplication::focusWidget();
    _activePanel = panel;
    _setPanelContent(true);
}

// Does nothing without an open panel. Callers that show something else next, such as the settings
// or a menu, pass false, so the focus does not jump back to the chapter first.
void DesktopWorkWorkspaceFrame::_dismissPanel(bool restoreFocus) {
    if (!_activePanel) return;
    // Copied before the member is cleared, as the deferred step below still needs it.
    const QPointer<QWidget> node = restoreFocus ? _focusBeforePanel : QPointer<QWidget>();
    _focusBeforePanel.clear();
    _activePanel.reset();
    if (_panelContent) _panelContent->deleteLater();
    _rebuild();
    if (!restoreFocus) return;
    const QPointer<DesktopWorkWorkspaceFrame> self(this);
    // Deferred until the closing action is over. A QPointer is held for the frame and for the old
    // focus widget, since either may be deleted in between.
    QTimer::singleShot(0, this, [self, node] {
        if (!self) return;
        if (canTakeKeyboard(node)) {
            node->setFocus(Qt::OtherFocusReason);
        } else if (!self->_chapterId.isEmpty() && self->_config.writingModes) {
            // Nothing to go back to: the keyboard goes to the open chapter's text.
            self->_config.writingModes->requestChapterEditorFocus(self->_chapterId);
        }
    });
}

// ---------------------------------------------------------------- layout

UiTask<> DesktopWorkWorkspaceFrame::_loadLayout(QString workId) {
    // Each load, drag and save takes a new number. If this load gets 1 and a drag raises it to 2,
    // the comparison after reading fails and the stored layout is dropped.
    const int revision = ++_layoutRevision;
    DesktopWorkLayoutPreferences value;
    try {
        // The stored layout arrives a turn later, as any read does; what the author changes
        // meanwhile stays.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        value = co_await _layoutStore.readLayout(workId);
    } catch (...) {
        // A failed read leaves the present layout as it is; the frame stays usable with it.
        co_return;
    }
    // A layout change made while reading wins over the stored value.
    if (_config.workId != workId || _layoutRevision != revision) co_return;
    _applyLayout(value);
    _rebuild();
}

// Raising the revision also cancels a layout read still in progress, which would otherwise put
// older values over those being saved. A frame without a work id stores nothing.
void DesktopWorkWorkspaceFrame::_persistLayout() {
    if (_config.workId.isEmpty()) return;
    ++_layoutRevision;
    detachTask(_layoutStore.writeLayout(_config.workId, layout()), frameTaskSource);
}

// The message comes after the awaited write, so a write that throws does not report success.
UiTask<> DesktopWorkWorkspaceFrame::_saveLayoutAsDefault() {
    co_await _layoutStore.writeDefaultLayout(layout());
    _showMessage(appText(QStringLiteral("desktopCurrentLayoutSavedAsTheDefault")));
}


// ---------------------------------------------------------------- panel contents

QWidget *DesktopWorkWorkspaceFrame::_buildActivePanel() {
    // _setPanelContent returns early when no panel is active, so the optional has a value here.
    const DesktopWorkPanel panel = *_activePanel;
    const QPointer<DesktopWorkWorkspaceFrame> self(this);
    const auto close = [self] {
        if (self) self->_closePanel();
    };
    // Without a workspace repository the story repository is null as well, and the panels are
    // given that null.
    const std::shared_ptr<StoryRepository> story =
        _config.workspaceRepository ? _config.workspaceRepository->sharedStoryRepository() : nullptr;
    // Wraps a panel's content in the common frame with title and close action. The title is set
    // again on a language change, because the shell was given a finished string.
    const auto shell = [&](QWidget *child) {
        auto *made = new DesktopPanelShell(desktopWorkPanelKey(panel), DesktopWorkPanelInfo::of(panel).label(), close,
                                           child, _panelColumn);
        connectRetranslate(made, [made, panel] { made->setTitle(DesktopWorkPanelInfo::of(panel).label()); });
        return made;
    };
    switch (panel) {
    case DesktopWorkPanel::chapterAnalysis:
        return shell(new DesktopChapterAnalysisPanel(story, _config.workId, _chapterId, nullptr, _config.aiPanelLauncher));
    case DesktopWorkPanel::bookAnalysis:
        return shell(new DesktopBookAnalysisPanel(_config.workspaceRepository, _config.workId, {}, nullptr, _config.session));
    case DesktopWorkPanel::aiWorkbench:
        return shell(DesktopEmbeddedPages::aiWorkbench(_config.workspaceRepository, _config.workId, nullptr));
    case DesktopWorkPanel::characters:
        return shell(DesktopEmbeddedPages::characterLibrary(_config.workspaceRepository, _config.workId,
                                                            _config.characterAvatars, nullptr));
    case DesktopWorkPanel::relations:
        return _buildGraphPanel(appText(QStringLiteral("desktopNoRelationshipGraphYet")),
                                QStringLiteral("bond"), panel);
    case DesktopWorkPanel::outline:
        return _buildGraphPanel(appText(QStringLiteral("desktopNoStoryOutlineYet")),
                                QStringLiteral("rhythm_tree"), panel);
    case DesktopWorkPanel::world:
        return _buildGraphPanel(appText(QStringLiteral("desktopNoWorldBuildingGraphYet")),
                                QStringLiteral("world"), panel);
    case DesktopWorkPanel::foreshadowing:
        return shell(DesktopEmbeddedPages::foreshadowingBoard(story, _config.workId, nullptr));
    case DesktopWorkPanel::editorSettings:
        return shell(new DesktopWorkSettingsPanel(
            close, _config.writingModes,
            [self] {
                if (self) detachTask(self, self->_saveLayoutAsDefault(), frameTaskSource);
            },
            _config.settings));
    case DesktopWorkPanel::generalSettings: {
        // The panel may ask for the chapter info later, when the controller could be gone; the
        // QPointer then makes the answer null.
        const QPointer<DesktopWritingModeController> modes = _config.writingModes;
        return shell(new DesktopGeneralSettingsPanel(!_chapterId.isEmpty(), [modes](QWidget *parent) -> QWidget * {
            return modes ? modes->buildChapterInfoPanel(parent) : nullptr;
        }));
    }
    }
    // A value without a case of its own gets an empty shell, so the caller always receives a
    // widget to place.
    return shell(nullptr);
}

// Goes through the states of a graph panel in order: no graph view available, ids not read yet, no
// graph of this kind, and finally the graph itself. The first three return a placeholder, which
// _loadGraphIds or _createGraph later replaces through _setPanelContent.
QWidget *DesktopWorkWorkspaceFrame::_buildGraphPanel(const QString &emptyText, const QString &kind,
                                                     DesktopWorkPanel panel) {
    const QPointer<DesktopWorkWorkspaceFrame> self(this);
    const QString title = DesktopWorkPanelInfo::of(panel).label();
    const auto close = [self] {
        if (self) self->_closePanel();
    };
    const auto placeholder = [&](const QString &message, bool offerCreate) {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->addStretch(1);
        column->addWidget(new DesktopPanelPlaceholder(message, body));
        if (offerCreate) {
            auto *create = new QPushButton(appText(QStringLiteral("desktopCreateThisGraph")), body);
            create->setObjectName(QStringLiteral("desktop-graph-create"));
            create->setAccessibleName(create->text());
            create->setProperty("appButton", QStringLiteral("filled"));
            create->setCursor(Qt::PointingHandCursor);
            sharedBindLineIcon(create, QStringLiteral("add"), [] { return ThemeService::instance()->theme().scheme.onPrimary; }, 18);
            // Kind and title are captured by value, since the click comes long after this method
            // has returned. The title becomes that of the new graph.
            connect(create, &QPushButton::clicked, this, [self, kind, title] {
                if (self) detachTask(self, self->_createGraph(kind, title), frameTaskSource);
            });
            column->addWidget(create, 0, Qt::AlignHCenter);
        }
        column->addStretch(1);
        return new DesktopPanelShell(desktopWorkPanelKey(panel), title, close, body, _panelColumn);
    };
    if (!_config.graphViewRegistry) {
        return placeholder(appText(QStringLiteral("desktopGraphViewUnavailable")),
                           false);
    }
    if (!_graphIds) {
        // The flag keeps a second graph panel, opened during the read, from starting another one.
        // When the read ends, the panel active then is filled again.
        if (!_graphIdsLoading) detachTask(this, _loadGraphIds(), frameTaskSource);
        return placeholder(appText(QStringLiteral("desktopLoadingGraph")), false);
    }
    const QString graphId = _graphIds->value(kind);
    // Creating is offered only for a work that is neither archived nor in the trash.
    if (graphId.isEmpty()) return placeholder(emptyText, !_graphWorkClosed);
    DesktopGraphPageHooks hooks;
    hooks.kind = kind;
    if (_config.aiServices.access.tokenReader()) hooks.aiAccess = _config.aiServices.access;
    hooks.billingNotifier = _config.aiServices.billingNotifier;
    if (_config.aiPanelLauncher && _config.workspaceRepository) {
        hooks.openAnalysisPanel =
            aiChapterAnalysisPanelOpener(_config.aiPanelLauncher, _config.workspaceRepository->sharedStoryRepository());
    }
    LibraryGraphPageHooks analysisPages;
    libraryGraphUseAnalysisPages(analysisPages);
    hooks.showAnalysisHistoryPage = analysisPages.showAnalysisHistoryPage;
    hooks.showAiInboxPage = analysisPages.showAiInboxPage;
    hooks.onOpenChapter = [self](const QString &chapterId) {
        if (self) detachTask(self, self->_openChapter(chapterId), frameTaskSource);
    };
    hooks.onAnalyzeBook = [self] {
        if (self) detachTask(self, self->_openPanel(DesktopWorkPanel::bookAnalysis), frameTaskSource);
    };
    if (_config.workspaceRepository) {
        // The store reads the same database the repository holds, and keeps it alive while it reads.
        const std::shared_ptr<StoryWorkspaceRepository> repository = _config.workspaceRepository;
        // Captures the repository itself, not the frame, so the question can still be answered
        // after the panel has closed.
        hooks.aiEnabled = [repository]() -> QCoro::Task<bool> {
            // This shared pointer points at the database but counts its references on the
            // repository, so holding it keeps both in existence.
            const std::shared_ptr<AiPromptConfigStore> store =
                AiAccess::settings(std::shared_ptr<AppDatabase>(repository, &repository->database()));
            const bool enabled = co_await store->loadAiEnabled();
            co_return enabled;
        };
    }
    QWidget *page = DesktopEmbeddedPages::graphPage(_config.workspaceRepository, _config.graphViewRegistry, _config.workId,
                                                    graphId, title, close, _panelColumn, std::move(hooks));
    // The graph page is not wrapped in a shell like the other panels, so it gets the panel's key
    // as its name here.
    page->setObjectName(desktopWorkPanelKey(panel));
    return page;
}

// Reads the first graph id of each kind for the work. The generation taken at the start marks the
// state this read belongs to; _createGraph raises it, and an older read then leaves without
// storing its result.
UiTask<> DesktopWorkWorkspaceFrame::_loadGraphIds() {
    const int generation = _graphIdsGeneration;
    const std::shared_ptr<StoryWorkspaceRepository> repository = _config.workspaceRepository;
    const QString workId = _config.workId;
    _graphIdsLoading = true;
    QHash<QString, QString> ids;
    bool closed = false;
    try {
        if (repository) {
            const std::optional<PlumetWork> work = co_await repository->getWork(workId);
            // A work that is not found counts as open here, because only an archived or trashed
            // one closes it.
            closed = work && (work->isArchived || work->trashedAt);
            const QList<StoryGraph> graphs = co_await repository->storyRepository().listGraphs(workId);
            // Oldest first: a later graph of a kind never replaces the first.
            for (const StoryGraph &graph : graphs) {
                if (!ids.contains(graph.kind)) ids.insert(graph.kind, graph.id);
            }
        }
    } catch (...) {
        // Listing failed: every graph panel offers to create its graph.
        ids.clear();
    }
    // The loading flag is left alone on this way out: _createGraph has already cleared it, and a
    // newer read may have set it again.
    if (_graphIdsGeneration != generation) co_return;
    _graphIdsLoading = false;
    _graphIds = ids;
    _graphWorkClosed = closed;
    // The ids must be stored before this, because _ensureGraphIds resumes on the signal and looks
    // at them again.
    emit graphIdsSettled();
    // The placeholder held the keyboard while the graphs were read: the graph takes it over.
    if (_activePanel && isGraphPanel(*_activePanel)) _setPanelContent(_panelHoldsKeyboard());
}

// Waits until the ids are there, starting a read when none is running. It loops because a graph
// created in the meantime clears the ids again, and one signal is then not enough.
UiTask<QHash<QString, QString>> DesktopWorkWorkspaceFrame::_ensureGraphIds() {
    while (!_graphIds) {
        if (!_graphIdsLoading) detachTask(this, _loadGraphIds(), frameTaskSource);
        // Without a repository the read has nothing to wait for and may already be done; its
        // signal would have passed, and waiting for it would not end.
        if (_graphIds) break;
        co_await qCoro(this, &DesktopWorkWorkspaceFrame::graphIdsSettled);
    }
    co_return *_graphIds;
}

// Creates a graph and makes the open graph panel find it by discarding the cached ids. The strings
// are taken by value, as the button that supplied them is deleted with its placeholder.
UiTask<> DesktopWorkWorkspaceFrame::_createGraph(QString kind, QString title) {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _config.workspaceRepository;
    if (!repository) co_return;
    try {
        // An outline starts as its book alone, so stages can be added by hand.
        if (kind == QLatin1String("rhythm_tree")) co_await repository->storyRepository().createEmptyRhythmGraph(_config.workId);
        else co_await repository->storyRepository().createManualGraph(_config.workId, kind, title);
    } catch (...) {
        // The cached ids stay; the author learns why nothing appeared.
        const QString error = describeException(std::current_exception());
        qWarning().noquote() << "[desktop] graph creation failed:" << error;
        AppSnackBar::show(this, appText(QStringLiteral("desktopGraphCreateFailed"), {{QStringLiteral("error"), error}}));
        co_return;
    }
    // Raised before the ids are cleared, so a read started before the graph existed cannot bring
    // back a list without it.
    ++_graphIdsGeneration;
    _graphIds.reset();
    // Must be false, or _buildGraphPanel would wait for the older read, which now ends without
    // storing anything. The rebuild below starts the fresh one.
    _graphIdsLoading = false;
    // The placeholder held the keyboard while the graphs were read: the graph takes it over.
    if (_activePanel && isGraphPanel(*_activePanel)) _setPanelContent(_panelHoldsKeyboard());
}

// ---------------------------------------------------------------- cover actions

QPoint desktopCoverMenuPosition(QSize window, std::optional<QPointF> anchor, QSize menu) {
    // The menu's right edge lies 26 left of the anchor. In a window of 1200 by 800 with a menu 200
    // wide, no anchor means the point (1148, 740) and the position (922, 740); an anchor at (1180,
    // 300) gives (954, 300).
    const QPointF point = anchor.value_or(QPointF(window.width() - 52, window.height() - 60));
    return {qRound(point.x() - 26) - menu.width(), qRound(point.y())};
}

// Shows the menu and waits for the choice without blocking. The frame may be deleted during the
// wait, so the steps after it use locals until self has been tested.
QCoro::Task<> DesktopWorkWorkspaceFrame::_showCoverSourceMenu(std::optional<QPointF> anchor) {
    const QPointer<DesktopWorkWorkspaceFrame> self(this);
    if (_config.writingModes) _config.writingModes->onPeripheralAction();
    _dismissPanel(false);
    QWidget *host = window();
    const QPointer<QMenu> menu = new QMenu(host);
    menu->setObjectName(QStringLiteral("desktop-cover-source-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMinimumWidth(200);
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    menu->setStyleSheet(QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; "
                                       "padding: 4px 0; } QMenu::item { height: 48px; padding: 0 20px 0 12px; } "
                                       "QMenu::item:selected { background: %4; } QMenu::icon { padding-left: 12px; }")
                            .arg(AppColors::css(scheme.surface), AppColors::css(scheme.onSurface),
                                 AppColors::css(scheme.outlineVariant), AppColors::css(AppColors::atAlpha(scheme.onSurface, 0.08))));
    struct Source {
        const char *key;
        const char *icon;
        const char *label;
    };
    static const Source sources[] = {
        {"desktop-cover-source-ai", "autoAwesome", "i18nCoverSourceAi"},
        {"desktop-cover-source-manual", "pencil", "i18nCoverSourceManual"},
        {"desktop-cover-source-upload", "image", "i18nCoverSourceUpload"},
    };
    // Shared between this coroutine and the menu's actions, which write to it. It stays empty when
    // the menu is dismissed without a choice.
    auto chosen = std::make_shared<QString>();
    for (const Source &source : sources) {
        QAction *action = menu->addAction(sharedLineIcon(QLatin1String(source.icon), scheme.onSurfaceVariant, 18),
                                          appText(QLatin1String(source.label)));
        action->setObjectName(QLatin1String(source.key));
        const QString key = QLatin1String(source.key);
        // Keeps the part after the last hyphen: "desktop-cover-source-ai" gives "ai", the word
        // _openCoverSource compares with. Renaming a key therefore changes what is opened.
        connect(action, &QAction::triggered, menu.data(), [chosen, key] { *chosen = key.section(QLatin1Char('-'), -1); });
    }
    // The size is needed before the menu is on screen, to place its right edge. A hint 170 wide is
    // raised to the minimum of 200; the height stays as hinted.
    const QSize size = menu->sizeHint().expandedTo(QSize(200, 0));
    std::optional<QPointF> local;
    // The anchor comes in global coordinates, while the position is worked out within the window
    // and mapped back for the popup.
    if (anchor) local = QPointF(host->mapFromGlobal(anchor->toPoint()));
    const QPoint position = desktopCoverMenuPosition(host->size(), local, size);
    menu->popup(host->mapToGlobal(position));
    co_await qCoro(menu.data(), &QMenu::aboutToHide);
    // The chosen item's trigger follows the menu's hiding.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // The menu deletes itself on close, so the pointer may already be null.
    if (menu) menu->deleteLater();
    if (!self || chosen->isEmpty()) co_return;
    auto opening = untilOwnerGone(self->_openCoverSource(*chosen));
    co_await std::move(opening);
}

// Runs the chosen cover source after the chapter has been flushed. A word other than "ai",
// "upload" or "manual" opens nothing but still refreshes the chapter column.
UiTask<> DesktopWorkWorkspaceFrame::_openCoverSource(QString source) {
    const bool flushed = co_await _flushCurrentWork();
    if (!flushed) co_return;
    if (_config.writingModes) _config.writingModes->onPeripheralAction();
    _dismissPanel(false);
    const std::shared_ptr<StoryWorkspaceRepository> repository = _config.workspaceRepository;
    const QString workId = _config.workId;
    const QPointer<DesktopWorkWorkspaceFrame> self(this);
    // The coordinator can call this at a later time, so it holds the frame weakly and goes through
    // the free coroutine, which tests the frame again.
    DesktopCoverPanelHost host = [self](DesktopCoverPanelContent content, QString key, QString title) {
        return hostCoverPanelThrough(self, std::move(content), std::move(key), std::move(title));
    };
    const DesktopCoverActionsFactory factory =
        _config.coverActionsFactory ? _config.coverActionsFactory : desktopCoverActionsFactory(CoverActionServices());
    const std::shared_ptr<DesktopCoverActions> coordinator = factory(repository, workId, host);
    // A failure is held back until the revision has been raised and the layout redone, and then
    // thrown on to the caller.
    std::exception_ptr failure;
    try {
        if (source == QLatin1String("ai")) {
            co_await coordinator->openAi(this, true);
        } else if (source == QLatin1String("upload")) {
            co_await coordinator->importImage(this);
        } else if (source == QLatin1String("manual")) {
            // The designer's function shares ownership of the coordinator, which must exist for as
            // long as a page can still be made from it.
            DesktopCoverPanelContent designer = [coordinator](DesktopCoverPanelComplete complete) {
                return coordinator->designerPage(std::move(complete));
            };
            co_await _hostCoverPanel(std::move(designer), QStringLiteral("desktop-cover-manual-dialog"),
                                     appText(QStringLiteral("i18nCoverSourceManual")));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The chapter tree reloads the work's card after every source, also a failed one.
    ++_workRevision;
    _column->setWorkRevision(_workRevision);
    _rebuild();
    if (failure) std::rethrow_exception(failure);
}

// Shows one cover panel and waits for its result. The value is what the content reports, false
// when the panel is closed by its own button, and none when it is refused, replaced or ended with
// the frame.
QCoro::Task<std::optional<bool>> DesktopWorkWorkspaceFrame::_hostCoverPanel(DesktopCoverPanelContent child,
                                                                           QString panelKey, QString title) {
    // A busy panel (an AI cover still drawing or being fetched again) is not replaced: its
    // pictures may already be paid for. It says why itself.
    if (auto *open = qobject_cast<DesktopPanelShell *>(_coverPanel.data()); open && !coverCloseGuard(open->child())) {
        co_return std::nullopt;
    }
    // Answers the caller of a panel being replaced with none. It runs before the focus is read
    // below, since closing may hand the keyboard back, and that widget is the one to remember.
    _closeCoverPanel(std::nullopt);
    if (QWidget *focused = QApplication::focusWidget(); focused && focused->window() == window()) {
        _focusBeforeCoverPanel = focused;
    }
    const auto completer = std::make_shared<DesktopCoverPanelCompleter>();
    const QPointer<DesktopWorkWorkspaceFrame> self(this);
    // The content holds this callback, so it refers to the completer weakly: a late call finds it
    // gone and does nothing.
    const std::weak_ptr<DesktopCoverPanelCompleter> weak = completer;
    const DesktopCoverPanelComplete complete = [self, weak](std::optional<bool> result) {
        const std::shared_ptr<DesktopCoverPanelCompleter> target = weak.lock();
        if (!target || target->done) return;
        // Only the panel now shown may close the frame's cover panel. A callback left over from a
        // replaced one settles its own completer at most.
        if (self && self->_coverPanelCompleter == target) {
            self->_closeCoverPanel(result);
        } else {
            target->complete(result);
        }
    };
    _coverPanelKey = panelKey;
    _coverPanelTitle = title;
    _coverPanelCompleter = completer;
    QWidget *content = child ? child(complete) : nullptr;
    const QPointer<QWidget> guarded(content);
    _coverPanel = new DesktopPanelShell(_coverPanelKey, _coverPanelTitle, [self, guarded] {
        // Busy content (an AI cover still drawing) may refuse, and says why.
        if (self && coverCloseGuard(guarded)) self->_closeCoverPanel(false);
    }, content, _stack);
    _rebuild();
    // An answer given already sends no further signal, so waiting for one then would never end.
    if (!completer->done) co_await qCoro(completer.get(), &DesktopCoverPanelCompleter::completed);
    co_return completer->result;
}

// Does nothing when neither a panel nor a waiting caller is left, so a second call is harmless.
// The completer is taken out of the member first, which keeps a nested call from answering the
// same caller twice.
void DesktopWorkWorkspaceFrame::_closeCoverPanel(std::optional<bool> result) {
    if (!_coverPanel && !_coverPanelCompleter) return;
    const std::shared_ptr<DesktopCoverPanelCompleter> completer = std::exchange(_coverPanelCompleter, nullptr);
    if (_coverPanel) {
        const QWidget *focused = QApplication::focusWidget();
        // Read before the panel is hidden, because hiding moves the focus away. No focus at all
        // counts as the panel's, so the keyboard does not stay nowhere.
        const bool hadKeyboard = !focused || _coverPanel->isAncestorOf(focused);
        _coverPanel->hide();
        _coverPanel->deleteLater();
        const QPointer<QWidget> back = std::exchange(_focusBeforeCoverPanel, nullptr);
        if (hadKeyboard && back && back->isVisible()) back->setFocus(Qt::OtherFocusReason);
    }
    _coverPanel.clear();
    _rebuild();
    // Answered last: the waiting caller may resume at once and host another panel, and the fields
    // of this one must be cleared by then.
    if (completer) completer->complete(result);
}

} // namespace inkvale
