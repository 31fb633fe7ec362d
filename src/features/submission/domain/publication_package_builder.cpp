/*
 * Turns a published revision into a gzipped, hashed package. The asynchronous entry point hands
 * its arguments to a compute task that runs the synchronous builder. That builder goes through the
 * units in order, assembles the package object around them, hashes it, and only then adds the hash
 * and compresses the result. A cover address that fails the checks becomes null and does not stop
 * the build, while bad unit ids, a bad unit count or too large a result throw.
 */
#include "features/submission/domain/publication_package_builder.h"

#include "shared/data/file_task.h"
#include "shared/data/gzip.h"
#include "shared/domain/text_rules.h"

#include <QSet>
#include <QUrlQuery>

namespace inkvale {

namespace {

std::string publicationPackageText(const QString &text) { return TextRules::encodeUtf8(text).toStdString(); }

} // namespace

// Only parameter names are compared, after percent-decoding, so "?Expires=1" and "?expires=" both
// match while "?x-expires=1" does not.
bool PublicationPackageBuilder::isSignedLink(const QUrl &url) {
    const QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto &[name, value] : items) {
        const QString lower = name.toLower();
        if (lower == QStringLiteral("signature") || lower == QStringLiteral("expires") ||
            lower == QStringLiteral("ossaccesskeyid")) {
            return true;
        }
    }
    return false;
}

std::optional<QString> PublicationPackageBuilder::packageCoverUrl(const QString &text) {
    const QString trimmed = TextRules::trim(text);
    if (trimmed.isEmpty()) return std::nullopt;
    // Strict parsing rejects malformed addresses that a tolerant parse would repair. A relative
    // path such as "covers/a.png" parses but has no host, so it is refused too.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    if (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https")) return std::nullopt;
    if (isSignedLink(url)) return std::nullopt;
    // The trimmed input goes into the package, not the parsed address written back as text.
    return trimmed;
}

PublicationPackage PublicationPackageBuilder::buildNow(const StoryPublishedRevisionBundle &bundle,
                                                       const std::optional<QString> &coverUrl, const PlumetWork &work) {
    Json units = Json::array();
    QSet<QString> ids;
    for (const StoryPublishedUnit &unit : bundle.units) {
        const QString id = unit.chapterId.value_or(unit.id);
        // An empty id fails with the same code as a repeated one: for units "c1", "c2", "c1" the
        // third throws.
        if (id.isEmpty() || ids.contains(id)) {
            throw PublicationPackageError(QStringLiteral("publication_package_chapter_duplicate"));
        }
        ids.insert(id);
        std::string body = publicationPackageText(unit.contentMarkdown);
        // Counted from the body being packed, not taken from the unit's stored count, and before
        // the body is moved into the content object below.
        const qint64 wordCount = publicationWordCount(body);
        Json content = Json::object();
        content["format"] = "markdown";
        content["body"] = std::move(body);
        content["wordCount"] = wordCount;
        Json object = Json::object();
        object["id"] = publicationPackageText(id);
        object["kind"] = publicationPackageText(unit.kind);
        // The size is read before this unit is appended, so orders run 1, 2, 3 without gaps.
        object["order"] = qint64(units.size()) + 1;
        object["title"] = publicationPackageText(unit.title);
        object["content"] = std::move(content);
        units.push_back(std::move(object));
    }
    // 4000 units pass; none, or 4001, fail.
    if (units.empty() || qsizetype(units.size()) > publicationPackageMaxUnits) {
        throw PublicationPackageError(QStringLiteral("publication_package_unit_count_invalid"));
    }

    const std::optional<QString> cover = packageCoverUrl(coverUrl.value_or(work.coverUri));
    Json package = Json::object();
    package["formatVersion"] = 1;
    package["workId"] = publicationPackageText(work.id);
    package["revisionId"] = publicationPackageText(bundle.revision.id);
    package["title"] = publicationPackageText(TextRules::trim(work.title));
    package["summary"] = publicationPackageText(TextRules::trim(work.summary));
    package["coverUrl"] = cover ? Json(publicationPackageText(*cover)) : Json();
    package["units"] = std::move(units);
    // Must come before the hash key is added, since the hash covers the package without it.
    const QString contentHash = publicationJsonSha256(package);
    package["contentHash"] = contentHash.toStdString();

    // The limit applies to compressed bytes. Whether it was passed is asked once the stream is
    // finished, and the bytes are then dropped by the throw.
    gzip::Writer writer(publicationPackageMaxCompressedBytes);
    writePublicationJson(package, [&writer](QByteArrayView slice) { writer.write(slice); });
    QByteArray bytes = writer.finish();
    if (writer.exceeded()) throw PublicationPackageError(QStringLiteral("publication_package_compressed_size_invalid"));
    return {std::move(bytes), contentHash};
}

QCoro::Task<PublicationPackage> PublicationPackageBuilder::build(StoryPublishedRevisionBundle bundle,
                                                                 std::optional<QString> coverUrl, PlumetWork work) {
    // The job owns its inputs, so the work does not depend on the caller's objects while it runs.
    const auto job = [bundle = std::move(bundle), coverUrl = std::move(coverUrl), work = std::move(work)] {
        return buildNow(bundle, coverUrl, work);
    };
    co_return co_await runComputeTask(job);
}

} // namespace inkvale
