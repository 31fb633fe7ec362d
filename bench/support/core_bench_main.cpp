#include "support/bench_application.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

// The entry of benchmarks that need an event loop and nothing else from Qt.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto &work : inkvale::bench::beforeApplicationEnds()) work();
    return 0;
}
