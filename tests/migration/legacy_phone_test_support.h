#pragma once

#include "features/migration/data/legacy_migration_gateway.h"
#include "features/migration/domain/legacy_migration_exceptions.h"
#include "legacy_fixtures.h"
#include "shared/data/json_support.h"

#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace inkvale::test {

// One novel with a root, a chapter and two actors with a line between them.
inline QString lighthouseSnapshot(const QString &chapterBody = QStringLiteral("海风")) {
    LegacySnapshotBuilder snapshot;
    snapshot.record("QJ_Books", "w1", Json{{"booktype", "novel"}, {"name", "灯塔"}})
        .record("QJ_Topics", "r", LegacySnapshotBuilder::belongingTo("w1", Json{{"type", "root"}, {"title", "灯塔"}}))
        .record("QJ_Topics", "s1",
                LegacySnapshotBuilder::belongingTo(
                    "w1", Json{{"type", "section"}, {"parentid", "r"}, {"title", "第一章"}, {"body", json::toStd(chapterBody)}}))
        .record("QJ_Actors", "a1", LegacySnapshotBuilder::belongingTo("w1", Json{{"name", "林"}}))
        .record("QJ_Actors", "a2", LegacySnapshotBuilder::belongingTo("w1", Json{{"name", "周"}}))
        .record("QJ_ActorLines", "l1", LegacySnapshotBuilder::belongingTo("w1", Json{{"from", "a1"}, {"to", "a2"}}));
    return snapshot.text();
}

inline QString poemSnapshot() {
    LegacySnapshotBuilder snapshot;
    snapshot.record("QJ_Books", "p1", Json{{"booktype", "poem"}, {"name", "残篇"}})
        .record("QJ_Topics", "r", LegacySnapshotBuilder::belongingTo("p1", Json{{"type", "root"}, {"title", "残篇"}}));
    return snapshot.text();
}

// A phone's gateway in memory; every save lands under a new uri. A capture can be held.
class ScriptedPhoneGateway : public LegacyMigrationGateway {
public:
    ScriptedPhoneGateway() { _gate.setSingleShot(true); }

    QString snapshot = lighthouseSnapshot();
    bool held = false;
    // The capture fails with this (an export failure), when set.
    std::optional<QString> captureFailure;
    int saves = 0;
    int captures = 0;
    // The sign-in identity the old app keeps, and how often it was read.
    std::optional<LegacyDavOdureIdentityEvidence> evidence;
    int evidenceReads = 0;

    void open() { _gate.start(0); }

    QCoro::Task<QString> captureSnapshot() override {
        ++captures;
        if (held) co_await qCoro(&_gate, &QTimer::timeout);
        if (captureFailure) throw LegacyMigrationExportException(*captureFailure);
        co_return QString(snapshot);
    }
    LegacyBackupSourcePlatform sourcePlatform() const override { return LegacyBackupSourcePlatform::android; }
    QCoro::Task<LegacyBackupDownloadsReceipt> saveBackupToDownloads(QByteArray, QString fileName) override {
        ++saves;
        co_return LegacyBackupDownloadsReceipt(QStringLiteral("content://downloads/%1").arg(saves), fileName,
                                               QStringLiteral(" Download/Inkvale "), QDateTime::fromMSecsSinceEpoch(saves, Qt::UTC));
    }
    QCoro::Task<std::optional<LegacyDavOdureIdentityEvidence>> captureDavOdureIdentityEvidence() override {
        ++evidenceReads;
        // A copy: this compiler moves a member named in co_return.
        std::optional<LegacyDavOdureIdentityEvidence> read = evidence;
        co_return read;
    }

private:
    QTimer _gate;
};

} // namespace inkvale::test
