#pragma once
// The heads-up display: the element base, the elements and the one `gHUD`
// that owns them, their list, the HUD sprite table and the screen.

#include "cl_dll.h"

enum {
  HUD_ACTIVE = 1,        // thought and drawn outside intermission
  HUD_INTERMISSION = 2,  // drawn during intermission
};
enum { MAX_PLAYERS = 64, HUD_SPRITE_NAME = 24 };

// Number flags of DrawHudNumber and GetNumWidth.
enum {
  DHN_DRAWZERO = 1,
  DHN_2DIGITS = 2,
  DHN_3DIGITS = 4,
};

class CHudBase {
 public:
  int m_x = 0;
  int m_y = 0;
  int m_type = 0;
  int m_flags = 0;

  virtual ~CHudBase() = default;
  virtual int Init() = 0;
  virtual int VidInit() { return 0; }
  virtual int Draw(float time) { return 0; }
  virtual void Think() {}
  virtual void Reset() {}
  virtual void InitHUDData() {}
};

// The elements. Each registers itself in Init; what else an element does comes
// with its own part of the display.
struct WEAPON {
  char szName[128];
  int iAmmoType;
  int iAmmo2Type;
  int iMax1;
  int iMax2;
  int iSlot;
  int iSlotPos;
  int iFlags;
  int iId;
  int iClip;
  HSPRITE hActive;
  wrect_t rcActive;
  HSPRITE hInactive;
  wrect_t rcInactive;
  HSPRITE hAmmo;
  wrect_t rcAmmo;
  HSPRITE hAmmo2;
  wrect_t rcAmmo2;
  HSPRITE hCrosshair;
  wrect_t rcCrosshair;
  HSPRITE hAutoaim;
  wrect_t rcAutoaim;
  HSPRITE hZoomedCrosshair;
  wrect_t rcZoomedCrosshair;
  HSPRITE hZoomedAutoaim;
  wrect_t rcZoomedAutoaim;
};

// The weapon menu's grid: slots (columns) and positions in each, the same
// number of both. The base game's client has the smaller grid. The slot
// table keeps one spare row and column, which the weapon list accepts but
// the menu's scans mostly leave alone.
#if VT_ZOMBIE_CLIENT
constexpr int kWeaponGrid = 6;
// The furthest position a second press of a slot key moves down to.
constexpr int kLastNextPosition = kWeaponGrid;
#else
constexpr int kWeaponGrid = 5;
constexpr int kLastNextPosition = kWeaponGrid - 1;
#endif
enum { MAX_WEAPONS = 32, MAX_WEAPON_SLOTS = kWeaponGrid + 1, MAX_AMMO_TYPES = 32 };

class WeaponsResource {
 public:
  WEAPON rgWeapons[MAX_WEAPONS];
  WEAPON *rgSlots[MAX_WEAPON_SLOTS][MAX_WEAPON_SLOTS];
  int riAmmo[MAX_AMMO_TYPES];
  int iOldWeaponBits;

  void Init();
  void Reset();
  void LoadWeaponSprites(WEAPON *weapon);
  void LoadAllWeaponSprites();
  // A weapon record by id; none outside the table.
  WEAPON *GetWeapon(int id);
  int CountAmmo(int type) const;
  int HasAmmo(const WEAPON *weapon) const;
  WEAPON *GetFirstPos(int slot);
  WEAPON *GetNextActivePos(int slot, int position);
  HSPRITE *GetAmmoPicFromWeapon(int type, wrect_t &rect);
  void SelectSlot(int slot, int advance, int direction);
  void RebuildSlots(int weapon_bits);
};

extern WeaponsResource gWR;
// The highlighted weapon; null when the menu is closed, kMenuOpenNoHighlight
// when it is open with nothing highlighted.
extern WEAPON *gpActiveSel;
extern WEAPON *gpLastSel;
extern WEAPON *const kMenuOpenNoHighlight;
extern HSPRITE ghsprBuckets;
extern int giBucketWidth, giBucketHeight, giABWidth, giABHeight;

client_sprite_t *GetSpriteList(client_sprite_t *list, const char *key, int resolution, int count);
int DrawBar(int x, int y, int width, int height, float fraction);
void DrawAmmoBar(WEAPON *weapon, int x, int y, int width, int height);

enum { MAX_HISTORY = 12 };
enum { HISTSLOT_EMPTY, HISTSLOT_AMMO, HISTSLOT_WEAP, HISTSLOT_ITEM };

struct HIST_ITEM {
  int type;
  float DisplayTime;  // HUD time at which the row disappears
  int iCount;
  int iId;
};

// The pick-up history along the right edge.
class HistoryResource {
 public:
  HIST_ITEM rgHistory[MAX_HISTORY];
  int iHistoryGap = 0;
  int iCurrentHistorySlot = 0;

  void Reset();
  void AddToHistory(int type, int id, int count = 0);
  void AddToHistory(int type, const char *name, int count = 0);
  void CheckClearHistory();
  int DrawAmmoHistory(float time);

 private:
  // Takes the next row, starting again at the bottom when the list would
  // climb too high; answers its index.
  int NextSlot();
};
extern HistoryResource gHR;
extern int HISTORY_DRAW_TIME;

class CHudAmmo : public CHudBase {
 public:
  float m_fFade = 0;
  WEAPON *m_pWeapon = nullptr;
  int m_HUD_bucket0 = -1;
  int m_HUD_selection = -1;

  ~CHudAmmo() override = default;
  int Init() override;
  int VidInit() override;
  int Draw(float time) override;
  void Think() override;
  void Reset() override;

  void SlotInput(int slot);
  void UserCmd_Close();
  void UserCmd_NextWeapon();
  void UserCmd_PrevWeapon();
  int DrawWList(float time);
  // The weapon sprite resolution: the screen's, capped by the HUD list.
  int SpriteResolution() const;

  int MsgFunc_CurWeapon(const char *name, int size, void *buffer);
  int MsgFunc_WeaponList(const char *name, int size, void *buffer);
  int MsgFunc_AmmoX(const char *name, int size, void *buffer);
  int MsgFunc_AmmoPickup(const char *name, int size, void *buffer);
  int MsgFunc_WeapPickup(const char *name, int size, void *buffer);
  int MsgFunc_ItemPickup(const char *name, int size, void *buffer);
  int MsgFunc_HideWeapon(const char *name, int size, void *buffer);
};

// One kind of damage shown in the stack of icons; x and y 0 when not placed.
struct DAMAGE_IMAGE {
  float fExpire;
  int x, y;
};

class CHudHealth : public CHudBase {
 public:
  int Init() override;
  int VidInit() override;
  int Draw(float time) override;
  void Reset() override;
  int MsgFunc_Health(const char *name, int size, void *buffer);
  int MsgFunc_Damage(const char *name, int size, void *buffer);
  // (250, 0, 0) below 26 health, else the HUD colour.
  void GetPainColor(int &r, int &g, int &b) const;
  void CalcDamageDirection(const Vector &from);
  void UpdateTiles(float time, int bits);
  void DrawDamage(float time);
  void DrawPain(float time);

  int m_iHealth = 0;
  int m_HUD_dmg_bio = 0;  // the first damage icon (after "dmg_bio")
  int m_HUD_cross = 0;
  float m_fAttackFront = 0, m_fAttackRear = 0, m_fAttackLeft = 0, m_fAttackRight = 0;
  float m_fFade = 0;
  HSPRITE m_hSprite = 0;  // the pain indicators
  DAMAGE_IMAGE m_dmg[12] = {};
  int m_bitsDamage = 0;
};

// The overview map's settings, as its file gives them.
struct overviewInfo_t {
  char map[64];
  Vector origin;
  float zoom;
  int layers;
  float layersHeights[1];
  char layersImages[1][255];
  int rotated;
  int insetWindowX;
  int insetWindowY;
  int insetWindowHeight;
  int insetWindowWidth;
};

// One segment of a camera path: the position bends along a quadratic curve
// whose middle point follows from the neighbouring waypoints, angles and
// field of view blend linearly, and the time may ease in and out.
class CInterpolation {
 public:
  virtual ~CInterpolation();

  void SetViewAngles(const Vector &start, const Vector &end);
  void SetFOVs(float start, float end);
  void SetSmoothing(bool start, bool end);
  void SetWaypoints(const Vector *previous, const Vector &start, const Vector &end, const Vector *next);
  void Interpolate(float fraction, Vector *position, Vector *angles, float *fov) const;
  void BezierInterpolatePoint(float fraction, Vector &position) const;
  void InterpolateAngle(float fraction, Vector &angles) const;

  Vector m_fromPoint;
  Vector m_toPoint;
  Vector m_fromAngles;
  Vector m_toAngles;
  Vector m_bendPoint;
  float m_fromFov;
  float m_toFov;
  bool m_easeIn;
  bool m_easeOut;
};

// The midpoint of the closest points of two lines (point and direction
// each); false, writing nothing, when the lines are parallel.
bool GetPointBetweenLines(Vector &result, const Vector &p1, const Vector &d1, const Vector &p2, const Vector &d2);
// One icon of the overview map: a player or where one died. A marker
// without an entity is free.
struct overviewEntity_t {
  HSPRITE hSprite;
  struct cl_entity_s *entity;
  double killTime;  // client time after which it goes
};

// One point of a director's camera path.
struct cameraWayPoint_t {
  float time;  // client time in seconds
  Vector position;
  Vector angle;
  float fov;
  int flags;  // 2 ease the start of the segment beginning here, 4 its end
};

// Spectator modes, the values of g_iUser1.
enum {
  OBS_CHASE_LOCKED = 1,
  OBS_CHASE_FREE = 2,
  OBS_ROAMING = 3,
  OBS_IN_EYE = 4,
  OBS_MAP_FREE = 5,
  OBS_MAP_CHASE = 6,
};
enum { MAX_CAM_WAYPOINTS = 32, MAX_DIRECTOR_TEXTS = 8, MAX_OVERVIEW_ENTITIES = 128 };

// What a spectator sees and does: modes, the watched player, the keys as
// spectator controls, and the broadcast director's commands.
class CHudSpectator : public CHudBase {
 public:
  int Init() override;
  int VidInit() override;
  int Draw(float time) override;
  void Reset() override;
  void InitHUDData() override;
  float GetFOV() const { return m_spectatorFov; }
  void SetModes(int main, int inset);
  void HandleButtonsDown(int buttons);
  void HandleButtonsUp(int buttons);
  void FindNextPlayer(bool reverse);
  void DirectorMessage(int size, void *buffer);
  void DeathMessage(int victim);
  // The director's camera for free roaming; false when it has none.
  bool GetDirectorCamera(Vector &position, Vector &angles);
  void SetSpectatorStartPosition();
  void AddWaypoint(float time, const Vector &position, const Vector &angles, float fov, int flags);
  void SetWayInterpolation(const cameraWayPoint_t *previous, const cameraWayPoint_t *start,
                           const cameraWayPoint_t *end, const cameraWayPoint_t *next);
  bool IsActivePlayer(const cl_entity_s *entity) const;
  // Reads "overviews/<level>.txt" into m_overview; false when it is missing or wrong.
  bool ParseOverviewFile();
  void LoadMapSprites();
  // The overview map in the pass the view is drawing, then its markers' expiry.
  void DrawOverview();
  void DrawOverviewLayer();
  void DrawOverviewEntities();
  // Puts an icon on a player the engine is about to draw; false when all markers are taken.
  bool AddOverviewEntity(int type, struct cl_entity_s *entity, const char *model_name);

  // Console commands.
  void SpectatorMode();
  void SpectatorSpray();
  void SpectatorHelp();
  void SpectatorMenu();
  void ToggleScores();

  int m_drawPass = 0;  // set by the view: 0 the main view, 1 the inset
  client_textmessage_t m_directorTexts[MAX_DIRECTOR_TEXTS] = {};
  char m_directorTextBuffers[MAX_DIRECTOR_TEXTS][128] = {};
  int m_nextDirectorText = 0;
  overviewInfo_t m_overview{};
  overviewEntity_t m_overviewMarkers[MAX_OVERVIEW_ENTITIES] = {};
  int m_directorFlags = 0;
  float m_overviewZoom = 1;
  Vector m_overviewCenter{0, 0, 0};
  cvar_t *m_drawNames = nullptr;
  cvar_t *m_drawCone = nullptr;
  cvar_t *m_drawStatus = nullptr;
  cvar_t *m_autoDirector = nullptr;
  cvar_t *m_pip = nullptr;
  int m_pathActive = 0;
  int m_chaseEntity = 0;
  int m_pathIndex = 0;
  int m_pathCount = 0;
  Vector m_startOrigin{0, 0, 0};
  Vector m_startAngles{0, 0, 0};
  CInterpolation m_pathSegment;
  float m_labelPos[MAX_PLAYERS][3] = {};  // screen x, y and 1 when shown on the overview map, -1 when not
  HSPRITE m_playerSprite = 0, m_playerSpriteBlue = 0, m_playerSpriteRed = 0, m_deadSprite = 0;
  HSPRITE m_tileSprite = 0, m_beamSprite = 0, m_cameraSprite = 0, m_crosshairSprite = 0;
  wrect_t m_crosshairRect{0, 0, 0, 0};
  struct model_s *m_mapSprite = nullptr;  // the overview's picture; none without a layer
  float m_nextInputTime = 0;
  float m_spectatorFov = 0;
  float m_zoomStep = 0;
  float m_panStep = 0;
  int m_lastPrimary = 0;
  int m_lastSecondary = 0;
  cameraWayPoint_t m_path[MAX_CAM_WAYPOINTS] = {};

  // A bound of the overview file's inset window (a sum of its numbers) on a
  // screen scaled by `scale`, truncated to whole pixels; what no int holds
  // is held at the nearest bound.
  static int InsetPixels(long long units, float scale);

 private:
  int InsetMode() const;
  void SetInsetMode(int mode);
  void JumpTo(const Vector &origin, const Vector &angles);
  void ShowModeTitle(int mode);
  void SetModeCrosshair(int mode);
  void ClearSpectatorState();
  // Takes the first free marker; false when all are taken.
  bool AddOverviewMarker(HSPRITE sprite, struct cl_entity_s *entity, double kill_time);
};

class CHudGeiger : public CHudBase {
 public:
  int Init() override;
  int VidInit() override { return 1; }
  int Draw(float time) override;
  int MsgFunc_Geiger(const char *name, int size, void *buffer);
  int m_iGeigerRange = 0;  // 0: silent
};

class CHudBattery : public CHudBase {
 public:
  int Init() override;
  int VidInit() override;
  int Draw(float time) override;
  int MsgFunc_Battery(const char *name, int size, void *buffer);
  HSPRITE m_hSprite1 = 0, m_hSprite2 = 0;  // the empty and the full suit
  int m_iEmpty = -1, m_iFull = -1;        // their places in the HUD sprite table
  int m_iBat = 0;
  float m_fFade = 0;
  int m_iHeight = 0;  // the full icon's bottom less the empty one's top
};

class CHudTrain : public CHudBase {
 public:
  int Init() override;
  int VidInit() override;
  int Draw(float time) override;
  int MsgFunc_Train(const char *name, int size, void *buffer);
  HSPRITE m_hSprite = 0;
  int m_iPos = 0;  // the lever's position; 0 no train
};

class CHudFlashlight : public CHudBase {
 public:
  int Init() override;
  int VidInit() override;
  int Draw(float time) override;
  void Reset() override;
  int MsgFunc_Flashlight(const char *name, int size, void *buffer);
  int MsgFunc_FlashBat(const char *name, int size, void *buffer);
  HSPRITE m_hSprite1 = 0, m_hSprite2 = 0, m_hBeam = 0;  // empty, full, beam
  int m_iEmpty = -1, m_iFull = -1, m_iBeam = -1;        // their places in the HUD sprite table
  float m_flBat = 1;
  int m_iBat = 100;
  int m_fOn = 0;
  int m_iWidth = 0;
  int m_lastShown = -1;  // the indicator's state last told; -1 before the first draw
};

enum { maxHUDMessages = 16 };

// The scan state of the titles message being drawn.
struct message_parms_t {
  client_textmessage_t *pMessage;
  float time;  // local time of the message
  int x, y;
  int totalWidth, totalHeight;
  int width;
  int lines;
  int lineLength;
  int length;
  int r, g, b;
  int text;
  int fadeBlend;
  float charTime;
  float fadeTime;
};

class CHudMessage : public CHudBase {
 public:
  client_textmessage_t *m_pMessages[maxHUDMessages] = {};
  float m_startTime[maxHUDMessages] = {};
  message_parms_t m_parms{};
  float m_gameTitleTime = 0;
  client_textmessage_t *m_pGameTitle = nullptr;
  int m_HUD_title_life = -1;  // "title_tane"
  int m_HUD_title_half = -1;  // "title_vel"

  int Init() override;
  int VidInit() override;
  int Draw(float time) override;
  void Reset() override;
  int MsgFunc_HudText(const char *name, int size, void *buffer);
  int MsgFunc_GameTitle(const char *name, int size, void *buffer);

  float FadeBlend(float fadein, float fadeout, float hold, float localTime);
  int XPosition(float x, int width, int totalWidth);
  int YPosition(float y, int height);
  void MessageAdd(const char *name, float time);
  void MessageAdd(client_textmessage_t *newMessage);
  void MessageDrawScan(client_textmessage_t *message, float time);
  void MessageScanStart();
  void MessageScanNextChar();
};

enum { MAX_STATUSTEXT_LENGTH = 128, MAX_STATUSBAR_VALUES = 8, MAX_STATUSBAR_LINES = 2 };

// Two lines describing what the crosshair points at, built from the server's
// templates with numbered sections and number and player-name placeholders.
class CHudStatusBar : public CHudBase {
 public:
  int Init() override;
  int VidInit() override { return 1; }
  int Draw(float time) override;
  void Reset() override;
  int MsgFunc_StatusText(const char *name, int size, void *buffer);
  int MsgFunc_StatusValue(const char *name, int size, void *buffer);
  void ParseStatusString(int line);

  char m_szStatusText[MAX_STATUSBAR_LINES][MAX_STATUSTEXT_LENGTH] = {};  // the templates
  char m_szStatusBar[MAX_STATUSBAR_LINES][MAX_STATUSTEXT_LENGTH] = {};   // the lines shown
  int m_iStatusValues[MAX_STATUSBAR_VALUES] = {};                        // value 0 is always 1
  int m_bReparseString = 0;
  float *m_pflNameColors[MAX_STATUSBAR_LINES] = {};
  cvar_t *m_centerId = nullptr;
};

// One line of the kill feed; icon 0 marks a free line, -1 a weapon without a sprite.
struct DeathNoticeItem {
  char szKiller[64];
  char szVictim[64];
  int iId;
  int iSuicide;
  int iTeamKill;
  int iNonPlayerKill;
  float flDisplayTime;  // HUD time the line ends
  float *KillerColor;
  float *VictimColor;
};
enum { MAX_DEATHNOTICES = 4 };
// Four lines shown; the fifth stays empty and fills the last place as lines move up.
extern DeathNoticeItem rgDeathNoticeList[MAX_DEATHNOTICES + 1];
extern int DEATHNOTICE_DISPLAY_TIME;

class CHudDeathNotice : public CHudBase {
 public:
  int Init() override;
  int VidInit() override;
  int Draw(float time) override;
  void InitHUDData() override;
  int MsgFunc_DeathMsg(const char *name, int size, void *buffer);
  int m_HUD_d_skull = -1;
};

// The chat lines: five shown, the sixth always empty as the scroll source.
enum { MAX_LINES = 5, MAX_CHARS_PER_LINE = 256 };
extern char g_szLineBuffer[MAX_LINES + 1][MAX_CHARS_PER_LINE];
extern float *g_pflNameColors[MAX_LINES + 1];
extern int g_iNameLengths[MAX_LINES + 1];
extern float flScrollTime;
extern int Y_START;
extern int line_height;
// The colour of HUD text drawn in text mode 1 (0 to 1 each).
extern float g_hud_text_color[3];

class CHudSayText : public CHudBase {
 public:
  cvar_t *m_HUD_saytext = nullptr;
  cvar_t *m_HUD_saytext_time = nullptr;

  int Init() override;
  void InitHUDData() override;
  int VidInit() override { return 1; }
  int Draw(float time) override;
  int MsgFunc_SayText(const char *name, int size, void *buffer);
  void SayTextPrint(const char *text, int length, int sender);
  void EnsureTextFitsInOneLineAndWrapIfHaveTo(int line);
};
// Moves the chat lines up one place (and a continuation with its line);
// answers how many lines went into the console.
int ScrollTextUp();

extern char g_szPrelocalisedMenuString[512];
extern char g_szMenuString[512];

class CHudMenu : public CHudBase {
 public:
  int m_fMenuDisplayed = 0;
  int m_bitsValidSlots = 0;
  float m_flShutoffTime = -1;
  int m_fWaitingForMore = 0;

  int Init() override;
  void InitHUDData() override;
  int VidInit() override { return 1; }
  void Reset() override;
  int Draw(float time) override;
  void SelectMenuItem(int item);
  int MsgFunc_ShowMenu(const char *name, int size, void *buffer);
};

class CHudAmmoSecondary : public CHudBase {
 public:
  int m_HUD_ammoicon = 0;
  int m_iAmmoAmounts[4] = {-1, -1, -1, -1};
  float m_fFade = 0;

  ~CHudAmmoSecondary() override = default;
  int Init() override;
  int VidInit() override { return 1; }
  int Draw(float time) override;
  void Reset() override { m_fFade = 0; }
  int MsgFunc_SecAmmoVal(const char *name, int size, void *buffer);
  int MsgFunc_SecAmmoIcon(const char *name, int size, void *buffer);
};

class CHudTextMessage : public CHudBase {
 public:
  int Init() override;
  int VidInit() override { return 1; }
  static char *LocaliseTextString(const char *msg, char *dst_buffer, int buffer_size);
  static char *BufferedLocaliseTextString(const char *msg);
  static const char *LookupString(const char *msg, int *msg_dest = nullptr);
  int MsgFunc_TextMsg(const char *name, int size, void *buffer);
};

void StripEndNewlineFromString(char *text);
void ConvertCRtoNL(char *text);

enum { MAX_ICONSPRITES = 4, MAX_ICONSPRITENAME_LENGTH = 24 };
// One status icon; handle 0 marks a free slot.
struct icon_sprite_t {
  char szSpriteName[MAX_ICONSPRITENAME_LENGTH];
  HSPRITE spr;
  wrect_t rc;
  unsigned char r, g, b;
};

class CHudStatusIcons : public CHudBase {
 public:
  int Init() override;
  int VidInit() override { return 1; }
  int Draw(float time) override;
  void Reset() override;
  int MsgFunc_StatusIcon(const char *name, int size, void *buffer);
  void EnableIcon(const char *name, unsigned char r, unsigned char g, unsigned char b);
  void DisableIcon(const char *name);
  icon_sprite_t m_IconList[MAX_ICONSPRITES] = {};
};

#if VT_ZOMBIE_CLIENT
// Hooks the particle systems' message and owns their manager; the systems
// are drawn by the transparent triangle pass.
class CHudParticle : public CHudBase {
 public:
  ~CHudParticle() override;
  int Init() override;
  int VidInit() override;
  int Draw(float) override { return 1; }
  int MsgFunc_Particle(const char *name, int size, void *buffer);
};
#endif

class CHudScoreboard : public CHudBase {
 public:
  int Init() override;
  int VidInit() override { return 1; }
  int Draw(float time) override;
  void InitHUDData() override;
  int MsgFunc_ScoreInfo(const char *name, int size, void *buffer);
  int MsgFunc_TeamInfo(const char *name, int size, void *buffer);
  int MsgFunc_TeamScore(const char *name, int size, void *buffer);
  void UserCmd_ShowScores();
  void UserCmd_HideScores();
  // Highlights, for ten seconds, whoever killed the local player.
  void DeathMsg(int killer, int victim);
  // Draws the rows of the team's players ("" those without a team, null
  // everyone) from `row` on; answers the row after them.
  int DrawPlayers(int base, float row, int indent, const char *team);

  int m_iNumTeams = 0;
  int m_iLastKilledBy = 0;
  int m_fLastKillTime = 0;  // whole seconds of HUD time the highlight lasts until
  int m_localPlayer = 0;    // index of the local player among 1..63
  int m_showScores = 0;
  cvar_t *m_background = nullptr;
  cvar_t *m_showPacketLoss = nullptr;

 private:
  void SumTeams();
  int NextTeam() const;
};

class CHudMOTD : public CHudBase {
 public:
  int Init() override;
  int VidInit() override { return 1; }
  int Draw(float time) override;
  void Reset() override;
  int MsgFunc_MOTD(const char *name, int size, void *buffer);
  float m_scroll = 0;
  unsigned char m_shown = 0;
  char m_szMOTD[1536] = {};
  int m_iLines = 0;
  int m_iMaxLength = 0;
};

struct HUDLIST {
  CHudBase *element;
  HUDLIST *next;
};

// One shiny floor rectangle: a sprite laid flat just above the floor whose
// texture follows the viewer like a reflection. The list is owned by gHUD.
class CShinySurface {
 public:
  CShinySurface(int scale, float alpha, float min_x, float max_x, float min_y, float max_y, float z,
                const char *sprite_name);
  void Draw(const Vector &view_origin);
  // This surface and every one behind it, with the render state they need.
  void DrawAll(const Vector &view_origin);

  float m_fMinX, m_fMinY, m_fMaxX, m_fMaxY, m_fZ;
  signed char m_fScale;  // the message's byte: above 127 reads as negative
  float m_fAlpha;
  HSPRITE m_hsprSprite = 0;  // loaded when first drawn
  char m_szSprite[128];
  CShinySurface *m_next = nullptr;
};
// More surfaces than any level has; further ones are not kept.
enum { MAX_SHINY_SURFACES = 256 };

class CHud {
 public:
  ~CHud();

  HUDLIST *m_elementList = nullptr;
  HSPRITE m_logoSprite = 0;
  int m_logoShown = 0;
  client_sprite_t *m_spriteList = nullptr;
  int m_spriteCount = 0;
  int m_spriteListCount = 0;
  float m_zoomSensitivity = 0;
  int m_concussion = 0;
  float m_time = 0;
  float m_previousTime = 0;
  double m_timeDelta = 0;
  Vector m_origin{0, 0, 0};
  Vector m_angles{0, 0, 0};
  int m_keyBits = 0;
  int m_hideFlags = 0;
  int m_fov = 0;
  int m_teamplay = 0;
  int m_resolution = 0;
  int m_maxResolution = 0;
  int m_numberOffsetY = 0;
  cvar_t *m_captureMouse = nullptr;
  cvar_t *m_drawHud = nullptr;
  cvar_t *m_allowHd = nullptr;
#if VT_ZOMBIE_CLIENT
  CShinySurface *m_shinySurfaces = nullptr;
  Vector m_skyPosition{0, 0, 0};
  int m_skyMode = 0;
#endif
  int m_fontHeight = 0;
#if VT_ZOMBIE_CLIENT
  int m_hudColor = 0;
#endif
  HSPRITE *m_spriteHandles = nullptr;
  wrect_t *m_spriteRects = nullptr;
  char (*m_spriteNames)[HUD_SPRITE_NAME] = nullptr;
  cvar_t *m_defaultFov = nullptr;

  CHudAmmo m_ammo;
  CHudHealth m_health;
  CHudSpectator m_spectator;
  CHudGeiger m_geiger;
  CHudBattery m_battery;
  CHudTrain m_train;
  CHudFlashlight m_flashlight;
  CHudMessage m_message;
  CHudStatusBar m_statusBar;
  CHudDeathNotice m_deathNotice;
  CHudSayText m_sayText;
  CHudMenu m_menu;
  CHudAmmoSecondary m_ammoSecondary;
  CHudTextMessage m_textMessage;
  CHudStatusIcons m_statusIcons;
#if VT_ZOMBIE_CLIENT
  CHudParticle m_particle;
#endif
  CHudScoreboard m_scoreboard;
  CHudMOTD m_motd;

  SCREENINFO m_screenInfo{};
  int m_weaponBits = 0;
  int m_weaponSelectBlocked = 0;
  int m_intermission = 0;
  int m_numberZeroIndex = -1;
  int m_overlayFlags = 0;

  void Init();
  void VidInit();
  void Think();
  int Redraw(float time, int intermission);
  int UpdateClientData(client_data_t *data, float time);

  void AddHudElem(CHudBase *element);
  int GetSpriteIndex(const char *name) const;
  // The handle and rectangle of a HUD sprite; an index outside the table (the
  // -1 of a failed look-up) gives handle 0 and an empty rectangle.
  HSPRITE GetSprite(int index) const;
  const wrect_t &GetSpriteRect(int index) const;
  float GetSensitivity() const { return m_zoomSensitivity; }
  void GetAllPlayersInfo();
  // The sprite resolution for a screen, before the list's limit.
  int ScreenResolution(int width, int height) const;
  // The colour of HUD numbers and icons.
  void GetHudColor(int &r, int &g, int &b) const;

  int MsgFunc_ResetHUD(const char *name, int size, void *buffer);
  int MsgFunc_InitHUD(const char *name, int size, void *buffer);
  int MsgFunc_SetFOV(const char *name, int size, void *buffer);
  int MsgFunc_Logo(const char *name, int size, void *buffer);
  int MsgFunc_GameMode(const char *name, int size, void *buffer);
  int MsgFunc_Concuss(const char *name, int size, void *buffer);
  int MsgFunc_ViewMode(const char *name, int size, void *buffer);
#if VT_ZOMBIE_CLIENT
  int MsgFunc_HUDColor(const char *name, int size, void *buffer);
  int MsgFunc_PlayMP3(const char *name, int size, void *buffer);
  int MsgFunc_SetFog(const char *name, int size, void *buffer);
  int MsgFunc_KeyedDLight(const char *name, int size, void *buffer);
  int MsgFunc_AddShine(const char *name, int size, void *buffer);
  int MsgFunc_SetSky(const char *name, int size, void *buffer);
#endif
  // The steps of Init and VidInit in which the zombie modification's client
  // differs: each does nothing (or answers none) on the base game's client,
  // and the zombie client's layer (cl_dll/zombie/) defines it again.

  // Hooks the messages of what the server sets of the view (HUD colour, fog,
  // keyed lights, shine, sky, music), with the HUD's starting colour, and the
  // command that stops the music.
  void HookMapEffects();
  // Hooks the messages taken and dropped: answered as handled, never read.
  void HookSwallowedMessages();
  // The particle element, where the client has one.
  CHudBase *ParticleElement();
  // Frees the map's shiny surfaces, where the client keeps any.
  void DeleteShinySurfaces();

  // Text and number drawing.
  int DrawHudString(int x, int y, int right_limit, const char *text, int r, int g, int b);
  int DrawHudStringReverse(int right_x, int y, int left_limit, const char *text, int r, int g, int b);
  int DrawHudNumberString(int right_x, int y, int left_limit, int number, int r, int g, int b);
  int DrawHudStringLen(const char *text) const;
  int DrawHudNumber(int x, int y, int flags, int number, int r, int g, int b);
  int GetNumWidth(int number, int flags) const;
  void DrawDarkRectangle(int x, int y, int width, int height);

 private:
  void DrawDigit(int x, int y, int digit, int r, int g, int b);
  void FreeElementList();
  void RunElements(void (CHudBase::*step)());
};

extern CHud gHUD;
extern float g_lastFOV;
extern float g_demozoom;
extern float in_fov;
extern cvar_t *hud_textmode;
extern cvar_t *cl_lw;
extern cvar_t *cl_viewbob;
#if VT_ZOMBIE_CLIENT
extern cvar_t *cl_rollangle;
extern cvar_t *cl_rollspeed;
#endif
extern hud_player_info_t g_PlayerInfoList[MAX_PLAYERS + 1];

// Score and team of each player (indexes 1 to 64), as the scoreboard keeps them.
struct extra_player_info_t {
  short frags;
  short deaths;
  short playerclass;
  short teamnumber;
  char teamname[16];
};
extern extra_player_info_t g_PlayerExtraInfo[MAX_PLAYERS + 1];

// A team of the scoreboard (numbers 1 to 64), as its players' names make it up.
enum { MAX_TEAMS = 64, MAX_TEAM_NAME = 16 };
struct team_info_t {
  char name[MAX_TEAM_NAME];
  short frags;
  short deaths;
  short ping;
  short packetloss;
  short ownteam;
  short players;
  int already_drawn;
  int scores_overriden;  // the server's "TeamScore" holds, not the players' sum
  int teamnumber;
};
extern team_info_t g_TeamInfo[MAX_TEAMS + 1];
extern float g_ColorBlue[3], g_ColorRed[3], g_ColorGreen[3], g_ColorYellow[3], g_ColorGrey[3];
// A player's team colour; the grey of no team for an index outside 1..64.
float *GetClientColor(int client_index);

float HUD_GetFOV();
int DrawUtfString(int x, int y, int right_limit, const char *text, int r, int g, int b);
void ScaleColors(int &r, int &g, int &b, int alpha);

// Whether the player wears the suit (weapon bit 31), without which most of the HUD stays dark.
bool HUD_WearsSuit();
// The width of the HUD's digits ("number_0").
int HUD_DigitWidth();
// Chooses a sprite in a colour and draws it additively.
void HUD_DrawSprite(HSPRITE sprite, int x, int y, const wrect_t *rect, int r, int g, int b);

// Hooks a user message to a member handler of one of gHUD's elements.
#define HOOK_ELEMENT_MESSAGE(element, name)                                         \
  gEngfuncs.hook_user_msg(#name, [](const char *n, int size, void *buffer) -> int { \
    return gHUD.element.MsgFunc_##name(n, size, buffer);                            \
  })

// Hooks a user message to a member handler of gHUD.
#define HOOK_HUD_MESSAGE(name)                                                     \
  gEngfuncs.hook_user_msg(#name, [](const char *n, int size, void *buffer) -> int { \
    gHUD.MsgFunc_##name(n, size, buffer);                                          \
    return 1;                                                                      \
  })
