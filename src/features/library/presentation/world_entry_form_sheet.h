#pragma once

#include "features/story/domain/faction_graph.h"
#include "features/story/domain/world_graph.h"
#include "features/story/graph/story_graph_sheet_body.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;

namespace inkvale {

// A region entry a faction entry may belong to.
struct WorldEntryRegionOption {
    QString nodeId;
    QString title;

    bool operator==(const WorldEntryRegionOption &) const = default;
};

struct WorldEntryFormResult {
    QString name;
    QString content;
    Json extraPayload = Json::object();
    // Only for the faction category; empty means unassigned.
    std::optional<QString> regionId;
};

struct WorldEntryFormParams {
    WorldEntryCategory category;
    QString initialLabel;
    QString initialContent;
    Json initialPayload = Json::object();
    QList<WorldEntryRegionOption> regionOptions;
    QString initialRegionId;
    bool isCreate = true;
    std::function<void(WorldEntryFormResult)> onSubmit;
};

// The form of one world entry: name, content and the extra fields of its category. It checks
// the input and hands back what was entered; it writes nothing.
class WorldEntryFormSheet : public StoryGraphSheetBody {
    Q_OBJECT
public:
    static constexpr int nameUnitLimit = 20;
    static constexpr int contentUnitLimit = 200;
    // Punctuation, spaces and emoji cost no units, so a raw cap keeps a symbol flood out.
    static constexpr int nameCodePointLimit = 80;
    static constexpr int contentCodePointLimit = 800;
    static constexpr int factionTitleLimit = 40;

    explicit WorldEntryFormSheet(WorldEntryFormParams params, QWidget *parent = nullptr);

    static QString sheetTitle(WorldEntryCategory category, bool isCreate);
    static QString categoryLabel(WorldEntryCategory category);
    static qint64 _initialPowerValue(const Json &payload);
    // The message refusing the trimmed name and content, nothing when they pass.
    static std::optional<QString> _validate(const QString &name, const QString &content);

    // The result, or nothing (with the refusal shown) while the input does not pass.
    std::optional<WorldEntryFormResult> _submit();
    Json _buildExtraPayload() const;
    void _restoreInitialValues();

    QLineEdit *nameField() const { return _name; }
    QPlainTextEdit *contentField() const { return _content; }
    QLabel *nameCounter() const { return _nameCounter; }
    QLabel *contentCounter() const { return _contentCounter; }
    // Null outside their categories; the region also without choices.
    QLineEdit *powerField() const { return _power; }
    QLineEdit *titleField() const { return _title; }
    QComboBox *alignmentField() const { return _alignmentField; }
    QComboBox *regionField() const { return _regionField; }
    QSlider *influenceSlider() const { return _slider; }
    QLabel *influenceLabel() const { return _influenceLabel; }
    QPushButton *restoreButton() const { return _restore; }
    QPushButton *cancelButton() const { return _cancel; }
    QPushButton *submitButton() const { return _submitButton; }

    FactionAlignment alignment() const { return _alignment; }
    double influence() const { return _influence; }
    void setInfluence(double influence);
    const QString &regionId() const { return _regionId; }

protected:
    void _redraw() override;

private:
    void _setFieldsFromInitial();

    WorldEntryFormParams _params;
    FactionAlignment _alignment = FactionAlignment::neutral;
    double _influence = 50;
    QString _regionId;

    QLineEdit *_name = nullptr;
    QPlainTextEdit *_content = nullptr;
    QLabel *_nameCounter = nullptr;
    QLabel *_contentCounter = nullptr;
    QLineEdit *_power = nullptr;
    QLineEdit *_title = nullptr;
    QComboBox *_alignmentField = nullptr;
    QComboBox *_regionField = nullptr;
    QLabel *_influenceLabel = nullptr;
    QSlider *_slider = nullptr;
    QPushButton *_restore = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_submitButton = nullptr;
};

// Shows the form; the result, or nothing when it was cancelled or dismissed.
QCoro::Task<std::optional<WorldEntryFormResult>> showWorldEntryFormSheet(QWidget *context, WorldEntryFormParams params);

} // namespace inkvale
