/*
 * Opens a streamed text request to the gateway, reads its "data: " event lines as they arrive and
 * hands the text to the caller's callbacks. startStream builds the body and starts runStream,
 * which fetches a token and calls runAttempt, a second time with a renewed token if the first
 * answer is 401. Each attempt has its own reply, line reader and idle timer, while the run, shared
 * by both, holds the text so far, the cancel token and the flag that lets one ending through. An
 * ending seen in the stream is stored first and reported after the connection is closed.
 */
#include "features/ai/data/ai_exceptions.h"
#include "features/ai/data/ai_stream_line_reader.h"
#include "features/ai/data/backend_ai_service.h"
#include "features/ai/data/backend_ai_service_core.h"

#include "shared/domain/text_rules.h"

#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

namespace inkvale {

namespace {

// The JSON parser refuses a lone surrogate escape, yet the gateway may end one event with the
// first half of a pair and start the next with the second. While an event is parsed, each lone
// surrogate escape is written as this noncharacter followed by the escape's four hex digits,
// and a noncharacter already in the text is doubled, so the parsed text can be turned back
// exactly.
constexpr char16_t surrogateMark = 0xFFFF;

// Needs all six characters of an escape from `at` on, so an escape cut off by the end of the text
// gives nullopt, as does one whose digits do not parse as hex.
std::optional<char16_t> escapedUnit(const QString &text, qsizetype at) {
    if (at + 6 > text.size() || text[at] != QLatin1Char('\\') || text[at + 1] != QLatin1Char('u')) return std::nullopt;
    bool ok = false;
    const uint unit = QStringView(text).mid(at + 2, 4).toUInt(&ok, 16);
    return ok ? std::optional<char16_t>(char16_t(unit)) : std::nullopt;
}

// The payload with its lone surrogate escapes marked; `marked` tells whether the parsed text
// must be turned back.
QString markLoneSurrogates(const QString &payload, bool *marked) {
    QString out;
    out.reserve(payload.size());
    for (qsizetype at = 0; at < payload.size();) {
        const QChar c = payload[at];
        if (c.unicode() == surrogateMark) {
            out += QChar(surrogateMark);
            out += QChar(surrogateMark);
            *marked = true;
            ++at;
            continue;
        }
        // A backslash that is the last character has nothing to pair with and is copied as plain
        // text.
        if (c != QLatin1Char('\\') || at + 1 >= payload.size()) {
            out += c;
            ++at;
            continue;
        }
        const std::optional<char16_t> unit = escapedUnit(payload, at);
        if (!unit) {
            out += QStringView(payload).mid(at, 2);
            at += 2;
            continue;
        }
        if (QChar::isHighSurrogate(*unit)) {
            const std::optional<char16_t> next = escapedUnit(payload, at + 6);
            if (next && QChar::isLowSurrogate(*next)) {
                out += QStringView(payload).mid(at, 12);
                at += 12;
                continue;
            }
        }
        if (QChar::isSurrogate(*unit)) {
            out += QChar(surrogateMark);
            out += QStringView(payload).mid(at + 2, 4);
            *marked = true;
        } else if (*unit == surrogateMark) {
            // The escaped form of the mark is doubled just like the raw one, since after parsing
            // the two could not be told apart.
            out += QChar(surrogateMark);
            out += QChar(surrogateMark);
            *marked = true;
        } else {
            out += QStringView(payload).mid(at, 6);
        }
        at += 6;
    }
    return out;
}

// Reverses markLoneSurrogates and is meant only for text that went through it: after a single mark
// it takes four hex digits for granted. Two marks give back one, and a mark with d83d gives back
// the unit 0xD83D.
QString unmarkLoneSurrogates(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype at = 0; at < text.size();) {
        if (text[at].unicode() != surrogateMark) {
            out += text[at++];
        } else if (at + 1 < text.size() && text[at + 1].unicode() == surrogateMark) {
            out += QChar(surrogateMark);
            at += 2;
        } else {
            out += QChar(char16_t(QStringView(text).mid(at + 1, 4).toUInt(nullptr, 16)));
            at += 5;
        }
    }
    return out;
}

// One streamed request from its token to its one ending.
struct StreamRun {
    std::shared_ptr<CancelToken> token;
    StreamCallbacks callbacks;
    // Counted in UTF-16 units, as QString::size does, so a character outside the basic plane
    // counts as two.
    qsizetype maxTextUnits = 0;
    QString buffer;
    // The first half of a surrogate pair that ended the last chunk, kept for the next.
    QString heldHalf;
    bool ended = false;

    // True once the run has reported its ending or the caller has cancelled. No callback is
    // started after that, so a cancelled run ends without onError or onDone.
    bool silent() const { return ended || token->isCancelled(); }
    void fail(const QString &code) {
        if (silent()) return;
        // Set before the callback, so that a second ending reached from inside onError finds the
        // run already silent.
        ended = true;
        if (callbacks.onError) callbacks.onError(code);
    }
    // Appends a chunk's text and hands it on; false when the text would pass the limit.
    bool deliver(const QString &content) {
        // The half kept from the last chunk goes in front of this one. If one chunk ends with D83D
        // and the next begins with DE00, the caller gets the whole pair in the second chunk.
        QString text = std::exchange(heldHalf, QString()) + content;
        if (!text.isEmpty() && text.back().isHighSurrogate()) {
            heldHalf = text.back();
            text.chop(1);
        }
        // Must come after the trailing half is held back, or a pair split over two chunks would be
        // replaced as two broken halves.
        text = TextRules::replaceLoneSurrogates(text);
        if (text.isEmpty()) return true;
        // Text that lands exactly on the limit is accepted. On false the buffer stays as it was
        // and onChunk is not called, so the caller never sees part of the refused chunk.
        if (buffer.size() + text.size() > maxTextUnits) return false;
        buffer += text;
        if (callbacks.onChunk) callbacks.onChunk(text);
        return true;
    }
    void done() {
        if (silent()) return;
        // A first half that no second half followed.
        if (!heldHalf.isEmpty()) {
            // Cleared first because deliver puts heldHalf in front of its text; the half is to be
            // replaced, not sent along with its replacement.
            heldHalf.clear();
            if (!deliver(QString(QChar::ReplacementCharacter))) return fail(AiClientCodes::responseTooLarge);
            // onChunk has just run and may have cancelled the token.
            if (silent()) return;
        }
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

    // Aborting makes the reply finish, which lets runAttempt go on. abort() can emit finished
    // before it returns, so the flag or ending that explains the close must be set before this is
    // called.
    void close() {
        idle.reset();
        if (reply && !reply->isFinished()) reply->abort();
    }

    // Starts the silence limit afresh: once at the start and again for each batch of bytes, so it
    // bounds the gap between bytes and not the whole stream. Zero or less turns it off. The
    // callback holds the attempt weakly because the attempt owns the timer handle; a strong
    // pointer would make the two keep each other alive.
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
        bool marked = false;
        // The six characters are the "data: " prefix. A payload that does not parse, or is not an
        // object, is skipped and reading goes on.
        const Json event = json::tryParse(markLoneSurrogates(line.mid(6).trimmed(), &marked)).value_or(Json());
        if (!event.is_object()) return true;
        const auto text = [&](const char *key, const QString &fallback = {}) {
            const QString value = json::strictString(event, key, fallback);
            return marked ? unmarkLoneSurrogates(value) : value;
        };
        QString type;
        try {
            type = json::strictString(event, "type");
            if (type == QLatin1String("chunk")) {
                const QString content = text("content");
                if (content.isEmpty()) return true;
                if (!run->deliver(content)) {
                    tooLarge = true;
                    return false;
                }
                // onChunk may have cancelled the run, in which case reading stops here.
                return !run->silent();
            }
            if (type == QLatin1String("done")) {
                if (json::strictString(event, "deliveryStatus") != QLatin1String("complete")) {
                    // The stored endings capture the run and the core but not the attempt, which
                    // owns them and would otherwise hold itself alive.
                    terminal = [run = run] { run->fail(AiClientCodes::streamInterrupted); };
                    return false;
                }
                const Json billing = event.contains("billing") ? event["billing"] : Json();
                terminal = [run = run, core = core, billing] {
                    if (run->silent()) return;
                    // Billing is settled before onDone, so the caller's handler runs after it. The
                    // silent check above keeps a run cancelled in the meantime from reaching
                    // either step.
                    core->settleBilling(billing);
                    run->done();
                };
                return false;
            }
            if (type == QLatin1String("error")) {
                const QString code = TextRules::replaceLoneSurrogates(text("code", AiClientCodes::requestFailed));
                terminal = [run = run, code] { run->fail(code); };
                return false;
            }
        } catch (const AppException &) {
            // A member of another type: the event is skipped.
        }
        return true;
    }

    // Stops at the first line that ends the reading, so lines that came in the same batch after a
    // "done" or "error" event are dropped.
    void handleLines(const QStringList &lines) {
        for (const QString &line : lines) {
            if (!handleLine(line)) {
                close();
                return;
            }
        }
    }

    void onMetaData() {
        // The status is taken once. onReadyRead and runAttempt call this as well, so it does not
        // matter which of them comes first.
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
        // The body of any other status is not an event stream; it is collected for
        // aiFailedReplyCode, which runAttempt calls at the end.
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
            // Reported by runAttempt as a network error once the reply has finished.
            badText = true;
            close();
            return;
        }
        handleLines(lines);
        // A line without its end is held whole, so it counts toward the limit as well.
        if (!run->silent() && !tooLarge && run->buffer.size() + reader.pendingSize() > run->maxTextUnits) {
            tooLarge = true;
            close();
        }
    }
};

// `ended` means there is nothing left to report: the run has had its ending or was cancelled.
// `unauthorized` means a 401 about which the caller has been told nothing yet, so runStream must
// renew or report.
enum class AttemptOutcome { ended, unauthorized };

QCoro::Task<AttemptOutcome> runAttempt(std::shared_ptr<BackendAiService::Core> core, std::shared_ptr<StreamRun> run,
                                       QUrl url, QString token, QString key, QByteArray payload) {
    if (!core->transport) {
        run->fail(AiClientCodes::networkError);
        co_return AttemptOutcome::ended;
    }
    auto attempt = std::make_shared<StreamAttempt>();
    attempt->run = run;
    attempt->core = core;
    QNetworkReply *reply = core->send("POST", url, aiRequestHeaders("text/event-stream", token, key), payload);
    const AiOwnedReply owned = aiOwnReply(reply);
    attempt->reply = reply;
    attempt->rearmIdle(attempt);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [attempt] { attempt->onMetaData(); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [attempt] { attempt->onReadyRead(attempt); });
    std::weak_ptr<StreamAttempt> weak = attempt;
    // The token is shared with the caller and lives through both attempts, so it refers to this
    // one weakly and does not keep a finished attempt alive.
    run->token->onCancel([weak] {
        if (const auto a = weak.lock()) a->close();
    });
    if (!reply->isFinished()) co_await reply;
    attempt->idle.reset();
    // Drops the handlers, and with them their strong references to the attempt. What is still
    // unread is taken below.
    QObject::disconnect(reply, nullptr, reply, nullptr);
    // Comes before the error checks: closing the connection after "done" leaves the reply with an
    // abort error, which would otherwise be reported as a network failure.
    if (attempt->terminal) attempt->terminal();
    if (run->silent()) co_return AttemptOutcome::ended;
    if (attempt->tooLarge) {
        run->fail(AiClientCodes::responseTooLarge);
        co_return AttemptOutcome::ended;
    }
    attempt->onMetaData();
    // Qt also sets an error for HTTP statuses such as 403 or 500. Counting it only with status 200
    // lets those replies go on to the code taken from their body.
    const bool transportFailure = reply->error() != QNetworkReply::NoError && attempt->status == 200;
    if (attempt->timedOut || attempt->badText || !attempt->status || transportFailure) {
        run->fail(AiClientCodes::networkError);
        co_return AttemptOutcome::ended;
    }
    if (*attempt->status == 401) co_return AttemptOutcome::unauthorized;
    if (*attempt->status != 200) {
        if (reply->isOpen()) attempt->errorBody += reply->readAll();
        // What came with the end is held to the same cap as what came before it.
        if (attempt->errorBody.size() > core->options.maxTextReplyBytes) {
            run->fail(AiClientCodes::responseTooLarge);
            co_return AttemptOutcome::ended;
        }
        run->fail(aiFailedReplyCode(*attempt->status, QString::fromUtf8(attempt->errorBody)));
        co_return AttemptOutcome::ended;
    }
    try {
        // Bytes that arrived with the end may not have been handed out by readyRead, and finish()
        // gives up a last line that had no line break. Either may hold the "done" event.
        QStringList lines = attempt->reader.feed(reply->isOpen() ? reply->readAll() : QByteArray());
        lines += attempt->reader.finish();
        attempt->handleLines(lines);
    } catch (const AppException &) {
        run->fail(AiClientCodes::networkError);
        co_return AttemptOutcome::ended;
    }
    if (attempt->terminal) attempt->terminal();
    if (attempt->tooLarge) run->fail(AiClientCodes::responseTooLarge);
    // Takes effect only if nothing above has ended the run, since fail does nothing on a silent
    // one: the server closed the stream without a "done" or "error" event.
    run->fail(AiClientCodes::streamInterrupted);
    co_return AttemptOutcome::ended;
}

QCoro::Task<> runStream(std::shared_ptr<BackendAiService::Core> core, std::shared_ptr<StreamRun> run, Json body,
                        std::optional<QString> operationId) {
    try {
        // The service was disposed: its HTTP client is closed.
        if (!core->transport) {
            run->fail(AiClientCodes::networkError);
            co_return;
        }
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
        // One key and one payload serve both attempts, so the repeat after a renewed token carries
        // the same operation key as the first try.
        const QString key = operationId.value_or(newOperationId());
        aiLogPromptRequest(QStringLiteral("/ai/text/stream"), body);
        const QByteArray payload = QByteArray::fromStdString(body.dump());
        if (co_await runAttempt(core, run, url, token, key, payload) == AttemptOutcome::ended) co_return;
        // The token is renewed once at most; a second 401 ends the session below.
        const auto renewed = co_await core->renewToken();
        if (!renewed || run->silent()) {
            run->fail(AiClientCodes::unauthorized);
            co_return;
        }
        if (co_await runAttempt(core, run, url, *renewed, key, payload) == AttemptOutcome::unauthorized) {
            co_await core->endRefusedSession(*renewed);
            run->fail(AiClientCodes::unauthorized);
        }
    } catch (...) {
        // Nobody awaits this task, so an exception leaving it would reach no one. Here it becomes
        // the run's ending, unless there already was one.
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
    // A QCoro task runs at once up to its first suspension, so onError may already have been
    // called when the caller receives the token, for instance when there is no transport.
    return run->token;
}

} // namespace inkvale
