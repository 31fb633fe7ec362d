/*
 * Drives a scroll controller against an editor view and checks the visible range, the item
 * positions and the offset it reports. It covers the time before a view is shown, jumps by
 * paragraph index, and animated scrolling. The controller is built on the editor state and gets
 * its view through attach, so it has to answer sensibly before that call too.
 */
#include "features/editor/presentation/editor_scroll_controller.h"

#include "editor_view_test_support.h"
#include "test_support.h"

#include <QScrollBar>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Gives 200 paragraphs, indices 0 to 199, far more than fit on screen, so jumps have room to move.
QStringList scrollTestParagraphs() {
    QStringList texts;
    for (int k = 0; k < 200; ++k) texts.append(QStringLiteral("段落 %1：她推开窗，看见远处的灯火。").arg(k));
    return texts;
}

TEST(EditorScrollController, UnknownUntilAViewIsShown) {
    EditorState state(test::paragraphDocument(scrollTestParagraphs()));
    EditorScrollController controller(&state);
    EXPECT_EQ(controller.visibleRange().first, -1);
    EXPECT_EQ(controller.visibleRange().last, -1);
    EXPECT_FALSE(controller.jumpToLastItem());
    EXPECT_TRUE(controller.itemPositions().isEmpty());
    controller.jumpToIndex(50); // no view: nothing happens
    BlockEditorView hidden;
    hidden.setEditorState(&state);
    // Attaching is not enough: the view has the state but was not shown, so the range stays at -1.
    controller.attach(&hidden);
    EXPECT_EQ(controller.visibleRange().first, -1);
}

TEST(EditorScrollController, JumpsOnlyWhenOutsideAndAlignsWhereAsked) {
    test::ShownEditorView shown(test::paragraphDocument(scrollTestParagraphs()));
    EditorScrollController controller(shown.state.get());
    controller.attach(shown.view.get());
    const EditorView::VisibleRange start = controller.visibleRange();
    EXPECT_EQ(start.first, 0);
    ASSERT_GT(start.last, 2);

    // The last visible paragraph may be cut off at the bottom, so the one before it is used as
    // surely on screen.
    controller.jumpToIndex(start.last - 1);
    EXPECT_EQ(controller.offset(), 0); // already on screen

    controller.jumpToIndex(120);
    EXPECT_EQ(controller.visibleRange().first, 120);
    ASSERT_FALSE(controller.itemPositions().isEmpty());
    EXPECT_NEAR(controller.itemPositions().first().leadingEdge, 0.0, 0.02);

    // What the writing position stores (the first visible block and its edge) comes back.
    for (const double alignment : {0.0, 0.25, 0.5}) {
        // Unlike jumpToIndex, this moves even when the paragraph is already visible: after the
        // pass with 0.0 it stands at the top, and 0.25 must still push it down.
        controller.jumpTo(60, alignment);
        bool found = false;
        for (const auto &item : controller.itemPositions()) {
            // With an alignment above zero, earlier paragraphs stand over number 60, so it has to
            // be searched for.
            if (item.index != 60) continue;
            found = true;
            EXPECT_NEAR(item.leadingEdge, alignment, 0.02) << alignment;
            EXPECT_GT(item.trailingEdge, item.leadingEdge);
        }
        EXPECT_TRUE(found) << alignment;
    }
    EXPECT_TRUE(controller.jumpToLastItem());
    EXPECT_EQ(controller.visibleRange().last, 199);
}

TEST(EditorScrollController, AnimatesWithAnEaseOutCubicToTheClampedOffset) {
    test::ShownEditorView shown(test::paragraphDocument(scrollTestParagraphs()));
    EditorScrollController controller(shown.state.get());
    controller.attach(shown.view.get());
    controller.animateTo(400, 120);
    EXPECT_TRUE(controller.isAnimating());
    EXPECT_EQ(controller.animation()->easingCurve().type(), QEasingCurve::OutCubic);
    EXPECT_TRUE(test::waitUntil([&] { return !controller.isAnimating(); }));
    EXPECT_EQ(controller.offset(), 400);
    // A target past the end is clamped, so the animation finishes at maxOffset.
    controller.animateTo(1'000'000, 50);
    EXPECT_TRUE(test::waitUntil([&] { return !controller.isAnimating(); }));
    EXPECT_EQ(controller.offset(), controller.maxOffset());
    // Ten seconds is long enough for the animation to be still running when the jump comes; if it
    // kept running, it would overwrite the offset of 10.
    controller.animateTo(0, 10'000);
    controller.jumpToOffset(10); // a jump ends the animation where it is asked
    EXPECT_FALSE(controller.isAnimating());
    EXPECT_EQ(controller.offset(), 10);
}

} // namespace
