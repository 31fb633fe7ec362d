/*
 * Works out which chapters a beat may cover among its neighbours, then shows the form that lets
 * the user pick them along with a title and summary. The range builders read each block's JSON
 * payload, sort the blocks under one parent and derive bounds, a starting range and a hint from
 * the beats on either side. The form puts that configuration on a slider and keeps the current
 * pair in one optional field, which both the badge and the answer read. Submitting passes the
 * answer through the sheet frame as a variant, and the awaiting show functions unpack it; a
 * dismissed sheet yields none.
 */
#include "features/library/presentation/library_rhythm_node_sheets.h"

#include "app/shell/app_sheet.h"
#include "l10n/localization_runtime.h"
#include "shared/data/json_support.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_range_slider.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

// Compared directly with the kind stored on each block, so the spelling must match the stored
// values. The nesting used below is book, then major, then minor.
constexpr QLatin1StringView sheetMajorKind("rhythm_major");
constexpr QLatin1StringView sheetMinorKind("rhythm_minor");
constexpr QLatin1StringView sheetBookKind("rhythm_book");

Json payloadOf(const StoryBlock &block) {
    // Text that does not parse and JSON that is not an object both become an empty object, so
    // readers further on see absent keys and use their fallbacks instead of handling an error.
    const std::optional<Json> value = json::tryParse(block.payloadJson);
    return value && value->is_object() ? *value : Json::object();
}

// Numbers truncate; anything else, or a value no chapter could have, counts as absent.
std::optional<qint64> readChapter(const Json &payload, const char *key) {
    const auto found = payload.find(key);
    if (found == payload.end() || !found->is_number()) return std::nullopt;
    const double value = found->get<double>();
    // The check has to come before the cast: converting a non-finite or out-of-range double to an
    // integer is undefined in C++. Within the limit, 3.9 becomes 3 and -0.5 becomes 0.
    if (!std::isfinite(value) || std::abs(value) > 1e12) return std::nullopt;
    return static_cast<qint64>(std::trunc(value));
}

// A block with its payload already parsed, so sorting and neighbour lookups do not parse the JSON
// again. The block pointer is borrowed from the caller's list and is valid only while that list
// stays alive and unchanged.
struct Beat {
    const StoryBlock *block = nullptr;
    Json payload;
    std::optional<qint64> start() const { return readChapter(payload, "startChapter"); }
    // A beat without an end covers its start alone.
    std::optional<qint64> end() const {
        const std::optional<qint64> stored = readChapter(payload, "endChapter");
        return stored ? stored : start();
    }
};

// Returns a pointer into the given list, not a copy, so the list must outlive its use. With
// duplicate ids the first block wins.
const StoryBlock *findBlock(const QList<StoryBlock> &blocks, const QString &id) {
    for (const StoryBlock &block : blocks) {
        if (block.id == id) return &block;
    }
    return nullptr;
}

// Collects the blocks of one kind under one parent in reading order. Both range builders take the
// previous and next beat from positions in this list, so its order decides the bounds they offer.
QList<Beat> siblingsOf(const QList<StoryBlock> &blocks, const QString &kind, const QString &parentBlockId) {
    QList<Beat> siblings;
    for (const StoryBlock &block : blocks) {
        if (block.kind != kind) continue;
        Json payload = payloadOf(block);
        // An empty optional is unequal to every string, so a block without a parent id is left out
        // whatever id is asked for.
        if (json::readOptionalString(payload, "parentBlockId") != parentBlockId) continue;
        siblings.append(Beat{&block, std::move(payload)});
    }
    // Sorts by the stored order, then by start chapter, and the stable sort leaves remaining ties
    // in list order. A missing order counts as 0 and a missing start as 1: orders 2, absent and 1
    // come out as absent, 1, 2.
    std::stable_sort(siblings.begin(), siblings.end(), [](const Beat &a, const Beat &b) {
        const qint64 orderA = readChapter(a.payload, "order").value_or(0);
        const qint64 orderB = readChapter(b.payload, "order").value_or(0);
        if (orderA != orderB) return orderA < orderB;
        return a.start().value_or(1) < b.start().value_or(1);
    });
    return siblings;
}

qsizetype indexOfBlock(const QList<Beat> &beats, const QString &blockId) {
    for (qsizetype i = 0; i < beats.size(); ++i) {
        if (beats[i].block->id == blockId) return i;
    }
    // The edit builder treats -1 as having no range to offer.
    return -1;
}

// A missing and an empty parent id both come back as none, so callers need a single test for a
// block without a parent.
std::optional<QString> parentIdOf(const Json &payload) {
    const std::optional<QString> id = json::readOptionalString(payload, "parentBlockId");
    if (!id || id->isEmpty()) return std::nullopt;
    return id;
}

} // namespace

// Finds the block behind the selected graph node, decides the new beat's kind and parent, then
// measures the gap at its insertion point. Any missing link, such as a node without a block or a
// parent absent from the list, gives none.
std::optional<RhythmRangeConfig> buildRhythmCreateRangeConfig(const StoryGraphBundle &bundle,
                                                              const QList<StoryBlock> &blocks, bool asChild,
                                                              const QString &selectedNodeId) {
    const auto node = std::find_if(bundle.nodes.cbegin(), bundle.nodes.cend(),
                                   [&](const StoryGraphNode &n) { return n.id == selectedNodeId; });
    if (node == bundle.nodes.cend() || !node->blockId) return std::nullopt;
    const StoryBlock *selected = findBlock(blocks, *node->blockId);
    if (!selected) return std::nullopt;
    const Json selectedPayload = payloadOf(*selected);

    QString kind;
    const StoryBlock *parent = nullptr;
    // A child is one level below the selection: a book takes a major beat and a major takes a
    // minor one. A minor beat takes no children, so it yields none.
    if (asChild) {
        if (selected->kind == sheetBookKind) kind = sheetMajorKind;
        else if (selected->kind == sheetMajorKind) kind = sheetMinorKind;
        else return std::nullopt;
        parent = selected;
    } else {
        // A sibling shares the selection's kind and parent, so a selection without a parent cannot
        // have one.
        kind = selected->kind;
        const std::optional<QString> parentId = parentIdOf(selectedPayload);
        if (!parentId) return std::nullopt;
        parent = findBlock(blocks, *parentId);
    }
    if (!parent) return std::nullopt;

    const QList<Beat> siblings = siblingsOf(blocks, kind, parent->id);
    // The index is where the new beat would be inserted: past the last child, or just after the
    // selection. With siblings A and B, a child gets index 2, and a sibling of A gets 1, between
    // the two.
    const qsizetype index = asChild ? siblings.size() : indexOfBlock(siblings, selected->id) + 1;
    // These point into the local sibling list, which is const and lives to the end of the
    // function, so they stay valid.
    const Beat *previous = index > 0 ? &siblings[index - 1] : nullptr;
    const Beat *next = index < siblings.size() ? &siblings[index] : nullptr;
    const Json parentPayload = payloadOf(*parent);
    const qint64 parentStart = readChapter(parentPayload, "startChapter").value_or(1);
    // A parent without an end covers its start alone, and one with neither chapter counts as 1-1.
    const qint64 parentEnd = readChapter(parentPayload, "endChapter").value_or(parentStart);

    RhythmRangeConfig config;
    // The bounds run from the previous beat's start to the next beat's end, so the user may
    // overlap either neighbour. Where a neighbour or its chapter is missing, the parent's edge
    // takes its place.
    config.minChapter = previous && previous->start() ? *previous->start() : parentStart;
    config.maxChapter = next && next->end() ? *next->end() : parentEnd;
    // Neighbours out of order leave no interval to offer.
    if (config.minChapter > config.maxChapter) return std::nullopt;
    // The starting range spans the gap between the neighbours. With A at 1-10 and B at 11-20 under
    // a parent of 1-30, a sibling after A gets bounds 1-20 and starts at 10-11; a child after B
    // gets bounds 11-30 and starts at 20-30.
    const qint64 start = previous && previous->end() ? *previous->end() : parentStart;
    // std::clamp is undefined when its low bound exceeds the high one, so the interval test above
    // must stay ahead of this.
    config.startChapter = std::clamp(start, config.minChapter, config.maxChapter);
    const qint64 end = next && next->start() ? *next->start() : parentEnd;
    // The lower limit is the start just chosen, so overlapping neighbours cannot invert the range:
    // if the previous beat ends at 15 and the next starts at 11, both ends become 15.
    config.endChapter = std::clamp(end, config.startChapter, config.maxChapter);
    config.hintStart = config.startChapter;
    config.hintEnd = config.endChapter;
    return config;
}

// Like the create version, but the beat is already in the list, so its neighbours sit on both
// sides of its own position and its stored range is the starting point.
std::optional<RhythmRangeConfig> buildRhythmRangeConfig(const QList<StoryBlock> &blocks, const StoryBlock &block) {
    const Json payload = payloadOf(block);
    const std::optional<QString> parentId = parentIdOf(payload);
    if (!parentId) return std::nullopt;
    const StoryBlock *parent = findBlock(blocks, *parentId);
    if (!parent) return std::nullopt;
    const QList<Beat> siblings = siblingsOf(blocks, block.kind, *parentId);
    const qsizetype index = indexOfBlock(siblings, block.id);
    // The block may come from a different read than the list; without a position it has no
    // neighbours to measure against.
    if (index < 0) return std::nullopt;

    const qint64 ownStart = readChapter(payload, "startChapter").value_or(1);
    const qint64 ownEnd = readChapter(payload, "endChapter").value_or(ownStart);
    const Beat *previous = index > 0 ? &siblings[index - 1] : nullptr;
    const Beat *next = index + 1 < siblings.size() ? &siblings[index + 1] : nullptr;
    const Json parentPayload = payloadOf(*parent);
    // Kept optional, unlike in the create version: when the parent has no chapters, the beat's own
    // range supplies the missing bound instead of chapter 1.
    const std::optional<qint64> parentStart = readChapter(parentPayload, "startChapter");
    const std::optional<qint64> parentEndStored = readChapter(parentPayload, "endChapter");
    const std::optional<qint64> parentEnd = parentEndStored ? parentEndStored : parentStart;

    RhythmRangeConfig config;
    // For B at 11-20 between A at 1-10 and C at 21-30, the bounds are 1-30, the starting range
    // stays 11-20 and the hint names 10 and 21.
    config.minChapter = previous && previous->start() ? *previous->start() : parentStart.value_or(ownStart);
    config.maxChapter = next && next->end() ? *next->end() : parentEnd.value_or(ownEnd);
    if (config.minChapter > config.maxChapter) return std::nullopt;
    // Both ends are clamped to the same bounds independently, so a stored range that is inverted
    // stays inverted here: 20-11 within 1-30 remains 20-11.
    config.startChapter = std::clamp(ownStart, config.minChapter, config.maxChapter);
    config.endChapter = std::clamp(ownEnd, config.minChapter, config.maxChapter);
    // The hint names where the previous beat ends and the next begins. It is not clamped, and a
    // side without a neighbour repeats the beat's own chapter.
    config.hintStart = previous && previous->end() ? *previous->end() : ownStart;
    config.hintEnd = next && next->start() ? *next->start() : ownEnd;
    return config;
}

// ---------------------------------------------------------------- the form

RhythmRangePill::RhythmRangePill(const QString &label, QWidget *parent) : QLabel(label, parent) {
    // The style sheet below selects by this object name, so the two must change together.
    setObjectName(QStringLiteral("rhythm-range-pill"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("QLabel#rhythm-range-pill { background: palette(highlight);"
                                 " color: palette(highlighted-text); border-radius: 10px; padding: 2px 10px; }"));
}

// Builds the fields, the optional range section and the buttons. The frame is borrowed and may be
// null, in which case the form still shows and computes its result but cannot close anything.
RhythmNodeFormSheet::RhythmNodeFormSheet(Options options, AppSheetFrame *frame, QWidget *parent)
    : QWidget(parent), _options(std::move(options)), _frame(frame), _title(new QLineEdit(this)),
      _summary(new QPlainTextEdit(this)), _submit(new QPushButton(this)) {
    setObjectName(QStringLiteral("rhythm-node-form"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Only the fields go inside the scroll area. The buttons are added to the outer layout later,
    // so they stay visible when the content is taller than the sheet.
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // The label's text doubles as the field's accessible name, so screen readers announce what is
    // being edited.
    const auto fieldLabel = [content](const QString &text, QWidget *buddy) {
        auto *label = new QLabel(text, content);
        label->setTextFormat(Qt::PlainText);
        label->setBuddy(buddy);
        buddy->setAccessibleName(text);
        return label;
    };
    _title->setParent(content);
    _title->setObjectName(QStringLiteral("rhythm-node-title"));
    _title->setText(_options.title);
    column->addWidget(fieldLabel(appText(QStringLiteral("designGraphInspectorLabelField")), _title));
    column->addWidget(_title);
    _summary->setParent(content);
    _summary->setObjectName(QStringLiteral("rhythm-node-summary"));
    _summary->setPlainText(_options.summary);
    // Tab moves on to the next control instead of typing a tab character, which keeps the form
    // usable from the keyboard.
    _summary->setTabChangesFocus(true);
    const int line = _summary->fontMetrics().lineSpacing();
    // Three text lines plus 14 pixels: a line spacing of 18 gives a height of 68. Longer summaries
    // scroll inside the field.
    _summary->setFixedHeight(line * 3 + 14);
    column->addWidget(fieldLabel(appText(QStringLiteral("designGraphInspectorSummaryField")), _summary));
    column->addWidget(_summary);

    // Without a configuration the slider, badge and stored pair all stay unset, and the result
    // then carries no chapters.
    if (_options.rangeConfig) {
        const RhythmRangeConfig &config = *_options.rangeConfig;
        // A stored range outside the bounds starts clamped into them.
        const qint64 start = std::clamp(_options.startChapter.value_or(config.startChapter), config.minChapter,
                                        config.maxChapter);
        const qint64 end = std::clamp(_options.endChapter.value_or(config.endChapter), config.minChapter,
                                      config.maxChapter);
        auto *panel = new QFrame(content);
        panel->setObjectName(QStringLiteral("rhythm-range-section"));
        panel->setFrameShape(QFrame::StyledPanel);
        auto *rangeColumn = new QVBoxLayout(panel);
        auto *heading = new QHBoxLayout();
        auto *headingLabel = new QLabel(appText(QStringLiteral("rhythmTree.create.chapterRange")), panel);
        headingLabel->setTextFormat(Qt::PlainText);
        QFont bold = headingLabel->font();
        bold.setBold(true);
        headingLabel->setFont(bold);
        heading->addWidget(headingLabel);
        heading->addStretch(1);
        _pill = new RhythmRangePill(QString(), panel);
        heading->addWidget(_pill);
        rangeColumn->addLayout(heading);
        auto *hint = new QLabel(appText(QStringLiteral("rhythmTree.create.chapterRangeHint"),
                                        {{QStringLiteral("min"), QString::number(config.minChapter)},
                                         {QStringLiteral("max"), QString::number(config.maxChapter)},
                                         {QStringLiteral("start"), QString::number(config.hintStart)},
                                         {QStringLiteral("end"), QString::number(config.hintEnd)}}),
                                panel);
        hint->setObjectName(QStringLiteral("rhythm-range-hint"));
        hint->setTextFormat(Qt::PlainText);
        hint->setWordWrap(true);
        hint->setForegroundRole(QPalette::PlaceholderText);
        QFont small = hint->font();
        // The theme may size fonts in pixels: scale whichever size the font has.
        if (small.pointSizeF() > 0) {
            small.setPointSizeF(small.pointSizeF() * 0.9);
        } else if (small.pixelSize() > 0) {
            small.setPixelSize(std::max(1, qRound(small.pixelSize() * 0.9)));
        }
        hint->setFont(small);
        rangeColumn->addWidget(hint);
        _slider = new SharedRangeSlider(int(config.minChapter), int(config.maxChapter), int(start), int(end), panel);
        _slider->setObjectName(QStringLiteral("rhythm-range-slider"));
        _slider->startThumb()->setAccessibleName(appText(QStringLiteral("rhythmTree.create.rangeStart")));
        _slider->endThumb()->setAccessibleName(appText(QStringLiteral("rhythmTree.create.rangeEnd")));
        rangeColumn->addWidget(_slider);
        connect(_slider, &SharedRangeSlider::rangeChanged, this, [this](int low, int high) { setRangeValues(low, high); });
        // The pair is read back from the slider so that it matches what the slider holds; later
        // changes arrive through the signal connected above.
        _rangeValues = std::pair<qint64, qint64>(_slider->low(), _slider->high());
        // Needs both the badge and the pair to be set already, since it returns early without
        // either and the badge would stay blank.
        _showRange();
        column->addWidget(panel);
    }
    column->addStretch(1);

    auto *actions = new QHBoxLayout();
    actions->addStretch(1);
    auto *cancel = new QPushButton(appText(QStringLiteral("cancel")), this);
    cancel->setObjectName(QStringLiteral("rhythm-node-cancel"));
    cancel->setAccessibleName(cancel->text());
    cancel->setFlat(true);
    cancel->setCursor(Qt::PointingHandCursor);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (_frame) _frame->reject();
    });
    // An edit ignores the given submit label and uses the save text.
    _submit->setText(_options.edit ? appText(QStringLiteral("save")) : _options.submitLabel);
    _submit->setObjectName(QStringLiteral("rhythm-node-submit"));
    _submit->setAccessibleName(_submit->text());
    _submit->setProperty("appButton", QStringLiteral("filled"));
    _submit->setDefault(true);
    connect(_submit, &QPushButton::clicked, this, &RhythmNodeFormSheet::_submitNow);
    // Return in the title submits by the same path as the button. In the multi-line summary it
    // still inserts a new line.
    connect(_title, &QLineEdit::returnPressed, this, &RhythmNodeFormSheet::_submitNow);
    actions->addWidget(cancel);
    actions->addWidget(_submit);
    outer->addLayout(actions);
    // Giving the form focus places the cursor in the title.
    setFocusProxy(_title);
}

// Stores the pair as given and refreshes the badge, without moving the slider or checking the
// order. On a form with no range section it does nothing, so it cannot add chapters to the answer.
void RhythmNodeFormSheet::setRangeValues(qint64 start, qint64 end) {
    if (!_rangeValues) return;
    _rangeValues = std::pair<qint64, qint64>(start, end);
    _showRange();
}

void RhythmNodeFormSheet::_showRange() {
    if (!_pill || !_rangeValues) return;
    _pill->setText(QStringLiteral("%1-%2").arg(_rangeValues->first).arg(_rangeValues->second));
    _pill->setAccessibleName(_pill->text());
}

// Reads the fields afresh on each call and changes nothing, so it can be asked at any time whether
// a submit would succeed.
std::optional<RhythmNodeSheetResult> RhythmNodeFormSheet::result() const {
    RhythmNodeSheetResult result;
    result.title = TextRules::trim(_title->text());
    // The test follows the trim, so a title made only of spaces counts as empty.
    if (result.title.isEmpty()) return std::nullopt;
    result.summary = TextRules::trim(_summary->toPlainText());
    if (_rangeValues) {
        // Equal ends pass as a single-chapter beat; 8-5 is refused in an edit, while a create form
        // returns the pair as it stands.
        if (_options.edit && _rangeValues->second < _rangeValues->first) return std::nullopt;
        result.startChapter = _rangeValues->first;
        result.endChapter = _rangeValues->second;
    }
    return result;
}

void RhythmNodeFormSheet::_submitNow() {
    const std::optional<RhythmNodeSheetResult> answer = result();
    // With no answer the sheet simply stays open with its contents intact. The variant must hold
    // exactly the result type, because the show function below checks for that type; the metatype
    // declaration in the header supports this.
    if (answer && _frame) _frame->pop(QVariant::fromValue(*answer));
}

namespace {

// Takes the configuration and options by value because the coroutine suspends while the sheet is
// open, and references to a caller's temporaries could dangle by then.
QCoro::Task<std::optional<RhythmNodeSheetResult>> showForm(QWidget *context, AppSheetConfig config,
                                                         RhythmNodeFormSheet::Options options) {
    // Captures the options by copy, so each call of the builder creates a form from the same
    // starting values.
    const AppSheet::Builder builder = [options](AppSheetFrame &frame) -> QWidget * {
        return new RhythmNodeFormSheet(options, &frame);
    };
    const std::optional<QVariant> answer = co_await AppSheet::show(context, config, builder);
    // A sheet closed without an answer and a value of another type both count as cancelled.
    if (!answer || !answer->canConvert<RhythmNodeSheetResult>()) co_return std::nullopt;
    co_return answer->value<RhythmNodeSheetResult>();
}

} // namespace

QCoro::Task<std::optional<RhythmNodeSheetResult>> showRhythmNodeCreateSheet(QWidget *context, QString title,
                                                                            std::optional<RhythmRangeConfig> range) {
    AppSheetConfig config;
    config.title = title;
    config.maxWidth = 560;
    config.minHeightFraction = 0.5;
    config.maxHeightFraction = 0.9;
    config.contentKey = QStringLiteral("rhythm-node-create-sheet");
    RhythmNodeFormSheet::Options options;
    options.submitLabel = appText(QStringLiteral("coverActionAdd"));
    // The start and end chapters are left unset, so the form opens on the range suggested by the
    // configuration.
    options.rangeConfig = range;
    co_return co_await showForm(context, config, options);
}

QCoro::Task<std::optional<RhythmNodeSheetResult>> showRhythmNodeEditSheet(QWidget *context, QString title,
                                                                          QString summary,
                                                                          std::optional<RhythmRangeConfig> range,
                                                                          std::optional<qint64> startChapter,
                                                                          std::optional<qint64> endChapter) {
    AppSheetConfig config;
    config.title = appText(QStringLiteral("designGraphActionEditNode"));
    config.maxWidth = 620;
    RhythmNodeFormSheet::Options options;
    options.edit = true;
    options.title = title;
    options.summary = summary;
    options.rangeConfig = range;
    // The stored chapters take precedence over the configuration's starting range, and the form
    // clamps them into its bounds. When one is absent, the configuration's value fills that end.
    options.startChapter = startChapter;
    options.endChapter = endChapter;
    co_return co_await showForm(context, config, options);
}

} // namespace inkvale
