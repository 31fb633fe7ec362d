#pragma once

#include "features/editor/domain/editor_state.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLineEdit;

namespace inkvale {

// The text format menu of the touch toolbar: bold, italic, underline, strikethrough and link
// toggles, paragraph, headings 1 to 3 and quote, and a link section. Every button shows
// whether its format holds for the menu's selection. While the menu is open the editor's
// keyboard input is detached; it comes back when the menu goes.
class DocumentAaMenu : public QWidget {
    Q_OBJECT
public:
    // `keyboardTarget` is the editor surface whose keyboard input pauses while the menu is open.
    DocumentAaMenu(EditorState *state, const TextSelection &selection, QWidget *keyboardTarget = nullptr,
                   QWidget *parent = nullptr);
    ~DocumentAaMenu() override;

    bool showsLinkEditor() const { return _showLinkEditor; }
    QLineEdit *linkField() const { return _linkField; }
    // The button of a control: "bold", "italic", "underline", "strikethrough", "link",
    // "paragraph", "heading1".."heading3", "quote", "linkDone", "linkCancel".
    QAbstractButton *button(const QString &id) const;

    // "Done": applies the trimmed address (an empty field removes the link and keeps the
    // section open). "Cancel": clears the field and closes the section, the link stays.
    void submitLink();
    void cancelLink();

signals:
    void rebuilt();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _build();
    void _refresh();
    QAbstractButton *_iconButton(const QString &id, const QString &label, int icon);

    QPointer<EditorState> _state;
    TextSelection _selection;
    QPointer<QWidget> _keyboardTarget;
    bool _targetHadInputMethod = false;
    bool _showLinkEditor = false;
    QLineEdit *_linkField = nullptr;
    QWidget *_linkSection = nullptr;
    QHash<QString, QAbstractButton *> _buttons;
};

} // namespace inkvale
