/*
 * Edits a list of tags without owning the result: typed text and chip removals become a proposed
 * list that goes to the owner's callback. The field's own list changes only when setTags is
 * called, which rebuilds the chips and reapplies the tag limit. Committing by separator, Enter or
 * add button takes one path, so splitting, normalising and clearing happen the same way each time.
 * The owner may call setTags from inside the callback, because setTags does not call back.
 */
#include "features/story/presentation/character_tag_input_field.h"

#include "app/app_theme_tokens.h"
#include "app/theme_service.h"
#include "features/story/domain/story_character_profile.h"
#include "features/story/presentation/story_character_strings.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Looked up on each call, so the icon lambdas below ask for the scheme in force at that moment
// instead of holding a colour from construction.
const AppColorScheme &tagScheme() { return ThemeService::instance()->theme().scheme; }

// Cuts the text at each separator and keeps empty pieces: "a,,b" gives "a", "", "b", and "a,"
// gives "a", "". Nothing is trimmed here; commit passes the pieces through
// normalizeStoryCharacterTags together with the existing tags.
QStringList splitAtSeparators(const QString &text) {
    QStringList pieces;
    QString piece;
    for (const QChar c : text) {
        if (CharacterTagInputField::separators.contains(c)) {
            pieces << piece;
            piece.clear();
        } else {
            piece += c;
        }
    }
    pieces << piece;
    return pieces;
}

// Order counts: "a", "b" differs from "b", "a". The size check tells the single tag "a|b" from the
// two tags "a" and "b", which join to the same string.
bool sameTags(const QStringList &a, const QStringList &b) {
    return a.size() == b.size() && a.join(u'|') == b.join(u'|');
}

} // namespace

CharacterTagInputField::CharacterTagInputField(QStringList tags, TagsChanged onChanged, QString label, QString hint,
                                               QString limitNote, QWidget *parent,
                                               std::optional<StoryCharacterStrings> strings)
    : QWidget(parent), _tags(std::move(tags)), _onChanged(std::move(onChanged)), _hint(std::move(hint)),
      _limitNote(std::move(limitNote)), _strings(strings.value_or(StoryCharacterStrings::of(parent))) {
    const AppColorScheme &colors = tagScheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *caption = new QLabel(label, this);
    caption->setTextFormat(Qt::PlainText);
    column->addWidget(caption);

    _chips = new QWidget(this);
    _chips->setObjectName(QStringLiteral("character-tag-chips"));
    auto *wrap = new SharedWrapLayout(8, 8, _chips);
    wrap->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_chips);

    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    _input = new QLineEdit(this);
    _input->setObjectName(QStringLiteral("character-tag-input"));
    _input->setAccessibleName(label);
    // The limit counts the raw text, separators included, so a longer paste is cut to 24
    // characters before it is split.
    _input->setMaxLength(maxInputLength);
    row->addWidget(_input, 1);
    _add = new QToolButton(this);
    _add->setObjectName(QStringLiteral("character-tag-add"));
    _add->setToolTip(label);
    _add->setAccessibleName(label);
    _add->setAutoRaise(true);
    // Clicking the button leaves the keyboard focus where it was.
    _add->setFocusPolicy(Qt::NoFocus);
    sharedBindLineIcon(_add, QStringLiteral("addCircle"), [] { return tagScheme().primary; }, 20);
    row->addWidget(_add);
    column->addLayout(row);

    _limit = new QLabel(_limitNote, this);
    _limit->setObjectName(QStringLiteral("character-tag-limit"));
    _limit->setTextFormat(Qt::PlainText);
    _limit->setWordWrap(true);
    QPalette palette = _limit->palette();
    palette.setColor(QPalette::WindowText, colors.error);
    _limit->setPalette(palette);
    _limit->setStyleSheet(QStringLiteral("color: %1;").arg(colors.error.name()));
    column->addWidget(_limit);

    connect(_input, &QLineEdit::textChanged, this, &CharacterTagInputField::_onTextChanged);
    connect(_input, &QLineEdit::returnPressed, this, &CharacterTagInputField::commit);
    connect(_add, &QToolButton::clicked, this, &CharacterTagInputField::commit);
    // Both calls need the chip container, input, button and limit label, so they come after all of
    // these are built.
    _rebuildChips();
    _applyLimit();
}

void CharacterTagInputField::setTags(const QStringList &tags) {
    // An unchanged list keeps its chip widgets, and with them any focus on a remove button.
    if (tags == _tags) return;
    _tags = tags;
    _rebuildChips();
    _applyLimit();
}

void CharacterTagInputField::_onTextChanged(const QString &text) {
    if (_committing) return;
    // One separator anywhere commits the whole text, not just the part before it: typing the comma
    // of "hero," submits "hero" and an empty piece.
    for (const QChar c : text) {
        if (separators.contains(c)) {
            commit();
            return;
        }
    }
}

void CharacterTagInputField::commit() {
    const QString text = _input->text();
    if (TextRules::isBlank(text)) return;
    // Existing tags come first, so new pieces are appended. The result is only a proposal; _tags
    // stays as it is until setTags.
    const QStringList next = normalizeStoryCharacterTags(_tags + splitAtSeparators(text));
    // clear() emits textChanged at once; the flag keeps that signal from starting another commit.
    _committing = true;
    _input->clear();
    _committing = false;
    // Text that leaves the normalised list unchanged still empties the field, but the owner is not
    // called.
    if (!sameTags(next, _tags) && _onChanged) _onChanged(next);
    // The callback may already have led to setTags and a full list, which disables the input;
    // focus is then left alone.
    if (_input->isEnabled()) _input->setFocus(Qt::OtherFocusReason);
}

void CharacterTagInputField::_remove(const QString &tag) {
    QStringList next;
    for (const QString &existing : std::as_const(_tags)) {
        if (existing != tag) next << existing;
    }
    if (_onChanged) _onChanged(next);
    _input->setFocus(Qt::OtherFocusReason);
}

void CharacterTagInputField::_rebuildChips() {
    const AppColorScheme &colors = tagScheme();
    const StoryCharacterStrings &strings = _strings;
    QLayout *wrap = _chips->layout();
    // takeAt hands over the layout item but not its widget, so the two are disposed of separately.
    while (QLayoutItem *item = wrap->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Hidden at once: a paint before the deferred delete must not show it.
            widget->hide();
            // Deferred because the click on a chip's own remove button can lead here through
            // _remove and setTags, while that button is still delivering its signal.
            widget->deleteLater();
        }
        delete item;
    }
    for (const QString &tag : std::as_const(_tags)) {
        auto *chip = new QFrame(_chips);
        chip->setObjectName(QStringLiteral("character-tag-chip"));
        chip->setStyleSheet(QStringLiteral("QFrame#character-tag-chip { background: %1; border: 1px solid %2; "
                                           "border-radius: 14px; }")
                                .arg(colors.surfaceContainerHigh.name(), colors.outlineVariant.name()));
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(10, 3, 4, 3);
        row->setSpacing(2);
        auto *text = new QLabel(tag, chip);
        text->setTextFormat(Qt::PlainText);
        text->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colors.onSurface.name()));
        row->addWidget(text);
        auto *remove = new QToolButton(chip);
        remove->setObjectName(QStringLiteral("character-tag-remove"));
        remove->setAutoRaise(true);
        remove->setToolTip(strings.removeTag(tag));
        remove->setAccessibleName(strings.removeTag(tag));
        remove->setIconSize(QSize(16, 16));
        sharedBindLineIcon(remove, QStringLiteral("close"), [] { return tagScheme().onSurfaceVariant; }, 16);
        // The tag is captured by value, as the list being iterated may be replaced before the
        // click.
        connect(remove, &QToolButton::clicked, this, [this, tag] { _remove(tag); });
        row->addWidget(remove);
        wrap->addWidget(chip);
    }
    // Hidden when empty, so the column leaves no gap between the caption and the input.
    _chips->setVisible(!_tags.isEmpty());
    _chips->updateGeometry();
}

void CharacterTagInputField::_applyLimit() {
    // At or above the limit no more text can be entered, while the chips stay removable; removing
    // enough of them enables the input again on the next setTags.
    const bool full = _tags.size() >= storyCharacterTagLimit;
    _input->setEnabled(!full);
    _add->setEnabled(!full);
    _input->setPlaceholderText(full ? _limitNote : _hint);
    _limit->setVisible(full);
}

} // namespace inkvale
