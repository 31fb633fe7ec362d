/*
 * Builds the cards and chip rows with which the author sets up a writing action: input scope,
 * focus, target length and retry wording. Each builder reads its state once, while it runs, and
 * returns a parentless widget that does not follow later changes. A choice goes out through a
 * callback or a controller setter, and the sheet then has to build the control again to show it.
 * Callbacks hold the controller through a guarded pointer, since a widget can outlive it.
 */
#include "features/ai/presentation/ai_panel_writing_controls.h"

#include "app/app_theme.h"
#include "app/app_theme_tokens.h"
#include "app/theme_service.h"
#include "features/ai/presentation/ai_panel_session_controller.h"
#include "features/ai/presentation/ai_prompt_config_widgets.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_rounded_box.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

const AppColorScheme &controlsScheme() { return ThemeService::instance()->theme().scheme; }

// An id without an entry is shown untranslated, so a new id needs a line in the table of its
// caller.
QString controlsKeyText(const QHash<QString, QLatin1StringView> &keys, const QString &id) {
    const auto key = keys.constFind(id);
    return key == keys.constEnd() ? id : appText(QString(*key));
}

// Plain text keeps markup characters in a translation or a summary visible as typed, where
// QLabel's automatic format could read them as rich text. Wrapping is on by default; callers turn
// it off for texts that must stay on one line.
QLabel *controlsLabel(const QString &text, QWidget *parent, const char *role = "bodyMedium") {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setProperty("appText", QString::fromLatin1(role));
    return label;
}

SharedRoundedBox *controlsCard(const QString &objectName) {
    auto *box = new SharedRoundedBox;
    box->setObjectName(objectName);
    box->setLook(controlsScheme().surfaceContainerLow, controlsScheme().outlineVariant, 14);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 10, 14, 12);
    column->setSpacing(8);
    return box;
}

// The title at the start and the current value, heavier, at the end.
QWidget *controlsHeaderLine(const QString &title, const QString &value, QWidget *parent) {
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(controlsLabel(title, line), 1);
    QLabel *shown = controlsLabel(value, line);
    shown->setObjectName(QStringLiteral("aiWritingLengthValue"));
    shown->setWordWrap(false);
    QFont font = shown->font();
    font.setWeight(QFont::DemiBold);
    shown->setFont(font);
    row->addWidget(shown);
    return line;
}

// One stop per preset; a move lands on its stop once the handle is let go (or at once from
// the keyboard), since the controller's change rebuilds the sheet.
QSlider *controlsSlider(int count, int position, const QString &name, std::function<void(int)> onStop, QWidget *parent) {
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QStringLiteral("aiWritingLengthSlider"));
    slider->setRange(0, count - 1);
    slider->setPageStep(1);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    // Set before the signals are connected; otherwise building the control would itself report a
    // stop and change the controller.
    slider->setValue(position);
    slider->setAccessibleName(name);
    // While the handle is held, changes are left out, because the resulting rebuild would delete
    // the slider under the mouse. Keyboard steps come with the handle up and are reported here.
    QObject::connect(slider, &QSlider::valueChanged, slider, [slider, onStop](int value) {
        if (!slider->isSliderDown()) onStop(value);
    });
    // The release reports the final stop of a drag, even when the handle ends where it began, so
    // onStop has to accept an unchanged value.
    QObject::connect(slider, &QSlider::sliderReleased, slider, [slider, onStop] { onStop(slider->value()); });
    return slider;
}

// Comparing doubles with == works here because callers pass a value that writingNearestPreset took
// from the same list. A value not in the list gives 0, the first stop.
int controlsIndexOf(const QList<double> &sorted, double value) {
    for (int i = 0; i < sorted.size(); ++i) {
        if (sorted.at(i) == value) return i;
    }
    return 0;
}

} // namespace

QString writingFocusLabel(AiWritingFocus focus) {
    switch (focus) {
    case AiWritingFocus::detail: return appText(MessageKeys::aiExpandFocusDetail);
    case AiWritingFocus::action: return appText(MessageKeys::aiExpandFocusAction);
    case AiWritingFocus::psychology: return appText(MessageKeys::aiExpandFocusPsychology);
    case AiWritingFocus::dialogue: return appText(MessageKeys::aiExpandFocusDialogue);
    case AiWritingFocus::atmosphere: return appText(MessageKeys::aiExpandFocusAtmosphere);
    }
    return {};
}

QString writingScopeLabel(AiPanelInputScope scope) {
    switch (scope) {
    case AiPanelInputScope::selection: return appText(MessageKeys::aiExpandScopeSelection);
    case AiPanelInputScope::paragraph: return appText(MessageKeys::aiExpandScopeParagraph);
    case AiPanelInputScope::chapter: return appText(MessageKeys::aiExpandScopeChapter);
    }
    return {};
}

QString writingSingleFocusLabel(const QString &id) {
    // The table is built once and holds message keys, not texts; the text is looked up on each
    // call, so a change of language takes effect at the next build.
    static const QHash<QString, QLatin1StringView> keys{
        {QStringLiteral("natural"), MessageKeys::aiWritingPolishNatural},
        {QStringLiteral("concise"), MessageKeys::aiWritingPolishConcise},
        {QStringLiteral("vivid"), MessageKeys::aiWritingPolishVivid},
        {QStringLiteral("emotional"), MessageKeys::aiWritingPolishEmotional},
        {QStringLiteral("auto"), MessageKeys::aiWritingContinueAuto},
        {QStringLiteral("plot"), MessageKeys::aiWritingContinuePlot},
        {QStringLiteral("dialogue"), MessageKeys::aiWritingContinueDialogue},
        {QStringLiteral("atmosphere"), MessageKeys::aiWritingContinueAtmosphere},
    };
    return controlsKeyText(keys, id);
}

// Some ids also occur in writingSingleFocusLabel, but the tables are not interchangeable:
// "dialogue" has a different message here, while the four polish ids share theirs.
QString writingRetryLabel(const QString &id) {
    static const QHash<QString, QLatin1StringView> keys{
        {QStringLiteral("natural"), MessageKeys::aiWritingPolishNatural},
        {QStringLiteral("concise"), MessageKeys::aiWritingPolishConcise},
        {QStringLiteral("vivid"), MessageKeys::aiWritingPolishVivid},
        {QStringLiteral("emotional"), MessageKeys::aiWritingPolishEmotional},
        {QStringLiteral("dialogue"), MessageKeys::aiExpandRetryDialogue},
        {QStringLiteral("delicate"), MessageKeys::aiExpandRetryDelicate},
        {QStringLiteral("action"), MessageKeys::aiExpandRetryAction},
        {QStringLiteral("psychology"), MessageKeys::aiExpandRetryPsychology},
        {QStringLiteral("visual"), MessageKeys::aiExpandRetryVisual},
        {QStringLiteral("shorter"), MessageKeys::aiWritingRetryShorter},
        {QStringLiteral("emotion"), MessageKeys::aiWritingRetryEmotion},
    };
    return controlsKeyText(keys, id);
}

QString writingRatioLabel(double value, bool asPercent) {
    if (asPercent) return QString::number(qRound64(value * 100)) + QStringLiteral("%");
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text + QStringLiteral("×");
}

// The limit is inclusive and applies to the rounded target. With 1000 source characters and a
// maximum of 1200, preset 1.2 gives 1200 and stays, while 1.5 gives 1500 and goes. The list can
// come back empty, which writingRatioControl allows for.
QList<double> writingKeptRatioPresets(const AiExpandRequest &request, QList<double> presets, qint64 hardMax) {
    QList<double> kept;
    for (double preset : presets) {
        if (std::llround(double(request.sourceChars) * preset) <= hardMax) kept << preset;
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

// The strict comparison lets an earlier preset win a tie: with 1.5, 2 and 3 and a wanted 2.5, both
// 2 and 3 are 0.5 away and 2 is kept. first() needs an entry, so both callers rule out an empty
// list before.
double writingNearestPreset(const QList<double> &sorted, double wanted) {
    double best = sorted.first();
    for (double preset : sorted) {
        if (std::abs(preset - wanted) < std::abs(best - wanted)) best = preset;
    }
    return best;
}

// Takes over the body, which must not be null, and shows or hides it through the header button's
// checked state. The button has no text of its own: icon, title and trailing summary are labels
// laid out inside it.
QWidget *aiPanelCollapsibleCard(const QString &title, const QString &trailing, QWidget *body, const QString &objectName,
                                const QString &icon) {
    SharedRoundedBox *box = controlsCard(objectName);
    auto *header = new QToolButton(box);
    header->setObjectName(objectName + QStringLiteral("-header"));
    header->setCheckable(true);
    header->setAutoRaise(true);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A tool button works out its size from its own text and icon, which are both empty here, so
    // the row needs a minimum height to make room for the labels.
    header->setMinimumHeight(34);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(8);
    if (!icon.isEmpty()) {
        auto *glyph = new QLabel(header);
        glyph->setPixmap(sharedLineIcon(icon, controlsScheme().primary, 18).pixmap(18, 18));
        row->addWidget(glyph);
    }
    QLabel *titleLabel = controlsLabel(title, header);
    titleLabel->setWordWrap(false);
    row->addWidget(titleLabel, 1);
    if (!trailing.isEmpty()) {
        QLabel *summary = controlsLabel(trailing, header, "bodySmall");
        summary->setWordWrap(false);
        row->addWidget(summary);
    }
    // Names the button for screen readers, which would find no text on the button itself.
    header->setAccessibleName(trailing.isEmpty() ? title : title + QStringLiteral(" · ") + trailing);
    box->layout()->addWidget(header);
    body->setParent(box);
    body->setVisible(false);
    box->layout()->addWidget(body);
    QObject::connect(header, &QToolButton::toggled, body, &QWidget::setVisible);
    return box;
}

// Targets are told apart by scope alone. Two targets of one scope would share an object name and
// both be marked, so the controller's list is expected to hold a scope once. Without a selected
// target no chip is marked.
QWidget *writingScopeControl(AiPanelSessionController *controller,
                             std::function<void(AiPanelInputScope)> onScopeChanged) {
    QList<AiSettingsChoice> choices;
    const std::optional<AiPanelInputTarget> selected = controller->selectedTarget();
    const QPointer<AiPanelSessionController> guarded(controller);
    for (const AiPanelInputTarget &target : controller->inputTargets()) {
        const AiPanelInputScope scope = target.scope;
        AiSettingsChoice choice;
        choice.label = writingScopeLabel(scope);
        choice.objectName = QStringLiteral("aiWritingScope-") + QString::number(int(scope));
        choice.selected = selected && selected->scope == scope;
        choice.onTap = [guarded, scope, onScopeChanged] {
            if (!guarded) return;
            guarded->selectInputScope(scope);
            if (onScopeChanged) onScopeChanged(scope);
        };
        choices << choice;
    }
    SharedRoundedBox *box = controlsCard(QStringLiteral("aiWritingScopeControl"));
    box->layout()->addWidget(aiSettingsChips(choices));
    return box;
}

QWidget *writingFocusControl(const QList<AiWritingFocus> &selected, std::function<void(AiWritingFocus, bool)> onToggle) {
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("aiWritingFocusControl"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controlsLabel(appText(MessageKeys::aiExpandFocusTitle), column, "bodySmall"));
    QList<AiSettingsChoice> choices;
    for (const AiWritingFocus focus : {AiWritingFocus::detail, AiWritingFocus::action, AiWritingFocus::psychology,
                                      AiWritingFocus::dialogue, AiWritingFocus::atmosphere}) {
        const bool on = selected.contains(focus);
        AiSettingsChoice choice;
        choice.label = writingFocusLabel(focus);
        choice.objectName = QStringLiteral("aiWritingFocus-") + QString::number(int(focus));
        choice.selected = on;
        // The new state is fixed when the chip is built: a chip built as selected sends false on
        // each tap. After a toggle the row must therefore be built again from the new list, or a
        // second tap repeats the first.
        choice.onTap = [onToggle, focus, on] { onToggle(focus, !on); };
        choices << choice;
    }
    layout->addWidget(aiSettingsChips(choices));
    return column;
}

// A chip is marked when its id equals selectedId; an empty optional equals no string, so then none
// is marked. Functions other than continueWriting get the polish title.
QWidget *writingSingleFocusControl(AiFunctionType function, const QStringList &ids,
                                   const std::optional<QString> &selectedId, std::function<void(QString)> onSelect) {
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("aiWritingSingleFocusControl"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString title = function == AiFunctionType::continueWriting ? appText(MessageKeys::aiWritingContinueFocus)
                                                                       : appText(MessageKeys::aiWritingPolishMode);
    layout->addWidget(controlsLabel(title, column, "bodySmall"));
    QList<AiSettingsChoice> choices;
    for (const QString &id : ids) {
        AiSettingsChoice choice;
        choice.label = writingSingleFocusLabel(id);
        choice.objectName = QStringLiteral("aiWritingSingleFocus-") + id;
        choice.selected = selectedId == id;
        choice.onTap = [onSelect, id] { onSelect(id); };
        choices << choice;
    }
    layout->addWidget(aiSettingsChips(choices));
    return column;
}

// Callers must test the result for null before adding it to a layout. Otherwise the card depends
// on how many presets survive the hard maximum: a slider for two or more, one chip for a single
// preset, and only the header and figures for none.
QWidget *writingRatioControl(AiPanelSessionController *controller, const QList<double> &presets, bool ratioAsPercent) {
    const std::optional<AiExpandRequest> request = controller->writingRatioRequest();
    if (!request) return nullptr;
    const qint64 hardMax = controller->writingRatioHardMaxChars();
    const QList<double> kept = writingKeptRatioPresets(*request, presets, hardMax);
    // With fewer than two kept presets the header names the ratio the request really uses.
    const double current = kept.size() >= 2 ? writingNearestPreset(kept, request->ratio) : request->ratio;
    const QString currentLabel = writingRatioLabel(current, ratioAsPercent);
    SharedRoundedBox *box = controlsCard(QStringLiteral("aiWritingRatioControl"));
    const QString title = appText(MessageKeys::aiWritingRatioTitle);
    box->layout()->addWidget(controlsHeaderLine(title, currentLabel, box));
    const QPointer<AiPanelSessionController> guarded(controller);
    if (kept.size() >= 2) {
        const auto onStop = [guarded, kept](int position) {
            if (guarded) guarded->setWritingRatio(kept.at(std::clamp(position, 0, int(kept.size()) - 1)));
        };
        box->layout()->addWidget(controlsSlider(int(kept.size()), controlsIndexOf(kept, current),
                                              title + QStringLiteral(" ") + currentLabel, onStop, box));
    } else if (kept.size() == 1) {
        const double only = kept.first();
        AiSettingsChoice choice;
        choice.label = writingRatioLabel(only, ratioAsPercent);
        choice.objectName = QStringLiteral("aiWritingRatioPreset");
        // The request may still carry a ratio that the preset does not match; the chip then stays
        // unmarked, and a tap applies the one that fits.
        choice.selected = only == request->ratio;
        choice.onTap = [guarded, only] {
            if (guarded) guarded->setWritingRatio(only);
        };
        box->layout()->addWidget(aiSettingsChips({choice}));
    }
    // These figures come from the request itself, not from the preset in the header. A request for
    // 1000 characters with target 1500 and bounds 1350 and 1650 reads "1000 → 1500 (1350-1650)".
    QLabel *numbers = controlsLabel(QStringLiteral("%1 → %2 (%3-%4)")
                                .arg(request->sourceChars)
                                .arg(request->targetChars)
                                .arg(request->minChars)
                                .arg(request->maxChars),
                            box, "bodySmall");
    numbers->setObjectName(QStringLiteral("aiWritingRatioNumbers"));
    box->layout()->addWidget(numbers);
    if (!request->fitsWithin(hardMax)) {
        QLabel *warning = controlsLabel(appText(MessageKeys::aiWritingRatioExceedsLimit,
                                        {{QStringLiteral("max"), QString::number(hardMax)}}),
                                box, "bodySmall");
        warning->setObjectName(QStringLiteral("aiWritingRatioWarning"));
        warning->setStyleSheet(QStringLiteral("color:%1;").arg(AppColors::css(controlsScheme().error)));
        box->layout()->addWidget(warning);
    }
    return box;
}

QWidget *writingApproximateCharsControl(AiPanelSessionController *controller, const QList<double> &presets) {
    if (presets.isEmpty()) return nullptr;
    QList<double> sorted = presets;
    std::sort(sorted.begin(), sorted.end());
    // Without a stored count the first preset in the caller's order is the default, which is why
    // it is read from presets and not from the sorted copy: 800, 400, 1200 starts at 800, not 400.
    double wanted = presets.first();
    if (controller->writingOptions()) {
        // The length is a variant; another kind of length leaves the default in place. A stored
        // 900 among 400, 800 and 1200 shows as 800 until the author moves the slider.
        if (const auto *intent = std::get_if<AiWritingApproximateCharsIntent>(&controller->writingOptions()->length)) {
            wanted = double(intent->chars);
        }
    }
    const double current = writingNearestPreset(sorted, wanted);
    const QString currentLabel =
        appText(qRound64(current) == 1 ? MessageKeys::aiWritingCharacterCountOne : MessageKeys::aiWritingCharacterCount,
                {{QStringLiteral("count"), QString::number(qRound64(current))}});
    SharedRoundedBox *box = controlsCard(QStringLiteral("aiWritingApproximateCharsControl"));
    const QString title = appText(MessageKeys::aiWritingContinueLength);
    box->layout()->addWidget(controlsHeaderLine(title, currentLabel, box));
    if (sorted.size() >= 2) {
        const QPointer<AiPanelSessionController> guarded(controller);
        const auto onStop = [guarded, sorted](int position) {
            if (guarded) guarded->setWritingApproximateChars(qRound64(sorted.at(std::clamp(position, 0, int(sorted.size()) - 1))));
        };
        box->layout()->addWidget(controlsSlider(int(sorted.size()), controlsIndexOf(sorted, current),
                                              title + QStringLiteral(" ") + currentLabel, onStop, box));
    }
    return box;
}

QWidget *writingRetryPresets(const QStringList &ids, std::function<void(QString)> onPreset,
                             std::function<void()> onCustom) {
    QList<AiSettingsChoice> choices;
    for (const QString &id : ids) {
        const QString label = writingRetryLabel(id);
        AiSettingsChoice choice;
        choice.label = label;
        choice.objectName = QStringLiteral("aiWritingRetry-") + id;
        // The label is captured at build time, so the wording sent is exactly what the author saw
        // on the chip, even after a change of language.
        choice.onTap = [onPreset, label] { onPreset(label); };
        choices << choice;
    }
    // The custom chip follows the presets and is present even when ids is empty, so the author's
    // own wording stays possible.
    AiSettingsChoice custom;
    custom.label = appText(MessageKeys::aiWritingRetryCustom);
    custom.objectName = QStringLiteral("aiWritingRetryCustom");
    custom.onTap = [onCustom] { onCustom(); };
    choices << custom;
    return aiSettingsChips(choices, QStringLiteral("aiWritingRetryPresets"));
}

QWidget *writingAdvancedContext(const QString &summary, QWidget *preview) {
    return aiPanelCollapsibleCard(appText(MessageKeys::aiExpandAdvancedContext), summary, preview,
                                  QStringLiteral("aiWritingAdvancedContext"), QStringLiteral("document"));
}

QWidget *writingCaretNotice() {
    SharedRoundedBox *box = controlsCard(QStringLiteral("aiWritingCaretNotice"));
    box->layout()->addWidget(controlsLabel(appText(MessageKeys::aiWritingCaretNotice), box, "bodySmall"));
    return box;
}

} // namespace inkvale
