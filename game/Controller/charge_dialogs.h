#pragma once
// The gathering screen's dialogs, as the player reads them (trailing blanks belong to the texts).
#include <string>
#include <vector>

namespace charge_dialogs {

struct Dialog {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
};

// The first button of the two no-hearts dialogs, which opens the shop.
inline const std::string kShopButton = "去商店";

inline const Dialog spendConfirm{"☆回复收集的心☆            ", "要消费回复收集的心，回复全部的花吗？                     ", {"是   ", "否      "}};
inline const Dialog noHearts{"☆回复收集的心☆            ", "没有回复收集的心。消费回复收集的心，可回复全部的花。                                                ", {kShopButton, "取消         "}};
inline const Dialog fieldEmpty{"等待时间中推荐      ", "使用回复收集的心，可立刻聚集花！                           ", {"使用回复收集的心            ", "打发时间   ", "暂不         "}};
inline const Dialog spendConfirmFieldEmpty{"☆回复收集的心☆            ", "要消费回复收集的心，回复全部的花么？                     ", {"是   ", "否      "}};
inline const Dialog noHeartsFieldEmpty{"☆回复收集的心☆            ", "回复收集的心没有了。消费回复收集的心便可回复花。                                                ", {kShopButton, "取消         "}};
inline const Dialog capShare{"☆收集上限UP      ☆", "通过SNS分享提升花的上限吗？                     ", {"分享         ", "暂不         "}};
inline const Dialog video{"☆回复☆", "要看动画来回复吗？            ", {"看哦", "暂不         "}};
inline const Dialog refillShare{"☆回复☆", "通过SNS分享便可回复。            ", {"分享         ", "暂不         "}};
inline const Dialog refillWait{"☆回复☆", "回复准备中。。", {"分享         ", "暂不         "}};
inline const Dialog placeholder{"准备中", "升级预定追加。            ", {"OK"}};
inline const Dialog placeholderFieldEmpty{"准备中", "升级预定追加               ", {"OK"}};
inline const Dialog notEnough{"", "收集回复的心不够。                     ", {"OK"}};
inline const Dialog heartUsed{"", "使用了收集回复的心。                  ", {"OK"}};
inline const Dialog heartsShort{"", "回复的心收集不够。                     ", {"OK"}};
inline const Dialog spendFailed{"", "回复的心收集消费失败。                        ", {"OK"}};
inline const Dialog heartGranted{"", "回复收集的心。                           ", {"OK"}};
inline const Dialog alreadyShared{"", "已分享。            ", {"OK"}};
inline const Dialog refilled{"", "已经回复      ", {"OK"}};
inline const Dialog capRaised{"", "花上限增加了            ", {"OK"}};

// The spend's own troubles, where the player would otherwise see nothing happen.
// Pressed before the get-item reply brought the spend's deal token.
inline const Dialog spendNotReady{"", "正在确认回复收集的心。\n请稍后再试。", {"OK"}};
// The spend's record could not be written: nothing was spent.
inline const Dialog spendNotSaved{"", "无法保存消费记录。\n没有消费回复收集的心。", {"OK"}};
// Another window of the game uses the same save folder and its hearts.
inline const Dialog journalBusy{"☆回复收集的心☆", "这些存档正在另一个窗口中使用。\n那个窗口关闭之前，\n这里不能使用回复收集的心。", {"OK"}};
// A success reply whose record had already been settled: the heart went back to the account.
inline const Dialog heartReturned{"", "这颗回复收集的心已经退还。\n花没有回复。", {"OK"}};
// A success reply whose record could not be marked: the heart comes back at the next start.
inline const Dialog heartReturnsLater{"", "无法保存消费记录。\n回复收集的心将在下次启动时退还。", {"OK"}};

} // namespace charge_dialogs
