#pragma once

#include "app/platform/ui_task.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/graph/story_graph_sheet_body.h"
#include "shared/data/json_support.h"

#include <QPointer>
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
class QToolButton;

namespace inkvale {

class StoryRepository;

// One card of the beat picker: a major beat with its minor beats, or, without a major, the
// minor beats that belong to none.
struct RhythmNodePickerGroup {
    std::optional<StoryGraphNode> major;
    QList<StoryGraphNode> minors;
    // Chapter labels ("3-7") of the group's beats that have one, by node id.
    QHash<QString, QString> chapterLabels;
};

// The editor of one relationship event: title, description, the change it brings, its chapter,
// the rhythm beat it belongs to and its location. Keys of the event it does not edit pass
// through a save unchanged.
class BondEventInspectorSheet : public StoryGraphSheetBody {
    Q_OBJECT
public:
    // The picker's first row: it removes the link.
    static constexpr QLatin1StringView unlinkChoice{"bond-rhythm-unlink"};

    BondEventInspectorSheet(std::shared_ptr<StoryRepository> repository, StoryGraphNode node,
                            std::function<void()> onSaved, bool showSaveButton, QWidget *parent = nullptr);

    // Validates and saves; true once saved. A host page without the save button calls it.
    UiTask<bool> save();
    UiTask<> _pickRhythmNode();
    UiTask<std::optional<QString>> _resolveRhythmGraphId();
    static QList<RhythmNodePickerGroup> _buildRhythmPickerGroups(const StoryGraphBundle &bundle);
    static Json _decodePayloadJson(const QString &text);
    // "start-end" from a beat's payload, when it has both.
    static std::optional<QString> _formatRhythmChapterLabel(const Json &payload);
    // Opens the beat picker; the chosen node id, `unlinkChoice`, or nothing. Replaceable for tests.
    std::function<QCoro::Task<std::optional<QString>>(QList<RhythmNodePickerGroup>, std::optional<QString> linked)>
        pickerOpener;

    QLineEdit *titleField() const { return _title; }
    QPlainTextEdit *descriptionField() const { return _description; }
    QLineEdit *changeField() const { return _change; }
    QLineEdit *locationField() const { return _location; }
    QComboBox *chapterField() const { return _chapter; }
    QToolButton *rhythmField() const { return _rhythm; }
    QPushButton *saveButton() const { return _saveButton; }
    QLabel *titleError() const { return _titleError; }
    bool chaptersLoaded() const { return _chaptersLoaded; }
    const std::optional<QString> &sourceChapterId() const { return _sourceChapterId; }
    const std::optional<QString> &rhythmNodeId() const { return _rhythmNodeId; }
    const std::optional<QString> &rhythmPoint() const { return _rhythmPoint; }
    const std::optional<QString> &rhythmChapterLabel() const { return _rhythmChapterLabel; }

protected:
    void _redraw() override;

private:
    UiTask<> _loadChapters();
    void _fillChapters(const QList<StoryChapter> &chapters);

    std::shared_ptr<StoryRepository> _repository;
    StoryGraphNode _node;
    std::function<void()> _onSaved;
    Json _payload = Json::object();
    std::optional<QString> _sourceChapterId;
    std::optional<QString> _rhythmNodeId;
    std::optional<QString> _rhythmPoint;
    std::optional<QString> _rhythmChapterLabel;
    bool _titleMissing = false;
    bool _chaptersLoaded = false;
    bool _filling = false;

    QLineEdit *_title = nullptr;
    QLabel *_titleError = nullptr;
    QPlainTextEdit *_description = nullptr;
    QLineEdit *_change = nullptr;
    QComboBox *_chapter = nullptr;
    QToolButton *_rhythm = nullptr;
    QLineEdit *_location = nullptr;
    QPushButton *_saveButton = nullptr;
};

// The beat picker: one card per group, a first row that removes the link; yields the tapped
// node's id, `BondEventInspectorSheet::unlinkChoice` or nothing.
QCoro::Task<std::optional<QString>> showRhythmNodePickerSheet(QWidget *context, QList<RhythmNodePickerGroup> groups,
                                                              std::optional<QString> linkedId);

// Opens the inspector of an event from the map; true after a save.
QCoro::Task<std::optional<bool>> showBondEventInspectorSheet(QWidget *context, std::shared_ptr<StoryRepository> repository,
                                                             StoryGraphNode node, std::function<void()> onSaved);

} // namespace inkvale
