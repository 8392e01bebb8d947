#pragma once
// The user messages the server sends to the client library's HUD. The engine
// numbers each name when it is registered; the numbers are kept in the gmsg
// globals, 0 until then.

#include <cstddef>

extern int gmsgSelAmmo;
extern int gmsgCurWeapon;
extern int gmsgGeigerRange;
extern int gmsgFlashlight;
extern int gmsgFlashBattery;
extern int gmsgHealth;
extern int gmsgDamage;
extern int gmsgBattery;
extern int gmsgTrain;
extern int gmsgHudText;
extern int gmsgSayText;
extern int gmsgTextMsg;
extern int gmsgWeaponList;
extern int gmsgResetHUD;
extern int gmsgInitHUD;
extern int gmsgShowGameTitle;
extern int gmsgDeathMsg;
extern int gmsgScoreInfo;
extern int gmsgTeamInfo;
extern int gmsgTeamScore;
extern int gmsgGameMode;
extern int gmsgMOTD;
extern int gmsgServerName;
extern int gmsgAmmoPickup;
extern int gmsgWeapPickup;
extern int gmsgItemPickup;
extern int gmsgHideWeapon;
extern int gmsgSetFOV;
extern int gmsgShowMenu;
extern int gmsgShake;
extern int gmsgFade;
extern int gmsgAmmoX;
extern int gmsgTeamNames;
extern int gmsgStatusText;
extern int gmsgStatusValue;
// Registered on first use only (the logo impulse).
extern int gmsgLogo;
#ifdef VT_FRAMEWORK
// The framework's world effects and display, its status icons and music.
extern int gmsgSetFog;
extern int gmsgKeyedDLight;
extern int gmsgSetSky;
extern int gmsgHUDColor;
extern int gmsgAddShine;
extern int gmsgParticle;
extern int gmsgNVG;
extern int gmsgNVGActivate;
extern int gmsgStatusIcon;
extern int gmsgPlayMP3;
extern int gmsgBumpLight;
#endif
#ifdef VT_QUILLARY
// Quillary's music, played and stopped on one client.
extern int gmsgPlayMP3;
extern int gmsgStopMP3;
#endif

// One registered message: its name, its payload size in bytes (-1: variable)
// and where its number is kept.
struct UserMessageDefinition {
  const char *name;
  int size;
  int *type;
};
extern const UserMessageDefinition gUserMessages[];
extern const int gUserMessageCount;

// Registers every message once per library load, however often it is called.
void LinkUserMessages();

// The longest payload the engine carries in one user message.
enum { MAX_USER_MSG_DATA = 192 };

// Writes a text as one string of the message being built, cut to `room`
// bytes with its terminator (at most a whole message's payload).
void WriteBoundedString(const char *text, size_t room);

#if defined(VT_FRAMEWORK) || defined(VT_QUILLARY)
// Sends one client "PlayMP3" with the track's name, cut to what the message
// holds.
void SendPlayMP3(struct edict_s *client, const char *track);
#endif
