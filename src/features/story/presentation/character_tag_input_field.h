#pragma once

#include "features/story/presentation/story_character_strings.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace inkvale {

// Tags as removable chips over a short text field. Typing a separator, Enter or the add button
// turns the text into tags; the owner receives the new list and hands it back with setTags.
class CharacterTagInputField : public QWidget {
    Q_OBJECT
public:
    using TagsChanged = std::function<void(const QStringList &tags)>;

    // ",", "，", "、", ";", "；", newline, carriage return and tab.
    static constexpr QStringView separators = u",，、;；\n\r\t";
    static constexpr int maxInputLength = 24;

    // The chips' remove controls are named in the language of `strings`, by default the
    // interface language.
    CharacterTagInputField(QStringList tags, TagsChanged onChanged, QString label, QString hint, QString limitNote,
                           QWidget *parent = nullptr, std::optional<StoryCharacterStrings> strings = std::nullopt);

    const QStringList &tags() const { return _tags; }
    void setTags(const QStringList &tags);

    QLineEdit *input() const { return _input; }
    QToolButton *addButton() const { return _add; }
    // The note under the field, shown at the limit.
    QLabel *limitLabel() const { return _limit; }
    // Appends the text's pieces to the tags; a blank text stays as it is.
    void commit();

private:
    void _onTextChanged(const QString &text);
    void _remove(const QString &tag);
    void _rebuildChips();
    void _applyLimit();

    QStringList _tags;
    TagsChanged _onChanged;
    QString _hint;
    QString _limitNote;
    StoryCharacterStrings _strings;
    QWidget *_chips;
    QLineEdit *_input;
    QToolButton *_add;
    QLabel *_limit;
    bool _committing = false;
};

} // namespace inkvale
