// The novel decorations on a 300,000-character chapter with 200 reader annotations, shown on
// the offscreen platform: a style change that draws every block again (new formatters, every
// block decorated, first paint), a keystroke with the decorations on, and the mention recount
// when the author leaves a paragraph, on 100,000 and 300,000 characters.
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/novel_block_renderer.h"
#include "features/story/domain/chapter_text_views.h"
#include "features/story/domain/chapter_mention_service.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace inkvale;

namespace {

// Adds paragraphs until the running size reaches the requested number of characters, so the text
// ends at or just past it by less than one paragraph. A request of zero gives no blocks.
EditorDocument decorationBenchDocument(qsizetype characters) {
    const QString sentence = QStringLiteral("她推开窗，看见远处的灯火一盏盏亮起，风里带着 @林舟 的味道。");
    EditorDocument document;
    qsizetype size = 0;
    for (int paragraph = 0; size < characters; ++paragraph) {
        QString text;
        // The three tests can't match the same index: 7, 27, 47 end in 7, 13, 63, 113 end in 3,
        // and multiples of 100 end in 0. Their order therefore doesn't change the text.
        if (paragraph % 20 == 7) {
            text = QStringLiteral("@林舟（低声）：“我们该走了。”");
        } else if (paragraph % 50 == 13) {
            text = QStringLiteral("#雨夜，#码头");
        } else if (paragraph % 100 == 0) {
            text = QStringLiteral("# 第%1章").arg(paragraph / 100 + 1);
        } else {
            for (int k = 0; k < 8; ++k) text += sentence;
        }
        // The 2 stands for a paragraph break, so an ordinary paragraph of eight 31-character
        // sentences counts as 250.
        size += text.size() + 2;
        // Must repeat the tests that chose the text, or text and block type drift apart. A "# 第1章"
        // line stays a plain paragraph.
        const QString type = paragraph % 20 == 7   ? QStringLiteral("dialogue_paragraph")
                             : paragraph % 50 == 13 ? QStringLiteral("scene_paragraph")
                                                    : QStringLiteral("paragraph");
        document.root().children.push_back(DocumentNode::textBlock(type, text));
    }
    return document;
}

// 200 annotations spread over the chapter, each quoting eight characters of a paragraph.
QList<ReaderAnnotationSnapshot> decorationBenchAnnotations(const EditorDocument &document) {
    const QString reader = ChapterTextViews::_collectPlainText(document);
    QList<ReaderAnnotationSnapshot> annotations;
    for (int k = 0; k < 200; ++k) {
        // Multiplying before dividing spreads the starts evenly: with 300,000 characters, k = 1
        // starts at 1,500 and k = 199 at 298,500, which leaves room for the eight quoted
        // characters.
        const qint64 start = qint64(reader.size()) * k / 200;
        ReaderAnnotationSnapshot annotation;
        annotation.id = QStringLiteral("a%1").arg(k);
        annotation.chapterId = QStringLiteral("c1");
        annotation.type = ReaderAnnotationType(k % 4);
        annotation.anchor.chapterId = annotation.chapterId;
        annotation.anchor.paragraphIndex = -1;
        // The offsets count in the collected plain text, so the quote and the locator must both be
        // taken from that same string.
        annotation.anchor.locator =
            _buildReaderTextLocator(annotation.chapterId, start, start + 8, reader.mid(start, 8), reader);
        annotations.append(annotation);
    }
    return annotations;
}

// Member order matters: the view points at the state and the renderer is attached to both, so
// destruction runs from renderer to view to state.
struct DecoratedView {
    DecoratedView() : state(decorationBenchDocument(300'000)) {
        NovelBlockRenderer::Settings settings;
        settings.firstLineIndentEnabled = true;
        settings.fontPixelSize = 18;
        settings.readerAnnotations = decorationBenchAnnotations(state.document());
        settings.onReaderAnnotationTap = [](const QString &) {};
        renderer.setSettings(settings);
        view.setDriftCheckEnabled(false);
        view.resize(900, 700);
        view.setEditorState(&state);
        view.show();
        renderer.attach(&view, &state);
        install();
        view.repaint();
    }
    // New formatters, as a style change installs them: every block is decorated again.
    void install() {
        QList<EditorBlockComponentBuilder> builders;
        // The formatters below index this list by the numeric value of the kind, so the order here
        // must match the enumerators' values.
        for (const auto kind : {NovelBlockKind::paragraph, NovelBlockKind::scene, NovelBlockKind::dialogue}) {
            builders.append(renderer.builderFor(kind, {}));
        }
        // The builders are captured by value because the formatter outlives this call. A node type
        // without a kind keeps its format untouched.
        view.setBlockFormatter([builders](const DocumentNode &node, const NodePath &path, QTextBlockFormat &format) {
            if (const auto kind = novelBlockKindOf(node.type)) builders[int(*kind)].blockFormat(node, path, format);
        });
        view.setLayoutFormatter([builders](const DocumentNode &node, const NodePath &path) {
            const auto kind = novelBlockKindOf(node.type);
            return kind ? builders[int(*kind)].layoutFormats(node, path) : QList<QTextLayout::FormatRange>();
        });
    }
    EditorState state;
    BlockEditorView view;
    NovelBlockRenderer renderer;
};

// Takes seconds, sorts the caller's vector in place and reports milliseconds. The p95 index is
// rounded down: 500 samples give index 475, while 10 give index 9, which is the slowest one.
void decorationBenchReport(benchmark::State &state, std::vector<double> &samples) {
    std::sort(samples.begin(), samples.end());
    if (samples.empty()) return;
    state.counters["p50_ms"] = samples[samples.size() / 2] * 1000.0;
    state.counters["p95_ms"] = samples[size_t(double(samples.size()) * 0.95)] * 1000.0;
}

// The view is built and first painted outside the loop, so the samples hold only the exchange of
// formatters and the repaint after it.
void BM_DecoratedRebuild300k(benchmark::State &state) {
    DecoratedView shown;
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        shown.install();
        shown.view.repaint();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        samples.push_back(seconds);
    }
    decorationBenchReport(state, samples);
}
BENCHMARK(BM_DecoratedRebuild300k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_DecoratedKeystroke300k(benchmark::State &state) {
    DecoratedView shown;
    const int block = int(shown.state.document().root().children.size()) / 2;
    // The caret goes into the middle block, and the scrolling and its repaint are finished before
    // the first key is timed.
    shown.state.updateSelection(TextSelection::caret({block}, 3));
    shown.view.jumpTo(block, 0.3);
    shown.view.ensureCursorVisible();
    shown.view.repaint();
    std::vector<double> samples;
    const QString keys = QStringLiteral("字a");
    int k = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The key code is 0, so the character travels only in the event's text, alternating
        // between 字 and a.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, keys.mid(k++ % 2, 1));
        QApplication::sendEvent(&shown.view, &press);
        // Both sendEvent and repaint run synchronously, so the timer stops after the painting
        // without a turn of the event loop.
        shown.view.viewport()->repaint();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        samples.push_back(seconds);
    }
    decorationBenchReport(state, samples);
}
BENCHMARK(BM_DecoratedKeystroke300k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(500);

// The recount that runs when a non-blank paragraph is left.
void BM_MentionScanOnLeave(benchmark::State &state) {
    const EditorDocument document = decorationBenchDocument(state.range(0));
    // One service serves all iterations, so scans after the first run on a service that has
    // already counted this document.
    ChapterMentionService service;
    for (auto _ : state) {
        service.scanDocument(document);
        // Reading the count through DoNotOptimize keeps the compiler from discarding the result.
        benchmark::DoNotOptimize(service.characterMentionCounts().size());
    }
}
// No manual time here: the library's own clock measures the loop and the library picks the number
// of iterations.
BENCHMARK(BM_MentionScanOnLeave)->Arg(100'000)->Arg(300'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    // Must come before the QApplication, which chooses its platform plugin while it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Has to exist before a benchmark creates a widget and to outlive them all.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
