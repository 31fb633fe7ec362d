#pragma once

#include "shared/data/json_support.h"

#include <QString>

namespace inkvale {

// The range a rewriting action works on.
enum class AiPanelInputScope { selection, paragraph, chapter };

// Text around the range or caret, handed to the prompt as local context.
struct AiSelectionLocalContext {
    QString before;
    QString after;

    bool isNotEmpty() const { return !before.isEmpty() || !after.isEmpty(); }
    bool operator==(const AiSelectionLocalContext &) const = default;
};

// One range the editor's AI menu could capture; the panel lets the author switch between them.
struct AiPanelInputTarget {
    AiPanelInputScope scope = AiPanelInputScope::selection;
    QString text;
    AiSelectionLocalContext localContext;

    bool operator==(const AiPanelInputTarget &) const = default;
};

// How many characters of local context an action takes on each side.
struct AiSelectionContextWindow {
    static constexpr qint64 maxChars = 4000;
    static constexpr qint64 fallbackChars = 800;

    qint64 beforeChars = fallbackChars;
    qint64 afterChars = fallbackChars;

    // Integers are clamped to 0..4000; a missing key or any other value (a decimal, a text,
    // null) gives 800.
    static AiSelectionContextWindow fromJson(const Json &object);
    Json toJson() const;

    bool operator==(const AiSelectionContextWindow &) const = default;
};

} // namespace inkvale
