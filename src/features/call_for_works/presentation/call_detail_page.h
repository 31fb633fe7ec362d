#pragma once

#include "app/platform/ui_task.h"
#include "features/call_for_works/domain/call_item.h"
#include "features/comments/domain/comment_models.h"

#include <QString>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>

class QPushButton;
class QToolButton;

namespace inkvale {

class AppUrlLauncher;
class CallRepository;
class InkvaleSocialClient;
class SharedFeatureScaffold;

// The address of a call's source page that may be opened: its trimmed text parses strictly
// as http or https with a host. The address comes from outside sites, so nothing else (a file,
// a script, a mail address, a relative text) is ever handed on.
bool callSourceUrlOpens(const QString &address);
// The word-count row's text, or nothing when neither bound is present.
std::optional<QString> callWordCountText(const std::optional<CallRequirement> &requirement);
// What the comments of a call are attached to.
CommentTarget callCommentTarget(const CallItem &item);

// One call in full: its text, its publisher or source, its requirements, and what the viewer
// (favourite, source page, comments, report) and its owner (edit, close, delete) may do.
class CallDetailPage : public QWidget {
    Q_OBJECT
public:
    CallDetailPage(QString callId, std::shared_ptr<CallRepository> repository, std::shared_ptr<AppUrlLauncher> launcher,
                   std::shared_ptr<InkvaleSocialClient> client, QWidget *parent = nullptr);

    UiTask<> _loadItem();
    UiTask<> _handleToggleFavorite();
    UiTask<> _handleOpenOriginal();
    UiTask<> _openComments(CallItem item);
    UiTask<> _handleReport();
    UiTask<> _handleClose();
    UiTask<> _handleDelete();
    void _handleEdit();

    bool isLoading() const { return _loading; }
    bool isFavoriteBusy() const { return _favoriteBusy; }
    const std::optional<CallItem> &item() const { return _item; }
    const std::optional<QString> &errorMessage() const { return _errorMessage; }

signals:
    void loadFinished();
    void actionFinished();

private:
    void _render();
    void _showApiError(std::exception_ptr error);
    QWidget *_buildContent(const CallItem &item);

    QString _callId;
    std::shared_ptr<CallRepository> _repository;
    std::shared_ptr<AppUrlLauncher> _launcher;
    std::shared_ptr<InkvaleSocialClient> _client;
    SharedFeatureScaffold *_scaffold = nullptr;
    QToolButton *_edit = nullptr;
    QToolButton *_close = nullptr;
    QToolButton *_delete = nullptr;
    QToolButton *_report = nullptr;
    QPushButton *_favorite = nullptr;
    std::optional<CallItem> _item;
    bool _loading = true;
    bool _favoriteBusy = false;
    quint64 _generation = 0;
    std::optional<QString> _errorMessage;
};

} // namespace inkvale
