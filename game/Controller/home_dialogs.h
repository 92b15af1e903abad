#pragma once
// The native dialogs of the home screen, with their texts exactly as the player sees them (most end
// in runs of blanks that belong to the text).
#include <string>
#include <vector>

struct DialogText {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
};

namespace home_dialogs {
const DialogText& noFlowers();
const DialogText& placeholderRaise();
const DialogText& placeholderAds();
const DialogText& feverRunning();
const DialogText& recovering();
const DialogText& feverBackOffer();
const DialogText& plainShare();
const DialogText& feverBack();
const DialogText& photoReward();
const DialogText& plainPhoto();
const DialogText& phaseClearOffer();
const DialogText& dailyOffer();
const DialogText& heartGranted();
const DialogText& alreadyShared();
}  // namespace home_dialogs
