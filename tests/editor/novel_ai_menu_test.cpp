/*
 * Runs the novel editor's AI actions against a scripted panel and checks what the panel is asked,
 * what is written to the document and what the snack bar says. A test builds a rig of window,
 * editor state, panel and setup, places a selection, scripts an answer and runs one action as a
 * coroutine. Messages and labels follow the interface language, so each test fixes a locale before
 * it builds the rig. Where nothing may be written, the tests compare the texts or check that no
 * undo step exists.
 */
#include "editor_test_support.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include "app/platform/app_tasks.h"
#include "features/editor/domain/editor_keys.h"
#include "features/editor/presentation/novel_ai_menu.h"
#include "features/library/application/chapter_editor_content.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

const QString aiChapter = QStringLiteral("c1");

// The AI panel as a script: it records each request, may switch the scope as the author
// would, waits for the test when held, then answers the scripted text.
class ScriptedAiPanel : public AiPanelLauncher {
public:
    bool available = true;
    // Left unset, the panel returns no result at all, which is not the same as an empty text.
    std::optional<QString> answer;
    std::optional<AiPanelInputScope> switchTo;
    // When null the panel answers at once; otherwise showAiPanel stays suspended until the test
    // calls finish on this flight.
    std::shared_ptr<detail::ChapterEditorFlight> gate;
    QList<AiPanelRequest> requests;

    bool isAvailable() const override { return available; }
    QCoro::Task<std::optional<QString>> showAiPanel(AiPanelRequest request) override {
        // The request is recorded before any wait, so a test can see it and act while the panel is
        // still held.
        requests << request;
        // The scope change is reported before the answer is returned, so the caller already knows
        // the new scope when the text arrives. The callback may be empty and is tested first.
        if (switchTo && request.onInputScopeChanged) request.onInputScopeChanged(*switchTo);
        if (gate) co_await detail::ChapterEditorFlight::wait(gate);
        co_return answer;
    }
};

// The blocks become direct children of the root in list order, so entry k has the path {k}, which
// the selections in the tests rely on.
EditorDocument aiDocument(const QList<QPair<QString, QString>> &blocks) {
    DocumentNode root(QStringLiteral("page"));
    for (const auto &[type, text] : blocks) root.children.push_back(DocumentNode::textBlock(type, text));
    return EditorDocument(root);
}

EditorDocument aiProse(const QStringList &texts) {
    QList<QPair<QString, QString>> blocks;
    for (const QString &text : texts) blocks.append({QString(BlockTypes::paragraph), text});
    return aiDocument(blocks);
}

// The setup points at the rig's own state, so the rig has to stay in place while an action runs. A
// test may change the setup first, because run hands a copy of it to the action. The rig keeps its
// own pointer to the panel, so the recorded requests stay readable whatever happens to the
// launcher in the setup.
struct AiMenuRig {
    explicit AiMenuRig(EditorDocument document) : state(std::move(document)) {
        window.resize(800, 600);
        window.show();
        setup.workId = QStringLiteral("w1");
        setup.chapterId = aiChapter;
        setup.editorState = &state;
        setup.launcher = panel;
    }
    QString snack() const {
        const auto *label = window.findChild<QLabel *>(QStringLiteral("appSnackBar"));
        // A missing snack bar reads as an empty string, so comparing with a message also proves
        // that one was shown.
        return label ? label->text() : QString();
    }
    QStringList texts() const {
        QStringList out;
        for (const DocumentNode &node : state.document().root().children) out << node.plainText();
        return out;
    }
    // Runs the action; a draft dialog that opens is closed with its button.
    bool run(AiFunctionType type) {
        bool done = false;
        // Set only when a visible close button was found, so the result of run tells a chapter
        // draft shown in a dialog from an action that opened none.
        bool dialogSeen = false;
        // The lambda captures nothing and takes all it needs as parameters. A coroutine copies its
        // parameters into its own frame, while captures stay in the lambda object.
        auto task = [](NovelAiMenuSetup setup, QPointer<QWidget> where, AiFunctionType type, bool *done) -> QCoro::Task<> {
            QCoro::Task<> action = NovelAiMenu::runAction(std::move(setup), where, type);
            co_await std::move(action);
            *done = true;
        };
        detachTask(task(setup, &window, type, &done));
        // The condition also acts: on each pass it looks for the dialog's button and clicks it, so
        // that an action waiting on the dialog can finish. A button that is found but not visible
        // does not count as an open dialog.
        waitUntil([&] {
            if (auto *close = window.findChild<QPushButton *>(QStringLiteral("editor-ai-result-close"))) {
                if (close->isVisible()) {
                    dialogSeen = true;
                    close->click();
                }
            }
            return done;
        });
        return dialogSeen;
    }

    QWidget window;
    EditorState state;
    std::shared_ptr<ScriptedAiPanel> panel = std::make_shared<ScriptedAiPanel>();
    NovelAiMenuSetup setup;
};

} // namespace

// The selection decides where the answer goes. A stretch inside one paragraph is replaced by
// itself, and a bare caret stands for its whole paragraph. A selection across paragraphs, or a
// switch to the chapter scope, shows the answer in a dialog and leaves the text as it was.
TEST(NovelAiMenu, RewritesWorkOnTheSelectionTheParagraphOrShowTheChapterDraft) {
    const LocaleScope locale(QStringLiteral("en"));
    {
        AiMenuRig rig(aiProse({QStringLiteral("他推开门。"), QStringLiteral("屋里很暗。")}));
        // The start offset 3 lies after the end offset 1, so this is a backward selection. It
        // still yields the text from 1 to 3, "推开", with "他" as the context before it.
        rig.state.updateSelection(TextSelection::inBlock({0}, 3, 1));
        rig.panel->answer = QStringLiteral("缓缓\n推");
        EXPECT_FALSE(rig.run(AiFunctionType::polish));
        // The line break in the answer stays inside the block and does not split it, so the
        // document still has two blocks.
        EXPECT_EQ(rig.texts(), (QStringList{QStringLiteral("他缓缓\n推门。"), QStringLiteral("屋里很暗。")}));
        ASSERT_EQ(rig.panel->requests.size(), 1);
        const AiPanelRequest &request = rig.panel->requests.first();
        EXPECT_EQ(request.selectedText, QStringLiteral("推开"));
        EXPECT_EQ(request.type, AiFunctionType::polish);
        // A partial selection offers three scopes with the paragraph second; the bare caret in the
        // next case offers one fewer.
        ASSERT_EQ(request.inputTargets.size(), 3);
        EXPECT_EQ(request.inputTargets[1].scope, AiPanelInputScope::paragraph);
        EXPECT_EQ(request.selectionLocalContext->before, QStringLiteral("他"));
        // The count includes the line break: two characters, the break and one more make 4.
        EXPECT_EQ(rig.snack(), QStringLiteral("Polish applied · 4 characters"));
    }
    {
        AiMenuRig rig(aiProse({QStringLiteral("他推开门。"), QStringLiteral("屋里很暗。")}));
        rig.state.updateSelection(TextSelection::caret({1}, 2));
        rig.panel->answer = QStringLiteral("屋里一片漆黑。");
        rig.run(AiFunctionType::polish);
        EXPECT_EQ(rig.texts(), (QStringList{QStringLiteral("他推开门。"), QStringLiteral("屋里一片漆黑。")}));
        EXPECT_EQ(rig.panel->requests.first().inputTargets.size(), 2);
    }
    // Both ways to the chapter scope are tried: switching in the panel from a bare caret, and a
    // selection that runs from the first paragraph into the second.
    for (const bool switchToChapter : {false, true}) {
        AiMenuRig rig(aiProse({QStringLiteral("他推开门。"), QStringLiteral("屋里很暗。")}));
        if (switchToChapter) {
            rig.state.updateSelection(TextSelection::caret({0}, 1));
            rig.panel->switchTo = AiPanelInputScope::chapter;
        } else {
            rig.state.updateSelection(TextSelection{{{0}, 1}, {{1}, 2}});
        }
        rig.panel->answer = QStringLiteral("整章重写");
        EXPECT_TRUE(rig.run(AiFunctionType::expand)) << switchToChapter;
        EXPECT_EQ(rig.texts(), (QStringList{QStringLiteral("他推开门。"), QStringLiteral("屋里很暗。")}));
    }
}

// A triple-click selects a paragraph with its break, up to the start of the next one: that is
// the paragraph, rewritten in place, never the whole chapter.
TEST(NovelAiMenu, ATripleClickedParagraphIsThatParagraph) {
    const LocaleScope locale(QStringLiteral("en"));
    // In each case one end sits at offset 0 of the following paragraph, so none of that
    // paragraph's text is selected. The third case starts at offset 4 of "The door opened.", so
    // only "door opened." is sent and replaced, the prefix "The " stays, and the result is "The
    // Darkness fell."
    const struct {
        const char *name;
        TextSelection selection;
        QString source;
        QStringList after;
    } cases[] = {
        {"a middle paragraph with its break", TextSelection{{{1}, 0}, {{2}, 0}}, QStringLiteral("The lamp went out."),
         {QStringLiteral("The door opened."), QStringLiteral("Darkness fell."), QStringLiteral("She waited.")}},
        {"selected backwards", TextSelection{{{2}, 0}, {{1}, 0}}, QStringLiteral("The lamp went out."),
         {QStringLiteral("The door opened."), QStringLiteral("Darkness fell."), QStringLiteral("She waited.")}},
        {"the end of one and its break", TextSelection{{{0}, 4}, {{1}, 0}}, QStringLiteral("door opened."),
         {QStringLiteral("The Darkness fell."), QStringLiteral("The lamp went out."), QStringLiteral("She waited.")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AiMenuRig rig(aiProse({QStringLiteral("The door opened."), QStringLiteral("The lamp went out."),
                               QStringLiteral("She waited.")}));
        rig.state.updateSelection(c.selection);
        rig.panel->answer = QStringLiteral("Darkness fell.");
        EXPECT_FALSE(rig.run(AiFunctionType::polish)) << "shown as a chapter draft";
        ASSERT_EQ(rig.panel->requests.size(), 1);
        const AiPanelRequest &request = rig.panel->requests.first();
        EXPECT_EQ(request.selectedText, c.source);
        ASSERT_FALSE(request.inputTargets.isEmpty());
        // The table mixes whole and partial paragraphs, so the first scope is only required not to
        // be the chapter.
        EXPECT_NE(request.inputTargets.first().scope, AiPanelInputScope::chapter);
        EXPECT_EQ(rig.texts(), c.after);
    }
    // A whole paragraph selected with its break offers the paragraph once, not as a second choice.
    AiMenuRig rig(aiProse({QStringLiteral("The door opened."), QStringLiteral("The lamp went out.")}));
    rig.state.updateSelection(TextSelection{{{0}, 0}, {{1}, 0}});
    rig.panel->answer = QStringLiteral("It creaked.");
    rig.run(AiFunctionType::polish);
    ASSERT_EQ(rig.panel->requests.size(), 1);
    // The scopes are compared as an ordered list, so a repeated paragraph entry fails as surely as
    // a missing one.
    QList<AiPanelInputScope> scopes;
    for (const AiPanelInputTarget &target : rig.panel->requests.first().inputTargets) scopes << target.scope;
    EXPECT_EQ(scopes, (QList<AiPanelInputScope>{AiPanelInputScope::paragraph, AiPanelInputScope::chapter}));
    EXPECT_EQ(rig.texts(), (QStringList{QStringLiteral("It creaked."), QStringLiteral("The lamp went out.")}));
}

// Expand needs some text, either selected or in the caret's paragraph. Continue and Next hint need
// a caret in an ordinary paragraph, so a scene line is refused even though it has text, with or
// without a selection in it.
TEST(NovelAiMenu, NothingToWorkOnSaysSoWithoutOpeningThePanel) {
    const struct {
        const char *name;
        QList<QPair<QString, QString>> blocks;
        TextSelection selection;
        AiFunctionType type;
        const char *locale;
        QString message;
    } cases[] = {
        {"blank chapter", {{QString(BlockTypes::paragraph), QString()}, {QString(BlockTypes::paragraph), QString()}},
         TextSelection::caret({1}, 0),
         AiFunctionType::expand, "en", QStringLiteral("Select some text or put the cursor in a paragraph before using Expand.")},
        {"blank chapter, Chinese", {{QString(BlockTypes::paragraph), QString()}}, TextSelection::caret({0}, 0),
         AiFunctionType::expand, "zh", QStringLiteral("请先选中文本或将光标放在段落中，再使用扩写。")},
        {"continue in a scene", {{QString(BlockTypes::sceneParagraph), QStringLiteral("#客厅")}},
         TextSelection::inBlock({0}, 0, 2), AiFunctionType::continueWriting, "en",
         QStringLiteral("Place the cursor in a paragraph first.")},
        {"next hint in a scene", {{QString(BlockTypes::sceneParagraph), QStringLiteral("#客厅")}},
         TextSelection::caret({0}, 3), AiFunctionType::nextHint, "en", QStringLiteral("Place the cursor in a paragraph first.")},
    };
    for (const auto &c : cases) {
        const LocaleScope locale(QString::fromLatin1(c.locale));
        AiMenuRig rig(aiDocument(c.blocks));
        rig.state.updateSelection(c.selection);
        // An answer is ready in every case, so an action that went ahead would write it and leave
        // an undo step, which the last check rules out.
        rig.panel->answer = QStringLiteral("不该写入");
        rig.run(c.type);
        EXPECT_TRUE(rig.panel->requests.isEmpty()) << c.name;
        EXPECT_EQ(rig.snack(), c.message) << c.name;
        EXPECT_FALSE(rig.state.canUndo()) << c.name;
    }
}

// The author keeps writing while AI generates: the result is refused, the text kept.
TEST(NovelAiMenu, AnEditDuringGenerationTurnsTheResultIntoAConflict) {
    const LocaleScope locale(QStringLiteral("en"));
    AiMenuRig rig(aiProse({QStringLiteral("他说完了。")}));
    rig.state.updateSelection(TextSelection::caret({0}, 5));
    rig.panel->answer = QStringLiteral("她笑了。");
    // The gate has to be in place before the action starts, or the panel would answer before the
    // edit below.
    rig.panel->gate = std::make_shared<detail::ChapterEditorFlight>();
    bool done = false;
    // The action is started by hand because run would wait for its end, and this test has to edit
    // the document halfway through.
    auto task = [](NovelAiMenuSetup setup, QPointer<QWidget> where, bool *done) -> QCoro::Task<> {
        QCoro::Task<> action = NovelAiMenu::runAction(std::move(setup), where, AiFunctionType::nextHint);
        co_await std::move(action);
        *done = true;
    };
    detachTask(task(rig.setup, &rig.window, &done));
    // The recorded request shows that the action has reached the panel, so the edit that follows
    // falls between the request and its answer.
    ASSERT_TRUE(waitUntil([&] { return rig.panel->requests.size() == 1; }));
    EditorTransaction typing;
    typing.insertText({0}, 0, QStringLiteral("然后"));
    ASSERT_TRUE(rig.state.apply(std::move(typing)));
    // Only now does the panel return its text, for a paragraph that reads differently from when
    // the request was made.
    rig.panel->gate->finish(nullptr);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(rig.texts(), QStringList{QStringLiteral("然后他说完了。")});
    EXPECT_EQ(rig.snack(), QStringLiteral("Couldn't apply Next hint: the text changed in the meantime. Nothing was modified."));
}

TEST(NovelAiMenu, ContinueInsertsParagraphsAtTheCaret) {
    const LocaleScope locale(QStringLiteral("zh"));
    AiMenuRig rig(aiProse({QStringLiteral("他说完了。")}));
    rig.state.updateSelection(TextSelection::caret({0}, 5));
    // The blank line in the answer separates paragraphs, so two blocks are added and no empty one
    // is left between them. The caret at offset 5 is the end of the five-character text, so the
    // first block is not split.
    rig.panel->answer = QStringLiteral("她笑了。\n\n门外有人。");
    rig.run(AiFunctionType::continueWriting);
    EXPECT_EQ(rig.texts(), (QStringList{QStringLiteral("他说完了。"), QStringLiteral("她笑了。"), QStringLiteral("门外有人。")}));
    // Continue adds text instead of replacing any, so the request carries no source text and no
    // scopes to choose from.
    EXPECT_EQ(rig.panel->requests.first().selectedText, std::nullopt);
    EXPECT_TRUE(rig.panel->requests.first().inputTargets.isEmpty());
}

// Without an AI server the menu says the service is not set up (waiting would not help), and
// each card shows that whole, below its title.
TEST(NovelAiMenu, WithoutTheAiPanelEveryEntrySaysItIsUnavailable) {
    const LocaleScope locale(QStringLiteral("en"));
    AiMenuRig rig(aiProse({QStringLiteral("他推开门。")}));
    // The action and the menu built below both take the launcher from this setup, so one reset
    // covers the snack bar, the cards and the slash items.
    rig.setup.launcher.reset();
    rig.state.updateSelection(TextSelection::inBlock({0}, 1, 3));
    rig.run(AiFunctionType::polish);
    const QString notSetUp = QStringLiteral("The AI service isn't set up, so AI can't be used right now.");
    EXPECT_EQ(rig.snack(), notSetUp);
    EXPECT_FALSE(rig.state.canUndo());

    NovelAiMenu menu(rig.setup);
    menu.resize(300, 900);
    menu.show();
    // The label geometry is read below, so pending layout events must run first; the height a
    // wrapped text needs depends on the final width of its label.
    QCoreApplication::processEvents();
    const QList<QPushButton *> cards = menu.findChildren<QPushButton *>();
    ASSERT_EQ(cards.size(), 5);
    for (QPushButton *card : cards) {
        EXPECT_FALSE(card->isEnabled());
        EXPECT_EQ(card->toolTip(), notSetUp);
        QLabel *title = card->findChild<QLabel *>(QStringLiteral("novel-ai-card-label"));
        QLabel *description = card->findChild<QLabel *>(QStringLiteral("novel-ai-card-description"));
        ASSERT_TRUE(title && description);
        EXPECT_EQ(description->text(), notSetUp);
        // The wrapped text fits in its label, the label below the title and inside the card.
        EXPECT_GE(description->height(), description->heightForWidth(description->width()));
        EXPECT_GE(description->y(), title->geometry().bottom());
        EXPECT_LE(description->geometry().bottom(), card->height());
    }
    // The slash items carry the same reason in a field of their own, so the two ways into the AI
    // actions cannot give different explanations.
    for (const EditorSlashMenuItem &item : NovelAiMenu::desktopSlashItems(rig.setup, {})) {
        EXPECT_FALSE(item.enabled);
        EXPECT_EQ(item.disabledReason, notSetUp);
    }
}

// Cards and slash items speak the interface language, and the slash items are found by the
// word of either language.
TEST(NovelAiMenu, CardsAndSlashItemsInTheTablesOrder) {
    const struct {
        const char *locale;
        QStringList cards;
        const char *continueLabel;
    } cases[] = {
        {"zh", {"下一句", "续写", "润色", "扩写", "缩写"}, "续写"},
        {"en", {"Next hint", "Continue", "Polish", "Expand", "Condense"}, "Continue"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        const LocaleScope locale(QString::fromLatin1(c.locale));
        AiMenuRig rig(aiProse({QStringLiteral("他推开门。")}));
        NovelAiMenu menu(rig.setup);
        QStringList names;
        // findChildren returns the cards in child order, so comparing the names as a list also
        // fixes the order in which the menu adds them.
        for (QPushButton *card : menu.findChildren<QPushButton *>()) {
            names << card->accessibleName();
            EXPECT_TRUE(card->isEnabled());
        }
        EXPECT_EQ(names, c.cards);
        EXPECT_EQ(menu.findChildren<QLabel *>(QStringLiteral("novel-ai-card-badge")).size(), 3);

        const QList<EditorSlashMenuItem> items = NovelAiMenu::desktopSlashItems(rig.setup, {});
        ASSERT_EQ(items.size(), 5);
        EXPECT_EQ(items[1].label, QString::fromUtf8(c.continueLabel));
        // The label follows the interface language but the keywords hold both words. With a
        // Chinese interface the item reads "续写" and typing "Continue" still has a keyword to
        // match.
        EXPECT_EQ(items[1].keywords, (QStringList{QStringLiteral("续写"), QStringLiteral("Continue")}));
        EXPECT_EQ(items[4].keywords, (QStringList{QStringLiteral("缩写"), QStringLiteral("Condense")}));
        // Both states are drawn at the same size, so unequal images mean a different drawing and
        // not different dimensions.
        const QImage highlighted = items[1].icon(true).pixmap(18, 18).toImage();
        const QImage plain = items[1].icon(false).pixmap(18, 18).toImage();
        EXPECT_NE(highlighted, plain);
    }
}
