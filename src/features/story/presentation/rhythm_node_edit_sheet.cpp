/*
 * Builds the form for a node's title and summary and shows it in a sheet that yields the trimmed
 * draft, or nothing when dismissed. The form keeps the node it was opened with as its baseline:
 * change detection compares with it, restoring goes back to it, and merging takes the older notes
 * from it. A change in either text field decides anew whether the submit button is enabled. On
 * submit the draft travels through the sheet's QVariant result as a list of two strings, which
 * showRhythmNodeEditSheet turns back into a draft.
 */
#include "features/story/presentation/rhythm_node_edit_sheet.h"

#include "app/app_theme.h"
#include "app/app_theme_tokens.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// The half-transparent rounded ground of the merge box. Its colour is looked up on each paint, so
// a repaint is enough to pick up another theme.
class LegacyContentBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
        const QColor base = colors.surfaceContainerHighest.isValid() ? colors.surfaceContainerHighest : colors.surface;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(box, AppColors::atAlpha(base, 0.5));
    }
};

// Limits the field's height to a number of text lines plus 16 pixels. With a line spacing of 18,
// one to two lines give 34 to 52 pixels. The font is measured here once, so a later font change
// does not move the limits.
QPlainTextEdit *textField(const QString &text, int minLines, int maxLines, QWidget *parent) {
    auto *field = new QPlainTextEdit(text, parent);
    // Tab moves to the next control instead of typing a tab character into the text.
    field->setTabChangesFocus(true);
    const int line = field->fontMetrics().lineSpacing();
    field->setMinimumHeight(line * minLines + 16);
    field->setMaximumHeight(line * maxLines + 16);
    return field;
}

} // namespace

QString rhythmSummaryWithLegacyContent(const QString &summary, const QString &content) {
    const QString notes = TextRules::trim(content);
    const QString current = TextRules::trim(summary);
    // With no notes to add the summary goes back untouched, untrimmed included.
    if (notes.isEmpty()) return summary;
    if (current.isEmpty()) return notes;
    // Makes merging repeatable: "A" with notes "B" becomes "A", a blank line and "B", and a second
    // merge finds "B" and changes nothing. The test is a plain substring match, so notes "cat"
    // count as present in "category".
    if (current.contains(notes)) return current;
    return current + QStringLiteral("\n\n") + notes;
}

// The legacy flag is read from _node, as the parameter has been moved from by then. This relies on
// _node being declared before _hasLegacyContent.
RhythmNodeEditSheetBody::RhythmNodeEditSheetBody(RhythmTreeOutlineNode node, QWidget *parent)
    : QWidget(parent), _node(std::move(node)), _hasLegacyContent(!TextRules::isBlank(_node.content)) {
    setObjectName(QStringLiteral("rhythm-node-edit-body"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(12);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget(scroll);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    _titleLabel = new QLabel(list);
    _title = textField(_node.title, 1, 2, list);
    _title->setObjectName(QStringLiteral("rhythm-edit-title"));
    _titleLabel->setBuddy(_title);
    column->addWidget(_titleLabel);
    column->addWidget(_title);
    column->addSpacing(12);

    _summaryLabel = new QLabel(list);
    _summary = textField(_node.summary, 3, 12, list);
    _summary->setObjectName(QStringLiteral("rhythm-edit-summary"));
    _summaryLabel->setBuddy(_summary);
    column->addWidget(_summaryLabel);
    column->addWidget(_summary);
    _summaryHint = new QLabel(list);
    _summaryHint->setWordWrap(true);
    _summaryHint->setForegroundRole(QPalette::PlaceholderText);
    _summaryHint->setMaximumHeight(_summaryHint->fontMetrics().lineSpacing() * 3 + 2);
    column->addWidget(_summaryHint);

    // Without older notes _legacyHint and _merge stay null, which _retranslate has to allow for.
    if (_hasLegacyContent) {
        column->addSpacing(12);
        auto *box = new LegacyContentBox(list);
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(12, 10, 12, 8);
        boxColumn->setSpacing(4);
        _legacyHint = new QLabel(box);
        _legacyHint->setObjectName(QStringLiteral("rhythm-edit-legacy-content"));
        _legacyHint->setWordWrap(true);
        _legacyHint->setFont(ThemeService::instance()->theme().font(AppTextRole::bodySmall, _legacyHint->font()));
        boxColumn->addWidget(_legacyHint);
        _merge = new QPushButton(box);
        _merge->setObjectName(QStringLiteral("rhythm-edit-merge-content"));
        _merge->setFlat(true);
        connect(_merge, &QPushButton::clicked, this, [this] { _mergeLegacyContent(); });
        boxColumn->addWidget(_merge, 0, Qt::AlignLeft);
        column->addWidget(box);
    }
    column->addStretch(1);
    scroll->setWidget(list);
    // Must follow setWidget, which turns background filling on for the widget it takes.
    list->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    auto *row = new QHBoxLayout;
    _restoreButton = new QPushButton(this);
    _restoreButton->setObjectName(QStringLiteral("rhythm-edit-restore"));
    connect(_restoreButton, &QPushButton::clicked, this, [this] { _restore(); });
    row->addWidget(_restoreButton);
    row->addStretch(1);
    _submit = new QPushButton(this);
    _submit->setObjectName(QStringLiteral("rhythm-edit-submit"));
    _submit->setDefault(true);
    connect(_submit, &QPushButton::clicked, this, [this] {
        if (_submit->isEnabled()) emit submitted(draft());
    });
    row->addWidget(_submit);
    outer->addLayout(row);

    // Connected only now because _updateSubmit uses both fields and the submit button; the call at
    // the end sets the button's first state.
    connect(_title, &QPlainTextEdit::textChanged, this, [this] { _updateSubmit(); });
    connect(_summary, &QPlainTextEdit::textChanged, this, [this] { _updateSubmit(); });
    // The constructor sets no wording itself. Labels and buttons get theirs in _retranslate, so a
    // new one has to be added there too.
    connectRetranslate(this, [this] { _retranslate(); });
    _updateSubmit();
}

// The reverse case does not count: spaces added around a stored title that has none are trimmed
// away before the comparison.
bool RhythmNodeEditSheetBody::_changed() const {
    // The stored values are compared as stored: a title saved with trailing spaces differs at once.
    return TextRules::trim(_title->toPlainText()) != _node.title ||
           TextRules::trim(_summary->toPlainText()) != _node.summary;
}

// Works on the text now in the field, so unsaved typing is kept. setPlainText clears the field's
// undo history; _restore is the way back.
void RhythmNodeEditSheetBody::_mergeLegacyContent() {
    if (TextRules::isBlank(_node.content)) return;
    _summary->setPlainText(rhythmSummaryWithLegacyContent(_summary->toPlainText(), _node.content));
}

// Goes back to the texts the form was opened with, which also takes out merged notes. The text
// changes reach _updateSubmit through the signals.
void RhythmNodeEditSheetBody::_restore() {
    _title->setPlainText(_node.title);
    _summary->setPlainText(_node.summary);
}

RhythmNodeEditDraft RhythmNodeEditSheetBody::draft() const {
    return {TextRules::trim(_title->toPlainText()), TextRules::trim(_summary->toPlainText())};
}

// A blank title blocks submitting, while an emptied summary is a valid change.
void RhythmNodeEditSheetBody::_updateSubmit() {
    _submit->setEnabled(_changed() && !TextRules::isBlank(_title->toPlainText()));
}

void RhythmNodeEditSheetBody::_retranslate() {
    _titleLabel->setText(appText(QStringLiteral("rhythmTree.toolbar.title")));
    // The accessible name is copied from the label, so the label's text has to be set first. The
    // fields below follow the same order.
    _title->setAccessibleName(_titleLabel->text());
    _summaryLabel->setText(appText(QStringLiteral("rhythmTree.toolbar.summary")));
    _summary->setAccessibleName(_summaryLabel->text());
    _summaryHint->setText(appText(QStringLiteral("rhythmTree.editSheet.summaryHint")));
    if (_legacyHint) _legacyHint->setText(appText(QStringLiteral("rhythmTree.editSheet.legacyContentHint")));
    if (_merge) {
        _merge->setText(appText(QStringLiteral("rhythmTree.editSheet.mergeContent")));
        _merge->setAccessibleName(_merge->text());
    }
    _restoreButton->setText(appText(QStringLiteral("rhythmTree.view.restoreDraft")));
    _restoreButton->setAccessibleName(_restoreButton->text());
    _submit->setText(appText(QStringLiteral("rhythmTree.view.submitDraft")));
    _submit->setAccessibleName(_submit->text());
}

QCoro::Task<std::optional<RhythmNodeEditDraft>> showRhythmNodeEditSheet(QWidget *context, RhythmTreeOutlineNode node) {
    AppSheetConfig config;
    config.title = appText(QStringLiteral("rhythmTree.editSheet.title"));
    config.maxWidth = 620;
    config.showDragHandle = true;
    config.showHeader = true;
    const double fraction = appSheetContentHeightFraction(context);
    config.maxHeightFraction = fraction;
    config.minHeightFraction = fraction;
    config.contentKey = QStringLiteral("rhythm-node-edit-sheet");
    config.dismissible = true;
    config.dragEnabled = true;
    config.headerSpacing = 12;
    // The node is captured by value, as the builder outlives the statement that creates it.
    AppSheet::Builder builder = [node](AppSheetFrame &frame) -> QWidget * {
        auto *body = new RhythmNodeEditSheetBody(node);
        // The frame is the connection's context object, so the connection ends with it and the
        // captured reference is not used afterwards.
        QObject::connect(body, &RhythmNodeEditSheetBody::submitted, &frame, [&frame](const RhythmNodeEditDraft &draft) {
            // The order, title and then summary, has to match the reading of the pair after the
            // wait.
            frame.pop(QStringList{draft.title, draft.summary});
        });
        return body;
    };
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, std::move(builder));
    if (!result) co_return std::nullopt;
    const QStringList pair = result->toStringList();
    // A result that is not a list of two strings counts as dismissed; a value that does not
    // convert gives an empty list.
    if (pair.size() != 2) co_return std::nullopt;
    co_return RhythmNodeEditDraft{pair.at(0), pair.at(1)};
}

} // namespace inkvale
