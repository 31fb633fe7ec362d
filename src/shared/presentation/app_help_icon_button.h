#pragma once

#include "app/platform/ui_task.h"

#include <QString>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class AppUrlLauncher;

// Articles of the help centre, each a page below the help centre's root.
enum class AppHelpArticle { aiAnalysis, submission };

QString helpArticlePath(AppHelpArticle article);
// The English help centre ("<website>/help/en/") for a code beginning "en" in any case,
// the Chinese one ("<website>/help/") for every other code.
QString helpCenterUrlForLanguageCode(const QString &languageCode);
QString urlForLanguageCode(AppHelpArticle article, const QString &languageCode);

// Opens a help article: in the in-app browser view, else in the external browser, else
// the failure text appears in a snack bar.
class AppHelpIconButton : public QToolButton {
    Q_OBJECT
public:
    AppHelpIconButton(AppHelpArticle article, QString tooltip, QString failureText,
                      std::shared_ptr<AppUrlLauncher> launcher, QWidget *parent = nullptr);

    // Resolves once the article is open or the failure has been shown.
    UiTask<> openArticle();

private:
    AppHelpArticle _article;
    QString _failureText;
    std::shared_ptr<AppUrlLauncher> _launcher;
};

} // namespace inkvale
