// The decision sheet of the review queue and the withdraw question of the author's list, each
// closed by Escape, by its own control or by its page going while it is open; then keys are
// typed through the window. They reach what had the keyboard, nothing stays open and nothing is
// sent.
#include "app/shell/app_sheet.h"
#include "features/submission/presentation/my_submissions_page.h"
#include "features/submission/presentation/review_community_page.h"

#include "submission_pages_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

// A page with a text field under the submission pages.
class FieldPageModule final : public AppModule {
public:
    AppManifest manifest() const override { return {QStringLiteral("field"), QStringLiteral("Field"), QStringLiteral("/field"), {}}; }
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &) override {
        return {{QStringLiteral("field"), QStringLiteral("/field"), [](QWidget *, AppServiceRegistry &, const AppRouterState &state) -> QWidget * {
                     auto *box = new QWidget;
                     auto *field = new QLineEdit(box);
                     field->setObjectName(QStringLiteral("field-under"));
                     (new QVBoxLayout(box))->addWidget(field);
                     return new AppRoutePage(state, box);
                 }}};
    }
    int shellBranch() const override { return 3; }
};

// The values index the name array in sheetRowName, so a reordering or a new way of closing has to
// be made there too.
enum class CloseBy { escape, ownControl, pagePopped };

// All but the first two fields are widget object names, looked up at run time. A widget found
// under inside proves that the sheet is open; close is used by the ownControl case alone.
struct SheetRow {
    const char *name;
    const char *location;
    // The button that opens the sheet, pressed from the keyboard.
    const char *opener;
    const char *inside;
    const char *close;
};

// In the withdraw row the confirm button is only looked for, while the button clicked is cancel,
// so no case asks for a withdrawal.
const SheetRow sheetRows[] = {
    {"review_decision", "/social/review-community/c-qingdeng", "review-decide-sub-qd-1", "review-decision-note", "appSheetClose"},
    {"withdraw_question", "/social/my-submissions", "my-submission-withdraw-sub-pine-3", "my-submission-withdraw-confirm",
     "my-submission-withdraw-cancel"},
};

class SubmissionSheetTypeAfterCloseTest : public SubmissionPagesFixture,
                                          public ::testing::WithParamInterface<std::tuple<SheetRow, CloseBy>> {
protected:
    // Counts requests other than GET, each comparison adding 0 or 1, so a page that loads data
    // meanwhile does not disturb the before and after comparison.
    qsizetype writes() const {
        qsizetype n = 0;
        for (const FakeRequest &request : backEnd.requests()) n += request.method != QLatin1String("GET");
        return n;
    }
    // Keys go to the window, not to a widget, so the current focus decides who receives them.
    // Sending them to the field directly would pass even with the focus lost.
    void type(const QString &text) {
        for (const QChar c : text) QTest::keyClick(navigator->windowHandle(), c.toLatin1());
    }
};

TEST_P(SubmissionSheetTypeAfterCloseTest, KeysAfterTheSheetClosesReachWhatHadTheKeyboard) {
    const auto &[row, by] = GetParam();
    laterModules << std::make_shared<FieldPageModule>();
    signIn();
    boot(QSize(720, 900));
    navigator->router()->push(QStringLiteral("/field"));
    QLineEdit *field = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (field = navigator->findChild<QLineEdit *>(QStringLiteral("field-under"))) && field->isVisible(); }));
    navigator->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(navigator.get()));
    // The field takes the focus before the submission page covers it, which makes it the widget
    // that must get the keyboard back when that page is popped.
    field->setFocus(Qt::OtherFocusReason);
    navigator->router()->push(QString::fromLatin1(row.location));
    // A QPointer turns null when the button is destroyed, so the later check on it fails cleanly
    // instead of reading a dead object.
    QPointer<QPushButton> opener;
    ASSERT_TRUE(waitUntil([&] {
        opener = navigator->findChild<QPushButton *>(QString::fromLatin1(row.opener));
        return opener && opener->isVisible();
    }));
    QPointer<QWidget> page = navigator->router()->currentPage();
    // Space presses the focused button, so the opener holds the keyboard at the moment the sheet
    // opens and is where the focus has to return.
    opener->setFocus(Qt::TabFocusReason);
    QTest::keyClick(navigator->windowHandle(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return anywhere<QWidget>(QString::fromLatin1(row.inside)) != nullptr; })) << "the sheet did not open";
    const QPointer<AppSheetFrame> frame = AppSheetFrame::topmostIn(navigator.get());
    ASSERT_TRUE(frame);
    // The sheet can exist before it has the focus. Without this wait, Escape could still land on
    // the page below.
    ASSERT_TRUE(waitUntil([&] { return frame->isAncestorOf(QApplication::focusWidget()); }));
    // Taken with the sheet already open, so the comparison at the end covers only the closing and
    // the typing.
    const qsizetype before = writes();
    switch (by) {
    case CloseBy::escape:
        QTest::keyClick(navigator->windowHandle(), Qt::Key_Escape);
        break;
    case CloseBy::ownControl: {
        auto *control = anywhere<QWidget>(QString::fromLatin1(row.close));
        ASSERT_TRUE(control);
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        break;
    }
    case CloseBy::pagePopped:
        // Nothing closes the sheet here; it has to disappear along with its page.
        navigator->router()->pop();
        break;
    }
    ASSERT_TRUE(waitUntil([&] {
        // Plain event processing can leave deleteLater objects alive, so their deletion is forced
        // on each try. The popped case also needs the page itself gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return AppSheetFrame::topmostIn(navigator.get()) == nullptr && (by != CloseBy::pagePopped || page.isNull());
    })) << "the sheet stayed open";
    if (by == CloseBy::pagePopped) {
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
        type(QStringLiteral("abc"));
        EXPECT_EQ(field->text(), QStringLiteral("abc"));
    } else {
        ASSERT_TRUE(opener);
        ASSERT_TRUE(waitUntil([&] { return opener->hasFocus(); })) << "the keyboard did not come back";
        // Letters do not press a button, so the opener takes them without effect. A focus that
        // slipped to the page underneath would show as text in the field.
        type(QStringLiteral("abc"));
        EXPECT_TRUE(field->text().isEmpty());
    }
    // Lets whatever the keys queued run before the last two checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(AppSheetFrame::topmostIn(navigator.get()), nullptr) << "a key opened something";
    EXPECT_EQ(writes(), before) << "a key sent something";
}

// Joins row and way, for example review_decision_own_control. Test names may hold only letters,
// digits and underscores.
std::string sheetRowName(const ::testing::TestParamInfo<std::tuple<SheetRow, CloseBy>> &info) {
    static const char *const ways[] = {"escape", "own_control", "page_popped"};
    return std::string(std::get<0>(info.param).name) + "_" + ways[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Sheets, SubmissionSheetTypeAfterCloseTest,
                         ::testing::Combine(::testing::ValuesIn(sheetRows),
                                            ::testing::Values(CloseBy::escape, CloseBy::ownControl, CloseBy::pagePopped)),
                         sheetRowName);

} // namespace
} // namespace inkvale::test
