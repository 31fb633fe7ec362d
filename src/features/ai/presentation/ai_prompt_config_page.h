#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/presentation/ai_context_recipe_cards.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace inkvale {

struct AiActionTabSpec {
    QString actionKey;
    QString label;
    QString description;
    std::optional<QString> helpText;
};

struct AiActionGroupSpec {
    QString title;
    // Empty for the groups with a single action.
    QString summary;
    QList<AiActionTabSpec> actions;
    bool isService = false;
};

// The page's working copy of the AI settings.
struct AiPromptConfigWorkingCopy {
    AiAssistRecipeMap recipes;
    ChapterTitleGenerationPreferences titlePreferences;
    bool aiEnabled = true;
    QString qualityTier = AiPromptConfigStore::standardTier;
    // Until the stored value is known the page shows the safe answer: results wait for review.
    bool resultReview = true;
    AiWritingPreferences writingPreferences;
    // Stored recipes that could not be read and show as built-ins; a save replaces them.
    QStringList fellBackActionIds;
    bool storedRecipesUnreadable = false;

    bool operator==(const AiPromptConfigWorkingCopy &) const = default;
};

class AiSettingsGroupView;

// The AI settings: the service switches, the story material each AI action reads, the
// writing defaults and the chapter title preferences. It edits a working copy loaded when it
// opens and writes all of it, in one transaction, on Save; Reset asks first and then writes
// the built-in values. Loads, saves and resets that end after the page closed change nothing
// on screen.
class AiPromptConfigPage : public QWidget {
    Q_OBJECT
public:
    AiPromptConfigPage(std::shared_ptr<AiPromptConfigStore> store, int initialGroupIndex = 0,
                       QHash<int, int> initialActionIndexByGroup = {}, QWidget *parent = nullptr);
    ~AiPromptConfigPage() override;

    static QList<AiActionGroupSpec> _buildSettingGroups();
    // 0 without actions, else the index limited to the actions.
    static int _clampActionIndex(int index, int actionCount);
    // The result-review subtitle: the hint and the language's sentence on whole-book analysis.
    static QString resultReviewSubtitle(const QString &hint);
    // The recipe map with one source setting of one action's recipe replaced (appended to the
    // end of its map when the recipe lacks it); the action's built-in recipe when the map has none.
    static AiAssistRecipeMap withSource(const AiAssistRecipeMap &recipes, const QString &actionKey, AiSourceGroup group,
                                        const QString &sourceKey, const ContextBlockConfig &config);
    static AiAssistRecipeMap withSelectionWindow(const AiAssistRecipeMap &recipes, const QString &actionKey,
                                                 const AiSelectionContextWindow &window);

    bool isLoading() const { return _loading; }
    bool isBusy() const { return _busy; }
    const AiPromptConfigWorkingCopy &workingCopy() const { return _state; }
    int currentGroupIndex() const;
    void selectGroup(int index);

    UiTask<> _saveAll();
    UiTask<> _resetRecipes();

    AiAssistContextRecipe _recipeFor(const QString &actionKey) const;
    void _updateSource(const QString &actionKey, AiSourceGroup group, const QString &sourceKey,
                       const ContextBlockConfig &config);
    void _updateSelectionWindow(const QString &actionKey, const AiSelectionContextWindow &window);

private:
    UiTask<> _loadAll();
    void _setState(AiPromptConfigWorkingCopy state);
    void _setBusy(bool busy);
    void _buildLoading();
    void _buildReady();
    void _refreshContent();
    QWidget *_buildActionTab(const AiActionTabSpec &action, const QString &summary);
    QWidget *_serviceSection();
    QWidget *_editorLeadSection(const QString &actionKey);
    QWidget *_outputPreferencesSection(const QString &actionKey);
    QWidget *_bottomToolbar();
    QWidget *_unreadableBanner();
    QString _unreadableText() const;
    bool _hasUnreadableRecipes() const;

    std::shared_ptr<AiPromptConfigStore> _store;
    int _initialGroupIndex;
    QHash<int, int> _initialActionIndexByGroup;
    AiPromptConfigWorkingCopy _state;
    bool _loading = true;
    bool _busy = false;
    // Counts loads and resets, so an older one that ends late leaves the newer one's state.
    AppGeneration _generation;
    int _shownGroup = 0;
    QTimer _refreshTimer;
    QVBoxLayout *_layout = nullptr;
    QPointer<QWidget> _body;
    QList<QAbstractButton *> _groupTabs;
    QList<AiSettingsGroupView *> _groupViews;
    QStackedWidget *_stack = nullptr;
    QPushButton *_saveButton = nullptr;
    QPushButton *_resetButton = nullptr;
};

// One group tab: the service card, one action's tab, or a segmented control of actions over
// the chosen action's content (cross-faded when the action changes).
class AiSettingsGroupView : public QWidget {
    Q_OBJECT
public:
    using TabBuilder = std::function<QWidget *(const AiActionTabSpec &action, const QString &summary)>;

    AiSettingsGroupView(AiActionGroupSpec spec, int initialActionIndex, TabBuilder buildTab,
                        std::function<QWidget *()> buildService, QWidget *parent = nullptr);

    int selectedActionIndex() const { return _selectedActionIndex; }
    void selectAction(int index);
    // Builds the content again from the page's working copy, keeping the scroll position.
    void refresh(bool crossFade = false);
    const AiActionGroupSpec &spec() const { return _spec; }

private:
    AiActionGroupSpec _spec;
    int _selectedActionIndex;
    TabBuilder _buildTab;
    std::function<QWidget *()> _buildService;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_layout = nullptr;
    QPointer<QWidget> _segments;
};

} // namespace inkvale
