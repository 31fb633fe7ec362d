#include "app/desktop/desktop_work_workspace_frame.h"

#include "app/desktop/desktop_editor_layout.h"
#include "app/desktop/desktop_save_recovery.h"
#include "app/desktop/desktop_tabs_controller.h"
#include "app/desktop/desktop_texts.h"
#include "app/desktop/desktop_work_right_rail.h"
#include "app/desktop/desktop_writing_mode_controller.h"
#include "app/navigation/app_location.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/library/data/writing_session_store.h"
#include "features/library/domain/plumet_chapter.h"
#include "features/library/domain/plumet_work.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_line_icons.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <algorithm>

namespace inkvale {

namespace {
const QString frameTaskSource = QStringLiteral("desktop");

// Sets the flag and clears it on every way out, unless its owner is gone by then.
class FrameFlushingMark {
public:
    FrameFlushingMark(QObject *owner, bool &flag) : _owner(owner), _flag(&flag) { flag = true; }
    ~FrameFlushingMark() {
        if (_owner) *_flag = false;
    }
    FrameFlushingMark(const FrameFlushingMark &) = delete;
    FrameFlushingMark &operator=(const FrameFlushingMark &) = delete;

private:
    QPointer<QObject> _owner;
    bool *_flag;
};

QRect frameRect(const QRectF &rect) {
    return QRect(qRound(rect.x()), qRound(rect.y()), qRound(rect.width()), qRound(rect.height()));
}

// Covers the page stack while the work is shown without a chapter.
class _DesktopWorkEmptyLanding : public QWidget {
public:
    explicit _DesktopWorkEmptyLanding(QWidget *parent) : QWidget(parent) {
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
        sharedBindLineIcon(
            _glyph, QStringLiteral("openBook"),
            [] { return AppColors::atAlpha(ThemeService::instance()->theme().scheme.onSurfaceVariant, 0.45); }, 72);
        _retranslate();
        connectRetranslate(this, [this] { _retranslate(); });
    }

private:
    void _retranslate() {
        _title->setText(desktopText(QStringLiteral("Start with chapter one"), QStringLiteral("从第一章开始")));
        _hint->setText(desktopText(QStringLiteral("Create a chapter in the outline on the left. Your text will appear here."),
                                   QStringLiteral("在左侧章节导航中新建章节，正文将在这里展开。")));
    }

    QLabel *_glyph = nullptr;
    QLabel *_title = nullptr;
    QLabel *_hint = nullptr;
};

// A tap on the faint barrier closes the open panel.
class _DesktopPanelBarrier : public QWidget {
public:
    explicit _DesktopPanelBarrier(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("desktop-work-panel-barrier"));
        setFocusPolicy(Qt::NoFocus);
    }
    std::function<void()> onTap;

protected:
    void mousePressEvent(QMouseEvent *) override {
        if (onTap) onTap();
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), AppColors::atAlpha(ThemeService::instance()->theme().scheme.scrim, 0.04));
    }
};

// An open panel until its content is built: its title and a close button on a surface.
class _DesktopPanelStandIn : public QWidget {
public:
    _DesktopPanelStandIn(_DesktopWorkPanel panel, std::function<void()> onClose, QWidget *parent) : QWidget(parent) {
        setObjectName(desktopWorkPanelKey(panel));
        setFocusPolicy(Qt::StrongFocus);
        auto *row = new QHBoxLayout;
        auto *title = new QLabel(_DesktopWorkPanelInfo::of(panel).label(), this);
        QFont font = title->font();
        font.setBold(true);
        title->setFont(font);
        row->addWidget(title, 1);
        auto *close = new QPushButton(this);
        close->setObjectName(QStringLiteral("desktop-work-panel-close"));
        close->setFlat(true);
        close->setFixedSize(28, 28);
        close->setToolTip(desktopText(QStringLiteral("Close"), QStringLiteral("关闭")));
        close->setAccessibleName(close->toolTip());
        sharedBindLineIcon(close, QStringLiteral("close"), [] { return ThemeService::instance()->theme().scheme.onSurfaceVariant; }, 18);
        QObject::connect(close, &QPushButton::clicked, this, [onClose] { onClose(); });
        row->addWidget(close);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 12, 12, 12);
        column->addLayout(row);
        column->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        painter.fillPath(shape, scheme.surface);
        painter.setPen(QPen(scheme.outlineVariant, 1));
        painter.drawPath(shape);
    }
};
} // namespace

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
    if (pageStack) canvasLayout->addWidget(pageStack);

    _landing = new _DesktopWorkEmptyLanding(_stack);

    const QPointer<DesktopWorkWorkspaceFrame> self(this);
    DesktopChapterColumnInputs columnInputs;
    columnInputs.repository = _config.workspaceRepository;
    columnInputs.workId = _config.workId;
    columnInputs.onOpenChapter = [self](QString chapterId) -> QCoro::Task<> {
        if (self) co_await self->_openChapter(chapterId);
    };
    columnInputs.onOpenWorkSettings = [self]() -> QCoro::Task<> {
        if (self) co_await self->_openWorkSettings();
    };
    columnInputs.clipboard = _config.clipboard;
    _column = _config.chapterColumnBuilder ? _config.chapterColumnBuilder(columnInputs) : nullptr;
    if (!_column) _column = new DesktopChapterTreeColumn(columnInputs);
    _column->setParent(_stack);

    _outlineGrip = new _DesktopEditorResizeHandle(_stack);
    _outlineGrip->setObjectName(QStringLiteral("desktop-outline-resize-handle"));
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

    _rail = new _DesktopWorkRightRail(_stack);
    _rail->onSelectPanel = [this](_DesktopWorkPanel panel) { detachTask(_openPanel(panel), frameTaskSource); };
    _rail->onMoreActions = [this] { _openMoreActions(); };
    _rail->onMorePointerDown = [this](QPointF position) { _moreActionsAnchor = position; };
    _rail->onCoverPointerDown = [this](QPointF position) { _coverMenuAnchor = position; };
    // The overlay panels and the cover sources are not available yet: their buttons stay
    // disabled, with their tooltips.
    if (!_config.panelBuilder) {
        QList<_DesktopWorkPanel> all;
        for (int i = 0; i <= int(_DesktopWorkPanel::generalSettings); ++i) all << _DesktopWorkPanel(i);
        _rail->setUnavailablePanels(all);
    }
    _rail->setCoverAvailable(false);

    _outlineHandle = new _DesktopRailHandle(_DesktopRailSide::left, _stack);
    _outlineHandle->setObjectName(QStringLiteral("desktop-outline-handle"));
    _outlineHandle->onTap = [this] {
        _outlineVisible = !_outlineVisible;
        _rebuild();
        _persistLayout();
    };
    _railHandle = new _DesktopRailHandle(_DesktopRailSide::right, _stack);
    _railHandle->setObjectName(QStringLiteral("desktop-rail-handle"));
    _railHandle->onTap = [this] {
        _railVisible = !_railVisible;
        _rebuild();
        _persistLayout();
    };

    const auto editorGrip = [this](bool fromLeft) {
        auto *grip = new _DesktopEditorResizeHandle(_stack);
        grip->setObjectName(fromLeft ? QStringLiteral("desktop-editor-resize-left")
                                     : QStringLiteral("desktop-editor-resize-right"));
        grip->onDrag = [this, fromLeft](double movement) {
            ++_layoutRevision;
            const DesktopFrameGeometry g = geometryNow();
            _editorWidth = resizeDesktopEditorWidth(fromLeft, g.canvasWidth, movement, g.left, g.right, width());
            _rebuild();
        };
        grip->onDragEnd = [this] { _persistLayout(); };
        return grip;
    };
    _leftEditorGrip = editorGrip(true);
    _rightEditorGrip = editorGrip(false);

    auto *barrier = new _DesktopPanelBarrier(_stack);
    barrier->onTap = [this] { _closePanel(); };
    _barrier = barrier;
    _panelColumn = new QWidget(_stack);
    _panelColumn->setObjectName(QStringLiteral("desktop-work-panel-column"));
    _panelGrip = new _DesktopEditorResizeHandle(_panelColumn);
    _panelGrip->setObjectName(QStringLiteral("desktop-inspector-resize-handle"));
    _panelGrip->onDrag = [this](double movement) {
        ++_layoutRevision;
        _inspectorWidth = std::clamp(_inspectorWidth - movement, 360.0, 480.0);
        _rebuild();
    };
    _panelGrip->onDragEnd = [this] { _persistLayout(); };

    const auto nameGrips = [this] {
        _outlineGrip->setAccessibleName(desktopText(QStringLiteral("Resize chapter navigation"), QStringLiteral("调整章节导航宽度")));
        _leftEditorGrip->setAccessibleName(desktopText(QStringLiteral("Resize editor (left edge)"), QStringLiteral("调整编辑区宽度（左边缘）")));
        _rightEditorGrip->setAccessibleName(desktopText(QStringLiteral("Resize editor (right edge)"), QStringLiteral("调整编辑区宽度（右边缘）")));
        _panelGrip->setAccessibleName(desktopText(QStringLiteral("Resize panel"), QStringLiteral("调整面板宽度")));
    };
    nameGrips();
    connectRetranslate(this, nameGrips);

    if (_config.writingModes) {
        connect(_config.writingModes.data(), &DesktopWritingModeController::changed, this,
                &DesktopWorkWorkspaceFrame::_handleWritingModeChanged);
    }
    if (!_config.workId.isEmpty()) detachTask(_loadLayout(_config.workId), frameTaskSource);
    _rebuild();
}

DesktopWorkWorkspaceFrame::~DesktopWorkWorkspaceFrame() = default;

void DesktopWorkWorkspaceFrame::setRoute(const QString &chapterId, bool autoOpenLastChapter) {
    if (chapterId == _chapterId && autoOpenLastChapter == _autoOpenLastChapter) return;
    _chapterId = chapterId;
    _autoOpenLastChapter = autoOpenLastChapter;
    _activePanel.reset();
    _focusBeforePanel.clear();
    _rebuild();
    if (_autoOpenLastChapter) _scheduleOpenLastChapter();
}

void DesktopWorkWorkspaceFrame::_scheduleOpenLastChapter() {
    const QPointer<DesktopWorkWorkspaceFrame> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) detachTask(self->_openLastChapterIfPresent(), frameTaskSource);
    });
}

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
    input.widePanel = _activePanel && _DesktopWorkPanelInfo::of(*_activePanel).wide;
    return DesktopFrameGeometry::compute(input);
}

// ---------------------------------------------------------------- build

void DesktopWorkWorkspaceFrame::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _rebuild();
}

void DesktopWorkWorkspaceFrame::_rebuild() {
    const DesktopFrameGeometry g = geometryNow();
    const bool immersive = _config.writingModes && _config.writingModes->isImmersive();
    const bool chapterOpen = !_chapterId.isEmpty();
    _stack->setGeometry(rect());

    _canvas->setGeometry(frameRect(g.canvas));

    _landing->setGeometry(frameRect(g.emptyLanding));
    _landing->setVisible(_autoOpenLastChapter && !chapterOpen && !immersive);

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
    const auto placeHandle = [&](_DesktopRailHandle *handle, const QRectF &box, bool expanded) {
        handle->setExpanded(expanded);
        handle->move(qRound(box.x()), qRound(box.y() + (box.height() - _DesktopRailHandle::handleHeight) / 2));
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
        _panelContent->setGeometry(int(DesktopFrameGeometry::panelGripWidth), 0,
                                   qMax(0, _panelColumn->width() - int(DesktopFrameGeometry::panelGripWidth)),
                                   _panelColumn->height());
    }
    _panelColumn->setVisible(panelShown);
    _barrier->raise();
    _panelColumn->raise();
}

void DesktopWorkWorkspaceFrame::_handleWritingModeChanged() {
    if (_config.writingModes && _config.writingModes->isImmersive() && _activePanel) {
        _activePanel.reset();
        _focusBeforePanel.clear();
        if (_panelContent) _panelContent->deleteLater();
    }
    _rebuild();
}

void DesktopWorkWorkspaceFrame::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && _activePanel) {
        _closePanel();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString DesktopWorkWorkspaceFrame::_chapterLocation(const QString &chapterId) const {
    return DesktopTabsController::workLocation(_config.workId) + QStringLiteral("/chapter/") +
           AppLocation::encodeUriComponent(chapterId);
}

void DesktopWorkWorkspaceFrame::_showMessage(const QString &english, const QString &chinese) {
    AppSnackBar::show(this, desktopText(english, chinese));
}

// ---------------------------------------------------------------- leaving the chapter

QCoro::Task<bool> DesktopWorkWorkspaceFrame::_flushCurrentWork() {
    if (_flushing) co_return false;
    const QPointer<DesktopWorkWorkspaceFrame> self(this);
    const FrameFlushingMark mark(this, _flushing);
    const QString workId = _config.workId;
    const QString chapterId = _chapterId;
    bool leave = false;
    bool failed = false;
    try {
        if (_config.flushEditors) {
            const auto flush = _config.flushEditors;
            leave = co_await flush(this, workId);
        } else {
            leave = co_await flushDesktopEditorOrRecover(this, _config.editorRegistry, workId, _config.clipboard);
        }
    } catch (...) {
        failed = true;
    }
    // A frame closed meanwhile is never touched again.
    if (!self) co_return false;
    const bool same = self->_config.workId == workId && self->_chapterId == chapterId;
    if (failed) {
        if (same) {
            _showMessage(QStringLiteral("The chapter could not be saved. The action was cancelled."),
                         QStringLiteral("章节尚未成功保存，已取消操作。"));
        }
        co_return false;
    }
    co_return leave && same;
}

QCoro::Task<> DesktopWorkWorkspaceFrame::_openChapter(QString chapterId) {
    // The author chose a chapter to write in: its text takes the keyboard, no click needed.
    if (chapterId == _chapterId) {
        if (_config.writingModes) _config.writingModes->requestChapterEditorFocus(chapterId);
        co_return;
    }
    const QPointer<DesktopWorkWorkspaceFrame> self(this);
    const bool flushed = co_await _flushCurrentWork();
    if (!flushed || !self) co_return;
    if (_config.writingModes) _config.writingModes->onPeripheralAction();
    _activePanel.reset();
    _focusBeforePanel.clear();
    _rebuild();
    if (_config.onNavigate) _config.onNavigate(_chapterLocation(chapterId));
    if (self && _config.writingModes) _config.writingModes->requestChapterEditorFocus(chapterId);
}

QCoro::Task<> DesktopWorkWorkspaceFrame::_openLastChapterIfPresent() {
    if (!_autoOpenLastChapter) co_return;
    const QPointer<DesktopWorkWorkspaceFrame> self(this);
    const QString workId = _config.workId;
    const std::shared_ptr<StoryWorkspaceRepository> repository = _config.workspaceRepository;
    if (!repository) co_return;
    const auto stillWanted = [&] {
        return self && self->_config.workId == workId && self->_autoOpenLastChapter && self->_chapterId.isEmpty();
    };
    try {
        // An archived or trashed work stays on its read-only page: edits there would be pruned
        // with it.
        const std::optional<PlumetWork> work = co_await repository->getWork(workId);
        if (!stillWanted() || !work || work->isArchived || work->trashedAt) co_return;
        const QList<PlumetChapter> chapters = co_await repository->listChapters(workId);
        if (!stillWanted() || chapters.isEmpty()) co_return;
        std::optional<PlumetChapter> lastRegular;
        for (const PlumetChapter &chapter : chapters) {
            if (chapter.kind == PlumetChapterKind::chapter) lastRegular = chapter;
        }
        const std::optional<WritingSession> session = co_await WritingSessionStore::read(workId);
        if (!stillWanted()) co_return;
        std::optional<PlumetChapter> pick;
        if (session) {
            const auto it = std::find_if(chapters.begin(), chapters.end(),
                                         [&](const PlumetChapter &chapter) { return chapter.id == session->chapterId; });
            if (it != chapters.end()) pick = *it;
        }
        if (!pick) pick = lastRegular;
        if (!pick) pick = chapters.last();
        if (_config.onNavigate) _config.onNavigate(_chapterLocation(pick->id));
        // The work was just opened to write in.
        if (self && _config.writingModes) _config.writingModes->requestChapterEditorFocus(pick->id);
    } catch (...) {
        // The frame stays at the work's bare location.
    }
}

QCoro::Task<> DesktopWorkWorkspaceFrame::_openWorkSettings() {
    const std::function<QCoro::Task<bool>()> action = _config.onOpenWorkSettings;
    const QPointer<DesktopWorkWorkspaceFrame> self(this);
    const bool flushed = co_await _flushCurrentWork();
    if (!flushed || !self) co_return;
    if (_config.writingModes) _config.writingModes->onPeripheralAction();
    _dismissPanel(false);
    if (!action) co_return;
    const bool changed = co_await action();
    if (!self || !changed) co_return;
    ++_workRevision;
    _column->setWorkRevision(_workRevision);
    _rebuild();
}

void DesktopWorkWorkspaceFrame::_openMoreActions() {
    _dismissPanel(false);
    std::optional<QRect> anchor;
    if (_moreActionsAnchor) anchor = QRect(_moreActionsAnchor->toPoint(), QSize(0, 0));
    if (_config.writingModes) _config.writingModes->requestChapterMoreActions(anchor);
}

// ---------------------------------------------------------------- panels

QCoro::Task<> DesktopWorkWorkspaceFrame::_openPanel(_DesktopWorkPanel panel) {
    if (_activePanel == panel) {
        _closePanel();
        co_return;
    }
    const QPointer<DesktopWorkWorkspaceFrame> self(this);
    const bool flushed = co_await _flushCurrentWork();
    if (!flushed || !self) co_return;
    if (_config.writingModes) _config.writingModes->onPeripheralAction();
    if (!_focusBeforePanel) _focusBeforePanel = QApplication::focusWidget();
    _activePanel = panel;
    if (_panelContent) _panelContent->deleteLater();
    const QPointer<DesktopWorkWorkspaceFrame> frame(this);
    QWidget *content = _config.panelBuilder ? _config.panelBuilder(panel, _panelColumn) : nullptr;
    if (!content) {
        content = new _DesktopPanelStandIn(panel, [frame] {
            if (frame) frame->_closePanel();
        }, _panelColumn);
    }
    content->setParent(_panelColumn);
    _panelContent = content;
    _rebuild();
    content->show();
    content->setFocus(Qt::OtherFocusReason);
}

void DesktopWorkWorkspaceFrame::_dismissPanel(bool restoreFocus) {
    if (!_activePanel) return;
    const QPointer<QWidget> node = restoreFocus ? _focusBeforePanel : QPointer<QWidget>();
    _focusBeforePanel.clear();
    _activePanel.reset();
    if (_panelContent) _panelContent->deleteLater();
    _rebuild();
    if (!node) return;
    const QPointer<DesktopWorkWorkspaceFrame> self(this);
    QTimer::singleShot(0, this, [self, node] {
        if (self && node && node->window() && node->isVisible() && node->isEnabled() &&
            node->focusPolicy() != Qt::NoFocus) {
            node->setFocus(Qt::OtherFocusReason);
        }
    });
}

// ---------------------------------------------------------------- layout

QCoro::Task<> DesktopWorkWorkspaceFrame::_loadLayout(QString workId) {
    const int revision = ++_layoutRevision;
    const QPointer<DesktopWorkWorkspaceFrame> self(this);
    DesktopWorkLayoutPreferences value;
    try {
        // The stored layout arrives a turn later, as any read does; what the author changes
        // meanwhile stays.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self) co_return;
        value = co_await self->_layoutStore.readLayout(workId);
    } catch (...) {
        co_return;
    }
    // A layout change made while reading wins over the stored value.
    if (!self || self->_config.workId != workId || self->_layoutRevision != revision) co_return;
    _applyLayout(value);
    _rebuild();
}

void DesktopWorkWorkspaceFrame::_persistLayout() {
    if (_config.workId.isEmpty()) return;
    ++_layoutRevision;
    detachTask(_layoutStore.writeLayout(_config.workId, layout()), frameTaskSource);
}

QCoro::Task<> DesktopWorkWorkspaceFrame::_saveLayoutAsDefault() {
    const QPointer<DesktopWorkWorkspaceFrame> self(this);
    co_await _layoutStore.writeDefaultLayout(layout());
    if (!self) co_return;
    _showMessage(QStringLiteral("Current layout saved as the default for new works."),
                 QStringLiteral("已将当前布局设为新作品默认布局。"));
}

} // namespace inkvale
