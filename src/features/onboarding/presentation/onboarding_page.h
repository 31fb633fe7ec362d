#pragma once

#include "app/platform/ui_task.h"
#include "features/onboarding/presentation/onboarding_illustration.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace inkvale {

class AppToastService;
class AppUrlLauncher;
class OnboardingStore;

// The first-run introduction: four feature slides and a consent page. "Start writing" is
// enabled once the terms and the privacy policy are accepted; it stores the completion and
// goes home. A completion that cannot be stored is said so and can be tried again. On the
// desktop the whole page is a centred dialog.
class OnboardingPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<OnboardingStore> store;
        std::shared_ptr<AppUrlLauncher> urlLauncher;
        std::shared_ptr<AppToastService> toast;
        bool presentAsDialog = false;
    };

    static constexpr int pageCount = 5;
    static constexpr int slideCount = 4;

    explicit OnboardingPage(Services services, QWidget *parent = nullptr);

    int pageIndex() const { return _pageIndex; }
    bool isCompleting() const { return _completing; }
    // The dialog's box in a window of that size: 48 less than the window, kept within
    // 520..720 by 560..780.
    static QSize dialogSizeFor(const QSize &window);
    QRect dialogGeometry() const;
    // The title with a line break after its first full-width comma when it contains one and
    // does not fit the width on one line.
    static QString balanceTitle(const QString &title, const QFont &font, int width);

    void goNext();
    void goBack();
    void skipFeatureSlides();
    void goToPage(int index);
    UiTask<> complete();
    UiTask<> openTerms();
    UiTask<> openPrivacy();

    static QString websiteBase();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Slide {
        QString titleKey;
        QString bodyKey;
        OnboardingIllustrationKind illustration;
    };
    static const QList<Slide> &_slides();

    QWidget *_buildFeatureSlide(const Slide &slide);
    QWidget *_buildConsentPage();
    void _retranslate();
    void _restyle();
    void _refresh();
    void _layoutSlides();
    void _slideTo(int index, int milliseconds);

    Services _services;
    int _pageIndex = 0;
    bool _termsAccepted = false;
    bool _privacyAccepted = false;
    bool _analyticsOptIn = false;
    bool _completing = false;
    std::optional<QPoint> _pressAt;

    QWidget *_dialog = nullptr;
    OnboardingBackdrop *_backdrop = nullptr;
    QLabel *_counter = nullptr;
    QPushButton *_skip = nullptr;
    QToolButton *_consentBack = nullptr;
    QStackedWidget *_pager = nullptr;
    QWidget *_dots = nullptr;
    QToolButton *_previous = nullptr;
    QToolButton *_next = nullptr;
    QPushButton *_start = nullptr;
    QWidget *_slideBar = nullptr;
    QList<OnboardingIllustration *> _illustrations;
    QList<QLabel *> _titles;
    QList<QLabel *> _bodies;
    QList<QCheckBox *> _boxes;
    QList<QLabel *> _consentTexts;
    QList<QPushButton *> _links;
};

} // namespace inkvale
