#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace inkvale {

// What a submission page shows in place of its content: a titled notice (signed out, nothing
// yet), or the retry title over the failure with one button that loads again.
QWidget *submissionNotice(const QString &objectName, const QString &title, const QString &body);
QWidget *submissionErrorNotice(const QString &objectName, const QString &failure, std::function<void()> retry);

} // namespace inkvale
