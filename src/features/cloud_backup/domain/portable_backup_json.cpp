/*
 * Writes a JSON value as compact UTF-8 text, with no spaces and with object members in the order
 * the value itself gives them. The encoder walks the value recursively, appending to one string,
 * and has its own rules for strings, integers and reals. The snapshot's content fingerprint is a
 * hash of these bytes, so any change to escaping, number form or member order changes the
 * fingerprint of unchanged works.
 */
#include "features/cloud_backup/domain/portable_backup_json.h"

#include "shared/domain/text_rules.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace inkvale {

namespace {

const char portableJsonHexDigits[] = "0123456789abcdef";

void appendPortableReplacement(std::string &out) { out += "\xEF\xBF\xBD"; }

// The length of the well-formed UTF-8 sequence at `at`, or 0 when it is not one (overlong
// forms, surrogates and values past U+10FFFF are not).
size_t portableUtf8SequenceLength(const unsigned char *at, const unsigned char *end) {
    const unsigned char lead = at[0];
    if (lead < 0x80) return 1;
    size_t length;
    uint32_t low;
    // The range starts at C2 because C0 and C1 could only begin overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        low = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop, which would otherwise read past the end of a cut-off sequence.
    if (size_t(end - at) < length) return 0;
    // The shift leaves the lead's payload bits: five, four or three for lengths 2, 3 and 4. For E2
    // 82 AC the value grows from 0x2 to 0x82 to 0x20AC.
    uint32_t codePoint = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((at[i] & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (at[i] & 0x3F);
    }
    // E0 80 80 decodes to 0, below the 0x800 a three-byte form must reach, and ED A0 80 decodes to
    // the surrogate D800; both are refused.
    if (codePoint < low || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

void appendPortableString(std::string &out, const std::string &text) {
    out += '"';
    const auto *at = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = at + text.size();
    while (at < end) {
        const unsigned char c = *at;
        if (c >= 0x80) {
            const size_t length = portableUtf8SequenceLength(at, end);
            // Only one byte is skipped per replacement, so a cut-off E2 82 yields two replacement
            // characters and the text after it is kept.
            if (length == 0) {
                appendPortableReplacement(out);
                ++at;
            } else {
                out.append(reinterpret_cast<const char *>(at), length);
                at += length;
            }
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += portableJsonHexDigits[c >> 4];
                out += portableJsonHexDigits[c & 0xF];
            } else {
                out += char(c);
            }
        }
        ++at;
    }
    out += '"';
}

template <typename Integer>
void appendPortableInteger(std::string &out, Integer value) {
    // The longest 64-bit integer takes 20 characters, sign included, so the conversion cannot run
    // out of room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

} // namespace

std::string portableBackupRealText(double value) {
    if (!std::isfinite(value)) return "null";
    // Negative zero equals 0 and so loses its sign here.
    if (value == 0) return "0.0";
    // Shortest round-trip digits in scientific form: "d[.ddd]e[+-]xx".
    char buffer[40];
    // The sign is left out here and put back below, so the first character is always a digit.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    const size_t e = scientific.find('e');
    std::string digits = scientific.substr(0, e);
    if (digits.size() > 1) digits.erase(1, 1); // the point after the first digit
    const int exponent = std::stoi(scientific.substr(e + 1));
    const int k = int(digits.size());
    // ECMAScript's n: the value is 0.d1d2...dk x 10^n.
    const int n = exponent + 1;
    std::string text = value < 0 ? "-" : "";
    // Whole values are padded with zeros and end in ".0", which keeps a real 5 distinct from the
    // integer 5. For 1500 the digits are "15" with n = 4, giving "1500.0".
    if (k <= n && n <= 21) {
        text += digits;
        text.append(size_t(n - k), '0');
        text += ".0";
    } else if (0 < n && n <= 21) {
        // The point falls inside the digits: 12.5 has "125" and n = 2.
        text += digits.substr(0, size_t(n));
        text += '.';
        text += digits.substr(size_t(n));
    } else if (-6 < n && n <= 0) {
        // Small values get -n zeros after the point: 0.00015 has "15" and n = -3, giving
        // "0.00015".
        text += "0.";
        text.append(size_t(-n), '0');
        text += digits;
    } else {
        // Outside those ranges the exponent form is used: 1e21 has n = 22 and gives "1e+21", while
        // 1.5e-7 has n = -6 and gives "1.5e-7".
        text += digits[0];
        if (k > 1) {
            text += '.';
            text += digits.substr(1);
        }
        text += 'e';
        text += n - 1 < 0 ? '-' : '+';
        text += std::to_string(std::abs(n - 1));
    }
    return text;
}

void appendPortableBackupJson(std::string &out, const Json &value) {
    switch (value.type()) {
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto &[key, member] : value.items()) {
            if (!first) out += ',';
            first = false;
            appendPortableString(out, key);
            out += ':';
            appendPortableBackupJson(out, member);
        }
        out += '}';
        break;
    }
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const Json &element : value) {
            if (!first) out += ',';
            first = false;
            appendPortableBackupJson(out, element);
        }
        out += ']';
        break;
    }
    case Json::value_t::string: appendPortableString(out, value.get_ref<const std::string &>()); break;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
    case Json::value_t::number_integer: appendPortableInteger(out, value.get<std::int64_t>()); break;
    case Json::value_t::number_unsigned: appendPortableInteger(out, value.get<std::uint64_t>()); break;
    case Json::value_t::number_float: out += portableBackupRealText(value.get<double>()); break;
    // Takes null and also the kinds JSON text cannot express, such as binary values.
    default: out += "null"; break;
    }
}

Json portableJsonText(const QString &text) {
    const QByteArray utf8 = TextRules::encodeUtf8(text);
    return Json(std::string(utf8.constData(), size_t(utf8.size())));
}

QByteArray encodePortableBackupJson(const Json &value) {
    std::string out;
    appendPortableBackupJson(out, value);
    return QByteArray(out.data(), qsizetype(out.size()));
}

} // namespace inkvale
