// The global settings' storage, kept apart from the configuration step so modules that only read
// a setting do not pull in the device and the renderer.
#include "Module/main_config/main_config.h"

#include "config.h"

namespace g {

int app_ver = 0;
std::string userInfoDataFile;
std::string default_message;
float W = config::contentWidth;
float H = config::contentHeight;
float SH = 0;
std::string device_id;
std::string urlBase;

const char* const ImgDir = "Images/";
const char* const AudioDir = "Audio/";
const char* const JsonDir = "Json/";

bool isDebug = false;
bool isTested = false;
bool isDeveloped = true;
float HitTestAlpha = 0;
eng::Json share_data;
eng::Json userData;

const char* const defaultUrlBase = "http://127.0.0.1:8080/side/bloomreap/";

} // namespace g
