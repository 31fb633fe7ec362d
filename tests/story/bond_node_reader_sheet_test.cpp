/*
 * Checks how a bond outline is read: the path from the root to a node, the sections, chips and
 * breadcrumb shown for a node of each level, the character card, and the opening and closing of
 * the sheet. The tests share the small tree built by outline() and find the sheet's child widgets
 * by object name to compare what they display. Those that compare wording first create a Texts,
 * because the message tables are reached through one static current runtime. The last test goes
 * through showBondNodeReaderSheet over a shown window and follows the coroutine to its end.
 */
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/story/presentation/bond_node_reader_sheet.h"
#include "features/story/presentation/character_list_items.h"
#include "l10n/localization_runtime.h"

#include "test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace inkvale;

namespace bond_node_reader_sheet_test {

// The real message tables in one language for the life of a test.
struct Texts {
    // Both calls are waited for, so the tables are loaded before the runtime becomes the current
    // one. The language override keeps AppLanguage in step with the runtime's locale.
    explicit Texts(const QString &locale) {
        blockingWait(runtime.initialize(locale));
        blockingWait(runtime.setLocale(locale));
        LocalizationRuntime::setCurrent(&runtime);
        AppLanguage::setOverride(QLocale(locale));
    }
    // The body runs before the runtime member below is destroyed, so the static pointer is cleared
    // while its target still exists. Dropping the override keeps this language out of the next
    // test.
    ~Texts() {
        LocalizationRuntime::setCurrent(nullptr);
        AppLanguage::setOverride(std::nullopt);
    }
    LocalizationRuntime runtime{std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()};
};

BondOutlineNode node(const char *id, BondOutlineLevel level, const char *title) {
    BondOutlineNode made;
    made.id = QString::fromUtf8(id);
    made.level = level;
    made.title = QString::fromUtf8(title);
    return made;
}

// Lin Zhou with two lanes: Su He with a full and a blank event, Chen Mo without events.
BondRelationshipOutline outline() {
    BondRelationshipOutline made;
    // The padding here and in the description below is kept in the tree; the expected sections
    // hold the texts without it, so trimming is checked on the way.
    made.workSummary = QStringLiteral("  A lantern maker's long way home.  ");
    BondOutlineNode full = node("e1", BondOutlineLevel::event, "Harbour quarrel");
    full.description = QStringLiteral(" They part in anger. ");
    full.location = QStringLiteral("Old harbour");
    full.relationshipChange = QStringLiteral("friends to rivals");
    full.rhythmPoint = QStringLiteral("县城风波");
    full.chapterLabel = QStringLiteral("3-7");
    full.isAiGenerated = true;
    BondOutlineNode blank = node("e2", BondOutlineLevel::event, "Quiet day");
    blank.description = QStringLiteral("   ");
    blank.location = QStringLiteral("\u3000");
    BondOutlineNode suHe = node("su", BondOutlineLevel::relationship, "Su He");
    suHe.relationshipType = QStringLiteral("rival");
    suHe.summary = QStringLiteral("Grew up on the same street.");
    // Set by hand, since nothing in this function derives it from the children; it agrees with the
    // two events attached below. chenMo keeps the default and is expected to show "0 events".
    suHe.eventCount = 2;
    // Children are held by value, so both events have to be complete before they are copied into
    // the lane, and the lane before it is copied into the root.
    suHe.children = {full, blank};
    BondOutlineNode chenMo = node("chen", BondOutlineLevel::relationship, "Chen Mo");
    made.root = node("hero", BondOutlineLevel::protagonist, "Lin Zhou");
    made.root.summary = QStringLiteral("Makes lanterns.");
    made.root.children = {suHe, chenMo};
    // The lambda calls itself through the std::function it captures by reference. It runs last
    // because nodesById receives copies: a node changed after this would differ from its entry.
    const std::function<void(const BondOutlineNode &)> index = [&](const BondOutlineNode &n) {
        made.nodesById.insert(n.id, n);
        for (const BondOutlineNode &child : n.children) index(child);
    };
    index(made.root);
    return made;
}

QStringList ids(const QList<BondOutlineNode> &path) {
    QStringList out;
    for (const BondOutlineNode &n : path) out << n.id;
    return out;
}

// Collects what the descendants of type T with that object name display. The chip offers label()
// and the other types text(); if constexpr compiles just the matching branch. An absent name gives
// an empty list, which is how the tests check that something is not shown.
template <typename T>
QStringList texts(const QWidget *body, const char *name) {
    QStringList out;
    for (const T *widget : body->findChildren<T *>(QLatin1String(name))) {
        if constexpr (std::is_same_v<T, CharacterMetaChip>) out << widget->label();
        else out << widget->text();
    }
    return out;
}

TEST(BondNodeReaderTest, PathsRunFromTheRootAndTheFirstMatchWins) {
    BondRelationshipOutline tree = outline();
    // An unknown id has an empty path, not one that stops at the root.
    const struct {
        const char *id;
        QStringList path;
    } cases[] = {
        {"hero", {"hero"}},
        {"chen", {"hero", "chen"}},
        {"e2", {"hero", "su", "e2"}},
        {"nowhere", {}},
    };
    for (const auto &c : cases) EXPECT_EQ(ids(tree.pathTo(QString::fromUtf8(c.id))), c.path) << c.id;
    // An id met twice: the first one depth first.
    tree.root.children[1].children = {node("e1", BondOutlineLevel::event, "Copy")};
    // The copy of e1 hangs below chen, the second lane, so the search meets Su He's e1 first; a
    // last-match search would give hero, chen, e1.
    EXPECT_EQ(ids(tree.pathTo(QStringLiteral("e1"))), (QStringList{"hero", "su", "e1"}));
}

TEST(BondNodeReaderTest, SectionsChipsAndBreadcrumbFollowTheLevel) {
    Texts english(QStringLiteral("en"));
    const BondRelationshipOutline tree = outline();
    QWidget host;
    using Section = BondReaderSection;
    // An event can show four sections and chips for its chapter and AI origin, a lane its type,
    // summary and event count, the protagonist its own summary and the work's. The label 3-7
    // becomes "Ch. 3-7", while e2, with neither label nor AI mark, has just the level chip. The
    // root has no breadcrumb at all.
    const struct {
        const char *id;
        QList<Section> sections;
        QStringList chips;
        QStringList crumbs;
    } cases[] = {
        {"e1",
         {{"Event description", "They part in anger.", true},
          {"Location", "Old harbour", false},
          {"Relationship change", "friends to rivals", false},
          {"Rhythm point", "县城风波", false}},
         {"Event", "Ch. 3-7", "AI generated"},
         {"Lin Zhou", "Su He", "Harbour quarrel"}},
        // Blank texts, the ideographic space included, are no sections.
        {"e2", {}, {"Event"}, {"Lin Zhou", "Su He", "Quiet day"}},
        {"su",
         {{"Relationship type", "rival", false}, {"Relationship summary", "Grew up on the same street.", true}},
         {"Relationship", "2 events"},
         {"Lin Zhou", "Su He"}},
        {"chen", {}, {"Relationship", "0 events"}, {"Lin Zhou", "Chen Mo"}},
        {"hero",
         {{"Summary", "Makes lanterns.", true}, {"Overview", "A lantern maker's long way home.", false}},
         {"Protagonist"},
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        const BondOutlineNode shown = tree.nodesById.value(QString::fromUtf8(c.id));
        // The sections are compared as computed here and once more as drawn below, so one that is
        // computed but left out of the sheet is caught too.
        EXPECT_EQ(BondNodeReaderSheet::_sections(&host, shown, std::nullopt, tree), c.sections);
        BondNodeReaderSheet sheet(tree, shown, std::nullopt);
        EXPECT_EQ(texts<CharacterMetaChip>(&sheet, "bond-reader-chip"), c.chips);
        EXPECT_EQ(texts<QLabel>(&sheet, "bond-reader-crumb"), c.crumbs);
        EXPECT_EQ(texts<QLabel>(&sheet, "bond-reader-title"), QStringList{shown.title});
        const QStringList empty = texts<QLabel>(&sheet, "bond-reader-empty");
        // The placeholder appears exactly when there are no sections: e2 and chen show the
        // sentence, the other nodes have no such label.
        EXPECT_EQ(empty, c.sections.isEmpty() ? QStringList{"This node has no content yet."} : QStringList());
        QStringList bodies;
        for (const QTextEdit *body : sheet.findChildren<QTextEdit *>("bond-reader-section-body")) {
            EXPECT_TRUE(body->isReadOnly());
            bodies << body->toPlainText();
        }
        QStringList expected;
        for (const Section &section : c.sections) expected << section.body;
        EXPECT_EQ(bodies, expected);
    }

    // Only the node itself is muted in the breadcrumb.
    BondNodeReaderSheet sheet(tree, tree.nodesById.value("e1"), std::nullopt);
    const QList<QLabel *> crumbs = sheet.findChildren<QLabel *>("bond-reader-crumb");
    // Asserted, because the indexes below would otherwise reach outside the list.
    ASSERT_EQ(crumbs.size(), 3);
    // The expected colours come from the theme in force, so a changed palette does not break the
    // test.
    const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
    EXPECT_EQ(crumbs[0]->palette().color(QPalette::WindowText), colors.primary);
    EXPECT_EQ(crumbs[1]->palette().color(QPalette::WindowText), colors.primary);
    EXPECT_EQ(crumbs[2]->palette().color(QPalette::WindowText), colors.onSurfaceVariant);
    // A QLabel left to guess its format would render a title such as <b>x</b> as markup; plain
    // text shows it as typed.
    EXPECT_EQ(crumbs[2]->textFormat(), Qt::PlainText);
}

TEST(BondNodeReaderTest, ACharacterCardTakesTheHeaderAndItsSummaryReplacesTheProtagonists) {
    Texts chinese(QStringLiteral("zh"));
    const BondRelationshipOutline tree = outline();
    StoryCharacterProfile profile;
    profile.characterBlockId = QStringLiteral("c1");
    profile.characterName = QStringLiteral("林舟");
    profile.roleTier = StoryCharacterRoleTier::lead;
    // Stored as a padded English word, yet expected on the card as "性别 男": the value is trimmed
    // and worded in the current language.
    profile.gender = QStringLiteral(" Male ");
    profile.summary = QStringLiteral("  做灯的人。 ");
    profile.story = QStringLiteral("幼年学艺。");
    profile.tags = {QStringLiteral("灯匠")};
    QWidget host;

    // With a character summary the protagonist's own is not repeated.
    EXPECT_EQ(BondNodeReaderSheet::_sections(&host, tree.root, profile, tree),
              (QList<BondReaderSection>{{"作品概述", "A lantern maker's long way home.", false}}));
    StoryCharacterProfile blank = profile;
    // A summary of blanks counts as missing, so the protagonist's own returns as the first
    // section. value(0) gives a default section for an empty list, which makes the comparison fail
    // without reading out of range.
    blank.summary = QStringLiteral("  ");
    EXPECT_EQ(BondNodeReaderSheet::_sections(&host, tree.root, blank, tree).value(0),
              (BondReaderSection{"主角概要", "Makes lanterns.", true}));

    BondNodeReaderSheet protagonist(tree, tree.root, profile);
    // The card stands in for the headline of a protagonist; a lane keeps its title above it.
    EXPECT_TRUE(texts<QLabel>(&protagonist, "bond-reader-title").isEmpty());
    EXPECT_EQ(texts<QLabel>(&protagonist, "bond-reader-character-name"), QStringList{"林舟"});
    EXPECT_EQ(texts<QLabel>(&protagonist, "bond-reader-character-summary"), QStringList{"做灯的人。"});
    EXPECT_EQ(texts<QLabel>(&protagonist, "bond-reader-character-story"), QStringList{"幼年学艺。"});
    QStringList cardChips;
    // Gathered below the card's own container, because the sheet's level chip is of the same class
    // and would be mixed in by a search from the sheet.
    for (const CharacterMetaChip *chip :
         protagonist.findChild<QWidget *>("bond-reader-character-chips")->findChildren<CharacterMetaChip *>()) {
        cardChips << chip->label();
    }
    EXPECT_EQ(cardChips, (QStringList{"主角", "性别 男"}));
    EXPECT_EQ(texts<CharacterMetaChip>(&protagonist, "bond-reader-chip"), QStringList{"主角"});

    BondNodeReaderSheet lane(tree, tree.nodesById.value("su"), profile);
    EXPECT_EQ(texts<QLabel>(&lane, "bond-reader-title"), QStringList{"Su He"});
    EXPECT_EQ(texts<CharacterMetaChip>(&lane, "bond-reader-chip"), (QStringList{"人物关系", "2 事件"}));
}

TEST(BondNodeReaderTest, TheSheetOpensAtSevenTenthsAndReturnsFocusWhenItCloses) {
    Texts english(QStringLiteral("en"));
    QWidget window;
    window.resize(900, 800);
    auto *opener = new QLineEdit(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    opener->setFocus();
    bool closed = false;
    // The lambda captures nothing: pointers passed as parameters are copied into the coroutine
    // frame. The tree and the node live in that frame too, so they last until the sheet has
    // closed.
    auto run = [](QWidget *context, bool *done) -> QCoro::Task<> {
        const BondRelationshipOutline tree = outline();
        const BondOutlineNode shown = tree.nodesById.value(QStringLiteral("e1"));
        co_await showBondNodeReaderSheet(context, std::nullopt, shown, tree);
        *done = true;
    };
    detachTask(run(&window, &closed));
    AppSheetFrame *frame = nullptr;
    // The condition assigns frame while it polls, so the pointer is set once the wait succeeds.
    ASSERT_TRUE(test::waitUntil([&] { return (frame = AppSheetFrame::topmostIn(&window)) != nullptr; }));
    auto *sheet = frame->findChild<BondNodeReaderSheet *>("bond-node-reader-sheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(sheet->findChild<QWidget *>("bond-reader-content"), nullptr);
    // Seven tenths of the window's height: 800 * 0.7 = 560.
    EXPECT_EQ(frame->surface()->height(), 560);
    QTest::keyClick(frame, Qt::Key_Escape);
    // closed is set after the co_await has returned, so the focus is checked when the whole
    // closing is over.
    ASSERT_TRUE(test::waitUntil([&] { return closed; }));
    EXPECT_EQ(QApplication::focusWidget(), opener);
}

} // namespace bond_node_reader_sheet_test
