/*
 * Checks the caching of the category catalogue with a scripted source and a clock that the test
 * moves by hand: callers share a running fetch, a list stays fresh for a time, and failed and
 * empty answers leave different states behind. The source hands out its answers in order and
 * counts the fetches, so each step of the single test builds on the answers used up before it.
 */
#include "app/platform/app_tasks.h"
#include "features/community/data/community_category_catalog.h"
#include "features/community/data/community_category_repository.h"
#include "manual_clock.h"
#include "test_support.h"

#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Answers each fetch with the next scripted outcome (a list, or a failure when none is
// scripted), once the test opens the gate.
class ScriptedCategories : public CommunityCategoryRepository {
public:
    ScriptedCategories() { _gate.setSingleShot(true); }

    QList<std::optional<QList<CommunityCategoryOption>>> answers;
    int fetches = 0;
    bool held = false;

    // The gate opens through a zero-length timer, so a waiting fetch goes on from the event loop
    // and not inside this call. Clearing held lets later fetches pass without waiting.
    void open() {
        held = false;
        _gate.start(0);
    }

    QCoro::Task<QList<CommunityCategoryOption>> fetchCategories() override {
        // Counted before the wait, so a fetch that is still held is already included.
        ++fetches;
        if (held) co_await qCoro(&_gate, &QTimer::timeout);
        // A scripted nullopt and an empty script both end in the exception below.
        const auto answer = answers.isEmpty() ? std::nullopt : answers.takeFirst();
        if (!answer) throw AppException(QStringLiteral("network"), QStringLiteral("offline"));
        co_return *answer;
    }

private:
    QTimer _gate;
};

CommunityCategoryOption option(const char *name, const char *title, std::optional<QString> english = std::nullopt) {
    return {QString::fromUtf8(name), QString::fromUtf8(title), std::move(english), CommunityCategoryGroup::novel};
}

// The catalogue and the target are references held across the wait, so both must outlive the task.
// The target is written only when the load completes.
QCoro::Task<> loadInto(CommunityCategoryCatalog &catalog, std::shared_ptr<CommunityCategoryRepository> source,
                       QList<CommunityCategoryOption> &into) {
    into = co_await catalog.ensureLoaded(source);
}

TEST(CommunityCategoryCatalogTest, OneSharedFetchAFreshCacheAndFailuresThatKeepTheLastList) {
    const auto clock = std::make_shared<test::ManualClock>();
    CommunityCategoryCatalog catalog(clock);
    const auto source = std::make_shared<ScriptedCategories>();
    const QList<CommunityCategoryOption> first = {option("fantasy", "玄幻", QStringLiteral("Fantasy")),
                                                  option("romance", "言情")};
    // One answer for each expected fetch: a list, a failure, an empty list, and the first list
    // again.
    source->answers = {first, std::nullopt, QList<CommunityCategoryOption>{}, first};
    EXPECT_EQ(catalog.titleFor(QStringLiteral("fantasy"), false), std::nullopt);

    // Two callers during one fetch share it.
    source->held = true;
    QList<CommunityCategoryOption> a;
    QList<CommunityCategoryOption> b;
    detachTask(loadInto(catalog, source, a));
    detachTask(loadInto(catalog, source, b));
    source->open();
    ASSERT_TRUE(test::waitUntil([&] { return a.size() == 2 && b.size() == 2; }));
    EXPECT_EQ(source->fetches, 1);
    // "romance" has no English title, so asking for English gives its main title. Names are
    // matched with their case, so "Fantasy" finds nothing.
    EXPECT_EQ(catalog.titleFor(QStringLiteral("fantasy"), true), QStringLiteral("Fantasy"));
    EXPECT_EQ(catalog.titleFor(QStringLiteral("romance"), true), QStringLiteral("言情"));
    EXPECT_EQ(catalog.titleFor(QStringLiteral("Fantasy"), false), std::nullopt);

    // Fresh for six hours; then a failed fetch keeps the list and the next call tries again.
    clock->advance(CommunityCategoryCatalog::freshForMs - 1);
    EXPECT_EQ(blockingWait(catalog.ensureLoaded(source)), first);
    EXPECT_EQ(source->fetches, 1);
    // One millisecond earlier the cached list was still used. At exactly freshForMs it counts as
    // old, and the second fetch, a failure, gives back the first list.
    clock->advance(1);
    EXPECT_EQ(blockingWait(catalog.ensureLoaded(source)), first);
    EXPECT_EQ(source->fetches, 2);
    // An empty answer empties the catalogue, and an empty catalogue fetches again.
    EXPECT_TRUE(blockingWait(catalog.ensureLoaded(source)).isEmpty());
    EXPECT_EQ(catalog.titleFor(QStringLiteral("fantasy"), false), std::nullopt);
    EXPECT_EQ(blockingWait(catalog.ensureLoaded(source)), first);
    EXPECT_EQ(source->fetches, 4);
}

} // namespace
