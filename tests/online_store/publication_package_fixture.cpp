/*
 * Builds the three-unit publication that the package tests share, once as a packaged file with its
 * descriptor and once as the document expected from verifying that file. Both start from
 * fixtureUnits, so the packaged text and the expected units agree for a given edition. The work
 * id, title, summary and revision id are written out separately in servedPackage and documentOf,
 * and must be changed together.
 */
#include "publication_package_fixture.h"

#include "features/submission/domain/publication_package_builder.h"

#include <QCryptographicHash>
#include <QUrl>

namespace inkvale::test {

namespace {

struct FixtureUnit {
    const char *chapterId;
    const char *kind;
    const char *title;
    QString body;
    qint64 wordCount;
};

QList<FixtureUnit> fixtureUnits(int edition) {
    // The word counts are written by hand and count each character that is not white space: "你好
    // world\n" has 2 + 5 = 7. The second body has 12 plus the digits of the edition, so edition 10
    // gives 14.
    return {
        {"c1", "chapter", "第一章", QStringLiteral("你好 world\n"), 7},
        {"c2", "chapter", "第二章", QStringLiteral("三个字\n 两字 hello 第%1版").arg(edition), 12 + QString::number(edition).size()},
        {"c3", "appendix", "😀 Notes", QStringLiteral("# 后记\n\n谢谢。"), 6},
    };
}

} // namespace

ServedPackage servedPackage(const QString &storeItemId, int edition) {
    StoryPublishedRevisionBundle bundle;
    bundle.revision.id = QStringLiteral("rev-%1").arg(edition);
    bundle.revision.revisionNumber = edition;
    for (const FixtureUnit &unit : fixtureUnits(edition)) {
        StoryPublishedUnit published;
        published.id = QStringLiteral("unit-") + QString::fromUtf8(unit.chapterId);
        published.chapterId = QString::fromUtf8(unit.chapterId);
        published.kind = QString::fromUtf8(unit.kind);
        published.title = QString::fromUtf8(unit.title);
        published.contentMarkdown = unit.body;
        bundle.units << published;
    }
    PlumetWork work;
    work.id = QStringLiteral("work-1");
    work.title = QStringLiteral("潮汐");
    work.summary = QStringLiteral("海边");
    const PublicationPackage package =
        PublicationPackageBuilder::buildNow(bundle, QStringLiteral("https://cdn.example.org/c.png"), work);
    ServedPackage served{package.bytes, descriptorOf(package.bytes, storeItemId, bundle.revision.id, package.contentHash)};
    OnlineStorePublicationReadMeta meta;
    meta.workId = work.id;
    meta.title = work.title;
    meta.ownerName = QStringLiteral("林");
    meta.favoriteCount = 5;
    meta.revisionNo = edition;
    served.descriptor.readMeta = meta;
    return served;
}

OnlineStorePublicationPackageDescriptor descriptorOf(const QByteArray &bytes, const QString &storeItemId,
                                                     const QString &revisionId, const QString &contentHash) {
    OnlineStorePublicationPackageDescriptor descriptor;
    descriptor.storeItemId = storeItemId;
    descriptor.revisionId = revisionId;
    descriptor.format = QStringLiteral("json.gz");
    descriptor.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    // Passed in because it covers the JSON content: a file with other white space keeps it, while
    // sha256 changes.
    descriptor.contentHash = contentHash;
    descriptor.sizeBytes = bytes.size();
    // The slash is encoded so that the id stays one path segment, while the five listed marks stay
    // raw: a/b!c becomes /social/store/a%2Fb!c/package.
    descriptor.downloadPath = QStringLiteral("/social/store/") +
                              QString::fromLatin1(QUrl::toPercentEncoding(storeItemId, "!*'()")) +
                              QStringLiteral("/package");
    return descriptor;
}

OnlineStorePublicationDocument documentOf(int edition) {
    OnlineStorePublicationDocument document;
    document.workId = QStringLiteral("work-1");
    document.revisionId = QStringLiteral("rev-%1").arg(edition);
    document.title = QStringLiteral("潮汐");
    document.summary = QStringLiteral("海边");
    qint64 order = 0;
    for (const FixtureUnit &unit : fixtureUnits(edition)) {
        // The chapter id identifies the unit here, not the "unit-" id given to the published unit.
        // The pre-increment makes the orders 1, 2, 3.
        document.units << OnlineStorePublicationUnit{QString::fromUtf8(unit.chapterId), QString::fromUtf8(unit.kind), ++order,
                                                     QString::fromUtf8(unit.title), QStringLiteral("markdown"), unit.body,
                                                     unit.wordCount};
    }
    return document;
}

} // namespace inkvale::test
