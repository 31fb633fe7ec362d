/*
 * Gives a submission's status its label, colour and icon, and shows them in a chip, with a
 * separate timeline for the author's and the reviewer's notes. The chip keeps only the status and
 * works out its colour again whenever it is needed, so a theme or language change needs no new
 * chip. The timeline fixes its entries when it is built, from submissionTimelineEntries, and on a
 * language change rewrites the labels around them. Both widgets set their texts in the retranslate
 * hook.
 */
#include "features/submission/presentation/submission_status_visuals.h"

#include "app/app_theme.h"
#include "app/theme_service.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace inkvale {

// The switch has no default label, so a compiler that warns about switches can point out a status
// added later without a label.
QString submissionStatusLabel(SubmissionStatus status) {
    switch (status) {
    case SubmissionStatus::draft: return appText(MessageKeys::communityReviewStatusDraft);
    case SubmissionStatus::submitted: return appText(MessageKeys::communityReviewStatusSubmitted);
    case SubmissionStatus::reviewing: return appText(MessageKeys::communityReviewStatusReviewing);
    case SubmissionStatus::revisionRequired: return appText(MessageKeys::communityReviewStatusRevisionRequired);
    case SubmissionStatus::approved: return appText(MessageKeys::communityReviewStatusApproved);
    case SubmissionStatus::rejected: return appText(MessageKeys::communityReviewStatusRejected);
    case SubmissionStatus::withdrawn: return appText(MessageKeys::communityReviewStatusWithdrawn);
    case SubmissionStatus::resubmitted: return appText(MessageKeys::communityReviewStatusResubmitted);
    }
    // Reached only by a value that matches no case, such as a bad cast. The tone and icon
    // functions also fall back to what they give for submitted, so the three stay in step.
    return appText(MessageKeys::communityReviewStatusSubmitted);
}

QColor submissionStatusTone(const AppTheme &theme, SubmissionStatus status) {
    const AppColorScheme &scheme = theme.scheme;
    switch (status) {
    case SubmissionStatus::draft:
    case SubmissionStatus::withdrawn: return scheme.outline;
    case SubmissionStatus::submitted: return scheme.tertiary;
    case SubmissionStatus::reviewing:
    case SubmissionStatus::resubmitted: return scheme.secondary;
    case SubmissionStatus::revisionRequired:
        // A theme may leave its warning or success token unset, which is an invalid QColor; a
        // scheme colour then takes its place.
        return theme.tokens.warning.isValid() ? theme.tokens.warning : scheme.tertiary;
    case SubmissionStatus::approved: return theme.tokens.success.isValid() ? theme.tokens.success : scheme.primary;
    case SubmissionStatus::rejected: return scheme.error;
    }
    return scheme.tertiary;
}

// Reads the theme current at the time of the call, so a stored result goes stale when the theme
// changes.
QColor submissionStatusTone(SubmissionStatus status) {
    return submissionStatusTone(ThemeService::instance()->theme(), status);
}

QString submissionStatusIcon(SubmissionStatus status) {
    switch (status) {
    case SubmissionStatus::draft: return QStringLiteral("notes");
    case SubmissionStatus::submitted: return QStringLiteral("hourglass");
    case SubmissionStatus::reviewing: return QStringLiteral("visibility");
    case SubmissionStatus::revisionRequired: return QStringLiteral("pencil");
    case SubmissionStatus::approved: return QStringLiteral("checkCircle");
    case SubmissionStatus::rejected: return QStringLiteral("reject");
    case SubmissionStatus::withdrawn: return QStringLiteral("undo");
    case SubmissionStatus::resubmitted: return QStringLiteral("restart");
    }
    return QStringLiteral("hourglass");
}

SubmissionStatusChip::SubmissionStatusChip(SubmissionStatus status, QWidget *parent) : QWidget(parent), _status(status) {
    setObjectName(QStringLiteral("submission-status-chip"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(4);
    _icon = new QLabel(this);
    _icon->setFixedSize(14, 14);
    // The colour is passed as a function, not a value, so it can be asked for again under another
    // theme.
    sharedBindLineIcon(_icon, submissionStatusIcon(status), [this] { return tone(); }, 14);
    _label = new QLabel(this);
    _label->setTextFormat(Qt::PlainText);
    row->addWidget(_icon, 0, Qt::AlignVCenter);
    row->addWidget(_label, 0, Qt::AlignVCenter);
    // Both hooks lead to _apply, which uses the label, so they are connected after the label is
    // made.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _apply(); });
    connectRetranslate(this, [this] { _apply(); });
}

QString SubmissionStatusChip::text() const { return _label->text(); }

QColor SubmissionStatusChip::tone() const { return submissionStatusTone(_status); }

// Sets text, font and colour together and can be run any number of times, because it derives
// everything from the status and the current theme.
void SubmissionStatusChip::_apply() {
    _label->setText(submissionStatusLabel(_status));
    setAccessibleName(_label->text());
    // The medium label style, bold.
    QFont font = _label->font();
    // Starts from the label's own font, so the family stays and just the size and weight change.
    font.setPixelSize(12);
    font.setWeight(QFont::Bold);
    _label->setFont(font);
    QPalette colors = _label->palette();
    colors.setColor(QPalette::WindowText, tone());
    _label->setPalette(colors);
    // The background is painted by the chip itself, and changing the label's palette does not
    // repaint it.
    update();
}

void SubmissionStatusChip::paintEvent(QPaintEvent *) {
    QColor fill = tone();
    // The same colour as the text, at 14 percent opacity, so the label drawn on top stays
    // readable.
    fill.setAlphaF(0.14);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const QRectF box = QRectF(rect());
    // A radius of half the height makes the ends full half circles: a chip 22 pixels high gets a
    // radius of 11.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

// Gives no entry, one or two, the author's note first. An author note "Done", a blank review note
// and the reason "Too short" give "Done" and then "Too short".
QList<SubmissionTimelineEntry> submissionTimelineEntries(const SubmissionItem &item) {
    const QString authorNote = TextRules::trim(item.authorNote.value_or(QString()));
    const QString reviewNote = TextRules::trim(item.reviewNote.value_or(QString()));
    // The reason is used only when the review note is blank after trimming; with both filled in,
    // the reason is left out.
    const QString reviewer = reviewNote.isEmpty() ? TextRules::trim(item.reason.value_or(QString())) : reviewNote;
    QList<SubmissionTimelineEntry> entries;
    if (!authorNote.isEmpty()) entries << SubmissionTimelineEntry{SubmissionTimelineEntry::Kind::authorNote, authorNote};
    // A withdrawn submission shows no reviewer text, and a reviewer text equal to the author's
    // note is left out, so the same words do not appear twice.
    if (!reviewer.isEmpty() && item.status != SubmissionStatus::withdrawn && reviewer != authorNote) {
        entries << SubmissionTimelineEntry{SubmissionTimelineEntry::Kind::reviewerText, reviewer};
    }
    return entries;
}

namespace {

// A row's icon with the line that joins it to the next row below it.
class SubmissionTimelineMarker : public QWidget {
public:
    SubmissionTimelineMarker(QString icon, bool joinsNext, QWidget *parent)
        : QWidget(parent), _icon(std::move(icon)), _joinsNext(joinsNext) {
        setFixedWidth(16);
        // The marker stretches to the height of its row, which the wrapped note decides, so the
        // line in paintEvent can reach the row's bottom.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        setMinimumHeight(16);
        connect(ThemeService::instance(), &ThemeService::changed, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The icon is made at paint time from the current scheme, so a plain update() is enough
        // after a theme change.
        painter.drawPixmap(0, 0, sharedLineIcon(_icon, scheme.primary, 16).pixmap(16, 16));
        if (!_joinsNext) return;
        QColor line = scheme.outlineVariant;
        line.setAlphaF(0.6);
        painter.setPen(QPen(line, 1));
        // Runs down the middle of the 16 pixel column, from 2 pixels below the icon to the bottom
        // edge.
        painter.drawLine(QPointF(8, 18), QPointF(8, height()));
    }

private:
    QString _icon;
    bool _joinsNext;
};

} // namespace

SubmissionNoteTimeline::SubmissionNoteTimeline(const SubmissionItem &item, QWidget *parent)
    : QWidget(parent), _entries(submissionTimelineEntries(item)) {
    setObjectName(QStringLiteral("submission-note-timeline"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The rows touch, so that one row's line ends where the next row's icon begins.
    column->setSpacing(0);
    for (qsizetype index = 0; index < _entries.size(); ++index) {
        const bool last = index + 1 == _entries.size();
        const bool author = _entries.at(index).kind == SubmissionTimelineEntry::Kind::authorNote;
        auto *row = new QWidget(this);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        line->addWidget(new SubmissionTimelineMarker(author ? QStringLiteral("personOutline") : QStringLiteral("rule"), !last, row));
        auto *text = new QLabel(row);
        // Notes are the author's and the reviewer's own words: never markup.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setProperty("appText", QStringLiteral("bodySmall"));
        // The gap between notes lies inside the row as a bottom margin, where the marker's line
        // covers it; spacing in the column would break the line. The last row has nothing to join
        // and needs no gap.
        text->setContentsMargins(0, 0, 0, last ? 0 : 10);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(text, 1);
        column->addWidget(row);
        // Kept parallel to _entries: the label at an index belongs to the entry at that index, and
        // the hook below relies on it.
        _texts << text;
    }
    // Without notes it takes no space, so the card around it keeps its layout.
    if (_entries.isEmpty()) hide();
    // Connected after the loop, since it reaches into _texts for every entry. The labels are
    // created empty and get their words here, the stored note being placed into the translated
    // sentence.
    connectRetranslate(this, [this] {
        for (qsizetype index = 0; index < _entries.size(); ++index) {
            const SubmissionTimelineEntry &entry = _entries.at(index);
            _texts.at(index)->setText(entry.kind == SubmissionTimelineEntry::Kind::authorNote
                                          ? appText(MessageKeys::communitySubmissionAuthorNote, {{QStringLiteral("note"), entry.note}})
                                          : appText(MessageKeys::communityReviewReason, {{QStringLiteral("reason"), entry.note}}));
        }
    });
}

// Returns the sentences as shown, with the translated wording around the notes, in the order of
// the rows.
QStringList SubmissionNoteTimeline::texts() const {
    QStringList all;
    for (const QLabel *text : _texts) all << text->text();
    return all;
}

} // namespace inkvale
