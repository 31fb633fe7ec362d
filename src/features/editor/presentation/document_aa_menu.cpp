/*
 * Builds a formatting panel for a selection fixed at construction, with rows for inline styles and
 * block types and a link editor that can be folded away. A click runs a command on the editor
 * state and then _refresh(), which works out the look of the toggles again from the document.
 * While the panel exists it holds back keyboard and input-method events from a given target
 * widget, and its destructor gives them back. _build() has to run before the link field is filled
 * or anything is refreshed.
 */
#include "features/editor/presentation/document_aa_menu.h"

#include "app/theme_service.h"
#include "features/editor/domain/document_block_commands.h"
#include "features/editor/domain/document_format_commands.h"
#include "features/editor/domain/editor_keys.h"
#include "features/editor/presentation/slatework_toolbar_icon.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_tinted_svg.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

QString aaMenuText(QLatin1StringView key) { return appText(QString(key)); }

QLabel *aaMenuTitle(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    // Labels draw their text in the WindowText role. The colour is taken once, when the title is
    // built; _refresh() leaves it alone.
    palette.setColor(QPalette::WindowText, ThemeService::instance()->theme().scheme.onSurfaceVariant);
    label->setPalette(palette);
    return label;
}

QFrame *aaMenuDivider(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    // A plain frame line is painted in WindowText, so this role sets the divider's colour.
    palette.setColor(QPalette::WindowText, ThemeService::instance()->theme().scheme.outlineVariant);
    line->setPalette(palette);
    return line;
}

// Inline flags of the format row with their icons.
struct AaInlineControl {
    // Serves both as the key in _buttons and as the attribute name given to the format commands,
    // so it has to match the name the document uses.
    const char *id;
    QLatin1StringView label;
    SlateworkToolbarIcon icon;
};

} // namespace

DocumentAaMenu::DocumentAaMenu(EditorState *state, const TextSelection &selection, QWidget *keyboardTarget,
                               QWidget *parent)
    : QWidget(parent), _state(state), _selection(selection), _keyboardTarget(keyboardTarget) {
    setObjectName(QStringLiteral("document-aa-menu"));
    if (_keyboardTarget) {
        // The old setting is read before it is switched off, so that the destructor can restore
        // it.
        _targetHadInputMethod = _keyboardTarget->testAttribute(Qt::WA_InputMethodEnabled);
        _keyboardTarget->setAttribute(Qt::WA_InputMethodEnabled, false);
        _keyboardTarget->installEventFilter(this);
    }
    const std::optional<QString> href = _state ? DocumentFormatCommands::_currentHref(*_state, _selection) : std::nullopt;
    // The link editor starts open if the selection already carries a link.
    _showLinkEditor = href.has_value();
    _build();
    _linkField->setText(href.value_or(QString()));
    _refresh();
}

DocumentAaMenu::~DocumentAaMenu() {
    if (_keyboardTarget) {
        _keyboardTarget->removeEventFilter(this);
        // Restores the value found at construction and not simply true, so a target that took no
        // input method before still takes none.
        _keyboardTarget->setAttribute(Qt::WA_InputMethodEnabled, _targetHadInputMethod);
    }
}

// Returning true stops the event before the target sees it. ShortcutOverride is held back along
// with the key events, because Qt sends it ahead of a key press to let the widget claim the key.
// Other events, such as mouse and focus, pass on.
bool DocumentAaMenu::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _keyboardTarget) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod: return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Returns null for an unknown id. The two link buttons are found here too, as "linkCancel" and
// "linkDone".
QAbstractButton *DocumentAaMenu::button(const QString &id) const { return _buttons.value(id); }

QAbstractButton *DocumentAaMenu::_iconButton(const QString &id, const QString &label, int icon) {
    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("document-aa-button"));
    button->setToolTip(label);
    button->setAccessibleName(label);
    // Being checkable also marks the button for _refresh(), which skips those that are not.
    button->setCheckable(true);
    button->setFixedSize(40, 40);
    button->setIconSize(QSize(20, 20));
    // _refresh() redraws the icon in a new tint each time and reads its number back from this
    // property.
    button->setProperty("iconId", icon);
    _buttons.insert(id, button);
    return button;
}

void DocumentAaMenu::_build() {
    using namespace MessageKeys;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    layout->addWidget(aaMenuTitle(aaMenuText(editorFormat), this));
    layout->addWidget(aaMenuDivider(this));
    auto *formatRow = new QHBoxLayout();
    formatRow->setSpacing(8);
    const AaInlineControl inlines[] = {
        {"bold", documentFormatBold, SlateworkToolbarIcon::bold},
        {"italic", documentFormatItalic, SlateworkToolbarIcon::italic},
        {"underline", documentFormatUnderline, SlateworkToolbarIcon::underline},
        {"strikethrough", documentFormatStrikethrough, SlateworkToolbarIcon::strike},
    };
    for (const AaInlineControl &control : inlines) {
        QAbstractButton *button = _iconButton(QString::fromLatin1(control.id), aaMenuText(control.label), int(control.icon));
        // The handler outlives the local array, so it captures its own copy of the id.
        const QString key = QString::fromLatin1(control.id);
        connect(button, &QAbstractButton::clicked, this, [this, key] {
            if (_state) DocumentFormatCommands::_toggleInlineAttribute(*_state, key);
            // Qt has already flipped the checked state when clicked arrives. The refresh
            // overwrites it with what the document holds, so a command that changed nothing leaves
            // the button as it was.
            _refresh();
        });
        formatRow->addWidget(button);
    }
    QAbstractButton *link = _iconButton(QStringLiteral("link"), aaMenuText(documentFormatLink), int(SlateworkToolbarIcon::link));
    connect(link, &QAbstractButton::clicked, this, [this] {
        // This button folds the editor in or out; the document changes only in submitLink().
        _showLinkEditor = !_showLinkEditor;
        _refresh();
    });
    formatRow->addWidget(link);
    formatRow->addStretch();
    layout->addLayout(formatRow);

    layout->addSpacing(8);
    layout->addWidget(aaMenuTitle(aaMenuText(headingBlockType), this));
    layout->addWidget(aaMenuDivider(this));
    auto *blockRow = new QHBoxLayout();
    blockRow->setSpacing(8);
    const std::tuple<const char *, QLatin1StringView, SlateworkToolbarIcon, QLatin1String, int> blocks[] = {
        {"paragraph", documentBlockText, SlateworkToolbarIcon::paragraph, BlockTypes::paragraph, 0},
        {"heading1", documentBlockHeading1, SlateworkToolbarIcon::heading1, BlockTypes::heading, 1},
        {"heading2", documentBlockHeading2, SlateworkToolbarIcon::heading2, BlockTypes::heading, 2},
        {"heading3", documentBlockHeading3, SlateworkToolbarIcon::heading3, BlockTypes::heading, 3},
        {"quote", documentBlockQuote, SlateworkToolbarIcon::quote, BlockTypes::quote, 0},
    };
    for (const auto &[id, label, icon, type, level] : blocks) {
        QAbstractButton *button = _iconButton(QString::fromLatin1(id), aaMenuText(label), int(icon));
        const QString blockType = type;
        // Level 0 in the table means the type has no level: "quote" passes nullopt, "heading2"
        // passes 2.
        const std::optional<int> blockLevel = level > 0 ? std::optional<int>(level) : std::nullopt;
        connect(button, &QAbstractButton::clicked, this, [this, blockType, blockLevel] {
            if (_state) DocumentBlockCommands::_toggleBlockType(*_state, _selection, blockType, blockLevel);
            _refresh();
        });
        blockRow->addWidget(button);
    }
    blockRow->addStretch();
    layout->addLayout(blockRow);

    // Alignment and colours are left out: the stored Markdown cannot keep them.
    _linkSection = new QWidget(this);
    // The title, divider, field and buttons share one container, so _refresh() can show or hide
    // them with a single call.
    auto *linkLayout = new QVBoxLayout(_linkSection);
    linkLayout->setContentsMargins(0, 8, 0, 0);
    linkLayout->setSpacing(6);
    linkLayout->addWidget(aaMenuTitle(aaMenuText(documentFormatLink), _linkSection));
    linkLayout->addWidget(aaMenuDivider(_linkSection));
    auto *linkRow = new QHBoxLayout();
    _linkField = new QLineEdit(_linkSection);
    _linkField->setPlaceholderText(aaMenuText(documentLinkHint));
    _linkField->setAccessibleName(aaMenuText(documentLinkHint));
    _linkField->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    linkRow->addWidget(_linkField, 1);
    auto *cancel = new QPushButton(aaMenuText(documentImageLinkCancel), _linkSection);
    cancel->setAccessibleName(cancel->text());
    connect(cancel, &QPushButton::clicked, this, &DocumentAaMenu::cancelLink);
    // Registered for lookup through button(). As a plain push button it is not checkable and keeps
    // its own look.
    _buttons.insert(QStringLiteral("linkCancel"), cancel);
    auto *done = new QPushButton(aaMenuText(documentImageLinkDone), _linkSection);
    done->setAccessibleName(done->text());
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &DocumentAaMenu::submitLink);
    // Enter in the field takes the same path as the done button.
    connect(_linkField, &QLineEdit::returnPressed, this, &DocumentAaMenu::submitLink);
    _buttons.insert(QStringLiteral("linkDone"), done);
    linkRow->addWidget(cancel);
    linkRow->addWidget(done);
    linkLayout->addLayout(linkRow);
    layout->addWidget(_linkSection);
    layout->addStretch();
}

// Applies the trimmed address to the selection. Input of nothing but blanks becomes nullopt,
// meaning no address.
void DocumentAaMenu::submitLink() {
    const QString address = TextRules::trim(_linkField->text());
    if (_state) {
        DocumentFormatCommands::_applyHref(*_state, _selection,
                                           address.isEmpty() ? std::nullopt : std::optional<QString>(address));
    }
    // After an empty submission the editor stays open for another address.
    if (!address.isEmpty()) _showLinkEditor = false;
    _refresh();
}

// Discards what was typed and folds the editor without touching the document. If the selection has
// a link, its button stays lit.
void DocumentAaMenu::cancelLink() {
    _linkField->clear();
    _showLinkEditor = false;
    _refresh();
}

// Brings the toggles and the link section in line with the document and the theme. It must run
// after each change to the state or to _showLinkEditor, as neither updates the buttons by itself.
void DocumentAaMenu::_refresh() {
    const AppTheme &theme = ThemeService::instance()->theme();
    const QColor highlight = theme.scheme.primary;
    for (auto it = _buttons.constBegin(); it != _buttons.constEnd(); ++it) {
        const QString &id = it.key();
        QAbstractButton *button = it.value();
        if (!button->isCheckable()) continue;
        // Without a state the toggles all show as off.
        bool selected = false;
        if (_state) {
            if (id == QLatin1String("link")) {
                selected = _showLinkEditor || DocumentFormatCommands::_currentHref(*_state, _selection).has_value();
            } else if (id == QLatin1String("paragraph") || id == QLatin1String("quote") || id.startsWith(QLatin1String("heading"))) {
                // The block that holds the start of the selection decides. A selection from a
                // heading into a paragraph lights the heading button.
                const DocumentNode *node = _state->document().nodeAt(_selection.start.path);
                if (node && id.startsWith(QLatin1String("heading"))) {
                    // The last character of the id is the level: "heading2" is lit for a heading
                    // whose level attribute is 2, not for one of level 3.
                    selected = node->type == BlockTypes::heading &&
                               node->attributes.value(BlockAttributes::level).toInt() == id.right(1).toInt();
                } else if (node) {
                    // Paragraph and quote ids are compared directly with the node's type, so they
                    // must equal the type names.
                    selected = node->type == id;
                }
            } else {
                selected = DocumentFormatCommands::isInlineSelected(*_state, _selection, id);
            }
        }
        // setChecked() does not emit clicked, so the handlers that call this method are not
        // triggered again.
        button->setChecked(selected);
        // A selected button is filled with the primary colour, so its icon needs the colour meant
        // to be read on top of it.
        const QColor tint = selected ? theme.scheme.onPrimary : theme.scheme.onSurface;
        button->setIcon(QIcon(QPixmap::fromImage(sharedTintedSvg(
            slateworkToolbarIcons::assetPath(SlateworkToolbarIcon(button->property("iconId").toInt())), QSize(20, 20), tint))));
        button->setStyleSheet(selected ? QStringLiteral("QToolButton { background: %1; border: 2px solid %1; border-radius: 8px; }")
                                             .arg(highlight.name())
                                       : QStringLiteral("QToolButton { background: transparent; border: 1px solid %1; border-radius: 8px; }")
                                             .arg(theme.scheme.outline.name()));
    }
    _linkSection->setVisible(_showLinkEditor);
    // Sent last, once the buttons and the section's visibility are settled. The constructor's own
    // refresh sends it before its caller can connect.
    emit rebuilt();
}

} // namespace inkvale
