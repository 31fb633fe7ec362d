#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/story/domain/story_character_generator.h"
#include "features/story/presentation/story_character_strings.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace inkvale {

class AppSheetFrame;
class CharacterAvatarRepository;
class CharacterDetailedListItem;

struct StoryCharacterAutofillOptions {
    // The generator's draws; unseeded unless a test scripts them.
    std::shared_ptr<StoryCharacterRandomSource> random;
    std::chrono::milliseconds randomAvatarLimit{15'000};
    // Called with the applied draft as the sheet closes, before anything below it can be
    // pressed; the awaited result arrives only some turns later.
    std::function<void(const StoryCharacterDraft &)> onApply;
};

// One generated character at a time, to fill the character form with. Nothing is saved.
class StoryCharacterAutofillSheet {
public:
    // The applied draft, or nothing when the sheet was closed otherwise.
    static QCoro::Task<std::optional<StoryCharacterDraft>> show(std::shared_ptr<CharacterAvatarRepository> avatars,
                                                                QWidget *context,
                                                                StoryCharacterAutofillOptions options = {});
};

// The sheet's content and state. Only the draft asked for last is shown.
class StoryCharacterAutofillContent : public QWidget {
    Q_OBJECT
public:
    StoryCharacterAutofillContent(AppSheetFrame *frame, std::shared_ptr<CharacterAvatarRepository> avatars,
                                  StoryCharacterAutofillOptions options,
                                  std::shared_ptr<std::optional<StoryCharacterDraft>> applied,
                                  QWidget *parent = nullptr);

    const std::optional<StoryCharacterDraft> &draft() const { return _draft; }
    bool isLoading() const { return _loading; }
    StoryCharacterRoleTier roleTier() const { return _roleTier; }
    StoryCharacterGenerationStyle style() const { return _style; }
    StoryCharacterGenderTendency genderTendency() const { return _tendency; }

    void _refreshDraft();

    QComboBox *tierField() const { return _tier; }
    QComboBox *styleField() const { return _styleBox; }
    QComboBox *tendencyField() const { return _tendencyBox; }
    QPushButton *generateButton() const { return _generate; }
    QPushButton *applyButton() const { return _apply; }
    QPushButton *cancelButton() const { return _cancel; }
    CharacterDetailedListItem *preview() const { return _preview; }

private:
    UiTask<> _buildDraft(quint64 generation);
    void _rebuildPreview();

    QPointer<AppSheetFrame> _frame;
    std::shared_ptr<CharacterAvatarRepository> _avatars;
    StoryCharacterAutofillOptions _options;
    std::shared_ptr<std::optional<StoryCharacterDraft>> _applied;
    StoryCharacterStrings _strings;
    StoryCharacterGenerator _generator;

    StoryCharacterRoleTier _roleTier = StoryCharacterRoleTier::supporting;
    StoryCharacterGenerationStyle _style = StoryCharacterGenerationStyle::xianxia;
    StoryCharacterGenderTendency _tendency = StoryCharacterGenderTendency::balanced;
    std::optional<StoryCharacterDraft> _draft;
    bool _loading = false;
    AppGeneration _generation;

    QComboBox *_tier = nullptr;
    QComboBox *_styleBox = nullptr;
    QComboBox *_tendencyBox = nullptr;
    QPushButton *_generate = nullptr;
    QVBoxLayout *_previewLayout = nullptr;
    QWidget *_previewBody = nullptr;
    CharacterDetailedListItem *_preview = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_apply = nullptr;
};

} // namespace inkvale
