#pragma once

#include "app/navigation/app_router.h"
#include "app/shell/app_sheet.h"
#include "features/user/application/user_session_notifier.h"
#include "session_fixture.h"
#include "shared_kit_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace inkvale::test {

// The account pages in a small router over the real session and the fake back end. "/home"
// and the pages the account pages lead to are plain pages showing their address; `pages`
// adds the pages under test.
class AccountPagesFixture : public SessionFixture {
protected:
    using PageBuilder = std::function<QWidget *(const AppRouterState &state)>;

    void SetUp() override {
        SessionFixture::SetUp();
        locale = std::make_unique<LocaleScope>(QStringLiteral("en"));
        notifier->init(session);
    }
    void TearDown() override {
        if (window) {
            for (AppSheetFrame *frame : window->findChildren<AppSheetFrame *>()) frame->reject();
        }
        delete window;
        window = nullptr;
        locale.reset();
        SessionFixture::TearDown();
    }

    // Builds the router showing `start`, with the pages `pages` names over plain ones.
    AppRouter &router(const QString &start, const QList<std::tuple<QString, QString, PageBuilder>> &pages) {
        AppRouterConfig routes;
        const auto plain = [](const QString &name, const QString &path) {
            AppRouterRoute route;
            route.name = name;
            route.path = path;
            route.pageBuilder = [](QWidget *, const AppRouterState &state) {
                auto *label = new QLabel(state.uri);
                label->setObjectName(QStringLiteral("plainPage"));
                return new AppRoutePage(state, label);
            };
            return route;
        };
        for (const auto &[name, path] : QList<std::pair<QString, QString>>{
                 {"home", "/home"},
                 {"login", "/login"},
                 {"user-login", "/user/login"},
                 {"settings-group", "/settings/group/:groupId"},
                 {"entity-share", "/share/entity"},
                 {"cloud-space", "/cloud-space"},
                 {"legacy-migration-center", "/settings/migration/legacy-center"},
             }) {
            bool replaced = false;
            for (const auto &[pageName, pagePath, builder] : pages) replaced = replaced || pageName == name;
            if (!replaced) routes.rootRoutes << plain(name, path);
        }
        for (const auto &[name, path, builder] : pages) {
            AppRouterRoute route;
            route.name = name;
            route.path = path;
            route.pageBuilder = [builder](QWidget *, const AppRouterState &state) {
                return new AppRoutePage(state, builder(state));
            };
            routes.rootRoutes << route;
        }
        routes.initialLocation = start;
        window = new QWidget;
        window->resize(900, 760);
        _router = new AppRouter(std::move(routes), window);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(_router->view());
        window->show();
        QApplication::setActiveWindow(window);
        return *_router;
    }

    // The visible widget of that name, on the page or in the open sheet; hidden ones (a body
    // on its way out) are skipped.
    template <typename T> T *find(const QString &name) {
        if (!window) return nullptr;
        for (T *widget : window->findChildren<T *>(name)) {
            if (widget->isVisibleTo(window)) return widget;
        }
        return nullptr;
    }
    // The open sheet's frame; closed ones may linger until their deferred deletion.
    AppSheetFrame *openFrame() {
        if (!window) return nullptr;
        for (AppSheetFrame *frame : window->findChildren<AppSheetFrame *>()) {
            if (frame->isVisible() && !frame->isFinished()) return frame;
        }
        return nullptr;
    }
    void click(const QString &button) {
        QPushButton *target = find<QPushButton>(button);
        ASSERT_TRUE(target) << button.toStdString();
        ASSERT_TRUE(target->isEnabled()) << button.toStdString();
        target->click();
    }
    void type(const QString &field, const QString &text) {
        QLineEdit *edit = find<QLineEdit>(field);
        ASSERT_TRUE(edit) << field.toStdString();
        edit->setText(text);
        emit edit->textEdited(text);
    }
    QString text(const QString &label) {
        QLabel *found = find<QLabel>(label);
        return found ? found->text() : QStringLiteral("<none>");
    }
    bool enabled(const QString &name) {
        QWidget *widget = find<QWidget>(name);
        return widget && widget->isEnabled();
    }
    // The texts of the snack bars shown so far.
    QStringList snackBars() const {
        QStringList texts;
        for (QLabel *label : window->findChildren<QLabel *>(QStringLiteral("appSnackBar"))) texts << label->text();
        return texts;
    }
    qsizetype sent(const char *method, const char *path) {
        return backEnd.requests(QLatin1String(method), QLatin1String(path)).size();
    }

    std::unique_ptr<LocaleScope> locale;
    std::shared_ptr<UserSessionNotifier> notifier = std::make_shared<UserSessionNotifier>();
    QWidget *window = nullptr;
    AppRouter *_router = nullptr;
};

} // namespace inkvale::test
