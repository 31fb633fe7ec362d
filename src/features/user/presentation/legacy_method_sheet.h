#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace inkvale {

class AppSheetFrame;

// Asks how the user proves an account of the legacy product: "email" (e-mail and password),
// "wechat" or "qq".
class LegacyMethodSheet {
public:
    // The chosen method, or nothing when the sheet is cancelled or dismissed.
    static QCoro::Task<std::optional<QString>> show(QWidget *context);
};

// The sheet's body: three tiles ("legacy-method-email", "legacy-method-wechat",
// "legacy-method-qq") and the cancel button ("legacy-method-cancel").
class LegacyMethodSheetContent : public QWidget {
    Q_OBJECT
public:
    explicit LegacyMethodSheetContent(AppSheetFrame &frame, QWidget *parent = nullptr);
};

// One tappable row: leading icon, label and a trailing chevron.
class LegacyMethodTile : public QAbstractButton {
    Q_OBJECT
public:
    LegacyMethodTile(QString iconName, QString label, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString _iconName;
    bool _hovered = false;
};

} // namespace inkvale
