#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace inkvale {

// JSON everywhere is nlohmann's ordered form: it keeps member order (request bodies,
// stored formats and content hashes depend on it) and tells integers from decimals.
using Json = nlohmann::ordered_json;

namespace json {

inline std::string toStd(const QString &text) { return text.toStdString(); }
inline QString toQString(const std::string &text) { return QString::fromStdString(text); }
inline Json string(const QString &text) { return Json(text.toStdString()); }

// The one way in for JSON text. Arrays and objects nest at most this deep: every record we
// read stays far below it, and copies, comparisons and dumps of a parsed value recurse once
// per level, so text from a hostile server or a damaged file cannot exhaust the stack.
inline constexpr int maxNestingDepth = 512;

// Parses text; throws an AppException with the code "json_invalid" when it is not JSON or
// nests deeper than maxNestingDepth.
Json parse(const QString &text);
Json parseBytes(const QByteArray &bytes);
// Nothing when the text is not JSON or nests too deep.
std::optional<Json> tryParse(const QString &text);
std::optional<Json> tryParseBytes(const QByteArray &bytes);
// Whether the arrays and objects of the text nest no deeper than `maxDepth`; a reader of a
// format with a known shallow shape tests this before parsing.
bool nestsWithin(const QByteArray &bytes, int maxDepth);

// Compact form (no spaces), non-ASCII written as is.
QString dump(const Json &value);
QString dumpPretty(const Json &value, int indent = 2);

// Tolerant readers of an object's member: the default when missing or of another type.
QString readString(const Json &object, const char *key, const QString &fallback = {});
std::optional<QString> readOptionalString(const Json &object, const char *key);
qint64 readInt(const Json &object, const char *key, qint64 fallback = 0);
std::optional<qint64> readOptionalInt(const Json &object, const char *key);
double readDouble(const Json &object, const char *key, double fallback = 0.0);
bool readBool(const Json &object, const char *key, bool fallback = false);
QStringList readStringList(const Json &object, const char *key);
// The member when it is an object, else an empty object.
Json readObject(const Json &object, const char *key);

// Strict readers of an object's member: the fallback when the member is missing or null;
// a member of another type, or an `object` that is no JSON object, raises an AppException
// with the code "json_type_error" naming the key. An integer is never a decimal (5.0 is
// not 5) and integers past the 64-bit range saturate.
bool strictBool(const Json &object, const char *key, bool fallback);
qint64 strictInt(const Json &object, const char *key, qint64 fallback);
// Any number, a decimal truncated toward zero; past the 64-bit range it saturates.
qint64 strictTruncatedInt(const Json &object, const char *key, qint64 fallback);
// Any number, integer or decimal.
double strictNumber(const Json &object, const char *key, double fallback);
QString strictString(const Json &object, const char *key, const QString &fallback = {});
Json strictObject(const Json &object, const char *key, const Json &fallback = Json::object());
Json strictList(const Json &object, const char *key, const Json &fallback = Json::array());

} // namespace json
} // namespace inkvale
