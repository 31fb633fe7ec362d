#pragma once

#include "features/ai/domain/ai_function_type.h"
#include "features/ai/presentation/ai_panel_launcher.h"
#include "features/editor/domain/editor_state.h"
#include "features/editor/presentation/editor_slash_menu.h"

#include <QFrame>
#include <QLatin1StringView>
#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace inkvale {

class BlockEditorView;

// One of the editor's five AI writing actions as the menus offer it.
struct NovelAiMenuItem {
    AiFunctionType type = AiFunctionType::continueWriting;
    QString icon;
    QLatin1StringView labelKey;
    QLatin1StringView descriptionKey;

    // In the interface language.
    QString label() const;
    QString description() const;
    // The label in Chinese and in English: a "/" filter finds the action by either word,
    // whatever the interface language.
    QStringList keywords() const;
    bool isRewrite() const;
};

// What running an action needs: the chapter, its work, the editor and the AI panel.
struct NovelAiMenuSetup {
    QString workId;
    QString chapterId;
    std::shared_ptr<StoryRepository> storyRepository;
    QPointer<EditorState> editorState;
    // None registered: AI is unavailable and every entry says so.
    std::shared_ptr<AiPanelLauncher> launcher;

    bool isAiAvailable() const { return launcher && launcher->isAvailable(); }
};

// The editor's AI writing actions as a list of cards: each captures what it works on, opens
// the AI panel and writes the accepted result back where it was asked for, or not at all
// when the text changed meanwhile.
class NovelAiMenu : public QFrame {
    Q_OBJECT
public:
    static constexpr const char *highlightedIconColor = "#385BF7";
    static constexpr const char *iconColor = "#333333";

    explicit NovelAiMenu(NovelAiMenuSetup setup, QWidget *parent = nullptr);

    // Next hint, Continue, Polish, Expand, Condense.
    static const QList<NovelAiMenuItem> &items();
    static const NovelAiMenuItem &itemFor(AiFunctionType type);

    // Runs one action in `context` (where messages, the panel and the draft dialog show).
    static QCoro::Task<> runAction(NovelAiMenuSetup setup, QPointer<QWidget> context, AiFunctionType type);

    // The five actions as slash commands: the slash and its filter go, then the action runs
    // after the frame with the editor's focus kept until it is done.
    static QList<EditorSlashMenuItem> desktopSlashItems(NovelAiMenuSetup setup, std::function<BlockEditorView *()> view);

signals:
    // A card was chosen (its action runs on its own).
    void actionChosen(inkvale::AiFunctionType type);

private:
    NovelAiMenuSetup _setup;
};

} // namespace inkvale
