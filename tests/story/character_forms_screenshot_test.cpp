/*
 * Renders the character form and the batch editor inside an imitation of their page and grabs each
 * page as an image. A PNG is written only when INKVALE_SCREENSHOT_DIR is set; without it the run
 * still checks that the avatars settle and the grab is not null. One test walks through two theme
 * presets times two languages, builds the widgets for each pair and hands every frame to
 * settleAndSaveFrame. The theme and the current localization are shared global state, so both are
 * set before the strings and widgets are made, and the default theme is put back at the end.
 */
#include "../user/session_fixture.h"
#include "app/app_theme_tokens.h"
#include "app/platform/app_asset_bundle.h"
#include "app/theme_service.h"
#include "features/storage_remote/data/inkvale_upload_repository.h"
#include "features/story/data/character_avatar_binary.h"
#include "features/story/data/character_avatar_repository.h"
#include "features/story/presentation/character_tag_input_field.h"
#include "features/story/presentation/story_character_avatar.h"
#include "features/story/presentation/story_character_batch_generate_editor.h"
#include "features/story/presentation/story_character_edit_sheet.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_rounded_box.h"
#include "story_test_support.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;
using Reply = test::FakeBackEnd::Reply;

namespace {

// Makes one language current for the length of a scope. The published pointer refers to this
// object's own member, so the object must outlive the widgets that look up texts through it. The
// destructor publishes null rather than the earlier runtime, so two instances must not be nested.
class FormShotLocale {
public:
    explicit FormShotLocale(const QString &locale)
        : _runtime(std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()) {
        // Both calls are waited for before the runtime is published, so code that asks for the
        // current runtime finds it already switched to the language.
        blockingWait(_runtime.initialize(locale));
        blockingWait(_runtime.setLocale(locale));
        LocalizationRuntime::setCurrent(&_runtime);
    }
    ~FormShotLocale() { LocalizationRuntime::setCurrent(nullptr); }

private:
    LocalizationRuntime _runtime;
};

// The frame the character pages put around a form: a top bar with the title, the body in a
// scrolling list (the form inside a card of radius 24), and one filled button at the bottom.
class CharacterPageFrame : public QWidget {
public:
    // Adding the body to a layout hands it to the frame's widget tree, so it is deleted with the
    // frame. Callers therefore pass a body made with new, keep only a plain pointer to it and do
    // not delete it.
    CharacterPageFrame(const QString &title, QWidget *body, bool inCard, const QString &button, QSize size) {
        const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
        setAutoFillBackground(true);
        resize(size);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *bar = new QLabel(title, this);
        bar->setContentsMargins(20, 14, 20, 14);
        QFont font = bar->font();
        font.setPixelSize(20);
        font.setBold(true);
        bar->setFont(font);
        column->addWidget(bar);
        auto *scroll = new QScrollArea(this);
        // Lets the list follow the viewport's width; otherwise it would stay at its own size hint
        // and the form would not fill the page.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *list = new QWidget(scroll);
        auto *inset = new QVBoxLayout(list);
        inset->setContentsMargins(20, 8, 20, 32);
        if (inCard) {
            auto *card = new SharedRoundedBox(list);
            card->setLook(colors.surface, colors.outlineVariant, 24);
            auto *inner = new QVBoxLayout(card);
            inner->setContentsMargins(20, 20, 20, 20);
            inner->addWidget(body);
            inset->addWidget(card);
        } else {
            inset->addWidget(body);
        }
        // Takes the spare height, so a short body stays at the top instead of being stretched down
        // to the button.
        inset->addStretch(1);
        scroll->setWidget(list);
        // The factor of 1 gives the scrolling area all the height that the title and the button
        // leave over.
        column->addWidget(scroll, 1);
        auto *confirm = new QPushButton(button, this);
        confirm->setProperty("appButton", QStringLiteral("filled"));
        auto *bottom = new QHBoxLayout;
        bottom->setContentsMargins(20, 10, 20, 16);
        bottom->addWidget(confirm);
        column->addLayout(bottom);
    }
};

// Supplies the avatar repository the editors need. Members are initialised in declaration order
// after the base class, so uploads must stay above avatars, whose initialiser passes it on.
class CharacterFormsLookTest : public test::SessionFixture {
protected:
    std::shared_ptr<InkvaleUploadRepository> uploads = [this] {
        InkvaleUploadRepositoryOptions options;
        options.clock = clock;
        return std::make_shared<InkvaleUploadRepository>(config, session, options);
    }();
    std::shared_ptr<CharacterAvatarRepository> avatars = [this] {
        CharacterAvatarRepositoryOptions options;
        options.clock = clock;
        // Each call opens a fresh in-memory store, so no setting carries over from one opening to
        // the next.
        options.openPreferences = [] { return std::make_shared<MemoryAppPreferences>(); };
        options.allowLoopbackHttp = true;
        return std::make_shared<CharacterAvatarRepository>(forwarding, uploads, options);
    }();
};

// Returns void because ASSERT_FALSE leaves the function with a plain return. That ends only this
// helper, and the calling test goes on to its next frame. Avatars that do not settle in time are
// recorded as a failure, but the image is still grabbed.
void settleAndSaveFrame(QWidget &page, const QString &folder, const QString &name) {
    page.show();
    EXPECT_TRUE(test::waitUntil([&] {
        const auto views = page.findChildren<StoryCharacterAvatar *>();
        // True for an empty list as well, so a page without avatars passes at once.
        return std::all_of(views.begin(), views.end(), [](auto *view) { return view->isSettled(); });
    }));
    // Works off events queued while the avatars settled, such as layout requests, so that the grab
    // shows their result.
    QCoreApplication::processEvents();
    const QImage image = page.grab().toImage();
    ASSERT_FALSE(image.isNull());
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    image.save(QStringLiteral("%1/%2.png").arg(folder, name));
}

} // namespace

// The character form (empty, filled, at the tag limit) and the batch editor (listed and still
// generating) in the page frame, in both theme families and both languages.
TEST_F(CharacterFormsLookTest, FormAndBatchEditorInTheirFrame) {
    test::StoryFixture fx;
    const StoryWork work = fx.newWork();
    QDir().mkpath(characterAvatarDirectory());
    const QString picture = characterAvatarDirectory() + QStringLiteral("/avatar_1.png");
    test::writeFile(picture, test::solidPng(QColor(70, 120, 190), 256, 256));
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    const auto noSubmit = [](StoryCharacterDraft) -> QCoro::Task<> { co_return; };
    const auto noSaved = [](StoryCharacterBatchGenerateResult) -> QCoro::Task<> { co_return; };
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        // Must come before the frames are built: CharacterPageFrame reads the card's colours once,
        // in its constructor.
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith({.presetId = QString::fromLatin1(preset)}));
        for (const char *language : {"en", "zh"}) {
            SCOPED_TRACE(std::string(preset) + " " + language);
            const FormShotLocale locale{QString::fromLatin1(language)};
            const StoryCharacterStrings strings = StoryCharacterStrings::of();
            const QString suffix = QStringLiteral("%1-%2").arg(QString::fromLatin1(preset), QString::fromLatin1(language));

            StoryCharacterDraft filled;
            filled.characterName = QStringLiteral("沈知夏");
            filled.roleTier = StoryCharacterRoleTier::secondaryLead;
            filled.gender = QStringLiteral("female");
            filled.avatarUri = picture;
            filled.summary = QStringLiteral("剑修出身，性子冷，护短。");
            filled.tags = {QStringLiteral("剑修"), QStringLiteral("反派"), QStringLiteral("复仇线")};
            // Starts from the filled draft, drops its picture and replaces its three tags with
            // exactly twelve, 标签1 to 标签12. The checks for a size of 12 below use this count to
            // recognise the form.
            StoryCharacterDraft full = filled;
            full.avatarUri.reset();
            full.tags.clear();
            for (int i = 1; i <= 12; ++i) full.tags << QStringLiteral("标签%1").arg(i);
            const struct {
                const char *name;
                StoryCharacterDraft draft;
                QSize size;
            } forms[] = {{"empty", {}, {700, 900}}, {"filled", filled, {1280, 800}}, {"full", full, {700, 900}}};
            for (const auto &form : forms) {
                // The form at the tag limit gets no avatar repository, the two others share the
                // fixture's. The sheet belongs to the page from the next line on and dies with it
                // at the end of this pass, so it may be used only inside the loop body.
                auto *sheet = new StoryCharacterEditSheet(std::make_shared<const StoryCharacterDraft>(form.draft), strings,
                                                          form.draft.tags.size() == 12 ? nullptr : avatars, noSubmit);
                CharacterPageFrame page(strings.createCharacter(), sheet, true, strings.createCharacter(), form.size);
                settleAndSaveFrame(page, folder, QStringLiteral("character-form-%1-%2").arg(QString::fromLatin1(form.name), suffix));
                if (form.draft.tags.size() == 12) {
                    EXPECT_FALSE(sheet->tagField()->input()->isEnabled());
                }
            }

            // A fixed seed keeps the random draws the same from run to run, so pictures of
            // different runs can be compared.
            StoryCharacterBatchGenerateEditorOptions seeded;
            seeded.random = StoryCharacterRandomSource::seeded(11);
            auto *editor = new StoryCharacterBatchGenerateEditor(fx.repository, work.id, 4, strings, nullptr, noSaved, seeded);
            CharacterPageFrame batch(strings.batchAddTitle(), editor, false, strings.batchSaveAll(), QSize(1280, 800));
            // Checked before any event is processed: without an avatar repository the four drafts
            // are expected as soon as the constructor has returned.
            EXPECT_EQ(editor->drafts().size(), 4);
            settleAndSaveFrame(batch, folder, QStringLiteral("character-batch-%1").arg(suffix));

            // A catalogue that never answers keeps the batch generating.
            backEnd.script(QStringLiteral("GET"), QStringLiteral("/term"), {Reply::noAnswer(), Reply::noAnswer(),
                                                                            Reply::noAnswer(), Reply::noAnswer()});
            // The silent replies have to be scripted before this constructor runs, because the
            // editor is expected to be generating as soon as it exists.
            auto *loading = new StoryCharacterBatchGenerateEditor(fx.repository, work.id, 4, strings, avatars, noSaved, seeded);
            CharacterPageFrame pending(strings.batchAddTitle(), loading, false, strings.batchSaveAll(), QSize(700, 900));
            EXPECT_TRUE(loading->isGenerating());
            settleAndSaveFrame(pending, folder, QStringLiteral("character-batch-loading-%1").arg(suffix));
            // Drops replies that were not used up, so they cannot reach the requests of the next
            // theme and language.
            backEnd.clearScripts();
        }
    }
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}
