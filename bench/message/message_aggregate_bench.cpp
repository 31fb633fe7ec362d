// Folding activity messages, as every rebuild of the activity tab does: 1,000 and 10,000
// messages spread over three days, a third of them sharing the keys of a few works.
// Targets: median at most 5 ms for 10,000; the 10,000 / 1,000 ratio at most 12 (linear).
#include "features/message/domain/message_aggregate.h"
#include "features/message/domain/private_conversations.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

QList<MessageItem> messages(int count) {
    constexpr qint64 threeDays = 3 * 86'400'000LL;
    const qint64 newest = 1'700'000'000'000;
    QRandomGenerator random(11);
    QList<MessageItem> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        MessageItem message;
        message.id = QStringLiteral("m-%1").arg(i);
        message.type = MessageType::trend;
        message.event = i % 2 == 0 ? MessageEvent::favor : MessageEvent::comment;
        // A third on twenty shared works, the rest each about their own.
        message.refer = i % 3 == 0 ? QStringLiteral(" s-%1 ").arg(random.bounded(20)) : QStringLiteral("own-%1").arg(i);
        // Newest first, as the server lists them.
        message.created = newest - qint64(i) * threeDays / count;
        list.append(message);
    }
    return list;
}

void BM_aggregateTrend(benchmark::State &state) {
    const QList<MessageItem> list = messages(int(state.range(0)));
    for (auto _ : state) {
        QList<MessageAggregate> folded = aggregateTrend(list);
        benchmark::DoNotOptimize(folded);
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_aggregateTrend)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

namespace {

// Direct messages of the fallback list: half sent, half received, over 50 or 2,000 peers.
void BM_aggregatePrivateConversations(benchmark::State &state) {
    const int count = int(state.range(0));
    const int peers = count >= 10'000 ? 2000 : 50;
    QRandomGenerator random(13);
    QList<MessageItem> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        MessageItem message;
        message.id = QStringLiteral("p-%1").arg(i);
        message.type = MessageType::private_;
        const QString peer = QStringLiteral("u-%1").arg(random.bounded(peers));
        const bool inbound = i % 2 == 0;
        message.fromId = inbound ? peer : QStringLiteral("u-me");
        message.toId = inbound ? QStringLiteral("u-me") : peer;
        message.fromName = inbound ? QStringLiteral("Peer") : QString();
        message.message = QStringLiteral("hello");
        message.created = 1'700'000'000'000 - i;
        message.isRead = i % 3 != 0;
        list.append(message);
    }
    const QString me = QStringLiteral("u-me");
    for (auto _ : state) {
        QList<MessageConversation> rows = aggregatePrivateConversations(list, me);
        benchmark::DoNotOptimize(rows);
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_aggregatePrivateConversations)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
