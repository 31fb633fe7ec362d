/*
 * Tests how a chapter editor's settings turn into shell parameters, and how the widget around that
 * shell reacts to loading, failure, focus, style changes and key sounds. The assembly test calls a
 * static function and reads its result without building a widget. The widget tests open a chapter
 * through a fixture, place a body over its content and then drive the load or the style
 * controller. The body shows the editor state held by the content, so text and undo history
 * survive a replaced shell. Content, style controller and sound recorder are declared before the
 * body and so outlive it.
 */
#include "chapter_content_fixture.h"
#include "recording_desktop_writing.h"

#include "features/editor/domain/editor_commands.h"
#include "features/library/presentation/chapter_editor_body.h"
#include "features/library/presentation/library_widgets.h"
#include "features/library/presentation/reader_editor_background.h"
#include "features/library/presentation/reader_editor_palette.h"
#include "features/editor/presentation/editor_floating_toolbar.h"
#include "features/reader/application/reader_editor_style_store.h"
#include "features/reader/application/reader_style_controller.h"
#include "shared/domain/reader_theme_palette.h"

#include "app/platform/app_tasks.h"
#include "l10n/localization_runtime.h"
#include "shared_kit_test_support.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

EditorDocument paragraphDocumentForBody() {
    DocumentNode root(QStringLiteral("page"));
    root.children.push_back(DocumentNode::paragraph(QStringLiteral("a")));
    return EditorDocument(root);
}

// The handler does nothing and reports false, because the assembly test looks only at which
// shortcuts were chosen and in what order, never at what they do.
EditorCharacterShortcutEvent namedShortcut(const QString &key, const QString &character) {
    return {key, character, [](EditorState &) { return false; }};
}

// Fills the parameters so that a result shows where it came from: "profile" and "profile-bar" can
// only stem from the editor config, while "mention", "tag" and "desktop-bar" can only stem from
// the desktop lists. The caller keeps ownership of both recorders and must keep them alive while
// the assembled hooks are in use.
ChapterEditorBodyParameters assemblyParameters(RecordingWritingModeController *modes, RecordingTypingSoundEngine *sound) {
    ChapterEditorBodyParameters parameters;
    parameters.editorConfig.characterShortcutEvents = {namedShortcut(QStringLiteral("profile"), QStringLiteral("*"))};
    parameters.editorConfig.desktopToolbarItems = {{QStringLiteral("profile-bar"), QStringLiteral("Bar")}};
    parameters.desktopTypingShortcutEvents = {namedShortcut(QStringLiteral("mention"), QStringLiteral("@")),
                                              namedShortcut(QStringLiteral("tag"), QStringLiteral("#"))};
    parameters.desktopSlashItems = [] { return QList<EditorSlashMenuItem>{{QStringLiteral("x"), QStringLiteral("X")}}; };
    parameters.desktopSelectionToolbarItems = {{QStringLiteral("desktop-bar"), QStringLiteral("Desk")}};
    parameters.writingModeController = modes;
    parameters.typingSoundEngine = sound;
    parameters.keySoundEnabled = true;
    parameters.keySoundStyle = EditorKeySoundStyle::wood;
    parameters.keySoundVolume = 0.7;
    parameters.desktopWritingBlockWrapper = [](QPainter &, const NodePath &, const QRect &) {};
    return parameters;
}

// The viewport's text area: where the column of text stands inside the shell.
QRect body_test_textColumn(SlateworkEditorShell &shell) {
    QWidget *viewport = shell.editorView()->viewport();
    return QRect(viewport->mapTo(&shell, QPoint(0, 0)), viewport->size());
}

// Keeps the order of the events, so comparing the result with an expected list checks position as
// well as presence.
QStringList shortcutKeys(const SlateworkEditorShellParameters &shell) {
    QStringList keys;
    for (const auto &event : shell.characterShortcutEvents) keys << event.key;
    return keys;
}

TEST(ChapterEditorBodyTest, AssemblyTable) {
    // The four fields after the name are inputs to the assembly; the remaining four are what the
    // resulting shell parameters must hold.
    struct Case {
        const char *name;
        bool desktop;
        EditorProfile profile;
        bool readOnly;
        bool ai;
        QStringList shortcuts;
        QString toolbar;
        bool typingHooks;
        bool keystroke;
    };
    // The expected lists build on one another: profile shortcuts come first, then the typing
    // shortcuts, and the slash command last.
    const QStringList profileOnly = {QStringLiteral("profile")};
    const QStringList typing = {QStringLiteral("profile"), QStringLiteral("mention"), QStringLiteral("tag")};
    const QStringList typingAndSlash = typing + QStringList{QStringLiteral("slash command")};
    // Dropping AI removes only the slash command. Read-only falls back to the profile's shortcuts
    // and toolbar and loses the keystroke hook, yet keeps the typing hooks. The document profile
    // gives up "mention" and "tag" but keeps the slash command. Without the desktop layout,
    // nothing beyond the profile's own entries is left.
    const Case cases[] = {
        {"desktop novel with AI", true, EditorProfile::novel, false, true, typingAndSlash, "desktop-bar", true, true},
        {"desktop novel without AI", true, EditorProfile::novel, false, false, typing, "desktop-bar", true, true},
        {"desktop novel read-only", true, EditorProfile::novel, true, true, profileOnly, "profile-bar", true, false},
        {"desktop document", true, EditorProfile::document, false, true,
         profileOnly + QStringList{QStringLiteral("slash command")}, "desktop-bar", true, true},
        {"reader layout novel", false, EditorProfile::novel, false, true, profileOnly, "profile-bar", false, false},
    };
    RecordingWritingModeController modes;
    RecordingTypingSoundEngine sound;
    EditorState state(paragraphDocumentForBody());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChapterEditorBodyParameters parameters = assemblyParameters(&modes, &sound);
        parameters.desktopLayout = c.desktop;
        parameters.editorConfig.profile = c.profile;
        parameters.readOnly = c.readOnly;
        parameters.aiEnabled = c.ai;
        const auto shell = ChapterEditorBody::assembleShellParameters(
            parameters, ReaderEditorStyleStore::startStyle(), &state, false, ReaderThemePalette::defaultLightScheme());
        EXPECT_EQ(shortcutKeys(shell), c.shortcuts);
        // This one is an assertion because the next line calls first(), which must not be used on
        // an empty list.
        ASSERT_EQ(shell.desktopToolbarItems.size(), 1);
        EXPECT_EQ(shell.desktopToolbarItems.first().id, c.toolbar);
        // Converting a hook to bool tells whether one was installed at all, without calling it.
        EXPECT_EQ(bool(shell.onCommittedText), c.typingHooks);
        EXPECT_EQ(bool(shell.onTypingReset), c.typingHooks);
        EXPECT_EQ(bool(shell.onKeystroke), c.keystroke);
        EXPECT_FALSE(shell.blockWrapper); // focus mode off
    }

    ChapterEditorBodyParameters parameters = assemblyParameters(&modes, &sound);
    parameters.desktopLayout = true;
    // Focus mode is switched on before the assembly, because the wrapper is looked for in the
    // parameters that this call returns. The rows above were given the same wrapper, but with
    // focus mode off it was not passed on.
    modes.setFocusMode(true);
    const auto shell = ChapterEditorBody::assembleShellParameters(
        parameters, ReaderEditorStyleStore::startStyle(), &state, false, ReaderThemePalette::defaultLightScheme());
    EXPECT_TRUE(shell.blockWrapper);
    shell.onCommittedText(2, false);
    shell.onTypingReset();
    shell.onKeystroke();
    // The whole list is compared, so neither switching focus mode nor the keystroke may add an
    // entry. The 2 given to the text hook comes back as "typed:2".
    EXPECT_EQ(modes.events, (QStringList{"typed:2", "reset"}));
    ASSERT_EQ(sound.played.size(), 1);
    // The volume is compared exactly, without a tolerance, so 0.7 has to reach the engine
    // unrounded.
    EXPECT_EQ(sound.played.first(), std::make_pair(EditorKeySoundStyle::wood, 0.7));

    // With sounds off the hook itself must be missing; a hook that is installed but plays nothing
    // would fail here.
    parameters.keySoundEnabled = false;
    EXPECT_FALSE(ChapterEditorBody::assembleShellParameters(parameters, ReaderEditorStyleStore::startStyle(), &state,
                                                            false, ReaderThemePalette::defaultLightScheme())
                     .onKeystroke);
}

// GoogleTest builds a new object of this class for each test, so chapters added in one test are
// not seen in another. Members are constructed in declaration order, which puts the English locale
// in place before the content fixture is created and keeps it until the fixture is gone.
class ChapterEditorBodyWidgetTest : public ::testing::Test {
protected:
    LocaleScope locale{QStringLiteral("en")};
    ChapterContentFixture fixture;
};

TEST_F(ChapterEditorBodyWidgetTest, ShowsProgressThenTheEditorOverThePageBackground) {
    const QString id = fixture.addChapter(QStringLiteral("One"), QStringLiteral("First.\n\nSecond."));
    auto content = fixture.open(id);
    ReaderStyleController styles(std::make_shared<const ReaderStyleState>(ReaderEditorStyleStore::startStyle()));
    ChapterEditorBodyParameters parameters;
    parameters.styleController = &styles;
    ChapterEditorBody body(content.get(), parameters);
    body.resize(1000, 700);
    // The body is built before the load has been started, so this checks its first state and not a
    // passing one.
    EXPECT_EQ(body.shown(), ChapterEditorBody::Shown::loading);

    blockingWait(content->load());
    // The body must already have switched when the wait returns. Both checks are assertions
    // because the lines below dereference the shell.
    ASSERT_EQ(body.shown(), ChapterEditorBody::Shown::editor);
    ASSERT_TRUE(body.shell());
    // Pointers are compared here: the view has to edit the content's own state, not a copy of it.
    EXPECT_EQ(body.shell()->editorView()->editorState(), content->editorState());
    EXPECT_EQ(body.shell()->parentWidget(), body.background());
    EXPECT_EQ(body.shell()->parameters().editorStyle.maxTextWidth, 820);
    // Only the beginning of the key is compared, so values that follow the first three parts are
    // free to change without breaking this test.
    EXPECT_TRUE(body.shellKey().startsWith(id + QStringLiteral("|ReaderThemePreset.followApp|24.0|")));
    EXPECT_EQ(body.barFadeDistance(), 56);
}

// A new, empty chapter asks for the keyboard once its place is settled, a moment after it
// loaded; an author who tabbed or clicked elsewhere in that moment keeps the keyboard there.
TEST_F(ChapterEditorBodyWidgetTest, AnEmptyChapterTakesTheKeyboardUnlessTheAuthorMovedItMeanwhile) {
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved by the author" : "left where it was");
        const QString id = fixture.addChapter(QStringLiteral("Empty"), QString());
        ChapterEditorContentOptions options;
        options.restoreLastPosition = true;
        auto content = fixture.open(id, options);
        ReaderStyleController styles(std::make_shared<const ReaderStyleState>(ReaderEditorStyleStore::startStyle()));
        ChapterEditorBodyParameters parameters;
        parameters.styleController = &styles;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // The line edits and the body are created without a parent; adding them to the layout
        // hands them to the window. The window is declared after the content and the styles, so it
        // deletes the body while both still exist.
        auto *before = new QLineEdit;
        auto *elsewhere = new QLineEdit;
        layout->addWidget(before);
        layout->addWidget(elsewhere);
        auto *body = new ChapterEditorBody(content.get(), parameters);
        layout->addWidget(body);
        window.resize(1000, 800);
        window.show();
        // A widget reports focus only while its window is the active one, so the checks at the end
        // depend on this call.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Gives the keyboard a known starting place, different from the widget that the author
        // moves to.
        before->setFocus(Qt::OtherFocusReason);
        // The spy is attached before the load so that a request made early is counted too.
        QSignalSpy asked(content.get(), &ChapterEditorContent::focusRequested);

        blockingWait(content->load());
        ASSERT_EQ(body->shown(), ChapterEditorBody::Shown::editor);
        // This falls between the end of the load and the advance of the fixture's clock, which is
        // the moment in which the author may move the keyboard.
        if (moved) elsewhere->setFocus(Qt::TabFocusReason);
        // The content's own frames run on its clock.
        ASSERT_TRUE(test::waitUntil([&] {
            fixture.clock->advance(1);
            return asked.count() > 0;
        }));
        // Runs the event loop a little longer, so that a focus change made after the signal has
        // time to happen. The request is awaited in both rounds, which means that in the moved
        // round it is made and must then have no effect.
        QTest::qWait(20);
        if (moved) {
            EXPECT_TRUE(elsewhere->hasFocus()) << "the late request took the keyboard from where the author put it";
        } else {
            EXPECT_TRUE(body->shell()->editorView()->hasFocus()) << "the empty chapter did not take the keyboard";
        }
    }
}

TEST_F(ChapterEditorBodyWidgetTest, AFailedLoadLogsAndShowsTheEmptyState) {
    auto content = fixture.open(QStringLiteral("missing-chapter"));
    // Empty parameters are enough, since a failed load leads to a text state and no style
    // controller is supplied.
    ChapterEditorBody body(content.get(), {});
    ConsoleCapture console;
    // The failure has two outcomes: it is thrown to whoever waits for the load, and the body shows
    // it. Without this macro the exception would end the test before the body is looked at.
    EXPECT_ANY_THROW(blockingWait(content->load()));
    EXPECT_EQ(body.shown(), ChapterEditorBody::Shown::failed);
    EXPECT_EQ(body.failedState()->text(), appText(QStringLiteral("editorChapterLoadFailed")));
    EXPECT_TRUE(console.lines().join('\n').contains(
        QStringLiteral("[LibraryChapterEditor] build chapterId=missing-chapter rendering load-failed state, error=")));
}

TEST_F(ChapterEditorBodyWidgetTest, ASignatureChangeBuildsANewViewOverTheSameStateAndUndo) {
    const QString id = fixture.addChapter(QStringLiteral("One"), QStringLiteral("First.\n\nSecond."));
    auto content = fixture.openLoaded(id);
    ReaderStyleController styles(std::make_shared<const ReaderStyleState>(ReaderEditorStyleStore::startStyle()));
    ChapterEditorBodyParameters parameters;
    parameters.styleController = &styles;
    // Counts real runs of the paragraph builder. The lambda holds a reference to it, so it is
    // declared before the body that uses the builder.
    int decorated = 0;
    EditorBlockComponentBuilder paragraph;
    paragraph.layoutFormats = [&decorated](const DocumentNode &, const NodePath &) {
        ++decorated;
        return QList<QTextLayout::FormatRange>();
    };
    parameters.editorConfig.blockComponentBuilders = {{QStringLiteral("paragraph"), paragraph}};
    ChapterEditorBody body(content.get(), parameters);
    body.resize(1000, 700);
    body.show();
    QSignalSpy rebuilt(&body, &ChapterEditorBody::shellRebuilt);

    EditorState *state = content->editorState();
    // "First." has six characters, so offset 6 is the end of the block and the typed text makes it
    // "First.!".
    state->updateSelection(TextSelection::caret({0}, 6));
    ASSERT_TRUE(EditorCommands::typeText(*state, QStringLiteral("!")));
    // A QPointer turns null when its object is destroyed, which lets the end of this test see that
    // the old shell is really gone.
    const QPointer<SlateworkEditorShell> first = body.shell();
    // Read after the edit, so that decorating done for the typed character is not blamed on the
    // style changes below.
    const int decoratedBefore = decorated;

    // Background only: the same shell.
    styles.updatePageBrightness(0.6);
    styles.updateBackgroundImagePath(std::nullopt);
    EXPECT_EQ(body.shell(), first.data());
    EXPECT_EQ(rebuilt.size(), 0);
    // A brightness of 0.6 leaves 1 - 0.6 = 0.4 for the dimming layer; the tolerance allows for
    // floating-point rounding.
    EXPECT_NEAR(body.background()->layers().dimOpacity, 0.4, 1e-9);

    // A layout value of the signature: a new shell; the decorations come from the cache.
    styles.updateMarginLeft(40);
    EXPECT_EQ(rebuilt.size(), 1);
    ASSERT_NE(body.shell(), first.data());
    EXPECT_EQ(body.shell()->editorView()->editorState(), state);
    // An unchanged count proves that the builder did not run for the new shell, and the cache hits
    // show where the formats came from instead.
    EXPECT_EQ(decorated, decoratedBefore);
    EXPECT_GT(body.decorationCache().hits(), 0);
    EXPECT_TRUE(state->canUndo());
    // The "!" was typed while the first shell was in place, so undoing it now proves that the
    // history belongs to the state and not to the view. The block goes from "First.!" back to
    // "First.".
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(ChapterContentFixture::blockTexts(*content).value(0), QStringLiteral("First."));

    // A format value: decorated afresh.
    styles.updateFontSize(26);
    // The signal count is a running total: one rebuild for the margin and one for the font size.
    EXPECT_EQ(rebuilt.size(), 2);
    EXPECT_GT(decorated, decoratedBefore);
    // Delivers pending deleteLater() requests at once, as they are otherwise left to the event
    // loop. Only then can the pointer to the first shell be expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    blockingWait(content->close());
}

TEST_F(ChapterEditorBodyWidgetTest, KeySoundsArePreparedForTheStyleOnTheDesktopOnly) {
    const QString id = fixture.addChapter(QStringLiteral("One"), QStringLiteral("First."));
    auto content = fixture.openLoaded(id);
    RecordingTypingSoundEngine sound;
    ChapterEditorBodyParameters parameters;
    parameters.desktopLayout = true;
    parameters.keySoundEnabled = true;
    parameters.keySoundStyle = EditorKeySoundStyle::soft;
    parameters.typingSoundEngine = &sound;
    ChapterEditorBody body(content.get(), parameters);
    body.resize(1000, 700);
    body.show();
    // Building and showing the body prepares the chosen style exactly once, before any key is
    // pressed.
    EXPECT_EQ(sound.prepared, QList<EditorKeySoundStyle>{EditorKeySoundStyle::soft});
    parameters.keySoundStyle = EditorKeySoundStyle::retro;
    body.setParameters(parameters);
    EXPECT_EQ(sound.prepared, (QList<EditorKeySoundStyle>{EditorKeySoundStyle::soft, EditorKeySoundStyle::retro}));
    // Read-only and a new style are set together. The count stays at 2, so "wood" is not prepared
    // for an editor in which nothing can be typed.
    parameters.readOnly = true;
    parameters.keySoundStyle = EditorKeySoundStyle::wood;
    body.setParameters(parameters);
    EXPECT_EQ(sound.prepared.size(), 2);
}

} // namespace

namespace {

// Grabs for the eye (saved when INKVALE_SCREENSHOT_DIR is set): the start style and a serif,
// 1.8, justified, three-column style, in the light and night page themes, in both languages,
// with the selection toolbar and the slash menu open. Checked here: the page colour follows the
// theme and the text column keeps to the body width.
TEST(ChapterEditorBodyLookTest, StylesThemesAndLanguages) {
    // The three loops give 2 x 2 x 2 = 8 combinations, and the fixture inside them gives each one
    // its own chapter.
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
        LocaleScope locale(language);
        for (const bool night : {false, true}) {
            for (const bool serif : {false, true}) {
                SCOPED_TRACE((language + (night ? " night" : " light") + (serif ? " serif" : " start")).toStdString());
                ChapterContentFixture fixture;
                // Both texts have three paragraphs, and the first is long enough in either
                // language for the selection made in it further down. A shorter replacement would
                // break that step.
                const QString body =
                    language == QStringLiteral("en")
                        ? QStringLiteral("The fog came in from the river before dawn, slow and grey, and the old "
                                         "bridge vanished a plank at a time.\n\nShe waited at the rail, counting the "
                                         "bells of the harbour.\n\nNobody came.")
                        : QStringLiteral("天还没亮，雾就从河上漫了过来，又慢又灰，旧桥一块木板一块木板地消失在雾里。"
                                         "\n\n她靠着栏杆等着，数着港口传来的钟声。\n\n没有人来。");
                const QString id = fixture.addChapter(QStringLiteral("One"), body);
                auto content = fixture.openLoaded(id);
                ReaderStyleState style = ReaderEditorStyleStore::startStyle();
                // Without an image the page is a plain colour, which the pixel check below needs.
                style.backgroundImagePath = std::nullopt;
                if (serif) {
                    style.customFontFamily = std::nullopt;
                    style.fontFamilyPreset = ReaderFontFamilyPreset::readingSerif;
                    style.lineHeight = 1.8;
                    style.textAlign = ReaderTextAlign::justify;
                    style.maxColumnCount = 3;
                }
                if (night) style.themePreset = ReaderThemePreset::nightVoyage;
                ReaderStyleController styles(std::make_shared<const ReaderStyleState>(style));
                ChapterEditorBodyParameters parameters;
                parameters.styleController = &styles;
                parameters.editorConfig.blockComponentBuilders = {{QStringLiteral("paragraph"), {}}};
                parameters.desktopLayout = true;
                parameters.aiEnabled = true;
                parameters.desktopSlashItems = [] {
                    return QList<EditorSlashMenuItem>{{QStringLiteral("continue"), QStringLiteral("Continue writing")},
                                                      {QStringLiteral("polish"), QStringLiteral("Polish")},
                                                      {QStringLiteral("expand"), QStringLiteral("Expand")}};
                };
                parameters.desktopSelectionToolbarItems = {
                    {QStringLiteral("bold"), QStringLiteral("B"), QStringLiteral("format")},
                    {QStringLiteral("italic"), QStringLiteral("I"), QStringLiteral("format")},
                    {QStringLiteral("annotate"), QStringLiteral("Note"), QStringLiteral("reader")},
                    {QStringLiteral("polish"), QStringLiteral("Polish"), QStringLiteral("ai")}};
                ChapterEditorBody view(content.get(), parameters);
                view.resize(1280, 760);
                view.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
                QTest::qWait(30);

                const QString name = QStringLiteral("chapter-editor-%1-%2-%3")
                                         .arg(serif ? "serif" : "start", night ? "night" : "light", language);
                const QImage plain = screenshot(view, name);
                const ReaderEditorPalette palette = ReaderEditorPalette::resolve(style);
                // The pixel lies near the bottom left corner, away from the text. The palette is
                // resolved from the same style as the view, so light and night are each compared
                // with their own page colour.
                EXPECT_EQ(plain.pixelColor(4, plain.height() - 4).rgb(), palette.pageColor.rgb());
                // The three-column style may use up to 960 and the start style up to 820. The view
                // is 1280 wide, so the limit and not the window is what holds the text in; a
                // narrower column also passes.
                const int column = serif ? 960 : 820;
                const QRect text = body_test_textColumn(*view.shell());
                EXPECT_LE(text.width(), column);

                EditorState *state = content->editorState();
                // A selection that covers text brings up the toolbar; the wait lets the event loop
                // show it before it is checked.
                state->updateSelection(TextSelection::inBlock({0}, 4, 20));
                QTest::qWait(20);
                EXPECT_TRUE(view.shell()->selectionToolbar()->isVisible());
                screenshot(view, name + QStringLiteral("-toolbar"));

                // Moves to a bare caret in the second paragraph, so the selection made for the
                // toolbar is gone before the slash is typed.
                state->updateSelection(TextSelection::caret({1}, 4));
                view.shell()->editorView()->setFocus();
                // The slash is sent as a key event to the view, not written into the state, so the
                // menu has to open through the view's own key handling.
                QTest::sendKeyEvent(QTest::Click, view.shell()->editorView(), Qt::Key_Slash, QStringLiteral("/"),
                                    Qt::NoModifier);
                QTest::qWait(20);
                EXPECT_TRUE(EditorSlashMenu::openOn(view.shell()->editorView()));
                screenshot(view, name + QStringLiteral("-slash"));
                // The content is closed while the view, the styles and the fixture still exist;
                // they are destroyed at the end of this round.
                blockingWait(content->close());
            }
        }
    }
}

} // namespace
