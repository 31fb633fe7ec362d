#pragma once

#include <QString>

class QDebug;

namespace inkvale {

// A live credential held in memory only (a password, an access token). It has no text form
// and no debug or stream output, so it cannot reach a log line or a message by accident, and
// its characters are overwritten when it is destroyed. Read it with `reveal` where it is used.
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(const QString &text);
    SecretText(const SecretText &other);
    SecretText(SecretText &&other) noexcept;
    SecretText &operator=(const SecretText &other);
    SecretText &operator=(SecretText &&other) noexcept;
    ~SecretText();

    const QString &reveal() const { return _text; }
    bool isEmpty() const { return _text.isEmpty(); }

    bool operator==(const SecretText &other) const { return _text == other._text; }

private:
    void wipe();

    QString _text;
};

QDebug operator<<(QDebug debug, const SecretText &secret) = delete;

} // namespace inkvale
