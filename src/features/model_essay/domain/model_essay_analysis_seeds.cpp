// The compiled-in design graphs of the two shipped sample works. Their chapter outlines follow
// the chapters of the manifest of the same language; the growth characters carry the
// manifest's names and their events sit on the minor beats by title.
#include "features/model_essay/domain/model_essay_analysis_seed.h"

namespace inkvale {

// Hands out one seed that is built in place, so the values are matched to the seed's fields purely
// by position: chapter outlines first, then major beats with their minor beats, rules, ranks,
// places with their factions, and last the characters with their events. Moving a block or
// dropping a value shifts what follows it onto the wrong field. The outlines carry no number of
// their own; the first entry is chapter 1, and the beats count from 1 in the same way.
const ModelEssayAnalysisSeed &ModelEssayAnalysisSeed::chinese() {
    // The two major beats span chapters 1 to 3 and 4 to 6, so together they cover the six outlines
    // with no gap or overlap, and each minor beat takes one chapter inside its parent. An event
    // repeats its minor beat's title letter for letter: 困于毒阵 names 夜探断碑, which spans 4 to 4, and
    // its label is 第4章. Renaming a beat or moving it to another chapter therefore means editing
    // the events that name it as well.
    static const ModelEssayAnalysisSeed seed{
        {
            QStringLiteral("雨夜守山门的沈砚秋救下受伤的阿豆，听说断碑岭有黑衣人出没。"),
            QStringLiteral("沈砚秋带阿豆到雾泽药庐求医，柳照眠认出噬灵毒，顾长风奉命查问。"),
            QStringLiteral("执法长老韩峙禁止外门弟子下山，沈砚秋与顾长风争执后约定夜探断碑岭。"),
            QStringLiteral("二人在断碑岭遇见墨枭，顾长风困于毒阵，沈砚秋初悟听雨剑意。"),
            QStringLiteral("柳照眠以古方解毒，墨枭原是云阶山弃徒，韩峙的旧事浮出水面。"),
            QStringLiteral("山门大比上沈砚秋当众问剑韩峙，墨枭被擒，她升入内门。"),
        },
        {
            {QStringLiteral("雨夜起疑"), QStringLiteral("一桩伤人案把守门弟子引向宗门旧事。"), 1, 3,
             {
                 {QStringLiteral("山门救人"), QStringLiteral("雨夜救下阿豆，听到黑衣人的传言。"), 1, 1},
                 {QStringLiteral("药庐识毒"), QStringLiteral("柳照眠认出噬灵毒，顾长风登场。"), 2, 2},
                 {QStringLiteral("长老禁令"), QStringLiteral("韩峙封山，二人决定违令夜探。"), 3, 3},
             }},
            {QStringLiteral("问剑正名"), QStringLiteral("从断碑岭到山门大比，真相被一剑逼出。"), 4, 6,
             {
                 {QStringLiteral("夜探断碑"), QStringLiteral("遭遇墨枭，沈砚秋初悟剑意。"), 4, 4},
                 {QStringLiteral("古方解毒"), QStringLiteral("雾泽古方救回顾长风，弃徒身份揭开。"), 5, 5},
                 {QStringLiteral("山门问剑"), QStringLiteral("大比之上问剑长老，旧案了结。"), 6, 6},
             }},
        },
        {
            {QStringLiteral("山门夜禁"), QStringLiteral("外门弟子入夜不得私自下山，违者罚守山门三月。")},
            {QStringLiteral("剑意由心"), QStringLiteral("剑意无法传授，只能在生死之间由心而悟。")},
            {QStringLiteral("噬灵毒"), QStringLiteral("噬灵毒会吞食修士的灵力，唯有雾泽古方可以化解。")},
        },
        {
            {QStringLiteral("外门弟子"), QStringLiteral("守山门、做杂役，只学基础剑式。"), 10, {QStringLiteral("沈砚秋")}},
            {QStringLiteral("内门弟子"), QStringLiteral("可入剑阁修习，随长老下山历练。"), 30, {QStringLiteral("顾长风")}},
            {QStringLiteral("执法长老"), QStringLiteral("执掌门规，可封山、可问罪。"), 60, {QStringLiteral("韩峙")}},
        },
        {
            {QStringLiteral("云阶山"), QStringLiteral("石阶入云的剑宗山门。"),
             {
                 {QStringLiteral("云阶剑宗"), QStringLiteral("以剑立宗，门规森严。"), FactionAlignment::righteous, 80},
             }},
            {QStringLiteral("断碑岭"), QStringLiteral("山下荒岭，残碑林立，常有散修出没。"),
             {
                 {QStringLiteral("黑衣散修"), QStringLiteral("来历不明，以毒阵伏人。"), FactionAlignment::evil, 40},
                 {QStringLiteral("山脚樵户"), QStringLiteral("世代在岭下砍柴的人家。"), FactionAlignment::neutral, 10},
             }},
        },
        {
            {QStringLiteral("顾长风"), QStringLiteral("同门"), 0xFF2F9C7Au,
             {
                 {QStringLiteral("奉命查问"), QStringLiteral("来到药庐查问伤人案，对沈砚秋起疑。"), QStringLiteral("药庐识毒"),
                  QStringLiteral("雾泽药庐"), QStringLiteral("第2章")},
                 {QStringLiteral("困于毒阵"), QStringLiteral("在断碑岭为护沈砚秋陷入毒阵。"), QStringLiteral("夜探断碑"),
                  QStringLiteral("断碑岭"), QStringLiteral("第4章")},
             }},
            {QStringLiteral("柳照眠"), QStringLiteral("医者"), 0xFF8B5CF6u,
             {
                 {QStringLiteral("认出噬灵毒"), QStringLiteral("从伤口的青纹认出失传的噬灵毒。"), QStringLiteral("药庐识毒"),
                  QStringLiteral("雾泽药庐"), QStringLiteral("第2章")},
                 {QStringLiteral("古方救人"), QStringLiteral("以雾泽古方替顾长风拔毒。"), QStringLiteral("古方解毒"),
                  QStringLiteral("雾泽"), QStringLiteral("第5章")},
             }},
            {QStringLiteral("墨枭"), QStringLiteral("对手"), 0xFFDD7A33u,
             {
                 {QStringLiteral("岭上设伏"), QStringLiteral("在残碑间布下毒阵等人上门。"), QStringLiteral("夜探断碑"),
                  QStringLiteral("断碑岭"), QStringLiteral("第4章")},
                 {QStringLiteral("山门被擒"), QStringLiteral("大比之日现身，被沈砚秋一剑制住。"), QStringLiteral("山门问剑"),
                  QStringLiteral("云阶山"), QStringLiteral("第6章")},
             }},
        },
    };
    // The object is a function-local static: it is built on the first call, under the language's
    // guarantee that concurrent first calls build it once, and later calls return the same object.
    // The reference stays valid until statics are destroyed at program exit, so a caller need not
    // copy it to keep it. It is const because callers share it, and a change made through one
    // reference would show up for the others.
    return seed;
}

// Same shape as the Chinese seed, with the same chapter ranges, rank and faction numbers,
// alignments and character colours; only the texts differ. The two are separate objects that share
// no data, so a change to a range, a number or a beat in one does not reach the other and has to
// be made twice to keep them alike. The language is chosen by the caller, through the function it
// calls.
const ModelEssayAnalysisSeed &ModelEssayAnalysisSeed::english() {
    // Names tie the blocks together here. Moxiao's event "Taken at the Gate" names the minor beat
    // "Challenge at the Gate", which spans chapter 6 to 6 inside the major beat for 4 to 6, and
    // its label reads "Chapter 6". Event places are looser: "Broken Stele Ridge" is also an entry
    // in the list of places, while "Mist Marsh" appears only in events. Each character's events
    // run in chapter order, as with Zhaomian's, in chapters 2 and 5.
    static const ModelEssayAnalysisSeed seed{
        {
            QStringLiteral("Keeping the gate on a rainy night, Yanqiu saves the wounded Adou and hears of a man in black on the ridge."),
            QStringLiteral("Yanqiu takes Adou to the Mist Marsh healer; Zhaomian names the poison and Changfeng comes asking questions."),
            QStringLiteral("Elder Hanzhi forbids outer disciples to leave; after a quarrel Yanqiu and Changfeng agree to search the ridge by night."),
            QStringLiteral("On Broken Stele Ridge they meet Moxiao; Changfeng is caught in a poison array and Yanqiu first hears the rain in her sword."),
            QStringLiteral("Zhaomian draws out the poison with an old remedy; Moxiao was once cast out of the sect, and the elder's past comes to light."),
            QStringLiteral("At the sect trials Yanqiu challenges Hanzhi before everyone; Moxiao is taken and she rises to inner disciple."),
        },
        {
            {QStringLiteral("Doubts in the Rain"), QStringLiteral("A wounded boy leads a gatekeeper toward an old wrong."), 1, 3,
             {
                 {QStringLiteral("Rescue at the Gate"), QStringLiteral("Adou is saved; the rumour of a man in black."), 1, 1},
                 {QStringLiteral("The Poison Named"), QStringLiteral("Zhaomian knows the poison; Changfeng arrives."), 2, 2},
                 {QStringLiteral("The Elder's Ban"), QStringLiteral("The mountain is closed; the two defy it."), 3, 3},
             }},
            {QStringLiteral("The Challenge"), QStringLiteral("From the ridge to the trials, one sword draws out the truth."), 4, 6,
             {
                 {QStringLiteral("Night on the Ridge"), QStringLiteral("Moxiao waits; Yanqiu finds her sword intent."), 4, 4},
                 {QStringLiteral("The Old Remedy"), QStringLiteral("Changfeng is saved; the outcast is named."), 5, 5},
                 {QStringLiteral("Challenge at the Gate"), QStringLiteral("The elder is challenged; the old case closes."), 6, 6},
             }},
        },
        {
            {QStringLiteral("Night Curfew"), QStringLiteral("Outer disciples may not leave the mountain after dark; whoever does keeps the gate for three months.")},
            {QStringLiteral("Sword Intent"), QStringLiteral("Sword intent cannot be taught; it is found alone, between life and death.")},
            {QStringLiteral("Spirit-Eating Poison"), QStringLiteral("The poison eats a cultivator's strength; only the old remedy of Mist Marsh undoes it.")},
        },
        {
            {QStringLiteral("Outer Disciple"), QStringLiteral("Keeps the gate, does the chores, learns the basic forms."), 10, {QStringLiteral("Yanqiu")}},
            {QStringLiteral("Inner Disciple"), QStringLiteral("Studies in the sword hall and travels with the elders."), 30, {QStringLiteral("Changfeng")}},
            {QStringLiteral("Law Elder"), QStringLiteral("Keeps the rules; may close the mountain and judge."), 60, {QStringLiteral("Hanzhi")}},
        },
        {
            {QStringLiteral("Cloud Stair Mountain"), QStringLiteral("The sword sect whose steps climb into the clouds."),
             {
                 {QStringLiteral("Cloud Stair Sect"), QStringLiteral("A sect founded on the sword, with strict rules."), FactionAlignment::righteous, 80},
             }},
            {QStringLiteral("Broken Stele Ridge"), QStringLiteral("A bare ridge of broken stones below the mountain."),
             {
                 {QStringLiteral("Black-Robed Rogues"), QStringLiteral("Nobody knows where they come from; they lay poison arrays."), FactionAlignment::evil, 40},
                 {QStringLiteral("Foothill Woodcutters"), QStringLiteral("Families who have cut wood below the ridge for generations."), FactionAlignment::neutral, 10},
             }},
        },
        {
            {QStringLiteral("Changfeng"), QStringLiteral("Fellow disciple"), 0xFF2F9C7Au,
             {
                 {QStringLiteral("Sent to Ask"), QStringLiteral("Comes to the healer's hut about the attack and suspects Yanqiu."),
                  QStringLiteral("The Poison Named"), QStringLiteral("Mist Marsh"), QStringLiteral("Chapter 2")},
                 {QStringLiteral("Caught in the Array"), QStringLiteral("Shields Yanqiu on the ridge and is caught in the poison array."),
                  QStringLiteral("Night on the Ridge"), QStringLiteral("Broken Stele Ridge"), QStringLiteral("Chapter 4")},
             }},
            {QStringLiteral("Zhaomian"), QStringLiteral("Healer"), 0xFF8B5CF6u,
             {
                 {QStringLiteral("Names the Poison"), QStringLiteral("Reads the blue lines of the wound as a poison long lost."),
                  QStringLiteral("The Poison Named"), QStringLiteral("Mist Marsh"), QStringLiteral("Chapter 2")},
                 {QStringLiteral("The Remedy"), QStringLiteral("Draws the poison out of Changfeng with the old remedy."),
                  QStringLiteral("The Old Remedy"), QStringLiteral("Mist Marsh"), QStringLiteral("Chapter 5")},
             }},
            {QStringLiteral("Moxiao"), QStringLiteral("Rival"), 0xFFDD7A33u,
             {
                 {QStringLiteral("Ambush on the Ridge"), QStringLiteral("Lays a poison array among the stones and waits."),
                  QStringLiteral("Night on the Ridge"), QStringLiteral("Broken Stele Ridge"), QStringLiteral("Chapter 4")},
                 {QStringLiteral("Taken at the Gate"), QStringLiteral("Appears on the day of the trials and falls to Yanqiu's sword."),
                  QStringLiteral("Challenge at the Gate"), QStringLiteral("Cloud Stair Mountain"), QStringLiteral("Chapter 6")},
             }},
        },
    };
    // Built on the first request for English alone, so asking for one language does not construct
    // the other. The texts are QStringLiteral data laid down at compile time, which leaves the
    // lists around them as the main work of that first call. Returning a reference rather than a
    // value keeps later calls down to a check that the object exists.
    return seed;
}

} // namespace inkvale
