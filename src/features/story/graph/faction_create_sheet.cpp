/*
 * Builds and saves the form for a new region or faction. The constructor lays out the fields from
 * the params, and the alignment box and influence slider, built just for a faction, write their
 * changes into _alignment and _influence. _save reads the two text fields and those members, then
 * gives runSave a lambda that calls createFactionEntry, which chooses between the host's callback
 * and the repository. _redraw brings the button state and influence label up to date and has to be
 * called after a change made with signals blocked. showFactionCreateSheet wraps the form in an app
 * sheet and passes on its result.
 */
#include "features/story/graph/faction_create_sheet.h"

#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "data/database/story_graph_nodes_table.h"
#include "features/story/data/story_repository.h"
#include "features/story/graph/faction_inspector_sheet.h"
#include "features/story/graph/story_graph_sheet_support.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace inkvale {

namespace {

// Rounds first and clamps second, so the result is a whole number from 1 to 100: 0.4 rounds to 0
// and becomes 1, 50.5 becomes 51, and 250 becomes 100.
qint64 roundedInfluence(double influence) { return std::clamp<qint64>(std::lround(influence), 1, 100); }

// The parameters are taken by value so that the coroutine frame owns them across each co_await;
// references could dangle once the calling lambda is gone.
QCoro::Task<> createFactionEntry(FactionCreateSheetParams params, QString name, QString description, qint64 influence,
                                 QString alignment) {
    // The host's callback wins whatever the type is, and it receives just the name and
    // description; alignment and influence are not passed on.
    if (params.onSubmit) {
        co_await params.onSubmit(name, description);
    } else if (params.type == FactionCreateType::region) {
        co_await params.repository->addFactionRegion(params.graphId, name, description, params.workId);
    } else {
        // A faction needs its region; without one the repository refuses.
        const QString region = params.regionNodeId.value_or(QString());
        co_await params.repository->addFactionFaction(alignment, params.graphId, influence, name, region, description,
                                                      params.workId);
    }
}

} // namespace

// Static, so the title can be worked out before any sheet exists. Presence alone decides: a title
// that is set but empty still replaces the default text.
QString FactionCreateSheet::titleFor(const FactionCreateSheetParams &params) {
    if (params.title) return *params.title;
    return appText(params.type == FactionCreateType::region ? QStringLiteral("factionCreateRegionTitle")
                                                            : QStringLiteral("factionCreateFactionTitle"));
}

FactionCreateSheet::FactionCreateSheet(FactionCreateSheetParams params, QWidget *parent)
    : StoryGraphSheetBody(QStringLiteral("faction-create-sheet"), QMargins(24, 16, 24, 24), false, parent),
      _params(std::move(params)) {
    // Read from _params, because params has already been moved from.
    const bool region = _params.type == FactionCreateType::region;
    const auto key = [region](const char *regionKey, const char *factionKey) {
        return appText(QLatin1String(region ? regionKey : factionKey));
    };
    _name = addLineField(QStringLiteral("faction-create-name"), key("factionCreateRegionNameLabel", "factionCreateFactionNameLabel"),
                         _params.initialName.value_or(QString()), nameLimit,
                         key("factionCreateRegionNameHint", "factionCreateFactionNameHint"));
    fields()->addSpacing(6);
    _description = addTextField(QStringLiteral("faction-create-description"),
                                key("factionCreateRegionDescLabel", "factionCreateFactionDescLabel"),
                                _params.initialDescription.value_or(QString()), descriptionLimit,
                                key("factionCreateRegionDescHint", "factionCreateFactionDescHint"), 2, 4);
    chainReturn(_name, _description);
    if (!region) {
        fields()->addSpacing(6);
        // The starting choice equals the default of _alignment, so box and member agree although
        // the handler is connected afterwards.
        _alignmentField = addChoiceField(QStringLiteral("faction-create-alignment"),
                                         appText(QStringLiteral("factionCreateAlignmentLabel")),
                                         factionAlignmentChoices("factionCreate"),
                                         factionAlignmentStoredText(FactionAlignment::neutral));
        connect(_alignmentField, &QComboBox::currentIndexChanged, this, [this](int index) {
            // Qt reports index -1 when nothing is selected; the last alignment is kept then
            // instead of being read from an empty item.
            if (index >= 0) _alignment = factionAlignmentFromStored(_alignmentField->itemData(index).toString());
        });
        fields()->addSpacing(6);
        _slider = addScaleField(QStringLiteral("faction-create-influence"), QStringLiteral("faction-create-influence-label"),
                                50, &_influenceLabel);
        connect(_slider, &QSlider::valueChanged, this, [this](int value) {
            _influence = value;
            _redraw();
        });
    }
    fields()->addSpacing(14);
    _submit = addSaveButton(QStringLiteral("faction-create-submit"),
                            _params.submitLabel.value_or(appText(QStringLiteral("commonCreateAction"))),
                            [this] { return unanswered(_save()); });
    fields()->addSpacing(8);
    // The handlers run on changes alone, so this first call is what sets the button state and
    // fills the influence label.
    _redraw();
}

void FactionCreateSheet::setInfluence(double influence) {
    _influence = influence;
    if (_slider) {
        // Without the blocker the slider's handler would write its whole number back over the
        // exact value: 33.4 would move the slider to 33 and leave _influence at 33. Blocking also
        // silences the handler's redraw, hence the explicit call below.
        const QSignalBlocker blocker(_slider);
        _slider->setValue(int(roundedInfluence(influence)));
    }
    _redraw();
}

void FactionCreateSheet::_redraw() {
    if (!_submit) return;
    _submit->setEnabled(!saving() && !_params.readOnly);
    // A region stops here. Label and slider are created together, so this test covers the uses of
    // _slider below as well.
    if (!_influenceLabel) return;
    const QString rounded = QString::number(std::lround(_influence));
    _influenceLabel->setText(appText(QStringLiteral("factionCreateInfluenceLabel"), {{QStringLiteral("count"), rounded}}));
    _slider->setAccessibleName(_influenceLabel->text());
    _slider->setToolTip(rounded);
    _slider->setAccessibleDescription(rounded);
}

UiTask<bool> FactionCreateSheet::_save() {
    const QString name = TextRules::trim(_name->text());
    const QString description = TextRules::trim(_description->toPlainText());
    // The button stays enabled for a blank name, so the name is checked here, after trimming: a
    // name of spaces counts as empty. saving() turns away a second press while a save is running.
    if (name.isEmpty() || saving() || _params.readOnly) co_return false;
    const qint64 influence = roundedInfluence(_influence);
    // The lambda captures copies and not this, so edits made during the save do not alter what is
    // stored, and the store does not depend on the widget still existing.
    const FactionCreateSheetParams params = _params;
    const QString alignment = factionAlignmentStoredText(_alignment);
    // Named, not a temporary of the awaited call: GCC destroys such arguments twice.
    UiTask<bool> saved = runSave(
        [params, name, description, influence, alignment] {
            // The lambda is a plain function that hands its captures to the coroutine's by-value
            // parameters. Were it a coroutine itself, its captures would last only as long as the
            // lambda object.
            return createFactionEntry(params, name, description, influence, alignment);
        },
        {}, params.onSaved);
    co_return co_await std::move(saved);
}

QCoro::Task<std::optional<bool>> showFactionCreateSheet(QWidget *context, FactionCreateSheetParams params) {
    AppSheetConfig config;
    config.title = FactionCreateSheet::titleFor(params);
    config.maxWidth = 560;
    config.contentKey = QStringLiteral("faction-create-sheet");
    // The builder holds its own copy of the params and copies again for each sheet it makes, so it
    // does not rely on this function's arguments.
    AppSheet::Builder builder = [params](AppSheetFrame &) -> QWidget * { return new FactionCreateSheet(params); };
    QCoro::Task<std::optional<bool>> shown = StoryGraphSheetSupport::showSheet(context, std::move(config), std::move(builder));
    const std::optional<bool> result = co_await std::move(shown);
    co_return result;
}

} // namespace inkvale
