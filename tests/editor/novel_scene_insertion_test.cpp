/*
 * Checks the text that scene tags and character mentions put into a one-block document, and what
 * the insertion does to the block's type, the caret and the undo history. The first tests call the
 * rules on their own: punctuation width, separators and time presets. The later ones set a
 * selection on an EditorState, insert through it and read the block back at path {0}. The caret
 * must be set before an insertion, since the characters ahead of it decide the separators.
 */
#include "editor_test_support.h"

#include "features/editor/domain/editor_keys.h"
#include "features/editor/domain/novel_scene_insertion.h"
#include "features/editor/domain/novel_text_patterns.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The page holds a single block, so path {0} addresses it in each test and offsets count from the
// start of the given text.
EditorDocument sceneDocument(const QString &type, const QString &text) {
    DocumentNode root(QStringLiteral("page"));
    root.children.push_back(DocumentNode::textBlock(type, text));
    return EditorDocument(root);
}

} // namespace

// Blanks before the caret are skipped, the ideographic space U+3000 included, and the first
// character left decides. "Hello " at 6 steps over the space to "o" and gives true, while "你好 " at
// 3 reaches "好" and gives false. With only blanks or no text before the caret the answer is false,
// and a curly closing quote counts as full width.
TEST(NovelSceneInsertion, HalfWidthFollowsTheFirstNonBlankBeforeTheCaret) {
    const struct {
        QString text;
        int caret;
        bool range;
        bool expected;
    } cases[] = {
        {QStringLiteral("Hello "), 6, false, true},
        {QStringLiteral("你好 "), 3, false, false},
        {QString(), 0, false, false},
        {QStringLiteral("  \u3000"), 3, false, false},
        {QStringLiteral("他说a"), 3, false, true},
        {QStringLiteral("abc"), 0, false, false},
        {QStringLiteral("abc"), 3, true, false},
        {QStringLiteral("“好”"), 3, false, false},
    };
    for (const auto &c : cases) {
        EditorState state(sceneDocument(QString(BlockTypes::paragraph), c.text));
        // For a range the caret column is its end: "abc" with 3 selects offsets 0 to 3. That row
        // expects false although "c" precedes the end, so a selection that is not collapsed rules
        // half width out.
        state.updateSelection(c.range ? TextSelection::inBlock({0}, 0, c.caret) : TextSelection::caret({0}, c.caret));
        EXPECT_EQ(shouldUseHalfWidthPunctuation(state), c.expected) << c.text.toStdString() << " @" << c.caret;
    }
}

// The flag picks the trailing separator: "，" in a scene block, a space elsewhere. The text before
// the caret picks the leading one. Blank text needs none, prose gets a space, and a scene line
// gets "，" unless it already ends in a comma, full or half width. After "#夜晚 " the trailing space
// does not count as a separator, so the result starts with "，".
TEST(NovelSceneInsertion, SceneTextDependsOnTheBlockAndWhatPrecedesTheCaret) {
    const struct {
        bool scene;
        QString before;
        QString expected;
    } cases[] = {
        {false, QString(), QStringLiteral("#客厅 ")},
        {false, QStringLiteral(" \t\u3000"), QStringLiteral("#客厅 ")},
        {true, QString(), QStringLiteral("#客厅，")},
        {false, QStringLiteral("他进门"), QStringLiteral(" #客厅 ")},
        {true, QStringLiteral("#夜晚，"), QStringLiteral("#客厅，")},
        {true, QStringLiteral("#夜晚,"), QStringLiteral("#客厅，")},
        {true, QStringLiteral("#夜晚 "), QStringLiteral("，#客厅，")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(buildSceneInsertionText(c.scene, QStringLiteral("客厅"), c.before), c.expected) << c.before.toStdString();
    }
    // For a mention the flag only decides the leading space: true leaves it out, false adds it.
    // The trailing space is there in both cases.
    EXPECT_EQ(buildCharacterMentionText(true, QStringLiteral("张三")), QStringLiteral("@张三 "));
    EXPECT_EQ(buildCharacterMentionText(false, QStringLiteral("张三")), QStringLiteral(" @张三 "));
}

TEST(NovelSceneInsertion, TimePresetsByLanguage) {
    const QStringList zh = NovelSceneInsertMenu::timePresetsForLanguage(QStringLiteral("zh"));
    const QStringList en = NovelSceneInsertMenu::timePresetsForLanguage(QStringLiteral("en"));
    ASSERT_EQ(zh.size(), 12);
    ASSERT_EQ(en.size(), 12);
    EXPECT_EQ(zh.first(), QStringLiteral("凌晨"));
    EXPECT_EQ(zh.last(), QStringLiteral("次日"));
    EXPECT_EQ(en.first(), QStringLiteral("Before dawn"));
    EXPECT_EQ(en.last(), QStringLiteral("The next day"));
    // A language without a list of its own gets the English presets, not an empty list.
    EXPECT_EQ(NovelSceneInsertMenu::timePresetsForLanguage(QStringLiteral("fr")), en);
}

// Tags chosen one after another stay a scene line that a reload still reads as one, and the
// whole insertion, conversion included, goes back in one undo step.
TEST(NovelSceneInsertion, ChosenTagsKeepAStorableSceneLineAndUndoInOneStep) {
    EditorState state(sceneDocument(QString(BlockTypes::paragraph), QString()));
    state.updateSelection(TextSelection::caret({0}, 0));
    // An empty paragraph becomes a scene paragraph, yet the tag is built by the rule for ordinary
    // blocks and so ends in a space instead of "，".
    ASSERT_TRUE(insertSceneTag(state, QStringLiteral("客厅")));
    EXPECT_EQ(state.document().nodeAt({0})->plainText(), QStringLiteral("#客厅 "));
    EXPECT_EQ(state.document().nodeAt({0})->type, QString(BlockTypes::sceneParagraph));
    // The caret lands behind the inserted text: "#", two characters and the space make offset 4.
    // The next tag is inserted from there without another selection update.
    EXPECT_EQ(state.selection(), TextSelection::caret({0}, 4));

    ASSERT_TRUE(insertSceneTag(state, QStringLiteral("夜晚")));
    const QString line = state.document().nodeAt({0})->plainText();
    // The space that ended the first tag is gone. Adding "，#夜晚，" behind "#客厅 " would leave "#客厅
    // ，#夜晚，", so the insertion has to replace that blank as well.
    EXPECT_EQ(line, QStringLiteral("#客厅，#夜晚，"));
    EXPECT_TRUE(isSceneParagraphText(line));

    // Each undo takes back one whole tag. The first also restores the space that the comma
    // replaced; the second returns both the empty text and the paragraph type. After that
    // canUndo() is false, so neither the conversion nor the selection update left a step of its
    // own.
    ASSERT_TRUE(state.undo());
    EXPECT_EQ(state.document().nodeAt({0})->plainText(), QStringLiteral("#客厅 "));
    ASSERT_TRUE(state.undo());
    EXPECT_EQ(state.document().nodeAt({0})->plainText(), QString());
    EXPECT_EQ(state.document().nodeAt({0})->type, QString(BlockTypes::paragraph));
    EXPECT_FALSE(state.canUndo());
}

TEST(NovelSceneInsertion, MultiWordTagsAreJoinedAndProseStaysProse) {
    EditorState empty(sceneDocument(QString(BlockTypes::paragraph), QString()));
    empty.updateSelection(TextSelection::caret({0}, 0));
    // The blank inside the tag turns into a hyphen, which keeps "Before dawn" one tag; the blank
    // at the end is the separator.
    ASSERT_TRUE(insertSceneTag(empty, QStringLiteral("Before dawn")));
    EXPECT_EQ(empty.document().nodeAt({0})->plainText(), QStringLiteral("#Before-dawn "));
    EXPECT_EQ(empty.document().nodeAt({0})->type, QString(BlockTypes::sceneParagraph));

    // A paragraph that already has prose before the caret keeps its type, and the tag is set off
    // by a space on both sides.
    EditorState prose(sceneDocument(QString(BlockTypes::paragraph), QStringLiteral("他进门")));
    prose.updateSelection(TextSelection::caret({0}, 3));
    ASSERT_TRUE(insertSceneTag(prose, QStringLiteral("客厅")));
    EXPECT_EQ(prose.document().nodeAt({0})->plainText(), QStringLiteral("他进门 #客厅 "));
    EXPECT_EQ(prose.document().nodeAt({0})->type, QString(BlockTypes::paragraph));

    EditorState range(sceneDocument(QString(BlockTypes::paragraph), QStringLiteral("他进门")));
    range.updateSelection(TextSelection::inBlock({0}, 0, 2));
    // Both insertions need a collapsed selection. With a range they return false and leave the
    // text alone, so the selected characters are not replaced.
    EXPECT_FALSE(insertSceneTag(range, QStringLiteral("客厅")));
    EXPECT_FALSE(insertCharacterMention(range, QStringLiteral("张三")));
    EXPECT_EQ(range.document().nodeAt({0})->plainText(), QStringLiteral("他进门"));
}

TEST(NovelSceneInsertion, MentionsAtTheStartAndInsideASentence) {
    EditorState state(sceneDocument(QString(BlockTypes::paragraph), QStringLiteral("他说")));
    state.updateSelection(TextSelection::caret({0}, 0));
    ASSERT_TRUE(insertCharacterMention(state, QStringLiteral("张三")));
    EXPECT_EQ(state.document().nodeAt({0})->plainText(), QStringLiteral("@张三 他说"));
    // After the first mention the text is "@张三 他说": the mention and its space fill offsets 0 to 3,
    // "他" is at 4, and caret 5 stands between "他" and "说". The second mention therefore gets a
    // space on both sides.
    state.updateSelection(TextSelection::caret({0}, 5));
    ASSERT_TRUE(insertCharacterMention(state, QStringLiteral("李四")));
    EXPECT_EQ(state.document().nodeAt({0})->plainText(), QStringLiteral("@张三 他 @李四 说"));
}
