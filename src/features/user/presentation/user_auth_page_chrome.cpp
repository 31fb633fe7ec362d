/*
 * Builds the common frame of the account pages: a top bar with a leave button, title and optional
 * actions, above a scrolling, width-limited column for the content. The constructor creates the
 * whole widget tree once; later calls fill it through the stored pointers to the bar, title,
 * button and column. Text fields are made in two steps, since addField creates an unlabelled field
 * and setFieldLabel and setNote then fill the handle it returns. A second group of functions maps
 * each login method to a name, label, colour and icon, where the icon is built from the name and
 * the colour.
 */
#include "features/user/presentation/user_auth_page_chrome.h"

#include "app/app_theme.h"
#include "app/navigation/app_router.h"
#include "shared/presentation/user_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_agreement_checkbox.h"
#include "shared/presentation/shared_line_icons.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

UserAuthPageChrome::UserAuthPageChrome(bool desktopSurface, QWidget *parent)
    : QWidget(parent), _desktopSurface(desktopSurface) {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QHBoxLayout;
    // Kept so that addTrailingAction can append after the title later on.
    _bar = bar;
    bar->setContentsMargins(8, 8, 16, 4);
    _leading = new QToolButton(this);
    _leading->setAutoRaise(true);
    _leading->setIconSize(QSize(24, 24));
    // A desktop dialog closes; elsewhere the arrow goes back.
    _leading->setObjectName(desktopSurface ? QStringLiteral("desktop-auth-close") : QStringLiteral("userAuthBack"));
    connect(_leading, &QToolButton::clicked, this, [this] { leave(this); });
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("userAuthPageTitle"));
    _title->setProperty("appText", QStringLiteral("titleLarge"));
    // QLabel guesses the format by default; plain text keeps markup in a title from being
    // rendered.
    _title->setTextFormat(Qt::PlainText);
    bar->addWidget(_leading);
    // The stretch gives the title all spare width, which pushes trailing actions to the right
    // edge.
    bar->addWidget(_title, 1);
    outer->addLayout(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("userAuthPageScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // With sideways scrolling off, content has to fit the width, which is why the labels made here
    // for longer text wrap.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    auto *holder = new QWidget;
    auto *holderLayout = new QHBoxLayout(holder);
    holderLayout->setContentsMargins(20, 8, 20, 24);
    auto *body = new QWidget(holder);
    body->setObjectName(QStringLiteral("userAuthPageBody"));
    body->setMaximumWidth(480);
    _column = new QVBoxLayout(body);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(12);
    holderLayout->addStretch(1);
    // The 1:100:1 stretches give the body nearly all the width until it reaches its 480 maximum,
    // after which the side stretches share the rest and centre it. A 1000 wide view leaves 960
    // inside the margins: 480 for the body and about 240 on each side.
    holderLayout->addWidget(body, 100);
    holderLayout->addStretch(1);
    scroll->setWidget(holder);
    outer->addWidget(scroll, 1);

    // Registered last because _applyTheme works on _leading, which must exist by the time the
    // callback runs.
    followUserTheme(this, [this] { _applyTheme(); });
}

void UserAuthPageChrome::_applyTheme() {
    // The colour is passed as a function rather than a value, so it can be read from the theme in
    // force when it is called.
    sharedBindLineIcon(_leading, _desktopSurface ? QStringLiteral("close") : QStringLiteral("back"),
                       [] { return userTheme().scheme.onSurface; });
    const QString tip = appText(_desktopSurface ? MessageKeys::close : MessageKeys::commonBack);
    _leading->setToolTip(tip);
    _leading->setAccessibleName(tip);
}

void UserAuthPageChrome::setTitle(const QString &title) {
    _title->setText(title);
    // The tooltip follows the language too.
    _applyTheme();
}

// Actions appear from left to right in the order of the calls, and the page becomes their parent.
void UserAuthPageChrome::addTrailingAction(QWidget *action) { _bar->addWidget(action); }

// Goes back one step when the router has one. A page with nothing beneath it goes to the home
// route instead, so the button still leads somewhere. Without a router the call does nothing.
void UserAuthPageChrome::leave(QWidget *context) {
    AppRouter *router = AppRouter::of(context);
    if (!router) return;
    if (router->canPop()) {
        router->pop();
    } else {
        router->go(QStringLiteral("/home"));
    }
}

// Stacks label, input and note in one box and appends it to the given layout. The returned struct
// holds plain pointers into that box, which the widget tree owns, so they are valid only as long
// as the box is.
UserAuthPageChrome::LabeledField UserAuthPageChrome::addField(QVBoxLayout *into, const QString &objectName,
                                                              bool obscured) {
    LabeledField field;
    auto *box = new QWidget(this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    field.label = new QLabel(box);
    field.label->setProperty("appText", QStringLiteral("bodySmall"));
    field.label->setTextFormat(Qt::PlainText);
    field.edit = new QLineEdit(box);
    field.edit->setObjectName(objectName);
    if (obscured) field.edit->setEchoMode(QLineEdit::Password);
    // Once a buddy is set, QLabel reads a single ampersand in plain text as a shortcut marker, so
    // a literal one has to be doubled.
    field.label->setBuddy(field.edit);
    field.note = new QLabel(box);
    field.note->setObjectName(objectName + QStringLiteral("-note"));
    field.note->setTextFormat(Qt::PlainText);
    field.note->setWordWrap(true);
    // A hidden widget takes no room in a layout, so the field stays compact until setNote supplies
    // text.
    field.note->hide();
    layout->addWidget(field.label);
    layout->addWidget(field.edit);
    layout->addWidget(field.note);
    into->addWidget(box);
    return field;
}

QLabel *UserAuthPageChrome::plainLabel(const char *role, QWidget *parent, const QString &objectName) {
    auto *label = new QLabel(parent);
    if (!objectName.isEmpty()) label->setObjectName(objectName);
    label->setProperty("appText", QLatin1String(role));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Empty text hides the note again, so clearing an error needs no separate call. The colour is
// taken from the theme at the time of the call.
void UserAuthPageChrome::setNote(const LabeledField &field, const QString &text, bool isError) {
    field.note->setText(text);
    field.note->setVisible(!text.isEmpty());
    const AppTheme &theme = userTheme();
    const QColor color = isError ? theme.scheme.error : theme.scheme.onSurfaceVariant;
    field.note->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(color.name()));
}

// One string serves as visible label, accessible name and placeholder. addField leaves all three
// blank, so call this for each new field and again when the language changes.
void UserAuthPageChrome::setFieldLabel(const LabeledField &field, const QString &text) {
    field.label->setText(text);
    field.edit->setAccessibleName(text);
    field.edit->setPlaceholderText(text);
}

// The result is also the base name of the icon asset: wechat leads icon() to wechat.svg, so a
// changed name needs a matching file.
QString UserLoginMethodPresentation::wireName(UserLoginMethod method) {
    switch (method) {
    case UserLoginMethod::emailPassword: return QStringLiteral("emailPassword");
    case UserLoginMethod::phoneOtp: return QStringLiteral("phoneOtp");
    case UserLoginMethod::wechat: return QStringLiteral("wechat");
    case UserLoginMethod::google: return QStringLiteral("google");
    case UserLoginMethod::github: return QStringLiteral("github");
    case UserLoginMethod::apple: return QStringLiteral("apple");
    case UserLoginMethod::huawei: return QStringLiteral("huawei");
    case UserLoginMethod::qq: return QStringLiteral("qq");
    }
    // There is no default case, which lets compilers warn about an enumerator left out; a value
    // without a case ends here as an empty string.
    return {};
}

QString UserLoginMethodPresentation::label(UserLoginMethod method) {
    // Built on each call, so the label is in the language current at that moment.
    const AppLocalizations t(LocalizationRuntime::current());
    switch (method) {
    case UserLoginMethod::emailPassword: return t.userEmailLabel();
    case UserLoginMethod::phoneOtp: return t.userLoginMethodPhoneOtp();
    case UserLoginMethod::wechat: return t.userLoginMethodWechat();
    case UserLoginMethod::google: return t.userLoginMethodGoogle();
    case UserLoginMethod::github: return QStringLiteral("GitHub");
    case UserLoginMethod::apple: return t.userLoginMethodApple();
    case UserLoginMethod::huawei: return t.userLoginMethodHuawei();
    case UserLoginMethod::qq: return t.userLoginMethodQq();
    }
    return {};
}

// Some methods take their colour from the theme and change with it; the four literal colours stay
// the same in every theme.
QColor UserLoginMethodPresentation::color(UserLoginMethod method) {
    const AppTheme &theme = userTheme();
    switch (method) {
    case UserLoginMethod::emailPassword:
    case UserLoginMethod::github: return theme.scheme.primary;
    case UserLoginMethod::phoneOtp:
    case UserLoginMethod::apple: return theme.scheme.onSurface;
    case UserLoginMethod::wechat: return QColor(0x07, 0xC1, 0x60);
    case UserLoginMethod::google: return QColor(0x42, 0x85, 0xF4);
    case UserLoginMethod::huawei: return QColor(0xCE, 0x0E, 0x2D);
    case UserLoginMethod::qq: return QColor(0x12, 0xB7, 0xF5);
    }
    return theme.scheme.primary;
}

namespace {
// The two drawn glyphs of methods without an asset: an arrow entering a door ("login") and
// a phone outline ("smartphone").
void drawFallbackGlyph(QPainter &painter, UserLoginMethod method, double size, const QColor &color) {
    // Both glyphs are laid out on a 24 by 24 grid scaled by u, with a pen two units wide. At size
    // 48, u is 2 and the pen is 4.
    QPen pen(color, size / 12.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double u = size / 24.0;
    if (method == UserLoginMethod::phoneOtp) {
        painter.drawRoundedRect(QRectF(7 * u, 2.5 * u, 10 * u, 19 * u), 2 * u, 2 * u);
        painter.drawLine(QPointF(10.5 * u, 18.5 * u), QPointF(13.5 * u, 18.5 * u));
        return;
    }
    // The path is left open on its left side, where the arrow enters: the shaft runs from x 4 to
    // 14, just past the door's edge at 13.
    QPainterPath door;
    door.moveTo(13 * u, 3.5 * u);
    door.lineTo(19 * u, 3.5 * u);
    door.lineTo(19 * u, 20.5 * u);
    door.lineTo(13 * u, 20.5 * u);
    painter.drawPath(door);
    painter.drawLine(QPointF(4 * u, 12 * u), QPointF(14 * u, 12 * u));
    painter.drawLine(QPointF(10.5 * u, 8.5 * u), QPointF(14 * u, 12 * u));
    painter.drawLine(QPointF(10.5 * u, 15.5 * u), QPointF(14 * u, 12 * u));
}
} // namespace

// Returns a finished bitmap in the colour of the moment, so a theme change calls for a new icon.
QIcon UserLoginMethodPresentation::icon(UserLoginMethod method, int size) {
    const QColor tint = color(method);
    const qreal ratio = 2.0;
    // Twice the pixels keep the icon sharp on dense screens. Size 24 gives a 48 by 48 image, while
    // the ratio set next lets the drawing code go on using 0 to 24.
    QImage image(QSize(size, size) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage is uninitialised, and the tinting below relies on untouched pixels having zero
    // alpha.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString asset = QStringLiteral(":/assets/icon/auth_providers/%1.svg").arg(wireName(method));
    // These three methods use the drawn glyphs even if a file exists. For the others a missing
    // file falls back to the login arrow.
    if (method != UserLoginMethod::github && method != UserLoginMethod::emailPassword &&
        method != UserLoginMethod::phoneOtp && QFile::exists(asset)) {
        QSvgRenderer renderer(asset);
        renderer.render(&painter, QRectF(0, 0, size, size));
        // The glyphs are drawn in black: the method's colour takes their shape.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // SourceIn keeps the alpha already drawn and replaces the colour, so this must follow the
        // render; smooth edges stay smooth.
        painter.fillRect(QRectF(0, 0, size, size), tint);
    } else {
        drawFallbackGlyph(painter, method, size, tint);
    }
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

// The label texts are read once, here, so a language change needs a new checkbox.
SharedAgreementCheckbox *UserAuthPageChrome::makeAgreement(bool accepted, std::function<void(bool)> onChanged,
                                                           const QString &objectName, QWidget *parent) {
    const AppLocalizations t(LocalizationRuntime::current());
    // Shared by both links, which therefore open the same route. It captures the page, so the
    // checkbox must not outlive it, whatever parent is passed.
    const auto openTerms = [this] {
        if (AppRouter *router = AppRouter::of(this)) router->pushNamed(QStringLiteral("settings-about-terms"));
    };
    auto *agreement = new SharedAgreementCheckbox(
        accepted, std::move(onChanged),
        {t.userRegisterAgreementPrefix(), t.userRegisterAgreementTermsLabel(), t.userRegisterAgreementConnector(),
         t.userRegisterAgreementPrivacyLabel()},
        openTerms, openTerms, parent);
    agreement->checkBox()->setObjectName(objectName);
    agreement->checkBox()->setAccessibleName(t.userRegisterAgreementTermsLabel());
    return agreement;
}

} // namespace inkvale
