#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;

namespace inkvale {

// The consent row: a compact checkbox and one paragraph with links to the terms and the
// privacy policy. Tapping a link opens it and leaves the box as it is.
class SharedAgreementCheckbox : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString prefix;
        QString termsLink;
        QString connector;
        QString privacyLink;
    };

    SharedAgreementCheckbox(bool checked, std::function<void(bool)> onChanged, Texts texts,
                            std::function<void()> onTerms, std::function<void()> onPrivacy, QWidget *parent = nullptr);

    bool isChecked() const;
    void setChecked(bool checked);
    // The links call the latest callbacks given.
    void setCallbacks(std::function<void(bool)> onChanged, std::function<void()> onTerms,
                      std::function<void()> onPrivacy);

    QCheckBox *checkBox() const { return _box; }
    QLabel *paragraph() const { return _text; }

private:
    void _render(const Texts &texts);

    QCheckBox *_box = nullptr;
    QLabel *_text = nullptr;
    std::function<void(bool)> _onChanged;
    std::function<void()> _onTerms;
    std::function<void()> _onPrivacy;
};

} // namespace inkvale
