#pragma once

#include "app/platform/app_preferences.h"
#include "features/online_store/presentation/community_entry_page.h"
#include "features/online_store/presentation/online_work_detail_page.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reading/reading_app_module.h"
#include "features/reading/reading_home_page.h"

#include "community_detail_fixture.h"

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

    std::shared_ptr<HistoryRefusingPreferences> preferences = std::make_shared<HistoryRefusingPreferences>();
    std::shared_ptr<MemoryReaderLocalStateRepository> readerState = std::make_shared<MemoryReaderLocalStateRepository>();

private:
    std::shared_ptr<AppPreferences> _previousPreferences;
};

} // namespace inkvale::test
