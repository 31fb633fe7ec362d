/*
 * Lets an owner apply for verification and shows how the last application stands. Loading fetches
 * the academy and its latest application together, fills the fields and renders; submitting
 * validates, sends a draft and loads again. Rendering switches between a state view (loading or
 * failed) and one form that is built once and moved in and out of the scaffold. The members
 * _loading, _errorText, _academy and _latest decide what is shown, so they are set before each
 * render.
 */
#include "features/community/presentation/community_verification_page.h"

#include "app/shell/app_snack_bar.h"
#include "features/community/application/community_await_both.h"
#include "features/community/data/community_repository.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/community/presentation/community_governance_views.h"
#include "features/community/presentation/community_state_panel.h"
#include "features/community/presentation/community_verification_look.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

Q_LOGGING_CATEGORY(verificationLog, "inkvale.community.verification")

const QString &verificationSource() {
    static const QString source = QStringLiteral("community.verification");
    return source;
}

// An empty, hidden error label; _validate gives it a text and shows it.
QLabel *verificationFieldError(QWidget *parent) {
    QLabel *label = communityGovernanceLabel(QString(), QStringLiteral("error"), parent);
    label->hide();
    return label;
}

} // namespace

// Builds the form once, without texts, then registers the retranslation and starts the first load.
CommunityVerificationPage::CommunityVerificationPage(QString communityId, std::shared_ptr<CommunityRepository> repository,
                                                     QWidget *parent)
    : QWidget(parent), _communityId(std::move(communityId)), _repository(std::move(repository)) {
    setObjectName(QStringLiteral("community-verification-page"));
    _scaffold = communityDeskScaffold(this);

    _form = new QWidget(this);
    // The form starts as a hidden direct child of the page. _render takes that parent as the sign
    // that it still has to be placed in the scaffold.
    _form->hide();
    auto *column = new QVBoxLayout(_form);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(10);
    QVBoxLayout *summary = nullptr;
    QFrame *card = communityGovernanceCard(_form, &summary);
    card->setObjectName(QStringLiteral("community-verification-summary"));
    auto *head = new QHBoxLayout;
    _name = communityGovernanceLabel(QString(), QStringLiteral("titleMedium"), card, 700);
    _name->setObjectName(QStringLiteral("community-verification-name"));
    head->addWidget(_name, 1);
    _pillHolder = new QWidget(card);
    auto *pillRow = new QHBoxLayout(_pillHolder);
    pillRow->setContentsMargins(0, 0, 0, 0);
    head->addWidget(_pillHolder, 0, Qt::AlignTop);
    summary->addLayout(head);
    QLabel *hint = communityGovernanceLabel(QString(), QStringLiteral("bodyMedium"), card);
    summary->addWidget(hint);
    _note = communityGovernanceLabel(QString(), QStringLiteral("bodySmall"), card);
    _note->setObjectName(QStringLiteral("community-verification-note"));
    summary->addWidget(_note);
    column->addWidget(card);

    // Adds a caption, the input and, when error is given, a hidden error label under it. The
    // caption is returned because its text is set later, on retranslation.
    const auto field = [&](QWidget *input, QLabel **error) {
        auto *label = communityGovernanceLabel(QString(), QStringLiteral("labelLarge"), _form, 600);
        label->setBuddy(input);
        column->addWidget(label);
        column->addWidget(input);
        if (error) {
            *error = verificationFieldError(_form);
            column->addWidget(*error);
        }
        return label;
    };
    _subject = new QLineEdit(_form);
    _subject->setObjectName(QStringLiteral("community-verification-subject"));
    _contact = new QLineEdit(_form);
    _contact->setObjectName(QStringLiteral("community-verification-contact"));
    _plan = new QPlainTextEdit(_form);
    _plan->setObjectName(QStringLiteral("community-verification-plan"));
    _plan->setTabChangesFocus(true);
    // Five text lines and 20 pixels more: with a line spacing of 16 that is 5 * 16 + 20 = 100.
    _plan->setFixedHeight(_plan->fontMetrics().lineSpacing() * 5 + 20);
    _proofUrl = new QLineEdit(_form);
    _proofUrl->setObjectName(QStringLiteral("community-verification-proof-url"));
    QLabel *subjectLabel = field(_subject, &_subjectError);
    QLabel *contactLabel = field(_contact, &_contactError);
    QLabel *planLabel = field(_plan, &_planError);
    // No error label, because the proof link may be left blank.
    QLabel *proofLabel = field(_proofUrl, nullptr);
    _submitButton = new QPushButton(_form);
    _submitButton->setObjectName(QStringLiteral("community-verification-submit"));
    _submitButton->setProperty("appButton", QStringLiteral("filled"));
    _submitButton->setCursor(Qt::PointingHandCursor);
    column->addSpacing(6);
    column->addWidget(_submitButton);
    column->addStretch(1);
    connect(_submitButton, &QPushButton::clicked, this, [this] { detachTask(this, _submit(), verificationSource()); });

    // The captions, the hint and the button get their texts here and nowhere else. The label
    // pointers are captured by value because the constructor's locals are gone when the language
    // changes later.
    connectRetranslate(this, [=, this] {
        _scaffold->setTitle(appText(MessageKeys::communityVerificationPageTitle));
        hint->setText(appText(MessageKeys::communityVerificationOwnerHint));
        // Labels and keys are matched by index, so both lists must keep the same order and length.
        const QList<std::pair<QLabel *, QWidget *>> labels{{subjectLabel, _subject},
                                                            {contactLabel, _contact},
                                                            {planLabel, _plan},
                                                            {proofLabel, _proofUrl}};
        const QStringList keys{MessageKeys::communityVerificationSubjectLabel, MessageKeys::communityVerificationContactLabel,
                               MessageKeys::communityVerificationPlanLabel, MessageKeys::communityVerificationProofUrlLabel};
        for (int index = 0; index < labels.size(); ++index) {
            labels.at(index).first->setText(appText(keys.at(index)));
            labels.at(index).second->setAccessibleName(appText(keys.at(index)));
        }
        _submitButton->setText(appText(MessageKeys::communityVerificationSubmitAction));
        // The status pill's text is translated while rendering, so it has to be built again.
        // Before the first load has finished this shows the loading state, as _academy is still
        // empty.
        _render();
    });
    // Comes last because _load renders, and that needs the widgets made above.
    detachTask(this, _load(), verificationSource());
}

// A pending application blocks another one. With no application yet, or one with another status
// such as "rejected", sending is allowed unless a submission is under way.
bool CommunityVerificationPage::canSubmit() const {
    return !_submitting && (!_latest || _latest->status != QLatin1String("pending"));
}

// Fetches both records and fills the form from them. A failure is kept as _errorText and does not
// reach the caller as an exception, so _submit can await this without taking a failed reload for a
// failed submission.
UiTask<> CommunityVerificationPage::_load() {
    // Marks this load as the newest. If load 1 is still waiting when load 2 starts, the counter is
    // 2; load 1 then finds 1 != 2 and leaves without touching the fields, the flags or the signal.
    const quint64 load = ++_loadGeneration;
    _loading = true;
    _errorText.reset();
    _render();
    try {
        // A blank id fails in the repository before anything is sent.
        auto [academy, latest] = co_await communityAwaitBoth(_repository->getCommunity(_communityId),
                                                             _repository->getCommunityVerification(_communityId));
        if (load != _loadGeneration) co_return;
        // The last application is offered for editing; without one, the subject starts as the
        // academy's name and the rest empty. Both records are read here, before they are moved
        // into the members below. Typed text is replaced by a successful load and kept by a failed
        // one.
        _subject->setText(latest ? latest->subjectName : academy.name);
        _contact->setText(latest ? latest->contact : QString());
        _plan->setPlainText(latest ? latest->plan : QString());
        _proofUrl->setText(latest ? latest->proofUrl.value_or(QString()) : QString());
        _academy = std::move(academy);
        _latest = std::move(latest);
    } catch (const std::exception &error) {
        // A failure of an outdated load must not replace the newer one's state.
        if (load != _loadGeneration) co_return;
        qCWarning(verificationLog).noquote() << "verification load failed:" << error.what();
        _errorText = appText(MessageKeys::communityVerificationLoadFailed);
    }
    _loading = false;
    _render();
    // Sent after success and after failure, but not by a load that a newer one has overtaken.
    emit loadFinished();
}

// The checks run one after the other without stopping at the first blank field, so the owner sees
// each missing one at once. A filled field loses its earlier message.
bool CommunityVerificationPage::_validate() {
    bool valid = true;
    const auto check = [&](const QString &text, QLabel *error) {
        const bool blank = TextRules::isBlank(text);
        error->setText(blank ? appText(MessageKeys::communityNameRequired) : QString());
        error->setVisible(blank);
        // The result can go from true to false but not back, so a later filled field does not hide
        // an earlier blank one.
        valid = valid && !blank;
    };
    check(_subject->text(), _subjectError);
    check(_contact->text(), _contactError);
    check(_plan->toPlainText(), _planError);
    return valid;
}

// Sends the fields as a draft and, on success, loads again so that the new application's status
// shows. It returns without a signal when sending is not allowed or a required field is blank.
UiTask<> CommunityVerificationPage::_submit() {
    if (!canSubmit() || !_validate()) co_return;
    _submitting = true;
    // Disables the button before the first wait, so a second click cannot start another
    // submission.
    _updateState();
    try {
        CommunityVerificationDraft draft;
        draft.subjectName = _subject->text();
        draft.contact = _contact->text();
        draft.plan = _plan->toPlainText();
        draft.proofUrl = _proofUrl->text();
        co_await _repository->submitCommunityVerification(_communityId, draft);
        AppSnackBar::show(this, appText(MessageKeys::communityVerificationSuccess));
        _submitting = false;
        co_await _load();
    } catch (const std::exception &error) {
        // Said and logged, never left to a detached task: the typed fields stay as they were.
        qCWarning(verificationLog).noquote() << "verification submit failed:" << error.what();
        AppSnackBar::show(this, communityFailureText(error));
    }
    // Reached after success and failure alike, so the button is not left disabled by an error.
    _submitting = false;
    _updateState();
    emit submitFinished();
}

void CommunityVerificationPage::_updateState() {
    _submitButton->setEnabled(canSubmit());
}

// Shows either a state view or the form with fresh values. A reload with an academy at hand keeps
// the form visible, since loading counts only while there is none; a failed reload does put the
// error with its retry in the form's place.
void CommunityVerificationPage::_render() {
    // The form moves out of its holder, never deleted, when the content changes.
    const auto keepForm = [this] {
        _form->hide();
        _form->setParent(this);
    };
    std::optional<QString> failure;
    // Without an academy this asks for a loading or an error view, falling back to a general text
    // when no error was recorded. The code after the state view relies on that when it
    // dereferences _academy.
    if (!_loading && (_errorText || !_academy)) failure = _errorText.value_or(appText(MessageKeys::communityRetryTitle));
    if (QWidget *state = communityDeskStateView({.loading = _loading && !_academy,
                                                 .errorText = failure,
                                                 .retry = [this] { detachTask(this, _load(), verificationSource()); }})) {
        keepForm();
        _scaffold->setContent(state);
        return;
    }
    _name->setText(_academy->name);
    const CommunityVerificationLook look = communityAcademyVerificationLook(_academy->verificationStatus);
    // Deleting a layout item does not delete its widget, so the old pill is deleted first, while
    // the item still leads to it.
    while (QLayoutItem *item = _pillHolder->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The pill gets a function, not a colour, so the tone can be looked up in the theme again when
    // needed.
    auto *pill = new CommunityGovernancePill(appText(look.labelKey), [tone = look.tone] { return communityVerificationColor(tone); }, 0.14,
                                             _pillHolder);
    pill->setObjectName(QStringLiteral("community-verification-status"));
    _pillHolder->layout()->addWidget(pill);
    // A note of nothing but whitespace counts as none, and its label is hidden.
    const QString note = _latest ? TextRules::trim(_latest->note.value_or(QString())) : QString();
    _note->setText(note);
    _note->setVisible(!note.isEmpty());
    _updateState();
    // When the form is already in a holder, the updates above are enough and it is left in place.
    if (_form->parentWidget() == this) {
        // In a holder of its own: the scaffold deletes the content it replaces.
        auto *holder = new QWidget;
        auto *holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        // Adding it to the layout makes the holder its parent, so the test above fails until
        // keepForm takes it back.
        holderLayout->addWidget(_form);
        _scaffold->setContent(holder);
        // The form was hidden explicitly, so showing its holder alone would not bring it back.
        _form->show();
    }
}

} // namespace inkvale
