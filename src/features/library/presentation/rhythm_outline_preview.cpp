/*
 * Turns a rhythm outline into plain stage and beat records and shows them as a two-pane preview.
 * The records are made once by fromOutline, and the widget then works from its own copy without
 * going back to the outline. The list, the selected index and the number of stages shown are the
 * whole state: setStages, _loadMoreStages and _selectStage change one of them and then call
 * _rebuild, which replaces the entire content. Opening a node leaves that state alone and goes
 * straight to the callback given to the constructor.
 */
#include "features/library/presentation/rhythm_outline_preview.h"

#include "app/app_theme_tokens.h"
#include "features/library/presentation/library_preview_parts.h"
#include "features/library/presentation/library_theme.h"
#include "features/story/domain/rhythm_tree_outline.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

QString outlinePreviewRange(const RhythmTreeOutlineNode &node) {
    return appText(QString(MessageKeys::workOverviewChapterRange), {{QStringLiteral("range"), node.chapterRangeLabel()}});
}

} // namespace

// Reads exactly two levels below the root: children of a beat are not visited, and the root itself
// gets no record. A root without children gives an empty list, which the widget shows as its empty
// label.
QList<RhythmOutlinePreviewStage> RhythmOutlinePreviewStage::fromOutline(const RhythmTreeOutline &outline) {
    QList<RhythmOutlinePreviewStage> stages;
    stages.reserve(outline.root.children.size());
    for (const RhythmTreeOutlineNode &stageNode : outline.root.children) {
        RhythmOutlinePreviewStage stage{stageNode.id(), stageNode.title, outlinePreviewRange(stageNode), {}};
        stage.beats.reserve(stageNode.children.size());
        for (const RhythmTreeOutlineNode &beat : stageNode.children) {
            stage.beats << RhythmOutlinePreviewBeat{beat.id(), beat.title, outlinePreviewRange(beat)};
        }
        stages << stage;
    }
    return stages;
}

RhythmOutlinePreview::RhythmOutlinePreview(QList<RhythmOutlinePreviewStage> stages, QString emptyLabel,
                                           std::function<void(const QString &nodeId)> onOpenNode, QWidget *parent)
    : QWidget(parent), _stages(std::move(stages)), _emptyLabel(std::move(emptyLabel)), _onOpenNode(std::move(onOpenNode)) {
    setObjectName(QStringLiteral("rhythm-outline-preview-host"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    // Must come after _column is created, since _rebuild adds its content to that layout.
    _rebuild();
}

void RhythmOutlinePreview::setStages(QList<RhythmOutlinePreviewStage> stages) {
    _stages = std::move(stages);
    // Checked after _stages is replaced, because _visibleStages reads the new list. With 20 shown
    // and index 12 selected, a new list of 5 shows 5, and 12 >= 5 sends the selection back to 0.
    // The count of 20 is left as it is, so a later, longer list shows up to 20 again.
    if (_selectedStageIndex >= int(_visibleStages().size())) _selectedStageIndex = 0;
    _rebuild();
}

QList<RhythmOutlinePreviewStage> RhythmOutlinePreview::_visibleStages() const {
    // The count may be larger than the list, as it starts at pageSize whatever the size: 4 stages
    // with a count of 10 give 4, 13 stages give the first 10.
    return _stages.mid(0, std::clamp<qsizetype>(_visibleStageCount, 0, _stages.size()));
}

void RhythmOutlinePreview::_loadMoreStages() {
    // Clamped to the list: with 13 stages the count goes from 10 to 13, not 20, and _hasMoreStages
    // then turns false and the button is not built again.
    _visibleStageCount = int(std::clamp<qsizetype>(_visibleStageCount + pageSize, 0, _stages.size()));
    _rebuild();
}

void RhythmOutlinePreview::_selectStage(int index) {
    _selectedStageIndex = index;
    _rebuild();
}

void RhythmOutlinePreview::_rebuild() {
    // A rebuild often starts in the click of a row or button inside _content, so the old content
    // is deleted later, once that signal has returned. Hiding it first takes it out of sight and
    // out of the layout's space at once.
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    const QList<RhythmOutlinePreviewStage> visible = _visibleStages();
    if (visible.isEmpty()) {
        _content = libraryPreviewEmpty(_emptyLabel);
        _column->addWidget(_content);
        return;
    }
    // The upper bound is at least 0 because the empty list has already returned; std::clamp needs
    // its bounds in order.
    const int selected = std::clamp(_selectedStageIndex, 0, int(visible.size()) - 1);
    QList<QWidget *> rows;
    // The visible stages are a prefix of _stages, so i is also the index in the full list that
    // _selectStage stores.
    for (int i = 0; i < visible.size(); ++i) rows << _buildStageRow(i, visible.at(i));
    QPushButton *more = nullptr;
    if (_hasMoreStages()) {
        const QString label = appText(QString(MessageKeys::workPlotLoadMore));
        more = new QPushButton(label);
        more->setObjectName(QStringLiteral("rhythm-preview-load-more"));
        more->setAccessibleName(label);
        more->setProperty("appButton", QStringLiteral("text"));
        more->setMinimumHeight(32);
        more->setCursor(Qt::PointingHandCursor);
        connect(more, &QPushButton::clicked, this, [this] { _loadMoreStages(); });
    }
    QScrollArea *left = libraryPreviewScroll(rows, more);
    left->setObjectName(QStringLiteral("rhythm-preview-stages"));
    _content = libraryPreviewSplit(QStringLiteral("rhythm-outline-preview"), boxHeight, left,
                                   _buildBeatColumn(visible.at(selected)), this);
    _column->addWidget(_content);
}

QWidget *RhythmOutlinePreview::_buildStageRow(int index, const RhythmOutlinePreviewStage &stage) {
    auto *row = new LibraryPreviewRow(QStringLiteral("rhythm-preview-stage-") + QString::number(index), stage.title);
    const bool selected = index == _selectedStageIndex;
    row->setSelected(selected);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 6, 6, 6);
    line->setSpacing(0);
    auto *number = new QLabel(QString::number(index + 1), row);
    number->setFixedWidth(18);
    number->setFont(sharedTextFont(SharedTextRole::labelSmall));
    // Lets a click on the number fall through to the row beneath, so it selects the stage like a
    // click elsewhere on the row.
    number->setAttribute(Qt::WA_TransparentForMouseEvents);
    libraryFollowTheme(number, [number] {
        number->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(SharedSchemeColors::current().onSurfaceVariant)));
    });
    line->addWidget(number);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *title = new SharedText(stage.title, sharedTextFont(SharedTextRole::bodyMedium, selected ? 700 : 500), QColor(), 1, row);
    title->setColorSource([] { return SharedSchemeColors::current().onSurface; });
    // The title's own width is ignored, so a long one cannot widen the pane; the stretch of the
    // text column gives it what the number and the button leave.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *subtitle = new SharedText(stage.subtitle, sharedTextFont(SharedTextRole::labelSmall), QColor(), 1, row);
    subtitle->setColorSource([] { return SharedSchemeColors::current().onSurfaceVariant; });
    subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);
    line->addSpacing(4);
    const QString tooltip = appText(QString(MessageKeys::workPlotPreviewNode));
    // The button sits on the row but takes its own mouse clicks, so opening a stage does not also
    // select it.
    auto *open = new QToolButton(row);
    open->setObjectName(QStringLiteral("rhythm-preview-stage-preview-") + QString::number(index));
    open->setToolTip(tooltip);
    // The stage title is added because the tooltip is the same on each row, and a screen reader
    // could not tell the buttons apart.
    open->setAccessibleName(tooltip + QStringLiteral(": ") + stage.title);
    open->setAutoRaise(true);
    open->setFixedSize(28, 28);
    open->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(open, QStringLiteral("visibility"), [] { return SharedSchemeColors::current().onSurfaceVariant; }, 16);
    // Copied for the lambda, as stage refers to a list local to _rebuild that is gone by the time
    // of a click.
    const QString nodeId = stage.nodeId;
    connect(open, &QToolButton::clicked, this, [this, nodeId] {
        if (_onOpenNode) _onOpenNode(nodeId);
    });
    line->addWidget(open);
    connect(row, &QAbstractButton::clicked, this, [this, index] { _selectStage(index); });
    return row;
}

// Builds the right pane without a parent; the caller hands it to the split. The heading is there
// even for a stage without beats, with a count of 0.
QWidget *RhythmOutlinePreview::_buildBeatColumn(const RhythmOutlinePreviewStage &stage) {
    auto *pane = new QWidget;
    pane->setObjectName(QStringLiteral("rhythm-preview-beats"));
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QString countText =
        QString::number(stage.beats.size()) + QLatin1Char(' ') + appText(QString(MessageKeys::workPlotBeatCount));
    column->addWidget(libraryPreviewHeader(stage.title, countText));
    if (stage.beats.isEmpty()) {
        // The note takes the stretch that the scroll area would have had, so the header stays at
        // the top.
        column->addWidget(libraryPreviewNote(appText(QString(MessageKeys::workPlotNoBeats)), true), 1);
        return pane;
    }
    QList<QWidget *> rows;
    for (int j = 0; j < stage.beats.size(); ++j) {
        const RhythmOutlinePreviewBeat &beat = stage.beats.at(j);
        // Beat names are numbered from 0 within the stage, so the same object name stands for
        // another beat after a new selection.
        auto *row = new LibraryPreviewDotRow(QStringLiteral("rhythm-preview-beat-") + QString::number(j), beat.title,
                                             beat.subtitle);
        const QString nodeId = beat.nodeId;
        connect(row, &QAbstractButton::clicked, this, [this, nodeId] {
            if (_onOpenNode) _onOpenNode(nodeId);
        });
        rows << row;
    }
    column->addWidget(libraryPreviewScroll(rows), 1);
    return pane;
}

} // namespace inkvale
