#pragma once
// Processor time of the calling thread: what a benchmark reads to tell the work the window
// thread does itself from the work it hands to a pool.
#include <QtGlobal>

#include <ctime>

namespace inkvale::bench {

inline qint64 threadCpuNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace inkvale::bench
