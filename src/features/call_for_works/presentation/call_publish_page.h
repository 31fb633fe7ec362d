#pragma once

#include "app/platform/ui_task.h"
#include "features/call_for_works/domain/call_draft.h"
#include "features/call_for_works/domain/call_item.h"
#include "features/call_for_works/domain/publisher_organization.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class AppClock;
class CallRepository;
class PublisherOrganizationRepository;
class SharedFeatureScaffold;

// A 64-bit integer: an optional sign, then decimal digits, or "0x" and hexadecimal digits.
// A leading zero is still decimal ("010" is 10); anything else, or a value out of range, is none.
std::optional<qint64> callPublishParseInt64(const QString &text);
// The pieces between ASCII commas, trimmed, empty ones dropped, order and repeats kept.
QStringList callSplitGenres(const QString &text);

// What the publish form holds, as typed.
struct CallPublishForm {
    QString title;
    QString summary;
    QString content;
    QString genres;
    QString minWordCount;
    QString maxWordCount;
    QString compensationKind;
    QString contractKind;
    QString extraNote;
    std::optional<QDateTime> deadline;
};

// The body sent for the form. With the call being edited, every optional member it had that
// the form now leaves empty is named as cleared, so the server drops it instead of keeping it.
CallDraft callDraftFromForm(const CallPublishForm &form, const std::optional<CallItem> &edited = std::nullopt);

// The deadline input: the date (2026-03-05) or nothing; a calendar in a popover to pick a day,
// whose local midnight is reported; a clear button while there is a date.
class CallPublishDeadlineField : public QWidget {
    Q_OBJECT
public:
    CallPublishDeadlineField(std::shared_ptr<AppClock> clock, QWidget *parent = nullptr);

    const std::optional<QDateTime> &deadline() const { return _deadline; }
    void setDeadline(std::optional<QDateTime> deadline);
    void setLabel(const QString &label);
    UiTask<> pick();
    // The calendar is open (or still closing).
    bool isPicking() const { return _picking; }

signals:
    void deadlineChanged();

private:
    void _render();

    std::shared_ptr<AppClock> _clock;
    QPushButton *_field = nullptr;
    QToolButton *_trailing = nullptr;
    QString _label;
    std::optional<QDateTime> _deadline;
    bool _picking = false;
};

// The form on which a signed-in user posts a new call or, given its id, edits one of theirs;
// above it, the state of their publisher organization with the way to have it verified.
class CallPublishPage : public QWidget {
    Q_OBJECT
public:
    CallPublishPage(std::shared_ptr<CallRepository> repository, std::shared_ptr<PublisherOrganizationRepository> organizations,
                    std::optional<QString> callId, std::shared_ptr<AppClock> clock, QWidget *parent = nullptr);

    bool isEditing() const { return _callId.has_value(); }
    bool isLoading() const { return _loading; }
    bool isSubmitting() const { return _submitting; }
    const std::optional<QString> &loadError() const { return _loadError; }
    const std::optional<PublisherOrganizationStatus> &organizationStatus() const { return _organizationStatus; }
    // The organization fetch has ended, however it ended.
    bool isOrganizationSettled() const { return _organizationSettled; }
    CallPublishForm form() const;
    CallPublishDeadlineField *deadlineField() const { return _deadline; }

    UiTask<> _loadExisting();
    UiTask<> _loadOrganizationSnapshot();
    UiTask<> _handleSubmit();

signals:
    void loadFinished();
    void organizationSettled();
    void submitFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _buildForm();
    void _render();
    void _renderBanner();
    void _retranslate();
    bool _validate();

    std::shared_ptr<CallRepository> _repository;
    std::shared_ptr<PublisherOrganizationRepository> _organizations;
    std::optional<QString> _callId;
    std::shared_ptr<AppClock> _clock;
    SharedFeatureScaffold *_scaffold = nullptr;
    QStackedWidget *_states = nullptr;
    QLabel *_signedOut = nullptr;
    QWidget *_loadingView = nullptr;
    QWidget *_errorHolder = nullptr;
    QWidget *_formView = nullptr;
    QVBoxLayout *_bannerSlot = nullptr;
    QWidget *_banner = nullptr;
    QLineEdit *_title = nullptr;
    QPlainTextEdit *_summary = nullptr;
    QPlainTextEdit *_content = nullptr;
    QLineEdit *_genres = nullptr;
    QLineEdit *_minWords = nullptr;
    QLineEdit *_maxWords = nullptr;
    QLineEdit *_compensation = nullptr;
    QLineEdit *_contract = nullptr;
    QPlainTextEdit *_extraNote = nullptr;
    CallPublishDeadlineField *_deadline = nullptr;
    QLabel *_titleError = nullptr;
    QLabel *_summaryError = nullptr;
    QPushButton *_submit = nullptr;
    QList<std::pair<QLabel *, QLatin1StringView>> _labels;
    bool _loading = false;
    bool _submitting = false;
    bool _started = false;
    bool _existingRequested = false;
    bool _organizationSettled = false;
    quint64 _loadGeneration = 0;
    std::optional<QString> _loadError;
    // The call as loaded, to tell what an edit cleared.
    std::optional<CallItem> _loaded;
    std::optional<PublisherOrganizationStatus> _organizationStatus;
    std::optional<CallPublisherOrganization> _organizationBadge;
};

} // namespace inkvale
