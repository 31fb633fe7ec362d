/*
 * Runs two modal dialogs: one waits for a single key chord, the other edits the shortcuts that can
 * be changed. Both place a body widget in a DesktopModalLayer, turn the body's signals into pop or
 * reject, and await the layer; no result means that the user backed out. The settings body opens
 * the capture dialog for one command, compares the chord with those of the other commands and
 * changes its own copy of the bindings. That copy leaves the dialog only when Save emits it, so
 * Cancel drops the edits without any undoing.
 */
#include "app/desktop/desktop_shortcut_dialogs.h"
#include "l10n/localization_runtime.h"

#include "app/desktop/desktop_logical_keys.h"
#include "app/desktop/desktop_modal_layer.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_snack_bar.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace inkvale {

namespace {
// QLabel guesses the format by default and would render text that looks like markup; plain format
// shows it as written.
QLabel *shortcutPlainLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *shortcutTitleLabel(const QString &text, QWidget *parent) {
    QLabel *label = shortcutPlainLabel(text, parent);
    QFont font = label->font();
    font = desktopScaledFont(font, 1.25);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}
} // namespace

// ---------------------------------------------------------------- capture

DesktopShortcutCaptureBody::DesktopShortcutCaptureBody(bool isMacOS, QWidget *parent)
    : QWidget(parent), _isMacOS(isMacOS) {
    setObjectName(QStringLiteral("desktop-shortcut-capture"));
    // Key events go to the widget with the focus, so the body has to accept it; the dialog
    // function gives it the focus once the event loop runs.
    setFocusPolicy(Qt::StrongFocus);
    const QString title = appText(QStringLiteral("desktopPressAShortcut"));
    setAccessibleName(title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(16);
    column->addWidget(shortcutTitleLabel(title, this));
    const QString symbol = DesktopShortcutSettingsBody::primarySymbol(isMacOS);
    QLabel *prompt = shortcutPlainLabel(
        appText(QStringLiteral("desktopShortcutCapturePrompt"), {{QStringLiteral("symbol"), symbol}}), this);
    prompt->setObjectName(QStringLiteral("desktop-shortcut-capture-prompt"));
    prompt->setAlignment(Qt::AlignCenter);
    prompt->setWordWrap(true);
    // Fits the dialog's full width: 368 less the two side margins of 24 is 320.
    prompt->setFixedWidth(320);
    column->addWidget(prompt, 0, Qt::AlignHCenter);
}

// Qt sends ShortcutOverride to the focused widget before it matches shortcuts. Accepting it makes
// Qt deliver the same key as an ordinary press, which then arrives in keyPressEvent.
bool DesktopShortcutCaptureBody::event(QEvent *event) {
    // Every chord reaches the dialog before a shortcut of the window can take it.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void DesktopShortcutCaptureBody::keyPressEvent(QKeyEvent *event) {
    if (_handleKeyEvent(event)) {
        event->accept();
        return;
    }
    // An ignored event travels on to the parent widget; here that happens to auto-repeats.
    event->ignore();
}

// Returns true when the key is used up, which includes keys that lead to no capture. A chord
// leaves through captured and Escape through cancelled; after any other key the dialog just keeps
// waiting.
bool DesktopShortcutCaptureBody::_handleKeyEvent(QKeyEvent *event) {
    // A key held down repeats its press; only the first one counts, so a chord cannot be reported
    // again while it is held.
    if (event->type() != QEvent::KeyPress || event->isAutoRepeat()) return false;
    const int key = event->key();
    // Tested before a binding is built and without looking at the modifiers, so no chord with
    // Escape can be captured.
    if (key == Qt::Key_Escape) {
        emit cancelled();
        return true;
    }
    // A modifier alone is only the start of a chord. With Ctrl and K, the press of Ctrl ends here,
    // and the press of K then carries Ctrl in its modifiers.
    if (key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Shift || key == Qt::Key_Alt ||
        key == Qt::Key_AltGr || key == Qt::Key_Super_L || key == Qt::Key_Super_R) {
        return true;
    }
    const std::optional<DesktopShortcutBinding> binding =
        DesktopShortcutBinding::fromQtKey(key, event->modifiers(), _isMacOS);
    // A key that gives no binding, or one that isSafeForDesktop turns down, is swallowed without a
    // message and the user can try another.
    if (binding && binding->isSafeForDesktop(_isMacOS)) emit captured(*binding);
    return true;
}

QCoro::Task<std::optional<DesktopShortcutBinding>> showDesktopShortcutCaptureDialog(QWidget *context, bool isMacOS) {
    auto *layer = new DesktopModalLayer(DesktopModalLayer::hostOf(context), true, 0.32);
    auto *surface = new DesktopDialogSurface(18);
    surface->setObjectName(QStringLiteral("desktop-shortcut-capture-dialog"));
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(0, 0, 0, 0);
    auto *body = new DesktopShortcutCaptureBody(isMacOS, surface);
    column->addWidget(body);
    // The body's signals reach the layer through a weak pointer, so one that comes after the layer
    // is gone is dropped.
    const QPointer<DesktopModalLayer> guarded(layer);
    QObject::connect(body, &DesktopShortcutCaptureBody::captured, layer, [guarded](const DesktopShortcutBinding &binding) {
        // The binding crosses the layer as JSON text and is decoded again after the await below,
        // so both ends must agree on this form.
        if (guarded) guarded->pop(QString::fromStdString(binding.toJson().dump()));
    });
    QObject::connect(body, &DesktopShortcutCaptureBody::cancelled, layer, [guarded] {
        if (guarded) guarded->reject();
    });
    // Centres the dialog and leaves at least 24 pixels at each side. A window 1000 wide gives the
    // full 368 at x 316, one 300 wide gives 252. The height comes from the surface's size hint, or
    // is 160 if the surface is gone.
    layer->setContent(surface, [surface = QPointer<QWidget>(surface)](QSize window) {
        const int width = std::min(368, std::max(0, window.width() - 48));
        const int height = surface ? surface->sizeHint().height() : 160;
        return QRect((window.width() - width) / 2, (window.height() - height) / 2, width, height);
    });
    const QPointer<DesktopShortcutCaptureBody> focus(body);
    // Deferred to the event loop because the layer has not been run yet at this point. The body is
    // the timer's context, so its destruction cancels the call.
    QTimer::singleShot(0, body, [focus] {
        if (focus) focus->setFocus(Qt::PopupFocusReason);
    });
    const std::optional<QVariant> result = co_await DesktopModalLayer::run(layer);
    if (!result) co_return std::nullopt;
    // Text that does not parse becomes an empty Json value, and decode then settles the result.
    co_return DesktopShortcutBinding::decode(json::tryParse(result->toString()).value_or(Json()));
}

// ---------------------------------------------------------------- settings

QList<DesktopShortcutSettingsBody::Command> DesktopShortcutSettingsBody::_commands() {
    // Built at each call, so the texts come in the current language. The ids are the store's own
    // keys: they index the buttons and the bindings and also end up in the buttons' object names.
    return {
        {DesktopShortcutStore::quickSwitch, appText(QStringLiteral("desktopQuickSwitch")),
         appText(QStringLiteral("desktopSearchWorksAndChapters"))},
        {DesktopShortcutStore::commandPalette, appText(QStringLiteral("desktopCommandPalette")),
         appText(QStringLiteral("desktopOpenWritingCommands"))},
        {DesktopShortcutStore::toggleImmersive, appText(QStringLiteral("desktopImmersiveMode")),
         appText(QStringLiteral("desktopShowOrHideWorkspaceChrome"))},
    };
}

// These are texts for display; changing an entry changes no key handling here. Redo is spelled out
// for each platform because its chord differs in more than the primary symbol.
QList<std::pair<QString, QString>> DesktopShortcutSettingsBody::fixedShortcuts(bool isMacOS) {
    const QString primary = primarySymbol(isMacOS);
    return {
        {appText(QStringLiteral("desktopCopy")), primary + QStringLiteral(" + C")},
        {appText(QStringLiteral("desktopPaste")), primary + QStringLiteral(" + V")},
        {appText(QStringLiteral("desktopSelectAll")), primary + QStringLiteral(" + A")},
        {appText(QStringLiteral("desktopUndo")), primary + QStringLiteral(" + Z")},
        {appText(QStringLiteral("desktopRedo")),
         isMacOS ? QStringLiteral("⌘ + ⇧ + Z") : QStringLiteral("Ctrl + Y")},
        {appText(QStringLiteral("desktopChapterTreeSave")), primary + QStringLiteral(" + S")},
        {appText(QStringLiteral("desktopShortcutHelp")), QStringLiteral("F1")},
        {appText(QStringLiteral("desktopCloseDialogsExitImmersion")),
         QStringLiteral("Esc")},
    };
}

DesktopShortcutSettingsBody::DesktopShortcutSettingsBody(DesktopShortcutBindings bindings, bool isMacOS, QWidget *parent)
    : QWidget(parent), _bindings(std::move(bindings)), _isMacOS(isMacOS) {
    setObjectName(QStringLiteral("desktop-shortcut-settings"));
    const SharedSchemeColors colors = SharedSchemeColors::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    column->addWidget(shortcutTitleLabel(appText(QStringLiteral("desktopKeyboardShortcuts")), this));

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("desktop-shortcut-settings-body"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 8, 0);
    rows->setSpacing(10);
    for (const Command &command : _commands()) {
        auto *row = new QHBoxLayout;
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *title = shortcutPlainLabel(command.title, content);
        QFont bold = title->font();
        bold.setWeight(QFont::DemiBold);
        title->setFont(bold);
        texts->addWidget(title);
        QLabel *description = shortcutPlainLabel(command.description, content);
        QPalette muted = description->palette();
        muted.setColor(QPalette::WindowText, colors.onSurfaceVariant);
        description->setPalette(muted);
        texts->addWidget(description);
        row->addLayout(texts, 1);
        auto *button = new QPushButton(content);
        button->setObjectName(QStringLiteral("desktop-shortcut-") + command.id);
        // Keeps a focused row button from taking over the default role, which belongs to Save.
        button->setAutoDefault(false);
        button->setMinimumWidth(140);
        // Copied because the command belongs to a temporary list that ends with the loop, while
        // the click handler runs much later.
        const QString id = command.id;
        // A click handler cannot await, so the capture is started as a detached task.
        connect(button, &QPushButton::clicked, this, [this, id] { detachTask(this, _capture(id), QStringLiteral("desktop")); });
        // The button has no text yet; _showBindings finds it through this map and fills it in.
        _buttons.insert(command.id, button);
        row->addWidget(button);
        rows->addLayout(row);
    }
    rows->addSpacing(14);
    auto *divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    rows->addWidget(divider);
    rows->addSpacing(6);
    QLabel *heading = shortcutPlainLabel(appText(QStringLiteral("desktopFixedEditorAndSystemShortcuts")),
                                 content);
    QFont headingFont = heading->font();
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    rows->addWidget(heading);
    rows->addSpacing(2);
    for (const auto &[action, chord] : fixedShortcuts(isMacOS)) {
        auto *row = new QHBoxLayout;
        row->addWidget(shortcutPlainLabel(action, content), 1);
        QLabel *chordLabel = shortcutPlainLabel(chord, content);
        chordLabel->setObjectName(QStringLiteral("desktop-shortcut-fixed-chord"));
        row->addWidget(chordLabel);
        rows->addLayout(row);
    }
    rows->addSpacing(8);
    const QString symbol = primarySymbol(isMacOS);
    QLabel *hint = shortcutPlainLabel(
        appText(QStringLiteral("desktopShortcutSettingsHint"), {{QStringLiteral("symbol"), symbol}}), content);
    hint->setObjectName(QStringLiteral("desktop-shortcut-hint"));
    hint->setWordWrap(true);
    rows->addWidget(hint);
    rows->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    _restore = new QPushButton(appText(QStringLiteral("desktopRestoreDefaults")), this);
    _restore->setObjectName(QStringLiteral("desktop-shortcut-restore"));
    _cancel = new QPushButton(appText(QStringLiteral("desktopChapterTreeCancel")), this);
    _cancel->setObjectName(QStringLiteral("desktop-shortcut-cancel"));
    _save = new QPushButton(appText(QStringLiteral("desktopChapterTreeSave")), this);
    _save->setObjectName(QStringLiteral("desktop-shortcut-save"));
    _save->setDefault(true);
    for (QPushButton *button : {_restore, _cancel}) button->setAutoDefault(false);
    buttons->addWidget(_restore);
    buttons->addStretch(1);
    buttons->addWidget(_cancel);
    buttons->addWidget(_save);
    column->addLayout(buttons);
    connect(_restore, &QPushButton::clicked, this, &DesktopShortcutSettingsBody::_restoreDefaults);
    connect(_cancel, &QPushButton::clicked, this, &DesktopShortcutSettingsBody::cancelled);
    // Reads the bindings at the time of the click, so the signal carries the edits made up to
    // then.
    connect(_save, &QPushButton::clicked, this, [this] { emit saved(_bindings); });
    // Has to come after the rows are built, since it writes into the buttons collected there.
    _showBindings();
}

// Walks the buttons and not the bindings, so a command without a binding gets an empty text
// instead of keeping an old one.
void DesktopShortcutSettingsBody::_showBindings() {
    for (auto it = _buttons.cbegin(); it != _buttons.cend(); ++it) {
        const std::optional<DesktopShortcutBinding> binding = _bindings.value(it.key());
        const QString label = binding ? binding->label(_isMacOS) : QString();
        it.value()->setText(label);
        it.value()->setAccessibleName(label);
    }
}

// The id is taken by value because the coroutine goes on long after the click that started it has
// returned.
UiTask<> DesktopShortcutSettingsBody::_capture(QString commandId) {
    const std::optional<DesktopShortcutBinding> binding = co_await showDesktopShortcutCaptureDialog(this, _isMacOS);
    // The wait may end after the settings have been hidden; the chord is then dropped, as it is
    // when the capture was cancelled.
    if (!isVisible() || !binding) co_return;
    _applyCaptured(commandId, *binding);
}

// Refuses a chord that another command holds and leaves the bindings untouched in that case. The
// command's own entry is skipped: if quick switch has a chord, pressing the same chord for quick
// switch is accepted, while pressing it for the command palette is turned down with a message.
bool DesktopShortcutSettingsBody::_applyCaptured(const QString &commandId, const DesktopShortcutBinding &binding) {
    for (const auto &[id, current] : _bindings.entries()) {
        if (id != commandId && current.sameChord(binding)) {
            AppSnackBar::show(this, appText(QStringLiteral("desktopThisShortcutIsAlreadyAssigned")));
            return false;
        }
    }
    // Reached only after all entries were compared, so a conflict found late in the list cannot
    // leave a half-made change.
    _bindings.insert(commandId, binding);
    _showBindings();
    return true;
}

// Replaces the working copy only. The defaults take effect for the caller when Save is pressed,
// and Cancel still drops them.
void DesktopShortcutSettingsBody::_restoreDefaults() {
    _bindings = DesktopShortcutStore::defaults(_isMacOS);
    _showBindings();
}

QCoro::Task<std::optional<DesktopShortcutBindings>> showDesktopShortcutSettingsDialog(DesktopShortcutBindings bindings,
                                                                                     QWidget *context, bool isMacOS) {
    auto *layer = new DesktopModalLayer(DesktopModalLayer::hostOf(context), true, 0.32);
    auto *surface = new DesktopDialogSurface(18);
    surface->setObjectName(QStringLiteral("desktop-shortcut-settings-dialog"));
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(0, 0, 0, 0);
    auto *body = new DesktopShortcutSettingsBody(std::move(bindings), isMacOS, surface);
    column->addWidget(body);
    const QPointer<DesktopModalLayer> guarded(layer);
    // The edited bindings travel as a typed QVariant, so the type must be known to Qt's meta-type
    // system for the conversion below to work.
    QObject::connect(body, &DesktopShortcutSettingsBody::saved, layer, [guarded](const DesktopShortcutBindings &edited) {
        if (guarded) guarded->pop(QVariant::fromValue(edited));
    });
    QObject::connect(body, &DesktopShortcutSettingsBody::cancelled, layer, [guarded] {
        if (guarded) guarded->reject();
    });
    layer->setContent(surface, [](QSize window) {
        // The body is 480 wide and between 220 and 560 high; title and buttons come around it.
        const int bodyHeight = std::clamp(window.height() - 210, 220, 560);
        // The 48 added to the body's width are its two side margins of 24; the 48 taken from the
        // window keep the dialog off its edges. A window of 1280 by 800 gives a dialog of 528 by
        // 688 at 376, 56. In one only 400 high the body stays at its minimum of 220 and the dialog
        // becomes 348 high.
        const int width = std::min(480 + 48, std::max(0, window.width() - 48));
        const int height = std::min(bodyHeight + 128, std::max(0, window.height() - 48));
        return QRect((window.width() - width) / 2, (window.height() - height) / 2, width, height);
    });
    const std::optional<QVariant> result = co_await DesktopModalLayer::run(layer);
    // A missing result and one of another type both count as cancelled, so the caller gets
    // bindings only after Save.
    if (!result || !result->canConvert<DesktopShortcutBindings>()) co_return std::nullopt;
    co_return result->value<DesktopShortcutBindings>();
}

} // namespace inkvale
