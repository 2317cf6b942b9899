/*
 * Supplies the fixed word lists that the demo generators draw from: nouns, title patterns,
 * Japanese family and given names, dub actor names, genres and story lines. Each accessor builds
 * its list once as a function-local static and returns a reference to it, so every caller shares
 * one copy for the process. Generators choose entries by index through DemoRandom::pick, which
 * takes the next value modulo the list's length. The order and length of each list therefore
 * decide what every seed yields, and inserting, removing or reordering an entry changes the demo
 * data everywhere it is drawn.
 */
#include "demo_words.h"

// Each noun carries a native, a romaji and an English form; episode names use the English form.
const QList<DemoWord> &DemoWords::nouns()
{
    // Forty entries. Changing their number changes which noun an existing seed lands on, and with
    // it every generated episode name.
    static const QList<DemoWord> list = {
        {QStringLiteral("星"), QStringLiteral("Hoshi"), QStringLiteral("Star")},
        {QStringLiteral("月"), QStringLiteral("Tsuki"), QStringLiteral("Moon")},
        {QStringLiteral("空"), QStringLiteral("Sora"), QStringLiteral("Sky")},
        {QStringLiteral("海"), QStringLiteral("Umi"), QStringLiteral("Sea")},
        {QStringLiteral("風"), QStringLiteral("Kaze"), QStringLiteral("Wind")},
        {QStringLiteral("花"), QStringLiteral("Hana"), QStringLiteral("Flower")},
        {QStringLiteral("雪"), QStringLiteral("Yuki"), QStringLiteral("Snow")},
        {QStringLiteral("雨"), QStringLiteral("Ame"), QStringLiteral("Rain")},
        {QStringLiteral("森"), QStringLiteral("Mori"), QStringLiteral("Forest")},
        {QStringLiteral("猫"), QStringLiteral("Neko"), QStringLiteral("Cat")},
        {QStringLiteral("狐"), QStringLiteral("Kitsune"), QStringLiteral("Fox")},
        {QStringLiteral("竜"), QStringLiteral("Ryuu"), QStringLiteral("Dragon")},
        {QStringLiteral("剣"), QStringLiteral("Tsurugi"), QStringLiteral("Sword")},
        {QStringLiteral("鍵"), QStringLiteral("Kagi"), QStringLiteral("Key")},
        {QStringLiteral("灯台"), QStringLiteral("Toudai"), QStringLiteral("Lighthouse")},
        {QStringLiteral("図書館"), QStringLiteral("Toshokan"), QStringLiteral("Library")},
        {QStringLiteral("時計"), QStringLiteral("Tokei"), QStringLiteral("Clock")},
        {QStringLiteral("列車"), QStringLiteral("Ressha"), QStringLiteral("Train")},
        {QStringLiteral("魔女"), QStringLiteral("Majo"), QStringLiteral("Witch")},
        {QStringLiteral("騎士"), QStringLiteral("Kishi"), QStringLiteral("Knight")},
        {QStringLiteral("幽霊"), QStringLiteral("Yuurei"), QStringLiteral("Ghost")},
        {QStringLiteral("人形"), QStringLiteral("Ningyou"), QStringLiteral("Doll")},
        {QStringLiteral("手紙"), QStringLiteral("Tegami"), QStringLiteral("Letter")},
        {QStringLiteral("夢"), QStringLiteral("Yume"), QStringLiteral("Dream")},
        {QStringLiteral("影"), QStringLiteral("Kage"), QStringLiteral("Shadow")},
        {QStringLiteral("炎"), QStringLiteral("Honoo"), QStringLiteral("Flame")},
        {QStringLiteral("歌"), QStringLiteral("Uta"), QStringLiteral("Song")},
        {QStringLiteral("庭"), QStringLiteral("Niwa"), QStringLiteral("Garden")},
        {QStringLiteral("島"), QStringLiteral("Shima"), QStringLiteral("Island")},
        {QStringLiteral("硝子"), QStringLiteral("Garasu"), QStringLiteral("Glass")},
        {QStringLiteral("金魚"), QStringLiteral("Kingyo"), QStringLiteral("Goldfish")},
        {QStringLiteral("雲"), QStringLiteral("Kumo"), QStringLiteral("Cloud")},
        {QStringLiteral("砂"), QStringLiteral("Suna"), QStringLiteral("Sand")},
        {QStringLiteral("羅針盤"), QStringLiteral("Rashinban"), QStringLiteral("Compass")},
        {QStringLiteral("観覧車"), QStringLiteral("Kanransha"), QStringLiteral("Ferris Wheel")},
        {QStringLiteral("喫茶店"), QStringLiteral("Kissaten"), QStringLiteral("Café")},
        {QStringLiteral("探偵"), QStringLiteral("Tantei"), QStringLiteral("Detective")},
        {QStringLiteral("錬金術"), QStringLiteral("Renkinjutsu"), QStringLiteral("Alchemy")},
        {QStringLiteral("飛行船"), QStringLiteral("Hikousen"), QStringLiteral("Airship")},
        {QStringLiteral("蜜柑"), QStringLiteral("Mikan"), QStringLiteral("Tangerine")},
    };
    return list;
}

// Each pattern gives a title in native, romaji and English forms, with an {A} slot and in some a
// {B} slot. The slots come in different orders across the forms, so filling them has to go by slot
// name, not position.
const QList<DemoTitlePattern> &DemoWords::titlePatterns()
{
    // Two entries have an empty English form, so an English title cannot be assumed for every
    // pattern.
    static const QList<DemoTitlePattern> list = {
        {QStringLiteral("{A}の{B}"), QStringLiteral("{A} no {B}"), QStringLiteral("The {B} of the {A}")},
        {QStringLiteral("{A}と{B}"), QStringLiteral("{A} to {B}"), QStringLiteral("{A} & {B}")},
        {QStringLiteral("{A}学園"), QStringLiteral("{A} Gakuen"), QStringLiteral("{A} Academy")},
        {QStringLiteral("僕と{A}の{B}"), QStringLiteral("Boku to {A} no {B}"), QStringLiteral("Me, the {A} and the {B}")},
        {QStringLiteral("{A}物語"), QStringLiteral("{A} Monogatari"), QStringLiteral("A {A} Tale")},
        {QStringLiteral("最後の{A}"), QStringLiteral("Saigo no {A}"), QStringLiteral("The Last {A}")},
        {QStringLiteral("{A}少女"), QStringLiteral("{A} Shoujo"), QStringLiteral("{A} Girl")},
        {QStringLiteral("異世界{A}"), QStringLiteral("Isekai {A}"), QStringLiteral("{A} from Another World")},
        {QStringLiteral("{A}探偵団"), QStringLiteral("{A} Tanteidan"), QStringLiteral("The {A} Detective Club")},
        {QStringLiteral("走れ！{A}"), QStringLiteral("Hashire! {A}"), QStringLiteral("Run, {A}!")},
        {QStringLiteral("{A}の{B}は眠らない"), QStringLiteral("{A} no {B} wa Nemuranai"), QStringLiteral("The {A}'s {B} Never Sleeps")},
        {QStringLiteral("{A}日和"), QStringLiteral("{A} Biyori"), QString()},
        {QStringLiteral("{A}さがし"), QStringLiteral("{A} Sagashi"), QStringLiteral("Looking for the {A}?")},
        {QStringLiteral("{A}屋さんの{B}"), QStringLiteral("{A}-ya-san no {B}"), QString()},
    };
    return list;
}

// Family names carry native and romaji forms only; the English field is left empty.
const QList<DemoWord> &DemoWords::familyNames()
{
    // Twenty names; makeDemoStaff checks uniqueness only on the romaji of family plus given name.
    static const QList<DemoWord> list = {
        {QStringLiteral("朝霧"), QStringLiteral("Asagiri"), {}}, {QStringLiteral("白石"), QStringLiteral("Shiraishi"), {}},
        {QStringLiteral("水瀬"), QStringLiteral("Minase"), {}},  {QStringLiteral("桐生"), QStringLiteral("Kiryuu"), {}},
        {QStringLiteral("星野"), QStringLiteral("Hoshino"), {}}, {QStringLiteral("天川"), QStringLiteral("Amakawa"), {}},
        {QStringLiteral("柊"), QStringLiteral("Hiiragi"), {}},   {QStringLiteral("久遠"), QStringLiteral("Kuon"), {}},
        {QStringLiteral("鳴海"), QStringLiteral("Narumi"), {}},  {QStringLiteral("藤咲"), QStringLiteral("Fujisaki"), {}},
        {QStringLiteral("神楽"), QStringLiteral("Kagura"), {}},  {QStringLiteral("月岡"), QStringLiteral("Tsukioka"), {}},
        {QStringLiteral("真壁"), QStringLiteral("Makabe"), {}},  {QStringLiteral("早乙女"), QStringLiteral("Saotome"), {}},
        {QStringLiteral("東雲"), QStringLiteral("Shinonome"), {}}, {QStringLiteral("霧島"), QStringLiteral("Kirishima"), {}},
        {QStringLiteral("七瀬"), QStringLiteral("Nanase"), {}},  {QStringLiteral("葛城"), QStringLiteral("Katsuragi"), {}},
        {QStringLiteral("雨宮"), QStringLiteral("Amamiya"), {}}, {QStringLiteral("宵宮"), QStringLiteral("Yoimiya"), {}},
    };
    return list;
}

// Given names also leave the English field empty.
const QList<DemoWord> &DemoWords::givenNames()
{
    // Twenty-four names. makeDemoCharacters draws from this list and familyNames without any
    // uniqueness check, so characters may share full names.
    static const QList<DemoWord> list = {
        {QStringLiteral("陽菜"), QStringLiteral("Hina"), {}},     {QStringLiteral("蒼"), QStringLiteral("Aoi"), {}},
        {QStringLiteral("湊"), QStringLiteral("Minato"), {}},     {QStringLiteral("凛"), QStringLiteral("Rin"), {}},
        {QStringLiteral("悠真"), QStringLiteral("Yuuma"), {}},    {QStringLiteral("紬"), QStringLiteral("Tsumugi"), {}},
        {QStringLiteral("律"), QStringLiteral("Ritsu"), {}},      {QStringLiteral("琴葉"), QStringLiteral("Kotoha"), {}},
        {QStringLiteral("颯"), QStringLiteral("Hayate"), {}},     {QStringLiteral("千尋"), QStringLiteral("Chihiro"), {}},
        {QStringLiteral("朔"), QStringLiteral("Saku"), {}},       {QStringLiteral("小春"), QStringLiteral("Koharu"), {}},
        {QStringLiteral("瑛太"), QStringLiteral("Eita"), {}},     {QStringLiteral("柚"), QStringLiteral("Yuzu"), {}},
        {QStringLiteral("灯"), QStringLiteral("Akari"), {}},      {QStringLiteral("迅"), QStringLiteral("Jin"), {}},
        {QStringLiteral("澪"), QStringLiteral("Mio"), {}},        {QStringLiteral("奏"), QStringLiteral("Kanade"), {}},
        {QStringLiteral("晴臣"), QStringLiteral("Haruomi"), {}},  {QStringLiteral("詩織"), QStringLiteral("Shiori"), {}},
        {QStringLiteral("航"), QStringLiteral("Wataru"), {}},     {QStringLiteral("真昼"), QStringLiteral("Mahiru"), {}},
        {QStringLiteral("ひより"), QStringLiteral("Hiyori"), {}}, {QStringLiteral("トオル"), QStringLiteral("Tooru"), {}},
    };
    return list;
}

// Dub names leave the native field empty, hold the first name in the romaji field and the surname
// in the English field; makeDemoStaff swaps them into given and family name.
const QList<DemoWord> &DemoWords::dubNames()
{
    // The length matters beyond picking: voicesFor takes the last dubNames().size() staff members
    // as the English actors, which holds only because makeDemoStaff appends exactly these names
    // after the Japanese staff.
    static const QList<DemoWord> list = {
        {{}, QStringLiteral("Maren"), QStringLiteral("Holloway")}, {{}, QStringLiteral("Dario"), QStringLiteral("Quent")},
        {{}, QStringLiteral("Tessa"), QStringLiteral("Brightwater")}, {{}, QStringLiteral("Owen"), QStringLiteral("Lark")},
        {{}, QStringLiteral("Priya"), QStringLiteral("Castellan")}, {{}, QStringLiteral("Felix"), QStringLiteral("Marrow")},
        {{}, QStringLiteral("Juno"), QStringLiteral("Ashby")},     {{}, QStringLiteral("Ramon"), QStringLiteral("Vell")},
    };
    return list;
}

// Genres are plain strings with no native or romaji forms.
const QStringList &DemoWords::genres()
{
    // Nineteen genres, kept in alphabetical order.
    static const QStringList list = {
        QStringLiteral("Action"),  QStringLiteral("Adventure"),    QStringLiteral("Comedy"),        QStringLiteral("Drama"),
        QStringLiteral("Ecchi"),   QStringLiteral("Fantasy"),      QStringLiteral("Hentai"),        QStringLiteral("Horror"),
        QStringLiteral("Mahou Shoujo"), QStringLiteral("Mecha"),   QStringLiteral("Music"),         QStringLiteral("Mystery"),
        QStringLiteral("Psychological"), QStringLiteral("Romance"), QStringLiteral("Sci-Fi"),       QStringLiteral("Slice of Life"),
        QStringLiteral("Sports"),  QStringLiteral("Supernatural"), QStringLiteral("Thriller"),
    };
    return list;
}

// Story lines are QString::arg templates with three placeholders: %1 always sits inside bold tags,
// and %2 and %3 are filled in by arg() in that order.
const QStringList &DemoWords::storyLines()
{
    // Lines hold HTML markup (bold, italic and line breaks), so any text built from them is HTML
    // rather than plain text.
    static const QStringList list = {
        QStringLiteral("When <b>%1</b> finds a %2 buried under the school garden, the quiet town begins to remember "
                       "a %3 it had promised to forget."),
        QStringLiteral("<b>%1</b> runs the last %2 shop on an island where every %3 is said to carry a wish."),
        QStringLiteral("Every night at 2:00, the %2 on the hill lights up, and <b>%1</b> is the only one who can see "
                       "the %3 waiting inside."),
        QStringLiteral("Exiled from the capital, <b>%1</b> crosses the desert with nothing but a broken %2 and a "
                       "stubborn %3.<br><br><i>No map. No plan. No way back.</i>"),
        QStringLiteral("The %2 club has one member left: <b>%1</b>. To save it, she needs four recruits, a festival "
                       "stage and a very patient %3."),
        QStringLiteral("<b>%1</b> wakes up in a world where the %2 decides who may speak, and the %3 has gone silent."),
    };
    return list;
}
