#include "features/story/graph/power_stage_inspector_sheet.h"

#include "app/platform/app_tasks.h"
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

namespace {

const QString powerStageSource = QStringLiteral("power-stage-inspector-sheet");

} // namespace

Json PowerStageInspectorSheet::_decodePayload(const QString &payloadJson) {
    return StoryGraphSheetSupport::decodePayload(payloadJson);
}

qint64 PowerStageInspectorSheet::_currentPowerValue() const {
    const auto value = _payload.find("powerValue");
    if (value == _payload.end() || !value->is_number()) return 0;
    return StoryGraphSheetSupport::truncatedNumber(*value, -999, 999);
}

qint64 PowerStageInspectorSheet::_parsePowerText(const QString &text) {
    static const QRegularExpression decimal(QStringLiteral("\\A([+-]?)([0-9]+)\\z"));
    static const QRegularExpression hexadecimal(QStringLiteral("\\A([+-]?)0[xX]([0-9a-fA-F]+)\\z"));
    const QString trimmed = TextRules::trim(text);
    qint64 value = 0;
    for (const auto &[pattern, base] : {std::pair{&decimal, 10}, std::pair{&hexadecimal, 16}}) {
        const QRegularExpressionMatch match = pattern->match(trimmed);
        if (!match.hasMatch()) continue;
        bool ok = false;
        const qulonglong magnitude = match.captured(2).toULongLong(&ok, base);
        // Too long to read is far above the top of the scale.
        const qint64 capped = ok ? qint64(std::min<qulonglong>(magnitude, 1000)) : 1000;
        value = match.captured(1) == QLatin1String("-") ? -capped : capped;
        break;
    }
    return std::clamp<qint64>(value, 1, 100);
}

PowerStageInspectorSheet::PowerStageInspectorSheet(PowerStageInspectorSheetParams params, QWidget *parent)
    : QWidget(parent), _params(std::move(params)), _name(new QLineEdit(this)), _power(new QLineEdit(this)),
      _saveButton(new QPushButton(appText(QStringLiteral("powerStageInspectorSave")), this)) {
    setObjectName(QStringLiteral("power-stage-inspector-sheet"));
    _payload = _decodePayload(_params.node.payloadJson);
    _name->setObjectName(QStringLiteral("power-stage-name"));
    _name->setMaxLength(nameLimit);
    _name->setText(_params.node.label);
    _name->setPlaceholderText(appText(QStringLiteral("powerStageInspectorNameHint")));
    _power->setObjectName(QStringLiteral("power-stage-power"));
    _power->setMaxLength(powerLimit);
    _power->setText(QString::number(_currentPowerValue()));
    _power->setPlaceholderText(QStringLiteral("1-100"));
    _power->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(_name, &QLineEdit::returnPressed, _power, [this] { _power->setFocus(Qt::TabFocusReason); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(6);
    column->addWidget(StoryGraphSheetSupport::fieldLabel(appText(QStringLiteral("powerStageInspectorNameLabel")), _name, this));
    column->addWidget(_name);
    column->addSpacing(6);
    column->addWidget(StoryGraphSheetSupport::fieldLabel(appText(QStringLiteral("worldEntryFormPowerLabel")), _power, this));
    auto *powerRow = new QHBoxLayout();
    powerRow->addWidget(_power, 1);
    auto *suffix = new QLabel(QStringLiteral("/100"), this);
    suffix->setTextFormat(Qt::PlainText);
    powerRow->addWidget(suffix);
    column->addLayout(powerRow);
    const StoryCharacterStrings strings = StoryCharacterStrings::of(this);
    _charactersField = new StoryGraphCharactersField(
        strings.isZh() ? QStringLiteral("关联角色") : QStringLiteral("Linked Characters"),
        strings.isZh() ? QStringLiteral("点击选择角色") : QStringLiteral("Tap to pick characters"),
        [this] { detachTask(_pickCharacters(), powerStageSource); },
        [this](const QString &blockId) { _removeCharacter(blockId); }, this);
    column->addSpacing(10);
    column->addWidget(_charactersField);
    column->addSpacing(14);
    _saveButton->setObjectName(QStringLiteral("power-stage-save"));
    _saveButton->setAccessibleName(_saveButton->text());
    _saveButton->setDefault(true);
    connect(_saveButton, &QPushButton::clicked, this, [this] {
        auto run = [](QPointer<PowerStageInspectorSheet> self) -> QCoro::Task<> {
            if (self) co_await self->_save();
        };
        detachTask(run(this), powerStageSource);
    });
    column->addWidget(_saveButton);

    picker = [repository = _params.repository, workId = _params.workId](QWidget *context, QStringList selected) {
        return pickStoryGraphCharacters(context, repository, workId, selected);
    };
    if (_params.readOnly) {
        _name->setReadOnly(true);
        _power->setReadOnly(true);
    }
    _redraw();
    detachTask(_loadCharacters(), powerStageSource);
}

void PowerStageInspectorSheet::_redraw() {
    // Until the stage's characters are known a save would take the stage from all of them.
    const bool settled = _loaded && _loading == 0;
    _saveButton->setEnabled(!_saving && settled && !_params.readOnly);
    _charactersField->setEnabled(settled && !_saving && !_params.readOnly);
}

QCoro::Task<> PowerStageInspectorSheet::_loadCharacters() { co_await _load(std::nullopt); }

QCoro::Task<> PowerStageInspectorSheet::_load(std::optional<QStringList> ids) {
    const QPointer<PowerStageInspectorSheet> self(this);
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const QString nodeId = _params.node.id;
    const QString workId = _params.workId;
    ++_loading;
    _redraw();
    QList<StoryCharacterProfile> loaded;
    std::exception_ptr failure;
    try {
        if (ids) loaded = co_await repository->listCharacterProfilesByIds(*ids, workId);
        else loaded = co_await repository->listCharacterProfilesForPowerStage(nodeId, workId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    --self->_loading;
    if (failure) {
        AppSnackBar::show(self, appText(QStringLiteral("communityRetryTitle")));
    } else {
        self->_characters = loaded;
        self->_loaded = true;
        self->_charactersField->setCharacters(self->_characters);
    }
    self->_redraw();
    emit self->charactersSettled();
}

QCoro::Task<> PowerStageInspectorSheet::_pickCharacters() {
    if (!_loaded || _loading > 0 || _saving || _params.readOnly) co_return;
    const QPointer<PowerStageInspectorSheet> self(this);
    const StoryGraphCharacterPicker open = picker;
    QStringList selected;
    for (const StoryCharacterProfile &profile : std::as_const(_characters)) selected << profile.characterBlockId;
    QWidget *context = this;
    const std::optional<QStringList> chosen = co_await open(context, selected);
    if (!self || !chosen) co_return;
    co_await self->_load(*chosen);
}

void PowerStageInspectorSheet::_removeCharacter(const QString &blockId) {
    if (_saving || _params.readOnly) return;
    _characters.removeIf([&blockId](const StoryCharacterProfile &profile) { return profile.characterBlockId == blockId; });
    _charactersField->setCharacters(_characters);
    _redraw();
}

QCoro::Task<bool> PowerStageInspectorSheet::_save() {
    if (_saving || !_loaded || _loading > 0 || _params.readOnly) co_return false;
    const QString name = TextRules::trim(_name->text());
    if (name.isEmpty()) {
        AppSnackBar::show(this, appText(QStringLiteral("powerStageInspectorNameRequired")));
        co_return false;
    }
    const qint64 power = _parsePowerText(_power->text());
    Json payload = _payload;
    Json names = Json::array();
    QStringList ids;
    for (const StoryCharacterProfile &profile : std::as_const(_characters)) {
        names.push_back(json::string(profile.characterName));
        ids << profile.characterBlockId;
    }
    payload["powerValue"] = power;
    payload["characterCount"] = qint64(_characters.size());
    payload["characterNames"] = names;
    _saving = true;
    _redraw();

    const QPointer<PowerStageInspectorSheet> self(this);
    const PowerStageInspectorSheetParams params = _params;
    std::exception_ptr failure;
    try {
        co_await params.repository->savePowerStageDetails(params.node.id, name, payload, ids, params.workId);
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

QCoro::Task<std::optional<bool>> showPowerStageInspectorSheet(QWidget *context, PowerStageInspectorSheetParams params) {
    AppSheetConfig config;
    config.title = appText(QStringLiteral("powerStageInspectorTitle"));
    config.maxWidth = 600;
    config.contentKey = QStringLiteral("power-stage-inspector-sheet");
    AppSheet::Builder builder = [params](AppSheetFrame &) -> QWidget * { return new PowerStageInspectorSheet(params); };
    QCoro::Task<std::optional<bool>> shown = StoryGraphSheetSupport::showSheet(context, std::move(config), std::move(builder));
    const std::optional<bool> result = co_await std::move(shown);
    co_return result;
}

} // namespace inkvale
