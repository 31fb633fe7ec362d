#pragma once

#include "app/modular/app_module.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace inkvale {

// What a route shows while its own page is not in the application yet: "Page unavailable"
// and, when there is a page to go back to, a way back. Every module routes its pending
// pages to this one page, so the addresses, names and parameters are already in place for
// the page that comes later.
class AppRouteStandInPage : public QWidget {
    Q_OBJECT
public:
    explicit AppRouteStandInPage(QWidget *parent = nullptr);

    QString text() const;
    QPushButton *backButton() const { return _back; }

    // A route of that name and path that shows this page.
    static AppRouteSpec route(const QString &name, const QString &path);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _retranslate();

    QLabel *_label = nullptr;
    QPushButton *_back = nullptr;
};

} // namespace inkvale
