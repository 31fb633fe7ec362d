// The editor view on a 300,000-character chapter (about 1,400 paragraphs), shown on the
// offscreen platform with the drift check off: one keystroke from delivering the key event
// through the model transaction to the end of the repaint it causes, at the start, middle
// and end of the chapter, and on the same text as one block of single lines; one input-method
// commit of a CJK character in the middle of the chapter; and the time
// from handing the loaded state to a new view until its first paint ends.
#include "features/editor/domain/editor_keys.h"
#include "features/editor/presentation/block_editor_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace inkvale;

namespace {

// The paragraphs of the chapter content benchmark's 300,000-character chapter.
QStringList viewBenchParagraphs() {
    const QString sentence = QStringLiteral("她推开窗，看见远处的灯火一盏盏亮起，风里带着海水的味道。");
    QStringList paragraphs;
    qsizetype size = 0;
    int paragraph = 0;
    while (size < 300'000) {
        QString text;
        if (paragraph % 20 == 7) {
            text = QStringLiteral("@林舟（低声）：“我们该走了。”");
        } else if (paragraph % 50 == 13) {
            text = QStringLiteral("#雨夜，#码头");
        } else {
            for (int k = 0; k < 8; ++k) text += sentence;
        }
        size += text.size() + 2;
        paragraphs.append(text);
        ++paragraph;
    }
    return paragraphs;
}

EditorDocument viewBenchDocument(bool oneBlock) {
    const QStringList paragraphs = viewBenchParagraphs();
    EditorDocument document;
    if (oneBlock) {
        document.root().children.push_back(DocumentNode::paragraph(paragraphs.join(u'\n')));
    } else {
        for (const QString &text : paragraphs) document.root().children.push_back(DocumentNode::paragraph(text));
    }
    return document;
}

struct ShownView {
    explicit ShownView(bool oneBlock) : state(viewBenchDocument(oneBlock)) {
        view.setDriftCheckEnabled(false);
        view.resize(900, 700);
        view.setEditorState(&state);
        view.show();
        view.repaint();
    }
    EditorState state;
    BlockEditorView view;
};

void viewBenchReport(benchmark::State &state, std::vector<double> &samples) {
    std::sort(samples.begin(), samples.end());
    if (samples.empty()) return;
    state.counters["p50_ms"] = samples[samples.size() / 2] * 1000.0;
    state.counters["p95_ms"] = samples[size_t(double(samples.size()) * 0.95)] * 1000.0;
}

// Keystrokes at a place given as a fraction of the chapter (0 start, 0.5 middle, 1 end).
void viewBenchKeystrokes(benchmark::State &state, bool oneBlock) {
    ShownView shown(oneBlock);
    const double place = double(state.range(0)) / 100.0;
    const auto &blocks = shown.state.document().root().children;
    const int block = std::min(int(blocks.size()) - 1, int(double(blocks.size()) * place));
    const int offset = int(double(blocks[size_t(block)].textLength()) * (oneBlock ? place : 0.5));
    shown.state.updateSelection(TextSelection::caret({block}, offset));
    shown.view.jumpTo(block, 0.3);
    shown.view.ensureCursorVisible();
    shown.view.repaint();
    std::vector<double> samples;
    const QString keys = QStringLiteral("字a");
    int k = 0;
    for (auto _ : state) {
        const QString text = keys.mid(k++ % 2, 1);
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(&shown.view, &press);
        shown.view.viewport()->repaint();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        samples.push_back(seconds);
    }
    viewBenchReport(state, samples);
}

// Input-method commits of one CJK character at the middle of the chapter: the preedit opens
// outside the timing, then the commit is timed from its event through the model transaction
// to the end of the repaint.
void BM_ImeCommit300k(benchmark::State &state) {
    ShownView shown(false);
    const auto &blocks = shown.state.document().root().children;
    const int block = int(blocks.size()) / 2;
    shown.state.updateSelection(TextSelection::caret({block}, int(blocks[size_t(block)].textLength()) / 2));
    shown.view.jumpTo(block, 0.3);
    shown.view.ensureCursorVisible();
    shown.view.repaint();
    std::vector<double> samples;
    for (auto _ : state) {
        QInputMethodEvent preedit(QStringLiteral("zi"), {});
        QApplication::sendEvent(&shown.view, &preedit);
        shown.view.viewport()->repaint();
        QElapsedTimer timer;
        timer.start();
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("字"));
        QApplication::sendEvent(&shown.view, &commit);
        shown.view.viewport()->repaint();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        samples.push_back(seconds);
    }
    viewBenchReport(state, samples);
}
BENCHMARK(BM_ImeCommit300k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(500);

void BM_Keystroke300k(benchmark::State &state) { viewBenchKeystrokes(state, false); }
BENCHMARK(BM_Keystroke300k)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(500);

void BM_KeystrokeOneBlock300k(benchmark::State &state) { viewBenchKeystrokes(state, true); }
BENCHMARK(BM_KeystrokeOneBlock300k)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(500);

// From handing the loaded state to a new view until its first paint ends.
void viewBenchFirstPaint(benchmark::State &state, bool oneBlock) {
    EditorState editorState(viewBenchDocument(oneBlock));
    std::vector<double> samples;
    for (auto _ : state) {
        BlockEditorView view;
        view.setDriftCheckEnabled(false);
        view.resize(900, 700);
        QElapsedTimer timer;
        timer.start();
        view.setEditorState(&editorState);
        view.show();
        view.repaint();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        samples.push_back(seconds);
    }
    viewBenchReport(state, samples);
}

void BM_FirstPaint300k(benchmark::State &state) { viewBenchFirstPaint(state, false); }
BENCHMARK(BM_FirstPaint300k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_FirstPaintOneBlock300k(benchmark::State &state) { viewBenchFirstPaint(state, true); }
BENCHMARK(BM_FirstPaintOneBlock300k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
