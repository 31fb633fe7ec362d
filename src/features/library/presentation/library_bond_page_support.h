#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class QLabel;
class QWidget;

namespace inkvale {

// The texts the relationship pages carry themselves, Chinese when the interface language is
// Chinese in any region or script, else English.
class LibraryBondPageTexts {
public:
    explicit LibraryBondPageTexts(bool isZh) : _isZh(isZh) {}
    static LibraryBondPageTexts current();

    bool isZh() const { return _isZh; }
    QString eventsTitle() const { return _t(u"关系事件", u"Relationship events"); }
    QString addEvent() const { return _t(u"添加新事件", u"Add event"); }
    QString noEvents() const { return _t(u"暂无关系事件，点击右上角 + 添加", u"No events yet. Tap + to add one."); }
    QString editEvent() const { return _t(u"编辑事件", u"Edit event"); }
    QString deleteEvent() const { return _t(u"删除事件", u"Delete event"); }
    QString deleteBody(const QString &label) const;
    QString cancel() const { return _t(u"取消", u"Cancel"); }
    QString deleteAction() const { return _t(u"删除", u"Delete"); }
    QString relationshipNotFound() const { return _t(u"找不到这条人物关系", u"Relationship not found"); }

private:
    QString _t(const char16_t *zh, const char16_t *en) const { return QString::fromUtf16(_isZh ? zh : en); }
    bool _isZh;
};

// Starts one of a relationship page's flows without waiting. A failure is logged under
// "[bond]" and, while the page is there, shown: a state error's own message, else the
// generic retry text.
void libraryRunBondFlow(QWidget *page, QCoro::Task<> flow);

// A centred progress ring, and a centred plain-text message.
QWidget *libraryBondSpinner(QWidget *parent = nullptr);
QLabel *libraryBondMessage(const QString &text, QWidget *parent = nullptr);

} // namespace inkvale
