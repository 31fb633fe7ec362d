#include "app/platform/app_tasks.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_paths.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace inkvale;

// Each line is appended, flushed to the disk and the file closed again, as the log does.
static void BM_LogLine(benchmark::State &state) {
    QTemporaryDir dir;
    AppPaths::setDataRoot(dir.path());
    AppDiagnostics::resetForTesting();
    AppDiagnostics::setDebugConsoleSink([](const QString &) {});
    inkvale::blockingWait(AppDiagnostics::install());
    const QString message = QStringLiteral("[flow] handoff: a line of ordinary length for the log writer");
    for (auto _ : state) {
        AppDiagnostics::log(message);
    }
    state.SetItemsProcessed(state.iterations());
    AppDiagnostics::resetForTesting();
}
BENCHMARK(BM_LogLine)->Unit(benchmark::kMicrosecond);
