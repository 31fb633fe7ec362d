#pragma once

#include "app/platform/ui_task.h"
#include "data/database/story_graph_nodes_table.h"
#include "features/story/domain/faction_graph.h"
#include "features/story/domain/story_character_profile.h"
#include "features/story/graph/story_graph_sheet_body.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;

namespace inkvale {

class StoryGraphCharactersField;
class StoryRepository;

// A region the faction may lie in, as the host offers it.
struct FactionRegionOption {
    QString nodeId;
    QString title;

    bool operator==(const FactionRegionOption &) const = default;
};

struct FactionInspectorSheetParams {
    std::shared_ptr<StoryRepository> repository;
    // A faction node of a faction graph, or a world entry ("world_rule") of the faction category.
    StoryGraphNode node;
    QString workId;
    std::function<void()> onSaved;
    // Without regions the sheet shows no region choice and never reports one.
    QList<FactionRegionOption> regions;
    std::optional<QString> regionNodeId;
    std::function<QCoro::Task<>(std::optional<QString> regionNodeId)> onRegionChanged;
    // A read-only work: the sheet shows the faction but saves nothing.
    bool readOnly = false;
};

// The editor of one faction: name, description, alignment, influence, its characters and,
// where the host offers regions, its region. Node and block are saved together; a changed
// region is reported to the host after that save has landed.
class FactionInspectorSheet : public StoryGraphSheetBody {
    Q_OBJECT
public:
    static constexpr int nameLimit = 20;
    static constexpr int descriptionLimit = 200;

    explicit FactionInspectorSheet(FactionInspectorSheetParams params, QWidget *parent = nullptr);

    static Json _decodePayload(const QString &payloadJson);
    UiTask<bool> _save();

    QLineEdit *nameField() const { return _name; }
    QPlainTextEdit *descriptionField() const { return _description; }
    QComboBox *alignmentField() const { return _alignmentField; }
    // Null without regions.
    QComboBox *regionField() const { return _regionField; }
    QSlider *influenceSlider() const { return _slider; }
    QLabel *influenceLabel() const { return _influenceLabel; }
    QPushButton *saveButton() const { return _saveButton; }

    FactionAlignment alignment() const { return _alignment; }
    double influence() const { return _influence; }
    void setInfluence(double influence);
    const QString &regionId() const { return _regionId; }
    // A world entry keeps its text in "content" and "summary".
    bool isWorldEntry() const;

protected:
    void _redraw() override;
    bool _readOnly() const override { return _params.readOnly; }

private:
    FactionInspectorSheetParams _params;
    Json _payload = Json::object();
    FactionAlignment _alignment = FactionAlignment::neutral;
    double _influence = 50;
    QString _regionId;

    QLineEdit *_name;
    QPlainTextEdit *_description;
    QComboBox *_alignmentField;
    QComboBox *_regionField = nullptr;
    QLabel *_influenceLabel = nullptr;
    QSlider *_slider;
    QPushButton *_saveButton;
};

// The three alignments as choices, named by the message keys of a sheet ("factionInspector" or
// "factionCreate" followed by "AlignmentRighteous" and the others).
QList<QPair<QString, QString>> factionAlignmentChoices(const char *keyPrefix);

// The formal-scope picker in a sheet: the confirmed ids, or nothing when dismissed.
QCoro::Task<std::optional<QStringList>> pickStoryGraphCharacters(QWidget *context,
                                                                std::shared_ptr<StoryRepository> repository,
                                                                QString workId, QStringList selected);

// Shows the sheet; true after a save, nothing when dismissed.
QCoro::Task<std::optional<bool>> showFactionInspectorSheet(QWidget *context, FactionInspectorSheetParams params);

} // namespace inkvale
