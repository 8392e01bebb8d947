// Observers: a player who watches instead of playing roams or follows another
// player in one of six view modes and cycles through the players with his
// buttons.
#include "player.h"
#include "user_messages.h"
#include "util.h"
#include "weapons.h"

namespace {

// The valid modes run from 1 to 6. Zero lies outside the range on purpose: it marks a player who
// is not observing.
enum { OBS_FIRST_MODE = 1, OBS_IN_EYE = 4, OBS_LAST_MODE = 6 };
constexpr float kObserverInputDelay = 0.2f;
// A dead target is followed this long before the next one.
constexpr float kDeadTargetFollowTime = 2;
constexpr int kObserverFieldOfView = 90;
// The mode the jump button switches to, by the current mode.
constexpr int kNextObserverMode[OBS_LAST_MODE + 1] = {2, 2, 4, 5, 3, 6, 2};

// Accepts null and answers false for it. A target must be another player who is not himself
// observing and is not hidden by EF_NODRAW; a dead player still counts, which lets
// Observer_CheckTarget linger on him.
bool IsValidObserverTarget(CBasePlayer *observer, CBaseEntity *target) {
  return target && target != observer && target->IsPlayer() && target->pev->observer_mode == 0 &&
         !(target->pev->effects & EF_NODRAW);
}

void SendObservedWeapon(CBasePlayer *observer, int weapon) {
  g_engfuncs.message_begin(MSG_ONE, gmsgCurWeapon, nullptr, observer->edict());
  g_engfuncs.write_byte(1);
  g_engfuncs.write_byte(weapon);
  g_engfuncs.write_byte(0);
  g_engfuncs.message_end();
}

}  // namespace

// Walks the client indices as a ring from the current target, or from the observer when there is
// none. With four slots, going forward from 3 tries 4, 1, 2 and then 3 again, so a sole remaining
// target is found once more.
void CBasePlayer::Observer_FindNextPlayer(bool reverse) {
  const int last = gpGlobals->max_clients;
  if (last < 1) return;
  CBaseEntity *current = m_hObservedTarget;
  const int start = IsValidObserverTarget(this, current) ? current->entindex() : entindex();
  // Cleared before the search so that a null target afterwards tells the callers nobody was found.
  m_hObservedTarget = nullptr;

  int index = start;
  do {
    index += reverse ? -1 : 1;
    if (index > last) index = 1;
    if (index < 1) index = last;
    CBaseEntity *candidate = UTIL_PlayerByIndex(index);
    if (IsValidObserverTarget(this, candidate)) {
      m_hObservedTarget = candidate;
      break;
    }
  } while (index != start);

  CBaseEntity *target = m_hObservedTarget;
  if (!target) return;
  UTIL_SetOrigin(pev, target->pev->origin);
  // A roaming observer is only moved to the player's position; the other modes also give the
  // engine the index to follow.
  if (pev->observer_mode != OBS_ROAMING) pev->observer_target = target->entindex();
}

void CBasePlayer::Observer_HandleButtons() {
  // The delay is tested once for all three buttons, so jump and attack pressed in the same frame
  // both take effect.
  if (gpGlobals->time < m_flObserverInputTime) return;
  if (m_afButtonPressed & IN_JUMP) {
    const int mode = pev->observer_mode;
    // Following the table, the modes go 2, 4, 3, 5, 6 and back to 2. Modes 0 and 1 lead into that
    // circle, but no entry leads back to them.
    Observer_SetMode(mode >= 0 && mode <= OBS_LAST_MODE ? kNextObserverMode[mode] : kNextObserverMode[0]);
    m_flObserverInputTime = gpGlobals->time + kObserverInputDelay;
  }
  if (m_afButtonPressed & IN_ATTACK) {
    Observer_FindNextPlayer(false);
    m_flObserverInputTime = gpGlobals->time + kObserverInputDelay;
  }
  if (m_afButtonPressed & IN_ATTACK2) {
    Observer_FindNextPlayer(true);
    m_flObserverInputTime = gpGlobals->time + kObserverInputDelay;
  }
}

void CBasePlayer::Observer_SetMode(int mode) {
  if (mode == pev->observer_mode) return;
  // An unknown mode such as 7 is turned into the in-eye view instead of being refused.
  if (mode < OBS_FIRST_MODE || mode > OBS_LAST_MODE) mode = OBS_IN_EYE;
  if (!IsValidObserverTarget(this, m_hObservedTarget)) m_hObservedTarget = nullptr;

  // Must be set before the search, since Observer_FindNextPlayer looks at the mode to decide
  // whether to store the target's index.
  pev->observer_mode = mode;
  if (mode != OBS_ROAMING && !m_hObservedTarget) {
    Observer_FindNextPlayer(false);
    if (!m_hObservedTarget) {
      ClientPrint(pev, HUD_PRINTCENTER, "#Spec_NoTarget");
      pev->observer_mode = OBS_ROAMING;
    }
  }
  CBaseEntity *target = m_hObservedTarget;
  pev->observer_target = pev->observer_mode == OBS_ROAMING || !target ? 0 : target->entindex();
  pev->observer_extra = 0;
  ClientPrint(pev, HUD_PRINTCENTER, UTIL_VarArgs("#Spec_Mode%i", pev->observer_mode));
  // Keeps the mode that was asked for, even if the lack of a target forced roaming, so that
  // StartObserver can ask for it again.
  m_iLastObserverMode = mode;
}

void CBasePlayer::Observer_CheckTarget() {
  if (pev->observer_mode == OBS_ROAMING) return;
  if (!IsValidObserverTarget(this, m_hObservedTarget)) {
    Observer_FindNextPlayer(false);
    if (!m_hObservedTarget) {
      // Observer_SetMode would remember roaming as the last mode. Saving the old one and putting
      // it back keeps the observer's own choice when he was merely left without a target.
      const int remembered = pev->observer_mode;
      Observer_SetMode(OBS_ROAMING);
      m_iLastObserverMode = remembered;
    }
    return;
  }
  CBaseEntity *target = m_hObservedTarget;
  if (!target->IsPlayer()) {
    Observer_FindNextPlayer(false);
    return;
  }
  const auto *player = static_cast<CBasePlayer *>(target);
  // A target who died at time 10 is followed until just after 12, then the next player is looked
  // for.
  if (player->pev->deadflag == DEAD_DEAD && player->m_flDeathTime + kDeadTargetFollowTime < gpGlobals->time)
    Observer_FindNextPlayer(false);
}

// In the target's eyes the observer sees his field of view and his weapon.
void CBasePlayer::Observer_CheckProperties() {
  CBaseEntity *target = m_hObservedTarget;
  if (pev->observer_mode == OBS_IN_EYE && IsValidObserverTarget(this, target)) {
    const auto *player = static_cast<CBasePlayer *>(target);
    const int weapon = player->m_pActiveItem ? player->m_pActiveItem->m_iId : 0;
    // Messages go out only when the view or the weapon has changed, not on each call.
    if (player->m_iFOV == m_iFOV && weapon == m_iObservedWeapon) return;
    m_iFOV = m_iFOVSent = player->m_iFOV;
    pev->fov = static_cast<float>(m_iFOV);
    g_engfuncs.message_begin(MSG_ONE, gmsgSetFOV, nullptr, edict());
    g_engfuncs.write_byte(m_iFOV);
    g_engfuncs.message_end();
    m_iObservedWeapon = weapon;
    SendObservedWeapon(this, weapon);
    return;
  }
  m_iFOV = kObserverFieldOfView;
  // On leaving the target's eyes the weapon display is cleared once; the zero stored here stops
  // the message from being repeated.
  if (m_iObservedWeapon) {
    m_iObservedWeapon = 0;
    SendObservedWeapon(this, 0);
  }
}
