#pragma once

#include <QLineEdit>
#include <QString>

#include <functional>

namespace inkvale {

// The search field of an app bar: no border or fill, a search icon before the text, the
// hint; every edit reports the text and Enter submits it.
class AppBarSearchField : public QLineEdit {
    Q_OBJECT
public:
    AppBarSearchField(QString hint, std::function<void(const QString &)> onSubmitted,
                      std::function<void(const QString &)> onChanged = {}, bool autofocus = true,
                      QWidget *parent = nullptr);

    // A new hint: shown in the field and read out for the field and its search icon.
    void setHint(const QString &hint);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool _autofocus;
    class QToolButton *_glyph = nullptr;
};

} // namespace inkvale
