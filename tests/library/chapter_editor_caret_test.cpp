/*
 * Sets carets by hand in an open chapter and checks what follows from them: which paragraphs
 * change type, which tags are counted and how far the page scrolls. The first tests open a chapter
 * through the shared fixture and edit it with transactions instead of key events. The typewriter
 * tests share a scene that joins a real view to a follow object whose animation is replaced by an
 * instant jump. Delays run on a manual clock, so a test has to advance it before a delayed effect
 * can show.
 */
#include "app/platform/app_tasks.h"
#include "chapter_content_fixture.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/library/presentation/chapter_editor_writing_follow.h"
#include "recording_desktop_writing.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTextFrame>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// With the last position not restored, no stored caret competes with the ones the tests set.
ChapterEditorContentOptions caretOptions() {
    ChapterEditorContentOptions options;
    options.restoreLastPosition = false;
    return options;
}

// Only the root's direct children are read, in order, so index i here is the block at path {i}.
QStringList blockTypes(const ChapterEditorContent &content) {
    QStringList types;
    for (const DocumentNode &node : content.editorState()->document().root().children) types << node.type;
    return types;
}

// Swaps the whole text of a top-level block and, if a type is given, its type in the same
// transaction. The block must exist, because its length is read from the node to cover the old
// text from 0 to its end.
void replaceBlockText(EditorState &state, int block, const QString &text, const QString &type = {}) {
    const DocumentNode *node = state.document().nodeAt({block});
    EditorTransaction transaction;
    transaction.replaceText({block}, 0, int(node->textLength()), text);
    if (!type.isEmpty()) transaction.formatNode({block}, type, {});
    state.apply(std::move(transaction));
}

// Answers with the same single name whatever work it is asked about.
class NamesOfTheWork final : public ChapterCharacterNameSource {
public:
    QCoro::Task<QSet<QString>> listCharacterNames(QString) override { co_return QSet<QString>{QStringLiteral("张三")}; }
};

} // namespace

TEST(ChapterEditorCaret, LeavingAParagraphConvertsItOnce) {
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("T"), QStringLiteral("One.\n\nTwo.\n\nThree.\n\nFour."));
    auto content = f.openLoaded(id, caretOptions());
    EditorState &state = *content->editorState();
    QSignalSpy mentions(content.get(), &ChapterEditorContent::mentionsChanged);
    QSignalSpy focus(content.get(), &ChapterEditorContent::editorFocusChanged);

    // The four blocks cover the outcomes: a speaker with a quoted line, tags inside a heading, the
    // same tags in a plain paragraph, and a paragraph of spaces.
    replaceBlockText(state, 0, QStringLiteral("@张三（低声）：“你来了。”"));
    replaceBlockText(state, 1, QStringLiteral("#客厅，#夜晚"), QStringLiteral("heading"));
    replaceBlockText(state, 2, QStringLiteral("#客厅，#夜晚"));
    replaceBlockText(state, 3, QStringLiteral("   "));
    // Counted after the setup edits, so an equal count later means the conversion added no undo
    // step of its own.
    const int undoSteps = state.history().undoCount();

    // Moving inside the paragraph converts nothing; leaving it does, keeping the caret.
    state.updateSelection(TextSelection::caret({0}, 1));
    state.updateSelection(TextSelection::caret({0}, 3));
    EXPECT_EQ(blockTypes(*content)[0], QStringLiteral("paragraph"));
    state.updateSelection(TextSelection::caret({1}, 2));
    EXPECT_EQ(blockTypes(*content)[0], QStringLiteral("dialogue_paragraph"));
    // Block 0 changes type while the caret is arriving in block 1; the new selection has to
    // survive that change.
    EXPECT_EQ(state.selection(), TextSelection::caret({1}, 2));
    EXPECT_EQ(state.history().undoCount(), undoSteps);

    // A heading keeps its type; a paragraph of spaces is neither scanned nor converted.
    state.updateSelection(TextSelection::caret({3}, 1));
    EXPECT_EQ(blockTypes(*content)[1], QStringLiteral("heading"));
    // Baseline for the wait at the end of the test, which needs one more signal than this.
    const qsizetype scans = mentions.size();
    f.clock->advance(20);
    QCoreApplication::processEvents();

    // Losing the focus converts the paragraph that held the caret; gaining it converts nothing.
    state.updateSelection(TextSelection::caret({2}, 1));
    content->setEditorFocus(true);
    // Repeating the state it already has must emit nothing: the spy ends at 2, one for gaining the
    // focus and one for losing it.
    content->setEditorFocus(true);
    EXPECT_EQ(blockTypes(*content)[2], QStringLiteral("paragraph"));
    content->setEditorFocus(false);
    EXPECT_EQ(blockTypes(*content)[2], QStringLiteral("scene_paragraph"));
    EXPECT_EQ(focus.size(), 2);

    // The scan runs on the manual clock, so each poll has to push it 20 ms further.
    ASSERT_TRUE(ChapterContentFixture::settle([&] {
        f.clock->advance(20);
        return mentions.size() > scans;
    }));
    // The signal's second argument holds the tags. 客厅 stands in the heading and in the scene
    // paragraph, which makes 2, and the keys come in text order.
    const auto tags = mentions.last().at(1).value<OrderedTextCounts>();
    EXPECT_EQ(tags.keys(), (QStringList{QStringLiteral("客厅"), QStringLiteral("夜晚")}));
    EXPECT_EQ(tags.count(QStringLiteral("客厅")), 2);
}

// The text mentions two people but the source knows one, so 李四 must not show up among the existing
// names.
TEST(ChapterEditorCaret, CharacterNamesRecountTheLoadedChapter) {
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("T"), QStringLiteral("见 @张三 和 @李四。"));
    ChapterEditorContentOptions options = caretOptions();
    options.characterNames = std::make_shared<NamesOfTheWork>();
    auto content = f.openLoaded(id, options);
    ASSERT_NE(content->mentionService(), nullptr);
    EXPECT_EQ(content->mentionService()->existingCharacterNames(), QSet<QString>{QStringLiteral("张三")});
}

namespace {

// A shown view of a long chapter, its typewriter follow on the manual clock and the scroll
// moves it asked for.
struct TypewriterScene {
    // Eighty lines in a view 300 px high leave plenty to scroll. The view is exposed before the
    // follow is attached, so caret rectangles come from a real layout.
    explicit TypewriterScene(bool desktop = true) {
        DocumentNode root(QStringLiteral("page"));
        for (int i = 0; i < 80; ++i) root.children.push_back(DocumentNode::paragraph(QStringLiteral("Line %1").arg(i)));
        state = std::make_unique<EditorState>(EditorDocument(root));
        view.resize(400, 300);
        view.setEditorState(state.get());
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        // Stands in for the animation: it notes the request, jumps there and reports completion
        // within the same call, so a move is finished as soon as the clock has triggered it.
        follow.setScrollAnimator([this](BlockEditorView &target, int offset, int durationMs, std::function<void()> done) {
            moves.append({offset, durationMs});
            target.verticalScrollBar()->setValue(offset);
            done();
        });
        follow.attach(&view, state.get(), &modes, desktop, nullptr, 56);
    }
    // The caret's distance from the typewriter line.
    double caretDistance() const {
        // Signed distance from the caret's middle to the line, positive below it. A caret with top
        // 100 and height 20 has its middle at 110; with the line at 120 the result is -10.
        const QRect caret = view.cursorRect();
        return caret.top() + caret.height() / 2.0 - view.viewport()->height() * ChapterEditorWritingFollow::typewriterLine;
    }

    // Declaration order matters: the clock exists before the follow that takes it, and the follow
    // is destroyed before the modes, view and state it is attached to.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<EditorState> state;
    BlockEditorView view;
    RecordingWritingModeController modes;
    ChapterEditorWritingFollow follow{clock};
    // Target scroll offset first, then the duration in milliseconds.
    QList<std::pair<int, int>> moves;
};

} // namespace

TEST(ChapterEditorWritingFollow, TypewriterKeepsTheCaretLine) {
    TypewriterScene scene;
    scene.modes.setTypewriterMode(true);
    // A burst of caret moves ends in one alignment 45 ms after the last.
    for (int block = 30; block <= 40; ++block) scene.state->updateSelection(TextSelection::caret({block}, 0));
    // The clock stands still during the burst, so 44 ms must show nothing and the 45th must bring
    // a single move for all eleven carets.
    scene.clock->advance(44);
    EXPECT_TRUE(scene.moves.isEmpty());
    scene.clock->advance(1);
    ASSERT_EQ(scene.moves.size(), 1);
    EXPECT_EQ(scene.moves[0].second, 180);
    EXPECT_LT(std::abs(scene.caretDistance()), ChapterEditorWritingFollow::typewriterThreshold);
    EXPECT_TRUE(scene.modes.events.contains(QStringLiteral("selection:1")));

    // 21 px off the line stays; 22 px moves.
    const int settled = scene.view.verticalScrollBar()->value();
    for (const int off : {21, 22}) {
        scene.moves.clear();
        scene.view.verticalScrollBar()->setValue(settled);
        // Scrolling down by s lowers the distance by s, so this shift aims at -off. Scroll values
        // are whole pixels, hence the rounding away from the limit: from a distance of 0.5, 21
        // gives floor(21.5) = 21 and ends at -20.5, while 22 gives ceil(22.5) = 23 and ends at
        // -22.5.
        const double shift = scene.caretDistance() + off;
        scene.view.verticalScrollBar()->setValue(settled + int(off == 21 ? std::floor(shift) : std::ceil(shift)));
        const double distance = scene.caretDistance();
        EXPECT_EQ(std::abs(distance) >= ChapterEditorWritingFollow::typewriterThreshold, off == 22) << distance;
        // The caret already stands at offset 0 of block 40; going away and back makes real
        // selection changes without changing the line.
        scene.state->updateSelection(TextSelection::caret({40}, 1));
        scene.state->updateSelection(TextSelection::caret({40}, 0));
        scene.clock->advance(45);
        EXPECT_EQ(scene.moves.size(), std::abs(distance) >= 22 ? 1 : 0) << "distance " << distance;
    }

    // Near the top it never scrolls above 0; a range selection is not followed.
    scene.moves.clear();
    // The first line cannot be brought down to the typewriter line, so the target is held at 0,
    // yet the move is still requested.
    scene.state->updateSelection(TextSelection::caret({0}, 0));
    scene.clock->advance(45);
    ASSERT_EQ(scene.moves.size(), 1);
    EXPECT_EQ(scene.moves[0].first, 0);
    scene.moves.clear();
    scene.state->updateSelection(TextSelection::inBlock({50}, 0, 3));
    scene.clock->advance(45);
    EXPECT_TRUE(scene.moves.isEmpty());
    EXPECT_TRUE(scene.modes.events.contains(QStringLiteral("selection:0")));

    // Typewriter mode off: nothing pending, nothing followed.
    scene.state->updateSelection(TextSelection::caret({60}, 0));
    // The caret move above has started a wait. Switching the mode off must drop it at once, before
    // the clock moves.
    scene.modes.setTypewriterMode(false);
    EXPECT_FALSE(scene.follow.isTypewriterFollowPending());
    scene.clock->advance(45);
    EXPECT_TRUE(scene.moves.isEmpty());
}

// The last lines of a chapter reach the typewriter line too: the page gets room below its text
// while the mode is on, and gives it back when it is off.
TEST(ChapterEditorWritingFollow, TheEndOfAChapterReachesTheTypewriterLine) {
    TypewriterScene scene;
    // Margin before the mode adds its room; the test ends by asking for exactly this value again.
    const double padding = scene.view.document()->rootFrame()->frameFormat().bottomMargin();
    scene.modes.setTypewriterMode(true);
    scene.state->updateSelection(TextSelection::caret({79}, 0));
    scene.clock->advance(45);
    ASSERT_EQ(scene.moves.size(), 1);
    EXPECT_LT(std::abs(scene.caretDistance()), ChapterEditorWritingFollow::typewriterThreshold);
    // A taller window, more room.
    scene.view.resize(400, 500);
    // Lets the resize reach the view, since the line is a share of the viewport's height and moves
    // with it.
    QCoreApplication::processEvents();
    // A different offset in the same last block, so the selection changes and a new alignment is
    // asked for.
    scene.state->updateSelection(TextSelection::caret({79}, 1));
    scene.clock->advance(45);
    EXPECT_LT(std::abs(scene.caretDistance()), ChapterEditorWritingFollow::typewriterThreshold);
    scene.modes.setTypewriterMode(false);
    EXPECT_EQ(scene.view.document()->rootFrame()->frameFormat().bottomMargin(), padding);
}

TEST(ChapterEditorWritingFollow, NotOnTheTouchLayout) {
    // The mode is switched on just as in the desktop tests; only the layout flag differs, so that
    // flag alone must stop the follow.
    TypewriterScene scene(false);
    scene.modes.setTypewriterMode(true);
    scene.state->updateSelection(TextSelection::caret({60}, 0));
    scene.clock->advance(45);
    EXPECT_TRUE(scene.moves.isEmpty());
}

TEST(ChapterEditorWritingFollow, BarOpacitySteps) {
    // The opacity heads for offset / 56, capped at 1, and small differences are ignored: at 29 the
    // target is about 0.518, so 0.5 stays, while 33.6 gives 0.6 and is taken. From 0, an offset of
    // 2 (about 0.036) changes nothing but 3.36 (0.06) does. The full end is exempt: 0.99 at 56
    // still becomes 1.
    const struct {
        double current;
        double offset;
        double expected;
    } cases[] = {
        {0.5, 0, 0.0},   {0.99, 56, 1.0}, {0.0, 200, 1.0},   {0.5, 29, 0.5},   {0.5, 33.6, 0.6},
        {0.5, 22.4, 0.4}, {0.98, 55, 0.98}, {0.0, 2, 0.0}, {0.0, 3.36, 0.06},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " at " << c.offset);
        EXPECT_NEAR(ChapterEditorWritingFollow::nextBarOpacity(c.current, c.offset, 56), c.expected, 1e-9);
    }
}
