/*
 * Supplies the labels, colours, cards and metric tile from which the wallet page is put together,
 * along with the session and billing helpers it relies on. The builders return widgets that mostly
 * have no parent yet; they gain an owner when they are placed in a layout or card. Colours are
 * largely read from the theme at the time of building, so a page rebuilds its widgets when the
 * theme changes.
 */
#include "features/wallet/presentation/wallet_page_widgets.h"

#include "app/theme_service.h"
#include "features/ai/data/ai_billing_settlement_notifier.h"
#include "app/navigation/app_router.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace inkvale {

// Plain text is set explicitly because QLabel otherwise guesses the format, and a server text
// containing "<b>" would be drawn as markup.
QLabel *walletLabel(const QString &text, const char *style, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("appText", QLatin1String(style));
    return label;
}

// Starts from the label's current palette and replaces one role, so its other colours stay as they
// were.
void walletTint(QLabel *label, const QColor &color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The context only supplies the default colour and does not become the parent. The colour is drawn
// into the pixmap and does not follow later theme changes.
QLabel *walletIcon(const QString &name, const QWidget *context, std::optional<QColor> color) {
    auto *icon = new QLabel;
    icon->setFixedSize(20, 20);
    icon->setPixmap(sharedLineIcon(name, color.value_or(SharedSchemeColors::of(context).primary), 20).pixmap(20, 20));
    return icon;
}

QLabel *walletFigure(const QString &text, std::optional<QColor> color) {
    auto *figure = walletLabel(text, "titleSmall");
    // Undoes the wrapping set by walletLabel(), so an amount and its currency stay on one line.
    figure->setWordWrap(false);
    QFont bold = figure->font();
    bold.setBold(true);
    figure->setFont(bold);
    if (color) walletTint(figure, *color);
    return figure;
}

// A theme that defines no error colour yields an invalid QColor, so a fixed red stands in for it.
// walletSuccessColor() does the same with a green.
QColor walletErrorColor() {
    const QColor error = ThemeService::instance()->theme().scheme.error;
    return error.isValid() ? error : QColor(0xB3, 0x26, 0x1E);
}

QColor walletSuccessColor() {
    const QColor success = ThemeService::instance()->theme().tokens.success;
    return success.isValid() ? success : QColor(0x2E, 0x7D, 0x32);
}

// Adding a section to the layout makes the column its parent, so the sections are deleted along
// with the column. The entries must not be null.
QWidget *walletSections(const QList<QWidget *> &sections) {
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    for (QWidget *section : sections) layout->addWidget(section);
    return column;
}

// The one test of being signed in that refreshing, F5 and drawing share. A token of blanks counts
// as none; a usable one is returned as stored, without trimming.
std::optional<QString> walletAccessToken(const std::shared_ptr<UserSessionController> &session) {
    if (!session) return std::nullopt;
    const std::optional<QString> token = session->state().jwt;
    if (!token || token->trimmed().isEmpty()) return std::nullopt;
    return token;
}

// The prefix keeps object names distinct between pages: "wallet" gives "wallet-sign-in" and
// "wallet-sign-in-prompt". The route in from travels to the login page as a parameter.
QWidget *walletSignInCard(QWidget *page, const QString &title, const QString &prefix, const QString &from) {
    auto *text = walletLabel(appText(MessageKeys::walletPleaseLogin), "bodySmall");
    walletTint(text, SharedSchemeColors::of(page).onSurfaceVariant);
    auto *button = new QPushButton(appText(MessageKeys::userGoToLogin));
    button->setObjectName(prefix + QStringLiteral("-sign-in"));
    button->setAccessibleName(button->text());
    button->setProperty("appButton", QStringLiteral("filled"));
    button->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(button, QStringLiteral("login"), [button] { return SharedSchemeColors::of(button).onPrimary; }, 18);
    QObject::connect(button, &QPushButton::clicked, page, [page, from] {
        if (AppRouter *router = AppRouter::of(page)) router->pushNamed(QStringLiteral("user-login"), {}, {{QStringLiteral("from"), from}});
    });
    auto *card = new SharedFeatureSectionCard(title, nullptr, {text, button});
    card->setObjectName(prefix + QStringLiteral("-sign-in-prompt"));
    return card;
}

// Does nothing without a notifier. The page is the context of the connection, which therefore ends
// when the page is destroyed.
void walletFollowBilling(QWidget *page, const std::shared_ptr<AiBillingSettlementNotifier> &billing,
                         std::function<void()> refresh) {
    if (!billing) return;
    // Every echo of a billed call is a new value, equal ones too.
    QObject::connect(billing.get(), &AiBillingSettlementNotifier::changed, page,
                     [page, notifier = std::weak_ptr(billing), refresh = std::move(refresh)] {
                         // The connection is stored with the notifier, so a shared pointer
                         // captured here would make the notifier keep itself alive. The weak one
                         // is locked just for the length of the call.
                         const auto held = notifier.lock();
                         if (!held || !held->state()) return;
                         // Runs the refresh from the event loop, after the notifier has finished
                         // emitting. With the page as context, the call is dropped if the page is
                         // gone by then.
                         QTimer::singleShot(0, page, refresh);
                     });
}

// _label and _valueFull keep the whole texts, because the two labels may show shortened ones.
WalletMetricTile::WalletMetricTile(const QString &icon, const QString &label, const QString &value, const QString &caption,
                                   std::optional<QColor> valueColor, QWidget *parent)
    : QWidget(parent), _label(label), _valueFull(value) {
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    auto *mark = new QLabel(this);
    mark->setFixedSize(16, 16);
    mark->setPixmap(sharedLineIcon(icon, colors.primary, 16).pixmap(16, 16));
    head->addWidget(mark);
    _name = walletLabel(label, "labelMedium", this);
    _name->setWordWrap(false);
    // One line each, cut to the width the tile gets (see resizeEvent).
    _name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    walletTint(_name, colors.onSurfaceVariant);
    head->addWidget(_name, 1);
    column->addLayout(head);
    _value = walletLabel({}, "headlineSmall", this);
    _value->setWordWrap(false);
    QFont bold = _value->font();
    bold.setBold(true);
    _value->setFont(bold);
    // With the width hint ignored, a long amount cannot force the tile wider than its half of the
    // row.
    _value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _value->setText(value);
    // Keeps the full amount within reach when the label shows it cut.
    _value->setToolTip(value);
    if (valueColor) walletTint(_value, *valueColor);
    column->addWidget(_value);
    if (!caption.isEmpty()) {
        auto *small = walletLabel(caption, "bodySmall", this);
        walletTint(small, colors.onSurfaceVariant);
        column->addWidget(small);
    }
    // Built from the full texts, so a screen reader never gets the cut ones: "Balance", "120" and
    // "Credits" become "Balance: 120 Credits". An empty caption adds no trailing space.
    setAccessibleName(label + QStringLiteral(": ") + value + (caption.isEmpty() ? QString() : QLatin1Char(' ') + caption));
}

QString WalletMetricTile::valueText() const { return _valueFull; }

void WalletMetricTile::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // 28 is the left and right margin of 14 each, and the 22 below is the icon's 16 plus the
    // spacing of 6; they must change together with the constructor. A tile 160 wide leaves 132 for
    // the value and 110 for the name. The lower bound of 0 covers tiles narrower than their
    // margins.
    const int room = std::max(0, width() - 28);
    // Cut from the stored full text and not from what the label shows, so a tile that grows again
    // gets its letters back.
    _name->setText(_name->fontMetrics().elidedText(_label, Qt::ElideRight, std::max(0, room - 22)));
    _value->setText(_value->fontMetrics().elidedText(_valueFull, Qt::ElideRight, room));
}

void WalletMetricTile::paintEvent(QPaintEvent *) {
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.outlineVariant, 1));
    painter.setBrush(colors.surfaceContainer);
    // A pen 1 wide is centred on its path, so the half-pixel inset puts the whole border inside
    // the widget. Without it the outer half would be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

} // namespace inkvale
