#pragma once

#include "features/story/domain/rhythm_ai_proposal_prompts.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace inkvale {

// A multi-line field that keeps at most `limit` characters and counts them under itself.
class PlannerLimitedTextField : public QWidget {
    Q_OBJECT
public:
    PlannerLimitedTextField(const QString &label, const QString &text, int limit, int minLines, int maxLines,
                            QWidget *parent = nullptr);

    QPlainTextEdit *editor() const { return _editor; }
    QString text() const;
    void setText(const QString &text);

private:
    void _clamp();

    QPlainTextEdit *_editor;
    QLabel *_counter;
    int _limit;
};

// One button of a planner question; the primary one is filled and the default.
struct PlannerDialogAction {
    QString id;
    QString text;
    QString icon;
    bool primary = false;
};

// A planner question: title, plain body and the actions in order. Answers the chosen
// action's id, or nothing when dismissed.
QCoro::Task<std::optional<QString>> showPlannerChoiceDialog(QWidget *context, QString title, QString body,
                                                            QList<PlannerDialogAction> actions, QString contentKey);

// The AI's chapter summaries to tick, edit and apply.
class ChapterOutlineReviewSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int contentWidth = 460;
    static constexpr int summaryLimit = 600;
    using Done = std::function<void(std::optional<QList<RhythmChapterOutlineCandidate>>)>;

    ChapterOutlineReviewSheet(QList<RhythmChapterOutlineCandidate> candidates, Done done, QWidget *parent = nullptr);

    QList<QCheckBox *> checks() const { return _checks; }
    QList<PlannerLimitedTextField *> fields() const { return _fields; }
    QPushButton *applyButton() const { return _apply; }
    QPushButton *cancelButton() const { return _cancel; }
    const QList<bool> &selected() const { return _selected; }

    void _accept();

private:
    void _syncEnabled();

    QList<RhythmChapterOutlineCandidate> _candidates;
    Done _done;
    QList<bool> _selected;
    QList<QCheckBox *> _checks;
    QList<PlannerLimitedTextField *> _fields;
    QPushButton *_apply = nullptr;
    QPushButton *_cancel = nullptr;
};

struct ChapterEditResult {
    QString title;
    QString summary;

    bool operator==(const ChapterEditResult &) const = default;
};

// A chapter's title and summary edited by hand; the title must not be blank.
class ChapterEditSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int contentWidth = 420;
    using Done = std::function<void(std::optional<ChapterEditResult>)>;

    ChapterEditSheet(qint64 number, const QString &title, const QString &summary, Done done,
                     QWidget *parent = nullptr);

    QLineEdit *titleField() const { return _title; }
    QPlainTextEdit *summaryField() const { return _summary; }
    QLabel *titleError() const { return _titleError; }
    QPushButton *saveButton() const { return _save; }
    QPushButton *cancelButton() const { return _cancel; }

    void _submit();

private:
    Done _done;
    QLineEdit *_title;
    QLabel *_titleError;
    QPlainTextEdit *_summary;
    QPushButton *_save = nullptr;
    QPushButton *_cancel = nullptr;
};

// The dialogs as sheets; each answers nothing when dismissed.
QCoro::Task<std::optional<QList<RhythmChapterOutlineCandidate>>>
showChapterOutlineReviewDialog(QWidget *context, QList<RhythmChapterOutlineCandidate> candidates);
QCoro::Task<std::optional<ChapterEditResult>> showChapterEditDialog(QWidget *context, qint64 number, QString title,
                                                                      QString summary);
// The summary the AI wrote from a chapter's text, to edit and accept; the field's text.
QCoro::Task<std::optional<QString>> showProseSummaryCandidateDialog(QWidget *context, QString candidate);

} // namespace inkvale
