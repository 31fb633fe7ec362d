/*
 * Exercises the reader sheet for a rhythm node together with its status label, body text, range
 * editor, AI actions and edit sheet. The first tests drive these parts with made-up nodes and
 * callbacks that record what they receive. The later ones open the sheet from the page's body over
 * a real database. Data goes in as RhythmNodeReaderInputs and comes back through callbacks, many
 * of them coroutines, so tests wait for a flag or a widget before they check a result. Label
 * checks need a live Texts object, since it installs the language for the whole process.
 */
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/library/presentation/library_graph_detail_body.h"
#include "features/story/data/story_repository.h"
#include "features/story/presentation/rhythm_beat_range_editor.h"
#include "features/story/presentation/rhythm_node_detail_actions.h"
#include "features/story/presentation/rhythm_node_edit_sheet.h"
#include "features/story/presentation/rhythm_node_reader_sheet.h"
#include "features/story/presentation/rhythm_tree_workspace.h"
#include "features/story/presentation/tree_graph_view.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"
#include "shared/presentation/shared_range_slider.h"
#include "rhythm_tree_fixture.h"
#include "story_test_support.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;
using namespace std::chrono_literals;

namespace rhythm_node_reader_sheet_test {

// Several rounds, because handling one event can post another, such as a layout request after a
// rebuild. The short wait also lets timers fire and delivers deferred deletes, which a bare
// processEvents call may leave queued.
void drain() {
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(1);
    }
}

// Puts a language in force for as long as the object lives. It leaves no language behind rather
// than restoring an earlier one, so of several objects alive at once the last one built decides.
struct Texts {
    explicit Texts(const QString &locale = QStringLiteral("en")) {
        // The tables are loaded and the locale is chosen before the runtime becomes current, so
        // widgets do not see it half set up.
        blockingWait(runtime.initialize(locale));
        blockingWait(runtime.setLocale(locale));
        LocalizationRuntime::setCurrent(&runtime);
        AppLanguage::setOverride(QLocale(locale));
    }
    ~Texts() {
        // The pointer is cleared in the destructor body, which runs before the runtime member is
        // destroyed, so it does not dangle.
        LocalizationRuntime::setCurrent(nullptr);
        AppLanguage::setOverride(std::nullopt);
    }
    LocalizationRuntime runtime{std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()};
};

// Makes a node whose title equals its id and whose block id is derived from it. Children are beats
// without a summary, numbered from 0: "s" with one child yields "s0".
RhythmTreeOutlineNode outlineNode(RhythmTreeOutlineLevel level, const QString &id, const QString &summary = {},
                                  int children = 0) {
    RhythmTreeOutlineNode node;
    node.node.id = id;
    node.blockId = QStringLiteral("block-") + id;
    node.level = level;
    node.title = id;
    node.summary = summary;
    for (int i = 0; i < children; ++i) node.children << outlineNode(RhythmTreeOutlineLevel::beat, id + QString::number(i));
    return node;
}

// Texts come back in the order of the widget tree, so a comparison with a list checks the order of
// the labels as well.
QStringList labelTexts(QWidget *root, const QString &name) {
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>(name)) texts << label->text();
    return texts;
}

// Reads the accessible names, so the tests also pin down what a screen reader is told.
QStringList chipTexts(QWidget *root) {
    QStringList texts;
    for (QWidget *chip : root->findChildren<QWidget *>(QStringLiteral("rhythm-reader-chip"))) texts << chip->accessibleName();
    return texts;
}

// The notice has to be a direct child of the window. Without one the result is an empty string, so
// a test can check for silence too.
QString snackIn(QWidget *window) {
    auto *label = window->findChild<QLabel *>(QStringLiteral("appSnackBar"), Qt::FindDirectChildrenOnly);
    return label ? label->text() : QString();
}

// A window hosting one reader made from inputs, as the sheet would hold it.
struct ReaderHost {
    // Declared first and so destroyed last: the window and its sheet go while the texts still
    // exist.
    Texts texts;
    QWidget window;
    // A test may delete the sheet itself, and the pointer then turns null instead of dangling.
    QPointer<RhythmNodeReaderSheet> sheet;
    int closed = 0;

    ReaderHost() {
        new QVBoxLayout(&window);
        window.resize(800, 700);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    RhythmNodeReaderSheet *open(RhythmNodeReaderInputs inputs) {
        sheet = new RhythmNodeReaderSheet(std::move(inputs), &window);
        sheet->closeSheet = [this] { ++closed; };
        window.layout()->addWidget(sheet);
        // The sheet must be laid out and shown before a test sends clicks to its buttons.
        drain();
        return sheet;
    }
    QPushButton *button(const QString &key) const { return sheet->findChild<QPushButton *>(key); }
    // An empty string means that the sheet has no status chip.
    QString status() const {
        QWidget *chip = sheet->findChild<QWidget *>(QStringLiteral("rhythm-detail-status"));
        return chip ? chip->accessibleName() : QString();
    }
    QString snack() { return snackIn(&window); }
};

// ---------------------------------------------------------------- status

TEST(RhythmNodeReaderTest, StatusComesFromTheBlockAndAnUnreadablePayloadReadsAsEmpty) {
    Texts texts;
    // The brackets balance, so the depth alone makes this text unreadable. It must be treated like
    // an empty payload.
    const QString deep = QString(10000, QLatin1Char('[')) + QString(10000, QLatin1Char(']'));
    // The rows follow the order of the checks. A missing block id outranks everything, then a
    // blank summary, and the origin in the payload counts after those. An origin that can't be
    // read leaves the node as planned, even though some of the broken texts contain the word
    // manual.
    const struct {
        const char *name;
        bool hasBlockId;
        QString summary;
        QString payload;
        QString sourceType;
        QString label;
    } cases[] = {
        {"no block id", false, "S", "{\"summaryOrigin\":\"manual\"}", "ai", "Unavailable"},
        {"blank summary", true, "  ", "{\"summaryOrigin\":\"manual\"}", "manual", "No summary yet"},
        {"manual origin", true, "S", "{\"summaryOrigin\":\"manual\"}", "ai", "Written by author"},
        {"template source", true, "S", "{}", "template", "Planned top-down"},
        {"derived, never stale here", true, "S", "{\"summaryOrigin\":\"aiDerived\",\"summaryFingerprint\":\"f\"}", "ai",
         "Summarized from children"},
        {"not JSON", true, "S", "{\"summaryOrigin\":\"manual\"", "ai", "Planned top-down"},
        {"not an object", true, "S", "[{\"summaryOrigin\":\"manual\"}]", "ai", "Planned top-down"},
        {"nested too deep", true, "S", deep, "ai", "Planned top-down"},
        {"origin of another type", true, "S", "{\"summaryOrigin\":1}", "ai", "Planned top-down"},
    };
    for (const auto &c : cases) {
        RhythmTreeOutlineNode node = outlineNode(RhythmTreeOutlineLevel::stage, QStringLiteral("n"), c.summary);
        StoryBlock block;
        block.id = *node.blockId;
        block.payloadJson = c.payload;
        block.sourceType = c.sourceType;
        // Cleared after the block has taken its id, since the copy above dereferences it.
        if (!c.hasBlockId) node.blockId.reset();
        const RhythmNodeDetailStatusView status = RhythmNodeDetailRules::_resolveNodeDetailStatus({block}, node);
        EXPECT_EQ(rhythmDetailStatusLabel(nullptr, status.status), c.label) << c.name;
    }
}

TEST(RhythmNodeReaderTest, PlaceholderAndPreviewShowOnlyTheBody) {
    ReaderHost host;
    RhythmNodeReaderInputs inputs;
    inputs.node = outlineNode(RhythmTreeOutlineLevel::book, RhythmTreeOutlineNode::placeholderBookId);
    // With no block behind it the placeholder has no status to show and nothing to act on, so both
    // the chip and the row of buttons are absent.
    inputs.node.blockId.reset();
    inputs.path = {inputs.node};
    host.open(inputs);
    EXPECT_FALSE(host.sheet->findChild<QWidget *>(QStringLiteral("rhythm-detail-status")));
    EXPECT_FALSE(host.sheet->findChild<QWidget *>(QStringLiteral("rhythm-reader-actions")));
    EXPECT_EQ(chipTexts(host.sheet), QStringList{"Book"});
    // A beat in the preview: no range editor without a range callback.
    inputs.node = outlineNode(RhythmTreeOutlineLevel::beat, QStringLiteral("b"), QStringLiteral("S"));
    // Replaces the inputs of the open sheet instead of making a new one. The range editor depends
    // on the callback and not merely on the node being a beat.
    host.sheet->setInputs(inputs);
    drain();
    EXPECT_FALSE(host.sheet->findChild<QWidget *>(QStringLiteral("rhythm-beat-range-editor")));
}

// ---------------------------------------------------------------- body

TEST(RhythmNodeReaderTest, BodyShowsPathTitleChipsAndTheRightText) {
    Texts texts;
    const QString empty = QStringLiteral("This node has no content yet. Select it and choose Edit to add a summary.");
    RhythmTreeOutlineNode book = outlineNode(RhythmTreeOutlineLevel::book, QStringLiteral("Book"));
    book.content = QStringLiteral("  The whole story.  ");
    // Content of a single blank counts as none, so this book falls through to the empty notice.
    RhythmTreeOutlineNode bareBook = book;
    bareBook.content = QStringLiteral(" ");
    // Summary blank and content filled, as with the book above, but a stage does not fall back to
    // its content. The pair pins down that difference.
    RhythmTreeOutlineNode stage = outlineNode(RhythmTreeOutlineLevel::stage, QStringLiteral("Rise"), QStringLiteral(" "));
    stage.content = QStringLiteral("Old notes");
    stage.startChapter = 1;
    stage.endChapter = 10;
    RhythmTreeOutlineNode beat = outlineNode(RhythmTreeOutlineLevel::beat, QStringLiteral("<b>Dawn</b>"),
                                             QStringLiteral("<i>plain</i>"));
    beat.startChapter = 3;
    beat.endChapter = 7;
    beat.plannedWordCount = 12000;
    RhythmTreeOutlineNode preface = outlineNode(RhythmTreeOutlineLevel::ancillary, QStringLiteral("Pre"), QStringLiteral("P"));
    preface.ancillaryKind = QStringLiteral("preface");
    RhythmTreeOutlineNode appendix = preface;
    // A kind other than "preface", here "notes", gets the Appendix chip. The copied title stays
    // "Pre".
    appendix.ancillaryKind = QStringLiteral("notes");
    const struct {
        const char *name;
        RhythmTreeOutlineNode node;
        QList<RhythmTreeOutlineNode> path;
        // A path with a single entry gives no crumbs at all: the lone book expects an empty list,
        // while book and stage expect two.
        QStringList crumbs;
        QStringList chips;
        // Empty when no section is expected. The text of the row is then looked for in the empty
        // notice instead of in a section.
        QString sectionLabel;
        QString text;
    } cases[] = {
        {"book falls back to content", book, {book}, {}, {"Book"}, "Book overview", "The whole story."},
        {"book with nothing", bareBook, {bareBook}, {}, {"Book"}, {}, empty},
        {"stage content is never shown", stage, {book, stage}, {"Book", "Rise"}, {"Major rhythm", "Ch. 1-10"}, {}, empty},
        {"beat, words ungrouped, texts plain", beat, {book, stage, beat}, {"Book", "Rise", "<b>Dawn</b>"},
         {"Minor rhythm", "Ch. 3-7", "~12000 words"}, "Summary", "<i>plain</i>"},
        {"preface", preface, {book, preface}, {"Book", "Pre"}, {"Preface"}, "Summary", "P"},
        {"appendix", appendix, {book, appendix}, {"Book", "Pre"}, {"Appendix"}, "Summary", "P"},
        {"missing from the outline", beat, {}, {}, {"Minor rhythm", "Ch. 3-7", "~12000 words"}, "Summary", "<i>plain</i>"},
    };
    for (const auto &c : cases) {
        QWidget context;
        QWidget *body = buildRhythmNodeReaderBody(&context, {}, c.node, c.path);
        EXPECT_EQ(labelTexts(body, QStringLiteral("rhythm-reader-crumb")), c.crumbs) << c.name;
        EXPECT_EQ(chipTexts(body), c.chips) << c.name;
        EXPECT_EQ(labelTexts(body, QStringLiteral("rhythm-reader-section-label")),
                  c.sectionLabel.isEmpty() ? QStringList() : QStringList{c.sectionLabel})
            << c.name;
        const QStringList shown = c.sectionLabel.isEmpty() ? labelTexts(body, QStringLiteral("rhythm-reader-empty"))
                                                           : labelTexts(body, QStringLiteral("rhythm-reader-section-text"));
        EXPECT_EQ(shown, QStringList{c.text}) << c.name;
        // By default a QLabel guesses the format and would show <b>Dawn</b> in bold. Titles and
        // summaries are the author's text, so every label that has any must be set to plain.
        for (QLabel *label : body->findChildren<QLabel *>()) {
            if (!label->text().isEmpty()) {
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << c.name;
            }
        }
    }
}

TEST(RhythmNodeReaderTest, ChineseTextsComeFromTheTables) {
    Texts texts(QStringLiteral("zh"));
    // A stage with neither summary nor range reaches both the empty notice and the level chip, so
    // one node covers two translated texts.
    RhythmTreeOutlineNode stage = outlineNode(RhythmTreeOutlineLevel::stage, QStringLiteral("S"));
    QWidget context;
    QWidget *body = buildRhythmNodeReaderBody(&context, {}, stage, {});
    EXPECT_EQ(labelTexts(body, QStringLiteral("rhythm-reader-empty")),
              QStringList{QStringLiteral("这个节点还没有内容，选中节点后点“编辑”即可补充摘要。")});
    EXPECT_EQ(chipTexts(body).value(0), QStringLiteral("大节奏"));
}

// ---------------------------------------------------------------- range editor

TEST(RhythmBeatRangeEditorTest, BoundsFollowTheStageWithoutReversedLimits) {
    // The expected values are the lower and upper limit, the start and end put inside them, and
    // the number of steps. A stage 1-10 with a beat 3-7 gives 1, 10, 3, 7 and 10 - 1 = 9 steps.
    // Where the limits coincide there are no steps, which is written as nullopt.
    const struct {
        const char *name;
        // For a reversed stage such as 8-5 the upper limit can't be 5. It becomes the larger of
        // the stage start and the beat end: 9 for a beat ending at 9, but 8 for one ending at 2. A
        // range of 6 to 2 is lifted to 6-6.
        qint64 stageStart, stageEnd, beatEnd, editedStart, editedEnd;
        RhythmBeatRangeBounds expected;
    } cases[] = {
        {"inside", 1, 10, 7, 3, 7, {1, 10, 3, 7, 9}},
        {"stage from 0", 0, 10, 4, 2, 4, {1, 10, 2, 4, 9}},
        {"inverted stage, beat end above", 8, 5, 9, 6, 9, {8, 9, 8, 9, 1}},
        {"inverted stage, beat end below", 8, 5, 2, 1, 2, {8, 8, 8, 8, std::nullopt}},
        {"one chapter", 4, 4, 4, 4, 4, {4, 4, 4, 4, std::nullopt}},
        {"stored range partly outside", 5, 10, 12, 3, 12, {5, 10, 5, 10, 5}},
        {"end below start is lifted", 1, 10, 5, 6, 2, {1, 10, 6, 6, 9}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(rhythmBeatRangeBounds(c.stageStart, c.stageEnd, c.beatEnd, c.editedStart, c.editedEnd), c.expected)
            << c.name;
    }
}

struct RangeHost {
    Texts texts;
    QWidget window;
    RhythmBeatRangeEditor *editor = nullptr;
    QList<std::pair<qint64, qint64>> submitted;
    // What a save answers: no value means accepted, and a text is the reason for a refusal.
    std::function<QCoro::Task<std::optional<QString>>()> answer = []() -> QCoro::Task<std::optional<QString>> {
        co_return std::nullopt;
    };
    int saved = 0;
    QStringList failures;

    RangeHost(qint64 beatStart, qint64 beatEnd, qint64 stageStart, qint64 stageEnd) {
        RhythmTreeOutlineNode beat = outlineNode(RhythmTreeOutlineLevel::beat, QStringLiteral("b"));
        beat.startChapter = beatStart;
        beat.endChapter = beatEnd;
        RhythmTreeOutlineNode stage = outlineNode(RhythmTreeOutlineLevel::stage, QStringLiteral("s"));
        stage.startChapter = stageStart;
        stage.endChapter = stageEnd;
        editor = new RhythmBeatRangeEditor(
            beat, stage,
            [this](qint64 start, qint64 end) {
                // The answer is looked up at the time of the submit, so a test can replace it
                // after the editor has been built.
                submitted << std::make_pair(start, end);
                return answer();
            },
            &window);
        editor->onSaved = [this] { ++saved; };
        editor->onFailure = [this](const QString &text) { failures << text; };
        new QVBoxLayout(&window);
        window.layout()->addWidget(editor);
        window.resize(480, 200);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QString summary() const { return editor->findChild<QLabel *>(QStringLiteral("rhythm-range-summary"))->text(); }
    // The label exists even without an error and is merely hidden, so tests ask whether it is
    // visible and not whether it was found.
    QLabel *error() const { return editor->findChild<QLabel *>(QStringLiteral("rhythm-range-error")); }
    bool saveEnabled() const { return editor->saveButton()->isEnabled(); }
};

TEST(RhythmBeatRangeEditorTest, ShowsTheRangeAndOffersSaveOnlyForAChange) {
    // Both ends count, so 3 to 7 is 7 - 3 + 1 = 5 chapters.
    RangeHost host(3, 7, 1, 10);
    EXPECT_EQ(host.summary(), QStringLiteral("Ch. 3–7 · 5 chapters"));
    SharedRangeSlider *slider = host.editor->slider();
    EXPECT_EQ(slider->startThumb()->minimum(), 1);
    EXPECT_EQ(slider->startThumb()->maximum(), 10);
    EXPECT_FALSE(host.saveEnabled());
    slider->moveEndTo(8.5);
    EXPECT_EQ(host.editor->rangeEndChapter(), 9) << "halves round away from zero";
    EXPECT_TRUE(host.saveEnabled());
    // 7.2 rounds to 7, the stored end. Save looks at the resulting range and not at whether a
    // thumb has been moved.
    slider->moveEndTo(7.2);
    EXPECT_FALSE(host.saveEnabled()) << "back on the stored range";

    // The stored range 3-12 sticks out of the stage 5-10 and is shown as 5-10. That correction
    // does not count as a change by the user, so Save stays off.
    RangeHost clamped(3, 12, 5, 10);
    EXPECT_EQ(clamped.summary(), QStringLiteral("Ch. 5–10 · 6 chapters"));
    EXPECT_FALSE(clamped.saveEnabled());
    RangeHost single(4, 4, 4, 4);
    // In a stage of one chapter both thumbs are held at 4, whatever value they are sent to.
    single.editor->slider()->moveStartTo(3);
    single.editor->slider()->moveEndTo(9);
    EXPECT_FALSE(single.saveEnabled());
}

TEST(RhythmBeatRangeEditorTest, ThumbsAreNamedAndMoveByWholeChaptersFromTheKeyboard) {
    RangeHost host(3, 7, 1, 10);
    SharedRangeSliderThumb *start = host.editor->slider()->startThumb();
    SharedRangeSliderThumb *end = host.editor->slider()->endThumb();
    EXPECT_EQ(start->accessibleName(), QStringLiteral("Start chapter"));
    EXPECT_EQ(end->accessibleName(), QStringLiteral("End chapter"));
    // Asks through the accessibility interface, so the value announced to a screen reader has to
    // be the chapter number itself.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(start);
    ASSERT_TRUE(accessible && accessible->valueInterface());
    EXPECT_EQ(accessible->valueInterface()->currentValue().toInt(), 3);
    start->setFocus();
    // One key press is one chapter: the start goes from 3 to 4 and the end from 7 to 6, which
    // leaves 6 - 4 + 1 = 3 chapters.
    QTest::keyClick(start, Qt::Key_Right);
    EXPECT_EQ(host.editor->rangeStartChapter(), 4);
    QTest::keyClick(end, Qt::Key_Left);
    EXPECT_EQ(host.editor->rangeEndChapter(), 6);
    EXPECT_EQ(host.summary(), QStringLiteral("Ch. 4–6 · 3 chapters"));
}

TEST(RhythmBeatRangeEditorTest, ARefusalStaysUntilTheNextMoveAndTheSliderIsInertWhileSaving) {
    RangeHost host(3, 7, 1, 10);
    host.answer = []() -> QCoro::Task<std::optional<QString>> {
        // The pause keeps the save open long enough for the test to act while it is running.
        co_await QCoro::sleepFor(30ms);
        co_return QStringLiteral("Neighbouring minor rhythms must keep at least one chapter each.");
    };
    host.editor->slider()->moveEndTo(10);
    // The click returns as soon as the save starts to wait, so the saving state can be checked
    // right after it.
    QTest::mouseClick(host.editor->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(host.editor->isSaving());
    EXPECT_FALSE(host.saveEnabled());
    // Tries the keyboard and a direct move, since both have to be ignored. Otherwise the editor
    // would show a range other than the one being saved.
    QTest::keyClick(host.editor->slider()->startThumb(), Qt::Key_Right);
    host.editor->slider()->moveStartTo(1);
    EXPECT_EQ(host.editor->rangeStartChapter(), 3) << "inert while saving";
    ASSERT_TRUE(waitUntil([&] { return !host.editor->isSaving(); }));
    // One submission, with the values from before the attempts above.
    EXPECT_EQ(host.submitted, (QList<std::pair<qint64, qint64>>{{3, 10}}));
    EXPECT_TRUE(host.error()->isVisible());
    EXPECT_EQ(host.error()->text(), QStringLiteral("Neighbouring minor rhythms must keep at least one chapter each."));
    EXPECT_EQ(host.editor->rangeEndChapter(), 10) << "the values stay for another try";
    EXPECT_EQ(host.saved, 0);
    // The refusal was about the range 3-10. Another end makes it outdated, so the message goes
    // with the move.
    host.editor->slider()->moveEndTo(9);
    EXPECT_FALSE(host.error()->isVisible());
}

TEST(RhythmBeatRangeEditorTest, AThrowingSaveIsReportedAndKeepsTheValues) {
    RangeHost host(3, 7, 1, 10);
    host.answer = []() -> QCoro::Task<std::optional<QString>> {
        throw StateError(QStringLiteral("disk full"));
        // Not reached, but its co_return makes the lambda a coroutine. The exception therefore
        // travels in the task and appears where the task is awaited, not at the call.
        co_return std::nullopt;
    };
    host.editor->slider()->moveStartTo(2);
    // Waits on the submit itself instead of clicking, so everything after the exception has
    // finished before the checks.
    blockingWait(host.editor->_submitRange());
    EXPECT_EQ(host.failures, QStringList{"disk full"});
    EXPECT_FALSE(host.editor->isSaving());
    EXPECT_EQ(host.editor->rangeStartChapter(), 2);
    // The start is 2 and the stored one 3, so there is still a change to save and the user can try
    // again.
    EXPECT_TRUE(host.saveEnabled());
    EXPECT_EQ(host.saved, 0);
}

// ---------------------------------------------------------------- AI actions

TEST(RhythmNodeDetailActionsTest, RulesTellWhatMayRunAndWhyNot) {
    Texts texts;
    const QString needsSummary = QStringLiteral("Write a summary for this node first.");
    const QString needsEmpty =
        QStringLiteral("This node already has a next level. Generate works only on a node without one.");
    const QString needsChildren = QStringLiteral("This node has no next level to summarize from.");
    // Has both a summary and a child, which would allow summarizing for an ordinary book. It is
    // refused because it is the placeholder, with the general reasons.
    RhythmTreeOutlineNode placeholder = outlineNode(RhythmTreeOutlineLevel::book, RhythmTreeOutlineNode::placeholderBookId,
                                                    QStringLiteral("S"), 1);
    // In each row a reason is present exactly when the action is refused. A beat may be summarized
    // without children and may generate with them, while a stage needs children for the one and
    // must have none for the other. The ideographic space in one row counts as blank.
    const struct {
        const char *name;
        RhythmTreeOutlineNode node;
        bool canSummarize;
        std::optional<QString> summarizeReason;
        bool canGenerate;
        std::optional<QString> generateReason;
    } cases[] = {
        {"stage with children", outlineNode(RhythmTreeOutlineLevel::stage, "s", "S", 2), true, {}, false, needsEmpty},
        {"stage without children", outlineNode(RhythmTreeOutlineLevel::stage, "s", "S"), false, needsChildren, true, {}},
        {"stage without summary", outlineNode(RhythmTreeOutlineLevel::stage, "s", " \u3000 "), false, needsChildren, false,
         needsSummary},
        {"beat with chapters", outlineNode(RhythmTreeOutlineLevel::beat, "b", "S", 2), true, {}, true, {}},
        {"beat without summary", outlineNode(RhythmTreeOutlineLevel::beat, "b", "  "), true, {}, false, needsSummary},
        {"book with stages", outlineNode(RhythmTreeOutlineLevel::book, "k", "S", 1), true, {}, false, needsEmpty},
        {"placeholder", placeholder, false, QStringLiteral("Cannot summarize now"), false,
         QStringLiteral("Cannot generate children now")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(RhythmNodeDetailRules::_canSummarize(c.node), c.canSummarize) << c.name;
        EXPECT_EQ(RhythmNodeDetailRules::_summarizeDisabledReason(c.node), c.summarizeReason) << c.name;
        EXPECT_EQ(RhythmNodeDetailRules::_canGenerateChildren(c.node), c.canGenerate) << c.name;
        EXPECT_EQ(RhythmNodeDetailRules::_generateDisabledReason(c.node), c.generateReason) << c.name;
    }
}

// Plays the AI side. It logs which runner was called with which node, and its answer, delay and
// exception can be changed between two presses.
struct AiCalls {
    QStringList calls;
    // The summary each chapter generation was given for its beat.
    QStringList beatSummaries;
    std::optional<QString> summary = QStringLiteral("Fresh summary");
    // Called before the answer is given, if set. Tests put a lambda here that throws.
    std::function<void()> throwing;
    std::chrono::milliseconds delay{0};

    RhythmNodeAiRunners runners() {
        RhythmNodeAiRunners r;
        r.summarizeNode = [this](RhythmTreeOutlineNode node) -> QCoro::Task<std::optional<QString>> {
            // Logged before any wait, so a second press that got through while the first is still
            // sleeping would show up in the list.
            calls << QStringLiteral("summarize ") + node.id();
            const auto wait = delay;
            if (wait.count() > 0) co_await QCoro::sleepFor(wait);
            if (throwing) throwing();
            const std::optional<QString> answer = summary;
            co_return answer;
        };
        r.generateChildren = [this](RhythmTreeOutlineNode node) -> QCoro::Task<> {
            calls << QStringLiteral("children ") + node.id();
            co_return;
        };
        r.generateChapters = [this](RhythmTreeOutlineNode beat, RhythmTreeOutlineNode stage) -> QCoro::Task<bool> {
            // Names both nodes, so a test also sees that the beat came with its own stage.
            calls << QStringLiteral("chapters ") + beat.id() + QLatin1Char('/') + stage.id();
            beatSummaries << beat.summary;
            co_return true;
        };
        return r;
    }
};

RhythmNodeReaderInputs readerInputs(const RhythmTreeOutlineNode &node, const RhythmTreeOutlineNode &parent,
                                    const RhythmNodeAiRunners &runners) {
    RhythmNodeReaderInputs inputs;
    inputs.node = node;
    inputs.parent = parent;
    inputs.path = {parent, node};
    inputs.canEdit = true;
    // The status is fixed as planned, so a sheet built from these inputs starts with "Planned
    // top-down". The actions follow from the node, its parent and the runners; empty runners give
    // no AI buttons.
    inputs.actions = RhythmNodeDetailRules::build(node, parent, runners, {RhythmNodeDetailStatus::planned});
    return inputs;
}

TEST(RhythmNodeDetailActionsTest, PressesRunTheRightRunnerOrExplainWhyNot) {
    ReaderHost host;
    AiCalls ai;
    const RhythmTreeOutlineNode stage = outlineNode(RhythmTreeOutlineLevel::stage, QStringLiteral("s"), QStringLiteral("S"), 1);
    const RhythmTreeOutlineNode beat = stage.children.first();
    // The child comes without a summary, and generating needs one, so a copy with a text is used.
    RhythmTreeOutlineNode summarizedBeat = beat;
    summarizedBeat.summary = QStringLiteral("B");
    host.open(readerInputs(summarizedBeat, stage, ai.runners()));
    QTest::mouseClick(host.button(QStringLiteral("rhythm-detail-generate")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !host.sheet->isAiRunning(); }));
    EXPECT_EQ(ai.calls, QStringList{"chapters s0/s"});

    // The same sheet gets a stage that already has a child. Its Generate button stays clickable,
    // and the press shows the reason instead of starting a run.
    host.sheet->setInputs(readerInputs(stage, outlineNode(RhythmTreeOutlineLevel::book, "k"), ai.runners()));
    drain();
    QTest::mouseClick(host.button(QStringLiteral("rhythm-detail-generate")), Qt::LeftButton);
    drain();
    EXPECT_EQ(host.snack(),
              QStringLiteral("This node already has a next level. Generate works only on a node without one."));
    EXPECT_EQ(ai.calls.size(), 1) << "a refused press never reaches the host";

    // No runners, no AI buttons; Edit only with a save callback.
    RhythmNodeReaderInputs off = readerInputs(stage, stage, {});
    host.sheet->setInputs(off);
    drain();
    EXPECT_FALSE(host.button(QStringLiteral("rhythm-detail-generate")));
    EXPECT_FALSE(host.button(QStringLiteral("rhythm-detail-summarize")));
    EXPECT_FALSE(host.button(QStringLiteral("rhythm-detail-edit")));
    // With neither runners nor a save callback no button is left, and the row that holds them goes
    // too.
    EXPECT_FALSE(host.sheet->findChild<QWidget *>(QStringLiteral("rhythm-reader-actions")));
}

TEST(RhythmNodeDetailActionsTest, ASummaryTurnsTheChipUntilTheSheetIsRebuiltFromItsInputs) {
    ReaderHost host;
    AiCalls ai;
    // Long enough to look at the sheet while the run is under way.
    ai.delay = 20ms;
    const RhythmTreeOutlineNode stage = outlineNode(RhythmTreeOutlineLevel::stage, QStringLiteral("s"), QStringLiteral("S"), 1);
    const RhythmNodeReaderInputs inputs = readerInputs(stage, outlineNode(RhythmTreeOutlineLevel::book, "k"), ai.runners());
    host.open(inputs);
    EXPECT_EQ(host.status(), QStringLiteral("Planned top-down"));
    QTest::mouseClick(host.button(QStringLiteral("rhythm-detail-summarize")), Qt::LeftButton);
    EXPECT_TRUE(host.sheet->isAiRunning());
    // Both buttons are off and not just the pressed one, because two runs on one node must not
    // overlap.
    for (const char *key : {"rhythm-detail-generate", "rhythm-detail-summarize"}) {
        EXPECT_FALSE(host.button(QString::fromLatin1(key))->isEnabled()) << key;
    }
    QTest::mouseClick(host.button(QStringLiteral("rhythm-detail-summarize")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !host.sheet->isAiRunning(); }));
    drain();
    EXPECT_EQ(ai.calls, QStringList{"summarize s"}) << "one action at a time";
    EXPECT_EQ(host.status(), QStringLiteral("Summarized from children"));
    EXPECT_EQ(labelTexts(host.sheet, QStringLiteral("rhythm-reader-section-text")), QStringList{"Fresh summary"});

    // These inputs still carry the old summary "S". The chip goes back to the status they state,
    // but the newer text written in this sheet is kept.
    host.sheet->setInputs(inputs);
    drain();
    EXPECT_EQ(host.status(), QStringLiteral("Planned top-down"));
    EXPECT_EQ(labelTexts(host.sheet, QStringLiteral("rhythm-reader-section-text")), QStringList{"Fresh summary"});

    // No value means that the run wrote no summary.
    ai.summary.reset();
    QTest::mouseClick(host.button(QStringLiteral("rhythm-detail-summarize")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !host.sheet->isAiRunning(); }));
    EXPECT_EQ(host.status(), QStringLiteral("Planned top-down")) << "nothing written, nothing changes";

    // The exception has no message, so the notice has to fall back to a general text. The button
    // must come back afterwards for another try.
    ai.throwing = [] { throw StateError(QString()); };
    QTest::mouseClick(host.button(QStringLiteral("rhythm-detail-summarize")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !host.sheet->isAiRunning(); }));
    drain();
    EXPECT_EQ(host.snack(), QStringLiteral("Action failed. Try again later."));
    EXPECT_TRUE(host.button(QStringLiteral("rhythm-detail-summarize"))->isEnabled());
}

TEST(RhythmNodeDetailActionsTest, TheStatusChipWidensWithTheFontTheSheetGivesIt) {
    ReaderHost host;
    const RhythmTreeOutlineNode stage = outlineNode(RhythmTreeOutlineLevel::stage, QStringLiteral("s"), QStringLiteral("S"), 1);
    host.open(readerInputs(stage, outlineNode(RhythmTreeOutlineLevel::book, "k"), {}));
    QFont wide(QStringLiteral("DejaVu Sans Mono"));
    wide.setPixelSize(18);
    // The font changes after the sheet has been laid out, so the chip must work out its width anew
    // and not keep the first one.
    host.window.setFont(wide);
    drain();
    QWidget *chip = host.sheet->findChild<QWidget *>(QStringLiteral("rhythm-detail-status"));
    ASSERT_NE(chip, nullptr);
    // Builds the font the label is drawn in, with the same role and weight, since measuring in
    // another font would prove nothing.
    QFont shown = ThemeService::instance()->theme().font(AppTextRole::bodySmall, chip->font());
    shown.setWeight(QFont::Weight(600));
    // What is left beside the icon and the gaps holds the whole label: nothing is cut.
    const int textWidth = chip->width() - (12 + 16 + 6) - 14;
    // elidedText returns the text unchanged if it fits and puts an ellipsis in it if not. A chip
    // 200 pixels wide would leave 200 - 34 - 14 = 152 for the label.
    EXPECT_EQ(QFontMetrics(shown).elidedText(host.status(), Qt::ElideRight, textWidth), host.status());
}

TEST(RhythmNodeDetailActionsTest, ClosingDuringARunEndsQuietly) {
    ReaderHost host;
    AiCalls ai;
    ai.delay = 30ms;
    const RhythmTreeOutlineNode stage = outlineNode(RhythmTreeOutlineLevel::stage, QStringLiteral("s"), QStringLiteral("S"), 1);
    host.open(readerInputs(stage, stage, ai.runners()));
    QTest::mouseClick(host.button(QStringLiteral("rhythm-detail-summarize")), Qt::LeftButton);
    // The runner is asleep at this point, so its answer arrives when there is no sheet left to
    // receive it.
    delete host.sheet;
    // Twice the delay of the runner, so that its wake-up falls inside the test.
    QTest::qWait(60);
    drain();
    EXPECT_EQ(ai.calls, QStringList{"summarize s"});
    EXPECT_TRUE(host.snack().isEmpty());
}

// ---------------------------------------------------------------- edit sheet

TEST(RhythmNodeEditSheetTest, SubmitFollowsATrimmedChangeAndRestorePutsTheStoredTextsBack) {
    Texts texts;
    RhythmTreeOutlineNode node = outlineNode(RhythmTreeOutlineLevel::stage, QStringLiteral("Rise"), QStringLiteral("Plan"));
    RhythmNodeEditSheetBody body(node);
    EXPECT_FALSE(body.submitButton()->isEnabled());
    body.summaryField()->setPlainText(QStringLiteral("Plan  \n"));
    EXPECT_FALSE(body.submitButton()->isEnabled()) << "only spaces added";
    body.titleField()->setPlainText(QStringLiteral(" Fall "));
    EXPECT_TRUE(body.submitButton()->isEnabled());
    EXPECT_EQ(body.draft(), (RhythmNodeEditDraft{QStringLiteral("Fall"), QStringLiteral("Plan")}));
    body.titleField()->setPlainText(QStringLiteral("   "));
    EXPECT_FALSE(body.submitButton()->isEnabled()) << "a blank title";
    // Restore brings back the stored title and summary in one step, and with no difference left
    // the submit button goes off again.
    body.findChild<QPushButton *>(QStringLiteral("rhythm-edit-restore"))->click();
    EXPECT_EQ(body.titleField()->toPlainText(), QStringLiteral("Rise"));
    EXPECT_FALSE(body.submitButton()->isEnabled());
    EXPECT_FALSE(body.hasLegacyContent());

    node.title = QStringLiteral("Rise  ");
    // The trimmed field reads "Rise", but the stored title still ends in two blanks. The two
    // differ before anyone types, so the padding can be saved away.
    RhythmNodeEditSheetBody padded(node);
    EXPECT_TRUE(padded.submitButton()->isEnabled()) << "stored values are compared as stored";
}

TEST(RhythmNodeEditSheetTest, LegacyNotesMergeOnceIntoTheSummary) {
    // Notes are trimmed and appended after an empty line, unless the summary is blank or already
    // contains them. Without notes the summary comes back untouched, with its outer blanks,
    // whereas the other rows trim it.
    const struct {
        const char *name;
        QString summary;
        QString content;
        QString merged;
    } cases[] = {
        {"empty summary", " ", " notes ", "notes"},
        {"already contained", " Plan with notes inside ", "notes", "Plan with notes inside"},
        {"joined", "Plan", "notes", "Plan\n\nnotes"},
        {"no notes", " Plan ", "  ", " Plan "},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(rhythmSummaryWithLegacyContent(c.summary, c.content), c.merged) << c.name;
    }
    Texts texts;
    RhythmTreeOutlineNode node = outlineNode(RhythmTreeOutlineLevel::beat, QStringLiteral("b"), QStringLiteral("Plan"));
    node.content = QStringLiteral("Old notes");
    RhythmNodeEditSheetBody body(node);
    ASSERT_TRUE(body.hasLegacyContent());
    auto *merge = body.findChild<QPushButton *>(QStringLiteral("rhythm-edit-merge-content"));
    ASSERT_TRUE(merge);
    // The second click finds "Old notes" in the summary already and adds nothing.
    merge->click();
    merge->click();
    EXPECT_EQ(body.summaryField()->toPlainText(), QStringLiteral("Plan\n\nOld notes"));
    EXPECT_TRUE(body.submitButton()->isEnabled());
}

TEST(RhythmNodeEditSheetTest, AThrowingSaveLeavesANoticeAndTheOldValues) {
    ReaderHost host;
    const RhythmTreeOutlineNode stage = outlineNode(RhythmTreeOutlineLevel::stage, QStringLiteral("Rise"), QStringLiteral("S"));
    RhythmNodeReaderInputs inputs = readerInputs(stage, stage, {});
    QStringList saves;
    // Records the texts before it throws, which proves that the save was tried with the new
    // values.
    inputs.onSaveEdit = [&saves](QString title, QString summary, QString content) -> QCoro::Task<bool> {
        saves << title + QLatin1Char('|') + summary + QLatin1Char('|') + content;
        throw StateError(QStringLiteral("database is locked"));
        co_return true;
    };
    host.open(inputs);
    // Stands in for the edit sheet and answers with a finished draft, so the test is about the
    // saving and not about typing.
    host.sheet->editSheetOpener = [](QWidget *, RhythmTreeOutlineNode) -> QCoro::Task<std::optional<RhythmNodeEditDraft>> {
        co_return RhythmNodeEditDraft{QStringLiteral("Fall"), QStringLiteral("New")};
    };
    QTest::mouseClick(host.button(QStringLiteral("rhythm-detail-edit")), Qt::LeftButton);
    // The list fills before the exception and the flag falls after it has been dealt with, so both
    // are needed to know that the save is over.
    ASSERT_TRUE(waitUntil([&] { return !saves.isEmpty() && !host.sheet->isEditSaving(); }));
    drain();
    // The third part is the node's content, which the draft does not carry. It is empty for this
    // node.
    EXPECT_EQ(saves, QStringList{"Fall|New|"});
    EXPECT_EQ(host.snack(), QStringLiteral("database is locked"));
    // The sheet takes over the new title after a successful save, so a failed one leaves the old
    // title and the old status.
    EXPECT_EQ(host.sheet->workingNode().title, QStringLiteral("Rise"));
    EXPECT_EQ(host.status(), QStringLiteral("Planned top-down"));
    EXPECT_TRUE(host.button(QStringLiteral("rhythm-detail-edit"))->isEnabled());
}

// ---------------------------------------------------------------- through the page's body

// A rhythm tree over a real database, shown by the page's body with stub AI runs.
struct PageHost {
    Texts texts;
    StoryFixture fx;
    std::shared_ptr<StoryRepository> repo = fx.repository;
    StoryWork work = fx.newWork(QStringLiteral("Lantern"));
    // Members are built in this order: the tree needs the repository and the work above it. B1 has
    // a summary and B2 has none, and together they fill the stage, so moving their border affects
    // both.
    RhythmTreeWritten tree = writeRhythmTree(
        *repo, work.id,
        QStringLiteral("book 1-9 { stage \"S1\" 1-9 = \"Stage plan\" { beat \"B1\" 1-4 = \"First\"; beat \"B2\" 5-9 } }"));
    QWidget window;
    QPointer<LibraryGraphDetailBody> body;
    AiCalls ai;
    // Read again at every question from the page, so a test can switch AI off while a sheet is
    // open.
    bool aiOn = true;

    PageHost() {
        // A static switch for the whole process. With it off the canvas does not animate, and
        // tests need not wait for it.
        CanvasViewController::animationsEnabled = false;
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.resize(1100, 760);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void open(bool withAi = true) {
        LibraryGraphDetailBodyParams p;
        p.repository = repo;
        p.registry = std::make_shared<StoryGraphViewRegistry>(builtInStoryGraphViewContributions());
        p.workId = work.id;
        p.graphId = tree.graphId;
        if (withAi) {
            const RhythmNodeAiRunners runners = ai.runners();
            p.runRhythmNodeSummary = runners.summarizeNode;
            p.runRhythmGenerateChildren = runners.generateChildren;
            p.runRhythmGenerateChapters = runners.generateChapters;
            p.aiEnabled = [this]() -> QCoro::Task<bool> {
                const bool on = aiOn;
                co_return on;
            };
        }
        body = new LibraryGraphDetailBody(std::move(p), &window);
        window.layout()->addWidget(body);
        // The outline loads in the background. Looking up a node before it is there would give an
        // empty one.
        ASSERT_TRUE(waitUntil([&] { return body->rhythmWorkspace() && !body->rhythmWorkspace()->outline().nodesById.isEmpty(); }));
        drain();
    }
    RhythmNodeReaderSheet *reader() const { return window.findChild<RhythmNodeReaderSheet *>(); }
    // Opens the reader through the workspace's own callback instead of a click on the canvas, with
    // the node as the outline holds it. The sheet appears later, hence the wait. The result is
    // null if it never does, so callers check it.
    RhythmNodeReaderSheet *openReader(const QString &title) {
        RhythmTreeWorkspace *workspace = body->rhythmWorkspace();
        workspace->nodeReaderOpener(workspace->outline().nodesById.value(tree.nodeIds.value(title)));
        EXPECT_TRUE(waitUntil([&] { return reader(); }));
        drain();
        return reader();
    }
    QPushButton *button(const QString &key) const { return reader()->findChild<QPushButton *>(key); }
    QString status() const { return reader()->findChild<QWidget *>(QStringLiteral("rhythm-detail-status"))->accessibleName(); }
};

TEST(RhythmNodeReaderHostTest, RangeSavesThroughTheRepository) {
    PageHost host;
    host.open();
    RhythmNodeReaderSheet *reader = host.openReader(QStringLiteral("B1"));
    ASSERT_TRUE(reader);
    EXPECT_EQ(host.body->selectedNodeId(), host.tree.nodeIds.value(QStringLiteral("B1")));
    EXPECT_EQ(reader->inputs().parent.title, QStringLiteral("S1"));
    RhythmBeatRangeEditor *editor = reader->rangeEditor();
    ASSERT_TRUE(editor);

    // B2 occupies 5-9, so stretching B1 to 9 would leave it without a chapter, and the save is
    // refused.
    editor->slider()->moveEndTo(9);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return editor->rangeError().has_value(); }));
    EXPECT_EQ(*editor->rangeError(), QStringLiteral("Neighbouring minor rhythms must keep at least one chapter each."));
    EXPECT_TRUE(host.reader()) << "a refusal keeps the reader open";

    // Moving the end clears the refusal. Shortening B1 to 3 hands chapter 4 to B2, whose start
    // moves from 5 to 4, and the accepted save closes the reader.
    editor->slider()->moveEndTo(3);
    EXPECT_FALSE(editor->rangeError());
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !host.reader(); }));
    // The first two entries belong to the book and the stage and are skipped.
    EXPECT_EQ(storedRhythmRanges(*host.repo, host.work.id).mid(2), (QStringList{"B1 1-3", "B2 4-9"}));
}

TEST(RhythmNodeReaderHostTest, ARangeStoredWhileThePageClosesStillCountsAsSaved) {
    PageHost host;
    host.open();
    const StoryGraphNode b1 = host.body->rhythmWorkspace()->outline().nodesById.value(host.tree.nodeIds.value("B1")).node;
    QCoro::Task<std::optional<QString>> change = host.body->_changeBeatRange(b1, 1, 2);
    QPointer<LibraryGraphDetailBody> body = host.body;
    // Deletes the page on the first report of changed tables, while the change is still running.
    // Further reports find the pointer null, and deleting null does nothing.
    const QMetaObject::Connection closing = QObject::connect(
        &host.repo->database(), &AppDatabase::tablesUpdated, &host.window, [body] { delete body.data(); });
    const std::optional<QString> answer = blockingWait(std::move(change));
    QObject::disconnect(closing);
    EXPECT_FALSE(body);
    // No value means success. The range is already stored, so losing the page must not turn the
    // answer into an error.
    EXPECT_EQ(answer, std::nullopt);
    EXPECT_EQ(storedRhythmRanges(*host.repo, host.work.id).mid(2), (QStringList{"B1 1-2", "B2 3-9"}));
}

TEST(RhythmNodeReaderHostTest, EditSavesThroughTheMutationServiceAndUpdatesChipAndPath) {
    PageHost host;
    host.open();
    RhythmNodeReaderSheet *reader = host.openReader(QStringLiteral("B1"));
    ASSERT_TRUE(reader);
    QTest::mouseClick(host.button(QStringLiteral("rhythm-detail-edit")), Qt::LeftButton);
    RhythmNodeEditSheetBody *edit = nullptr;
    // The assignment inside the condition is intended: it keeps the edit sheet once it has been
    // found.
    ASSERT_TRUE(waitUntil([&] { return (edit = host.window.findChild<RhythmNodeEditSheetBody *>()); }));
    edit->titleField()->setPlainText(QStringLiteral("Opening"));
    edit->summaryField()->setPlainText(QStringLiteral("  Who arrives  "));
    QTest::mouseClick(edit->submitButton(), Qt::LeftButton);
    // The sheet takes over the title after the save, so this also waits for the database.
    ASSERT_TRUE(waitUntil([&] { return reader->workingNode().title == QStringLiteral("Opening"); }));
    drain();
    EXPECT_EQ(host.status(), QStringLiteral("Written by author"));
    EXPECT_EQ(labelTexts(reader, QStringLiteral("rhythm-reader-crumb")).last(), QStringLiteral("Opening"));
    // Looks the block up by its new title, which shows that the title was stored too. The blanks
    // around the summary are gone.
    const StoryBlock stored = rhythmBlock(*host.repo, host.work.id, QStringLiteral("Opening"));
    EXPECT_EQ(stored.summary, QStringLiteral("Who arrives"));
}

// A summary written in the sheet is what the sheet then shows and what Generate goes by: the
// beat that had none can be generated from at once.
TEST(RhythmNodeReaderHostTest, AfterEditTheSheetShowsTheNewSummaryAndGenerateUsesIt) {
    PageHost host;
    host.open();
    RhythmNodeReaderSheet *reader = host.openReader(QStringLiteral("B2"));
    ASSERT_TRUE(reader);
    // B2 starts without a summary, so the first press must end in a notice and not reach the
    // runner.
    QTest::mouseClick(host.button(QStringLiteral("rhythm-detail-generate")), Qt::LeftButton);
    drain();
    EXPECT_EQ(snackIn(&host.window), QStringLiteral("Write a summary for this node first."));
    EXPECT_TRUE(host.ai.calls.isEmpty());

    QTest::mouseClick(host.button(QStringLiteral("rhythm-detail-edit")), Qt::LeftButton);
    RhythmNodeEditSheetBody *edit = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (edit = host.window.findChild<RhythmNodeEditSheetBody *>()); }));
    edit->summaryField()->setPlainText(QStringLiteral("The rain starts"));
    QTest::mouseClick(edit->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return reader->workingNode().summary == QStringLiteral("The rain starts"); }));
    // The new text can be visible before the save has finished, so the test waits for the flag as
    // well before pressing Generate.
    ASSERT_TRUE(waitUntil([&] { return !reader->isEditSaving(); }));
    drain();
    EXPECT_TRUE(labelTexts(reader, QStringLiteral("rhythm-reader-section-text")).contains(QStringLiteral("The rain starts")));

    QTest::mouseClick(host.button(QStringLiteral("rhythm-detail-generate")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !host.ai.calls.isEmpty(); }));
    EXPECT_EQ(host.ai.calls, QStringList{QStringLiteral("chapters %1/%2").arg(host.tree.nodeIds.value(QStringLiteral("B2")),
                                                                              host.tree.nodeIds.value(QStringLiteral("S1")))});
    // The runner gets the text just written, not the empty summary with which the sheet was
    // opened.
    EXPECT_EQ(host.ai.beatSummaries, QStringList{QStringLiteral("The rain starts")});
}

TEST(RhythmNodeReaderHostTest, AiRunsAreOfferedOnlyWhileAiIsOnAndRefuseOnceItIsOff) {
    PageHost host;
    host.open();
    // Switched off after the page has loaded and before the reader opens, so the setting is asked
    // when the sheet is made. Edit does not depend on it.
    host.aiOn = false;
    host.openReader(QStringLiteral("S1"));
    EXPECT_FALSE(host.button(QStringLiteral("rhythm-detail-summarize")));
    EXPECT_FALSE(host.button(QStringLiteral("rhythm-detail-generate")));
    EXPECT_TRUE(host.button(QStringLiteral("rhythm-detail-edit")));
    host.window.findChild<AppSheetFrame *>()->reject();
    // reader() finds whichever sheet is in the window, so the old one must be gone before the next
    // is opened.
    ASSERT_TRUE(waitUntil([&] { return !host.reader(); }));

    host.aiOn = true;
    RhythmNodeReaderSheet *reader = host.openReader(QStringLiteral("S1"));
    ASSERT_TRUE(host.button(QStringLiteral("rhythm-detail-summarize")));
    // The button is already on screen. The press has to ask the setting again, or a run would
    // start with AI switched off.
    host.aiOn = false;
    QTest::mouseClick(host.button(QStringLiteral("rhythm-detail-summarize")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !reader->isAiRunning(); }));
    drain();
    EXPECT_TRUE(host.ai.calls.isEmpty());
    EXPECT_EQ(snackIn(&host.window), QStringLiteral("AI is turned off. Turn it on in Settings first."));

    // The refused press leaves the sheet usable: once AI is on again, the same button works
    // without reopening.
    host.aiOn = true;
    QTest::mouseClick(host.button(QStringLiteral("rhythm-detail-summarize")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !reader->isAiRunning(); }));
    drain();
    EXPECT_EQ(host.ai.calls, QStringList{"summarize " + host.tree.nodeIds.value("S1")});
    EXPECT_EQ(host.status(), QStringLiteral("Summarized from children"));
}

TEST(RhythmNodeReaderHostTest, AReadOnlyWorkGetsTheViewOnlyReader) {
    PageHost host;
    // Set before the page opens, since the page works out from the stored status whether it is
    // read-only.
    host.fx.exec(QStringLiteral("UPDATE story_works SET status = 'archived' WHERE id = ?"), {SqlValue(host.work.id)});
    host.open();
    ASSERT_TRUE(host.body->isReadOnly());
    host.openReader(QStringLiteral("B1"));
    EXPECT_FALSE(host.reader()->rangeEditor());
    EXPECT_FALSE(host.reader()->findChild<QWidget *>(QStringLiteral("rhythm-reader-actions")));
    // With neither callback in the inputs, the sheet has no way to send an edit or a range back.
    EXPECT_FALSE(host.reader()->inputs().onSaveEdit || host.reader()->inputs().onSubmitRange);
}

} // namespace rhythm_node_reader_sheet_test
