#pragma once

#include "app/platform/ui_task.h"
#include "features/call_for_works/domain/publisher_organization.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace inkvale {

class AppFilePicker;
class CharacterAvatarRepository;
class CommunityStatePanel;
class PublisherOrganizationRepository;
class RemoteStorageRepository;
class SharedFeatureScaffold;
class UserSessionController;

// The longest side a proof document is sent with; it is drawn as PNG, never cropped.
inline constexpr int publisherProofLongSide = 2048;

// The picked bytes as the proof is sent: PNG, the long side at most publisherProofLongSide;
// none when they are not a picture within the decoder's limits. Safe on any thread.
std::optional<QByteArray> publisherProofPng(const QByteArray &bytes);

struct PublisherOrganizationSubmitState {
    bool submitting = false;
    bool logoUploading = false;
    bool proofUploading = false;
    QString name;
    std::optional<QString> categoryCode;
    std::optional<QString> logoUrl;
    std::optional<QString> proofUrl;
};
// Whether the request may be sent: nothing under way, a name, a category, a logo and a proof.
bool publisherOrganizationCanSubmit(const PublisherOrganizationSubmitState &state);

// One picture of the request: its title, a 96 by 96 thumbnail of the address (a broken-image
// mark when it cannot be loaded, a placeholder without one), the upload button and a hint.
class PublisherOrganizationImageField : public QWidget {
    Q_OBJECT
public:
    PublisherOrganizationImageField(const QString &name, QWidget *parent = nullptr);

    void setTexts(const QString &title, const QString &hint);
    void setUrl(const std::optional<QString> &url);
    void setBusy(bool busy);
    QPushButton *uploadButton() const { return _upload; }
    // "placeholder", "loading", "image" or "broken".
    QString thumbnailState() const { return _thumbnailState; }

signals:
    void pickRequested();
    void thumbnailSettled();

private:
    UiTask<> _loadThumbnail(QString address, quint64 generation);
    void _showIcon(const QString &icon, const QString &state);
    void _renderButton();

    QLabel *_title = nullptr;
    QLabel *_thumbnail = nullptr;
    QLabel *_hint = nullptr;
    QPushButton *_upload = nullptr;
    QString _shownUrl;
    QString _thumbnailState = QStringLiteral("placeholder");
    quint64 _generation = 0;
    bool _busy = false;
};

// The verification of the user's publisher organization: its status and history, the request's
// fields and pictures, and the submission. It follows the session: what it shows is always the
// signed-in user's, and whatever was started for another user is dropped when it ends.
class PublisherOrganizationPage : public QWidget {
    Q_OBJECT
public:
    PublisherOrganizationPage(std::shared_ptr<PublisherOrganizationRepository> repository,
                              std::shared_ptr<UserSessionController> session, std::shared_ptr<CharacterAvatarRepository> avatars,
                              std::shared_ptr<RemoteStorageRepository> uploads, std::shared_ptr<AppFilePicker> picker,
                              QWidget *parent = nullptr);

    enum class Image { logo, proof };

    UiTask<> _load();
    UiTask<> _pick(Image image);
    UiTask<> _submit();

    bool isLoading() const { return _loading; }
    bool isSubmitting() const { return _submitting; }
    bool canSubmit() const;
    const std::optional<PublisherOrganization> &organization() const { return _organization; }
    const std::optional<QString> &categoryCode() const { return _categoryCode; }
    const std::optional<QString> &logoUrl() const { return _logoUrl; }
    const std::optional<QString> &proofUrl() const { return _proofUrl; }

signals:
    void loadFinished();
    void uploadFinished();
    void submitFinished();

private:
    void _followSession();
    std::optional<QString> _currentUser() const;
    void _clearForm();
    void _render();
    void _renderStatus();
    void _renderHistory();
    void _renderCategories();
    void _renderSubmit();
    void _retranslate();

    std::shared_ptr<PublisherOrganizationRepository> _repository;
    std::shared_ptr<UserSessionController> _session;
    std::shared_ptr<CharacterAvatarRepository> _avatars;
    std::shared_ptr<RemoteStorageRepository> _uploads;
    std::shared_ptr<AppFilePicker> _picker;

    SharedFeatureScaffold *_scaffold = nullptr;
    QStackedWidget *_states = nullptr;
    CommunityStatePanel *_signedOut = nullptr;
    QWidget *_form = nullptr;
    QWidget *_statusCard = nullptr;
    QVBoxLayout *_statusSlot = nullptr;
    QWidget *_draftNotice = nullptr;
    QLabel *_draftText = nullptr;
    QLineEdit *_name = nullptr;
    QComboBox *_category = nullptr;
    QLineEdit *_roleTitle = nullptr;
    QLineEdit *_contactName = nullptr;
    QLineEdit *_contactPhone = nullptr;
    QLineEdit *_contactEmail = nullptr;
    PublisherOrganizationImageField *_logo = nullptr;
    PublisherOrganizationImageField *_proof = nullptr;
    QPushButton *_submitButton = nullptr;
    QLabel *_submitHint = nullptr;
    QWidget *_history = nullptr;
    QVBoxLayout *_historySlot = nullptr;
    QList<std::pair<QLabel *, QLatin1StringView>> _labels;

    QList<PublisherCategoryOption> _options;
    QList<PublisherOrganizationRequest> _requests;
    std::optional<PublisherOrganization> _organization;
    std::optional<PublisherOrganizationDraft> _draft;
    std::optional<QString> _categoryCode;
    std::optional<QString> _logoUrl;
    std::optional<QString> _proofUrl;
    bool _loading = false;
    bool _submitting = false;
    bool _logoUploading = false;
    bool _proofUploading = false;
    bool _fillingCategories = false;
    quint64 _loadGeneration = 0;
    // The user the page last loaded for, and the one whose values the form holds.
    std::optional<QString> _loadedFor;
    std::optional<QString> _formOwner;
};

} // namespace inkvale
