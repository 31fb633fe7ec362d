/*
 * Builds the prompt for a newer release and opens that release's download link. The prompt shows
 * the trimmed release texts in an AppSheet and waits for an answer; the download button answers
 * true, and the link is then handed to openReleaseDownloadLink after the prompt has closed. That
 * function sorts the link by its scheme and path ending, passes it to the launcher or to
 * openWebLink, and answers whether it was taken.
 */
#include "features/settings/presentation/app_update_dialog.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_url_launcher.h"
#include "features/settings/data/settings_product_links.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_column_scroll.h"

#include <QHBoxLayout>

#include <algorithm>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace inkvale {

QCoro::Task<bool> openReleaseDownloadLink(QString link, std::shared_ptr<AppUrlLauncher> launcher, PlatformProfile platform) {
    // Strict parsing refuses characters a URL may not hold instead of repairing them; empty text
    // is invalid too and ends here with false.
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || !launcher) co_return false;
    const QString scheme = url.scheme().toLower();
    if (platform.isDesktopPlatform() && scheme != QLatin1String("https")) co_return false;
    static const QStringList installers = {QStringLiteral(".apk"),  QStringLiteral(".exe"),  QStringLiteral(".dmg"),
                                           QStringLiteral(".msi"),  QStringLiteral(".msix"), QStringLiteral(".appimage")};
    const QString path = url.path().toLower();
    const bool installer = std::any_of(installers.begin(), installers.end(), [&path](const QString &suffix) { return path.endsWith(suffix); });
    const bool storeListing = link == SettingsProductLinks::googlePlayListing();
    // Text without a scheme counts as a web page here, but on the desktop it has already been
    // turned away above, as its scheme is not https.
    const bool web = scheme.isEmpty() || scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (installer || storeListing || !web) {
        try {
            // A launcher that throws gives the same answer as one that refuses: false.
            co_return co_await launcher->launchExternal(link);
        } catch (...) {
            co_return false;
        }
    }
    co_return co_await openWebLink(launcher, link);
}

QCoro::Task<> showAppUpdateDialog(QWidget *context, SettingsUpdateInfo info, std::shared_ptr<AppUrlLauncher> launcher) {
    if (!context) co_return;
    AppSheetConfig config;
    config.title = appText(QStringLiteral("settingsUpdateAvailableTitle")) + QStringLiteral(" · v") + info.version;
    config.maxWidth = 420;
    config.showDragHandle = false;
    config.dragEnabled = false;
    config.contentKey = QStringLiteral("settings-update-dialog");
    const QString changelog = TextRules::trim(info.changelog);
    const QString download = TextRules::trim(info.downloadUrl);
    // The trimmed texts are captured by value, so the builder does not depend on this coroutine's
    // locals.
    AppSheet::Builder builder = [changelog, download](AppSheetFrame &frame) {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(20, 4, 20, 20);
        column->setSpacing(18);

        auto *scroll = sharedColumnScrollArea(new QScrollArea(content), QStringLiteral("settings-update-dialog-scroll"));
        auto *body = new QWidget(scroll);
        body->setAutoFillBackground(false);
        auto *texts = new QVBoxLayout(body);
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(16);
        auto *description = new QLabel(appText(QStringLiteral("settingsUpdateAvailableDescription")), body);
        description->setObjectName(QStringLiteral("settings-update-dialog-description"));
        description->setTextFormat(Qt::PlainText);
        description->setWordWrap(true);
        texts->addWidget(description);
        if (!changelog.isEmpty()) {
            // Plain text: markup or images from the server are shown as the characters they are.
            auto *notes = new QLabel(changelog, body);
            notes->setObjectName(QStringLiteral("settings-update-dialog-changelog"));
            notes->setTextFormat(Qt::PlainText);
            notes->setWordWrap(true);
            notes->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            // Must follow the interaction flags, because setting those gives the label a focus
            // policy of its own; with StrongFocus the Tab key reaches the text too.
            notes->setFocusPolicy(Qt::StrongFocus);
            notes->setAccessibleName(changelog);
            texts->addWidget(notes);
        }
        // Takes up the spare height, so short texts stay at the top of the scroll area.
        texts->addStretch(1);
        scroll->setWidget(body);
        // The scroll area fills what it holds; the prompt's surface shows through instead.
        body->setAutoFillBackground(false);
        column->addWidget(scroll, 1);

        auto *row = new QHBoxLayout;
        row->addStretch(1);
        const QPointer<AppSheetFrame> owner(&frame);
        // Each button closes the prompt; the download's answer opens the link afterwards.
        const auto button = [&](const char *key, const char *name, const char *look, bool download) {
            const QString label = appText(QString::fromLatin1(key));
            auto *action = new QPushButton(label, content);
            action->setObjectName(QString::fromLatin1(name));
            action->setAccessibleName(label);
            action->setProperty("appButton", QString::fromLatin1(look));
            action->setCursor(Qt::PointingHandCursor);
            // The click outlives the builder call, so it keeps its own copies of the answer and of
            // the guarded frame pointer; a click after the frame is gone does nothing.
            QObject::connect(action, &QPushButton::clicked, content, [owner, download] {
                if (owner) owner->pop(download);
            });
            row->addWidget(action);
        };
        button("settingsUpdateCloseAction", "settings-update-close", "text", false);
        // A link that is empty after trimming leaves the close button alone in the row.
        if (!download.isEmpty()) button("settingsUpdateOpenDownload", "settings-update-download", "tonal", true);
        column->addLayout(row);
        return content;
    };
    // An empty result means the prompt ended without an answer from a button; it is treated like
    // the false of the close button, and nothing is opened.
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, builder);
    // Closed first, then opened; what came of opening is not reported.
    if (result && result->toBool()) co_await openReleaseDownloadLink(download, launcher);
}

} // namespace inkvale
