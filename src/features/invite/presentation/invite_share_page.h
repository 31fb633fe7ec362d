#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/invite/domain/invite_records.h"
#include "features/invite/domain/invite_share_links.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class AppClipboardService;
class AppFilePicker;
class AppShareService;
class InviteRepository;
class InviteSession;
class SharedFeatureScaffold;

struct InviteSharePageInputs {
    std::shared_ptr<InviteRepository> repository;
    std::shared_ptr<AppClipboardService> clipboard;
    std::shared_ptr<AppShareService> shareService;
    std::shared_ptr<InviteSession> session;
    std::shared_ptr<AppFilePicker> filePicker;
    std::optional<QString> communityId;
    std::optional<QString> communityInviteCode;
    std::optional<QString> communityName;
    std::optional<ShareContext> shareContext;
};

// Passing the application on: a QR poster of a link that carries the author's invite code (or
// a community's share code), the link and the code to copy; a guest gets the poster and the
// link without a code and a way to sign in. With a share context it shares an entity of the
// community side by its own link.
class InviteSharePage : public QWidget {
    Q_OBJECT
public:
    explicit InviteSharePage(InviteSharePageInputs inputs, QWidget *parent = nullptr);

    bool _isCommunityMode() const;
    QString _targetPath() const;
    ShareContext _shareContext(const QString &code) const;
    // Nothing when the target cannot be shared.
    std::optional<QString> _publicLink(const QString &code) const;
    QString _effectiveLink() const;
    // The failure of a share code, in the page's words.
    static QString _mapShareCodeError(std::exception_ptr error);
    static QString _posterInviterLabel(const QString &name, const QString &code);

    const std::optional<InviteMeData> &inviteMe() const { return _inviteMe; }
    const std::optional<CommunityShareCodeData> &communityShareCode() const { return _communityShareCode; }
    const std::optional<QString> &shareCodeError() const { return _shareCodeError; }
    bool isLoading() const { return _loading; }
    // The target is not one this page can link to.
    bool isUnsupported() const { return !_publicLink(QString()).has_value(); }

    UiTask<> _loadData();

private:
    UiTask<> _loadInviteMe();
    UiTask<> _copyToClipboard(QString text, QString snack);
    void _copyDownloadLink();
    void _copyInviteCode(const QString &code);
    void _rebuild();
    void _scheduleAutoLoad();
    QString _displayedCode() const;
    QString _posterCommunityName() const;
    QWidget *_buildSignedIn();
    QWidget *_buildGuest();
    QWidget *_buildQrSection(QWidget *card);
    QWidget *_buildUnsupported();

    InviteSharePageInputs _inputs;
    std::optional<InviteMeData> _inviteMe;
    std::optional<CommunityShareCodeData> _communityShareCode;
    std::optional<QString> _shareCodeError;
    bool _loading = false;
    std::optional<QString> _error;
    bool _autoLoadScheduled = false;
    // Raised by every load and by a sign-out: an older answer is not stored.
    AppGeneration _generation;
    SharedFeatureScaffold *_scaffold = nullptr;
};

// The route-level page that shares one entity: an InviteSharePage with a share context.
class EntitySharePage : public QWidget {
    Q_OBJECT
public:
    EntitySharePage(QString title, QString path, std::optional<QString> subtitle, InviteSharePageInputs inputs,
                    QWidget *parent = nullptr);

    InviteSharePage *page() const { return _page; }

private:
    InviteSharePage *_page = nullptr;
};

} // namespace inkvale
