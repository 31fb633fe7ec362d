/*
 * Serves the legacy migration API to tests: link status, backup sources, a paged backup list and
 * single file downloads, answered from a FakeLegacyMigrationModel. The four handlers authenticate
 * first and then look at the user's legacyUserId, which is the key to that account's documents.
 * The list hands out the ids that the download route takes back. Nothing here changes the model.
 */
#include "fake_back_end.h"

namespace inkvale::test {

// The handlers keep references to both arguments and read the model at request time. Both must
// outlive the last request, and a test may change the model between requests and see it in the
// next reply.
void installFakeLegacyMigrationEndpoints(FakeBackEnd &backEnd, FakeLegacyMigrationModel &model) {
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/migration/dav-odure/status"), [&backEnd, &model](FakeRequest &request) {
        const FakeUser *user = backEnd.authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        // A user without a link gets a normal answer here; the three cloud-backup routes answer
        // 404 for the same user.
        if (!user->legacyUserId) return FakeBackEnd::json({{"linked", false}});
        Json status = {{"linked", true},
                       {"legacyUserId", std::to_string(*user->legacyUserId)},
                       {"verifiedAt", json::toStd(model.verifiedAt)}};
        if (model.pendingProvider) status["pendingProvider"] = json::toStd(*model.pendingProvider);
        return FakeBackEnd::json(status);
    });
    // Registered before "{id}", so "sources" is never taken for a file id.
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/migration/dav-odure/cloud-backups/sources"),
                   [&backEnd, &model](FakeRequest &request) {
                       const FakeUser *user = backEnd.authenticate(request);
                       if (!user) return FakeBackEnd::unauthorized();
                       if (!user->legacyUserId) return FakeBackEnd::error(404, QStringLiteral("legacy_account_not_linked"));
                       Json sources = Json::array();
                       for (const FakeLegacyMigrationModel::Source &source : model.sources) {
                           sources.push_back({{"id", json::toStd(source.id)}, {"label", json::toStd(source.label)}});
                       }
                       return FakeBackEnd::json({{"sources", sources}});
                   });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/migration/dav-odure/cloud-backups"), [&backEnd, &model](FakeRequest &request) {
        const FakeUser *user = backEnd.authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        if (!user->legacyUserId) return FakeBackEnd::error(404, QStringLiteral("legacy_account_not_linked"));
        const QList<FakeLegacyCloudDocument> listed = model.listed(*user->legacyUserId);
        // The cursor is the offset of the page, as "o<n>".
        qsizetype offset = 0;
        const QStringList cursors = request.queryValues(QStringLiteral("cursor"));
        if (!cursors.isEmpty()) {
            bool ok = cursors.first().startsWith(QLatin1Char('o'));
            offset = ok ? cursors.first().mid(1).toLongLong(&ok) : 0;
            // toLongLong clears ok when no number follows the "o". "o0" is refused because the
            // first page is asked for without a cursor. With 25 documents "o20" passes and "o25"
            // gives 400.
            if (!ok || offset <= 0 || offset >= listed.size()) {
                return FakeBackEnd::error(400, QStringLiteral("legacy_cloud_backup_cursor_invalid"));
            }
        }
        Json items = Json::array();
        const qsizetype end = std::min<qsizetype>(listed.size(), offset + FakeLegacyMigrationModel::pageSize);
        for (qsizetype index = offset; index < end; ++index) {
            const FakeLegacyCloudDocument &document = listed.at(index);
            items.push_back({{"id", json::toStd(document.id)},
                             {"name", json::toStd(document.name)},
                             {"source", json::toStd(document.sourceId)},
                             {"size", document.bytes.size()},
                             {"modifiedAt", json::toStd(document.modifiedAt)}});
        }
        Json page = {{"items", items}};
        // A cursor is sent while documents remain. With 25 documents the first page ends at 20 and
        // carries "o20"; the second covers offsets 20 to 24 and has none, which ends the paging.
        // Exactly 20 documents give one page without a cursor.
        if (end < listed.size()) page["nextCursor"] = "o" + std::to_string(end);
        return FakeBackEnd::json(page);
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/migration/dav-odure/cloud-backups/{id}"),
                   [&backEnd, &model](FakeRequest &request) {
                       const FakeUser *user = backEnd.authenticate(request);
                       if (!user) return FakeBackEnd::unauthorized();
                       if (!user->legacyUserId) return FakeBackEnd::error(404, QStringLiteral("legacy_account_not_linked"));
                       const QString id = request.params.value(QStringLiteral("id"));
                       // The search covers the caller's own legacy account, so an id held only by
                       // another account gives the same 404 as an unknown one.
                       for (const FakeLegacyCloudDocument &document : model.documents.value(*user->legacyUserId)) {
                           if (document.id == id) return FakeBackEnd::Reply::text(200, document.bytes, "application/octet-stream");
                       }
                       return FakeBackEnd::error(404, QStringLiteral("legacy_cloud_backup_not_found"));
                   });
}

} // namespace inkvale::test
