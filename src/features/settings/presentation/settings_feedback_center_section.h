#pragma once

#include "app/platform/ui_task.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_package_info.h"
#include "features/settings/data/settings_feedback_image_preprocessor.h"
#include "features/settings/data/settings_feedback_service.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QVBoxLayout;

namespace inkvale {

class AppDeviceInfoService;
class AppToastService;
class RemoteStorageRepository;
class UserSessionController;

// What the feedback sections are given by the about page.
struct SettingsFeedbackInputs {
    AppPackageInfo packageInfo;
    std::shared_ptr<AppDeviceInfoService> deviceInfo;
    std::shared_ptr<AppFilePicker> filePicker;
    std::shared_ptr<AppToastService> toast;
    std::shared_ptr<RemoteStorageRepository> uploadRepository;
    std::shared_ptr<SettingsFeedbackService> feedbackService;
    std::shared_ptr<UserSessionController> sessionController;

    // A session whose identity is a signed-in account, not the guest.
    bool isSignedIn() const;
    // The signed-in identity's e-mail, else its display name.
    QString accountName() const;
    // "v<version> (<build>)".
    QString versionText() const;
    // "<platform> / <device>".
    QString deviceText() const;
};

// Which account a report goes under and what stays on this computer.
class AccountAndDataScopeCard : public QWidget {
    Q_OBJECT
public:
    explicit AccountAndDataScopeCard(SettingsFeedbackInputs inputs, QWidget *parent = nullptr);

private:
    void _rebuild();
    SettingsFeedbackInputs _inputs;
    QVBoxLayout *_layout = nullptr;
    QPointer<QWidget> _card;
};

// One attached screenshot: its thumbnail, name, path and size, and a remove button.
class FeedbackScreenshotPreviewCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int thumbnailSide = 84;
    // The decoded thumbnail of one picked file, kept with it while it stays attached.
    using Thumbnail = std::shared_ptr<std::optional<QImage>>;

    // Shows `thumbnail` once it is decoded: decoding runs on the file pool, and fills it for
    // the next card of the same file.
    FeedbackScreenshotPreviewCard(const PickedFile &file, Thumbnail thumbnail, const QString &removeTooltip,
                                  std::function<void()> onRemove, QWidget *parent = nullptr);
    QPushButton *removeButton() const { return _remove; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _showThumbnail(const QImage &image);

    QLabel *_thumbnail = nullptr;
    QPushButton *_remove = nullptr;
};

// The issue composer: title, details, up to three screenshots and the send button; a report
// is filed as a "Bug" ticket with the device and account lines.
class FeedbackComposerCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxScreenshots = 3;

    // `routeContext` is a widget inside the page's router (the sheet is not), for sign-in.
    FeedbackComposerCard(SettingsFeedbackInputs inputs, QPointer<QWidget> routeContext, QWidget *parent = nullptr);

    const QList<PickedFile> &screenshots() const { return _screenshots; }
    bool isSubmitting() const { return _submitting; }
    QLineEdit *titleInput() const { return _titleInput; }
    QPlainTextEdit *detailsInput() const { return _detailsInput; }

    UiTask<> _pickScreenshots();
    UiTask<> _submitFeedback();
    // The twelve lines of the report.
    QString _composeFeedbackBody(const QString &title, const QString &details) const;

signals:
    // The author was sent to sign in: the sheet closes.
    void signInRequested();

private:
    UiTask<> _submitToBackend(QString content, QString title);
    void _resetForm();
    void _showBackendUnavailable();
    void _showFeedbackSubmitFailed();
    void _setTitleError(std::optional<QString> error);
    void _setDetailsError(std::optional<QString> error);
    void _refreshScreenshots();
    void _refreshEnabled();

    SettingsFeedbackInputs _inputs;
    QPointer<QWidget> _routeContext;
    SettingsFeedbackImagePreprocessor _preprocessor{800};
    QList<PickedFile> _screenshots;
    // One per screenshot, in the same order.
    QList<FeedbackScreenshotPreviewCard::Thumbnail> _thumbnails;
    bool _submitting = false;

    QLineEdit *_titleInput = nullptr;
    QLabel *_titleError = nullptr;
    QPlainTextEdit *_detailsInput = nullptr;
    QLabel *_detailsError = nullptr;
    QPushButton *_addScreenshot = nullptr;
    QLabel *_screenshotCount = nullptr;
    QVBoxLayout *_previews = nullptr;
    QPushButton *_send = nullptr;
};

// The feedback page's section: the resolved tickets of everyone and the author's own, in two
// tabs, each ticket with its status, time, text and the team's reply. The composer opens in a
// sheet; closing it reloads the author's tickets.
class FeedbackCenterSection : public QWidget {
    Q_OBJECT
public:
    explicit FeedbackCenterSection(SettingsFeedbackInputs inputs, QWidget *parent = nullptr);

    QTabBar *tabBar() const { return _tabs; }
    UiTask<> _openComposer();

private:
    void _selectTab(int index);
    struct TicketLoad {
        bool done = false;
        QList<SettingsFeedbackTicket> tickets;
        std::exception_ptr error;
    };
    std::shared_ptr<TicketLoad> _loadTickets(bool mine);
    std::shared_ptr<TicketLoad> _myTickets();
    void _rebuildList();
    QWidget *_buildTicket(const SettingsFeedbackTicket &ticket);
    QWidget *_buildNotice(const QString &text);
    QString _errorText(const std::exception_ptr &error) const;
    void _retranslate();
    // The second tab lists the author's own tickets.
    bool _showsMine() const;

    SettingsFeedbackInputs _inputs;
    std::shared_ptr<TicketLoad> _resolved;
    std::shared_ptr<TicketLoad> _mine;
    QTabBar *_tabs = nullptr;
    QVBoxLayout *_listLayout = nullptr;
    QPointer<QWidget> _list;
};

// The status chip of a ticket: "resolved" green, "closed" blue-grey, anything else orange
// "open", on its own colour at 14 %.
struct FeedbackStatusLabel {
    QString text;
    QColor color;
    static FeedbackStatusLabel of(const QString &status, bool dark);
};

} // namespace inkvale
