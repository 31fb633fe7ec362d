#pragma once

#include "app/platform/ui_task.h"
#include "features/story/domain/story_character_profile.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class QBoxLayout;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace inkvale {

class StoryGraphCharactersField;

// Opens the character picker with the selection; the confirmed ids, or nothing.
using StoryGraphCharacterPicker = std::function<QCoro::Task<std::optional<QStringList>>(QWidget *context, QStringList selected)>;

// The one body of the graph inspector and form sheets (regions, factions, power stages,
// relationship lanes and events, world entries): a column of labelled fields, the characters
// with their picker, the note under a required field, and the button row whose save runs the
// sheet's own operation. While the save runs its button waits; a refusal or a failure shows and
// leaves the sheet open with its input, a success reports and closes the sheet. Each sheet
// supplies its fields, its checks and its operation.
class StoryGraphSheetBody : public QWidget {
    Q_OBJECT
public:
    // Label, then stored value, of a choice.
    using Choices = QList<QPair<QString, QString>>;

    bool saving() const { return _saving; }

    // The characters, for a sheet that has the field.
    StoryGraphCharactersField *charactersField() const { return _charactersField; }
    const QList<StoryCharacterProfile> &characters() const { return _characters; }
    const QStringList &characterIds() const { return _characterIds; }
    // False until the first load of the characters has returned.
    bool charactersLoaded() const { return _charactersLoaded; }
    // Replaceable for tests; by default the work's formal characters in a sheet.
    StoryGraphCharacterPicker picker;

    UiTask<> _pickCharacters();
    void _removeCharacter(const QString &blockId);

protected:
    // `margins` inset the fields (the style's without); a body that `scrolls` holds them in a
    // scroll area over the button row.
    StoryGraphSheetBody(const QString &objectName, std::optional<QMargins> margins, bool scrolls, QWidget *parent);

    // Fields, added to the column under a plain label that names them for screen readers.
    QVBoxLayout *fields() const { return _fields; }
    QWidget *fieldHost() const { return _fieldHost; }
    QLabel *addLabel(const QString &text, QWidget *field);
    QLineEdit *addLineField(const QString &objectName, const QString &label, const QString &text, int maxLength = 0,
                            const QString &hint = {});
    // Plain text of at most `limit` UTF-16 units (0: no limit), `minLines` to `maxLines` tall;
    // Tab moves on.
    QPlainTextEdit *addTextField(const QString &objectName, const QString &label, const QString &text, int limit,
                                 const QString &hint, int minLines, int maxLines);
    QComboBox *addChoiceField(const QString &objectName, const QString &label, const Choices &choices,
                              const QString &current);
    // A slider from 1 to 100 under the label that tells its value (the sheet words it).
    QSlider *addScaleField(const QString &objectName, const QString &labelObjectName, int value, QLabel **label);
    // The note under a field that must be filled in, hidden until shown.
    QLabel *addRequiredNote(QWidget *field);
    // Shows or hides a required note and tells screen readers on the field.
    static void showRequiredNote(QLabel *note, QWidget *field, bool shown);
    // The return key in a line moves to the next field.
    static void chainReturn(QLineEdit *from, QWidget *to);

    // The characters with their picker; `load` reads the profiles of the given ids, or the
    // sheet's own characters when none are given, which loadCharacters() starts.
    void addCharactersField(std::function<QCoro::Task<QList<StoryCharacterProfile>>(std::optional<QStringList> ids)> load);
    void loadCharacters();
    void _setCharacterIds(QStringList ids) { _characterIds = std::move(ids); }
    // Whether the characters are known, so that a save writes the names that match the ids.
    bool charactersSettledNow() const { return !_charactersField || (_charactersLoaded && _loadingCharacters == 0); }

    // The button row under the fields, placed with its first button; buttons go in in order.
    QHBoxLayout *buttonRow();
    QPushButton *addButton(const QString &objectName, const QString &text, std::function<void()> onClick);
    // The default button, which starts `save` unless a save runs already.
    QPushButton *addSaveButton(const QString &objectName, const QString &text, std::function<UiTask<>()> save);
    // A save whose answer the button does not need.
    UiTask<> unanswered(UiTask<bool> save);

    // Runs a save: the saving state, then `operation` (which starts the writes and hands back
    // their task), then on success `keep` and `onSaved` and the sheet closes. True once saved.
    UiTask<bool> runSave(std::function<QCoro::Task<>()> operation, std::function<void()> keep,
                              std::function<void()> onSaved);
    // Tells the author why the input is refused; the sheet stays open.
    void showRefusal(const QString &message);
    // The sheet's controls follow its state (saving, read-only, loaded).
    virtual void _redraw() = 0;
    // A read-only work: the characters can be neither picked nor taken off.
    virtual bool _readOnly() const { return false; }

private:
    UiTask<> _loadCharacters(std::optional<QStringList> ids);

    QWidget *_fieldHost;
    QVBoxLayout *_fields;
    QHBoxLayout *_buttons;
    bool _scrolls;
    bool _buttonsPlaced = false;
    bool _saving = false;
    StoryGraphCharactersField *_charactersField = nullptr;
    std::function<QCoro::Task<QList<StoryCharacterProfile>>(std::optional<QStringList>)> _loadCharactersBy;
    QList<StoryCharacterProfile> _characters;
    QStringList _characterIds;
    bool _charactersLoaded = false;
    // Loads in flight: while one runs the shown characters may not match the ids.
    int _loadingCharacters = 0;
};

} // namespace inkvale
