/*
 * Lets an author edit one bond event: its texts, its linked chapter and the rhythm beat it is tied
 * to. The node's payload JSON is decoded into `_payload`, which stays the base for each save,
 * while the chapter and beat choices live in members beside their widgets. Chapters load in the
 * background once the form is built. Picking a beat finds the rhythm graph, groups its beats,
 * opens the picker sheet and takes over the chosen node; none of this is written to the repository
 * before save().
 */
#include "features/story/graph/bond_event_inspector_sheet.h"

#include "app/app_theme_tokens.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graphs_table.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/data/story_repository.h"
#include "app/platform/platform_profile.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_text.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace inkvale {

namespace {

constexpr QLatin1StringView bondEventSource{"bond-event-inspector"};
// Compared with QString::size(), so the limit is 262144 UTF-16 code units, not bytes.
constexpr qsizetype bondEventPayloadLimit = 256 * 1024;
constexpr int pickerWidth = 560;
constexpr int pickerMaxHeight = 520;
constexpr int chapterTitleLimit = 40;

// A missing key, a JSON null and a value of another type all give nothing. An empty string is
// returned as it is, which is why callers that need an id test for emptiness too.
std::optional<QString> payloadText(const Json &payload, const char *key) {
    const auto found = payload.find(key);
    if (found == payload.end() || !found->is_string()) return std::nullopt;
    return json::toQString(found->get<std::string>());
}

// Writes an absent value as an explicit null instead of leaving the key out. payloadText() reads
// that null back as absent, so a cleared link survives saving and reopening.
Json optionalJson(const std::optional<QString> &value) { return value ? json::string(*value) : Json(nullptr); }


constexpr int minorIndent = 18;

// A weight of -1 keeps the weight that comes with the role; a positive one, such as 600 for a
// linked beat, replaces it.
QFont pickerFont(AppTextRole role, const QWidget *base, int weight = -1) {
    QFont font = ThemeService::instance()->theme().font(role, base->font());
    if (weight > 0) font.setWeight(QFont::Weight(weight));
    return font;
}

// Beat titles are data: always plain.
QLabel *pickerLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    // Inside a button the palette gives way to the button's text colour; a style sheet holds.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(color)));
    return label;
}

// One row of the beat picker: a radio mark, the title and a small muted line telling the kind;
// the whole row is the button, the labels only draw.
class RhythmPickerTile : public QPushButton {
public:
    RhythmPickerTile(const QString &title, const QString &detail, bool linked, QWidget *parent) : QPushButton(parent) {
        const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
        setFlat(true);
        // The button has no text of its own, since the title sits in a child label, so assistive
        // tools need the name set here.
        setAccessibleName(title);
        setAccessibleDescription(detail);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 8, 10, 8);
        row->setSpacing(10);
        QLabel *mark = pickerLabel(linked ? QStringLiteral("●") : QStringLiteral("○"), pickerFont(AppTextRole::bodyMedium, this),
                                   linked ? colors.primary : colors.outline, this);
        mark->setObjectName(QStringLiteral("bond-rhythm-tile-mark"));
        row->addWidget(mark, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *name = pickerLabel(title, pickerFont(AppTextRole::bodyMedium, this, linked ? 600 : -1),
                                   linked ? colors.primary : colors.onSurface, this);
        name->setObjectName(QStringLiteral("bond-rhythm-tile-title"));
        name->setWordWrap(true);
        texts->addWidget(name);
        // The unlink row passes an empty detail and becomes a tile of one line.
        if (!detail.isEmpty()) {
            QLabel *kind = pickerLabel(detail, pickerFont(AppTextRole::bodySmall, this), colors.onSurfaceVariant, this);
            kind->setObjectName(QStringLiteral("bond-rhythm-tile-kind"));
            texts->addWidget(kind);
        }
        row->addLayout(texts, 1);
        // Without this the labels would be the targets of clicks on the text. It has to follow the
        // creation of the last label, because findChildren() sees only those that exist by now.
        for (QLabel *label : findChildren<QLabel *>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    // Sized by its labels, as a plain widget with a layout is.
    QSize sizeHint() const override { return QWidget::sizeHint(); }
    // QPushButton would measure its own text, which is empty here, and the row could shrink below
    // its labels.
    QSize minimumSizeHint() const override { return QWidget::minimumSizeHint(); }
    // The title wraps, so the height depends on the width. The QWidget versions ask the layout,
    // which lets a long title grow the tile instead of being cut off.
    bool hasHeightForWidth() const override { return QWidget::hasHeightForWidth(); }
    int heightForWidth(int width) const override { return QWidget::heightForWidth(width); }
};

} // namespace

// The payload is decoded before anything else because the link members and the initial field texts
// are read from it. The signals are connected before the first fill of the chapter list, which is
// why that fill relies on `_filling`.
BondEventInspectorSheet::BondEventInspectorSheet(std::shared_ptr<StoryRepository> repository, StoryGraphNode node,
                                                 std::function<void()> onSaved, bool showSaveButton, QWidget *parent)
    : StoryGraphSheetBody(QStringLiteral("bond-event-inspector-sheet"), std::nullopt, false, parent),
      _repository(std::move(repository)), _node(std::move(node)), _onSaved(std::move(onSaved)) {
    _payload = _decodePayloadJson(_node.payloadJson);
    // These four hold the links themselves; the widgets only show them. A link the widgets cannot
    // show, such as a chapter missing from the list, is therefore still saved unchanged.
    _sourceChapterId = payloadText(_payload, "sourceChapterId");
    _rhythmNodeId = payloadText(_payload, "rhythmNodeId");
    _rhythmPoint = payloadText(_payload, "rhythmPoint");
    _rhythmChapterLabel = payloadText(_payload, "rhythmChapterLabel");

    _title = addLineField(QStringLiteral("bond-event-title"), appText(QStringLiteral("bondInspectorLabelTitle")), _node.label);
    _titleError = addRequiredNote(_title);
    _description = addTextField(QStringLiteral("bond-event-description"),
                                appText(QStringLiteral("bondInspectorLabelDescription")),
                                payloadText(_payload, "description").value_or(QString()), 0, QString(), 3, 6);
    _change = addLineField(QStringLiteral("bond-event-change"), appText(QStringLiteral("bondMvp.relationshipChange")),
                           payloadText(_payload, "relationshipChange").value_or(QString()));
    _chapter = addChoiceField(QStringLiteral("bond-event-chapter"),
                              appText(QStringLiteral("bondMvp.linkedChapter"), {{QStringLiteral("label"), QString()}}), {},
                              QString());
    _rhythm = new QToolButton(this);
    _rhythm->setObjectName(QStringLiteral("bond-event-rhythm"));
    _rhythm->setToolButtonStyle(Qt::ToolButtonTextOnly);
    _rhythm->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    addLabel(appText(QStringLiteral("bondInspectorLabelRhythmPoint")), _rhythm);
    fields()->addWidget(_rhythm);
    _location = addLineField(QStringLiteral("bond-event-location"), appText(QStringLiteral("bondInspectorLabelLocation")),
                             payloadText(_payload, "location").value_or(QString()), 0,
                             appText(QStringLiteral("bondInspectorLocationHint")));
    // Without a button of its own the sheet is saved by calling save() from outside, so code that
    // touches `_saveButton` has to test it.
    if (showSaveButton) {
        _saveButton = addSaveButton(QStringLiteral("bond-event-save"), appText(QStringLiteral("bondInspectorSave")),
                                    [this] { return unanswered(save()); });
    }
    fields()->addStretch(1);

    // textEdited fires only when the user types, not on setText(). The first keystroke takes the
    // note away; save() checks the title again.
    connect(_title, &QLineEdit::textEdited, this, [this] {
        if (!_titleMissing) return;
        _titleMissing = false;
        _redraw();
    });
    connect(_chapter, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1 means that no entry is shown, not that the author chose "no chapter". Treating
        // it as a choice would drop the link to a chapter that is not in the list.
        if (_filling || index < 0) return;
        const QString value = _chapter->itemData(index).toString();
        // Only the first entry, "no chapter", carries empty data, and picking it clears the link.
        _sourceChapterId = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    });
    connect(_rhythm, &QToolButton::clicked, this, [this] { detachTask(this, _pickRhythmNode(), bondEventSource); });
    // Offers just the "no chapter" entry until the real list arrives, so the link can already be
    // removed while loading; a stored link stays untouched.
    _fillChapters({});
    _redraw();
    detachTask(this, _loadChapters(), bondEventSource);
}

Json BondEventInspectorSheet::_decodePayloadJson(const QString &text) {
    // Text over the limit, text that does not parse and JSON other than an object all become an
    // empty object, so callers can look up keys without checking the kind first.
    if (text.size() > bondEventPayloadLimit) return Json::object();
    std::optional<Json> parsed = json::tryParse(text);
    if (!parsed || !parsed->is_object()) return Json::object();
    return std::move(*parsed);
}

std::optional<QString> BondEventInspectorSheet::_formatRhythmChapterLabel(const Json &payload) {
    const auto start = payload.find("startChapter");
    const auto end = payload.find("endChapter");
    // Both ends must be numbers; half a range gives no label.
    if (start == payload.end() || end == payload.end() || !start->is_number() || !end->is_number()) return std::nullopt;
    // Fractions are cut toward zero: a start of 3 and an end of 5.9 give "3-5".
    return QString::number(static_cast<qint64>(start->get<double>())) + QLatin1Char('-') +
           QString::number(static_cast<qint64>(end->get<double>()));
}

void BondEventInspectorSheet::_fillChapters(const QList<StoryChapter> &chapters) {
    // Adding the first item to an empty combo box makes it current and emits currentIndexChanged.
    // Without this flag the handler would take that for the choice "no chapter" and erase
    // `_sourceChapterId`.
    _filling = true;
    _chapter->clear();
    _chapter->addItem(appText(QStringLiteral("bondMvp.noChapter")), QString());
    int selected = -1;
    for (const StoryChapter &chapter : chapters) {
        QString title = chapter.title;
        // A title of 41 graphemes shows its first 40 and an ellipsis. Only the display is cut,
        // since the choice travels by the chapter id in the item data.
        if (TextRules::graphemeCount(title) > chapterTitleLimit) {
            title = TextRules::graphemePrefix(title, chapterTitleLimit) + QStringLiteral("…");
        }
        _chapter->addItem(title, chapter.id);
        // An absent link equals no id, so the selection then stays at -1 and the box shows no
        // choice.
        if (_sourceChapterId == chapter.id) selected = _chapter->count() - 1;
    }
    // A chapter that left the work shows no choice but is kept until another is picked.
    _chapter->setCurrentIndex(selected);
    _filling = false;
}

// The node knows only its graph, so the work id is taken from the graph's bundle before the
// chapters can be listed. On failure the list keeps the entries it had and the stored link is not
// touched.
UiTask<> BondEventInspectorSheet::_loadChapters() {
    // The copies live in the coroutine frame, so the repository stays alive across both awaits.
    const std::shared_ptr<StoryRepository> repository = _repository;
    const QString graphId = _node.graphId;
    QList<StoryChapter> chapters;
    bool failed = false;
    try {
        const StoryGraphBundle bundle = co_await repository->getGraphBundle(graphId);
        chapters = co_await repository->listChapters(bundle.graph.workId);
    } catch (...) {
        failed = true;
    }
    if (failed) {
        AppSnackBar::show(this, appText(QStringLiteral("communityRetryTitle")));
    } else {
        _fillChapters(chapters);
    }
    // Set after a failure as well: it tells that the attempt is over, not that there are chapters.
    _chaptersLoaded = true;
}

// Brings the title note, the save button and the beat button in line with the members. It reads
// state and changes only widgets, so it can be called after any change of `_titleMissing` or the
// beat link.
void BondEventInspectorSheet::_redraw() {
    if (!_rhythm) return;
    showRequiredNote(_titleError, _title, _titleMissing);
    if (_saveButton) {
        // Disabled while a save runs; save() also refuses a second run by itself, for calls that
        // do not come from the button.
        _saveButton->setEnabled(!saving());
        _saveButton->setText(saving() ? QStringLiteral("…") : appText(QStringLiteral("bondInspectorSave")));
    }
    QString shown;
    QPalette palette = _rhythm->palette();
    const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
    if (!_rhythmPoint) {
        shown = appText(QStringLiteral("bondInspectorRhythmPlaceholder"));
        palette.setColor(QPalette::ButtonText, colors.onSurfaceVariant);
    } else {
        shown = *_rhythmPoint;
        // A beat "Storm" with the label "3-5" reads "Storm · 3-5"; without a label the title
        // stands alone.
        if (_rhythmChapterLabel && !_rhythmChapterLabel->isEmpty()) shown += QStringLiteral(" · ") + *_rhythmChapterLabel;
        palette.setColor(QPalette::ButtonText, colors.onSurface);
    }
    _rhythm->setPalette(palette);
    // Beat titles are data: a tool button shows its text as plain text.
    _rhythm->setText(shown);
    _rhythm->setAccessibleDescription(shown);
}

// Tries three sources in order: the graph id stored with this event, the one in the bond graph's
// payload, then the first graph of the work whose kind is "rhythm_tree". Gives nothing when the
// work has no such graph either. A failing repository call is left to the caller to handle.
UiTask<std::optional<QString>> BondEventInspectorSheet::_resolveRhythmGraphId() {
    const std::shared_ptr<StoryRepository> repository = _repository;
    const StoryGraphBundle bond = co_await repository->getGraphBundle(_node.graphId);
    const QList<StoryGraph> graphs = co_await repository->listGraphs(bond.graph.workId);
    // An id that names no graph of the work (its rhythm tree was deleted) is passed over.
    const auto known = [&graphs](const std::optional<QString> &id) {
        return id && !id->isEmpty() &&
               std::any_of(graphs.begin(), graphs.end(), [&id](const StoryGraph &graph) { return graph.id == *id; });
    };
    const std::optional<QString> own = payloadText(_payload, "rhythmGraphId");
    // The event's own id wins, so an event tied to a second rhythm tree keeps opening that tree
    // even if the bond graph names another.
    if (known(own)) co_return own;
    const std::optional<QString> fromGraph = payloadText(_decodePayloadJson(bond.graph.payloadJson), "rhythmGraphId");
    if (known(fromGraph)) co_return fromGraph;
    for (const StoryGraph &graph : graphs) {
        if (graph.kind == QLatin1String("rhythm_tree")) co_return graph.id;
    }
    co_return std::nullopt;
}

// Sorts the beats into one group per major, in sort order, with its minors below it. An edge
// decides where a minor belongs; the parent block id in its payload is used only when no edge
// placed it. Minors with neither go into a last group without a major, so no minor is lost from
// the picker.
QList<RhythmNodePickerGroup> BondEventInspectorSheet::_buildRhythmPickerGroups(const StoryGraphBundle &bundle) {
    QList<StoryGraphNode> majors;
    QList<StoryGraphNode> minors;
    for (const StoryGraphNode &node : bundle.nodes) {
        if (node.nodeType == QLatin1String("rhythm_major")) majors << node;
        else if (node.nodeType == QLatin1String("rhythm_minor")) minors << node;
    }
    // The sort is stable, so beats with equal sort order keep the order of the bundle.
    const auto bySort = [](const StoryGraphNode &a, const StoryGraphNode &b) { return a.sortOrder < b.sortOrder; };
    std::stable_sort(majors.begin(), majors.end(), bySort);
    std::stable_sort(minors.begin(), minors.end(), bySort);
    // The maps hold positions in the sorted lists, so they must be built after sorting, and the
    // lists must not be reordered from here on.
    QHash<QString, int> majorById;
    QHash<QString, int> majorByBlock;
    for (int i = 0; i < majors.size(); ++i) {
        majorById.insert(majors[i].id, i);
        if (majors[i].blockId) majorByBlock.insert(*majors[i].blockId, i);
    }
    QHash<QString, int> minorById;
    for (int i = 0; i < minors.size(); ++i) minorById.insert(minors[i].id, i);
    QList<QList<StoryGraphNode>> lists(majors.size());
    QSet<QString> assigned;
    for (const StoryGraphEdge &edge : bundle.edges) {
        if (edge.edgeType != QLatin1String("major_to_minor")) continue;
        const auto major = majorById.constFind(edge.fromNodeId);
        const auto minor = minorById.constFind(edge.toNodeId);
        // The first usable edge wins: if edges from A and then B lead to the same minor, it
        // appears under A only. An edge whose ends are not a known major and minor is ignored.
        if (major == majorById.constEnd() || minor == minorById.constEnd() || assigned.contains(edge.toNodeId)) continue;
        lists[*major] << minors[*minor];
        assigned.insert(edge.toNodeId);
    }
    QList<StoryGraphNode> unlinked;
    for (const StoryGraphNode &minor : minors) {
        if (assigned.contains(minor.id)) continue;
        const std::optional<QString> parent = payloadText(_decodePayloadJson(minor.payloadJson), "parentBlockId");
        // The payload names the parent by block id, not by node id, hence the second map.
        const auto major = parent ? majorByBlock.constFind(*parent) : majorByBlock.constEnd();
        if (parent && !parent->isEmpty() && major != majorByBlock.constEnd()) lists[*major] << minor;
        else unlinked << minor;
    }
    QList<RhythmNodePickerGroup> groups;
    for (int i = 0; i < majors.size(); ++i) {
        // Minors were added in edge order, with those placed by payload behind them, so each group
        // is sorted once more.
        std::stable_sort(lists[i].begin(), lists[i].end(), bySort);
        groups.append({majors[i], lists[i]});
    }
    // Added only when it has entries, so a graph without majors and minors gives an empty list,
    // which the caller reports as an empty tree.
    if (!unlinked.isEmpty()) groups.append({std::nullopt, unlinked});
    return groups;
}

// Gathers all data first, then lets the author choose, and only then changes the members. A
// failure, a missing graph or an empty tree ends with a message and leaves the link as it was.
UiTask<> BondEventInspectorSheet::_pickRhythmNode() {
    const std::shared_ptr<StoryRepository> repository = _repository;
    std::optional<QString> graphId;
    QList<RhythmNodePickerGroup> groups;
    bool failed = false;
    try {
        graphId = co_await _resolveRhythmGraphId();
        if (graphId) groups = _buildRhythmPickerGroups(co_await repository->getGraphBundle(*graphId));
        // A beat's chapters are kept on its block.
        for (RhythmNodePickerGroup &group : groups) {
            QList<StoryGraphNode> nodes = group.minors;
            if (group.major) nodes.prepend(*group.major);
            for (const StoryGraphNode &node : nodes) {
                // A beat without a block, or whose block is gone, is still offered, just without a
                // chapter range.
                if (!node.blockId) continue;
                const std::optional<StoryBlock> block = co_await repository->getBlock(*node.blockId);
                if (!block) continue;
                if (const std::optional<QString> label = _formatRhythmChapterLabel(_decodePayloadJson(block->payloadJson))) {
                    group.chapterLabels.insert(node.id, *label);
                }
            }
        }
    } catch (...) {
        failed = true;
    }
    if (failed) {
        AppSnackBar::show(this, appText(QStringLiteral("communityRetryTitle")));
        co_return;
    }
    if (!graphId) {
        AppSnackBar::show(this, appText(QStringLiteral("bondInspectorRhythmNotFound")));
        co_return;
    }
    if (groups.isEmpty()) {
        AppSnackBar::show(this, appText(QStringLiteral("bondInspectorRhythmEmpty")));
        co_return;
    }
    // When set, the opener stands in for the built-in sheet and has to answer alike: a node id,
    // `unlinkChoice`, or nothing. It is called through a copy, so replacing the member during the
    // wait does not affect this run.
    const auto opener = pickerOpener;
    const std::optional<QString> linked = _rhythmNodeId;
    std::optional<QString> chosen;
    if (opener) {
        chosen = co_await opener(groups, linked);
    } else {
        QCoro::Task<std::optional<QString>> picker = showRhythmNodePickerSheet(this, groups, linked);
        chosen = co_await std::move(picker);
    }
    // Closing the picker without a choice is not the same as unlinking: the present link stays.
    if (!chosen) co_return;
    if (*chosen == unlinkChoice) {
        // The three members describe one link and are cleared together. The rhythm graph id in
        // `_payload` stays, so the next pick tries the same tree first.
        _rhythmNodeId.reset();
        _rhythmPoint.reset();
        _rhythmChapterLabel.reset();
        _redraw();
        co_return;
    }
    // The answer is only an id, so the node is looked up again for its title and label. An id
    // found in no group changes nothing.
    for (const RhythmNodePickerGroup &group : groups) {
        QList<StoryGraphNode> nodes = group.minors;
        if (group.major) nodes.prepend(*group.major);
        for (const StoryGraphNode &node : nodes) {
            if (node.id != *chosen) continue;
            _rhythmNodeId = node.id;
            _rhythmPoint = node.label;
            // A beat without a range must clear the label, or the one of the previous beat would
            // stay beside the new title.
            _rhythmChapterLabel = group.chapterLabels.contains(node.id)
                                            ? std::optional<QString>(group.chapterLabels.value(node.id))
                                            : std::nullopt;
            // Kept in the payload at once, so that another pick before saving starts from this
            // graph and save() finds the id there.
            _payload["rhythmGraphId"] = json::string(*graphId);
            _redraw();
            co_return;
        }
    }
}

// Gives false without writing when the title is blank or another save is running. Otherwise the
// fields and link members are laid over a copy of the payload, and runSave() gets the write and
// the follow-up as callbacks.
UiTask<bool> BondEventInspectorSheet::save() {
    const QString title = TextRules::trim(_title->text());
    if (title.isEmpty()) {
        _titleMissing = true;
        _redraw();
        co_return false;
    }
    if (saving()) co_return false;
    const QString description = TextRules::trim(_description->toPlainText());
    // Starting from the full payload keeps keys this form does not know. Working on a copy leaves
    // `_payload` as it was unless the follow-up takes the new version over.
    Json payload = _payload;
    payload["description"] = json::string(description);
    payload["location"] = json::string(TextRules::trim(_location->text()));
    payload["rhythmPoint"] = optionalJson(_rhythmPoint);
    payload["rhythmNodeId"] = optionalJson(_rhythmNodeId);
    payload["rhythmChapterLabel"] = optionalJson(_rhythmChapterLabel);
    // Rewritten through payloadText(), so a missing or non-text id is stored as null.
    payload["rhythmGraphId"] = optionalJson(payloadText(_payload, "rhythmGraphId"));
    payload["relationshipChange"] = json::string(TextRules::trim(_change->text()));
    payload["sourceChapterId"] = optionalJson(_sourceChapterId);
    // The sheet can be closed while the write is under way, so the callbacks work on copies and
    // reach the sheet only through this guarded pointer.
    const QPointer<BondEventInspectorSheet> self(this);
    const std::shared_ptr<StoryRepository> repository = _repository;
    const QString nodeId = _node.id;
    // Named, not a temporary of the awaited call: GCC destroys such arguments twice.
    UiTask<bool> saved = runSave(
        [repository, description, nodeId, payload, title] {
            // Description, node id and title are all strings, so swapped arguments would still
            // compile. The title goes separately and is not put into the payload here.
            return repository->updateBondEvent(description, nodeId, payload, title);
        },
        [self, payload] {
            // Makes the written payload the base of the next save from the same sheet.
            if (self) self->_payload = payload;
        },
        _onSaved);
    co_return co_await std::move(saved);
}

// Answers with the id of the chosen beat, with `unlinkChoice` for the first row, or with nothing
// when the sheet closes without a value.
QCoro::Task<std::optional<QString>> showRhythmNodePickerSheet(QWidget *context, QList<RhythmNodePickerGroup> groups,
                                                              std::optional<QString> linkedId) {
    AppSheetConfig config;
    config.title = appText(QStringLiteral("bondInspectorRhythmPickerTitle"));
    config.maxWidth = pickerWidth;
    // The height is bounded by the scroll area's own maximum below instead of a fraction.
    config.maxHeightFraction = std::nullopt;
    config.contentKey = QStringLiteral("bond-rhythm-picker-sheet");
    // Captures copies, so the builder does not depend on the parameters of this coroutine.
    AppSheet::Builder builder = [groups, linkedId](AppSheetFrame &frame) -> QWidget * {
        auto *scroll = new QScrollArea();
        scroll->setObjectName(QStringLiteral("bond-rhythm-picker"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setMaximumHeight(pickerMaxHeight);
        // The sheet's surface shows through.
        scroll->viewport()->setAutoFillBackground(false);
        auto *host = new QWidget();
        auto *column = new QVBoxLayout(host);
        column->setSpacing(12);
        // The click handlers outlive the builder and take this pointer by value; a click after the
        // frame is gone then does nothing.
        QPointer<AppSheetFrame> guard(&frame);
        // Capturing by reference is fine for this helper because it is called only while the
        // builder runs; the handler it connects holds copies.
        const auto tile = [&](const QString &objectName, const QString &text, const QString &detail, bool linked,
                              const QString &value, QWidget *parent) {
            auto *button = new RhythmPickerTile(text, detail, linked, parent);
            button->setObjectName(objectName);
            QObject::connect(button, &QPushButton::clicked, button, [guard, value] {
                if (guard) guard->pop(value);
            });
            return button;
        };
        const auto kindLine = [](const RhythmNodePickerGroup &group, const StoryGraphNode &node) {
            const bool major = node.nodeType == QLatin1String("rhythm_major");
            QString line = appText(major ? QStringLiteral("bondRhythmPickerMajor") : QStringLiteral("bondRhythmPickerMinor"));
            if (group.chapterLabels.contains(node.id)) line += QStringLiteral(" · ") + group.chapterLabels.value(node.id);
            return line;
        };
        const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
        // Marked as current only when there is no link. If the linked beat no longer exists in the
        // tree, no row at all is marked.
        column->addWidget(tile(QStringLiteral("bond-rhythm-unlink"),
                               appText(QStringLiteral("bondRhythmPickerUnlink")), QString(),
                               !linkedId, BondEventInspectorSheet::unlinkChoice, host));
        for (const RhythmNodePickerGroup &group : groups) {
            auto *card = new QFrame(host);
            card->setObjectName(QStringLiteral("bond-rhythm-group"));
            card->setProperty("appCard", true);
            auto *cardColumn = new QVBoxLayout(card);
            cardColumn->setContentsMargins(8, 8, 8, 8);
            cardColumn->setSpacing(4);
            // The group without a major has nothing to click at its head, so it gets a plain
            // heading instead of a tile.
            if (group.major) {
                cardColumn->addWidget(tile(QStringLiteral("bond-rhythm-tile-") + group.major->id, group.major->label,
                                           kindLine(group, *group.major), linkedId == group.major->id, group.major->id,
                                           card));
            } else {
                auto *heading = pickerLabel(appText(QStringLiteral("bondRhythmPickerUngrouped")),
                                            pickerFont(AppTextRole::bodySmall, card, 600), colors.onSurfaceVariant, card);
                heading->setObjectName(QStringLiteral("bond-rhythm-unlinked-heading"));
                heading->setContentsMargins(10, 6, 10, 2);
                cardColumn->addWidget(heading);
            }
            // A major without minors is just its tile, with no branch line hanging below it.
            if (!group.minors.isEmpty()) {
                // Minor beats hang under their major: indented, with a line down their left.
                auto *branch = new QHBoxLayout;
                branch->setContentsMargins(minorIndent, 0, 0, 0);
                branch->setSpacing(8);
                auto *line = new QFrame(card);
                line->setObjectName(QStringLiteral("bond-rhythm-minor-line"));
                line->setFixedWidth(2);
                line->setAutoFillBackground(true);
                QPalette linePalette = line->palette();
                linePalette.setColor(QPalette::Window, colors.outlineVariant);
                line->setPalette(linePalette);
                branch->addWidget(line);
                auto *minors = new QVBoxLayout;
                minors->setContentsMargins(0, 0, 0, 0);
                minors->setSpacing(0);
                for (qsizetype i = 0; i < group.minors.size(); ++i) {
                    const StoryGraphNode &minor = group.minors.at(i);
                    // Dividers stand between minors only: three minors get two.
                    if (i > 0) {
                        auto *divider = new QFrame(card);
                        divider->setObjectName(QStringLiteral("bond-rhythm-minor-divider"));
                        divider->setFixedHeight(1);
                        divider->setAutoFillBackground(true);
                        QPalette dividerPalette = divider->palette();
                        dividerPalette.setColor(QPalette::Window, colors.outlineVariant);
                        divider->setPalette(dividerPalette);
                        minors->addWidget(divider);
                    }
                    minors->addWidget(tile(QStringLiteral("bond-rhythm-tile-") + minor.id, minor.label,
                                           kindLine(group, minor), linkedId == minor.id, minor.id, card));
                }
                branch->addLayout(minors, 1);
                cardColumn->addLayout(branch);
            }
            column->addWidget(card);
        }
        column->addStretch(1);
        scroll->setWidget(host);
        // After setWidget, which turns filling on.
        host->setAutoFillBackground(false);
        return scroll;
    };
    // Awaited through a named task, as in save().
    QCoro::Task<std::optional<QVariant>> shown = AppSheet::show(context, std::move(config), std::move(builder));
    const std::optional<QVariant> result = co_await std::move(shown);
    // An invalid value counts as no choice. Turned into text it would be an empty string, which
    // the caller would take for an answer.
    if (!result || !result->isValid()) co_return std::nullopt;
    co_return result->toString();
}

QCoro::Task<std::optional<bool>> showBondEventInspectorSheet(QWidget *context, std::shared_ptr<StoryRepository> repository,
                                                             StoryGraphNode node, std::function<void()> onSaved) {
    AppSheetConfig config;
    config.title = appText(QStringLiteral("bondInspectorTitle"));
    config.maxWidth = 640;
    config.contentKey = QStringLiteral("bond-event-inspector-sheet");
    // The captures are copies, so the sheet can be built whenever the frame asks for it. It is
    // built with its own save button.
    AppSheet::Builder builder = [=](AppSheetFrame &) -> QWidget * {
        return new BondEventInspectorSheet(repository, node, onSaved, true);
    };
    QCoro::Task<std::optional<QVariant>> shown = AppSheet::show(context, std::move(config), std::move(builder));
    const std::optional<QVariant> result = co_await std::move(shown);
    // Nothing means the sheet closed without giving a value, which differs from an explicit false.
    if (!result || !result->isValid()) co_return std::nullopt;
    co_return result->toBool();
}

} // namespace inkvale
