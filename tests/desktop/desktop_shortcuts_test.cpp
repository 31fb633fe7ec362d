/*
 * Pins how a desktop shortcut moves between its forms: stored JSON, a logical key id with four
 * modifier flags, the label shown to the user, and Qt's key codes. The chord helper builds the
 * expected bindings, and many checks run once for macOS and once for other platforms, because the
 * platform flag changes labels, acceptance and Qt modifiers. The store tests then put JSON text
 * into in-memory preferences and read it back, so their outcomes rest on the decoding, acceptance
 * and conflict rules checked separately here.
 */
#include "app/desktop/desktop_logical_keys.h"
#include "app/desktop/desktop_shortcuts.h"
#include "app/platform/app_tasks.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Key ids are plain integers, so JSON spells them in decimal: 0x70 appears below as 112 and 0x6b
// as 107.
constexpr qint64 keyP = 0x70;
constexpr qint64 keyK = 0x6b;
constexpr qint64 keyC = 0x63;
constexpr qint64 key3 = 0x33;
// This id does not fit in 32 bits, which is why ids are held in qint64 throughout.
constexpr qint64 keyF5 = 0x100000805LL;

// Each modifier is found by searching for its letter, so the order within the string is free:
// "mcsa" and "cmsa" give the same binding. The braces fill the flags in the order control, meta,
// shift, alt, and an empty string sets none of them.
DesktopShortcutBinding chord(qint64 keyId, const char *modifiers) {
    const QString m = QString::fromLatin1(modifiers);
    return {keyId, m.contains('c'), m.contains('m'), m.contains('s'), m.contains('a')};
}

TEST(DesktopShortcutBindingTest, DecodeTable) {
    // A key id must be a JSON integer that the key table knows: the text "112", the number 112.0
    // and the unknown 4294971000 all give no binding. Modifiers are lenient instead: a value other
    // than the boolean true, such as "true", 1 or null, counts as not pressed, and so does a
    // missing one. The last row shows that a modifier key may itself be the main key.
    const struct {
        const char *json;
        std::optional<DesktopShortcutBinding> expected;
    } cases[] = {
        {"[112]", std::nullopt},
        {R"({"control":true})", std::nullopt},
        {R"({"keyId":"112","control":true})", std::nullopt},
        {R"({"keyId":112.0,"control":true})", std::nullopt},
        {R"({"keyId":80,"control":true})", std::nullopt}, // Qt's code of P is no logical key
        {R"({"keyId":4294971000})", std::nullopt},
        {R"({"keyId":112,"control":"true","meta":1,"shift":null})", chord(keyP, "")},
        {R"({"keyId":112,"control":true,"meta":false,"shift":true,"alt":true})", chord(keyP, "csa")},
        {R"({"keyId":4294967309,"meta":true,"shift":true})", chord(DesktopLogicalKeys::enter, "ms")},
        {R"({"keyId":8589934854,"meta":true})", chord(DesktopLogicalKeys::metaLeft, "m")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DesktopShortcutBinding::decode(Json::parse(c.json)), c.expected) << c.json;
    }
    // Encoding writes all four flags, the false ones included, in a fixed order, so the comparison
    // can be made on the exact text.
    const DesktopShortcutBinding binding = chord(DesktopLogicalKeys::enter, "cs");
    EXPECT_EQ(json::dump(binding.toJson()),
              QStringLiteral(R"({"keyId":4294967309,"control":true,"meta":false,"shift":true,"alt":false})"));
    EXPECT_EQ(DesktopShortcutBinding::decode(binding.toJson()), binding);
}

TEST(DesktopShortcutBindingTest, LabelsOnBothPlatforms) {
    // The parts come out as meta, control, alt, shift, then the key, whatever order the chord was
    // written in. Only alt and shift change with the platform: meta is ⌘ and control is Ctrl on
    // both. A key without modifiers has no plus sign.
    const struct {
        DesktopShortcutBinding binding;
        const char *mac;
        const char *others;
    } cases[] = {
        {chord(keyP, "m"), "⌘ + P", "⌘ + P"},
        {chord(keyP, "c"), "Ctrl + P", "Ctrl + P"},
        {chord(keyP, "ms"), "⌘ + ⇧ + P", "⌘ + Shift + P"},
        {chord(DesktopLogicalKeys::enter, "ms"), "⌘ + ⇧ + Enter", "⌘ + Shift + Enter"},
        {chord(DesktopLogicalKeys::enter, "cs"), "Ctrl + ⇧ + Enter", "Ctrl + Shift + Enter"},
        {chord(keyK, "mcsa"), "⌘ + Ctrl + ⌥ + ⇧ + K", "⌘ + Ctrl + Alt + Shift + K"},
        {chord(keyF5, "c"), "Ctrl + F5", "Ctrl + F5"},
        {chord(0x2f, "c"), "Ctrl + /", "Ctrl + /"},
        {chord(DesktopLogicalKeys::escape, ""), "ESCAPE", "ESCAPE"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.binding.label(true), QString::fromUtf8(c.mac));
        EXPECT_EQ(c.binding.label(false), QString::fromUtf8(c.others));
    }
}

TEST(DesktopShortcutBindingTest, SafetyOnBothPlatforms) {
    // A chord passes only with the platform's own main modifier, meta on macOS and control
    // elsewhere; holding both, adding alt or using none is refused. Shift may be added. Some keys
    // are refused even with the right modifier, among them C, Z, space, tab, comma and escape. On
    // macOS shift with key3 or 0x35 is refused too, while key3 without shift and 0x36 with it
    // pass.
    const struct {
        DesktopShortcutBinding binding;
        bool mac;
        bool others;
    } cases[] = {
        {chord(keyP, "m"), true, false},
        {chord(keyP, "c"), false, true},
        {chord(keyP, "cm"), false, false},
        {chord(keyK, "ma"), false, false},
        {chord(keyK, "ca"), false, false},
        {chord(keyK, "ms"), true, false},
        {chord(keyK, "cs"), false, true},
        {chord(keyC, "m"), false, false},
        {chord(keyC, "c"), false, false},
        {chord(DesktopLogicalKeys::letter('Z'), "c"), false, false},
        {chord(DesktopLogicalKeys::space, "c"), false, false},
        {chord(DesktopLogicalKeys::tab, "c"), false, false},
        {chord(DesktopLogicalKeys::comma, "m"), false, false},
        {chord(DesktopLogicalKeys::escape, "c"), false, false},
        {chord(key3, "ms"), false, false},
        {chord(key3, "m"), true, false},
        {chord(key3, "cs"), false, true},
        {chord(0x35, "ms"), false, false},
        {chord(0x36, "ms"), true, false},
        {chord(keyF5, "c"), false, true},
        {chord(keyP, ""), false, false},
    };
    // Each row is judged for both platforms, and the label in the failure message tells which
    // chord went wrong.
    for (const auto &c : cases) {
        EXPECT_EQ(c.binding.isSafeForDesktop(true), c.mac) << c.binding.label(true).toStdString();
        EXPECT_EQ(c.binding.isSafeForDesktop(false), c.others) << c.binding.label(false).toStdString();
    }
}

TEST(DesktopLogicalKeysTest, KeyIdsRoundTripThroughQtKeys) {
    // Fixed pairs checked in both directions. A round trip alone would not notice two ids that had
    // swapped their Qt keys, so some pairs have to be spelled out.
    const struct {
        qint64 keyId;
        int qtKey;
    } pinned[] = {
        {keyP, Qt::Key_P},
        {0x61, Qt::Key_A},
        {key3, Qt::Key_3},
        {DesktopLogicalKeys::enter, Qt::Key_Return},
        {DesktopLogicalKeys::escape, Qt::Key_Escape},
        {keyF5, Qt::Key_F5},
        {0x2c, Qt::Key_Comma},
        {0x60, Qt::Key_QuoteLeft},
        {DesktopLogicalKeys::controlLeft, Qt::Key_Control},
        {DesktopLogicalKeys::metaLeft, Qt::Key_Meta},
    };
    for (const auto &p : pinned) {
        EXPECT_EQ(DesktopLogicalKeys::toQtKey(p.keyId), p.qtKey);
        EXPECT_EQ(DesktopLogicalKeys::fromQtKey(p.qtKey), p.keyId);
    }
    // Every id of the table makes the round trip; Qt tells no right-hand modifiers apart.
    QList<qint64> ids;
    // The three ranges are swept whole, gaps included, and isKnown picks out the ids that are
    // really in the table. An id added outside these ranges would not be visited here.
    for (qint64 id = 0x20; id < 0x80; ++id) ids << id;
    for (qint64 id = 0x100000000LL; id < 0x100000900LL; ++id) ids << id;
    for (qint64 id = 0x200000100LL; id <= 0x200000107LL; ++id) ids << id;
    int known = 0;
    for (const qint64 id : ids) {
        if (!DesktopLogicalKeys::isKnown(id)) continue;
        ++known;
        const auto qtKey = DesktopLogicalKeys::toQtKey(id);
        // Has to stop the test on failure, because the value is dereferenced on the next line.
        ASSERT_TRUE(qtKey.has_value());
        const qint64 back = *DesktopLogicalKeys::fromQtKey(*qtKey);
        // Both sides of a modifier share one Qt key, and the way back yields the left id, which is
        // one below the right: metaRight 0x200000107 returns as metaLeft 0x200000106.
        const bool rightModifier = id == DesktopLogicalKeys::controlRight || id == DesktopLogicalKeys::shiftRight ||
                                   id == DesktopLogicalKeys::altRight || id == DesktopLogicalKeys::metaRight;
        EXPECT_EQ(back, rightModifier ? id - 1 : id) << std::hex << id;
    }
    // The sum is 94. Adding or dropping an id within the swept ranges changes the count, so this
    // line must change along with the table.
    EXPECT_EQ(known, 26 + 10 + 12 + 14 + 24 + 8);
    EXPECT_FALSE(DesktopLogicalKeys::isKnown(0x50)); // upper-case P is not an id
    // Qt has separate codes for Return and the keypad's Enter. Both lead to the one enter id,
    // whose way back is Key_Return, as pinned above.
    EXPECT_EQ(DesktopLogicalKeys::fromQtKey(Qt::Key_Enter), DesktopLogicalKeys::enter);
    EXPECT_FALSE(DesktopLogicalKeys::fromQtKey(Qt::Key_Print).has_value());
    EXPECT_TRUE(DesktopLogicalKeys::isModifier(DesktopLogicalKeys::altRight));
    EXPECT_FALSE(DesktopLogicalKeys::isModifier(keyP));
}

TEST(DesktopShortcutBindingTest, QtKeySequencesFollowThePlatform) {
    // Qt names the Command key Control on macOS.
    EXPECT_EQ(chord(keyP, "c").toKeySequence(false), QKeySequence(Qt::ControlModifier | Qt::Key_P));
    // The same Qt sequence as the line above, reached from meta instead of control, since the flag
    // now says macOS.
    EXPECT_EQ(chord(keyP, "m").toKeySequence(true), QKeySequence(Qt::ControlModifier | Qt::Key_P));
    EXPECT_EQ(chord(DesktopLogicalKeys::enter, "cs").toKeySequence(false),
              QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Return));
    // The swap applies in reverse when a key press is read: on macOS Qt's Control becomes meta, so
    // Control with Shift and K gives "ms".
    EXPECT_EQ(DesktopShortcutBinding::fromQtKey(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, true),
              chord(keyK, "ms"));
    // Off macOS the modifiers map straight across, and control and meta can both be set.
    EXPECT_EQ(DesktopShortcutBinding::fromQtKey(Qt::Key_K, Qt::ControlModifier | Qt::MetaModifier, false),
              chord(keyK, "cm"));
    // A key without a logical id gives no binding at all, even with a valid modifier held.
    EXPECT_FALSE(DesktopShortcutBinding::fromQtKey(Qt::Key_Print, Qt::ControlModifier, false).has_value());
}

TEST(DesktopShortcutStoreTest, DefaultsAreSafeAndDistinctOnBothPlatforms) {
    for (const bool mac : {true, false}) {
        // The order of the command ids is part of the check, since the bindings keep their order
        // when written.
        const DesktopShortcutBindings defaults = DesktopShortcutStore::defaults(mac);
        EXPECT_EQ(defaults.commandIds(), QStringList({"quickSwitch", "commandPalette", "toggleImmersive"}));
        EXPECT_FALSE(DesktopShortcutStore::_hasConflicts(defaults));
        for (const auto &[id, binding] : defaults.entries()) EXPECT_TRUE(binding.isSafeForDesktop(mac)) << id.toStdString();
    }
    EXPECT_EQ(DesktopShortcutStore::defaults(false).value("toggleImmersive")->label(false),
              QStringLiteral("Ctrl + Shift + Enter"));
    EXPECT_EQ(DesktopShortcutStore::defaults(true).value("commandPalette")->label(true), QStringLiteral("⌘ + ⇧ + P"));
    // Each platform has its own preference key, and every platform that is not macOS shares the
    // one ending in "windows".
    EXPECT_EQ(DesktopShortcutStore::preferenceKey(false), QStringLiteral("desktop.shortcuts.v1.windows"));
}

TEST(DesktopShortcutStoreTest, ReadTableOnBothPlatforms) {
    // Builds the stored text through toJson, so these rows follow the real format; rows that need
    // malformed members spell out their JSON instead.
    const auto stored = [](std::initializer_list<std::pair<const char *, DesktopShortcutBinding>> members) {
        Json object = Json::object();
        for (const auto &[id, binding] : members) object[id] = binding.toJson();
        return json::dump(object);
    };
    // Unreadable text gives the defaults, and a binding that fails to decode or is refused for the
    // platform falls back alone. A conflict is judged after the defaults are filled in and
    // discards everything stored: on macOS quickSwitch stored as ⌘⇧P meets commandPalette's
    // default, so the valid ⌘K for toggleImmersive is lost as well. In
    // "TextControlIsUnsafeOnWindows" the text "true" decodes as no control, leaving a bare K that
    // is refused.
    const struct {
        const char *name;
        bool mac;
        std::optional<QString> text;
        // Command ids whose stored binding is expected instead of the default.
        QHash<QString, DesktopShortcutBinding> overrides;
    } cases[] = {
        {"Nothing stored", true, std::nullopt, {}},
        {"Array", true, QStringLiteral("[1]"), {}},
        {"Not JSON", false, QStringLiteral("{quickSwitch"), {}},
        {"AltAndCopySkippedOthersKept", true,
         stored({{"quickSwitch", chord(keyK, "ma")}, {"commandPalette", chord(keyC, "m")},
                 {"toggleImmersive", chord(keyK, "ms")}}),
         {{"toggleImmersive", chord(keyK, "ms")}}},
        {"ClashRestoresAllDefaults", true,
         stored({{"quickSwitch", chord(keyP, "ms")}, {"toggleImmersive", chord(keyK, "m")}}), {}},
        {"ClashOnWindows", false,
         stored({{"toggleImmersive", chord(keyP, "c")}, {"commandPalette", chord(keyK, "c")}}), {}},
        {"TextControlIsUnsafeOnWindows", false,
         QStringLiteral(R"({"quickSwitch":{"keyId":107,"control":"true"},"commandPalette":{"keyId":107,"control":true}})"),
         {{"commandPalette", chord(keyK, "c")}}},
        {"UnknownCommandIgnored", false, stored({{"saveAll", chord(keyK, "c")}, {"quickSwitch", chord(keyF5, "c")}}),
         {{"quickSwitch", chord(keyF5, "c")}}},
        {"MacChordsRejectedOnWindows", false, stored({{"quickSwitch", chord(keyK, "m")}}), {}},
        {"WindowsChordsRejectedOnMac", true, stored({{"quickSwitch", chord(keyK, "c")}}), {}},
        {"ShiftThreeOnWindowsOnly", false, stored({{"quickSwitch", chord(key3, "cs")}}),
         {{"quickSwitch", chord(key3, "cs")}}},
        {"ShiftThreeNotOnMac", true, stored({{"quickSwitch", chord(key3, "ms")}}), {}},
    };
    for (const auto &c : cases) {
        auto preferences = std::make_shared<MemoryAppPreferences>();
        // With no text the key is left unset, which differs from storing an empty value.
        if (c.text) preferences->setValue(DesktopShortcutStore::preferenceKey(c.mac), *c.text);
        // The other platform's key is never read.
        preferences->setValue(DesktopShortcutStore::preferenceKey(!c.mac), stored({{"quickSwitch", chord(keyF5, "c")}}));
        // Inserting under an existing id replaces its binding and keeps its place, so the hash's
        // arbitrary iteration order cannot disturb the expected order.
        DesktopShortcutBindings expected = DesktopShortcutStore::defaults(c.mac);
        for (auto it = c.overrides.cbegin(); it != c.overrides.cend(); ++it) expected.insert(it.key(), it.value());
        // The temporary store lives until the end of the whole expression, so it outlasts the read
        // that blockingWait runs to its end.
        EXPECT_EQ(blockingWait(DesktopShortcutStore(preferences).read(c.mac)), expected) << c.name;
    }
}

TEST(DesktopShortcutStoreTest, WriteThenReadKeepsTheBindingsInOrder) {
    auto preferences = std::make_shared<MemoryAppPreferences>();
    const DesktopShortcutStore store(preferences);
    DesktopShortcutBindings chosen = DesktopShortcutStore::defaults(false);
    // Ctrl+Shift+K clashes with neither remaining default; a clash would make the read below
    // return the defaults instead.
    chosen.insert("commandPalette", chord(keyK, "cs"));
    blockingWait(store.write(chosen, false));
    // Pins the exact stored text: commands in their default order, the changed one still second,
    // and unchanged defaults written out as well.
    EXPECT_EQ(*preferences->getString("desktop.shortcuts.v1.windows"),
              QStringLiteral(R"({"quickSwitch":{"keyId":112,"control":true,"meta":false,"shift":false,"alt":false},)"
                             R"("commandPalette":{"keyId":107,"control":true,"meta":false,"shift":true,"alt":false},)"
                             R"("toggleImmersive":{"keyId":4294967309,"control":true,"meta":false,"shift":true,"alt":false}})"));
    EXPECT_EQ(blockingWait(store.read(false)), chosen);
    // Writing for one platform leaves the other's key unset, so a macOS read still gives its
    // defaults.
    EXPECT_EQ(blockingWait(store.read(true)), DesktopShortcutStore::defaults(true));
}

} // namespace
