#pragma once

#include "app/platform/ui_task.h"
#include "features/community/domain/community_category.h"
#include "features/community/domain/community_list_item.h"
#include "shared/presentation/shared_feature_scaffold.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace inkvale {

class AppClock;
class AppPreferences;
class CommunityCategoryRepository;
class CommunityEditorDraftStore;
class CommunityRepository;
class CommunityStatePanel;
class SharedProgressRing;
class SharedSettingSelectTile;
class SharedText;
class UserSessionController;

struct CommunityAddEditPageInputs {
    // The academy to edit; absent or blank creates one.
    std::optional<QString> id;
    std::shared_ptr<CommunityRepository> repository;
    std::shared_ptr<CommunityCategoryRepository> categoryRepository;
    std::shared_ptr<UserSessionController> session;
    // Where the create form's draft is kept.
    std::shared_ptr<AppPreferences> preferences;
    // The draft's id is taken from it; the system clock when absent.
    std::shared_ptr<AppClock> clock;
};

// Creates an academy (private, invite-only, default cover) from a name, a category and a
// description, or renames an existing one and rewrites its description. While creating, what
// is typed is kept as a draft until the academy exists; editing never touches the draft and
// sends back the academy's join type, listing and cover as they were loaded.
class CommunityAddEditPage : public SharedFeatureScaffold {
    Q_OBJECT
public:
    static constexpr int nameMaxCharacters = 8;
    static constexpr int descriptionMaxCharacters = 48;
    static constexpr int submitBarHeight = 52;

    explicit CommunityAddEditPage(CommunityAddEditPageInputs inputs, QWidget *parent = nullptr);
    ~CommunityAddEditPage() override;

    bool isEditing() const { return _isEditing; }
    bool isLoading() const { return _loading; }
    bool isSaving() const { return _saving; }
    const QString &draftOwnerId() const { return _draftOwnerId; }
    const QString &category() const { return _category; }
    std::optional<QString> errorText() const { return _errorText; }
    QLineEdit *nameField() const { return _nameField; }
    QPlainTextEdit *descriptionField() const { return _descriptionField; }
    QPushButton *submitButton() const { return _submitButton; }
    QWidget *submitBar() const { return _submitBar; }
    // The message under each field, "" when it shows the hint.
    QString nameError() const { return _nameErrorText; }
    QString descriptionError() const { return _descriptionErrorText; }

    // Takes a category as the select row's picker does (ignored while saving).
    void chooseCategory(const QString &name);
    UiTask<> _loadCommunity();
    UiTask<> _submit();

private:
    UiTask<> _loadCategories();
    void _restoreCreateDraft();
    void _handleDraftFieldsChanged();
    void _persistCreateDraft();
    void _clearCreateDraft();
    bool _validate();
    void _render();
    void _buildCategoryRows();
    void _rebuildCategoryTile();
    void _buildJoinBox();
    void _renderCategory();
    void _renderJoinType();
    void _renderFieldMessages();
    void _retranslate();
    bool _signedIn() const;

    CommunityAddEditPageInputs _inputs;
    bool _isEditing = false;
    QString _draftOwnerId;
    bool _loading = false;
    bool _saving = false;
    QString _category;
    QList<CommunityCategoryOption> _categories;
    bool _categoriesLoading = true;
    std::optional<QString> _errorText;
    std::optional<CommunityListItem> _community;
    bool _loadFailed = false;
    std::shared_ptr<CommunityEditorDraftStore> _draftStore;
    QString _nameErrorText;
    QString _descriptionErrorText;

    CommunityStatePanel *_signedOutPanel = nullptr;
    SharedProgressRing *_loadingRing = nullptr;
    QWidget *_form = nullptr;
    QLabel *_errorLabel = nullptr;
    QToolButton *_retry = nullptr;
    QLabel *_nameLabel = nullptr;
    QLineEdit *_nameField = nullptr;
    QLabel *_nameHelper = nullptr;
    QLabel *_nameCounter = nullptr;
    QWidget *_categoryHolder = nullptr;
    QWidget *_categoryReadOnly = nullptr;
    QLabel *_categoryReadOnlyTitle = nullptr;
    QLabel *_categoryReadOnlyValue = nullptr;
    QWidget *_categoryLoading = nullptr;
    QLabel *_categoryLoadingText = nullptr;
    QPointer<SharedSettingSelectTile> _categoryTile;
    QLabel *_descriptionLabel = nullptr;
    QPlainTextEdit *_descriptionField = nullptr;
    QLabel *_descriptionHelper = nullptr;
    QLabel *_descriptionCounter = nullptr;
    QWidget *_joinBox = nullptr;
    QLabel *_joinIcon = nullptr;
    QString _joinIconName;
    QLabel *_joinTitle = nullptr;
    QLabel *_joinLabel = nullptr;
    QLabel *_joinHint = nullptr;
    QWidget *_submitBar = nullptr;
    QPushButton *_submitButton = nullptr;
    SharedProgressRing *_submitRing = nullptr;
};

} // namespace inkvale
