/*
 * Lets the user drag a beat's first and last chapter within its stage and submit the new range.
 * Each slider move updates the edited range and clears the last error, and _refresh then derives
 * the summary, the button state and the error label from the fields. Saving runs as a task that
 * locks the editor until the submit callback finishes. That callback reports a refusal by
 * returning a text, shown under the row, and a failure by throwing, which is passed to onFailure.
 */
#include "features/story/presentation/rhythm_beat_range_editor.h"

#include "app/app_theme.h"
#include "app/platform/ui_task.h"
#include "app/app_theme_tokens.h"
#include "app/theme_service.h"
#include "features/story/presentation/rhythm_node_reader_sheet.h"
#include "features/story/presentation/rhythm_workspace_texts.h"
#include "l10n/retranslate.h"
#include "shared/domain/app_exception.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_range_slider.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace inkvale {

namespace {

// Halving the limits keeps even the widest span within an int: INT_MAX / 2 minus INT_MIN / 2 is
// exactly INT_MAX.
int sliderInt(qint64 value) { return static_cast<int>(std::clamp<qint64>(value, INT_MIN / 2, INT_MAX / 2)); }

// The tinted rounded box behind the section.
class RangeEditorBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
        const QColor base = colors.surfaceContainerHighest.isValid() ? colors.surfaceContainerHighest : colors.surface;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 14, 14);
        painter.fillPath(box, AppColors::atAlpha(base, 0.45));
    }
};

QLabel *plainLabel(QWidget *parent, AppTextRole role, const QColor &color, int weight = -1) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = ThemeService::instance()->theme().font(role, label->font());
    if (weight > 0) font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

RhythmBeatRangeBounds rhythmBeatRangeBounds(qint64 stageStart, qint64 stageEnd, qint64 beatEnd, qint64 editedStart,
                                            qint64 editedEnd) {
    RhythmBeatRangeBounds bounds;
    // Chapters count from 1, so a stage start of 0 or less is raised to 1.
    bounds.lower = std::max<qint64>(1, stageStart);
    // A stage that ends before its lower bound falls back to the beat's end: stage 0 to 0 with a
    // beat ending at 8 gives 1 to 8. Either way upper is at least lower, which the clamps below
    // require.
    bounds.upper = stageEnd >= bounds.lower ? stageEnd : std::max(bounds.lower, beatEnd);
    bounds.shownStart = std::clamp(editedStart, bounds.lower, bounds.upper);
    // Clamping from shownStart keeps the pair in order: within 5 to 12, an edited 9 to 6 shows as
    // 9 to 9, and 3 to 20 shows as 5 to 12.
    bounds.shownEnd = std::clamp(editedEnd, bounds.shownStart, bounds.upper);
    // Here 5 to 12 gives 7 divisions; a single chapter leaves the field at its default.
    if (bounds.upper - bounds.lower >= 1) bounds.divisions = bounds.upper - bounds.lower;
    return bounds;
}

// The edited range is read from _beat because the parameter has been moved from. Members
// initialise in declaration order, so _beat must be declared before both range fields.
RhythmBeatRangeEditor::RhythmBeatRangeEditor(RhythmTreeOutlineNode beat, RhythmTreeOutlineNode stage,
                                             Submit onSubmitRange, QWidget *parent)
    : QWidget(parent), _beat(std::move(beat)), _stage(std::move(stage)), _onSubmitRange(std::move(onSubmitRange)),
      _rangeStartChapter(_beat.startChapter), _rangeEndChapter(_beat.endChapter) {
    setObjectName(QStringLiteral("rhythm-beat-range-editor"));
    const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 12);
    auto *box = new RangeEditorBox(this);
    outer->addWidget(box);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    auto *icon = new QLabel(box);
    sharedBindLineIcon(icon, QStringLiteral("timeline"), [] {
        return ThemeService::instance()->theme().scheme.onSurfaceVariant;
    }, 16);
    header->addWidget(icon);
    _title = plainLabel(box, AppTextRole::bodySmall, colors.onSurfaceVariant, 500);
    header->addWidget(_title);
    header->addStretch(1);
    _summary = plainLabel(box, AppTextRole::bodySmall, colors.onSurface, 600);
    _summary->setObjectName(QStringLiteral("rhythm-range-summary"));
    header->addWidget(_summary);
    column->addLayout(header);

    const RhythmBeatRangeBounds start = bounds();
    // The slider receives the clamped values, and its limits are set only here; _refresh does not
    // move the thumbs.
    _slider = new SharedRangeSlider(sliderInt(start.lower), sliderInt(start.upper), sliderInt(start.shownStart),
                                    sliderInt(start.shownEnd), box);
    _slider->setObjectName(QStringLiteral("rhythm-range-slider"));
    _slider->setAccentColor(colors.primary);
    _slider->startThumb()->setObjectName(QStringLiteral("rhythm-range-start"));
    _slider->endThumb()->setObjectName(QStringLiteral("rhythm-range-end"));
    connect(_slider, &SharedRangeSlider::rangeChanged, this, [this](int low, int high) { _moveRange(low, high); });
    column->addWidget(_slider);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    _hint = plainLabel(box, AppTextRole::bodySmall, colors.onSurfaceVariant);
    _hint->setWordWrap(true);
    row->addWidget(_hint, 1);
    _save = new QPushButton(box);
    _save->setObjectName(QStringLiteral("rhythm-range-save"));
    connect(_save, &QPushButton::clicked, this, [this] {
        if (_save->isEnabled()) detachTask(this, _submitRange(), QStringLiteral("rhythm-range"));
    });
    row->addWidget(_save, 0, Qt::AlignVCenter);
    column->addLayout(row);

    _errorLabel = plainLabel(box, AppTextRole::bodySmall, colors.error.isValid() ? colors.error : QColor(Qt::red));
    _errorLabel->setObjectName(QStringLiteral("rhythm-range-error"));
    _errorLabel->setWordWrap(true);
    _errorLabel->hide();
    column->addWidget(_errorLabel);

    connectRetranslate(this, [this] { _retranslate(); });
    _refresh();
}

// Clamps for display only; the edited fields keep their raw values.
RhythmBeatRangeBounds RhythmBeatRangeEditor::bounds() const {
    return rhythmBeatRangeBounds(_stage.startChapter, _stage.endChapter, _beat.endChapter, _rangeStartChapter,
                                 _rangeEndChapter);
}

bool RhythmBeatRangeEditor::_rangeDirty() const {
    // Compares raw values, so a beat that reaches outside its stage shows a clamped range yet does
    // not count as edited until a thumb moves.
    return _rangeStartChapter != _beat.startChapter || _rangeEndChapter != _beat.endChapter;
}

void RhythmBeatRangeEditor::_moveRange(double start, double end) {
    // A move during a save is dropped, so the fields still match what was submitted.
    if (_saving) return;
    _rangeStartChapter = std::llround(start);
    _rangeEndChapter = std::llround(end);
    _error.reset();
    _refresh();
}

void RhythmBeatRangeEditor::_retranslate() {
    _title->setText(rhythmWorkspaceText(this, QStringLiteral("rhythmTree.range.title")));
    _hint->setText(rhythmWorkspaceText(this, QStringLiteral("rhythmTree.range.absorbHint")));
    _save->setText(rhythmWorkspaceText(this, QStringLiteral("rhythmTree.range.save")));
    _save->setAccessibleName(_save->text());
    _slider->startThumb()->setAccessibleName(rhythmWorkspaceText(this, QStringLiteral("rhythmTree.range.startChapter")));
    _slider->endThumb()->setAccessibleName(rhythmWorkspaceText(this, QStringLiteral("rhythmTree.range.endChapter")));
    // The summary is translated too, and _refresh is what builds it.
    _refresh();
}

// Brings the widgets in line with the fields; call it after changing the range, _saving or _error.
void RhythmBeatRangeEditor::_refresh() {
    const RhythmBeatRangeBounds shown = bounds();
    _summary->setText(rhythmWorkspaceText(this, QStringLiteral("rhythmTree.range.summary"),
                                          {{QStringLiteral("start"), QString::number(shown.shownStart)},
                                           {QStringLiteral("end"), QString::number(shown.shownEnd)},
                                           {QStringLiteral("count"), QString::number(shown.shownEnd - shown.shownStart + 1)}}));
    _slider->setInert(_saving);
    _save->setEnabled(!_saving && _rangeDirty());
    _errorLabel->setText(_error.value_or(QString()));
    _errorLabel->setVisible(_error.has_value());
}

UiTask<> RhythmBeatRangeEditor::_submitRange() {
    if (!_onSubmitRange) co_return;
    // Set before the first suspension: the refresh disables the button and makes the slider inert,
    // which blocks a second submit while this one waits.
    _saving = true;
    _error.reset();
    _refresh();
    // Local copies live in the coroutine's frame, so the callable and its values last across the
    // wait even if the members change.
    const Submit submit = _onSubmitRange;
    const qint64 start = _rangeStartChapter;
    const qint64 end = _rangeEndChapter;
    std::optional<QString> error;
    std::exception_ptr failure;
    try {
        error = co_await submit(start, end);
    } catch (...) {
        // Keeps the exception so that it can be handled after the catch block has ended.
        failure = std::current_exception();
    }
    if (failure) {
        // The author must not take a failed save for a saved one: say so and keep the values.
        const QString code = rhythmReaderFailureCode(failure);
        qWarning().noquote() << "[rhythm] range save failed:" << code;
        // The editor is unlocked before onFailure runs, so the callback meets it ready for another
        // try.
        _saving = false;
        _refresh();
        if (onFailure) onFailure(rhythmReaderFailureText(failure));
        co_return;
    }
    // No text means the range was accepted. onSaved runs while _saving is still set, so the editor
    // stays locked until that callback returns.
    if (!error) {
        const auto saved = onSaved;
        if (saved) saved();
        _saving = false;
        _refresh();
        co_return;
    }
    // A refusal keeps the edited range; its text stays until the next move or submit.
    _error = error;
    _saving = false;
    _refresh();
}

} // namespace inkvale
