#pragma once

#include "features/call_for_works/domain/call_admin_records.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace inkvale {

// What the source form gives back.
struct CallAdminSourceFormResult {
    QString name;
    QString instructionPrompt;
    QString trustLevel;
    qint64 pollIntervalMinutes = 360;

    bool operator==(const CallAdminSourceFormResult &) const = default;
};

// The form of a new or an edited source. It sends nothing itself; it closes with its result.
class CallAdminSourceFormDialog : public QWidget {
    Q_OBJECT
public:
    CallAdminSourceFormDialog(std::optional<CallSourceAdmin> source, std::function<void(CallAdminSourceFormResult)> onSubmit,
                              std::function<void()> onCancel, QWidget *parent = nullptr);

    // Validates; when the form is valid, hands its result on.
    void _submit();
    const QString &trustLevel() const { return _trustLevel; }

    // The form over a sheet: the result, or none when cancelled or dismissed.
    static QCoro::Task<std::optional<CallAdminSourceFormResult>> show(QWidget *context, std::optional<CallSourceAdmin> source);

private:
    std::function<void(CallAdminSourceFormResult)> _onSubmit;
    QLineEdit *_nameController = nullptr;
    QPlainTextEdit *_instructionController = nullptr;
    QLineEdit *_pollIntervalController = nullptr;
    QComboBox *_trust = nullptr;
    QLabel *_nameError = nullptr;
    QLabel *_instructionError = nullptr;
    QString _trustLevel;
};

} // namespace inkvale
