/*
 * Lays out a form as a column of fields over a button row, and runs the form's asynchronous work
 * as coroutines: loading and picking characters, and saving. Field builders append in call order,
 * so the order of calls is the order on screen. Button clicks and field callbacks start their
 * coroutines through detachTask. The state these share is the saving flag, the count of loads in
 * flight and the paired lists of ids and profiles; after changing it the coroutines call
 * _redraw(), where the subclass updates its controls.
 */
#include "features/story/graph/story_graph_sheet_body.h"

#include "app/platform/ui_task.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/story/graph/story_graph_characters_field.h"
#include "features/story/graph/story_graph_sheet_support.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr QLatin1StringView storyGraphSheetSource{"story-graph-sheet"};

} // namespace

// A scrolling body creates its field host without a parent, because setWidget() below hands it to
// the scroll area. Otherwise the body itself is the host and the fields sit directly in it.
StoryGraphSheetBody::StoryGraphSheetBody(const QString &objectName, std::optional<QMargins> margins, bool scrolls,
                                         QWidget *parent)
    : QWidget(parent), _fieldHost(scrolls ? new QWidget : this), _buttons(new QHBoxLayout), _scrolls(scrolls) {
    setObjectName(objectName);
    _fields = new QVBoxLayout(_fieldHost);
    if (margins) _fields->setContentsMargins(*margins);
    _fields->setSpacing(6);
    // Without scrolling, the button row stays unplaced until buttonRow() is first called, so that
    // it lands under the fields added before it.
    if (!scrolls) return;
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(_fieldHost);
    const QMargins inset = margins.value_or(QMargins());
    _buttons->setContentsMargins(inset.left(), 8, inset.right(), 16);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The stretch of 1 gives spare height to the scroll area, so the button row keeps its own
    // height at the bottom.
    outer->addWidget(scroll, 1);
    outer->addLayout(_buttons);
    // Stops buttonRow() from adding the same layout a second time, to the field column.
    _buttonsPlaced = true;
}

// In a body that does not scroll, fields added after the first call end up below the buttons, so
// add the fields first.
QHBoxLayout *StoryGraphSheetBody::buttonRow() {
    if (!_buttonsPlaced) {
        _fields->addLayout(_buttons);
        _buttonsPlaced = true;
    }
    return _buttons;
}

QLabel *StoryGraphSheetBody::addLabel(const QString &text, QWidget *field) {
    QLabel *label = StoryGraphSheetSupport::fieldLabel(text, field, _fieldHost);
    _fields->addWidget(label);
    return label;
}

QLineEdit *StoryGraphSheetBody::addLineField(const QString &objectName, const QString &label, const QString &text,
                                             int maxLength, const QString &hint) {
    auto *field = new QLineEdit(_fieldHost);
    field->setObjectName(objectName);
    // Set before the text, so a longer stored text is cut on entry: with a maximum of 5, "abcdefg"
    // shows as "abcde". At 0 Qt's own limit stays.
    if (maxLength > 0) field->setMaxLength(maxLength);
    field->setText(text);
    if (!hint.isEmpty()) field->setPlaceholderText(hint);
    // The field is created before its label, which needs it as an argument, but joins the column
    // after it.
    addLabel(label, field);
    _fields->addWidget(field);
    return field;
}

QPlainTextEdit *StoryGraphSheetBody::addTextField(const QString &objectName, const QString &label, const QString &text,
                                                  int limit, const QString &hint, int minLines, int maxLines) {
    auto *field = new QPlainTextEdit(_fieldHost);
    field->setObjectName(objectName);
    field->setPlainText(limit > 0 ? text.left(limit) : text);
    if (!hint.isEmpty()) field->setPlaceholderText(hint);
    field->setTabChangesFocus(true);
    if (limit > 0) StoryGraphSheetSupport::limitPlainText(field, limit);
    const int line = field->fontMetrics().lineSpacing();
    // With a line spacing of 20, 3 to 6 lines give a height between 76 and 136.
    field->setMinimumHeight(line * minLines + 16);
    field->setMaximumHeight(line * maxLines + 16);
    addLabel(label, field);
    _fields->addWidget(field);
    return field;
}

QComboBox *StoryGraphSheetBody::addChoiceField(const QString &objectName, const QString &label, const Choices &choices,
                                               const QString &current) {
    auto *field = new QComboBox(_fieldHost);
    field->setObjectName(objectName);
    for (const auto &[text, value] : choices) field->addItem(text, value);
    // findData() returns -1 for a value not among the choices, which leaves the box with no
    // selection instead of showing the first choice as if it were stored.
    field->setCurrentIndex(field->findData(current));
    addLabel(label, field);
    _fields->addWidget(field);
    return field;
}

QSlider *StoryGraphSheetBody::addScaleField(const QString &objectName, const QString &labelObjectName, int value,
                                            QLabel **label) {
    auto *shown = new QLabel(_fieldHost);
    shown->setObjectName(labelObjectName);
    shown->setTextFormat(Qt::PlainText);
    shown->setFont(sharedTextFont(SharedTextRole::bodyMedium));
    auto *slider = new QSlider(Qt::Horizontal, _fieldHost);
    slider->setObjectName(objectName);
    // The range must come before the value: a new slider runs from 0 to 99, so a value of 100 set
    // first would be clamped to 99. A value of 0 becomes 1 here.
    slider->setRange(1, 100);
    slider->setSingleStep(1);
    slider->setValue(value);
    _fields->addWidget(shown);
    _fields->addWidget(slider);
    // The label has no text yet; a caller that passes a pointer gets it back to fill in. Null is
    // accepted.
    if (label) *label = shown;
    return slider;
}

QLabel *StoryGraphSheetBody::addRequiredNote(QWidget *field) {
    auto *note = new QLabel(appText(QStringLiteral("bondMvp.requiredField")), _fieldHost);
    note->setTextFormat(Qt::PlainText);
    note->setProperty("appText", QStringLiteral("error"));
    QPalette palette = note->palette();
    palette.setColor(QPalette::WindowText, ThemeService::instance()->theme().scheme.error);
    note->setPalette(palette);
    note->hide();
    // With the label at 0 and its field at 1, the note goes in at 2. A field that is not directly
    // in this column gives -1, and the note goes to the end.
    const int at = _fields->indexOf(field);
    _fields->insertWidget(at < 0 ? _fields->count() : at + 1, note);
    return note;
}

void StoryGraphSheetBody::showRequiredNote(QLabel *note, QWidget *field, bool shown) {
    note->setVisible(shown);
    field->setAccessibleDescription(shown ? note->text() : QString());
}

void StoryGraphSheetBody::chainReturn(QLineEdit *from, QWidget *to) {
    // Using the target as the context ends the connection when it is destroyed, so the lambda
    // cannot run on a deleted widget.
    connect(from, &QLineEdit::returnPressed, to, [to] { to->setFocus(Qt::TabFocusReason); });
}

// ---- the characters ----

void StoryGraphSheetBody::addCharactersField(
    std::function<QCoro::Task<QList<StoryCharacterProfile>>(std::optional<QStringList> ids)> load) {
    // Call this before loadCharacters(): a successful load hands its result to the field created
    // here.
    _loadCharactersBy = std::move(load);
    _charactersField = new StoryGraphCharactersField(
        appText(QString(MessageKeys::bondMvp_linkedCharacters)), appText(QString(MessageKeys::bondMvp_pickCharacters)),
        [this] { detachTask(this, _pickCharacters(), storyGraphSheetSource); },
        [this](const QString &blockId) { _removeCharacter(blockId); }, _fieldHost);
    _fields->addWidget(_charactersField);
}

void StoryGraphSheetBody::loadCharacters() { detachTask(this, _loadCharacters(std::nullopt), storyGraphSheetSource); }

UiTask<> StoryGraphSheetBody::_loadCharacters(std::optional<QStringList> ids) {
    // The copy lives in the coroutine frame, so the callable and its captures last through the
    // await even if the member changes.
    const auto load = _loadCharactersBy;
    // A count, not a flag, because loads can overlap: with two running, the first to finish leaves
    // 1 and the characters still count as unsettled.
    ++_loadingCharacters;
    _redraw();
    QList<StoryCharacterProfile> loaded;
    std::exception_ptr failure;
    try {
        loaded = co_await load(std::move(ids));
    } catch (...) {
        failure = std::current_exception();
    }
    --_loadingCharacters;
    // A failure leaves the lists and _charactersLoaded as they were. After a failed first load
    // charactersSettledNow() stays false; after a failed later one the earlier characters remain
    // in force.
    if (failure) {
        // The characters stay unknown: saving stays off rather than drop them.
        AppSnackBar::show(this, appText(QStringLiteral("communityRetryTitle")));
    } else {
        _characters = loaded;
        // The ids are rebuilt from the profiles returned, not from those asked for: if a, b and c
        // are requested and only a and c come back, b is dropped and both lists still match.
        _characterIds.clear();
        for (const StoryCharacterProfile &profile : std::as_const(loaded)) _characterIds << profile.characterBlockId;
        _charactersLoaded = true;
        _charactersField->setCharacters(_characters);
    }
    _redraw();
}

UiTask<> StoryGraphSheetBody::_pickCharacters() {
    if (!_charactersField || !charactersSettledNow() || _saving || _readOnly()) co_return;
    const StoryGraphCharacterPicker open = picker;
    QWidget *context = this;
    const std::optional<QStringList> chosen = co_await open(context, _characterIds);
    // No answer leaves the characters alone. An empty list is an answer, and is passed on as an
    // empty selection, unlike the nullopt of loadCharacters().
    if (!chosen) co_return;
    co_await _loadCharacters(*chosen);
}

void StoryGraphSheetBody::_removeCharacter(const QString &blockId) {
    if (!_charactersField || _saving || _readOnly()) return;
    // Both lists are trimmed together, without a new load, so ids and profiles keep matching.
    _characterIds.removeAll(blockId);
    _characters.removeIf([&blockId](const StoryCharacterProfile &profile) { return profile.characterBlockId == blockId; });
    _charactersField->setCharacters(_characters);
    _redraw();
}

// ---- the buttons and the save ----

QPushButton *StoryGraphSheetBody::addButton(const QString &objectName, const QString &text, std::function<void()> onClick) {
    auto *button = new QPushButton(text, this);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    connect(button, &QPushButton::clicked, this, [onClick = std::move(onClick)] {
        if (onClick) onClick();
    });
    buttonRow()->addWidget(button);
    return button;
}

QPushButton *StoryGraphSheetBody::addSaveButton(const QString &objectName, const QString &text,
                                                std::function<UiTask<>()> save) {
    // The click handler holds a guarded pointer, which reads as null once the body is gone.
    const QPointer<StoryGraphSheetBody> self(this);
    QPushButton *button = addButton(objectName, text, [self, save = std::move(save)] {
        if (self && !self->_saving && save) detachTask(self, save(), storyGraphSheetSource);
    });
    button->setDefault(true);
    return button;
}

// Drops the bool so that a runSave() task fits the callback type of addSaveButton(). The task is
// taken by value and so lives in this frame until it finishes.
UiTask<> StoryGraphSheetBody::unanswered(UiTask<bool> save) { co_await std::move(save); }

UiTask<bool> StoryGraphSheetBody::runSave(std::function<QCoro::Task<>()> operation, std::function<void()> keep,
                                               std::function<void()> onSaved) {
    // Checked here as well as in the button, since a subclass can call this directly. A second
    // call returns false without running its operation.
    if (_saving) co_return false;
    _saving = true;
    _redraw();
    // The exception is held until the saving state has been reset, so success and failure both
    // pass through the same reset and redraw.
    std::exception_ptr failure;
    try {
        co_await operation();
    } catch (...) {
        failure = std::current_exception();
    }
    // Settled before the sheet closes: a sheet may refuse to close while it saves.
    _saving = false;
    _redraw();
    if (failure) {
        StoryGraphSheetSupport::showSaveFailure(this, failure);
        co_return false;
    }
    // Both callbacks are optional and run only after a successful operation, before the sheet is
    // asked to close.
    if (keep) keep();
    if (onSaved) onSaved();
    StoryGraphSheetSupport::closeEnclosingSheet(this, true);
    co_return true;
}

void StoryGraphSheetBody::showRefusal(const QString &message) { AppSnackBar::show(this, message); }

} // namespace inkvale
