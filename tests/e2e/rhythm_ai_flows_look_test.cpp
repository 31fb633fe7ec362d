// The outline's AI doors as an author opens them from the node reader of the rail's story
// outline, in the running program signed in against the fake back end: the book's acts, an act's
// beats, a beat's chapter plans and an act's summary, each from its first sheet to what it wrote.
#include "e2e_demo_session.h"
#include "context_story_fixture.h"
#include "e2e_window_driver.h"
#include "fake_ai_gateway.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/app_appearance.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/settings/application/app_settings_notifier.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QGraphicsView>
#include <QLabel>

#include <gtest/gtest.h>

using namespace inkvale;

namespace rhythm_ai_flows_look_test {

using e2e::Look;

// Each test of this fixture runs once per look. The helpers below reach the program through the
// shared window pointer, so a test has to start its session and set window before it calls any of
// them.
class RhythmAiFlowsLookTest : public ::testing::TestWithParam<Look> {
protected:
    // Only the look is settled here. The story, the session and the window are left to the test
    // body, because the story must be stored before the program starts.
    void SetUp() override {
        look = GetParam();
        tag = e2e::lookTag(look);
    }

    // The seeds and the spoken names looked up in the outline both go through this choice, so
    // openReader searches in the language the window shows: "Book" in an English look, "全书" in a
    // Chinese one.
    QString t(const char *en, const char *zh) const { return QString::fromUtf8(look.chinese ? zh : en); }

    void shot(const QString &name) {
        // The condition never holds, so this wait runs to its limit and serves as a fixed pause
        // that lets the screen settle before the picture.
        test::waitUntil([] { return false; }, 200);
        e2e::windowPicture(*window, QStringLiteral("app-rhythm-ai-") + tag + QLatin1Char('-') + name);
        // Taking a picture also checks the button names, so a step that is photographed needs no
        // separate call.
        expectNamed();
    }

    // Every button a sheet shows has a name a screen reader reads.
    void expectNamed() {
        for (auto *frame : window->findChildren<AppSheetFrame *>()) {
            if (!frame->isVisible()) continue;
            for (QAbstractButton *button : frame->findChildren<QAbstractButton *>()) {
                // isVisibleTo asks about the button relative to its frame, so a button inside a
                // hidden part of a sheet is passed over and may go without a name.
                if (!button->isVisibleTo(frame)) continue;
                // EXPECT lets the loops go on, so one run reports every nameless button shown. The
                // trim makes a name of spaces count as missing.
                EXPECT_FALSE(e2e::accessibleName(button).trimmed().isEmpty())
                    << tag.toStdString() << ": " << button->objectName().toStdString() << " has no name";
            }
        }
    }

    QWidget *ready(const QString &objectName) { return e2e::waitEnabled(window, objectName); }

    // The reader of the outline node of this level whose spoken name holds this title (acts and
    // beats may share titles): a tap selects the node, a tap on the selected node opens its reader.
    bool openReader(const QString &level, const QString &title) {
        // Two taps are the most a closed reader needs. For an unselected node the first selects
        // and the second opens; for a node already selected the first one opens the reader and the
        // function returns after it.
        for (int tap = 0; tap < 2; ++tap) {
            // Canvas and node are looked up afresh for each tap, since the pointers of the first
            // round may not outlive a redraw of the outline after the selection.
            QGraphicsView *canvas = nullptr;
            QAccessibleInterface *node = nullptr;
            test::waitUntil([&] {
                for (QGraphicsView *view : e2e::storyCanvases(window)) {
                    for (QAccessibleInterface *each : e2e::canvasNodes(view)) {
                        const QString name = each->text(QAccessible::Name);
                        // The level must open the name while the title may stand anywhere in it.
                        // With an act and a beat of the same title, "Major rhythm" and "Minor
                        // rhythm" at the start tell them apart.
                        if (!name.startsWith(level) || !name.contains(title)) continue;
                        canvas = view;
                        node = each;
                        return true;
                    }
                }
                return false;
            }, 10000);
            // No node within the limit ends the attempt, leaving the canvases' contents and a
            // picture behind to show what was there instead.
            if (!node) {
                e2e::dumpCanvases(window);
                shot(QStringLiteral("failed-node"));
                return false;
            }
            // An accessible node gives its rectangle in screen coordinates, while the click takes
            // a point inside the viewport, hence the mapping. The viewport is the widget of a
            // graphics view that receives the mouse.
            QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {},
                              canvas->viewport()->mapFromGlobal(node->rect().center()));
            // After a tap that merely selects, this short wait runs out and the loop taps again.
            // It must come before the next tap, which could otherwise land on a reader that is
            // just opening.
            if (test::waitUntil([&] { return readerShown(); }, 800)) return true;
        }
        // A reader that is slow to open after the second tap gets a longer wait here, without a
        // third tap.
        if (test::waitUntil([&] { return readerShown(); }, 2000)) return true;
        e2e::dumpCanvases(window);
        shot(QStringLiteral("failed-reader"));
        return false;
    }

    bool readerShown() {
        // The reader is recognised by its bar of actions. Existing is not enough: a hidden bar may
        // still be among the window's children.
        for (QWidget *bar : window->findChildren<QWidget *>(QStringLiteral("rhythm-reader-actions"))) {
            if (bar->isVisible()) return true;
        }
        return false;
    }

    bool closeSheets() {
        // Sheets can lie on top of each other, so they are popped from the top down until none is
        // left. With no sheet open the result is true at once.
        while (AppSheetFrame *frame = AppSheetFrame::topmostIn(window)) {
            frame->pop();
            // Without this wait the next round could find the same sheet still on top and pop it
            // twice. The old frame is only compared by address, not used, because it may be gone
            // by then.
            if (!test::waitUntil([&] { return AppSheetFrame::topmostIn(window) != frame; })) return false;
        }
        return true;
    }

    qint64 nodes(const QString &kind) {
        // The count comes from the stored story and not from the canvas, so the checks before and
        // after a confirmation speak of what was really written.
        return story.count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE work_id = ? AND kind = ?"),
                           {SqlValue(work), SqlValue(kind)});
    }

    Look look{};
    QString tag;
    test::ContextStory story;
    test::FakeBackEnd backEnd;
    QString work;
    // Borrowed from the session, a local of the test body, so it is good only while that session
    // lives.
    MainLoomWindow *window = nullptr;
};

// Acts for the book, beats for the first act, chapter plans for a beat whose chapters are not
// written yet, and the act's summary from its beats: every sheet looked at, nothing written
// before the author's last confirmation, each flow's result stored.
TEST_P(RhythmAiFlowsLookTest, EveryOutlineAiFlowFromTheNodeReader) {
    backEnd.ai().analysisDelayMs = 300;
    const QString bookTitle = t("Lantern Harbour", "雾港夜航");
    work = story.newWork(bookTitle);
    // Two chapters are written while the book below spans chapters 1 to 12. That leaves later
    // chapters without text, which the flow for chapter plans needs.
    for (int n = 1; n <= 2; ++n) {
        story.addChapter(work, t("Harbour %1", "雾港 %1").arg(n), QStringLiteral("林舟推开第%1间木门。").arg(n),
                         QStringLiteral("林舟推开第%1间木门，沈雁站在巷口。").arg(n));
    }
    const QString tree = story.addGraph(work, QStringLiteral("rhythm_tree"));
    const QString bookBlock = story.addBlock(work, QStringLiteral("rhythm_book"), bookTitle,
                                             t("Lin sails into the fog harbour and finds her master's token swapped.",
                                               "林舟夜航入雾港，发现师父留下的信物被人调包。"),
                                             Json{{"startChapter", 1}, {"endChapter", 12}});
    // The block holds the book's text and chapter range, and this node places it in the tree. The
    // outline needs both before the first reader can be opened.
    story.addNode(tree, QStringLiteral("rhythm_book"), bookTitle, Json::object(), 0, bookBlock);

    e2e::DemoSession demo(backEnd);
    ASSERT_TRUE(demo.start());
    window = demo.window.get();
    demo.applyLook(look.preset, look.chinese);
    e2e::click(e2e::waitObject(window, QStringLiteral("desktop-rail-outline")));

    // The book's acts: the count sheet, the review, the last confirmation, then the acts.
    ASSERT_TRUE(openReader(t("Book", "全书"), bookTitle)) << "the book's reader did not open";
    shot(QStringLiteral("01-book-reader"));
    e2e::click(ready(QStringLiteral("rhythm-detail-generate")));
    QWidget *generate = ready(QStringLiteral("rhythm-generate-confirm"));
    ASSERT_TRUE(generate) << "the count sheet never offered to generate";
    shot(QStringLiteral("02-acts-count"));
    // Taken just before the click, so the check after the review appears measures this one
    // generation: exactly one request for the whole set of acts.
    const qsizetype callsBefore = backEnd.requests(QStringLiteral("POST"), test::fakeai::jsonPath).size();
    e2e::click(generate);
    QWidget *apply = ready(QStringLiteral("rhythm-generate-review-apply"));
    ASSERT_TRUE(apply) << "no review of the acts";
    EXPECT_EQ(backEnd.requests(QStringLiteral("POST"), test::fakeai::jsonPath).size(), callsBefore + 1);
    shot(QStringLiteral("03-acts-review"));
    e2e::click(apply);
    QWidget *create = ready(QStringLiteral("rhythm-generate-final-create"));
    ASSERT_TRUE(create);
    shot(QStringLiteral("04-acts-confirm"));
    // The create button is on screen but not yet pressed, so a single act found here would mean
    // the review had already written it.
    EXPECT_EQ(nodes(QStringLiteral("rhythm_major")), 0) << "acts written before the confirmation";
    e2e::click(create);
    // No count was picked on the sheet, so three is what the sheet offers by itself. The beats
    // below pick theirs.
    ASSERT_TRUE(test::waitUntil([&] { return nodes(QStringLiteral("rhythm_major")) == 3; }))
        << nodes(QStringLiteral("rhythm_major"));
    shot(QStringLiteral("05-acts-created"));
    ASSERT_TRUE(closeSheets());

    // The first act's beats, two of them.
    const QString firstAct =
        story.rows({QStringLiteral("SELECT title FROM story_blocks WHERE kind = 'rhythm_major' AND work_id = '%1' "
                                   "ORDER BY json_extract(payload_json, '$.startChapter') LIMIT 1")
                        .arg(work)})
            .trimmed();
    ASSERT_FALSE(firstAct.isEmpty());
    ASSERT_TRUE(openReader(t("Major rhythm", "大节奏"), firstAct)) << "the act's reader did not open";
    e2e::click(ready(QStringLiteral("rhythm-detail-generate")));
    ASSERT_TRUE(ready(QStringLiteral("rhythm-generate-confirm")));
    // The count is picked once the sheet is ready, and the confirm button is then fetched again,
    // so the click goes to the button as it stands after the change.
    e2e::click(ready(QStringLiteral("rhythm-generate-count-2")));
    generate = ready(QStringLiteral("rhythm-generate-confirm"));
    ASSERT_TRUE(generate);
    shot(QStringLiteral("06-beats-count"));
    e2e::click(generate);
    apply = ready(QStringLiteral("rhythm-generate-review-apply"));
    ASSERT_TRUE(apply) << "no review of the beats";
    e2e::click(apply);
    create = ready(QStringLiteral("rhythm-generate-final-create"));
    ASSERT_TRUE(create);
    e2e::click(create);
    // The count covers the whole work, yet equals the picked two because no other act has been
    // given beats.
    ASSERT_TRUE(test::waitUntil([&] { return nodes(QStringLiteral("rhythm_minor")) == 2; }))
        << nodes(QStringLiteral("rhythm_minor"));
    ASSERT_TRUE(closeSheets());

    // The second beat's chapters are not written: its plans are proposed, reviewed and written.
    const QString secondBeat =
        story.rows({QStringLiteral("SELECT title FROM story_blocks WHERE kind = 'rhythm_minor' AND work_id = '%1' "
                                   "ORDER BY json_extract(payload_json, '$.startChapter') DESC LIMIT 1")
                        .arg(work)})
            .trimmed();
    ASSERT_FALSE(secondBeat.isEmpty());
    const qint64 chaptersBefore =
        story.count(QStringLiteral("SELECT COUNT(*) FROM story_chapters WHERE work_id = ?"), {SqlValue(work)});
    ASSERT_TRUE(openReader(t("Minor rhythm", "小节奏"), secondBeat)) << "the beat's reader did not open";
    shot(QStringLiteral("07-beat-reader"));
    e2e::click(ready(QStringLiteral("rhythm-detail-generate")));
    generate = ready(QStringLiteral("rhythm-chapter-generate"));
    // The comma expression takes a picture and then yields the message. It is evaluated only when
    // the assertion fails, so a passing run makes no such picture.
    ASSERT_TRUE(generate) << (shot(QStringLiteral("failed-chapter-count")), "no chapter count sheet");
    shot(QStringLiteral("08-chapters-count"));
    e2e::click(generate);
    apply = ready(QStringLiteral("rhythm-chapter-review-apply"));
    ASSERT_TRUE(apply) << "no review of the chapter plans";
    shot(QStringLiteral("09-chapters-review"));
    e2e::click(apply);
    QWidget *write = ready(QStringLiteral("rhythm-chapter-final-write"));
    ASSERT_TRUE(write);
    shot(QStringLiteral("10-chapters-confirm"));
    EXPECT_EQ(story.count(QStringLiteral("SELECT COUNT(*) FROM story_chapters WHERE work_id = ?"), {SqlValue(work)}),
              chaptersBefore)
        << "chapters written before the confirmation";
    e2e::click(write);
    ASSERT_TRUE(test::waitUntil([&] {
        // More than before is enough, since the test picks no number of chapters on the sheet and
        // so expects no exact count.
        return story.count(QStringLiteral("SELECT COUNT(*) FROM story_chapters WHERE work_id = ?"), {SqlValue(work)}) >
               chaptersBefore;
    })) << "no chapter written";
    shot(QStringLiteral("11-chapters-written"));
    ASSERT_TRUE(closeSheets());

    // The first act summarized from its beats: preview, progress, result.
    const QString actSummaryBefore =
        story.rows({QStringLiteral("SELECT summary FROM story_blocks WHERE kind = 'rhythm_major' AND title = '%1'")
                        .arg(firstAct)});
    ASSERT_TRUE(openReader(t("Major rhythm", "大节奏"), firstAct));
    e2e::click(ready(QStringLiteral("rhythm-detail-summarize")));
    QWidget *start = ready(QStringLiteral("rhythm-summary-start"));
    ASSERT_TRUE(start) << (shot(QStringLiteral("failed-summary")), "no summary preview");
    shot(QStringLiteral("12-summary-preview"));
    e2e::click(start);
    QWidget *done = ready(QStringLiteral("rhythm-summary-result-done"));
    ASSERT_TRUE(done) << "the summary did not finish";
    shot(QStringLiteral("13-summary-result"));
    e2e::click(done);
    // The result sheet has been closed by now, but storing may still be under way, so the stored
    // text is polled instead of read once.
    ASSERT_TRUE(test::waitUntil([&] {
        return story.rows({QStringLiteral("SELECT summary FROM story_blocks WHERE kind = 'rhythm_major' AND title = '%1'")
                               .arg(firstAct)}) != actSummaryBefore;
    })) << "the act's summary was not written";
    shot(QStringLiteral("14-summary-done"));
}

INSTANTIATE_TEST_SUITE_P(Looks, RhythmAiFlowsLookTest,
                         e2e::everyLook(), e2e::lookTestName);

} // namespace rhythm_ai_flows_look_test
