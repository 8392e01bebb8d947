// The bot camera.
#include "bot_camera.h"

#include "bot.h"
#include "movewith.h"
#include "util.h"

namespace {
// Each player's camera, by client slot; not saved.
constexpr int kMaxClients = 32;
// Slots are entity indices starting at 1, so the array has one spare element and index 0 stays
// unused.
EHANDLE g_cameras[kMaxClients + 1];

// Gives null for a null player or an index outside 1 to 32, so callers test the result before they
// use it.
EHANDLE *CameraSlot(CBasePlayer *player) {
  if (!player) return nullptr;
  const int index = player->entindex();
  return index >= 1 && index <= kMaxClients ? &g_cameras[index] : nullptr;
}

constexpr const char *kCameraModel = "models/mechgibs.mdl";
}  // namespace

LINK_ENTITY_TO_CLASS(entity_botcam, CBotCam)

CBotCam *BotCameraOf(CBasePlayer *player) {
  EHANDLE *slot = CameraSlot(player);
  return slot ? static_cast<CBotCam *>(static_cast<CBaseEntity *>(*slot)) : nullptr;
}

void BotCamerasOff() {
  for (int i = 1; i <= gpGlobals->max_clients && i <= kMaxClients; ++i) {
    CBaseEntity *camera = g_cameras[i];
    if (camera) static_cast<CBotCam *>(camera)->Disconnect();
    // Disconnect clears the slot only when it still has a watcher, so it is cleared here for the
    // other case too.
    g_cameras[i] = nullptr;
  }
}

Vector BotCameraPoint(CBasePlayer *bot) {
  UTIL_MakeVectors(bot->pev->v_angle);
  const Vector eyes = bot->pev->origin + bot->pev->view_ofs;
  TraceResult tr;
  // The trace skips the bot itself, because it starts inside the bot's own box.
  UTIL_TraceLine(eyes, eyes + gpGlobals->forward * -16 + gpGlobals->up * 10, dont_ignore_monsters, bot->edict(),
                 &tr);
  return tr.end_position;
}

// The watcher's present state is saved as the state to give back. A camera he already has must be
// disconnected first, or its hidden, non-solid state would be saved as his own.
CBotCam *CBotCam::Create(CBasePlayer *player, CBasePlayer *bot) {
  CBotCam *camera = GetClassPtr(static_cast<CBotCam *>(nullptr));
  g_engfuncs.precache_model(kCameraModel);
  camera->m_pPlayer = player;
  camera->m_pBot = bot;
  entvars_t *watcher = player->pev;
  camera->m_iSavedSolid = watcher->solid;
  camera->m_flSavedTakeDamage = watcher->takedamage;
  camera->m_fSavedNoDraw = watcher->effects & EF_NODRAW;
  watcher->effects |= EF_NODRAW;
  watcher->solid = SOLID_NOT;
  watcher->takedamage = DAMAGE_NO;
  player->m_iHideHUD |= HIDEHUD_ALL;
  // Spawn places the camera and switches the view through the two handles, so they must be set by
  // now.
  camera->Spawn();
  if (EHANDLE *slot = CameraSlot(player)) *slot = camera;
  return camera;
}

void CBotCam::Spawn() {
  pev->classname = MAKE_STRING("entity_botcam");
  CBasePlayer *player = m_pPlayer;
  if (m_pBot) Follow();
  if (player) g_engfuncs.set_view(player->edict(), edict());
  g_engfuncs.set_model(edict(), kCameraModel);
  pev->movetype = MOVETYPE_FLY;
  pev->solid = SOLID_NOT;
  pev->takedamage = DAMAGE_NO;
  pev->renderamt = 0;
  if (player) player->EnableControl(0);
  SetTouch(nullptr);
  SetThink(&CBotCam::IdleThink);
  SetNextThink(0.1f);
}

void CBotCam::Follow() {
  CBasePlayer *bot = m_pBot;
  UTIL_SetOrigin(this, BotCameraPoint(bot));
  pev->angles = bot->pev->v_angle;
  pev->fixangle = 1;
}

void CBotCam::IdleThink() {
  CBasePlayer *bot = m_pBot;
  CBasePlayer *player = m_pPlayer;
  // A watcher who left ends the camera; nothing is given back to him.
  if (!player || !(player->pev->flags & FL_CLIENT)) {
    // With this handle null, Disconnect skips the restoring half and just removes the entity.
    m_pPlayer = nullptr;
    Disconnect();
    return;
  }
  // BotThink reads DAMAGE_NO on a bot the same way, as a player who has left.
  if (!bot || bot->pev->takedamage == DAMAGE_NO) {
    Disconnect();
    return;
  }
  Follow();
  g_engfuncs.set_view(player->edict(), edict());
  SetNextThink(0);
}

void CBotCam::Disconnect() {
  if (CBasePlayer *player = m_pPlayer) {
    g_engfuncs.set_view(player->edict(), player->edict());
    entvars_t *watcher = player->pev;
    // A watcher who was hidden before the camera started stays hidden.
    if (!m_fSavedNoDraw) watcher->effects &= ~EF_NODRAW;
    watcher->solid = m_iSavedSolid;
    watcher->takedamage = m_flSavedTakeDamage;
    player->m_iHideHUD &= ~HIDEHUD_ALL;
    player->EnableControl(1);
    if (EHANDLE *slot = CameraSlot(player)) *slot = nullptr;
  }
  m_pBot = nullptr;
  m_pPlayer = nullptr;
  SetThink(nullptr);
  UTIL_Remove(this);
}
