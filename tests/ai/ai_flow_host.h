#pragma once

#include "app/platform/platform_profile.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace inkvale::test {

// A shown host window for the AI flows, in English, their prompt settings read from the back
// end at `backEndUrl`; the language and that address go back when it goes. The flows open over
// `context`.
class AiFlowHost {
protected:
    explicit AiFlowHost(const QString &backEndUrl) {
        AppLanguage::setOverride(QLocale(QStringLiteral("en")));
        AiPromptConfigStore::installBackendUrlResolver([url = backEndUrl] { return url; });
        window.resize(1200, 900);
        context = new QWidget(&window);
        window.show();
    }
    ~AiFlowHost() {
        AiPromptConfigStore::installBackendUrlResolver({});
        AppLanguage::setOverride(std::nullopt);
    }

    // The named widget once it shows.
    template <typename T = QPushButton> T *waitFor(const QString &name) {
        T *found = nullptr;
        waitUntil([&] { return (found = window.findChild<T *>(name)) && found->isVisible(); });
        return found;
    }
    // The snack bar's text, empty while there is none.
    QString snack() const {
        auto *label = window.findChild<QLabel *>(QStringLiteral("appSnackBar"));
        return label ? label->text() : QString();
    }

    LocaleScope english{QStringLiteral("en")};
    QWidget window;
    QWidget *context = nullptr;
};

} // namespace inkvale::test
