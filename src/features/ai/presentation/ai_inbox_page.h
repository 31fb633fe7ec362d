#pragma once

#include "app/platform/ui_task.h"
#include "data/database/story_suggestions_table.h"
#include "features/ai/domain/auto_adopt_outcome.h"
#include "features/ai/presentation/selectable_card_list_page.h"
#include "shared/data/json_support.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class AnalysisHistoryService;
class AppUrlLauncher;
class StoryWorkspaceRepository;
struct InboxBatchResult;

// One suggestion of the inbox in a card: headline, snippet, region line of a faction, error
// and the actions its kind allows. An absent callback disables its control (the region
// button is hidden).
class AiInboxTile : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> toggleSelection;
        std::function<void()> accept;
        std::function<void()> reject;
        std::function<void()> editRegion;
    };

    AiInboxTile(StorySuggestion suggestion, std::optional<AiSuggestionReviewKind> reviewKind, bool selected,
                bool selectionMode, std::optional<QString> error, Callbacks callbacks, QWidget *parent = nullptr);

    const StorySuggestion &suggestion() const { return _suggestion; }
    QString headline() const;
    // Null when the tile has none.
    QLabel *snippetLabel() const { return _snippet; }
    QLabel *regionLabel() const { return _region; }
    QLabel *errorLabel() const { return _error; }
    QCheckBox *checkBox() const { return _check; }
    QPushButton *ignoreButton() const { return _ignore; }
    QPushButton *regionButton() const { return _regionButton; }
    QPushButton *acceptButton() const { return _accept; }
    QLabel *referenceLabel() const { return _reference; }

    // The payload as a map: anything but a JSON object reads as an empty one.
    static Json decodePayload(const QString &payloadJson);
    static QString modeLabel(const QString &mode);
    static QString titleOf(const Json &payload);
    static QString snippetOf(const Json &payload);

private:
    StorySuggestion _suggestion;
    QLabel *_headline = nullptr;
    QLabel *_snippet = nullptr;
    QLabel *_region = nullptr;
    QLabel *_error = nullptr;
    QCheckBox *_check = nullptr;
    QPushButton *_ignore = nullptr;
    QPushButton *_regionButton = nullptr;
    QPushButton *_accept = nullptr;
    QLabel *_reference = nullptr;
};

// The story suggestions of one work that wait for the author, adoptable ones apart from
// those that only inform, with single and batch accept and ignore and the region flow of
// faction suggestions. It never writes the story itself: everything goes through the
// history service. Pushed, it has its own app bar; embedded, only a row with the selection
// toggle.
class AiInboxPage : public SelectableCardListPage {
    Q_OBJECT
public:
    // `onClose` (pushed form) adds a back button to the app bar.
    AiInboxPage(std::shared_ptr<AnalysisHistoryService> service, QString workId, bool embedded,
                QWidget *parent = nullptr, std::function<void()> onClose = {},
                std::shared_ptr<AppUrlLauncher> launcher = {});

    enum class BodyState { loading, failed, empty, onlyReference, list };

    BodyState bodyState() const { return _bodyState; }
    bool showReference() const { return _showReference; }
    const QHash<QString, QString> &itemErrors() const { return _itemErrors; }
    QList<AiInboxTile *> tiles() const;
    AiInboxTile *tileFor(const QString &suggestionId) const;
    QPushButton *acceptSelectedButton() const { return _acceptSelected; }
    QPushButton *ignoreSelectedButton() const { return _ignoreSelected; }
    // The texts of the body: headers, states, the reference toggle.
    QStringList bodyTexts() const;
    QPushButton *referenceToggle() const { return _referenceToggle; }
    QPushButton *viewReferenceButton() const { return _viewReference; }

    // The pull-to-refresh of a touch list: clears the selection unless asked to keep it.
    UiTask<> refresh(bool keepSelection = false);

protected:
    UiTask<> load(quint64 generation) override;
    QString titleText() const override;
    QString selectionToggleTip() const override;
    QWidget *buildBody() override;
    QWidget *buildActionRow() override;
    std::optional<QString> cardIdOf(QWidget *widget) const override;
    void restoreFocus(const QString &focusName, const QString &focusCard) override;

private:
    QWidget *_buildList(const QList<StorySuggestion> &adoptable, const QList<StorySuggestion> &reference);
    AiInboxTile *_buildTile(const StorySuggestion &suggestion, bool adoptable);
    UiTask<> _single(StorySuggestion suggestion, bool accept);
    UiTask<> _runBatch(bool accept);
    UiTask<> _editFactionRegion(StorySuggestion suggestion);
    void _recordSingleResult(const QString &id, const InboxBatchResult &result);
    QWidget *_centred(QWidget *child);

    std::shared_ptr<AnalysisHistoryService> _service;
    QString _workId;
    std::shared_ptr<AppUrlLauncher> _launcher;

    QList<StorySuggestion> _suggestions;
    QHash<QString, QString> _itemErrors;
    bool _showReference = false;
    BodyState _bodyState = BodyState::loading;

    QPointer<QPushButton> _acceptSelected;
    QPointer<QPushButton> _ignoreSelected;
    QPointer<QPushButton> _referenceToggle;
    QPointer<QPushButton> _viewReference;
};

// Builds the services for the work and shows the inbox in its pushed form over the window of
// `context`; completes when it is closed.
QCoro::Task<> showAiInboxPage(QWidget *context, std::shared_ptr<StoryWorkspaceRepository> workspaceRepository,
                              QString workId);

} // namespace inkvale
