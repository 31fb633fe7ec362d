/*
 * Reacts to textChanged of the watched field: limit() compares the last accepted text with the new
 * one, trims what came in, and the result is written back and kept as the base for the next
 * comparison. The accepted text must follow the field after every change, or the next insertion
 * would be located wrongly.
 */
#include "shared/presentation/shared_input_limiter.h"

#include "shared/domain/text_rules.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace inkvale {

// Text already in the field is taken as accepted without a cut, even over the cap; the first later
// edit applies it.
SharedInputLimiter::SharedInputLimiter(QLineEdit *edit, qsizetype maxCharacters, QLabel *counter)
    : QObject(edit), _line(edit), _counter(counter), _max(maxCharacters), _accepted(edit->text()) {
    connect(edit, &QLineEdit::textChanged, this, [this] { _onChanged(); });
    _showCount();
}

SharedInputLimiter::SharedInputLimiter(QPlainTextEdit *edit, qsizetype maxCharacters, QLabel *counter)
    : QObject(edit), _plain(edit), _counter(counter), _max(maxCharacters), _accepted(edit->toPlainText()) {
    connect(edit, &QPlainTextEdit::textChanged, this, [this] { _onChanged(); });
    _showCount();
}

QString SharedInputLimiter::_text() const {
    if (_line) return _line->text();
    if (_plain) return _plain->toPlainText();
    return {};
}

qsizetype SharedInputLimiter::count() const { return TextRules::graphemeCount(_text()); }

SharedInputLimiter::Limited SharedInputLimiter::limit(const QString &before, const QString &after, qsizetype maxCharacters) {
    if (TextRules::graphemeCount(after) <= maxCharacters) return {after, -1, false};
    // The part that came in: between what both texts share at their start and at their end.
    qsizetype prefix = 0;
    const qsizetype shorter = std::min(before.size(), after.size());
    while (prefix < shorter && before.at(prefix) == after.at(prefix)) ++prefix;
    // Bounding the suffix by what the prefix left keeps the two from overlapping: "aa" to "aaa"
    // gives prefix 2, suffix 0.
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix)) ++suffix;
    // Never split a surrogate pair or a cluster at the seams.
    while (prefix > 0 && after.at(prefix).isLowSurrogate()) --prefix;
    const QString head = after.left(prefix);
    const QString tail = after.right(suffix);
    const QString inserted = after.mid(prefix, after.size() - prefix - suffix);
    // With cap 5, "abcd" to "abXYZcd" has head "ab" and tail "cd", so room is 1, "X" is kept and
    // the caret lands at 3 in "abXcd".
    const qsizetype room = std::max<qsizetype>(0, maxCharacters - TextRules::graphemeCount(head + tail));
    const QString kept = TextRules::graphemePrefix(inserted, room);
    QString text = head + kept + tail;
    // Still over (the text was over before): cut the end.
    if (TextRules::graphemeCount(text) > maxCharacters) text = TextRules::graphemePrefix(text, maxCharacters);
    return {text, std::min(head.size() + kept.size(), text.size()), true};
}

void SharedInputLimiter::_onChanged() {
    // Writing the limited text back emits textChanged again, inside this call; the flag stops that
    // second pass.
    if (_applying) return;
    const Limited limited = limit(_accepted, _text(), _max);
    if (limited.changed) {
        _applying = true;
        if (_line) {
            _line->setText(limited.text);
            _line->setCursorPosition(int(limited.caret));
        } else if (_plain) {
            _plain->setPlainText(limited.text);
            QTextCursor cursor = _plain->textCursor();
            cursor.setPosition(int(limited.caret));
            _plain->setTextCursor(cursor);
        }
        _applying = false;
    }
    _accepted = limited.text;
    _showCount();
}

void SharedInputLimiter::_showCount() {
    if (_counter) _counter->setText(QStringLiteral("%1/%2").arg(count()).arg(_max));
}

} // namespace inkvale
