/*
 * Shows one outline node for reading and lets the author generate below it, edit it or have it
 * summarized. The sheet stacks a status strip, a scrolling body and an action bar in one column,
 * and replaces these parts as a whole instead of updating them. Button presses start detached
 * coroutines that await a callback from the inputs. After a summary or a saved edit the sheet
 * updates its own copy of the node, then the path entry, the status and the actions, and finally
 * rebuilds strip and body; this order matters because later steps read what earlier ones set.
 * _aiRunning and _editSaving disable the buttons during a run or a save, and failures end as a
 * notice.
 */
#include "features/story/presentation/rhythm_node_reader_sheet.h"

#include "app/app_theme.h"
#include "app/app_theme_tokens.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/story/presentation/character_list_items.h"
#include "features/story/presentation/node_reader_parts.h"
#include "features/story/presentation/rhythm_beat_range_editor.h"
#include "features/story/presentation/rhythm_workspace_texts.h"
#include "l10n/retranslate.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QDebug>
#include <QEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

constexpr QLatin1StringView readerTaskSource{"rhythm-reader"};

// Stands in a base colour for a container role the scheme leaves unset.
QColor orBase(const QColor &container, const QColor &base) { return container.isValid() ? container : base; }

// Both pointers refer to string literals, so a look can be copied freely. An empty icon name means
// that the chip draws a plain circle.
struct StatusLook {
    const char *key;
    const char *icon;
    QColor background;
    QColor foreground;
};

// Reads the scheme on each call, so a chip takes the current colours whenever it paints.
StatusLook statusLook(RhythmNodeDetailStatus status) {
    const AppColorScheme &c = nodeReaderScheme();
    switch (status) {
    // Leaves the switch for the neutral look at the end, which also serves a value outside the
    // enumeration.
    case RhythmNodeDetailStatus::missing: break;
    case RhythmNodeDetailStatus::planned:
        return {"rhythmTree.detail.status.planned", "autoAwesome",
                orBase(c.tertiaryContainer, c.primary), orBase(c.onTertiaryContainer, c.onPrimary)};
    case RhythmNodeDetailStatus::derivedFresh:
        return {"rhythmTree.detail.status.derivedFresh", "checkCircle",
                orBase(c.primaryContainer, c.primary), orBase(c.onPrimaryContainer, c.onPrimary)};
    case RhythmNodeDetailStatus::derivedStale:
        return {"rhythmTree.detail.status.derivedStale", "restart",
                orBase(c.error, c.error), orBase(c.onError, c.onError)};
    case RhythmNodeDetailStatus::manualLocked:
        return {"rhythmTree.detail.status.manualLocked", "lock",
                orBase(c.secondaryContainer, c.secondary), orBase(c.onSecondaryContainer, c.onSecondary)};
    case RhythmNodeDetailStatus::blocked:
        return {"rhythmTree.detail.status.blocked", "remove", orBase(c.error, c.error),
                orBase(c.onError, c.onError)};
    }
    return {"rhythmTree.detail.status.missing", "",
            orBase(c.surfaceContainerHighest, c.surface), c.onSurfaceVariant};
}

// A pill with the status icon and its one-line label.
class RhythmDetailStatusChip : public QWidget {
public:
    // The label is fetched once here, so another status or language needs a new chip. With the
    // Maximum policy the layout may make the chip narrower than its hint but not wider.
    RhythmDetailStatusChip(RhythmNodeDetailStatus status, QWidget *parent) : QWidget(parent), _status(status) {
        setObjectName(QStringLiteral("rhythm-detail-status"));
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        _label = rhythmDetailStatusLabel(this, status);
        setAccessibleName(_label);
        setToolTip(_label);
    }
    QSize sizeHint() const override {
        // Measured in fractions and rounded up: a width rounded down elides the label's last letters.
        const QFontMetricsF metrics(_font());
        // Left margin, icon, gap, text, one spare pixel and right margin. A text of 50.2 is
        // rounded up to 51 and gives 12 + 16 + 6 + 51 + 1 + 14 = 100. A font 15.4 high gives 16 +
        // 10 = 26, which is raised to 28. paintEvent uses the same margins, so both have to change
        // together.
        return {12 + 16 + 6 + int(std::ceil(metrics.horizontalAdvance(_label))) + 1 + 14,
                std::max(28, int(std::ceil(metrics.height())) + 10)};
    }

protected:
    // The font comes from the sheet once the chip is placed in it: the width must follow.
    void changeEvent(QEvent *event) override {
        if (event->type() == QEvent::FontChange) updateGeometry();
        QWidget::changeEvent(event);
    }
    void paintEvent(QPaintEvent *) override {
        const StatusLook look = statusLook(_status);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath pill;
        // A radius of half the height makes the ends full semicircles.
        pill.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(pill, look.background);
        const QRect iconRect(12, (height() - 16) / 2, 16, 16);
        if (*look.icon) {
            painter.drawPixmap(iconRect, sharedLineIcon(QString::fromLatin1(look.icon), look.foreground, 16).pixmap(16, 16));
        } else {
            painter.setPen(QPen(look.foreground, 1.6));
            painter.setBrush(Qt::NoBrush);
            // The inset of 2 leaves a circle of 12 in the 16 pixel box, so the 1.6 wide stroke is
            // not cut at its edges.
            painter.drawEllipse(QRectF(iconRect).adjusted(2, 2, -2, -2));
        }
        painter.setFont(_font());
        painter.setPen(look.foreground);
        // At the hinted width of 100 this leaves 100 - 34 - 14 = 52 pixels for a text of 50.2. The
        // label is elided only when the layout grants less than the hint.
        const QRect textRect = rect().adjusted(12 + 16 + 6, 0, -14, 0);
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(_font()).elidedText(_label, Qt::ElideRight, textRect.width()));
    }

private:
    // Derived from the chip's present font on each call, which is why a font change alters the
    // size hint.
    QFont _font() const {
        QFont font = nodeReaderFont(AppTextRole::bodySmall, this, 600);
        return font;
    }
    RhythmNodeDetailStatus _status;
    QString _label;
};

// A labelled card holding selectable text.
class RhythmSectionCard : public QFrame {
public:
    RhythmSectionCard(const QString &label, const QString &text, QWidget *parent) : QFrame(parent) {
        setObjectName(QStringLiteral("rhythm-reader-section"));
        setAccessibleName(label);
        const AppColorScheme &colors = nodeReaderScheme();
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(14, 12, 14, 12);
        column->setSpacing(6);
        QLabel *title = nodeReaderLabel(label, this, nodeReaderFont(AppTextRole::bodySmall, this, 500), colors.onSurfaceVariant);
        title->setObjectName(QStringLiteral("rhythm-reader-section-label"));
        column->addWidget(title);
        QLabel *body = nodeReaderLabel(text, this, nodeReaderFont(AppTextRole::bodyMedium, this), colors.onSurface);
        body->setObjectName(QStringLiteral("rhythm-reader-section-text"));
        // The author can mark text by mouse or keyboard; the default menu policy on the next line
        // lets the label offer its own copy menu.
        body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        body->setContextMenuPolicy(Qt::DefaultContextMenu);
        column->addWidget(body);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const AppColorScheme &colors = nodeReaderScheme();
        paintNodeReaderCard(this, AppColors::atAlpha(orBase(colors.primaryContainer, colors.primary), 0.28));
    }
};

// The path runs from the outline's root to the node, so the titles come out in reading order.
QWidget *breadcrumb(const QList<RhythmTreeOutlineNode> &path, QWidget *parent) {
    QStringList titles;
    for (const RhythmTreeOutlineNode &step : path) titles << step.title;
    return nodeReaderBreadcrumb(titles, QStringLiteral("rhythm-reader"), nodeReaderFont(AppTextRole::bodySmall, parent), 12,
                                parent);
}

QPushButton *detailButton(const QString &key, const QString &label, const QString &tooltip, const char *icon,
                          QWidget *parent) {
    auto *button = new QPushButton(label, parent);
    button->setObjectName(key);
    button->setAccessibleName(label);
    button->setToolTip(tooltip);
    button->setMinimumHeight(44);
    // Ignoring the width hint lets the row share its width by stretch alone, so the buttons come
    // out equally wide whatever their labels.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    button->setFont(nodeReaderFont(AppTextRole::bodySmall, button, 500));
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 0 6px; }"));
    const QString iconName = QString::fromLatin1(icon);
    sharedBindLineIcon(button, iconName, [] { return nodeReaderScheme().primary; }, 18);
    return button;
}

} // namespace

QString _levelLabel(const QWidget *context, const RhythmTreeOutlineNode &node) {
    switch (node.level) {
    case RhythmTreeOutlineLevel::ancillary:
        if (node.ancillaryKind == QLatin1String("preface")) {
            return rhythmWorkspaceText(context, QStringLiteral("rhythmTree.depth.preface"));
        }
        // Any ancillary kind other than a preface is labelled as an appendix.
        return rhythmWorkspaceText(context, QStringLiteral("rhythmTree.depth.appendix"));
    case RhythmTreeOutlineLevel::book:
        return rhythmWorkspaceText(context, QStringLiteral("rhythmTree.view.depth.book"));
    case RhythmTreeOutlineLevel::stage:
        return rhythmWorkspaceText(context, QStringLiteral("rhythmTree.view.depth.stage"));
    case RhythmTreeOutlineLevel::beat:
        return rhythmWorkspaceText(context, QStringLiteral("rhythmTree.view.depth.beat"));
    case RhythmTreeOutlineLevel::chapter: break;
    }
    return rhythmWorkspaceText(context, QStringLiteral("rhythmTree.view.depth.chapter"));
}

QString rhythmDetailStatusLabel(const QWidget *context, RhythmNodeDetailStatus status) {
    const StatusLook look = statusLook(status);
    return rhythmWorkspaceText(context, QString::fromLatin1(look.key));
}

// An exception_ptr can be inspected only by throwing it again, so the type is found through the
// handlers. `error` must not be null. Anything that is not an AppException leaves the empty
// handler and is described in general terms below.
QString rhythmReaderFailureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppException &failure) {
        return failure.message();
    } catch (...) {
    }
    return describeException(error);
}

// The counterpart for the log: the failure's code, or the type name when it is not an
// AppException. `error` must not be null here either.
QString rhythmReaderFailureCode(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppException &failure) {
        return failure.code();
    } catch (...) {
    }
    return exceptionTypeName(error);
}

// Builds the scrolling part and returns its scroll area. Adding the extra sections to the column
// makes them children of the body, so they are destroyed with it unless the caller moves them out
// first.
QWidget *buildRhythmNodeReaderBody(QWidget *context, const QList<QWidget *> &extraSections,
                                   const RhythmTreeOutlineNode &node, const QList<RhythmTreeOutlineNode> &path) {
    const AppColorScheme &colors = nodeReaderScheme();
    const NodeReaderColumn reader = nodeReaderColumn(context, QStringLiteral("rhythm-reader-content"), 16, 12);
    QWidget *body = reader.body;
    QVBoxLayout *column = reader.column;

    // A path that holds just the node itself would repeat the title, so the trail starts at two
    // entries.
    if (path.size() >= 2) column->addWidget(breadcrumb(path, body));
    QLabel *title = nodeReaderLabel(node.title, body, nodeReaderFont(AppTextRole::headlineMedium, body, 700), colors.onSurface);
    title->setObjectName(QStringLiteral("rhythm-reader-title"));
    column->addWidget(title);

    auto *chips = new QWidget(body);
    chips->setObjectName(QStringLiteral("rhythm-reader-chips"));
    auto *wrap = new SharedWrapLayout(6, 6, chips);
    wrap->setContentsMargins(0, 0, 0, 0);
    QStringList chipTexts{_levelLabel(context, node)};
    // The book and ancillary nodes get no chapter range chip.
    if (node.level != RhythmTreeOutlineLevel::book && node.level != RhythmTreeOutlineLevel::ancillary) {
        chipTexts << rhythmWorkspaceText(context, QStringLiteral("rhythmTree.view.chapterRange"),
                                         {{QStringLiteral("range"), node.chapterRangeLabel()}});
    }
    // A planned count of zero or less adds no chip.
    if (node.plannedWordCount > 0) {
        chipTexts << rhythmWorkspaceText(context, QStringLiteral("rhythmTree.view.plannedWords"),
                                         {{QStringLiteral("count"), QString::number(node.plannedWordCount)}});
    }
    const QColor chipBackground = orBase(colors.surfaceContainerHighest, colors.surface);
    for (const QString &text : chipTexts) {
        auto *chip = new CharacterMetaChip(text, colors.onSurfaceVariant, chipBackground, chips);
        chip->setObjectName(QStringLiteral("rhythm-reader-chip"));
        wrap->addWidget(chip);
    }
    column->addWidget(chips);

    for (QWidget *section : extraSections) {
        if (section) column->addWidget(section);
    }
    if (!extraSections.isEmpty()) column->addSpacing(4);

    const bool book = node.level == RhythmTreeOutlineLevel::book;
    QString text = TextRules::trim(node.summary);
    // Only the book falls back to its content. Another node with a blank summary shows the empty
    // text below even when it has content.
    if (book && text.isEmpty()) text = TextRules::trim(node.content);
    if (!text.isEmpty()) {
        const QString label = book ? rhythmWorkspaceText(context, QStringLiteral("rhythmTree.view.overview"))
                                   : rhythmWorkspaceText(context, QStringLiteral("rhythmTree.toolbar.summary"));
        column->addWidget(new RhythmSectionCard(label, text, body));
    } else {
        QLabel *empty = nodeReaderLabel(
            rhythmWorkspaceText(context, QStringLiteral("rhythmTree.view.emptyContent")),
            body, nodeReaderFont(AppTextRole::bodyMedium, body), colors.onSurfaceVariant);
        empty->setObjectName(QStringLiteral("rhythm-reader-empty"));
        column->addWidget(empty);
    }
    // Takes up the spare height, so short text stays at the top.
    column->addStretch(1);
    return reader.scroll;
}

// Node, path and status are read from _inputs after the parameter was moved into it, so _inputs
// has to be initialized before them.
RhythmNodeReaderSheet::RhythmNodeReaderSheet(RhythmNodeReaderInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)), _node(_inputs.node), _path(_inputs.path),
      _status(_inputs.actions ? _inputs.actions->status : RhythmNodeDetailStatusView{}) {
    setObjectName(QStringLiteral("rhythm-node-reader-sheet"));
    setAccessibleName(_node.title);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(8);
    // The strip comes first because _rebuildBody chooses its position by whether a strip exists;
    // the action bar is then appended below.
    _rebuildStatus();
    _rebuildBody();
    _buildActionBar();
}

// Takes over new callbacks and status while the node and path on display stay, so a text changed
// in this sheet is not replaced by the one in the new inputs.
void RhythmNodeReaderSheet::setInputs(RhythmNodeReaderInputs inputs) {
    _inputs = std::move(inputs);
    // During an AI run the present status stays, as the run sets its own when it succeeds.
    if (!_aiRunning && _inputs.actions) _status = _inputs.actions->status;
    _rebuildStatus();
    _rebuildBody();
    _buildActionBar();
}

void RhythmNodeReaderSheet::_rebuildStatus() {
    if (_statusStrip) {
        _column->removeWidget(_statusStrip);
        // deleteLater destroys the strip only once control returns to the event loop. Until then
        // it is still a child of the sheet, and would stay visible outside the layout if it were
        // not hidden.
        _statusStrip->hide();
        _statusStrip->deleteLater();
        _statusStrip = nullptr;
    }
    // The strip pointer is already null here, which tells _rebuildBody to use the first position.
    if (!_inputs.actions) return;
    auto *strip = new QWidget(this);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(20, 0, 20, 0);
    row->addWidget(new RhythmDetailStatusChip(_status.status, strip));
    row->addStretch(1);
    _column->insertWidget(0, strip);
    _statusStrip = strip;
}

void RhythmNodeReaderSheet::_rebuildBody() {
    const bool wantsRange = _node.level == RhythmTreeOutlineLevel::beat && bool(_inputs.onSubmitRange);
    // The editor is created once and then carried from body to body, so a range the author has
    // moved but not saved survives a rebuild.
    if (wantsRange && !_rangeEditor) {
        const QPointer<RhythmNodeReaderSheet> self(this);
        _rangeEditor = new RhythmBeatRangeEditor(_node, _inputs.parent, _inputs.onSubmitRange, this);
        // The callbacks run after an awaited save, when the sheet may be gone, hence the guarded
        // pointer. closeSheet can be empty when nobody has set it.
        _rangeEditor->onSaved = [self] {
            if (self && self->closeSheet) self->closeSheet();
        };
        _rangeEditor->onFailure = [self](const QString &text) {
            if (self) self->_showNotice(text);
        };
    }
    // The range editor keeps its values across rebuilds: lift it out before the old body goes.
    if (_rangeEditor) _rangeEditor->setParent(this);
    QList<QWidget *> extra;
    if (wantsRange) extra << _rangeEditor.data();
    else if (_rangeEditor) _rangeEditor->hide();
    if (_body) {
        _column->removeWidget(_body);
        _body->hide();
        _body->deleteLater();
        _body = nullptr;
    }
    _body = buildRhythmNodeReaderBody(this, extra, _node, _path);
    // Changing a widget's parent hides it, so the editor has to be shown again after it was moved.
    if (wantsRange) _rangeEditor->show();
    // The body sits below the strip when there is one and above the action bar. Its stretch gives
    // it the height the other two leave.
    _column->insertWidget(_statusStrip ? 1 : 0, _body, 1);
}

void RhythmNodeReaderSheet::_buildActionBar() {
    if (_actionBar) {
        _column->removeWidget(_actionBar);
        _actionBar->hide();
        _actionBar->deleteLater();
        _actionBar = nullptr;
    }
    // The old buttons live until their delayed deletion. Clearing the pointers now keeps
    // _updateButtons from reaching them when the new bar has fewer buttons.
    _generate = _edit = _summarize = nullptr;
    const std::optional<RhythmNodeDetailActions> &actions = _inputs.actions;
    // A button appears when its callback exists, not when the run is allowed. Pressing it while
    // the run is not allowed shows the reason as a notice.
    const bool generate = actions && (actions->onGenerateChildren || actions->onGenerateChapters);
    const bool edit = _inputs.canEdit && bool(_inputs.onSaveEdit);
    const bool summarize = actions && bool(actions->onSummarize);
    // With nothing to offer, the divider is left out as well and the body reaches the bottom.
    if (!generate && !edit && !summarize) return;

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("rhythm-reader-actions"));
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *divider = new QFrame(bar);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, nodeReaderScheme().outlineVariant);
    divider->setPalette(palette);
    column->addWidget(divider);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(20, 0, 20, 8);
    row->setSpacing(8);
    const QPointer<RhythmNodeReaderSheet> self(this);
    if (generate) {
        _generate = detailButton(
            QStringLiteral("rhythm-detail-generate"),
            rhythmWorkspaceText(this, QStringLiteral("rhythmTree.detail.generate")),
            rhythmWorkspaceText(this, QStringLiteral("rhythmTree.detail.generateTooltip")),
            "accountTree", bar);
        connect(_generate, &QPushButton::clicked, this, [self] {
            if (self) self->_pressGenerate();
        });
        row->addWidget(_generate, 1);
    }
    if (edit) {
        const QString label =
            rhythmWorkspaceText(this, QStringLiteral("rhythmTree.detail.edit"));
        _edit = detailButton(QStringLiteral("rhythm-detail-edit"), label, label, "pencil", bar);
        connect(_edit, &QPushButton::clicked, this, [self] {
            // The edit flow is a coroutine that outlasts the click, so it is handed over as a
            // detached task.
            if (self) detachTask(self, self->_openEditSheet(), readerTaskSource);
        });
        row->addWidget(_edit, 1);
    }
    if (summarize) {
        _summarize = detailButton(
            QStringLiteral("rhythm-detail-summarize"),
            rhythmWorkspaceText(this, QStringLiteral("rhythmTree.detail.summarize")),
            rhythmWorkspaceText(this, QStringLiteral("rhythmTree.detail.summarizeTooltip")),
            "upload", bar);
        connect(_summarize, &QPushButton::clicked, this, [self] {
            if (self) self->_pressSummarize();
        });
        row->addWidget(_summarize, 1);
    }
    column->addLayout(row);
    _column->addWidget(bar);
    _actionBar = bar;
    // A bar rebuilt through setInputs in the middle of a run has to start out disabled.
    _updateButtons();
}

// An AI run and a save block each other's buttons, since both end by changing the same node.
// Buttons that were not created are null and skipped.
void RhythmNodeReaderSheet::_updateButtons() {
    const bool busy = _aiRunning || _editSaving;
    for (QPushButton *button : {_generate.data(), _edit.data(), _summarize.data()}) {
        if (button) button->setEnabled(!busy);
    }
}

void RhythmNodeReaderSheet::_setAiRunning(bool running) {
    _aiRunning = running;
    _updateButtons();
}

// A failure may carry an empty or blank message, which would show as an empty notice, so a general
// text replaces it.
void RhythmNodeReaderSheet::_showNotice(const QString &text) {
    const QString trimmed = TextRules::trim(text);
    AppSnackBar::show(this, trimmed.isEmpty()
                                ? rhythmWorkspaceText(this, QStringLiteral("rhythmTree.detail.actionFailed"))
                                : trimmed);
}

// The path holds its own copies of the nodes. Without this the breadcrumb would keep the title
// from before an edit.
void RhythmNodeReaderSheet::_syncPathNode() {
    for (RhythmTreeOutlineNode &entry : _path) {
        if (entry.id() == _node.id()) entry = _node;
    }
}

// The stored callbacks captured the node by value, so they are made again for the changed one. The
// flags change with it: a node that had a blank summary can pass the generate test after one was
// written. _node and _status must be up to date before this call. The buttons need no rebuild,
// because a press reads _inputs.actions at that moment.
void RhythmNodeReaderSheet::_refreshActions() {
    if (!_inputs.actions || !_inputs.actionsFor) return;
    _inputs.actions = _inputs.actionsFor(_node, _status);
}

// The log gets just the code or type name, while the message goes to the author.
void RhythmNodeReaderSheet::_failed(const char *what, std::exception_ptr error) {
    qWarning().noquote() << "[rhythm]" << what << "failed:" << rhythmReaderFailureCode(error);
    _showNotice(rhythmReaderFailureText(error));
}

// Starts the run that fits the node, or tells why it cannot start. A press during a run or a save
// is ignored.
void RhythmNodeReaderSheet::_pressGenerate() {
    if (!_inputs.actions || _aiRunning || _editSaving) return;
    const RhythmNodeDetailActions &actions = *_inputs.actions;
    if (actions.canGenerate) {
        // The callback is passed by value, so the coroutine keeps its own copy even if setInputs
        // replaces the actions during the run.
        if (actions.onGenerateChapters) detachTask(this, _handleGenerateChapters(actions.onGenerateChapters), readerTaskSource);
        else if (actions.onGenerateChildren) detachTask(this, _handleGenerate(actions.onGenerateChildren), readerTaskSource);
        return;
    }
    // The reason comes from the same rules as the flag; the general text covers actions that carry
    // none.
    _showNotice(actions.generateDisabledReason.value_or(
        rhythmWorkspaceText(this, QStringLiteral("rhythmTree.detail.generateUnavailable"))));
}

// Works like _pressGenerate: start the run when the rules allow it, else show the reason.
void RhythmNodeReaderSheet::_pressSummarize() {
    if (!_inputs.actions || _aiRunning || _editSaving) return;
    const RhythmNodeDetailActions &actions = *_inputs.actions;
    if (actions.canSummarize) {
        if (actions.onSummarize) detachTask(this, _handleSummarize(actions.onSummarize), readerTaskSource);
        return;
    }
    _showNotice(actions.summarizeDisabledReason.value_or(
        rhythmWorkspaceText(this, QStringLiteral("rhythmTree.detail.summarizeUnavailable"))));
}

// The flag is set before the first wait, so a second press finds it. Catching every exception lets
// the code below clear it after a failure too. The node itself is left as it is.
UiTask<> RhythmNodeReaderSheet::_handleGenerate(std::function<QCoro::Task<>()> action) {
    _setAiRunning(true);
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) _failed("generate", failure);
    _setAiRunning(false);
    emit actionFinished();
}

UiTask<> RhythmNodeReaderSheet::_handleGenerateChapters(std::function<QCoro::Task<bool>()> action) {
    _setAiRunning(true);
    std::exception_ptr failure;
    try {
        // Whether chapters were applied makes no difference here, so the result is dropped.
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) _failed("chapter generation", failure);
    _setAiRunning(false);
    emit actionFinished();
}

// An empty result without an exception means that the run wrote nothing: node, status and widgets
// stay, and no notice appears.
UiTask<> RhythmNodeReaderSheet::_handleSummarize(std::function<QCoro::Task<std::optional<QString>>()> action) {
    _setAiRunning(true);
    std::optional<QString> summary;
    std::exception_ptr failure;
    try {
        summary = co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        _failed("summarize", failure);
    } else if (summary) {
        // From here on the sheet shows its own updated copy; it does not read the node back from
        // the workspace.
        _node = _node.copyWith(*summary);
        _syncPathNode();
        _status = {RhythmNodeDetailStatus::derivedFresh};
        _refreshActions();
        _rebuildStatus();
        _rebuildBody();
    }
    // Cleared after the rebuild. The rebuild leaves the action bar alone, so its buttons stay
    // disabled up to this point.
    _setAiRunning(false);
    emit actionFinished();
}

// Opens the edit sheet, saves the draft through the host and then shows the saved texts. The tests
// repeat those of the button's state, so a call from elsewhere is covered as well.
UiTask<> RhythmNodeReaderSheet::_openEditSheet() {
    if (!_inputs.canEdit || !_inputs.onSaveEdit || _aiRunning || _editSaving) co_return;
    // editSheetOpener can put another dialog in place of the standard one. Both branches need the
    // same type, hence the explicit std::function.
    const auto open = editSheetOpener ? editSheetOpener
                                      : std::function<QCoro::Task<std::optional<RhythmNodeEditDraft>>(
                                            QWidget *, RhythmTreeOutlineNode)>(&showRhythmNodeEditSheet);
    const RhythmTreeOutlineNode working = _node;
    QWidget *context = this;
    const std::optional<RhythmNodeEditDraft> draft = co_await open(context, working);
    // A dismissed sheet ends the flow here, with the buttons untouched and without actionFinished.
    if (!draft) co_return;
    // Set only once there is a draft to store, so the flag covers the save and not the time spent
    // typing.
    _editSaving = true;
    _updateButtons();
    // A copy, because setInputs may replace _inputs while the save is awaited.
    const auto save = _inputs.onSaveEdit;
    const QString title = draft->title;
    const QString summary = draft->summary;
    // The content goes back as stored, also after its notes were merged into the summary.
    const QString content = _node.content;
    bool saved = false;
    std::exception_ptr failure;
    try {
        // False means that the host did not store the draft. The node then stays as shown, and no
        // notice is raised here.
        saved = co_await save(title, summary, content);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        _failed("save", failure);
    } else if (saved) {
        // copyWith takes the summary first and the title second, the reverse of the order in the
        // save call above.
        _node = _node.copyWith(summary, title);
        setAccessibleName(title);
        _syncPathNode();
        // A text saved by hand is shown as manually locked at once, without resolving the status
        // from the stored block again.
        _status = {RhythmNodeDetailStatus::manualLocked};
        _refreshActions();
        _rebuildStatus();
        _rebuildBody();
    }
    // Reached after success, refusal and failure alike, so the buttons come back in all three
    // cases.
    _editSaving = false;
    _updateButtons();
    emit actionFinished();
}

// The inputs are moved into the builder, and the sheet receives a copy of them when the builder
// runs. The coroutine finishes when the awaited sheet does.
QCoro::Task<> showRhythmNodeReaderSheet(QWidget *context, RhythmNodeReaderInputs inputs) {
    AppSheet::Builder builder = [inputs = std::move(inputs)](AppSheetFrame &frame) -> QWidget * {
        auto *sheet = new RhythmNodeReaderSheet(inputs);
        // closeSheet may be called late, after a range save, when the frame may already be closed;
        // the guarded pointer turns that call into nothing.
        const QPointer<AppSheetFrame> guarded(&frame);
        sheet->closeSheet = [guarded] {
            if (guarded) guarded->pop();
        };
        return sheet;
    };
    QCoro::Task<std::optional<QVariant>> shown =
        AppSheet::showContent(context, std::move(builder), QStringLiteral("rhythm-node-reader-surface"), 0.7);
    // The sheet's result is dropped, as changes have already gone out through the callbacks.
    co_await std::move(shown);
}

} // namespace inkvale
