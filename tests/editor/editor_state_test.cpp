/*
 * Exercises the editor state through its transactions: what each operation does to the text, the
 * selection, the signals and the undo history. A transaction is applied whole or refused whole,
 * and an accepted one is announced once through transactionApplied. Its history mode decides
 * whether it becomes a step, joins the step before it or stays unrecorded. Offsets count UTF-16
 * units, so an emoji takes two, and many expected carets rest on that. Tests about typing bursts
 * replace the clock to control the pauses between keys.
 */
#include "features/editor/domain/editor_commands.h"
#include "features/editor/domain/editor_keys.h"
#include "features/editor/domain/editor_state.h"

#include "editor_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;
using History = EditorTransaction::History;

namespace {

// Fills the root directly instead of going through a transaction, so a state built on the result
// starts with no history.
EditorDocument paragraphs(const QStringList &texts) {
    EditorDocument document;
    for (const QString &text : texts) document.root().children.push_back(DocumentNode::paragraph(text));
    return document;
}

// Reads the top-level blocks only; text in nested children is left out.
QStringList texts(const EditorState &state) {
    QStringList out;
    for (const DocumentNode &node : state.document().root().children) out.append(node.plainText());
    return out;
}

// Counts the signals of one state.
struct SignalLog {
    explicit SignalLog(EditorState &state) {
        QObject::connect(&state, &EditorState::transactionApplied, [this](const AppliedTransaction &t) {
            transactions.append(t);
        });
        QObject::connect(&state, &EditorState::selectionChanged, [this](SelectionUpdateReason reason, const QVariantMap &extras) {
            reasons.append(reason);
            lastExtras = extras;
        });
        QObject::connect(&state, &EditorState::historyChanged, [this] { ++historyChanges; });
    }
    QList<AppliedTransaction> transactions;
    QList<SelectionUpdateReason> reasons;
    QVariantMap lastExtras;
    int historyChanges = 0;
};

// A clock the test moves by hand.
struct HandClock {
    qint64 now = 1000;
    std::function<qint64()> function() {
        // Reads now at the time of the call, so later changes to the field take effect. The clock
        // must outlive the state that uses it, which is why tests declare it first.
        return [this] { return now; };
    }
};

} // namespace

TEST(EditorStateTest, EachOperationKindAppliesAndReportsOnce) {
    EditorState state(paragraphs({QStringLiteral("Hello"), QStringLiteral("World")}));
    SignalLog log(state);
    state.updateSelection(TextSelection::caret({1}, 5));
    ASSERT_EQ(log.reasons.size(), 1);

    // Operations run in order, each on the result of the one before. Block 1 goes from "World" to
    // "orld" and then, with two characters replaced, to "WOld".
    EditorTransaction edit;
    edit.insertText({0}, 5, QStringLiteral(", 世界😀"))
        .deleteText({1}, 0, 1)
        .replaceText({1}, 0, 2, QStringLiteral("WO"))
        .formatText({0}, 0, 5, {{InlineAttributes::bold, true}})
        .updateNode({1}, {{BlockAttributes::align, QStringLiteral("center")}})
        .formatNode({0}, BlockTypes::quote, {{BlockAttributes::backgroundColor, QStringLiteral("#fff")}})
        .insertNode({2}, DocumentNode::paragraph(QStringLiteral("!")))
        .setExtra(SelectionExtras::doNotAttachTextService, true);
    ASSERT_TRUE(state.apply(std::move(edit)));

    EXPECT_EQ(texts(state), (QStringList{QStringLiteral("Hello, 世界😀"), QStringLiteral("WOld"), QStringLiteral("!")}));
    const DocumentNode *first = state.document().nodeAt({0});
    EXPECT_EQ(first->type, QString(BlockTypes::quote));
    EXPECT_EQ(first->delta->attributesAt(0).value(InlineAttributes::bold), QVariant(true));
    EXPECT_EQ(first->attributes.value(BlockAttributes::backgroundColor), QVariant(QStringLiteral("#fff")));
    EXPECT_EQ(state.document().nodeAt({1})->attributes.value(BlockAttributes::align), QVariant(QStringLiteral("center")));
    ASSERT_EQ(log.transactions.size(), 1);
    // The seven chained edits are the operations; setExtra travels beside them and is not counted.
    EXPECT_EQ(log.transactions.front().operations.size(), 7u);
    EXPECT_TRUE(log.transactions.front().extras.value(SelectionExtras::doNotAttachTextService).toBool());
    // The caret started at 5, behind the last letter. Deleting one character before it gives 4,
    // and replacing two characters by two leaves it there.
    EXPECT_EQ(state.selection(), TextSelection::caret({1}, 4)) << "the caret follows the edits of its block";
    // One entry comes from updateSelection above and one from the whole transaction, not one for
    // each operation.
    EXPECT_EQ(log.reasons.size(), 2);
    EXPECT_EQ(log.reasons.back(), SelectionUpdateReason::transaction);

    // Deleting the caret's block moves the caret to the next place it can stand.
    ASSERT_TRUE(state.apply(EditorTransaction().deleteNodes({1})));
    // The "!" block moved up into index 1, so the caret stands at its start.
    EXPECT_EQ(state.selection(), TextSelection::caret({1}, 0));
    ASSERT_TRUE(state.apply(EditorTransaction().deleteNodes({1})));
    // No block follows any more, so the caret goes to the end of the one before: 5 for "Hello"
    // plus 6 for the inserted text, where the emoji counts as two.
    EXPECT_EQ(state.selection(), TextSelection::caret({0}, 11));

    // A whole-document replace with an explicit selection and a reason.
    EditorTransaction replace;
    replace.replaceDocument(paragraphs({QStringLiteral("new")}))
        .setSelectionAfter(TextSelection::inBlock({0}, 0, 3))
        .setReason(SelectionUpdateReason::searchHighlight)
        .setExtras(SelectionExtras::quiet());
    ASSERT_TRUE(state.apply(std::move(replace)));
    EXPECT_EQ(texts(state), QStringList{QStringLiteral("new")});
    EXPECT_EQ(log.reasons.back(), SelectionUpdateReason::searchHighlight);
    EXPECT_TRUE(log.lastExtras.value(SelectionExtras::keepFloatingToolbarClosed).toBool());
    EXPECT_EQ(log.transactions.size(), 4);
    // The edit, the two deletions and the replacement each raise the revision by one; the
    // updateSelection at the start did not.
    EXPECT_EQ(state.revision(), 4u);
}

TEST(EditorStateTest, OutOfRangeChangesAreLoggedAndLeaveNoTrace) {
    test::ConsoleCapture console;
    EditorState state(paragraphs({QStringLiteral("a😀b"), QStringLiteral("c")}));
    state.updateSelection(TextSelection::caret({0}, 0));
    const EditorDocument before = state.document();
    // Connected after the first caret is set, so that the log stays empty unless a refused change
    // emits something.
    SignalLog log(state);

    const std::vector<EditorTransaction> bad = [] {
        std::vector<EditorTransaction> out;
        // The document has two blocks, so index 5 does not exist.
        out.push_back(EditorTransaction().insertText({5}, 0, QStringLiteral("x")));
        out.push_back(EditorTransaction().insertText({0}, 9, QStringLiteral("x")));
        out.push_back(EditorTransaction().insertText({0}, -1, QStringLiteral("x")));
        // In "a😀b" the emoji fills units 1 and 2, so offset 2 falls between its halves. The
        // deletion after this would remove only the first half.
        out.push_back(EditorTransaction().insertText({0}, 2, QStringLiteral("x"))); // inside the surrogate pair
        out.push_back(EditorTransaction().deleteText({0}, 1, 1));                    // cuts the pair
        // Block 1 holds a single character, so a length of 2 runs past its end.
        out.push_back(EditorTransaction().deleteText({1}, 0, 2));
        out.push_back(EditorTransaction().formatText({0, 3}, 0, 1, {{InlineAttributes::bold, true}}));
        // Two blocks are asked for, starting at the last one.
        out.push_back(EditorTransaction().deleteNodes({1}, 2));
        // Inserting at the index just past the last block is allowed, but 4 would leave a gap
        // behind two blocks.
        out.push_back(EditorTransaction().insertNode({4}, DocumentNode::paragraph()));
        // An empty path means the root, which can be neither inserted nor turned into another
        // type.
        out.push_back(EditorTransaction().insertNode({}, DocumentNode::paragraph()));
        out.push_back(EditorTransaction().formatNode({}, BlockTypes::quote, {}));
        out.push_back(EditorTransaction().updateNode({7}, {{BlockAttributes::align, QStringLiteral("left")}}));
        // A valid first step does not survive a failing second one.
        out.push_back(EditorTransaction().insertText({0}, 0, QStringLiteral("ok")).deleteNodes({9}));
        return out;
    }();
    for (const EditorTransaction &transaction : bad) EXPECT_FALSE(state.apply(transaction));
    // This also proves that the "ok" of the last transaction was taken back when its second step
    // failed.
    EXPECT_EQ(state.document(), before);
    EXPECT_TRUE(log.transactions.isEmpty());
    EXPECT_FALSE(state.canUndo());
    // Each refusal writes exactly one line.
    EXPECT_EQ(console.lines().filter(QStringLiteral("[Editor] transaction refused")).size(), static_cast<qsizetype>(bad.size()));

    // The first caret would stand inside the emoji and the second in a missing block; both are
    // ignored, and the caret set at the start stays.
    state.updateSelection(TextSelection::caret({0}, 2));
    state.updateSelection(TextSelection::caret({3}, 0));
    EXPECT_EQ(state.selection(), TextSelection::caret({0}, 0));
    EXPECT_TRUE(log.reasons.isEmpty());
    EXPECT_EQ(console.lines().filter(QStringLiteral("[Editor] selection ignored")).size(), 2);

    // A selection after that does not fit falls back to the carried selection.
    ASSERT_TRUE(state.apply(EditorTransaction().insertText({1}, 1, QStringLiteral("d")).setSelectionAfter(TextSelection::caret({1}, 9))));
    // The edit makes block 1 "cd", where offset 9 does not fit. The transaction still counts, and
    // only its selection is dropped.
    EXPECT_EQ(state.selection(), TextSelection::caret({0}, 0));
}

TEST(EditorStateTest, LoneSurrogatesNeverEnterTheDocument) {
    EditorState state(paragraphs({QString()}));
    QString broken = QStringLiteral("a");
    // This is the first half of a surrogate pair without its second. Such text is accepted with
    // the half replaced by U+FFFD, whereas an offset that cuts an existing pair is refused.
    broken += QChar(0xD83D);
    ASSERT_TRUE(state.apply(EditorTransaction().insertText({0}, 0, broken)));
    EXPECT_EQ(state.document().nodeAt({0})->plainText(), QStringLiteral("a\uFFFD"));
}

TEST(EditorStateTest, ReadOnlyAndDisposedStatesRefuseChanges) {
    EditorState state(paragraphs({QStringLiteral("text")}));
    state.updateSelection(TextSelection::caret({0}, 4));
    // Leaves one step in the history, so the undo below fails because the state is read-only and
    // not because there is nothing to undo.
    ASSERT_TRUE(EditorCommands::typeText(state, QStringLiteral("!")));
    QList<bool> editable;
    QObject::connect(&state, &EditorState::editableChanged, [&](bool value) { editable.append(value); });
    state.setEditable(false);
    EXPECT_FALSE(state.apply(EditorTransaction().insertText({0}, 0, QStringLiteral("x"))));
    EXPECT_FALSE(state.undo());
    EXPECT_FALSE(EditorCommands::typeText(state, QStringLiteral("x")));
    state.updateSelection(TextSelection::caret({0}, 0)); // moving the caret is still allowed
    EXPECT_EQ(state.selection(), TextSelection::caret({0}, 0));
    state.setEditable(true);
    EXPECT_EQ(editable, (QList<bool>{false, true}));

    int aboutToDispose = 0;
    QObject::connect(&state, &EditorState::aboutToDispose, [&] { ++aboutToDispose; });
    state.dispose();
    // A second dispose does nothing, so the signal is counted once.
    state.dispose();
    EXPECT_EQ(aboutToDispose, 1);
    EXPECT_TRUE(state.isDisposed());
    EXPECT_FALSE(state.apply(EditorTransaction().insertText({0}, 0, QStringLiteral("x"))));
    // The step from typing "!" is no longer offered once the state is disposed.
    EXPECT_FALSE(state.canUndo());
    EXPECT_EQ(state.document().nodeAt({0})->plainText(), QStringLiteral("text!")) << "the document stays readable";
}

TEST(EditorStateTest, TypingBurstIsOneStepAndPausesOrCaretJumpsEndIt) {
    HandClock clock;
    EditorState state(paragraphs({QString(), QStringLiteral("other")}));
    state.setClock(clock.function());
    state.updateSelection(TextSelection::caret({0}, 0));
    for (const QString &c : {QStringLiteral("你"), QStringLiteral("好"), QStringLiteral("😀"), QStringLiteral("\n")}) {
        // The keys come 300 ms apart, short enough to stay in one burst. The line break is typed
        // as text into the same paragraph and joins it too.
        clock.now += 300;
        ASSERT_TRUE(EditorCommands::typeText(state, c));
    }
    EXPECT_EQ(state.history().undoCount(), 1);
    // A pause of exactly burstGapMs already ends the burst.
    clock.now += UndoManager::burstGapMs; // a pause
    ASSERT_TRUE(EditorCommands::typeText(state, QStringLiteral("a")));
    EXPECT_EQ(state.history().undoCount(), 2);
    // Only 10 ms pass, so the new step below is due to the caret's jump and not to time.
    clock.now += 10;
    state.updateSelection(TextSelection::caret({1}, 0)); // a jump
    ASSERT_TRUE(EditorCommands::typeText(state, QStringLiteral("b")));
    EXPECT_EQ(state.history().undoCount(), 3);

    // The two undos take back "b" and then "a", which leaves the first burst whole.
    ASSERT_TRUE(state.undo());
    ASSERT_TRUE(state.undo());
    EXPECT_EQ(texts(state), (QStringList{QStringLiteral("你好😀\n"), QStringLiteral("other")}));
    // The burst is five units long: one for each Chinese character, two for the emoji and one for
    // the line break.
    EXPECT_EQ(state.selection(), TextSelection::caret({0}, 5));
    ASSERT_TRUE(state.undo());
    EXPECT_EQ(texts(state), (QStringList{QString(), QStringLiteral("other")}));
    // Undo also restores the selection from before the burst.
    EXPECT_EQ(state.selection(), TextSelection::caret({0}, 0));
    ASSERT_TRUE(state.redo());
    EXPECT_EQ(texts(state), (QStringList{QStringLiteral("你好😀\n"), QStringLiteral("other")}));
    EXPECT_EQ(state.selection(), TextSelection::caret({0}, 5));

    // Typing after an undo starts a new step and clears what could be redone.
    ASSERT_TRUE(state.canRedo());
    clock.now += 10;
    ASSERT_TRUE(EditorCommands::typeText(state, QStringLiteral("c")));
    EXPECT_FALSE(state.canRedo());
    // The redo left one step to undo and "c" adds a second, though only 10 ms went by; the steps
    // for "a" and "b" are gone.
    EXPECT_EQ(state.history().undoCount(), 2);
}

TEST(EditorStateTest, DeletionBurstsJoinForBackspaceAndDelete) {
    HandClock clock;
    EditorState state(paragraphs({QStringLiteral("abcdef")}));
    state.setClock(clock.function());
    state.updateSelection(TextSelection::caret({0}, 4));
    // Backspace twice: "d", then "c".
    for (int caret = 4; caret > 2; --caret) {
        clock.now += 100;
        // The caret is given outright because backspace moves it: from 4 the unit at 3 goes, then
        // from 3 the unit at 2, leaving "abef".
        ASSERT_TRUE(state.apply(EditorTransaction()
                                    .deleteText({0}, caret - 1, 1)
                                    .setHistory(History::deletion)
                                    .setSelectionAfter(TextSelection::caret({0}, caret - 1))));
    }
    // Delete twice at the caret: "e", then "f".
    for (int k = 0; k < 2; ++k) {
        clock.now += 100;
        // Forward deletion removes the unit at 2 both times and the caret stays there, so no
        // selection is set.
        ASSERT_TRUE(state.apply(EditorTransaction().deleteText({0}, 2, 1).setHistory(History::deletion)));
    }
    EXPECT_EQ(texts(state), QStringList{QStringLiteral("ab")});
    // Four deletions make one step, although they change direction halfway.
    EXPECT_EQ(state.history().undoCount(), 1);
    ASSERT_TRUE(state.undo());
    EXPECT_EQ(texts(state), QStringList{QStringLiteral("abcdef")});
    EXPECT_EQ(state.selection(), TextSelection::caret({0}, 4));
}

TEST(EditorStateTest, PastesAndInsertionsAreStepsOfTheirOwnAndConversionsCanJoinThem) {
    HandClock clock;
    EditorState state(paragraphs({QString()}));
    state.setClock(clock.function());
    state.updateSelection(TextSelection::caret({0}, 0));
    SignalLog log(state);
    ASSERT_TRUE(EditorCommands::typeText(state, QStringLiteral("x")));
    clock.now += 10;
    // A paste right after typing (same place, no pause) is still its own step.
    ASSERT_TRUE(state.apply(EditorTransaction().insertText({0}, 1, QStringLiteral("#客厅")).setSelectionAfter(TextSelection::caret({0}, 4))));
    EXPECT_EQ(state.history().undoCount(), 2);
    // The scene conversion that follows an insertion joins it.
    ASSERT_TRUE(state.apply(EditorTransaction()
                                .formatNode({0}, BlockTypes::sceneParagraph, {})
                                .setHistory(History::mergeWithPrevious)
                                .setExtra(SelectionExtras::doNotAttachTextService, true)));
    EXPECT_EQ(state.history().undoCount(), 2);
    // One undo takes back the conversion and the insertion together, so both the type and the text
    // return to what they were after "x".
    ASSERT_TRUE(state.undo());
    EXPECT_EQ(state.document().nodeAt({0})->type, QString(BlockTypes::paragraph));
    EXPECT_EQ(texts(state), QStringList{QStringLiteral("x")});
    EXPECT_EQ(log.transactions.back().origin, AppliedTransaction::Origin::undo);

    // An unrecorded type change keeps the history; an unrecorded text change clears it.
    ASSERT_TRUE(state.apply(EditorTransaction().formatNode({0}, BlockTypes::dialogueParagraph, {}).setHistory(History::none)));
    EXPECT_TRUE(state.canUndo());
    EXPECT_TRUE(state.canRedo());
    ASSERT_TRUE(state.apply(EditorTransaction().insertText({0}, 0, QStringLiteral("y")).setHistory(History::none)));
    EXPECT_FALSE(state.canUndo());
    EXPECT_FALSE(state.canRedo());
    EXPECT_GE(log.historyChanges, 2);
}

TEST(EditorStateTest, HistoryIsBoundedInStepsAndText) {
    EditorState state(paragraphs({QString()}));
    state.setHistoryLimits(5, 1000000);
    // Inserts with the default history mode do not join, so this makes 12 steps, of which the
    // limit keeps 5.
    for (int k = 0; k < 12; ++k) ASSERT_TRUE(state.apply(EditorTransaction().insertText({0}, k, QStringLiteral("x"))));
    EXPECT_EQ(state.history().undoCount(), 5);
    // The loop ends when undo returns false on an empty history.
    int undone = 0;
    while (state.undo()) ++undone;
    EXPECT_EQ(undone, 5);
    // Of the 12 letters, the 5 that could be undone are gone, and 12 - 5 = 7 remain.
    EXPECT_EQ(state.document().nodeAt({0})->plainText(), QString(7, QLatin1Char('x')));

    // Large replacements are dropped oldest first once the text bound is passed; the newest stays.
    EditorState big(paragraphs({QString()}));
    big.setHistoryLimits(1000, 250000);
    const QString chunk(100000, QLatin1Char('y'));
    for (int k = 0; k < 5; ++k) {
        ASSERT_TRUE(big.apply(EditorTransaction().replaceDocument(paragraphs({chunk + QString::number(k)}))));
    }
    EXPECT_LE(big.history().heldUnits(), 250000);
    // Each text is 100001 units long. Two of them make 200002 and fit under 250000; a third would
    // bring 300003.
    EXPECT_EQ(big.history().undoCount(), 2);
    ASSERT_TRUE(big.undo());
    EXPECT_EQ(big.document().nodeAt({0})->plainText(), chunk + QStringLiteral("3"));
}

TEST(EditorStateTest, ListenersMayApplyFromTheStream) {
    EditorState state(paragraphs({QString()}));
    state.updateSelection(TextSelection::caret({0}, 0));
    int applied = 0;
    // Runs inside the apply that emitted the signal, so the apply below is nested in it and must
    // find the state ready for another change.
    QObject::connect(&state, &EditorState::transactionApplied, [&](const AppliedTransaction &transaction) {
        ++applied;
        // Converts a paragraph whose text became a scene line, as the typing menu does.
        const DocumentNode *node = state.document().nodeAt({0});
        // The type check ends the recursion: the nested apply emits again, but the block is then a
        // scene paragraph. The origin check keeps undo and redo from starting a conversion.
        if (transaction.origin == AppliedTransaction::Origin::edit && node->type == BlockTypes::paragraph &&
            node->plainText().startsWith(QLatin1Char('#'))) {
            // The node pointer leads into the document that this call changes, so it must not be
            // used afterwards.
            state.apply(EditorTransaction().formatNode({0}, BlockTypes::sceneParagraph, {}).setHistory(History::mergeWithPrevious));
        }
    });
    ASSERT_TRUE(EditorCommands::typeText(state, QStringLiteral("#夜晚")));
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(state.document().nodeAt({0})->type, QString(BlockTypes::sceneParagraph));
    // The conversion joined the typing step, so a single undo would take back both.
    EXPECT_EQ(state.history().undoCount(), 1);
}
