#include "features/ai/data/ai_exceptions.h"
#include "features/ai/data/ai_stream_line_reader.h"
#include "features/ai/data/backend_ai_service.h"
#include "features/ai/data/backend_ai_service_core.h"

#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

namespace inkvale {

namespace {

// One streamed request from its token to its one ending.
struct StreamRun {
    std::shared_ptr<CancelToken> token;
    StreamCallbacks callbacks;
    qsizetype maxTextUnits = 0;
    QString buffer;
    bool ended = false;

    bool silent() const { return ended || token->isCancelled(); }
    void fail(const QString &code) {
        if (silent()) return;
        ended = true;
        if (callbacks.onError) callbacks.onError(code);
    }
    void done() {
        if (silent()) return;
        ended = true;
        if (callbacks.onDone) callbacks.onDone(buffer);
    }
};

// One attempt: the request, its reader and its time-out.
struct StreamAttempt {
    std::shared_ptr<StreamRun> run;
    std::shared_ptr<BackendAiService::Core> core;
    QPointer<QNetworkReply> reply;
    std::unique_ptr<AppTimerHandle> idle;
    AiStreamLineReader reader;
    std::optional<int> status;
    QByteArray errorBody;
    bool timedOut = false;
    bool tooLarge = false;
    bool badText = false;
    // The ending an event line asked for; reported once the connection is closed.
    std::function<void()> terminal;

    void close() {
        idle.reset();
        if (reply && !reply->isFinished()) reply->abort();
    }

    void rearmIdle(const std::shared_ptr<StreamAttempt> &self) {
        if (core->options.idleTimeoutMs <= 0) return;
        std::weak_ptr<StreamAttempt> weak = self;
        idle = core->options.clock->schedule(core->options.idleTimeoutMs, [weak] {
            if (const auto attempt = weak.lock()) {
                attempt->timedOut = true;
                attempt->close();
            }
        });
    }

    // Handles one event line; false once reading must stop.
    bool handleLine(const QString &line) {
        if (run->silent()) return false;
        if (!line.startsWith(QLatin1String("data: "))) return true;
        const Json event = Json::parse(line.mid(6).trimmed().toStdString(), nullptr, false);
        if (!event.is_object()) return true;
        QString type;
        try {
            type = json::strictString(event, "type");
            if (type == QLatin1String("chunk")) {
                const QString content = json::strictString(event, "content");
                if (content.isEmpty()) return true;
                if (run->buffer.size() + content.size() > run->maxTextUnits) {
                    tooLarge = true;
                    return false;
                }
                run->buffer += content;
                if (run->callbacks.onChunk) run->callbacks.onChunk(content);
                return !run->silent();
            }
            if (type == QLatin1String("done")) {
                if (json::strictString(event, "deliveryStatus") != QLatin1String("complete")) {
                    terminal = [run = run] { run->fail(AiClientCodes::streamInterrupted); };
                    return false;
                }
                const Json billing = event.contains("billing") ? event["billing"] : Json();
                terminal = [run = run, core = core, billing] {
                    if (run->silent()) return;
                    core->settleBilling(billing);
                    run->done();
                };
                return false;
            }
            if (type == QLatin1String("error")) {
                const QString code = json::strictString(event, "code", AiClientCodes::requestFailed);
                terminal = [run = run, code] { run->fail(code); };
                return false;
            }
        } catch (const AppException &) {
            // A member of another type: the event is skipped.
        }
        return true;
    }

    void handleLines(const QStringList &lines) {
        for (const QString &line : lines) {
            if (!handleLine(line)) {
                close();
                return;
            }
        }
    }

    void onMetaData() {
        if (status || !reply) return;
        const QVariant value = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!value.isValid()) return;
        status = value.toInt();
        if (run->token->isCancelled()) close();
    }

    void onReadyRead(const std::shared_ptr<StreamAttempt> &self) {
        if (!reply || run->silent()) return;
        onMetaData();
        const QByteArray bytes = reply->readAll();
        rearmIdle(self);
        if (status != 200) {
            errorBody += bytes;
            if (errorBody.size() > core->options.maxTextReplyBytes) {
                tooLarge = true;
                close();
            }
            return;
        }
        QStringList lines;
        try {
            lines = reader.feed(bytes);
        } catch (const AppException &) {
            badText = true;
            close();
            return;
        }
        handleLines(lines);
    }
};

enum class AttemptOutcome { ended, unauthorized };

QCoro::Task<AttemptOutcome> runAttempt(std::shared_ptr<BackendAiService::Core> core, std::shared_ptr<StreamRun> run,
                                       QUrl url, QString token, QString key, QByteArray payload) {
    if (!core->network) {
        run->fail(AiClientCodes::networkError);
        co_return AttemptOutcome::ended;
    }
    auto attempt = std::make_shared<StreamAttempt>();
    attempt->run = run;
    attempt->core = core;
    QNetworkReply *reply = core->send("POST", url, aiRequestHeaders("text/event-stream", token, key), payload);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(reply, [](QNetworkReply *r) { r->deleteLater(); });
    attempt->reply = reply;
    attempt->rearmIdle(attempt);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [attempt] { attempt->onMetaData(); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [attempt] { attempt->onReadyRead(attempt); });
    std::weak_ptr<StreamAttempt> weak = attempt;
    run->token->onCancel([weak] {
        if (const auto a = weak.lock()) a->close();
    });
    if (!reply->isFinished()) co_await reply;
    attempt->idle.reset();
    QObject::disconnect(reply, nullptr, reply, nullptr);
    if (attempt->terminal) attempt->terminal();
    if (run->silent()) co_return AttemptOutcome::ended;
    if (attempt->tooLarge) {
        run->fail(AiClientCodes::responseTooLarge);
        co_return AttemptOutcome::ended;
    }
    attempt->onMetaData();
    const bool transportFailure = reply->error() != QNetworkReply::NoError && attempt->status == 200;
    if (attempt->timedOut || attempt->badText || !attempt->status || transportFailure) {
        run->fail(AiClientCodes::networkError);
        co_return AttemptOutcome::ended;
    }
    if (*attempt->status == 401) co_return AttemptOutcome::unauthorized;
    if (*attempt->status != 200) {
        if (reply->isOpen()) attempt->errorBody += reply->readAll();
        run->fail(aiFailedReplyCode(*attempt->status, QString::fromUtf8(attempt->errorBody)));
        co_return AttemptOutcome::ended;
    }
    try {
        QStringList lines = attempt->reader.feed(reply->isOpen() ? reply->readAll() : QByteArray());
        lines += attempt->reader.finish();
        attempt->handleLines(lines);
    } catch (const AppException &) {
        run->fail(AiClientCodes::networkError);
        co_return AttemptOutcome::ended;
    }
    if (attempt->terminal) attempt->terminal();
    if (attempt->tooLarge) run->fail(AiClientCodes::responseTooLarge);
    run->fail(AiClientCodes::streamInterrupted);
    co_return AttemptOutcome::ended;
}

QCoro::Task<> runStream(std::shared_ptr<BackendAiService::Core> core, std::shared_ptr<StreamRun> run, Json body,
                        std::optional<QString> operationId) {
    try {
        QUrl url;
        try {
            url = core->url(QStringLiteral("/ai/text/stream"));
        } catch (const AppException &error) {
            run->fail(error.code());
            co_return;
        }
        QString token;
        try {
            token = co_await core->requireToken();
        } catch (...) {
            run->fail(AiClientCodes::unauthorized);
            co_return;
        }
        if (run->silent()) co_return;
        const QString key = operationId.value_or(newOperationId());
        aiLogPromptRequest(QStringLiteral("/ai/text/stream"), body);
        const QByteArray payload = QByteArray::fromStdString(body.dump());
        if (co_await runAttempt(core, run, url, token, key, payload) == AttemptOutcome::ended) co_return;
        const auto renewed = co_await core->renewToken();
        if (!renewed || run->silent()) {
            run->fail(AiClientCodes::unauthorized);
            co_return;
        }
        if (co_await runAttempt(core, run, url, *renewed, key, payload) == AttemptOutcome::unauthorized)
            run->fail(AiClientCodes::unauthorized);
    } catch (...) {
        run->fail(AiClientCodes::networkError);
    }
}

} // namespace

std::shared_ptr<CancelToken> BackendAiService::startStream(QList<ChatMessage> messages, StreamCallbacks callbacks,
                                                           QString action, QString qualityTier, double temperature,
                                                           std::optional<QString> operationId) {
    auto run = std::make_shared<StreamRun>();
    run->token = std::make_shared<CancelToken>();
    run->callbacks = std::move(callbacks);
    run->maxTextUnits = _core->options.maxStreamTextUnits;
    Json body = Json::object();
    Json list = Json::array();
    for (const ChatMessage &message : messages) list.push_back(message.toJson());
    body["messages"] = std::move(list);
    body["action"] = json::toStd(action);
    body["qualityTier"] = json::toStd(qualityTier);
    body["temperature"] = temperature;
    // Runs on by itself; the token is all the caller keeps.
    runStream(_core, run, std::move(body), std::move(operationId));
    return run->token;
}

} // namespace inkvale
