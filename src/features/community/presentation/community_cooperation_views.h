#pragma once

#include "app/platform/ui_task.h"
#include "shared/presentation/shared_text.h"

#include <QList>
#include <QMargins>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace inkvale {

class AppClipboardService;
struct CommunityCooperationOwner;

// The pieces both cooperation pages are made of.

// A wrapping label that shows its text as written (server names and descriptions included).
QLabel *cooperationLabel(const QString &text, SharedTextRole role = SharedTextRole::bodyMedium, int weight = 400,
                         QWidget *parent = nullptr);
// A titled card of the page; the card is named for tests and screen readers.
QWidget *cooperationCard(const QString &objectName, const QString &title, const QList<QWidget *> &children);
// A thin rule between the parts of a card.
QWidget *cooperationDivider();
// A second-rank text in the scheme's muted colour.
QLabel *cooperationMuted(const QString &text);
// The children one above the other, without margins.
QWidget *cooperationColumn(const QList<QWidget *> &children, int spacing = 8);
// The centred progress ring a page shows while it loads.
QWidget *cooperationLoadingView(QWidget *parent);
// Adds to `body` the page's scrolling content, named `objectName`, and answers the column the
// content goes into, with these margins.
QVBoxLayout *cooperationScrollColumn(QStackedWidget *body, const QString &objectName, const QMargins &margins);
// Puts `widgets` into `column` in place of what it held, then a stretch. The old content leaves
// the page at once, so nothing (a screen reader, a search) finds it.
void cooperationReplaceContent(QVBoxLayout *column, const QList<QWidget *> &widgets);
// F5, the desktop's pull to refresh, anywhere in the page.
void cooperationReloadKey(QWidget *page, std::function<void()> reload);
// Copies the text; only a copy that completed is told, with `copiedText`. Nothing without a
// clipboard.
UiTask<> cooperationCopy(QWidget *page, std::shared_ptr<AppClipboardService> clipboard, QString text, QString copiedText);
// The dean as the pages name them: the nickname, else the short id, else "—".
QString cooperationOwnerName(const std::optional<CommunityCooperationOwner> &owner);

} // namespace inkvale
