/*
 * Shows a settings card on which a signed-in user sends written feedback with screenshots to claim
 * points, and reports how that claim stands. The claim state is not kept locally: it is derived
 * from the user's own feedback tickets when the card is built and again after a submission. That
 * state, together with the submitting flag and the attached files, decides what is enabled, and
 * the methods that change them finish by refreshing the widgets from them. Picking, sending,
 * loading and opening the store are coroutines, so other events can run while one of them is
 * suspended. Widgets have to exist before the first refresh, which is why loading starts last in
 * the constructor.
 */
#include "features/settings/presentation/settings_feedback_reward_section.h"

#include "app/platform/ui_task.h"
#include "app/shell/app_toast_service.h"
#include "features/settings/data/platform_app_review_launcher.h"
#include "features/settings/data/settings_feedback_service.h"
#include "features/settings/data/settings_feedback_uploads.h"
#include "features/settings/presentation/settings_about_blocks.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_input_limiter.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_panel_colors.h"
#include "shared/presentation/shared_panels.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_rounded_box.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

QString rewardText(const char *key, const QHash<QString, QString> &named = {}) {
    return appText(QString::fromLatin1(key), named);
}

// Plain text format stops Qt from detecting rich text, so markup characters in a string are shown
// as typed. Without a role the label keeps the font it inherits.
QLabel *rewardLabel(QWidget *parent, const QString &objectName, std::optional<SharedTextRole> role = std::nullopt) {
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (role) label->setFont(sharedTextFont(*role));
    return label;
}

// Works on a copy of the label's current palette, so only the text colour changes and the other
// roles stay as they were.
void rewardColor(QLabel *label, const QColor &color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

// Builds the widget tree once and leaves the fixed texts to the retranslation callback near the
// end. Later changes go through _refresh, which updates these widgets in place; only the chips are
// torn down and made again.
SettingsFeedbackRewardSection::SettingsFeedbackRewardSection(Inputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("settings-feedback-reward"));
    const SharedPanelColors colors = SharedFeatureSectionCard::panelColorsOf(this);
    const SharedSchemeColors scheme = SharedSchemeColors::of(this);
    // Created without a parent because the card that takes it is made only after the column is
    // filled.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    QLabel *description = rewardLabel(content, QStringLiteral("settings-feedback-reward-description"));
    column->addWidget(description);

    auto *badge = new SharedRoundedBox(content);
    badge->setObjectName(QStringLiteral("settings-feedback-reward-badge"));
    QColor badgeFill = scheme.primary;
    badgeFill.setAlphaF(0.10);
    QColor badgeBorder = scheme.primary;
    badgeBorder.setAlphaF(0.35);
    badge->setLook(badgeFill, badgeBorder, 14);
    auto *badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(12, 8, 14, 8);
    badgeRow->setSpacing(8);
    auto *gift = new QLabel(badge);
    gift->setFixedSize(22, 22);
    sharedBindLineIcon(gift, QStringLiteral("gift"), [gift] { return SharedSchemeColors::of(gift).primary; }, 22);
    QLabel *badgeText = rewardLabel(badge, QStringLiteral("settings-feedback-reward-badge-text"), SharedTextRole::labelLarge);
    rewardColor(badgeText, scheme.primary);
    badgeRow->addWidget(gift);
    badgeRow->addWidget(badgeText, 1);
    // Left alignment keeps the badge at the width of its content; without it the column would
    // stretch it across the card.
    column->addWidget(badge, 0, Qt::AlignLeft);

    QLabel *heading = rewardLabel(content, QStringLiteral("settings-feedback-reward-heading"), SharedTextRole::titleSmall);
    column->addWidget(heading);
    _content = new QPlainTextEdit(content);
    _content->setObjectName(QStringLiteral("settings-feedback-reward-content"));
    // Tab moves the focus on to the next control instead of typing a tab character, so the form
    // can be walked through by keyboard.
    _content->setTabChangesFocus(true);
    // The field is kept between four and eight text lines high, plus 16 pixels. With a line
    // spacing of 20 that gives 96 to 176 pixels.
    const int line = _content->fontMetrics().lineSpacing();
    _content->setMinimumHeight(line * 4 + 16);
    _content->setMaximumHeight(line * 8 + 16);
    heading->setBuddy(_content);
    QLabel *counter = rewardLabel(content, QStringLiteral("settings-feedback-reward-counter"), SharedTextRole::bodySmall);
    counter->setAlignment(Qt::AlignRight);
    rewardColor(counter, colors.mutedText);
    new SharedInputLimiter(_content, maxContentCharacters, counter);
    column->addWidget(_content);
    column->addWidget(counter);

    QLabel *screenshotLabel = rewardLabel(content, QStringLiteral("settings-feedback-reward-screenshot-label"), SharedTextRole::bodySmall);
    rewardColor(screenshotLabel, colors.mutedText);
    column->addWidget(screenshotLabel);
    _chips = new QWidget(content);
    _chips->setObjectName(QStringLiteral("settings-feedback-reward-chips"));
    _chipLayout = new SharedWrapLayout(8, 8, _chips);
    _chipLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_chips);

    _submitButton = new QPushButton(content);
    _submitButton->setObjectName(QStringLiteral("settings-feedback-reward-submit"));
    _submitButton->setProperty("appButton", QStringLiteral("filled"));
    _submitButton->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(_submitButton, QStringLiteral("send"), [button = _submitButton] { return SharedSchemeColors::of(button).onPrimary; }, 18);
    connect(_submitButton, &QPushButton::clicked, this, [this] { detachTask(this, _submit()); });
    column->addWidget(_submitButton);
    _storeButton = new QPushButton(content);
    _storeButton->setObjectName(QStringLiteral("settings-feedback-reward-open-store"));
    _storeButton->setProperty("appButton", QStringLiteral("text"));
    _storeButton->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(_storeButton, QStringLiteral("star"), [button = _storeButton] { return SharedSchemeColors::of(button).primary; }, 18);
    connect(_storeButton, &QPushButton::clicked, this, [this] { detachTask(this, _openStore()); });
    column->addWidget(_storeButton);

    auto *claim = new QWidget(content);
    claim->setObjectName(QStringLiteral("settings-feedback-reward-claim"));
    auto *claimRow = new QHBoxLayout(claim);
    claimRow->setContentsMargins(0, 0, 0, 0);
    claimRow->setSpacing(8);
    // The ring and the icon share one place in the row: _refresh shows the ring while the claim
    // state loads and the icon otherwise.
    _claimRing = new SharedProgressRing(16, scheme.primary, claim);
    _claimIcon = new QLabel(claim);
    _claimIcon->setFixedSize(18, 18);
    _claimText = rewardLabel(claim, QStringLiteral("settings-feedback-reward-claim-text"), SharedTextRole::bodyMedium);
    claimRow->addWidget(_claimRing);
    claimRow->addWidget(_claimIcon);
    claimRow->addWidget(_claimText, 1);
    column->addWidget(claim);
    QLabel *privacy = rewardLabel(content, QStringLiteral("settings-feedback-reward-privacy"), SharedTextRole::bodySmall);
    rewardColor(privacy, colors.mutedText);
    column->addWidget(privacy);

    auto *card = new SharedPanelSectionCard(colors, QString(), content, nullptr, true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);

    // The local label pointers are captured by value, since the constructor's variables are gone
    // when a later language change runs this again. It ends with _refresh because the submit
    // button, the status line and the chips take their wording from the current state as well as
    // the language. _refresh touches the input, buttons, chips and claim row, so this has to come
    // after all of them are created.
    connectRetranslate(this, [=, this] {
        card->titleLabel()->setText(rewardText("settingsFeedbackReward"));
        description->setText(rewardText("settingsFeedbackRewardDescription"));
        badgeText->setText(rewardText("settingsFeedbackRewardBadge", {{QStringLiteral("points"), QString::number(rewardPoints)}}));
        heading->setText(rewardText("settingsFeedbackRewardContentLabel"));
        _content->setPlaceholderText(rewardText("settingsFeedbackRewardContentHint"));
        _content->setAccessibleName(rewardText("settingsFeedbackRewardContentLabel"));
        screenshotLabel->setText(rewardText("settingsFeedbackRewardScreenshotLabel"));
        _storeButton->setText(rewardText("settingsFeedbackRewardRateStoreAction"));
        _storeButton->setAccessibleName(_storeButton->text());
        privacy->setText(rewardText("settingsFeedbackRewardPrivacyHint"));
        _refresh();
    });
    // Has to stay last: with no service or no signed-in user there is nothing to await, and the
    // load goes straight on to _refresh, which needs the finished widgets.
    detachTask(this, _loadClaimState());
}

// A claim can be sent when there is none yet or the last one was rejected; a pending or approved
// claim keeps the form closed. _refresh, the add button and the picker all use this one test.
// _submit does not test the claim state itself but relies on its button being disabled here, so a
// new way to start a submission has to ask this first.
bool SettingsFeedbackRewardSection::_canSubmit() const {
    return _inputs.isAuthenticated && !_submitting &&
           (_claimState == FeedbackRewardClaimState::none || _claimState == FeedbackRewardClaimState::rejected);
}

// Brings the widgets in line with the current state and language. It changes no state itself, so
// it can be called at any time after construction, and it must be called after a change to the
// claim state, the submitting flag or the screenshots.
void SettingsFeedbackRewardSection::_refresh() {
    const bool can = _canSubmit();
    _content->setEnabled(can);
    _submitButton->setEnabled(can);
    _submitButton->setText(rewardText(_submitting ? "settingsFeedbackRewardSubmitting" : "settingsFeedbackRewardSubmit"));
    _submitButton->setAccessibleName(_submitButton->text());
    _rebuildChips();

    const SharedSchemeColors scheme = SharedSchemeColors::of(this);
    QString icon;
    QString text;
    QColor color = scheme.onSurfaceVariant;
    if (_loading) {
        text = rewardText("settingsFeedbackRewardStatusLoading");
        color = scheme.onSurface;
    } else {
        // There is no default branch: a newly added state would leave both icon and text empty
        // until it gets a case here.
        switch (_claimState) {
        case FeedbackRewardClaimState::none:
            icon = QStringLiteral("info");
            text = rewardText("settingsFeedbackRewardStatusNone");
            break;
        case FeedbackRewardClaimState::pending:
            icon = QStringLiteral("hourglass");
            text = rewardText("settingsFeedbackRewardStatusPending");
            break;
        case FeedbackRewardClaimState::approved:
            icon = QStringLiteral("checkCircle");
            text = rewardText("settingsFeedbackRewardStatusApproved", {{QStringLiteral("points"), QString::number(rewardPoints)}});
            color = scheme.primary;
            break;
        case FeedbackRewardClaimState::rejected:
            icon = QStringLiteral("error");
            text = rewardText("settingsFeedbackRewardStatusRejected");
            color = settingsErrorColor();
            break;
        }
    }
    _claimRing->setVisible(_loading);
    _claimIcon->setVisible(!_loading);
    // The icon name is empty while loading; the old pixmap then stays in the label, which is
    // hidden at that moment.
    if (!icon.isEmpty()) _claimIcon->setPixmap(sharedLineIcon(icon, color, 18).pixmap(18, 18));
    _claimText->setText(text);
    rewardColor(_claimText, color);
}

// Throws away the whole row and builds it again from _screenshots, so chips never have to be
// matched to list entries. The row is one chip per file, followed by the add button while there is
// room for another.
void SettingsFeedbackRewardSection::_rebuildChips() {
    while (QLayoutItem *item = _chipLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Deletion is deferred because this can run inside the clicked signal of a remove
            // button that sits in one of these chips; deleting it at once would destroy the
            // sender, and the captured file, while they are in use. Hiding comes first so that old
            // chips do not show beside the new ones until the event loop deletes them.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands the layout item over to the caller, and deleting the item does not delete
        // its widget, so the two are released separately.
        delete item;
    }
    const SharedSchemeColors scheme = SharedSchemeColors::of(this);
    for (const PickedFile &file : std::as_const(_screenshots)) {
        auto *chip = new SharedRoundedBox(_chips);
        chip->setObjectName(QStringLiteral("settings-feedback-reward-chip"));
        chip->setLook(scheme.surfaceContainerHighest, scheme.outlineVariant, 16);
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(12, 4, 4, 4);
        row->setSpacing(4);
        auto *name = new QLabel(chip);
        name->setTextFormat(Qt::PlainText);
        // Eliding in the middle keeps the start of the name and its extension readable within 180
        // pixels. The tooltip and the accessible name carry the full name.
        name->setText(name->fontMetrics().elidedText(file.name, Qt::ElideMiddle, 180));
        name->setToolTip(sharedPlainToolTip(file.name));
        row->addWidget(name);
        auto *remove = new QToolButton(chip);
        remove->setObjectName(QStringLiteral("settings-feedback-reward-chip-remove"));
        remove->setAutoRaise(true);
        remove->setCursor(Qt::PointingHandCursor);
        const QString label = rewardText("settingsReportIssueRemoveScreenshot") + QStringLiteral(": ") + file.name;
        remove->setToolTip(sharedPlainToolTip(label));
        remove->setAccessibleName(label);
        sharedBindLineIcon(remove, QStringLiteral("close"), [remove] { return SharedSchemeColors::of(remove).onSurfaceVariant; }, 16);
        // Not while a submission uploads the list.
        remove->setEnabled(!_submitting);
        // The file is captured by value: the list may have changed by the time of the click, so a
        // reference or an index could point at the wrong entry.
        connect(remove, &QToolButton::clicked, this, [this, file] { _removeScreenshot(file); });
        row->addWidget(remove);
        _chipLayout->addWidget(chip);
    }
    // The button disappears rather than being disabled when the list is full, a submission runs or
    // the claim state does not allow a new one.
    if (_canSubmit() && _screenshots.size() < maxScreenshots) {
        const QString text = rewardText("settingsFeedbackRewardAddScreenshot");
        auto *add = new QPushButton(text, _chips);
        add->setObjectName(QStringLiteral("settings-feedback-reward-add-screenshot"));
        add->setAccessibleName(text);
        add->setProperty("appButton", QStringLiteral("outlined"));
        add->setCursor(Qt::PointingHandCursor);
        sharedBindLineIcon(add, QStringLiteral("addPhoto"), [add] { return SharedSchemeColors::of(add).primary; }, 18);
        connect(add, &QPushButton::clicked, this, [this] { detachTask(this, _pickScreenshots()); });
        _chipLayout->addWidget(add);
    }
    // The number of wrapped rows may have changed, so the enclosing layout is told to ask for the
    // size again.
    _chips->updateGeometry();
}

// Derives the claim state from the user's tickets. Having no service, no signed-in user or a
// failed request all end in the state none, which leaves the form open to a signed-in user instead
// of blocking it.
UiTask<> SettingsFeedbackRewardSection::_loadClaimState() {
    // Each call takes a new generation number. If a second load starts while the first is
    // suspended, the first finds its number outdated afterwards and leaves without overwriting the
    // newer result.
    const quint64 generation = _claimGeneration.next();
    FeedbackRewardClaimState state = FeedbackRewardClaimState::none;
    const std::shared_ptr<SettingsFeedbackService> service = _inputs.feedbackService;
    if (service && _inputs.isAuthenticated) {
        try {
            const QList<SettingsFeedbackTicket> tickets = co_await service->fetchMine();
            for (const SettingsFeedbackTicket &ticket : tickets) {
                // The first reward ticket in the list decides and the loop stops there, so the
                // outcome depends on the order the service returns. For example, a resolved ticket
                // of another type, then a closed reward ticket, then an open reward ticket gives
                // rejected. A status other than the three below leaves none.
                if (ticket.type != settingsFeedbackTagWire(SettingsFeedbackTag::feedbackReward)) continue;
                if (ticket.status == QLatin1String("open")) state = FeedbackRewardClaimState::pending;
                if (ticket.status == QLatin1String("resolved")) state = FeedbackRewardClaimState::approved;
                if (ticket.status == QLatin1String("closed")) state = FeedbackRewardClaimState::rejected;
                break;
            }
        } catch (...) {
            state = FeedbackRewardClaimState::none;
        }
    }
    if (!_claimGeneration.isCurrent(generation)) co_return;
    _loading = false;
    _claimState = state;
    _refresh();
}

// Adds picked files behind those already attached. An empty result is reported as a cancelled pick
// and leaves the list alone.
UiTask<> SettingsFeedbackRewardSection::_pickScreenshots() {
    if (!_inputs.filePicker || !_canSubmit()) co_return;
    const QList<PickedFile> kept = co_await pickFeedbackScreenshots(_inputs.filePicker);
    if (kept.isEmpty()) {
        if (_inputs.toast) _inputs.toast->showInfo(rewardText("settingsFeedbackRewardPickCancelled"));
        co_return;
    }
    for (const PickedFile &file : kept) {
        // Files beyond the limit are dropped without a message: with one place left and three
        // files picked, the first is attached and the other two are not.
        if (_screenshots.size() >= maxScreenshots) break;
        _screenshots << file;
    }
    _refresh();
}

void SettingsFeedbackRewardSection::_removeScreenshot(const PickedFile &file) {
    // The chip buttons are already disabled during a submission; this also covers a call that
    // arrives by another way.
    if (_submitting) return;
    for (qsizetype i = 0; i < _screenshots.size(); ++i) {
        const PickedFile &attached = _screenshots.at(i);
        // Files are matched by name, path and content rather than by position. If the same file
        // was attached twice, one click removes only the first entry, which is no visible
        // difference because the two are equal.
        if (attached.name == file.name && attached.path == file.path && attached.bytes == file.bytes) {
            _screenshots.removeAt(i);
            break;
        }
    }
    _refresh();
}

// The first flag that is set wins, and Web is the answer when none is. The names go into the
// ticket text and are deliberately not looked up as translations.
QString SettingsFeedbackRewardSection::_platformName() const {
    const PlatformProfile &platform = _inputs.platform;
    if (platform.isAndroid) return QStringLiteral("Android");
    if (platform.isIOS) return QStringLiteral("iOS");
    if (platform.isMacOS) return QStringLiteral("macOS");
    if (platform.isWindows) return QStringLiteral("Windows");
    if (platform.isLinux) return QStringLiteral("Linux");
    return QStringLiteral("Web");
}

QString SettingsFeedbackRewardSection::_composeTicketContent(const QString &text) const {
    const QString channel = _inputs.reviewLauncher ? _inputs.reviewLauncher->channelId() : QStringLiteral("unknown");
    const QString version = _inputs.packageInfo.version + QStringLiteral(" (") + _inputs.packageInfo.buildNumber + QLatin1Char(')');
    return TextRules::trim(text) + QStringLiteral("\n\n---\n") +
           rewardText("settingsFeedbackRewardTicketMeta",
                      {{QStringLiteral("channel"), channel}, {QStringLiteral("platform"), _platformName()}, {QStringLiteral("version"), version}});
}

// Checks the input, sends the ticket and then reloads the claim state. The checks stop at the
// first failure, so the user sees one message at a time: text length, screenshots, sign-in, then
// the service.
UiTask<> SettingsFeedbackRewardSection::_submit() {
    if (_submitting) co_return;
    const std::shared_ptr<AppToastService> toast = _inputs.toast;
    const QString text = TextRules::trim(_content->toPlainText());
    // QString::size counts UTF-16 units, so a character outside the basic plane, such as most
    // emoji, counts as two towards the minimum.
    if (text.size() < minContentUnits) {
        if (toast) toast->showInfo(rewardText("settingsFeedbackRewardContentTooShort"));
        co_return;
    }
    if (_screenshots.isEmpty()) {
        if (toast) toast->showInfo(rewardText("settingsFeedbackRewardScreenshotRequired"));
        co_return;
    }
    if (!_inputs.isAuthenticated) {
        if (toast) toast->showInfo(rewardText("settingsFeedbackRewardSignInRequired"));
        co_return;
    }
    const std::shared_ptr<SettingsFeedbackService> service = _inputs.feedbackService;
    if (!service) {
        if (toast) toast->showError(rewardText("settingsFeedbackRewardUploadFailed"));
        co_return;
    }
    // Set before the first suspension, so that a second click while the upload runs returns at the
    // top. The refresh then disables the input and the chip buttons.
    _submitting = true;
    _refresh();
    // The upload reads the list as it was when the claim was sent.
    const QList<PickedFile> screenshots = _screenshots;
    const QString content = _composeTicketContent(text);
    std::exception_ptr failure;
    try {
        co_await submitFeedbackWithScreenshots(service, rewardText("settingsFeedbackRewardTicketTitle"), content,
                                               SettingsFeedbackTag::feedbackReward, screenshots, _inputs.uploadRepository,
                                               _preprocessor);
    } catch (...) {
        // The exception is stored and handled below, outside the handler. Text and screenshots are
        // cleared only on success, so after a failure the user can try again without entering them
        // anew.
        failure = std::current_exception();
    }
    // C++ does not allow co_await inside a catch handler, so the branches only note that a reload
    // is needed and it is awaited after them.
    bool reload = false;
    if (!failure) {
        if (toast) toast->showSuccess(rewardText("settingsFeedbackRewardSubmitted"));
        _content->clear();
        _screenshots.clear();
        reload = true;
    } else {
        try {
            std::rethrow_exception(failure);
        } catch (const SettingsFeedbackException &error) {
            const char *title = error.kind() == SettingsFeedbackFailureKind::unauthorized ? "settingsFeedbackRewardSignInRequired"
                                                                                           : "settingsFeedbackRewardUploadFailed";
            if (toast) toast->showError(rewardText(title), error.serverMessage());
            // A failure reported by the feedback service also reloads, so the status line is
            // fetched afresh; other exceptions leave the claim state as it was.
            reload = true;
        } catch (...) {
            if (toast) toast->showError(rewardText("settingsFeedbackRewardUploadFailed"));
        }
    }
    // The submitting flag stays set during this reload. After a success the form therefore does
    // not open again in the gap before the new ticket is seen as pending.
    if (reload) co_await _loadClaimState();
    _submitting = false;
    // The refresh inside the reload still ran with the flag set, so another one is needed to bring
    // the controls to their final state.
    _refresh();
}

UiTask<> SettingsFeedbackRewardSection::_openStore() {
    // The local copy of the pointer keeps the launcher alive while the coroutine is suspended.
    // Without a launcher the click does nothing, and of the possible results only failed is
    // reported to the user.
    const std::shared_ptr<PlatformAppReviewLauncher> launcher = _inputs.reviewLauncher;
    if (!launcher) co_return;
    const AppReviewOpenResult result = co_await launcher->openStoreReview();
    if (result == AppReviewOpenResult::failed && _inputs.toast) {
        _inputs.toast->showError(rewardText("settingsFeedbackRewardStoreUnavailable"));
    }
}

} // namespace inkvale
