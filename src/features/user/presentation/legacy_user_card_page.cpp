/*
 * Fetches an account's card, shows it as editable fields beside a live preview, and sends the
 * fields back when the user saves. Control starts in _onSessionChanged, which runs _load for a
 * newly seen account; _applyCard copies the answer into the fields and members, and _refresh
 * derives what is visible from the session, the fields and the flags for loading, saving and
 * uploading. A replaced portrait changes _imageUrl first and reaches the back end through _save.
 * State can change while a coroutine is suspended, so both loads compare an account id or a
 * generation number before they write anything.
 */
#include "features/user/presentation/legacy_user_card_page.h"

#include "app/app_theme.h"
#include "app/app_theme_tokens.h"
#include "app/navigation/app_router.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_snack_bar.h"
#include "features/cover/data/cover_image_picker.h"
#include "features/social_core/domain/storage_quota_exceeded_exception.h"
#include "features/story/data/character_avatar_repository.h"
#include "features/story/presentation/story_character_avatar_sheets.h"
#include "features/upload/presentation/storage_quota_exceeded_dialog.h"
#include "features/user/application/user_session_notifier.h"
#include "features/user/domain/user_auth_repository.h"
#include "shared/presentation/user_theme.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/data/network_image_loader.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace inkvale {

namespace {
constexpr double cardImageRadius = 14;

// The preview: the portrait at the left, sized from the preview's own width.
class LegacyCardPreview final : public QWidget {
public:
    // The portrait is made before the preview and becomes its child later, so the constructor just
    // keeps the pointer; the page's constructor does the reparenting.
    LegacyCardPreview(LegacyCardImage *image, QWidget *parent) : QWidget(parent), _image(image) {}

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        // The portrait has a fixed size that no layout changes, so it has to be recomputed here on
        // each resize. A preview 400 wide gives a portrait of 184 by 276.
        _image->setFixedSize(LegacyCardImage::sizeFor(event->size().width()).toSize());
    }

private:
    LegacyCardImage *_image;
};
} // namespace

LegacyCardImage::LegacyCardImage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("legacy-card-image"));
    // Starts at the smallest size, 120 by 180, until the preview's first resize supplies a real
    // width.
    setFixedSize(sizeFor(0).toSize());
}

QSizeF LegacyCardImage::sizeFor(double availableWidth) {
    // The clamp takes effect below about 261 and above about 565 of available width: 200 would
    // give 92 and becomes 120, 700 would give 322 and becomes 260, which makes the portrait 390
    // tall.
    const double width = std::clamp(availableWidth * 0.46, 120.0, 260.0);
    return {width, width * 1.5};
}

// Called from every signed-in _refresh, so also on each keystroke in the page's fields; it
// therefore has to cost nothing when the address is unchanged and its outcome is known.
void LegacyCardImage::setAddress(const std::optional<QString> &address) {
    // A blank address counts as no address, so it leads to the photo symbol and not to a load that
    // fails.
    const std::optional<QString> next = address && !TextRules::isBlank(*address) ? address : std::nullopt;
    // An unchanged address returns here once it has ended in a picture or in a failure, or when
    // there is none. A failed address is thus not requested again by later refreshes; a different
    // address has to come first.
    if (next == _address && (_broken || !_image.isNull() || !next)) return;
    _address = next;
    _image = QImage();
    _broken = false;
    // The new number makes a _load still running for the previous address fail its check. It is
    // taken even when the address is cleared, so that a late answer cannot bring the old picture
    // back.
    const quint64 generation = _generation.next();
    setCursor(Qt::ArrowCursor);
    setAccessibleName(appText(QStringLiteral("legacyUserCardTitle")));
    update();
    if (_address) detachTask(this, _load(*_address, generation), QStringLiteral("legacy-card"));
}

// The address is taken by value because the coroutine outlives the call and _address may be
// replaced while it is suspended.
UiTask<> LegacyCardImage::_load(QString address, quint64 generation) {
    // The shared loader: https only, size and dimensions capped, one cache.
    const QImage loaded = co_await NetworkImageLoader::shared().load(address);
    // A newer setAddress owns the picture, the broken flag and the cursor by now, so an outdated
    // answer leaves all three alone.
    if (!_generation.isCurrent(generation)) co_return;
    _image = loaded;
    // The loader's answer is judged by the image alone: a null image means failure and selects the
    // broken-picture symbol in paintEvent.
    _broken = loaded.isNull();
    if (!_broken) setCursor(Qt::PointingHandCursor);
    update();
}

void LegacyCardImage::paintEvent(QPaintEvent *) {
    const AppTheme &theme = userTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    QPainterPath clip;
    clip.addRoundedRect(box, cardImageRadius, cardImageRadius);
    // The clip comes before the fill and the picture, since both are meant to end at the rounded
    // corners.
    painter.setClipPath(clip);
    painter.fillRect(box, theme.scheme.surfaceContainerHigh);
    if (!_image.isNull()) {
        // Cropped to fill.
        const QSizeF scaled = QSizeF(_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        // The target is centred on the box and may stick out of it, the clip cutting off the rest.
        // A square picture in a box of 184 by 276 is scaled to 276 by 276 and loses 46 on the left
        // and on the right.
        const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2, scaled.width(),
                            scaled.height());
        painter.drawImage(target, _image);
        return;
    }
    // An address that has neither loaded nor failed is still on its way, so the plain background
    // stands without a symbol.
    if (_address && !_broken) return;
    const int iconSize = 36;
    const QIcon icon = sharedLineIcon(_broken ? QStringLiteral("brokenImage") : QStringLiteral("image"),
                                      theme.scheme.onSurfaceVariant, iconSize);
    icon.paint(&painter, QRect(QPoint(int(box.center().x()) - iconSize / 2, int(box.center().y()) - iconSize / 2),
                               QSize(iconSize, iconSize)));
}

void LegacyCardImage::mouseReleaseEvent(QMouseEvent *event) {
    // A release can arrive after the pointer has been dragged off the portrait; the position check
    // lets the user back out of a tap that way. Without a picture there is nothing to open, so the
    // signal stays silent.
    if (event->button() == Qt::LeftButton && !_image.isNull() && rect().contains(event->position().toPoint())) {
        emit opened();
    }
}

// The viewer is a child widget laid over the window, not a window of its own. It deletes itself on
// close, which is why the caller keeps no pointer to it. Position, stacking and focus are all set
// here, so constructing it is enough to show it.
LegacyCardImageViewer::LegacyCardImageViewer(QImage image, QWidget *window) : QWidget(window), _image(std::move(image)) {
    setObjectName(QStringLiteral("legacy-card-image-viewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Without a focus policy and the setFocus call at the end, the Escape key would go to
    // whichever widget had the focus before.
    setFocusPolicy(Qt::StrongFocus);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("legacy-card-image-viewer-close"));
    close->setAutoRaise(true);
    close->setIconSize(QSize(28, 28));
    close->setIcon(sharedLineIcon(QStringLiteral("close"), Qt::white, 28));
    const QString tip = appText(QStringLiteral("close"));
    close->setToolTip(tip);
    close->setAccessibleName(tip);
    close->move(16, 16);
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    setGeometry(window->rect());
    // As a plain child outside any layout, the viewer does not follow the window's size; the
    // filter lets it see the window's resize events.
    window->installEventFilter(this);
    raise();
    show();
    setFocus();
}

void LegacyCardImageViewer::setZoom(double zoom) {
    // The lower bound of 1 is the fitted size, so the picture cannot be shrunk below it. The
    // bounds apply to each caller, the wheel included.
    _zoom = std::clamp(zoom, 1.0, maxZoom);
    update();
}

bool LegacyCardImageViewer::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // The base class returns false for the event, so the window still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void LegacyCardImageViewer::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The zoom multiplies the fitted size, not the picture's pixels. A picture of 800 by 1200 in a
    // window of 1200 by 900 fits at 600 by 900; at zoom 2 it is drawn at 1200 by 1800, with its
    // top at -450, and the middle stays in view.
    const QSizeF fitted = QSizeF(_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio) * _zoom;
    const QRectF target(width() / 2.0 - fitted.width() / 2, height() / 2.0 - fitted.height() / 2, fitted.width(),
                        fitted.height());
    painter.drawImage(target, _image);
}

void LegacyCardImageViewer::wheelEvent(QWheelEvent *event) {
    // The two factors are reciprocals, so one step in and one step out return to the same zoom.
    // Starting from 1, the sixth step gives about 3.81 and the seventh would give 4.77, which
    // setZoom holds at 4.
    setZoom(_zoom * (event->angleDelta().y() > 0 ? 1.25 : 0.8));
    // Accepting the event keeps it from travelling on to the parent widget, where it could scroll
    // the page underneath.
    event->accept();
}

void LegacyCardImageViewer::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) close();
}

void LegacyCardImageViewer::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Other keys go to the base class so that they are not swallowed here.
    QWidget::keyPressEvent(event);
}

// The base class is initialised before the members, so desktopSurface is read while services is
// still whole; the move into _services comes afterwards.
LegacyUserCardPage::LegacyUserCardPage(Services services, QWidget *parent)
    : UserAuthPageChrome(services.desktopSurface, parent), _services(std::move(services)) {
    setObjectName(QStringLiteral("legacyUserCardPage"));
    QVBoxLayout *layout = column();

    _signIn = new QFrame(this);
    _signIn->setObjectName(QStringLiteral("legacy-card-sign-in"));
    _signIn->setProperty("appCard", true);
    auto *signInColumn = new QVBoxLayout(_signIn);
    signInColumn->setContentsMargins(16, 16, 16, 16);
    _signInTitle = UserAuthPageChrome::plainLabel("titleMedium", _signIn);
    _signInDescription = UserAuthPageChrome::plainLabel("bodyMedium", _signIn);
    _signInButton = new QPushButton(_signIn);
    _signInButton->setObjectName(QStringLiteral("legacy-card-go-to-login"));
    _signInButton->setProperty("appButton", QStringLiteral("filled"));
    connect(_signInButton, &QPushButton::clicked, this, [this] {
        if (AppRouter *router = AppRouter::of(this)) router->pushNamed(QStringLiteral("login"));
    });
    signInColumn->addWidget(_signInTitle);
    signInColumn->addWidget(_signInDescription);
    signInColumn->addWidget(_signInButton, 0, Qt::AlignLeft);
    layout->addWidget(_signIn);

    _progress = new SharedProgressRing(32, QColor(), this);
    _progress->setObjectName(QStringLiteral("legacy-card-loading"));
    layout->addWidget(_progress, 0, Qt::AlignHCenter);

    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("legacy-card-content"));
    auto *content = new QVBoxLayout(_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(12);

    // The preview needs the portrait's pointer in its constructor, while the portrait needs the
    // preview as its parent, so the portrait starts without a parent and gets one two steps later.
    _image = new LegacyCardImage;
    _preview = new LegacyCardPreview(_image, _content);
    _preview->setObjectName(QStringLiteral("legacy-card-preview"));
    _image->setParent(_preview);
    auto *previewRow = new QHBoxLayout(_preview);
    previewRow->setContentsMargins(0, 0, 0, 0);
    previewRow->setSpacing(16);
    previewRow->addWidget(_image, 0, Qt::AlignTop);
    auto *previewTexts = new QVBoxLayout;
    _name = UserAuthPageChrome::plainLabel("titleLarge", _preview, QStringLiteral("legacy-card-name"));
    _summary = UserAuthPageChrome::plainLabel("bodyMedium", _preview, QStringLiteral("legacy-card-summary"));
    _legacyId = UserAuthPageChrome::plainLabel("bodySmall", _preview, QStringLiteral("legacy-card-legacy-id"));
    previewTexts->addWidget(_name);
    previewTexts->addWidget(_summary);
    previewTexts->addWidget(_legacyId);
    previewTexts->addStretch(1);
    previewRow->addLayout(previewTexts, 1);
    content->addWidget(_preview);
    connect(_image, &LegacyCardImage::opened, this, &LegacyUserCardPage::_openViewer);

    _editTitle = UserAuthPageChrome::plainLabel("titleMedium", _content);
    _editDescription = UserAuthPageChrome::plainLabel("bodySmall", _content);
    content->addSpacing(8);
    content->addWidget(_editTitle);
    content->addWidget(_editDescription);
    _replaceImage = new QPushButton(_content);
    _replaceImage->setObjectName(QStringLiteral("legacy-card-image-change"));
    _replaceImage->setProperty("appButton", QStringLiteral("outlined"));
    // _refresh reaches this ring through findChild on the button and uses the result directly, so
    // the ring has to stay a child of _replaceImage.
    auto *ring = new SharedProgressRing(16, QColor(), _replaceImage);
    ring->setObjectName(QStringLiteral("legacy-card-image-uploading"));
    ring->move(12, 12);
    ring->hide();
    connect(_replaceImage, &QPushButton::clicked, this,
            [this] { detachTask(this, _replaceCardImage(), QStringLiteral("legacy-card")); });
    content->addWidget(_replaceImage, 0, Qt::AlignLeft);
    _imageHint = UserAuthPageChrome::plainLabel("bodySmall", _content);
    content->addWidget(_imageHint);

    _age = addField(content, QStringLiteral("legacy-card-age"));
    _age.edit->setMaxLength(3);
    _age.edit->setInputMethodHints(Qt::ImhDigitsOnly);
    _occupation = addField(content, QStringLiteral("legacy-card-occupation"));
    _occupation.edit->setMaxLength(60);
    _location = addField(content, QStringLiteral("legacy-card-location"));
    _location.edit->setMaxLength(60);
    _genre = addField(content, QStringLiteral("legacy-card-genre"));
    _genre.edit->setMaxLength(40);
    _style = addField(content, QStringLiteral("legacy-card-style"));
    _style.edit->setMaxLength(40);
    _yanchuanId = addField(content, QStringLiteral("legacy-card-yanchuan-id"));
    _yanchuanId.edit->setReadOnly(true);
    // Each change to a field runs _refresh, which keeps the summary and the id line of the preview
    // in step with the typing. Text set by _applyCard goes the same way.
    for (QLineEdit *edit : {_age.edit, _occupation.edit, _location.edit, _genre.edit, _style.edit, _yanchuanId.edit}) {
        connect(edit, &QLineEdit::textChanged, this, &LegacyUserCardPage::_refresh);
    }
    _saveButton = new QPushButton(_content);
    _saveButton->setObjectName(QStringLiteral("legacy-card-save"));
    _saveButton->setProperty("appButton", QStringLiteral("filled"));
    connect(_saveButton, &QPushButton::clicked, this, [this] { detachTask(this, _save(), QStringLiteral("legacy-card")); });
    content->addWidget(_saveButton);
    layout->addWidget(_content);
    layout->addStretch(1);

    if (_services.session) {
        connect(_services.session.get(), &UserSessionNotifier::stateChanged, this, &LegacyUserCardPage::_onSessionChanged);
    }
    // The hooks come after the last widget is built because _refresh and _retranslate use the
    // widgets without checking for null.
    followUserTheme(this, [this] { _refresh(); });
    connectRetranslate(this, [this] { _retranslate(); });
    // Picks up a session that is signed in already, which would otherwise wait for the next
    // stateChanged. It also sets the first visible state when there is no session at all.
    _onSessionChanged();
}

// Empty parts are dropped before joining, so a lone occupation such as "Writer" yields "Writer"
// without a dangling separator, and two empty parts yield an empty text that _refresh replaces
// with a placeholder.
QString LegacyUserCardPage::summaryOf(const QString &occupation, const QString &location) {
    QStringList parts;
    for (const QString &part : {TextRules::trim(occupation), TextRules::trim(location)}) {
        if (!part.isEmpty()) parts << part;
    }
    return parts.join(QStringLiteral(" · "));
}

bool LegacyUserCardPage::isValidAge(const QString &trimmedAge) {
    // ASCII digits only: no Unicode digit classes.
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9]{1,3}\\z"));
    // The pattern covers the whole text, so "42", "0" and "999" pass while "4a", "1234" and " 42"
    // fail. The caller trims first; an empty age is allowed, since the field is optional.
    return trimmedAge.isEmpty() || pattern.match(trimmedAge).hasMatch();
}

void LegacyUserCardPage::_retranslate() {
    setTitle(appText(QStringLiteral("legacyUserCardTitle")));
    _signInTitle->setText(appText(QStringLiteral("legacyUserCardSignInTitle")));
    _signInDescription->setText(appText(QStringLiteral("legacyUserCardSignInDescription")));
    _signInButton->setText(appText(QStringLiteral("userGoToLogin")));
    _signInButton->setAccessibleName(_signInButton->text());
    _editTitle->setText(appText(QStringLiteral("legacyUserCardEditTitle")));
    _editDescription->setText(appText(QStringLiteral("legacyUserCardEditDescription")));
    _replaceImage->setText(appText(QStringLiteral("legacyUserCardImageChange")));
    _replaceImage->setAccessibleName(_replaceImage->text());
    _imageHint->setText(appText(QStringLiteral("legacyUserCardImageHint")));
    const std::pair<LabeledField *, const char *> fields[] = {
        {&_age, "legacyUserCardAge"},           {&_occupation, "legacyUserCardOccupation"},
        {&_location, "legacyUserCardLocation"}, {&_genre, "legacyUserCardGenre"},
        {&_style, "legacyUserCardStyle"},       {&_yanchuanId, "legacyUserCardYanchuanId"},
    };
    for (const auto &[field, key] : fields) setFieldLabel(*field, appText(QLatin1String(key)));
    setNote(_genre, appText(QStringLiteral("legacyUserCardGenreHint")), false);
    setNote(_style, appText(QStringLiteral("legacyUserCardStyleHint")), false);
    setNote(_yanchuanId, appText(QStringLiteral("legacyUserCardYanchuanIdHint")), false);
    // The save button's text, the fallback name and the empty summary are worked out in _refresh,
    // so a language change has to run it too.
    _refresh();
}

void LegacyUserCardPage::_onSessionChanged() {
    const UserSessionState state = _services.session ? _services.session->state() : UserSessionState{};
    if (state.isAuthenticated()) {
        const QString id = state.identity->id;
        if (id != _lastRequested) {
            // Remembered before the request goes out, so further session changes for the same
            // account do not send another. Signing out leaves it in place, and the same account
            // coming back finds its fields as they were.
            _lastRequested = id;
            if (_services.auth) {
                // Set before the task starts, so that the reset at the end of _load comes later in
                // any case and the ring is not left showing.
                _loading = true;
                detachTask(this, _load(id, *state.jwt), QStringLiteral("legacy-card"));
            }
        }
    }
    _refresh();
}

UiTask<> LegacyUserCardPage::_load(QString accountId, QString token) {
    // The local shared pointer keeps the repository alive while the request is suspended.
    const std::shared_ptr<UserAuthRepository> auth = _services.auth;
    std::optional<LegacyDavOdureUserCard> card;
    QString failure;
    try {
        card = co_await auth->fetchLegacyDavOdureUserCard(token);
    } catch (const std::exception &error) {
        // The text is only stored here; whether it is shown depends on the account check that
        // follows.
        failure = describeException(error);
    }
    // A load for an account that is no longer the one asked for changes nothing.
    if (_lastRequested != accountId) co_return;
    if (card) {
        _applyCard(*card);
    } else {
        AppSnackBar::show(this, failure);
    }
    // A load dropped by the check above leaves the flag set on purpose: the newer load that
    // replaced it is still running and clears the flag itself.
    _loading = false;
    _refresh();
}

// Serves both the first load and the answer to a save. Missing values become empty texts, so
// nothing from a previously shown account stays in the fields.
void LegacyUserCardPage::_applyCard(const LegacyDavOdureUserCard &card) {
    _age.edit->setText(card.age.value_or(QString()));
    _occupation.edit->setText(card.occupation.value_or(QString()));
    _location.edit->setText(card.location.value_or(QString()));
    // These two have no field on the page; _save sends them back from the members so that an
    // update carries them unchanged.
    _writingPreference = card.writingPreference.value_or(QString());
    _organization = card.organization.value_or(QString());
    _yanchuanId.edit->setText(card.yanchuanId.value_or(QString()));
    _genre.edit->setText(card.genreLabel.value_or(QString()));
    _style.edit->setText(card.styleLabel.value_or(QString()));
    _imageUrl = card.imageUrl;
    // The fields' own change signals ran _refresh before _imageUrl was assigned, and not at all
    // where the text stayed the same, so one more pass is needed for the portrait.
    _refresh();
}

void LegacyUserCardPage::_refresh() {
    const UserSessionState state = _services.session ? _services.session->state() : UserSessionState{};
    const bool signedIn = state.isAuthenticated();
    _signIn->setVisible(!signedIn);
    _progress->setVisible(signedIn && _loading);
    _content->setVisible(signedIn && !_loading);
    // Everything below reads the identity, which is relied on to exist just when the session is
    // authenticated.
    if (!signedIn) return;
    const AppTheme &theme = userTheme();
    _image->setAddress(_imageUrl);
    const QString displayName = state.identity->displayName;
    _name->setText(TextRules::isBlank(displayName) ? appText(QStringLiteral("legacyUserCardDefaultName")) : displayName);
    const QString summary = summaryOf(_occupation.edit->text(), _location.edit->text());
    _summary->setText(summary.isEmpty() ? appText(QStringLiteral("legacyUserCardSummaryEmpty")) : summary);
    _summary->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
    const QString legacyId = TextRules::trim(_yanchuanId.edit->text());
    _legacyId->setVisible(!legacyId.isEmpty());
    _legacyId->setText(appText(QStringLiteral("legacyUserCardYanchuanId")) + QStringLiteral(": ") + legacyId);
    _replaceImage->setEnabled(!_uploading);
    _replaceImage->setIcon(_uploading ? QIcon() : sharedLineIcon(QStringLiteral("image"), theme.scheme.primary, 18));
    _replaceImage->findChild<SharedProgressRing *>()->setVisible(_uploading);
    _imageHint->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
    _editDescription->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
    _saveButton->setText(appText(_saving ? QStringLiteral("legacyUserCardSaving") : QStringLiteral("userProfileSave")));
    _saveButton->setAccessibleName(_saveButton->text());
    // Saving waits for a running upload, since _imageUrl still holds the previous address until
    // the upload ends.
    _saveButton->setEnabled(!_saving && !_uploading);
}

void LegacyUserCardPage::_openViewer() {
    if (_image->image().isNull()) return;
    // The viewer receives its own image value, so a portrait replaced later does not change what
    // is open.
    new LegacyCardImageViewer(_image->image(), window());
}

// Runs through picking, cropping and uploading. Cancelling either of the first two returns before
// any flag or field is touched, so there is nothing to undo.
UiTask<> LegacyUserCardPage::_replaceCardImage() {
    if (_uploading) co_return;
    const std::shared_ptr<CharacterAvatarRepository> avatars = _services.avatars;
    const std::shared_ptr<AppFilePicker> picker = _services.filePicker;
    if (!avatars || !picker) co_return;
    const std::optional<CoverPickedImage> picked = co_await pickCoverImage(picker);
    if (!picked) co_return;
    const QByteArray bytes = picked->bytes;
    // 800 by 1200 has the same 2:3 shape as the crop ratio and the portrait, so the preview shows
    // the cropped result without cutting it again.
    const QSize size(800, 1200);
    const QString title = appText(QStringLiteral("legacyUserCardImageCropTitle"));
    const QString hint = appText(QStringLiteral("legacyUserCardImageCropHint"));
    const std::optional<QByteArray> cropped =
        co_await StoryCharacterAvatarCropSheet::show(this, bytes, 2.0 / 3.0, size, title, hint);
    if (!cropped) co_return;
    _uploading = true;
    _refresh();
    std::optional<QString> uploaded;
    bool quotaFull = false;
    try {
        uploaded = co_await avatars->uploadAccountAvatarImage(*cropped, picked->name);
    } catch (const StorageQuotaExceededException &) {
        quotaFull = true;
    } catch (...) {
        // Reported below; the previous picture stays.
    }
    // An upload that returns no address without throwing ends in the general failure message, just
    // like an unexpected exception.
    if (uploaded) {
        // The card on the back end changes only when the author saves.
        _imageUrl = uploaded;
    } else if (quotaFull) {
        detachTask(showStorageQuotaExceededDialog(this), QStringLiteral("legacy-card"));
    } else {
        AppSnackBar::show(this, appText(QStringLiteral("legacyUserCardImageFailed")));
    }
    // Reached after success and failure alike because the handlers above let no exception through;
    // otherwise both buttons would stay disabled.
    _uploading = false;
    _refresh();
}

UiTask<> LegacyUserCardPage::_save() {
    const std::shared_ptr<UserAuthRepository> auth = _services.auth;
    const UserSessionState state = _services.session ? _services.session->state() : UserSessionState{};
    if (!auth || !state.jwt || state.jwt->isEmpty()) co_return;
    const QString age = TextRules::trim(_age.edit->text());
    // Checked before _saving is set, so an invalid age leaves the page editable and sends nothing.
    if (!isValidAge(age)) {
        AppSnackBar::show(this, appText(QStringLiteral("legacyUserCardAgeInvalid")));
        co_return;
    }
    const QString token = *state.jwt;
    // The values are copied before the request starts. Only the age is trimmed; the other texts go
    // out as typed.
    LegacyDavOdureUserCardChanges changes;
    changes.age = age;
    changes.genreLabel = _genre.edit->text();
    changes.location = _location.edit->text();
    changes.occupation = _occupation.edit->text();
    changes.organization = _organization;
    changes.styleLabel = _style.edit->text();
    changes.writingPreference = _writingPreference;
    changes.imageUrl = _imageUrl;
    _saving = true;
    _refresh();
    std::optional<LegacyDavOdureUserCard> stored;
    try {
        stored = co_await auth->updateLegacyDavOdureUserCard(token, changes);
    } catch (...) {
        // Reported below; the fields stay as typed.
    }
    // Cleared before _applyCard, whose refresh then already shows the save button in its normal
    // state.
    _saving = false;
    if (stored) {
        // The fields take over what the back end stored, which may differ from what was typed.
        _applyCard(*stored);
        AppSnackBar::show(this, appText(QStringLiteral("saved")));
    } else {
        AppSnackBar::show(this, appText(QStringLiteral("legacyUserCardSaveFailed")));
    }
    _refresh();
}

} // namespace inkvale
