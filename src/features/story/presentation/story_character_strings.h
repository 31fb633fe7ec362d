#pragma once

#include "features/story/domain/story_character_generator.h"
#include "features/story/domain/story_character_profile.h"

#include <QString>

class QWidget;

namespace inkvale {

// The texts of the character sheets, widgets and pages. They carry both languages
// themselves: Chinese exactly when the interface language is Chinese (any region or
// script), English for every other language.
class StoryCharacterStrings {
public:
    explicit StoryCharacterStrings(bool isZh) : _isZh(isZh) {}

    // For the interface language in force above the widget.
    static StoryCharacterStrings of(const QWidget *context = nullptr);
    // For a locale name such as "zh_Hant_HK" or "en".
    static StoryCharacterStrings forLocale(const QString &localeName);

    bool isZh() const { return _isZh; }

    QString tierLabel(StoryCharacterRoleTier tier) const;
    QString genderLabel(StoryCharacterGender gender) const;
    QString genderFieldLabel() const { return _t(u"性别", u"Gender"); }
    QString styleLabel(StoryCharacterGenerationStyle style) const;
    QString genderTendencyLabel(StoryCharacterGenderTendency tendency) const;

    QString saveSuccess(const QString &name) const;
    QString deleteSuccess(const QString &name) const;
    QString deleteConfirmTitle(const QString &name) const;
    QString powerStageLabel(const QString &stageName) const;
    QString batchGeneratedCount(int count) const;
    QString pickerSubtitle(StoryCharacterReferenceScope scope, int selectedCount) const;

    // Sheets and widgets.
    QString avatarPickerTitle() const { return _t(u"选择角色头像", u"Choose Character Avatar"); }
    QString avatarFetchFailed() const { return _t(u"暂时没有取到新头像，请稍后重试", u"Could not fetch a new avatar, please try again later"); }
    QString avatarPickerEmpty() const { return _t(u"当前没有可用的在线头像", u"No online avatars available."); }
    QString avatarPickerLoadMore() const { return _t(u"加载更多", u"Load more"); }
    QString cropTitle() const { return _t(u"裁剪头像", u"Crop avatar"); }
    QString cropHint() const { return _t(u"拖动调整裁剪范围，头像将按正方形保存", u"Drag to adjust the crop area; the avatar is saved as a square."); }
    QString cropConfirm() const { return _t(u"确认裁剪", u"Confirm crop"); }
    QString cropFailed() const { return _t(u"裁剪失败，请重试", u"Crop failed, please retry"); }
    QString cancel() const { return _t(u"取消", u"Cancel"); }
    QString autofillSheetTitle() const { return _t(u"生成角色草稿", u"Generate Character Draft"); }
    QString autofillApply() const { return _t(u"填充到表单", u"Apply to Form"); }
    QString reviewListHeading() const { return _t(u"确认列表", u"Review List"); }
    QString batchCountLabel() const { return _t(u"生成数量", u"Count"); }
    QString roleTierField() const { return _t(u"角色层级", u"Role Tier"); }
    QString styleField() const { return _t(u"题材风格", u"Style"); }
    QString genderTendencyField() const { return _t(u"性别倾向", u"Gender Tendency"); }
    QString generateDrafts() const { return _t(u"生成草稿", u"Generate Drafts"); }
    QString batchEmpty() const { return _t(u"先生成一组角色草稿", u"Generate a batch first"); }
    QString refreshDraft() const { return _t(u"换一个", u"Refresh"); }
    QString nameField() const { return _t(u"角色名", u"Name"); }
    QString summaryField() const { return _t(u"角色摘要", u"Summary"); }
    QString backstorySection() const { return _t(u"背景故事", u"Backstory"); }
    QString tagsField() const { return _t(u"标签", u"Tags"); }
    QString tagFieldHint() const {
        return _t(u"输入内容后回车即可生成标签，可继续输入，例如：剑修、反派、复仇线",
                  u"Type a tag and press Enter, then keep typing: e.g. sword cultivator, villain, revenge arc");
    }
    QString removeTag(const QString &tag) const { return _t(u"移除标签 ", u"Remove tag ") + tag; }
    QString tagLimitNote() const { return _t(u"最多 12 个标签，单条不超过 12 字", u"Up to 12 tags, 12 chars each"); }
    QString avatarSection() const { return _t(u"角色头像", u"Character Avatar"); }
    QString chooseOnlineAvatar() const { return _t(u"选择在线头像", u"Choose Online Avatar"); }
    QString uploadAvatar() const { return _t(u"上传头像图片", u"Upload Avatar"); }
    QString randomAvatar() const { return _t(u"换一个头像", u"Randomize Avatar"); }
    QString uploadAvatarFailed() const { return _t(u"上传头像失败", u"Failed to upload avatar"); }
    QString pickerTitleCore() const { return _t(u"核心角色", u"Core Characters"); }
    QString pickerTitleFormal() const { return _t(u"关联角色", u"Linked Characters"); }
    QString pickerConfirm() const { return _t(u"确定", u"Confirm"); }
    QString pickerEmpty() const { return _t(u"当前作品还没有角色。", u"No characters yet for this work."); }
    QString mentionCountPrefix() const { return _t(u"全书引用", u"Whole work"); }
    QString linkedCharactersEmpty() const { return _t(u"点击选择角色", u"Tap to pick characters"); }
    QString quickInsertEmpty() const { return _t(u"还没有可插入的角色", u"No characters to insert yet."); }
    QString editCharacter() const { return _t(u"编辑角色", u"Edit Character"); }
    QString deleteCharacter() const { return _t(u"删除角色", u"Delete Character"); }

    // Pages.
    QString batchAddTitle() const { return _t(u"批量新增角色", u"Batch Add Characters"); }
    QString batchSaveAll() const { return _t(u"批量入库", u"Save All"); }
    QString createCharacter() const { return _t(u"创建角色", u"Create Character"); }
    QString autofill() const { return _t(u"自动填充", u"Autofill"); }
    QString saveCharacter() const { return _t(u"保存角色", u"Save Character"); }
    QString addCharacter() const { return _t(u"新增角色", u"Add Character"); }
    QString deleteRefused() const {
        return _t(u"当前角色已在正文中被引用，暂不能删除。", u"This character is still referenced and cannot be deleted.");
    }
    QString deleteConfirmBody() const {
        return _t(u"删除后不会再出现在角色库中；如果角色仍被正文引用，则会继续受到删除保护。",
                  u"The character will be removed from the library, unless protected by existing references.");
    }
    QString deleteConfirmButton() const { return _t(u"确认删除", u"Delete"); }

    bool operator==(const StoryCharacterStrings &) const = default;

private:
    QString _t(const char16_t *zh, const char16_t *en) const { return QString::fromUtf16(_isZh ? zh : en); }

    bool _isZh = false;
};

// The texts of the character library page and the character entry of the work page.
class StoryCharacterLibraryStrings {
public:
    explicit StoryCharacterLibraryStrings(bool isZh) : _isZh(isZh) {}

    static StoryCharacterLibraryStrings of(const QWidget *context = nullptr);
    static StoryCharacterLibraryStrings forLocale(const QString &localeName);

    bool isZh() const { return _isZh; }

    // "<title> · <count>" in both languages.
    static QString sectionCount(const QString &title, int count);

    QString libraryTitle() const { return _t(u"角色库", u"Character Library"); }
    QString showListTooltip() const { return _t(u"列表", u"List"); }
    QString showGridTooltip() const { return _t(u"卡片", u"Grid"); }
    // Short forms, distinct from the tier labels.
    QString sectionLead() const { return _t(u"主角", u"Lead"); }
    QString sectionSecondary() const { return _t(u"次主", u"Secondary"); }
    QString sectionSupporting() const { return _t(u"配角", u"Supporting"); }
    QString tipTitle() const { return _t(u"角色库使用提示", u"Character library tips"); }
    QString tipBody() const {
        return _t(u"先建立主角与次主角，再到人物关系中添加关系与事件；配角可随时补入，但不会自动进入关系主建模。",
                  u"Create leads and secondary leads first, then add relationships and events in Relationships. "
                  u"Supporting characters stay out of core relationship modeling.");
    }
    QString tipFirstPoint() const { return _t(u"主角 / 次主角进入人物关系", u"Leads enter relationships"); }
    QString tipSecondPoint() const { return _t(u"关闭后不再显示", u"This tip appears once"); }
    QString emptyFirstLine() const { return _t(u"还没有正式角色", u"No formal characters yet"); }
    QString emptySecondLine() const {
        return _t(u"可以直接在这里新增角色，或用批量新增先生成一组草稿。",
                  u"Create characters here directly, or generate a batch of drafts first.");
    }
    QString entryDescription() const {
        return _t(u"统一管理正式角色，后续会被故事大纲、人物关系和编辑器共同引用。",
                  u"Manage formal characters used by the story outline, relationships, and editor.");
    }

    bool operator==(const StoryCharacterLibraryStrings &) const = default;

private:
    QString _t(const char16_t *zh, const char16_t *en) const { return QString::fromUtf16(_isZh ? zh : en); }

    bool _isZh = false;
};

} // namespace inkvale
