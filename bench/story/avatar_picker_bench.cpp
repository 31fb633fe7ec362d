// The online avatar picker against the fake back end on 127.0.0.1: a page of 50 avatars from
// opening the sheet to every cell painted with its picture, cold (no picture cached) and warm
// (pictures cached, the catalogue asked again; goal: under 50 ms).
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_secure_store.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_url_launcher.h"
#include "fake_back_end.h"
#include "features/story/data/character_avatar_repository.h"
#include "features/story/presentation/story_character_avatar_sheets.h"
#include "features/user/data/inkvale_user_auth_repository.h"
#include "features/social_core/data/user_token_store.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "shared/data/network_image_loader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

// Answers every launch request with false and opens nothing, so the repository below gets a
// launcher without a browser window appearing during a measurement.
class NoBrowser final : public AppUrlLauncher {
public:
    QCoro::Task<bool> launchExternal(QString) override { co_return false; }
    QCoro::Task<bool> launchInAppBrowserView(QString) override { co_return false; }
};

// Member order matters: members are destroyed in reverse, so the window with its sheets goes
// first, then the repository, and the back end last.
struct PickerSetup {
    test::FakeBackEnd backEnd;
    std::shared_ptr<CharacterAvatarRepository> avatars;
    QWidget window;

    PickerSetup() {
        backEnd.accounts().seedDemo();
        backEnd.accounts().seedAvatarGallery();
        // The loader is shared by the whole process and the back end is reached over plain HTTP on
        // loopback, so the policy has to admit that before a picture is requested; the destructor
        // puts a default one back.
        NetworkImagePolicy policy;
        policy.allowLoopbackHttp = true;
        NetworkImageLoader::shared().setPolicy(policy);

        UserBackendAddresses addresses;
        addresses.apiBaseUrl = backEnd.baseUrl();
        addresses.devApiBaseUrl = backEnd.baseUrl();
        auto config = std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses,
                                                              QLocale(QLocale::English));
        auto tokens = std::make_shared<SecureUserTokenStore>(std::make_shared<MemoryAppSecureStore>());
        std::shared_ptr<UserAuthRepository> auth =
            std::make_shared<InkvaleUserAuthRepository>(config, tokens, std::make_shared<NoBrowser>());
        CharacterAvatarRepositoryOptions options;
        options.openPreferences = [] { return std::make_shared<MemoryAppPreferences>(); };
        options.allowLoopbackHttp = true;
        avatars = std::make_shared<CharacterAvatarRepository>(auth, nullptr, options);
        window.resize(1100, 860);
        window.show();
    }
    ~PickerSetup() { NetworkImageLoader::shared().setPolicy(NetworkImagePolicy{}); }

    // Opens the picker on the gallery, waits for its first page with every picture drawn, paints
    // the window, and closes the sheet again.
    bool openAndPaint(int *cells) {
        auto result = std::make_shared<bool>(false);
        // The data goes in as parameters, which are copied into the coroutine frame; captures
        // would live in the temporary lambda object, which is gone after this statement while show
        // is still suspended. The shared flag can still be set after this method has returned.
        detachTask([](std::shared_ptr<CharacterAvatarRepository> repository, QWidget *context,
                      std::shared_ptr<bool> done) -> QCoro::Task<> {
            const std::optional<QString> none;
            const std::optional<QString> gender;
            co_await StoryCharacterAvatarPickerSheet::show(repository, context, none, gender);
            *done = true;
        }(avatars, &window, result));
        StoryCharacterAvatarPickerContent *content = nullptr;
        bool tabChosen = false;
        // One clock serves both waits: 20 s for the page and 25 s, from the same start, for
        // closing. A page ready after 3 s leaves 22 s to close.
        QElapsedTimer limit;
        limit.start();
        while (limit.elapsed() < 20'000) {
            if (!content) content = window.findChild<StoryCharacterAvatarPickerContent *>();
            if (content && !content->isLoadingCategories() && !tabChosen) {
                // Categories are matched by id because selectTab takes a position. The flag is set
                // after one look even without a match, and the wait then goes on with the tab that
                // is open.
                for (int i = 0; i < content->categories().size(); ++i) {
                    if (content->categories()[i].id == 9) content->selectTab(i);
                }
                tabChosen = true;
            }
            if (content && tabChosen && !content->isLoadingPage() && !content->items().isEmpty()) {
                const auto list = content->cells();
                // all_of is true for an empty range, so without the isEmpty test a page whose
                // cells are not built yet would count as painted.
                const bool painted = !list.isEmpty() && std::all_of(list.begin(), list.end(), [](auto *cell) {
                    return cell->isSettled();
                });
                if (painted) {
                    *cells = int(list.size());
                    break;
                }
            }
            // The sheet and its coroutine advance only while this thread processes events; polling
            // without this call would see no change.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        window.grab();
        const bool ok = *cells > 0;
        for (auto *frame : window.findChildren<AppSheetFrame *>()) {
            if (!frame->isFinished()) frame->reject();
        }
        while (!*result && limit.elapsed() < 25'000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // Let the closed sheet go before the next one opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ok && *result;
    }
};

void BM_AvatarPickerPageCold(benchmark::State &state) {
    PickerSetup setup;
    int cells = 0;
    for (auto _ : state) {
        // Only the picture cache is emptied, and before the timer starts; the repository and the
        // back end stay the same for all passes.
        NetworkImageLoader::shared().clearCache();
        QElapsedTimer timer;
        timer.start();
        if (!setup.openAndPaint(&cells)) state.SkipWithError("the picker page did not settle");
        // Manual time is in seconds: 50,000,000 ns become 0.05. The span covers opening, grabbing
        // the window and closing the sheet.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["cells"] = cells;
}
BENCHMARK(BM_AvatarPickerPageCold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_AvatarPickerPageWarm(benchmark::State &state) {
    PickerSetup setup;
    int cells = 0;
    // An untimed pass fills the picture cache first. If it fails, the error set here keeps the
    // loop below from running at all.
    if (!setup.openAndPaint(&cells)) state.SkipWithError("the picker page did not settle");
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!setup.openAndPaint(&cells)) state.SkipWithError("the picker page did not settle");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["cells"] = cells;
}
BENCHMARK(BM_AvatarPickerPageWarm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace
