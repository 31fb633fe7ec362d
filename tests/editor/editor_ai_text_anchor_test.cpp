/*
 * Checks how a place in a chapter is remembered while text is being generated, and whether the
 * result may still be written there. A test builds an EditorState from plain strings, sets a
 * selection, captures an anchor, sometimes changes the document, and then applies text through the
 * anchor or through a plan made from it. A capture is tied to the text it was taken from, so the
 * order select, capture, change, apply matters. Refusals are compared by message, successful
 * writes by the paragraph texts they leave.
 */
#include "editor_test_support.h"

#include "features/editor/domain/editor_ai_text_anchor.h"
#include "features/editor/domain/editor_keys.h"
#include "features/story/domain/story_content_hash.h"

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::EditorAiApplyMessages;

namespace {

// Captures use this chapter id; passing c2 when applying plays a result that arrives in a
// different chapter.
const QString anchorChapter = QStringLiteral("c1");

// Each pair becomes a direct child of the root, so block i has the path {i}. The selections and
// edits in the tests rely on that.
EditorDocument anchorBlocks(const QList<QPair<QString, QString>> &blocks) {
    DocumentNode root(QStringLiteral("page"));
    for (const auto &[type, text] : blocks) root.children.push_back(DocumentNode::textBlock(type, text));
    return EditorDocument(root);
}

// An empty string still gives a paragraph, so a list of 甲乙, an empty string and 丙 puts 丙 at path
// {2}.
EditorDocument anchorProse(const QStringList &texts) {
    QList<QPair<QString, QString>> blocks;
    for (const QString &text : texts) blocks.append({QString(BlockTypes::paragraph), text});
    return anchorBlocks(blocks);
}

// Reads the top-level blocks and keeps nothing but their text, so comparisons see wording and
// block order, not types or formatting.
QStringList anchorTexts(const EditorState &state) {
    QStringList out;
    for (const DocumentNode &node : state.document().root().children) out << node.plainText();
    return out;
}

// The ASSERT returns from this helper alone: if the transaction is refused the test is marked as
// failed, but its body runs on.
void typeInto(EditorState &state, const NodePath &path, int offset, const QString &text) {
    EditorTransaction transaction;
    transaction.insertText(path, offset, text);
    ASSERT_TRUE(state.apply(std::move(transaction)));
}

} // namespace

TEST(EditorAiTextAnchor, SignatureIsFnvOfPathsAndTextsInShortHex) {
    const EditorDocument document = anchorProse({QStringLiteral("甲乙"), QString(), QStringLiteral("丙")});
    const QString joined = QStringLiteral("0\u0001甲乙\u00022\u0001丙\u0002");
    EXPECT_EQ(EditorAiTextAnchor::documentSignature(document), QString::number(fnv1a32(joined), 16));

    // A hash below 0x10000000 is written with seven digits, not padded.
    QString text;
    // About one 32-bit hash in sixteen is below 0x10000000, so a thousand candidates leave ample
    // room to find one. The candidate is hashed with the same framing a document gives to its
    // block 0.
    for (int i = 0; i < 1000; ++i) {
        const QString candidate = QStringLiteral("x%1").arg(i);
        if (fnv1a32(QStringLiteral("0\u0001") + candidate + QStringLiteral("\u0002")) < 0x10000000u) {
            text = candidate;
            break;
        }
    }
    ASSERT_FALSE(text.isEmpty());
    const QString signature = EditorAiTextAnchor::documentSignature(anchorProse({text}));
    // Seven hex digits without a leading zero mean a value from 0x1000000 to 0xfffffff. Padding to
    // eight would fail both checks.
    EXPECT_EQ(signature.size(), 7);
    EXPECT_NE(signature.front(), QLatin1Char('0'));
}

TEST(EditorAiTextAnchor, BackwardSelectionCapturesTheSameRange) {
    EditorState state(anchorProse({QStringLiteral("他推开门，走进客厅。")}));
    // The selection runs from 5 back to 2. Capture must put the ends in order, so that both
    // directions give offsets 2 to 5, the three characters 开门， and equal anchors.
    state.updateSelection(TextSelection::inBlock({0}, 5, 2));
    const auto backward = EditorAiTextAnchor::capture(anchorChapter, state, AiPanelInputScope::selection);
    state.updateSelection(TextSelection::inBlock({0}, 2, 5));
    const auto forward = EditorAiTextAnchor::capture(anchorChapter, state, AiPanelInputScope::selection);
    ASSERT_TRUE(backward);
    EXPECT_EQ(backward, forward);
    EXPECT_EQ(backward->sourceText, QStringLiteral("开门，"));
    // The context on both sides joins up with the source without a gap or overlap; this paragraph
    // is short enough to be held whole.
    EXPECT_EQ(backward->textBefore + backward->sourceText + backward->textAfter, QStringLiteral("他推开门，走进客厅。"));
}

TEST(EditorAiTextAnchor, CaptureRules) {
    // One paragraph is empty and the other holds nothing but spaces: blank text gives no anchor,
    // neither for the chapter nor for the paragraph with the caret.
    EditorState blank(anchorProse({QString(), QStringLiteral("  ")}));
    blank.updateSelection(TextSelection::caret({0}, 0));
    EXPECT_FALSE(EditorAiTextAnchor::capture(anchorChapter, blank, AiPanelInputScope::chapter));
    EXPECT_FALSE(EditorAiTextAnchor::capture(anchorChapter, blank, AiPanelInputScope::paragraph));

    EditorState two(anchorProse({QStringLiteral(" 第一段 "), QStringLiteral("第二段")}));
    // The range starts in block 0 and ends in block 1. Selection and paragraph scope need a single
    // block and refuse it, while chapter scope does not depend on the selection.
    two.updateSelection(TextSelection{{{0}, 1}, {{1}, 2}});
    EXPECT_FALSE(EditorAiTextAnchor::capture(anchorChapter, two, AiPanelInputScope::selection));
    EXPECT_FALSE(EditorAiTextAnchor::capture(anchorChapter, two, AiPanelInputScope::paragraph));
    const auto whole = EditorAiTextAnchor::capture(anchorChapter, two, AiPanelInputScope::chapter);
    ASSERT_TRUE(whole);
    // The spaces round the first paragraph are trimmed and a blank line joins the two, giving 3 +
    // 2 + 3 = 8 characters. The offsets of a chapter anchor count in this joined text, which is
    // why its path is empty.
    EXPECT_EQ(whole->sourceText, QStringLiteral("第一段\n\n第二段"));
    EXPECT_EQ(whole->endOffset, whole->sourceText.size());
    EXPECT_TRUE(whole->path.isEmpty());

    two.updateSelection(TextSelection::caret({1}, 1));
    const auto caret = EditorAiTextAnchor::captureCaret(anchorChapter, two);
    ASSERT_TRUE(caret);
    EXPECT_EQ(caret->priorParagraphText, QStringLiteral("第一段"));
    // The local context reaches back into the previous paragraph, trimmed and joined by one line
    // break, unlike the blank line used for the chapter text.
    EXPECT_EQ(caret->localContext().before, QStringLiteral("第一段\n第"));
    EXPECT_EQ(caret->localContext().after, QStringLiteral("二段"));

    // A scene paragraph takes no insertion, whether it holds a plain caret or a selected range.
    EditorState scene(anchorBlocks({{QString(BlockTypes::sceneParagraph), QStringLiteral("#客厅")}}));
    scene.updateSelection(TextSelection::caret({0}, 1));
    EXPECT_FALSE(EditorAiTextAnchor::captureCaret(anchorChapter, scene));
    scene.updateSelection(TextSelection::inBlock({0}, 0, 1));
    EXPECT_FALSE(EditorAiTextAnchor::captureCaret(anchorChapter, scene));

    // A selected paragraph, either way round, continues from its end.
    for (const TextSelection &selected : {TextSelection::inBlock({1}, 0, 3), TextSelection{{{1}, 3}, {{1}, 0}}}) {
        two.updateSelection(selected);
        const auto after = EditorAiTextAnchor::captureCaret(anchorChapter, two);
        ASSERT_TRUE(after);
        // The range 0 to 3 collapses to its later end, offset 3, even when the selection was made
        // backwards and its moving end is at 0. Nothing follows that point, so the context after
        // it is empty.
        EXPECT_EQ(after->startOffset, 3);
        EXPECT_EQ(after->endOffset, 3);
        EXPECT_EQ(after->localContext().after, QString());
    }
}

// What happens during generation decides whether the result may still be written.
TEST(EditorAiTextAnchor, ReplacementChecksInOrder) {
    // Each row runs its edit between capture and apply. No message means the write must succeed.
    // The outcome follows the signature: formatting and trailing empty paragraphs are not part of
    // it, but any typed character is, even in a paragraph the anchor does not point to.
    const struct {
        const char *name;
        std::function<void(EditorState &)> meanwhile;
        QString chapterId;
        std::optional<QString> message;
    } cases[] = {
        {"untouched", [](EditorState &) {}, anchorChapter, std::nullopt},
        {"bold elsewhere",
         [](EditorState &state) {
             EditorTransaction transaction;
             // Bold changes the document but neither a path nor a text, so the signature stays the
             // same.
             transaction.formatText({1}, 0, 2, {{QStringLiteral("bold"), true}});
             ASSERT_TRUE(state.apply(std::move(transaction)));
         },
         anchorChapter, std::nullopt},
        {"empty paragraph at the end",
         [](EditorState &state) {
             EditorTransaction transaction;
             transaction.insertNode({2}, DocumentNode::paragraph());
             ASSERT_TRUE(state.apply(std::move(transaction)));
         },
         anchorChapter, std::nullopt},
        {"one character typed elsewhere", [](EditorState &state) { typeInto(state, {1}, 0, QStringLiteral("啊")); }, anchorChapter,
         chapterChanged},
        {"empty paragraph before", [](EditorState &state) {
             EditorTransaction transaction;
             // No text changes here, but the two paragraphs move from paths 0 and 1 to 1 and 2.
             // The anchor's stored path {0} would now point to the new empty paragraph.
             transaction.insertNode({0}, DocumentNode::paragraph());
             ASSERT_TRUE(state.apply(std::move(transaction)));
         },
         anchorChapter, chapterChanged},
        {"another anchorChapter", [](EditorState &) {}, QStringLiteral("c2"), chapterChanged},
    };
    for (const auto &c : cases) {
        EditorState state(anchorProse({QStringLiteral("他推开门。"), QStringLiteral("屋里很暗。")}));
        // Offsets 1 to 3 cover 推开, which leaves 他 before it and 门。 after it.
        state.updateSelection(TextSelection::inBlock({0}, 1, 3));
        const auto anchor = EditorAiTextAnchor::capture(anchorChapter, state, AiPanelInputScope::selection);
        ASSERT_TRUE(anchor) << c.name;
        c.meanwhile(state);
        const EditorAiApplyResult result = anchor->apply(c.chapterId, state, QStringLiteral("缓缓推\n开"));
        EXPECT_EQ(result.message, c.message) << c.name;
        EXPECT_EQ(result.applied, !c.message) << c.name;
        if (!c.message) {
            // A line break in a replacement stays inside the paragraph; it does not split the
            // block as paragraph insertion does.
            EXPECT_EQ(state.document().nodeAt({0})->plainText(), QStringLiteral("他缓缓推\n开门。")) << c.name;
        }
    }

    EditorState state(anchorProse({QStringLiteral("他推开门。")}));
    state.updateSelection(TextSelection::inBlock({0}, 1, 3));
    auto anchor = EditorAiTextAnchor::capture(anchorChapter, state, AiPanelInputScope::selection);
    // The document is unchanged, so the chapter and signature checks pass and the altered source
    // text is what gets refused.
    anchor->sourceText = QStringLiteral("别的");
    EXPECT_EQ(anchor->apply(anchorChapter, state, QStringLiteral("x")).message, sourceMismatch);
    // The source text is still wrong at this point, yet the scope is what gets reported, so that
    // check comes before the comparison of the source. Neither refusal writes anything.
    anchor->scope = AiPanelInputScope::chapter;
    EXPECT_EQ(anchor->apply(anchorChapter, state, QStringLiteral("x")).message, chapterScope);
    EXPECT_EQ(anchorTexts(state), QStringList{QStringLiteral("他推开门。")});
}

TEST(EditorAiTextAnchor, InlineInsertionJoinsLinesAndChecksTheCaretFirst) {
    EditorState state(anchorProse({QStringLiteral("他说完了。")}));
    state.updateSelection(TextSelection::caret({0}, 5));
    const auto anchor = EditorAiTextAnchor::captureCaret(anchorChapter, state);
    ASSERT_TRUE(anchor);
    // Blank text is refused without touching the document, so the same anchor still works for the
    // next call.
    EXPECT_EQ(anchor->insertInline(anchorChapter, state, QStringLiteral(" \r\n ")).message, inlineEmpty);
    // The outer spaces and line breaks are trimmed, and the break between 了 and 起 is dropped
    // without leaving a space.
    ASSERT_TRUE(anchor->insertInline(anchorChapter, state, QStringLiteral(" 她笑了\r\n起来。 \n")).applied);
    EXPECT_EQ(anchorTexts(state), QStringList{QStringLiteral("他说完了。她笑了起来。")});
    // The text changed since the capture: the caret is refused before the result is looked at.
    EXPECT_EQ(anchor->insertInline(anchorChapter, state, QStringLiteral("  ")).message, caretUnsafe);
}

// A sentence put in after spaced writing gets the space a typist would have typed; CJK text
// on either side takes none, and a sentence that begins with a mark keeps to it.
TEST(EditorAiTextAnchor, InlineInsertionSpacesLatinTextAndLeavesCjkAlone) {
    // Offsets count characters: 22 is the end of the first sentence, and 23 is past its trailing
    // space, where no second space may be added. In the row with more text after the caret a space
    // is needed on both sides, and at offset 0 just after the inserted sentence. An opening quote
    // counts as the start of a sentence and gets its space, unlike a comma.
    const struct {
        const char *name;
        QString paragraph;
        int offset;
        QString result;
        QString expected;
    } cases[] = {
        {"after a full stop", QStringLiteral("The ship left the sea."), 22, QStringLiteral("She waved."),
         QStringLiteral("The ship left the sea. She waved.")},
        {"after a space already", QStringLiteral("The ship left the sea. "), 23, QStringLiteral("She waved."),
         QStringLiteral("The ship left the sea. She waved.")},
        {"an opening quote", QStringLiteral("He stopped."), 11, QStringLiteral("\u201cWait,\u201d she said."),
         QStringLiteral("He stopped. \u201cWait,\u201d she said.")},
        {"a comma goes on at once", QStringLiteral("He stopped"), 10, QStringLiteral(", then ran."),
         QStringLiteral("He stopped, then ran.")},
        {"before more text", QStringLiteral("Rain.Then sun."), 5, QStringLiteral("Wind."),
         QStringLiteral("Rain. Wind. Then sun.")},
        {"Chinese before", QStringLiteral("他说完了。"), 5, QStringLiteral("She waved."), QStringLiteral("他说完了。She waved.")},
        {"Chinese inserted", QStringLiteral("He stopped."), 11, QStringLiteral("她笑了。"), QStringLiteral("He stopped.她笑了。")},
        {"Chinese on both sides", QStringLiteral("他说完了。雨停了。"), 5, QStringLiteral("她笑了。"),
         QStringLiteral("他说完了。她笑了。雨停了。")},
        {"at the start", QStringLiteral("Rain."), 0, QStringLiteral("Wind."), QStringLiteral("Wind. Rain.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EditorState state(anchorProse({c.paragraph}));
        state.updateSelection(TextSelection::caret({0}, c.offset));
        const auto anchor = EditorAiTextAnchor::captureCaret(anchorChapter, state);
        ASSERT_TRUE(anchor);
        ASSERT_TRUE(anchor->insertInline(anchorChapter, state, c.result).applied);
        EXPECT_EQ(anchorTexts(state), QStringList{c.expected});
    }
    // A continuation always starts paragraphs of its own: nothing runs together.
    EditorState state(anchorProse({QStringLiteral("The ship left the sea.")}));
    state.updateSelection(TextSelection::caret({0}, 22));
    const auto anchor = EditorAiTextAnchor::captureCaret(anchorChapter, state);
    ASSERT_TRUE(anchor && anchor->insertParagraph(anchorChapter, state, QStringLiteral("She waved.")).applied);
    EXPECT_EQ(anchorTexts(state), (QStringList{QStringLiteral("The ship left the sea."), QStringLiteral("She waved.")}));
}

TEST(EditorAiTextAnchor, ParagraphInsertionAroundTheCaret) {
    // The caret's place decides where the paragraphs go: at offset 0 before the block, at its end
    // after it, in the middle between its two halves. An empty paragraph is used up instead of
    // being left behind. In all four rows the caret ends after the last inserted character, offset
    // 2 of 新二.
    const struct {
        QStringList document;
        NodePath path;
        int offset;
        QStringList expected;
        TextSelection caret;
    } cases[] = {
        {{QStringLiteral("开头"), QStringLiteral("原文")}, {1}, 0,
         {QStringLiteral("开头"), QStringLiteral("新一"), QStringLiteral("新二"), QStringLiteral("原文")},
         TextSelection::caret({2}, 2)},
        {{QStringLiteral("原文")}, {0}, 2, {QStringLiteral("原文"), QStringLiteral("新一"), QStringLiteral("新二")},
         TextSelection::caret({2}, 2)},
        {{QString()}, {0}, 0, {QStringLiteral("新一"), QStringLiteral("新二")}, TextSelection::caret({1}, 2)},
        {{QStringLiteral("前后")}, {0}, 1,
         {QStringLiteral("前"), QStringLiteral("新一"), QStringLiteral("新二"), QStringLiteral("后")},
         TextSelection::caret({2}, 2)},
    };
    for (const auto &c : cases) {
        EditorState state(anchorProse(c.document));
        state.updateSelection(TextSelection::caret(c.path, c.offset));
        const auto anchor = EditorAiTextAnchor::captureCaret(anchorChapter, state);
        ASSERT_TRUE(anchor);
        // Lines are trimmed and blank ones dropped, so this text with its mixed line endings gives
        // exactly two paragraphs.
        ASSERT_TRUE(anchor->insertParagraph(anchorChapter, state, QStringLiteral(" 新一 \r\n\r\n\n新二\n  ")).applied);
        EXPECT_EQ(anchorTexts(state), c.expected);
        EXPECT_EQ(state.selection(), c.caret);
        // A single undo must bring back the old paragraphs, including a split or used-up one, so
        // the insertion has to be one step.
        ASSERT_TRUE(state.undo());
        EXPECT_EQ(anchorTexts(state), c.document);
    }

    EditorState state(anchorProse({QStringLiteral("原文")}));
    state.updateSelection(TextSelection::caret({0}, 2));
    const auto anchor = EditorAiTextAnchor::captureCaret(anchorChapter, state);
    EXPECT_EQ(anchor->insertParagraph(anchorChapter, state, QStringLiteral("\n \n")).message, continuationEmpty);
    typeInto(state, {0}, 0, QStringLiteral("改"));
    // The same blank text now gives a different message, because the caret check comes before the
    // check for an empty result.
    EXPECT_EQ(anchor->insertParagraph(anchorChapter, state, QStringLiteral("\n \n")).message, caretUnsafe);
}

TEST(EditorAiApplyPlan, ModesAndTheOnceFlag) {
    EditorState state(anchorProse({QStringLiteral("他推开门。")}));
    state.updateSelection(TextSelection::caret({0}, 5));
    // Both anchors are captured before any text changes. Moving the selection afterwards does not
    // spoil the caret anchor, since it keeps its own position.
    const auto caret = *EditorAiTextAnchor::captureCaret(anchorChapter, state);
    state.updateSelection(TextSelection::inBlock({0}, 1, 3));
    const auto range = *EditorAiTextAnchor::capture(anchorChapter, state, AiPanelInputScope::selection);

    auto inlinePlan = EditorAiApplyPlan::forInsertion(caret, AiWritingApplyMode::insertInline);
    // A plan accepts just the operation it was made for. A replacement call on an insertion plan
    // has its own message, while the wrong kind of insertion reports the other mode. Refusals do
    // not use up the plan.
    EXPECT_EQ(inlinePlan.applyReplacement(anchorChapter, state, QStringLiteral("x")).message, needsInsertionPlan);
    EXPECT_EQ(inlinePlan.applyParagraphInsertion(anchorChapter, state, QStringLiteral("x")).message, otherMode);
    EXPECT_FALSE(inlinePlan.isApplied());

    auto replacement = EditorAiApplyPlan::forReplacement(range);
    EXPECT_EQ(replacement.applyInlineInsertion(anchorChapter, state, QStringLiteral("x")).message, otherMode);
    // A failed attempt leaves the plan usable; a successful one is final.
    EXPECT_EQ(replacement.applyReplacement(QStringLiteral("c2"), state, QStringLiteral("缓缓推")).message, chapterChanged);
    EXPECT_TRUE(replacement.applyReplacement(anchorChapter, state, QStringLiteral("缓缓推")).applied);
    // The first write has also changed the text the anchor was taken from, so the applied flag
    // must be looked at before the anchor's own checks for this message to appear.
    EXPECT_EQ(replacement.applyReplacement(anchorChapter, state, QStringLiteral("缓缓推")).message, alreadyApplied);
    EXPECT_EQ(anchorTexts(state), QStringList{QStringLiteral("他缓缓推门。")});
}
