#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/story/domain/story_character_generator.h"
#include "features/story/presentation/story_character_strings.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class CharacterAvatarRepository;
class CharacterDetailedListItem;
class StoryRepository;

// How a generated draft shows in a card: id "draft-<name>", no work, no tags, no mentions.
StoryCharacterProfile storyCharacterDraftPreview(const StoryCharacterDraft &draft);

struct StoryCharacterBatchGenerateResult {
    int savedCount = 0;
    bool operator==(const StoryCharacterBatchGenerateResult &) const = default;
};

struct StoryCharacterBatchGenerateEditorOptions {
    // The generator's draws; unseeded unless a test scripts them.
    std::shared_ptr<StoryCharacterRandomSource> random;
    std::chrono::milliseconds randomAvatarLimit{15'000};
};

// Generates a batch of character drafts offline, lets the author tune and replace them, and
// saves the whole batch at once. Only the batch started last is shown, so drafts made with
// older settings never replace newer ones.
class StoryCharacterBatchGenerateEditor : public QWidget {
    Q_OBJECT
public:
    using SavedCallback = std::function<QCoro::Task<>(StoryCharacterBatchGenerateResult result)>;

    static constexpr int minCount = 1;
    static constexpr int maxCount = 12;

    StoryCharacterBatchGenerateEditor(std::shared_ptr<StoryRepository> repository, QString workId, int initialCount,
                                      StoryCharacterStrings strings, std::shared_ptr<CharacterAvatarRepository> avatars,
                                      SavedCallback onSaved, StoryCharacterBatchGenerateEditorOptions options = {},
                                      QWidget *parent = nullptr);

    // Saves the drafts on screen in one transaction and awaits the saved callback; nothing
    // without drafts or while a save runs. A failure leaves the drafts and reaches the caller.
    UiTask<> confirmSave();

    int count() const { return _count; }
    StoryCharacterRoleTier roleTier() const { return _roleTier; }
    StoryCharacterGenerationStyle style() const { return _style; }
    StoryCharacterGenderTendency genderTendency() const { return _tendency; }
    const QList<StoryCharacterDraft> &drafts() const { return _drafts; }
    bool isGenerating() const { return _generating; }
    bool isSaving() const { return _saving; }

    // Starts a new batch from the current settings.
    void _refreshDrafts();
    // Replaces the draft at the index, unless the list on screen has been replaced meanwhile.
    void _refreshSingleDraft(int index);

    QPushButton *minusButton() const { return _minus; }
    QPushButton *plusButton() const { return _plus; }
    QComboBox *tierField() const { return _tier; }
    QComboBox *styleField() const { return _styleBox; }
    QComboBox *tendencyField() const { return _tendencyBox; }
    QPushButton *generateButton() const { return _generate; }
    QLabel *heading() const { return _heading; }
    QList<CharacterDetailedListItem *> cards() const { return _cards; }
    QList<QToolButton *> refreshButtons() const { return _refreshButtons; }

private:
    UiTask<> _generateDrafts(quint64 generation);
    UiTask<> _replaceDraft(quint64 shownGeneration, int index);
    StoryCharacterGenerationRequest _request(int count) const;
    QWidget *_buildControls();
    void _setCount(int count);
    void _rebuildBody();

    std::shared_ptr<StoryRepository> _repository;
    QString _workId;
    StoryCharacterStrings _strings;
    std::shared_ptr<CharacterAvatarRepository> _avatars;
    SavedCallback _onSaved;
    StoryCharacterBatchGenerateEditorOptions _options;
    StoryCharacterGenerator _generator;

    int _count;
    StoryCharacterRoleTier _roleTier = StoryCharacterRoleTier::supporting;
    StoryCharacterGenerationStyle _style = StoryCharacterGenerationStyle::xianxia;
    StoryCharacterGenderTendency _tendency = StoryCharacterGenderTendency::balanced;
    QList<StoryCharacterDraft> _drafts;
    bool _saving = false;
    bool _generating = false;
    // The batch started last, and the batch whose drafts are on screen.
    AppGeneration _startedGeneration;
    quint64 _shownGeneration = 0;

    QPushButton *_minus = nullptr;
    QPushButton *_plus = nullptr;
    QLabel *_countLabel = nullptr;
    QComboBox *_tier = nullptr;
    QComboBox *_styleBox = nullptr;
    QComboBox *_tendencyBox = nullptr;
    QPushButton *_generate = nullptr;
    QLabel *_heading = nullptr;
    QVBoxLayout *_bodyLayout = nullptr;
    QWidget *_body = nullptr;
    QList<CharacterDetailedListItem *> _cards;
    QList<QToolButton *> _refreshButtons;
};

} // namespace inkvale
