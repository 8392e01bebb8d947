// How the player is hurt and dies: hit groups, armour, the suit's warnings,
// the death think that waits for a respawn, the death camera, the body
// animation and the score.
#include <cmath>
#include <cstdio>

#include "client.h"
#include "game.h"
#include "gamerules.h"
#include "library_data.h"
#include "player.h"
#include "profile_hooks.h"
#include "sentences.h"
#include "skilldata.h"
#include "soundent.h"
#include "user_messages.h"
#include "util.h"
#include "weapons.h"

namespace {

// Share of a blow that still reaches health while the armour holds; the other four fifths are
// charged to the armour.
constexpr float kArmourRatio = 0.2f;
// Armour points paid for each point of damage absorbed. At 0.5 one armour point stops two points
// of damage; TakeDamage uses 1 instead for blasts in multiplayer, so armour wears twice as fast
// there.
constexpr float kArmourBonus = 0.5f;
constexpr float kGibBelow = -40;
constexpr float kDeathThinkDelay = 0.1f;
// Speed in units per second that a body on the ground loses at each pass of the death think.
constexpr float kDeathFriction = 20;
constexpr float kDeathAnimWait = 4;
constexpr float kDeathCamAfter = 6;
constexpr float kForceRespawnAfter = 5;
constexpr float kDeathCamRise = 128;

enum { DIRECTOR_PRIORITY = 5 };
enum { DMG_ACID_BIT = 0x100000 };
// The counted kinds are eight neighbouring bits, 0x8000 up to 0x400000; kind i is 0x8000 << i and
// owns slot i of m_rgbTimeBasedDamage.
enum { FIRST_COUNTED_BIT = 0x8000, COUNTED_KINDS = 8 };

// The suit's words for each kind of damage, in the order they are looked at.
struct Warning {
  int bits;
  const char *major;  // said when the blow was major (null: nothing)
  const char *minor;  // said otherwise (null: nothing)
  int noRepeat;
  bool onlyAboveFive;  // bullets: only blows above 5
};
// One row may cover several bits: a blow that is both DMG_FALL and DMG_CRUSH gets a single
// sentence, and both bits are cleared together. The last row says nothing and just clears its bit.
const Warning kWarnings[] = {
    {DMG_CLUB, "!HEV_DMG4", nullptr, 30, false},
    {DMG_FALL | DMG_CRUSH, "!HEV_DMG5", "!HEV_DMG4", 30, false},
    {DMG_BULLET, "!HEV_DMG6", "!HEV_DMG6", 30, true},
    {DMG_SLASH, "!HEV_DMG1", "!HEV_DMG0", 30, false},
    {DMG_SONIC, "!HEV_DMG2", nullptr, 60, false},
    {DMG_POISON | DMG_PARALYZE, "!HEV_DMG3", "!HEV_DMG3", 60, false},
    {DMG_ACID_BIT, "!HEV_DET1", "!HEV_DET1", 60, false},
    {DMG_NERVEGAS, "!HEV_DET0", "!HEV_DET0", 60, false},
    {DMG_RADIATION, "!HEV_DET2", "!HEV_DET2", 60, false},
    {DMG_SHOCK, nullptr, nullptr, 0, false},
};

void SendByte(CBasePlayer *player, int type, int value) {
  g_engfuncs.message_begin(MSG_ONE, type, nullptr, player->edict());
  g_engfuncs.write_byte(value);
  g_engfuncs.message_end();
}

// State 0 with 0xFF for both weapon and clip, which is -1 when read as a signed byte.
void SendNoWeapon(CBasePlayer *player) {
  g_engfuncs.message_begin(MSG_ONE, gmsgCurWeapon, nullptr, player->edict());
  g_engfuncs.write_byte(0);
  g_engfuncs.write_byte(0xFF);
  g_engfuncs.write_byte(0xFF);
  g_engfuncs.message_end();
}

}  // namespace

// Scales a hit by the body part struck, then draws blood with the scaled figure. Health does not
// change here: AddMultiDamage gathers the hits, so that several pellets on one target can reach
// TakeDamage as one blow.
void CBasePlayer::TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr,
                              int damage_bits) {
  if (!pev->takedamage) return;
  m_LastHitGroup = tr->hit_group;
  switch (tr->hit_group) {
    case HITGROUP_HEAD: damage *= gSkillData.sk_player_head; break;
    case HITGROUP_CHEST: damage *= gSkillData.sk_player_chest; break;
    case HITGROUP_STOMACH: damage *= gSkillData.sk_player_stomach; break;
    case HITGROUP_LEFTARM:
    case HITGROUP_RIGHTARM: damage *= gSkillData.sk_player_arm; break;
    case HITGROUP_LEFTLEG:
    case HITGROUP_RIGHTLEG: damage *= gSkillData.sk_player_leg; break;
    default: break;
  }
  SpawnBlood(tr->end_position, BloodColor(), damage);
  TraceBleed(damage, direction, tr, damage_bits);
  AddMultiDamage(attacker, this, damage, damage_bits);
}

// Lets the armour absorb its part of a blow, has the base class take the rest from health, then
// tells spectators and the suit. The health before the blow is kept from the start because
// SuitWarnings compares it with what is left.
int CBasePlayer::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  const float bonus = (damage_bits & DMG_BLAST) && IsMultiplayerGame() ? 1.0f : kArmourBonus;
  const float healthBefore = pev->health;

  if (!IsAlive()) return 0;
  CBaseEntity *attackerObject = attacker ? CBaseEntity::Instance(attacker) : nullptr;
  // A blow without a known attacker is put down to the world, entity 0, so the game rules are
  // asked about a real object.
  if (!attackerObject) attackerObject = CBaseEntity::Instance(INDEXENT(0));
  if (g_pGameRules && !g_pGameRules->FPlayerCanTakeDamage(this, attackerObject)) return 0;

  // Taken before the armour reduces the damage, so the suit judges a blow by its full force and
  // not by the health lost.
  m_lastDamageAmount = UTIL_WholeNumber(damage);

  // Falls and drowning go past the armour. Example outside the blast case: 50 damage gives reduced
  // = 10 and a price of 40 * 0.5 = 20 armour. With 30 armour, 10 is left and health is charged 10.
  // With 10 armour, that pays for 10 / 0.5 = 20 damage, so health is charged 30 and the armour is
  // gone.
  if (!(pev->flags & FL_GODMODE) && pev->armorvalue != 0 && !(damage_bits & (DMG_FALL | DMG_DROWN))) {
    const float reduced = damage * kArmourRatio;
    const float armour = (damage - reduced) * bonus;
    if (armour > pev->armorvalue) {
      damage = damage - pev->armorvalue / bonus;
      pev->armorvalue = 0;
    } else {
      pev->armorvalue -= armour;
      damage = reduced;
    }
  }
  FlashHurt(damage);

  const int taken = CBaseMonster::TakeDamage(inflictor, attacker, static_cast<float>(UTIL_WholeNumber(damage)),
                                             damage_bits);

  // A new dose of a lasting damage starts its count again from zero, even when the base class took
  // no health.
  for (int i = 0; i < COUNTED_KINDS; ++i)
    if (damage_bits & (FIRST_COUNTED_BIT << i)) m_rgbTimeBasedDamage[i] = 0;

  g_engfuncs.message_begin(MSG_SPEC, SVC_DIRECTOR, nullptr, nullptr);
  // The length byte announces what follows it: 1 + 2 + 2 + 4 = 9 bytes. Adding or resizing a field
  // below means changing the length too.
  g_engfuncs.write_byte(DIRECTOR_MESSAGE_LENGTH);
  g_engfuncs.write_byte(DRC_CMD_EVENT);
  g_engfuncs.write_short(entindex());
  g_engfuncs.write_short(inflictor && inflictor->containing_edict ? ENTINDEX(ENT(inflictor)) : 0);
  g_engfuncs.write_long(DIRECTOR_PRIORITY);
  g_engfuncs.message_end();

  m_bitsDamageType |= damage_bits;
  // No set of bits within DMG_SHOWNHUD equals -1, so the value cannot be mistaken for damage icons
  // already shown.
  m_bitsHUDDamage = -1;

  SuitWarnings(damage_bits, healthBefore, taken != 0);
  return taken;
}

VT_REPLACEABLE void CBasePlayer::FlashHurt(float) {}

// Picks the suit's sentences from the kind of damage, its size before armour, and the health
// before and after the blow. It must run after the base class has changed health, as pev->health
// is read here as the result.
void CBasePlayer::SuitWarnings(const int type, float healthBefore, bool taken) {
  int bits = type;
  // A blow counts as trivial if more than 75 health remains or it was below 5. Going from 100 to
  // 80 is trivial although 20 was dealt.
  const bool trivial = pev->health > 75 || m_lastDamageAmount < 5;
  const bool major = m_lastDamageAmount > 25;
  const bool critical = pev->health < 30;

  bool handled = true;
  // One pass walks the whole table and clears each bit it knows, so a second pass finds nothing
  // and ends the loop through handled, even if unknown bits remain. A trivial blow enters only
  // with a time-based bit, but then its other kinds are spoken of as well.
  while (taken && bits && handled && (!trivial || (bits & DMG_TIMEBASED_MASK))) {
    handled = false;
    for (const Warning &w : kWarnings) {
      if (!(bits & w.bits)) continue;
      bits &= ~w.bits;
      handled = true;
      const char *said = major ? w.major : w.minor;
      if (w.onlyAboveFive && m_lastDamageAmount <= 5) said = nullptr;
      if (said) SetSuitUpdate(said, 0, w.noRepeat);
    }
  }

  // Tips the view up a little, whether or not health was lost.
  pev->punchangle.x = -2;

  // The first heavy wound of a healthy player. The critical warnings below need less than 75
  // health beforehand, so a single blow from 80 to 20 gets these two sentences and not those.
  if (taken && !trivial && major && healthBefore >= 75) {
    SetSuitUpdate("!HEV_MED1", 0, 1800);
    SetSuitUpdate("!HEV_HEAL7", 0, 1800);
  }
  // Example: a blow from 40 to 15 queues !HEV_HLTH2 and, one time in four, !HEV_DMG7. Between 20
  // and 29 health neither !HEV_HLTH sentence is chosen here.
  if (taken && !trivial && critical && healthBefore < 75) {
    if (pev->health < 6)
      SetSuitUpdate("!HEV_HLTH3", 0, 600);
    else if (pev->health < 20)
      SetSuitUpdate("!HEV_HLTH2", 0, 600);
    if (RANDOM_LONG(0, 3) == 0 && healthBefore < 50) SetSuitUpdate("!HEV_DMG7", 0, 300);
  }
  // Lasting damage warns even when the blow was trivial: from 50 up to 75 health beforehand with
  // !HEV_HLTH1, below 50 with a one in four chance of !HEV_DMG7.
  if (taken && (type & DMG_TIMEBASED_MASK) && healthBefore < 75) {
    if (healthBefore < 50) {
      if (RANDOM_LONG(0, 3) == 0) SetSuitUpdate("!HEV_DMG7", 0, 300);
    } else {
      SetSuitUpdate("!HEV_HLTH1", 0, 600);
    }
  }
}

// A death marked with a dark red screen, lifted at the next spawn or when the
// death camera starts.
void CBasePlayer::SendDeathFade(bool dying) {
  // FFADE_STAYOUT keeps the red on the screen after its time is up, so lifting it takes another
  // fade: the same colour at strength 0, over one second.
  constexpr int kFadeFlags = FFADE_OUT | FFADE_STAYOUT;
  const Vector kDeathRed(128, 0, 0);
  if (dying)
    UTIL_ScreenFade(this, kDeathRed, 10, 15, 200, kFadeFlags);
  else
    UTIL_ScreenFade(this, kDeathRed, 1, 15, 0, kFadeFlags);
}

// The train is looked up as the entity underfoot, so this has to run while pev->groundentity still
// names it.
void CBasePlayer::LetGoOfControls() {
  if (CBaseEntity *tank = m_pTank) tank->Use(this, this, USE_OFF, 0);
  if (m_afPhysicsFlags & PFLAG_ONTRAIN) LeaveTrain(pev->groundentity ? ObjectOf(pev->groundentity) : nullptr);
}

// Turns a living player into a corpse: puts the weapon away, reports the death to the rules, frees
// what he controlled, silences him, brings his HUD to zero and then either gibs him or starts the
// death think.
void CBasePlayer::Killed(entvars_t *attacker, int gib) {
  if (g_LibraryData.death_fade) SendDeathFade(true);
  if (m_pActiveItem) m_pActiveItem->Holster(0);
  if (g_pGameRules) g_pGameRules->PlayerKilled(this, attacker, g_pevLastInflictor);
  LetGoOfControls();
  if (CSound *sound = CSoundEnt::SoundPointerForIndex(CSoundEnt::ClientSoundIndex(edict()))) sound->Reset();

  SetAnimation(PLAYER_DIE);
  m_flDeathAnimTime = 0;
  pev->modelindex = g_ulModelIndexPlayer;

  pev->deadflag = DEAD_DYING;
  pev->movetype = MOVETYPE_TOSS;
  pev->flags &= ~FL_ONGROUND;
  // A body that is not already rising gets a random upward push of up to 300; FL_ONGROUND was
  // cleared so that it can leave the floor.
  if (pev->velocity.z < 10) pev->velocity.z += RANDOM_FLOAT(0, 300);

  SetSuitUpdate(nullptr, 0, 0);

  // Health may be below zero by now, so a plain 0 is sent, and m_iHealthSent is set to match what
  // the client was told.
  m_iHealthSent = 0;
  SendByte(this, gmsgHealth, 0);
  SendNoWeapon(this);
  m_iFOV = m_iFOVSent = 0;
  pev->fov = 0;
  SendByte(this, gmsgSetFOV, 0);
#ifdef VT_QUILLARY  // death fades to white
  UTIL_ScreenFade(this, Vector(255, 255, 255), 6, 15, 255, FFADE_OUT);
#endif

  // In multiplayer a corpse does not block the living; in single player it stays solid unless it
  // is gibbed below.
  if (IsMultiplayerGame()) pev->solid = SOLID_NOT;

  // Exactly -40 health still leaves a body; anything lower gibs it unless GIB_NEVER was asked for.
  // This way out skips the death sound, the levelling of the angles and the think set below.
  if (gib == GIB_ALWAYS || (pev->health < kGibBelow && gib != GIB_NEVER)) {
    pev->solid = SOLID_NOT;
    GibMonster();
    pev->effects |= EF_NODRAW;
    return;
  }

  DeathSound();
  pev->angles.x = 0;
  pev->angles.z = 0;
  SetThink(&CBasePlayer::PlayerDeathThink);
  SetNextThink(kDeathThinkDelay);
}

void CBasePlayer::DeathSound() {
  static const char *const kPain[] = {"player/pl_pain5.wav", "player/pl_pain6.wav", "player/pl_pain7.wav"};
  // Picks 4 and 5 have no sound, so two deaths in five pass without a cry.
  const int pick = RANDOM_LONG(1, 5);
  if (pick >= 1 && pick <= 3) EMIT_SOUND_DYN(edict(), CHAN_VOICE, kPain[pick - 1], 1, ATTN_NORM, 0, PITCH_NORM);
  if (DeathAlarmSounds()) EMIT_GROUPNAME_SUIT(edict(), "HEV_DEAD");
}

VT_REPLACEABLE bool CBasePlayer::DeathAlarmSounds() { return true; }

// Takes the dead player through three states, one or more passes each: DEAD_DYING while the
// animation plays, DEAD_DEAD until he lets go of the buttons, and DEAD_RESPAWNABLE until a press
// or the server's rule brings him back.
void CBasePlayer::PlayerDeathThink() {
  if (pev->flags & FL_ONGROUND) {
    const float speed = pev->velocity.Length();
    if (speed <= kDeathFriction)
      pev->velocity = Vector(0, 0, 0);
    else
      pev->velocity = pev->velocity * ((speed - kDeathFriction) / speed);
  }

  if (HasWeapons()) PackDeadPlayerItems();

  // Waits for the death sequence to end, but no longer than kDeathAnimWait, so that an animation
  // that does not finish cannot hold up the respawn.
  if (pev->modelindex && !m_fSequenceFinished && pev->deadflag == DEAD_DYING) {
    StudioFrameAdvance(0);
    m_flDeathAnimTime += gpGlobals->frame_time;
    if (m_flDeathAnimTime < kDeathAnimWait) return;
  }

  if (pev->deadflag == DEAD_DYING) {
    if (IsMultiplayerGame() && m_fSequenceFinished && pev->movetype == MOVETYPE_NONE) {
      CopyToBodyQue(pev);
      pev->modelindex = 0;
    }
    pev->deadflag = DEAD_DEAD;
  }

  if (pev->movetype != MOVETYPE_NONE && (pev->flags & FL_ONGROUND)) pev->movetype = MOVETYPE_NONE;
  pev->effects |= EF_NOINTERP;
  pev->framerate = 0;

  // The scoreboard button does not count, so a dead player can look at the scores without
  // respawning.
  const bool held = (pev->button & ~IN_SCORE) != 0;

  if (pev->deadflag == DEAD_DEAD) {
    // The buttons must first be released, or a player who died while firing would respawn at once.
    // m_flDeathTime therefore marks the moment he became respawnable, and both the camera and the
    // forced respawn count from it.
    if (!held && g_pGameRules && g_pGameRules->FPlayerCanRespawn(this)) {
      m_flDeathTime = gpGlobals->time;
      pev->deadflag = DEAD_RESPAWNABLE;
    }
    return;
  }

  if (IsMultiplayerGame() && gpGlobals->time > m_flDeathTime + kDeathCamAfter && !(m_afPhysicsFlags & PFLAG_OBSERVER)) {
    StartDeathCam();
    if (g_LibraryData.death_fade) SendDeathFade(false);
  }

  if (pev->observer_mode) return;
  // A press respawns in either kind of game. Without one, single player keeps waiting, and
  // multiplayer goes on only if mp_forcerespawn is set and five seconds have passed.
  if (!held) {
    if (!IsMultiplayerGame()) return;
    if (!(g_engfuncs.cvar_float("mp_forcerespawn") > 0 && gpGlobals->time > m_flDeathTime + kForceRespawnAfter))
      return;
  }

  // Clears the press that asked for the respawn, so it is not still held when the new life begins.
  pev->button = 0;
  m_flDeathAnimTime = 0;
  // The second argument asks for a corpse to be left; the death camera has already left one when
  // PFLAG_OBSERVER is set.
  respawn(pev, !(m_afPhysicsFlags & PFLAG_OBSERVER));
  EndDeathThink();
}

VT_REPLACEABLE void CBasePlayer::EndDeathThink() { pev->nextthink = -1; }

// Where a dead player's camera goes: where he fell, if the library's data
// says so (the zombie modification's); else WatchDeathFrom moves it to a
// place. The stock line's view is turned after the move: above the body it
// takes the engine's angles of the null vector, the way from the new place to
// itself.
VT_REPLACEABLE bool WatchDeathFrom(CBasePlayer *player, const Vector &origin, const Vector *angles) {
  UTIL_SetOrigin(player->pev, origin);
  player->pev->angles = player->pev->v_angle = angles ? *angles : UTIL_VecToAngles(origin - player->pev->origin);
  return true;
}

void CBasePlayer::StartDeathCam() {
  // A zero view offset marks a camera already set up, since the end of this function sets it.
  if (pev->view_ofs == Vector(0, 0, 0)) return;

  if (g_LibraryData.death_cam_stays_at_body) {
    // Without an intermission spot only the body is left behind, on every
    // pass of the death think, as the view offset stays.
    CopyToBodyQue(pev);
    if (!UTIL_FindEntityByClassname(nullptr, "info_intermission")) return;
  } else {
    // One of the first four intermission spots, else the spot above the body.
    CBaseEntity *spot = UTIL_FindEntityByClassname(nullptr, "info_intermission");
    if (spot) {
      // Up to three steps on from the first spot, stopping at the last one. With two spots in the
      // level, the second is chosen three times in four.
      for (int steps = RANDOM_LONG(0, 3); steps > 0; --steps) {
        CBaseEntity *next = UTIL_FindEntityByClassname(spot, "info_intermission");
        if (!next) break;
        spot = next;
      }
      // The body must be copied before the player is moved, or the corpse would appear at the
      // camera's place.
      CopyToBodyQue(pev);
      WatchDeathFrom(this, spot->pev->origin, &spot->pev->v_angle);
    } else {
      CopyToBodyQue(pev);
      TraceResult tr;
      // The trace stops at a ceiling lower than 128 units, which keeps the camera inside the room.
      UTIL_TraceLine(pev->origin, pev->origin + Vector(0, 0, kDeathCamRise), ignore_monsters, edict(), &tr);
      if (!WatchDeathFrom(this, tr.end_position, nullptr)) return;
    }
  }

  // This bit keeps the death think from starting the camera again. With the view offset at zero he
  // looks out from his origin, and fixangle makes the client take the new angles.
  m_afPhysicsFlags |= PFLAG_OBSERVER;
  pev->view_ofs = Vector(0, 0, 0);
  pev->fixangle = 1;
  pev->solid = SOLID_NOT;
  pev->takedamage = DAMAGE_NO;
  pev->movetype = MOVETYPE_NONE;
  pev->modelindex = 0;
}

// Chooses an activity, then the sequence for it. Shooting and aiming use pev->sequence for the
// upper body and pev->gait_sequence for the legs; swimming, jumping and dying take the whole body
// and return before the legs are chosen.
void CBasePlayer::SetAnimation(PLAYER_ANIM animation) {
  float speed;
  // A frozen player is shown idle whatever was asked for, PLAYER_DIE included.
  if (pev->flags & FL_FROZEN) {
    speed = 0;
    animation = PLAYER_IDLE;
  } else {
    speed = std::sqrt(pev->velocity.x * pev->velocity.x + pev->velocity.y * pev->velocity.y);
  }

  Activity ideal = m_IdealActivity;
  switch (animation) {
    case PLAYER_IDLE:
    case PLAYER_WALK:
      // A jump keeps its pose until he lands, though idle or walk is requested meanwhile.
      if (!(pev->flags & FL_ONGROUND) && (m_Activity == ACT_HOP || m_Activity == ACT_LEAP))
        ideal = m_Activity;
      else if (PlayerSwims(pev))
        ideal = speed == 0 ? ACT_HOVER : ACT_SWIM;
      else
        ideal = ACT_WALK;
      break;
    case PLAYER_JUMP: ideal = ACT_HOP; break;
    case PLAYER_SUPERJUMP: ideal = ACT_LEAP; break;
    case PLAYER_DIE:
      ideal = ACT_DIESIMPLE;
      ideal = GetDeathActivity();
      break;
    case PLAYER_ATTACK1:
      // Shooting does not break off a swim, a jump or a death; the activity under way is kept.
      if (m_Activity == ACT_SWIM || m_Activity == ACT_HOP || m_Activity == ACT_LEAP || m_Activity == ACT_DIESIMPLE ||
          m_Activity == ACT_HOVER)
        ideal = m_Activity;
      else
        ideal = ACT_RANGE_ATTACK1;
      break;
  }
  m_IdealActivity = ideal;

  const bool ducking = (pev->flags & FL_DUCKING) != 0;
  char name[64];
  int upper;
  if (ideal == ACT_RANGE_ATTACK1) {
    std::snprintf(name, sizeof(name), "%s%s", ducking ? "crouch_shoot_" : "ref_shoot_", m_szWeaponAnimSuffix);
    upper = LookupSequence(name);
    if (upper == -1) upper = 0;
    // A sequence that does not loop starts over with each shot, while a looping one runs on.
    // EF_NOINTERP stops the client from blending the jump back to the first frame.
    if (pev->sequence != upper || !m_fSequenceLoops) pev->frame = 0;
    if (!m_fSequenceLoops) pev->effects |= EF_NOINTERP;
    m_Activity = ideal;
    pev->sequence = upper;
    ResetSequenceInfo();
  } else if (ideal == ACT_WALK) {
    // A shooting sequence still running keeps the upper body; once it is finished, the aiming pose
    // for the held weapon returns.
    if (m_Activity != ACT_RANGE_ATTACK1 || m_fSequenceFinished) {
      std::snprintf(name, sizeof(name), "%s%s", ducking ? "crouch_aim_" : "ref_aim_", m_szWeaponAnimSuffix);
      upper = LookupSequence(name);
      if (upper == -1) upper = 0;
      m_Activity = ACT_WALK;
    } else {
      upper = pev->sequence;
    }
  } else {
    if (m_Activity == ideal) return;
    m_Activity = ideal;
    const int sequence = LookupActivity(ideal);
    if (pev->sequence != sequence) {
      pev->gait_sequence = 0;
      pev->sequence = sequence;
      pev->frame = 0;
      ResetSequenceInfo();
    }
    return;
  }

  // The legs follow horizontal speed alone: exactly 220 still walks, and anything above runs.
  if (ducking)
    pev->gait_sequence = LookupActivity(speed == 0 ? ACT_CROUCHIDLE : ACT_CROUCH);
  else if (speed > 220)
    pev->gait_sequence = LookupActivity(ACT_RUN);
  else if (speed > 0)
    pev->gait_sequence = LookupActivity(ACT_WALK);
  else
    pev->gait_sequence = LookupSequence("deep_idle");

  // Only a changed aiming pose gets here with a difference, as the shooting branch has already set
  // pev->sequence itself.
  if (pev->sequence != upper) {
    pev->sequence = upper;
    pev->frame = 0;
    ResetSequenceInfo();
  }
}

void CBasePlayer::AddPoints(int score, int allow_negative) {
  // Unless negative scores are allowed, a penalty stops at zero: with 2 frags, -5 becomes -2. A
  // score already below zero is left alone and no message is sent.
  if (score < 0 && !allow_negative) {
    if (pev->frags < 0) return;
    if (-score > pev->frags) score = -static_cast<int>(pev->frags);
  }
  pev->frags += static_cast<float>(score);
  g_engfuncs.message_begin(MSG_ALL, gmsgScoreInfo, nullptr, nullptr);
  g_engfuncs.write_byte(entindex());
  g_engfuncs.write_short(static_cast<int>(pev->frags));
  g_engfuncs.write_short(m_iDeathCount);
  g_engfuncs.write_short(0);
  // Teams are sent counted from 1, so 0 is left for a game without rules.
  g_engfuncs.write_short(g_pGameRules ? g_pGameRules->GetTeamIndex(m_szTeam) + 1 : 0);
  g_engfuncs.message_end();
}

// Gives the points to the teammates but not to this player, who has to be credited through
// AddPoints separately.
void CBasePlayer::AddPointsToTeam(int score, int allow_negative) {
  for (int i = 1; i <= gpGlobals->max_clients; ++i) {
    CBaseEntity *other = UTIL_PlayerByIndex(i);
    if (other && other != this && g_pGameRules && g_pGameRules->PlayerRelationship(this, other) == GR_TEAMMATE)
      other->AddPoints(score, allow_negative);
  }
}

int CBasePlayer::FBecomeProne() {
  m_afPhysicsFlags |= PFLAG_ONBARNACLE;
  return 1;
}

void CBasePlayer::BarnacleVictimBitten(entvars_t *barnacle) {
  TakeDamage(barnacle, barnacle, pev->health + pev->armorvalue, DMG_SLASH | DMG_ALWAYSGIB);
}

void CBasePlayer::BarnacleVictimReleased() { m_afPhysicsFlags &= ~PFLAG_ONBARNACLE; }
