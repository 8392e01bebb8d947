// The user message registry.
#include "user_messages.h"

#include <cstdio>

#include "extdll.h"
#include "library_data.h"
#include "util.h"

// Holds the numbers of the HUD messages and the table that ties each message name and payload size
// to the variable receiving its number. LinkUserMessages walks that table and stores what the
// engine returns through each row's pointer, so it must run before a sender such as SendPlayMP3
// uses a number. WriteBoundedString is the helper that keeps a text within the payload limit while
// a message is being built.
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
// Has no row in the table below, so LinkUserMessages leaves it at 0.
int gmsgLogo = 0;
#ifdef VT_QUILLARY
int gmsgPlayMP3 = 0;
int gmsgStopMP3 = 0;
#endif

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
#ifdef VT_FRAMEWORK
    {"SetFog", 9, &gmsgSetFog},
    {"KeyedDLight", -1, &gmsgKeyedDLight},
    {"SetSky", 7, &gmsgSetSky},
    {"HUDColor", 4, &gmsgHUDColor},
    {"AddShine", -1, &gmsgAddShine},
    {"Particle", -1, &gmsgParticle},
#endif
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
#ifdef VT_FRAMEWORK
    {"NVG", 2, &gmsgNVG},  // registered only: nothing writes or reads it
    {"NVGActivate", 2, &gmsgNVGActivate},
#endif
    {"TeamNames", -1, &gmsgTeamNames},
#ifdef VT_FRAMEWORK
    {"StatusIcon", -1, &gmsgStatusIcon},
#endif
#ifdef VT_QUILLARY
    {"PlayMP3", -1, &gmsgPlayMP3},  // a music track's name
    {"StopMP3", 0, &gmsgStopMP3},
#endif
    {"StatusText", -1, &gmsgStatusText},
    {"StatusValue", 3, &gmsgStatusValue},
#ifdef VT_FRAMEWORK
    {"PlayMP3", -1, &gmsgPlayMP3},
    {"BumpLight", -1, &gmsgBumpLight},  // registered only
#endif
};
// Counted here because other files see the array without its bound, and its rows vary with the
// profile switches.
const int gUserMessageCount = sizeof(gUserMessages) / sizeof(gUserMessages[0]);

void WriteBoundedString(const char *text, size_t room) {
  char copy[MAX_USER_MSG_DATA];
  // A larger room is lowered to the buffer: 500 becomes 192, which leaves 191 characters and the
  // terminator.
  if (room > sizeof(copy)) room = sizeof(copy);
  // Passing the text as an argument keeps percent signs in it literal, and a null text is sent as
  // an empty string. With room 5, "health" goes out as "heal".
  std::snprintf(copy, room, "%s", text ? text : "");
  g_engfuncs.write_string(copy);
}

#if defined(VT_FRAMEWORK) || defined(VT_QUILLARY)
void SendPlayMP3(edict_t *client, const char *track) {
  g_engfuncs.message_begin(MSG_ONE, gmsgPlayMP3, nullptr, client);
  // The track name is the whole payload, so it may take all the room.
  WriteBoundedString(track, MAX_USER_MSG_DATA);
  g_engfuncs.message_end();
}
#endif

void LinkUserMessages() {
  // A number already stored means an earlier call did the work.
  if (gmsgSelAmmo) return;
  for (const UserMessageDefinition &m : gUserMessages) {
    // A name refused here keeps the number 0 in its variable.
    if (!LibraryRegistersMessage(m.name)) continue;
    *m.type = g_engfuncs.register_user_message(m.name, m.size);
  }
}
