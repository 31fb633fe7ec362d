#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// The author's inline markers in a chapter body: "@name" marks a character, "#tag" a world
// setting. Both are found only after the start of the text or a character that is neither
// an ASCII word character nor the marker sign itself, so an e-mail address marks nothing.
struct MentionMarkers {
    // The marked names and tags, each once, in order of first appearance.
    QStringList names;
    QStringList tags;
    // The body without the marker signs, runs of spaces and tabs made one space.
    QString plainText;

    // Pure; never fails. An absent or empty text gives the shared empty value.
    static MentionMarkers parse(const std::optional<QString> &text);
    static const MentionMarkers &empty();

    bool operator==(const MentionMarkers &) const = default;
};

} // namespace inkvale
