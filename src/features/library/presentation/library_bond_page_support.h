#pragma once

#include "app/platform/ui_task.h"

#include <QString>

#include <qcoro/qcorotask.h>

class QLabel;
class QWidget;

namespace inkvale {

// The relationship pages' own texts, read from the message tables in the interface language.
class LibraryBondPageTexts {
public:
    static LibraryBondPageTexts current() { return {}; }

    QString eventsTitle() const { return _t("bondPageEventsTitle"); }
    QString addEvent() const { return _t("bondPageAddEvent"); }
    QString noEvents() const { return _t("bondPageNoEvents"); }
    QString editEvent() const { return _t("bondPageEditEvent"); }
    QString deleteEvent() const { return _t("bondPageDeleteEvent"); }
    QString deleteBody(const QString &label) const;
    QString cancel() const { return _t("bondPageCancel"); }
    QString deleteAction() const { return _t("bondPageDelete"); }
    QString relationshipNotFound() const { return _t("bondPageRelationshipNotFound"); }

private:
    static QString _t(const char *key);
};

// Starts one of a relationship page's flows without waiting. A failure is logged under
// "[bond]" and, while the page is there, shown: a state error's own message, else the
// generic retry text.
void libraryRunBondFlow(QWidget *page, QCoro::Task<> flow);
// The same for the page's own owner-bound work: it ends quietly once the page went.
void libraryRunBondFlow(QWidget *page, UiTask<> flow);

// A centred progress ring, and a centred plain-text message.
QWidget *libraryBondSpinner(QWidget *parent = nullptr);
QLabel *libraryBondMessage(const QString &text, QWidget *parent = nullptr);

} // namespace inkvale
