#pragma once

#include "features/story/domain/rhythm_tree_outline.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace inkvale {

// What the edit sheet gives back: both texts trimmed.
struct RhythmNodeEditDraft {
    QString title;
    QString summary;

    bool operator==(const RhythmNodeEditDraft &) const = default;
};

// The summary after taking in a node's older notes: the notes alone for an empty summary,
// the summary as it is when it already holds them, else both with a blank line between.
QString rhythmSummaryWithLegacyContent(const QString &summary, const QString &content);

// The form of the edit sheet: title, summary, and the older notes' merge box when the node
// still carries some. Its content is never edited here.
class RhythmNodeEditSheetBody : public QWidget {
    Q_OBJECT
public:
    explicit RhythmNodeEditSheetBody(RhythmTreeOutlineNode node, QWidget *parent = nullptr);

    bool _changed() const;
    void _mergeLegacyContent();
    void _restore();
    RhythmNodeEditDraft draft() const;

    QPlainTextEdit *titleField() const { return _title; }
    QPlainTextEdit *summaryField() const { return _summary; }
    QPushButton *submitButton() const { return _submit; }
    bool hasLegacyContent() const { return _hasLegacyContent; }

signals:
    void submitted(const inkvale::RhythmNodeEditDraft &draft);

private:
    void _updateSubmit();
    void _retranslate();

    RhythmTreeOutlineNode _node;
    bool _hasLegacyContent = false;
    QLabel *_titleLabel = nullptr;
    QPlainTextEdit *_title = nullptr;
    QLabel *_summaryLabel = nullptr;
    QPlainTextEdit *_summary = nullptr;
    QLabel *_summaryHint = nullptr;
    QLabel *_legacyHint = nullptr;
    QPushButton *_merge = nullptr;
    QPushButton *_restoreButton = nullptr;
    QPushButton *_submit = nullptr;
};

// The edited title and summary, or none when the sheet was dismissed.
QCoro::Task<std::optional<RhythmNodeEditDraft>> showRhythmNodeEditSheet(QWidget *context, RhythmTreeOutlineNode node);

} // namespace inkvale
