#pragma once

#include "shared/data/json_support.h"
#include "shared/domain/app_exception.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <string_view>

namespace inkvale {

// The self-contained, content-hashed text of one published revision: the gzip of the
// compact UTF-8 JSON of the package object, whose last key is the hash of the rest.
struct PublicationPackage {
    QByteArray bytes;
    QString contentHash;

    bool operator==(const PublicationPackage &) const = default;
};

inline constexpr qint64 publicationPackageMaxCompressedBytes = 16'777'216;
inline constexpr qint64 publicationPackageMaxInflatedBytes = 67'108'864;
inline constexpr qsizetype publicationPackageMaxUnits = 4000;
// A valid package nests four levels (package, units, unit, content); deeper values are
// refused before they are parsed, so no later copy or dump recurses far.
inline constexpr int publicationPackageMaxDepth = 16;

// A failed build or verification: a state error whose message is its snake_case code.
class PublicationPackageError : public StateError {
public:
    explicit PublicationPackageError(const QString &code) : StateError(code, code) {}
};

// The unit's word count: UTF-16 code units of the body left after removing every
// ECMAScript whitespace character (a character past the Basic Multilingual Plane counts 2).
qint64 publicationWordCount(std::string_view utf8);
// Of a text; unpaired surrogates count as the U+FFFD they are written as.
qint64 publicationWordCount(const QString &text);

// Writes the compact serialisation of a value in slices: no whitespace, keys in their order,
// only the quotation mark, the backslash and control characters escaped.
void writePublicationJson(const Json &value, const std::function<void(QByteArrayView)> &sink);
// The lower-case hexadecimal SHA-256 of the compact serialisation.
QString publicationJsonSha256(const Json &value);

// The lower-case hexadecimal SHA-256 of bytes.
QString publicationSha256(QByteArrayView bytes);

// Reads a package file into its JSON value within the package's limits: the trailer's size
// before anything is inflated, the inflated size while inflating, strict UTF-8 and the
// nesting depth before parsing. Fails with "publication_package_size_invalid",
// "publication_package_invalid" (nested too deep) or a codec error ("gzip_invalid",
// "utf8_invalid", "json_invalid"). Checks neither the shape nor the hash.
Json decodePublicationPackage(const QByteArray &bytes);

} // namespace inkvale
