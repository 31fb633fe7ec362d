// A changed chapter save writes the body atomically (temporary file flushed to the device,
// backup link, rename over the target, folder flushed). Compared with a plain overwrite of
// the same bytes plus one flush, in a folder on the same disk.
#include "app/platform/app_tasks.h"
#include "features/story/data/chapter_document_file_store.h"
#include "shared/data/atomic_file.h"
#include "shared/data/file_task.h"
#include "shared/domain/text_rules.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

using namespace inkvale;

namespace {

constexpr qsizetype chapterWriteUnits = 300'000;

QString chapterWriteText(int variant) {
    QString text;
    text.reserve(chapterWriteUnits);
    const QString sentence = QStringLiteral("她推开窗，看见远处的灯火一盏盏亮起。Alice said \"don't wait\". ");
    while (text.size() < chapterWriteUnits) text += sentence;
    text.truncate(chapterWriteUnits - 1);
    text += QChar(u'0' + variant % 10);
    return text;
}

// The temporary folder of the benchmark lives on the disk the data folder uses, not tmpfs.
QString chapterWriteFolder() {
    static QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/chapter-write-bench-XXXXXX"));
    return dir.path();
}

} // namespace

static void BM_PlainWriteAndFsync(benchmark::State &state) {
    const QByteArray bytes[] = {TextRules::encodeUtf8(chapterWriteText(0)), TextRules::encodeUtf8(chapterWriteText(1))};
    const QByteArray path = QFile::encodeName(chapterWriteFolder() + QStringLiteral("/plain.md"));
    int round = 0;
    for (auto _ : state) {
        const QByteArray &content = bytes[round++ % 2];
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        qsizetype written = 0;
        while (written < content.size()) {
            const ssize_t n = ::write(fd, content.constData() + written, content.size() - written);
            if (n <= 0) break;
            written += n;
        }
        ::fsync(fd);
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * bytes[0].size());
}
BENCHMARK(BM_PlainWriteAndFsync)->Unit(benchmark::kMillisecond)->UseRealTime();

// Like for like with the plain write: the same bytes, already encoded.
static void BM_AtomicReplaceBytes(benchmark::State &state) {
    const QByteArray bytes[] = {TextRules::encodeUtf8(chapterWriteText(0)), TextRules::encodeUtf8(chapterWriteText(1))};
    const QString path = chapterWriteFolder() + QStringLiteral("/atomic-bytes.md");
    int round = 0;
    for (auto _ : state) AtomicFile::replace(path, bytes[round++ % 2]);
    state.SetBytesProcessed(state.iterations() * bytes[0].size());
}
BENCHMARK(BM_AtomicReplaceBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Encoding the text (surrogate check and UTF-8) included.
static void BM_AtomicReplace(benchmark::State &state) {
    const QString texts[] = {chapterWriteText(0), chapterWriteText(1)};
    const QString path = chapterWriteFolder() + QStringLiteral("/atomic.md");
    int round = 0;
    for (auto _ : state) AtomicFile::replaceText(path, texts[round++ % 2]);
    state.SetBytesProcessed(state.iterations() * TextRules::encodeUtf8(texts[0]).size());
}
BENCHMARK(BM_AtomicReplace)->Unit(benchmark::kMillisecond)->UseRealTime();

// Through the store, as a save does it: from the UI thread to a file task and back.
static void BM_StoreWriteChapterContent(benchmark::State &state) {
    const QString folder = chapterWriteFolder();
    ChapterDocumentFileStore store([folder] { return folder + QStringLiteral("/plumet_workspace"); });
    const QString texts[] = {chapterWriteText(0), chapterWriteText(1)};
    const QString chapterId = QStringLiteral("c1");
    const QString workId = QStringLiteral("w1");
    int round = 0;
    for (auto _ : state) {
        blockingWait(store.writeChapterContent(chapterId, texts[round++ % 2], workId));
    }
    state.SetBytesProcessed(state.iterations() * TextRules::encodeUtf8(texts[0]).size());
}
BENCHMARK(BM_StoreWriteChapterContent)->Unit(benchmark::kMillisecond)->UseRealTime();

// The hop from the UI thread to a file task and back, with no file work.
static void BM_FileTaskRoundTrip(benchmark::State &state) {
    const std::function<int()> work = [] { return 1; };
    for (auto _ : state) benchmark::DoNotOptimize(blockingWait(runFileTask(work)));
}
BENCHMARK(BM_FileTaskRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
