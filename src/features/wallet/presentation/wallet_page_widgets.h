#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace inkvale {

class AiBillingSettlementNotifier;
class UserSessionController;

// Plain text (server names and notes are never markup), wrapped, in a type style.
QLabel *walletLabel(const QString &text, const char *style, QWidget *parent = nullptr);
void walletTint(QLabel *label, const QColor &color);
// A line icon of 20 in the scheme's primary colour.
QLabel *walletIcon(const QString &name, const QWidget *context, std::optional<QColor> color = std::nullopt);
// A bold figure at a row's end.
QLabel *walletFigure(const QString &text, std::optional<QColor> color);
QColor walletErrorColor();
QColor walletSuccessColor();
// The sections of a wallet page, 16 apart.
QWidget *walletSections(const QList<QWidget *> &sections);
// The session's access token, when it is there and not blank.
std::optional<QString> walletAccessToken(const std::shared_ptr<UserSessionController> &session);
// The card a signed-out author sees: "sign in to see your wallet" and a button that opens
// sign-in with the way back to `from`. Its parts are named `prefix` + "-sign-in-prompt" and
// "-sign-in".
QWidget *walletSignInCard(QWidget *page, const QString &title, const QString &prefix, const QString &from);
// Runs `refresh` once the event loop is free after every billed AI call.
void walletFollowBilling(QWidget *page, const std::shared_ptr<AiBillingSettlementNotifier> &billing,
                         std::function<void()> refresh);

// A figure of the balance card: a rounded box with its icon and label, the value in large
// bold type and an optional caption.
class WalletMetricTile : public QWidget {
    Q_OBJECT
public:
    WalletMetricTile(const QString &icon, const QString &label, const QString &value, const QString &caption,
                     std::optional<QColor> valueColor = std::nullopt, QWidget *parent = nullptr);
    QString valueText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString _label;
    QString _valueFull;
    QLabel *_name = nullptr;
    QLabel *_value = nullptr;
};

} // namespace inkvale
