// The user message registry.
#include "user_messages.h"

#include "extdll.h"

int gmsgSelAmmo = 0;
int gmsgCurWeapon = 0;
int gmsgGeigerRange = 0;
int gmsgFlashlight = 0;
int gmsgFlashBattery = 0;
int gmsgHealth = 0;
int gmsgDamage = 0;
int gmsgBattery = 0;
int gmsgTrain = 0;
int gmsgHudText = 0;
int gmsgSayText = 0;
int gmsgTextMsg = 0;
int gmsgWeaponList = 0;
int gmsgResetHUD = 0;
int gmsgInitHUD = 0;
int gmsgShowGameTitle = 0;
int gmsgDeathMsg = 0;
int gmsgScoreInfo = 0;
int gmsgTeamInfo = 0;
int gmsgTeamScore = 0;
int gmsgGameMode = 0;
int gmsgMOTD = 0;
int gmsgServerName = 0;
int gmsgAmmoPickup = 0;
int gmsgWeapPickup = 0;
int gmsgItemPickup = 0;
int gmsgHideWeapon = 0;
int gmsgSetFOV = 0;
int gmsgShowMenu = 0;
int gmsgShake = 0;
int gmsgFade = 0;
int gmsgAmmoX = 0;
int gmsgTeamNames = 0;
int gmsgStatusText = 0;
int gmsgStatusValue = 0;
int gmsgLogo = 0;

// In registration order; the first entry guards the whole registration.
const UserMessageDefinition gUserMessages[] = {
    {"SelAmmo", 4, &gmsgSelAmmo},
    {"CurWeapon", 3, &gmsgCurWeapon},
    {"Geiger", 1, &gmsgGeigerRange},
    {"Flashlight", 2, &gmsgFlashlight},
    {"FlashBat", 1, &gmsgFlashBattery},
    {"Health", 1, &gmsgHealth},
    {"Damage", 12, &gmsgDamage},
    {"Battery", 2, &gmsgBattery},
    {"Train", 1, &gmsgTrain},
    {"HudText", -1, &gmsgHudText},
    {"SayText", -1, &gmsgSayText},
    {"TextMsg", -1, &gmsgTextMsg},
    {"WeaponList", -1, &gmsgWeaponList},
    {"ResetHUD", 1, &gmsgResetHUD},
    {"InitHUD", 0, &gmsgInitHUD},
    {"GameTitle", 1, &gmsgShowGameTitle},
    {"DeathMsg", -1, &gmsgDeathMsg},
    {"ScoreInfo", 9, &gmsgScoreInfo},
    {"TeamInfo", -1, &gmsgTeamInfo},
    {"TeamScore", -1, &gmsgTeamScore},
    {"GameMode", 1, &gmsgGameMode},
    {"MOTD", -1, &gmsgMOTD},
    {"ServerName", -1, &gmsgServerName},
    {"AmmoPickup", 2, &gmsgAmmoPickup},
    {"WeapPickup", 1, &gmsgWeapPickup},
    {"ItemPickup", -1, &gmsgItemPickup},
    {"HideWeapon", 1, &gmsgHideWeapon},
    {"SetFOV", 1, &gmsgSetFOV},
    {"ShowMenu", -1, &gmsgShowMenu},
    {"ScreenShake", 6, &gmsgShake},
    {"ScreenFade", 10, &gmsgFade},
    {"AmmoX", 2, &gmsgAmmoX},
    {"TeamNames", -1, &gmsgTeamNames},
    {"StatusText", -1, &gmsgStatusText},
    {"StatusValue", 3, &gmsgStatusValue},
};
const int gUserMessageCount = sizeof(gUserMessages) / sizeof(gUserMessages[0]);

void LinkUserMessages() {
  if (gmsgSelAmmo) return;
  for (const UserMessageDefinition &m : gUserMessages) *m.type = g_engfuncs.register_user_message(m.name, m.size);
}
