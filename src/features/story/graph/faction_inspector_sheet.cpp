#include "features/story/graph/faction_inspector_sheet.h"

#include "app/platform/app_tasks.h"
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

const QString factionInspectorSource = QStringLiteral("faction-inspector-sheet");

QString payloadString(const Json &payload, const char *key) {
    const auto found = payload.find(key);
    return found != payload.end() && found->is_string() ? json::toQString(found->get<std::string>()) : QString();
}

} // namespace

Json FactionInspectorSheet::_decodePayload(const QString &payloadJson) {
    return StoryGraphSheetSupport::decodePayload(payloadJson);
}

bool FactionInspectorSheet::isWorldEntry() const { return _params.node.nodeType == QLatin1String("world_rule"); }

FactionInspectorSheet::FactionInspectorSheet(FactionInspectorSheetParams params, QWidget *parent)
    : QWidget(parent), _params(std::move(params)), _name(new QLineEdit(this)), _description(new QPlainTextEdit(this)),
      _alignmentField(new QComboBox(this)), _influenceLabel(new QLabel(this)), _slider(new QSlider(Qt::Horizontal, this)),
      _saveButton(new QPushButton(appText(QStringLiteral("factionInspectorSave")), this)) {
    setObjectName(QStringLiteral("faction-inspector-sheet"));
    _payload = _decodePayload(_params.node.payloadJson);
    QString description;
    if (isWorldEntry()) {
        // A world entry's text lives in "content" (older ones in "summary").
        for (const char *key : {"content", "summary", "title"}) {
            description = payloadString(_payload, key);
            if (!TextRules::isBlank(description)) break;
        }
    } else {
        description = payloadString(_payload, "title");
    }
    _alignment = factionAlignmentFromStored(payloadString(_payload, "alignment"));
    const auto influence = _payload.find("influence");
    const double stored = influence != _payload.end() && influence->is_number() ? influence->get<double>() : 50.0;
    _influence = std::isnan(stored) ? 50.0 : std::clamp(stored, 1.0, 100.0);
    const auto ids = _payload.find("characterIds");
    if (ids != _payload.end() && ids->is_array()) {
        for (const Json &id : *ids) _characterIds << (id.is_string() ? json::toQString(id.get<std::string>()) : json::dump(id));
    }
    _regionId = _params.regionNodeId.value_or(QString());

    _name->setObjectName(QStringLiteral("faction-inspector-name"));
    _name->setMaxLength(nameLimit);
    _name->setText(_params.node.label);
    _description->setObjectName(QStringLiteral("faction-inspector-description"));
    _description->setPlainText(description.left(descriptionLimit));
    _description->setPlaceholderText(appText(QStringLiteral("factionCreateFactionDescHint")));
    _description->setTabChangesFocus(true);
    StoryGraphSheetSupport::limitPlainText(_description, descriptionLimit);
    const int line = _description->fontMetrics().lineSpacing();
    _description->setMinimumHeight(line * 2 + 16);
    _description->setMaximumHeight(line * 4 + 16);
    connect(_name, &QLineEdit::returnPressed, _description, [this] { _description->setFocus(Qt::TabFocusReason); });

    _alignmentField->setObjectName(QStringLiteral("faction-inspector-alignment"));
    const QList<std::pair<FactionAlignment, const char *>> options{
        {FactionAlignment::righteous, "factionInspectorAlignmentRighteous"},
        {FactionAlignment::neutral, "factionInspectorAlignmentNeutral"},
        {FactionAlignment::evil, "factionInspectorAlignmentEvil"}};
    for (const auto &[value, key] : options) {
        _alignmentField->addItem(appText(QLatin1String(key)), factionAlignmentStoredText(value));
        if (value == _alignment) _alignmentField->setCurrentIndex(_alignmentField->count() - 1);
    }
    connect(_alignmentField, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) _alignment = factionAlignmentFromStored(_alignmentField->itemData(index).toString());
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(6);
    column->addWidget(StoryGraphSheetSupport::fieldLabel(appText(QStringLiteral("factionInspectorNameLabel")), _name, this));
    column->addWidget(_name);
    column->addSpacing(6);
    column->addWidget(StoryGraphSheetSupport::fieldLabel(appText(QStringLiteral("factionCreateFactionDescLabel")), _description, this));
    column->addWidget(_description);
    column->addSpacing(6);
    column->addWidget(StoryGraphSheetSupport::fieldLabel(appText(QStringLiteral("factionInspectorAlignmentLabel")), _alignmentField, this));
    column->addWidget(_alignmentField);
    if (!_params.regions.isEmpty()) {
        _regionField = new QComboBox(this);
        _regionField->setObjectName(QStringLiteral("faction-inspector-region"));
        _regionField->addItem(appText(QStringLiteral("worldFactionRegionUnassigned")), QString());
        for (const FactionRegionOption &region : std::as_const(_params.regions)) {
            _regionField->addItem(region.title, region.nodeId);
        }
        _regionField->setCurrentIndex(_regionField->findData(_regionId));
        connect(_regionField, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (index >= 0) _regionId = _regionField->itemData(index).toString();
        });
        column->addSpacing(6);
        column->addWidget(StoryGraphSheetSupport::fieldLabel(appText(QStringLiteral("worldFactionRegionLabel")), _regionField, this));
        column->addWidget(_regionField);
    }
    const StoryCharacterStrings strings = StoryCharacterStrings::of(this);
    const QString charactersLabel = strings.isZh() ? QStringLiteral("关联角色") : QStringLiteral("Linked Characters");
    const QString emptyHint = strings.isZh() ? QStringLiteral("点击选择角色") : QStringLiteral("Tap to pick characters");
    _charactersField = new StoryGraphCharactersField(
        charactersLabel, emptyHint,
        [this] { detachTask(_pickCharacters(), factionInspectorSource); },
        [this](const QString &blockId) { _removeCharacter(blockId); }, this);
    column->addSpacing(10);
    column->addWidget(_charactersField);
    column->addSpacing(10);
    _influenceLabel->setObjectName(QStringLiteral("faction-inspector-influence-label"));
    _influenceLabel->setTextFormat(Qt::PlainText);
    _influenceLabel->setFont(sharedTextFont(SharedTextRole::bodyMedium));
    _slider->setObjectName(QStringLiteral("faction-inspector-influence"));
    _slider->setRange(1, 100);
    _slider->setValue(int(std::lround(_influence)));
    connect(_slider, &QSlider::valueChanged, this, [this](int value) {
        _influence = value;
        _redraw();
    });
    column->addWidget(_influenceLabel);
    column->addWidget(_slider);
    column->addSpacing(14);
    _saveButton->setObjectName(QStringLiteral("faction-inspector-save"));
    _saveButton->setAccessibleName(_saveButton->text());
    _saveButton->setDefault(true);
    connect(_saveButton, &QPushButton::clicked, this, [this] {
        auto run = [](QPointer<FactionInspectorSheet> self) -> QCoro::Task<> {
            if (self) co_await self->_save();
        };
        detachTask(run(this), factionInspectorSource);
    });
    column->addWidget(_saveButton);
    column->addSpacing(8);

    picker = [repository = _params.repository, workId = _params.workId](QWidget *context, QStringList selected) {
        return pickStoryGraphCharacters(context, repository, workId, selected);
    };
    if (_params.readOnly) {
        _name->setReadOnly(true);
        _description->setReadOnly(true);
        _alignmentField->setEnabled(false);
        _slider->setEnabled(false);
        if (_regionField) _regionField->setEnabled(false);
    }
    _redraw();
    detachTask(_loadSelectedCharacters(), factionInspectorSource);
}

void FactionInspectorSheet::setInfluence(double influence) {
    _influence = influence;
    const QSignalBlocker blocker(_slider);
    _slider->setValue(int(std::clamp<long>(std::lround(influence), 1, 100)));
    _redraw();
}

void FactionInspectorSheet::_redraw() {
    // Until the characters are known a save would write names that do not match the ids.
    const bool settled = _loaded && _loading == 0;
    _saveButton->setEnabled(!_saving && settled && !_params.readOnly);
    _charactersField->setEnabled(settled && !_saving && !_params.readOnly);
    const QString rounded = QString::number(std::lround(_influence));
    _influenceLabel->setText(appText(QStringLiteral("factionInspectorInfluenceLabel")) + QLatin1Char(' ') + rounded +
                             QStringLiteral("/100"));
    _slider->setAccessibleName(appText(QStringLiteral("factionInspectorInfluenceLabel")));
    _slider->setAccessibleDescription(rounded);
    _slider->setToolTip(rounded);
}

QCoro::Task<> FactionInspectorSheet::_loadSelectedCharacters() {
    const QPointer<FactionInspectorSheet> self(this);
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const QStringList ids = _characterIds;
    const QString workId = _params.workId;
    ++_loading;
    _redraw();
    QList<StoryCharacterProfile> loaded;
    std::exception_ptr failure;
    try {
        loaded = co_await repository->listCharacterProfilesByIds(ids, workId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    --self->_loading;
    if (failure) {
        // The payload's characters stay unknown: saving stays off rather than drop them.
        AppSnackBar::show(self, appText(QStringLiteral("communityRetryTitle")));
        self->_redraw();
        emit self->charactersSettled();
        co_return;
    }
    self->_characters = loaded;
    self->_characterIds.clear();
    for (const StoryCharacterProfile &profile : std::as_const(loaded)) self->_characterIds << profile.characterBlockId;
    self->_loaded = true;
    self->_charactersField->setCharacters(self->_characters);
    self->_redraw();
    emit self->charactersSettled();
}

QCoro::Task<> FactionInspectorSheet::_pickCharacters() {
    if (!_loaded || _loading > 0 || _saving || _params.readOnly) co_return;
    const QPointer<FactionInspectorSheet> self(this);
    const StoryGraphCharacterPicker open = picker;
    const QStringList selected = _characterIds;
    QWidget *context = this;
    const std::optional<QStringList> chosen = co_await open(context, selected);
    if (!self || !chosen) co_return;
    self->_characterIds = *chosen;
    co_await self->_loadSelectedCharacters();
}

void FactionInspectorSheet::_removeCharacter(const QString &blockId) {
    if (_saving || _params.readOnly) return;
    _characterIds.removeAll(blockId);
    _characters.removeIf([&blockId](const StoryCharacterProfile &profile) { return profile.characterBlockId == blockId; });
    _charactersField->setCharacters(_characters);
    _redraw();
}

QCoro::Task<bool> FactionInspectorSheet::_save() {
    if (_saving || !_loaded || _loading > 0 || _params.readOnly) co_return false;
    const QString name = TextRules::trim(_name->text());
    if (name.isEmpty()) {
        AppSnackBar::show(this, appText(QStringLiteral("factionInspectorNameRequired")));
        co_return false;
    }
    const QString description = TextRules::trim(_description->toPlainText());
    if (isWorldEntry()) {
        if (const std::optional<QString> refusal = validateWorldEntry(name, description)) {
            AppSnackBar::show(this, *refusal);
            co_return false;
        }
    }
    Json payload = _payload;
    if (isWorldEntry()) {
        payload["content"] = json::string(description);
        payload["summary"] = json::string(description);
    } else {
        payload["title"] = json::string(description);
    }
    payload["alignment"] = json::string(factionAlignmentStoredText(_alignment));
    payload["influence"] = std::clamp<qint64>(std::lround(_influence), 1, 100);
    Json ids = Json::array();
    for (const QString &id : std::as_const(_characterIds)) ids.push_back(json::string(id));
    Json names = Json::array();
    for (const StoryCharacterProfile &profile : std::as_const(_characters)) names.push_back(json::string(profile.characterName));
    payload["characterIds"] = ids;
    payload["characterNames"] = names;
    payload["characterCount"] = qint64(_characters.size());
    _saving = true;
    _redraw();

    const QPointer<FactionInspectorSheet> self(this);
    const FactionInspectorSheetParams params = _params;
    std::optional<QString> oldRegion;
    if (params.regionNodeId && !TextRules::isBlank(*params.regionNodeId)) oldRegion = params.regionNodeId;
    const std::optional<QString> newRegion = _regionId.isEmpty() ? std::nullopt : std::optional<QString>(_regionId);
    const bool regionChanged = !params.regions.isEmpty() && oldRegion != newRegion && params.onRegionChanged;
    std::exception_ptr failure;
    try {
        co_await params.repository->saveFactionDetails(params.node.id, name, description, payload);
        // The region is the host's edge: moved only once the faction itself is stored.
        if (regionChanged) co_await params.onRegionChanged(newRegion);
    } catch (...) {
        failure = std::current_exception();
    }
    const auto settle = [self] {
        if (!self) return;
        self->_saving = false;
        self->_redraw();
    };
    const auto keep = [self, payload] { self->_payload = payload; };
    co_return StoryGraphSheetSupport::finishSave(self, failure, settle, keep, params.onSaved);
}

QCoro::Task<std::optional<QStringList>> pickStoryGraphCharacters(QWidget *context,
                                                                std::shared_ptr<StoryRepository> repository,
                                                                QString workId, QStringList selected) {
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
    AppSheet::Builder builder = [params](AppSheetFrame &) -> QWidget * { return new FactionInspectorSheet(params); };
    QCoro::Task<std::optional<bool>> shown = StoryGraphSheetSupport::showSheet(context, std::move(config), std::move(builder));
    const std::optional<bool> result = co_await std::move(shown);
    co_return result;
}

} // namespace inkvale
