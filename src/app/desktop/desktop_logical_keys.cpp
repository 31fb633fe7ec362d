/*
 * Translates between stored key ids and Qt keys through one table with two indexes. An id leads to
 * one Qt key and a label, while a Qt key leads back to a single id even where two ids share it.
 * The table is built on the first lookup and is not changed afterwards, so the order of its
 * entries settles which id a shared Qt key reads as.
 */
#include "app/desktop/desktop_logical_keys.h"

#include <QHash>

namespace inkvale {

namespace {
struct LogicalKey {
    int qtKey = 0;
    QString label;
};

struct LogicalKeyTable {
    QHash<qint64, LogicalKey> byId;
    QHash<int, qint64> byQtKey;

    void add(qint64 id, int qtKey, const QString &label) {
        byId.insert(id, {qtKey, label});
        // The first id added for a Qt key keeps the way back; a later one is reachable by id
        // alone.
        if (!byQtKey.contains(qtKey)) byQtKey.insert(qtKey, id);
    }
};

const LogicalKeyTable &logicalKeyTable() {
    // A function-local static is initialised once, even if several threads make the first call
    // together.
    static const LogicalKeyTable table = [] {
        LogicalKeyTable t;
        // Relies on Qt numbering its letter keys in sequence: i = 15 pairs id 0x70 with Qt::Key_P
        // and the label "p".
        for (int i = 0; i < 26; ++i) t.add('a' + i, Qt::Key_A + i, QString(QChar(u'a' + i)));
        for (int i = 0; i < 10; ++i) t.add('0' + i, Qt::Key_0 + i, QString(QChar(u'0' + i)));
        const std::pair<char16_t, int> punctuation[] = {
            {u' ', Qt::Key_Space},        {u',', Qt::Key_Comma},        {u'.', Qt::Key_Period},
            {u'/', Qt::Key_Slash},        {u';', Qt::Key_Semicolon},    {u'\'', Qt::Key_Apostrophe},
            {u'[', Qt::Key_BracketLeft},  {u'\\', Qt::Key_Backslash},   {u']', Qt::Key_BracketRight},
            {u'-', Qt::Key_Minus},        {u'=', Qt::Key_Equal},        {u'`', Qt::Key_QuoteLeft},
        };
        for (const auto &[character, qtKey] : punctuation) t.add(character, qtKey, QString(QChar(character)));
        t.add(DesktopLogicalKeys::enter, Qt::Key_Return, QStringLiteral("Enter"));
        t.add(DesktopLogicalKeys::escape, Qt::Key_Escape, QStringLiteral("Escape"));
        t.add(DesktopLogicalKeys::tab, Qt::Key_Tab, QStringLiteral("Tab"));
        t.add(0x100000008LL, Qt::Key_Backspace, QStringLiteral("Backspace"));
        t.add(0x10000007fLL, Qt::Key_Delete, QStringLiteral("Delete"));
        t.add(0x100000301LL, Qt::Key_Down, QStringLiteral("Arrow Down"));
        t.add(0x100000302LL, Qt::Key_Left, QStringLiteral("Arrow Left"));
        t.add(0x100000303LL, Qt::Key_Right, QStringLiteral("Arrow Right"));
        t.add(0x100000304LL, Qt::Key_Up, QStringLiteral("Arrow Up"));
        t.add(0x100000305LL, Qt::Key_End, QStringLiteral("End"));
        t.add(0x100000306LL, Qt::Key_Home, QStringLiteral("Home"));
        t.add(0x100000307LL, Qt::Key_PageDown, QStringLiteral("Page Down"));
        t.add(0x100000308LL, Qt::Key_PageUp, QStringLiteral("Page Up"));
        t.add(0x100000407LL, Qt::Key_Insert, QStringLiteral("Insert"));
        // The ids run on from F1, so F5 (i = 4) is 0x100000805.
        for (int i = 0; i < 24; ++i) t.add(0x100000801LL + i, Qt::Key_F1 + i, QStringLiteral("F%1").arg(i + 1));
        // Each left modifier must be added before its right one, or fromQtKey would answer with
        // the right one.
        t.add(DesktopLogicalKeys::controlLeft, Qt::Key_Control, QStringLiteral("Control Left"));
        t.add(DesktopLogicalKeys::controlRight, Qt::Key_Control, QStringLiteral("Control Right"));
        t.add(DesktopLogicalKeys::shiftLeft, Qt::Key_Shift, QStringLiteral("Shift Left"));
        t.add(DesktopLogicalKeys::shiftRight, Qt::Key_Shift, QStringLiteral("Shift Right"));
        t.add(DesktopLogicalKeys::altLeft, Qt::Key_Alt, QStringLiteral("Alt Left"));
        t.add(DesktopLogicalKeys::altRight, Qt::Key_Alt, QStringLiteral("Alt Right"));
        t.add(DesktopLogicalKeys::metaLeft, Qt::Key_Meta, QStringLiteral("Meta Left"));
        t.add(DesktopLogicalKeys::metaRight, Qt::Key_Meta, QStringLiteral("Meta Right"));
        // Written to the reverse index alone. Going through add would replace the entry for enter,
        // and toQtKey would then give the keypad key instead of Qt::Key_Return.
        t.byQtKey.insert(Qt::Key_Enter, DesktopLogicalKeys::enter);
        return t;
    }();
    return table;
}
} // namespace

bool DesktopLogicalKeys::isKnown(qint64 keyId) { return logicalKeyTable().byId.contains(keyId); }

// A range test, which holds as long as the modifier ids stay contiguous from controlLeft to
// metaRight.
bool DesktopLogicalKeys::isModifier(qint64 keyId) { return keyId >= controlLeft && keyId <= metaRight; }

QString DesktopLogicalKeys::keyLabel(qint64 keyId) { return logicalKeyTable().byId.value(keyId).label; }

std::optional<int> DesktopLogicalKeys::toQtKey(qint64 keyId) {
    const auto &byId = logicalKeyTable().byId;
    const auto it = byId.constFind(keyId);
    if (it == byId.constEnd()) return std::nullopt;
    return it->qtKey;
}

// A shifted character that Qt reports as a key of its own, such as Qt::Key_Exclam, has no entry
// and gives none.
std::optional<qint64> DesktopLogicalKeys::fromQtKey(int qtKey) {
    const auto &byQtKey = logicalKeyTable().byQtKey;
    const auto it = byQtKey.constFind(qtKey);
    if (it == byQtKey.constEnd()) return std::nullopt;
    return *it;
}

} // namespace inkvale
