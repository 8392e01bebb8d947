// Client weapon prediction: every predicted command runs the server's weapon
// code on the state the server acknowledged, so the shooter sees the shot,
// its animation, clip and sound at once, and hands the predicted state back
// to the engine.
#include <cstring>

#include "cl_services.h"
#include "arsenal.h"
#include "com_weapons.h"
#include "crossbow.h"
#include "egon.h"
#include "gauss.h"
#include "glock.h"
#include "hornetgun.h"
#include "player.h"
#include "satchel.h"
#include "squeak.h"
#include "tripmine.h"
#include "usercmd.h"
#include "util.h"
#if VT_ZOMBIE_CLIENT
#include "zombie_weapons.h"
#endif

// The weapon code's view of the engine and of the game's globals.
enginefuncs_t g_engfuncs;
// Null until HUD_InitClientWeapons points it at Globals, so weapon code that reads the time must
// not run before that.
globalvars_t *gpGlobals;
char g_fIsPellar3D;

extern cvar_t *cl_lw;
extern float g_lastFOV;

namespace {

// Texts of the weapon code are offsets from this base: its literals lie in
// this library, so every offset fits.
const char kStringBase[] = "";

globalvars_t Globals;
// Predicted origin plus view offset from the last command that ran a weapon, written by
// HUD_SetLastOrg and read by HUD_GetLastOrg.
Vector previousorigin;
int initialized;
// Health at the last first-time run, as a whole number. It starts at 0, so the first positive
// health makes FollowHealth spawn the player.
int lasthealth;

CBasePlayer player;
// Entity variables for the player and the predicted weapons. HUD_PrepEntity hands the slots out in
// order and never takes one back: the player and 14 weapons use 15, and the zombie arsenal raises
// that to 23 of 32.
entvars_t ev[32];
int num_ents;
// Indexed by the identifier a weapon reports in GetItemInfo; null where no weapon is predicted, so
// users of an entry check it first.
CBasePlayerWeapon *g_pWpns[MAX_WEAPONS];

// The predicted weapons, in the order they are prepared. A new weapon of the
// arsenal is one more object here.
CGlock g_Glock;
CGauss g_Gauss;
CCrowbar g_Crowbar;
CHandGrenade g_HandGren;
CPython g_Python;
CMP5 g_Mp5;
CShotgun g_Shotgun;
CRpg g_Rpg;
CEgon g_Egon;
CSqueak g_Snark;
CSatchel g_Satchel;
CCrossbow g_Crossbow;
CHgun g_HornetGun;
CTripmine g_Tripmine;
#if VT_ZOMBIE_CLIENT
// The zombie modification's own arsenal.
CSwort g_Swort;
CMP41a g_Mp41a;
CUZI g_uzi;
CMinigun g_Minigun;
CEagel g_Eagel;
CShotgunA g_ShotgunA;
CShockRifle g_Shockrifle;
Cak47 g_Ak47;
#endif
// Order matters when two weapons report the same identifier: the later one replaces the earlier in
// g_pWpns. The list and the player together must fit in ev, because HUD_PrepEntity skips whatever
// comes after the last slot.
CBasePlayerWeapon *const kPredictedWeapons[] = {
    &g_Glock,
    &g_Gauss,
    &g_Crowbar,
    &g_HandGren,
    &g_Python,
    &g_Mp5,
    &g_Shotgun,
    &g_Rpg,
    &g_Egon,
    &g_Snark,
    &g_Satchel,
    &g_Crossbow,
    &g_HornetGun,
    &g_Tripmine,
#if VT_ZOMBIE_CLIENT
    &g_Swort,
    &g_uzi,
    &g_Minigun,
    &g_Mp41a,
    &g_ShotgunA,
    &g_Eagel,
    &g_Shockrifle,
    &g_Ak47,
#endif
};

enum { DEAD_DISCARDED = 5 };
// The revolver's view model shows its scope (body 1) in multiplayer.
enum { WEAPON_PYTHON_ID = 3 };
constexpr float kPrimaryFloor = -1.0f;
constexpr float kTimerFloor = -0.001f;

float AtLeast(float value, float floor) { return value < floor ? floor : value; }

// A float of the hand-over as a whole number, truncated; NaN reads as 0 and
// values past the int range stop at its ends.
int WholeNumber(float value) {
  // NaN is the one value that differs from itself.
  if (!(value == value)) return 0;
  // This is the largest float below 2^31. Converting a float outside the int range is undefined,
  // so the ends are handled before the cast.
  if (value >= 2147483520.0f) return 2147483647;
  if (value <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(value);
}

bool InAmmoTable(int type) { return type >= 0 && type < MAX_PLAYER_AMMO_SLOTS; }

// The predicted weapon of an identifier; none outside the table.
CBasePlayerWeapon *PredictedWeapon(int id) { return id >= 0 && id < MAX_WEAPONS ? g_pWpns[id] : nullptr; }

// What the player carries of an ammunition type; none outside the table.
int Carried(int type) { return InAmmoTable(type) ? player.m_rgAmmo[type] : 0; }

// Copies the acknowledged weapon records into the weapon objects. SaveWeapons is the reverse, so a
// field added to one needs its counterpart in the other. The hand-over has room for a single pair
// of ammunition types, so all predicted weapons receive the same pair.
void LoadWeapons(const local_state_s &from) {
  const clientdata_s &cd = from.client;
  const int secondary = WholeNumber(cd.vuser3[2]);
  const int primary = WholeNumber(cd.vuser4[0]);
  for (int id = 0; id < MAX_WEAPONS; ++id) {
    CBasePlayerWeapon *weapon = g_pWpns[id];
    if (!weapon) continue;
    const weapon_data_s &data = from.weapondata[id];
    weapon->m_iClip = data.m_iClip;
    weapon->m_flNextPrimaryAttack = data.m_flNextPrimaryAttack;
    weapon->m_flNextSecondaryAttack = data.m_flNextSecondaryAttack;
    weapon->m_flTimeWeaponIdle = data.m_flTimeWeaponIdle;
    weapon->m_fReloading = data.m_fInReload;
    weapon->m_fInSpecialReload = data.m_fInSpecialReload;
    weapon->m_chargeReady = data.iuser1;
    weapon->m_fInAttack = data.iuser2;
    weapon->m_fireState = data.iuser3;
    weapon->pev->weapon_timer = data.fuser1;
    weapon->m_flStartThrow = data.fuser2;
    weapon->m_flReleaseThrow = data.fuser3;
    weapon->m_iSecondaryAmmoType = secondary;
    weapon->m_iPrimaryAmmoType = primary;
  }
  // The table check matters because the type comes from the hand-over and is used as an index. If
  // both types are equal, the secondary count is written last and stays.
  if (InAmmoTable(primary)) player.m_rgAmmo[primary] = WholeNumber(cd.vuser4[1]);
  if (InAmmoTable(secondary)) player.m_rgAmmo[secondary] = WholeNumber(cd.vuser4[2]);
}

void LoadPlayer(const local_state_s &from, const usercmd_s &cmd, unsigned int random_seed) {
  const clientdata_s &cd = from.client;
  player.m_iRandomSeed = static_cast<int>(random_seed);
  player.m_afButtonLast = from.playerstate.oldbuttons;
  player.pev->button = cmd.buttons;
  // A bit is set where a button differs from the previous command. With old buttons 0011 and new
  // ones 0110, changed is 0101, pressed is 0100 and released is 0001.
  const int changed = player.m_afButtonLast ^ player.pev->button;
  player.m_afButtonPressed = changed & player.pev->button;
  player.m_afButtonReleased = changed & ~player.pev->button;
  player.pev->velocity = cd.velocity;
  player.pev->flags = cd.flags;
  player.pev->deadflag = cd.deadflag;
  player.pev->waterlevel = cd.waterlevel;
  player.pev->watertype = cd.watertype;
  g_iWaterLevel = cd.waterlevel;
  player.pev->client_max_speed = cd.maxspeed;
  player.pev->fov = cd.fov;
  player.pev->weapon_anim = cd.weaponanim;
  player.pev->viewmodel = cd.viewmodel;
  player.m_flNextAttack = cd.m_flNextAttack;
  player.m_flAmmoBurnTime = cd.fuser2;
  player.m_flAmmoChargeTime = cd.fuser3;
  player.ammo_9mm = WholeNumber(cd.vuser1[0]);
  player.ammo_357 = WholeNumber(cd.vuser1[1]);
  player.ammo_argrens = WholeNumber(cd.vuser1[2]);
  player.ammo_hornets = WholeNumber(cd.vuser2[0]);
  player.ammo_bolts = cd.ammo_nails;
  player.ammo_buckshot = cd.ammo_shells;
  player.ammo_uranium = cd.ammo_cells;
  player.ammo_rockets = cd.ammo_rockets;
}

// Reverse of LoadPlayer for the fields the weapon code may change. The timers are stored as they
// stand; HUD_WeaponsPostThink takes the command's duration off them afterwards.
void SaveClientData(clientdata_s &cd) {
  cd.viewmodel = player.pev->viewmodel;
  cd.fov = player.pev->fov;
  cd.weaponanim = player.pev->weapon_anim;
  cd.m_flNextAttack = player.m_flNextAttack;
  cd.fuser2 = player.m_flAmmoBurnTime;
  cd.fuser3 = player.m_flAmmoChargeTime;
  cd.maxspeed = player.pev->client_max_speed;
  cd.vuser1[0] = static_cast<float>(player.ammo_9mm);
  cd.vuser1[1] = static_cast<float>(player.ammo_357);
  cd.vuser1[2] = static_cast<float>(player.ammo_argrens);
  cd.vuser2[0] = static_cast<float>(player.ammo_hornets);
  cd.ammo_nails = player.ammo_bolts;
  cd.ammo_shells = player.ammo_buckshot;
  cd.ammo_cells = player.ammo_uranium;
  cd.ammo_rockets = player.ammo_rockets;
}

// Stores the weapon objects in the destination state and ages their timers by the command's length
// in seconds. Identifiers without a predicted weapon get a zeroed record; for the others m_iId is
// left as it already is in the destination.
void SaveWeapons(local_state_s &to, float seconds) {
  for (int id = 0; id < MAX_WEAPONS; ++id) {
    weapon_data_s &data = to.weapondata[id];
    CBasePlayerWeapon *weapon = g_pWpns[id];
    if (!weapon) {
      std::memset(&data, 0, sizeof(data));
      continue;
    }
    data.m_iClip = weapon->m_iClip;
    // With a 10 ms command, 0.25 becomes 0.24.
    data.m_flNextPrimaryAttack = AtLeast(weapon->m_flNextPrimaryAttack - seconds, kPrimaryFloor);
    data.m_flNextSecondaryAttack = AtLeast(weapon->m_flNextSecondaryAttack - seconds, kTimerFloor);
    data.m_flTimeWeaponIdle = AtLeast(weapon->m_flTimeWeaponIdle - seconds, kTimerFloor);
    data.m_fInReload = weapon->m_fReloading;
    data.m_fInSpecialReload = weapon->m_fInSpecialReload;
    data.iuser1 = weapon->m_chargeReady;
    data.iuser2 = weapon->m_fInAttack;
    data.iuser3 = weapon->m_fireState;
    data.fuser1 = AtLeast(weapon->pev->weapon_timer - seconds, kTimerFloor);
    data.fuser2 = weapon->m_flStartThrow;
    data.fuser3 = weapon->m_flReleaseThrow;
    // These two timers have no counterpart in the weapon object, so they are aged in place in the
    // destination record. They lie in raw bytes, at offsets 0 and 16, and memcpy reads them
    // without alignment or aliasing trouble.
    float timer28, timer44;
    std::memcpy(&timer28, data.reserved_28, sizeof(float));
    std::memcpy(&timer44, data.reserved_28 + 16, sizeof(float));
    timer28 = AtLeast(timer28 - seconds, kTimerFloor);
    timer44 = AtLeast(timer44 - seconds, kPrimaryFloor);
    std::memcpy(data.reserved_28, &timer28, sizeof(float));
    std::memcpy(data.reserved_28 + 16, &timer44, sizeof(float));

    // Each pass overwrites these four values, so those of the predicted weapon with the highest
    // identifier remain.
    clientdata_s &cd = to.client;
    cd.vuser3[2] = static_cast<float>(weapon->m_iSecondaryAmmoType);
    cd.vuser4[0] = static_cast<float>(weapon->m_iPrimaryAmmoType);
    cd.vuser4[1] = static_cast<float>(Carried(weapon->m_iPrimaryAmmoType));
    cd.vuser4[2] = static_cast<float>(Carried(weapon->m_iSecondaryAmmoType));
  }
}

// Dies or comes back as the acknowledged health says, once per command.
void FollowHealth(float health) {
  // Acts on the change, not the level: going from 100 to 0 calls Killed once, further commands at
  // 0 do nothing, and a return to 100 calls Spawn.
  if (health <= 0 && lasthealth > 0)
    player.Killed(nullptr, 0);
  else if (health > 0 && lasthealth <= 0)
    player.Spawn();
  lasthealth = WholeNumber(health);
}

// Reads the fields LoadPlayer has just filled, so it must be called after it. A missing view
// model, a nonzero g_iUser1 or a running attack delay each keep the weapon code from running.
bool MayRunWeapon() {
  return player.pev->deadflag != DEAD_DISCARDED && !CL_IsDead() && player.pev->viewmodel &&
         !g_iUser1 && player.m_flNextAttack <= 0;
}

void SwitchWeapon(const local_state_s &from, local_state_s &to, const usercmd_s &cmd, CBasePlayerWeapon *current) {
  const int selected = cmd.weapon_select;
  if (selected < 1 || selected >= MAX_WEAPONS || player.pev->deadflag == DEAD_DISCARDED) return;
  // A weapon can be selected when its acknowledged record carries its own identifier; a zeroed
  // record fails this test.
  if (from.weapondata[selected].m_iId != selected) return;
  CBasePlayerWeapon *next = g_pWpns[selected];
  if (!next || next == current) return;
  // The old weapon is holstered while it is still the active item, and the new one is deployed
  // once it has become so. This runs before SaveClientData, so what Deploy changes in the player's
  // saved fields reaches the destination state.
  if (player.m_pActiveItem) player.m_pActiveItem->Holster(0);
  player.m_pLastItem = player.m_pActiveItem;
  player.m_pActiveItem = next;
  next->Deploy();
  to.client.m_iId = selected;
}

}  // namespace

// Gives an entity its variables, then runs its Precache and Spawn, which need pev to be set. A
// non-null owner means the entity must be a CBasePlayerWeapon, since the cast below is unchecked;
// the player itself is passed with a null owner.
void HUD_PrepEntity(CBaseEntity *entity, CBasePlayer *owner) {
  if (num_ents >= static_cast<int>(sizeof(ev) / sizeof(ev[0]))) return;
  entvars_t *vars = &ev[num_ents++];
  std::memset(vars, 0, sizeof(*vars));
  entity->pev = vars;
  entity->Precache();
  entity->Spawn();
  if (!owner) return;
  auto *weapon = static_cast<CBasePlayerWeapon *>(entity);
  weapon->m_pPlayer = owner;
  ItemInfo info{};
  weapon->GetItemInfo(&info);
  if (info.id >= 0 && info.id < MAX_WEAPONS) g_pWpns[info.id] = weapon;
}

// Called for each predicted command but works once. The globals and the engine table must be in
// place before the first HUD_PrepEntity, because Precache and Spawn may call into them.
void HUD_InitClientWeapons() {
  if (initialized) return;
  initialized = 1;
  Globals.string_base = kStringBase;
  gpGlobals = &Globals;
  gpGlobals->time = gEngfuncs.get_client_time();
  HUD_InstallWeaponServices(&g_engfuncs);
  HUD_PrepEntity(&player, nullptr);
  for (CBasePlayerWeapon *weapon : kPredictedWeapons) HUD_PrepEntity(weapon, &player);
}

void HUD_GetLastOrg(float *org) {
  for (int i = 0; i < 3; ++i) org[i] = previousorigin[i];
}

// Needs g_finalstate, so it has to be called before HUD_WeaponsPostThink clears that pointer;
// otherwise the old origin stays.
void HUD_SetLastOrg() {
  if (g_finalstate) previousorigin = g_finalstate->playerstate.origin + g_finalstate->client.view_ofs;
}

void HUD_WeaponsPostThink(local_state_s *from, local_state_s *to, usercmd_s *cmd, double time,
                          unsigned int random_seed) {
  HUD_InitClientWeapons();
  gpGlobals->time = static_cast<float>(time);
  CBasePlayerWeapon *weapon = PredictedWeapon(from->client.m_iId);
  g_finalstate = to;
  // Runs ahead of LoadPlayer, so fields that Killed or Spawn touch and LoadPlayer also fills end
  // up with the acknowledged values.
  if (g_runfuncs) FollowHealth(to->client.health);
  // Without a predicted weapon in hand the destination state is left as the engine passed it.
  if (!weapon) {
    g_finalstate = nullptr;
    return;
  }

  LoadWeapons(*from);
  LoadPlayer(*from, *cmd, random_seed);
  // The index is in range here, since PredictedWeapon found a weapon for it. Identifier 0 leaves
  // the active item unchanged.
  if (from->client.m_iId) player.m_pActiveItem = g_pWpns[from->client.m_iId];
  // The launcher's guidance travels in the client data, not the weapon data.
  const bool launcherInHand = player.m_pActiveItem == &g_Rpg;
  if (launcherInHand) {
    g_Rpg.m_fSpotActive = WholeNumber(from->client.vuser2[1]);
    g_Rpg.m_cActiveRockets = WholeNumber(from->client.vuser2[2]);
  }

  if (MayRunWeapon()) weapon->ItemPostFrame();
  // Set first as the default; SwitchWeapon overwrites it when a switch happens.
  to->client.m_iId = from->client.m_iId;
  SwitchWeapon(*from, *to, *cmd, weapon);

  SaveClientData(to->client);
  // The flag was taken before the switch, so the guidance is also written back on the command that
  // puts the launcher away.
  if (launcherInHand) {
    to->client.vuser2[1] = static_cast<float>(g_Rpg.m_fSpotActive);
    to->client.vuser2[2] = static_cast<float>(g_Rpg.m_cActiveRockets);
  }
  if (g_runfuncs && HUD_GetWeaponAnim() != to->client.weaponanim) {
    const int body = weapon == g_pWpns[WEAPON_PYTHON_ID] && bIsMultiplayer() ? 1 : 0;
    HUD_SendWeaponAnim(to->client.weaponanim, body, 1);
  }
  // Timers are aged after the weapon code has run, so that code sees them as acknowledged. A msec
  // of 10 gives 0.01.
  const float seconds = static_cast<float>(cmd->msec) / 1000.0f;
  SaveWeapons(*to, seconds);
  to->client.m_flNextAttack = AtLeast(to->client.m_flNextAttack - seconds, kTimerFloor);
  to->client.fuser2 = AtLeast(to->client.fuser2 - seconds, kTimerFloor);
  to->client.fuser3 = AtLeast(to->client.fuser3 - seconds, kTimerFloor);
  HUD_SetLastOrg();
  g_finalstate = nullptr;
}

extern "C" void HUD_PostRunCmd(local_state_s *from, local_state_s *to, usercmd_s *cmd, int runfuncs, double time,
                               unsigned int random_seed) {
  // Must be set before the prediction step, which uses it to decide what may be heard or seen.
  g_runfuncs = runfuncs;
  if (cl_lw && cl_lw->value != 0)
    HUD_WeaponsPostThink(from, to, cmd, time, random_seed);
  else
    to->client.fov = g_lastFOV;

  // The push is taken off along the view direction, then the flag is cleared so that it applies
  // once. With forward (1, 0, 0) and g_flApplyVel 40, the x velocity drops by 200.
  if (g_irunninggausspred == 1) {
    Vector forward, right, up;
    gEngfuncs.angle_vectors(&v_angles.x, &forward.x, &right.x, &up.x);
    to->client.velocity = to->client.velocity - forward * g_flApplyVel * 5;
    g_irunninggausspred = 0;
  }
  // Kept for later commands that run with cl_lw off, which take their field of view from here.
  g_lastFOV = to->client.fov;
}
