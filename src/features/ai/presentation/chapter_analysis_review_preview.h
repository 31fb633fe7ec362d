#pragma once

#include "shared/data/json_support.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class QWidget;

namespace inkvale {

class StoryRepository;
struct StorySuggestion;

// Every fixed text of the chapter analysis review, read from the catalogue in the interface's
// language. The payload values it labels are the model's and stay as they are.
struct ChapterAnalysisReviewStrings {
    static ChapterAnalysisReviewStrings of(const QWidget *context);

    // The catalogue's text of a message key, in the interface language.
    QString text(const char *key) const;
    QString text(QLatin1StringView key) const;
    QString dialogTitle(qint64 count) const;
    QString statusLabel(const QString &status) const;
    QString reviewNoteTitle(const QString &candidateType) const;
    QString blockTitle(const QString &kindLabel, const QString &title) const;
    QString blockKindLabel(const QString &blockKind) const;
    // The key itself for a key the table does not name.
    QString detailLabel(const QString &key) const;
    // The value itself for an unlisted event type.
    QString eventTypeLabel(const QString &eventType) const;
    QString actionError(const QString &error) const;
};

struct SuggestionPreviewDetail {
    QString label;
    QString value;

    bool operator==(const SuggestionPreviewDetail &) const = default;
};

// What one suggestion would change, next to what the story holds now.
struct AnalysisSuggestionPreview {
    QString heading;
    QStringList tags;
    QString currentTitle;
    QString proposedTitle;
    QString currentSummary;
    QString proposedSummary;
    QList<SuggestionPreviewDetail> details;

    bool hasTitleComparison() const;
    bool hasSummaryComparison() const;

    bool operator==(const AnalysisSuggestionPreview &) const = default;
};

// The payload object (empty for JSON that is no object); throws on text that is not JSON.
Json _decodePayload(const QString &payloadJson);
// A list's elements as trimmed texts, blanks left out, joined with " / "; empty for a non-list.
QString _joinList(const Json &value);
// A list as `_joinList`, nothing as empty, anything else its trimmed text.
QString _displayValue(const Json &value);
// Whether the row's payload mode is a read-only analysis note; unreadable payloads are not.
bool _isReadOnlyAnalysis(const StorySuggestion &suggestion);

// Builds the preview by the payload's mode, reading the chapter or block it compares with.
// Fails when the payload is not JSON, a text field holds another kind of value, or the
// chapter of a chapter patch is missing.
QCoro::Task<AnalysisSuggestionPreview> _buildPreview(std::shared_ptr<StoryRepository> repository,
                                                     StorySuggestion suggestion, ChapterAnalysisReviewStrings strings);

} // namespace inkvale
