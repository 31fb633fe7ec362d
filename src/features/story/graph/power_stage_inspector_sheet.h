#pragma once

#include "app/platform/ui_task.h"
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
class PowerStageInspectorSheet : public StoryGraphSheetBody {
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
    UiTask<bool> _save();

    QLineEdit *nameField() const { return _name; }
    QLineEdit *powerField() const { return _power; }
    QPushButton *saveButton() const { return _saveButton; }

protected:
    void _redraw() override;
    bool _readOnly() const override { return _params.readOnly; }

private:
    PowerStageInspectorSheetParams _params;
    Json _payload = Json::object();

    QLineEdit *_name;
    QLineEdit *_power;
    QPushButton *_saveButton = nullptr;
};

// Shows the sheet; true after a save, nothing when dismissed.
QCoro::Task<std::optional<bool>> showPowerStageInspectorSheet(QWidget *context, PowerStageInspectorSheetParams params);

} // namespace inkvale
