/*
 * Drives the character edit sheet through its widgets and coroutines and checks the draft it hands
 * back. Tests open a sheet over a draft in a real window, act on fields or buttons, then read the
 * sheet's own state or the submission the fixture recorded. The submit callback counts a call
 * before it awaits `onSubmit` and records the draft after it, so a test can swap `onSubmit` to
 * hold a submit open or make it fail. Avatar tests use a scripted file picker, a fake back end and
 * a replaceable save function, so cancels, timeouts and save failures can be produced on demand.
 */
#include "shared_kit_test_support.h"
#include "../user/session_fixture.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_sheet.h"
#include "features/storage_remote/data/inkvale_upload_repository.h"
#include "features/story/data/character_avatar_binary.h"
#include "features/story/data/character_avatar_repository.h"
#include "features/story/presentation/character_tag_input_field.h"
#include "features/story/presentation/story_character_avatar_sheets.h"
#include "features/story/presentation/story_character_edit_sheet.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/data/network_image_loader.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;
using Reply = test::FakeBackEnd::Reply;
using Tier = StoryCharacterRoleTier;

namespace {

// Serves both as the texts given to the sheet and as the source of expected texts, so assertions
// follow the wording instead of repeating it.
const StoryCharacterStrings formEnglish;

// Picks the picture it holds, or nothing.
class FormImagePicker final : public AppFilePicker {
public:
    QCoro::Task<std::optional<FilePickResult>> pickSingleFile() override { co_return std::nullopt; }
    QCoro::Task<std::optional<FilePickResult>> pickFiles(FilePickType, bool, QStringList) override {
        // Counted before the path is looked at, so a cancelled pick counts as well.
        ++picks;
        // An empty `path` plays the user closing the file dialog without a choice.
        if (path.isEmpty()) co_return std::nullopt;
        co_return FilePickResult{{PickedFile{QStringLiteral("portrait.png"), path, std::nullopt}}};
    }
    QCoro::Task<std::optional<FilePickResult>> pickFilePath(QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickDirectoryPath() override { co_return std::nullopt; }
    bool supportsDirectoryPicker() const override { return false; }

    QString path;
    int picks = 0;
};

// Key presses carrying the text, as an input method delivers Chinese characters.
void typeInto(QWidget *widget, const QString &text) {
    // The key code is 0, so the widget has just the event's text to go by. `sendEvent` delivers
    // synchronously, so the text has been handled when this returns.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Returns null when no sheet is open. The finished check matters because a dismissed frame can
// remain a child of the window for a while, and a test would then act on the wrong one.
AppSheetFrame *openFormSheetIn(QWidget &window) {
    for (auto *frame : window.findChildren<AppSheetFrame *>()) {
        if (frame->isVisible() && !frame->isFinished()) return frame;
    }
    return nullptr;
}

// An empty result stands for "no message shown", which the upload test relies on after a
// successful save.
QString formSnackText(QWidget &window) {
    auto *label = window.findChild<QLabel *>(QStringLiteral("appSnackBar"));
    return label ? label->text() : QString();
}

// The form in a real window, over the real avatar repository and the fake back end.
class EditSheetTest : public test::SessionFixture {
protected:
    // The form reads its texts from the English tables.
    test::LocaleScope english{QStringLiteral("en")};

    void SetUp() override {
        SessionFixture::SetUp();
        // Any avatar name gets the same blue picture, so a test need not register the names it
        // uses.
        backEnd.handle(QStringLiteral("GET"), QStringLiteral("/uploads/avatars/{name}"),
                       [](test::FakeRequest &) { return Reply::text(200, test::solidPng(Qt::blue), "image/png"); });
        NetworkImagePolicy policy;
        policy.allowLoopbackHttp = true;
        // The loader is shared by the whole process, so this change outlasts the fixture unless
        // `TearDown` puts the default policy back.
        NetworkImageLoader::shared().setPolicy(policy);
        window.resize(900, 900);
        window.show();
        window.activateWindow();
        // Keyboard focus is reported for widgets in the active window, so `hasFocus()` checks need
        // this wait. A failure here ends `SetUp`, and the test body is then not run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override {
        if (AppSheetFrame *frame = openFormSheetIn(window)) frame->reject();
        // Runs the event loop briefly so that work queued by the rejection can finish while the
        // base fixture is still up.
        QTest::qWait(20);
        NetworkImageLoader::shared().setPolicy(NetworkImagePolicy{});
        SessionFixture::TearDown();
    }

    // Without an argument `saveBinary` stays an empty function; the upload test passes its own to
    // make saving fail.
    std::shared_ptr<CharacterAvatarRepository> makeAvatars(std::function<QString(const QByteArray &, const QString &)> save = {}) {
        CharacterAvatarRepositoryOptions options;
        options.clock = clock;
        // Each call opens a fresh in-memory store, so nothing is remembered from one opening to
        // the next or written to the user's settings.
        options.openPreferences = [] { return std::make_shared<MemoryAppPreferences>(); };
        options.allowLoopbackHttp = true;
        options.saveBinary = std::move(save);
        return std::make_shared<CharacterAvatarRepository>(forwarding, uploads, options);
    }

    // Replaces the current sheet, so widget pointers fetched from an earlier one are dangling
    // after this call. `calls` and `submitted` are not reset and carry over to the new sheet. The
    // draft moves into a new shared object owned through the sheet.
    StoryCharacterEditSheet *open(StoryCharacterDraft draft, std::shared_ptr<CharacterAvatarRepository> avatars = {}) {
        StoryCharacterEditSheetOptions options;
        options.filePicker = picker;
        // Keeps the test in which the back end gives no answer down to a fraction of a second.
        options.randomAvatarLimit = std::chrono::milliseconds(300);
        // Null on the first call, where `delete` does nothing.
        delete sheet;
        sheet = new StoryCharacterEditSheet(std::make_shared<const StoryCharacterDraft>(std::move(draft)), formEnglish,
                                            std::move(avatars),
                                            [this](StoryCharacterDraft submitted) -> QCoro::Task<> {
                                                ++calls;
                                                co_await onSubmit(submitted);
                                                // Reached when `onSubmit` ends without throwing; a
                                                // refused submit leaves the earlier value. `this->`
                                                // is needed because the parameter hides the member
                                                // of the same name.
                                                this->submitted = submitted;
                                            },
                                            options, &window);
        sheet->setGeometry(0, 0, 900, 900);
        sheet->show();
        return sheet;
    }
    void type(const QString &text) {
        // Sends one key press per character, so the field sees each separator as it arrives,
        // unlike `paste`, which inserts the whole text in one edit.
        typeInto(sheet->tagField()->input(), text);
    }
    void paste(const QString &text) { sheet->tagField()->input()->insert(text); }
    // Waits for the sheet's coroutine to end. If the sheet does not call back, the result is the
    // previous submission, or an empty draft when there was none.
    StoryCharacterDraft submit() {
        blockingWait(sheet->submit());
        return submitted.value_or(StoryCharacterDraft{});
    }

    test::TempDataRoot root;
    std::shared_ptr<InkvaleUploadRepository> uploads = [this] {
        InkvaleUploadRepositoryOptions options;
        options.clock = clock;
        return std::make_shared<InkvaleUploadRepository>(config, session, options);
    }();
    std::shared_ptr<FormImagePicker> picker = std::make_shared<FormImagePicker>();
    std::function<QCoro::Task<>(StoryCharacterDraft)> onSubmit = [](StoryCharacterDraft) -> QCoro::Task<> { co_return; };
    std::optional<StoryCharacterDraft> submitted;
    int calls = 0;
    // Owns the sheet as a child widget. Members are destroyed in reverse order, so the sheet goes
    // with the window while `onSubmit`, `submitted` and `calls`, which its callback uses, still
    // exist.
    QWidget window;
    // Becomes null by itself when the sheet is deleted, whether by `open` or by the window.
    QPointer<StoryCharacterEditSheet> sheet;
};

TEST_F(EditSheetTest, TagsAreCommittedAtSeparatorsEnterAndTheAddButton) {
    open({});
    // Two different separators in one paste. The last piece has none after it and is committed all
    // the same, leaving the field empty.
    paste(QStringLiteral("剑修、反派，复仇线"));
    EXPECT_EQ(sheet->tags(), (QStringList{"剑修", "反派", "复仇线"}));
    EXPECT_TRUE(sheet->tagField()->input()->text().isEmpty());

    open({});
    // Must be fetched after the second `open`, which deleted the first sheet and its input.
    QLineEdit *input = sheet->tagField()->input();
    type(QStringLiteral("剑修、"));
    EXPECT_EQ(sheet->tags(), QStringList{"剑修"});
    type(QStringLiteral("反派，"));
    EXPECT_EQ(sheet->tags(), (QStringList{"剑修", "反派"}));
    type(QStringLiteral("复仇线"));
    // Typed text, unlike pasted text, waits for a separator or Enter, so the third tag is still
    // pending here.
    EXPECT_EQ(sheet->tags().size(), 2);
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(sheet->tags(), (QStringList{"剑修", "反派", "复仇线"}));
    // Focus stays in the field so that the next tag can be typed straight away.
    EXPECT_TRUE(input->hasFocus());

    // A tag already there (in another case) changes nothing but still clears the field; a blank
    // text stays where it is.
    int reports = 0;
    // Built without a sheet so that the change callback can be counted directly. The callback
    // refers to the local `reports`, so the field is deleted before the test returns instead of
    // being left to the window.
    auto *field = new CharacterTagInputField({QStringLiteral("Villain")}, [&](const QStringList &) { ++reports; },
                                             QStringLiteral("Tags"), QStringLiteral("hint"), QStringLiteral("note"), &window);
    field->input()->setText(QStringLiteral("villain"));
    field->addButton()->click();
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(field->input()->text().isEmpty());
    // Mixes ordinary spaces with a full-width one; both count as blank.
    field->input()->setText(QStringLiteral("  　"));
    field->commit();
    EXPECT_EQ(field->input()->text(), QStringLiteral("  　"));
    EXPECT_EQ(reports, 0);
    delete field;
}

TEST_F(EditSheetTest, TheTwelfthTagFillsTheFieldAndRemovingOneFreesIt) {
    StoryCharacterDraft draft;
    draft.characterName = QStringLiteral("沈");
    // Eleven tags, t1 to t11, leave room for one more under the limit of twelve.
    for (int i = 1; i <= 11; ++i) draft.tags << QStringLiteral("t%1").arg(i);
    open(draft);
    CharacterTagInputField *field = sheet->tagField();
    EXPECT_TRUE(field->input()->isEnabled());
    EXPECT_TRUE(field->limitLabel()->isHidden());
    // Of the three pasted tags "a" becomes the twelfth; "b" and "c" no longer fit and are dropped.
    paste(QStringLiteral("a,b,c"));
    EXPECT_EQ(sheet->tags().size(), 12);
    EXPECT_EQ(sheet->tags().last(), QStringLiteral("a"));
    EXPECT_FALSE(field->input()->isEnabled());
    EXPECT_FALSE(field->addButton()->isEnabled());
    EXPECT_EQ(field->input()->placeholderText(), formEnglish.tagLimitNote());
    // `isVisible` also needs every parent to be shown, which holds because `open` shows the sheet
    // in a visible window.
    EXPECT_TRUE(field->limitLabel()->isVisible());
    EXPECT_EQ(field->input()->maxLength(), 24);

    QToolButton *remove = nullptr;
    // The remove buttons share one object name, so the accessible name is what tells t3 apart.
    for (auto *button : field->findChildren<QToolButton *>(QStringLiteral("character-tag-remove"))) {
        if (button->accessibleName() == QStringLiteral("Remove tag t3")) remove = button;
    }
    ASSERT_TRUE(remove);
    remove->click();
    EXPECT_EQ(sheet->tags().size(), 11);
    EXPECT_FALSE(sheet->tags().contains(QStringLiteral("t3")));
    EXPECT_TRUE(field->input()->isEnabled());
    EXPECT_EQ(field->input()->placeholderText(), formEnglish.tagFieldHint());
    EXPECT_EQ(submit().tags, sheet->tags());
}

// Editing the name of a character on a power stage hands back every field the form does not
// show, unchanged; the shown ones come from the form.
TEST_F(EditSheetTest, SubmitKeepsTheHiddenFieldsAndTakesTheFormsValues) {
    StoryCharacterDraft draft;
    draft.characterBlockId = QStringLiteral("c-1");
    draft.characterName = QStringLiteral("沈知夏");
    draft.roleTier = Tier::secondaryLead;
    draft.chapterId = QStringLiteral("ch-1");
    // Wrong case and a trailing space: the form is expected to hand this back as "female".
    draft.gender = QStringLiteral("FEMALE ");
    draft.avatarUri = QStringLiteral("/avatars/a.png");
    draft.story = QStringLiteral("旧事");
    draft.aliases = {QStringLiteral("知夏")};
    draft.tags = {QStringLiteral("剑修"), QStringLiteral("剑修")};
    draft.mentionCount = 7;
    draft.chapterMentionCounts = {{QStringLiteral("ch-1"), 7}};
    draft.promotedFromTemporary = true;
    draft.powerStageNodeId = QStringLiteral("stage-1");
    draft.powerStageName = QStringLiteral("筑基");
    draft.summary = QStringLiteral(" 剑修 ");
    draft.sourceType = QStringLiteral("bond_template");
    open(draft);
    sheet->nameField()->setText(QStringLiteral("  沈夏 "));

    // Starts as a copy of the input, so a field not overridden below must come back exactly as it
    // went in, for example the mention count of 7. Comparing whole drafts catches a hidden field
    // that the form drops.
    StoryCharacterDraft expected = draft;
    expected.characterName = QStringLiteral("沈夏");
    expected.gender = QStringLiteral("female");
    // The duplicate tag collapses into one.
    expected.tags = {QStringLiteral("剑修")};
    expected.summary = QStringLiteral("剑修");
    EXPECT_EQ(submit(), expected);

    // A temporary character shows and saves as supporting; a deselected gender saves none; an
    // empty summary stays the empty text.
    StoryCharacterDraft temporary;
    temporary.characterName = QStringLiteral("路人");
    temporary.roleTier = Tier::temporary;
    temporary.gender = QStringLiteral("male");
    open(temporary);
    EXPECT_EQ(sheet->tierField()->currentText(), formEnglish.tierLabel(Tier::supporting));
    ASSERT_TRUE(sheet->genderChip(StoryCharacterGender::male)->isChecked());
    // The chips exclude each other: choosing female unchecks male, and a second click on female
    // leaves no gender at all.
    sheet->genderChip(StoryCharacterGender::female)->click();
    EXPECT_FALSE(sheet->genderChip(StoryCharacterGender::male)->isChecked());
    sheet->genderChip(StoryCharacterGender::female)->click();
    EXPECT_EQ(sheet->gender(), std::nullopt);
    const StoryCharacterDraft saved = submit();
    EXPECT_EQ(saved.roleTier, Tier::supporting);
    EXPECT_EQ(saved.gender, std::nullopt);
    EXPECT_EQ(saved.summary, QString());

    // The first entry of the tier list is the lead.
    sheet->tierField()->setCurrentIndex(0);
    EXPECT_EQ(submit().roleTier, Tier::lead);
}

TEST_F(EditSheetTest, ABlankNameOrARunningSubmitCallsNothingAndAFailureReachesTheCaller) {
    // A name of ordinary and full-width spaces is blank once trimmed, so the submit ends without
    // reaching the callback.
    open(StoryCharacterDraft{.characterName = QStringLiteral(" 　 ")});
    blockingWait(sheet->submit());
    EXPECT_EQ(calls, 0);

    sheet->nameField()->setText(QStringLiteral("程"));
    bool release = false;
    // Holds the first submit open until the test sets `release`. The running coroutine reads its
    // captures through the lambda stored in `onSubmit`, so `onSubmit` must not be replaced before
    // that submit has finished.
    onSubmit = [&](StoryCharacterDraft) -> QCoro::Task<> {
        while (!release) co_await AppClock::sleep(AppClock::system(), 5);
    };
    const auto first = test::startDetached(sheet->submit());
    EXPECT_TRUE(sheet->isSubmitting());
    // Returns at once, because the first submit is still running; `calls` stays at 1.
    blockingWait(sheet->submit());
    EXPECT_EQ(calls, 1);
    release = true;
    ASSERT_TRUE(test::waitUntil([&] { return *first; }));
    EXPECT_FALSE(sheet->isSubmitting());

    onSubmit = [](StoryCharacterDraft) -> QCoro::Task<> {
        throw StateError(QStringLiteral("refused"));
        // Makes the lambda a coroutine, so the exception travels in the returned task and surfaces
        // where it is awaited.
        co_return;
    };
    EXPECT_THROW(blockingWait(sheet->submit()), StateError);
    EXPECT_FALSE(sheet->isSubmitting());
    // A second attempt must reach the callback again, which shows that the failure did not leave
    // the sheet locked.
    EXPECT_THROW(blockingWait(sheet->submit()), StateError);
    // One held submit plus two refused ones; the blank name and the overlapping submit add
    // nothing.
    EXPECT_EQ(calls, 3);
}

TEST_F(EditSheetTest, OnlyANewDraftObjectReloadsTheForm) {
    auto draft = std::make_shared<const StoryCharacterDraft>(StoryCharacterDraft{.characterName = QStringLiteral("甲")});
    // `open` copies the draft into an object of its own, so the `setDraft` that follows is the one
    // that makes `draft` the sheet's current object.
    open(*draft);
    sheet->setDraft(draft);
    sheet->nameField()->setText(QStringLiteral("乙"));
    // The same object again: the form keeps the edited name.
    sheet->setDraft(draft);
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("乙"));
    // Equal in content but a different object, so the form reloads and the edit is lost. Identity
    // decides, not value.
    sheet->setDraft(std::make_shared<const StoryCharacterDraft>(*draft));
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("甲"));
}

TEST_F(EditSheetTest, AvatarButtonsFollowTheRepositoryTheBusyFlagAndTheAvatar) {
    const struct {
        const char *label;
        bool repository;
        std::optional<QString> avatar;
        bool othersEnabled;
        bool clearEnabled;
    } cases[] = {
        {"no repository, no avatar", false, std::nullopt, false, false},
        {"no repository, an avatar", false, QStringLiteral("/a.png"), false, true},
        {"a repository, no avatar", true, std::nullopt, true, false},
        {"a repository, an avatar", true, QStringLiteral("/a.png"), true, true},
    };
    for (const auto &c : cases) {
        open(StoryCharacterDraft{.avatarUri = c.avatar}, c.repository ? makeAvatars() : nullptr);
        // These three follow the repository alone, whereas the clear button follows the avatar
        // alone; the four rows cover each combination.
        for (QPushButton *button : {sheet->chooseOnlineButton(), sheet->uploadButton(), sheet->randomizeButton()}) {
            EXPECT_EQ(button->isEnabled(), c.othersEnabled) << c.label << " " << button->text().toStdString();
        }
        EXPECT_EQ(sheet->clearAvatarButton()->isEnabled(), c.clearEnabled) << c.label;
    }
    // Clearing needs no repository.
    sheet->clearAvatarButton()->click();
    EXPECT_EQ(sheet->avatarUri(), std::nullopt);
    EXPECT_FALSE(sheet->clearAvatarButton()->isEnabled());
    EXPECT_EQ(sheet->clearAvatarButton()->text(), appText(MessageKeys::storyCharacterClearAvatar));

    // The preview is named after the typed name, or "Name" while it is blank.
    EXPECT_EQ(sheet->previewName(), QStringLiteral("Name"));
    // The surrounding spaces stay out of the preview name.
    typeInto(sheet->nameField(), QStringLiteral(" 程 "));
    EXPECT_EQ(sheet->previewName(), QStringLiteral("程"));
}

TEST_F(EditSheetTest, RandomizeShowsItsMessageWhenNothingArrivesInTimeAndTakesAPickOtherwise) {
    open(StoryCharacterDraft{.characterName = QStringLiteral("程"), .gender = QStringLiteral("female")}, makeAvatars());
    // One request is left unanswered, so the first click runs into the 300 ms limit set in `open`;
    // the second click gets an answer.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/term"), {Reply::noAnswer()});
    sheet->randomizeButton()->click();
    // The flag is already up when `click()` returns, so it can be checked before the event loop
    // runs again.
    EXPECT_TRUE(sheet->isAvatarBusy());
    for (QPushButton *button : {sheet->chooseOnlineButton(), sheet->uploadButton(), sheet->randomizeButton(),
                                sheet->clearAvatarButton()}) {
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    }
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->isAvatarBusy(); }));
    EXPECT_EQ(formSnackText(window), formEnglish.avatarFetchFailed());
    EXPECT_EQ(sheet->avatarUri(), std::nullopt);
    EXPECT_TRUE(sheet->randomizeButton()->isEnabled());

    sheet->randomizeButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->isAvatarBusy(); }));
    // Stops the test here if no avatar was set, since the next line dereferences the optional.
    ASSERT_TRUE(sheet->avatarUri());
    EXPECT_TRUE(sheet->avatarUri()->startsWith(characterAvatarDirectory())) << sheet->avatarUri()->toStdString();
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), QStringLiteral("/avatar")).queryValues(QStringLiteral("tid")),
              QStringList{QStringLiteral("6")});
    // Nothing was stored: the avatar goes with the next submit.
    EXPECT_EQ(calls, 0);
}

TEST_F(EditSheetTest, UploadEndsAtEachCancelAndShowsItsMessageWhenTheLocalSaveFails) {
    bool failSave = false;
    open(StoryCharacterDraft{.characterName = QStringLiteral("程")},
         makeAvatars([&](const QByteArray &bytes, const QString &name) {
             // Read at save time, so flipping the flag later affects the sheet that is already
             // open.
             if (failSave) throw StateError(QStringLiteral("disk full"));
             return savePlatformCharacterAvatarBinary(bytes, name, 1);
         }));
    // Cancelled picking.
    blockingWait(sheet->_uploadAvatarImage());
    EXPECT_EQ(picker->picks, 1);
    EXPECT_FALSE(openFormSheetIn(window));

    const QString picture = root.file(QStringLiteral("portrait.png"));
    // Deliberately not square: 400 by 300 goes in, and the crop must still store 200 by 200.
    test::writeFile(picture, test::solidPng(Qt::red, 400, 300));
    picker->path = picture;
    // Runs one upload up to the crop sheet, then confirms or dismisses it and waits for the
    // coroutine to end. The upload is started detached because it waits for a click that this same
    // thread has to make.
    const auto cropThen = [&](bool confirm) {
        const auto done = test::startDetached(sheet->_uploadAvatarImage());
        StoryCharacterAvatarCropContent *crop = nullptr;
        EXPECT_TRUE(test::waitUntil([&] {
            for (auto *candidate : window.findChildren<StoryCharacterAvatarCropContent *>()) {
                // Content from an earlier crop may still be a child of the window, so a hidden one
                // is passed over.
                if (candidate->isVisible()) crop = candidate;
            }
            return crop != nullptr;
        }));
        // The `ASSERT` macros return without a value and cannot be used in a lambda that returns
        // one, hence the plain check.
        if (!crop) return done;
        EXPECT_TRUE(test::waitUntil([&] { return crop->isDecoded(); }));
        // Choosing the crop does not count as busy; the user is still deciding.
        EXPECT_FALSE(sheet->isAvatarBusy());
        if (confirm) {
            crop->findChild<QPushButton *>(QStringLiteral("story-avatar-crop-done"))->click();
        } else {
            openFormSheetIn(window)->reject();
        }
        EXPECT_TRUE(test::waitUntil([&] { return *done; }));
        return done;
    };
    cropThen(false);
    EXPECT_EQ(sheet->avatarUri(), std::nullopt);
    EXPECT_FALSE(sheet->isAvatarBusy());

    cropThen(true);
    ASSERT_TRUE(sheet->avatarUri());
    // The avatar is now a local file path that `QImage` can open directly.
    const QImage stored(*sheet->avatarUri());
    EXPECT_EQ(stored.size(), QSize(200, 200));
    EXPECT_TRUE(formSnackText(window).isEmpty());

    failSave = true;
    // A failed save must leave the avatar from the earlier upload in place and bring the buttons
    // back.
    const std::optional<QString> before = sheet->avatarUri();
    cropThen(true);
    EXPECT_EQ(sheet->avatarUri(), before);
    EXPECT_EQ(formSnackText(window), formEnglish.uploadAvatarFailed());
    EXPECT_FALSE(sheet->isAvatarBusy());
    EXPECT_TRUE(sheet->uploadButton()->isEnabled());
}

TEST_F(EditSheetTest, ChoosingOnlineEndsOnDismissalAndKeepsALocalCopyOfThePick) {
    // The female category holds one picture, served by the fake back end.
    open(StoryCharacterDraft{.characterName = QStringLiteral("程"), .gender = QStringLiteral("female")}, makeAvatars());
    auto done = test::startDetached(sheet->_choosePresetAvatar());
    // The sheet is open by the time `startDetached` returns, so no wait is needed.
    ASSERT_TRUE(openFormSheetIn(window));
    openFormSheetIn(window)->reject();
    ASSERT_TRUE(test::waitUntil([&] { return *done; }));
    EXPECT_EQ(sheet->avatarUri(), std::nullopt);
    EXPECT_FALSE(sheet->isAvatarBusy());

    done = test::startDetached(sheet->_choosePresetAvatar());
    auto *content = window.findChild<StoryCharacterAvatarPickerContent *>();
    ASSERT_TRUE(content);
    // The cells appear once the category has been fetched, so there is nothing to click before
    // that.
    ASSERT_TRUE(test::waitUntil([&] { return !content->cells().isEmpty(); }));
    content->cells().first()->click();
    ASSERT_TRUE(test::waitUntil([&] { return *done; }));
    ASSERT_TRUE(sheet->avatarUri());
    // The path lies in the local avatar directory, so the draft does not depend on the remote
    // address of the picture.
    EXPECT_TRUE(sheet->avatarUri()->startsWith(characterAvatarDirectory())) << sheet->avatarUri()->toStdString();
    EXPECT_FALSE(sheet->isAvatarBusy());
}

} // namespace
