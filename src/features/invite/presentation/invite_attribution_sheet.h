#pragma once

#include "features/invite/domain/invite_attribution_rules.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;

namespace inkvale {

class AppSheetFrame;

// The body of the attribution sheet for one candidate: the code, where it came from, the
// privacy note, Skip (false) and Confirm (true).
class InviteAttributionSheetContent : public QWidget {
    Q_OBJECT
public:
    InviteAttributionSheetContent(InviteAttributionCandidate candidate, AppSheetFrame &frame,
                                  QWidget *parent = nullptr);

private:
    void _retranslate();

    InviteAttributionCandidate _candidate;
    QLabel *_body = nullptr;
    QLabel *_hint = nullptr;
    QLabel *_privacy = nullptr;
    QPushButton *_skip = nullptr;
    QPushButton *_confirm = nullptr;
};

// Asks whether to bind the candidate's inviter: true (confirm), false (skip) or nothing
// (dismissed).
QCoro::Task<std::optional<bool>> showInviteAttributionSheet(InviteAttributionCandidate candidate, QWidget *context);

} // namespace inkvale
