#pragma once

#include "app/platform/ui_task.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace inkvale {

class SharedText;

// A settings row showing a label and the current value's text ("—" without one); tapping it
// opens the picker, and a value picked while the row is still shown is passed to onChanged
// (also when it is the value already selected).
class SharedSettingSelectTile : public QWidget {
    Q_OBJECT
public:
    SharedSettingSelectTile(const QString &label, const std::optional<QVariant> &value, const QVariantList &options,
                            std::function<QString(const QVariant &)> labelOf,
                            std::function<void(const QVariant &)> onChanged, QWidget *parent = nullptr);

    QString valueText() const;
    // Shows another value (the row does not change its value by itself on a pick).
    void setValue(const std::optional<QVariant> &value);
    // Opens the picker, as a click or Enter does.
    void open();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    static UiTask<> _pick(QPointer<SharedSettingSelectTile> self);
    void _describe();

    QString _label;
    std::optional<QVariant> _value;
    QVariantList _options;
    std::function<QString(const QVariant &)> _labelOf;
    std::function<void(const QVariant &)> _onChanged;
    SharedText *_valueText;
};

// A bottom sheet listing the options, the selected one checked; the tapped option, or
// nothing when the sheet is dismissed.
QCoro::Task<std::optional<QVariant>> showSharedSettingPicker(QWidget *context, QString title, QVariantList options,
                                                             std::optional<QVariant> selected,
                                                             std::function<QString(const QVariant &)> labelOf);

// The picker's content, for the sheet and for tests.
class SharedSettingPickerList : public QWidget {
    Q_OBJECT
public:
    SharedSettingPickerList(const QString &title, const QVariantList &options, const std::optional<QVariant> &selected,
                            const std::function<QString(const QVariant &)> &labelOf,
                            std::function<void(const QVariant &)> onPicked, QWidget *parent = nullptr);
};

} // namespace inkvale
