#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/invite/domain/invite_records.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;

namespace inkvale {

class InviteRepository;

// One line of the reward rules: an 18-pixel icon in the primary colour, the text, and the
// value in the primary colour at the end when there is one.
class InviteRewardRuleRow : public QWidget {
    Q_OBJECT
public:
    InviteRewardRuleRow(const QString &icon, const QString &text, const QString &value = {}, QWidget *parent = nullptr);

    QString text() const;
    QString value() const;

private:
    QLabel *_text = nullptr;
    QLabel *_value = nullptr;
};

// What a new author reads while registering: the public reward rules, loaded when the sheet
// opens, one row per reward, the sign-up cap and the closing notice.
class InviteRewardSheetContent : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, failed, disabled, empty, rules };

    explicit InviteRewardSheetContent(std::shared_ptr<InviteRepository> repository, QWidget *parent = nullptr);

    State state() const { return _state; }

    // The rows of one event: the inviter's reward, then the invitee's, each when above 0.
    static QList<QWidget *> _buildRuleRows(const QString &key, const InviteRewardEventRule &rule);
    // The sign-up cap row, when the policy's "register" cap is above 0.
    static QWidget *_buildCapRow(const InviteRewardPolicy &policy);
    // The name of an event; a key the screens do not know is shown as itself.
    static QString _eventLabel(const QString &key);

    // Starts a new fetch; the body shows the spinner until it answers.
    void _retry();

private:
    UiTask<> _fetch(quint64 generation);
    void _rebuild();
    static QLabel *_hint(const QString &text, QWidget *parent);

    std::shared_ptr<InviteRepository> _repository;
    State _state = State::loading;
    std::optional<InviteRewardPolicy> _policy;
    AppGeneration _generation;
    QWidget *_body = nullptr;
};

// Opens the reward rules in the window's sheet.
QCoro::Task<> showInviteRewardSheet(QWidget *context, std::shared_ptr<InviteRepository> repository,
                                    QString contentKey = {});

} // namespace inkvale
