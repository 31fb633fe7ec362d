#include "features/story/data/writing_session_store.h"

#include "app/navigation/app_location.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"

#include <QHash>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

namespace inkvale {

namespace {

constexpr int writingSessionMaxNodePath = 32;
constexpr qsizetype writingSessionAnchorUnits = 80;

// An integer JSON number that fits a signed 64-bit value; decimals are not integers.
std::optional<qint64> writingSessionInteger(const Json &value) {
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
        return static_cast<qint64>(unsignedValue);
    }
    if (value.is_number_integer()) return value.get<qint64>();
    return std::nullopt;
}

const Json *writingSessionMember(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

qint64 writingSessionNonNegative(const Json &object, const char *key) {
    const Json *member = writingSessionMember(object, key);
    if (!member) return 0;
    const auto value = writingSessionInteger(*member);
    return value ? std::max<qint64>(0, *value) : 0;
}

} // namespace

namespace detail {
// The session each work last had written in this run, with the serial of that write.
struct WritingSessionRecent {
    WritingSession session;
    quint64 serial = 0;
};

struct WritingSessionState {
    QHash<QString, WritingSessionRecent> recent;
    QHash<QString, std::shared_ptr<WritingSessionWriteGate>> pending;
    quint64 nextSerial = 0;
};
} // namespace detail

namespace {

detail::WritingSessionState &writingSessionState() {
    static detail::WritingSessionState state;
    return state;
}

QCoro::Task<> writingSessionWriteStep(std::shared_ptr<detail::WritingSessionWriteGate> previous,
                                      std::shared_ptr<detail::WritingSessionWriteGate> gate, QString workId,
                                      quint64 serial) {
    try {
        if (previous && !previous->isDone()) {
            co_await qCoro(previous.get(), &detail::WritingSessionWriteGate::finished);
        }
        // Runs after the caller's current work, so a burst of writes collapses to one; also
        // keeps a long chain from nesting inside the previous step's signal.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        const auto preferences = AppPreferences::shared();
        const auto &state = writingSessionState();
        const auto recent = state.recent.constFind(workId);
        if (preferences && recent != state.recent.constEnd() && recent->serial == serial) {
            preferences->setValue(WritingSessionStore::key(workId), json::dump(recent->session.toJson()));
        }
    } catch (...) {
        // A lost position is not worth disturbing the author; the next write tries again.
    }
    gate->finish();
}

QCoro::Task<> writingSessionAwaitGate(std::shared_ptr<detail::WritingSessionWriteGate> gate) {
    if (!gate->isDone()) co_await qCoro(gate.get(), &detail::WritingSessionWriteGate::finished);
}

} // namespace

std::optional<WritingSession> WritingSession::decode(const std::optional<QString> &text) {
    if (!text || text->isEmpty()) return std::nullopt;
    try {
        const auto parsed = json::tryParse(*text);
        if (!parsed || !parsed->is_object()) return std::nullopt;
        const Json &object = *parsed;
        const Json *version = writingSessionMember(object, "version");
        if (!version || !version->is_number() || *version != 1) return std::nullopt;

        WritingSession session;
        const Json *workId = writingSessionMember(object, "workId");
        const Json *chapterId = writingSessionMember(object, "chapterId");
        if (!workId || !workId->is_string() || !chapterId || !chapterId->is_string()) return std::nullopt;
        session.workId = json::toQString(workId->get<std::string>());
        session.chapterId = json::toQString(chapterId->get<std::string>());
        if (session.workId.isEmpty() || session.chapterId.isEmpty()) return std::nullopt;

        const Json *nodePath = writingSessionMember(object, "nodePath");
        if (!nodePath || !nodePath->is_array() || nodePath->size() > writingSessionMaxNodePath) return std::nullopt;
        for (const auto &element : *nodePath) {
            const auto index = writingSessionInteger(element);
            if (!index || *index < 0) return std::nullopt;
            session.nodePath << *index;
        }

        session.cursorOffset = writingSessionNonNegative(object, "cursorOffset");
        session.firstVisibleBlock = writingSessionNonNegative(object, "firstVisibleBlock");
        session.updatedAt = writingSessionNonNegative(object, "updatedAt");

        const Json *alignment = writingSessionMember(object, "firstVisibleAlignment");
        if (alignment && alignment->is_number()) {
            const double value = alignment->get<double>();
            if (std::isfinite(value)) session.firstVisibleAlignment = std::clamp(value, 0.0, 1.0);
        }

        const Json *anchor = writingSessionMember(object, "paragraphAnchor");
        if (anchor && anchor->is_string()) {
            session.paragraphAnchor = json::toQString(anchor->get<std::string>()).left(writingSessionAnchorUnits);
        }
        return session;
    } catch (...) {
        return std::nullopt;
    }
}

Json WritingSession::toJson() const {
    Json path = Json::array();
    for (const qint64 index : nodePath) path.push_back(index);
    Json object = Json::object();
    object["version"] = 1;
    object["workId"] = json::string(workId);
    object["chapterId"] = json::string(chapterId);
    object["nodePath"] = std::move(path);
    object["cursorOffset"] = cursorOffset;
    object["paragraphAnchor"] = json::string(paragraphAnchor);
    object["firstVisibleBlock"] = firstVisibleBlock;
    object["firstVisibleAlignment"] = firstVisibleAlignment;
    object["updatedAt"] = updatedAt;
    return object;
}

std::optional<QString> WritingSession::preferredChapter(const QStringList &chapterIds,
                                                        const std::optional<WritingSession> &session) {
    if (chapterIds.isEmpty()) return std::nullopt;
    if (session && chapterIds.contains(session->chapterId)) return session->chapterId;
    return chapterIds.last();
}

QString WritingSessionStore::key(const QString &workId) {
    return QStringLiteral("library.writing_session.v1.") + AppLocation::encodeUriComponent(workId);
}

QCoro::Task<std::optional<WritingSession>> WritingSessionStore::read(QString workId) {
    if (workId.isEmpty()) co_return std::nullopt;
    const auto &state = writingSessionState();
    if (const auto it = state.recent.constFind(workId); it != state.recent.constEnd()) co_return it->session;
    try {
        const auto preferences = AppPreferences::shared();
        if (const auto it = state.recent.constFind(workId); it != state.recent.constEnd()) co_return it->session;
        if (!preferences) co_return std::nullopt;
        const auto session = WritingSession::decode(preferences->getString(key(workId)));
        if (session && session->workId == workId) co_return session;
        co_return std::nullopt;
    } catch (...) {
        if (const auto it = state.recent.constFind(workId); it != state.recent.constEnd()) co_return it->session;
        co_return std::nullopt;
    }
}

QCoro::Task<> WritingSessionStore::write(WritingSession session) {
    if (session.workId.isEmpty() || session.chapterId.isEmpty()) co_return;
    auto &state = writingSessionState();
    const QString workId = session.workId;
    const quint64 serial = ++state.nextSerial;
    state.recent.insert(workId, detail::WritingSessionRecent{std::move(session), serial});
    auto previous = state.pending.value(workId);
    auto gate = std::make_shared<detail::WritingSessionWriteGate>();
    state.pending.insert(workId, gate);
    auto step = writingSessionWriteStep(previous, gate, workId, serial);
    detachTask(std::move(step), QStringLiteral("writing_session"));
    co_await writingSessionAwaitGate(gate);
}

void WritingSessionStore::resetForTesting() {
    auto &state = writingSessionState();
    state.recent.clear();
    state.pending.clear();
}

} // namespace inkvale
