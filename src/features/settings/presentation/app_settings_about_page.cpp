/*
 * Shows one of nine about and support pages, the kind given at construction choosing the title and
 * the sections below the app bar. A language change sets the title and rebuilds the sections, a
 * theme change only rebuilds them. A rebuild deletes the plain cards and makes new ones, while the
 * changelog, the update tile and the feedback sections are created once, held in members and put
 * back, so that their state outlives it. Link tiles start a coroutine that reports failure in a
 * toast; page tiles push a named route.
 */
#include "features/settings/presentation/app_settings_about_page.h"

#include "app/app_background.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/navigation/app_router.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_toast_service.h"
#include "app/shell/app_url_launcher.h"
#include "app/theme_service.h"
#include "features/settings/data/settings_product_links.h"
#include "features/settings/presentation/settings_about_blocks.h"
#include "features/settings/presentation/settings_about_update_tile.h"
#include "features/settings/data/platform_app_review_launcher.h"
#include "features/settings/presentation/settings_changelog_section.h"
#include "features/settings/presentation/settings_feedback_center_section.h"
#include "features/settings/presentation/settings_feedback_reward_section.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/presentation/app_help_icon_button.h"
#include "shared/presentation/shared_column_scroll.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Marks the navigation errors that _push logs as coming from this page.
constexpr QLatin1StringView aboutSource{"settings.about"};

QString aboutText(const QString &key) { return appText(key); }

// Plain text keeps a string such as "<b>" from being taken for markup, which QLabel's default
// format would guess at. Word wrap lets a long description grow in height instead of widening the
// page.
QLabel *aboutPlainLabel(const QString &text, QWidget *parent = nullptr) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Lays out the frame only: the bar, the scroll area, an empty column and, for the feedback kind,
// the floating button. The title, the button's text and the sections are filled in by the callback
// given to connectRetranslate, so a text added to the page must be set there to follow the
// language.
AppSettingsAboutPage::AppSettingsAboutPage(SettingsAboutPageKind kind, Services services, QWidget *parent)
    : QWidget(parent), _kind(kind), _services(std::move(services)) {
    setObjectName(QStringLiteral("settings-about-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // _buildAppBar also sets _titleLabel, which the retranslate callback uses without a check, so
    // it has to run first. The bar lies outside the scroll area and stays put while the body
    // scrolls.
    layout->addWidget(new AppGlassAppBar(_buildAppBar(), this));

    auto *scroll = sharedColumnScrollArea(new QScrollArea(this), QStringLiteral("settings-about-scroll"));
    auto *holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("settings-about-body"));
    _column = new QVBoxLayout(column);
    _column->setContentsMargins(16, 16, 16, 24);
    _column->setSpacing(16);
    auto *centred = new QVBoxLayout(holder);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addWidget(new SharedFeaturePageBody(column, 760));
    // Takes up the spare height, so a page shorter than the window stays at the top.
    centred->addStretch(1);
    scroll->setWidget(holder);
    // The scroll area fills what it holds; the page's background shows through instead.
    holder->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);

    if (_kind == SettingsAboutPageKind::feedback) {
        // A child of the page but in no layout, so it lies over the scroll area and has to be
        // placed by hand, on a retranslate and in resizeEvent. Other kinds create no button, which
        // is why the code outside this block tests the pointer.
        _addFeedback = new QPushButton(this);
        _addFeedback->setObjectName(QStringLiteral("settings-feedback-add"));
        _addFeedback->setProperty("appButton", QStringLiteral("filled"));
        _addFeedback->setCursor(Qt::PointingHandCursor);
        // The colour is passed as a function and not as a value, so each call reads the scheme in
        // force at that moment.
        sharedBindLineIcon(_addFeedback, QStringLiteral("addComment"), [add = _addFeedback] { return SharedSchemeColors::of(add).onPrimary; }, 20);
        connect(_addFeedback, &QPushButton::clicked, this, [this] {
            // Nothing while the center is not built.
            if (_feedbackCenterKey) detachTask(_feedbackCenterKey, _feedbackCenterKey->_openComposer());
        });
        _addFeedback->raise();
    }
    connectRetranslate(this, [this] {
        _titleLabel->setText(_title());
        if (_addFeedback) {
            _addFeedback->setText(appText(QStringLiteral("settingsFeedbackAddAction")));
            _addFeedback->setAccessibleName(_addFeedback->text());
            // The order matters: a translation changes the button's width, and the position counts
            // back from that width. On a page of 800 by 600 a button of 140 by 40 goes to x = 800
            // - 140 - 24 = 636 and y = 600 - 40 - 24 = 536.
            _addFeedback->adjustSize();
            _addFeedback->move(width() - _addFeedback->width() - 24, height() - _addFeedback->height() - 24);
        }
        // Tiles receive their translated texts when they are built, so a new language needs new
        // tiles.
        _rebuild();
    });
    // The title and the button's text depend on the language alone and are left as they are here.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _rebuild(); });
}

// Without a default branch, a compiler that checks switches over enums can point out a kind that
// has no title. A new kind needs a branch here and in _buildSections.
QString AppSettingsAboutPage::_title() const {
    switch (_kind) {
    case SettingsAboutPageKind::help:
        return aboutText(QStringLiteral("settingsHelpCenter"));
    case SettingsAboutPageKind::share:
        return aboutText(QStringLiteral("settingsShareWithFriends"));
    case SettingsAboutPageKind::feedbackReward:
        return aboutText(QStringLiteral("settingsFeedbackReward"));
    case SettingsAboutPageKind::creativeTools:
        return aboutText(QStringLiteral("settingsCreativeTools"));
    case SettingsAboutPageKind::feedback:
        return aboutText(QStringLiteral("settingsReportIssue"));
    case SettingsAboutPageKind::contact:
        return aboutText(QStringLiteral("settingsContactUs"));
    case SettingsAboutPageKind::terms:
        return aboutText(QStringLiteral("settingsTerms"));
    case SettingsAboutPageKind::changelog:
        return aboutText(QStringLiteral("settingsWhatsNew"));
    case SettingsAboutPageKind::aboutUs:
        return aboutText(QStringLiteral("settingsAboutUs"));
    }
    // Reached only by a value that is none of the named kinds.
    return {};
}

QWidget *AppSettingsAboutPage::_buildAppBar() {
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("settings-about-app-bar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 16, 6);
    row->setSpacing(8);
    row->addWidget(sharedRouterBackButton(this, QStringLiteral("settings-about-back"), bar));
    _titleLabel = new QLabel(bar);
    _titleLabel->setObjectName(QStringLiteral("settings-about-title"));
    _titleLabel->setTextFormat(Qt::PlainText);
    _titleLabel->setFont(sharedTextFont(SharedTextRole::titleLarge, 700));
    row->addWidget(_titleLabel, 1);
    return bar;
}

// Asked again on each rebuild and not stored, so the links follow a change of language.
QString AppSettingsAboutPage::_languageCode() const { return AppLanguage::currentLanguageCode(); }

// The two parts are joined as they are, with no slash put between them, so the base address has to
// end in one for a path such as "start/first-chapter.html". With an empty path the result is the
// help center's start page.
QString AppSettingsAboutPage::_localizedHelpUrl(const QString &languageCode, const QString &relativePath) {
    return helpCenterUrlForLanguageCode(languageCode) + relativePath;
}

// Only the path changes: for "en" a link whose path is /terms.html gets /en/terms.html, while host
// and query stay. With any other code the link comes back untouched.
QString AppSettingsAboutPage::_localizedLegalUrl(const QString &languageCode, const QString &link) {
    if (languageCode != QLatin1String("en")) return link;
    QUrl url(link);
    url.setPath(QStringLiteral("/en") + url.path());
    return url.toString();
}

// "en" is the only code that gets the English page; every other one falls to the Chinese page.
QString AppSettingsAboutPage::_creativeToolScriptUrl(const QString &languageCode) {
    return languageCode == QLatin1String("en") ? SettingsProductLinks::scriptToolPageEn : SettingsProductLinks::scriptToolPageZh;
}

// Going through QUrl and QUrlQuery percent-encodes the subject, so the space before "Support"
// becomes "%20". The mailto scheme sends the link down the branch of _openSupportLink that is not
// for web pages.
QString AppSettingsAboutPage::_contactMailUrl() {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(SettingsProductLinks::supportEmail);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), appText(QStringLiteral("appTitle")) + QStringLiteral(" Support"));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

// The link is taken by value because the coroutine may resume after the caller's string is gone,
// when a reference would dangle. A missing launcher, an invalid link and a launch that returns
// false all end in the same toast; with no toast service the failure stays silent.
UiTask<> AppSettingsAboutPage::_openSupportLink(QString link) {
    // Both services are copied into the coroutine's frame before the first wait. Nothing after the
    // wait reads a member of the page, and the copies keep the two objects alive until the end.
    const std::shared_ptr<AppUrlLauncher> launcher = _services.urlLauncher;
    const std::shared_ptr<AppToastService> toast = _services.toastService;
    // StrictMode rejects a malformed link, where QUrl's default mode would try to repair it, so
    // such a link goes straight to the toast.
    const QUrl url(link, QUrl::StrictMode);
    bool opened = false;
    if (url.isValid() && launcher) {
        const QString scheme = url.scheme().toLower();
        // A link without a scheme is treated as a web link. Other schemes, such as the contact
        // page's mailto, go to the launcher directly.
        if (scheme.isEmpty() || scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
            opened = co_await openWebLink(launcher, link);
        } else {
            // An exception counts as a failed launch, so the toast below is still reached.
            try {
                opened = co_await launcher->launchExternal(link);
            } catch (...) {
                opened = false;
            }
        }
    }
    if (!opened && toast) toast->showError(appText(QStringLiteral("settingsSupportLinkUnavailableTitle")));
}

// Does nothing when no router is found for the page. Errors end here because clicks lead to this
// method, and Qt does not support exceptions that leave a slot and enter its event loop.
void AppSettingsAboutPage::_push(const QString &routeName) {
    AppRouter *router = AppRouter::of(this);
    if (!router) return;
    try {
        router->pushNamed(routeName);
    } catch (...) {
        AppDiagnostics::logError(std::current_exception(), std::nullopt, aboutSource);
    }
}

// The title comes as a key and is looked up here, while the subtitle is shown as given, which lets
// the contact page pass a mail address. The object name uses the key and so is the same in every
// language: settings-about-link-settingsContactEmail, for example.
QWidget *AppSettingsAboutPage::_linkTile(const QString &symbol, const QString &titleKey, const QString &subtitle,
                                         const QString &link) {
    auto *tile = new AboutActionTile(symbol, aboutText(titleKey), subtitle, AboutActionTile::openInNewMark(),
                                     [this, link] { detachTask(this, _openSupportLink(link)); });
    tile->setObjectName(QStringLiteral("settings-about-link-") + titleKey);
    return tile;
}

// Unlike _linkTile, this takes the subtitle as a key too, and an empty key skips the lookup. The
// object name is the prefix plus the whole route, so the contact route gives
// settings-about-page-settings-about-contact.
QWidget *AppSettingsAboutPage::_pageTile(const QString &symbol, const QString &titleKey, const QString &subtitleKey,
                                         const QString &routeName) {
    auto *tile = new AboutActionTile(symbol, aboutText(titleKey), subtitleKey.isEmpty() ? QString() : aboutText(subtitleKey),
                                     AboutActionTile::chevronMark(), [this, routeName] { _push(routeName); });
    tile->setObjectName(QStringLiteral("settings-about-page-") + routeName);
    return tile;
}

// Builds a new tile on each call, because the card that holds it is deleted on the next rebuild.
// Version "1.2.3" shows as "v1.2.3", and the empty last argument leaves the tile without an
// action.
QWidget *AppSettingsAboutPage::_applicationTile() {
    auto *version = new QLabel(QStringLiteral("v") + _services.packageInfo.version);
    version->setTextFormat(Qt::PlainText);
    version->setFont(sharedTextFont(SharedTextRole::labelMedium));
    auto *tile = new AboutActionTile(QStringLiteral("apps"), aboutText(QStringLiteral("appTitle")),
                                     aboutText(QStringLiteral("settingsAboutDescription")), version, {});
    tile->setObjectName(QStringLiteral("settings-about-application"));
    return tile;
}

// Returns the top-level sections in display order; _rebuild adds them to the column. The result
// may hold a section made in an earlier pass, so the kept sections must have been detached from
// their old parents before this runs.
QList<QWidget *> AppSettingsAboutPage::_buildSections() {
    const QString language = _languageCode();
    // The children arrive as a copy, so the description can be put in front of them without
    // touching the caller's list. Every card thus opens with its description.
    const auto card = [](const QString &titleKey, const QString &descriptionKey, QList<QWidget *> children) {
        QLabel *description = aboutPlainLabel(aboutText(descriptionKey));
        description->setObjectName(QStringLiteral("settings-about-description"));
        children.prepend(description);
        auto *info = new AboutInfoSectionCard(aboutText(titleKey), children);
        info->setObjectName(QStringLiteral("settings-about-card"));
        return info;
    };
    switch (_kind) {
    case SettingsAboutPageKind::help:
        return {card(QStringLiteral("settingsHelpCenter"), QStringLiteral("settingsHelpCenterDescription"),
                     {_linkTile(QStringLiteral("search"), QStringLiteral("settingsHelpCenter"),
                                aboutText(QStringLiteral("settingsHelpCenterDescription")), _localizedHelpUrl(language)),
                      _linkTile(QStringLiteral("pencil"), QStringLiteral("settingsHelpStart"), {},
                                _localizedHelpUrl(language, QStringLiteral("start/first-chapter.html"))),
                      _linkTile(QStringLiteral("accountTree"), QStringLiteral("settingsHelpLongform"), {},
                                _localizedHelpUrl(language, QStringLiteral("writing/rhythm-tree.html"))),
                      _linkTile(QStringLiteral("shelf"), QStringLiteral("settingsHelpPublish"), {},
                                _localizedHelpUrl(language, QStringLiteral("publish/submission.html"))),
                      _linkTile(QStringLiteral("autoAwesome"), QStringLiteral("settingsHelpTools"), {},
                                _localizedHelpUrl(language, QStringLiteral("tools/ai-analysis.html")))})};
    case SettingsAboutPageKind::share: {
        // A phone's browser does not count as a phone: with isAndroid and isWeb both true, the
        // button gets the desktop label.
        const bool phone = (_services.platformProfile.isAndroid || _services.platformProfile.isIOS) &&
                           !_services.platformProfile.isWeb;
        const QString label = aboutText(phone ? QStringLiteral("settingsSharePrimaryAction") : QStringLiteral("settingsShareDesktopAction"));
        auto *share = new QPushButton(label);
        share->setObjectName(QStringLiteral("settings-about-share-action"));
        share->setAccessibleName(label);
        share->setProperty("appButton", QStringLiteral("filled"));
        share->setCursor(Qt::PointingHandCursor);
        sharedBindLineIcon(share, QStringLiteral("share"), [share] { return SharedSchemeColors::of(share).onPrimary; }, 18);
        // The button is deleted with its card on a rebuild, and the connection ends with it, so
        // handlers do not pile up over several rebuilds.
        connect(share, &QPushButton::clicked, this, [this] { _push(QStringLiteral("invite-share")); });
        return {card(QStringLiteral("settingsShareWithFriends"), QStringLiteral("settingsSharePageDescription"),
                     {_applicationTile(), share})};
    }
    case SettingsAboutPageKind::creativeTools:
        return {card(QStringLiteral("settingsCreativeTools"), QStringLiteral("settingsCreativeToolsPageDescription"),
                     {_linkTile(QStringLiteral("book"), QStringLiteral("settingsCreativeToolNovelTitle"),
                                aboutText(QStringLiteral("settingsCreativeToolNovelDescription")),
                                SettingsProductLinks::websiteHome()),
                      _linkTile(QStringLiteral("video"), QStringLiteral("settingsCreativeToolScriptTitle"),
                                aboutText(QStringLiteral("settingsCreativeToolScriptDescription")),
                                _creativeToolScriptUrl(language))})};
    case SettingsAboutPageKind::contact: {
        // The null mark and the empty action make this a tile that only informs.
        auto *response = new AboutActionTile(QStringLiteral("clock"), aboutText(QStringLiteral("settingsContactResponseTime")),
                                             aboutText(QStringLiteral("settingsContactResponseTimeDescription")), nullptr, {});
        response->setObjectName(QStringLiteral("settings-about-response-time"));
        return {card(QStringLiteral("settingsContactUs"), QStringLiteral("settingsContactPageDescription"),
                     {_linkTile(QStringLiteral("mail"), QStringLiteral("settingsContactEmail"), SettingsProductLinks::supportEmail,
                                _contactMailUrl()),
                      response})};
    }
    case SettingsAboutPageKind::terms:
        return {card(QStringLiteral("settingsTerms"), QStringLiteral("settingsTermsPageDescription"),
                     {_linkTile(QStringLiteral("document"), QStringLiteral("settingsTermsUserAgreement"),
                                aboutText(QStringLiteral("settingsTermsAgreementSummary")),
                                _localizedLegalUrl(language, SettingsProductLinks::websitePage(QStringLiteral("/terms.html")))),
                      _linkTile(QStringLiteral("privacy"), QStringLiteral("settingsTermsPrivacyPolicy"),
                                aboutText(QStringLiteral("settingsTermsPrivacySummary")),
                                _localizedLegalUrl(language, SettingsProductLinks::websitePage(QStringLiteral("/privacy.html"))))})};
    case SettingsAboutPageKind::changelog:
        if (!_changelog) _changelog = new SettingsChangelogSection(_services.packageInfo, _services.updateService);
        // Returned without a card around it, so this kept widget is itself an entry of _sections.
        // That is why _rebuild has to skip kept widgets when it deletes the old entries.
        return {_changelog.data()};
    case SettingsAboutPageKind::aboutUs: {
        QList<QWidget *> tiles = {_applicationTile()};
        // Without an update service the application tile is followed directly by the page tiles.
        if (_services.updateService) {
            if (!_updateTile) {
                _updateTile = new AboutUpdateTile({_services.packageInfo, _services.updateService, _services.toastService,
                                                    _services.urlLauncher, _services.updateNotifier});
            }
            // On later passes _rebuild has already taken the tile out of its former card, so it
            // can go into the new one.
            tiles << _updateTile.data();
        }
        tiles << _pageTile(QStringLiteral("newReleases"), QStringLiteral("settingsWhatsNew"),
                           QStringLiteral("settingsAboutWhatsNewSummary"), QStringLiteral("settings-about-changelog"))
              << _pageTile(QStringLiteral("widgets"), QStringLiteral("settingsCreativeTools"), {},
                           QStringLiteral("settings-about-creative-tools"))
              << _pageTile(QStringLiteral("mail"), QStringLiteral("settingsContactUs"), {}, QStringLiteral("settings-about-contact"));
        return {card(QStringLiteral("settingsAboutUs"), QStringLiteral("settingsAboutPageDescription"), tiles)};
    }
    case SettingsAboutPageKind::feedback:
        if (!_feedbackSection) {
            auto *center = new FeedbackCenterSection({_services.packageInfo, _services.deviceInfoService, _services.filePicker,
                                                       _services.toastService, _services.uploadRepository,
                                                       _services.feedbackService, _services.sessionController});
            // Two members point to the same object: _feedbackCenterKey has the type whose
            // _openComposer the floating button calls, and _feedbackSection is the general slot
            // that _rebuild keeps.
            _feedbackCenterKey = center;
            _feedbackSection = center;
        }
        return {_feedbackSection.data()};
    case SettingsAboutPageKind::feedbackReward:
        // Shares its slot with the feedback kind. The two do not meet, since a page builds the
        // sections of its own kind only.
        if (!_feedbackSection) {
            // Filled once, together with the section; later rebuilds skip this block. With no
            // session controller the user counts as not signed in.
            SettingsFeedbackRewardSection::Inputs inputs;
            inputs.feedbackService = _services.feedbackService;
            inputs.uploadRepository = _services.uploadRepository;
            inputs.filePicker = _services.filePicker;
            inputs.toast = _services.toastService;
            inputs.reviewLauncher = std::make_shared<PlatformAppReviewLauncher>(_services.platformProfile, _services.packageInfo,
                                                                                _services.urlLauncher);
            // As the session was when the page was built.
            inputs.isAuthenticated = _services.sessionController && _services.sessionController->state().isAuthenticated();
            inputs.packageInfo = _services.packageInfo;
            inputs.platform = _services.platformProfile;
            _feedbackSection = new SettingsFeedbackRewardSection(std::move(inputs));
        }
        return {_feedbackSection.data()};
    }
    return {};
}

// The steps depend on their order: detach the kept sections, delete the others, empty the layout,
// build, then show what was detached. Kept sections go back as they are, with no new text or
// colour passed to them. On the first run there is nothing to detach or delete.
void AppSettingsAboutPage::_rebuild() {
    // The sections with state of their own are taken out before the old ones go.
    const QList<QWidget *> kept = {_changelog.data(), _updateTile.data(), _feedbackSection.data()};
    // Deleting a card deletes its child widgets, and the update tile lies inside one. Without a
    // parent it survives that; the other kept sections leave the column in the same way.
    for (QWidget *widget : kept) {
        if (widget) widget->setParent(nullptr);
    }
    for (const QPointer<QWidget> &section : std::as_const(_sections)) {
        // The list holds QPointers, so a section that was destroyed elsewhere reads as null and is
        // not deleted twice.
        if (!section || kept.contains(section.data())) continue;
        _column->removeWidget(section);
        delete section.data();
    }
    // What is left in the layout is items without a section, such as the stretch from the previous
    // pass. Unless they are removed, each rebuild would add one more. Deleting a layout item does
    // not delete a widget.
    _sections.clear();
    while (QLayoutItem *item = _column->takeAt(0)) delete item;
    for (QWidget *section : _buildSections()) {
        _column->addWidget(section);
        // Recorded so that the next rebuild knows what to delete.
        _sections << section;
    }
    // Keeps the sections together at the top of the column.
    _column->addStretch(1);
    // QWidget::setParent hides a widget even if it was visible, so the detached sections must be
    // shown again. A section first created in this pass is not in the list, which was taken before
    // the build, and was never hidden this way.
    for (QWidget *widget : kept) {
        if (widget) widget->show();
    }
    if (_addFeedback) _addFeedback->raise();
}

// Keeps the button 24 pixels from the right and bottom edges at every size. It also corrects a
// position worked out before the page had its final size, as the button is in no layout that would
// do so.
void AppSettingsAboutPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (!_addFeedback) return;
    _addFeedback->adjustSize();
    _addFeedback->move(width() - _addFeedback->width() - 24, height() - _addFeedback->height() - 24);
    _addFeedback->raise();
}

} // namespace inkvale
