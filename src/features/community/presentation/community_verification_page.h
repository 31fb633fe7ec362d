#pragma once

#include "app/platform/ui_task.h"
#include "features/community/domain/community_list_item.h"
#include "features/community/domain/community_verification.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace inkvale {

class CommunityRepository;
class SharedFeatureScaffold;

// Where an academy's owner applies for the platform's verification: the academy's status, the
// latest review note and the application's four fields. The form stays while it loads again.
class CommunityVerificationPage : public QWidget {
    Q_OBJECT
public:
    CommunityVerificationPage(QString communityId, std::shared_ptr<CommunityRepository> repository, QWidget *parent = nullptr);

    UiTask<> _load();
    UiTask<> _submit();

    bool isLoading() const { return _loading; }
    bool isSubmitting() const { return _submitting; }
    const std::optional<QString> &errorText() const { return _errorText; }
    const std::optional<CommunityVerificationRequest> &latest() const { return _latest; }
    // Whether the submit button may send now.
    bool canSubmit() const;

signals:
    void loadFinished();
    void submitFinished();

private:
    void _render();
    void _updateState();
    // Shows each required field's message under it; true when none is blank.
    bool _validate();

    QString _communityId;
    std::shared_ptr<CommunityRepository> _repository;
    bool _loading = true;
    bool _submitting = false;
    quint64 _loadGeneration = 0;
    std::optional<CommunityListItem> _academy;
    std::optional<CommunityVerificationRequest> _latest;
    std::optional<QString> _errorText;

    SharedFeatureScaffold *_scaffold = nullptr;
    // The fields live as long as the page, so what was typed survives a failed submission.
    QWidget *_form = nullptr;
    QLabel *_name = nullptr;
    QWidget *_pillHolder = nullptr;
    QLabel *_note = nullptr;
    QLineEdit *_subject = nullptr;
    QLineEdit *_contact = nullptr;
    QPlainTextEdit *_plan = nullptr;
    QLineEdit *_proofUrl = nullptr;
    QLabel *_subjectError = nullptr;
    QLabel *_contactError = nullptr;
    QLabel *_planError = nullptr;
    QPushButton *_submitButton = nullptr;
};

} // namespace inkvale
