/*
 * Shows one of three panels, chosen from the session state: a placeholder while the session is
 * restored, an editor for a signed-in account, or a pen-name form for a guest. Session changes
 * first copy server values into the fields, then _refresh derives visibility, notes, colours and
 * button states from the session, the settings and the typed text. The _synced members hold the
 * server values last copied, which lets unsaved typing survive unrelated state changes. Saving
 * runs in coroutines; those that rename local works are free functions that touch no widget, so
 * their work does not depend on the page.
 */
#include "features/user/presentation/user_profile_page.h"

#include "app/app_theme.h"
#include "app/app_theme_tokens.h"
#include "app/navigation/app_router.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_snack_bar.h"
#include "features/cover/data/cover_image_picker.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/social_core/domain/storage_quota_exceeded_exception.h"
#include "features/story/data/character_avatar_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/story/presentation/story_character_avatar_sheets.h"
#include "features/upload/presentation/storage_quota_exceeded_dialog.h"
#include "features/user/application/user_session_notifier.h"
#include "shared/presentation/user_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/form_input_rules.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/user_avatar.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace inkvale {

namespace {
// Both limits count what FormInputRules::visibleLength returns, not QString::size(). They only
// stop typing; whether a text may be saved is decided by isPenName and isBio.
constexpr int penNameLimit = 30;
constexpr int bioLimit = 200;

QPushButton *profileButton(const QString &objectName, const char *kind, QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setProperty("appButton", QLatin1String(kind));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void setButtonText(QAbstractButton *button, const QString &text) {
    button->setText(text);
    button->setAccessibleName(text);
}

// Typing past the limit of visible characters is undone; text set by the page itself is not limited.
void limitVisibleLength(QLineEdit *edit, int limit) {
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, limit](const QString &text) {
        if (FormInputRules::visibleLength(text) <= limit) {
            edit->setProperty("withinLimit", text);
            return;
        }
        edit->setText(edit->property("withinLimit").toString());
    });
}

// A state error's own message, otherwise the error's text.
QString errorMessageOf(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const StateError &failure) {
        return failure.message();
    } catch (...) {
    }
    return describeException(error);
}

// Only a missing value stays missing. A blank one becomes an empty string that is still present,
// so both callers test isEmpty() as well.
std::optional<QString> trimmedOrNothing(const std::optional<QString> &value) {
    if (!value) return std::nullopt;
    return TextRules::trim(*value);
}

// The profile, then the local works' author and the pen name: one run that ends also when the
// page closed meanwhile, so the works never keep a name the account no longer has.
QCoro::Task<> saveProfileAndPenName(std::shared_ptr<UserSessionNotifier> session, std::shared_ptr<AppSettingsNotifier> settings,
                                    std::shared_ptr<StoryWorkspaceRepository> workspace, UserProfileChanges changes,
                                    QString oldName, QString newName) {
    // Comes first and is not caught here: if the account refuses the change, the exception leaves
    // before the works or the pen name are touched.
    co_await session->updateProfile(changes);
    // Works are renamed only from a known old name to a different one. From "Ann" to "Anna" the
    // repository is called with "Anna" first and "Ann" second; from "Ann" to "Ann", or from an
    // empty name, it is not called.
    if (!oldName.isEmpty() && oldName != newName && workspace) {
        try {
            co_await workspace->syncLocalWorkAuthor(newName, oldName);
        } catch (...) {
            // The profile is saved; local works keep their author until the next rename.
        }
    }
    // An exception from here reaches the caller although the profile has already been updated.
    if (!newName.isEmpty() && settings) co_await settings->updatePenName(newName);
}

// The caller must pass a non-null repository. The parameters are values because the task runs
// detached, and a reference could dangle once the caller has finished.
QCoro::Task<> syncLocalWorksAuthor(std::shared_ptr<StoryWorkspaceRepository> works, QString author, QString former) {
    try {
        co_await works->syncLocalWorkAuthor(author, former);
    } catch (...) {
        // Renaming local works is best effort.
    }
}

// The guest's pen name; then the local works' author is renamed on its own, also when the page
// closed meanwhile.
QCoro::Task<> saveLocalPenNameAndWorks(std::shared_ptr<AppSettingsNotifier> settings,
                                       std::shared_ptr<StoryWorkspaceRepository> workspace, QString name, QString previous) {
    try {
        co_await settings->updatePenName(name);
    } catch (...) {
        // The new name is published even when it could not be written; it is saved again with the next change.
    }
    // Detached so that the guest's confirmation does not wait for the works to be renamed.
    if (workspace) detachTask(syncLocalWorksAuthor(workspace, name, previous), QStringLiteral("user-profile"));
}
} // namespace

// The base class is initialised before _services, so desktopSurface is read before services is
// moved from; the body must use _services. The three panels are built before the connections
// because _refresh dereferences widgets from all of them. The closing _onSessionChanged takes in a
// session that is already signed in, for which no stateChanged signal would arrive.
UserProfilePage::UserProfilePage(Services services, QWidget *parent)
    : UserAuthPageChrome(services.desktopSurface, parent), _services(std::move(services)) {
    setObjectName(QStringLiteral("userProfilePage"));
    _shareButton = new QToolButton(this);
    _shareButton->setObjectName(QStringLiteral("user-profile-share-button"));
    _shareButton->setAutoRaise(true);
    _shareButton->setIconSize(QSize(22, 22));
    connect(_shareButton, &QToolButton::clicked, this, &UserProfilePage::_share);
    addTrailingAction(_shareButton);

    _buildRestoring();
    _buildEditor();
    _buildGuest();
    column()->addStretch(1);

    if (_services.session) {
        connect(_services.session.get(), &UserSessionNotifier::stateChanged, this, &UserProfilePage::_onSessionChanged);
    }
    // Lets an empty guest field pick up a pen name that reaches the settings after the page was
    // built.
    if (_services.settings) connect(_services.settings.get(), &AppSettingsNotifier::changed, this, &UserProfilePage::_refresh);
    followUserTheme(this, [this] {
        sharedBindLineIcon(_shareButton, QStringLiteral("publish"), [] { return userTheme().scheme.onSurface; }, 22);
        _refresh();
    });
    connectRetranslate(this, [this] { _retranslate(); });
    _onSessionChanged();
}

void UserProfilePage::_buildRestoring() {
    _restoring = new QFrame(this);
    _restoring->setObjectName(QStringLiteral("user-profile-restoring"));
    _restoring->setProperty("appCard", true);
    auto *row = new QHBoxLayout(_restoring);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    _restoringAvatarSlot = new QWidget(_restoring);
    _restoringAvatarSlot->setFixedSize(56, 56);
    // Passing the slot to the constructor installs the layout on it and hands over ownership, so
    // the pointer need not be kept. The avatar itself is added in _refresh; the slot's fixed size
    // keeps the row from shifting when it is replaced.
    new QHBoxLayout(_restoringAvatarSlot);
    _restoringAvatarSlot->layout()->setContentsMargins(0, 0, 0, 0);
    row->addWidget(_restoringAvatarSlot);
    auto *texts = new QVBoxLayout;
    _restoringTitle = UserAuthPageChrome::plainLabel("titleMedium", _restoring);
    _restoringHint = UserAuthPageChrome::plainLabel("bodySmall", _restoring);
    texts->addWidget(_restoringTitle);
    texts->addWidget(_restoringHint);
    row->addLayout(texts, 1);
    column()->addWidget(_restoring);
}

void UserProfilePage::_buildEditor() {
    _editor = new QWidget(this);
    _editor->setObjectName(QStringLiteral("user-profile-editor"));
    auto *layout = new QVBoxLayout(_editor);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    _editorTitle = UserAuthPageChrome::plainLabel("titleMedium", _editor);
    layout->addWidget(_editorTitle);

    _avatarSlot = new QWidget(_editor);
    // The avatar is built with 56, half of this side, just as the restoring slot of 56 goes with
    // 28. Each pair has to change together.
    _avatarSlot->setFixedSize(112, 112);
    new QHBoxLayout(_avatarSlot);
    _avatarSlot->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_avatarSlot, 0, Qt::AlignHCenter);

    auto *avatarButtons = new QHBoxLayout;
    avatarButtons->addStretch(1);
    _library = profileButton(QStringLiteral("user-profile-avatar-library"), "outlined", _editor);
    _upload = profileButton(QStringLiteral("user-profile-avatar-upload"), "outlined", _editor);
    // Has to stay a child of the upload button: _refresh finds it there by type and dereferences
    // the result without a check. It takes the place of the button's icon, which is removed while
    // an avatar is being saved.
    auto *ring = new SharedProgressRing(16, QColor(), _upload);
    ring->setObjectName(QStringLiteral("user-profile-avatar-busy"));
    ring->move(12, 12);
    ring->hide();
    avatarButtons->addWidget(_library);
    avatarButtons->addWidget(_upload);
    avatarButtons->addStretch(1);
    layout->addLayout(avatarButtons);
    connect(_library, &QPushButton::clicked, this, [this] { detachTask(this, _pickAvatar(), QStringLiteral("user-profile")); });
    connect(_upload, &QPushButton::clicked, this, [this] { detachTask(this, _uploadAvatar(), QStringLiteral("user-profile")); });

    _name = addField(layout, QStringLiteral("user-profile-pen-name"));
    limitVisibleLength(_name.edit, penNameLimit);
    connect(_name.edit, &QLineEdit::textChanged, this, &UserProfilePage::_refresh);

    _email = UserAuthPageChrome::plainLabel("bodySmall", _editor, QStringLiteral("user-profile-email"));
    layout->addWidget(_email);

    _userIdRow = new QWidget(_editor);
    auto *idRow = new QHBoxLayout(_userIdRow);
    idRow->setContentsMargins(0, 0, 0, 0);
    _userIdLabel = UserAuthPageChrome::plainLabel("bodySmall", _userIdRow);
    _userIdLabel->setWordWrap(false);
    _userId = UserAuthPageChrome::plainLabel("bodyMedium", _userIdRow, QStringLiteral("user-profile-user-id"));
    _userId->setWordWrap(false);
    // Lets the id be selected with the mouse, as an alternative to the copy button.
    _userId->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _copyId = new QToolButton(_userIdRow);
    _copyId->setObjectName(QStringLiteral("user-profile-copy-user-id"));
    _copyId->setAutoRaise(true);
    connect(_copyId, &QToolButton::clicked, this, &UserProfilePage::_copyUserId);
    idRow->addWidget(_userIdLabel);
    idRow->addWidget(_userId);
    idRow->addWidget(_copyId);
    idRow->addStretch(1);
    layout->addWidget(_userIdRow);

    _bioLabel = UserAuthPageChrome::plainLabel("bodySmall", _editor);
    _bio = new QPlainTextEdit(_editor);
    _bio->setObjectName(QStringLiteral("user-profile-bio"));
    _bio->setProperty("appField", true);
    // Tab moves on to the next control instead of inserting a tab character into the bio.
    _bio->setTabChangesFocus(true);
    // Room for three lines plus 28 pixels: a line spacing of 20 gives 3 * 20 + 28 = 88. The font
    // is measured once, while the page is built.
    _bio->setFixedHeight(_bio->fontMetrics().lineSpacing() * 3 + 28);
    _bioLabel->setBuddy(_bio);
    _bioNote = UserAuthPageChrome::plainLabel("bodySmall", _editor, QStringLiteral("user-profile-bio-note"));
    layout->addWidget(_bioLabel);
    layout->addWidget(_bio);
    layout->addWidget(_bioNote);
    // A change is undone only if it takes a focused field from within the limit to beyond it: 200
    // visible characters plus one go back to 200. If _lastBio is already longer, edits pass, so a
    // bio of 250 can be shortened to 249 and onwards. The blocker keeps setPlainText from calling
    // this handler again, and the cursor is moved because setPlainText puts it at the start.
    connect(_bio, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = _bio->toPlainText();
        // Only typing is held to the limit: a longer bio from the server stays visible as it is.
        if (_bio->hasFocus() && FormInputRules::visibleLength(text) > bioLimit &&
            FormInputRules::visibleLength(_lastBio) <= bioLimit) {
            const QSignalBlocker block(_bio);
            _bio->setPlainText(_lastBio);
            _bio->moveCursor(QTextCursor::End);
        } else {
            _lastBio = text;
        }
        _refresh();
    });

    _save = profileButton(QStringLiteral("user-profile-save"), "filled", _editor);
    connect(_save, &QPushButton::clicked, this, [this] { detachTask(this, _submitProfileUpdate(), QStringLiteral("user-profile")); });
    layout->addWidget(_save);
    _sessionError = UserAuthPageChrome::plainLabel("bodyMedium", _editor, QStringLiteral("user-profile-session-error"));
    layout->addWidget(_sessionError);

    _manage = new QPushButton(_editor);
    _manage->setObjectName(QStringLiteral("user-profile-account-manage"));
    _manage->setCursor(Qt::PointingHandCursor);
    _manage->setMinimumHeight(64);
    auto *manageRow = new QHBoxLayout(_manage);
    manageRow->setContentsMargins(16, 10, 16, 10);
    auto *manageIcon = new QLabel(_manage);
    manageIcon->setObjectName(QStringLiteral("user-profile-account-manage-icon"));
    auto *manageTexts = new QVBoxLayout;
    _manageTitle = UserAuthPageChrome::plainLabel("bodyMedium", _manage);
    _manageDescription = UserAuthPageChrome::plainLabel("bodySmall", _manage);
    manageTexts->addWidget(_manageTitle);
    manageTexts->addWidget(_manageDescription);
    auto *chevron = new QLabel(_manage);
    chevron->setObjectName(QStringLiteral("user-profile-account-manage-chevron"));
    // These labels lie on top of the button and would otherwise take the mouse events, leaving
    // only the gaps between them clickable.
    for (QWidget *part : {static_cast<QWidget *>(manageIcon), static_cast<QWidget *>(_manageTitle),
                          static_cast<QWidget *>(_manageDescription), static_cast<QWidget *>(chevron)}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    manageRow->addWidget(manageIcon);
    manageRow->addLayout(manageTexts, 1);
    manageRow->addWidget(chevron);
    connect(_manage, &QPushButton::clicked, this, [this] {
        if (AppRouter *router = AppRouter::of(this)) {
            router->pushNamed(QStringLiteral("settings-group"), {{QStringLiteral("groupId"), QStringLiteral("account")}});
        }
    });
    layout->addSpacing(8);
    layout->addWidget(_manage);
    column()->addWidget(_editor);
}

void UserProfilePage::_buildGuest() {
    _guest = new QWidget(this);
    _guest->setObjectName(QStringLiteral("user-profile-guest"));
    auto *layout = new QVBoxLayout(_guest);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    _guestTitle = UserAuthPageChrome::plainLabel("titleMedium", _guest);
    layout->addWidget(_guestTitle);
    _guestName = addField(layout, QStringLiteral("user-profile-guest-pen-name"));
    limitVisibleLength(_guestName.edit, penNameLimit);
    connect(_guestName.edit, &QLineEdit::textChanged, this, &UserProfilePage::_refresh);
    // Return presses the save button, so a name that disables the button cannot be submitted from
    // the keyboard either.
    connect(_guestName.edit, &QLineEdit::returnPressed, this, [this] {
        if (_guestSave->isEnabled()) _guestSave->click();
    });
    _guestSave = profileButton(QStringLiteral("user-profile-guest-save"), "filled", _guest);
    connect(_guestSave, &QPushButton::clicked, this, [this] { detachTask(this, _saveLocalPenName(), QStringLiteral("user-profile")); });
    layout->addWidget(_guestSave);
    _guestNote = UserAuthPageChrome::plainLabel("bodySmall", _guest, QStringLiteral("user-profile-guest-note"));
    layout->addWidget(_guestNote);
    _guestSignIn = profileButton(QStringLiteral("user-profile-guest-sign-in"), "outlined", _guest);
    connect(_guestSignIn, &QPushButton::clicked, this, [this] {
        if (AppRouter *router = AppRouter::of(this)) router->pushNamed(QStringLiteral("login"));
    });
    layout->addWidget(_guestSignIn);
    column()->addWidget(_guest);
}

// Sets the texts that depend only on the language. The notes also depend on what has been typed,
// so they are left to the closing _refresh.
void UserProfilePage::_retranslate() {
    const AppLocalizations t(LocalizationRuntime::current());
    setTitle(t.userProfileTitle());
    const QString share = appText(QStringLiteral("communityShareAction"));
    _shareButton->setToolTip(share);
    _shareButton->setAccessibleName(share);
    _restoringTitle->setText(t.userSessionRestoring());
    _restoringHint->setText(t.userSessionRestoringHint());
    _editorTitle->setText(t.userProfileEditSection());
    _guestTitle->setText(t.userProfileEditSection());
    setButtonText(_library, appText(MessageKeys::userProfileAvatarLibrary));
    setButtonText(_upload, appText(MessageKeys::userProfileUploadAvatar));
    setFieldLabel(_name, t.userDisplayNameLabel());
    setFieldLabel(_guestName, t.userDisplayNameLabel());
    _guestName.edit->setPlaceholderText(t.settingsPenNamePlaceholder());
    _userIdLabel->setText(appText(MessageKeys::userProfileUserId));
    const QString copyTip = appText(MessageKeys::userProfileCopyUserId);
    _copyId->setToolTip(copyTip);
    _copyId->setAccessibleName(copyTip);
    _bioLabel->setText(t.userBioLabel());
    _bio->setAccessibleName(t.userBioLabel());
    _bio->setPlaceholderText(t.userBioHint());
    setButtonText(_save, t.userProfileSave());
    setButtonText(_guestSave, t.userProfileSave());
    _manageTitle->setText(t.userProfileAccountManageTitle());
    _manageDescription->setText(t.userProfileAccountManageDescription());
    _manage->setAccessibleName(t.userProfileAccountManageTitle());
    _guestNote->setText(appText(MessageKeys::userProfileGuestNote));
    setButtonText(_guestSignIn, t.userGoToLogin());
    _refresh();
}

// The draft is synchronised before _refresh, which validates and displays the field contents. In a
// state that is not authenticated the editor's fields are left as they are.
void UserProfilePage::_onSessionChanged() {
    const UserSessionState state = _services.session ? _services.session->state() : UserSessionState{};
    if (state.isAuthenticated()) _syncProfileDraft(state);
    _refresh();
}

// Requires a state with an identity, which it dereferences. Each value is compared with the one
// last copied and not with the field: if the session merely turns busy, the server name is
// unchanged and a half-typed name stays. If the server name changes from "Ann" to "Anna", the
// field is overwritten, including unsaved typing.
void UserProfilePage::_syncProfileDraft(const UserSessionState &state) {
    const UserIdentity &identity = *state.identity;
    const QString name = identity.displayName;
    if (name != _syncedName) {
        if (_name.edit->text() != name) _name.edit->setText(name);
        // Moves the typing limit's fallback along with the field, so that an undone keystroke
        // restores this name and not the one before it.
        _name.edit->setProperty("withinLimit", name);
        _syncedName = name;
    }
    const QString trimmedName = TextRules::trim(name);
    // Gives an app without a pen name the account's name. A pen name that is not blank is left
    // alone, and a blank account name is never written. The task is detached because this method
    // is no coroutine and cannot wait.
    if (!trimmedName.isEmpty() && _services.settings && TextRules::trim(_services.settings->value().penName).isEmpty()) {
        detachTask(_services.settings->updatePenName(trimmedName), QStringLiteral("user-profile"));
    }
    const std::optional<QString> avatar = trimmedOrNothing(identity.avatarUrl);
    if (avatar != _syncedAvatar) {
        // A changed server avatar replaces a pending choice. An empty address counts as no avatar,
        // while _syncedAvatar keeps the raw trimmed value so that the next comparison is against
        // the same form.
        _pendingAvatar = avatar && !avatar->isEmpty() ? avatar : std::nullopt;
        _syncedAvatar = avatar;
    }
    const QString bio = identity.bio.value_or(QString());
    if (bio != _syncedBio) {
        // Must precede setPlainText, whose textChanged handler compares against _lastBio. With the
        // field focused and a server bio of 250, the old shorter _lastBio would make the handler
        // treat the new text as typing past the limit and undo it.
        _lastBio = bio;
        if (_bio->toPlainText() != bio) _bio->setPlainText(bio);
        _syncedBio = bio;
    }
}

// Can be run at any time after construction and as often as needed, since it derives the display
// from current state. It also runs inside itself when it fills the guest field, because that emits
// textChanged.
void UserProfilePage::_refresh() {
    const UserSessionState state = _services.session ? _services.session->state() : UserSessionState{};
    const AppLocalizations t(LocalizationRuntime::current());
    const AppTheme &theme = userTheme();
    const bool restoring = state.status == UserSessionStatus::bootstrapping;
    const bool signedIn = !restoring && state.isAuthenticated();
    _restoring->setVisible(restoring);
    _editor->setVisible(signedIn);
    _guest->setVisible(!restoring && !signedIn);
    // Relies on isAuthenticated() implying an identity, as does the signed-in branch below. The &&
    // keeps the id from being read for a guest, whose identity may be absent.
    _shareButton->setVisible(signedIn && !TextRules::isBlank(state.identity->id));

    if (restoring) {
        // Removes the avatar of the previous run. The layout is not a widget, so the search passes
        // over it; on the first run it finds nothing, and deleting a null pointer does nothing.
        delete _restoringAvatarSlot->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        // While restoring, an identity may already be present. Its name and picture are used only
        // if it is an account; otherwise the avatar gets an empty name and no address.
        const bool account = state.identity && state.identity->kind == UserIdentityKind::authenticated;
        auto *avatar = new AccountAvatar(account ? state.identity->displayName : QString(),
                                         account ? state.identity->avatarUrl : std::nullopt, 28, QIcon(),
                                         _restoringAvatarSlot);
        _restoringAvatarSlot->layout()->addWidget(avatar);
        _restoringHint->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
    }

    if (signedIn) {
        const UserIdentity &identity = *state.identity;
        const QString name = _name.edit->text();
        // An empty name shows the ordinary hint and not an error. The save button does not share
        // this leniency, as it asks isPenName directly.
        const bool nameInvalid = !name.isEmpty() && !FormInputRules::isPenName(name);
        setNote(_name, nameInvalid ? t.userDisplayNameInvalid() : t.userDisplayNameHint(), nameInvalid);
        const QString email = identity.email.value_or(QString());
        _email->setText(email);
        _email->setVisible(!TextRules::isBlank(email));
        _email->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
        _userIdRow->setVisible(identity.inkvaleNumericId.has_value());
        _userId->setText(identity.inkvaleNumericId.value_or(QString()));
        sharedBindLineIcon(_copyId, QStringLiteral("document"), [] { return userTheme().scheme.onSurfaceVariant; }, 16);
        const bool bioValid = FormInputRules::isBio(_bio->toPlainText());
        _bioNote->setText(bioValid ? t.userBioHint() : t.userBioInvalid());
        _bioNote->setStyleSheet(
            QStringLiteral("color: %1;").arg((bioValid ? theme.scheme.onSurfaceVariant : theme.scheme.error).name()));
        _save->setEnabled(state.status != UserSessionStatus::busy && FormInputRules::isPenName(name) && bioValid);
        const std::optional<QString> message = state.errorMessage;
        const bool showsError = message && !TextRules::isBlank(*message);
        _sessionError->setText(showsError ? *message : QString());
        _sessionError->setVisible(showsError);
        _sessionError->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.error.name()));
        _library->setEnabled(!_avatarBusy);
        _upload->setEnabled(!_avatarBusy);
        _upload->findChild<SharedProgressRing *>()->setVisible(_avatarBusy);
        _library->setIcon(sharedLineIcon(QStringLiteral("image"), theme.scheme.primary, 18));
        _upload->setIcon(_avatarBusy ? QIcon() : sharedLineIcon(QStringLiteral("addPhoto"), theme.scheme.primary, 18));
        // The selector names the button itself, so its background and border do not spread to the
        // labels inside it. The name must match the object name given in _buildEditor; the icon
        // and chevron lookups below depend on theirs in the same way and would dereference null
        // after a one-sided rename.
        _manage->setStyleSheet(QStringLiteral("QPushButton#user-profile-account-manage { text-align: left; background: %1;"
                                              " border: 1px solid %2; border-radius: 16px; }")
                                   .arg(AppColors::css(theme.tokens.cardSurface), AppColors::css(theme.scheme.outlineVariant)));
        _manageDescription->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
        _manage->findChild<QLabel *>(QStringLiteral("user-profile-account-manage-icon"))
            ->setPixmap(sharedLineIcon(QStringLiteral("people"), theme.scheme.primary, 24).pixmap(24, 24));
        _manage->findChild<QLabel *>(QStringLiteral("user-profile-account-manage-chevron"))
            ->setPixmap(sharedLineIcon(QStringLiteral("chevronRight"), theme.scheme.onSurfaceVariant, 20).pixmap(20, 20));
        _refreshAvatar();
    } else if (!restoring) {
        const QString stored = _services.settings ? _services.settings->value().penName : QString();
        // The stored pen name is offered only to an empty field, so it does not replace what the
        // guest is typing. setText emits textChanged and runs _refresh again; that inner run finds
        // the field filled and skips this block, which ends the recursion.
        if (_guestName.edit->text().isEmpty() && !stored.isEmpty()) {
            _guestName.edit->setText(stored);
            _guestName.edit->setProperty("withinLimit", stored);
        }
        const QString name = _guestName.edit->text();
        const bool nameInvalid = !name.isEmpty() && !FormInputRules::isPenName(name);
        setNote(_guestName, nameInvalid ? t.userDisplayNameInvalid() : t.userDisplayNameHint(), nameInvalid);
        // _saveLocalPenName does not validate the name again, so this condition is what keeps an
        // invalid one from being stored.
        _guestSave->setEnabled(FormInputRules::isPenName(name));
        _guestNote->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
    }
}

// Called on every _refresh in the signed-in state, hence on each keystroke, so the avatar is
// rebuilt only when its key changes. Typing in the bio keeps the widget; a new name or picture
// replaces it.
void UserProfilePage::_refreshAvatar() {
    const UserSessionState state = _services.session ? _services.session->state() : UserSessionState{};
    // A picture chosen but not yet confirmed by the account takes precedence over the one in the
    // identity, so the choice is visible at once.
    const std::optional<QString> shown =
        _pendingAvatar ? _pendingAvatar : (state.identity ? state.identity->avatarUrl : std::nullopt);
    const QString letterSource = TextRules::trim(_name.edit->text());
    // The line break keeps the two parts apart: without it, "ab" with "c" and "a" with "bc" would
    // give the same key.
    const QString key = shown.value_or(QString()) + QLatin1Char('\n') + letterSource;
    if (_avatar && _avatar->property("avatarKey").toString() == key) return;
    delete _avatar;
    _avatar = new AccountAvatar(letterSource, shown, 56, QIcon(), _avatarSlot);
    _avatar->setObjectName(QStringLiteral("user-profile-avatar"));
    _avatar->setProperty("avatarKey", key);
    _avatarSlot->layout()->addWidget(_avatar);
    // A widget created under a parent that is already visible starts hidden, so it is shown
    // explicitly.
    _avatar->show();
}

// Opens the share page with a title, a path and, if the bio is not blank, a subtitle. The state is
// read again here instead of relying on the button's visibility, and nothing happens without an id
// or a router.
void UserProfilePage::_share() {
    const UserSessionState state = _services.session ? _services.session->state() : UserSessionState{};
    if (!state.isAuthenticated()) return;
    const QString id = TextRules::trim(state.identity->id);
    AppRouter *router = AppRouter::of(this);
    if (id.isEmpty() || !router) return;
    QList<std::pair<QString, QString>> query = {
        {QStringLiteral("title"), state.identity->displayName},
        {QStringLiteral("path"), QStringLiteral("/community-author/") + QString::fromLatin1(QUrl::toPercentEncoding(id))}};
    const QString bio = TextRules::trim(state.identity->bio.value_or(QString()));
    if (!bio.isEmpty()) query.append({QStringLiteral("subtitle"), bio});
    router->pushNamed(QStringLiteral("entity-share"), {}, query);
}

// Takes the id from the label, so exactly what is displayed gets copied. Without a clipboard
// service the text goes to Qt's clipboard directly.
void UserProfilePage::_copyUserId() {
    const QString id = _userId->text();
    if (id.isEmpty()) return;
    if (_services.clipboard) {
        detachTask(_services.clipboard->copyText(id), QStringLiteral("user-profile"));
    } else {
        QGuiApplication::clipboard()->setText(id);
    }
    AppSnackBar::show(this, appText(MessageKeys::userProfileUserIdCopied));
}

// Flag and display change together, so the two avatar buttons and the progress ring cannot
// disagree with the flag.
void UserProfilePage::_setAvatarBusy(bool busy) {
    _avatarBusy = busy;
    _refresh();
}

// Validates the typed texts, saves them through saveProfileAndPenName and leaves the page on
// success. After a failure the page stays open with the fields as they are.
UiTask<> UserProfilePage::_submitProfileUpdate() {
    const std::shared_ptr<UserSessionNotifier> session = _services.session;
    if (!session) co_return;
    const AppLocalizations t(LocalizationRuntime::current());
    const QString typedName = _name.edit->text();
    const QString typedBio = _bio->toPlainText();
    if (!FormInputRules::isPenName(typedName)) {
        AppSnackBar::show(this, t.userDisplayNameInvalid());
        co_return;
    }
    if (!FormInputRules::isBio(typedBio)) {
        AppSnackBar::show(this, t.userBioInvalid());
        co_return;
    }
    const std::shared_ptr<AppSettingsNotifier> settings = _services.settings;
    const std::shared_ptr<StoryWorkspaceRepository> workspace = _services.workspace;
    // Taken before the update, because the session's state may hold the new name afterwards. The
    // old and new names would then compare equal and the local works would not be renamed.
    const UserSessionState before = session->state();
    const QString oldName = before.identity ? TextRules::trim(before.identity->displayName) : QString();
    const QString newName = TextRules::trim(typedName);
    UserProfileChanges changes;
    changes.displayName = typedName;
    // Carries along an avatar address that is still pending, or no value if there is none.
    changes.avatarUrl = _pendingAvatar;
    changes.bio = typedBio;
    std::exception_ptr failure;
    try {
        co_await saveProfileAndPenName(session, settings, workspace, changes, oldName, newName);
    } catch (...) {
        // A handler must not contain co_await, so the coroutines here only record the exception
        // and deal with it after the try block.
        failure = std::current_exception();
    }
    if (failure) {
        // The session's own message is preferred; the exception's description is used when that
        // message is missing or blank, for example when only storing the pen name failed.
        const std::optional<QString> message = session->state().errorMessage;
        AppSnackBar::show(this, message && !TextRules::isBlank(*message) ? *message : describeException(failure));
        co_return;
    }
    AppSnackBar::show(this, t.saved());
    AppRouter *router = AppRouter::of(this);
    // When there is nothing to go back to, the page stays open and shows only the message.
    if (router && router->canPop()) router->pop();
}

// Dismissing the sheet, or a blank choice, leaves the avatar unchanged. The busy state starts only
// in _applyAvatar, since nothing is being saved while the sheet is open.
UiTask<> UserProfilePage::_pickAvatar() {
    if (_avatarBusy) co_return;
    const std::shared_ptr<CharacterAvatarRepository> avatars = _services.avatars;
    const std::optional<QString> current = _pendingAvatar;
    const std::optional<QString> picked = co_await StoryCharacterAvatarPickerSheet::show(avatars, this, current);
    if (!picked || TextRules::isBlank(*picked)) co_return;
    const QString address = TextRules::trim(*picked);
    co_await _applyAvatar(address);
}

// Runs in four steps: pick an image, crop it, upload it and assign the returned address to the
// profile. Cancelling the first or second step ends the run without a message and before the busy
// state has begun.
UiTask<> UserProfilePage::_uploadAvatar() {
    if (_avatarBusy) co_return;
    const std::shared_ptr<CharacterAvatarRepository> avatars = _services.avatars;
    const std::shared_ptr<AppFilePicker> picker = _services.filePicker;
    if (!avatars || !picker) co_return;
    const std::optional<CoverPickedImage> image = co_await pickCoverImage(picker);
    if (!image) co_return;
    const QByteArray bytes = image->bytes;
    const QSize size(200, 200);
    const QString cropTitle;
    const QString cropHint;
    const std::optional<QByteArray> cropped =
        co_await StoryCharacterAvatarCropSheet::show(this, bytes, 1.0, size, cropTitle, cropHint);
    if (!cropped) co_return;
    _setAvatarBusy(true);
    std::optional<QString> uploaded;
    std::exception_ptr failure;
    // Remembered as a flag because the dialog has to be awaited, which the language forbids inside
    // the handler. The specific handler must stay ahead of the general one, which would otherwise
    // catch this exception too.
    bool quotaFull = false;
    try {
        uploaded = co_await avatars->uploadAccountAvatarImage(*cropped, image->name);
    } catch (const StorageQuotaExceededException &) {
        quotaFull = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // Ends the upload's busy state before any dialog or message. On success _applyAvatar turns it
    // on again for the profile update.
    _setAvatarBusy(false);
    if (quotaFull) {
        co_await showStorageQuotaExceededDialog(this);
        co_return;
    }
    if (failure) {
        AppSnackBar::show(this, appText(MessageKeys::userProfileAvatarUploadFailed, {{QStringLiteral("error"), errorMessageOf(failure)}}));
        co_return;
    }
    const QString address = *uploaded;
    co_await _applyAvatar(address);
}

// The address is taken by value, so the coroutine holds its own copy across the wait. It becomes
// pending before the request, which shows the picture immediately. After a failure it stays
// pending, and Save sends it again unless the session has reported a different avatar since.
UiTask<> UserProfilePage::_applyAvatar(QString address) {
    const std::shared_ptr<UserSessionNotifier> session = _services.session;
    if (!session) co_return;
    _pendingAvatar = address;
    _setAvatarBusy(true);
    const UserSessionState before = session->state();
    const QString identityName = before.identity ? before.identity->displayName : QString();
    UserProfileChanges changes;
    // Sends the name the account already has, so choosing a picture does not also save a
    // half-typed name. Only if that name is blank does the field's text go along. The typed bio is
    // not included either.
    changes.displayName = TextRules::trim(identityName).isEmpty() ? _name.edit->text() : identityName;
    changes.avatarUrl = address;
    std::exception_ptr failure;
    try {
        co_await session->updateProfile(changes);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        AppSnackBar::show(this, appText(MessageKeys::userProfileAvatarUpdateFailed, {{QStringLiteral("error"), errorMessageOf(failure)}}));
    } else {
        const UserSessionState after = session->state();
        const std::optional<QString> refreshed =
            after.identity ? trimmedOrNothing(after.identity->avatarUrl) : std::nullopt;
        // Records the avatar the account now reports, so the next session change does not take it
        // for a new one. If the account reports none, the address just sent stays pending and the
        // picture remains on display.
        _syncedAvatar = refreshed;
        _pendingAvatar = refreshed && !refreshed->isEmpty() ? refreshed : std::optional<QString>(address);
        AppSnackBar::show(this, appText(MessageKeys::userProfileAvatarUpdated));
    }
    // Reached after success and failure alike, because the exception was caught above. Its
    // _refresh also displays the final _pendingAvatar.
    _setAvatarBusy(false);
}

// Stores the trimmed name, then reports it as saved. The previous name is read before the update,
// since afterwards the settings would return the new one and the works to rename could no longer
// be found by their old author.
UiTask<> UserProfilePage::_saveLocalPenName() {
    const std::shared_ptr<AppSettingsNotifier> settings = _services.settings;
    if (!settings) co_return;
    const QString name = TextRules::trim(_guestName.edit->text());
    const QString previous = settings->value().penName;
    co_await saveLocalPenNameAndWorks(settings, _services.workspace, name, previous);
    AppSnackBar::show(this, appText(MessageKeys::settingsPenNameSaved));
}

} // namespace inkvale
