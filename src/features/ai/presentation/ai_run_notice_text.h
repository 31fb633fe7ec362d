#pragma once

#include <QString>
#include <QStringList>

namespace inkvale {

// The AI and outline services write what a run tells the author (preview warnings, refusals,
// notes, progress lines) in Chinese, the language of the run records and logs. These give each
// known form its message key and show it in the interface language: Chinese as written, English
// from the table, with the captured values filled in once. Text of no known form stays as it is.
QString aiRunNoticeText(const QString &stored, bool chinese);
// The same in the interface language.
QString aiRunNoticeText(const QString &stored);
QStringList aiRunNoticeTexts(const QStringList &stored);
// A "<node title>：<reason>" failure line; the reason in the interface language.
QString aiRunFailureLineText(const QString &stored);

// The Chinese form each message key stands for, with its placeholders ("{count}").
struct AiRunNoticeForm {
    QString key;
    QString chinese;
};
const QList<AiRunNoticeForm> &aiRunNoticeForms();

} // namespace inkvale
