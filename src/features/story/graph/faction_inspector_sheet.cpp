/*
 * Edits one faction, held either as a faction node or as a world entry, and provides the alignment
 * choices and character picker. The constructor decodes the node's payload into _payload and the
 * members, builds the fields from them, and starts loading the characters last. Field changes go
 * into the members; _save merges them into a copy of _payload and hands runSave a store step
 * followed by a step that adopts the new payload. Saving is held back until the characters are
 * settled. A changed region travels outside the payload, through the host's callback.
 */
#include "features/story/graph/faction_inspector_sheet.h"

#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/world_entry_validation.h"
#include "features/story/graph/character_multi_picker_sheet.h"
#include "features/story/graph/story_graph_characters_field.h"
#include "features/story/graph/story_graph_sheet_support.h"
#include "features/story/presentation/story_character_strings.h"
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

// Node and block together; the region is the host's edge, moved only once the faction is stored.
QCoro::Task<> saveFactionInspection(FactionInspectorSheetParams params, QString name, QString description, Json payload,
                                    bool regionChanged, std::optional<QString> newRegion) {
    // If this throws, the coroutine ends here and the host's callback is not reached. If the
    // callback throws, the details have already been stored.
    co_await params.repository->saveFactionDetails(params.node.id, name, description, payload);
    if (regionChanged) co_await params.onRegionChanged(newRegion);
}

// A missing key and a value of another type both give an empty string, so {"title": 5} reads as no
// title. The type test has to come first, because get<std::string>() throws on a value that is not
// a string.
QString payloadString(const Json &payload, const char *key) {
    const auto found = payload.find(key);
    return found != payload.end() && found->is_string() ? json::toQString(found->get<std::string>()) : QString();
}

} // namespace

Json FactionInspectorSheet::_decodePayload(const QString &payloadJson) {
    return StoryGraphSheetSupport::decodePayload(payloadJson);
}

// Decides which payload keys hold the description, both on reading and on saving, and whether
// worldEntryRefusal is consulted.
bool FactionInspectorSheet::isWorldEntry() const { return _params.node.nodeType == QLatin1String("world_rule"); }

FactionInspectorSheet::FactionInspectorSheet(FactionInspectorSheetParams params, QWidget *parent)
    : StoryGraphSheetBody(QStringLiteral("faction-inspector-sheet"), QMargins(24, 16, 24, 24), false, parent),
      _params(std::move(params)) {
    // The whole decoded object is kept, not just the keys shown in the form, so that _save can
    // write back keys this sheet knows nothing about.
    _payload = _decodePayload(_params.node.payloadJson);
    QString description;
    if (isWorldEntry()) {
        // A world entry's text lives in "content" (older ones in "summary").
        for (const char *key : {"content", "summary", "title"}) {
            description = payloadString(_payload, key);
            // The first text that is not blank wins: with "content" holding spaces and "summary"
            // holding "Old order", the field shows "Old order". If all are blank, the value of
            // "title" remains.
            if (!TextRules::isBlank(description)) break;
        }
    } else {
        description = payloadString(_payload, "title");
    }
    _alignment = factionAlignmentFromStored(payloadString(_payload, "alignment"));
    const auto influence = _payload.find("influence");
    const double stored = influence != _payload.end() && influence->is_number() ? influence->get<double>() : 50.0;
    // NaN needs its own test, since std::clamp would let it through. Otherwise 0 becomes 1 and 250
    // becomes 100, while a fraction such as 42.6 is kept.
    _influence = std::isnan(stored) ? 50.0 : std::clamp(stored, 1.0, 100.0);
    QStringList characterIds;
    const auto ids = _payload.find("characterIds");
    if (ids != _payload.end() && ids->is_array()) {
        // An id that is not a string is kept as its JSON text, so the number 17 becomes "17" and
        // is not dropped from the list.
        for (const Json &id : *ids) characterIds << (id.is_string() ? json::toQString(id.get<std::string>()) : json::dump(id));
    }
    _setCharacterIds(characterIds);
    // No region is held as an empty string, the same value the "unassigned" choice carries below,
    // so that choice is found as the current one.
    _regionId = _params.regionNodeId.value_or(QString());

    _name = addLineField(QStringLiteral("faction-inspector-name"), appText(QStringLiteral("factionInspectorNameLabel")),
                         _params.node.label, nameLimit);
    fields()->addSpacing(6);
    _description = addTextField(QStringLiteral("faction-inspector-description"),
                                appText(QStringLiteral("factionCreateFactionDescLabel")), description, descriptionLimit,
                                appText(QStringLiteral("factionCreateFactionDescHint")), 2, 4);
    chainReturn(_name, _description);
    fields()->addSpacing(6);
    _alignmentField = addChoiceField(QStringLiteral("faction-inspector-alignment"),
                                     appText(QStringLiteral("factionInspectorAlignmentLabel")),
                                     factionAlignmentChoices("factionInspector"), factionAlignmentStoredText(_alignment));
    connect(_alignmentField, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) _alignment = factionAlignmentFromStored(_alignmentField->itemData(index).toString());
    });
    // Without regions _regionField stays null, so code that uses it has to check first.
    if (!_params.regions.isEmpty()) {
        Choices regions{{appText(QStringLiteral("worldFactionRegionUnassigned")), QString()}};
        for (const FactionRegionOption &region : std::as_const(_params.regions)) regions.append({region.title, region.nodeId});
        fields()->addSpacing(6);
        _regionField = addChoiceField(QStringLiteral("faction-inspector-region"),
                                      appText(QStringLiteral("worldFactionRegionLabel")), regions, _regionId);
        connect(_regionField, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (index >= 0) _regionId = _regionField->itemData(index).toString();
        });
    }
    fields()->addSpacing(10);
    // The loader and the picker capture these copies and not this; the shared pointer keeps the
    // repository alive for as long as either of them exists.
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const QString workId = _params.workId;
    addCharactersField([repository, workId, characterIds](std::optional<QStringList> chosen) {
        // Until a choice has been made, the ids read from the payload are looked up.
        return repository->listCharacterProfilesByIds(chosen.value_or(characterIds), workId);
    });
    fields()->addSpacing(10);
    // The slider takes whole numbers: a stored 42.6 shows as 43, while _influence keeps 42.6 until
    // the slider is moved. Connecting the handler afterwards keeps this starting value from
    // overwriting the member.
    _slider = addScaleField(QStringLiteral("faction-inspector-influence"), QStringLiteral("faction-inspector-influence-label"),
                            int(std::lround(_influence)), &_influenceLabel);
    connect(_slider, &QSlider::valueChanged, this, [this](int value) {
        _influence = value;
        _redraw();
    });
    fields()->addSpacing(14);
    _saveButton = addSaveButton(QStringLiteral("faction-inspector-save"), appText(QStringLiteral("factionInspectorSave")),
                                [this] { return unanswered(_save()); });
    fields()->addSpacing(8);

    picker = [repository, workId](QWidget *context, QStringList selected) {
        return pickStoryGraphCharacters(context, repository, workId, selected);
    };
    // Text fields become read-only, so their text can still be selected and copied. Combo boxes
    // and sliders have no such mode in Qt and are disabled.
    if (_params.readOnly) {
        _name->setReadOnly(true);
        _description->setReadOnly(true);
        _alignmentField->setEnabled(false);
        _slider->setEnabled(false);
        if (_regionField) _regionField->setEnabled(false);
    }
    // _redraw uses the button, label, slider and characters field without null checks, so it must
    // not run before all of them are built.
    _redraw();
    loadCharacters();
}

// Keeps the exact number in _influence and clamps for the slider: 120.0 leaves the slider at 100,
// and a save stores 100. The blocker stops the slider's handler from replacing _influence with the
// clamped value.
void FactionInspectorSheet::setInfluence(double influence) {
    _influence = influence;
    const QSignalBlocker blocker(_slider);
    _slider->setValue(int(std::clamp<long>(std::lround(influence), 1, 100)));
    _redraw();
}

void FactionInspectorSheet::_redraw() {
    // Until the characters are known a save would write names that do not match the ids.
    const bool settled = charactersSettledNow();
    // The same three conditions are tested again at the start of _save, which can also be called
    // without the button.
    _saveButton->setEnabled(!saving() && settled && !_params.readOnly);
    charactersField()->setEnabled(settled && !saving() && !_params.readOnly);
    const QString rounded = QString::number(std::lround(_influence));
    _influenceLabel->setText(appText(QStringLiteral("factionInspectorInfluenceLabel")) + QLatin1Char(' ') + rounded +
                             QStringLiteral("/100"));
    _slider->setAccessibleName(appText(QStringLiteral("factionInspectorInfluenceLabel")));
    _slider->setAccessibleDescription(rounded);
    _slider->setToolTip(rounded);
}

// Runs all checks before building anything; a refused save returns false and leaves _payload as it
// was. An empty name and a refused world entry show a message, while the states that already
// disable the button are turned away silently.
UiTask<bool> FactionInspectorSheet::_save() {
    if (saving() || !charactersSettledNow() || _params.readOnly) co_return false;
    const QString name = TextRules::trim(_name->text());
    if (name.isEmpty()) {
        showRefusal(appText(QStringLiteral("factionInspectorNameRequired")));
        co_return false;
    }
    const QString description = TextRules::trim(_description->toPlainText());
    if (isWorldEntry()) {
        if (const std::optional<WorldEntryRefusal> refusal = worldEntryRefusal(name, description)) {
            showRefusal(StoryGraphSheetSupport::worldEntryRefusalText(*refusal));
            co_return false;
        }
    }
    // Changes go into a copy, and _payload takes them over through the second lambda given to
    // runSave. Keys not assigned below keep their old values.
    Json payload = _payload;
    // Both keys get the text, so a description that was found under "summary" is also present
    // under "content" after a save, where the constructor looks first. A world entry's "title" is
    // left alone.
    if (isWorldEntry()) {
        payload["content"] = json::string(description);
        payload["summary"] = json::string(description);
    } else {
        payload["title"] = json::string(description);
    }
    payload["alignment"] = json::string(factionAlignmentStoredText(_alignment));
    payload["influence"] = std::clamp<qint64>(std::lround(_influence), 1, 100);
    Json ids = Json::array();
    for (const QString &id : characterIds()) ids.push_back(json::string(id));
    Json names = Json::array();
    // Names and count come from the loaded profiles, whereas the ids come from the selection; this
    // is why a save has to wait until the two are settled.
    for (const StoryCharacterProfile &profile : characters()) names.push_back(json::string(profile.characterName));
    payload["characterIds"] = ids;
    payload["characterNames"] = names;
    payload["characterCount"] = qint64(characters().size());

    // Becomes null if the sheet is destroyed while the save is suspended, and the lambda below
    // then skips the update.
    const QPointer<FactionInspectorSheet> self(this);
    const FactionInspectorSheetParams params = _params;
    std::optional<QString> oldRegion;
    // A blank region id counts as none. If the host passed "" and "unassigned" is still chosen,
    // both sides are nullopt and no change is reported.
    if (params.regionNodeId && !TextRules::isBlank(*params.regionNodeId)) oldRegion = params.regionNodeId;
    const std::optional<QString> newRegion = _regionId.isEmpty() ? std::nullopt : std::optional<QString>(_regionId);
    // The callback is part of the condition because calling an empty std::function throws;
    // saveFactionInspection relies on this flag and does not test again.
    const bool regionChanged = !params.regions.isEmpty() && oldRegion != newRegion && params.onRegionChanged;
    // Named, not a temporary of the awaited call: GCC destroys such arguments twice.
    UiTask<bool> saved = runSave(
        [params, name, description, payload, regionChanged, newRegion] {
            return saveFactionInspection(params, name, description, payload, regionChanged, newRegion);
        },
        [self, payload] {
            if (self) self->_payload = payload;
        },
        params.onSaved);
    co_return co_await std::move(saved);
}

QList<QPair<QString, QString>> factionAlignmentChoices(const char *keyPrefix) {
    QList<QPair<QString, QString>> choices;
    const QList<std::pair<FactionAlignment, const char *>> options{{FactionAlignment::righteous, "AlignmentRighteous"},
                                                                  {FactionAlignment::neutral, "AlignmentNeutral"},
                                                                  {FactionAlignment::evil, "AlignmentEvil"}};
    for (const auto &[value, suffix] : options) {
        // The first part is the label shown; the second is the stored text, which the alignment
        // handlers read from the item's data and turn back into a value.
        choices.append({appText(QLatin1String(keyPrefix) + QLatin1String(suffix)), factionAlignmentStoredText(value)});
    }
    return choices;
}

QCoro::Task<std::optional<QStringList>> pickStoryGraphCharacters(QWidget *context,
                                                                std::shared_ptr<StoryRepository> repository,
                                                                QString workId, QStringList selected) {
    // The picker's task yields no value, so the confirm callback leaves the ids in this shared
    // box, which lives as long as any copy of the callback. If it is never called, the box stays
    // nullopt, which differs from a confirmed empty list.
    auto chosen = std::make_shared<std::optional<QStringList>>();
    const CharacterMultiPickerSheet::ConfirmCallback confirm = [chosen](const QStringList &ids) { *chosen = ids; };
    QCoro::Task<> shown = showCharacterMultiPickerSheet(context, confirm, repository, selected, workId);
    co_await std::move(shown);
    co_return *chosen;
}

QCoro::Task<std::optional<bool>> showFactionInspectorSheet(QWidget *context, FactionInspectorSheetParams params) {
    AppSheetConfig config;
    config.title = appText(QStringLiteral("factionInspectorTitle"));
    config.maxWidth = 600;
    config.contentKey = QStringLiteral("faction-inspector-sheet");
    // The builder captures the params by value, and each sheet it builds gets a copy of its own,
    // including a share in the repository.
    AppSheet::Builder builder = [params](AppSheetFrame &) -> QWidget * { return new FactionInspectorSheet(params); };
    QCoro::Task<std::optional<bool>> shown = StoryGraphSheetSupport::showSheet(context, std::move(config), std::move(builder));
    const std::optional<bool> result = co_await std::move(shown);
    co_return result;
}

} // namespace inkvale
