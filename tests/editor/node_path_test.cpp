/*
 * Checks the path arithmetic that keeps block addresses right across inserts and deletes, and the
 * document queries that work on paths and text offsets. A path lists child indexes from the root
 * down, so the empty path is the root itself. The last test uses a small tree with a nested item,
 * a divider and a surrogate pair, the places where a caret position can be invalid.
 */
#include "features/editor/domain/editor_document.h"
#include "features/editor/domain/editor_keys.h"
#include "features/editor/domain/node_path.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Brackets set a real path apart from a lost one, so comparing the two strings also compares
// whether a path exists.
std::string pathText(const std::optional<NodePath> &path) {
    return path ? ("[" + NodePaths::toText(*path).toStdString() + "]") : std::string("gone");
}

} // namespace

// Only the index at the depth of the edit changes. Two blocks inserted at {1} turn {3} into {5};
// two deleted there remove blocks 1 and 2, so {3} becomes {1} and {2} is lost. Three inserted at
// {2, 1} turn {2, 4} into {2, 7}.
TEST(NodePathTest, PathsMoveWithInsertedAndDeletedBlocks) {
    const struct {
        NodePath path;
        NodePath at;
        int count;
        bool insert;
        std::optional<NodePath> expected;
    } cases[] = {
        // Insertions shift the block at the insertion point and its later siblings (and their subtrees).
        {{3}, {1}, 2, true, NodePath{5}},
        {{1}, {1}, 1, true, NodePath{2}},
        {{0}, {1}, 1, true, NodePath{0}},
        {{2, 4}, {2}, 1, true, NodePath{3, 4}},
        {{2, 4}, {2, 1}, 3, true, NodePath{2, 7}},
        {{2, 4}, {2, 5}, 1, true, NodePath{2, 4}},
        {{2}, {2, 0}, 1, true, NodePath{2}},     // a child inserted below does not move the parent
        {{1, 0}, {0, 0}, 1, true, NodePath{1, 0}}, // another subtree
        {{}, {0}, 1, true, NodePath{}},
        // Deletions pull later siblings back and lose the deleted subtrees.
        {{5}, {1}, 2, false, NodePath{3}},
        {{1}, {1}, 1, false, std::nullopt},
        {{2}, {1}, 2, false, std::nullopt},
        {{3}, {1}, 2, false, NodePath{1}},
        {{0}, {1}, 2, false, NodePath{0}},
        {{1, 3}, {1}, 1, false, std::nullopt},
        {{2, 3}, {1}, 1, false, NodePath{1, 3}},
        {{2, 3}, {2, 1}, 1, false, NodePath{2, 2}},
        {{2}, {2, 1}, 1, false, NodePath{2}},
    };
    for (const auto &c : cases) {
        // An insert cannot lose a path, so its plain result is wrapped to give both branches the
        // same optional type.
        const std::optional<NodePath> got =
            c.insert ? std::optional<NodePath>(NodePaths::afterInsert(c.path, c.at, c.count))
                     : NodePaths::afterDelete(c.path, c.at, c.count);
        EXPECT_EQ(pathText(got), pathText(c.expected))
            << (c.insert ? "insert " : "delete ") << c.count << " at " << pathText(c.at) << " for " << pathText(c.path);
    }
}

TEST(NodePathTest, NeighboursAncestorsAndDocumentOrder) {
    EXPECT_EQ(NodePaths::next({2, 1}), (NodePath{2, 2}));
    EXPECT_EQ(NodePaths::previous({2, 1}), (NodePath{2, 0}));
    // The first sibling has nothing before it, so previous returns it unchanged instead of a
    // negative index.
    EXPECT_EQ(NodePaths::previous({2, 0}), (NodePath{2, 0}));
    EXPECT_EQ(NodePaths::parent({2, 1}), (NodePath{2}));
    EXPECT_TRUE(NodePaths::isAncestor({2}, {2, 1}));
    EXPECT_FALSE(NodePaths::isAncestor({2, 1}, {2, 1}));
    EXPECT_FALSE(NodePaths::isAncestor({1}, {2, 1}));
    // Pre-order: a block comes before its children, which come before its next sibling.
    EXPECT_LT((NodePath{1}), (NodePath{1, 0}));
    // The first index that differs decides, whatever the depth or the later indexes.
    EXPECT_LT((NodePath{1, 5}), (NodePath{2}));
    // The path is compared before the offset, so offset 9 in a parent still precedes offset 0 in
    // its child.
    EXPECT_LT((TextPosition{{1}, 9}), (TextPosition{{1, 0}, 0}));
}

TEST(NodePathTest, SelectedBlocksAndNearestCaretPlaces) {
    DocumentNode root(BlockTypes::page);
    root.children.push_back(DocumentNode::paragraph(QStringLiteral("a")));
    DocumentNode list = DocumentNode::textBlock(BlockTypes::bulletedList, QStringLiteral("b"));
    list.children.push_back(DocumentNode::textBlock(BlockTypes::bulletedList, QStringLiteral("c")));
    root.children.push_back(list);
    root.children.push_back(DocumentNode(BlockTypes::divider));
    // The emoji takes two UTF-16 units, so this text ends at offset 3 and offset 2 falls between
    // the two halves.
    root.children.push_back(DocumentNode::paragraph(QStringLiteral("d😀")));
    const EditorDocument document(root);

    EXPECT_EQ(document.pathsInSelection({{{3}, 0}, {{0}, 1}}),
              (QList<NodePath>{{0}, {1}, {1, 0}, {2}, {3}})); // a backward selection
    EXPECT_EQ(document.pathsInSelection(TextSelection::caret({1, 0}, 0)), (QList<NodePath>{{1, 0}}));

    EXPECT_TRUE(document.isValidPosition({{3}, 3}));
    EXPECT_FALSE(document.isValidPosition({{3}, 2})); // inside the surrogate pair
    EXPECT_FALSE(document.isValidPosition({{3}, 4}));
    EXPECT_FALSE(document.isValidPosition({{2}, 0})); // a divider has no text
    // An offset inside the pair moves on to its end, and one past the text is cut to its length, 7
    // becoming 1. A divider passes the caret to the start of the next text block, and a path past
    // the last block gives the end of the document.
    EXPECT_EQ(document.nearestValidPosition({{3}, 2}), (TextPosition{{3}, 3}));
    EXPECT_EQ(document.nearestValidPosition({{0}, 7}), (TextPosition{{0}, 1}));
    EXPECT_EQ(document.nearestValidPosition({{2}, 0}), (TextPosition{{3}, 0}));
    EXPECT_EQ(document.nearestValidPosition({{9}, 0}), (TextPosition{{3}, 3}));
}
