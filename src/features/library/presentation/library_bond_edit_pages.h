#pragma once

#include "app/platform/ui_task.h"
#include "features/library/application/library_bond_lane_scope.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace inkvale {

class BondEventInspectorSheet;
class SharedProgressRing;
class StoryRepository;

// What the two relationship edit pages share: the app bar with the title and a bottom bar
// holding the filled save button at its right end. A page closes with true after it saved;
// the back control leaves with no answer.
class LibraryBondEditPageFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int bottomBarHeight = 52;

    QLabel *titleLabel() const { return _title; }
    QPushButton *saveButton() const { return _save; }
    // Shown in the save button in place of its icon while saving.
    SharedProgressRing *saveProgress() const { return _progress; }

protected:
    LibraryBondEditPageFrame(const QString &title, QWidget *parent = nullptr);
    void setBody(QWidget *body);
    void setSaving(bool saving);
    void closeSaved();

private:
    QLabel *_title;
    QStackedWidget *_body;
    QPushButton *_save;
    SharedProgressRing *_progress;
};

// A lane's relationship: its type and current state (both required) and its summary.
class LibraryBondRelationshipEditPage : public LibraryBondEditPageFrame {
    Q_OBJECT
public:
    LibraryBondRelationshipEditPage(std::shared_ptr<StoryRepository> repository, QString workId, QString graphId,
                                    QString laneId, QWidget *parent = nullptr);

    bool loading() const { return _loading; }
    bool saving() const { return _saving; }
    // False when the address names no lane of a relationship graph of the work.
    bool laneFound() const { return _laneFound; }
    QLineEdit *typeField() const { return _type; }
    QLineEdit *stateField() const { return _state; }
    QPlainTextEdit *summaryField() const { return _summary; }
    QLabel *typeError() const { return _typeError; }
    QLabel *stateError() const { return _stateError; }
    QLabel *notFoundLabel() const { return _notFound; }

    UiTask<> _load();
    static Json _decode(const QString &payloadJson);
    UiTask<> _save();

signals:
    void loaded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _redraw();

    std::shared_ptr<StoryRepository> _repository;
    QString _workId;
    QString _graphId;
    QString _laneId;
    bool _loading = true;
    bool _saving = false;
    bool _typeMissing = false;
    bool _stateMissing = false;
    bool _laneFound = false;
    QWidget *_form;
    QLineEdit *_type;
    QLineEdit *_state;
    QPlainTextEdit *_summary;
    QLabel *_typeError;
    QLabel *_stateError;
    QLabel *_notFound;
};

// One event of a lane, in the event inspector without its own save button.
class LibraryBondEventEditPage : public LibraryBondEditPageFrame {
    Q_OBJECT
public:
    LibraryBondEventEditPage(std::shared_ptr<StoryRepository> repository, QString workId, QString graphId,
                             QString laneId, QString eventId, QWidget *parent = nullptr);

    bool loading() const { return _loading; }
    const std::optional<StoryGraphNode> &event() const { return _event; }
    // The embedded inspector once the event has loaded.
    BondEventInspectorSheet *inspector() const;
    QLabel *notFoundLabel() const { return _notFound; }

    UiTask<> _load();
    UiTask<> _save();

signals:
    void loaded();

private:
    std::shared_ptr<StoryRepository> _repository;
    QString _workId;
    QString _graphId;
    QString _laneId;
    QString _eventId;
    bool _loading = true;
    std::optional<StoryGraphNode> _event;
    QPointer<BondEventInspectorSheet> _inspector;
    QLabel *_notFound;
};

} // namespace inkvale
