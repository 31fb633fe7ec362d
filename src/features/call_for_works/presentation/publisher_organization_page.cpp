/*
 * Shows a signed-in user a form for their publisher organization and sends it for verification,
 * with a status card above and the list of past requests below. Session changes enter through
 * _followSession(), which clears or reloads the form. _load(), _pick() and _submit() are
 * coroutines that write their results into members, and _render() then draws the widgets from
 * those members. Since the account may change at any suspension, each coroutine notes the user at
 * its start and compares again before it keeps a result. The image field only displays an address
 * and asks for a pick; picking and uploading are done by the page.
 */
#include "features/call_for_works/presentation/publisher_organization_page.h"

#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/call_for_works/data/publisher_organization_repository.h"
#include "features/community/presentation/community_state_panel.h"
#include "features/cover/data/cover_image_picker.h"
#include "features/social_core/domain/storage_quota_exceeded_exception.h"
#include "features/storage_remote/domain/remote_storage_repository.h"
#include "features/story/data/character_avatar_repository.h"
#include "features/story/presentation/story_character_avatar_sheets.h"
#include "features/upload/presentation/storage_quota_exceeded_dialog.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/data/network_image_loader.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_app_button.h"
#include "shared/presentation/shared_confirm_sheet.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_input_limiter.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_rounded_box.h"

#include <QBuffer>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace inkvale {

namespace {

// The tag handed to detachTask() with each background task. The static local gives the returned
// reference something that lives as long as the program.
const QString &organizationSource() {
    static const QString source = QStringLiteral("call.publisherOrganization");
    return source;
}

// Asked for at each use instead of being kept, so an icon's colour lambda gives the colour of the
// theme in force when it runs.
const AppColorScheme &organizationScheme() { return ThemeService::instance()->theme().scheme; }

// The label comes back empty: texts that depend on the language are set by the callers, either in
// _retranslate() or while a card or row is rebuilt.
QLabel *organizationLabel(const QString &role, const QString &name, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // Server text is never markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("appText", role);
    return label;
}

// There is no default branch, so a compiler that warns about unhandled enumerators can point here
// when a status is added. The unknown status, and a value outside the enumeration, leave the
// switch and get the last key.
QLatin1StringView statusLabelKey(PublisherOrganizationStatus status) {
    switch (status) {
    case PublisherOrganizationStatus::unverified:
        return MessageKeys::publisherOrganizationStatusUnverified;
    case PublisherOrganizationStatus::pending:
        return MessageKeys::publisherOrganizationStatusPending;
    case PublisherOrganizationStatus::verified:
        return MessageKeys::publisherOrganizationStatusVerified;
    case PublisherOrganizationStatus::rejected:
        return MessageKeys::publisherOrganizationStatusRejected;
    case PublisherOrganizationStatus::needsMoreInfo:
        return MessageKeys::publisherOrganizationStatusNeedsMoreInfo;
    case PublisherOrganizationStatus::revoked:
        return MessageKeys::publisherOrganizationStatusRevoked;
    case PublisherOrganizationStatus::unknown:
        break;
    }
    return MessageKeys::publisherOrganizationStatusUnknown;
}

// The tone of the status card: its fill and its text.
std::pair<QColor, QColor> statusTone(PublisherOrganizationStatus status) {
    // The first colour is the fill and the second the ink; _renderStatus() unpacks them in that
    // order. Unverified and unknown share the neutral pair at the end.
    const AppColorScheme &scheme = organizationScheme();
    switch (status) {
    case PublisherOrganizationStatus::pending:
        return {scheme.secondaryContainer, scheme.onSecondaryContainer};
    case PublisherOrganizationStatus::verified:
        return {scheme.primaryContainer, scheme.onPrimaryContainer};
    case PublisherOrganizationStatus::rejected:
    case PublisherOrganizationStatus::revoked: {
        // The error colour itself serves as the text, so the fill is the same colour at 14 percent
        // opacity; a full-strength fill would swallow the writing.
        QColor fill = scheme.error;
        fill.setAlphaF(0.14);
        return {fill, scheme.error};
    }
    case PublisherOrganizationStatus::needsMoreInfo:
        return {scheme.tertiaryContainer, scheme.onTertiaryContainer};
    case PublisherOrganizationStatus::unverified:
    case PublisherOrganizationStatus::unknown:
        break;
    }
    return {scheme.surfaceContainerHigh, scheme.onSurface};
}

} // namespace

// Called on a worker thread by _pick(), so it must keep to QImage and QBuffer and touch no widget
// or QPixmap. Data that can't be decoded, is too large or can't be encoded again gives none, which
// the caller reports as a failed image.
std::optional<QByteArray> publisherProofPng(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The limit is in megabytes of decoded pixels. At 4 bytes per pixel, 8192 x 8192 is exactly
    // 256 MiB, so it bounds memory well before the side check below does: 16384 x 16384 would need
    // 1 GiB.
    reader.setAllocationLimit(256);
    // The size comes from the image header, before any pixel is decoded. A format that doesn't
    // tell its size gives an invalid one; the side check is then skipped and read() decides. A
    // side of 16384 passes, 16385 is refused.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > 16384 || size.height() > 16384)) return std::nullopt;
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    // Only the longer side is compared, and the ratio is kept: an image twice as wide as high ends
    // at publisherProofLongSide by half of it. One already within the limit keeps its size, since
    // scaling up would add no detail.
    if (std::max(image.width(), image.height()) > publisherProofLongSide) {
        image = image.scaled(publisherProofLongSide, publisherProofLongSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "PNG")) return std::nullopt;
    return png;
}

// A plain function of its argument, so the rule can be checked without a page. The name must hold
// more than blanks, and category and both image addresses must be present. The role title and the
// contact fields aren't asked for, so they may be empty.
bool publisherOrganizationCanSubmit(const PublisherOrganizationSubmitState &state) {
    return !state.submitting && !state.logoUploading && !state.proofUploading && !TextRules::isBlank(state.name) &&
           state.categoryCode.has_value() && state.logoUrl.has_value() && state.proofUrl.has_value();
}

// The given name is also the prefix of the object names of its parts, such as name-upload and
// name-thumbnail, which keeps the logo field and the proof field apart on one page.
PublisherOrganizationImageField::PublisherOrganizationImageField(const QString &name, QWidget *parent) : QWidget(parent) {
    setObjectName(name);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    _title = organizationLabel(QStringLiteral("labelLarge"), name + QStringLiteral("-title"), this);
    column->addWidget(_title);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    _thumbnail = new QLabel(this);
    _thumbnail->setObjectName(name + QStringLiteral("-thumbnail"));
    _thumbnail->setFixedSize(96, 96);
    _thumbnail->setAlignment(Qt::AlignCenter);
    row->addWidget(_thumbnail);
    auto *side = new QVBoxLayout;
    side->setSpacing(6);
    _upload = sharedAppButton(QString(), name + QStringLiteral("-upload"), QStringLiteral("outlined"), this);
    sharedBindLineIcon(_upload, QStringLiteral("upload"), [] { return organizationScheme().primary; }, 18);
    // The click is only passed on. The owner picks and uploads, then reports back through
    // setBusy() and setUrl().
    connect(_upload, &QPushButton::clicked, this, &PublisherOrganizationImageField::pickRequested);
    side->addWidget(_upload, 0, Qt::AlignLeft);
    _hint = organizationLabel(QStringLiteral("bodySmall"), name + QStringLiteral("-hint"), this);
    side->addWidget(_hint);
    side->addStretch(1);
    row->addLayout(side, 1);
    column->addLayout(row);
    // Gives the thumbnail its placeholder state before setUrl() is first called, because setUrl()
    // reads that state to decide whether there is anything to do.
    _showIcon(QStringLiteral("image"), QStringLiteral("placeholder"));
    // The fill behind an icon is written into a style sheet as a fixed colour, so it has to be set
    // again for a new theme. A loaded picture doesn't depend on the theme and is left alone. While
    // a picture is loading the plain icon is redrawn and the state stays "loading", so the pending
    // load goes on undisturbed.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] {
        if (_thumbnailState == QLatin1String("image")) return;
        const bool broken = _thumbnailState == QLatin1String("broken");
        _showIcon(broken ? QStringLiteral("brokenImage") : QStringLiteral("image"), _thumbnailState);
    });
}

// The title has to be set before _renderButton(), which reads it back for the button's accessible
// name.
void PublisherOrganizationImageField::setTexts(const QString &title, const QString &hint) {
    _title->setText(title);
    _hint->setText(hint);
    _thumbnail->setAccessibleName(title);
    _renderButton();
}

void PublisherOrganizationImageField::setBusy(bool busy) {
    _busy = busy;
    _renderButton();
}

void PublisherOrganizationImageField::_renderButton() {
    const QString label = appText(_busy ? MessageKeys::publisherOrganizationUploading : MessageKeys::publisherOrganizationUpload);
    _upload->setText(label);
    // The title is part of the accessible name because both image fields on the page carry the
    // same button text; a screen reader couldn't tell them apart otherwise.
    _upload->setAccessibleName(label + QStringLiteral(": ") + _title->text());
    _upload->setEnabled(!_busy);
}

// The page calls this on each _render(), so an address already shown, loading or broken returns at
// once instead of being fetched again. It also means that a broken address isn't retried until a
// different one has been set. Only the placeholder state goes on with an equal address.
void PublisherOrganizationImageField::setUrl(const std::optional<QString> &url) {
    const QString address = TextRules::trim(url.value_or(QString()));
    if (address == _shownUrl && _thumbnailState != QLatin1String("placeholder")) return;
    _shownUrl = address;
    // Raised for an empty address too, so that a load still running is outdated. If address A
    // loads as generation 1 and the address is then cleared, the counter is 2 and A's picture is
    // dropped when it arrives.
    const quint64 generation = ++_generation;
    if (address.isEmpty()) {
        _showIcon(QStringLiteral("image"), QStringLiteral("placeholder"));
        emit thumbnailSettled();
        return;
    }
    // Set before the task starts, so that another setUrl() with the same address finds "loading"
    // and returns. The thumbnail keeps its present look until the load ends.
    _thumbnailState = QStringLiteral("loading");
    detachTask(this, _loadThumbnail(address, generation), organizationSource());
}

// Both parameters are taken by value: they are copied into the coroutine's frame and stay valid
// after the suspension, which a reference to the caller's local string would not.
UiTask<> PublisherOrganizationImageField::_loadThumbnail(QString address, quint64 generation) {
    QCoro::Task<QImage> loading = NetworkImageLoader::shared().load(address);
    const QImage image = co_await std::move(loading);
    // A newer setUrl() has taken over. Leaving without thumbnailSettled() is intended to be paired
    // with that newer call, which emits the signal for its own address.
    if (generation != _generation) co_return;
    if (image.isNull()) {
        _showIcon(QStringLiteral("brokenImage"), QStringLiteral("broken"));
    } else {
        // The pixmap is painted in device pixels to stay sharp on dense screens. At a ratio of 1.5
        // the side is 144 pixels and the corner radius 18, which shows as 96 and 12.
        const qreal ratio = devicePixelRatioF();
        const int side = qRound(96 * ratio);
        QPixmap rounded(side, side);
        rounded.fill(Qt::transparent);
        QPainter painter(&rounded);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, side, side), 12 * ratio, 12 * ratio);
        painter.setClipPath(clip);
        // Expanding fills the square and lets the longer side run over. With a side of 96, a 400 x
        // 200 picture becomes 192 x 96 and is drawn from x = (96 - 192) / 2 = -48, so its middle
        // is seen.
        const QImage scaled = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        painter.drawImage(QPointF((side - scaled.width()) / 2.0, (side - scaled.height()) / 2.0), scaled);
        painter.end();
        // Set only after painting. On a pixmap that already has the ratio the painter would work
        // in logical units, and the coordinates above, already multiplied, would be scaled twice.
        rounded.setDevicePixelRatio(ratio);
        // Removes the fill that _showIcon() put behind the icon; it would otherwise show through
        // the transparent parts of the picture.
        _thumbnail->setStyleSheet(QString());
        _thumbnail->setPixmap(rounded);
        _thumbnailState = QStringLiteral("image");
    }
    emit thumbnailSettled();
}

// Puts an icon in place of a picture and records why: "placeholder" for no address, "broken" for a
// failed load. The theme handler passes the current state back in, so only the look changes.
void PublisherOrganizationImageField::_showIcon(const QString &icon, const QString &state) {
    _thumbnailState = state;
    const AppColorScheme &scheme = organizationScheme();
    _thumbnail->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(scheme.surfaceContainerHigh.name()));
    sharedBindLineIcon(_thumbnail, icon, [] { return organizationScheme().onSurfaceVariant; }, 32);
}

// The widgets are built first and the signals that lead to _render() are connected at the end,
// because _render() uses the form's widgets without testing them for null. A page without a
// session is accepted and shows the signed-out panel.
PublisherOrganizationPage::PublisherOrganizationPage(std::shared_ptr<PublisherOrganizationRepository> repository,
                                                     std::shared_ptr<UserSessionController> session,
                                                     std::shared_ptr<CharacterAvatarRepository> avatars,
                                                     std::shared_ptr<RemoteStorageRepository> uploads,
                                                     std::shared_ptr<AppFilePicker> picker, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _session(std::move(session)), _avatars(std::move(avatars)),
      _uploads(std::move(uploads)), _picker(std::move(picker)) {
    setObjectName(QStringLiteral("publisher-organization-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scaffold = new SharedFeatureScaffold(720, this);
    layout->addWidget(_scaffold);
    _states = new QStackedWidget;
    _signedOut = new CommunityStatePanel(QString(), QString(), _states);
    _signedOut->setObjectName(QStringLiteral("publisherOrganizationSignedOut"));
    _states->addWidget(_signedOut);

    _form = new QWidget(_states);
    _form->setObjectName(QStringLiteral("publisherOrganizationForm"));
    auto *column = new QVBoxLayout(_form);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(14);
    // An empty place at the top of the form. _renderStatus() puts a newly built card into it each
    // time.
    _statusSlot = new QVBoxLayout;
    _statusSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_statusSlot);

    auto *notice = new SharedRoundedBox(_form);
    notice->setObjectName(QStringLiteral("publisherOrganizationDraftNotice"));
    notice->setLook(organizationScheme().surfaceContainerHigh, Qt::transparent, 12);
    // The notice is the context object of the connection, so the connection ends with the widget
    // that the lambda captures.
    connect(ThemeService::instance(), &ThemeService::changed, notice,
            [notice] { notice->setLook(organizationScheme().surfaceContainerHigh, Qt::transparent, 12); });
    auto *noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(12, 10, 12, 10);
    auto *infoIcon = new QLabel(notice);
    infoIcon->setFixedSize(20, 20);
    sharedBindLineIcon(infoIcon, QStringLiteral("info"), [] { return organizationScheme().primary; }, 20);
    noticeRow->addWidget(infoIcon, 0, Qt::AlignTop);
    _draftText = organizationLabel(QStringLiteral("bodySmall"), QStringLiteral("publisherOrganizationDraftHint"), notice);
    noticeRow->addWidget(_draftText, 1);
    _draftNotice = notice;
    _draftNotice->hide();
    column->addWidget(_draftNotice);

    // Makes one labelled line edit and adds it at the bottom of the form, so the order of the
    // calls is the order on screen. The label and its message key go into _labels, from which
    // _retranslate() sets the text.
    const auto field = [this, column](const QString &name, QLatin1StringView key, qsizetype cap) {
        auto *edit = new QLineEdit(_form);
        edit->setObjectName(name);
        QLabel *label = organizationLabel(QStringLiteral("labelLarge"), name + QStringLiteral("-label"), _form);
        // The buddy link does two jobs: it ties the label to its input, and _retranslate() follows
        // it to give that input its accessible name.
        label->setBuddy(edit);
        _labels.append({label, key});
        new SharedInputLimiter(edit, cap);
        auto *block = new QVBoxLayout;
        block->setSpacing(6);
        block->addWidget(label);
        block->addWidget(edit);
        column->addLayout(block);
        return edit;
    };
    _name = field(QStringLiteral("publisherOrganizationName"), MessageKeys::publisherOrganizationName, 80);
    // Of the text fields only the name counts in canSubmit(), so it is the only one that refreshes
    // the submit button as the user types.
    connect(_name, &QLineEdit::textChanged, this, [this] { _renderSubmit(); });

    _category = new QComboBox(_form);
    _category->setObjectName(QStringLiteral("publisherOrganizationCategory"));
    QLabel *categoryLabel = organizationLabel(QStringLiteral("labelLarge"), QStringLiteral("publisherOrganizationCategory-label"), _form);
    categoryLabel->setBuddy(_category);
    _labels.append({categoryLabel, MessageKeys::publisherOrganizationCategory});
    column->addWidget(categoryLabel);
    column->addWidget(_category);
    // Shaped like the text fields around it, which the application's style sheet draws.
    const auto styleCategory = [this] {
        const AppColorScheme &scheme = organizationScheme();
        // The first arg() takes three strings and fills %1 to %3 in one pass. Each later arg()
        // fills the lowest marker left, %4 and then %5, so the calls must stay in this order.
        // Selecting by object name keeps these rules to this one box.
        _category->setStyleSheet(QStringLiteral("QComboBox#publisherOrganizationCategory { background-color: %1; color: %2; "
                                                "border: 1px solid %3; border-radius: %4px; padding: 10px 14px; }\n"
                                                "QComboBox#publisherOrganizationCategory:focus { border-color: %5; }\n"
                                                "QComboBox#publisherOrganizationCategory::drop-down { border: none; width: 36px; }")
                                     .arg(scheme.surface.name(), scheme.onSurface.name(), scheme.outline.name())
                                     .arg(AppTheme::fieldRadius)
                                     .arg(scheme.primary.name()));
    };
    // Run once for the theme in force and again on each change, as the colours are written into
    // the sheet as fixed values.
    styleCategory();
    connect(ThemeService::instance(), &ThemeService::changed, _category, styleCategory);
    // The sheet's drop-down part has no arrow of its own: the chevron sits over it, letting presses through.
    auto *chevron = new QLabel(_category);
    chevron->setObjectName(QStringLiteral("publisherOrganizationCategory-chevron"));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    chevron->setFixedSize(18, 18);
    sharedBindLineIcon(chevron, QStringLiteral("chevronDown"), [] { return organizationScheme().onSurfaceVariant; }, 18);
    auto *chevronRow = new QHBoxLayout(_category);
    chevronRow->setContentsMargins(0, 0, 14, 0);
    chevronRow->addStretch(1);
    chevronRow->addWidget(chevron, 0, Qt::AlignVCenter);
    // Stores the code of the option the user chose. The guard keeps out the index changes that
    // _renderCategories() causes while it refills the box; without it, rebuilding the list would
    // overwrite the chosen category.
    connect(_category, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (_fillingCategories) return;
        const QVariant code = _category->itemData(index);
        // An index of -1 has no item data, so the variant is invalid and the stored code stays as
        // it was.
        if (code.isValid()) _categoryCode = code.toString();
        _renderSubmit();
    });

    _roleTitle = field(QStringLiteral("publisherOrganizationRoleTitle"), MessageKeys::publisherOrganizationRoleTitle, 40);
    _contactName = field(QStringLiteral("publisherOrganizationContactName"), MessageKeys::publisherOrganizationContactName, 40);
    _contactPhone = field(QStringLiteral("publisherOrganizationContactPhone"), MessageKeys::publisherOrganizationContactPhone, 40);
    _contactEmail = field(QStringLiteral("publisherOrganizationContactEmail"), MessageKeys::publisherOrganizationContactEmail, 120);

    _logo = new PublisherOrganizationImageField(QStringLiteral("publisherOrganizationLogo"), _form);
    connect(_logo, &PublisherOrganizationImageField::pickRequested, this,
            [this] { detachTask(this, _pick(Image::logo), organizationSource()); });
    column->addWidget(_logo);
    _proof = new PublisherOrganizationImageField(QStringLiteral("publisherOrganizationProof"), _form);
    connect(_proof, &PublisherOrganizationImageField::pickRequested, this,
            [this] { detachTask(this, _pick(Image::proof), organizationSource()); });
    column->addWidget(_proof);

    _submitButton = sharedAppButton(QString(), QStringLiteral("publisherOrganizationSubmit"), QStringLiteral("filled"), _form);
    _submitButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(_submitButton, &QPushButton::clicked, this, [this] { detachTask(this, _submit(), organizationSource()); });
    column->addWidget(_submitButton);
    _submitHint = organizationLabel(QStringLiteral("bodySmall"), QStringLiteral("publisherOrganizationSubmitHint"), _form);
    column->addWidget(_submitHint);

    _history = new QWidget(_form);
    _history->setObjectName(QStringLiteral("publisherOrganizationHistory"));
    _historySlot = new QVBoxLayout(_history);
    _historySlot->setContentsMargins(0, 8, 0, 0);
    _historySlot->setSpacing(8);
    column->addWidget(_history);
    column->addStretch(1);
    _states->addWidget(_form);
    _scaffold->setContent(_states);

    connectRetranslate(this, [this] { _retranslate(); });
    // The status card has its colours baked in when it is built, so a theme change means building
    // it again.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _renderStatus(); });
    if (_session) connect(_session.get(), &UserSessionController::stateChanged, this, [this] { _followSession(); });
    // Stays last: it draws the page for the first time and starts the first load if a user is
    // already signed in.
    _followSession();
}

// Three outcomes: none when there is no session or the token is missing or blank; an empty string
// when signed in but the identity isn't known; otherwise the user's id. Callers compare the whole
// optional, so going from the empty string to an id counts as a change of user.
std::optional<QString> PublisherOrganizationPage::_currentUser() const {
    if (!_session) return std::nullopt;
    const UserSessionState state = _session->state();
    if (!state.jwt || TextRules::isBlank(*state.jwt)) return std::nullopt;
    return state.identity ? state.identity->id : QString();
}

// Runs on every state change of the session, even one that leaves the user as it was; in that case
// a form already loaded isn't fetched again, because _loadedFor equals the user.
void PublisherOrganizationPage::_followSession() {
    const std::optional<QString> user = _currentUser();
    if (!user) {
        // Signing out keeps _formOwner and the typed text, hidden behind the signed-out panel. If
        // "u1" leaves and "u2" arrives, the owner differs and the form is cleared. If "u1"
        // returns, it isn't cleared, but the reset _loadedFor brings a new load.
        _organization.reset();
        _draft.reset();
        _loadedFor.reset();
        _render();
        return;
    }
    if (_formOwner && *_formOwner != *user) {
        // Another account: nothing the last one typed, loaded or uploaded stays on this form.
        _clearForm();
    }
    _render();
    // _loadedFor is set only by a load that succeeded, so after a failed first load the next
    // session change tries again.
    if (_loadedFor != user) detachTask(this, _load(), organizationSource());
}

// Clearing the name field fires textChanged and so _renderSubmit() while other members still hold
// old values; the _render() that the caller runs afterwards settles the display. _options stays,
// and the next successful load replaces it.
void PublisherOrganizationPage::_clearForm() {
    for (QLineEdit *edit : {_name, _roleTitle, _contactName, _contactPhone, _contactEmail}) edit->clear();
    _organization.reset();
    _draft.reset();
    _requests.clear();
    _categoryCode.reset();
    _logoUrl.reset();
    _proofUrl.reset();
    _formOwner.reset();
}

UiTask<> PublisherOrganizationPage::_load() {
    const std::optional<QString> user = _currentUser();
    if (!user) co_return;
    // Loads may overlap, for instance when the account changes during one. The number lets only
    // the newest switch off _loading: if load 1 ends while load 2 is running, the counter is 2 and
    // the progress ring stays.
    const quint64 generation = ++_loadGeneration;
    _loading = true;
    _renderStatus();
    // All three start now and are awaited in turn; any failure fails the whole load.
    QCoro::Task<PublisherOrganizationState> organizationTask = _repository->fetchPublisherOrganization();
    QCoro::Task<QList<PublisherOrganizationRequest>> requestsTask = _repository->listPublisherOrganizationRequests();
    QCoro::Task<QList<PublisherCategoryOption>> categoriesTask = _repository->loadPublisherCategories();
    // Each fetch has its own try block, so a failure in the first still lets the other two be
    // awaited to their end. Only the presence of a failure matters later, since the message is the
    // same for all three.
    std::exception_ptr failure;
    PublisherOrganizationState state;
    QList<PublisherOrganizationRequest> requests;
    QList<PublisherCategoryOption> categories;
    try {
        state = co_await std::move(organizationTask);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        requests = co_await std::move(requestsTask);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    try {
        categories = co_await std::move(categoriesTask);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    // A load for an account that is no longer signed in changes nothing.
    if (_currentUser() != user) {
        // This way out emits no loadFinished(); the signal stands for a load that ended for the
        // user who began it, successful or not.
        if (generation == _loadGeneration) _loading = false;
        _renderStatus();
        co_return;
    }
    if (failure) {
        // After a failure the fields, the category and the image addresses keep what they had, so
        // typed text isn't lost.
        AppSnackBar::show(this, appText(MessageKeys::publisherOrganizationLoadFailed));
    } else {
        _organization = state.organization;
        _draft = state.draft;
        _requests = requests;
        _options = categories;
        _loadedFor = user;
        _formOwner = user;
        const std::optional<PublisherOrganization> &org = _organization;
        const std::optional<PublisherOrganizationDraft> &draft = _draft;
        // Presence decides, not content: an organization's value that is present but empty wins
        // over the draft's, and the draft is asked only when the first is none.
        const auto pick = [](const std::optional<QString> &first, const std::optional<QString> &second) {
            return first ? *first : second.value_or(QString());
        };
        // A successful load replaces the text of all five fields. The draft can fill in the name,
        // the role title and the category; the contact fields and image addresses come from the
        // organization alone.
        _name->setText(pick(org ? org->name : std::nullopt, draft ? draft->name : std::nullopt));
        _roleTitle->setText(pick(org ? org->roleTitle : std::nullopt, draft ? draft->roleTitle : std::nullopt));
        _contactName->setText(org ? org->contactName.value_or(QString()) : QString());
        _contactPhone->setText(org ? org->contactPhone.value_or(QString()) : QString());
        _contactEmail->setText(org ? org->contactEmail.value_or(QString()) : QString());
        _logoUrl = org ? org->logoUrl : std::nullopt;
        _proofUrl = org ? org->proofUrl : std::nullopt;
        // The nested choice reads: the organization's code if it has one, else the draft's if
        // there is a draft, else none. An organization without a category therefore still falls
        // back to the draft.
        std::optional<QString> code = org && org->categoryCode ? org->categoryCode : draft ? draft->categoryCode : std::nullopt;
        _categoryCode.reset();
        if (code) {
            // A code that is no longer among the options is dropped. The box then shows no choice,
            // and canSubmit() stays false until the user picks a category that exists.
            for (const PublisherCategoryOption &option : std::as_const(_options)) {
                if (option.name == *code) _categoryCode = code;
            }
        }
    }
    if (generation == _loadGeneration) _loading = false;
    _render();
    emit loadFinished();
}

UiTask<> PublisherOrganizationPage::_pick(Image image) {
    const bool logo = image == Image::logo;
    // A reference to the page's own flag, so the shared code below sets and clears the right one.
    // Logo and proof have separate flags and can be uploaded at the same time.
    bool &uploading = logo ? _logoUploading : _proofUploading;
    if (uploading || !_picker) co_return;
    const std::optional<QString> user = _currentUser();
    if (!user) co_return;
    QCoro::Task<std::optional<CoverPickedImage>> picking = pickCoverImage(_picker);
    const std::optional<CoverPickedImage> picked = co_await std::move(picking);
    // A cancelled pick ends without a message, and so does one whose user changed while the picker
    // was open.
    if (!picked || picked->bytes.isEmpty() || _currentUser() != user) co_return;
    std::optional<QByteArray> bytes;
    if (logo) {
        // Decoding here only tests that the picture can be read, so that an unreadable one gets a
        // message instead of a crop sheet. The sheet itself is given the picked bytes, not this
        // image.
        QCoro::Task<QImage> decoding = NetworkImageLoader::decodeOffThread(picked->bytes, NetworkImagePolicy{});
        const QImage decoded = co_await std::move(decoding);
        if (decoded.isNull()) {
            AppSnackBar::show(this, appText(MessageKeys::publisherOrganizationImageFailed));
            co_return;
        }
        const QString cropTitle;
        const QString cropHint;
        QCoro::Task<std::optional<QByteArray>> cropping =
            StoryCharacterAvatarCropSheet::show(this, picked->bytes, 1.0, QSize(200, 200), cropTitle, cropHint);
        bytes = co_await std::move(cropping);
        if (!bytes) co_return;
    } else {
        // A licence must stay readable: drawn as PNG, scaled down only, never cropped.
        const QByteArray original = picked->bytes;
        // The lambda holds its own copy of the bytes, so the worker doesn't reach into the
        // coroutine's frame. QByteArray shares its data, so the copy costs little.
        QFuture<std::optional<QByteArray>> drawing = QtConcurrent::run([original] { return publisherProofPng(original); });
        bytes = co_await drawing;
        if (!bytes) {
            AppSnackBar::show(this, appText(MessageKeys::publisherOrganizationImageFailed));
            co_return;
        }
    }
    // Cropping or drawing may have taken a while; this check comes before anything is sent, so a
    // picture chosen by one user isn't uploaded under another.
    if (_currentUser() != user) co_return;
    // From here to the line that clears the flag there is no early return, and the catch blocks
    // take every exception. Keep it so: a flag left set would disable the upload button and
    // submitting.
    uploading = true;
    _render();
    // The prefix tells the two kinds apart by name: a picked "a.png" is sent as "org-logo-a.png"
    // or "org-proof-a.png".
    const QString fileName = (logo ? QStringLiteral("org-logo-") : QStringLiteral("org-proof-")) + picked->name;
    std::optional<QString> url;
    bool quotaFull = false;
    bool failed = false;
    try {
        if (logo) {
            QCoro::Task<QString> sending = _avatars->uploadAccountAvatarImage(*bytes, fileName);
            url = co_await std::move(sending);
        } else {
            // Straight to the storage: the proof is no avatar, so no local copy and no gallery entry.
            QCoro::Task<UploadTicket> ticketing = _uploads->createUploadTicket(fileName, UploadScene::avatar);
            // Two steps: the ticket is obtained for the file name first, and the bytes are then
            // sent with it. The content type is fixed because publisherProofPng() gives PNG
            // whatever was picked.
            const UploadTicket ticket = co_await std::move(ticketing);
            QCoro::Task<RemoteObjectDescriptor> sending = _uploads->uploadFile(*bytes, QStringLiteral("image/png"), ticket);
            const RemoteObjectDescriptor stored = co_await std::move(sending);
            const QString address = TextRules::trim(stored.url);
            // An upload that yields a blank address counts as failed. Stored as it is, it would be
            // a present value, and canSubmit() would take the proof as supplied.
            if (address.isEmpty()) {
                failed = true;
            } else {
                url = address;
            }
        }
    } catch (const StorageQuotaExceededException &) {
        // Only noted here, because co_await isn't allowed inside a catch block; the dialog is
        // awaited further down.
        quotaFull = true;
    } catch (...) {
        failed = true;
    }
    uploading = false;
    const bool sameUser = _currentUser() == user;
    // The choice in parentheses selects the member to be written. After a failure url is none and
    // the earlier address stays, so a failed replacement doesn't remove a picture that was already
    // there.
    if (sameUser && url) (logo ? _logoUrl : _proofUrl) = url;
    // Drawn even when the user has changed, so that the upload button is released for whoever is
    // signed in now.
    _render();
    // Emitted before the quota dialog opens, so a listener doesn't have to wait for the user to
    // close it.
    emit uploadFinished();
    if (!sameUser) co_return;
    if (quotaFull) {
        QCoro::Task<> dialog = showStorageQuotaExceededDialog(this);
        co_await std::move(dialog);
    } else if (failed) {
        AppSnackBar::show(this, appText(MessageKeys::publisherOrganizationImageFailed));
    }
}

// The braces fill the state member by member, in the order of its declaration. Neighbouring values
// share a type, three flags and three optional strings, so a swapped pair would still compile.
bool PublisherOrganizationPage::canSubmit() const {
    return publisherOrganizationCanSubmit(
        {_submitting, _logoUploading, _proofUploading, _name->text(), _categoryCode, _logoUrl, _proofUrl});
}

// Checks for itself instead of relying on the disabled button, since the values dereferenced below
// must be present.
UiTask<> PublisherOrganizationPage::_submit() {
    if (!canSubmit()) co_return;
    const std::optional<QString> user = _currentUser();
    if (!user) co_return;
    // For a verified organization the user has to confirm first; in any other state the form is
    // sent straight away.
    if (_organization && _organization->status == PublisherOrganizationStatus::verified) {
        SharedConfirmSheet question;
        question.body = appText(MessageKeys::publisherOrganizationRereviewHint);
        question.confirmText = appText(MessageKeys::confirm);
        question.cancelText = appText(MessageKeys::cancel);
        question.objectPrefix = QStringLiteral("publisherOrganizationRereview");
        QCoro::Task<bool> asking = showSharedConfirmSheet(this, question);
        const bool yes = co_await std::move(asking);
        // The conditions are tested again because they may have changed while the sheet was open:
        // another user, or an upload that has begun.
        if (!yes || _currentUser() != user || !canSubmit()) co_return;
    }
    _submitting = true;
    _renderSubmit();
    PublisherOrganizationSubmission submission;
    // Read after the confirmation, so what is sent is what the form holds at that moment. Nothing
    // suspends between canSubmit() and these lines, so the three optionals are known to hold
    // values. Role title and contact fields go out as empty strings when left blank.
    submission.name = TextRules::trim(_name->text());
    submission.categoryCode = *_categoryCode;
    submission.logoUrl = *_logoUrl;
    submission.proofUrl = *_proofUrl;
    submission.roleTitle = TextRules::trim(_roleTitle->text());
    submission.contactName = TextRules::trim(_contactName->text());
    submission.contactPhone = TextRules::trim(_contactPhone->text());
    submission.contactEmail = TextRules::trim(_contactEmail->text());
    // Stays none if the request throws, and that is how failure is told apart below.
    std::optional<PublisherOrganization> stored;
    try {
        QCoro::Task<PublisherOrganization> sending = _repository->submitPublisherOrganization(submission);
        stored = co_await std::move(sending);
    } catch (...) {
    }
    _submitting = false;
    const bool sameUser = _currentUser() == user;
    // The answer is taken at once, so the card shows the new status even if the reload further
    // down fails.
    if (sameUser && stored) _organization = stored;
    _render();
    emit submitFinished();
    if (!sameUser) co_return;
    if (!stored) {
        AppSnackBar::show(this, appText(MessageKeys::publisherOrganizationSubmitFailed));
        co_return;
    }
    AppSnackBar::show(this, appText(MessageKeys::publisherOrganizationSubmitted));
    // Fetches the list of requests again, so that the history can show the new one, and refills
    // the form from the repository. loadFinished() therefore comes after submitFinished().
    co_await _load();
}

void PublisherOrganizationPage::_retranslate() {
    _scaffold->setTitle(appText(MessageKeys::publisherOrganizationTitle));
    _signedOut->setTexts(appText(MessageKeys::publisherOrganizationSignInTitle),
                         appText(MessageKeys::publisherOrganizationSignInDescription));
    _draftText->setText(appText(MessageKeys::publisherOrganizationDraftHint));
    // Covers the labels made by the field helper and the category label. The accessible name goes
    // to the buddy, the input that a screen reader lands on.
    for (const auto &[label, key] : std::as_const(_labels)) {
        label->setText(appText(key));
        if (QWidget *buddy = label->buddy()) buddy->setAccessibleName(label->text());
    }
    _logo->setTexts(appText(MessageKeys::publisherOrganizationLogo), appText(MessageKeys::publisherOrganizationLogoHint));
    _proof->setTexts(appText(MessageKeys::publisherOrganizationProof), appText(MessageKeys::publisherOrganizationProofHint));
    _submitHint->setText(appText(MessageKeys::publisherOrganizationSubmitHint));
    // The status card, the submit button and the history take their texts when they are drawn, so
    // a new language reaches them only through this call.
    _render();
}

// Draws from the members and may be repeated at any time; whoever changes a member calls it
// afterwards. Signed out, it stops after switching panels, and the form behind is brought up to
// date at the next sign-in.
void PublisherOrganizationPage::_render() {
    if (!_currentUser()) {
        _states->setCurrentWidget(_signedOut);
        return;
    }
    _states->setCurrentWidget(_form);
    _renderStatus();
    // The notice is for a draft with no organization yet. Once there is one, the draft may still
    // fill gaps in the fields, but without the notice.
    _draftNotice->setVisible(_draft.has_value() && !_organization.has_value());
    _renderCategories();
    _logo->setUrl(_logoUrl);
    _logo->setBusy(_logoUploading);
    _proof->setUrl(_proofUrl);
    _proof->setBusy(_proofUploading);
    _renderSubmit();
    _renderHistory();
}

// Builds a new card each time instead of updating the old one, because its colours, its rows and
// the progress ring all depend on the present state.
void PublisherOrganizationPage::_renderStatus() {
    if (_statusCard) {
        // deleteLater() removes the old card only once control is back in the event loop, so it is
        // hidden now to keep two cards from showing together. The member is pointed at the new
        // card at the end.
        _statusCard->hide();
        _statusCard->deleteLater();
    }
    // No organization counts as unverified, so the card is also there before the first load and
    // for a user who has never applied.
    const PublisherOrganizationStatus status = _organization ? _organization->status : PublisherOrganizationStatus::unverified;
    const auto [fill, ink] = statusTone(status);
    auto *card = new SharedRoundedBox(_form);
    card->setObjectName(QStringLiteral("publisherOrganizationStatusCard"));
    card->setLook(fill, Qt::transparent, 16);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    QLabel *label = organizationLabel(QStringLiteral("titleMedium"), QStringLiteral("publisherOrganizationStatusLabel"), card);
    // An unrecognised status reads as not verified here; the history names it unknown.
    label->setText(appText(statusLabelKey(status == PublisherOrganizationStatus::unknown ? PublisherOrganizationStatus::unverified : status)));
    label->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(ink.name()));
    head->addWidget(label, 1);
    if (_loading) {
        auto *ring = new SharedProgressRing(16, ink, card);
        ring->setObjectName(QStringLiteral("publisherOrganizationLoading"));
        head->addWidget(ring);
    }
    column->addLayout(head);
    // Adds a row in the card's ink colour, or nothing when the text is none. The rows appear in
    // the order of the calls.
    const auto line = [&](const std::optional<QString> &text, const QString &name) {
        if (!text) return;
        QLabel *row = organizationLabel(QStringLiteral("bodyMedium"), name, card);
        row->setText(*text);
        row->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name()));
        column->addWidget(row);
    };
    if (_organization) {
        line(_organization->name, QStringLiteral("publisherOrganizationStatusName"));
        line(_organization->categoryLabel, QStringLiteral("publisherOrganizationStatusCategory"));
        line(_organization->reviewNote, QStringLiteral("publisherOrganizationStatusNote"));
    }
    if (status == PublisherOrganizationStatus::verified) {
        line(appText(MessageKeys::publisherOrganizationVerifiedBadgeHint), QStringLiteral("publisherOrganizationVerifiedHint"));
    }
    card->setAccessibleName(label->text());
    _statusSlot->addWidget(card);
    // A widget created under a parent that is already visible starts hidden, so the card is shown
    // explicitly.
    card->show();
    _statusCard = card;
}

void PublisherOrganizationPage::_renderCategories() {
    // Clearing and refilling move the current index: the first item added to an empty box becomes
    // the current one. The flag makes the handler ignore this, otherwise the first category would
    // be stored as if the user had chosen it.
    _fillingCategories = true;
    _category->clear();
    int chosen = -1;
    for (const PublisherCategoryOption &option : std::as_const(_options)) {
        // The count before adding is the index the item will get. With options a, b, c and the
        // code c, two items are in the box at that point, so chosen is 2.
        if (_categoryCode && option.name == *_categoryCode) chosen = _category->count();
        // The title is what the user sees; the name travels as item data and is the code the
        // handler stores.
        _category->addItem(option.title, option.name);
    }
    // Also needed when nothing matched: -1 clears the selection that adding the first item made,
    // so the box doesn't suggest a choice that _categoryCode lacks.
    _category->setCurrentIndex(chosen);
    _fillingCategories = false;
}

void PublisherOrganizationPage::_renderSubmit() {
    const bool allowed = canSubmit();
    const QString label =
        appText(_submitting ? MessageKeys::publisherOrganizationSubmitting : MessageKeys::publisherOrganizationSubmit);
    _submitButton->setText(label);
    _submitButton->setAccessibleName(label);
    _submitButton->setEnabled(allowed);
    // The hint appears when something still blocks submitting, a running upload included, but not
    // while the form is being sent.
    _submitHint->setVisible(!allowed && !_submitting);
}

void PublisherOrganizationPage::_renderHistory() {
    // takeAt() hands over the layout item but not its widget, which remains a child of _history.
    // So both have to go: the item is deleted at once, the widget hidden and deleted later.
    while (QLayoutItem *item = _historySlot->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    // Without requests the whole section is hidden, heading and top margin included.
    _history->setVisible(!_requests.isEmpty());
    if (_requests.isEmpty()) return;
    QLabel *heading = organizationLabel(QStringLiteral("titleSmall"), QStringLiteral("publisherOrganizationHistoryTitle"), _history);
    heading->setText(appText(MessageKeys::publisherOrganizationHistory));
    heading->setStyleSheet(QStringLiteral("font-weight: 700;"));
    _historySlot->addWidget(heading);
    heading->show();
    int index = 0;
    for (const PublisherOrganizationRequest &request : std::as_const(_requests)) {
        auto *row = new QWidget(_history);
        // Rows are numbered from 0 in the order of the list, which is shown as it was received.
        row->setObjectName(QStringLiteral("publisherOrganizationRequest-%1").arg(index++));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *icon = new QLabel(row);
        icon->setFixedSize(20, 20);
        sharedBindLineIcon(icon, QStringLiteral("history"), [] { return organizationScheme().onSurfaceVariant; }, 20);
        line->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *status = organizationLabel(QStringLiteral("bodyMedium"), QStringLiteral("publisherOrganizationRequestStatus"), row);
        status->setText(appText(statusLabelKey(publisherOrganizationStatusFromWire(request.status))));
        texts->addWidget(status);
        // The first one present is shown: the reason, else reviewedAt, else createdAt. A request
        // with no reason and no reviewedAt shows createdAt; with none of the three there is no
        // second line. The text is displayed unchanged.
        const std::optional<QString> detail = request.reason ? request.reason : request.reviewedAt ? request.reviewedAt : request.createdAt;
        if (detail) {
            QLabel *below = organizationLabel(QStringLiteral("bodySmall"), QStringLiteral("publisherOrganizationRequestDetail"), row);
            below->setText(*detail);
            texts->addWidget(below);
        }
        line->addLayout(texts, 1);
        // Joins both lines into one name for the row, such as the status, a colon and the reason,
        // so that they are read out together.
        row->setAccessibleName(detail ? status->text() + QStringLiteral(": ") + *detail : status->text());
        _historySlot->addWidget(row);
        row->show();
    }
}

} // namespace inkvale
