/*
 * Builds a small form for a faction's region name, alignment and influence, and offers it as an
 * awaitable modal sheet. The static show() opens the sheet and waits; the widget built inside it
 * reports back through two callbacks, one that stores the draft and closes the sheet, one that
 * closes it without a draft. Between the controls and the result sit the members _alignment and
 * _influence, which change when the author operates a control, so incoming values the controls
 * can't display survive. The region has no such member and is read from its field whenever draft()
 * runs. The Apply button and the Return key both go through _submit(), which refuses a blank
 * region.
 */
#include "features/ai/presentation/faction_region_editor_dialog.h"

#include "app/shell/app_sheet.h"
#include "features/ai/presentation/ai_review_support.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace inkvale {

namespace {

// Shared by the keyboard step, the page step, the tick marks and the snapping in the slider's
// handler, so the four agree. With 5, the range 0 to 100 has 21 stops.
constexpr int regionInfluenceStep = 5;

// Any string outside the three named ones gets the unknown label, including "unknown" itself and
// an empty string.
QString regionAlignmentLabel(const QString &alignment) {
    if (alignment == QLatin1String("righteous")) return aiReviewText(MessageKeys::inboxRighteous);
    if (alignment == QLatin1String("neutral")) return aiReviewText(MessageKeys::inboxNeutral);
    if (alignment == QLatin1String("evil")) return aiReviewText(MessageKeys::inboxEvil);
    return aiReviewText(MessageKeys::inboxUnknown);
}

} // namespace

// The order matters beyond display: the constructor falls back to the last entry for a value it
// can't find, so "unknown" has to stay at the end. The list is built on the first call, and later
// calls return a reference to the same one.
const QStringList &FactionRegionEditorDialog::alignments() {
    static const QStringList values{QStringLiteral("righteous"), QStringLiteral("neutral"), QStringLiteral("evil"),
                                    QStringLiteral("unknown")};
    return values;
}

// The alignment argument is moved into _alignment, so the body must read the member from here on.
// The influence is kept unclamped in _influence, while the slider gets its own clamped copy.
FactionRegionEditorDialog::FactionRegionEditorDialog(QString regionName, QString alignment, qint64 influence,
                                                     std::function<void(FactionRegionDraft)> onApply,
                                                     std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent), _onApply(std::move(onApply)), _onCancel(std::move(onCancel)), _alignment(std::move(alignment)),
      _influence(double(influence)) {
    setObjectName(QStringLiteral("faction-region-editor"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(16);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    column->addWidget(aiReviewLabel(aiReviewText(MessageKeys::inboxRegionName), content));
    _region = new QLineEdit(regionName, content);
    _region->setObjectName(QStringLiteral("faction-region-name"));
    _region->setPlaceholderText(aiReviewText(MessageKeys::inboxRegionExample));
    _region->setAccessibleName(aiReviewText(MessageKeys::inboxRegionName));
    column->addWidget(_region);
    _error = aiReviewLabel(QString(), content);
    _error->setObjectName(QStringLiteral("faction-region-error"));
    aiReviewTextColor(_error, aiReviewErrorColor());
    _error->hide();
    column->addWidget(_error);
    // An edit withdraws the message at once; the region is checked again at the next submit, not
    // while typing.
    connect(_region, &QLineEdit::textChanged, this, [this] {
        _error->clear();
        _error->hide();
    });

    column->addSpacing(8);
    column->addWidget(aiReviewLabel(aiReviewText(MessageKeys::inboxAlignment), content));
    _alignmentBox = new QComboBox(content);
    _alignmentBox->setObjectName(QStringLiteral("faction-region-alignment"));
    _alignmentBox->setAccessibleName(aiReviewText(MessageKeys::inboxAlignment));
    // The label is for display, and the raw value travels as item data, which the handler below
    // reads back. Translating a label therefore can't change what ends up in the draft.
    for (const QString &value : alignments()) _alignmentBox->addItem(regionAlignmentLabel(value), value);
    // A value outside the four shows as unknown but is kept until the author picks one.
    const qsizetype shown = alignments().indexOf(_alignment);
    // "evil" selects index 2; an unrecognised value gives -1 and selects index 3, the last entry.
    _alignmentBox->setCurrentIndex(shown >= 0 ? int(shown) : int(alignments().size() - 1));
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so the
    // preselection above doesn't overwrite _alignment. It is also sent when the current entry is
    // picked again, which lets the author turn an unrecognised value into a plain "unknown".
    connect(_alignmentBox, &QComboBox::activated, this, [this](int index) {
        const QString value = _alignmentBox->itemData(index).toString();
        _alignment = value.isEmpty() ? QStringLiteral("unknown") : value;
    });
    column->addWidget(_alignmentBox);

    column->addSpacing(8);
    _influenceLabel = aiReviewLabel(QString(), content);
    _influenceLabel->setObjectName(QStringLiteral("faction-region-influence-label"));
    column->addWidget(_influenceLabel);
    _slider = new QSlider(Qt::Horizontal, content);
    _slider->setObjectName(QStringLiteral("faction-region-influence"));
    // Both limits need to be multiples of the step. With a maximum of 98, a move to 98 would snap
    // to 100, be clamped back to 98 without a new signal, and never reach _influence.
    _slider->setRange(0, 100);
    _slider->setSingleStep(regionInfluenceStep);
    _slider->setPageStep(regionInfluenceStep);
    _slider->setTickInterval(regionInfluenceStep);
    _slider->setTickPosition(QSlider::TicksBelow);
    // Set before the handler is connected, so opening the form doesn't snap the value. An
    // influence of 120 puts the handle at 100, yet the label and the draft keep 120 until the
    // slider is moved.
    _slider->setValue(int(std::clamp<qint64>(influence, 0, 100)));
    connect(_slider, &QSlider::valueChanged, this, [this](int value) {
        // A move lands on the slider's steps; an untouched value stays as it came.
        const int snapped = int(std::lround(double(value) / regionInfluenceStep)) * regionInfluenceStep;
        // Setting the snapped value sends the signal again, and that nested call does the storing.
        // For 43, 43 / 5 = 8.6 rounds to 9, so the slider is set to 45; the nested call finds 45
        // already on a step and saves it.
        if (snapped != value) {
            _slider->setValue(snapped);
            return;
        }
        _influence = snapped;
        _showInfluence();
    });
    column->addWidget(_slider);
    column->addStretch(1);
    // The content goes in once its layout is complete; the scroll area takes ownership of it.
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    // Fills in the first label text. It has to wait until both the label and the slider exist,
    // because it writes to both.
    _showInfluence();

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    _cancel = aiReviewButton(aiReviewText(MessageKeys::inboxCancel), QStringLiteral("faction-region-cancel"),
                             QString(), this);
    _apply = aiReviewButton(aiReviewText(MessageKeys::inboxApply), QStringLiteral("faction-region-apply"),
                            QStringLiteral("filled"), this);
    _apply->setDefault(true);
    actions->addWidget(_cancel);
    actions->addWidget(_apply);
    outer->addLayout(actions);
    connect(_cancel, &QPushButton::clicked, this, [this] {
        // Either callback may be empty, in which case the button does nothing more.
        if (_onCancel) _onCancel();
    });
    connect(_apply, &QPushButton::clicked, this, [this] { _submit(); });
    connect(_region, &QLineEdit::returnPressed, this, [this] { _submit(); });
    setFocusProxy(_region);
}

// Takes the number from _influence rather than from the slider, so a value outside the slider's
// range is displayed as it came. The accessible name repeats the label text, so it must be set
// after the label.
void FactionRegionEditorDialog::_showInfluence() {
    const QString value = QString::number(std::llround(_influence));
    _influenceLabel->setText(aiReviewText(MessageKeys::inboxInfluence, {{QStringLiteral("value"), value}}));
    _slider->setToolTip(value);
    _slider->setAccessibleName(_influenceLabel->text());
}

// Returns the stored _alignment, not the entry on display, so an unrecognised value passes through
// unchanged.
std::optional<FactionRegionDraft> FactionRegionEditorDialog::draft() const {
    const QString region = TextRules::trim(_region->text());
    if (region.isEmpty()) return std::nullopt;
    return FactionRegionDraft{region, _alignment, qint64(std::llround(_influence))};
}

void FactionRegionEditorDialog::_submit() {
    const std::optional<FactionRegionDraft> result = draft();
    if (!result) {
        _error->setText(aiReviewText(MessageKeys::inboxRegionRequired));
        _error->show();
        return;
    }
    // The callback given by show() closes the sheet, so nothing in this object is used after the
    // call.
    if (_onApply) _onApply(*result);
}

QCoro::Task<std::optional<FactionRegionDraft>> FactionRegionEditorDialog::show(QWidget *context, QString faction,
                                                                               QString alignment, qint64 influence,
                                                                               QString regionName) {
    // Shared between this coroutine and the apply callback. It starts empty and is filled on apply
    // alone, so closing the sheet in another way yields no draft.
    auto result = std::make_shared<std::optional<FactionRegionDraft>>();
    AppSheetConfig config;
    config.title = aiReviewText(MessageKeys::inboxRegionDialogTitle, {{QStringLiteral("faction"), faction}});
    config.maxWidth = 480;
    config.showDragHandle = false;
    config.dragEnabled = false;
    config.contentKey = QStringLiteral("faction-region-dialog");
    // Captures by value, so the builder holds its own copies of the texts and a share in the
    // result.
    AppSheet::Builder builder = [=](AppSheetFrame &frame) -> QWidget * {
        // The buttons can outlast the frame's usefulness, so the callbacks hold a guarded pointer
        // that turns null when the frame is destroyed.
        QPointer<AppSheetFrame> guard(&frame);
        auto *dialog = new FactionRegionEditorDialog(
            regionName, alignment, influence,
            [guard, result](FactionRegionDraft draft) {
                *result = std::move(draft);
                if (guard) guard->pop(true);
            },
            [guard] {
                if (guard) guard->reject();
            });
        dialog->setMinimumHeight(300);
        return dialog;
    };
    co_await AppSheet::show(context, config, std::move(builder));
    co_return *result;
}

} // namespace inkvale
