// Music started or stopped on the first client's CD player, and the camera
// that takes over a player's view for a while.
#include <cstdio>
#include <cstdlib>

#include "pathcorner.h"
#include "player.h"
#include "trigger_camera.h"
#include "triggers.h"
#include "util.h"

namespace {

enum { kFirstTrack = -1, kLastTrack = 30 };
constexpr float kCdAudioFirstLook = 1.0f;
constexpr float kCdAudioLookInterval = 0.5f;

// The track number is the client's to play: -1 stops the music.
void PlayCDTrack(int track) {
  if (track < kFirstTrack || track > kLastTrack) {
    ALERT(at_console, "TriggerCDAudio - Track %d out of range\n", track);
    return;
  }
  CBaseEntity *client = UTIL_PlayerByIndex(1);
  if (!client) return;
  if (track == -1) {
    g_engfuncs.client_command(client->edict(), "%s", "cd stop\n");
    return;
  }
  char command[32];
  std::snprintf(command, sizeof(command), "cd play %3d\n", track);
  g_engfuncs.client_command(client->edict(), "%s", command);
}

}  // namespace

// --- music --------------------------------------------------------------------------------

// A volume that plays its track once, for the first player in it or a use.
class CTriggerCDAudio : public CBaseTrigger {
 public:
  void Spawn() override { InitTrigger(); }
  void Touch(CBaseEntity *other) override {
    if (other && other->IsPlayer()) PlayTrack();
  }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override { PlayTrack(); }

 private:
  void PlayTrack() {
    PlayCDTrack(UTIL_WholeNumber(pev->health));
    SetTouch(nullptr);
    UTIL_Remove(this);
  }
};

LINK_ENTITY_TO_CLASS(trigger_cdaudio, CTriggerCDAudio)

// A point that plays its track once, when used or when the first client
// comes within its radius (kept in `scale`).
class CTargetCDAudio : public CPointEntity {
 public:
  void Spawn() override {
    pev->movetype = MOVETYPE_NONE;
    pev->solid = SOLID_NOT;
    if (pev->scale > 0) SetNextThink(kCdAudioFirstLook);
  }
  void KeyValue(KeyValueData *kvd) override {
    if (FStrEq(kvd->szKeyName, "radius")) {
      pev->scale = UTIL_TextToFloat(kvd->szValue);
      kvd->fHandled = 1;
    } else {
      CPointEntity::KeyValue(kvd);
    }
  }
  // Looks again until the first client comes near, also while nobody has
  // joined yet.
  void Think() override {
    SetNextThink(kCdAudioLookInterval);
    CBaseEntity *client = UTIL_PlayerByIndex(1);
    if (client && (client->pev->origin - pev->origin).Length() <= pev->scale) PlayTrack();
  }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override { PlayTrack(); }

 private:
  void PlayTrack() {
    PlayCDTrack(UTIL_WholeNumber(pev->health));
    UTIL_Remove(this);
  }
};

LINK_ENTITY_TO_CLASS(target_cdaudio, CTargetCDAudio)

// --- trigger_camera --------------------------------------------------------------------------

namespace {
enum { SF_CAMERA_PLAYER_POSITION = 1, SF_CAMERA_PLAYER_TARGET = 2, SF_CAMERA_PLAYER_TAKECONTROL = 4 };
constexpr float kDefaultCameraRate = 500;
constexpr float kCameraTurnGain = 40 * 0.01f;  // of the remaining angle, per second
constexpr float kCameraDamping = 0.8f;
constexpr float kCameraStillSpeed = 10;
constexpr int kRenderTransTexture = 2;
}  // namespace

LINK_ENTITY_TO_CLASS(trigger_camera, CTriggerCamera)

TYPEDESCRIPTION CTriggerCamera::m_SaveData[] = {
    DEFINE_FIELD(CTriggerCamera, m_hPlayer, ftHandle),
    DEFINE_FIELD(CTriggerCamera, m_hTarget, ftHandle),
    DEFINE_FIELD(CTriggerCamera, m_pentPath, ftHandle),
    DEFINE_FIELD(CTriggerCamera, m_sPath, ftString),
    DEFINE_FIELD(CTriggerCamera, m_flWait, ftFloat),
    DEFINE_FIELD(CTriggerCamera, m_flReturnTime, ftTime),
    DEFINE_FIELD(CTriggerCamera, m_flStopTime, ftTime),
    DEFINE_FIELD(CTriggerCamera, m_moveDistance, ftFloat),
    DEFINE_FIELD(CTriggerCamera, m_targetSpeed, ftFloat),
    DEFINE_FIELD(CTriggerCamera, m_initialSpeed, ftFloat),
    DEFINE_FIELD(CTriggerCamera, m_acceleration, ftFloat),
    DEFINE_FIELD(CTriggerCamera, m_deceleration, ftFloat),
    DEFINE_FIELD(CTriggerCamera, m_state, ftInteger),
#ifdef VT_FRAMEWORK
    DEFINE_FIELD(CTriggerCamera, m_iszViewEntity, ftString),
#endif
};

IMPLEMENT_SAVERESTORE(CTriggerCamera, CBaseDelay)

void CTriggerCamera::KeyValue(KeyValueData *kvd) {
  struct FloatKey {
    const char *key;
    float CTriggerCamera::*field;
  };
  static const FloatKey kFloats[] = {{"wait", &CTriggerCamera::m_flWait},
                                     {"acceleration", &CTriggerCamera::m_acceleration},
                                     {"deceleration", &CTriggerCamera::m_deceleration}};
  for (const FloatKey &f : kFloats) {
    if (FStrEq(kvd->szKeyName, f.key)) {
      this->*f.field = UTIL_TextToFloat(kvd->szValue);
      kvd->fHandled = 1;
      return;
    }
  }
  if (FStrEq(kvd->szKeyName, "moveto")) {
    m_sPath = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
#ifdef VT_FRAMEWORK
  } else if (FStrEq(kvd->szKeyName, "m_iszViewEntity")) {
    m_iszViewEntity = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
#endif
  } else {
    CBaseDelay::KeyValue(kvd);
  }
}

void CTriggerCamera::Spawn() {
  pev->movetype = MOVETYPE_NOCLIP;
  pev->solid = SOLID_NOT;
  pev->renderamt = 0;
  pev->rendermode = kRenderTransTexture;
  m_initialSpeed = pev->speed;
  // The rates step the speed each frame: one that is not positive would
  // drive it away from where it should go, for ever.
  if (!(m_acceleration > 0)) m_acceleration = kDefaultCameraRate;
  if (!(m_deceleration > 0)) m_deceleration = kDefaultCameraRate;
}

void CTriggerCamera::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (!ShouldToggle(type, m_state)) return;
  m_state = !m_state;
  const float now = gpGlobals->time;
  if (!m_state) {
    m_flReturnTime = now;  // the next look hands the view back
    return;
  }

  // Without a player in the first slot the world stands in: nobody's view is
  // taken, but the camera runs its course.
  CBaseEntity *player = activator && activator->IsPlayer() ? activator : UTIL_PlayerByIndex(1);
  if (!player) player = CBaseEntity::Instance(INDEXENT(0));
  if (!player) {
    m_state = 0;
    return;
  }
  m_hPlayer = player;
  m_flReturnTime = now + m_flWait;
  pev->speed = m_initialSpeed;
  m_targetSpeed = m_initialSpeed;
  m_hTarget = (pev->spawnflags & SF_CAMERA_PLAYER_TARGET) ? player : GetNextTarget();
  if (!m_hTarget) return;  // on, but with nothing to look at it takes no view

  if ((pev->spawnflags & SF_CAMERA_PLAYER_TAKECONTROL) && player && player->IsPlayer())
    static_cast<CBasePlayer *>(player)->EnableControl(0);

  // A path name that names nothing is no path (the world is no corner).
  m_pentPath = nullptr;
  if (!FStringNull(m_sPath)) m_pentPath = UTIL_FindEntityByTargetname(nullptr, STRING(m_sPath));
  m_flStopTime = now;
  if (CBaseEntity *path = m_pentPath) {
    if (path->pev->speed != 0) m_targetSpeed = path->pev->speed;
    m_flStopTime += path->GetDelay();
  }

  if (pev->spawnflags & SF_CAMERA_PLAYER_POSITION) {
    UTIL_SetOrigin(pev, player->pev->origin + player->pev->view_ofs);
    pev->angles = Vector(-player->pev->angles.x, player->pev->angles.y, 0);
    pev->velocity = player->pev->velocity;
  } else {
    pev->velocity = Vector(0, 0, 0);
  }
  TakeView(player);

  SetThink(&CTriggerCamera::FollowTarget);
  SetNextThink(0);
  m_moveDistance = 0;
  Move();
}

void CTriggerCamera::TakeView(CBaseEntity *player) {
  if (!player->IsPlayer()) return;
  if (CBaseEntity *view = ViewEntity()) g_engfuncs.set_view(player->edict(), view->edict());
  g_engfuncs.set_model(edict(), STRING(player->pev->model));
}

// The player looks through the camera.
VT_REPLACEABLE CBaseEntity *CTriggerCamera::ViewEntity() { return this; }

// The view and the controls go back to the player, alive or dead: a player
// who died watching respawns with his own eyes.
void CTriggerCamera::HandBack(CBaseEntity *player) {
  if (player->IsPlayer()) {
    g_engfuncs.set_view(player->edict(), player->edict());
    static_cast<CBasePlayer *>(player)->EnableControl(1);
  }
  SUB_UseTargets(this, USE_TOGGLE, 0);
  pev->avelocity = Vector(0, 0, 0);
  m_state = 0;
}

void CTriggerCamera::FollowTarget() {
  CBaseEntity *player = m_hPlayer;
  if (!player || UTIL_PlayerLeft(player)) {
    // Its player left the game: the camera is free for the next one.
    pev->avelocity = Vector(0, 0, 0);
    m_state = 0;
    return;
  }
  const float now = gpGlobals->time;
  if (!m_hTarget || now > m_flReturnTime || (player->IsPlayer() && !player->IsAlive())) {
    HandBack(player);
    return;
  }

  CBaseEntity *target = m_hTarget;
  Vector goal = UTIL_VecToAngles(target->pev->origin - pev->origin);
  goal.x = -goal.x;
  if (pev->angles.y > 360)
    pev->angles.y -= 360;
  else if (pev->angles.y < 0)
    pev->angles.y += 360;
  float dx = goal.x - pev->angles.x;
  float dy = goal.y - pev->angles.y;
  if (dx < -180) dx += 360;
  if (dx > 180) dx -= 360;
  if (dy < -180) dy += 360;
  if (dy > 180) dy -= 360;
  pev->avelocity.x = dx * kCameraTurnGain;
  pev->avelocity.y = dy * kCameraTurnGain;

  if (!(pev->spawnflags & SF_CAMERA_PLAYER_TAKECONTROL)) {
    pev->velocity = pev->velocity * kCameraDamping;
    if (pev->velocity.Length() < kCameraStillSpeed) pev->velocity = Vector(0, 0, 0);
  }
  SetNextThink(0);
  Move();
}

void CTriggerCamera::HeadFor(CBaseEntity *corner) {
  if (corner->pev->speed != 0) m_targetSpeed = corner->pev->speed;
  const Vector delta = corner->pev->origin - pev->origin;
  m_moveDistance = delta.Length();
  pev->movedir = m_moveDistance == 0 ? Vector(0, 0, 1) : delta * (1 / m_moveDistance);
  m_flStopTime = gpGlobals->time + corner->GetDelay();
}

void CTriggerCamera::Move() {
  CBaseEntity *corner = m_pentPath;
  if (!corner) return;
  const float t = gpGlobals->frame_time;
  const float now = gpGlobals->time;
  m_moveDistance -= pev->speed * t;
  if (m_moveDistance <= 0) {
    if (!FStringNull(corner->pev->message)) {
      FireTargets(STRING(corner->pev->message), this, this, USE_TOGGLE, 0);
      if (corner->pev->spawnflags & SF_CORNER_FIREONCE) corner->pev->message = 0;
    }
    m_pentPath = corner->GetNextTarget();
    if (CBaseEntity *next = m_pentPath)
      HeadFor(next);
    else
      pev->velocity = Vector(0, 0, 0);
  }
  if (m_flStopTime > now)
    pev->speed = UTIL_Approach(0, pev->speed, m_deceleration * t);
  else
    pev->speed = UTIL_Approach(m_targetSpeed, pev->speed, m_acceleration * t);
  const float f = 2 * t;
  pev->velocity = pev->movedir * (pev->speed * f) + pev->velocity * (1 - f);
}
