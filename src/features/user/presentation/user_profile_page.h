#pragma once

#include "app/platform/ui_task.h"
#include "features/social_core/domain/user_session_state.h"
#include "features/user/presentation/user_auth_page_chrome.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace inkvale {

class AppClipboardService;
class AppFilePicker;
class AppSettingsNotifier;
class CharacterAvatarRepository;
class StoryWorkspaceRepository;
class UserSessionNotifier;

// The author's public profile: pen name, avatar and bio of the signed-in account, its user ID
// and e-mail, and the way to the account settings. A guest edits only the local pen name,
// which is also the author of local works. While the session is restored it shows a card.
class UserProfilePage : public UserAuthPageChrome {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<UserSessionNotifier> session;
        std::shared_ptr<AppSettingsNotifier> settings;
        std::shared_ptr<CharacterAvatarRepository> avatars;
        std::shared_ptr<StoryWorkspaceRepository> workspace;
        std::shared_ptr<AppClipboardService> clipboard;
        std::shared_ptr<AppFilePicker> filePicker;
        bool desktopSurface = false;
    };

    explicit UserProfilePage(Services services, QWidget *parent = nullptr);

    // The avatar shown and saved with the profile; nothing when the identity's is used.
    const std::optional<QString> &pendingAvatar() const { return _pendingAvatar; }
    bool isAvatarBusy() const { return _avatarBusy; }

private:
    void _buildRestoring();
    void _buildEditor();
    void _buildGuest();
    void _onSessionChanged();
    void _syncProfileDraft(const UserSessionState &state);
    void _refresh();
    void _refreshAvatar();
    void _retranslate();
    void _share();
    void _copyUserId();
    UiTask<> _submitProfileUpdate();
    UiTask<> _pickAvatar();
    UiTask<> _uploadAvatar();
    UiTask<> _applyAvatar(QString address);
    UiTask<> _saveLocalPenName();
    void _setAvatarBusy(bool busy);

    Services _services;
    std::optional<QString> _pendingAvatar;
    bool _avatarBusy = false;
    std::optional<QString> _syncedName;
    std::optional<QString> _syncedAvatar;
    std::optional<QString> _syncedBio;
    // Bio text kept within its limit while typing.
    QString _lastBio;

    QToolButton *_shareButton = nullptr;

    QWidget *_restoring = nullptr;
    QWidget *_restoringAvatarSlot = nullptr;
    QLabel *_restoringTitle = nullptr;
    QLabel *_restoringHint = nullptr;

    QWidget *_editor = nullptr;
    QLabel *_editorTitle = nullptr;
    QWidget *_avatarSlot = nullptr;
    QWidget *_avatar = nullptr;
    QPushButton *_library = nullptr;
    QPushButton *_upload = nullptr;
    LabeledField _name;
    QLabel *_email = nullptr;
    QWidget *_userIdRow = nullptr;
    QLabel *_userIdLabel = nullptr;
    QLabel *_userId = nullptr;
    QToolButton *_copyId = nullptr;
    QLabel *_bioLabel = nullptr;
    QPlainTextEdit *_bio = nullptr;
    QLabel *_bioNote = nullptr;
    QPushButton *_save = nullptr;
    QLabel *_sessionError = nullptr;
    QPushButton *_manage = nullptr;
    QLabel *_manageTitle = nullptr;
    QLabel *_manageDescription = nullptr;

    QWidget *_guest = nullptr;
    QLabel *_guestTitle = nullptr;
    LabeledField _guestName;
    QPushButton *_guestSave = nullptr;
    QLabel *_guestNote = nullptr;
    QPushButton *_guestSignIn = nullptr;
};

} // namespace inkvale
