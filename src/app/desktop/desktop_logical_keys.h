#pragma once

#include <QString>

#include <optional>

namespace inkvale {

// The logical key ids of stored shortcuts, and their Qt keys. A printable key's id is the
// code point of its unshifted character (a letter is stored lower-case: P is 0x70); other
// keys have ids in planes of their own (Enter 0x10000000d, Escape 0x10000001b, the
// modifiers 0x200000100 to 0x200000107). Only the keys in this table are known.
class DesktopLogicalKeys {
public:
    static constexpr qint64 enter = 0x10000000dLL;
    static constexpr qint64 escape = 0x10000001bLL;
    static constexpr qint64 tab = 0x100000009LL;
    static constexpr qint64 space = 0x20;
    static constexpr qint64 comma = 0x2c;
    static constexpr qint64 controlLeft = 0x200000100LL;
    static constexpr qint64 controlRight = 0x200000101LL;
    static constexpr qint64 shiftLeft = 0x200000102LL;
    static constexpr qint64 shiftRight = 0x200000103LL;
    static constexpr qint64 altLeft = 0x200000104LL;
    static constexpr qint64 altRight = 0x200000105LL;
    static constexpr qint64 metaLeft = 0x200000106LL;
    static constexpr qint64 metaRight = 0x200000107LL;

    // The id of a letter key ('a' to 'z', either case).
    static constexpr qint64 letter(char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

    static bool isKnown(qint64 keyId);
    // Left or right Control, Shift, Alt or Meta.
    static bool isModifier(qint64 keyId);
    // The key's own name: its character for a printable key ("p", ","), else a name such
    // as "Enter", "F5" or "Arrow Up". Empty for an unknown id.
    static QString keyLabel(qint64 keyId);

    // The Qt key (Qt::Key) of a known id; none for an unknown one.
    static std::optional<int> toQtKey(qint64 keyId);
    // The id of a Qt key; none for keys outside the table. Qt does not tell left from right
    // modifiers: they read as the left one. The keypad Enter reads as Enter.
    static std::optional<qint64> fromQtKey(int qtKey);
};

} // namespace inkvale
