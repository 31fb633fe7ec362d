#include "shared/domain/secret_text.h"

#include <cstring>

namespace inkvale {

namespace {
// A buffer of its own, so that wiping it touches no other string.
QString secretOwnCopy(const QString &text) { return QString(text.constData(), text.size()); }
} // namespace

SecretText::SecretText(const QString &text) : _text(secretOwnCopy(text)) {}

SecretText::SecretText(const SecretText &other) : _text(secretOwnCopy(other._text)) {}

SecretText::SecretText(SecretText &&other) noexcept : _text(std::move(other._text)) {}

SecretText &SecretText::operator=(const SecretText &other) {
    if (this != &other) {
        wipe();
        _text = secretOwnCopy(other._text);
    }
    return *this;
}

SecretText &SecretText::operator=(SecretText &&other) noexcept {
    if (this != &other) {
        wipe();
        _text = std::move(other._text);
    }
    return *this;
}

SecretText::~SecretText() { wipe(); }

void SecretText::wipe() {
    // A buffer someone else still shares (a copy taken through reveal) is theirs to keep.
    if (!_text.isEmpty() && _text.isDetached()) {
        volatile char16_t *characters = reinterpret_cast<char16_t *>(_text.data());
        for (qsizetype i = 0; i < _text.size(); ++i) characters[i] = u'\0';
    }
    _text.clear();
}

} // namespace inkvale
