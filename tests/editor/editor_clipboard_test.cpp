/*
 * Tests the editor's clipboard at two levels. The paste rows drive a shown view with keys, mouse
 * and drop events against a scripted clipboard, then compare the model, the selection, the text
 * written out and the undo history. The channel rows call the clipboard directly with an invoker
 * that answers, declines or throws, to see when plain text is used instead. A last test runs a
 * real channel without a handler against the system clipboard. Clipboard work runs in coroutines,
 * so tests wait for a result before checking it.
 */
#include "app/platform/app_tasks.h"
#include "app/platform/method_channel.h"
#include "features/editor/presentation/slatework_clipboard.h"

#include "editor_view_test_support.h"
#include "test_support.h"

#include <QApplication>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace inkvale;
using inkvale::test::ShownEditorView;

namespace {

// The system clipboard as the test sets it up, with an X11-style selection.
class ScriptedClipboard : public SlateworkClipboard {
public:
    using SlateworkClipboard::SlateworkClipboard;
    // Any mode other than Selection reads the ordinary text. An empty optional means the clipboard
    // offers no text, which is different from an empty string.
    std::optional<QString> readPlainText(QClipboard::Mode mode) const override {
        return mode == QClipboard::Selection ? selection : text;
    }
    // Records the write and also makes it readable, so a later read returns what was last written.
    // The selection text stays as it was.
    void writePlainText(const QString &value) override {
        written.append(value);
        text = value;
    }
    std::optional<QString> text;
    std::optional<QString> selection;
    // Holds the plain-text writes in order. An empty list shows that this route was not used.
    QStringList written;
};

// Answers just the HTML read; other methods report that they are not implemented. The coroutine
// reaches the captured string through the function object, so the stored invoker has to outlive a
// running task.
SlateworkClipboard::ChannelInvoker clipboardHtmlInvoker(QString html) {
    return [html](const QString &method, const QVariant &) -> QCoro::Task<MethodResult> {
        if (method == QLatin1String("readHtmlText")) co_return MethodResult::success(html);
        co_return MethodResult::notImplemented();
    };
}

// Cut and copy are here too, because they share the same setup and checks as the ways of pasting.
enum class PasteBy { keys, shiftInsert, middleClick, drop, cut, copy };

struct PasteRow {
    const char *name;
    EditorProfile profile;
    QStringList start;
    TextSelection selection;
    // Serves as clipboard text, as selection text and as the text of the dropped data, depending
    // on how the row acts.
    std::optional<QString> text;
    std::optional<QString> html;
    PasteBy by;
    QStringList expected;
    // Left empty where the row makes no claim about the selection, as in most read-only rows.
    std::optional<TextSelection> expectedSelection;
    QStringList written = {}; // what reached the system clipboard
    // The defaults let rows end early. A read-only row must still give the written list, often as
    // {}, to reach this field.
    bool readOnly = false;
};

// GoogleTest finds this function by argument type and shows the row's name in messages instead of
// its raw bytes.
void PrintTo(const PasteRow &row, std::ostream *os) { *os << row.name; }

class EditorPasteTest : public ::testing::TestWithParam<PasteRow> {};

// The same sequence serves all rows: set up the clipboard and view, note the state, act, wait,
// compare, and finally undo. The undo part shows that an action which changed the document made
// exactly one step.
TEST_P(EditorPasteTest, PlainTextOnlyInOneUndoStep) {
    const PasteRow &row = GetParam();
    ShownEditorView shown(test::paragraphDocument(row.start));
    // A row without HTML gets an empty function, which stands for having no channel at all.
    auto clipboard = std::make_shared<ScriptedClipboard>(row.html ? clipboardHtmlInvoker(*row.html)
                                                                  : SlateworkClipboard::ChannelInvoker());
    clipboard->text = row.text;
    clipboard->selection = row.text;
    shown.view->setClipboard(clipboard);
    shown.view->setPasteProfile(row.profile);
    shown.state->setEditable(!row.readOnly);
    const EditorDocument before = shown.state->document();
    // Where the caret is when the text lands: the middle click and the drop put it there.
    QTextCursor target(shown.view->document());
    // A separate text cursor is used to find the pixel position, so measuring it does not move the
    // view's own caret.
    target.setPosition(shown.view->projector().documentPosition(row.selection.end).value_or(0));
    const QPoint at = shown.view->cursorRect(target).center() + QPoint(1, 0);
    shown.select(row.selection);
    // Taken after the selection is set and before the action, so a later difference comes from the
    // action.
    const quint64 revision = shown.state->revision();

    switch (row.by) {
    case PasteBy::keys:
        shown.key(Qt::Key_V, Qt::ControlModifier);
        break;
    case PasteBy::shiftInsert:
        shown.key(Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case PasteBy::middleClick:
        QTest::mouseClick(shown.view->viewport(), Qt::MiddleButton, {}, at);
        break;
    case PasteBy::drop: {
        // The events keep a bare pointer to this data and do not own it. It can live on the stack
        // because sendEvent delivers before it returns.
        QMimeData data;
        if (row.text) data.setText(*row.text);
        if (row.html) data.setHtml(*row.html);
        // The drag has to enter before it can drop, as in a real drag, and both events go to the
        // viewport, the widget that receives them in a scroll area.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(shown.view->viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(shown.view->viewport(), &drop);
        break;
    }
    case PasteBy::cut:
        shown.key(Qt::Key_X, Qt::ControlModifier);
        break;
    case PasteBy::copy:
        shown.key(Qt::Key_C, Qt::ControlModifier);
        break;
    }
    // The paste may finish after the key handler has returned. Rows that expect no change, such as
    // read_only, wait for the full time, which gives an unwanted late edit a chance to show up.
    test::waitUntil([&] { return shown.state->revision() != revision; }, 300);

    EXPECT_EQ(shown.texts(), row.expected);
    if (row.expectedSelection) {
        ASSERT_TRUE(shown.state->selection());
        EXPECT_EQ(*shown.state->selection(), *row.expectedSelection);
    }
    EXPECT_EQ(clipboard->written, row.written);
    EXPECT_TRUE(shown.view->checkDrift());
    EXPECT_TRUE(shown.drifts.isEmpty());
    // An action without effect must not leave an empty undo step. Otherwise one undo restores the
    // old document, and nothing more may be left to undo after it.
    if (shown.state->document() == before) {
        EXPECT_FALSE(shown.state->canUndo());
    } else {
        ASSERT_TRUE(shown.state->undo());
        EXPECT_EQ(shown.state->document(), before);
        EXPECT_FALSE(shown.state->canUndo());
    }
}

TextSelection pasteCaret(int block, int offset) { return TextSelection::caret({block}, offset); }

// In the novel row the text splits into x, two blank lines, y and z; the line with the ideographic
// space counts as blank. So x joins ab, z joins cd and the caret lands after z. The document
// profile splits at blank lines alone, so one and two stay in one paragraph with their line break.
// HTML without text pastes nothing. Cutting from offset 2 of abc to offset 1 of def writes c and d
// with one line break between them and leaves abef.
INSTANTIATE_TEST_SUITE_P(
    BlockEditorView, EditorPasteTest,
    ::testing::Values(
        PasteRow{"novel_one_paragraph_per_non_blank_line", EditorProfile::novel, {"abcd"}, pasteCaret(0, 2),
                 QStringLiteral("x\n\n \u3000\ny\r\nz"), std::nullopt, PasteBy::keys, {"abx", "y", "zcd"},
                 pasteCaret(2, 1)},
        PasteRow{"document_paragraphs_split_at_blank_lines", EditorProfile::document, {"abcd"}, pasteCaret(0, 2),
                 QStringLiteral("one\ntwo\n\n\nthree"), std::nullopt, PasteBy::keys, {"abone\ntwo", "threecd"},
                 pasteCaret(1, 5)},
        PasteRow{"over_a_range_of_blocks", EditorProfile::novel, {"abc", "def", "ghi"}, TextSelection{{{0}, 1}, {{1}, 2}},
                 QStringLiteral("X\nY"), std::nullopt, PasteBy::keys, {"aX", "Yf", "ghi"}, pasteCaret(1, 1)},
        PasteRow{"html_offered_beside_text", EditorProfile::novel, {"abcd"}, TextSelection::inBlock({0}, 1, 3),
                 QStringLiteral("plain"), QStringLiteral("<b>plain</b>"), PasteBy::keys, {"aplaind"}, pasteCaret(0, 6)},
        PasteRow{"html_only", EditorProfile::novel, {"abcd"}, pasteCaret(0, 2), std::nullopt,
                 QStringLiteral("<b>bold</b>"), PasteBy::keys, {"abcd"}, pasteCaret(0, 2)},
        PasteRow{"read_only", EditorProfile::novel, {"abcd"}, pasteCaret(0, 2), QStringLiteral("x"), std::nullopt,
                 PasteBy::keys, {"abcd"}, std::nullopt, {}, true},
        PasteRow{"shift_insert", EditorProfile::novel, {"abcd"}, pasteCaret(0, 4), QStringLiteral("你好"),
                 std::nullopt, PasteBy::shiftInsert, {QStringLiteral("abcd你好")}, pasteCaret(0, 6)},
        PasteRow{"middle_click_pastes_the_selection_where_clicked", EditorProfile::novel, {"abcd", "efgh"},
                 pasteCaret(1, 2), QStringLiteral("SEL"), std::nullopt, PasteBy::middleClick, {"abcd", "efSELgh"},
                 pasteCaret(1, 5)},
        PasteRow{"drop_inserts_plain_text", EditorProfile::novel, {"abcd", "efgh"}, pasteCaret(1, 1),
                 QStringLiteral("D"), QStringLiteral("<i>D</i>"), PasteBy::drop, {"abcd", "eDfgh"}, pasteCaret(1, 2)},
        PasteRow{"drop_in_read_only", EditorProfile::novel, {"abcd"}, pasteCaret(0, 1), QStringLiteral("D"),
                 std::nullopt, PasteBy::drop, {"abcd"}, std::nullopt, {}, true},
        PasteRow{"cut_takes_model_text", EditorProfile::novel, {"abc", "def"}, TextSelection{{{0}, 2}, {{1}, 1}},
                 std::nullopt, std::nullopt, PasteBy::cut, {"abef"}, pasteCaret(0, 2), {"c\nd"}},
        PasteRow{"cut_in_read_only_changes_nothing", EditorProfile::novel, {"abcd"}, TextSelection::inBlock({0}, 1, 3),
                 std::nullopt, std::nullopt, PasteBy::cut, {"abcd"}, std::nullopt, {}, true},
        PasteRow{"copy_in_read_only", EditorProfile::novel, {"abc", "def"}, TextSelection{{{1}, 2}, {{0}, 1}},
                 std::nullopt, std::nullopt, PasteBy::copy, {"abc", "def"}, TextSelection{{{1}, 2}, {{0}, 1}},
                 {"bc\nde"}, true}),
    [](const ::testing::TestParamInfo<PasteRow> &info) { return std::string(info.param.name); });

TEST(BlockEditorViewClipboard, ObjectReplacementAndLineSeparatorsComeFromTheModel) {
    // Qt's own text conversion would alter both special characters: toPlainText turns a no-break
    // space into a space, and selectedText uses Unicode separators for line breaks. Getting the
    // identical string back shows that the copy was read from the model.
    const QString text = QStringLiteral("a\u00A0b\nc");
    ShownEditorView shown(test::paragraphDocument({text}));
    auto clipboard = std::make_shared<ScriptedClipboard>();
    shown.view->setClipboard(clipboard);
    shown.select(TextSelection::inBlock({0}, 0, int(text.size())));
    // Copying is a task, so it must be finished before the written list is read.
    blockingWait(shown.view->copySelection());
    EXPECT_EQ(clipboard->written, QStringList{text});
}

// The rich clipboard channel: which answers fall back to plain text and which reach the caller.
struct ChannelRow {
    const char *name;
    std::function<MethodResult(const QString &method)> answer; // none: no invoker at all
    // Makes the invoker throw instead of answering. It is looked at before the answer, which is
    // null in that row.
    bool throws;
    QStringList written;
    // What a later read should report as HTML. Empty means none was offered, not that the text was
    // blank.
    std::optional<QString> html;
};

void PrintTo(const ChannelRow &row, std::ostream *os) { *os << row.name; }

class SlateworkClipboardChannelTest : public ::testing::TestWithParam<ChannelRow> {};

TEST_P(SlateworkClipboardChannelTest, FallsBackOrReports) {
    const ChannelRow &row = GetParam();
    SlateworkClipboard::ChannelInvoker invoker;
    // With neither an answer nor a throw the invoker stays empty, which is the case of no channel.
    if (row.answer || row.throws) {
        invoker = [row](const QString &method, const QVariant &arguments) -> QCoro::Task<MethodResult> {
            if (method == QLatin1String("writeRichText")) {
                const QVariantMap map = arguments.toMap();
                // These must be EXPECT checks: an ASSERT contains a plain return, which a
                // coroutine does not allow.
                EXPECT_EQ(map.value(QStringLiteral("text")).toString(), QStringLiteral("words"));
                EXPECT_EQ(map.value(QStringLiteral("html")).toString(), QStringLiteral("<b>words</b>"));
            }
            // The task holds the exception until it is waited for, so it surfaces in blockingWait.
            if (row.throws) throw AppException(QStringLiteral("codec_error"), QStringLiteral("bad message"));
            co_return row.answer(method);
        };
    }
    ScriptedClipboard clipboard(invoker);
    // A starting value that tells the routes apart: after a fallback write the text reads words,
    // but when the platform took the rich text it still reads old.
    clipboard.text = QStringLiteral("old");
    if (row.throws) {
        // An AppException is neither swallowed nor turned into a plain-text write; both writing
        // and reading pass it on.
        EXPECT_THROW(blockingWait(clipboard.setData(QStringLiteral("words"), QStringLiteral("<b>words</b>"))),
                     AppException);
        EXPECT_THROW(blockingWait(clipboard.getData()), AppException);
    } else {
        blockingWait(clipboard.setData(QStringLiteral("words"), QStringLiteral("<b>words</b>")));
        const SlateworkClipboardData data = blockingWait(clipboard.getData());
        EXPECT_EQ(data.text, clipboard.text);
        EXPECT_EQ(data.html, row.html);
    }
    EXPECT_EQ(clipboard.written, row.written);
    // HTML without text must not even reach the invoker: in the throwing row such a call would
    // throw here, and in the answering rows the check for words would fail.
    blockingWait(clipboard.setData(std::nullopt, QStringLiteral("<b>only html</b>")));
    EXPECT_EQ(clipboard.written, row.written); // no text: nothing happens
}

// The first four rows lead to the same result by different routes: no invoker, no handler, an
// error and a refusal all end in one plain write and no HTML. Only an answer of true to the write
// suppresses the plain text.
INSTANTIATE_TEST_SUITE_P(
    SlateworkClipboard, SlateworkClipboardChannelTest,
    ::testing::Values(
        ChannelRow{"no_channel", nullptr, false, {"words"}, std::nullopt},
        ChannelRow{"no_handler", [](const QString &) { return MethodResult::notImplemented(); }, false, {"words"},
                   std::nullopt},
        ChannelRow{"platform_error", [](const QString &) { return MethodResult::error(QStringLiteral("failed")); },
                   false, {"words"}, std::nullopt},
        ChannelRow{"platform_declined",
                   [](const QString &method) {
                       // False means the platform did not store the rich text. The empty QVariant
                       // returned for the read must become a missing value, not an empty HTML
                       // string.
                       return method == QLatin1String("writeRichText") ? MethodResult::success(false)
                                                                       : MethodResult::success(QVariant());
                   },
                   false, {"words"}, std::nullopt},
        ChannelRow{"platform_wrote_rich_text",
                   [](const QString &method) {
                       return method == QLatin1String("writeRichText")
                                  ? MethodResult::success(true)
                                  : MethodResult::success(QStringLiteral("<i>old</i>"));
                   },
                   false, {}, QStringLiteral("<i>old</i>")},
        ChannelRow{"other_error_reaches_the_caller", nullptr, true, {}, std::nullopt}),
    [](const ::testing::TestParamInfo<ChannelRow> &info) { return std::string(info.param.name); });

TEST(SlateworkClipboard, RealChannelWithoutHandlerUsesTheSystemClipboard) {
    // The channel gets a bare pointer to the messenger. Declared first, the messenger is destroyed
    // last and outlives it.
    MethodChannelMessenger messenger;
    auto channel = std::make_shared<MethodChannel>(QStringLiteral("inkvale/clipboard"), &messenger,
                                                   MethodChannelMessenger::Side::application);
    const auto clipboard = SlateworkClipboard::overChannel(channel);
    blockingWait(clipboard->setData(QStringLiteral("system words"), QStringLiteral("<b>system words</b>")));
    // No handler is registered, so the text must have gone through Qt's clipboard. This needs a
    // running QGuiApplication and replaces whatever the clipboard held before.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("system words"));
    const SlateworkClipboardData data = blockingWait(clipboard->getData());
    EXPECT_EQ(data.text, QStringLiteral("system words"));
    EXPECT_EQ(data.html, std::nullopt);
}

} // namespace
