#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace inkvale::test {

// One cloud copy the old product kept for an old account: a legacy cloud document.
struct FakeLegacyCloudDocument {
    QString id;
    QString name;
    // ISO-8601 with "Z"; lists are newest first by this.
    QString modifiedAt;
    QString sourceId;
    QByteArray bytes;
};

// The old accounts' cloud backups and link details, as the legacy-account endpoints see them.
// An account is linked when its FakeUser carries a `legacyUserId`.
struct FakeLegacyMigrationModel {
    struct Source {
        QString id;
        QString label;
    };

    static constexpr int pageSize = 20;

    // By legacy user id, in any order.
    QHash<qint64, QList<FakeLegacyCloudDocument>> documents;
    QList<Source> sources{{QStringLiteral("dav-odure-cloud"), QStringLiteral("云端备份")}};
    // When the link was verified, as the status reports it.
    QString verifiedAt = QStringLiteral("2026-01-02T03:04:05Z");
    // A sign-in provider whose upgrade waits, reported while set.
    std::optional<QString> pendingProvider;

    // A document of that old account; its id is "doc-<n>" in adding order unless given.
    FakeLegacyCloudDocument &add(qint64 legacyUserId, QString name, QByteArray bytes, QString modifiedAt,
                                 QString id = {});
    // The documents of that old account newest first (equal times keep their adding order).
    QList<FakeLegacyCloudDocument> listed(qint64 legacyUserId) const;

    // Account 42's demo backups: "雾港旧稿.ikvx" (a volume of six chapters with scenes, an idea,
    // three actors and two lines), an older copy of it, "残篇.ikvx" (a poem: blocked) and
    // "损坏.ikvx" (Latin-1 bytes). `extraFiles` more small documents follow them, for paging
    // and the file limit.
    void seedDemo(int extraFiles = 0);

    // The text of the demo work; `older` is the earlier copy with one chapter less finished.
    static QByteArray demoDocument(bool older);
    // The old product's export of two works, "灯塔笔记" and "北岸来信" (a preface, volumes,
    // chapters, scenes, ideas, three characters and two relationships), from the real encoder.
    static QByteArray sampleArchive();
    static QString sampleArchiveName() { return QStringLiteral("inkvale-legacy-20250301-101500.ivlegacy"); }
    // Writes the sample archive and account 42's seeded documents (as ".ikvx" files) into
    // `folder`, for the file pages; false when a file cannot be written.
    bool writeSampleFolder(const QString &folder) const;

    // A small one-chapter document.
    static QByteArray smallDocument(const QString &workId, const QString &title);

private:
    int _nextId = 1;
};

} // namespace inkvale::test
