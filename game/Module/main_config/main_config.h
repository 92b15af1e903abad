#pragma once
// The global settings every module reads. C++ reserves the original spellings (`_W`, `__isDebug`),
// so they live here with their leading underscores dropped (and `__HitTestAlha` spelled HitTestAlpha:
// the name is the code's own, no file, text or server uses it).
#include <memory>
#include <string>

#include "eng/json.h"

namespace eng {
class Group;
}

namespace g {

extern int app_ver;                   // `__app_ver`: sent to the server as app_ver
extern std::string userInfoDataFile;  // `__userInfoDataFile`: the cached account's file name
extern std::string default_message;   // `__default_message`: default text of every share post
extern float W;                       // `_W`: layout width (content width)
extern float H;                       // `_H`: the whole screen's height in content units
extern float SH;                      // `_SH`: vertical offset of the launch picture
extern std::string device_id;         // `__device_id`
extern std::string urlBase;           // the game server's base address, ending in "side/bloomreap/"

extern const char* const ImgDir;
extern const char* const AudioDir;
extern const char* const JsonDir;

extern bool isDebug;       // `__isDebug`: debug output on
extern bool isTested;      // `__isTested`: test mode, the server can switch it on
extern bool isDeveloped;   // `__isDeveloped`: no share, review or video incentives
extern float HitTestAlpha;  // `__HitTestAlha`: opacity of the invisible tap areas
extern eng::Json share_data;  // `__share_data`: server-supplied share texts
extern eng::Json userData;    // the decoded "userInfo.text", set by the start scene

// The server address used when none is given on the command line.
extern const char* const defaultUrlBase;

} // namespace g

// Loads the configuration module once: the settings above (from the device and the renderer), then
// the debug output. Later calls do nothing.
void loadMainConfig();
