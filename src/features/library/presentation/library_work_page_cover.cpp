/*
 * Asks the user where a work's cover should come from, runs the chosen flow, then reads the work
 * again. The page's coroutine opens a sheet whose rows each pop a short answer string, and that
 * string selects the branch to run. The "ai" and "upload" answers go through an actions object,
 * either the one in the page's services or one built here on the cover coordinator. The "manual"
 * answer goes through the router instead and waits for the pushed page to close.
 */
#include "features/library/application/library_work_cover_actions.h"
#include "features/cover/presentation/cover_action_coordinator.h"
#include "features/library/presentation/library_work_page.h"

#include "app/app_theme_tokens.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "features/library/presentation/library_theme.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr QLatin1StringView coverSourceLogSource{"library_work_page"};

QString coverSourceText(QLatin1StringView key) { return appText(QString(key)); }

// The page's cover actions run through the cover designer's coordinator.
class LibraryWorkCoverCoordinatorActions final : public LibraryWorkCoverActions {
public:
    explicit LibraryWorkCoverCoordinatorActions(CoverActionServices services) : _services(std::move(services)) {}
    QCoro::Task<> openAi(QWidget *context, QString workId) override {
        // The coordinator is a local of the coroutine, so it lives until the awaited flow ends.
        // The services are not moved out, because the same object may be asked again.
        CoverActionCoordinator coordinator(_services, std::move(workId));
        co_await coordinator.openAi(context, false);
    }
    QCoro::Task<> importImage(QWidget *context, QString workId) override {
        CoverActionCoordinator coordinator(_services, std::move(workId));
        co_await coordinator.importImage(context);
    }

private:
    CoverActionServices _services;
};

// One choice of the sheet: icon, title and the hint under it; a tap answers with its value.
QPushButton *coverSourceEntry(const QString &key, const QString &icon, QLatin1StringView title, QLatin1StringView hint,
                              const QString &answer, AppSheetFrame &frame, QWidget *parent) {
    auto *entry = new QPushButton(parent);
    entry->setObjectName(key);
    entry->setFlat(true);
    entry->setCursor(Qt::PointingHandCursor);
    // The button has no text of its own and its size hint does not count the labels laid out
    // inside it, so the height is set here.
    entry->setMinimumHeight(64);
    entry->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; }"));
    const QString titleText = coverSourceText(title);
    const QString hintText = coverSourceText(hint);
    // With no button text, a screen reader would have nothing to announce without these two.
    entry->setAccessibleName(titleText);
    entry->setAccessibleDescription(hintText);
    auto *row = new QHBoxLayout(entry);
    row->setContentsMargins(20, 8, 20, 8);
    row->setSpacing(16);
    auto *glyph = new QLabel(entry);
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    sharedBindLineIcon(glyph, icon, [] { return SharedSchemeColors::current().primary; }, 24);
    row->addWidget(glyph);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(titleText, entry);
    auto *hintLabel = new QLabel(hintText, entry);
    for (QLabel *label : {titleLabel, hintLabel}) {
        label->setTextFormat(Qt::PlainText);
        // Clicks on a label fall through to the button; otherwise the label would cover part of
        // the clickable row.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    hintLabel->setWordWrap(true);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    libraryFollowTheme(entry, [titleLabel, hintLabel] {
        // Read inside the callback rather than captured, so each run takes the colours of the
        // scheme current at that time.
        const SharedSchemeColors colors = SharedSchemeColors::current();
        titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(colors.onSurface)));
        hintLabel->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(colors.onSurfaceVariant)));
    });
    texts->addWidget(titleLabel);
    texts->addWidget(hintLabel);
    row->addLayout(texts, 1);
    // The click comes long after this function returns, so the handler holds a guarded pointer
    // instead of the frame reference and does nothing once the frame is gone.
    const QPointer<AppSheetFrame> owner(&frame);
    QObject::connect(entry, &QPushButton::clicked, entry, [owner, answer] {
        if (owner) owner->pop(answer);
    });
    return entry;
}

} // namespace

std::shared_ptr<LibraryWorkCoverActions> libraryWorkCoverActions(CoverActionServices services) {
    return std::make_shared<LibraryWorkCoverCoordinatorActions>(std::move(services));
}

UiTask<> LibraryWorkPage::openCoverSource(QWidget *context) {
    // Watches the widget that asked, or the page itself when no context was given.
    const QPointer<QWidget> caller(context ? context : this);
    // This copy of the shared pointer keeps the actions alive while the coroutine is suspended in
    // one of their flows.
    std::shared_ptr<LibraryWorkCoverActions> actions = _services.coverActions;
    if (!actions) {
        // Built for this call only and not stored in the page's services.
        CoverActionServices own;
        own.repository = _services.repository;
        own.filePicker = _services.filePicker;
        actions = libraryWorkCoverActions(std::move(own));
    }
    const QString workId = _workId;
    AppSheetConfig config;
    config.title = coverSourceText(MessageKeys::i18nCoverSourceTitle);
    config.maxWidth = 640;
    config.contentKey = QStringLiteral("library-cover-source-sheet");
    AppSheet::Builder builder = [](AppSheetFrame &frame) -> QWidget * {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 12, 0, 16);
        column->setSpacing(0);
        // The last string is the answer and must match a comparison in the branches after the
        // sheet; an answer matching none would run no flow and still reload.
        column->addWidget(coverSourceEntry(QStringLiteral("cover-source-ai"), QStringLiteral("autoAwesome"),
                                           MessageKeys::i18nCoverSourceAi, MessageKeys::i18nCoverSourceAiHint,
                                           QStringLiteral("ai"), frame, content));
        column->addWidget(coverSourceEntry(QStringLiteral("cover-source-manual"), QStringLiteral("palette"),
                                           MessageKeys::i18nCoverSourceManual, MessageKeys::i18nCoverSourceManualHint,
                                           QStringLiteral("manual"), frame, content));
        column->addWidget(coverSourceEntry(QStringLiteral("cover-source-upload"), QStringLiteral("upload"),
                                           MessageKeys::i18nCoverSourceUpload, MessageKeys::i18nCoverSourceUploadHint,
                                           QStringLiteral("upload"), frame, content));
        return content;
    };
    const std::optional<QVariant> result = co_await AppSheet::show(this, config, std::move(builder));
    // A sheet closed without an answer, or a caller destroyed meanwhile, ends here with no flow
    // and no reload.
    if (!caller || !result) co_return;
    const QString answer = result->toString();
    std::exception_ptr failure;
    try {
        if (answer == QLatin1String("manual")) {
            AppRouter *router = AppRouter::of(this);
            // Remembered to tell whether the push really opened a page. If the route is missing,
            // the current page is the same before and after; waiting on it would mean waiting for
            // a page that was already open. Without a router both pointers are null and the wait
            // is skipped.
            const QPointer<QWidget> before = router ? router->currentPage() : nullptr;
            _pushRoute(QStringLiteral("cover-home"), {{QStringLiteral("workId"), workId}});
            const QPointer<QWidget> pushed = router ? router->currentPage() : nullptr;
            if (pushed && pushed != before) co_await _waitUntilClosed(pushed);
        } else if (answer == QLatin1String("ai")) {
            co_await actions->openAi(this, workId);
        } else if (answer == QLatin1String("upload")) {
            co_await actions->importImage(this, workId);
        }
    } catch (...) {
        // Kept rather than rethrown, so a failed flow is reported and the work is still read again
        // below.
        failure = std::current_exception();
    }
    if (failure) _showActionError(coverSourceText(MessageKeys::i18nCoverSourceTitle), failure);
    // Only the cover changed: the overview keeps what it loaded.
    co_await _load();
}

} // namespace inkvale
