/*
 * Checks how the tree view preference stores turn stored keys into view settings and outline
 * states, and back. Raw values go through FileAppPreferences into a temporary INI file,
 * blockingWait runs a load or save to its end, and the result is compared, in places through a
 * second preferences object opened on the same path. The failure cases swap in an in-memory class
 * that throws AppException. Where a rhythm and a bond store share one backing object, the checks
 * show that their keys stay apart.
 */
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "features/story/presentation/tree_view_preferences_store.h"
#include "shared/domain/app_exception.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace inkvale;

namespace tree_view_preferences_store_test {

// A real INI file in a temporary folder.
struct IniFile {
    // Must stay the first member: the path below is built from it, and since members are destroyed
    // in reverse, the preferences reference is dropped before the folder is deleted.
    QTemporaryDir folder;
    std::shared_ptr<FileAppPreferences> preferences =
        std::make_shared<FileAppPreferences>(folder.filePath(QStringLiteral("preferences.ini")));
};

// A store whose reads fail, or whose writes to one key fail.
class FailingPreferences : public AppPreferences {
public:
    // An empty key means that every read, write and removal throws. A named key makes only
    // setValue on that key throw, while reads and removals keep working.
    explicit FailingPreferences(QString failingKey = {}) : _failingKey(std::move(failingKey)) {}

    std::optional<QVariant> value(const QString &key) const override {
        if (_failingKey.isEmpty()) throw AppException(QStringLiteral("preferences_unreadable"), key);
        if (!_values.contains(key)) return std::nullopt;
        return _values.value(key);
    }
    void setValue(const QString &key, const QVariant &value) override {
        if (_failingKey.isEmpty() || key == _failingKey) throw AppException(QStringLiteral("preferences_unwritable"), key);
        _values.insert(key, value);
    }
    void remove(const QString &key) override {
        if (_failingKey.isEmpty()) throw AppException(QStringLiteral("preferences_unwritable"), key);
        _values.remove(key);
    }
    // Does not throw in either mode, so a test can count what was really written after a refused
    // save.
    QStringList keys() const override { return _values.keys(); }

private:
    QString _failingKey;
    QHash<QString, QVariant> _values;
};

// The two kinds of bad value differ in reach. An unknown name costs only its own field, but a
// value of the wrong type makes the whole load fall back to defaults.
TEST(TreeViewPreferencesStoreTest, LoadsStoredValuesAndFallsBackOnUnknownOrMistypedOnes) {
    struct Case {
        const char *name;
        QHash<QString, QVariant> stored;
        RhythmTreeViewPreferences expected;
    };
    const QString orientation = QStringLiteral("rhythmTree.view.orientation");
    const QString edgeStyle = QStringLiteral("rhythmTree.view.edgeStyle");
    const QString summary = QStringLiteral("rhythmTree.view.showSummary");
    const QString single = QStringLiteral("rhythmTree.view.singleExpandStage");
    // With "zigzag" stored, the edge style becomes curve while topBottom, true and false survive.
    // With a boolean under the edge style, the equally valid topBottom is lost too, and the
    // expected result equals the one for an empty file. Names are case sensitive: "RightDown"
    // counts as no orientation.
    const Case cases[] = {
        {"nothing stored", {}, {std::nullopt, TreeEdgeStyle::curve, false, true}},
        {"all stored",
         {{orientation, "leftRight"}, {edgeStyle, "dashed"}, {summary, true}, {single, false}},
         {TreeOrientation::leftRight, TreeEdgeStyle::dashed, true, false}},
        {"orientation in another case", {{orientation, "RightDown"}, {edgeStyle, "orthogonal"}},
         {std::nullopt, TreeEdgeStyle::orthogonal, false, true}},
        {"unknown edge style keeps the rest",
         {{orientation, "topBottom"}, {edgeStyle, "zigzag"}, {summary, true}, {single, false}},
         {TreeOrientation::topBottom, TreeEdgeStyle::curve, true, false}},
        {"a boolean under the edge style",
         {{orientation, "topBottom"}, {edgeStyle, true}, {summary, true}, {single, false}},
         {std::nullopt, TreeEdgeStyle::curve, false, true}},
        {"a text under a switch", {{orientation, "leftRight"}, {summary, "true"}},
         {std::nullopt, TreeEdgeStyle::curve, false, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IniFile file;
        // QHash has no fixed order, so the keys are written in an arbitrary one; the expected
        // results must not depend on it.
        for (auto it = c.stored.cbegin(); it != c.stored.cend(); ++it) file.preferences->setValue(it.key(), it.value());
        // The temporary store lives until the end of the full expression, so it outlasts the wait
        // on its own load.
        const RhythmTreeViewPreferences loaded = blockingWait(RhythmTreeViewPreferencesStore(file.preferences).load());
        EXPECT_EQ(loaded, c.expected);
        // The values are what a new store reading the same file sees.
        const auto reopened = std::make_shared<FileAppPreferences>(file.folder.filePath(QStringLiteral("preferences.ini")));
        // The first preferences object is still alive here, so its writes must already be in the
        // file. The difference between a boolean and a text must survive the file as well, or the
        // mistyped cases would give other results.
        EXPECT_EQ(blockingWait(RhythmTreeViewPreferencesStore(reopened).load()), c.expected);
    }

    // The bond workspace reads its own keys only.
    IniFile file;
    file.preferences->setValue(orientation, QStringLiteral("leftRight"));
    file.preferences->setValue(QStringLiteral("bondRelationship.view.edgeStyle"), QStringLiteral("dashed"));
    file.preferences->setValue(QStringLiteral("bondRelationship.view.singleExpandRelationship"), false);
    // The rhythm orientation stored above must not show up, hence the empty first field. The
    // stored false for single expansion replaces a default of true.
    EXPECT_EQ(blockingWait(BondRelationshipViewPreferencesStore(file.preferences).load()),
              (BondRelationshipViewPreferences{std::nullopt, TreeEdgeStyle::dashed, false, false}));
}

TEST(TreeViewPreferencesStoreTest, SavesNamesAndBooleansUnderVerbatimKeysAndDropsTheRetiredKey) {
    IniFile file;
    // Puts the retired key in place first, so that its absence after the save proves a removal.
    file.preferences->setValue(RhythmTreeViewPreferencesStore::maxLevelKey, 3);
    const RhythmTreeViewPreferencesStore rhythm(file.preferences);
    blockingWait(rhythm.save({TreeOrientation::rightDown, TreeEdgeStyle::orthogonal, true, false}));

    // Reads through a new object, which shows that the save reached the file and not just the
    // memory of the first one.
    const auto reopened = std::make_shared<FileAppPreferences>(file.folder.filePath(QStringLiteral("preferences.ini")));
    EXPECT_EQ(reopened->value("rhythmTree.view.orientation"), QVariant(QStringLiteral("rightDown")));
    EXPECT_EQ(reopened->value("rhythmTree.view.edgeStyle"), QVariant(QStringLiteral("orthogonal")));
    EXPECT_EQ(reopened->value("rhythmTree.view.showSummary"), QVariant(true));
    EXPECT_EQ(reopened->value("rhythmTree.view.singleExpandStage"), QVariant(false));
    EXPECT_FALSE(reopened->containsKey(RhythmTreeViewPreferencesStore::maxLevelKey));

    // No orientation removes its key; the bond store leaves the rhythm keys alone.
    reopened->setValue(RhythmTreeViewPreferencesStore::maxLevelKey, 2);
    blockingWait(BondRelationshipViewPreferencesStore(reopened).save({std::nullopt, TreeEdgeStyle::dashed, false, true}));
    EXPECT_TRUE(reopened->containsKey(RhythmTreeViewPreferencesStore::maxLevelKey));
    EXPECT_EQ(reopened->value("bondRelationship.view.edgeStyle"), QVariant(QStringLiteral("dashed")));
    EXPECT_EQ(reopened->value("bondRelationship.view.singleExpandRelationship"), QVariant(true));
    // This store still writes through the first preferences object, so the checks below ask that
    // one and not the reopened one. A default value has no orientation, which removes the key,
    // while the edge style is written even when it is the default.
    blockingWait(rhythm.save({}));
    EXPECT_FALSE(file.preferences->containsKey("rhythmTree.view.orientation"));
    EXPECT_TRUE(file.preferences->containsKey("rhythmTree.view.edgeStyle"));
}

// Neither load nor save lets an AppException from the preferences reach the caller.
TEST(TreeViewPreferencesStoreTest, AFailingStoreGivesDefaultsAndKeepsTheWritesBeforeAFailure) {
    const auto unreadable = std::make_shared<FailingPreferences>();
    const RhythmTreeViewPreferencesStore broken(unreadable);
    EXPECT_EQ(blockingWait(broken.load()), RhythmTreeViewPreferences{});
    EXPECT_NO_THROW(blockingWait(broken.save({TreeOrientation::topBottom})));
    EXPECT_NO_THROW(blockingWait(broken.saveOutlineState("g", {})));
    EXPECT_EQ(blockingWait(broken.loadOutlineState("g")), std::nullopt);

    // Writes run in order; the refused one ends the save.
    const auto partial = std::make_shared<FailingPreferences>(QStringLiteral("rhythmTree.view.showSummary"));
    // Traced in order: orientation and edge style are stored, showSummary is refused, and
    // singleExpandStage is never tried. That leaves two keys, and nothing is rolled back.
    blockingWait(RhythmTreeViewPreferencesStore(partial).save({TreeOrientation::leftRight, TreeEdgeStyle::dashed, true, false}));
    EXPECT_EQ(partial->keys().size(), 2);
    EXPECT_EQ(partial->value("rhythmTree.view.edgeStyle"), QVariant(QStringLiteral("dashed")));
    EXPECT_FALSE(partial->containsKey("rhythmTree.view.singleExpandStage"));
}

// An empty state and no state are different results here: the first is a readable object without
// usable fields, the second means that the stored value was rejected as a whole.
TEST(TreeViewPreferencesStoreTest, ReadsOutlineStatesToleratingStrayElementsButNotMistypedFields) {
    struct Case {
        const char *name;
        QVariant stored;
        std::optional<TreeOutlineState> expected;
    };
    // From ["a",1,"a",null] only one "a" remains, since non-texts are skipped and repeats dropped.
    // A text in place of the collapsed array just counts as no entries, but a number under
    // selected or a text under showPanel rejects everything, including a valid collapsed list
    // beside it.
    const Case cases[] = {
        {"duplicates, a number and null", QStringLiteral(R"({"collapsed":["a",1,"a",null],"showPanel":false})"),
         TreeOutlineState{{"a"}, std::nullopt, false}},
        {"collapsed as a text", QStringLiteral(R"({"collapsed":"a","selected":null})"), TreeOutlineState{}},
        {"all fields", QStringLiteral(R"({"collapsed":["b","a"],"selected":"b","showPanel":true})"),
         TreeOutlineState{{"b", "a"}, QStringLiteral("b"), true}},
        {"selected a number", QStringLiteral(R"({"collapsed":["a"],"selected":5})"), std::nullopt},
        {"showPanel a text", QStringLiteral(R"({"showPanel":"false"})"), std::nullopt},
        {"an empty array", QStringLiteral("[]"), std::nullopt},
        {"blanks", QStringLiteral(" \t\u3000 "), std::nullopt},
        {"malformed", QStringLiteral(R"({"collapsed":[)"), std::nullopt},
        {"not a text", QVariant(true), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IniFile file;
        file.preferences->setValue(RhythmTreeViewPreferencesStore::outlineStateKey("g1"), c.stored);
        const auto loaded = blockingWait(RhythmTreeViewPreferencesStore(file.preferences).loadOutlineState("g1"));
        EXPECT_EQ(loaded, c.expected);
        if (loaded && c.expected) {
            // Compared once more as lists, so that the order of the ids is checked whatever the
            // equality of the states looks at.
            EXPECT_EQ(loaded->collapsed.values(), c.expected->collapsed.values());
        }
    }
}

TEST(TreeViewPreferencesStoreTest, OutlineStatesKeepTheirOrderAndEachGraphItsOwn) {
    IniFile file;
    const RhythmTreeViewPreferencesStore rhythm(file.preferences);
    const BondRelationshipViewPreferencesStore bond(file.preferences);
    // The ids are deliberately out of alphabetical order, so a store that sorted them would fail
    // the text comparison below.
    const TreeOutlineState first{{"c", "a", "b"}, QStringLiteral("b"), false};
    const TreeOutlineState second{{"x"}, std::nullopt, true};
    blockingWait(rhythm.saveOutlineState("g1", first));
    blockingWait(rhythm.saveOutlineState("g2", second));
    // Uses the same graph id as the first rhythm state; only the key prefix keeps the two from
    // overwriting each other.
    blockingWait(bond.saveOutlineState("g1", second));

    EXPECT_EQ(RhythmTreeViewPreferencesStore::outlineStateKey("g1"), "rhythmTree.outlineState.g1");
    EXPECT_EQ(BondRelationshipViewPreferencesStore::outlineStateKey("g1"), "bondRelationship.outlineState.g1");
    // Pins the exact text: field order, no spaces, and an explicit null for a missing selection.
    // Changing the format here changes what is in users' files.
    EXPECT_EQ(file.preferences->getString("rhythmTree.outlineState.g1"),
              QStringLiteral(R"({"collapsed":["c","a","b"],"selected":"b","showPanel":false})"));
    EXPECT_EQ(file.preferences->getString("bondRelationship.outlineState.g1"),
              QStringLiteral(R"({"collapsed":["x"],"selected":null,"showPanel":true})"));
    EXPECT_EQ(blockingWait(rhythm.loadOutlineState("g1")), first);
    EXPECT_EQ(blockingWait(rhythm.loadOutlineState("g2")), second);
    // The rhythm store has a state for g2, the bond store has none, so the lookup must not cross
    // over.
    EXPECT_EQ(blockingWait(bond.loadOutlineState("g2")), std::nullopt);
}

} // namespace tree_view_preferences_store_test
