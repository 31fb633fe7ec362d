#pragma once

#include "app/modular/app_registry.h"
#include "app/shell/app_clipboard_service.h"
#include "shared/domain/open_editor_registry.h"
#include "features/story/domain/plumet_types.h"
#include "features/story/domain/plumet_work.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QMainWindow>
#include <QObject>

#include <memory>
#include <optional>

namespace inkvale {
class DesktopWorkspaceShell;
class StoryWorkspaceRepository;
}

namespace inkvale::test {

// An editor of the real registry whose save is scripted: it saves, fails, or hangs until
// released.
class ScriptedEditor : public QObject {
    Q_OBJECT
public:
    enum class Save { succeeds, fails, hangs };

    ScriptedEditor(OpenEditorRegistry &registry, QString workId, OpenEditorSaveStatus status, Save save,
                   std::optional<QString> draft = QStringLiteral("# Draft\n\nUnsaved words."));
    ~ScriptedEditor() override { _registry.unregister(_workId, _token); }

    OpenEditorSaveStatus status;
    Save save;
    std::optional<QString> draft;
    int flushes = 0;

    // Ends a hanging save (successfully).
    void release() {
        save = Save::succeeds;
        emit released();
    }

signals:
    void released();

private:
    QCoro::Task<> _flush();

    OpenEditorRegistry &_registry;
    QString _workId;
    OpenEditorRegistry::Token _token;
};

// A clipboard in memory; a refusing one keeps nothing.
class MemoryClipboard : public AppClipboardService {
public:
    QCoro::Task<> copyText(QString text) override {
        if (!refuses) held = text;
        co_return;
    }
    QCoro::Task<AppClipboardContent> readContent() override { co_return AppClipboardContent{held, std::nullopt}; }
    std::optional<QString> held;
    bool refuses = false;
};

// The library and cloud backup modules on a real database in a temporary data folder,
// with the router in a main window of 1280 by 820, in English.
class DesktopWorkspaceFixture {
public:
    // The library and cloud backup modules, then the extra ones.
    explicit DesktopWorkspaceFixture(QList<std::shared_ptr<AppModule>> extraModules = {});
    ~DesktopWorkspaceFixture();

    DesktopWorkspaceShell *shell() const;
    QString location() const;
    std::shared_ptr<StoryWorkspaceRepository> repository() const;
    std::shared_ptr<OpenEditorRegistry> registry() const;

    PlumetWork makeWork(const QString &title, const QList<std::pair<QString, PlumetChapterKind>> &chapters = {});
    QString chapterId(const QString &workId, int index);
    // The snack bar's text, or empty.
    QString message() const;
    void clearMessage();
    bool waitForLocation(const QString &location);
    QStringList tabIds() const;

    TempDataRoot root;
    LocaleScope locale{QStringLiteral("en")};
    QMainWindow window;
    std::shared_ptr<AppRuntime> runtime;
};

QString workLocation(const QString &workId);
QString chapterLocation(const QString &workId, const QString &chapterId);

} // namespace inkvale::test
