/*
 * Sets up stories, rhythm trees and scripted AI replies for tests, and reads back what a run
 * stored or sent. Helpers wait for repository coroutines to finish, so a test can call them like
 * plain functions. JSON calls pass through a wrapper that counts them and lets the test act first,
 * and then go on to the gateway client. Replies have to be scripted before the code under test
 * asks for them.
 */
#include "ladder_story_fixture.h"

#include "app/platform/app_tasks.h"
#include "features/ai/data/backend_ai_service.h"
#include "features/ai/data/rhythm_node_analysis_preflight_service.h"
#include "features/story/data/story_repository.h"

namespace inkvale::test {

QCoro::Task<AiJsonResult> HookedAiService::analyzeJsonWithOptions(QString action, QList<ChatMessage> messages,
                                                                  QString qualityTier, double temperature,
                                                                  AiJsonCallOptions options) {
    // Counted before the hook runs and also when there is none, so a hook that reads calls already
    // finds its own call included.
    const int call = ++calls;
    // The messages are complete by now, so a story change made in the hook comes too late for this
    // prompt but before its answer. If the hook throws, no request goes out.
    if (beforeCall) co_await beforeCall(call);
    co_return co_await _inner->analyzeJsonWithOptions(action, messages, qualityTier, temperature, options);
}

std::shared_ptr<CancelToken> HookedAiService::startStream(QList<ChatMessage> messages, StreamCallbacks callbacks,
                                                          QString action, QString qualityTier, double temperature,
                                                          std::optional<QString> operationId) {
    // Streams pass straight through: they neither raise calls nor run the hook.
    return _inner->startStream(std::move(messages), std::move(callbacks), std::move(action), std::move(qualityTier),
                               temperature, std::move(operationId));
}

// runs is built from story.database, so story must stay declared before runs in the class, because
// members are initialized in that order.
LadderStoryTest::LadderStoryTest()
    : runs(std::make_shared<WholeBookAnalysisRepository>(story.database)),
      ai(std::make_shared<HookedAiService>(std::shared_ptr<AiService>(service()))) {
    // The lambda holds this, so code that was given the sleeper must not use it after the fixture
    // is gone.
    sleeper = [this](qint64 ms) -> QCoro::Task<> {
        waits << ms;
        co_return;
    };
}

QString LadderStoryTest::newWork(int count, const QList<int> &blank) {
    const QString work = story.newWork(QStringLiteral("长夜"));
    for (int n = 1; n <= count; ++n) {
        // One arg call fills both places of %1. A blank chapter still gets its body: newWork(3,
        // {2}) stores "正文2。" for chapter 2 with an empty summary.
        const QString summary = blank.contains(n) ? QString() : QStringLiteral("第%1章概要：%1号事件推进。").arg(n);
        story.addChapter(work, QStringLiteral("第%1章").arg(n), QStringLiteral("正文%1。").arg(n), summary);
    }
    return work;
}

QString LadderStoryTest::chapterAt(const QString &workId, int number) {
    const QList<StoryChapter> chapters = blockingWait(story.repository->listChapters(workId));
    for (const StoryChapter &chapter : chapters) {
        // sortOrder counts from 0, so number 1 finds the chapter with sortOrder 0. A number
        // without a chapter gives an empty id.
        if (chapter.sortOrder + 1 == number) return chapter.id;
    }
    return {};
}

RhythmTreeWritten LadderStoryTest::writeTree(const QString &workId, const QString &text) {
    return writeRhythmTree(*story.repository, workId, text);
}

Json LadderStoryTest::payloadOf(const QString &workId, const QString &title) {
    return json::parse(block(workId, title).payloadJson);
}

void LadderStoryTest::setBlockColumn(const QString &blockId, const QString &column, const QString &value) {
    // Placeholders can bind values but not column names, so the name goes into the SQL text and
    // must be a real column; value and id are bound.
    story.exec(QStringLiteral("UPDATE story_blocks SET \"%1\" = ? WHERE id = ?").arg(column),
               {SqlValue(value), SqlValue(blockId)});
}

void LadderStoryTest::markFresh(const QString &workId, const QStringList &titles) {
    RhythmHierarchyReader reader(story.repository);
    for (const QString &title : titles) {
        // Loaded again for each title, because the writes for the title before it changed the
        // stored tree. A parent is thus computed from its children as they now stand, which is why
        // titles go bottom up.
        const RhythmHierarchy hierarchy = blockingWait(reader.load(workId));
        const RhythmTreeOutlineNode node = outlineNode(workId, title);
        const std::optional<QString> fingerprint =
            RhythmNodeAnalysisPreflightService::_computeNodeFingerprint(hierarchy, node);
        ASSERT_TRUE(fingerprint) << title.toStdString();
        // Starts from the stored payload and sets two keys, so the rest of the node's data
        // survives.
        Json payload = payloadOf(workId, title);
        payload["summaryFingerprint"] = json::string(*fingerprint);
        payload["summaryOrigin"] = "aiDerived";
        const QString blockId = block(workId, title).id;
        setBlockColumn(blockId, QStringLiteral("payload_json"), json::dump(payload));
        setBlockColumn(blockId, QStringLiteral("source_type"), QStringLiteral("ai"));
    }
}

RhythmTreeOutlineNode LadderStoryTest::outlineNode(const QString &workId, const QString &title) {
    RhythmHierarchyReader reader(story.repository);
    const RhythmHierarchy hierarchy = blockingWait(reader.load(workId));
    for (const RhythmTreeOutlineNode &node : hierarchy.outline->nodesById) {
        if (node.title == title) return node;
    }
    // A function that returns a value cannot use ASSERT, so a missing title is recorded as a
    // failure and an empty node goes back to the caller.
    ADD_FAILURE() << "no node " << title.toStdString();
    return {};
}

QString LadderStoryTest::nodeRun(const QString &workId) {
    return blockingWait(runs->createNodeRun(QStringLiteral("chapter_ancestors"), QStringLiteral("n"), Json::object(),
                                            Json::object(), workId))
        .id;
}

QStringList LadderStoryTest::itemLines(const QString &runId) {
    QStringList lines;
    for (const AiAnalysisRunItem &item : items(runId)) {
        const Json after = WholeBookAnalysisRepository::decodeJson(item.afterJson);
        const Json before = WholeBookAnalysisRepository::decodeJson(item.beforeJson);
        // A reason in the after state wins, and the title of the before state is used only when
        // there is no such key. An empty detail also drops its slash, leaving "kind/action".
        const QString detail = after.contains("reason") ? json::readString(after, "reason")
                                                        : json::readString(before, "title");
        lines << item.kind + QLatin1Char('/') + item.action + (detail.isEmpty() ? QString() : QLatin1Char('/') + detail);
    }
    return lines;
}

RollbackReport LadderStoryTest::rollback(const QString &runId) {
    BookAnalysisAutoAdopter adopter(story.repository, runs);
    return blockingWait(adopter.rollbackRun(runId));
}

QString LadderStoryTest::userTextOf(qsizetype index) {
    const QList<FakeRequest> requests = aiRequests(fakeai::jsonPath);
    if (index >= requests.size()) return {};
    // The user text is taken from the second message, so this depends on the order of messages in
    // the prompt. An index past the last request has already returned an empty string.
    return json::toQString((*requests.at(index).json)["messages"][1]["content"].get<std::string>());
}

void LadderStoryTest::scriptSummaries(const QList<Json> &replies) {
    QList<LoopbackHttpServer::Reply> steps;
    for (const Json &reply : replies) steps << fakeai::jsonOk(reply);
    backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, steps);
}

} // namespace inkvale::test
