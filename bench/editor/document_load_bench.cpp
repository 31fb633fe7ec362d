/*
 * Times what opening and saving a document chapter costs: the whole load from a file, the decode
 * and the integrity check by themselves, the check made before a save, and the encoding of deeply
 * nested quotes. The F6 benchmarks share one chapter through f6(), in memory and on disk.
 * Comparing the full load with the separate steps shows which of them a slowdown comes from.
 */
#include "features/editor/codec/editor_markdown_codec.h"
#include "features/editor/domain/editor_keys.h"
#include "features/editor/domain/editor_state.h"
#include "features/story/domain/document_parse_integrity.h"
#include "shared/domain/text_rules.h"
#include "support/document_chapter_f6.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

// Holds the chapter as text and as a UTF-8 file, and owns the folder, so the file exists as long
// as the object does.
class F6File {
public:
    F6File() : markdown(bench::documentChapterF6()), path(dir.filePath(QStringLiteral("chapter.md"))) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(TextRules::encodeUtf8(markdown));
    }
    // Must stay declared before path: members are initialised in declaration order, and the
    // initialiser of path calls dir.
    QTemporaryDir dir;
    QString markdown;
    QString path;
};

const F6File &f6() {
    // Created on the first call and kept until exit. Callers ask for it before their loops, so
    // generating and writing the chapter is never timed.
    static const F6File file;
    return file;
}

// Read, strict decode, Markdown decode, integrity check and the editor model.
void BM_DocumentChapterLoadF6(benchmark::State &state) {
    const F6File &fixture = f6();
    qsizetype blocks = 0;
    for (auto _ : state) {
        QFile file(fixture.path);
        file.open(QIODevice::ReadOnly);
        const QString text = TextRules::decodeUtf8Strict(file.readAll());
        EditorDocument document = decodeEditorDocumentFromMarkdown(text, EditorProfile::document);
        const DocumentParseIntegrityReport report = DocumentParseIntegrity::_detectDocumentParseIntegrityFailure(document, text);
        if (report.failed) state.SkipWithError("integrity check failed");
        // The document is moved into the editor, so the integrity check has to come before this.
        EditorState editor(std::move(document));
        // Counts the top-level blocks only, not those nested in them.
        blocks = static_cast<qsizetype>(editor.document().root().children.size());
        benchmark::DoNotOptimize(editor.revision());
    }
    state.counters["characters"] = double(fixture.markdown.size());
    state.counters["blocks"] = double(blocks);
}
BENCHMARK(BM_DocumentChapterLoadF6)->Unit(benchmark::kMillisecond);

void BM_DocumentDecodeF6(benchmark::State &state) {
    const QString &markdown = f6().markdown;
    for (auto _ : state) benchmark::DoNotOptimize(decodeEditorDocumentFromMarkdown(markdown, EditorProfile::document));
}
BENCHMARK(BM_DocumentDecodeF6)->Unit(benchmark::kMillisecond);

void BM_DocumentIntegrityF6(benchmark::State &state) {
    const QString &markdown = f6().markdown;
    // Decoded once outside the loop, leaving the check alone in the figure.
    const EditorDocument document = decodeEditorDocumentFromMarkdown(markdown, EditorProfile::document);
    for (auto _ : state) {
        benchmark::DoNotOptimize(DocumentParseIntegrity::_detectDocumentParseIntegrityFailure(document, markdown));
    }
}
BENCHMARK(BM_DocumentIntegrityF6)->Unit(benchmark::kMillisecond);

// What a document save checks before it writes: the Markdown read back, written again and
// put through the integrity check.
void BM_DocumentSaveReadBackCheckF6(benchmark::State &state) {
    const QString &markdown = f6().markdown;
    // The input is the encoder's own output rather than the fixture, as in a save, where the text
    // read back is the text just encoded.
    const QString written =
        encodeEditorDocumentToMarkdown(decodeEditorDocumentFromMarkdown(markdown, EditorProfile::document), EditorProfile::document);
    for (auto _ : state) {
        const EditorDocument back = decodeEditorDocumentFromMarkdown(written, EditorProfile::document);
        benchmark::DoNotOptimize(DocumentParseIntegrity::_detectDocumentParseIntegrityFailure(back, written));
        benchmark::DoNotOptimize(encodeEditorDocumentToMarkdown(back, EditorProfile::document) == written);
    }
}
BENCHMARK(BM_DocumentSaveReadBackCheckF6)->Unit(benchmark::kMillisecond);

// Quotes nested `depth` deep, one line of text in each: the output grows with the square of
// the depth, and so must the time (not with its cube).
void BM_DocumentEncodeNestedQuotes(benchmark::State &state) {
    const int depth = static_cast<int>(state.range(0));
    DocumentNode node = DocumentNode::textBlock(BlockTypes::quote, QStringLiteral("innermost"));
    for (int level = 1; level < depth; ++level) {
        DocumentNode outer = DocumentNode::textBlock(BlockTypes::quote, QStringLiteral("line %1").arg(level));
        // Moving the nest built so far avoids copying all of it again at every level.
        outer.children.push_back(std::move(node));
        node = std::move(outer);
    }
    EditorDocument document;
    document.root().children.push_back(std::move(node));
    qsizetype size = 0;
    for (auto _ : state) {
        const QString markdown = encodeEditorDocumentToMarkdown(document, EditorProfile::document);
        size = markdown.size();
        benchmark::DoNotOptimize(markdown);
    }
    // Lets the time be read against the output size: from depth 1000 to 2000 both should grow
    // about fourfold, while cubic work would take about eight times as long.
    state.counters["characters"] = double(size);
}
BENCHMARK(BM_DocumentEncodeNestedQuotes)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace
