/*
 * Turns package bytes into a publication document, checking them from the outside in: size and
 * digest, then decoding, then the package's shape and content hash, then each unit. Full
 * verification and the quicker re-read share one routine, where a flag turns off the checks that
 * held before. A check that fails here throws a PublicationPackageError with a code, so a caller
 * gets a whole document or none. The task versions run the same synchronous functions through
 * runComputeTask.
 */
#include "features/online_store/domain/publication_package_verification.h"

#include "features/submission/domain/publication_package.h"
#include "shared/data/gzip.h"
#include "shared/data/file_task.h"

#include <QSet>

#include <initializer_list>
#include <string_view>

namespace inkvale {

namespace {

// Never returns, so the code after a failed check may use the iterator or value that was tested.
[[noreturn]] void failVerification(const char *code) { throw PublicationPackageError(QString::fromLatin1(code)); }

// Whether every key of the object is one of these.
bool keysWithin(const Json &object, std::initializer_list<std::string_view> allowed) {
    // Refuses unknown keys only. A missing key passes, so the callers test separately for the ones
    // they need.
    for (const auto &[key, value] : object.items()) {
        bool known = false;
        for (const std::string_view name : allowed) known = known || key == name;
        if (!known) return false;
    }
    return true;
}

bool isTextEqual(const Json &object, const char *key, const QString &expected) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() && QString::fromStdString(it->get_ref<const std::string &>()) == expected;
}

bool isText(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string();
}

QString textOf(const Json &object, const char *key) {
    // Throws a JSON library error when the key is missing or not a text, so isText has to have
    // passed for it first.
    return QString::fromStdString(object.at(key).get_ref<const std::string &>());
}

bool isIntegerEqual(const Json &object, const char *key, qint64 expected) {
    const auto it = object.find(key);
    // A number written as 3.0 is a floating-point value to the parser and does not count as an
    // integer.
    if (it == object.end() || !it->is_number_integer()) return false;
    // Compared as unsigned, because converting a huge value to 64 signed bits could wrap:
    // 18446744073709551615 would turn into -1 and match an expected -1.
    if (it->is_number_unsigned()) return expected >= 0 && it->get<quint64>() == quint64(expected);
    return it->get<qint64>() == expected;
}

// `checkContent` false: bytes that verified in full before, whose word counts and ids held.
OnlineStorePublicationUnit verifiedUnit(Json &unit, qint64 position, QSet<QString> &ids, bool checkContent) {
    if (!unit.is_object() || !keysWithin(unit, {"id", "kind", "order", "title", "content"})) {
        failVerification("publication_package_unit_invalid");
    }
    const auto content = unit.find("content");
    if (content == unit.end() || !content->is_object() || !keysWithin(*content, {"format", "body", "wordCount"})) {
        failVerification("publication_package_unit_invalid");
    }
    // The order has to be the unit's place in the list, counted from 1: a second unit with order 3
    // fails, so gaps, repeats and shuffled units are all refused.
    if (!isText(unit, "id") || !isText(unit, "kind") || !isText(unit, "title") || !isText(*content, "format") ||
        !isText(*content, "body") || !isIntegerEqual(unit, "order", position)) {
        failVerification("publication_package_unit_invalid");
    }
    const std::string &body = content->at("body").get_ref<const std::string &>();
    // The type is tested in both modes because the count is read as an integer further down; only
    // the recount of the body's words depends on `checkContent`.
    if (!content->at("wordCount").is_number_integer() ||
        (checkContent && !isIntegerEqual(*content, "wordCount", publicationWordCount(body)))) {
        failVerification("publication_package_unit_invalid");
    }
    OnlineStorePublicationUnit result;
    result.id = textOf(unit, "id");
    // `ids` collects the ids of the units read so far in this package, so a repeat fails at its
    // second use. Without the content check the set stays empty.
    if (checkContent) {
        if (ids.contains(result.id)) failVerification("publication_package_unit_invalid");
        ids.insert(result.id);
    }
    result.kind = textOf(unit, "kind");
    result.order = position;
    result.title = textOf(unit, "title");
    result.format = textOf(*content, "format");
    // `body` refers to the string inside the unit, so it has to be copied before that string is
    // emptied below.
    result.body = QString::fromStdString(body);
    result.wordCount = content->at("wordCount").get<qint64>();
    // The text now lives in the document; the parsed copy is not needed again.
    content->at("body") = std::string();
    return result;
}

Json decodeVerifiedPackage(const QByteArray &bytes) {
    // Gzip keeps the inflated length in its last four bytes, so shorter input cannot hold one.
    // That length is only a claim and allows an early refusal; the bounded inflate below enforces
    // the limit on the real output.
    if (bytes.size() < 4 || gzip::declaredSize(bytes) > publicationPackageMaxInflatedBytes) {
        failVerification("publication_package_size_invalid");
    }
    std::optional<QByteArray> text = gzip::inflateBounded(bytes, publicationPackageMaxInflatedBytes);
    if (!text) failVerification("publication_package_size_invalid");
    return json::parseBytes(*text);
}

OnlineStorePublicationDocument readPublicationPackage(const QByteArray &bytes,
                                                      const OnlineStorePublicationPackageDescriptor &descriptor,
                                                      bool checkContent) {
    // The cheap tests come first, so a digest is computed only for bytes of the expected size and
    // within the compressed limit.
    if (!descriptor.isValid() || bytes.size() > publicationPackageMaxCompressedBytes ||
        bytes.size() != descriptor.sizeBytes || publicationSha256(bytes) != descriptor.sha256) {
        failVerification("publication_package_checksum_invalid");
    }

    // The same bytes passed the text and nesting checks when they verified in full.
    Json package = checkContent ? decodePublicationPackage(bytes) : decodeVerifiedPackage(bytes);

    if (!package.is_object() ||
        !keysWithin(package, {"formatVersion", "workId", "revisionId", "title", "summary", "coverUrl", "units",
                              "contentHash"})) {
        failVerification("publication_package_invalid");
    }
    const auto version = package.find("formatVersion");
    const auto units = package.find("units");
    if (version == package.end() || !version->is_number() || *version != 1 ||
        !isTextEqual(package, "revisionId", descriptor.revisionId) ||
        !isTextEqual(package, "contentHash", descriptor.contentHash) || units == package.end() || !units->is_array() ||
        qsizetype(units->size()) > publicationPackageMaxUnits) {
        failVerification("publication_package_invalid");
    }
    // Tested before the hash: these are then plain texts, whatever a hostile file holds.
    if (!isText(package, "workId") || !isText(package, "title") || !isText(package, "summary")) {
        failVerification("publication_package_invalid");
    }

    package.erase("contentHash");
    // The hash covers the package without its own "contentHash" entry, so that key has to be
    // erased first. It also has to be computed before the units are read, since verifiedUnit
    // empties each body it has copied.
    if (checkContent && publicationJsonSha256(package) != descriptor.contentHash) {
        failVerification("publication_package_hash_invalid");
    }

    OnlineStorePublicationDocument document;
    // Taken by non-const reference so that the bodies can be released one at a time, rather than
    // holding the full text twice until the end.
    Json &unitList = package.at("units");
    document.units.reserve(qsizetype(unitList.size()));
    QSet<QString> ids;
    qint64 position = 0;
    // Raised before the call, so the first unit is checked against order 1.
    for (Json &unit : unitList) document.units.append(verifiedUnit(unit, ++position, ids, checkContent));

    // An empty list passes the array and size tests above, so it is refused here.
    if (document.units.isEmpty()) failVerification("publication_package_invalid");
    document.workId = textOf(package, "workId");
    // The package's own revision id was already found equal to this one.
    document.revisionId = descriptor.revisionId;
    document.title = textOf(package, "title");
    document.summary = textOf(package, "summary");
    return document;
}

} // namespace

OnlineStorePublicationDocument verifyPublicationPackageNow(const QByteArray &bytes,
                                                           const OnlineStorePublicationPackageDescriptor &descriptor) {
    return readPublicationPackage(bytes, descriptor, true);
}

OnlineStorePublicationDocument readVerifiedPublicationPackageNow(const QByteArray &bytes,
                                                                 const OnlineStorePublicationPackageDescriptor &descriptor) {
    // Only for bytes that passed the full check before: ids, word counts and the content hash are
    // taken as they stand.
    return readPublicationPackage(bytes, descriptor, false);
}

QCoro::Task<OnlineStorePublicationDocument> verifyPublicationPackage(QByteArray bytes,
                                                                     OnlineStorePublicationPackageDescriptor descriptor) {
    // The job owns the bytes and the descriptor, so it does not depend on the caller's objects
    // while it runs.
    const auto job = [bytes = std::move(bytes), descriptor = std::move(descriptor)] {
        return verifyPublicationPackageNow(bytes, descriptor);
    };
    // The job is a local of this coroutine and stays alive in its frame until the awaited work is
    // done.
    co_return co_await runComputeTask(job);
}

QCoro::Task<OnlineStorePublicationDocument>
readVerifiedPublicationPackage(QByteArray bytes, OnlineStorePublicationPackageDescriptor descriptor) {
    const auto job = [bytes = std::move(bytes), descriptor = std::move(descriptor)] {
        return readVerifiedPublicationPackageNow(bytes, descriptor);
    };
    co_return co_await runComputeTask(job);
}

} // namespace inkvale
