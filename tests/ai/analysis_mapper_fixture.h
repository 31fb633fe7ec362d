#pragma once

#include "context_story_fixture.h"

#include "features/ai/prompt/ai_suggestion_mapper.h"

#include <QHash>
#include <QString>

#include <memory>

namespace inkvale::test {

// A work laid out for chapter analyses on a real database file with real chapter files:
// four chapters (the fourth is analysed), characters, a bond graph, a world graph, an
// outline beat and foreshadowings, with a mapper over its repository.
struct AnalysisStory {
    AnalysisStory();

    // The full analysis with the story's ids filled in.
    QString fullAnalysis() const;
    SuggestionResult map(const QString &output, const QString &prompt = QStringLiteral("analyse"));
    // Every suggestion of the chapter as one block of text, ids replaced by names.
    QString describe(const QStringList &ids);
    QString describeFacts();
    QString nameIds(QString text) const;
    qint64 suggestionCount();

    ContextStory story;
    QString work;
    QString chapter;
    QString beatNode;
    QString bookNode;
    QHash<QString, QString> names;
    std::unique_ptr<AiSuggestionMapper> mapper;
};

// The analysed chapter's text: about thirty lines with curly and corner quotes, Markdown
// marks and full-width punctuation.
QString analysisChapterText();

} // namespace inkvale::test
