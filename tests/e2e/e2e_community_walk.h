#pragma once
// Ways through the utility dialogs' pages shared by the walks in the academies and the store.
#include "e2e_window_driver.h"

#include "app/navigation/app_router.h"
#include "shared/presentation/shared_text.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QStringList>

#include <functional>

namespace inkvale::e2e {

// The router of the utility dialog with this name ("academy", "user"), the dialog opened from
// its top-bar button when it is not shown; null (after a test failure) when it does not open.
inline AppRouter *dialogRouter(QWidget *window, const QString &dialog, const QString &button) {
    if (!shownObject(window, QStringLiteral("desktop-utility-dialog-") + dialog)) click(waitObject(window, button));
    QWidget *shown = waitObject(window, QStringLiteral("desktop-utility-dialog-") + dialog);
    auto *navigator = shown ? shown->findChild<AppNavigatorView *>() : nullptr;
    return navigator ? navigator->router() : nullptr;
}

// The page of this type the router shows (or one inside it) once it is visible and `ready`
// holds for it; null (after a test failure saying what was shown, and `state` of the page when
// given) when it never comes.
template <typename T>
T *shownPage(AppRouter *router, const std::function<bool(T *)> &ready = {}, const std::function<QString(T *)> &state = {}) {
    T *page = nullptr;
    const bool shown = test::waitUntil(
        [&] {
            QWidget *current = router->currentPage();
            page = current ? (qobject_cast<T *>(current) ? qobject_cast<T *>(current) : current->findChild<T *>()) : nullptr;
            return page && page->isVisible() && (!ready || ready(page));
        },
        20000);
    if (shown) return page;
    QWidget *current = router->currentPage();
    if (!page) {
        ADD_FAILURE() << "the page " << T::staticMetaObject.className() << " is not shown; the router shows "
                      << (current ? current->metaObject()->className() : "nothing") << " at "
                      << router->currentLocation().toStdString();
    } else {
        ADD_FAILURE() << "the page " << T::staticMetaObject.className() << (page->isVisible() ? " is shown" : " is hidden")
                      << " but never got ready" << (state ? ": " + state(page).toStdString() : std::string());
    }
    return nullptr;
}

// The texts of the visible labels under `root`, joined by line breaks.
inline QString shownTexts(QWidget *root) {
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisible()) texts << label->text();
    }
    for (SharedText *text : root->findChildren<SharedText *>()) {
        if (text->isVisible()) texts << text->text();
    }
    return texts.join(QLatin1Char('\n'));
}

// Typed as the keyboard and an input method do: Chinese comes as the input method's commit.
inline void typeText(QWidget *field, const QString &text) {
    field->setFocus(Qt::TabFocusReason);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(field, &commit);
}

} // namespace inkvale::e2e
