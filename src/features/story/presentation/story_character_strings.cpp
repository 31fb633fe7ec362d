#include "features/story/presentation/story_character_strings.h"

#include "l10n/localization_runtime.h"

#include <QLocale>

namespace inkvale {

namespace {

// Only the language counts: Taiwan, Hong Kong and Traditional script are Chinese too.
bool characterLocaleIsZh(const QString &localeName) {
    return QLocale(localeName).language() == QLocale::Chinese;
}

QString characterInterfaceLocale() {
    const LocalizationRuntime *runtime = LocalizationRuntime::current();
    return runtime ? runtime->currentLocale() : LocalizationRuntime::fallbackLocale;
}

} // namespace

StoryCharacterStrings StoryCharacterStrings::of(const QWidget *) { return forLocale(characterInterfaceLocale()); }

StoryCharacterStrings StoryCharacterStrings::forLocale(const QString &localeName) {
    return StoryCharacterStrings(characterLocaleIsZh(localeName));
}

QString StoryCharacterStrings::tierLabel(StoryCharacterRoleTier tier) const {
    switch (tier) {
    case StoryCharacterRoleTier::lead: return _t(u"主角", u"Lead");
    case StoryCharacterRoleTier::secondaryLead: return _t(u"次主角", u"Secondary Lead");
    case StoryCharacterRoleTier::supporting: return _t(u"配角", u"Supporting");
    case StoryCharacterRoleTier::temporary: return _t(u"临时角色", u"Temporary");
    }
    return _t(u"配角", u"Supporting");
}

QString StoryCharacterStrings::genderLabel(StoryCharacterGender gender) const {
    switch (gender) {
    case StoryCharacterGender::male: return _t(u"男", u"Male");
    case StoryCharacterGender::female: return _t(u"女", u"Female");
    case StoryCharacterGender::other: return _t(u"其他", u"Other");
    }
    return _t(u"其他", u"Other");
}

QString StoryCharacterStrings::styleLabel(StoryCharacterGenerationStyle style) const {
    switch (style) {
    case StoryCharacterGenerationStyle::xianxia: return _t(u"修真", u"Xianxia");
    case StoryCharacterGenerationStyle::palace: return _t(u"宫廷", u"Palace");
    case StoryCharacterGenerationStyle::urban: return _t(u"都市", u"Urban");
    case StoryCharacterGenerationStyle::campus: return _t(u"校园", u"Campus");
    case StoryCharacterGenerationStyle::sciFi: return _t(u"科幻", u"Sci-Fi");
    case StoryCharacterGenerationStyle::fantasy: return _t(u"奇幻", u"Fantasy");
    }
    return _t(u"都市", u"Urban");
}

QString StoryCharacterStrings::genderTendencyLabel(StoryCharacterGenderTendency tendency) const {
    switch (tendency) {
    case StoryCharacterGenderTendency::balanced: return _t(u"均衡", u"Balanced");
    case StoryCharacterGenderTendency::male: return _t(u"偏男性", u"Mostly Male");
    case StoryCharacterGenderTendency::female: return _t(u"偏女性", u"Mostly Female");
    }
    return _t(u"均衡", u"Balanced");
}

QString StoryCharacterStrings::saveSuccess(const QString &name) const {
    return _isZh ? QStringLiteral("已保存角色“%1”").arg(name) : QStringLiteral("Saved character \"%1\"").arg(name);
}

QString StoryCharacterStrings::deleteSuccess(const QString &name) const {
    return _isZh ? QStringLiteral("已删除角色“%1”").arg(name) : QStringLiteral("Deleted character \"%1\"").arg(name);
}

QString StoryCharacterStrings::deleteConfirmTitle(const QString &name) const {
    return _isZh ? QStringLiteral("删除角色“%1”？").arg(name) : QStringLiteral("Delete character \"%1\"?").arg(name);
}

QString StoryCharacterStrings::powerStageLabel(const QString &stageName) const {
    return _isZh ? QStringLiteral("当前境界 %1").arg(stageName) : QStringLiteral("Current stage: %1").arg(stageName);
}

QString StoryCharacterStrings::batchGeneratedCount(int count) const {
    return _isZh ? QStringLiteral("已生成 %1 个角色草稿").arg(count) : QStringLiteral("%1 drafts generated").arg(count);
}

QString StoryCharacterStrings::pickerSubtitle(StoryCharacterReferenceScope scope, int selectedCount) const {
    const bool core = scope == StoryCharacterReferenceScope::core;
    const QString count = QString::number(selectedCount);
    if (_isZh) return QStringLiteral("已选 %1 个%2").arg(count, core ? QStringLiteral("核心角色") : QStringLiteral("正式角色"));
    return QStringLiteral("%1 %2 selected")
        .arg(count, core ? QStringLiteral("core characters") : QStringLiteral("formal characters"));
}

StoryCharacterLibraryStrings StoryCharacterLibraryStrings::of(const QWidget *) {
    return forLocale(characterInterfaceLocale());
}

StoryCharacterLibraryStrings StoryCharacterLibraryStrings::forLocale(const QString &localeName) {
    return StoryCharacterLibraryStrings(characterLocaleIsZh(localeName));
}

QString StoryCharacterLibraryStrings::sectionCount(const QString &title, int count) {
    return title + QStringLiteral(" · ") + QString::number(count);
}

} // namespace inkvale
