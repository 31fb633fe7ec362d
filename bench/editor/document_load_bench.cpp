#include "features/editor/codec/editor_markdown_codec.h"
#include "features/editor/domain/editor_keys.h"
#include "features/editor/domain/editor_state.h"
#include "features/library/domain/document_parse_integrity.h"
#include "shared/domain/text_rules.h"
#include "support/document_chapter_f6.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

class F6File {
public:
    F6File() : markdown(bench::documentChapterF6()), path(dir.filePath(QStringLiteral("chapter.md"))) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(TextRules::encodeUtf8(markdown));
    }
    QTemporaryDir dir;
    QString markdown;
    QString path;
};

const F6File &f6() {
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
        EditorState editor(std::move(document));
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
    const EditorDocument document = decodeEditorDocumentFromMarkdown(markdown, EditorProfile::document);
    for (auto _ : state) {
        benchmark::DoNotOptimize(DocumentParseIntegrity::_detectDocumentParseIntegrityFailure(document, markdown));
    }
}
BENCHMARK(BM_DocumentIntegrityF6)->Unit(benchmark::kMillisecond);

} // namespace
