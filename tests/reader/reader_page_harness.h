#pragma once

#include "features/reader/data/reader_content_source.h"
#include "features/reader/presentation/reader_content_view.h"
#include "features/reader/presentation/reader_page.h"
#include "features/social_core/domain/user_session_controller.h"

#include "manual_clock.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace inkvale::test {

// A session the test sets as it likes.
class SettableSession final : public UserSessionController {
public:
    UserSessionState state() const override { return current; }
    bool startBackgroundRestore() override { return false; }
    void applyTokenRefresh(const QString &, const Json &) override {}
    QCoro::Task<> expireSession() override { co_return; }
    UserSessionState current;
};

// One book, as a store's source hands it over.
class StoreSource final : public ReaderContentSource {
public:
    explicit StoreSource(ReaderBookSnapshot book) : book(std::move(book)) {}
    QCoro::Task<ReaderBookSnapshot> loadBook(QString, QString) override { co_return book; }
    ReaderBookSnapshot book;
};

// Runs the event loop and the manual clock (in 16 ms frames) until the condition holds.
inline bool readerTickUntil(ManualClock &clock, const std::function<bool()> &condition, int timeoutMs = 15000) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        if (condition()) return true;
        clock.advance(16);
        QTest::qWait(2);
    }
    return condition();
}

// Lets the page's lazy loads, paginations and first reports finish; no page is settled.
inline void readerSettle(ManualClock &clock, ReaderPage *page) {
    readerTickUntil(clock, [page] {
        return !page || (!page->contentView()->isPaginating() && !page->isShowingProgress() &&
                         (!page->contentView()->isVisible() || page->contentView()->pagedView()));
    });
    for (int i = 0; i < 5; ++i) {
        clock.advance(16);
        QCoreApplication::processEvents();
    }
}

// A reader page filling `host`, shown once it has loaded and settled.
inline ReaderPage *readerOpenPage(ReaderPageInputs inputs, ReaderPageServices services, QWidget &host, ManualClock &clock) {
    auto *page = new ReaderPage(std::move(inputs), std::move(services), &host);
    page->resize(host.size());
    host.show();
    page->show();
    EXPECT_TRUE(waitUntil([page] { return page->isLoaded(); }));
    readerSettle(clock, page);
    return page;
}

} // namespace inkvale::test
