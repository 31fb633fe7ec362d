/*
 * Reads and writes the context window, bringing unusable input into range instead of failing.
 */
#include "features/ai/domain/ai_panel_input.h"

#include <algorithm>

namespace inkvale {

namespace {
qint64 contextWindowChars(const Json &object, const char *key) {
    if (!object.is_object()) return AiSelectionContextWindow::fallbackChars;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return AiSelectionContextWindow::fallbackChars;
    // A huge unsigned value is past the cap anyway.
    if (it->is_number_unsigned() && it->get<quint64>() > quint64(AiSelectionContextWindow::maxChars)) {
        return AiSelectionContextWindow::maxChars;
    }
    // Unsigned values are at most 4000 here, so the conversion cannot wrap; -5 becomes 0 and 5000
    // becomes 4000.
    return std::clamp<qint64>(it->get<qint64>(), 0, AiSelectionContextWindow::maxChars);
}
} // namespace

AiSelectionContextWindow AiSelectionContextWindow::fromJson(const Json &object) {
    // Each side is read separately, so a bad beforeChars leaves a good afterChars intact.
    return {contextWindowChars(object, "beforeChars"), contextWindowChars(object, "afterChars")};
}

Json AiSelectionContextWindow::toJson() const {
    Json out = Json::object();
    out["beforeChars"] = beforeChars;
    out["afterChars"] = afterChars;
    return out;
}

} // namespace inkvale
