/*
 * Shows the feedback tickets of the settings page under two tabs and lets a signed-in author write
 * a new one in a sheet. The section loads the resolved tickets when it is made and the author's
 * own on first need; a load is a shared object that the fetching task fills and the list is
 * rebuilt from. The composer keeps two lists in step, the picked files and their decoded
 * thumbnails, and rebuilds its previews from them after a change. Sending goes from validation
 * through the composed body to the upload, while one flag locks the form. After the sheet closes,
 * the author's tickets are fetched again.
 */
#include "features/settings/presentation/settings_feedback_center_section.h"

#include "app/navigation/app_auth_navigation.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_device_info_service.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_toast_service.h"
#include "app/theme_service.h"
#include "features/settings/data/settings_feedback_uploads.h"
#include "features/settings/presentation/settings_about_blocks.h"
#include "features/social_core/domain/storage_quota_exceeded_exception.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/data/file_task.h"
#include "shared/domain/form_input_rules.h"
#include "shared/domain/ledger_timestamp.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_column_scroll.h"
#include "shared/presentation/shared_input_limiter.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_rounded_box.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// The text is looked up at the moment of the call, so a label filled from it keeps its old
// language until its owner sets or builds it again.
QString feedbackText(const char *key, const QHash<QString, QString> &named = {}) {
    return appText(QString::fromLatin1(key), named);
}

QLabel *feedbackLabel(const QString &text, QWidget *parent = nullptr, std::optional<QColor> color = std::nullopt,
                      std::optional<SharedTextRole> role = std::nullopt) {
    auto *label = new QLabel(text, parent);
    // Ticket bodies, replies and file names pass through here. Plain text keeps QLabel from
    // detecting markup in them and rendering it.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (role) label->setFont(sharedTextFont(*role));
    // The colour is fixed in the label's own palette and does not follow a later theme change; a
    // label that must follow has to be built again, as the ticket list does.
    if (color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, *color);
        label->setPalette(palette);
    }
    return label;
}

QLabel *feedbackErrorLabel(const QString &objectName) {
    // Made without a parent; it gets one once the row holding it is added to the composer's
    // column. Until an error is set it is hidden and takes no room in that row.
    auto *label = feedbackLabel({}, nullptr, settingsErrorColor(), SharedTextRole::bodySmall);
    label->setObjectName(objectName);
    label->hide();
    return label;
}

} // namespace

// ---------------------------------------------------------------- inputs

bool SettingsFeedbackInputs::isSignedIn() const {
    // An anonymous identity counts as signed out even when its session is authenticated, and so
    // does an authenticated state that carries no identity. The state is read once, so the three
    // checks look at the same snapshot.
    if (!sessionController) return false;
    const UserSessionState state = sessionController->state();
    return state.isAuthenticated() && state.identity && state.identity->kind != UserIdentityKind::anonymous;
}

QString SettingsFeedbackInputs::accountName() const {
    // The trimmed email wins; a missing or blank one gives way to the display name, which is
    // returned untrimmed. Without a controller or an identity the result is empty. This does not
    // test for an anonymous identity, so callers that care ask isSignedIn first.
    if (!sessionController) return {};
    const std::optional<UserIdentity> identity = sessionController->state().identity;
    if (!identity) return {};
    if (identity->email && !TextRules::isBlank(*identity->email)) return TextRules::trim(*identity->email);
    return identity->displayName;
}

QString SettingsFeedbackInputs::versionText() const {
    // Version 2.3.0 with build number 41 reads "v2.3.0 (41)".
    return QStringLiteral("v") + packageInfo.version + QStringLiteral(" (") + packageInfo.buildNumber + QLatin1Char(')');
}

QString SettingsFeedbackInputs::deviceText() const {
    // Without a device service the profile is derived from the current platform, so the text has
    // the same two-part form in either case.
    const AppDeviceProfile profile =
        deviceInfo ? deviceInfo->profile() : AppDeviceInfoService::fallbackProfile(PlatformProfile::current());
    return profile.platformName + QStringLiteral(" / ") + profile.deviceName;
}

FeedbackStatusLabel FeedbackStatusLabel::of(const QString &status, bool dark) {
    // The match is exact and case-sensitive, and whatever is neither "resolved" nor "closed" is
    // shown as open, an unknown status included. A dark scheme takes the lighter of the two shades
    // so that the text stands out from its background.
    if (status == QLatin1String("resolved")) {
        return {feedbackText("settingsFeedbackStatusResolved"), dark ? QColor(0x81, 0xC7, 0x84) : QColor(0x2E, 0x7D, 0x32)};
    }
    if (status == QLatin1String("closed")) {
        return {feedbackText("settingsFeedbackStatusClosed"), dark ? QColor(0xB0, 0xBE, 0xC5) : QColor(0x45, 0x5A, 0x64)};
    }
    return {feedbackText("settingsFeedbackStatusOpen"), dark ? QColor(0xFF, 0xB7, 0x4D) : QColor(0xB2, 0x4A, 0x00)};
}

// ---------------------------------------------------------------- account card

AccountAndDataScopeCard::AccountAndDataScopeCard(SettingsFeedbackInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("settings-feedback-account-card"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    if (_inputs.sessionController) {
        connect(_inputs.sessionController.get(), &UserSessionController::stateChanged, this, [this] { _rebuild(); });
    }
    // The constructor itself builds no card: it comes from _rebuild, which the language hook and
    // the session's state changes run. Both are tied to this widget and end with it.
    connectRetranslate(this, [this] { _rebuild(); });
}

void AccountAndDataScopeCard::_rebuild() {
    // The old card is deleted at once, not later, so the layout never holds two. That is possible
    // because _rebuild is run by the session and the language, not by a signal of the card being
    // deleted.
    if (_card) {
        _layout->removeWidget(_card);
        delete _card.data();
    }
    const bool signedIn = _inputs.isSignedIn();
    const auto tile = [](const char *icon, const QString &title, const QString &subtitle) {
        return new AboutActionTile(QString::fromLatin1(icon), title, subtitle, nullptr, {});
    };
    QList<QWidget *> children = {
        feedbackLabel(feedbackText("settingsAccountBoundaryPageDescription")),
        tile("personOutline",
             signedIn ? feedbackText("settingsAccountBoundarySignedInAs") + QLatin1Char(' ') + _inputs.accountName()
                      : feedbackText("settingsAccountBoundaryGuestMode"),
             feedbackText(signedIn ? "settingsAccountBoundarySignedInDescription" : "settingsAccountBoundaryGuestDescription")),
        tile("storage", feedbackText("settingsAccountBoundaryLocalDataTitle"), feedbackText("settingsAccountBoundaryLocalDataDescription")),
        tile("cloud", feedbackText("settingsAccountBoundaryRemoteAccountTitle"),
             feedbackText("settingsAccountBoundaryRemoteAccountDescription")),
        tile("devices", feedbackText("settingsReportIssueDeviceLabel"), _inputs.deviceText()),
        tile("apps", feedbackText("settingsAboutCurrentVersion"), _inputs.versionText()),
    };
    _card = new AboutInfoSectionCard(feedbackText("settingsAccountBoundaryTitle"), children);
    _layout->addWidget(_card);
}

// ---------------------------------------------------------------- screenshot preview

namespace {

// A screenshot may be a 25 MiB picture: decoded on the file pool, never on the window thread.
QCoro::Task<> feedbackDecodeThumbnail(QByteArray bytes, FeedbackScreenshotPreviewCard::Thumbnail thumbnail,
                                      std::function<void(const QImage &)> show) {
    // The lambda holds its own copy of the bytes, which for a QByteArray is a shared reference and
    // not a second picture in memory. The worker thus needs neither the card nor the file list to
    // stay alive.
    const auto decode = [bytes] {
        return SettingsFeedbackImagePreprocessor::thumbnail(bytes, FeedbackScreenshotPreviewCard::thumbnailSide);
    };
    // The result goes into the shared slot even when it is a null image, so a picture that cannot
    // be decoded is not tried again by the next card. What follows the await touches widgets and
    // must run on the window thread.
    const QImage image = co_await runFileTask(decode);
    *thumbnail = image;
    show(image);
}

} // namespace

FeedbackScreenshotPreviewCard::FeedbackScreenshotPreviewCard(const PickedFile &file, Thumbnail thumbnail,
                                                             const QString &removeTooltip, std::function<void()> onRemove,
                                                             QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settings-feedback-screenshot"));
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);
    _thumbnail = new QLabel(this);
    _thumbnail->setObjectName(QStringLiteral("settings-feedback-screenshot-thumbnail"));
    _thumbnail->setFixedSize(thumbnailSide, thumbnailSide);
    _thumbnail->setAlignment(Qt::AlignCenter);
    // A file without contents gets the placeholder at once. A filled slot is reused, so rebuilding
    // the previews does not decode the picture again; a slot holding a null image also ends in the
    // placeholder. An empty slot starts a decode, and the square stays blank until it ends.
    if (!SettingsFeedbackImagePreprocessor::hasContents(file)) {
        _showThumbnail(QImage());
    } else if (thumbnail && thumbnail->has_value()) {
        _showThumbnail(**thumbnail);
    } else if (thumbnail) {
        // The previews are rebuilt whenever the list changes, so this card may be gone when the
        // decode ends. The pointer is then null and nothing is drawn, but the image is still in
        // the slot for the card that took its place.
        const QPointer<FeedbackScreenshotPreviewCard> self(this);
        const auto show = [self](const QImage &image) {
            if (self) self->_showThumbnail(image);
        };
        detachTask(feedbackDecodeThumbnail(*file.bytes, thumbnail, show), QStringLiteral("settings"));
    }
    row->addWidget(_thumbnail);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const qint64 size = file.bytes ? file.bytes->size() : 0;
    // Name, path and size in that order, the last two muted. Empty texts are skipped, so a file
    // without a path shows two lines.
    for (const auto &[text, muted] : {std::pair{file.name, false}, std::pair{file.path, true},
                                      std::pair{_formatFileSize(size), true}}) {
        if (text.isEmpty()) continue;
        QLabel *label = feedbackLabel(text, this, muted ? std::optional<QColor>(colors.onSurfaceVariant) : std::nullopt,
                                      muted ? std::optional(SharedTextRole::bodySmall) : std::nullopt);
        // Caps a wrapped text at two lines plus two spare pixels: a line spacing of 17 gives 36. A
        // very long path is cut there and cannot stretch the card.
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
        texts->addWidget(label);
    }
    texts->addStretch(1);
    row->addLayout(texts, 1);
    _remove = new QPushButton(this);
    _remove->setObjectName(QStringLiteral("settings-feedback-screenshot-remove"));
    _remove->setFlat(true);
    _remove->setToolTip(removeTooltip);
    // The file name is part of the accessible name because several of these buttons can stand
    // below each other with the same tooltip.
    _remove->setAccessibleName(removeTooltip + QStringLiteral(": ") + file.name);
    _remove->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(_remove, QStringLiteral("close"), [remove = _remove] { return SharedSchemeColors::of(remove).onSurface; }, 20);
    // An empty callback means the screenshot cannot be removed now, which is how the composer
    // locks its previews while sending. The test comes before the connection because the callback
    // is moved away there.
    _remove->setEnabled(bool(onRemove));
    if (onRemove) connect(_remove, &QPushButton::clicked, this, std::move(onRemove));
    row->addWidget(_remove, 0, Qt::AlignTop);
}

void FeedbackScreenshotPreviewCard::_showThumbnail(const QImage &image) {
    if (!image.isNull()) {
        _thumbnail->setPixmap(QPixmap::fromImage(image));
        return;
    }
    // The colour callback captures the label and not the card, so it depends on nothing but the
    // widget it colours.
    QLabel *label = _thumbnail;
    sharedBindLineIcon(label, QStringLiteral("hideImage"), [label] { return SharedSchemeColors::of(label).onSurfaceVariant; }, 32);
}

void FeedbackScreenshotPreviewCard::paintEvent(QPaintEvent *) {
    // The colours are read at each paint, so after a theme change a repaint is enough.
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.outlineVariant, 1));
    painter.setBrush(colors.surfaceContainer);
    // The half-pixel inset puts the one-pixel outline on pixel centres: a card 200 wide draws its
    // edges at 0.5 and 199.5, so the line fills whole pixels and is not cut off at the border.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

// ---------------------------------------------------------------- composer

FeedbackComposerCard::FeedbackComposerCard(SettingsFeedbackInputs inputs, QPointer<QWidget> routeContext, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)), _routeContext(std::move(routeContext)) {
    setObjectName(QStringLiteral("settings-feedback-composer"));
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    const QString titleLabelText = feedbackText("settingsReportIssueTitleLabel");
    QLabel *titleLabel = feedbackLabel(titleLabelText, content, std::nullopt, SharedTextRole::labelLarge);
    _titleInput = new QLineEdit(content);
    _titleInput->setObjectName(QStringLiteral("settings-feedback-title"));
    _titleInput->setPlaceholderText(feedbackText("settingsReportIssueTitleHint"));
    _titleInput->setAccessibleName(titleLabelText);
    titleLabel->setBuddy(_titleInput);
    QLabel *titleCounter = feedbackLabel({}, content, colors.onSurfaceVariant, SharedTextRole::bodySmall);
    titleCounter->setAlignment(Qt::AlignRight);
    new SharedInputLimiter(_titleInput, 200, titleCounter);
    _titleError = feedbackErrorLabel(QStringLiteral("settings-feedback-title-error"));
    column->addWidget(titleLabel);
    column->addWidget(_titleInput);
    auto *titleFoot = new QHBoxLayout;
    titleFoot->addWidget(_titleError, 1);
    titleFoot->addWidget(titleCounter);
    column->addLayout(titleFoot);

    const QString detailsLabelText = feedbackText("settingsReportIssueDetailsLabel");
    QLabel *detailsLabel = feedbackLabel(detailsLabelText, content, std::nullopt, SharedTextRole::labelLarge);
    _detailsInput = new QPlainTextEdit(content);
    _detailsInput->setObjectName(QStringLiteral("settings-feedback-details"));
    _detailsInput->setPlaceholderText(feedbackText("settingsReportIssueDetailsHint"));
    _detailsInput->setAccessibleName(detailsLabelText);
    // Tab leaves the field for the next control, so the form can be walked by keyboard; no tab
    // character can be typed here.
    _detailsInput->setTabChangesFocus(true);
    // The field is between four and six text lines high, with 16 pixels for its frame and margins.
    // A line spacing of 17 gives 84 to 118 pixels; longer text scrolls inside the field.
    const int line = _detailsInput->fontMetrics().lineSpacing();
    _detailsInput->setMinimumHeight(line * 4 + 16);
    _detailsInput->setMaximumHeight(line * 6 + 16);
    detailsLabel->setBuddy(_detailsInput);
    QLabel *detailsCounter = feedbackLabel({}, content, colors.onSurfaceVariant, SharedTextRole::bodySmall);
    detailsCounter->setAlignment(Qt::AlignRight);
    new SharedInputLimiter(_detailsInput, 4000, detailsCounter);
    _detailsError = feedbackErrorLabel(QStringLiteral("settings-feedback-details-error"));
    column->addWidget(detailsLabel);
    column->addWidget(_detailsInput);
    column->addWidget(feedbackLabel(feedbackText("settingsReportIssuePageDescription"), content, colors.onSurfaceVariant,
                                    SharedTextRole::bodySmall));
    auto *detailsFoot = new QHBoxLayout;
    detailsFoot->addWidget(_detailsError, 1);
    detailsFoot->addWidget(detailsCounter);
    column->addLayout(detailsFoot);
    // Typing clears the title's error. textEdited is not sent for changes made by code, so
    // _resetForm clears that error itself; the details field uses textChanged, which is sent for
    // those as well.
    connect(_titleInput, &QLineEdit::textEdited, this, [this] { _setTitleError(std::nullopt); });
    connect(_titleInput, &QLineEdit::returnPressed, this, [this] { _detailsInput->setFocus(); });
    connect(_detailsInput, &QPlainTextEdit::textChanged, this, [this] { _setDetailsError(std::nullopt); });

    auto *shots = new QHBoxLayout;
    shots->setSpacing(12);
    const QString addText = feedbackText("settingsReportIssueAddScreenshot");
    _addScreenshot = new QPushButton(addText, content);
    _addScreenshot->setObjectName(QStringLiteral("settings-feedback-add-screenshot"));
    _addScreenshot->setAccessibleName(addText);
    _addScreenshot->setProperty("appButton", QStringLiteral("outlined"));
    _addScreenshot->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(_addScreenshot, QStringLiteral("addPhoto"), [button = _addScreenshot] { return SharedSchemeColors::of(button).primary; }, 18);
    connect(_addScreenshot, &QPushButton::clicked, this, [this] { detachTask(this, _pickScreenshots()); });
    _screenshotCount = feedbackLabel({}, content, colors.onSurfaceVariant, SharedTextRole::bodySmall);
    _screenshotCount->setObjectName(QStringLiteral("settings-feedback-screenshot-count"));
    shots->addWidget(_addScreenshot);
    shots->addWidget(_screenshotCount, 1);
    column->addLayout(shots);
    _previews = new QVBoxLayout;
    _previews->setSpacing(8);
    column->addLayout(_previews);

    const QString sendText = feedbackText("settingsReportIssuePrimaryAction");
    _send = new QPushButton(sendText, content);
    _send->setObjectName(QStringLiteral("settings-feedback-send"));
    _send->setAccessibleName(sendText);
    _send->setProperty("appButton", QStringLiteral("filled"));
    _send->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(_send, QStringLiteral("send"), [button = _send] { return SharedSchemeColors::of(button).onPrimary; }, 18);
    connect(_send, &QPushButton::clicked, this, [this] { detachTask(this, _submitFeedback()); });
    auto *sendRow = new QHBoxLayout;
    sendRow->addStretch(1);
    sendRow->addWidget(_send);
    column->addSpacing(8);
    column->addLayout(sendRow);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AboutInfoSectionCard(feedbackText("settingsReportIssue"), {content}));
    // The first call has no previews to build, but it sets the count text and the enabled state.
    _refreshScreenshots();
}

void FeedbackComposerCard::_setTitleError(std::optional<QString> error) {
    // No error both empties the label and hides it, so an old message cannot show up again.
    _titleError->setText(error.value_or(QString()));
    _titleError->setVisible(error.has_value());
}

void FeedbackComposerCard::_setDetailsError(std::optional<QString> error) {
    _detailsError->setText(error.value_or(QString()));
    _detailsError->setVisible(error.has_value());
}

void FeedbackComposerCard::_refreshEnabled() {
    // The two text fields become read-only rather than disabled, so what is being sent can still
    // be read, scrolled and selected.
    _addScreenshot->setEnabled(!_submitting);
    _send->setEnabled(!_submitting);
    _titleInput->setReadOnly(_submitting);
    _detailsInput->setReadOnly(_submitting);
}

void FeedbackComposerCard::_refreshScreenshots() {
    // takeAt hands over the layout item but leaves its widget alone, so both have to be disposed
    // of here.
    while (QLayoutItem *item = _previews->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // Deletion has to wait for the event loop: this method is also reached from the click
            // on a card's own remove button, and deleting that card at once would destroy the
            // button while it is still sending its signal. Hiding it first takes it off the screen
            // right away.
            widget->deleteLater();
        }
        delete item;
    }
    const QString tooltip = feedbackText("settingsReportIssueRemoveScreenshot");
    for (qsizetype i = 0; i < _screenshots.size(); ++i) {
        std::function<void()> remove;
        if (!_submitting) {
            // The card knows its file by position. Removing index 1 of 3 turns the old index 2
            // into 1, so all cards are rebuilt at once with fresh positions. The range check
            // covers a click that arrives from a card already replaced. Both lists lose the same
            // index, or the thumbnails would move to the wrong files.
            remove = [this, i] {
                if (_submitting || i >= _screenshots.size()) return;
                _screenshots.removeAt(i);
                _thumbnails.removeAt(i);
                _refreshScreenshots();
            };
        }
        _previews->addWidget(new FeedbackScreenshotPreviewCard(_screenshots.at(i), _thumbnails.at(i), tooltip, remove));
    }
    _screenshotCount->setText(feedbackText("settingsReportIssueScreenshotCount", {{QStringLiteral("count"), QString::number(_screenshots.size())}}));
    _refreshEnabled();
}

UiTask<> FeedbackComposerCard::_pickScreenshots() {
    if (!_inputs.filePicker || _submitting) co_return;
    QList<PickedFile> kept = co_await pickFeedbackScreenshots(_inputs.filePicker);
    // The name is what the report's text lists for a screenshot, so files with a blank one are
    // dropped. If none is left, the author sees the same notice as after a cancelled pick.
    kept.removeIf([](const PickedFile &file) { return TextRules::isBlank(file.name); });
    if (kept.isEmpty()) {
        if (_inputs.toast) _inputs.toast->showInfo(feedbackText("settingsReportIssuePickCancelled"));
        co_return;
    }
    for (const PickedFile &file : kept) {
        // Name, path and size decide whether a file is attached already; the contents are not
        // compared. Since accepted files join the list before the next one is looked at, a file
        // repeated within one pick is caught too.
        const bool repeated = std::any_of(_screenshots.cbegin(), _screenshots.cend(), [&file](const PickedFile &attached) {
            return attached.name == file.name && attached.path == file.path && attached.bytes->size() == file.bytes->size();
        });
        // Files beyond the limit are passed over without a message; the count below shows how many
        // were taken.
        if (repeated || _screenshots.size() >= maxScreenshots) continue;
        _screenshots << file;
        // The slot starts empty and is shared, so a decode begun by one card can fill it after
        // that card has been replaced. One is added for each file to keep the two lists the same
        // length.
        _thumbnails << std::make_shared<std::optional<QImage>>();
    }
    _refreshScreenshots();
}

QString FeedbackComposerCard::_composeFeedbackBody(const QString &title, const QString &details) const {
    QStringList names;
    for (const PickedFile &file : _screenshots) names << file.name;
    const auto labelled = [](const char *key, const QString &value) { return feedbackText(key) + QStringLiteral(": ") + value; };
    // The empty strings become blank lines between the parts when joined. Screenshots appear by
    // name alone, such as "a.png, b.png", or as the text for none; the pictures themselves travel
    // separately with the upload. The labels are in the language the app shows at the time of
    // sending.
    return QStringList{labelled("settingsReportIssueTitleLabel", title),
                       QString(),
                       feedbackText("settingsReportIssueDetailsLabel") + QLatin1Char(':'),
                       details,
                       QString(),
                       feedbackText("settingsReportIssueScreenshotSection") + QLatin1Char(':'),
                       names.isEmpty() ? feedbackText("settingsReportIssueNoScreenshot") : names.join(QStringLiteral(", ")),
                       QString(),
                       labelled("settingsAboutCurrentVersion", _inputs.versionText()),
                       labelled("settingsReportIssueDeviceLabel", _inputs.deviceText()),
                       labelled("settingsReportIssueSignedInAccountLabel", _inputs.accountName()),
                       labelled("settingsReportIssueDataBoundaryLabel", feedbackText("settingsReportIssueDataBoundaryValue"))}
        .join(QLatin1Char('\n'));
}

UiTask<> FeedbackComposerCard::_submitFeedback() {
    if (_submitting) co_return;
    if (!_inputs.isSignedIn()) {
        // Read before the signal: its handler closes the sheet this composer lives in, so no
        // member may be touched afterwards. The context is the section under the sheet, and the
        // login opens from there instead of from a sheet that is closing.
        QWidget *context = _routeContext.data();
        emit signInRequested();
        if (context) AppAuthNavigation::pushLoginRequired(context);
        co_return;
    }
    // The trimmed texts are what is checked and what is sent, so spaces alone do not count as a
    // title or as details.
    const QString title = TextRules::trim(_titleInput->text());
    const QString details = TextRules::trim(_detailsInput->toPlainText());
    const bool titleValid = FormInputRules::isFeedbackTitle(title);
    const bool detailsValid = FormInputRules::isFeedbackDetails(details);
    // Both fields are checked before returning, so two mistakes show together, and a field that
    // has become valid loses its old error in the same pass.
    if (!titleValid || !detailsValid) {
        _setTitleError(titleValid ? std::nullopt : std::optional(feedbackText("settingsReportIssueTitleInvalid")));
        _setDetailsError(detailsValid ? std::nullopt : std::optional(feedbackText("settingsReportIssueDetailsInvalid")));
        if (_inputs.toast) {
            _inputs.toast->showError(feedbackText("settingsReportIssueValidationTitle"),
                                     feedbackText("settingsReportIssueValidationDescription"));
        }
        co_return;
    }
    const QString content = _composeFeedbackBody(title, details);
    // The composed text has a check of its own because labels, file names, version, device and
    // account are added to the details: two fields that pass on their own can still add up to too
    // much. The error stands under the details, the part that is easiest to shorten.
    if (!FormInputRules::isFeedbackContent(content)) {
        _setDetailsError(feedbackText("settingsReportIssueContentTooLong"));
        co_return;
    }
    // Set before the first await, so a second click ends at the guard above. Rebuilding the
    // previews afterwards gives them no remove callback for the time of the upload.
    _submitting = true;
    _setTitleError(std::nullopt);
    _setDetailsError(std::nullopt);
    _refreshScreenshots();
    co_await _submitToBackend(content, title);
    // _submitToBackend catches what the upload throws and reports it, so control comes back here
    // to unlock the form. The rebuild is needed after success too: _resetForm refreshes while the
    // flag is still set and leaves the buttons disabled.
    _submitting = false;
    _refreshScreenshots();
}

UiTask<> FeedbackComposerCard::_submitToBackend(QString content, QString title) {
    if (!_inputs.feedbackService) {
        _showBackendUnavailable();
        co_return;
    }
    // The copy holds its own references to the services, so they stay alive for as long as the
    // upload is awaited.
    const SettingsFeedbackInputs inputs = _inputs;
    // The upload reads a copy: the list on screen cannot change under it.
    const QList<PickedFile> screenshots = _screenshots;
    // The failure is carried out of the try block and sorted below. Success handling thus stands
    // outside it, and an exception from there is not mistaken for a failed upload.
    std::exception_ptr failure;
    try {
        co_await submitFeedbackWithScreenshots(inputs.feedbackService, title, content, SettingsFeedbackTag::bug, screenshots,
                                               inputs.uploadRepository, _preprocessor);
    } catch (...) {
        failure = std::current_exception();
    }
    const std::shared_ptr<AppToastService> toast = inputs.toast;
    if (!failure) {
        if (toast) toast->showSuccess(feedbackText("settingsReportIssueBackendSuccessTitle"), feedbackText("settingsReportIssueBackendSuccessDescription"));
        // The form is emptied on success alone; after a failure the texts and screenshots stay for
        // another try.
        _resetForm();
        co_return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const SettingsFeedbackException &error) {
        // An expired login is told as information, the other kinds as errors. For rejected input
        // the server's own message is shown when there is one, since it can say more than the
        // general text.
        switch (error.kind()) {
        case SettingsFeedbackFailureKind::unauthorized:
            if (toast) toast->showInfo(feedbackText("settingsReportIssueNeedLoginTitle"), feedbackText("settingsReportIssueNeedLoginDescription"));
            break;
        case SettingsFeedbackFailureKind::forbidden:
            if (toast) toast->showError(feedbackText("settingsReportIssueAccountBlockedTitle"), feedbackText("settingsReportIssueAccountBlockedDescription"));
            break;
        case SettingsFeedbackFailureKind::invalid:
            if (toast) {
                toast->showError(feedbackText("settingsReportIssueValidationTitle"),
                                 error.serverMessage().value_or(feedbackText("settingsReportIssueValidationDescription")));
            }
            break;
        case SettingsFeedbackFailureKind::server:
            _showFeedbackSubmitFailed();
            break;
        }
    } catch (const StorageQuotaExceededException &) {
        if (toast) toast->showError(feedbackText("storageQuotaExceededTitle"), feedbackText("storageQuotaExceededMessage"));
    } catch (const StateError &) {
        // A StateError is reported just like a missing feedback service.
        _showBackendUnavailable();
    } catch (...) {
        _showFeedbackSubmitFailed();
    }
}

void FeedbackComposerCard::_resetForm() {
    // The two lists are emptied together, and the refresh that follows removes the previews and
    // sets the count to zero.
    _titleInput->clear();
    _detailsInput->clear();
    _setTitleError(std::nullopt);
    _setDetailsError(std::nullopt);
    _screenshots.clear();
    _thumbnails.clear();
    _refreshScreenshots();
}

void FeedbackComposerCard::_showBackendUnavailable() {
    if (_inputs.toast) {
        _inputs.toast->showError(feedbackText("settingsReportIssueBackendUnavailableTitle"),
                                 feedbackText("settingsReportIssueBackendUnavailableDescription"));
    }
}

void FeedbackComposerCard::_showFeedbackSubmitFailed() {
    if (_inputs.toast) {
        _inputs.toast->showError(feedbackText("settingsReportIssueSubmitFailedTitle"),
                                 feedbackText("settingsReportIssueSubmitFailedDescription"));
    }
}

// ---------------------------------------------------------------- center

FeedbackCenterSection::FeedbackCenterSection(SettingsFeedbackInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("settings-feedback-center"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    _tabs = new QTabBar(this);
    _tabs->setObjectName(QStringLiteral("settings-feedback-tabs"));
    _tabs->setExpanding(false);
    _tabs->setDrawBase(false);
    _tabs->addTab(QString());
    _tabs->addTab(QString());
    layout->addWidget(_tabs, 0, Qt::AlignLeft);
    _listLayout = new QVBoxLayout;
    _listLayout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(_listLayout);
    // Connected after the tabs are added, because the first addTab makes index 0 current and
    // signals it. The handler rebuilds the list, which at that point would have neither a layout
    // nor a load to read.
    connect(_tabs, &QTabBar::currentChanged, this, [this](int index) { _selectTab(index); });
    // Must be set before the first _rebuildList, which reads this load without a null check.
    _resolved = _loadTickets(false);
    connectRetranslate(this, [this] { _retranslate(); });
    // Ticket colours are fixed when the cards are built, so a new theme needs new cards. The loads
    // are kept and nothing is fetched again.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _rebuildList(); });
}

void FeedbackCenterSection::_retranslate() {
    _tabs->setTabText(0, feedbackText("settingsFeedbackTabAll"));
    _tabs->setTabText(1, feedbackText("settingsFeedbackTabMine"));
    _tabs->setAccessibleName(feedbackText("settingsReportIssue"));
    _rebuildList();
}

bool FeedbackCenterSection::_showsMine() const { return _tabs->currentIndex() == 1; }

void FeedbackCenterSection::_selectTab(int index) {
    // Starts the author's load on the first visit. Later visits show the kept one, whether it
    // succeeded or failed, until the composer sheet has been opened and closed.
    if (index == 1) _myTickets();
    _rebuildList();
}

std::shared_ptr<FeedbackCenterSection::TicketLoad> FeedbackCenterSection::_myTickets() {
    if (!_mine) _mine = _loadTickets(true);
    return _mine;
}

std::shared_ptr<FeedbackCenterSection::TicketLoad> FeedbackCenterSection::_loadTickets(bool mine) {
    auto load = std::make_shared<TicketLoad>();
    const std::shared_ptr<SettingsFeedbackService> service = _inputs.feedbackService;
    if (!service) {
        // Without a service the load is finished, empty and free of errors, so the tab shows its
        // notice for an empty list and no endless progress ring.
        load->done = true;
        return load;
    }
    // The lambda captures nothing and gets all it needs as parameters. A coroutine keeps its
    // parameters across a suspension but not the closure it was called on, which here is a
    // temporary that is gone once the call returns.
    detachTask(this, [](FeedbackCenterSection *section, std::shared_ptr<SettingsFeedbackService> service, bool mine,
                        std::shared_ptr<TicketLoad> load) -> UiTask<> {
        try {
            if (mine) {
                load->tickets = co_await service->fetchMine();
            } else {
                load->tickets = co_await service->fetchResolved();
            }
        } catch (...) {
            load->error = std::current_exception();
        }
        // Set after success and failure alike, since the list shows the ring until then. A load
        // that _openComposer has dropped matches neither field, so its late result is ignored.
        // Should the fetch end before this method returns, the fields do not hold the load yet,
        // and the caller's own rebuild shows it.
        load->done = true;
        // Shown only while it is still the load its tab shows.
        if (section->_resolved == load || section->_mine == load) section->_rebuildList();
    }(this, service, mine, load));
    return load;
}

QString FeedbackCenterSection::_errorText(const std::exception_ptr &error) const {
    // Rethrowing is the way to look into an exception_ptr. An unauthorized failure gets a text of
    // its own; other kinds and foreign exceptions fall through to the general one.
    try {
        std::rethrow_exception(error);
    } catch (const SettingsFeedbackException &failure) {
        if (failure.kind() == SettingsFeedbackFailureKind::unauthorized) return feedbackText("settingsFeedbackMineLoginRequired");
    } catch (...) {
    }
    return feedbackText("settingsFeedbackListFailed");
}

QWidget *FeedbackCenterSection::_buildNotice(const QString &text) {
    QLabel *label = feedbackLabel(text, nullptr, SharedSchemeColors::of(this).onSurfaceVariant);
    label->setObjectName(QStringLiteral("settings-feedback-notice"));
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(0, 24, 0, 24);
    return label;
}

QWidget *FeedbackCenterSection::_buildTicket(const SettingsFeedbackTicket &ticket) {
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    const FeedbackStatusLabel status = FeedbackStatusLabel::of(ticket.status, colors.dark);
    auto *meta = new QWidget;
    auto *row = new QHBoxLayout(meta);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QLabel *chip = feedbackLabel(status.text, meta, status.color, SharedTextRole::labelMedium);
    chip->setObjectName(QStringLiteral("settings-feedback-status"));
    // Without wrapping the chip keeps to one line, and the date beside it takes the remaining
    // width.
    chip->setWordWrap(false);
    QColor tint = status.color;
    // The chip's background is its text colour at 14 percent opacity. Resolved in a light scheme,
    // 0x2E 0x7D 0x32, becomes "rgba(46, 125, 50, 0.14)".
    tint.setAlphaF(0.14);
    chip->setStyleSheet(QStringLiteral("QLabel { background: rgba(%1, %2, %3, %4); border-radius: 10px; padding: 2px 10px; }")
                            .arg(tint.red())
                            .arg(tint.green())
                            .arg(tint.blue())
                            .arg(tint.alphaF(), 0, 'f', 2));
    row->addWidget(chip);
    row->addWidget(feedbackLabel(feedbackText("settingsFeedbackSubmittedAt") + QLatin1Char(' ') + formatLedgerTimestamp(ticket.createdAt),
                                 meta, colors.onSurfaceVariant, SharedTextRole::bodySmall),
                   1);
    QList<QWidget *> children = {meta};
    if (!ticket.body.isEmpty()) children << feedbackLabel(ticket.body);
    if (ticket.reply) {
        auto *box = new SharedRoundedBox;
        box->setObjectName(QStringLiteral("settings-feedback-reply"));
        box->setLook(colors.surfaceContainerHighest, Qt::transparent, 12);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(12, 10, 12, 10);
        column->setSpacing(4);
        column->addWidget(feedbackLabel(feedbackText("settingsFeedbackReplyLabel"), box, colors.primary, SharedTextRole::labelMedium));
        column->addWidget(feedbackLabel(*ticket.reply, box));
        children << box;
    }
    auto *card = new AboutInfoSectionCard(ticket.title, children);
    card->setObjectName(QStringLiteral("settings-feedback-ticket"));
    return card;
}

void FeedbackCenterSection::_rebuildList() {
    // The old list leaves the layout and the section at once, so a search by object name below the
    // section finds just the new one, while its deletion waits for the event loop.
    if (_list) {
        _listLayout->removeWidget(_list);
        _list->hide();
        _list->setParent(nullptr);
        _list->deleteLater();
    }
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("settings-feedback-list"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const std::shared_ptr<TicketLoad> load = _showsMine() ? _myTickets() : _resolved;
    // The order matters: error and tickets mean nothing until the load is done, and a failed load
    // has no tickets either, so the error must be tested before the empty list.
    if (!load->done) {
        auto *ring = new SharedProgressRing(24, SharedSchemeColors::of(this).primary, list);
        ring->setObjectName(QStringLiteral("settings-feedback-loading"));
        column->addWidget(ring, 0, Qt::AlignHCenter);
    } else if (load->error) {
        column->addWidget(_buildNotice(_errorText(load->error)));
    } else if (load->tickets.isEmpty()) {
        column->addWidget(_buildNotice(feedbackText(_showsMine() ? "settingsFeedbackMineEmpty" : "settingsFeedbackListEmpty")));
    } else {
        for (const SettingsFeedbackTicket &ticket : load->tickets) column->addWidget(_buildTicket(ticket));
        // Room for the floating add button over the last card.
        column->addSpacing(88);
    }
    _list = list;
    _listLayout->addWidget(list);
}

UiTask<> FeedbackCenterSection::_openComposer() {
    const SettingsFeedbackInputs inputs = _inputs;
    AppSheetConfig config;
    config.title = feedbackText("settingsReportIssue");
    config.maxWidth = 640;
    // Equal upper and lower bounds keep the sheet's height from changing as previews and error
    // texts come and go.
    config.maxHeightFraction = 0.7;
    config.minHeightFraction = 0.7;
    config.contentKey = QStringLiteral("settings-feedback-composer-sheet");
    config.headerSpacing = 12;
    // The section, not the sheet, serves as the place to open the login from, because it is still
    // there after the sheet has closed. The builder holds this pointer and a copy of the inputs,
    // and does not use the section directly.
    const QPointer<QWidget> routeContext(this);
    AppSheet::Builder builder = [inputs, routeContext](AppSheetFrame &frame) -> QWidget * {
        auto *scroll = sharedColumnScrollArea(new QScrollArea, QStringLiteral("settings-feedback-composer-scroll"));
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(16, 0, 16, 16);
        column->setSpacing(16);
        auto *composer = new FeedbackComposerCard(inputs, routeContext);
        column->addWidget(composer);
        column->addWidget(new AccountAndDataScopeCard(inputs));
        column->addStretch(1);
        scroll->setWidget(body);
        // Has to follow setWidget, which turns the automatic background fill on; set earlier it
        // would be undone and the body would cover the sheet's own surface.
        body->setAutoFillBackground(false);
        // The frame may be gone when the signal comes, hence the guarded pointer. The scroll area
        // as context ends the connection along with the sheet's content.
        const QPointer<AppSheetFrame> owner(&frame);
        QObject::connect(composer, &FeedbackComposerCard::signInRequested, scroll, [owner] {
            if (owner) owner->pop();
        });
        return scroll;
    };
    // Waits until the sheet is closed. What comes back is not looked at, so the author's tickets
    // are dropped and reloaded even when nothing was sent; the resolved ones are kept as they are.
    co_await AppSheet::show(this, config, builder);
    // The author's tickets load afresh: at once when their tab is the one shown.
    _mine.reset();
    // With the other tab shown nothing is fetched yet; the load then starts when the author's tab
    // is next selected.
    if (_showsMine()) _myTickets();
    _rebuildList();
}

} // namespace inkvale
