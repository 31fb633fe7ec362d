#pragma once

#include "app/platform/ui_task.h"
#include "features/story/domain/faction_graph.h"
#include "features/story/graph/story_graph_sheet_body.h"

#include <QString>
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

class StoryRepository;

enum class FactionCreateType { region, faction };

struct FactionCreateSheetParams {
    std::shared_ptr<StoryRepository> repository;
    QString graphId;
    QString workId;
    FactionCreateType type = FactionCreateType::region;
    // The region a new faction goes into; required for a faction.
    std::optional<QString> regionNodeId;
    std::optional<QString> initialName;
    std::optional<QString> initialDescription;
    std::optional<QString> title;
    std::optional<QString> submitLabel;
    // When given, saving calls it instead of the repository (a host editing a region).
    std::function<QCoro::Task<>(QString name, QString description)> onSubmit;
    std::function<void()> onSaved;
    // A read-only work: nothing can be submitted.
    bool readOnly = false;
};

// The sheet that names a new region or faction of a faction graph: name and description, and
// for a faction its alignment and influence.
class FactionCreateSheet : public StoryGraphSheetBody {
    Q_OBJECT
public:
    static constexpr int nameLimit = 20;
    static constexpr int descriptionLimit = 200;

    explicit FactionCreateSheet(FactionCreateSheetParams params, QWidget *parent = nullptr);

    // The sheet's title as the host shows it.
    static QString titleFor(const FactionCreateSheetParams &params);

    // True once stored (and the sheet closed); a blank name does nothing.
    UiTask<bool> _save();

    QLineEdit *nameField() const { return _name; }
    QPlainTextEdit *descriptionField() const { return _description; }
    // Null for a region.
    QComboBox *alignmentField() const { return _alignmentField; }
    QSlider *influenceSlider() const { return _slider; }
    QLabel *influenceLabel() const { return _influenceLabel; }
    QPushButton *submitButton() const { return _submit; }
    FactionAlignment alignment() const { return _alignment; }
    double influence() const { return _influence; }
    void setInfluence(double influence);

protected:
    void _redraw() override;

private:
    FactionCreateSheetParams _params;
    FactionAlignment _alignment = FactionAlignment::neutral;
    double _influence = 50.0;

    QLineEdit *_name;
    QPlainTextEdit *_description;
    QComboBox *_alignmentField = nullptr;
    QLabel *_influenceLabel = nullptr;
    QSlider *_slider = nullptr;
    QPushButton *_submit = nullptr;
};

// Shows the sheet; true after a save, nothing when dismissed.
QCoro::Task<std::optional<bool>> showFactionCreateSheet(QWidget *context, FactionCreateSheetParams params);

} // namespace inkvale
