#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/user/domain/legacy_dav_odure_account.h"
#include "features/social_core/domain/user_session_state.h"
#include "features/user/presentation/user_auth_page_chrome.h"

#include <QImage>
#include <QPointer>
#include <QSizeF>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace inkvale {

class AppFilePicker;
class CharacterAvatarRepository;
class UserAuthRepository;
class UserSessionNotifier;

// The card's portrait: a 2:3 picture with rounded corners, cropped to fill, a broken-picture
// symbol when it cannot be loaded and a photo symbol without an address. A tap on a loaded
// picture opens it over the whole window.
class LegacyCardImage : public QWidget {
    Q_OBJECT
public:
    explicit LegacyCardImage(QWidget *parent = nullptr);

    // 0.46 of the available width, between 120 and 260, and half as tall again.
    static QSizeF sizeFor(double availableWidth);

    void setAddress(const std::optional<QString> &address);
    const std::optional<QString> &address() const { return _address; }
    bool isBroken() const { return _broken; }
    const QImage &image() const { return _image; }

signals:
    void opened();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    UiTask<> _load(QString address, quint64 generation);

    std::optional<QString> _address;
    QImage _image;
    bool _broken = false;
    AppGeneration _generation;
};

// A picture over the whole window on black, fitted, zoomed with the wheel up to 4 times;
// a click, Escape or the close button ends it.
class LegacyCardImageViewer : public QWidget {
    Q_OBJECT
public:
    LegacyCardImageViewer(QImage image, QWidget *window);

    static constexpr double maxZoom = 4.0;
    double zoom() const { return _zoom; }
    void setZoom(double zoom);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QImage _image;
    double _zoom = 1.0;
};

// The card carried over from an account of the legacy product: a preview and an editor of
// its fields. The card lives on the back end; it is requested once per account while the page
// is open.
class LegacyUserCardPage : public UserAuthPageChrome {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<UserSessionNotifier> session;
        std::shared_ptr<UserAuthRepository> auth;
        std::shared_ptr<CharacterAvatarRepository> avatars;
        std::shared_ptr<AppFilePicker> filePicker;
        bool desktopSurface = false;
    };

    explicit LegacyUserCardPage(Services services, QWidget *parent = nullptr);

    // The occupation and the location, trimmed and those not empty, joined by " · ".
    static QString summaryOf(const QString &occupation, const QString &location);
    // Empty, or one to three digits.
    static bool isValidAge(const QString &trimmedAge);

    const std::optional<QString> &imageAddress() const { return _imageUrl; }

private:
    void _onSessionChanged();
    UiTask<> _load(QString accountId, QString token);
    void _applyCard(const LegacyDavOdureUserCard &card);
    void _refresh();
    void _retranslate();
    void _openViewer();
    UiTask<> _replaceCardImage();
    UiTask<> _save();

    Services _services;
    std::optional<QString> _imageUrl;
    std::optional<QString> _lastRequested;
    bool _loading = false;
    bool _saving = false;
    bool _uploading = false;
    // Not edited here: sent back as loaded.
    QString _writingPreference;
    QString _organization;

    QWidget *_signIn = nullptr;
    QLabel *_signInTitle = nullptr;
    QLabel *_signInDescription = nullptr;
    QPushButton *_signInButton = nullptr;
    QWidget *_progress = nullptr;
    QWidget *_content = nullptr;
    QWidget *_preview = nullptr;
    LegacyCardImage *_image = nullptr;
    QLabel *_name = nullptr;
    QLabel *_summary = nullptr;
    QLabel *_legacyId = nullptr;
    QLabel *_editTitle = nullptr;
    QLabel *_editDescription = nullptr;
    QPushButton *_replaceImage = nullptr;
    QLabel *_imageHint = nullptr;
    LabeledField _age;
    LabeledField _occupation;
    LabeledField _location;
    LabeledField _genre;
    LabeledField _style;
    LabeledField _yanchuanId;
    QPushButton *_saveButton = nullptr;
};

} // namespace inkvale
