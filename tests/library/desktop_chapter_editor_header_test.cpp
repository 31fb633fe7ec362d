/*
 * Drives the desktop chapter header with real clicks and keys on a shown widget and checks its
 * save status, word count and title rename. HeaderRig builds the header with two callbacks: one
 * counts retries, the other runs headerTestRename over the rig's RenameScript. The script decides
 * when the rename ends and whether it accepts, refuses or throws, so a rename test sets the script
 * first, then clicks the title, types, commits and reads the header. Texts depend on the language,
 * so the tests open a LocaleScope before they build a rig.
 */
#include "shared_kit_test_support.h"

#include "app/platform/app_tasks.h"
#include "shared/domain/app_exception.h"
#include "features/editor/presentation/editor_save_status.h"
#include "features/library/presentation/desktop_chapter_editor_header.h"
#include "shared/presentation/shared_text.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <memory>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Opens when the test says so and answers what the test chose.
struct RenameScript {
    // Titles in the order in which the rename was called; an empty list proves that the header did
    // not call it.
    QStringList asked;
    // True accepts the title and closes the editor; false refuses it and leaves the editor open.
    std::shared_ptr<bool> answer = std::make_shared<bool>(true);
    // While false, the rename stays pending. With the default true the waiting loop ends at its
    // first check.
    std::shared_ptr<bool> released = std::make_shared<bool>(true);
    // Goes before the answer: the coroutine throws without reading it.
    bool fail = false;
};

// The title is recorded before the first wait, so a test sees the call while the rename is still
// held. The loop polls the flag every 5 ms through its own shared pointer. The script is a plain
// pointer that is read again after the wait, so the rig has to outlive a pending rename.
QCoro::Task<bool> headerTestRename(RenameScript *script, QString title) {
    script->asked.append(title);
    std::shared_ptr<bool> released = script->released;
    while (!*released) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    if (script->fail) throw AppException(QStringLiteral("rename_failed"), QStringLiteral("no"));
    co_return *script->answer;
}

struct HeaderRig {
    explicit HeaderRig(DesktopChapterEditorHeader::Inputs inputs = titled(QStringLiteral("Old title"))) {
        // Both callbacks capture this, so a rig must stay where it was built.
        header = std::make_unique<DesktopChapterEditorHeader>(
            inputs, [this](QString title) { return headerTestRename(&script, title); }, [this] { ++retries; });
        header->resize(800, DesktopChapterEditorHeader::barHeight);
        header->show();
    }
    static DesktopChapterEditorHeader::Inputs titled(const QString &title) {
        DesktopChapterEditorHeader::Inputs inputs;
        inputs.title = title;
        // Five digits, so that the label check also shows that the number is written without
        // grouping.
        inputs.wordCount = 12345;
        return inputs;
    }
    void clickTitle() const {
        QTest::mouseClick(header->titleArea(), Qt::LeftButton, {}, QPoint(10, 10));
        QCoreApplication::processEvents();
    }
    // Selecting the old title first makes the typed keys replace it instead of adding to it.
    void type(const QString &text) const {
        header->titleField()->selectAll();
        QTest::keyClicks(header->titleField(), text);
    }
    // Waits for the rename to end, up to 2 seconds. A commit that starts no rename meets the
    // condition from the start.
    void commit() const {
        QTest::keyClick(header->titleField(), Qt::Key_Return);
        waitUntil([&] { return !header->isSavingTitle(); }, 2000);
    }

    // Declared before the header, so it is destroyed after it and the callbacks cannot outlast the
    // data they use.
    RenameScript script;
    int retries = 0;
    std::unique_ptr<DesktopChapterEditorHeader> header;
};

} // namespace

// saving × failed × dirty: the first condition that holds names the status; a failure always
// offers the retry on the dot, also while a new attempt is saving.
TEST(DesktopChapterEditorHeader, TheStatusFollowsSavingFailedDirty) {
    // A failure shows the dot as unsaved even when dirty is false. While a new attempt runs, the
    // text and the dot say saving although the last one failed.
    const struct {
        bool saving, failed, dirty;
        const char *en;
        const char *zh;
        EditorSaveStatus dot;
    } cases[] = {
        {false, false, false, "Saved", "已保存", EditorSaveStatus::saved},
        {false, false, true, "Unsaved", "未保存", EditorSaveStatus::unsaved},
        {false, true, false, "Save failed · Retry", "保存失败 · 点击重试", EditorSaveStatus::unsaved},
        {false, true, true, "Save failed · Retry", "保存失败 · 点击重试", EditorSaveStatus::unsaved},
        {true, false, true, "Saving", "保存中", EditorSaveStatus::saving},
        {true, true, true, "Saving", "保存中", EditorSaveStatus::saving},
    };
    for (const char *language : {"en", "zh"}) {
        const LocaleScope locale(QString::fromLatin1(language));
        const bool english = QLatin1String(language) == QLatin1String("en");
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << language << " saving=" << c.saving << " failed=" << c.failed
                                            << " dirty=" << c.dirty);
            DesktopChapterEditorHeader::Inputs inputs = HeaderRig::titled(QStringLiteral("T"));
            inputs.saving = c.saving;
            inputs.saveFailed = c.failed;
            inputs.dirty = c.dirty;
            // A fresh rig per row starts the retry count at 0, so the count below comes from this
            // row's click alone.
            HeaderRig rig(inputs);
            const QString status = QString::fromUtf8(english ? c.en : c.zh);
            QWidget *area = rig.header->statusArea();
            EXPECT_EQ(area->accessibleName(), status);
            EXPECT_EQ(rig.header->statusDot()->status(), c.dot);
            const QString retryTip = english ? QStringLiteral("Click to retry save") : QStringLiteral("点击重试保存");
            // The tooltip follows the failure and not the status text: with saving and failed both
            // set, the name is "Saving" while the tooltip still offers the retry.
            EXPECT_EQ(area->toolTip(), c.failed ? retryTip : status);
            QTest::mouseClick(area, Qt::LeftButton, {}, area->rect().center());
            EXPECT_EQ(rig.retries, c.failed ? 1 : 0);
            EXPECT_EQ(rig.header->wordCountLabel()->text(),
                      english ? QStringLiteral("12345 words") : QStringLiteral("12345 字"));
        }
    }
}

// What a commit hands to the rename, and where the editor ends up.
TEST(DesktopChapterEditorHeader, CommittingATitle) {
    const LocaleScope locale(QStringLiteral("en"));
    // The typed text is trimmed before it is compared and handed on. Spaces only count as a
    // cancel, which puts the old title back in the field. A text that trims to the old title
    // closes the editor without a rename, and the field keeps its spaces.
    const struct {
        const char *name;
        QString typed;
        bool answer;
        QStringList asked;
        bool stillEditing;
        QString fieldText;
    } cases[] = {
        {"trimmed", QStringLiteral("  New title  "), true, {QStringLiteral("New title")}, false,
         QStringLiteral("New title")},
        {"spaces only cancel", QStringLiteral("   "), true, {}, false, QStringLiteral("Old title")},
        {"unchanged closes", QStringLiteral(" Old title "), true, {}, false, QStringLiteral(" Old title ")},
        {"refused keeps the typed text", QStringLiteral("Other"), false, {QStringLiteral("Other")}, true,
         QStringLiteral("Other")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HeaderRig rig;
        *rig.script.answer = c.answer;
        rig.clickTitle();
        ASSERT_TRUE(rig.header->isEditingTitle());
        EXPECT_TRUE(rig.header->titleEditor()->isVisible());
        rig.type(c.typed);
        rig.commit();
        EXPECT_EQ(rig.script.asked, c.asked);
        EXPECT_EQ(rig.header->isEditingTitle(), c.stillEditing);
        EXPECT_EQ(rig.header->titleField()->text(), c.fieldText);
        EXPECT_EQ(rig.header->titleArea()->isVisible(), !c.stillEditing);
    }
}

// The 81st character is dropped and the first 80 stay. Escape then restores the old title without
// calling the rename.
TEST(DesktopChapterEditorHeader, TheFieldTakesEightyCharactersAndEscapeCancels) {
    const LocaleScope locale(QStringLiteral("en"));
    HeaderRig rig;
    rig.clickTitle();
    rig.type(QString(80, QLatin1Char('a')));
    QTest::keyClicks(rig.header->titleField(), QStringLiteral("b"));
    EXPECT_EQ(rig.header->titleField()->text(), QString(80, QLatin1Char('a')));
    QTest::keyClick(rig.header->titleField(), Qt::Key_Escape);
    EXPECT_FALSE(rig.header->isEditingTitle());
    EXPECT_EQ(rig.header->titleField()->text(), QStringLiteral("Old title"));
    EXPECT_TRUE(rig.script.asked.isEmpty());
}

// While the rename runs nothing can be typed or pressed and the confirm action turns; a
// title arriving meanwhile does not replace what was typed; a failure keeps the editor open.
TEST(DesktopChapterEditorHeader, WhileRenamingTheEditorIsLocked) {
    const LocaleScope locale(QStringLiteral("en"));
    HeaderRig rig;
    *rig.script.released = false;
    // Read only after the release, so the rename first hangs and then throws.
    rig.script.fail = true;
    rig.clickTitle();
    rig.type(QStringLiteral("Typed"));
    // The key is sent directly because the rig's commit would wait for a rename that is still
    // held.
    QTest::keyClick(rig.header->titleField(), Qt::Key_Return);
    ASSERT_TRUE(rig.header->isSavingTitle());
    EXPECT_FALSE(rig.header->titleField()->isEnabled());
    EXPECT_FALSE(rig.header->confirmAction()->isEnabled());
    EXPECT_FALSE(rig.header->cancelAction()->isEnabled());
    EXPECT_TRUE(rig.header->confirmAction()->isBusy());
    // A second commit while one runs asks nothing more.
    rig.header->commitTitleEdit();
    rig.header->setInputs(HeaderRig::titled(QStringLiteral("From elsewhere")));
    *rig.script.released = true;
    ASSERT_TRUE(waitUntil([&] { return !rig.header->isSavingTitle(); }, 2000));
    // A single entry shows that the second commit was ignored.
    EXPECT_EQ(rig.script.asked, QStringList{QStringLiteral("Typed")});
    EXPECT_TRUE(rig.header->isEditingTitle());
    EXPECT_EQ(rig.header->titleField()->text(), QStringLiteral("Typed"));
    EXPECT_TRUE(rig.header->titleField()->isEnabled());
    EXPECT_FALSE(rig.header->confirmAction()->isBusy());
}

// A sample work's title is read-only: the title is its own tooltip and a click opens nothing.
TEST(DesktopChapterEditorHeader, AReadOnlyTitleDoesNotOpenTheEditor) {
    // The editable pass proves that the click does open the editor, which gives the read-only pass
    // its meaning.
    for (const bool readOnly : {false, true}) {
        const LocaleScope locale(QStringLiteral("zh"));
        DesktopChapterEditorHeader::Inputs inputs = HeaderRig::titled(QStringLiteral("第一章"));
        inputs.titleReadOnly = readOnly;
        HeaderRig rig(inputs);
        EXPECT_EQ(rig.header->titleArea()->toolTip(), readOnly ? QStringLiteral("第一章") : QStringLiteral("点击标题即可重命名"));
        rig.clickTitle();
        EXPECT_EQ(rig.header->isEditingTitle(), !readOnly);
        EXPECT_EQ(rig.header->titleField()->placeholderText(), QStringLiteral("章节标题"));
    }
}
