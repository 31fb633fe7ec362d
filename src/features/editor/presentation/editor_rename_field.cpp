/*
 * Lets a title be edited in one line and hands the result to a callback, by the button or by
 * Enter. One flag guards the hand-over: it blocks further submits and disables the button until a
 * new title re-arms the field. The caller's title is kept in full beside the field's possibly
 * shortened text, and comparing the two tells whether the text was edited.
 */
#include "features/editor/presentation/editor_rename_field.h"

#include "shared/domain/text_rules.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace inkvale {

EditorRenameField::EditorRenameField(const QString &title, const QString &hintText, const QString &submitTooltip,
                                     std::function<void(const QString &)> onSubmitted, int maxLength, QWidget *parent)
    : QWidget(parent), _title(title), _onSubmitted(std::move(onSubmitted)) {
    _field = new QLineEdit(this);
    _field->setObjectName(QStringLiteral("editorRenameField"));
    _field->setMaxLength(maxLength);
    _field->setPlaceholderText(hintText);
    _field->setAccessibleName(hintText);
    _field->setText(title.left(maxLength));
    _field->selectAll();
    _button = new QToolButton(this);
    _button->setObjectName(QStringLiteral("editorRenameSubmit"));
    _button->setText(QStringLiteral("✓"));
    _button->setToolTip(submitTooltip);
    _button->setAccessibleName(submitTooltip);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(_field, 1);
    layout->addWidget(_button);
    setFocusProxy(_field);
    connect(_field, &QLineEdit::textChanged, this, &EditorRenameField::_refreshButton);
    connect(_field, &QLineEdit::returnPressed, this, &EditorRenameField::submit);
    connect(_button, &QToolButton::clicked, this, &EditorRenameField::submit);
    // The first text was set before textChanged was connected, so the button's state has to be
    // worked out once here.
    _refreshButton();
}

void EditorRenameField::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Focus waits for the event loop to run again after the show event. With the field as the
    // timer's context, nothing is called if it is destroyed first.
    QTimer::singleShot(0, _field, [field = _field] { field->setFocus(Qt::OtherFocusReason); });
}

void EditorRenameField::_refreshButton() { _button->setEnabled(!_submitted && !TextRules::isBlank(_field->text())); }

void EditorRenameField::submit() {
    if (_submitted) return;
    const QString trimmed = TextRules::trim(_field->text());
    if (trimmed.isEmpty()) return;
    // Set before the callback runs, so a submit triggered from inside it returns at once.
    _submitted = true;
    _refreshButton();
    if (_onSubmitted) _onSubmitted(trimmed);
}

void EditorRenameField::setTitle(const QString &title) {
    if (title == _title) return;
    // Compared with the shortened old title, since the field never held more: with a limit of 5,
    // "abcde" is still untouched for "abcdefg". This has to happen before _title is overwritten.
    const bool untouched = _field->text() == _title.left(_field->maxLength());
    _title = title;
    // Edited text is kept and the submitted flag stays as it is, but the new title is already
    // stored for the next comparison.
    if (!untouched) return;
    _field->setText(title.left(_field->maxLength()));
    _field->selectAll();
    _submitted = false;
    // setText may have refreshed the button while the flag was still set, so it is refreshed again
    // now that the flag is cleared.
    _refreshButton();
}

} // namespace inkvale
