// Importing whole books: a generated TXT novel of 3,000 chapters (10 MB and 30 MB of UTF-8)
// parsed and stored as a new work, compared in the same run with pandoc converting the same file to
// Markdown; an EPUB of 500 chapters; and hostile HTML that must stay linear.
#include "support/bench_story_store.h"
#include "features/story/domain/chapter_title_formatter.h"
#include "features/story/application/book_import_coordinator.h"
#include "features/story/data/book_html_text.h"
#include "features/story/data/book_importer_service.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

constexpr int importBenchChapters = 3000;

// The folder of the benchmark's files lives on the disk the data folder uses, not tmpfs.
const QTemporaryDir &importBenchFolder() {
    static QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/book-import-bench-XXXXXX"));
    return dir;
}

// A novel of 3,000 chapters with Chinese headings ("第一千二百章 ...") and paragraphs of
// mixed Chinese and Latin text, about `megabytes` MB of UTF-8. Deterministic.
QByteArray importBenchNovel(int megabytes) {
    static const QStringList sentences = {
        QStringLiteral("她推开窗，看见远处的灯火一盏盏亮起。"),
        QStringLiteral("“别等我，”林默低声说，“天亮之前我会回来。”"),
        QStringLiteral("The rain kept falling on the old harbour of Qinghe. "),
        QStringLiteral("风从山口吹下来，卷起满地的落叶和尘土。"),
        QStringLiteral("他数了数剩下的铜钱，一共十七枚。"),
        QStringLiteral("苏晴没有回答，只是把信折好，放回袖中。"),
    };
    const qsizetype targetBytes = qsizetype(megabytes) * 1024 * 1024;
    const qsizetype perChapter = targetBytes / importBenchChapters;
    QByteArray text;
    text.reserve(targetBytes + 64 * 1024);
    text += QStringLiteral("书名：长夜行\n作者：无名\n\n").toUtf8();
    quint32 seed = 7;
    for (int chapter = 1; chapter <= importBenchChapters; ++chapter) {
        const qsizetype start = text.size();
        text += (QStringLiteral("第") + chineseChapterNumeral(chapter) + QStringLiteral("章 夜路之%1\n\n").arg(chapter)).toUtf8();
        while (text.size() - start < perChapter) {
            QString paragraph = QStringLiteral("\u3000\u3000");
            for (int i = 0; i < 6; ++i) {
                seed = seed * 1103515245u + 12345u;
                paragraph += sentences.at((seed >> 16) % sentences.size());
            }
            text += paragraph.toUtf8() + "\n\n";
        }
    }
    return text;
}

QString importBenchNovelFile(int megabytes) {
    const QString path = importBenchFolder().filePath(QStringLiteral("novel-%1mb.txt").arg(megabytes));
    if (!QFile::exists(path)) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(importBenchNovel(megabytes));
    }
    return path;
}

// A fresh database and chapter folder for one import, so every measurement stores into the
// same empty state.
struct ImportBenchStore : bench::BenchStoryStore {
    ImportBenchStore() : BenchStoryStore(importBenchFolder().filePath(QStringLiteral("store-XXXXXX"))) {}
};

struct ImportBenchTimes {
    double parse = 0;
    double store = 0;
    bool ok = false;
};

// The whole import of a TXT file as the new-work page runs it: the parse off the UI thread,
// then the work with all its chapters stored (bodies flushed, rows committed).
ImportBenchTimes importBenchEndToEnd(const QString &path) {
    ImportBenchStore store;
    BookImportCoordinator coordinator(store.repository);
    ImportBenchTimes times;
    QElapsedTimer timer;
    timer.start();
    const ImportedBook book = blockingWait(BookImportCoordinator::parseTxtFile(path));
    times.parse = timer.nsecsElapsed() / 1e9;
    timer.restart();
    const StoryWork work = blockingWait(coordinator.storeBook(book, PlumetGenre::longNovel));
    times.store = timer.nsecsElapsed() / 1e9;
    times.ok = work.chapterCount == importBenchChapters;
    return times;
}

// pandoc reading the novel as Markdown and writing Markdown; none when pandoc is absent.
std::optional<double> importBenchPandocSeconds(const QString &path) {
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    if (pandoc.isEmpty()) return std::nullopt;
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(pandoc, {QStringLiteral("-f"), QStringLiteral("markdown"), QStringLiteral("-t"), QStringLiteral("markdown"),
                           QStringLiteral("-o"), importBenchFolder().filePath(QStringLiteral("pandoc-out.md")), path});
    if (!process.waitForFinished(-1) || process.exitCode() != 0) return std::nullopt;
    return timer.nsecsElapsed() / 1e9;
}

QByteArray importBenchEpub(int chapters) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdCreate);
    const auto add = [&](const QString &name, const QByteArray &data) {
        QuaZipFile file(&zip);
        file.open(QIODevice::WriteOnly, QuaZipNewInfo(name));
        file.write(data);
        file.close();
    };
    add(QStringLiteral("META-INF/container.xml"),
        "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
        "<rootfiles><rootfile full-path=\"OEBPS/content.opf\"/></rootfiles></container>");
    QString manifest = QStringLiteral("<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>");
    QString spine;
    QString nav;
    QString paragraph;
    for (int i = 0; i < 40; ++i) paragraph += QStringLiteral("<p>她推开窗，看见远处的灯火一盏盏亮起。<em>风</em>从山口吹下来&nbsp;卷起满地的落叶。</p>\n");
    for (int i = 1; i <= chapters; ++i) {
        manifest += QStringLiteral("<item id=\"c%1\" href=\"Text/c%1.xhtml\" media-type=\"application/xhtml+xml\"/>").arg(i);
        spine += QStringLiteral("<itemref idref=\"c%1\"/>").arg(i);
        nav += QStringLiteral("<navPoint id=\"n%1\"><navLabel><text>第%1章</text></navLabel><content src=\"Text/c%1.xhtml\"/></navPoint>").arg(i);
        add(QStringLiteral("OEBPS/Text/c%1.xhtml").arg(i),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                           "<title>c</title><style>p{}</style></head><body><h2>第%1章</h2>%2</body></html>")
                .arg(i)
                .arg(paragraph)
                .toUtf8());
    }
    add(QStringLiteral("OEBPS/content.opf"),
        QStringLiteral("<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">"
                       "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>长夜行</dc:title></metadata>"
                       "<manifest>%1</manifest><spine toc=\"ncx\">%2</spine></package>")
            .arg(manifest, spine)
            .toUtf8());
    add(QStringLiteral("OEBPS/toc.ncx"),
        QStringLiteral("<?xml version=\"1.0\"?><ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\"><navMap>%1</navMap></ncx>")
            .arg(nav)
            .toUtf8());
    zip.close();
    return bytes;
}

} // namespace

// Parsing alone: read, strict UTF-8 decode, heading split.
static void BM_ParseTxtNovel(benchmark::State &state) {
    const QString path = importBenchNovelFile(int(state.range(0)));
    for (auto _ : state) {
        const ImportedBook book = BookImporterService::importTxt(path);
        if (book.chapters.size() != importBenchChapters) state.SkipWithError("wrong chapter count");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK(BM_ParseTxtNovel)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);

// The 10 MB novel imported end to end (parse and store) against pandoc converting the same
// file to Markdown, and the 30 MB novel against the 10 MB one, each pair measured in the same
// iteration.
static void BM_TxtImportAgainstPandocAndScaling(benchmark::State &state) {
    const QString ten = importBenchNovelFile(10);
    const QString thirty = importBenchNovelFile(30);
    ImportBenchTimes tenTotal;
    ImportBenchTimes thirtyTotal;
    double pandocTen = 0;
    bool pandocMissing = false;
    for (auto _ : state) {
        const ImportBenchTimes a = importBenchEndToEnd(ten);
        const ImportBenchTimes b = importBenchEndToEnd(thirty);
        if (!a.ok || !b.ok) state.SkipWithError("wrong chapter count");
        tenTotal.parse += a.parse;
        tenTotal.store += a.store;
        thirtyTotal.parse += b.parse;
        thirtyTotal.store += b.store;
        const auto pandoc = importBenchPandocSeconds(ten);
        pandocMissing = pandocMissing || !pandoc;
        if (pandoc) pandocTen += *pandoc;
    }
    const double n = double(state.iterations());
    const double importTen = (tenTotal.parse + tenTotal.store) / n;
    const double importThirty = (thirtyTotal.parse + thirtyTotal.store) / n;
    state.counters["parse_10mb_s"] = tenTotal.parse / n;
    state.counters["store_10mb_s"] = tenTotal.store / n;
    state.counters["import_10mb_s"] = importTen;
    state.counters["parse_30mb_s"] = thirtyTotal.parse / n;
    state.counters["store_30mb_s"] = thirtyTotal.store / n;
    state.counters["import_30mb_s"] = importThirty;
    state.counters["ratio_30_to_10"] = importThirty / importTen;
    if (pandocMissing) {
        state.SetLabel("pandoc not installed (scripts/setup installs it): no comparison");
    } else {
        state.counters["pandoc_10mb_s"] = pandocTen / n;
        state.counters["import_to_pandoc"] = importTen / (pandocTen / n);
    }
}
BENCHMARK(BM_TxtImportAgainstPandocAndScaling)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_ImportEpubOf500Chapters(benchmark::State &state) {
    const QByteArray epub = importBenchEpub(500);
    for (auto _ : state) {
        const ImportedBook book = BookImporterService::importEpubBytes(epub);
        if (book.chapters.size() != 500) state.SkipWithError("wrong chapter count");
    }
    state.SetBytesProcessed(state.iterations() * epub.size());
}
BENCHMARK(BM_ImportEpubOf500Chapters)->Unit(benchmark::kMillisecond);

// Unclosed style tags and brackets without their ">": linear, so 4× the input takes about
// 4× the time.
static void BM_HostileHtmlChapter(benchmark::State &state) {
    const int count = int(state.range(0));
    const QString html = QStringLiteral("<html><body>") + QStringLiteral("<style x>").repeated(count)
                         + QStringLiteral("<p ").repeated(count) + QStringLiteral("<").repeated(count) + QStringLiteral("正文");
    for (auto _ : state) benchmark::DoNotOptimize(BookHtmlText::toPlainText(html));
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_HostileHtmlChapter)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);
