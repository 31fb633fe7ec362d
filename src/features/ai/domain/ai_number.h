#pragma once

#include "shared/data/json_support.h"

#include <QtGlobal>

#include <variant>

namespace inkvale {

// A number as the gateway's billing and the stored run records carry it: an integer stays an
// integer and a decimal a decimal, so a stored cost is written back exactly as it was read.
class AiNumber {
public:
    AiNumber() = default;
    AiNumber(int value) : _value(qint64(value)) {}
    AiNumber(qint64 value) : _value(value) {}
    AiNumber(double value) : _value(value) {}

    bool isInteger() const { return std::holds_alternative<qint64>(_value); }
    double toDouble() const;

    // Integers add as integers; a decimal on either side gives a decimal.
    AiNumber operator+(const AiNumber &other) const;
    AiNumber &operator+=(const AiNumber &other) { return *this = *this + other; }
    AiNumber operator-(const AiNumber &other) const;

    Json toJson() const;
    // The fallback when `key` is missing or null; any other value that is no number raises
    // "json_type_error".
    static AiNumber read(const Json &object, const char *key, AiNumber fallback);
    // Integer 0 when missing or null.
    static AiNumber read(const Json &object, const char *key);

    // Integer 2 and decimal 2.0 differ: they are stored differently.
    bool operator==(const AiNumber &) const = default;

private:
    std::variant<qint64, double> _value = qint64(0);
};

} // namespace inkvale
