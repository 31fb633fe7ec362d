// Today's figures on the desktop, in the program's main window on a real data folder whose
// preferences hold 3,650 statistics entries (10 works over a year), signed in against the fake
// back end on 127.0.0.1:
// - the hidden library home's deferred build, on the window thread, right after the
//   bookshelf's first paint (target: at most 40 ms);
// - 60 s of autosaves every 800 ms, each recording words, with both sections on screen or
//   built (the bookshelf's strip and the hidden home's): check-in requests (target: at most
//   1), loads per save and section (target: at most 1), and the window thread's processor
//   time of one load (target: at most 3 ms).
//
//   inkvale_bench_library_home [--seconds N] [--interval-ms N] [--probe-loads N]
#include "support/bench_child_process.h"
#include "support/bench_data_root.h"
#include "support/bench_main_window.h"
#include "support/bench_thread_clock.h"

#include "app/navigation/app_route_page.h"
#include "app/platform/app_paths.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/startup/app_application.h"
#include "fake_back_end.h"
#include "features/library/presentation/library_home_page.h"
#include "features/library/presentation/library_home_stats_section.h"
#include "features/onboarding/data/onboarding_store.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "features/social_core/domain/user_session_controller.h"

#include <QDate>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace inkvale;
using namespace inkvale::bench;

namespace {

constexpr int homeStatsBenchWorks = 10;
constexpr int homeStatsBenchDays = 365;

// A year of reading and writing in ten works, in the store's own form (a text value is
// ["s", text]), written in one go before the program opens the file.
void fillStatisticsYear(const QString &preferencesFile) {
    QSettings writer(preferencesFile, QSettings::IniFormat);
    const QDate today = QDate::currentDate();
    for (int day = 0; day < homeStatsBenchDays; ++day) {
        const QString date = today.addDays(-day).toString(Qt::ISODate);
        for (int work = 0; work < homeStatsBenchWorks; ++work) {
            writer.setValue(QStringLiteral("stats.bench-work-%1.%2").arg(work).arg(date),
                            QVariantList{QStringLiteral("s"), QStringLiteral("{\"reading_seconds\":%1,\"word_count\":%2}")
                                                                  .arg(60 + day % 900)
                                                                  .arg(day % 3000)});
        }
    }
    writer.sync();
}

// Runs the event loop, sleeping while there is nothing to do (the probe's own polling would
// otherwise count as the window thread's work), until `finished` or the time limit.
void homeStatsBenchIdle(int limitMs, QObject *sender = nullptr, bool *finished = nullptr) {
    QEventLoop loop;
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    QMetaObject::Connection done;
    if (sender) done = QObject::connect(sender, SIGNAL(loadFinished()), &loop, SLOT(quit()));
    if (!finished || !*finished) loop.exec();
    QObject::disconnect(done);
}

// The window thread's processor time for one load started now.
double threadMsOfOneLoad(LibraryHomeStatsSection *section) {
    bool finished = false;
    const QMetaObject::Connection done =
        QObject::connect(section, &LibraryHomeStatsSection::loadFinished, section, [&finished] { finished = true; });
    const qint64 before = threadCpuNanoseconds();
    section->requestLoad();
    homeStatsBenchIdle(10'000, section, &finished);
    const qint64 after = threadCpuNanoseconds();
    QObject::disconnect(done);
    return finished ? double(after - before) / 1e6 : -1;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    AppApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int seconds = intArgument(arguments, QStringLiteral("--seconds"), 60);
    const int intervalMs = intArgument(arguments, QStringLiteral("--interval-ms"), 800);
    const int probeLoads = intArgument(arguments, QStringLiteral("--probe-loads"), 20);

    test::FakeBackEnd backEnd;
    backEnd.accounts().seedDemo();
    const test::FakeUser *writer = backEnd.accounts().userByEmail(QStringLiteral("writer@example.org"));
    backEnd.checkins().seedDemo(writer->id);
    qputenv("INKVALE_API_BASE_URL", backEnd.baseUrl().toUtf8());

    QTemporaryDir folder(QDir::current().filePath(QStringLiteral("library-home-bench-XXXXXX")));
    AppPaths::setDataRoot(folder.path());
    const QString preferencesFile = AppPaths::preferencesDirectory() + QStringLiteral("/preferences.ini");
    QDir().mkpath(AppPaths::preferencesDirectory());
    fillStatisticsYear(preferencesFile);
    {
        FileAppPreferences preferences(preferencesFile);
        preferences.setValue(OnboardingStore::completedKey, true);
        preferences.sync();
    }
    QString workId;
    QString chapterId;
    {
        BenchDataRoot root(folder.path());
        const PlumetWork work = root.addWork(QStringLiteral("雪夜"), 1, 3000);
        workId = work.id;
        chapterId = blockingWait(root.workspace->listChapters(workId)).value(0).id;
    }
    std::printf("load average before: %s\n", qPrintable(loadAverage()));

    // The deferred build: taken over from the shell at the moment it would run it, once the
    // bookshelf shows the works.
    BenchMainWindow main;
    AppDeferredRoutePage *deferred = nullptr;
    const bool homeShown = waitUntil(
        [&] {
            if (!deferred) deferred = main.window->findChild<AppDeferredRoutePage *>();
            return main.home() && main.home()->works() && !main.home()->works()->isEmpty();
        },
        60'000);
    if (!homeShown || !deferred) {
        std::fprintf(stderr, "the bookshelf never listed the work (deferred page %d)\n", int(deferred != nullptr));
        return 1;
    }
    if (deferred->isBuilt()) {
        std::fprintf(stderr, "the hidden home was built before the probe could time it\n");
        return 1;
    }
    const qint64 buildBefore = threadCpuNanoseconds();
    deferred->ensureBuilt();
    const double buildMs = double(threadCpuNanoseconds() - buildBefore) / 1e6;
    std::printf("hidden home's deferred build: %.2f ms on the window thread; target 40 ms\n", buildMs);

    if (!waitUntil([&] { return main.window->findChild<LibraryWorkspaceHomePage *>() && main.root() &&
                                main.root()->phase() == AppLoom::Phase::ready; },
                   20'000)) {
        std::fprintf(stderr, "the hidden home did not come up\n");
        return 1;
    }
    const QList<LibraryHomeStatsSection *> sections = main.window->findChildren<LibraryHomeStatsSection *>();
    if (sections.size() != 2) {
        std::fprintf(stderr, "expected the strip and the hidden home's section, found %d sections\n", int(sections.size()));
        return 1;
    }

    // Signed in as the writer: the new token loads both sections, which share one request.
    const auto session = std::dynamic_pointer_cast<InkvaleUserSessionController>(main.service<UserSessionController>());
    if (!session || !waitUntil([&] { return session->state().status != UserSessionStatus::bootstrapping; }, 20'000)) {
        std::fprintf(stderr, "no session controller, or it never left bootstrapping\n");
        return 1;
    }
    if (!blockingWait(session->signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo")))) {
        std::fprintf(stderr, "the sign-in failed\n");
        return 1;
    }
    const auto settled = [&sections] {
        for (LibraryHomeStatsSection *section : sections) {
            if (section->isLoading() || !section->snapshot() || section->snapshot()->streakDays != 2) return false;
        }
        return true;
    };
    if (!waitUntil(settled, 20'000)) {
        std::fprintf(stderr, "the sections never showed the writer's streak of 2\n");
        return 1;
    }
    const auto statusRequests = [&backEnd] {
        return int(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/checkin/status")).size());
    };
    const int requestsAtSignIn = statusRequests();

    // The autosaves: each adds 40 words to the chapter, as the editor's save does.
    const std::shared_ptr<StoryWorkspaceRepository> workspace = main.service<StoryWorkspaceRepository>();
    QList<int> loadsBefore;
    for (LibraryHomeStatsSection *section : sections) loadsBefore << section->loadCount();
    const qint64 wordsBefore = sections.first()->snapshot()->wordCount;
    int saves = 0;
    int savesDone = 0;
    qint64 words = 3000;
    QTimer autosave;
    autosave.setInterval(intervalMs);
    QObject::connect(&autosave, &QTimer::timeout, [&] {
        ++saves;
        words += 40;
        // One ideograph per word, so the chapter's own count is the count the save reports.
        const QString body(int(words), QChar(0x96EA));
        detachTask([](std::shared_ptr<StoryWorkspaceRepository> repository, QString chapter, QString text, qint64 count,
                      QString work, int *done) -> QCoro::Task<> {
            const std::optional<QString> scope = work;
            co_await repository->saveChapterMarkdownDocument(chapter, text, text, count, scope);
            ++*done;
        }(workspace, chapterId, body, words, workId, &savesDone));
    });
    const qint64 runBefore = threadCpuNanoseconds();
    autosave.start();
    homeStatsBenchIdle(seconds * 1000);
    autosave.stop();
    for (int waited = 0; waited < 200 && !(savesDone == saves && settled()); ++waited) homeStatsBenchIdle(100);
    const double runThreadMs = double(threadCpuNanoseconds() - runBefore) / 1e6;
    const int requestsDuringSaves = statusRequests() - requestsAtSignIn;

    std::printf("%d autosaves over %d s (every %d ms), %d saved; words today %lld -> %lld\n", saves, seconds, intervalMs,
                savesDone, static_cast<long long>(wordsBefore),
                static_cast<long long>(sections.first()->snapshot()->wordCount));
    std::printf("check-in requests: %d at the sign-in, %d during the autosaves; target at most 1\n", requestsAtSignIn,
                requestsDuringSaves);
    bool withinLoads = true;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const int loads = sections[i]->loadCount() - loadsBefore[i];
        withinLoads = withinLoads && loads <= saves;
        std::printf("section %s: %d loads for %d saves (%.2f per save); target at most 1\n",
                main.home() && main.home()->statsStrip() == sections[i] ? "bookshelf strip" : "hidden home",
                loads, saves, saves > 0 ? double(loads) / saves : 0.0);
    }
    std::printf("window thread over the run: %.1f ms (%.2f ms per save, saving and both loads)\n", runThreadMs,
                saves > 0 ? runThreadMs / saves : 0.0);

    // One load alone, as a save starts it, over the same store.
    Figures perLoad;
    for (int round = 0; round < probeLoads; ++round) {
        for (LibraryHomeStatsSection *section : sections) {
            const double ms = threadMsOfOneLoad(section);
            if (ms < 0) {
                std::fprintf(stderr, "a load never finished\n");
                return 1;
            }
            perLoad.add(ms);
        }
    }
    std::printf("one load over %d entries: median %.3f ms, max %.3f ms on the window thread; target 3 ms\n",
                homeStatsBenchWorks * homeStatsBenchDays, perLoad.median(), perLoad.max());
    std::printf("check-in requests in all: %d\n", statusRequests());
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    main.window->close();
    blockingWait(main.window->engine()->shutdown());
    return withinLoads ? 0 : 1;
}
