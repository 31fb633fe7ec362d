// The AI text anchor on a 100,000-character chapter of about 1,500 paragraphs: the document
// signature alone (taken at capture and again before writing), and a capture followed by the
// replacement of one sentence.
#include "features/editor/domain/editor_ai_text_anchor.h"

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

EditorDocument anchorBenchChapter() {
    const QString sentence = QStringLiteral("她推开窗，看见远处的灯火一盏盏亮起。");
    DocumentNode root(QStringLiteral("page"));
    qsizetype size = 0;
    while (size < 100000) {
        QString text;
        for (int k = 0; k < 4; ++k) text += sentence;
        size += text.size();
        root.children.push_back(DocumentNode::paragraph(text));
    }
    return EditorDocument(root);
}

void BM_DocumentSignatureF1(benchmark::State &state) {
    const EditorDocument document = anchorBenchChapter();
    for (auto _ : state) benchmark::DoNotOptimize(EditorAiTextAnchor::documentSignature(document));
    state.counters["paragraphs"] = double(document.root().children.size());
}
BENCHMARK(BM_DocumentSignatureF1)->Unit(benchmark::kMillisecond);

void BM_CaptureAndReplaceF1(benchmark::State &state) {
    EditorState editor(anchorBenchChapter());
    const int middle = int(editor.document().root().children.size() / 2);
    for (auto _ : state) {
        editor.updateSelection(TextSelection::inBlock({middle}, 0, 18));
        const auto anchor = EditorAiTextAnchor::capture(QStringLiteral("c1"), editor, AiPanelInputScope::selection);
        benchmark::DoNotOptimize(anchor->apply(QStringLiteral("c1"), editor, QStringLiteral("她推开窗，看见远处的灯火慢慢亮起。")));
    }
}
BENCHMARK(BM_CaptureAndReplaceF1)->Unit(benchmark::kMillisecond);

} // namespace
