/*
 * Tests how shortcuts are recorded and edited, from single key events up to the whole settings
 * dialog. The capture body turns a key event into a binding, a cancel or nothing; the settings
 * body holds a working copy of the bindings and refuses a chord that another command has. The
 * dialog hands that copy back only when it is saved. The platform is passed in as a flag, so the
 * macOS rules are checked wherever the tests run.
 */
#include "app/desktop/desktop_logical_keys.h"
#include "app/desktop/desktop_shortcut_dialogs.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// For letters only, as the key id comes from DesktopLogicalKeys::letter. The remaining fields keep
// their defaults.
DesktopShortcutBinding captureChord(char key, bool control, bool meta, bool shift = false) {
    DesktopShortcutBinding binding;
    binding.keyId = DesktopLogicalKeys::letter(key);
    binding.control = control;
    binding.meta = meta;
    binding.shift = shift;
    return binding;
}

TEST(DesktopShortcutDialogsTest, CaptureTakesOnlySafeChordsAndEscapeCancels) {
    // Swallowed means that the body reports the event as handled but emits no signal, so an
    // unusable chord goes no further. Ignored means that it reports the event as not handled.
    enum class Outcome { captured, swallowed, cancelled, ignored };
    struct Row {
        const char *name;
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool repeat;
        // Decides how the same Qt modifier is read. Key_K with Control and Shift becomes control
        // plus shift when this is false, and meta plus shift when it is true.
        bool isMacOS;
        Outcome outcome;
        std::optional<DesktopShortcutBinding> binding;
    };
    // Built by hand because captureChord takes letters. The key id is the digit itself, not the
    // character that Shift would produce on some layout.
    DesktopShortcutBinding ctrlShift3;
    ctrlShift3.keyId = '3';
    ctrlShift3.control = true;
    ctrlShift3.shift = true;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // On macOS Qt reports Command as its Control modifier.
    const std::vector<Row> rows = {
        {"Ctrl + K", QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier, false, false, Outcome::captured, captureChord('k', true, false)},
        {"Ctrl + Shift + 3", QEvent::KeyPress, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier, false, false,
         Outcome::captured, ctrlShift3},
        {"Command + Shift + K on macOS", QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, false, true,
         Outcome::captured, captureChord('k', false, true, true)},
        {"a key alone", QEvent::KeyPress, Qt::Key_K, none, false, false, Outcome::swallowed, std::nullopt},
        {"the other primary modifier", QEvent::KeyPress, Qt::Key_K, Qt::MetaModifier, false, false, Outcome::swallowed,
         std::nullopt},
        {"Ctrl + C is the editor's", QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, false, false, Outcome::swallowed,
         std::nullopt},
        {"Command + C on macOS", QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, false, true, Outcome::swallowed,
         std::nullopt},
        {"Command + Option + K on macOS", QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, false, true,
         Outcome::swallowed, std::nullopt},
        {"a held modifier alone", QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, false, false, Outcome::swallowed,
         std::nullopt},
        {"a repeat", QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier, true, false, Outcome::ignored, std::nullopt},
        {"a release", QEvent::KeyRelease, Qt::Key_K, Qt::ControlModifier, false, false, Outcome::ignored, std::nullopt},
        {"Escape", QEvent::KeyPress, Qt::Key_Escape, none, false, false, Outcome::cancelled, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new body for each row, so nothing recorded by one key event can carry over to the
        // next.
        DesktopShortcutCaptureBody body(row.isMacOS);
        std::optional<DesktopShortcutBinding> captured;
        bool cancelled = false;
        QObject::connect(&body, &DesktopShortcutCaptureBody::captured, [&](const DesktopShortcutBinding &b) { captured = b; });
        QObject::connect(&body, &DesktopShortcutCaptureBody::cancelled, [&] { cancelled = true; });
        // The last argument is the auto-repeat flag, which a held key sets; the repeat row differs
        // from the first row in nothing else.
        QKeyEvent event(row.type, row.key, row.modifiers, QString(), row.repeat);
        const bool handled = body._handleKeyEvent(&event);
        // The three checks apply to each row, so a case also fails if it does too much: Escape
        // must not capture a chord, and a swallowed key must neither cancel nor capture.
        EXPECT_EQ(handled, row.outcome != Outcome::ignored);
        EXPECT_EQ(cancelled, row.outcome == Outcome::cancelled);
        EXPECT_EQ(captured, row.binding);
    }
}

// The settings dialog over a window; its result once it closes.
class SettingsRun {
public:
    // Starts the dialog as a coroutine and returns once its body is in the window, so a test can
    // use body() straight away.
    explicit SettingsRun(DesktopShortcutBindings bindings) {
        window.resize(1000, 760);
        window.show();
        task.emplace(run(std::move(bindings)));
        waitUntil([this] { return body() != nullptr; });
    }
    // The coroutine writes to result and finished and uses window as parent, so it has to end
    // before these members go. A dialog the test left open is cancelled first, then the wait lets
    // the coroutine run to its end.
    ~SettingsRun() {
        if (!finished && body()) body()->cancelButton()->click();
        waitUntil([this] { return finished; });
    }
    // An empty result alone does not say whether the dialog was cancelled or is still open. The
    // finished flag, set after the result, tells the two apart.
    QCoro::Task<> run(DesktopShortcutBindings bindings) {
        result = co_await showDesktopShortcutSettingsDialog(std::move(bindings), &window, false);
        finished = true;
    }
    DesktopShortcutSettingsBody *body() const { return window.findChild<DesktopShortcutSettingsBody *>(); }
    DesktopShortcutCaptureBody *capture() const { return window.findChild<DesktopShortcutCaptureBody *>(); }

    QWidget window;
    std::optional<DesktopShortcutBindings> result;
    bool finished = false;
    std::optional<QCoro::Task<>> task;
};

// Differs from the defaults in one command: quick switch has Ctrl + K in place of Ctrl + P. That
// one difference shows whether a restore took place.
DesktopShortcutBindings customBindings() {
    DesktopShortcutBindings bindings = DesktopShortcutStore::defaults(false);
    bindings.insert(DesktopShortcutStore::quickSwitch, captureChord('k', true, false));
    return bindings;
}

TEST(DesktopShortcutDialogsTest, RestoreDefaultsCountsOnlyAfterSave) {
    {
        // The inner block ends this run before the next begins, so the two dialogs never exist
        // side by side.
        SettingsRun dialog(customBindings());
        dialog.body()->restoreButton()->click();
        // The button already shows the default although nothing has been saved, which is why the
        // cancel that follows has something to discard.
        EXPECT_EQ(dialog.body()->chordButton(DesktopShortcutStore::quickSwitch)->text(), QStringLiteral("Ctrl + P"));
        dialog.body()->cancelButton()->click();
        ASSERT_TRUE(waitUntil([&] { return dialog.finished; }));
        EXPECT_FALSE(dialog.result);
    }
    SettingsRun dialog(customBindings());
    // The second run starts from the custom chord again, so the defaults it returns must come from
    // its own restore.
    EXPECT_EQ(dialog.body()->chordButton(DesktopShortcutStore::quickSwitch)->text(), QStringLiteral("Ctrl + K"));
    dialog.body()->restoreButton()->click();
    dialog.body()->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return dialog.finished; }));
    ASSERT_TRUE(dialog.result);
    EXPECT_EQ(*dialog.result, DesktopShortcutStore::defaults(false));
}

TEST(DesktopShortcutDialogsTest, RecordingAChordAnotherCommandHoldsIsRefused) {
    // The refusal is compared as English text below, so the language is fixed before the dialog
    // builds its labels.
    LocaleScope english(QStringLiteral("en"));
    SettingsRun dialog(DesktopShortcutStore::defaults(false));
    DesktopShortcutSettingsBody *body = dialog.body();
    const DesktopShortcutBinding palette = *body->bindings().value(DesktopShortcutStore::commandPalette);

    // Offers quick switch the chord of the command palette. The whole set is then compared with
    // the defaults, so neither command may have changed.
    EXPECT_FALSE(body->_applyCaptured(DesktopShortcutStore::quickSwitch, palette));
    EXPECT_EQ(body->bindings(), DesktopShortcutStore::defaults(false));
    const QList<QLabel *> labels = dialog.window.findChildren<QLabel *>();
    // Looks for the message by its text, and asks for visibility too, since a label that exists
    // but is hidden would tell the user nothing.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel *label) {
        return label->isVisible() && label->text() == QStringLiteral("This shortcut is already assigned.");
    }));
    // Its own chord again is no clash.
    EXPECT_TRUE(body->_applyCaptured(DesktopShortcutStore::commandPalette, palette));

    // Through the capture dialog: Esc closes only it; a safe chord lands on the button.
    body->chordButton(DesktopShortcutStore::toggleImmersive)->click();
    // The key is sent to the capture body, so the test waits until that body exists and has the
    // focus.
    ASSERT_TRUE(waitUntil([&] { return dialog.capture() && dialog.capture()->hasFocus(); }));
    QTest::keyClick(dialog.capture(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !dialog.capture() || !dialog.capture()->isVisible(); }));
    // Escape must stop at the inner dialog; if it reached the settings dialog, that would have
    // finished as well.
    EXPECT_FALSE(dialog.finished);
    body->chordButton(DesktopShortcutStore::toggleImmersive)->click();
    // The closed capture body may still hang in the widget tree for a while, so visibility is
    // asked for as well before the next key is sent.
    ASSERT_TRUE(waitUntil([&] { return dialog.capture() && dialog.capture()->isVisible() && dialog.capture()->hasFocus(); }));
    // Goes through Qt's normal event delivery, unlike the table test, which calls the handler
    // directly. The macOS flag is false here, so the Control modifier reads as Ctrl.
    QTest::keyClick(dialog.capture(), Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] {
        return body->chordButton(DesktopShortcutStore::toggleImmersive)->text() == QStringLiteral("Ctrl + Shift + J");
    }));
}

TEST(DesktopShortcutDialogsTest, LinuxTextsUseCtrl) {
    for (const char *locale : {"en", "zh"}) {
        LocaleScope scope{QString::fromLatin1(locale)};
        // Created inside the locale scope, so its texts come out in the language of this pass.
        DesktopShortcutSettingsBody body(DesktopShortcutStore::defaults(false), false);
        const QString hint = body.findChild<QLabel *>(QStringLiteral("desktop-shortcut-hint"))->text();
        EXPECT_EQ(hint, QString::fromLatin1(locale) == QLatin1String("en")
                            ? QStringLiteral("Use Ctrl plus a key. System shortcuts are reserved.")
                            : QStringLiteral("使用 Ctrl 加按键；系统保留快捷键不可覆盖。"));
    }
    const auto fixed = DesktopShortcutSettingsBody::fixedShortcuts(false);
    ASSERT_EQ(fixed.size(), 8);
    EXPECT_EQ(fixed.at(4).second, QStringLiteral("Ctrl + Y"));
    EXPECT_EQ(fixed.at(5).second, QStringLiteral("Ctrl + S"));
    // The entry at index 4 depends on the platform: Ctrl + Y when the flag is false, ⌘ + ⇧ + Z
    // when it is true. The positions are part of the check, so a new fixed shortcut placed before
    // these entries means changing the indices here.
    EXPECT_EQ(DesktopShortcutSettingsBody::fixedShortcuts(true).at(4).second, QStringLiteral("⌘ + ⇧ + Z"));
}

} // namespace
