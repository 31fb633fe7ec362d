// A document chapter holding one large table, shown in the editor shell with the document
// profile's block styles: the time from handing the state to a new view until its rows are
// lined up (the layout the row alignment waits for included), for a table of many rows and
// one of many columns, each about 20 KB of Markdown. Before the alignment was written as one
// edit, a table was laid out again for every row it lined up.
#include "features/editor/codec/editor_markdown_codec.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/document_block_style.h"
#include "features/editor/presentation/slatework_editor_shell.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace inkvale;

namespace {

QString tableBenchMarkdown(bool wide) {
    if (wide) {
        return QStringLiteral("|") + QStringLiteral(" a |").repeated(2000) + QStringLiteral("\n|") +
               QStringLiteral(" --- |").repeated(2000) + QLatin1Char('\n');
    }
    QString markdown = QStringLiteral("> | Berth | Ship |\n> | --- | --- |\n");
    for (int row = 1; markdown.size() < 20000; ++row) {
        markdown += QStringLiteral("> | <b>%1</b> | <i>north</i> |\n").arg(row);
    }
    return markdown;
}

void tableBenchShow(benchmark::State &state, bool wide) {
    EditorState editorState(decodeEditorDocumentFromMarkdown(tableBenchMarkdown(wide), EditorProfile::document));
    for (auto _ : state) {
        SlateworkEditorShellParameters parameters;
        parameters.editorState = &editorState;
        parameters.editorStyle.font = QApplication::font();
        parameters.editorStyle.font.setPixelSize(16);
        parameters.blockComponentBuilders =
            DocumentBlockStyle::builders(16, [&]() -> const EditorDocument * { return &editorState.document(); });
        QElapsedTimer timer;
        timer.start();
        auto shell = std::make_unique<SlateworkEditorShell>(parameters);
        shell->editorView()->setDriftCheckEnabled(false);
        shell->resize(900, 700);
        shell->show();
        shell->repaint();
        // The row alignment runs queued after the layout.
        QApplication::processEvents();
        QApplication::processEvents();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}

void BM_DocumentLongTableShown(benchmark::State &state) { tableBenchShow(state, false); }
BENCHMARK(BM_DocumentLongTableShown)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_DocumentWideTableShown(benchmark::State &state) { tableBenchShow(state, true); }
BENCHMARK(BM_DocumentWideTableShown)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
