/*
 * Maps an article and a language code to a help page address, and gives a tool button that opens
 * it. A click starts openArticle as a detached coroutine, which builds the address, awaits the
 * launcher and shows the failure text only when that reports false. The address is the help root
 * for the language followed by the article's relative path.
 */
#include "shared/presentation/app_help_icon_button.h"

#include "app/platform/ui_task.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_deep_link_resolver.h"
#include "app/shell/app_snack_bar.h"
#include "app/shell/app_url_launcher.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QPointer>

namespace inkvale {

QString helpArticlePath(AppHelpArticle article) {
    switch (article) {
    case AppHelpArticle::aiAnalysis:
        return QStringLiteral("tools/ai-analysis.html");
    case AppHelpArticle::submission:
        return QStringLiteral("publish/submission.html");
    }
    // Reached only by a value outside the enum; the address then falls back to the help root.
    return {};
}

QString helpCenterUrlForLanguageCode(const QString &languageCode) {
    const QString website = QStringLiteral("https://") + AppDeepLinkResolver::defaultWebsiteHost();
    // "EN-us" is lowered to "en-us" and gets /help/en/, while "zh" or an empty code gets /help/.
    return website + (languageCode.toLower().startsWith(QLatin1String("en")) ? QStringLiteral("/help/en/")
                                                                            : QStringLiteral("/help/"));
}

QString urlForLanguageCode(AppHelpArticle article, const QString &languageCode) {
    return helpCenterUrlForLanguageCode(languageCode) + helpArticlePath(article);
}

AppHelpIconButton::AppHelpIconButton(AppHelpArticle article, QString tooltip, QString failureText,
                                     std::shared_ptr<AppUrlLauncher> launcher, QWidget *parent)
    : QToolButton(parent), _article(article), _failureText(std::move(failureText)), _launcher(std::move(launcher)) {
    setObjectName(QStringLiteral("appHelpIconButton"));
    setToolTip(tooltip);
    setAutoRaise(true);
    sharedBindLineIcon(this, QStringLiteral("help"), [this] { return SharedSchemeColors::of(this).onSurface; });
    setIconSize(QSize(24, 24));
    connect(this, &QToolButton::clicked, this, [this] { detachTask(this, openArticle()); });
}

UiTask<> AppHelpIconButton::openArticle() {
    // Read on each click, so a language switch changes the page opened next, while the failure
    // text stays as constructed.
    const QString language = AppLanguage::currentLanguageCode();
    const QString url = urlForLanguageCode(_article, language);
    // Copies held in the coroutine frame, so they outlast the suspension below independently of
    // the members.
    const std::shared_ptr<AppUrlLauncher> launcher = _launcher;
    const QString failureText = _failureText;
    const bool opened = co_await openWebLink(launcher, url);
    if (!opened) AppSnackBar::show(this, failureText);
}

} // namespace inkvale
