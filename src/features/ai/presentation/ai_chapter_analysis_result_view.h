#pragma once

#include "shared/data/json_support.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QPushButton;
class QVBoxLayout;

namespace inkvale {

class AiStreamingText;

// One line of a section: a labelled text, a labelled list, a labelled chip row or an item
// card (title line and body).
struct ChapterAnalysisRow {
    enum class Kind { labeledText, labeledList, chipRow, itemCard, line };
    Kind kind = Kind::line;
    // The message key of a labelled row.
    QString key;
    QString text;
    QString body;
    QStringList entries;

    bool operator==(const ChapterAnalysisRow &) const = default;
};

// A section's heading key and its rows; sections without rows are never built.
struct ChapterAnalysisSection {
    QString key;
    QList<ChapterAnalysisRow> rows;

    bool operator==(const ChapterAnalysisSection &) const = default;
};

// A chapter analysis as the AI returned it, read as sections: the chapter's own analysis, one
// section per kind of finding and the rhythm assessment, with the parsed JSON behind a
// toggle. Text without a readable JSON object is shown as it came, under a note. The text is
// parsed once, when the view is made.
class AiChapterAnalysisResultView : public QWidget {
    Q_OBJECT
public:
    explicit AiChapterAnalysisResultView(QString resultText, QWidget *parent = nullptr);

    // The JSON object in the text: the whole trimmed text, else the part from the first "{" to
    // the last "}". Nothing for other text, text above the analysis size cap, or JSON nested
    // past the parser's limit.
    static std::optional<Json> _parse(const QString &text);
    // The sections of a parsed analysis, in display order, those without rows left out.
    static QList<ChapterAnalysisSection> _sectionsOf(const Json &analysis);

    const std::optional<Json> &parsed() const { return _parsed; }
    const QList<ChapterAnalysisSection> &sections() const { return _sections; }
    // Absent when the text did not parse.
    QPushButton *rawJsonToggle() const { return _toggle; }
    bool rawJsonShown() const { return _rawShown; }
    // The indented JSON while it is shown.
    AiStreamingText *rawJsonText() const { return _raw; }

private:
    void _toggleRawJson();
    void _refreshToggle();

    QString _text;
    std::optional<Json> _parsed;
    QList<ChapterAnalysisSection> _sections;
    QVBoxLayout *_column = nullptr;
    QPushButton *_toggle = nullptr;
    AiStreamingText *_raw = nullptr;
    bool _rawShown = false;
};

} // namespace inkvale
