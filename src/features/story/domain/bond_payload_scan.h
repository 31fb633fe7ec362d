#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace inkvale {

// One top-level member of a payload as the relationship outline reads it.
struct BondPayloadValue {
    enum class Type { absent, null, text, number, literal, nested };
    Type type = Type::absent;
    // A text decoded; a number or literal as written; empty otherwise.
    QString raw;

    bool isAbsentOrNull() const { return type == Type::absent || type == Type::null; }
};

// Reads the top-level members named in `keys` of a payload in one pass over its text,
// without building the whole value: the outline reads ten thousand payloads on every build.
// Text that is not one JSON object, or nests deeper than the JSON nesting limit, reads as
// having no members. A key given twice keeps its last value.
template <std::size_t N>
struct BondPayloadScan {
    std::array<BondPayloadValue, N> values;
    bool ok = false;
};

// The scan proper: `keys` has `count` entries; `values` receives one per key.
bool scanBondPayload(QStringView text, const char *const *keys, std::size_t count, BondPayloadValue *values);

template <std::size_t N>
BondPayloadScan<N> scanBondPayload(QStringView text, const std::array<const char *, N> &keys) {
    BondPayloadScan<N> scan;
    scan.ok = scanBondPayload(text, keys.data(), N, scan.values.data());
    if (!scan.ok) scan.values = {};
    return scan;
}

} // namespace inkvale
