/*
 * Checks how a work's location is split into its parts, how the route cache keeps a stack of pages
 * per work, and how a page stack reports pushes and pops. The cache takes over the pages it is
 * offered, gathers the changes of one event loop turn into one notification and deletes dropped
 * pages only after listeners were told. The cache tests therefore make their changes, call
 * settle() and then compare the notification count, the deleted names and the stack. The last test
 * uses a real page stack and looks at the order of the route events.
 */
#include "app/desktop/desktop_work_page_stack.h"
#include "app/desktop/desktop_work_route_cache.h"
#include "app/desktop/desktop_work_route_state.h"
#include "app/navigation/app_route_observer.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Each expected state lists the work id, the chapter id and whether the location is the bare one.
// A query or a further path part clears that flag. The path is split before decoding, so
// "a%2Fb%20c" is one id, "a/b c". A work id that is blank after decoding gives the default state,
// whereas a blank chapter id still keeps its work.
TEST(DesktopWorkRouteStateTest, LocationsTable) {
    const struct {
        const char *location;
        DesktopWorkRouteState expected;
    } cases[] = {
        {"/library/work/w1", {"w1", "", true}},
        {"/library/work/w1?tab=plot", {"w1", "", false}},
        {"/library/work/w1/chapter/c9", {"w1", "c9", false}},
        {"/library/work/w1/chapter/c9?reveal=3", {"w1", "c9", false}},
        {"/library/work/w1/chapter/%20%20", {"w1", "", false}},
        {"/library/work/w1/graph/g1", {"w1", "", false}},
        {"/library/work/a%2Fb%20c", {"a/b c", "", true}},
        {"/library/work/%20", {}},
        {"/library/work", {}},
        {"/library/works/w1", {}},
        {"/work/library/w1", {}},
        {"/home", {}},
        {"", {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DesktopWorkRouteState::fromLocation(QString::fromUtf8(c.location)), c.expected) << c.location;
    }
}

// A cache with a change counter and pages that count their own deletion.
class RouteCacheTest : public ::testing::Test {
protected:
    RouteCacheTest() {
        QObject::connect(&cache, &DesktopWorkRouteCache::changed, [this] {
            ++notifications;
            // Pages dropped by this change are still alive while listeners are told.
            for (const auto &page : watched) aliveWhileNotified << bool(page);
        });
    }

    // The pages still held go while this fixture can still count them.
    void TearDown() override {
        // Disposing queues or starts the deletions and settle() completes them, so the destroyed
        // handlers run while the list they write to still exists.
        cache.dispose();
        settle();
    }

    // The page has no parent: whoever calls this hands it to the cache, which then has to delete
    // it. Its name is captured, so it can be logged when the widget is already going away.
    QWidget *page(const QString &name) {
        auto *widget = new QWidget;
        widget->setObjectName(name);
        QObject::connect(widget, &QObject::destroyed, [this, name] { deleted << name; });
        return widget;
    }

    // The part before the query is the key under which the cache knows a page:
    // "/library/work/w1/chapter/c1?reveal=4" has the same key as the location without "?reveal=4".
    static QString path(const QString &location) { return location.section(QLatin1Char('?'), 0, 0); }
    bool add(const QString &work, const QString &location, const QString &name) {
        return cache.update(location, page(name), path(location), work);
    }

    // Lists a work's entries from bottom to top as "location=name", with "-" for a page that has
    // been deleted, so one comparison covers order, locations and pages.
    QStringList stack(const QString &work) const {
        QStringList result;
        for (const auto &entry : cache.entriesOf(work)) {
            result << entry.location + QLatin1Char('=') + (entry.page ? entry.page->objectName() : QStringLiteral("-"));
        }
        return result;
    }

    // Runs queued notifications and deferred deletions.
    void settle() {
        // The order matters: queued notifications run first, while dropped pages are alive.
        // processEvents leaves deferred deletions alone, so these are sent explicitly afterwards.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Members are destroyed in reverse order, so the cache outlives the lists below it. That is
    // why TearDown has to empty it beforehand.
    DesktopWorkRouteCache cache;
    int notifications = 0;
    QStringList deleted;
    QList<QPointer<QWidget>> watched;
    QList<bool> aliveWhileNotified;
};

TEST_F(RouteCacheTest, UpdatesInOneTurnNotifyOnceAndReplaceInPlace) {
    EXPECT_TRUE(add("w1", "/library/work/w1", "A"));
    EXPECT_TRUE(add("w1", "/library/work/w1/chapter/c1", "B"));
    EXPECT_TRUE(add("w1", "/library/work/w1/graph/g1", "C"));
    EXPECT_EQ(notifications, 0); // never during the build that updates
    settle();
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(cache.hasShownChapter("w1"));

    // The same page again changes nothing and schedules nothing; the offered copy goes.
    EXPECT_FALSE(add("w1", "/library/work/w1/chapter/c1", "B2"));
    settle();
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(deleted, QStringList({"B2"}));

    // Another query for a known path replaces that entry in place; the pages above stay.
    watched = {cache.entriesOf("w1").at(1).page};
    EXPECT_TRUE(add("w1", "/library/work/w1/chapter/c1?reveal=4", "B3"));
    settle();
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(aliveWhileNotified, QList<bool>({true}));
    EXPECT_EQ(deleted, QStringList({"B2", "B"}));
    EXPECT_EQ(stack("w1"), QStringList({"/library/work/w1=A", "/library/work/w1/chapter/c1?reveal=4=B3",
                                        "/library/work/w1/graph/g1=C"}));

    // A blank work id is refused and its page deleted.
    EXPECT_FALSE(add("  ", "/library/work/%20", "X"));
    settle();
    EXPECT_TRUE(deleted.contains("X"));
    EXPECT_EQ(cache.workIds(), QStringList({"w1"}));
}

TEST_F(RouteCacheTest, HoldsAndRelocateKeepThePage) {
    add("w1", "/library/work/w1?tab=write", "Work");
    settle();
    // The work id is trimmed before the look-up. The path finds the entry, and the full location
    // must match too, so the same page with "tab=plot" is not held.
    EXPECT_TRUE(cache.holds(" w1 ", "/library/work/w1", "/library/work/w1?tab=write"));
    EXPECT_FALSE(cache.holds("w1", "/library/work/w1", "/library/work/w1?tab=plot"));
    EXPECT_FALSE(cache.holds("w2", "/library/work/w2", "/library/work/w2"));

    EXPECT_TRUE(cache.relocate("w1", "/library/work/w1", "/library/work/w1?tab=plot"));
    EXPECT_FALSE(cache.relocate("w1", "/library/work/w1/chapter/c1", "/library/work/w1/chapter/c1"));
    settle();
    // One notification for the add and one for the successful relocation. The relocation of an
    // unknown path adds none.
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(stack("w1"), QStringList({"/library/work/w1?tab=plot=Work"}));
    EXPECT_TRUE(deleted.isEmpty());
    // The result says that the path was found, not that something changed: the location is already
    // the stored one, so it is true without a notification.
    EXPECT_TRUE(cache.relocate("w1", "/library/work/w1", "/library/work/w1?tab=plot"));
    settle();
    EXPECT_EQ(notifications, 2); // nothing changed
}

TEST_F(RouteCacheTest, ActivateAndPopLastDropPagesOnce) {
    add("w1", "/library/work/w1", "A");
    add("w1", "/library/work/w1/chapter/c1", "B");
    add("w1", "/library/work/w1/graph/g1", "C");
    settle();
    EXPECT_FALSE(cache.activate("w1", "/library/work/w1/graph/g1")); // already the top
    EXPECT_FALSE(cache.activate("w1", "/library/work/w1/other"));
    EXPECT_FALSE(cache.activate("w2", "/library/work/w2"));

    watched = {cache.entriesOf("w1").at(1).page, cache.entriesOf("w1").at(2).page};
    EXPECT_TRUE(cache.activate("w1", "/library/work/w1"));
    // Activating the bottom entry drops the two above it, but their deletion is deferred. Nothing
    // has been destroyed before settle() runs.
    EXPECT_TRUE(deleted.isEmpty());
    settle();
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(aliveWhileNotified, QList<bool>({true, true}));
    EXPECT_EQ(deleted, QStringList({"B", "C"}));
    EXPECT_EQ(stack("w1"), QStringList({"/library/work/w1=A"}));
    // With a single entry left there is nothing to return to, so the pop gives no value and the
    // entry stays.
    EXPECT_FALSE(cache.popLast("w1").has_value());
    EXPECT_FALSE(cache.activate("w1", "/library/work/w1"));

    add("w1", "/library/work/w1/chapter/c2", "D");
    const auto top = cache.popLast("w1");
    ASSERT_TRUE(top.has_value());
    // popLast returns the entry that is now on top, A, and not the removed D.
    EXPECT_EQ(top->page->objectName(), QStringLiteral("A"));
    settle();
    EXPECT_EQ(notifications, 3); // the push and the pop of one turn
    EXPECT_EQ(deleted, QStringList({"B", "C", "D"}));
}

TEST_F(RouteCacheTest, RemoveRetainOnlyAndDispose) {
    add("w1", "/library/work/w1/chapter/c1", "A");
    add("w2", "/library/work/w2", "B");
    add("w3", "/library/work/w3/chapter/c1", "C");
    settle();

    // "w9" is not in the cache and has no effect. Dropping both w1 and w3 counts as one change,
    // which takes the count from 1 to 2.
    cache.retainOnly({"w2", "w9"});
    settle();
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(cache.workIds(), QStringList({"w2"}));
    EXPECT_FALSE(cache.hasShownChapter("w1"));
    EXPECT_FALSE(cache.hasShownChapter("w3"));
    EXPECT_EQ(deleted, QStringList({"A", "C"}));
    cache.retainOnly({"w2"});
    cache.remove("w7");
    settle();
    EXPECT_EQ(notifications, 2);

    add("w2", "/library/work/w2/chapter/c5", "D");
    settle();
    cache.remove("w2");
    settle();
    // Two more than before: one for the added chapter and one for the removal. They count
    // separately because settle() ran between them.
    EXPECT_EQ(notifications, 4);
    EXPECT_FALSE(cache.hasShownChapter("w2"));
    EXPECT_TRUE(cache.workIds().isEmpty());

    // A notification scheduled before dispose is never delivered.
    add("w4", "/library/work/w4", "E");
    cache.dispose();
    settle();
    EXPECT_EQ(notifications, 4);
    EXPECT_TRUE(cache.entriesOf("w4").isEmpty());
    EXPECT_TRUE(deleted.contains("E"));
    // A disposed cache still takes over the offered page and deletes it, though it refuses the
    // update.
    EXPECT_FALSE(add("w4", "/library/work/w4", "F"));
    settle();
    EXPECT_EQ(notifications, 4);
    EXPECT_EQ(deleted.count("E") + deleted.count("F"), 2);
}

// The stack compares each new page list with the last one. A longer list is a push, a shorter one
// a pop, and a different top at the same depth is a replacement without events.
TEST(DesktopWorkPageStackTest, PushesAndPopsReachTheRouteObserver) {
    AppRouteObserver observer;
    QStringList events;
    const auto name = [](QWidget *w) { return w ? w->objectName() : QStringLiteral("-"); };
    QObject::connect(&observer, &AppRouteObserver::didPush,
                     [&](QWidget *page, QWidget *below) { events << "push " + name(page) + " over " + name(below); });
    QObject::connect(&observer, &AppRouteObserver::didPop,
                     [&](QWidget *page, QWidget *below) { events << "pop " + name(page) + " to " + name(below); });
    QObject::connect(&observer, &AppRouteObserver::covered, [&](QWidget *page) { events << "covered " + name(page); });
    QObject::connect(&observer, &AppRouteObserver::uncovered, [&](QWidget *page) { events << "uncovered " + name(page); });

    DesktopWorkPageStack stack;
    RouteObserverForwarder forwarder(&observer);
    // The forwarder has to observe the stack before the first setPages, or the push of A would be
    // missed.
    forwarder.observe(&stack);
    auto *a = new QWidget(&stack);
    auto *b = new QWidget(&stack);
    auto *c = new QWidget(&stack);
    a->setObjectName("A");
    b->setObjectName("B");
    c->setObjectName("C");

    stack.setPages({a});
    stack.setPages({a, b});
    EXPECT_EQ(stack.currentWidget(), b);
    stack.setPages({a});
    stack.setPages({a, c}); // a push
    stack.setPages({a, b}); // a replacement: neither
    EXPECT_EQ(stack.currentWidget(), b);
    // The first push has no page below it, so it covers nothing. The other two pushes give two
    // events each and so does the pop, which makes seven. The final change from C to B adds none.
    EXPECT_EQ(events, QStringList({"push A over -", "push B over A", "covered A", "pop B to A", "uncovered A",
                                   "push C over A", "covered A"}));
}

} // namespace
