/*
 * Reads and writes JSON text and takes typed members out of parsed objects. Parsing first counts
 * bracket depth over the raw bytes, then drives a builder that fills an order-keeping tree from
 * parser events; the throwing and the optional entry points share both steps. Two families of
 * readers work on the result. The read ones answer a missing or wrongly typed member with a
 * fallback, an empty value or nothing, while the strict ones fall back just for a missing or null
 * member and throw json_type_error for a wrong type.
 */
#include "shared/data/json_support.h"

#include "shared/domain/app_exception.h"

#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace inkvale::json {

// The brackets outside strings: for text that is JSON this is exactly its nesting; other text
// fails to parse anyway.
bool nestsWithin(const QByteArray &bytes, int maxDepth) {
    // The outermost bracket counts as one: with a limit of 2, [[1]] passes and [[[1]]] is refused
    // at its third bracket.
    int depth = 0;
    bool inString = false;
    const char *end = bytes.constData() + bytes.size();
    for (const char *at = bytes.constData(); at < end; ++at) {
        const char c = *at;
        if (inString) {
            // An escape takes the next byte with it, so an escaped quote does not end the string
            // and brackets after it stay uncounted.
            if (c == '\\') ++at;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if (c == ']' || c == '}') {
            // A stray closer may take the count below zero; the parser refuses such text anyway.
            --depth;
        }
    }
    return true;
}

namespace {
bool nestsWithinLimit(const QByteArray &bytes) { return nestsWithin(bytes, maxNestingDepth); }

// Builds the parsed value as nlohmann's own DOM parser does, keeping member order and letting a
// repeated key overwrite the first one in its place, but finds repeated keys through an index
// once an object grows: the ordered map searches its members one by one, which made an object
// of 100,000 members take minutes to read.
class OrderedJsonBuilder {
public:
    using Sax = nlohmann::json_sax<Json>;

    // Holds a reference, so the root has to outlive the builder.
    explicit OrderedJsonBuilder(Json &root) : _root(root) {}

    // The value events all end in slot; returning true tells the parser to go on.
    bool null() { return place(nullptr); }
    bool boolean(bool value) { return place(value); }
    bool number_integer(Sax::number_integer_t value) { return place(value); }
    bool number_unsigned(Sax::number_unsigned_t value) { return place(value); }
    // The number's source text is dropped, so 1.50 is written back as 1.5.
    bool number_float(Sax::number_float_t value, const Sax::string_t &) { return place(value); }
    bool string(Sax::string_t &value) { return place(std::move(value)); }
    // The parser's interface requires this event, though JSON text has no binary values to raise
    // it.
    bool binary(Sax::binary_t &value) { return place(Json::binary(std::move(value))); }
    bool start_object(std::size_t) {
        // The empty container goes into its parent first and is then filled in place, so closing
        // it copies nothing.
        _open.push_back({slot(Json::object()), {}});
        return true;
    }
    bool key(Sax::string_t &key) {
        Open &open = _open.back();
        Json::object_t &members = open.value->get_ref<Json::object_t &>();
        if (members.size() < indexFrom) {
            for (auto &member : members) {
                if (member.first == key) {
                    // The old value stays until the next one replaces it: {"a":1,"b":2,"a":3} ends
                    // with a as 3, still ahead of b.
                    _member = &member.second;
                    return true;
                }
            }
        } else {
            // Built once, when a key arrives while 16 members are held: they get positions 0 to 15
            // and a new key gets 16. Members are appended and not removed while the object is
            // open, so stored positions stay right.
            if (open.index.empty()) {
                open.index.reserve(members.size() * 2);
                for (std::size_t i = 0; i < members.size(); ++i) open.index.emplace((members.begin() + i)->first, i);
            }
            const auto found = open.index.find(key);
            if (found != open.index.end()) {
                _member = &(members.begin() + found->second)->second;
                return true;
            }
            // Has to come before the append: the size is still the new member's position, and the
            // key is moved away just below.
            open.index.emplace(key, members.size());
        }
        // Appends directly, as the ordered map's own insertion would search the members again. The
        // null holds the place until the value arrives.
        members.emplace_back(std::move(key), nullptr);
        _member = &members.back().second;
        return true;
    }
    bool end_object() {
        _open.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        _open.push_back({slot(Json::array()), {}});
        return true;
    }
    bool end_array() {
        _open.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &error) {
        // Kept as text because the exception is not thrown; returning false makes sax_parse report
        // failure.
        _error = error.what();
        return false;
    }

    const std::string &error() const { return _error; }

private:
    // Below this many members a plain scan is used and no index is allocated.
    static constexpr std::size_t indexFrom = 16;

    struct Open {
        // Points into the tree being built and owns nothing.
        Json *value;
        // Member positions by key; stays empty for arrays and small objects.
        std::unordered_map<std::string, std::size_t> index;
    };

    // Where the next value goes: the root, the end of the open array or the member just keyed.
    // An open container is always the last element of its own container, which grows only once
    // it is closed, so the pointers held here stay valid.
    Json *slot(Json value) {
        if (_open.empty()) {
            _root = std::move(value);
            return &_root;
        }
        Json *container = _open.back().value;
        if (container->is_array()) {
            Json::array_t &elements = container->get_ref<Json::array_t &>();
            elements.push_back(std::move(value));
            return &elements.back();
        }
        *_member = std::move(value);
        return _member;
    }
    template <typename T>
    bool place(T &&value) {
        slot(Json(std::forward<T>(value)));
        return true;
    }

    Json &_root;
    std::vector<Open> _open;
    // Set by key and filled by the next slot call. A nested object moves it on, but its parent
    // gets a new key before its next value.
    Json *_member = nullptr;
    std::string _error;
};

// Parses bytes already known to nest within the limit; the parser's message when they are no JSON.
std::optional<Json> parseOrdered(const QByteArray &bytes, std::string *error) {
    Json root;
    OrderedJsonBuilder builder(root);
    // The whole input must be one JSON value: empty bytes, or text after the value, fail too.
    if (!Json::sax_parse(bytes.constData(), bytes.constData() + bytes.size(), &builder)) {
        if (error) *error = builder.error();
        return std::nullopt;
    }
    return root;
}
} // namespace

Json parseBytes(const QByteArray &bytes) {
    // Runs before the parser, so text nested too deeply builds no tree at all.
    if (!nestsWithinLimit(bytes)) {
        throw AppException(QStringLiteral("json_invalid"),
                           QStringLiteral("The JSON text nests deeper than %1 levels.").arg(maxNestingDepth));
    }
    std::string error;
    std::optional<Json> value = parseOrdered(bytes, &error);
    if (!value) throw AppException(QStringLiteral("json_invalid"), QString::fromUtf8(error));
    return std::move(*value);
}

Json parse(const QString &text) { return parseBytes(text.toUtf8()); }

std::optional<Json> tryParseBytes(const QByteArray &bytes) {
    // Too deep and malformed look the same to the caller here; parseBytes tells them apart by
    // message.
    if (!nestsWithinLimit(bytes)) return std::nullopt;
    return parseOrdered(bytes, nullptr);
}

std::optional<Json> tryParse(const QString &text) { return tryParseBytes(text.toUtf8()); }

QString dump(const Json &value) {
    // An indent of -1 writes one line, non-ASCII text stays unescaped, and invalid UTF-8 becomes
    // the replacement character where the default handler would throw.
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString dumpPretty(const Json &value, int indent) {
    return QString::fromStdString(value.dump(indent, ' ', false, Json::error_handler_t::replace));
}

namespace {
const Json *member(const Json &object, const char *key) {
    // Gives null for a non-object, so the lenient readers accept any value. A member that is JSON
    // null is still returned, and their type checks turn it down.
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}
} // namespace

QString readString(const Json &object, const char *key, const QString &fallback) {
    const Json *value = member(object, key);
    return value && value->is_string() ? toQString(value->get<std::string>()) : fallback;
}

std::optional<QString> readOptionalString(const Json &object, const char *key) {
    const Json *value = member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return toQString(value->get<std::string>());
}

qint64 readInt(const Json &object, const char *key, qint64 fallback) {
    return readOptionalInt(object, key).value_or(fallback);
}

std::optional<qint64> readOptionalInt(const Json &object, const char *key) {
    const Json *value = member(object, key);
    if (!value) return std::nullopt;
    // True for signed and unsigned integers alike, so the branch below sees just decimals.
    if (value->is_number_integer()) return value->get<qint64>();
    // Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (value->is_number_float()) return static_cast<qint64>(value->get<double>());
    return std::nullopt;
}

double readDouble(const Json &object, const char *key, double fallback) {
    const Json *value = member(object, key);
    // Integers count as numbers here, so 3 reads as 3.0.
    return value && value->is_number() ? value->get<double>() : fallback;
}

bool readBool(const Json &object, const char *key, bool fallback) {
    const Json *value = member(object, key);
    return value && value->is_boolean() ? value->get<bool>() : fallback;
}

QStringList readStringList(const Json &object, const char *key) {
    QStringList result;
    const Json *value = member(object, key);
    if (value && value->is_array()) {
        for (const auto &item : *value) {
            // Other items are skipped, so positions may shift: ["a",1,"b"] gives two entries, with
            // b second.
            if (item.is_string()) result << toQString(item.get<std::string>());
        }
    }
    return result;
}

Json readObject(const Json &object, const char *key) {
    const Json *value = member(object, key);
    // Returns a copy; changing it leaves the source object as it was.
    return value && value->is_object() ? *value : Json::object();
}

namespace {
QString jsonValueKind(const Json &value) {
    if (value.is_boolean()) return QStringLiteral("a boolean");
    // Asked before is_number, which is true for integers as well.
    if (value.is_number_integer()) return QStringLiteral("an integer");
    if (value.is_number()) return QStringLiteral("a decimal number");
    if (value.is_string()) return QStringLiteral("a text");
    if (value.is_array()) return QStringLiteral("a list");
    if (value.is_object()) return QStringLiteral("an object");
    return QStringLiteral("null");
}

[[noreturn]] void throwJsonTypeError(const char *key, const char *expected, const Json &value) {
    // A text under "count" where an integer is due reads: "count" must be an integer, not a text.
    // The three values are filled in one call, so a percent sign in the key is not taken for a
    // placeholder.
    throw AppException(QStringLiteral("json_type_error"),
                       QStringLiteral("\"%1\" must be %2, not %3")
                           .arg(QString::fromUtf8(key), QString::fromUtf8(expected), jsonValueKind(value)));
}

// The member, or null when it is missing or null.
const Json *strictMember(const Json &object, const char *key) {
    // Unlike the lenient lookup, a value that is no object is an error here, not a missing member.
    if (!object.is_object()) {
        throw AppException(QStringLiteral("json_type_error"),
                           QStringLiteral("Expected an object holding \"%1\", not %2")
                               .arg(QString::fromUtf8(key), jsonValueKind(object)));
    }
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}
} // namespace

bool strictBool(const Json &object, const char *key, bool fallback) {
    const Json *value = strictMember(object, key);
    if (!value) return fallback;
    if (!value->is_boolean()) throwJsonTypeError(key, "a boolean", *value);
    return value->get<bool>();
}

qint64 strictInt(const Json &object, const char *key, qint64 fallback) {
    const Json *value = strictMember(object, key);
    if (!value) return fallback;
    // A decimal is refused even when whole, such as 1.0. Integers too large for 64 bits are parsed
    // as decimals and end here too.
    if (!value->is_number_integer()) throwJsonTypeError(key, "an integer", *value);
    // The parser stores non-negative integers as unsigned, so values above the signed range are
    // possible: 9223372036854775808 comes back as 9223372036854775807.
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<quint64>();
        return unsignedValue > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                           : qint64(unsignedValue);
    }
    return value->get<qint64>();
}

qint64 strictTruncatedInt(const Json &object, const char *key, qint64 fallback) {
    const Json *value = strictMember(object, key);
    if (!value) return fallback;
    // Integers skip the double below, which would round those beyond 2^53, and get the same
    // clamping as strictInt.
    if (value->is_number_integer()) return strictInt(object, key, fallback);
    if (!value->is_number()) throwJsonTypeError(key, "a number", *value);
    // Rounds toward zero, -2.7 to -2; the range checks must precede the cast, which is undefined
    // for values that do not fit.
    const double truncated = std::trunc(value->get<double>());
    // 2^63 itself does not fit; every double below it does.
    if (truncated >= 9223372036854775808.0) return std::numeric_limits<qint64>::max();
    // Strictly less, because -2^63 itself fits.
    if (truncated < -9223372036854775808.0) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(truncated);
}

double strictNumber(const Json &object, const char *key, double fallback) {
    const Json *value = strictMember(object, key);
    if (!value) return fallback;
    // Accepts integers too; beyond 2^53 they may be rounded to the nearest double.
    if (!value->is_number()) throwJsonTypeError(key, "a number", *value);
    return value->get<double>();
}

QString strictString(const Json &object, const char *key, const QString &fallback) {
    const Json *value = strictMember(object, key);
    if (!value) return fallback;
    if (!value->is_string()) throwJsonTypeError(key, "a text", *value);
    return toQString(value->get<std::string>());
}

Json strictObject(const Json &object, const char *key, const Json &fallback) {
    const Json *value = strictMember(object, key);
    // The fallback is returned as given, with no check that it is an object.
    if (!value) return fallback;
    if (!value->is_object()) throwJsonTypeError(key, "an object", *value);
    return *value;
}

Json strictList(const Json &object, const char *key, const Json &fallback) {
    // An empty list is a present value and is returned as such; the fallback covers just missing
    // and null.
    const Json *value = strictMember(object, key);
    if (!value) return fallback;
    if (!value->is_array()) throwJsonTypeError(key, "a list", *value);
    return *value;
}

} // namespace inkvale::json
