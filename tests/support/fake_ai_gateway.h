#pragma once

#include "fake_back_end.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace inkvale::test {

// The AI gateway of the fake back end, under its base path: "/ai/text/json",
// "/ai/text/stream", "/ai/images/generate" and "/ai/images/tasks/{id}". A signed-in request
// (a valid access token of the account model) gets a canned answer; tests script anything
// else with FakeBackEnd::script and the builders below.
namespace fakeai {

inline const QString jsonPath = QStringLiteral("/ai/text/json");
inline const QString streamPath = QStringLiteral("/ai/text/stream");
inline const QString generatePath = QStringLiteral("/ai/images/generate");
inline QString taskPath(const QString &encodedId) { return QStringLiteral("/ai/images/tasks/") + encodedId; }

// "data: <event>\n".
QByteArray eventLine(const Json &event);
QByteArray chunkLine(const QString &content);
QByteArray doneLine(const Json &billing = Json{{"billedUnits", 2}, {"balance", 96}});

// A JSON call's success: {"ok": true, "data": ..., "billing": ..., "usage": ...}.
LoopbackHttpServer::Reply jsonOk(const Json &data, const Json &billing = Json{{"billedUnits", 1.5}, {"balance", 98.5}});
// An event stream in pieces, `delayMs` apart.
LoopbackHttpServer::Reply stream(QList<QByteArray> pieces, int delayMs = 5);
// Four chapter titles, one per style, as the title action answers them.
Json chapterTitleCandidates();
// About 1,800 Chinese characters of chapter prose streamed paragraph by paragraph, then "done".
LoopbackHttpServer::Reply chapterProseStream();
// A data URI of a small PNG.
QString pngDataUri();
// Whether the request is a region-navigation call of a book without outline, and a plausible
// account of its window (a boundary in the middle of windows of three chapters or more).
bool isRegionNavigation(const FakeRequest &request);
Json regionNavigationReply(const FakeRequest &request);
// Whether the request asks for an outline node's summary from its children, and a plausible
// answer of about 300 characters with a turn, two open threads and one change.
bool isSummaryLadder(const FakeRequest &request);
// Whether the request asks for chapter outlines of a beat, and one plausible line per chapter.
bool isChapterOutline(const FakeRequest &request);
Json chapterOutlineReply(const FakeRequest &request);
// Whether the request is a summary synchronisation of one target, and an answer naming that
// target by its current summary (a fresh "（同步后）" version of it).
bool isSummarySync(const FakeRequest &request);
Json summarySyncReply(const FakeRequest &request);
Json summaryLadderReply(const FakeRequest &request);
// Whether the request asks for the children of an outline node ("标题｜概要" lines) or for the
// chapter plans of a beat ("章号｜标题｜概要" lines), and as many plausible lines as it asks for;
// an existing chapter's title is returned as it stands.
bool isChildBatch(const FakeRequest &request);
Json childBatchReply(const FakeRequest &request);
bool isChapterPlan(const FakeRequest &request);
Json chapterPlanReply(const FakeRequest &request);

} // namespace fakeai

void installFakeAiGatewayEndpoints(FakeBackEnd &backEnd, FakeAiGatewayModel &model);

} // namespace inkvale::test
