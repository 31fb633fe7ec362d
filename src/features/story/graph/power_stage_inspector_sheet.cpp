/*
 * Edits one power stage: its name, its power value and the characters that belong to it. The
 * constructor fills the fields from the node and its payload, then loads the characters, at first
 * by stage and after a pick by id. _save turns the power text into a number from 1 to 100, merges
 * it with the character names and count into a copy of _payload, and passes the ids to the
 * repository as a separate argument. It has to wait until the characters are settled, and _redraw
 * disables the button and the characters field until then.
 */
#include "features/story/graph/power_stage_inspector_sheet.h"

#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/story/data/story_repository.h"
#include "features/story/graph/story_graph_characters_field.h"
#include "features/story/graph/story_graph_sheet_support.h"
#include "features/story/presentation/story_character_strings.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/text_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <limits>

namespace inkvale {

Json PowerStageInspectorSheet::_decodePayload(const QString &payloadJson) {
    return StoryGraphSheetSupport::decodePayload(payloadJson);
}

// Gives the value for display, in a wider range than a save allows. A stored 250 is shown as 250
// but becomes 100 on the next save; a missing or non-numeric value shows as 0 and is saved as 1.
qint64 PowerStageInspectorSheet::_currentPowerValue() const {
    const auto value = _payload.find("powerValue");
    if (value == _payload.end() || !value->is_number()) return 0;
    return StoryGraphSheetSupport::truncatedNumber(*value, -999, 999);
}

// Accepts whole decimal or hexadecimal numbers with an optional sign and always returns 1 to 100:
// "42" gives 42, "0x1F" gives 31, and "-5" gives 1. Text that matches neither pattern, such as
// "abc" or "4.5", leaves the value at 0 and so gives 1 as well.
qint64 PowerStageInspectorSheet::_parsePowerText(const QString &text) {
    static const QRegularExpression decimal(QStringLiteral("\\A([+-]?)([0-9]+)\\z"));
    static const QRegularExpression hexadecimal(QStringLiteral("\\A([+-]?)0[xX]([0-9a-fA-F]+)\\z"));
    const QString trimmed = TextRules::trim(text);
    qint64 value = 0;
    // No text matches both patterns, since the decimal one stops at the x. The base is passed
    // explicitly, so a leading zero does not mean octal: "010" is 10.
    for (const auto &[pattern, base] : {std::pair{&decimal, 10}, std::pair{&hexadecimal, 16}}) {
        const QRegularExpressionMatch match = pattern->match(trimmed);
        if (!match.hasMatch()) continue;
        bool ok = false;
        // Sign and "0x" are matched outside this group, so plain digits are converted here. On
        // overflow ok is false and the magnitude counts as 1000: a 30-digit number ends as 100, or
        // as 1 with a minus sign. The cap also keeps the conversion to qint64 and the negation in
        // range.
        const qulonglong magnitude = match.captured(2).toULongLong(&ok, base);
        // Too long to read is far above the top of the scale.
        const qint64 capped = ok ? qint64(std::min<qulonglong>(magnitude, 1000)) : 1000;
        value = match.captured(1) == QLatin1String("-") ? -capped : capped;
        break;
    }
    return std::clamp<qint64>(value, 1, 100);
}

PowerStageInspectorSheet::PowerStageInspectorSheet(PowerStageInspectorSheetParams params, QWidget *parent)
    : StoryGraphSheetBody(QStringLiteral("power-stage-inspector-sheet"), QMargins(24, 16, 24, 24), false, parent),
      _params(std::move(params)) {
    _payload = _decodePayload(_params.node.payloadJson);
    _name = addLineField(QStringLiteral("power-stage-name"), appText(QStringLiteral("powerStageInspectorNameLabel")),
                         _params.node.label, nameLimit, appText(QStringLiteral("powerStageInspectorNameHint")));
    fields()->addSpacing(6);
    _power = new QLineEdit(this);
    _power->setObjectName(QStringLiteral("power-stage-power"));
    _power->setMaxLength(powerLimit);
    _power->setText(QString::number(_currentPowerValue()));
    _power->setPlaceholderText(QStringLiteral("1-100"));
    // This steers on-screen keyboards and does not restrict the input; other text can still be
    // entered and is dealt with by _parsePowerText.
    _power->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    chainReturn(_name, _power);
    addLabel(appText(QStringLiteral("worldEntryFormPowerLabel")), _power);
    auto *powerRow = new QHBoxLayout();
    // The stretch factor gives the spare width to the field, so the suffix stays at its right
    // edge.
    powerRow->addWidget(_power, 1);
    auto *suffix = new QLabel(QStringLiteral("/100"), this);
    suffix->setTextFormat(Qt::PlainText);
    powerRow->addWidget(suffix);
    fields()->addLayout(powerRow);
    fields()->addSpacing(10);
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const QString nodeId = _params.node.id;
    const QString workId = _params.workId;
    addCharactersField([repository, nodeId, workId](std::optional<QStringList> ids) {
        // Without chosen ids the repository is asked which characters belong to the stage; once
        // ids have been picked, exactly those are looked up, before anything is stored.
        return ids ? repository->listCharacterProfilesByIds(*ids, workId)
                   : repository->listCharacterProfilesForPowerStage(nodeId, workId);
    });
    fields()->addSpacing(14);
    _saveButton = addSaveButton(QStringLiteral("power-stage-save"), appText(QStringLiteral("powerStageInspectorSave")),
                                [this] { return unanswered(_save()); });

    picker = [repository, workId](QWidget *context, QStringList selected) {
        return pickStoryGraphCharacters(context, repository, workId, selected);
    };
    if (_params.readOnly) {
        _name->setReadOnly(true);
        _power->setReadOnly(true);
    }
    // Sets the first button state before loading starts; loadCharacters comes last, when all the
    // widgets exist.
    _redraw();
    loadCharacters();
}

void PowerStageInspectorSheet::_redraw() {
    // A call that comes before the button exists does nothing; the constructor makes its own call
    // once everything is built.
    if (!_saveButton) return;
    // Until the stage's characters are known a save would take the stage from all of them.
    const bool settled = charactersSettledNow();
    _saveButton->setEnabled(!saving() && settled && !_params.readOnly);
    charactersField()->setEnabled(settled && !saving() && !_params.readOnly);
}

// An empty name is refused with a message, but a power text that cannot be read is not refused: it
// is stored as 1.
UiTask<bool> PowerStageInspectorSheet::_save() {
    if (saving() || !charactersSettledNow() || _params.readOnly) co_return false;
    const QString name = TextRules::trim(_name->text());
    if (name.isEmpty()) {
        showRefusal(appText(QStringLiteral("powerStageInspectorNameRequired")));
        co_return false;
    }
    const qint64 power = _parsePowerText(_power->text());
    // Works on a copy so that _payload stays unchanged until the second lambda runs, and so that
    // keys this sheet does not edit are written back.
    Json payload = _payload;
    Json names = Json::array();
    for (const StoryCharacterProfile &profile : characters()) names.push_back(json::string(profile.characterName));
    payload["powerValue"] = power;
    payload["characterCount"] = qint64(characters().size());
    payload["characterNames"] = names;
    // Guards the update after the save: if the sheet has been destroyed in the meantime, the
    // pointer is null and nothing is touched.
    const QPointer<PowerStageInspectorSheet> self(this);
    const PowerStageInspectorSheetParams params = _params;
    // Taken before the save is started, so a later change to the selection does not affect it.
    const QStringList ids = characterIds();
    // Named, not a temporary of the awaited call: GCC destroys such arguments twice.
    UiTask<bool> saved = runSave(
        [params, name, payload, ids] {
            // Details and character ids go to the repository in a single call, with everything it
            // needs taken from the captured copies and not from the sheet.
            return params.repository->savePowerStageDetails(params.node.id, name, payload, ids, params.workId);
        },
        [self, payload] {
            if (self) self->_payload = payload;
        },
        params.onSaved);
    co_return co_await std::move(saved);
}

QCoro::Task<std::optional<bool>> showPowerStageInspectorSheet(QWidget *context, PowerStageInspectorSheetParams params) {
    AppSheetConfig config;
    config.title = appText(QStringLiteral("powerStageInspectorTitle"));
    config.maxWidth = 600;
    config.contentKey = QStringLiteral("power-stage-inspector-sheet");
    AppSheet::Builder builder = [params](AppSheetFrame &) -> QWidget * { return new PowerStageInspectorSheet(params); };
    QCoro::Task<std::optional<bool>> shown = StoryGraphSheetSupport::showSheet(context, std::move(config), std::move(builder));
    // Waits until the sheet is finished; an empty result is passed on as it is, so the caller can
    // tell it from true or false.
    const std::optional<bool> result = co_await std::move(shown);
    co_return result;
}

} // namespace inkvale
