/*
 * Builds a centred row of a checkbox and a rich-text paragraph, and turns clicks on either into
 * calls to three stored callbacks. The constructor connects the signals once and then fills the
 * paragraph through _render. The handlers read the callback members at the moment of the click, so
 * setCallbacks can swap them later without reconnecting. An empty callback is skipped.
 */
#include "shared/presentation/shared_agreement_checkbox.h"

#include "app/app_theme.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

namespace inkvale {

SharedAgreementCheckbox::SharedAgreementCheckbox(bool checked, std::function<void(bool)> onChanged, Texts texts,
                                                 std::function<void()> onTerms, std::function<void()> onPrivacy,
                                                 QWidget *parent)
    : QWidget(parent), _onChanged(std::move(onChanged)), _onTerms(std::move(onTerms)), _onPrivacy(std::move(onPrivacy)) {
    setObjectName(QStringLiteral("sharedAgreementCheckbox"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch();
    _box = new QCheckBox(this);
    _box->setFixedSize(20, 20);
    _box->setChecked(checked);
    // clicked fires for a user's click but not for setChecked, so a state set from code does not
    // come back through _onChanged.
    connect(_box, &QCheckBox::clicked, this, [this](bool value) {
        if (_onChanged) _onChanged(value);
    });
    row->addWidget(_box, 0, Qt::AlignVCenter);
    _text = new QLabel(this);
    _text->setTextFormat(Qt::RichText);
    _text->setWordWrap(true);
    _text->setAlignment(Qt::AlignCenter);
    _text->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(_text, &QLabel::linkActivated, this, [this](const QString &link) {
        // These names are the href values that _render writes into the two anchors; both places
        // have to change together, or the link does nothing.
        if (link == QLatin1String("terms") && _onTerms) _onTerms();
        if (link == QLatin1String("privacy") && _onPrivacy) _onPrivacy();
    });
    row->addWidget(_text, 0, Qt::AlignVCenter);
    row->addStretch();
    _render(texts);
}

bool SharedAgreementCheckbox::isChecked() const { return _box->isChecked(); }

void SharedAgreementCheckbox::setChecked(bool checked) { _box->setChecked(checked); }

void SharedAgreementCheckbox::setCallbacks(std::function<void(bool)> onChanged, std::function<void()> onTerms,
                                           std::function<void()> onPrivacy) {
    _onChanged = std::move(onChanged);
    _onTerms = std::move(onTerms);
    _onPrivacy = std::move(onPrivacy);
}

void SharedAgreementCheckbox::_render(const Texts &texts) {
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    const QString link = QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">%3</a>");
    _text->setFont(appScaledFont(font(), 0.9));
    // The five-argument arg fills all places in one pass, so a %1 inside one of the texts stays as
    // it is. Escaping keeps an ampersand or angle bracket in the texts from being read as markup.
    _text->setText(QStringLiteral("<span style=\"color:%1\">%2%3%4%5</span>")
                       .arg(colors.onSurfaceVariant.name(),
                            texts.prefix.toHtmlEscaped(),
                            link.arg(QStringLiteral("terms"), colors.primary.name(), texts.termsLink.toHtmlEscaped()),
                            texts.connector.toHtmlEscaped(),
                            link.arg(QStringLiteral("privacy"), colors.primary.name(), texts.privacyLink.toHtmlEscaped())));
}

} // namespace inkvale
