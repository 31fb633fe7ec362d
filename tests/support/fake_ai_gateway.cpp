#include "fake_ai_gateway.h"

#include <QColor>

namespace inkvale::test {

namespace fakeai {

QByteArray eventLine(const Json &event) { return "data: " + QByteArray::fromStdString(event.dump()) + "\n"; }

QByteArray chunkLine(const QString &content) {
    return eventLine(Json{{"type", "chunk"}, {"content", json::toStd(content)}});
}

QByteArray doneLine(const Json &billing) {
    return eventLine(Json{{"type", "done"}, {"deliveryStatus", "complete"}, {"billing", billing}});
}

LoopbackHttpServer::Reply jsonOk(const Json &data, const Json &billing) {
    Json body = Json::object();
    body["ok"] = true;
    body["data"] = data;
    body["billing"] = billing;
    body["usage"] = Json{{"promptTokens", 812}, {"completionTokens", 95}, {"reasoningTokens", 0}};
    return LoopbackHttpServer::Reply::json(200, body);
}

LoopbackHttpServer::Reply stream(QList<QByteArray> pieces, int delayMs) {
    return LoopbackHttpServer::Reply::streamed(std::move(pieces), delayMs);
}

QString pngDataUri() {
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(solidPng(QColor(200, 80, 40), 4, 6).toBase64());
}

} // namespace fakeai

namespace {

LoopbackHttpServer::Reply unauthorizedAi() {
    return LoopbackHttpServer::Reply::json(401, Json{{"code", "unauthorized"}});
}

} // namespace

void installFakeAiGatewayEndpoints(FakeBackEnd &backEnd, FakeAiGatewayModel &model) {
    backEnd.handle(QStringLiteral("POST"), fakeai::jsonPath, [&backEnd](FakeRequest &request) {
        if (!backEnd.authenticate(request)) return unauthorizedAi();
        const QString action = request.text("action").value_or(QString());
        if (action == QLatin1String("summarizeChapter"))
            return fakeai::jsonOk(Json{{"summary", "主角推开门，发现屋里一片漆黑。"}});
        return fakeai::jsonOk(Json{{"action", json::toStd(action)}, {"reply", "收到。"}});
    });
    backEnd.handle(QStringLiteral("POST"), fakeai::streamPath, [&backEnd](FakeRequest &request) {
        if (!backEnd.authenticate(request)) return unauthorizedAi();
        return fakeai::stream({fakeai::chunkLine(QStringLiteral("他推开门，")),
                               fakeai::chunkLine(QStringLiteral("屋里一片漆黑。")), fakeai::doneLine()},
                              30);
    });
    backEnd.handle(QStringLiteral("POST"), fakeai::generatePath, [&backEnd, &model](FakeRequest &request) {
        if (!backEnd.authenticate(request)) return unauthorizedAi();
        const QString key = QString::fromUtf8(request.header("Idempotency-Key").value_or(QByteArray()));
        const QString uri = fakeai::pngDataUri();
        model.tasks.insert(key, {uri});
        Json body = Json::object();
        body["ok"] = true;
        body["requestId"] = json::toStd(QStringLiteral("req-%1").arg(model.tasks.size()));
        body["data"] = Json::array({Json{{"url", json::toStd(uri)}}});
        body["billing"] = Json{{"billedUnits", 10}, {"balance", 90}};
        return LoopbackHttpServer::Reply::json(200, body);
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/ai/images/tasks/{id}"), [&backEnd, &model](FakeRequest &request) {
        if (!backEnd.authenticate(request)) return unauthorizedAi();
        const auto task = model.tasks.constFind(request.params.value(QStringLiteral("id")));
        if (task == model.tasks.constEnd()) return LoopbackHttpServer::Reply::json(404, Json{{"code", "task_not_found"}});
        Json data = Json::array();
        for (const QString &url : *task) data.push_back(Json{{"url", json::toStd(url)}});
        return LoopbackHttpServer::Reply::json(
            200, Json{{"ok", true}, {"operationId", json::toStd(task.key())}, {"data", std::move(data)}});
    });
}

} // namespace inkvale::test
