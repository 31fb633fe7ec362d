/*
 * Fills the design section of a work's page with cards for its outline, its world and its
 * foreshadowing, and holds the shared row and cache helpers they use. The graph watch drives
 * everything: the section is rebuilt only when the id of the first rhythm, world or bond graph
 * changes, while changes inside a graph update the existing preview. Each card owns a body widget
 * whose content is swapped from placeholder to result. The outline and the foreshadowing are
 * loaded by shared tasks held in the caches object, so a rebuilt section can pick up a load that
 * has already started or finished.
 */
#include "features/library/presentation/library_work_overview.h"

#include "app/app_theme_tokens.h"
#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "data/database/story_works_table.h"
#include "features/library/presentation/library_labels.h"
#include "features/library/presentation/library_preview_parts.h"
#include "features/library/presentation/library_theme.h"
#include "features/library/presentation/bond_relationship_preview.h"
#include "features/library/presentation/rhythm_outline_preview.h"
#include "features/library/presentation/world_outline_preview.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/story/data/foreshadowing_annotation_importer.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/story/presentation/rhythm_beat_range_editor.h"
#include "features/story/presentation/rhythm_node_reader_sheet.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr QLatin1StringView overviewSource{"library_work_overview"};

// A box of that height; with a centred progress indicator when asked.
QWidget *overviewPlaceholder(int height, bool progress) {
    auto *box = new QWidget;
    // The two names let the state be told apart: loading has a progress bar, pending is just an
    // empty box that holds the space.
    box->setObjectName(progress ? QStringLiteral("work-overview-loading") : QStringLiteral("work-overview-pending"));
    box->setFixedHeight(height);
    if (progress) {
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        auto *bar = new QProgressBar(box);
        // A range from 0 to 0 makes the bar a busy indicator without a known end.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedWidth(120);
        bar->setAccessibleName(appText(QString(MessageKeys::workOverviewLoading)));
        column->addWidget(bar, 0, Qt::AlignCenter);
    }
    return box;
}

// Replaces what the body shows.
void overviewShow(QWidget *body, QWidget *content) {
    // Callers pass guarded pointers, which are null once a rebuild has deleted the card.
    if (!body) return;
    // Relies on the body coming from overviewBody, which gives it a QVBoxLayout; a body with
    // another layout would break this cast.
    auto *column = static_cast<QVBoxLayout *>(body->layout());
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // Hidden at once, because deleteLater leaves the widget alive until control returns to
            // the event loop and it would show beside the new content. The delay also lets a
            // widget be replaced from within its own signal.
            old->hide();
            old->deleteLater();
        }
        // takeAt hands the layout item over to the caller; deleting it does not delete the widget
        // it held.
        delete item;
    }
    content->setParent(body);
    column->addWidget(content);
    content->show();
}

// The body stays in its card while overviewShow swaps the content, so a card need not be rebuilt
// when its data arrives.
QWidget *overviewBody(const QString &key) {
    auto *body = new QWidget;
    body->setObjectName(key);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return body;
}

QLabel *overviewSmallText(const QString &text, const QString &key, bool muted) {
    auto *label = new QLabel(text);
    label->setObjectName(key);
    // Plain text keeps characters such as angle brackets in a text as they are instead of reading
    // them as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(sharedTextFont(SharedTextRole::bodySmall));
    libraryFollowTheme(label, [label, muted] {
        // The colours are read inside the callback, so each run takes those of the current theme.
        const SharedSchemeColors colors = SharedSchemeColors::current();
        label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(muted ? colors.onSurfaceVariant : colors.onSurface)));
    });
    return label;
}

// Stacks the parts from top to bottom; each number is the gap above its part, and 0 adds none. The
// box takes ownership of the parts.
QWidget *overviewStack(const QList<std::pair<QWidget *, int>> &parts) {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const auto &[part, before] : parts) {
        if (before > 0) column->addSpacing(before);
        part->setParent(box);
        column->addWidget(part);
    }
    return box;
}

// The arguments are taken by value because the coroutine goes on after the caller has returned.
// Any of the three reads may throw, and the error then reaches whoever awaits the outline.
QCoro::Task<RhythmTreeOutline> overviewLoadOutline(std::shared_ptr<StoryRepository> repository, QString graphId, QString workId) {
    const StoryGraphBundle bundle = co_await repository->getGraphBundle(graphId);
    const QList<StoryBlock> blocks = co_await repository->listGraphBlocks(graphId);
    const StoryWork work = co_await repository->getWorkOrThrow(workId);
    co_return RhythmTreeOutline::fromData(blocks, bundle, work);
}

QCoro::Task<QList<ForeshadowingEntry>> overviewLoadForeshadowing(std::shared_ptr<StoryRepository> repository, QString workId) {
    // Nothing with a destructor lives inside a try block that awaits: this compiler would
    // destroy it twice.
    ForeshadowingAnnotationImporter importer(
        repository, std::make_shared<DatabaseReaderLocalStateRepository>(repository->sharedDatabase(), repository->clock()));
    try {
        // Comes before the listing below, so that threads added by the import are part of the same
        // result.
        co_await importer.importMissing(workId);
    } catch (const std::exception &) {
        // The card shows the threads already stored.
    }
    QList<ForeshadowingEntry> entries;
    const QList<StoryBlock> blocks = co_await repository->listForeshadowingBlocks(workId);
    for (const StoryBlock &block : blocks) {
        entries << ForeshadowingEntry::fromBlock(StoryRepository::decodeObjectOrEmpty(block.payloadJson), block.id, block.workId,
                                                 block.title, block.summary);
    }
    co_return entries;
}

} // namespace

// ---- Caches

QString libraryRhythmOutlineSignature(const QList<StoryGraphNode> &nodes, const QList<StoryBlock> &blocks) {
    // The order of both lists is part of the text, so the same entries in another order count as a
    // change.
    QString signature;
    // Only an estimate to save reallocations; the string still grows when labels are long.
    signature.reserve((nodes.size() + blocks.size()) * 56);
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        if (i > 0) signature.append(QLatin1Char(','));
        const StoryGraphNode &node = nodes.at(i);
        signature.append(node.id).append(QLatin1Char(':')).append(node.label).append(QLatin1Char(':'));
        signature.append(QString::number(node.sortOrder));
    }
    signature.append(QLatin1Char('|'));
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (i > 0) signature.append(QLatin1Char(','));
        signature.append(blocks.at(i).id).append(QLatin1Char(':')).append(QString::number(blocks.at(i).revision));
    }
    return signature;
}

std::shared_ptr<AppSharedTask<RhythmTreeOutline>> LibraryWorkOverviewCaches::outlineFor(
    std::shared_ptr<StoryRepository> repository, const QString &graphId, const QString &workId, const QString &signature) {
    // Holds one outline, the latest. Going back to an earlier signature loads again, and callers
    // with the same signature share one task even while it is still running.
    if (rhythmOutline && signature == rhythmSignature) return rhythmOutline;
    rhythmSignature = signature;
    ++rhythmLoads;
    // Replaces the task of the former signature. Whoever still awaits that one keeps it alive
    // through a shared pointer of their own.
    rhythmOutline = std::make_shared<AppSharedTask<RhythmTreeOutline>>(overviewLoadOutline(std::move(repository), graphId, workId));
    return rhythmOutline;
}

std::shared_ptr<AppSharedTask<QList<ForeshadowingEntry>>> LibraryWorkOverviewCaches::foreshadowingFor(
    std::shared_ptr<StoryRepository> repository, const QString &workId) {
    // There is no signature here: the first load is handed out until clear() is called, whatever
    // changes in the meantime.
    if (foreshadowing) return foreshadowing;
    foreshadowing = std::make_shared<AppSharedTask<QList<ForeshadowingEntry>>>(overviewLoadForeshadowing(std::move(repository), workId));
    return foreshadowing;
}

// Drops both loads so that the next request reads again. The count of outline loads goes on and is
// not reset.
void LibraryWorkOverviewCaches::clear() {
    rhythmSignature.clear();
    rhythmOutline.reset();
    foreshadowing.reset();
}

// ---- Entry row

LibraryOverviewEntryRow::LibraryOverviewEntryRow(const QString &key, const QString &icon, const QString &title,
                                                 const QString &subtitle, bool enabled, QWidget *parent)
    : QAbstractButton(parent) {
    setObjectName(key);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    // The enabled state is fixed at construction: the icons and text colours below capture the
    // argument and do not follow a later setEnabled.
    setEnabled(enabled);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto *square = new QLabel(this);
    square->setObjectName(QStringLiteral("library-overview-entry-icon"));
    square->setFixedSize(42, 42);
    square->setAlignment(Qt::AlignCenter);
    // A disabled row shows the lock in place of its own icon, and again at its end where an
    // enabled row has the chevron.
    sharedBindLineIcon(square, enabled ? icon : QStringLiteral("lock"), [enabled] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        return enabled ? colors.primary : colors.onSurfaceVariant;
    }, 22);
    libraryFollowTheme(square, [square] {
        square->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 14px; }")
                                  .arg(AppColors::css(SharedSchemeColors::current().surfaceContainerHighest)));
    });
    row->addWidget(square, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *name = new SharedText(title, sharedTextFont(SharedTextRole::titleSmall, 600), QColor(), 1, this);
    name->setColorSource([enabled] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        return enabled ? colors.onSurface : colors.onSurfaceVariant;
    });
    // Ignoring the width hint lets the title be cut to the room there is, so a long one does not
    // force the row wider.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *line = new SharedText(subtitle, sharedTextFont(SharedTextRole::bodySmall), QColor(), 2, this);
    line->setColorSource([enabled] {
        const QColor muted = SharedSchemeColors::current().onSurfaceVariant;
        // Scales the alpha the colour already has: an opaque one becomes 0.8, one at 0.5 becomes
        // 0.4.
        return enabled ? muted : AppColors::atAlpha(muted, muted.alphaF() * 0.8);
    });
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(name);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    auto *trailing = new QLabel(this);
    sharedBindLineIcon(trailing, enabled ? QStringLiteral("chevronRight") : QStringLiteral("lock"),
                       [] { return SharedSchemeColors::current().onSurfaceVariant; }, enabled ? 20 : 18);
    row->addWidget(trailing, 0, Qt::AlignVCenter);
    // paintEvent reads the colours itself, so a theme change only needs a repaint.
    libraryFollowTheme(this, [this] { update(); });
}

QSize LibraryOverviewEntryRow::sizeHint() const { return layout()->sizeHint(); }
// No minimum width, so the row can follow a narrow page; the height keeps what the layout needs
// for its texts.
QSize LibraryOverviewEntryRow::minimumSizeHint() const { return QSize(0, layout()->minimumSize().height()); }

void LibraryOverviewEntryRow::paintEvent(QPaintEvent *) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = colors.surfaceContainerLow;
    // A disabled row gets no tint. Pressing wins over hovering, with 0.08 against 0.04 of the text
    // colour laid over the fill.
    if (isEnabled() && (isDown() || underMouse())) fill = AppColors::over(AppColors::atAlpha(colors.onSurface, isDown() ? 0.08 : 0.04), fill);
    painter.setPen(hasFocus() ? QPen(colors.primary, 1.5) : QPen(colors.outlineVariant, 1));
    painter.setBrush(fill);
    // The stroke is centred on the path, so moving in by half a pixel puts a 1 pixel border fully
    // inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

// ---- Section

LibraryWorkDesignSection::LibraryWorkDesignSection(LibraryWorkDesignInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)), _story(_inputs.repository->sharedStoryRepository()) {
    setObjectName(QStringLiteral("library-work-design-section"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    // The story repository was read from _inputs after the parameter had been moved into it.
    // Members are initialised in the order of their declaration, so _inputs must stay declared
    // before _story.
    _graphWatch = _story->watchGraphs(_inputs.workId);
    _graphWatch->onChanged(this, [this](const QList<StoryGraph> &graphs) { _applyGraphs(graphs); });
    // The watch may already hold a list. It is then applied directly, so the section is not first
    // built without graphs.
    if (std::optional<QList<StoryGraph>> current = _graphWatch->current()) {
        _applyGraphs(*current);
    } else {
        // Until the first list comes the work counts as having no graph.
        _rebuild();
    }
}

LibraryWorkDesignSection::~LibraryWorkDesignSection() = default;

RhythmOutlinePreview *LibraryWorkDesignSection::outlinePreview() const { return _outlinePreview; }
WorldOutlinePreview *LibraryWorkDesignSection::worldPreview() const { return _worldPreview; }
BondRelationshipPreview *LibraryWorkDesignSection::bondPreview() const { return _bondPreview; }

std::optional<StoryGraph> LibraryWorkDesignSection::_firstGraph(const QString &kind) const {
    // None covers two cases that look the same to the callers: no list has arrived yet, or the
    // list has no graph of this kind.
    if (!_graphs) return std::nullopt;
    for (const StoryGraph &graph : *_graphs) {
        // When a kind has several graphs, the first in the watched order is the one the cards
        // show.
        if (graph.kind == kind) return graph;
    }
    return std::nullopt;
}

void LibraryWorkDesignSection::_applyGraphs(const QList<StoryGraph> &graphs) {
    // Stored even when the cards stay, because _firstGraph reads from it.
    _graphs = graphs;
    const auto idOf = [this](const char *kind) {
        const std::optional<StoryGraph> graph = _firstGraph(QLatin1String(kind));
        return graph ? graph->id : QString();
    };
    // An absent graph gives an empty id. After a build without any graphs, a first list that holds
    // none of the three kinds therefore compares equal and builds nothing again.
    const std::tuple<QString, QString, QString> ids{idOf("rhythm_tree"), idOf("world"), idOf("bond")};
    // A graph list that names the same graphs (a title or revision changed) keeps the cards.
    if (_builtFor == ids) return;
    _rebuild();
}

void LibraryWorkDesignSection::_rebuild() {
    const auto idOf = [this](const char *kind) {
        const std::optional<StoryGraph> graph = _firstGraph(QLatin1String(kind));
        return graph ? graph->id : QString();
    };
    // Records which graphs the cards are made for; _applyGraphs compares the next list with this.
    _builtFor = std::tuple<QString, QString, QString>{idOf("rhythm_tree"), idOf("world"), idOf("bond")};
    if (_content) {
        _content->hide();
        // Deferred, as a rebuild runs from a watch callback while events for the old cards may
        // still be waiting.
        _content->deleteLater();
    }
    // The old watches would go on reporting a graph that is no longer shown. They are dropped
    // before the build, because the plot overview stores its new ones in the same members.
    _outlineNodesWatch.reset();
    _outlineBlocksWatch.reset();
    _worldNodesWatch.reset();
    _content = _inputs.people ? _buildPeopleOverview() : _buildPlotOverview();
    _content->setParent(this);
    _column->addWidget(_content);
    _content->show();
}

QWidget *LibraryWorkDesignSection::_moreButton(const QString &key, const QString &section, std::function<void()> action) {
    const QString label = appText(QString(MessageKeys::commonMore));
    auto *button = new QPushButton(label);
    button->setObjectName(key);
    // Several cards have one: each says which section it opens.
    button->setAccessibleName(appText(MessageKeys::commonMoreAbout, {{QStringLiteral("title"), section}}));
    button->setProperty("appButton", QStringLiteral("text"));
    button->setCursor(Qt::PointingHandCursor);
    // The button calls its own copy of the action, so it does not depend on the builder's locals.
    connect(button, &QPushButton::clicked, this, [action] { action(); });
    return button;
}

// ---- Plot overview

QWidget *LibraryWorkDesignSection::_buildPlotOverview() {
    auto *overview = new QWidget;
    overview->setObjectName(QStringLiteral("work-plot-overview"));
    auto *column = new QVBoxLayout(overview);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // Copied for the button callbacks, which run after this method has returned. Each one tests it
    // first, since the handler may be unset and calling an empty std::function throws.
    const auto open = _inputs.onOpenOrCreateGraph;

    const std::optional<StoryGraph> rhythm = _firstGraph(QStringLiteral("rhythm_tree"));
    const std::optional<QString> rhythmId = rhythm ? std::optional<QString>(rhythm->id) : std::nullopt;
    _outlineBody = overviewBody(QStringLiteral("work-outline-body"));
    // Must be null before the watch starts: _showOutline takes a preview that is still set as one
    // to update in place and would not build a new one.
    _outlinePreview = nullptr;
    _outline.reset();
    if (!rhythm) {
        overviewShow(_outlineBody, overviewSmallText(appText(QString(MessageKeys::workOverviewNoOutline)),
                                                     QStringLiteral("work-outline-empty"), false));
    } else {
        // The placeholder goes in before the watch starts. _watchOutline may fill the body
        // straight away, and a placeholder set afterwards would wipe that out.
        overviewShow(_outlineBody, overviewPlaceholder(56, true));
        _watchOutline(rhythm->id);
    }
    const QString outlineTitle = appText(QString(MessageKeys::creativeOutline));
    column->addWidget(new SharedFeatureSectionCard(outlineTitle,
                                                   _moreButton(QStringLiteral("work-outline-more"), outlineTitle,
                                                               [open, rhythmId] {
                                                                   // Passes the id of the rhythm graph, or none when
                                                                   // the work has no such graph yet.
                                                                   if (open) open(StoryDesignGraphKind::rhythm, rhythmId);
                                                               }),
                                                   {_outlineBody.data()}, overview));

    // Cleared first, so that a genre without a world card is not left with pointers to an earlier
    // one.
    _worldBody = nullptr;
    _worldPreview = nullptr;
    // Only genres with the full design surface get the world card; for the others the outline is
    // followed directly by the foreshadowing.
    if (PlumetGenreCapabilities::of(_inputs.genre).designSurface == PlumetDesignSurface::full) {
        const std::optional<StoryGraph> world = _firstGraph(QStringLiteral("world"));
        const std::optional<QString> worldId = world ? std::optional<QString>(world->id) : std::nullopt;
        _worldBody = overviewBody(QStringLiteral("work-world-body"));
        if (!world) {
            const QString createLabel = appText(QString(MessageKeys::workOverviewWorldCreate));
            auto *create = new QPushButton(createLabel);
            create->setObjectName(QStringLiteral("work-world-create-entry"));
            create->setAccessibleName(createLabel);
            create->setProperty("appButton", QStringLiteral("outlined"));
            create->setCursor(Qt::PointingHandCursor);
            sharedBindLineIcon(create, QStringLiteral("add"), [] { return SharedSchemeColors::current().primary; }, 18);
            connect(create, &QPushButton::clicked, this, [open] {
                // This button exists only while there is no world graph, so it has no id to pass.
                if (open) open(StoryDesignGraphKind::world, std::nullopt);
            });
            auto *createRow = new QWidget;
            auto *createLine = new QHBoxLayout(createRow);
            createLine->setContentsMargins(0, 0, 0, 0);
            createLine->addWidget(create);
            createLine->addStretch(1);
            overviewShow(_worldBody,
                         overviewStack({{overviewSmallText(appText(QString(MessageKeys::workOverviewNoWorld)),
                                                           QStringLiteral("work-world-empty"), false),
                                         0},
                                        {overviewSmallText(appText(QString(MessageKeys::workOverviewWorldHint)),
                                                           QStringLiteral("work-world-hint"), true),
                                         6},
                                        {createRow, 8}}));
        } else {
            overviewShow(_worldBody, overviewPlaceholder(56, true));
            // The placeholder comes first here for the same reason as in the outline card.
            _watchWorld(world->id);
        }
        const QString worldTitle = appText(QString(MessageKeys::creativeWorld));
        column->addWidget(new SharedFeatureSectionCard(worldTitle,
                                                       _moreButton(QStringLiteral("work-world-more"), worldTitle,
                                                                   [open, worldId] {
                                                                       if (open) open(StoryDesignGraphKind::world, worldId);
                                                                   }),
                                                       {_worldBody.data()}, overview));
    }

    _foreshadowingBody = overviewBody(QStringLiteral("work-foreshadowing-body"));
    // Holds the space without a progress bar until the entries arrive.
    overviewShow(_foreshadowingBody, overviewPlaceholder(24, false));
    const auto board = _inputs.onOpenForeshadowing;
    const QString foreshadowingTitle = appText(QString(MessageKeys::foreshadowingTitle));
    column->addWidget(new SharedFeatureSectionCard(foreshadowingTitle,
                                                   _moreButton(QStringLiteral("work-foreshadowing-more"), foreshadowingTitle,
                                                               [board] {
                                                                   if (board) board();
                                                               }),
                                                   {_foreshadowingBody.data()}, overview));
    // Started without waiting, so the overview is returned at once and its card is filled later.
    // The cache keeps a rebuild from reading the entries a second time.
    detachTask(this, _loadForeshadowing(), overviewSource);
    return overview;
}

void LibraryWorkDesignSection::_watchOutline(const QString &graphId) {
    // Kept for _showOutline, which gets only the signature and needs the graph's id for the load.
    _outlineGraphId = graphId;
    _outlineNodesWatch = _story->watchGraphNodes(graphId);
    _outlineBlocksWatch = _story->watchGraphBlocks(graphId);
    _outlineNodesWatch->onChanged(this, [this](const QList<StoryGraphNode> &) { _outlineChanged(); });
    _outlineBlocksWatch->onChanged(this, [this](const QList<StoryBlock> &) { _outlineChanged(); });
    // Called directly as well, because the watches may already hold their lists and would then
    // have no change to report.
    _outlineChanged();
}

// Called by both watches, in either order. The outline needs both lists, so nothing is loaded
// until each has arrived.
void LibraryWorkDesignSection::_outlineChanged() {
    if (!_outlineNodesWatch || !_outlineBlocksWatch) return;
    const std::optional<QList<StoryGraphNode>> nodes = _outlineNodesWatch->current();
    // Before the nodes arrive the loading placeholder from the build stays.
    if (!nodes) return;
    const std::optional<QList<StoryBlock>> blocks = _outlineBlocksWatch->current();
    if (!blocks) {
        // With the nodes there but not the blocks, a small empty box holds the place. A preview
        // already on screen is left alone.
        if (!_outlinePreview) overviewShow(_outlineBody, overviewPlaceholder(24, false));
        return;
    }
    // Runs on each change, but a signature equal to the last one gets the task already held and
    // reads nothing.
    detachTask(this, _showOutline(libraryRhythmOutlineSignature(*nodes, *blocks)), overviewSource);
}

UiTask<> LibraryWorkDesignSection::_showOutline(QString signature) {
    // Numbers the runs so that only the latest may draw. If run 1 is still waiting when run 2
    // starts, run 1 wakes to find 1 against 2 and stops, even if its load ends last.
    const quint64 generation = ++_outlineGeneration;
    const std::shared_ptr<AppSharedTask<RhythmTreeOutline>> load =
        _inputs.caches->outlineFor(_story, _outlineGraphId, _inputs.workId, signature);
    // The progress bar is shown only when there is really something to wait for and no older
    // preview to keep on screen meanwhile.
    if (!load->isDone() && !_outlinePreview) overviewShow(_outlineBody, overviewPlaceholder(56, true));
    // A failed read leaves the card loading; the log keeps the error.
    RhythmTreeOutline outline = co_await load->result();
    // The body is tested as well, since a rebuild during the wait may have deleted it.
    if (generation != _outlineGeneration || !_outlineBody) co_return;
    // Kept whole, because opening a node from the preview looks up the node and its path here.
    _outline = outline;
    const QList<RhythmOutlinePreviewStage> stages = RhythmOutlinePreviewStage::fromOutline(outline);
    // Counts the direct children of the root, not the nodes below them.
    const QString count = appText(QString(MessageKeys::workOverviewStageCount),
                                  {{QStringLiteral("count"), QString::number(outline.root.children.size())}});
    // Updating the present widget instead of making a new one keeps the card in place while the
    // outline is edited.
    if (_outlinePreview) {
        _outlinePreview->setStages(stages);
        // Found by the object name given when the stack was first built below; the two names must
        // stay the same.
        if (auto *label = _outlineBody->findChild<QLabel *>(QStringLiteral("work-outline-count"))) label->setText(count);
    } else {
        _outlinePreview = new RhythmOutlinePreview(
            stages, appText(QString(MessageKeys::workOverviewNoOutline)), [self = QPointer<LibraryWorkDesignSection>(this)](const QString &id) {
                // Guarded, so a tap that arrives after the section has gone does nothing.
                if (self) detachTask(self->_openRhythmPreviewNode(id), overviewSource);
            });
        overviewShow(_outlineBody, overviewStack({{overviewSmallText(count, QStringLiteral("work-outline-count"), false), 0},
                                                  {_outlinePreview.data(), 8}}));
    }
    // Sent after the body has its new content, so that a listener sees the final height.
    emit contentChanged();
}

QCoro::Task<> LibraryWorkDesignSection::_openRhythmPreviewNode(QString nodeId) {
    if (!_outline) co_return;
    const auto node = _outline->nodesById.constFind(nodeId);
    // An id that the current outline does not hold, for example from a preview of an earlier one,
    // opens nothing.
    if (node == _outline->nodesById.constEnd()) co_return;
    RhythmNodeReaderInputs inputs;
    // Node, path and parent are copied into the inputs before the wait, so a new outline arriving
    // while the sheet is open does not change what it was given.
    inputs.node = *node;
    inputs.path = _outline->pathTo(nodeId);
    // The entry before the last is the parent: a path of three gives the one at index 1. A path
    // with fewer than two entries takes the root.
    inputs.parent = inputs.path.size() >= 2 ? inputs.path.at(inputs.path.size() - 2) : _outline->root;
    // From the overview a node can be read but not edited.
    inputs.canEdit = false;
    co_await showRhythmNodeReaderSheet(this, std::move(inputs));
}

void LibraryWorkDesignSection::_watchWorld(const QString &graphId) {
    _worldNodesWatch = _story->watchGraphNodes(graphId);
    _worldNodesWatch->onChanged(this, [this](const QList<StoryGraphNode> &) { _worldChanged(); });
    // As with the outline, covers a watch that already holds its nodes.
    _worldChanged();
}

void LibraryWorkDesignSection::_worldChanged() {
    // Either may be null, as a rebuild resets the watch and a genre without a world card has no
    // body.
    if (!_worldNodesWatch || !_worldBody) return;
    const std::optional<QList<StoryGraphNode>> nodes = _worldNodesWatch->current();
    if (!nodes) return;
    const QString count = QString::number(nodes->size());
    // Only a single node takes the singular text; an empty graph is counted with the general one.
    const QString countText =
        appText(QString(nodes->size() == 1 ? MessageKeys::workOverviewWorldCountOne : MessageKeys::workOverviewWorldCount),
                {{QStringLiteral("count"), count}});
    // Later changes go into the present preview and its count line, so the stack is built once for
    // each world card.
    if (_worldPreview) {
        _worldPreview->setNodes(*nodes);
        if (auto *label = _worldBody->findChild<QLabel *>(QStringLiteral("work-world-count"))) label->setText(countText);
    } else {
        _worldPreview = new WorldOutlinePreview(*nodes, appText(QString(MessageKeys::workOverviewNoWorldRules)));
        // The order is the count, the preview, then the hint on factions. The count's object name
        // is the one the update above searches for.
        overviewShow(_worldBody,
                     overviewStack({{overviewSmallText(countText, QStringLiteral("work-world-count"), false), 0},
                                    {_worldPreview.data(), 8},
                                    {overviewSmallText(appText(QString(MessageKeys::workOverviewFactionHint)),
                                                       QStringLiteral("work-world-faction-hint"), true),
                                     6}}));
    }
    emit contentChanged();
}

UiTask<> LibraryWorkDesignSection::_loadForeshadowing() {
    const std::shared_ptr<AppSharedTask<QList<ForeshadowingEntry>>> load =
        _inputs.caches->foreshadowingFor(_story, _inputs.workId);
    // A failed read leaves the card empty; the log keeps the error.
    const QList<ForeshadowingEntry> entries = co_await load->result();
    // The card may have been replaced while the entries were read.
    if (!_foreshadowingBody) co_return;
    if (entries.isEmpty()) {
        overviewShow(_foreshadowingBody, overviewSmallText(appText(QString(MessageKeys::foreshadowingEmptyHint)),
                                                           QStringLiteral("work-foreshadowing-empty"), true));
        emit contentChanged();
        co_return;
    }
    int planted = 0;
    int paidOff = 0;
    int abandoned = 0;
    QList<ForeshadowingEntry> firstPlanted;
    for (const ForeshadowingEntry &entry : entries) {
        switch (entry.status) {
        case ForeshadowingStatus::planted:
            ++planted;
            // Keeps the first three planted entries in list order while the counting goes on. Five
            // planted, two paid off and one abandoned give the figures 5, 2 and 1, and three rows.
            if (firstPlanted.size() < 3) firstPlanted << entry;
            break;
        case ForeshadowingStatus::paidOff:
            ++paidOff;
            break;
        case ForeshadowingStatus::abandoned:
            ++abandoned;
            break;
        }
    }
    QList<std::pair<QWidget *, int>> parts;
    parts.append({overviewSmallText(appText(QString(MessageKeys::foreshadowingStatsLine),
                                            {{QStringLiteral("unresolved"), QString::number(planted)},
                                             {QStringLiteral("paidOff"), QString::number(paidOff)},
                                             {QStringLiteral("abandoned"), QString::number(abandoned)}}),
                                    QStringLiteral("work-foreshadowing-stats"), false),
                  0});
    // There are entries, but none still planted: one line stands in for the rows, so the card does
    // not end at the figures.
    if (firstPlanted.isEmpty()) {
        parts.append({overviewSmallText(appText(QString(MessageKeys::foreshadowingFilterAll)),
                                        QStringLiteral("work-foreshadowing-all"), true),
                      8});
    }
    for (int i = 0; i < firstPlanted.size(); ++i) {
        auto *row = new QWidget;
        // The entry's id in the name tells the rows apart.
        row->setObjectName(QStringLiteral("work-foreshadowing-row-") + firstPlanted.at(i).id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto *icon = new QLabel(row);
        sharedBindLineIcon(icon, QStringLiteral("book"), [] { return ThemeService::instance()->theme().scheme.tertiary; }, 16);
        line->addWidget(icon);
        auto *title = new SharedText(firstPlanted.at(i).title, sharedTextFont(SharedTextRole::bodyMedium), QColor(), 1, row);
        title->setColorSource([] { return SharedSchemeColors::current().onSurface; });
        // The title gives up its width hint so that a long one is cut on its single line and does
        // not widen the card.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        line->addWidget(title, 1);
        // The first row stands 8 below the figures, the following ones 6 below each other.
        parts.append({row, i == 0 ? 8 : 6});
    }
    overviewShow(_foreshadowingBody, overviewStack(parts));
    emit contentChanged();
}

} // namespace inkvale
