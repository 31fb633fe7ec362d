#pragma once

#include "app/platform/ui_task.h"
#include "features/story/domain/story_character_profile.h"
#include "features/story/presentation/story_character_autofill_sheet.h"
#include "features/story/presentation/story_character_batch_generate_editor.h"
#include "features/story/presentation/story_character_edit_sheet.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class CharacterAvatarRepository;
class StoryWorkspaceRepository;

// The character form in an outlined card.
class LibraryCharacterEditorCard : public QWidget {
    Q_OBJECT
public:
    explicit LibraryCharacterEditorCard(StoryCharacterEditSheet *form, QWidget *parent = nullptr);
    StoryCharacterEditSheet *form() const { return _form; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StoryCharacterEditSheet *_form;
};

struct LibraryCharacterPageInputs {
    std::shared_ptr<StoryWorkspaceRepository> workspace;
    QString workId;
    std::shared_ptr<CharacterAvatarRepository> avatars;
    bool embedded = false;
};

// The frame the three character pages share: title bar, scrolling body and one filled button.
// A page ends with true after a save and with false from its close button (embedded only);
// the back control leaves without a result.
class LibraryCharacterPageFrame : public QWidget {
    Q_OBJECT
public:
    const LibraryCharacterPageInputs &inputs() const { return _inputs; }
    bool isEmbedded() const { return _inputs.embedded; }
    QPushButton *confirmButton() const { return _confirm; }
    // Shown only when embedded.
    QToolButton *closeButton() const { return _close; }
    // Shown only as a route.
    QToolButton *backButton() const { return _back; }
    QLabel *titleLabel() const { return _title; }

    // Closes the surrounding dialog when embedded, else pops the route, with the result.
    void closeWithResult(bool result);

signals:
    // Embedded pages report here as well as to their dialog.
    void closed(bool result);

protected:
    LibraryCharacterPageFrame(LibraryCharacterPageInputs inputs, QString title, QString confirmText,
                              QWidget *parent = nullptr);
    void setBody(QWidget *body);
    void addAction(QToolButton *action);
    // "Couldn't save the character: <error>".
    void showSaveFailure(const std::exception &error);

    LibraryCharacterPageInputs _inputs;

private:
    QHBoxLayout *_bar = nullptr;
    QVBoxLayout *_bodyColumn = nullptr;
    QPointer<QWidget> _body;
    QLabel *_title = nullptr;
    QToolButton *_back = nullptr;
    QToolButton *_close = nullptr;
    QPushButton *_confirm = nullptr;
};

class LibraryCharacterCreatePage : public LibraryCharacterPageFrame {
    Q_OBJECT
public:
    explicit LibraryCharacterCreatePage(LibraryCharacterPageInputs inputs, QWidget *parent = nullptr);

    const StoryCharacterDraft &draft() const { return *_draft; }
    StoryCharacterEditSheet *form() const { return _form; }
    QToolButton *autofillButton() const { return _autofill; }
    // The generator's draws for the autofill sheet; tests script them.
    void setAutofillOptions(StoryCharacterAutofillOptions options) { _autofillOptions = std::move(options); }

    UiTask<> _openAutofill();
    UiTask<> _submit();

private:
    UiTask<> _save(StoryCharacterDraft draft);

    std::shared_ptr<const StoryCharacterDraft> _draft;
    StoryCharacterAutofillOptions _autofillOptions;
    QPointer<StoryCharacterEditSheet> _form;
    QToolButton *_autofill = nullptr;
};

class LibraryCharacterEditPage : public LibraryCharacterPageFrame {
    Q_OBJECT
public:
    enum class LoadState { loading, loaded, notFound, failed };

    LibraryCharacterEditPage(LibraryCharacterPageInputs inputs, QString characterId, QWidget *parent = nullptr);

    LoadState loadState() const { return _state; }
    // The form once the character has loaded.
    StoryCharacterEditSheet *form() const { return _form; }
    UiTask<> _submit();
    // The one load; again only after it failed.
    UiTask<> _load();

signals:
    void loadFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    UiTask<> _save(StoryCharacterDraft draft);

    QString _characterId;
    LoadState _state = LoadState::loading;
    bool _started = false;
    QPointer<StoryCharacterEditSheet> _form;
};

class LibraryCharacterBatchCreatePage : public LibraryCharacterPageFrame {
    Q_OBJECT
public:
    static constexpr int initialBatchSize = 4;

    LibraryCharacterBatchCreatePage(LibraryCharacterPageInputs inputs,
                                    StoryCharacterBatchGenerateEditorOptions options = {}, QWidget *parent = nullptr);

    StoryCharacterBatchGenerateEditor *editor() const { return _editor; }
    UiTask<> _confirm();

private:
    QPointer<StoryCharacterBatchGenerateEditor> _editor;
};

} // namespace inkvale
