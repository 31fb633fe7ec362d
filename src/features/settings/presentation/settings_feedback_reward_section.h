#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_package_info.h"
#include "features/settings/data/settings_feedback_image_preprocessor.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace inkvale {

class AppToastService;
class PlatformAppReviewLauncher;
class RemoteStorageRepository;
class SettingsFeedbackService;
class SharedWrapLayout;

enum class FeedbackRewardClaimState { none, pending, approved, rejected };

// The feedback reward page: a short review of the application with one or two screenshots,
// filed as a "feedback_reward" ticket; the line under it follows the author's first such
// ticket, and the store button opens the application's page for a rating.
class SettingsFeedbackRewardSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int rewardPoints = 50;
    static constexpr int maxScreenshots = 2;
    static constexpr int minContentUnits = 10;
    static constexpr int maxContentCharacters = 500;

    struct Inputs {
        std::shared_ptr<SettingsFeedbackService> feedbackService;
        std::shared_ptr<RemoteStorageRepository> uploadRepository;
        std::shared_ptr<AppFilePicker> filePicker;
        std::shared_ptr<AppToastService> toast;
        std::shared_ptr<PlatformAppReviewLauncher> reviewLauncher;
        bool isAuthenticated = false;
        AppPackageInfo packageInfo;
        PlatformProfile platform;
    };

    explicit SettingsFeedbackRewardSection(Inputs inputs, QWidget *parent = nullptr);

    FeedbackRewardClaimState claimState() const { return _claimState; }
    bool isLoading() const { return _loading; }
    bool isSubmitting() const { return _submitting; }
    const QList<PickedFile> &screenshots() const { return _screenshots; }
    bool _canSubmit() const;
    // The author's text, then "---" and the channel, platform and version line.
    QString _composeTicketContent(const QString &text) const;

    UiTask<> _loadClaimState();
    UiTask<> _pickScreenshots();
    void _removeScreenshot(const PickedFile &file);
    UiTask<> _submit();
    UiTask<> _openStore();

private:
    void _rebuildChips();
    void _refresh();
    QString _platformName() const;

    Inputs _inputs;
    SettingsFeedbackImagePreprocessor _preprocessor{800};
    QList<PickedFile> _screenshots;
    bool _loading = true;
    bool _submitting = false;
    FeedbackRewardClaimState _claimState = FeedbackRewardClaimState::none;
    AppGeneration _claimGeneration;

    QPlainTextEdit *_content = nullptr;
    QWidget *_chips = nullptr;
    SharedWrapLayout *_chipLayout = nullptr;
    QPushButton *_submitButton = nullptr;
    QPushButton *_storeButton = nullptr;
    QLabel *_claimIcon = nullptr;
    QLabel *_claimText = nullptr;
    QWidget *_claimRing = nullptr;
};

} // namespace inkvale
