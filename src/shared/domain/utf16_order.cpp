#include "shared/domain/utf16_order.h"

#include <algorithm>
#include <cstdint>

namespace inkvale {

namespace {
// The code point starting at `at` (UTF-8 as the JSON reader leaves it: well formed).
std::uint32_t utf16OrderCodePoint(std::string_view text, std::size_t at) {
    const auto byte = [&text](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(text[i])); };
    const std::uint32_t lead = byte(at);
    const auto tail = [&](std::size_t count, std::uint32_t bits) {
        std::uint32_t value = bits;
        for (std::size_t i = 1; i <= count && at + i < text.size(); ++i) value = (value << 6) | (byte(at + i) & 0x3F);
        return value;
    };
    if (lead < 0x80) return lead;
    if (lead < 0xE0) return tail(1, lead & 0x1F);
    if (lead < 0xF0) return tail(2, lead & 0x0F);
    return tail(3, lead & 0x07);
}

// A rank that orders code points as their first UTF-16 unit does: supplementary characters
// between U+D7FF and U+E000.
std::uint32_t utf16OrderRank(std::uint32_t codePoint) {
    if (codePoint < 0xD800) return codePoint;
    if (codePoint >= 0x10000) return 0xD800 + (codePoint - 0x10000);
    return 0xD800 + 0x100000 + (codePoint - 0xD800);
}
} // namespace

bool utf8LessInUtf16Order(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t at = 0;
    while (at < common && a[at] == b[at]) ++at;
    if (at == common) return a.size() < b.size();
    // Back to the start of the character in which they differ: the bytes before are equal.
    while (at > 0 && (static_cast<unsigned char>(a[at]) & 0xC0) == 0x80) --at;
    return utf16OrderRank(utf16OrderCodePoint(a, at)) < utf16OrderRank(utf16OrderCodePoint(b, at));
}

} // namespace inkvale
