#pragma once

#include "features/submission/domain/submission_records.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

namespace inkvale {

struct AppTheme;

// The status's label from the catalogue.
QString submissionStatusLabel(SubmissionStatus status);
// The status's colour in that theme: the success and warning tokens where the theme has them,
// else the primary and tertiary colours.
QColor submissionStatusTone(const AppTheme &theme, SubmissionStatus status);
// In the theme in force.
QColor submissionStatusTone(SubmissionStatus status);
// The chip's line icon name.
QString submissionStatusIcon(SubmissionStatus status);

// A pill holding the status's icon and bold label in its tone, over the tone at 14 %. A screen
// reader reads the label.
class SubmissionStatusChip : public QWidget {
    Q_OBJECT
public:
    explicit SubmissionStatusChip(SubmissionStatus status, QWidget *parent = nullptr);

    SubmissionStatus status() const { return _status; }
    QString text() const;
    QColor tone() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _apply();

    SubmissionStatus _status;
    QLabel *_icon = nullptr;
    QLabel *_label = nullptr;
};

// One line of a submission's note timeline.
struct SubmissionTimelineEntry {
    enum class Kind { authorNote, reviewerText };
    Kind kind;
    // The note itself, trimmed (the row shows it inside its catalogue text).
    QString note;

    bool operator==(const SubmissionTimelineEntry &) const = default;
};

// The author's note, then the reviewer's answer (the review note, else the reason) unless the
// submission was withdrawn or the answer repeats the author's note.
QList<SubmissionTimelineEntry> submissionTimelineEntries(const SubmissionItem &item);

// The note timeline of one submission, top to bottom; without entries it is hidden and takes
// no space.
class SubmissionNoteTimeline : public QWidget {
    Q_OBJECT
public:
    explicit SubmissionNoteTimeline(const SubmissionItem &item, QWidget *parent = nullptr);

    const QList<SubmissionTimelineEntry> &entries() const { return _entries; }
    // The rows' texts, in order.
    QStringList texts() const;

private:
    QList<SubmissionTimelineEntry> _entries;
    QList<QLabel *> _texts;
};

} // namespace inkvale
