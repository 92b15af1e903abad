/*
 * Supplies the home dialogs' texts as shared constants. Each function builds its dialog on the
 * first call and returns a reference to that same object afterwards, so callers may keep the
 * reference while the program runs. The padded labels are copied in at that first call, so no
 * static initialiser in another source file may call these functions.
 */
#include "Controller/home_dialogs.h"

namespace {
// A text followed by n blanks; the counts are part of the texts.
std::string blanks(const char* text, size_t n) { return std::string(text) + std::string(n, ' '); }

// The count is blanks added, not a total width: this label is one character plus three spaces.
// Code that compares labels must include them.
const std::string kYes = blanks("是", 3);
const std::string kNo = blanks("否", 6);
const std::string kShare = blanks("分享", 9);
const std::string kLater = blanks("慢慢来", 12);
const char* const kOk = "OK";
const char* const kShareTitle = "☆SNS分享哦☆";
}  // namespace

namespace home_dialogs {
const DialogText& noFlowers() {
    static const DialogText d{blanks("花不够。", 9),
                              blanks("在收集页面收集花吧！使用回复收集的心，很快就能收集到花了。", 39),
                              {blanks("收集花", 6), blanks("打发时间", 3), blanks("现在先不", 3)}};
    return d;
}
// The wording differs from placeholderAds in word order, so the two are not interchangeable.
const DialogText& placeholderRaise() {
    static const DialogText d{"准备中", blanks("预定升级追加", 15), {kOk}};
    return d;
}
const DialogText& placeholderAds() {
    static const DialogText d{"准备中", blanks("升级预定追加", 15), {kOk}};
    return d;
}
const DialogText& feverRunning() {
    static const DialogText d{"☆经验值2倍☆", blanks("经验值2倍。", 15), {kOk}};
    return d;
}
const DialogText& recovering() {
    static const DialogText d{"☆回复中☆", blanks("经验值2倍回复中", 3), {kOk}};
    return d;
}
const DialogText& feverBackOffer() {
    static const DialogText d{"☆经验值2倍回复☆", blanks("通过SNS分享，回复距离经验值2倍的时间吗？", 18), {kYes, kNo}};
    return d;
}
const DialogText& plainShare() {
    static const DialogText d{kShareTitle, blanks("要将游戏画面通过SNS分享么？", 12), {kYes, kNo}};
    return d;
}
const DialogText& feverBack() {
    static const DialogText d{"", blanks("经验值2倍可以使用了", 21), {kOk}};
    return d;
}
// This message promises double experience for sharing, while plainPhoto only asks; the choice
// between them must match what is granted.
const DialogText& photoReward() {
    static const DialogText d{kShareTitle, blanks("要分享游戏画面，获得双倍经验值继续游戏吗？", 25), {kYes, kNo}};
    return d;
}
const DialogText& plainPhoto() {
    static const DialogText d{kShareTitle, blanks("要通过SNS分享游戏画面么？", 15), {kYes, kNo}};
    return d;
}
const DialogText& phaseClearOffer() {
    static const DialogText d{"☆仅限现在的特殊机会☆",
                              blanks("发推特可获得回复收集的心。", 45) +
                                  blanks("\n\n※取消的话，通过下个故事前都不会再显示。", 21),
                              {kShare, kLater}};
    return d;
}
const DialogText& dailyOffer() {
    static const DialogText d{"☆1天1次的特别机会哟☆", blanks("1天1次发推特可获得一个回复收集的心", 30), {kShare, kLater}};
    return d;
}
const DialogText& heartGranted() {
    static const DialogText d{"", blanks("回复收集的心", 30), {kOk}};
    return d;
}
const DialogText& alreadyShared() {
    static const DialogText d{"", blanks("已分享", 15), {kOk}};
    return d;
}
}  // namespace home_dialogs
