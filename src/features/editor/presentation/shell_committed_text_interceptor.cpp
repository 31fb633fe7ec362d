/*
 * Translates the editor's input notifications into three optional callbacks: typed characters,
 * typing reset and keystroke. A text change reports its keystroke first and then its count or
 * reset, so a listener sees the key before its effect.
 */
#include "features/editor/presentation/shell_committed_text_interceptor.h"

namespace inkvale {

ShellCommittedTextInterceptor::ShellCommittedTextInterceptor(std::function<void(int, bool)> onCommittedText,
                                                             std::function<void()> onTypingReset,
                                                             std::function<void()> onKeystroke)
    : _onCommittedText(std::move(onCommittedText)), _onTypingReset(std::move(onTypingReset)),
      _onKeystroke(std::move(onKeystroke)) {}

int ShellCommittedTextInterceptor::codePoints(const QString &text) {
    int count = 0;
    for (qsizetype k = 0; k < text.size(); ++k) {
        // A surrogate pair is two QChars but one character: "a" followed by an emoji has size 3
        // and counts 2. A lone surrogate still counts as one.
        if (text.at(k).isHighSurrogate() && k + 1 < text.size() && text.at(k + 1).isLowSurrogate()) ++k;
        ++count;
    }
    return count;
}

void ShellCommittedTextInterceptor::_keystroke() const {
    if (_onKeystroke) _onKeystroke();
}

void ShellCommittedTextInterceptor::textInserted(const QString &text, bool composing) {
    _keystroke();
    if (_onCommittedText) _onCommittedText(codePoints(text), composing);
}

void ShellCommittedTextInterceptor::textReplaced(const QString &text, const QString &replaced, bool composing) {
    _keystroke();
    // Replacing "abc" with "hello" reports 2; the reverse reports 0, and the callback still runs.
    if (_onCommittedText) _onCommittedText(std::max(0, codePoints(text) - codePoints(replaced)), composing);
}

void ShellCommittedTextInterceptor::textDeleted() {
    _keystroke();
    if (_onTypingReset) _onTypingReset();
}

void ShellCommittedTextInterceptor::composingTextChanged() { _keystroke(); }

void ShellCommittedTextInterceptor::nonTextUpdate(bool composing) {
    if (composing && _onTypingReset) _onTypingReset();
}

} // namespace inkvale
