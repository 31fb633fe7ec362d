#pragma once

#include "features/social_core/domain/user_auth_feature_config.h"

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class SharedAgreementCheckbox;

// What every account form page shares: a top bar with the title and, on a desktop surface,
// a close button ("desktop-auth-close") in place of the back arrow; under it one scrolling
// column, at most 480 wide and centred.
class UserAuthPageChrome : public QWidget {
    Q_OBJECT
public:
    explicit UserAuthPageChrome(bool desktopSurface, QWidget *parent = nullptr);

    QVBoxLayout *column() const { return _column; }
    QToolButton *leadingButton() const { return _leading; }
    void setTitle(const QString &title);
    // A button at the right end of the top bar.
    void addTrailingAction(QWidget *action);

    // Pops the page, or goes to "/home" when there is nothing to pop.
    static void leave(QWidget *context);
    // A wrapping label in that text role that never reads its text as markup: names, bios and
    // server messages are shown as typed.
    static QLabel *plainLabel(const char *role, QWidget *parent, const QString &objectName = {});

protected:
    // A field with its label above it and a plain-text error line below.
    struct LabeledField {
        QLabel *label = nullptr;
        QLineEdit *edit = nullptr;
        QLabel *note = nullptr;
    };
    LabeledField addField(QVBoxLayout *into, const QString &objectName, bool obscured = false);
    static void setNote(const LabeledField &field, const QString &text, bool isError);
    static void setFieldLabel(const LabeledField &field, const QString &text);
    // The terms and privacy consent row in the current language; both links open the terms page.
    SharedAgreementCheckbox *makeAgreement(bool accepted, std::function<void(bool)> onChanged,
                                           const QString &objectName, QWidget *parent);

private:
    void _applyTheme();

    QLabel *_title = nullptr;
    QToolButton *_leading = nullptr;
    QHBoxLayout *_bar = nullptr;
    QVBoxLayout *_column = nullptr;
    bool _desktopSurface;
};

// The label, colour and icon of a sign-in method.
struct UserLoginMethodPresentation {
    static QString label(UserLoginMethod method);
    // The brand colour, or the theme's primary or on-surface colour.
    static QColor color(UserLoginMethod method);
    // The method's glyph in its colour: the asset under assets/icon/auth_providers/ when there
    // is one, else the drawn "login" or "smartphone" icon.
    static QIcon icon(UserLoginMethod method, int size);
    // "emailPassword", "phoneOtp", "wechat", ...
    static QString wireName(UserLoginMethod method);
};

} // namespace inkvale
