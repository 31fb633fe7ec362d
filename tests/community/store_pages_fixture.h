#pragma once

#include "app/platform/app_preferences.h"
#include "features/online_store/presentation/community_entry_page.h"
#include "features/online_store/presentation/online_store_work_list.h"
#include "features/online_store/presentation/online_work_detail_page.h"
#include "shared/presentation/shared_work_card_list.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reading/reading_app_module.h"
#include "features/reading/reading_home_page.h"

#include "community_detail_fixture.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>

namespace inkvale::test {

// What the store pages lead to outside the community: the reader and the share page stand in
// as labels; the reading progress is kept in memory.
class StorePagesReaderStandIn final : public AppModule {
public:
    explicit StorePagesReaderStandIn(std::shared_ptr<ReaderLocalStateRepository> state) : _state(std::move(state)) {}
    AppManifest manifest() const override { return {QStringLiteral("reader"), QStringLiteral("Reader"), QStringLiteral("/reader"), {}}; }
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override {
        registry.registerSingleton<ReaderLocalStateRepository>(_state);
        co_return;
    }
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &) override {
        const auto label = [](QWidget *, AppServiceRegistry &, const AppRouterState &state) -> QWidget * {
            auto *shown = new QLabel(state.uri);
            shown->setObjectName(QStringLiteral("stand-in-") + state.name);
            return new AppRoutePage(state, shown);
        };
        return {{QStringLiteral("reader-online-revision"), QStringLiteral("/reader/online/:storeItemId/revision/:revisionId"), label},
                {QStringLiteral("entity-share"), QStringLiteral("/share"), label}};
    }
    int shellBranch() const override { return 4; }

private:
    std::shared_ptr<ReaderLocalStateRepository> _state;
};

// Preferences in memory that refuse to store the reading history, as a full or locked file does.
class HistoryRefusingPreferences final : public AppPreferences {
public:
    std::optional<QVariant> value(const QString &key) const override { return _inner.value(key); }
    void setValue(const QString &key, const QVariant &value) override {
        if (refuseHistory && key == QLatin1String("community.online_store.read_history.v1")) {
            throw AppException(QStringLiteral("preferences_sync_failed"), QStringLiteral("disk full"));
        }
        _inner.setValue(key, value);
    }
    void remove(const QString &key) override { _inner.remove(key); }
    QStringList keys() const override { return _inner.keys(); }

    bool refuseHistory = false;

private:
    MemoryAppPreferences _inner;
};

// The store pages inside the utility navigator over the real community and reading modules and
// the fake back end's seeded store (24 works, packages of 3 to 14 chapters, the writer u-1001
// favouring s-002 and s-014 and following u-1002 and u-2001).
class StorePagesFixture : public CommunityDetailFixture {
protected:
    void SetUp() override {
        CommunityDetailFixture::SetUp();
        _previousPreferences = AppPreferences::shared();
        AppPreferences::setShared(preferences);
        laterModules << std::make_shared<StorePagesReaderStandIn>(readerState) << std::make_shared<ReadingAppModule>();
    }
    void TearDown() override {
        CommunityDetailFixture::TearDown();
        AppPreferences::setShared(_previousPreferences);
    }
    void hold(const QString &path, bool held = true) { backEnd.server().setHeld(FakeBackEnd::basePath + path, held); }
    qsizetype held() { return backEnd.server().heldCount(); }

    OnlineWorkDetailPage *detail() const { return pageOf<OnlineWorkDetailPage>(); }
    OnlineWorkDetailPage &openDetail(const QString &storeItemId) {
        boot();
        navigator->router()->push(QStringLiteral("/work/") + storeItemId);
        EXPECT_TRUE(waitUntil([&] { return detail() && !detail()->isLoading(); }));
        return *detail();
    }
    ReadingHomePage *readingHome() const { return pageOf<ReadingHomePage>(); }
    CommunityEntryPage *entry() const {
        return readingHome() ? qobject_cast<CommunityEntryPage *>(readingHome()->view(ReadingHomeSegment::recommend)) : nullptr;
    }
    ReadingHomePage &openReadingHome() {
        boot();
        navigator->router()->push(QStringLiteral("/reading-home"));
        EXPECT_TRUE(waitUntil([&] { return entry() != nullptr; }));
        return *readingHome();
    }

    // Focuses a card of `list` and scrolls the page to its end, which asks for `added` more works;
    // `whileLoading` runs right after the ask. Once they are there the cards shown before are the
    // same widgets in the same places under the same content, the focus and the scroll are where
    // they were, and the new cards follow 12 px under the last one, each showing its own work.
    static void expectScrollingAppends(QScrollArea *scroll, OnlineStoreWorkList *list, qsizetype added,
                                       const std::function<void()> &whileLoading = {}) {
        ASSERT_TRUE(list);
        QScrollBar *bar = scroll->verticalScrollBar();
        // The bar shows a turn after its range grows, and the content narrows by its width only
        // then: the places are read once the content fits the viewport with the bar beside it.
        ASSERT_TRUE(waitUntil([&] {
            return bar->maximum() > 0 && bar->isVisible() && list->cards()->cards().last()->isVisible() &&
                   scroll->widget()->width() == scroll->viewport()->width();
        }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QPointer<QWidget> content = scroll->widget();
        const QPointer<OnlineStoreWorkList> kept = list;
        const QList<QWidget *> before = list->cards()->cards();
        QList<QPointer<QWidget>> shown;
        QList<QRect> places;
        for (QWidget *card : before) {
            shown << card;
            places << card->geometry();
        }
        QWidget *focused = before.at(before.size() / 2);
        focused->setFocus();
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == focused; }));
        bar->setValue(bar->maximum());
        const int scrolled = bar->value();
        if (whileLoading) whileLoading();
        ASSERT_TRUE(waitUntil([&] { return kept && kept->cards()->cards().size() == before.size() + added; }));
        ASSERT_TRUE(waitUntil([&] { return bar->maximum() > scrolled; }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_EQ(scroll->widget(), content.data());
        const QList<QWidget *> after = kept->cards()->cards();
        for (qsizetype i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after.at(i), shown.at(i).data()) << i;
            EXPECT_EQ(after.at(i)->geometry(), places.at(i)) << i;
        }
        EXPECT_EQ(QApplication::focusWidget(), focused);
        EXPECT_EQ(bar->value(), scrolled);
        EXPECT_EQ(after.at(before.size())->y(), places.last().bottom() + 1 + 12);
        ASSERT_EQ(kept->works().size(), after.size());
        for (qsizetype i = before.size(); i < after.size(); ++i) {
            EXPECT_EQ(after.at(i)->objectName(), QStringLiteral("online-store-work-") + kept->works().at(i).identity()) << i;
        }
    }

    std::shared_ptr<HistoryRefusingPreferences> preferences = std::make_shared<HistoryRefusingPreferences>();
    std::shared_ptr<MemoryReaderLocalStateRepository> readerState = std::make_shared<MemoryReaderLocalStateRepository>();

private:
    std::shared_ptr<AppPreferences> _previousPreferences;
};

} // namespace inkvale::test
