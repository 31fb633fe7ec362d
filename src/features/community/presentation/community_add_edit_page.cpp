/*
 * Runs the form that creates a community or edits an existing one; a non-blank id in the inputs
 * selects editing. The constructor builds every widget, connects the signals and then starts the
 * loading tasks. The tasks keep their outcome in members such as _loading, _saving, _errorText and
 * _community, and _render turns those into what is visible and enabled. While creating, each
 * change of name or description is also written to a draft store, which fills the fields on the
 * next visit and is cleared after a successful save. Submitting validates, builds a request,
 * awaits the repository and replaces the page with the saved community's detail page.
 */
#include "features/community/presentation/community_add_edit_page.h"

#include "app/app_theme_tokens.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_clock.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/community/data/community_category_catalog.h"
#include "features/community/data/community_editor_draft_store.h"
#include "features/community/data/community_repository.h"
#include "features/community/domain/community_upsert_draft.h"
#include "features/community/presentation/community_category_label.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/community/presentation/community_state_panel.h"
#include "features/social_core/domain/social_api_exception.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/form_input_rules.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_input_limiter.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_rounded_box.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_setting_select_tile.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr QLatin1StringView editorSource{"community"};

// Without a theme service the colour stays a default QColor, which is invalid, so a missing
// service and a theme lacking an error colour end in the same fixed red.
QColor editorErrorColor() {
    const QColor error = ThemeService::instance() ? ThemeService::instance()->theme().scheme.error : QColor();
    return error.isValid() ? error : QColor(0xB3, 0x26, 0x1E);
}

// Plain text format makes markup characters in a message or a category name appear as typed.
// Wrapping is on by default; the character counters turn it off again.
QLabel *editorLabel(const QString &role, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("appText", role);
    return label;
}

// Over the text role's colour of the application's style sheet.
void editorSetColor(QLabel *label, const QColor &color) {
    // QColor::name() yields #rrggbb without alpha, so the fallback red becomes "color: #b3261e;"
    // and a translucent colour would come out opaque.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
}

// The join type's icon and texts in the box.
struct EditorJoinLook {
    // Points at a string literal, so the struct can be copied and returned without owning the
    // text.
    const char *icon;
    QString label;
    QString hint;
};

// Maps a join type to its look. Any value other than "open" or "review", an empty or unknown one
// included, gets the lock and the invitation texts.
EditorJoinLook editorJoinLook(const QString &joinType) {
    if (joinType == QLatin1String("open")) {
        return {"globe", appText(MessageKeys::communityJoinOpenLabel), appText(MessageKeys::communityJoinOpenHint)};
    }
    if (joinType == QLatin1String("review")) {
        return {"verified", appText(MessageKeys::communityJoinReviewLabel), appText(MessageKeys::communityJoinReviewHint)};
    }
    return {"lock", appText(MessageKeys::communityJoinInviteLabel), appText(MessageKeys::communityJoinInviteModeHint)};
}

// Without localizations for the widget the raw category key is shown in place of a label.
QString editorCategoryLabel(const QWidget *context, const QString &key) {
    const auto l10n = AppLocalizations::of(context);
    return l10n ? communityCategoryLabel(*l10n, key) : key;
}

} // namespace

// The order matters here: the load tasks, the draft restore and _render all touch widgets and
// members set up earlier, so they come last.
CommunityAddEditPage::CommunityAddEditPage(CommunityAddEditPageInputs inputs, QWidget *parent)
    : SharedFeatureScaffold(720, parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("community-add-edit-page"));
    // An id made up of blanks counts as no id and opens the page for creating.
    _isEditing = _inputs.id && !TextRules::isBlank(*_inputs.id);
    const std::shared_ptr<AppClock> clock = _inputs.clock ? _inputs.clock : AppClock::system();
    // A fresh draft id taken from the clock in microseconds: a reading of 1700000000000000 gives
    // "draft-1700000000000000". _restoreCreateDraft replaces it when a stored draft is found.
    _draftOwnerId = QStringLiteral("draft-") + QString::number(clock->nowMicros());

    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 72);
    stack->setSpacing(0);
    _signedOutPanel = new CommunityStatePanel(QString(), QString(), content);
    _signedOutPanel->setObjectName(QStringLiteral("community-editor-signed-out"));
    stack->addWidget(_signedOutPanel);
    _loadingRing = new SharedProgressRing(32, QColor(), content);
    _loadingRing->setObjectName(QStringLiteral("community-editor-loading"));
    stack->addWidget(_loadingRing, 0, Qt::AlignHCenter);

    _form = new QWidget(content);
    _form->setObjectName(QStringLiteral("community-editor-form"));
    auto *column = new QVBoxLayout(_form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto *errorRow = new QHBoxLayout;
    errorRow->setSpacing(8);
    _errorLabel = editorLabel(QStringLiteral("bodyMedium"), _form);
    _errorLabel->setObjectName(QStringLiteral("community-editor-error"));
    errorRow->addWidget(_errorLabel, 1);
    _retry = new QToolButton(_form);
    _retry->setObjectName(QStringLiteral("community-editor-retry"));
    _retry->setToolButtonStyle(Qt::ToolButtonTextOnly);
    _retry->setCursor(Qt::PointingHandCursor);
    connect(_retry, &QToolButton::clicked, this, [this] { detachTask(this, _loadCommunity(), editorSource); });
    errorRow->addWidget(_retry);
    column->addLayout(errorRow);

    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    auto *nameBlock = new QVBoxLayout;
    nameBlock->setSpacing(6);
    _nameLabel = editorLabel(QStringLiteral("labelLarge"), _form);
    _nameField = new QLineEdit(_form);
    _nameField->setObjectName(QStringLiteral("community-editor-name"));
    _nameLabel->setBuddy(_nameField);
    _nameHelper = editorLabel(QStringLiteral("bodySmall"), _form);
    _nameHelper->setObjectName(QStringLiteral("community-editor-name-helper"));
    _nameCounter = editorLabel(QStringLiteral("bodySmall"), _form);
    _nameCounter->setObjectName(QStringLiteral("community-editor-name-counter"));
    _nameCounter->setWordWrap(false);
    new SharedInputLimiter(_nameField, nameMaxCharacters, _nameCounter);
    auto *nameFoot = new QHBoxLayout;
    nameFoot->addWidget(_nameHelper, 1);
    nameFoot->addWidget(_nameCounter, 0, Qt::AlignTop);
    nameBlock->addWidget(_nameLabel);
    nameBlock->addWidget(_nameField);
    nameBlock->addLayout(nameFoot);
    column->addLayout(nameBlock);

    _categoryHolder = new QWidget(_form);
    _categoryHolder->setObjectName(QStringLiteral("community-editor-category"));
    auto *categoryLayout = new QVBoxLayout(_categoryHolder);
    categoryLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_categoryHolder);
    _buildCategoryRows();

    auto *descriptionBlock = new QVBoxLayout;
    descriptionBlock->setSpacing(6);
    _descriptionLabel = editorLabel(QStringLiteral("labelLarge"), _form);
    _descriptionField = new QPlainTextEdit(_form);
    _descriptionField->setObjectName(QStringLiteral("community-editor-description"));
    // Tab moves on to the next control instead of typing a tab character, so a keyboard user can
    // leave this field.
    _descriptionField->setTabChangesFocus(true);
    _descriptionField->setProperty("appField", true);
    // The field's height follows the font: between four and six lines plus 16 pixels. With a line
    // spacing of 20 that is 96 to 136; longer text scrolls.
    const int line = _descriptionField->fontMetrics().lineSpacing();
    _descriptionField->setMinimumHeight(line * 4 + 16);
    _descriptionField->setMaximumHeight(line * 6 + 16);
    _descriptionLabel->setBuddy(_descriptionField);
    _descriptionHelper = editorLabel(QStringLiteral("bodySmall"), _form);
    _descriptionHelper->setObjectName(QStringLiteral("community-editor-description-helper"));
    _descriptionCounter = editorLabel(QStringLiteral("bodySmall"), _form);
    _descriptionCounter->setObjectName(QStringLiteral("community-editor-description-counter"));
    _descriptionCounter->setWordWrap(false);
    new SharedInputLimiter(_descriptionField, descriptionMaxCharacters, _descriptionCounter);
    auto *descriptionFoot = new QHBoxLayout;
    descriptionFoot->addWidget(_descriptionHelper, 1);
    descriptionFoot->addWidget(_descriptionCounter, 0, Qt::AlignTop);
    descriptionBlock->addWidget(_descriptionLabel);
    descriptionBlock->addWidget(_descriptionField);
    descriptionBlock->addLayout(descriptionFoot);
    column->addLayout(descriptionBlock);

    _joinBox = new SharedRoundedBox(_form);
    _joinBox->setObjectName(QStringLiteral("community-editor-join-type"));
    _buildJoinBox();
    column->addWidget(_joinBox);
    stack->addWidget(_form);
    setContent(content);

    _submitBar = new QWidget;
    _submitBar->setObjectName(QStringLiteral("community-editor-submit-toolbar"));
    _submitBar->setFixedHeight(submitBarHeight);
    auto *barRow = new QHBoxLayout(_submitBar);
    barRow->setContentsMargins(16, 6, 16, 6);
    barRow->addStretch(1);
    _submitRing = new SharedProgressRing(18, colors.primary, _submitBar);
    _submitRing->hide();
    barRow->addWidget(_submitRing);
    _submitButton = new QPushButton(_submitBar);
    _submitButton->setObjectName(QStringLiteral("community-editor-submit-button"));
    _submitButton->setProperty("appButton", QStringLiteral("filled"));
    _submitButton->setCursor(Qt::PointingHandCursor);
    // A round icon button: the filled look at 40 x 40, not the text button's size.
    _submitButton->setStyleSheet(QStringLiteral("QPushButton { min-width: 40px; max-width: 40px; min-height: 40px; "
                                                "max-height: 40px; padding: 0px; border-radius: 20px; }"));
    sharedBindLineIcon(_submitButton, QStringLiteral("check"), [this] { return SharedSchemeColors::of(this).onPrimary; }, 22);
    connect(_submitButton, &QPushButton::clicked, this, [this] { detachTask(this, _submit(), editorSource); });
    barRow->addWidget(_submitButton);
    setBottomBar(_submitBar);
    AppSnackBar::markBottomBar(_submitBar);

    // Connected before the draft is restored, so the texts set by _restoreCreateDraft run through
    // the same handler as typing does.
    connect(_nameField, &QLineEdit::textChanged, this, &CommunityAddEditPage::_handleDraftFieldsChanged);
    connect(_descriptionField, &QPlainTextEdit::textChanged, this, &CommunityAddEditPage::_handleDraftFieldsChanged);
    // Signing in or out while the page is open swaps the form and the signed-out panel. The fields
    // are merely hidden, so text already typed is still there after signing in again.
    if (_inputs.session) connect(_inputs.session.get(), &UserSessionController::stateChanged, this, [this] { _render(); });

    connectRetranslate(this, [this] { _retranslate(); });
    // The category catalogue is requested in both modes, but the select tile is made just for
    // creating; an edited community shows its category read-only.
    detachTask(this, _loadCategories(), editorSource);
    if (_isEditing) {
        detachTask(this, _loadCommunity(), editorSource);
    } else {
        // The store exists just for creating, and just when preferences were supplied. Where it
        // stays null, the draft methods return early and the form works without drafts.
        if (_inputs.preferences) _draftStore = SharedPreferencesCommunityEditorDraftStore::create(_inputs.preferences);
        _restoreCreateDraft();
        _nameField->setFocus();
    }
    _render();
}

// The child widgets are deleted by the QWidget base destructor, after this class's own members are
// gone, so a handler still connected by then would work on a destroyed page.
CommunityAddEditPage::~CommunityAddEditPage() {
    // The fields go with the page; their last changes must not write a draft on the way.
    disconnect(_nameField, nullptr, this, nullptr);
    disconnect(_descriptionField, nullptr, this, nullptr);
}

// A page given no session counts as signed out: it shows the panel and hides the form.
bool CommunityAddEditPage::_signedIn() const { return _inputs.session && _inputs.session->state().isAuthenticated(); }

// Waits for the shared catalogue, then swaps the loading row for the select tile.
// _categoriesLoading has to be cleared before _rebuildCategoryTile, which makes no tile while it
// is set.
UiTask<> CommunityAddEditPage::_loadCategories() {
    const QList<CommunityCategoryOption> options =
        co_await CommunityCategoryCatalog::instance().ensureLoaded(_inputs.categoryRepository);
    _categories = options;
    _categoriesLoading = false;
    _rebuildCategoryTile();
    _renderCategory();
}

// Fetches the community and fills the form; it runs at the start of editing and again from the
// retry button. It dereferences _inputs.id, so it may be called just in editing mode, where the id
// is known to be there.
UiTask<> CommunityAddEditPage::_loadCommunity() {
    _loading = true;
    _errorText.reset();
    _loadFailed = false;
    // Shows the ring and hides the form before the wait, and takes down the message and retry
    // button of an earlier attempt.
    _render();
    try {
        const CommunityListItem community = co_await _inputs.repository->getCommunity(*_inputs.id);
        // Setting the fields fires _handleDraftFieldsChanged, but _persistCreateDraft returns at
        // once while editing, so loaded text is not stored as a draft.
        _nameField->setText(community.name);
        _descriptionField->setPlainText(community.description);
        _community = community;
        _category = community.category;
    } catch (const std::exception &) {
        // A failed fetch throws before any field is written. _community stays empty, which keeps
        // the submit button disabled, while _loadFailed brings up the retry button beside the
        // message.
        _errorText = appText(MessageKeys::communityRetryTitle);
        _loadFailed = true;
    }
    _loading = false;
    _render();
}

// Refills the form from the stored draft, if there is a store and it holds one. The id is taken
// over before the fields are set, because each setter below saves again through the change
// handler.
void CommunityAddEditPage::_restoreCreateDraft() {
    if (!_draftStore) return;
    const std::optional<CommunityEditorDraftSnapshot> draft = _draftStore->load();
    if (!draft) return;
    // The restored text saves again, under the restored id.
    _draftOwnerId = draft->draftId;
    // This already saves once, with the description field still empty. The description survives
    // because it is read from the local copy, and setting it on the next line saves both texts
    // together.
    _nameField->setText(draft->name);
    _descriptionField->setPlainText(draft->description);
}

// Runs on each change of either field. An edit takes down both messages, not just the one of the
// edited field; they return with the next validation. The check spares a redraw of the texts on
// ordinary keystrokes.
void CommunityAddEditPage::_handleDraftFieldsChanged() {
    if (!_nameErrorText.isEmpty() || !_descriptionErrorText.isEmpty()) {
        _nameErrorText.clear();
        _descriptionErrorText.clear();
        _renderFieldMessages();
    }
    _persistCreateDraft();
}

// Stores the current texts, trimmed, under _draftOwnerId. Emptying both fields saves an empty
// draft rather than removing it; removal is left to _clearCreateDraft.
void CommunityAddEditPage::_persistCreateDraft() {
    if (_isEditing || !_draftStore) return;
    CommunityEditorDraftSnapshot snapshot;
    snapshot.draftId = _draftOwnerId;
    snapshot.name = TextRules::trim(_nameField->text());
    snapshot.description = TextRules::trim(_descriptionField->toPlainText());
    snapshot.isPublic = false;
    _draftStore->save(snapshot);
}

void CommunityAddEditPage::_clearCreateDraft() {
    if (_isEditing || !_draftStore) return;
    _draftStore->clear();
}

// Takes the select tile's choice, and writes it back to the tile so that a call from elsewhere
// shows there too. It is refused during a save, whose request is already built, and while editing,
// where the category is fixed.
void CommunityAddEditPage::chooseCategory(const QString &name) {
    if (_saving || _isEditing) return;
    _category = name;
    if (_categoryTile) _categoryTile->setValue(QVariant(name));
    _persistCreateDraft();
}

// Checks both fields each time, so two messages can show at once. A blank name is tested first to
// get its own "required" text instead of the general "invalid" one. The result is read from the
// message strings: a refused field must leave a non-empty one.
bool CommunityAddEditPage::_validate() {
    const QString name = _nameField->text();
    if (TextRules::isBlank(name)) {
        _nameErrorText = appText(MessageKeys::communityNameRequired);
    } else if (!FormInputRules::isCommunityName(name)) {
        _nameErrorText = appText(MessageKeys::communityNameInvalid);
    } else {
        _nameErrorText.clear();
    }
    _descriptionErrorText = FormInputRules::isCommunityDescription(_descriptionField->toPlainText())
                                ? QString()
                                : appText(MessageKeys::communityDescriptionInvalid);
    _renderFieldMessages();
    return _nameErrorText.isEmpty() && _descriptionErrorText.isEmpty();
}

// Validates, sends and then leaves the page. Failures end up in _errorText above the form, with
// the typed text untouched.
UiTask<> CommunityAddEditPage::_submit() {
    // The button is disabled in these states too; this check also stops a second run that starts
    // before the first is done. While editing, _community must be present because the request
    // below dereferences it.
    if (_saving || _loading || (_isEditing && !_community)) co_return;
    if (!_validate()) co_return;
    // Applies to creating alone, since an edited community brings its category along. The message
    // goes to the general error line, as the category has no helper text of its own.
    if (!_isEditing && _category.isEmpty()) {
        _errorText = appText(MessageKeys::communityCategoryRequired);
        _render();
        co_return;
    }
    // Set and rendered before the first wait: the fields turn read-only and the button is
    // disabled, so the form can't drift from the request under way.
    _saving = true;
    _errorText.reset();
    _render();

    const QString name = TextRules::trim(_nameField->text());
    const QString description = TextRules::trim(_descriptionField->toPlainText());
    CommunityUpsertDraft request;
    if (_isEditing) {
        // Only what the form shows changes: join type, listing and cover go back as loaded.
        request = CommunityUpsertDraft::fromItem(*_community);
        // These three lines overwrite the copied values, so they must follow fromItem. The
        // category is the loaded one, because chooseCategory refuses changes while editing.
        request.category = _category;
        request.name = name;
        request.description = description;
    } else {
        request.category = _category;
        request.name = name;
        request.description = description;
        // A new community starts with the default cover, by invitation and not public.
        // _renderJoinType shows the same "invite" when nothing is loaded, so the box on the form
        // agrees with what is sent.
        request.coverSource = QStringLiteral("default");
        request.joinType = QStringLiteral("invite");
        request.isPublic = false;
    }
    try {
        CommunityListItem saved;
        if (_isEditing) {
            saved = co_await _inputs.repository->updateCommunity(request);
        } else {
            saved = co_await _inputs.repository->createCommunity(request);
        }
        // Reached after the repository has answered without throwing. A failed create skips it, so
        // the draft is still there for another try; for an edit it does nothing.
        _clearCreateDraft();
        _saving = false;
        AppSnackBar::show(this, appText(MessageKeys::communitySavedSuccess));
        if (AppRouter *router = AppRouter::of(this)) {
            // The id comes from the reply, since a new community has none before it is saved.
            router->replaceNamed(QStringLiteral("community-detail"), {{QStringLiteral("id"), saved.id}});
        }
        co_return;
    } catch (const SocialApiException &error) {
        // An API failure gets a text chosen from the error itself; other standard exceptions fall
        // through to the general retry text below.
        _errorText = communityFailureText(error);
    } catch (const std::exception &) {
        _errorText = appText(MessageKeys::communityRetryTitle);
    }
    // Only failures get here, as success returns inside the try block. Rendering unlocks the form
    // and shows the message; the retry button stays away, because it follows _loadFailed and not a
    // failed save.
    _saving = false;
    _render();
}

// Brings the page in line with its state. Exactly one of three views shows: the panel when signed
// out, the ring when signed in and loading, otherwise the form with its submit bar. It does not
// write to the name or description field, so it can run at any moment without losing typed text or
// firing the draft handler.
void CommunityAddEditPage::_render() {
    const bool signedIn = _signedIn();
    _signedOutPanel->setVisible(!signedIn);
    _loadingRing->setVisible(signedIn && _loading);
    _form->setVisible(signedIn && !_loading);
    _submitBar->setVisible(signedIn && !_loading);

    _errorLabel->setVisible(_errorText.has_value());
    _errorLabel->setText(_errorText.value_or(QString()));
    editorSetColor(_errorLabel, editorErrorColor());
    // Retry repeats the load, so it appears after a failed load and not beside a missing category
    // or a failed save.
    _retry->setVisible(_isEditing && _loadFailed);

    // Editing waits for the academy: an update is built only from what was loaded.
    _submitButton->setEnabled(!_saving && (!_isEditing || _community.has_value()));
    _submitRing->setVisible(_saving);
    // Read-only rather than disabled: the text stays selectable and the field keeps its focus
    // during the save.
    _nameField->setReadOnly(_saving);
    _descriptionField->setReadOnly(_saving);
    _renderCategory();
    _renderJoinType();
}

// Makes the two fixed rows of the category area, the read-only value and the loading notice. Both
// are built in either mode, and _renderCategory decides which shows; the select tile joins the
// same layout later.
void CommunityAddEditPage::_buildCategoryRows() {
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    // The cast relies on the constructor having given _categoryHolder a QVBoxLayout, so that must
    // happen before this call.
    auto *layout = static_cast<QVBoxLayout *>(_categoryHolder->layout());
    const auto row = [&](const QString &name) {
        auto *box = new SharedRoundedBox(_categoryHolder);
        box->setObjectName(name);
        box->setLook(colors.surfaceContainerLow, colors.outlineVariant, 12);
        auto *rowLayout = new QHBoxLayout(box);
        rowLayout->setContentsMargins(16, 14, 16, 14);
        rowLayout->setSpacing(8);
        layout->addWidget(box);
        return std::pair{box, rowLayout};
    };
    auto [readOnly, readOnlyLayout] = row(QStringLiteral("community-editor-category-read-only"));
    _categoryReadOnly = readOnly;
    _categoryReadOnlyTitle = editorLabel(QStringLiteral("bodyMedium"), readOnly);
    _categoryReadOnlyValue = editorLabel(QStringLiteral("bodyMedium"), readOnly);
    _categoryReadOnlyValue->setObjectName(QStringLiteral("community-editor-category-value"));
    _categoryReadOnlyValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    readOnlyLayout->addWidget(_categoryReadOnlyTitle, 1);
    readOnlyLayout->addWidget(_categoryReadOnlyValue);

    auto [loading, loadingLayout] = row(QStringLiteral("community-editor-category-loading"));
    _categoryLoading = loading;
    loadingLayout->addWidget(new SharedProgressRing(16, colors.primary, loading));
    _categoryLoadingText = editorLabel(QStringLiteral("bodyMedium"), loading);
    loadingLayout->addWidget(_categoryLoadingText, 1);
}

// Replaces the select tile, or just removes it when none is wanted. Afterwards _categoryTile is
// either null or the new tile, so callers test it before use.
void CommunityAddEditPage::_rebuildCategoryTile() {
    if (_categoryTile) {
        // deleteLater waits for the event loop, so the old tile is hidden at once; otherwise both
        // would show for a moment.
        _categoryTile->hide();
        _categoryTile->deleteLater();
        _categoryTile = nullptr;
    }
    if (_isEditing || _categoriesLoading) return;
    QVariantList options;
    // The options are the category names themselves, and the label callback translates them for
    // display. The stored choice therefore does not depend on the language.
    for (const CommunityCategoryOption &option : std::as_const(_categories)) options << option.name;
    // The tile's callbacks hold a guarded pointer that turns null when the page is destroyed; then
    // the label falls back to the raw value and a choice is ignored.
    const QPointer<CommunityAddEditPage> self(this);
    // An empty _category is passed as no selection, so the tile does not look for an option named
    // "". After a rebuild the earlier choice is passed in again and so survives.
    _categoryTile = new SharedSettingSelectTile(
        appText(MessageKeys::communityCategoryLabel), _category.isEmpty() ? std::nullopt : std::optional<QVariant>(_category),
        options, [self](const QVariant &value) { return self ? editorCategoryLabel(self, value.toString()) : value.toString(); },
        [self](const QVariant &value) {
            if (self) self->chooseCategory(value.toString());
        },
        _categoryHolder);
    _categoryTile->setObjectName(QStringLiteral("community-editor-category-select"));
    _categoryHolder->layout()->addWidget(_categoryTile);
}

// Shows at most one of the fixed rows: the read-only one while editing, the loading one while
// creating without categories. Once those have arrived neither shows, and the select tile takes
// their place.
void CommunityAddEditPage::_renderCategory() {
    const QString title = appText(MessageKeys::communityCategoryLabel);
    _categoryReadOnly->setVisible(_isEditing);
    _categoryLoading->setVisible(!_isEditing && _categoriesLoading);
    _categoryReadOnlyTitle->setText(title);
    _categoryReadOnlyValue->setText(_category.isEmpty() ? title : editorCategoryLabel(this, _category));
    editorSetColor(_categoryReadOnlyValue, SharedSchemeColors::of(this).onSurfaceVariant);
    // Joins title and value into one name for assistive technology. It reads the value back from
    // the label, so it has to follow the setText above.
    _categoryReadOnly->setAccessibleName(title + QStringLiteral(": ") + _categoryReadOnlyValue->text());
    _categoryLoadingText->setText(appText(MessageKeys::communityCategoryLoading));
}

// Lays out the box without any text or icon; _renderJoinType fills it on each render and language
// change. It holds labels alone, so the join type can be read here but not changed.
void CommunityAddEditPage::_buildJoinBox() {
    auto *column = new QVBoxLayout(_joinBox);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    _joinIcon = new QLabel(_joinBox);
    head->addWidget(_joinIcon);
    _joinTitle = editorLabel(QStringLiteral("titleSmall"), _joinBox);
    head->addWidget(_joinTitle, 1);
    _joinLabel = editorLabel(QStringLiteral("titleSmall"), _joinBox);
    _joinLabel->setObjectName(QStringLiteral("community-editor-join-type-label"));
    head->addWidget(_joinLabel);
    column->addLayout(head);
    _joinHint = editorLabel(QStringLiteral("bodySmall"), _joinBox);
    column->addWidget(_joinHint);
}

void CommunityAddEditPage::_renderJoinType() {
    // The loaded join type counts for a public community alone. One with isPublic false and "open"
    // still shows the lock and the invitation texts, while isPublic true with "review" shows the
    // review look. This affects the display, not the request.
    const QString joinType = _community && _community->isPublic ? _community->joinType : QStringLiteral("invite");
    const EditorJoinLook look = editorJoinLook(joinType);
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    QColor tint = colors.primary;
    tint.setAlphaF(0.08);
    static_cast<SharedRoundedBox *>(_joinBox)->setLook(tint, QColor(Qt::transparent), 12);
    // This runs on every render, so the icon is bound again just when its name differs from the
    // last one bound. The binding takes a function, which reads the primary colour from the page
    // when called.
    if (_joinIconName != QLatin1String(look.icon)) {
        _joinIconName = QString::fromLatin1(look.icon);
        sharedBindLineIcon(_joinIcon, _joinIconName, [this] { return SharedSchemeColors::of(this).primary; }, 20);
    }
    _joinTitle->setText(appText(MessageKeys::communityJoinTypeLabel));
    _joinLabel->setText(look.label);
    editorSetColor(_joinLabel, colors.primary);
    _joinHint->setText(look.hint);
    editorSetColor(_joinHint, colors.onSurfaceVariant);
    _joinBox->setAccessibleName(_joinTitle->text() + QStringLiteral(": ") + look.label);
}

// Writes labels, placeholders and the line under each field, which holds the error if there is one
// and the hint otherwise. The same text becomes the field's accessible description, so a screen
// reader can announce the error with the field. Language changes come through here as well as
// validation.
void CommunityAddEditPage::_renderFieldMessages() {
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    const QString nameLabel = appText(MessageKeys::communityNameLabel);
    const QString nameHint = appText(MessageKeys::communityNameHint);
    _nameLabel->setText(nameLabel);
    _nameField->setPlaceholderText(nameHint);
    _nameField->setAccessibleName(nameLabel);
    _nameField->setAccessibleDescription(_nameErrorText.isEmpty() ? nameHint : _nameErrorText);
    _nameHelper->setText(_nameErrorText.isEmpty() ? nameHint : _nameErrorText);
    editorSetColor(_nameHelper, _nameErrorText.isEmpty() ? colors.onSurfaceVariant : editorErrorColor());
    editorSetColor(_nameCounter, colors.onSurfaceVariant);

    const QString descriptionLabel = appText(MessageKeys::communityDescriptionLabel);
    const QString descriptionHint = appText(MessageKeys::communityDescriptionHint);
    _descriptionLabel->setText(descriptionLabel);
    _descriptionField->setPlaceholderText(descriptionHint);
    _descriptionField->setAccessibleName(descriptionLabel);
    _descriptionField->setAccessibleDescription(_descriptionErrorText.isEmpty() ? descriptionHint : _descriptionErrorText);
    _descriptionHelper->setText(_descriptionErrorText.isEmpty() ? descriptionHint : _descriptionErrorText);
    editorSetColor(_descriptionHelper, _descriptionErrorText.isEmpty() ? colors.onSurfaceVariant : editorErrorColor());
    editorSetColor(_descriptionCounter, colors.onSurfaceVariant);
}

// Sets the texts that depend on language and mode, and leaves the rest to the render helpers. It
// changes neither _saving nor _loading, so a language switch can happen in the middle of either.
void CommunityAddEditPage::_retranslate() {
    setTitle(appText(_isEditing ? MessageKeys::communityEditTitle : MessageKeys::communityCreateTitle));
    _signedOutPanel->setTexts(appText(MessageKeys::communityAuthRequired), appText(MessageKeys::communityCreateLoginDescription));
    _retry->setText(appText(MessageKeys::communityRetryAction));
    _retry->setAccessibleName(_retry->text());

    _renderFieldMessages();

    const QString submitLabel = appText(_isEditing ? MessageKeys::save : MessageKeys::communityCreateAction);
    // The button shows just an icon, so the tooltip and the accessible name are what tells the
    // user whether it saves or creates.
    _submitButton->setToolTip(sharedPlainToolTip(submitLabel));
    _submitButton->setAccessibleName(submitLabel);
    // The select row's title is fixed when it is made.
    if (_categoryTile) _rebuildCategoryTile();
    // The category value and the join texts are looked up afresh by these calls, so they follow
    // the new language too.
    _renderCategory();
    _renderJoinType();
}

} // namespace inkvale
