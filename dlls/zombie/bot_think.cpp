// A bot's think: one mode a frame (turning, ladder, combat, pause, following,
// trip mine, chargers, lift, wandering), steered by its ideal yaw and ended
// with one movement command.
#include <cmath>
#include <initializer_list>
#include <cstdlib>
#include <cstring>

#include "bot.h"
#include "client.h"
#include "gamerules.h"
#include "soundent.h"
#include "util.h"
#include "weapons.h"

namespace {

struct PauseRange {
  float low, high;
};
// Chances in 1000 per wandering frame, by skill index. BotWander draws 1 to 1000 and pauses when
// the draw is not above the entry, so 4 means 0.4 percent of frames and 20 means 2 percent.
constexpr int kPauseFrequency[5] = {4, 7, 10, 15, 20};
constexpr PauseRange kPauseTime[5] = {{0.2f, 0.5f}, {0.5f, 1.0f}, {0.7f, 1.3f}, {1.0f, 1.7f}, {1.2f, 2.0f}};

// Ties a pick-up's class to the ammunition name and carrying limit that BotFindItem hands to the
// game rules when it asks whether the bot has room.
struct AmmoCheck {
  const char *classname;
  const char *ammo;
  int limit;
};
constexpr AmmoCheck kAmmoCheck[] = {
    {"ammo_glockclip", "9mm", 250},       {"ammo_9mmclip", "9mm", 250},          {"ammo_9mmAR", "9mm", 250},
    {"ammo_9mm41a", "9mm", 250},          {"ammo_9mmbox", "9mm", 250},           {"ammo_mp5clip", "9mm", 250},
    {"ammo_chainboxclip", "9mm", 250},    {"ammo_mp5grenades", "ARgrenades", 20}, {"ammo_ARgrenades", "ARgrenades", 20},
    {"ammo_buckshot", "buckshot", 180},   {"ammo_crossbow", "bolts", 80},        {"ammo_357", "357", 70},
    {"ammo_rpgclip", "rockets", 10},      {"ammo_egonclip", "uranium", 200},     {"ammo_gaussclip", "uranium", 200},
};

// Unsigned, because bit 31 is the sign bit of an int.
constexpr unsigned kSuitBit = 1u << 31;  // the weapon mask's suit

float RandomIn(float low, float high) { return g_engfuncs.random_float(low, high); }

bool Starts(const char *text, const char *prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// An unknown ammunition pick-up is told once per class, to developers. The
// classes told are kept as copies: an engine may free its texts at a level
// change. One too long to keep is told each time.
void AlertUnknownAmmo(const char *classname) {
  constexpr int kKept = 64;
  static char told[kKept][64];
  static int count = 0;
  for (int i = 0; i < count; ++i)
    if (!std::strcmp(told[i], classname)) return;
  // The length must be below 64 to leave room for the terminating zero, which makes the copy below
  // fit. Once 64 classes are kept, further new ones are told each time as well.
  if (count < kKept && std::strlen(classname) < sizeof(told[0])) {
    std::strcpy(told[count], classname);
    ++count;
  }
  ALERT(at_aiconsole, "unknown ammo: %s\n", classname);
}

}  // namespace

// One step from yaw toward ideal, of at most speed degrees. The size of the step goes to turned,
// and a difference of up to one degree counts as arrived and leaves the yaw alone.
float BotTurnStep(float yaw, float ideal, float speed, float *turned) {
  const float d = std::fabs(yaw - ideal);
  if (d <= 1) {
    *turned = d;
    return yaw;
  }
  const float m = d < speed ? d : speed;
  bool plus;
  // With equal signs the larger value decides the direction. With opposite signs ideal is compared
  // with the heading opposite to yaw, to find the shorter way round: from 170 to -170, 170 - 180
  // is -10, which is above -170, so the yaw rises through 180 instead of going back through 0.
  if (yaw >= 0 && ideal >= 0)
    plus = !(yaw > ideal);
  else if (yaw >= 0)
    plus = yaw - 180 > ideal;
  else if (ideal >= 0)
    plus = !(yaw + 180 <= ideal);
  else
    plus = !(yaw > ideal);
  *turned = m;
  return BotNormalise(plus ? yaw + m : yaw - m);
}

// Picks the heading along a wall that needs the smaller turn. The candidates lie 90 degrees to
// each side of the direction into the wall, and jitter turns them further away from it. With
// normal 180, view 30 and no jitter they are 270 and 90. The reverse of the view is 210, which is
// 60 from the first and 120 from the second, so 90 is chosen.
float BotWallTurnYaw(float normalYaw, float viewYaw, float jitter1, float jitter2) {
  const float wall = UTIL_AngleMod(normalYaw - 180);
  float back = viewYaw + 180;
  if (back > 359) back -= 360;
  const float y1 = UTIL_AngleMod(wall - 90 - jitter1);
  float y2 = wall + 90 + jitter2;
  if (y2 > 359) y2 -= 360;
  auto distance = [back](float y) {
    float d = std::fabs(y - back);
    // Goes the short way round the circle, so 350 and 10 are 20 apart rather than 340.
    if (d > 179) d = 360 - d;
    return d;
  };
  return BotNormalise(distance(y1) > distance(y2) ? y1 : y2);
}

// Fractions are cut off before the subtraction, so 10.9 against 55.2 gives 45 and still passes a
// limit of 45.
int BotAngleDifference(float viewYaw, float targetYaw) {
  const int view = static_cast<int>(UTIL_AngleMod(viewYaw));
  const int target = static_cast<int>(UTIL_AngleMod(targetYaw));
  return std::abs(view - target);
}

// Turns view and body together toward the ideal yaw. The returned amount tells BotRunMode whether
// the turn used its whole step and may have more to go.
float CBot::BotChangeYaw(float speed) {
  float turned = 0;
  const float yaw = BotTurnStep(pev->v_angle.y, pev->ideal_yaw, speed, &turned);
  if (turned > 1 || std::fabs(pev->v_angle.y - pev->ideal_yaw) > 1) {
    pev->v_angle.y = yaw;
    pev->angles = Vector(0, yaw, 0);
  }
  return turned;
}

void CBot::SendMove() {
  // Kept for the next frame, where BotWander must tell a bot that stood on purpose from one that
  // is stuck.
  m_fWasStopped = m_flMoveSpeed < 1;
  const float angles[3] = {pev->v_angle.x, pev->v_angle.y, pev->v_angle.z};
  // The engine takes the duration as one byte of milliseconds; a frame of 0.05 seconds gives 50.
  const int msec = static_cast<int>(gpGlobals->frame_time * 1000) % 256;
  g_engfuncs.run_player_move(edict(), angles, m_flMoveSpeed, 0, 0, static_cast<unsigned short>(m_iButtons), 0,
                             static_cast<unsigned char>(msec));
}

void CBot::BotThink() {
  const float now = gpGlobals->time;
  // The player left the game: his slot is free again, unless a level change
  // holds it for the bot's return.
  if (pev->takedamage == DAMAGE_NO && m_iSlot >= 0) {
    pev->health = 0;
    pev->deadflag = DEAD_DEAD;
    BotSlot &slot = bot_respawn[m_iSlot];
    // The slot is freed only if it still refers to this bot, so a successor already in it is not
    // thrown out.
    if (slot.state != BotSlotState::kHeld && static_cast<CBaseEntity *>(slot.player) == this) {
      slot.in_use = false;
      slot.state = BotSlotState::kIdle;
      slot.player = nullptr;
    }
    // From here on the bot counts as having no slot, and the test below ends its think before any
    // move is sent.
    m_iSlot = -1;
  }
  if (g_fGameOver || m_iSlot == -1) {
    if (CSound *sound = CSoundEnt::SoundPointerForIndex(CSoundEnt::ClientSoundIndex(edict()))) sound->Reset();
    return;
  }
  // Buttons start empty each frame, so a key that must stay down, as for a charger or a gauss
  // charge, has to be set again every time.
  m_iButtons = 0;

  if (pev->health < 1 || pev->deadflag != DEAD_NO) {
    if (BotRandom100() > 50) m_iButtons = kBotAttack;  // the player code respawns him
    SendMove();
    return;
  }
  if (now >= m_flNextSpeedCheck) {
    m_flMaxSpeed = g_engfuncs.cvar_float("sv_maxspeed");
    m_flNextSpeedCheck = now + 2;
  }
  // Measured before the stored origin is replaced. The ladder, lift and stuck tests take a
  // distance of 1 or less as not moving.
  const float moved = (m_vecLastOrigin - pev->origin).Length();
  m_vecLastOrigin = pev->origin;
  // Full speed is the default, and the modes below lower it where they need to.
  m_flMoveSpeed = m_flMaxSpeed;

  BotRunMode(moved);
  SendMove();
}

// The modes are tried in order of precedence, and the first that takes the frame returns. Moving a
// block changes what interrupts what: a bot on a ladder does not look for enemies, but an enemy
// does break a pause.
void CBot::BotRunMode(float moved) {
  const float now = gpGlobals->time;
  // A step of full size means the turn may not be finished, so the bot stands. With a yaw speed of
  // 20 and 50 degrees to go it stands for two frames and goes on with the last 10 in the third.
  if (BotChangeYaw(pev->yaw_speed) >= pev->yaw_speed) {
    m_flMoveSpeed = 0;
    return;
  }
  if (IsOnLadder()) {
    BotClimbLadder(moved);
    return;
  }
  // Off the ladder the direction is forgotten, so the next climb begins upward.
  m_LadderDir = BotLadder::kOff;

  if (f_botdontshoot) {
    m_pEnemy = nullptr;
  } else {
    m_pEnemy = BotFindEnemy();
    if (m_pEnemy) {
      BotShootAtEnemy();
      return;
    }
  }
  if (m_flPauseUntil > now) {
    m_flMoveSpeed = 0;
    return;
  }
  // A false result means the following has just ended, and the frame goes on with the other modes.
  if (m_pFollowUser && BotFollowUser()) return;

  // Levels the view, which aiming, a ladder or swimming may have left tilted.
  pev->v_angle.x = 0;
  pev->v_angle.z = 0;
  pev->angles = Vector(0, pev->v_angle.y, 0);
  // The search comes before the tests below because it sets the flags they read, for the trip
  // mine, the chargers and the button.
  if (now > m_flNextItemSearch) BotFindItem();

  if (m_fSawTripmine) {
    // After a shot both flags are cleared and the bot waits half a second. A mine that is not to
    // be shot, or cannot be, falls through to the turn below and is then forgotten until a search
    // sees it again.
    if (m_fShootTripmine && BotShootTripmine()) {
      m_fSawTripmine = m_fShootTripmine = 0;
      m_flPauseUntil = now + 0.5f;
      return;
    }
    pev->ideal_yaw = BotNormalise(-YawToward(m_vecTripmine));
    m_fSawTripmine = 0;
    m_flMoveSpeed = 0;
    return;
  }
  if (m_fUsingHealthCharger || m_fUsingSuitCharger) {
    BotUseCharger();
    return;
  }
  if (m_fUsingButton) {
    // Standing is set first because BotUseLift raises the speed again when the ride is over.
    m_flMoveSpeed = 0;
    BotUseLift(moved);
    return;
  }
  BotWander(moved);
}

// Up a ladder, looking up, and down when the climb stalls; down, looking
// down, and up again when that stalls.
void CBot::BotClimbLadder(float moved) {
  // Makes BotFindItem ignore ladders for five seconds, so the bot does not climb straight back on.
  m_flLastLadderTime = gpGlobals->time;
  if (m_LadderDir == BotLadder::kUp) {
    pev->v_angle.x = -60;
    if (moved <= 1) {
      pev->v_angle.x = 60;
      m_LadderDir = BotLadder::kDown;
    }
  } else if (m_LadderDir == BotLadder::kDown) {
    pev->v_angle.x = 60;
    if (moved <= 1) {
      pev->v_angle.x = -60;
      m_LadderDir = BotLadder::kUp;
    }
  } else {
    pev->v_angle.x = -60;
    m_LadderDir = BotLadder::kUp;
  }
  // The forward key is the same both ways; the pitch of the view decides between up and down.
  m_iButtons |= kBotForward;
}

// At a health or suit charger: the use key held for ten seconds, then the
// charger left and items sought again soon.
void CBot::BotUseCharger() {
  const float now = gpGlobals->time;
  // A reference, so that the flag cleared below is the one that was in use. The start time must be
  // chosen by the same test.
  int &flag = m_fUsingHealthCharger ? m_fUsingHealthCharger : m_fUsingSuitCharger;
  const float start = m_fUsingHealthCharger ? m_flHealthChargerStart : m_flSuitChargerStart;
  if (now < start + 10) {
    m_flMoveSpeed = 0;
    m_iButtons = kBotUse;
  } else {
    flag = 0;
    m_flNextItemSearch = now + 0.5f;
  }
}

// Walking on: up from under water, away from walls that end beside it or
// stand ahead, over or under what stops it, and now and then a pause.
void CBot::BotWander(float moved) {
  const float now = gpGlobals->time;
  if (pev->waterlevel == 3) BotUnderWater();
  // True when a wall has been on this side for at least half a second. If it has now ended, a draw
  // of 20 or less turns the bot into the opening; adding to the yaw turns left, and the right side
  // below subtracts.
  const bool wallLeftBefore = m_flWallLeftSince != 0 && now - m_flWallLeftSince >= 0.5f;
  if (!BotCheckWallOnLeft()) {
    if (wallLeftBefore && BotRandom100() <= 20) {
      pev->ideal_yaw = BotNormalise(pev->ideal_yaw + RandomIn(45, 60));
      m_flMoveSpeed = 0;
      // Holds off the test for a wall ahead for a second, so that the corner does not undo the
      // turn.
      m_flWallIgnoreUntil = now + 1;
    }
    m_flWallLeftSince = 0;
  }
  const bool wallRightBefore = m_flWallRightSince != 0 && now - m_flWallRightSince >= 0.5f;
  if (!BotCheckWallOnRight()) {
    if (wallRightBefore && BotRandom100() <= 20) {
      pev->ideal_yaw = BotNormalise(pev->ideal_yaw - RandomIn(45, 60));
      m_flMoveSpeed = 0;
      m_flWallIgnoreUntil = now + 1;
    }
    m_flWallRightSince = 0;
  }
  TraceResult tr;
  // The trace that found the wall is passed on, because the turn is worked out from its plane.
  if (now >= m_flWallIgnoreUntil && BotCantMoveForward(&tr)) {
    BotTurnAtWall(&tr);
  } else if (moved <= 1 && !m_fWasStopped) {
    // The bot had speed last frame and yet hardly moved, so something low or overhanging may be in
    // the way. Jumping is tried first, then ducking, then a turn.
    if (BotCanJumpUp()) {
      m_iButtons |= kBotJump;
    } else if (BotCanDuckUnder()) {
      m_iButtons |= kBotDuck;
    } else {
      m_flMoveSpeed = 0;
      const float turn = RandomIn(30, 60);
      // The turn goes to one side according to m_WanderTurn, so repeated turns add up instead of
      // cancelling out.
      pev->ideal_yaw = BotNormalise(m_WanderTurn == BotWanderTurn::kLeft ? pev->ideal_yaw + turn : pev->ideal_yaw - turn);
      // Puts off the next search, which could turn the bot straight back to the item it got stuck
      // on the way to.
      if (m_pPickup) m_flNextItemSearch = now + 0.5f;
    }
  }
  const int draw = g_engfuncs.random_long(1, 1000);
  if (kPauseFrequency[m_iSkillIndex] >= draw && !m_pFollowUser) {
    m_flPauseUntil = now + RandomIn(kPauseTime[m_iSkillIndex].low, kPauseTime[m_iSkillIndex].high);
    m_flMoveSpeed = 0;
  }
}

bool CBot::BotFollowUser() {
  pev->v_angle.x = 0;
  pev->v_angle.z = 0;
  pev->angles = Vector(0, pev->v_angle.y, 0);
  CBasePlayer *user = m_pFollowUser;
  if (!user || !user->IsAlive()) {
    m_pFollowUser = nullptr;
    return false;
  }
  const Vector eyes = user->pev->origin + user->pev->view_ofs;
  if (FInViewCone(eyes) && FVisible(eyes)) {
    // The user may be out of sight for up to five seconds. Until then the bot keeps heading for
    // his actual position.
    m_flUserLastSeen = gpGlobals->time;
  } else if (gpGlobals->time >= m_flUserLastSeen + 5) {
    m_pFollowUser = nullptr;
    return false;
  }
  pev->ideal_yaw = YawToward(user->pev->origin);
  const float distance = (user->pev->origin - pev->origin).Length();
  // Full speed beyond 200 units, half speed down to 50, then it stands so as not to crowd him.
  m_flMoveSpeed = distance > 200 ? m_flMaxSpeed : distance > 50 ? m_flMaxSpeed / 2 : 0;
  return true;
}

// Turns the bot toward the nearest thing worth having in front of it. On the way it also starts
// the charger, button and trip mine modes, so it does more than choose a goal.
void CBot::BotFindItem() {
  const float now = gpGlobals->time;
  m_pPickup = nullptr;
  const Vector eyes = pev->origin + pev->view_ofs;
  CBaseEntity *best = nullptr;
  Vector bestPoint;
  // Starts just outside the search radius, so that a candidate at the full 500 can still win.
  float bestDistance = 501;
  TraceResult tr;
  for (CBaseEntity *entity = UTIL_FindEntityInSphere(nullptr, pev->origin, 500); entity;
       entity = UTIL_FindEntityInSphere(entity, pev->origin, 500)) {
    const char *classname = STRING(entity->pev->classname);
    // Where it stands: a brush entity's origin is the map's, its box is
    // where it is.
    const bool brush = Starts(classname, "func_");
    const Vector where = brush ? (entity->pev->absmin + entity->pev->absmax) * 0.5f : entity->pev->origin;
    Vector point = where;
    bool candidate = false;
    if (brush) {
      const float difference = BotAngleDifference(pev->v_angle.y, UTIL_VecToYaw(point - eyes));
      if (difference > 45) continue;
      const float distance = (point - eyes).Length();
      if (!std::strcmp(classname, "func_ladder")) {
        // Brought to the bot's own height, so the trace runs level instead of toward the middle of
        // a tall ladder.
        point = Vector(point.x, point.y, pev->origin.z);
        UTIL_TraceLine(eyes, point, dont_ignore_monsters, edict(), &tr);
        if (tr.fraction < 1 || now - m_flLastLadderTime < 5) continue;
        // Near a ladder the wall test is off for five seconds, or the wall behind it would turn
        // the bot away. Chargers and buttons need the same, being set in walls.
        if ((point - eyes).Length() < 100) m_flWallIgnoreUntil = now + 5;
        candidate = true;
      } else {
        UTIL_TraceLine(eyes, point, dont_ignore_monsters, edict(), &tr);
        CBaseEntity *hit = tr.hit ? CBaseEntity::Instance(tr.hit) : nullptr;
        // The brush is solid, so a clear view means that the trace hits something of the same
        // class; a wall in between gives another class.
        if (!hit || std::strcmp(STRING(hit->pev->classname), classname) != 0) continue;
        const bool health = !std::strcmp(classname, "func_healthcharger");
        if (health || !std::strcmp(classname, "func_recharge")) {
          int &using_ = health ? m_fUsingHealthCharger : m_fUsingSuitCharger;
          const bool full = health ? pev->health >= 100
                                   : pev->armorvalue >= 200 || !(pev->weapons & kSuitBit);
          // A charger with a nonzero frame is passed over just like one the bot has no need of,
          // and its mode ends.
          if (full || entity->pev->frame != 0) {
            using_ = 0;
            continue;
          }
          // Already in use: going on would set the start time again and the ten seconds would
          // never run out.
          if (using_) continue;
          // Use begins within 40 units and 10 degrees. From farther off the charger is just a goal
          // to walk to.
          if (distance < 40 && difference <= 10) {
            using_ = 1;
            (health ? m_flHealthChargerStart : m_flSuitChargerStart) = now;
          }
          if (distance < 100) m_flWallIgnoreUntil = now + 5;
          candidate = true;
        } else if (!std::strcmp(classname, "func_button")) {
          if (now <= m_flButtonTime + 5) {
            m_fUsingButton = 0;
            continue;
          }
          if (m_fUsingButton) continue;
          if (distance < 40 && difference <= 10) {
            m_fUsingButton = 1;
            m_fLiftMoving = 0;
            // BotUseLift runs later in the same frame and knows the moment of the press by this
            // time being equal to the current one.
            m_flButtonTime = now;
          }
          if (distance < 100) m_flWallIgnoreUntil = now + 5;
          candidate = true;
        } else {
          continue;
        }
      }
    } else {
      if (!std::strcmp(classname, "beam")) continue;
      if (BotAngleDifference(pev->v_angle.y, UTIL_VecToYaw(point - eyes)) > 45) continue;
      // Monsters are ignored here, so a player standing in between does not hide an item.
      UTIL_TraceLine(eyes, point, ignore_monsters, edict(), &tr);
      if (tr.fraction < 1) continue;
      const bool hidden = (entity->pev->effects & EF_NODRAW) != 0;
      if (Starts(classname, "weapon_")) {
        auto *weapon = dynamic_cast<CBasePlayerItem *>(entity);
        // A weapon with an owner is being carried and is not there to be taken.
        candidate = weapon && !weapon->m_pPlayer && !hidden && g_pGameRules &&
                    g_pGameRules->CanHavePlayerItem(this, weapon);
      } else if (Starts(classname, "ammo_")) {
        if (hidden) continue;
        const AmmoCheck *row = nullptr;
        for (const AmmoCheck &check : kAmmoCheck)
          if (!std::strcmp(check.classname, classname)) row = &check;
        if (!row) {
          AlertUnknownAmmo(classname);
          continue;
        }
        candidate = g_pGameRules && g_pGameRules->CanHaveAmmo(this, row->ammo, row->limit);
      } else if (!std::strcmp(classname, "item_battery")) {
        candidate = !hidden && pev->armorvalue < 200 && (pev->weapons & kSuitBit);
      } else if (!std::strcmp(classname, "item_healthkit")) {
        candidate = !hidden && pev->health < 100;
      } else if (!std::strcmp(classname, "weaponbox")) {
        candidate = true;
      } else if (!std::strcmp(classname, "monster_tripmine")) {
        const float distance = (entity->pev->origin - pev->origin).Length();
        // The nearest mine seen is remembered for BotRunMode. It is not made a candidate, so the
        // bot does not walk to it.
        if (!m_fSawTripmine || distance < (m_vecTripmine - pev->origin).Length()) {
          m_fSawTripmine = 1;
          m_vecTripmine = entity->pev->origin;
        }
        m_fShootTripmine = distance >= 375;
      }
    }
    if (!candidate) continue;
    const float distance = (where - pev->origin).Length();
    if (distance < bestDistance) {
      bestDistance = distance;
      best = entity;
      bestPoint = point;
    }
  }
  // With nothing found the heading is left as it was, and m_pPickup stays null from the start of
  // the search.
  if (best) {
    pev->ideal_yaw = YawToward(bestPoint);
    m_pPickup = best;
  }
}

bool CBot::BotCheckWallOnLeft() {
  UTIL_MakeVectors(pev->v_angle);
  TraceResult tr;
  UTIL_TraceLine(pev->origin, pev->origin - gpGlobals->right * 40, dont_ignore_monsters, edict(), &tr);
  if (tr.fraction >= 1) return false;
  // Only the first sighting sets the time. BotWander resets it to zero when the wall ends, which
  // is what lets it measure how long the wall has lasted.
  if (m_flWallLeftSince == 0) m_flWallLeftSince = gpGlobals->time;
  return true;
}

bool CBot::BotCheckWallOnRight() {
  UTIL_MakeVectors(pev->v_angle);
  TraceResult tr;
  UTIL_TraceLine(pev->origin, pev->origin + gpGlobals->right * 40, dont_ignore_monsters, edict(), &tr);
  if (tr.fraction >= 1) return false;
  if (m_flWallRightSince == 0) m_flWallRightSince = gpGlobals->time;
  return true;
}

// Looks 40 units ahead at eye height and then at the origin. The early return leaves the trace
// that hit in tr, so its plane is the one BotTurnAtWall uses.
bool CBot::BotCantMoveForward(TraceResult *tr) {
  UTIL_MakeVectors(pev->v_angle);
  const Vector eyes = pev->origin + pev->view_ofs;
  UTIL_TraceLine(eyes, eyes + gpGlobals->forward * 40, dont_ignore_monsters, edict(), tr);
  if (tr->fraction < 1) return true;
  UTIL_TraceLine(pev->origin, pev->origin + gpGlobals->forward * 40, dont_ignore_monsters, edict(), tr);
  return tr->fraction < 1;
}

namespace {
// Three traces side by side (from `start` and 16 units to each side) along
// `along`: whether all of them go unhit (or, with `hit`, all hit).
bool ThreeTraces(const Vector &start, const Vector &right, const Vector &along, bool hit, edict_t *skip) {
  TraceResult tr;
  // The side traces cover the 32-unit width of a player, so a gap too narrow for the body is not
  // taken for a way through.
  for (const Vector &from : {start, start + right * 16, start - right * 16}) {
    UTIL_TraceLine(from, from + along, dont_ignore_monsters, skip, &tr);
    if ((tr.fraction < 1) != hit) return false;
  }
  return true;
}
}  // namespace

bool CBot::BotCanJumpUp() {
  UTIL_MakeVectors(Vector(0, pev->v_angle.y, 0));
  const Vector forward = gpGlobals->forward, right = gpGlobals->right;
  // The way must be clear 10 units above the origin. The second set then drops from 108 to 9 units
  // above it, 24 ahead; meeting nothing means that the obstacle ends lower and there is room to
  // stand over it.
  return ThreeTraces(pev->origin + Vector(0, 0, 10), right, forward * 24, false, edict()) &&
         ThreeTraces(pev->origin + forward * 24 + Vector(0, 0, 108), right, Vector(0, 0, -99), false, edict());
}

bool CBot::BotCanDuckUnder() {
  UTIL_MakeVectors(Vector(0, pev->v_angle.y, 0));
  const Vector forward = gpGlobals->forward, right = gpGlobals->right;
  // The way must be clear just above the origin. The second set rises from 35 below it to 37
  // above, 24 ahead, and must hit on all three lines: something hangs there to duck under.
  return ThreeTraces(pev->origin + Vector(0, 0, 1), right, forward * 24, false, edict()) &&
         ThreeTraces(pev->origin + forward * 24 + Vector(0, 0, -35), right, Vector(0, 0, 72), true, edict());
}

void CBot::BotTurnAtWall(TraceResult *tr) {
  // About half the turns get an extra 5 to 20 degrees, so bots do not all leave a wall exactly
  // parallel to it.
  const float jitter1 = BotRandom100() <= 50 ? RandomIn(5, 20) : 0;
  const float jitter2 = BotRandom100() <= 50 ? RandomIn(5, 20) : 0;
  pev->ideal_yaw = BotWallTurnYaw(UTIL_VecToYaw(tr->plane_normal), pev->v_angle.y, jitter1, jitter2);
  m_flMoveSpeed = 0;
}

void CBot::BotUnderWater() {
  pev->v_angle.x = -60;
  m_iButtons |= kBotForward;
  UTIL_MakeVectors(pev->v_angle);
  const Vector eyes = pev->origin + pev->view_ofs;
  TraceResult tr;
  UTIL_TraceLine(eyes, eyes + gpGlobals->forward * 90, dont_ignore_monsters, edict(), &tr);
  // The point 90 units up along the view must be reached and be in the open air, or the bot just
  // goes on swimming up.
  if (tr.fraction < 1 || UTIL_PointContents(tr.end_position) != CONTENTS_EMPTY) return;
  const Vector top = tr.end_position;
  UTIL_TraceLine(top, top + Vector(0, 0, -90), dont_ignore_monsters, edict(), &tr);
  // From that point a solid surface within 90 units below means a ledge at the water's edge, and
  // the jump gets the bot out onto it.
  if (tr.fraction < 1 && UTIL_PointContents(tr.end_position) != CONTENTS_WATER) m_iButtons |= kBotJump;
}

void CBot::BotUseLift(float moved) {
  const float now = gpGlobals->time;
  if (now == m_flButtonTime) {
    m_iButtons = kBotUse;
    pev->ideal_yaw = BotNormalise(-pev->ideal_yaw);
  }
  // Two seconds without movement mean that the button worked no lift under the bot, so it walks
  // on.
  if (now > m_flButtonTime + 2 && !m_fLiftMoving) {
    m_fUsingButton = 0;
    m_flMoveSpeed = m_flMaxSpeed;
    return;
  }
  // The bot itself stands still in this mode, so any movement comes from the lift.
  if (moved > 1 && !m_fLiftMoving) m_fLiftMoving = 1;
  if (moved <= 1 && m_fLiftMoving) {
    m_fUsingButton = 0;
    const Vector eyes = pev->origin + pev->view_ofs;
    // A direction is open when 90 units from the eyes are free and a second trace, made with the
    // pitch lowered by 45 degrees, hits something within 100; straight ahead that is the floor.
    auto open = [&](const Vector &angles, int side) {
      UTIL_MakeVectors(angles);
      const Vector along = side == 0 ? gpGlobals->forward : side == 1 ? gpGlobals->right : -gpGlobals->right;
      TraceResult tr;
      UTIL_TraceLine(eyes, eyes + along * 90, dont_ignore_monsters, edict(), &tr);
      if (tr.fraction < 1) return false;
      UTIL_MakeVectors(angles + Vector(45, 0, 0));
      const Vector down = side == 0 ? gpGlobals->forward : side == 1 ? gpGlobals->right : -gpGlobals->right;
      UTIL_TraceLine(eyes, eyes + down * 100, dont_ignore_monsters, edict(), &tr);
      return tr.fraction < 1;
    };
    // Straight ahead is preferred, then right, then left, and otherwise the bot turns round. From
    // an ideal yaw of 30 an exit on the right gives -60.
    if (!open(pev->v_angle, 0)) {
      if (open(pev->v_angle, 1))
        pev->ideal_yaw -= 90;
      else if (open(pev->v_angle, 2))
        pev->ideal_yaw += 90;
      else
        pev->ideal_yaw += 180;
    }
    pev->ideal_yaw = BotNormalise(pev->ideal_yaw);
    BotChangeYaw(pev->yaw_speed);
    m_flMoveSpeed = m_flMaxSpeed;
  }
}
