// sm_amd64: the stock game with the Sweetmaw changes.
#include "library_data.h"

extern const GameLibraryData g_LibraryData = {"sm_amd64", "f026236-dirty", "sweetmaw"};
