/*
 * Turns a model's chapter analysis, which arrives as text, into a column of labels. The
 * constructor parses the text once, turns the parsed object into sections of plain rows, and only
 * then builds widgets, so it can tell from the rows alone whether anything will be cut for
 * display. The JSON readers at the top are lenient: a missing key or a wrong container reads as
 * empty, and an empty value mostly leads to no row and an empty section to no heading. Text that
 * holds no JSON object is shown raw under a note, with no sections and no toggle. Otherwise a
 * button at the end shows the parsed object as JSON, built on the first click.
 */
#include "features/ai/presentation/ai_chapter_analysis_result_view.h"

#include "app/app_theme_tokens.h"
#include "app/theme_service.h"
#include "features/ai/presentation/ai_sheet_widgets.h"
#include "features/ai/prompt/ai_suggestion_mapper.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QHash>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTransform>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace inkvale {

namespace {

using Row = ChapterAnalysisRow;

// The text of a value: texts trimmed, null empty, anything else its JSON form.
QString analysisValueText(const Json &value) {
    if (value.is_null()) return {};
    if (value.is_string()) return json::toQString(value.get<std::string>()).trimmed();
    // A value of an unexpected type still shows instead of vanishing: the number 3 reads as "3",
    // and an array reads as its JSON text.
    return json::dump(value).trimmed();
}

// A missing key, a null and a blank text all give the same empty string, so callers need only test
// isEmpty().
QString analysisString(const Json &object, const char *key) {
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    return found == object.end() ? QString() : analysisValueText(*found);
}

// Elements that come out empty are dropped: ["a", " ", null, 3] gives "a" and "3". A value that is
// not an array gives an empty list; a lone string is not wrapped into one.
QStringList analysisStringList(const Json &object, const char *key) {
    QStringList list;
    if (!object.is_object()) return list;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array()) return list;
    for (const Json &element : *found) {
        const QString text = analysisValueText(element);
        if (!text.isEmpty()) list << text;
    }
    return list;
}

// Returns a copy, and an empty object for anything that is not an object, so the result can be
// passed straight to the other readers or iterated without a check.
Json analysisMap(const Json &object, const char *key) {
    if (!object.is_object()) return Json::object();
    const auto found = object.find(key);
    return found != object.end() && found->is_object() ? *found : Json::object();
}

// Keeps only the elements that are objects, in their order. The item readers rely on this, as each
// takes its argument to be an object.
QList<Json> analysisItems(const Json &object, const char *key) {
    QList<Json> items;
    if (!object.is_object()) return items;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array()) return items;
    for (const Json &element : *found) {
        if (element.is_object()) items << element;
    }
    return items;
}

// A null counts as absent, but an empty string counts as present. Unlike the readers above it does
// not test for an object itself; it is used on items that come from analysisItems.
bool analysisHas(const Json &object, const char *key) {
    const auto found = object.find(key);
    return found != object.end() && !found->is_null();
}

// The first key's value when it is there (even empty), else the second's.
QString analysisFirstOf(const Json &object, const char *first, const char *second) {
    // With keys "name" and "title", {"name": null, "title": "X"} gives "X", while {"name": "",
    // "title": "X"} gives an empty text.
    return analysisString(object, analysisHas(object, first) ? first : second);
}

// Leaves out empty parts so that no separator is left dangling: "A", "" and "C" joined with " · "
// give "A · C".
QString joinNonEmpty(const QStringList &parts, const QString &separator) {
    QStringList kept;
    for (const QString &part : parts) {
        if (!part.isEmpty()) kept << part;
    }
    return kept.join(separator);
}

// The match is exact and case-sensitive. A word outside the table is returned as the model wrote
// it, so it still reaches the reader. The table holds message keys, not texts, so the wording is
// looked up at each call.
QString functionLabel(const QString &value) {
    static const QHash<QString, QString> keys{
        {QStringLiteral("setup"), MessageKeys::aiAnalysisFunctionSetup},
        {QStringLiteral("escalation"), MessageKeys::aiAnalysisFunctionEscalation},
        {QStringLiteral("turn"), MessageKeys::aiAnalysisFunctionTurn},
        {QStringLiteral("climax"), MessageKeys::aiAnalysisFunctionClimax},
        {QStringLiteral("resolution"), MessageKeys::aiAnalysisFunctionResolution},
        {QStringLiteral("bridge"), MessageKeys::aiAnalysisFunctionBridge},
    };
    const auto found = keys.constFind(value);
    return found == keys.constEnd() ? value : appText(*found);
}

// Falls back to the raw value as functionLabel does. An empty tier therefore stays empty, and
// joinNonEmpty drops it from the card title.
QString tierLabel(const QString &value) {
    static const QHash<QString, QString> keys{
        {QStringLiteral("lead"), MessageKeys::aiAnalysisTierLead},
        {QStringLiteral("secondary_lead"), MessageKeys::aiAnalysisTierSecondaryLead},
        {QStringLiteral("supporting"), MessageKeys::aiAnalysisTierSupporting},
        {QStringLiteral("minor"), MessageKeys::aiAnalysisTierMinor},
    };
    const auto found = keys.constFind(value);
    return found == keys.constEnd() ? value : appText(*found);
}

// Empty for a signal the table does not name.
QString signalLabel(const QString &key) {
    static const QHash<QString, QString> keys{
        {QStringLiteral("goalAdvanced"), MessageKeys::aiAnalysisSignalGoalAdvanced},
        {QStringLiteral("goalResolved"), MessageKeys::aiAnalysisSignalGoalResolved},
        {QStringLiteral("locationShift"), MessageKeys::aiAnalysisSignalLocationShift},
        {QStringLiteral("timeShift"), MessageKeys::aiAnalysisSignalTimeShift},
        {QStringLiteral("povShift"), MessageKeys::aiAnalysisSignalPovShift},
        {QStringLiteral("relationshipTurn"), MessageKeys::aiAnalysisSignalRelationshipTurn},
        {QStringLiteral("powerChange"), MessageKeys::aiAnalysisSignalPowerChange},
        {QStringLiteral("mysteryPlanted"), MessageKeys::aiAnalysisSignalMysteryPlanted},
        {QStringLiteral("mysteryPaidOff"), MessageKeys::aiAnalysisSignalMysteryPaidOff},
        {QStringLiteral("tensionReset"), MessageKeys::aiAnalysisSignalTensionReset},
    };
    const auto found = keys.constFind(key);
    // Differs from the two labels above on purpose of use: chapterRows skips an empty label, so an
    // unknown signal adds no chip instead of showing its bare key.
    return found == keys.constEnd() ? QString() : appText(*found);
}

// Fills either the text or the entries, depending on the kind. The key is a message key that
// rowWidget translates when it builds the label; rows of kind line pass an empty one because they
// have no caption.
Row labeled(Row::Kind kind, const QString &key, const QString &text, const QStringList &entries = {}) {
    Row row;
    row.kind = kind;
    row.key = key;
    row.text = text;
    row.entries = entries;
    return row;
}

// The order of the steps here is the order on screen. Fields without content add no row, so a
// missing "chapter" object gives an empty list and _sectionsOf then leaves out the whole section.
QList<Row> chapterRows(const Json &chapter) {
    QList<Row> rows;
    const auto text = [&](const QString &key, const QString &value) {
        if (!value.isEmpty()) rows << labeled(Row::Kind::labeledText, key, value);
    };
    text(MessageKeys::aiAnalysisSummary, analysisString(chapter, "summary"));
    text(MessageKeys::aiAnalysisFunction, functionLabel(analysisString(chapter, "function")).trimmed());
    text(MessageKeys::aiAnalysisEmotionalCurve, analysisString(chapter, "emotionalCurve"));
    text(MessageKeys::aiAnalysisEndingHook, analysisString(chapter, "endingHook"));
    text(MessageKeys::aiAnalysisTimeline, analysisString(chapter, "timeline"));
    const QStringList purposes = analysisStringList(chapter, "purposes");
    if (!purposes.isEmpty()) rows << labeled(Row::Kind::labeledList, MessageKeys::aiAnalysisPurposes, {}, purposes);
    const QStringList tones = analysisStringList(chapter, "tones");
    if (!tones.isEmpty()) rows << labeled(Row::Kind::chipRow, MessageKeys::aiAnalysisTones, {}, tones);
    QStringList signalChips;
    // Kept in a local because analysisMap returns by value: begin() and end() must come from the
    // same object, and two separate calls would give iterators into two different copies.
    const Json signalMap = analysisMap(chapter, "arcSignals");
    for (auto entry = signalMap.begin(); entry != signalMap.end(); ++entry) {
        // Only a JSON true counts; "true" as a string or the number 1 is skipped. The type test
        // has to come first, since get<bool>() throws on a value that is not a boolean.
        if (!entry.value().is_boolean() || !entry.value().get<bool>()) continue;
        const QString label = signalLabel(json::toQString(entry.key()));
        if (!label.isEmpty()) signalChips << label;
    }
    if (!signalChips.isEmpty()) rows << labeled(Row::Kind::chipRow, MessageKeys::aiAnalysisSignals, {}, signalChips);
    QStringList threads;
    for (const Json &thread : analysisItems(chapter, "openThreads")) {
        QString line = analysisString(thread, "description");
        const QString related = analysisString(thread, "relatedCharacter");
        if (!related.isEmpty()) {
            // The whole line goes through one message with named parts, so a translation can set
            // their order and punctuation. Without a related character the description stands
            // alone.
            line = appText(MessageKeys::aiAnalysisThreadWithCharacters,
                           {{QStringLiteral("thread"), line},
                            {QStringLiteral("label"), appText(MessageKeys::aiAnalysisCharacters)},
                            {QStringLiteral("names"), related}});
        }
        threads << line;
    }
    if (!threads.isEmpty()) rows << labeled(Row::Kind::labeledList, MessageKeys::aiAnalysisOpenThreads, {}, threads);
    return rows;
}

// The title goes into text, and key and entries stay at their defaults. Either argument may be
// empty; rowWidget then leaves out that label.
Row itemCard(const QString &title, const QString &body) {
    Row row;
    row.kind = Row::Kind::itemCard;
    row.text = title;
    row.body = body;
    return row;
}

using ItemReader = std::function<Row(const Json &item)>;

// One array of the analysis: the key it is read from, the message key of its heading, and the
// function that turns one of its items into a row.
struct AnalysisCollection {
    const char *jsonKey;
    QString headingKey;
    ItemReader read;
};

// The order of this table is the order of the sections after the chapter section, and a new array
// needs only a new entry here. It is built once, but the readers call appText each time they run,
// so no translated item text is stored in it.
const QList<AnalysisCollection> &analysisCollections() {
    // Being static, it can be used by the lambdas below without a capture.
    static const QString dot = QStringLiteral(" · ");
    static const QList<AnalysisCollection> collections{
        {"characters", MessageKeys::aiAnalysisCharacters,
         [](const Json &item) {
             // Tags are first joined among themselves with the localized list separator and then
             // count as one part. A character with a name and a tier but no tags gets just those
             // two, with a single dot between them.
             const QString title = joinNonEmpty({analysisString(item, "name"), tierLabel(analysisString(item, "roleTier")),
                                                 analysisStringList(item, "tags").join(appText(MessageKeys::aiFlowListSeparator))},
                                                dot);
             return itemCard(title, joinNonEmpty({analysisString(item, "story"), analysisString(item, "summary")},
                                                 QStringLiteral("\n")));
         }},
        {"events", MessageKeys::aiAnalysisEvents,
         [](const Json &item) { return itemCard(analysisString(item, "title"), analysisString(item, "summary")); }},
        {"worldElements", MessageKeys::aiAnalysisWorldElements,
         [](const Json &item) {
             return itemCard(analysisFirstOf(item, "name", "title"), analysisString(item, "summary"));
         }},
        {"factions", MessageKeys::aiAnalysisFactions,
         [](const Json &item) {
             return itemCard(analysisFirstOf(item, "name", "title"), analysisString(item, "summary"));
         }},
        {"powerStages", MessageKeys::aiAnalysisPowerStages,
         [](const Json &item) { return itemCard(analysisString(item, "name"), analysisString(item, "summary")); }},
        {"foreshadowings", MessageKeys::aiAnalysisForeshadowings,
         [](const Json &item) {
             // Without a hint the body stays empty, so the card does not show a label with nothing
             // after it.
             const QString hint = analysisString(item, "payoffHint");
             return itemCard(analysisString(item, "description"),
                             hint.isEmpty() ? QString()
                                            : appText(MessageKeys::aiLabeledValue,
                                                      {{QStringLiteral("label"), appText(MessageKeys::aiAnalysisPayoffHint)},
                                                       {QStringLiteral("value"), hint}}));
         }},
        {"resolvedForeshadowings", MessageKeys::aiAnalysisResolutions,
         [](const Json &item) {
             return itemCard(analysisString(item, "originalDescription"), analysisString(item, "resolution"));
         }},
        // Empty parts stay, so a bond event without a title still shows who it binds.
        {"bondEventCandidates", MessageKeys::aiAnalysisBondEvents,
         [](const Json &item) {
             // Joined directly and not through joinNonEmpty: an empty title with the names "A" and
             // "B" gives " · A · B".
             const QStringList parts{analysisString(item, "title"), analysisString(item, "primaryCharacterName"),
                                     analysisString(item, "secondaryCharacterName")};
             return itemCard(parts.join(dot), analysisFirstOf(item, "summary", "relationshipSummary"));
         }},
        {"stateChanges", MessageKeys::aiAnalysisStateChanges,
         [](const Json &item) { return itemCard(analysisFirstOf(item, "characterName", "summary"), {}); }},
        {"continuityChecks", MessageKeys::aiAnalysisContinuity,
         [](const Json &item) { return itemCard(analysisFirstOf(item, "summary", "check"), {}); }},
        {"graphProposals", MessageKeys::aiAnalysisGraphProposals,
         [](const Json &item) {
             return itemCard(analysisString(item, "title"),
                             joinNonEmpty({analysisString(item, "operation"), analysisString(item, "targetType")}, dot));
         }},
    };
    return collections;
}

// Every value is the model's: shown through the label bound.
QLabel *viewLabel(const QString &text, const char *role, QWidget *parent) {
    auto *label = new QLabel(parent);
    // Set before the text, because the default format guesses and would render markup found in a
    // model's value. This way "<b>x</b>" shows exactly as written.
    label->setTextFormat(Qt::PlainText);
    label->setText(aiLabelText(text));
    label->setWordWrap(true);
    label->setProperty("appText", QString::fromLatin1(role));
    return label;
}

QLabel *boldLabel(const QString &text, const char *role, QWidget *parent, double scale = 1.0) {
    QLabel *label = viewLabel(text, role, parent);
    QFont font = label->font();
    font.setBold(true);
    // pointSizeF() is -1 for a font sized in pixels, and such a size cannot be scaled, so that
    // font only turns bold. A 10 point font with scale 1.1 becomes 11 points.
    if (scale != 1.0 && font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}

// A chip is one line: a longer name is cut.
constexpr qsizetype shownChipChars = 40;

// Tone and signal chips: pills that wrap, 6 apart.
QWidget *chipRow(const QStringList &chips) {
    // The colours are written into each chip's style sheet when it is built, so an existing chip
    // keeps the colours of the theme at that moment.
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("aiAnalysisChips"));
    auto *wrap = new SharedWrapLayout(6, 6, row);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (const QString &text : chips) {
        auto *chip = new QLabel;
        chip->setTextFormat(Qt::PlainText);
        chip->setText(aiLabelText(text, shownChipChars));
        chip->setObjectName(QStringLiteral("aiAnalysisChip"));
        chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %3; border-radius: 11px; "
                                           "padding: 2px 10px; }")
                                .arg(AppColors::css(scheme.surfaceContainerHigh), AppColors::css(scheme.onSurface),
                                     AppColors::css(scheme.outlineVariant)));
        // The chip is created without a parent; adding it to the layout installed on row makes row
        // its owner.
        wrap->addWidget(chip);
    }
    return row;
}

// Rows and list entries a section builds at most: a list of thousands would take the window
// as long as a page of one endless line.
constexpr qsizetype shownRows = 100;

// Builds the widget of one row and returns it without a parent, so the caller must put it into a
// layout, which then takes it over. Any limit applied here to entries or chip length has to be
// matched in rowIsCut, or the note about cut content will be wrong.
QWidget *rowWidget(const Row &row) {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, row.kind == Row::Kind::itemCard ? 4 : 6);
    column->setSpacing(2);
    switch (row.kind) {
    case Row::Kind::labeledText:
        column->addWidget(viewLabel(appText(row.key), "bodySmall", box));
        column->addWidget(viewLabel(row.text, "bodyMedium", box));
        break;
    case Row::Kind::labeledList:
        column->addWidget(viewLabel(appText(row.key), "bodySmall", box));
        // mid() returns what there is when the list is shorter, so 3 entries give 3 labels and 250
        // give the first 100.
        for (const QString &entry : row.entries.mid(0, shownRows)) {
            column->addWidget(viewLabel(QStringLiteral("· ") + entry, "bodyMedium", box));
        }
        break;
    case Row::Kind::chipRow:
        column->addWidget(viewLabel(appText(row.key), "bodySmall", box));
        column->addWidget(chipRow(row.entries.mid(0, shownRows)));
        break;
    case Row::Kind::itemCard: {
        box->setObjectName(QStringLiteral("aiAnalysisItemCard"));
        const bool titled = !row.text.isEmpty();
        if (titled) column->addWidget(boldLabel(QStringLiteral("· ") + row.text, "bodyMedium", box));
        if (!row.body.isEmpty()) {
            QLabel *body = viewLabel(row.body, "bodySmall", box);
            // Under a title the body is indented, to set it off from the bulleted line above;
            // without a title it starts at the left edge.
            body->setContentsMargins(titled ? 10 : 0, 0, 0, 0);
            column->addWidget(body);
        }
        break;
    }
    case Row::Kind::line: column->addWidget(viewLabel(row.text, "bodyMedium", box)); break;
    }
    return box;
}

// Whether a row holds more than its labels show.
bool rowIsCut(const Row &row) {
    // Exactly 100 entries still fit; 101 count as cut.
    if (row.entries.size() > shownRows) return true;
    // Chips have the tighter limit: an entry of 41 characters is cut in a chip row, while the same
    // entry in a labelled list is measured against the general label limit.
    const qsizetype chipLimit = row.kind == Row::Kind::chipRow ? shownChipChars : aiLabelTextLimit;
    if (row.text.size() > aiLabelTextLimit || row.body.size() > aiLabelTextLimit) return true;
    return std::any_of(row.entries.cbegin(), row.entries.cend(),
                       [chipLimit](const QString &entry) { return entry.size() > chipLimit; });
}

QIcon toggleIcon(bool shown) {
    const QColor color = ThemeService::instance()->theme().scheme.primary;
    const QIcon down = sharedLineIcon(QStringLiteral("chevronDown"), color, 18);
    if (!shown) return down;
    // The open state reuses the down chevron turned by half a circle, so both states share one
    // drawing and colour.
    return QIcon(down.pixmap(36, 36).transformed(QTransform().rotate(180)));
}

} // namespace

// Gives the first candidate that decodes to a JSON object, or nothing. An array, number or string
// at the top level is not accepted, since the sections are read by key.
std::optional<Json> AiChapterAnalysisResultView::_parse(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    // The mapper refuses analyses this large; the view shows them as text.
    if (trimmed.toUtf8().size() > AiSuggestionMapper::maxAnalysisOutputBytes) return std::nullopt;
    QStringList candidates{trimmed};
    const qsizetype open = trimmed.indexOf(QLatin1Char('{'));
    const qsizetype close = trimmed.lastIndexOf(QLatin1Char('}'));
    // Models often wrap the JSON in prose or a code fence, so the span from the first "{" to the
    // last "}" is tried second. In `Here: {"a":1} done` the braces are at 6 and 12, which takes 7
    // characters from 6, that is `{"a":1}`. The whole text goes first so that a plain object is
    // used as it stands.
    if (open >= 0 && close > open) candidates << trimmed.mid(open, close - open + 1);
    for (const QString &candidate : candidates) {
        std::optional<Json> decoded = json::tryParse(candidate);
        if (decoded && decoded->is_object()) return decoded;
    }
    return std::nullopt;
}

// Maps the parsed object to sections without building any widget. Keys that no reader asks for are
// ignored here and appear only in the raw JSON.
QList<ChapterAnalysisSection> AiChapterAnalysisResultView::_sectionsOf(const Json &analysis) {
    QList<ChapterAnalysisSection> sections;
    const auto add = [&](const QString &key, QList<Row> rows) {
        // This one test keeps headings without content off the screen, so the callers below can
        // pass whatever they collected, even nothing.
        if (!rows.isEmpty()) sections << ChapterAnalysisSection{key, std::move(rows)};
    };
    add(MessageKeys::aiAnalysisSectionChapter, chapterRows(analysisMap(analysis, "chapter")));
    for (const AnalysisCollection &collection : analysisCollections()) {
        QList<Row> rows;
        for (const Json &item : analysisItems(analysis, collection.jsonKey)) rows << collection.read(item);
        add(collection.headingKey, std::move(rows));
    }
    const Json rhythm = analysisMap(analysis, "rhythmAssessment");
    QList<Row> rhythmRows;
    // These two values become plain lines without captions, in this order whatever their order in
    // the JSON.
    for (const char *key : {"currentPhase", "pacingFeedback"}) {
        const QString value = analysisString(rhythm, key);
        if (!value.isEmpty()) rhythmRows << labeled(Row::Kind::line, {}, value);
    }
    add(MessageKeys::aiAnalysisRhythm, std::move(rhythmRows));
    return sections;
}

// The parse reads _text and not the parameter, which has been moved from by then. Members are
// initialised in declaration order, so _text must stay declared before _parsed.
AiChapterAnalysisResultView::AiChapterAnalysisResultView(QString resultText, QWidget *parent)
    : QWidget(parent), _text(std::move(resultText)), _parsed(_parse(_text)) {
    setObjectName(QStringLiteral("aiChapterAnalysisResultView"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    if (!_parsed) {
        QLabel *note = viewLabel(appText(MessageKeys::aiAnalysisUnparsed), "bodySmall", this);
        note->setObjectName(QStringLiteral("aiAnalysisUnparsedNote"));
        _column->addWidget(note);
        _column->addSpacing(6);
        AiStreamingText *raw = AiStreamingText::completed(_text, std::nullopt, this);
        raw->setObjectName(QStringLiteral("aiAnalysisUnparsedText"));
        _column->addWidget(raw);
        // Leaves before the toggle is created and connected, so a click can reach _toggleRawJson
        // only when _parsed holds a value.
        return;
    }
    _sections = _sectionsOf(*_parsed);
    // Worked out from the rows before any section is built, because the note has to stand above
    // all of them. It checks both the number of rows in a section and the content of each row.
    const bool cut = std::any_of(_sections.cbegin(), _sections.cend(), [](const ChapterAnalysisSection &section) {
        return section.rows.size() > shownRows || std::any_of(section.rows.cbegin(), section.rows.cend(), rowIsCut);
    });
    if (cut) {
        QLabel *note = viewLabel(appText(MessageKeys::aiAnalysisCutForDisplay), "bodySmall", this);
        note->setObjectName(QStringLiteral("aiAnalysisCutNote"));
        _column->addWidget(note);
        _column->addSpacing(6);
    }
    for (const ChapterAnalysisSection &section : _sections) {
        auto *box = new QWidget(this);
        box->setObjectName(QStringLiteral("aiAnalysisSection-") + section.key);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 12);
        column->setSpacing(4);
        column->addWidget(boldLabel(appText(section.key), "bodyMedium", box, 1.1));
        // A section with 250 events builds 100 cards; _sections itself keeps all 250.
        for (const Row &row : section.rows.mid(0, shownRows)) column->addWidget(rowWidget(row));
        _column->addWidget(box);
    }
    _toggle = new QPushButton(appText(MessageKeys::aiAnalysisRawJson), this);
    _toggle->setObjectName(QStringLiteral("aiAnalysisRawJsonToggle"));
    _toggle->setAccessibleName(_toggle->text());
    _toggle->setFlat(true);
    _toggle->setCursor(Qt::PointingHandCursor);
    connect(_toggle, &QPushButton::clicked, this, &AiChapterAnalysisResultView::_toggleRawJson);
    _column->addWidget(_toggle, 0, Qt::AlignLeft);
    // Gives the button its first icon; from here on _toggleRawJson keeps it in step.
    _refreshToggle();
}

// Flips the state first, as the rest of the method acts on the new value of _rawShown.
void AiChapterAnalysisResultView::_toggleRawJson() {
    _rawShown = !_rawShown;
    // Pretty-printing and laying out the JSON waits until someone asks for it, and happens once:
    // later clicks only hide or show the same widget.
    if (_rawShown && !_raw) {
        // Printed from the parsed object, not from _text, so prose around the JSON in the model's
        // answer does not appear here.
        _raw = AiStreamingText::completed(json::dumpPretty(*_parsed, 2), std::nullopt, this);
        _raw->setObjectName(QStringLiteral("aiAnalysisRawJsonText"));
        // The toggle was the last item in the column, so appending places the JSON directly below
        // it.
        _column->addWidget(_raw);
    }
    if (_raw) _raw->setVisible(_rawShown);
    _refreshToggle();
}

// Must run after every change of _rawShown, since the icon is not bound to it in any other way.
void AiChapterAnalysisResultView::_refreshToggle() { _toggle->setIcon(toggleIcon(_rawShown)); }

} // namespace inkvale
