/*
 * Builds the pages that create, edit and batch-create characters for one work, on a shared frame
 * with a title bar, a scrolling body and a confirm button. Pressing confirm asks the form or batch
 * editor to submit; the callback it was given then leads to a save through the story repository,
 * or to closing once the batch is stored. A successful save closes the page with true, while a
 * failed one shows a snack bar and leaves the page open. The edit page loads its character on
 * first show and swaps its body between spinner, form, not-found text and retry box. Callbacks
 * that can outlive a page hold it through QPointer.
 */
#include "features/library/presentation/library_character_pages.h"

#include "app/navigation/app_route_result.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/library/presentation/library_page_padding.h"
#include "features/library/presentation/library_widgets.h"
#include "data/database/story_blocks_table.h"
#include "features/story/data/character_avatar_repository.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/story/presentation/story_character_edit_sheet.h"
#include "features/story/presentation/story_character_strings.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_action_bar.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Labels every task this file detaches, so the create, edit and batch pages share one source name.
constexpr QLatin1StringView characterPagesSource{"library_character_pages"};

QString closeText() { return appText(QStringLiteral("close")); }

// The equal stretches above and below split the spare height, which keeps the child in the middle.
// The box has no parent yet; the layout that setBody adds it to takes ownership.
QWidget *centred(QWidget *child) {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(child, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

QWidget *spinner() {
    auto *bar = new QProgressBar;
    // An empty range from 0 to 0 puts QProgressBar into its busy mode, which shows activity
    // without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(120);
    return centred(bar);
}

} // namespace

// ---------------------------------------------------------------- editor card

LibraryCharacterEditorCard::LibraryCharacterEditorCard(StoryCharacterEditSheet *form, QWidget *parent)
    : QWidget(parent), _form(form) {
    setObjectName(QStringLiteral("library-character-editor-card"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    // Adding the form to the layout makes the card its parent, so a card dropped by setBody takes
    // its form along and the pages' QPointer to that form turns null.
    column->addWidget(form);
}

void LibraryCharacterEditorCard::paintEvent(QPaintEvent *) { libraryPaintOutlinedCard(this, 24); }

// ---------------------------------------------------------------- frame

LibraryCharacterPageFrame::LibraryCharacterPageFrame(LibraryCharacterPageInputs inputs, QString title,
                                                     QString confirmText, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *topBar = new QWidget(this);
    topBar->setFixedHeight(56);
    _bar = new QHBoxLayout(topBar);
    _bar->setContentsMargins(8, 0, 8, 0);
    // A route gets the back button and an embedded page gets the close button further down. The
    // pointer for the other one stays null, so users of backButton() and closeButton() must allow
    // for that.
    if (!_inputs.embedded) {
        _back = new SharedAppBarBackButton([this] {
            // Leaving by the back control gives the opener no result.
            if (AppRouter *router = AppRouter::of(this); router && router->canPop()) router->pop();
        }, std::nullopt, topBar);
        _back->setObjectName(QStringLiteral("library-character-page-back"));
        _back->setAccessibleName(_back->toolTip());
        _bar->addWidget(_back);
    }
    _title = new QLabel(title, topBar);
    // Plain text stops QLabel from guessing at rich text, so a title with angle brackets shows as
    // written.
    _title->setTextFormat(Qt::PlainText);
    _title->setProperty("appText", QStringLiteral("titleLarge"));
    // The stretch gives the title all spare width and pushes actions and the close button to the
    // far edge.
    _bar->addWidget(_title, 1);
    if (_inputs.embedded) {
        _close = new QToolButton(topBar);
        _close->setObjectName(QStringLiteral("library-character-page-close"));
        _close->setAutoRaise(true);
        _close->setToolTip(closeText());
        _close->setAccessibleName(_close->toolTip());
        sharedBindLineIcon(_close, QStringLiteral("close"), [this] { return SharedSchemeColors::of(this).onSurface; }, 22);
        // False tells the opener that nothing was saved.
        connect(_close, &QToolButton::clicked, this, [this] { closeWithResult(false); });
        _bar->addWidget(_close);
    }
    outer->addWidget(topBar);

    auto *scroll = new QScrollArea(this);
    // The content follows the viewport's size, so a short body such as the spinner can fill the
    // height and be centred in it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget(scroll);
    _bodyColumn = new QVBoxLayout(content);
    _bodyColumn->setContentsMargins(libraryPageBodyPadding(this, 32));
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // The button row sits outside the scroll area, so confirm stays visible however long the form
    // is.
    auto *bottom = new QWidget(this);
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(16, 8, 16, 12);
    _confirm = new QPushButton(confirmText, bottom);
    _confirm->setObjectName(QStringLiteral("library-character-page-confirm"));
    _confirm->setProperty("appButton", QStringLiteral("filled"));
    _confirm->setAccessibleName(confirmText);
    bottomRow->addWidget(_confirm);
    outer->addWidget(bottom);
}

void LibraryCharacterPageFrame::setBody(QWidget *body) {
    // The old body is deleted later, not at once, because it may own the button whose click is
    // still being handled: pressing retry runs _load, which replaces the very box that holds the
    // retry button. The QPointer reads null if the body was already destroyed elsewhere.
    if (_body) _body->deleteLater();
    _body = body;
    _bodyColumn->addWidget(body, 1);
}

// Puts the action directly after the title, wherever the title sits. On a route the bar is back,
// title, so the title has index 1 and the action goes to 2; when embedded the bar is title, close,
// so the action goes to 1, before close. With several actions the last one added comes first.
void LibraryCharacterPageFrame::addAction(QToolButton *action) {
    action->setParent(_title->parentWidget());
    _bar->insertWidget(_bar->indexOf(_title) + 1, action);
}

void LibraryCharacterPageFrame::closeWithResult(bool result) {
    if (_inputs.embedded) {
        // The signal goes out before the search for a sheet, so a listener is told even when no
        // AppSheetFrame surrounds the page. The parent chain is read right after it, so a directly
        // connected slot must not delete the page on the spot.
        emit closed(result);
        for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
            if (auto *frame = qobject_cast<AppSheetFrame *>(widget)) {
                frame->pop(result);
                // Stops at the nearest frame, so a page inside nested sheets closes just the
                // innermost one.
                return;
            }
        }
        return;
    }
    AppRouteResult::pop(this, result);
}

// Reports only; it neither closes the page nor touches the form, so the same input can be
// submitted again.
void LibraryCharacterPageFrame::showSaveFailure(const std::exception &error) {
    AppSnackBar::show(this, appText(QStringLiteral("libraryCharacterSaveFailed"),
                                    {{QStringLiteral("error"), describeException(error)}}));
}

// ---------------------------------------------------------------- create

LibraryCharacterCreatePage::LibraryCharacterCreatePage(LibraryCharacterPageInputs inputs, QWidget *parent)
    : LibraryCharacterPageFrame(std::move(inputs), StoryCharacterStrings::of(parent).createCharacter(),
                                StoryCharacterStrings::of(parent).createCharacter(), parent),
      _draft(std::make_shared<const StoryCharacterDraft>()) {
    setObjectName(QStringLiteral("library-character-create-page"));
    const StoryCharacterStrings strings = StoryCharacterStrings::of(parent);
    _autofill = new QToolButton;
    _autofill->setObjectName(QStringLiteral("library-character-autofill"));
    _autofill->setAutoRaise(true);
    _autofill->setToolTip(strings.autofill());
    _autofill->setAccessibleName(strings.autofill());
    sharedBindLineIcon(_autofill, QStringLiteral("check"), [this] { return SharedSchemeColors::of(this).onSurface; }, 22);
    connect(_autofill, &QToolButton::clicked, this, [this] { detachTask(this, _openAutofill(), characterPagesSource); });
    // The button was created without a parent; addAction moves it into the title bar, which then
    // owns it.
    addAction(_autofill);

    // The form keeps the callback below, so it captures a guarded pointer and does nothing once
    // the page is gone.
    const QPointer<LibraryCharacterCreatePage> self(this);
    _form = new StoryCharacterEditSheet(_draft, strings, _inputs.avatars, [self](StoryCharacterDraft draft) -> QCoro::Task<> {
        // Awaiting the save here means the callback finishes when the save does, not when it
        // starts.
        if (self) co_await untilOwnerGone(self->_save(std::move(draft)));
    });
    setBody(new LibraryCharacterEditorCard(_form));
    // Confirm goes through the form's submit and not straight to _save, because the form holds the
    // edited values and passes them on as the draft.
    connect(confirmButton(), &QPushButton::clicked, this, [this] { detachTask(this, _submit(), characterPagesSource); });
}

UiTask<> LibraryCharacterCreatePage::_submit() {
    const QPointer<StoryCharacterEditSheet> form = _form;
    if (form) co_await form->submit();
}

UiTask<> LibraryCharacterCreatePage::_openAutofill() {
    const QPointer<LibraryCharacterCreatePage> self(this);
    const std::shared_ptr<CharacterAvatarRepository> avatars = _inputs.avatars;
    // A copy, so the onApply set below stays out of the stored options and each opening of the
    // sheet starts from the same _autofillOptions.
    StoryCharacterAutofillOptions options = _autofillOptions;
    // The form is filled as the sheet closes: a press on the page's button right after must
    // find the draft there.
    options.onApply = [self](const StoryCharacterDraft &generated) {
        if (!self) return;
        // The generated draft replaces the page's whole, its source type included.
        self->_draft = std::make_shared<const StoryCharacterDraft>(generated);
        // Pushes the new draft into the visible form; without this the fields would keep their old
        // values while draft() already returned the generated one.
        if (self->_form) self->_form->setDraft(self->_draft);
    };
    // The task lasts until the sheet's own task ends. Its result is not needed, since onApply has
    // already delivered the draft.
    co_await StoryCharacterAutofillSheet::show(avatars, this, options);
}

UiTask<> LibraryCharacterCreatePage::_save(StoryCharacterDraft draft) {
    // The local shared pointer keeps the repository alive while the save is suspended, even if the
    // page and its inputs go away meanwhile.
    const std::shared_ptr<StoryRepository> story = _inputs.workspace->sharedStoryRepository();
    const QString workId = _inputs.workId;
    // Declared outside the try block because the success message needs the stored title
    // afterwards.
    StoryBlock saved;
    try {
        saved = co_await story->saveCharacter(std::move(draft), workId);
    } catch (const std::exception &error) {
        showSaveFailure(error);
        co_return;
    }
    // Shown before closing, while the page is still there to serve as the context. The title comes
    // from the stored block, not from the draft, which has been moved away.
    AppSnackBar::show(this, StoryCharacterStrings::of(this).saveSuccess(saved.title));
    closeWithResult(true);
}

// ---------------------------------------------------------------- edit

LibraryCharacterEditPage::LibraryCharacterEditPage(LibraryCharacterPageInputs inputs, QString characterId,
                                                   QWidget *parent)
    : LibraryCharacterPageFrame(std::move(inputs), StoryCharacterStrings::of(parent).editCharacter(),
                                StoryCharacterStrings::of(parent).saveCharacter(), parent),
      _characterId(std::move(characterId)) {
    setObjectName(QStringLiteral("library-character-edit-page"));
    setBody(spinner());
    connect(confirmButton(), &QPushButton::clicked, this, [this] { detachTask(this, _submit(), characterPagesSource); });
}

// Qt sends a show event each time the page becomes visible, so _started limits the automatic load
// to the first one: show, hide, show loads once. Waiting for the event also means a page that is
// built but not shown reads nothing.
void LibraryCharacterEditPage::showEvent(QShowEvent *event) {
    LibraryCharacterPageFrame::showEvent(event);
    if (_started) return;
    _started = true;
    detachTask(this, _load(), characterPagesSource);
}

UiTask<> LibraryCharacterEditPage::_submit() {
    // Nothing to submit before the character is there.
    const QPointer<StoryCharacterEditSheet> form = _form;
    if (form) co_await form->submit();
}

UiTask<> LibraryCharacterEditPage::_load() {
    // Set here as well, so a direct call to _load before the first show keeps showEvent from
    // starting a second load.
    _started = true;
    const std::shared_ptr<StoryRepository> story = _inputs.workspace->sharedStoryRepository();
    const QString characterId = _characterId;
    _state = LoadState::loading;
    // Matters on a retry, where it replaces the failure box and its button while the new read
    // runs.
    setBody(spinner());
    std::optional<StoryCharacterProfile> profile;
    bool failed = false;
    try {
        // An empty id skips the query and leaves the profile unset, which ends in the not-found
        // branch and not in the failure branch.
        if (!characterId.isEmpty()) profile = co_await story->getCharacterProfile(characterId);
    } catch (const std::exception &) {
        // The flag tells a read that threw from one that found nothing; both leave the profile
        // unset.
        failed = true;
    }
    if (failed) {
        // A failed read is not a missing character: the author can try again.
        _state = LoadState::failed;
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("library-character-edit-load-failed"));
        auto *column = new QVBoxLayout(box);
        column->addWidget(new LibraryEmptyState(appText(QStringLiteral("libraryCharacterLoadFailed")), box));
            auto *retry = new QPushButton(appText(QStringLiteral("retry")), box);
        retry->setObjectName(QStringLiteral("library-character-edit-retry"));
        retry->setAccessibleName(retry->text());
        connect(retry, &QPushButton::clicked, this, [this] { detachTask(this, _load(), characterPagesSource); });
        column->addWidget(retry, 0, Qt::AlignHCenter);
        column->addStretch(1);
        setBody(box);
    } else if (!profile || profile->workId != _inputs.workId) {
        // Reached with no profile and also with one from another work: a character of work B
        // opened on a page for work A counts as not found, so it can't be edited or saved from
        // here.
        _state = LoadState::notFound;
        auto *empty = new LibraryEmptyState(appText(QStringLiteral("i18nCharacterNotFound")));
        empty->setObjectName(QStringLiteral("library-character-edit-not-found"));
        setBody(empty);
    } else {
        _state = LoadState::loaded;
        const auto draft = std::make_shared<const StoryCharacterDraft>(profile->toDraft());
        const QPointer<LibraryCharacterEditPage> self(this);
        // The form exists from here on. Until then _form is null and _submit does nothing, so
        // confirm has no effect during loading or after a failed or missing read.
        _form = new StoryCharacterEditSheet(draft, StoryCharacterStrings::of(this), _inputs.avatars,
                                            [self](StoryCharacterDraft edited) -> QCoro::Task<> {
                                                if (self) co_await untilOwnerGone(self->_save(std::move(edited)));
                                            });
        setBody(new LibraryCharacterEditorCard(_form));
    }
    // Sent after the state and body are in place, on all three outcomes, so a listener can read
    // loadState() and form() at once. A retry sends it again.
    emit loadFinished();
}

UiTask<> LibraryCharacterEditPage::_save(StoryCharacterDraft draft) {
    const std::shared_ptr<StoryRepository> story = _inputs.workspace->sharedStoryRepository();
    const QString workId = _inputs.workId;
    try {
        co_await story->saveCharacter(std::move(draft), workId);
    } catch (const std::exception &error) {
        showSaveFailure(error);
        co_return;
    }
    // Unlike the create page, closes without a success message.
    closeWithResult(true);
}

// ---------------------------------------------------------------- batch

LibraryCharacterBatchCreatePage::LibraryCharacterBatchCreatePage(LibraryCharacterPageInputs inputs,
                                                                 StoryCharacterBatchGenerateEditorOptions options,
                                                                 QWidget *parent)
    : LibraryCharacterPageFrame(std::move(inputs), StoryCharacterStrings::of(parent).batchAddTitle(),
                                StoryCharacterStrings::of(parent).batchSaveAll(), parent) {
    setObjectName(QStringLiteral("library-character-batch-create-page"));
    const QPointer<LibraryCharacterBatchCreatePage> self(this);
    // Reads _inputs and not the inputs parameter, which the base constructor has already moved
    // from.
    _editor = new StoryCharacterBatchGenerateEditor(
        _inputs.workspace->sharedStoryRepository(), _inputs.workId, initialBatchSize, StoryCharacterStrings::of(parent),
        _inputs.avatars,
        [self](StoryCharacterBatchGenerateResult result) -> QCoro::Task<> {
            // Closes only when something was stored. A result with a savedCount of 0 leaves the
            // page and its editor open.
            if (self && result.savedCount > 0) self->closeWithResult(true);
            co_return;
        },
        std::move(options));
    setBody(_editor);
    connect(confirmButton(), &QPushButton::clicked, this, [this] { detachTask(this, _confirm(), characterPagesSource); });
}

// Handles just the failure path; success reaches the page through the result callback given to the
// editor in the constructor, which closes it.
UiTask<> LibraryCharacterBatchCreatePage::_confirm() {
    const QPointer<StoryCharacterBatchGenerateEditor> editor = _editor;
    if (!editor) co_return;
    try {
        co_await editor->confirmSave();
    } catch (const std::exception &error) {
        // The batch is one transaction: nothing was stored and the drafts stay for a retry.
        showSaveFailure(error);
    }
}

} // namespace inkvale
