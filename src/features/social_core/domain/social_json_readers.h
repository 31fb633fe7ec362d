#pragma once

#include "shared/data/json_support.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale::socialjson {

// The tolerant readers of the back end's answers. Each takes a JSON value, or an object and
// a member name (a missing member, or a value that is not an object, reads as absent).

// A string whose trimmed form is not empty, trimmed; anything else is nothing.
std::optional<QString> readText(const Json &value);
std::optional<QString> readText(const Json &object, const char *key);

// The flags of the actor and community records: a boolean as is, a number when not zero,
// a string when it is "1" or, lower-cased, "true"; anything else is false.
bool readFlag(const Json &value);
bool readFlag(const Json &object, const char *key);

// The "bound" flag of an account binding: a boolean as is, a number when not zero, a string
// when, trimmed and lower-cased, it is "true" (so "1" is false here); anything else is false.
bool readBoundFlag(const Json &value);
bool readBoundFlag(const Json &object, const char *key);

// An integer as is, any other number truncated towards zero, a string holding a decimal
// integer (surrounding blanks allowed); nothing for anything else or a value out of range.
std::optional<qint64> readInteger(const Json &value);
std::optional<qint64> readInteger(const Json &object, const char *key);

// Any finite number, or a string holding a finite decimal number (sign, fraction and exponent
// allowed, surrounding blanks too); nothing for anything else.
std::optional<double> readDecimal(const Json &value);
std::optional<double> readDecimal(const Json &object, const char *key);

// The string elements of a list, each trimmed, blank ones dropped, in order; anything that is
// not a list gives an empty list.
QStringList readTextList(const Json &value);
QStringList readTextList(const Json &object, const char *key);

// An ISO-8601 date-time text (surrounding blanks allowed): date, "T" or a space, hours and
// minutes, optional seconds with 1 to 6 fraction digits (kept to the millisecond), then "Z",
// an offset ±hh[:]mm or nothing; or a date alone, local midnight. The value keeps the zone
// written: UTC, that offset, or local time when none is written. Nothing for anything else, a
// date or time that does not exist included.
std::optional<QDateTime> readDateTime(const Json &value);
std::optional<QDateTime> readDateTime(const Json &object, const char *key);
std::optional<QDateTime> parseDateTime(const QString &text);

} // namespace inkvale::socialjson
