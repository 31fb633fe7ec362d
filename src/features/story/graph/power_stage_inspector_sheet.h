#pragma once

#include "data/database/story_graph_nodes_table.h"
#include "features/story/domain/story_character_profile.h"
#include "features/story/graph/faction_inspector_sheet.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QPushButton;

namespace inkvale {

class StoryGraphCharactersField;
class StoryRepository;

struct PowerStageInspectorSheetParams {
    std::shared_ptr<StoryRepository> repository;
    // A "power_stage" node.
    StoryGraphNode node;
    QString workId;
    std::function<void()> onSaved;
    // A read-only work: the sheet shows the stage but saves nothing.
    bool readOnly = false;
};

// The editor of one power stage: its name, its power from 1 to 100 and the characters standing
// on it. Node, block and the characters' stage are saved together.
class PowerStageInspectorSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int nameLimit = 20;
    static constexpr int powerLimit = 3;

    explicit PowerStageInspectorSheet(PowerStageInspectorSheetParams params, QWidget *parent = nullptr);

    static Json _decodePayload(const QString &payloadJson);
    // The payload's "powerValue" cut to a whole number, 0 when it is no number.
    qint64 _currentPowerValue() const;
    // An optional sign and decimal digits, or the "0x" hexadecimal form; anything else 0.
    // Then kept within 1..100.
    static qint64 _parsePowerText(const QString &text);
    QCoro::Task<> _loadCharacters();
    QCoro::Task<> _pickCharacters();
    void _removeCharacter(const QString &blockId);
    QCoro::Task<bool> _save();
    // Replaceable for tests; by default the work's formal characters in a sheet.
    StoryGraphCharacterPicker picker;

    QLineEdit *nameField() const { return _name; }
    QLineEdit *powerField() const { return _power; }
    StoryGraphCharactersField *charactersField() const { return _charactersField; }
    QPushButton *saveButton() const { return _saveButton; }
    const QList<StoryCharacterProfile> &characters() const { return _characters; }
    bool saving() const { return _saving; }
    bool charactersLoaded() const { return _loaded; }

signals:
    void charactersSettled();

private:
    void _redraw();
    QCoro::Task<> _load(std::optional<QStringList> ids);

    PowerStageInspectorSheetParams _params;
    Json _payload = Json::object();
    QList<StoryCharacterProfile> _characters;
    bool _saving = false;
    bool _loaded = false;
    int _loading = 0;

    QLineEdit *_name;
    QLineEdit *_power;
    StoryGraphCharactersField *_charactersField;
    QPushButton *_saveButton;
};

// Shows the sheet; true after a save, nothing when dismissed.
QCoro::Task<std::optional<bool>> showPowerStageInspectorSheet(QWidget *context, PowerStageInspectorSheetParams params);

} // namespace inkvale
