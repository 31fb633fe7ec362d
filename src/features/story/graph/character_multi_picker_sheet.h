#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/story/domain/story_character_profile.h"
#include "features/story/presentation/story_character_strings.h"

#include <QList>
#include <QSet>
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
class QVBoxLayout;

namespace inkvale {

class CharacterListTile;
class StoryRepository;

// A checklist of the work's characters of one scope, in ranking order. Confirm hands the
// ticked block ids to the callback in the order they were ticked and closes the sheet around
// it; nothing is written here.
class CharacterMultiPickerSheet : public QWidget {
    Q_OBJECT
public:
    using ConfirmCallback = std::function<void(const QStringList &blockIds)>;

    CharacterMultiPickerSheet(std::shared_ptr<StoryRepository> repository, QString workId,
                              QStringList initialSelection, StoryCharacterReferenceScope scope,
                              QSet<QString> excludedIds, std::optional<int> maximum, ConfirmCallback onConfirm,
                              QWidget *parent = nullptr);

    bool isLoading() const { return _loading; }
    const QList<StoryCharacterProfile> &characters() const { return _characters; }
    // Ticked ids in the order they were ticked, initial ones first.
    const QStringList &selectedIds() const { return _selected; }
    QString title() const;
    QString subtitle() const;

    // Ticks or unticks one id; with a maximum of 1 a tick replaces the selection, with another
    // maximum a tick beyond it does nothing.
    void _toggleSelection(const QString &blockId, bool selected);
    void confirm();

    // The rows built so far: the first screenful comes with the list, the rest on the next
    // turns of the event loop, so a long list paints at once.
    QList<CharacterListTile *> tiles() const { return _tiles; }
    bool isFullyBuilt() const { return !_loading && _tiles.size() == _characters.size(); }
    QCheckBox *checkBoxFor(const QString &blockId) const;
    QPushButton *confirmButton() const { return _confirm; }

signals:
    // The list (or the empty text) is on screen.
    void loaded();

private:
    UiTask<> _loadCharacters();
    void _showBody();
    void _appendRows(int count);
    void _refreshSelection();

    std::shared_ptr<StoryRepository> _repository;
    QString _workId;
    StoryCharacterReferenceScope _scope;
    QSet<QString> _excluded;
    std::optional<int> _maximum;
    ConfirmCallback _onConfirm;
    StoryCharacterStrings _strings;

    QList<StoryCharacterProfile> _characters;
    QStringList _selected;
    bool _loading = true;

    QLabel *_titleLabel;
    QLabel *_subtitleLabel;
    QPushButton *_confirm;
    QVBoxLayout *_bodyLayout;
    QWidget *_body = nullptr;
    QList<CharacterListTile *> _tiles;
    QList<QCheckBox *> _checks;
    QVBoxLayout *_rows = nullptr;
    // Counts list bodies, so rows scheduled for a replaced body are not added.
    AppGeneration _bodyGeneration;
};

// The formal-scope picker in a sheet (no maximum, nothing excluded); completes when it closes.
// A dismissed sheet calls nothing.
QCoro::Task<> showCharacterMultiPickerSheet(QWidget *context, CharacterMultiPickerSheet::ConfirmCallback onConfirm,
                                            std::shared_ptr<StoryRepository> repository,
                                            QStringList initialSelection, QString workId);

} // namespace inkvale
