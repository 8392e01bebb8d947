// The player's thinking around every movement step: buttons, water, trains,
// time-based damage, the suit's voice, the AI sound entry, the status bar and
// the use key.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "client.h"
#include "gamerules.h"
#include "library_data.h"
#ifdef VT_QUILLARY
#include "quillary_player.h"
#endif
#include "player.h"
#include "sentences.h"
#include "soundent.h"
#include "user_messages.h"
#include "util.h"
#include "vehicle.h"
#include "weapons.h"

namespace {

// Runs the player's logic on both sides of a movement step: PreThink before it, PostThink after
// it. PreThink derives button edges from m_afButtonLast, which PostThink stores at its end. It
// also records the falling speed while he is airborne, and PostThink spends it on landing.
// WaterMove sets damage bits that CheckTimeBasedDamage then works off in slow steps. SetSuitUpdate
// only queues speech, and CheckSuitUpdate plays it later, one line at a time. Train control is
// taken in PlayerUse and kept or given up in DriveTrain.
constexpr float kMaxDrowningDamage = 5;
constexpr float kTimeBasedStep = 2;
constexpr float kSuitFirstDelay = 0.1f;
constexpr float kSuitPeriod = 3.5f;
constexpr float kGeigerPeriod = 0.25f;
constexpr float kGeigerFar = 1000;
constexpr float kFallSoundFloor = 64;
constexpr float kUseRange = 64;
// For unit vectors this is a cone of roughly 45 degrees around the view direction.
constexpr float kUseMinDot = 0.7f;
constexpr float kTrainProbe = 38;
constexpr float kStatusRange = 2048;
constexpr float kStatusHold = 1;
constexpr int kMaxBodyVolume = 512;
constexpr int kJumpVolume = 100;
constexpr float kVolumeDecay = 250;
constexpr float kFlashDecay = 256;

enum { WATERLEVEL_HEAD = 3 };
enum { FL_INWATER = 16, FL_ONTRAIN = 0x1000000 };
enum { SF_TRACKTRAIN_NOCONTROL = 2 };
enum { DMG_ACID = 0x100000, DMG_DROWNRECOVER = 0x80000 };

// The eight counted time-based kinds, from bit 15 up.
enum { ITBD_PARALYZE, ITBD_NERVEGAS, ITBD_POISON, ITBD_RADIATION, ITBD_DROWN_RECOVER, ITBD_ACID, ITBD_SLOWBURN,
       ITBD_SLOWFREEZE, CDMG_TIMEBASED };
// Kind i owns the bit 0x8000 << i, so the enum's order has to follow the damage bits: ITBD_ACID is
// 5 and gives 0x100000, which is DMG_ACID.
constexpr int kFirstCountedBit = 0x8000;
// Counted in steps of kTimeBasedStep, not in seconds.
constexpr uint8_t kDuration[CDMG_TIMEBASED] = {2, 2, 5, 2, 4, 2, 2, 2};
enum { ITEM_ANTIDOTE = 2 };
// Nerve gas and poison yield to an antidote only early on.
constexpr uint8_t kAntidoteBelow[CDMG_TIMEBASED] = {0, 2, 5, 0, 0, 0, 0, 0};

CBaseEntity *GroundObject(entvars_t *pev) {
  // A player without a ground entity is treated as standing on the world, entity 0.
  edict_t *ground = pev->groundentity ? pev->groundentity : INDEXENT(0);
  return ground ? ObjectOf(ground) : nullptr;
}

}  // namespace

// The suit is the top bit of the weapon mask; the shift is done unsigned because 1 << 31 does not
// fit a signed int.
int CBasePlayer::HasSuit() const { return (pev->weapons & static_cast<int>(1u << 31)) != 0; }

VT_REPLACEABLE bool CBasePlayer::WearsPlainSuit() const { return false; }

// A plain suit still serves in multiplayer; in single player it counts as none.
bool CBasePlayer::SuitServes() const { return HasSuit() && !(WearsPlainSuit() && !IsMultiplayerGame()); }

// The order carries meaning: button edges come first because later steps read them, and observers
// and the dead leave before trains, jumping and ducking are handled.
void CBasePlayer::PreThink() {
  if (g_LibraryData.names_under_crosshair) ShowNameUnderCrosshair();
  // The exclusive or marks buttons that differ from last frame. With 0110 before and 0011 now it
  // gives 0101, which splits into 0001 pressed and 0100 released.
  const int changed = m_afButtonLast ^ pev->button;
  m_afButtonPressed = changed & pev->button;
  m_afButtonReleased = changed & ~pev->button;

  if (g_pGameRules) g_pGameRules->PlayerThink(this);
  if (g_fGameOver) return;

  // Fills the global direction vectors that the steps after it may read.
  UTIL_MakeVectors(pev->v_angle);
  ItemPreFrame();
  WaterMove();

  if (g_pGameRules && g_pGameRules->FAllowFlashlight())
    m_iHideHUD &= ~HIDEHUD_FLASHLIGHT;
  else
    m_iHideHUD |= HIDEHUD_FLASHLIGHT;

  UpdateClientData();
  CheckTimeBasedDamage();
  if (SpectatorThinkEnded()) return;
  CheckSuitUpdate();

  if (pev->observer_mode) {
    Observer_HandleButtons();
    Observer_CheckTarget();
    Observer_CheckProperties();
    // Cleared so that an impulse sent while observing is not carried out later.
    pev->impulse = 0;
    return;
  }

  if (pev->deadflag > DEAD_NO) {
    PlayerDeathThink();
    return;
  }

  // Mirrors the private flag into pev->flags, where the engine's side of movement can see that he
  // is controlling a train.
  if (m_afPhysicsFlags & PFLAG_ONTRAIN)
    pev->flags |= FL_ONTRAIN;
  else
    pev->flags &= ~FL_ONTRAIN;

  if (m_afPhysicsFlags & PFLAG_ONTRAIN) {
    // Zero means he has just lost the controls, and the rest of this frame's thinking is dropped.
    if (!DriveTrain()) return;
  } else if (m_iTrain & TRAIN_ACTIVE) {
    m_iTrain = TRAIN_NEW;
  }
#ifdef VT_QUILLARY
  PaceStamina(this);
#endif

  if (pev->button & IN_JUMP) Jump();
  // The two flags keep this running after the key is released, while he is still down or on the
  // way.
  if ((pev->button & IN_DUCK) || (pev->flags & FL_DUCKING) || (m_afPhysicsFlags & PFLAG_DUCKING)) Duck();

  // Written only in the air, so the last value before touchdown survives for PostThink, although
  // landing has already stopped the movement itself. Falling at -400 stores 400; rising stores a
  // negative number.
  if (!(pev->flags & FL_ONGROUND)) m_flFallVelocity = -pev->velocity.z;

  m_hEnemy = nullptr;
  if (m_afPhysicsFlags & PFLAG_ONBARNACLE) pev->velocity = Vector(0, 0, 0);
}

// A vehicle he was driving has no driver any more.
void CBasePlayer::LeaveTrain(CBaseEntity *train) {
  m_afPhysicsFlags &= ~PFLAG_ONTRAIN;
  m_iTrain = TRAIN_NEW;
  CFuncVehicle *vehicle = train ? CFuncVehicle::Instance(train->edict()) : nullptr;
  // Only the recorded driver clears the seat; someone else leaving does not unseat him.
  if (vehicle && static_cast<CBaseEntity *>(vehicle->m_driver) == this) vehicle->m_driver = nullptr;
}

// The sign is settled before the division, so a max of zero matters only with a positive speed.
// Out of 100, a speed of 30 is slow, 50 medium and 70 fast.
int CBasePlayer::TrainSpeed(int speed, int max) {
  if (speed < 0) return TRAIN_BACK;
  if (speed == 0) return TRAIN_NEUTRAL;
  const float ratio = static_cast<float>(speed) / static_cast<float>(max);
  if (ratio < 0.33f) return TRAIN_SLOW;
  if (ratio < 0.66f) return TRAIN_MEDIUM;
  return TRAIN_FAST;
}

// Decides whether he still has the controls, passes his keys on and refreshes the speed shown.
// Returns 1 while he drives and 0 once LeaveTrain has been called.
int CBasePlayer::DriveTrain() {
  CBaseEntity *train = GroundObject(pev);
  if (!train) {
    TraceResult tr;
    // Without an object under him, a short probe straight down looks for the train before the
    // controls are given up.
    UTIL_TraceLine(pev->origin, pev->origin + Vector(0, 0, -kTrainProbe), ignore_monsters, edict(), &tr);
    CBaseEntity *hit = tr.fraction != 1.0f && tr.hit ? ObjectOf(tr.hit) : nullptr;
    if (!hit) {
      LeaveTrain(nullptr);
      return 0;
    }
    // What the probe hits must accept directional use and have him at its controls.
    if (!(hit->ObjectCaps() & FCAP_DIRECTIONAL_USE) || !hit->OnControls(pev)) {
      LeaveTrain(hit);
      return 0;
    }
    // Stepping sideways lets go of a rail train, but in a vehicle the same keys steer, so there he
    // stays.
    train = hit;
  } else if (!(pev->flags & FL_ONGROUND) || (train->pev->spawnflags & SF_TRACKTRAIN_NOCONTROL) ||
             ((pev->button & (IN_MOVELEFT | IN_MOVERIGHT)) && train->Classify() != VehicleClass())) {
    LeaveTrain(train);
    return 0;
  }

  // The train carries him; a speed of his own would walk him off the controls.
  pev->velocity = Vector(0, 0, 0);
  if (train->Classify() == VehicleClass()) {
    static const struct { int button; float value; } kKeys[] = {
        {IN_FORWARD, 1}, {IN_BACK, -1}, {IN_MOVELEFT, 20}, {IN_MOVERIGHT, 30}};
    // A vehicle hears held keys every frame, one call per key: forward and left together send 1
    // and 20. The train branches below react to the press alone, one speed step each time.
    for (const auto &key : kKeys)
      if (pev->button & key.button) train->Use(this, this, USE_SET, key.value);
  } else if (m_afButtonPressed & IN_FORWARD) {
    train->Use(this, this, USE_SET, 1);
  } else if (m_afButtonPressed & IN_BACK) {
    train->Use(this, this, USE_SET, -1);
  }

  const int step = TrainSpeed(UTIL_WholeNumber(train->pev->speed), train->pev->impulse);
  // The low four bits hold the speed step. TRAIN_NEW is added only when the step differs, so a
  // steady speed causes no new report.
  if (step != (m_iTrain & 0x0F)) m_iTrain = step | TRAIN_NEW;
  return 1;
}

void CBasePlayer::PostThink() {
  if (!g_fGameOver && IsAlive()) {
    if (CBaseEntity *tank = m_pTank) {
      // He keeps the tank while he is at its controls and has no weapon model out; otherwise it is
      // switched off.
      if (tank->OnControls(pev) && !pev->weaponmodel) {
        KeepTankManned(tank);
      } else {
        tank->Use(this, this, USE_OFF, 0);
      }
    }
    ItemPostFrame();

    // m_flFallVelocity still holds the speed from the air here; it is cleared further down.
    if ((pev->flags & FL_ONGROUND) && pev->health > 0 && m_flFallVelocity >= PLAYER_FALL_PUNCH_THRESHOLD) {
      if (pev->watertype != CONTENTS_WATER && m_flFallVelocity > PLAYER_MAX_SAFE_FALL_SPEED) {
        const float damage = g_pGameRules ? g_pGameRules->FlPlayerFallDamage(this) : 0;
        // Compared before TakeDamage lowers the health, so the sound belongs to a fall that
        // exceeds what he had left.
        if (damage > pev->health)
          EMIT_SOUND_DYN(edict(), CHAN_ITEM, "common/bodysplat.wav", 1, ATTN_NORM, 0, PITCH_NORM);
        if (damage > 0) {
          TakeDamage(VARS(INDEXENT(0)), VARS(INDEXENT(0)), damage,
                     DMG_FALL);
          pev->punchangle.x = 0;
        }
      }
      // The fall may have killed him, so life is tested again before the pose changes.
      if (IsAlive()) SetAnimation(PLAYER_WALK);
    }

    if (pev->flags & FL_ONGROUND) {
      // Landing noise for monsters is as loud as the fall was fast: 300 units per second give a
      // volume of 300.
      if (m_flFallVelocity > kFallSoundFloor && !IsMultiplayerGame())
        CSoundEnt::InsertSound(AISOUND_PLAYER, pev->origin, UTIL_WholeNumber(m_flFallVelocity), 0.2f);
      // Without the reset the same fall would hurt again on every frame on the ground.
      m_flFallVelocity = 0;
    }

    if (IsAlive()) {
      if (pev->velocity.x == 0 && pev->velocity.y == 0)
        SetAnimation(PLAYER_IDLE);
      else if ((pev->flags & FL_ONGROUND) || pev->waterlevel >= 2)
        SetAnimation(PLAYER_WALK);
    }

    StudioFrameAdvance(0);
    if (pev->health > 0) pev->modelindex = g_ulModelIndexPlayer;
    UpdatePlayerSound();
  }

  // A dead player keeps the angles of his last living frame.
  if (pev->deadflag != DEAD_NO)
    pev->angles = m_vecAliveAngles;
  else
    m_vecAliveAngles = pev->angles;
  // Stored as late as this because the next PreThink compares against it.
  m_afButtonLast = pev->button;
  // The older revision's timers are absolute times: nothing counts them down.
  if (kWeaponPrediction) CountDownWeaponTimers();
}

// Handles air, drowning and its recovery first, then the harm done by slime and lava. Air is spent
// only with the head under; the liquid's own damage starts at any depth.
void CBasePlayer::WaterMove() {
  if (pev->movetype == MOVETYPE_NOCLIP || pev->health < 0) return;
  edict_t *world = INDEXENT(0);
  entvars_t *worldVars = world ? VARS(world) : nullptr;
  const float now = gpGlobals->time;

  const bool underWater = pev->waterlevel == WATERLEVEL_HEAD && PlayerContentIsWater(pev);
  if (!underWater) {
    // air_finished is pushed ahead on every frame with the head out, so these sounds come only on
    // surfacing: a gasp if the air had run out, a lighter breath if less than 9 seconds were left.
    if (pev->air_finished < now)
      EMIT_SOUND_DYN(edict(), CHAN_VOICE, "player/pl_wade1.wav", 1, ATTN_NORM, 0, PITCH_NORM);
    else if (pev->air_finished < now + 9)
      EMIT_SOUND_DYN(edict(), CHAN_VOICE, "player/pl_wade2.wav", 1, ATTN_NORM, 0, PITCH_NORM);
    pev->air_finished = now + PLAYER_AIR_TIME;
    pev->dmg = PLAYER_FIRST_DROWN_DAMAGE;
    // Damage from drowning is owed back. Setting the counter to zero on every such frame keeps the
    // recovery from running out before CheckTimeBasedDamage has returned it all.
    if (m_idrowndmg > m_idrownrestored) {
      m_bitsDamageType |= DMG_DROWNRECOVER;
      m_bitsDamageType &= ~DMG_DROWN;
      m_rgbTimeBasedDamage[ITBD_DROWN_RECOVER] = 0;
    }
  } else {
    m_bitsDamageType &= ~DMG_DROWNRECOVER;
    m_rgbTimeBasedDamage[ITBD_DROWN_RECOVER] = 0;
    if (pev->air_finished < now) {
      // One hit per second, each a point harder than the last until it stays at 5. The total in
      // m_idrowndmg is what recovery later pays back.
      if (pev->pain_finished < now) {
        pev->dmg += 1;
        if (pev->dmg > kMaxDrowningDamage) pev->dmg = kMaxDrowningDamage;
        TakeDamage(worldVars, worldVars, pev->dmg, DMG_DROWN);
        pev->pain_finished = now + 1;
        m_idrowndmg += UTIL_WholeNumber(pev->dmg);
      }
    } else {
      m_bitsDamageType &= ~(DMG_DROWNRECOVER | DMG_DROWN);
    }
  }

  // One frame in 32 gets a chance, and the chance grows as air runs short: with 6 seconds left 6
  // of 12 draws pass, with 12 or more none, with the air gone all of them.
  if (underWater && RANDOM_LONG(0, 31) == 0 &&
      RANDOM_LONG(0, 11) >= UTIL_WholeNumber(pev->air_finished - now)) {
    static const char *const kSwim[] = {"player/pl_swim1.wav", "player/pl_swim2.wav", "player/pl_swim3.wav",
                                        "player/pl_swim4.wav"};
    const int pick = RANDOM_LONG(0, 3);
    EMIT_SOUND_DYN(edict(), CHAN_BODY, kSwim[pick >= 0 && pick < 4 ? pick : 0], 0.8f, ATTN_NORM, 0, PITCH_NORM);
  }

  if (pev->waterlevel == 0 || !PlayerContentIsWater(pev)) {
    pev->flags &= ~FL_INWATER;
    return;
  }

  // Damage scales with depth: at water level 3 slime deals 12 and lava 30.
  if (pev->watertype == CONTENTS_SLIME) {
    pev->dmgtime = now + 1;
    TakeDamage(worldVars, worldVars, 4.0f * pev->waterlevel, DMG_ACID);
  } else if (pev->watertype == CONTENTS_LAVA && pev->dmgtime < now) {
    TakeDamage(worldVars, worldVars, 10.0f * pev->waterlevel, DMG_BURN);
  }

  // True only on the first frame in the liquid, since the flag is then set until he leaves it.
  if (!(pev->flags & FL_INWATER)) {
    pev->flags |= FL_INWATER;
    pev->dmgtime = 0;
  }
}

void CBasePlayer::CheckTimeBasedDamage() {
  if (!(m_bitsDamageType & DMG_TIMEBASED_MASK)) return;
  // The absolute difference lets a clock that has jumped backwards by 2 seconds or more count as a
  // step too, instead of stalling until it catches up.
  if (std::fabs(gpGlobals->time - m_tbdPrev) < kTimeBasedStep) return;
  m_tbdPrev = gpGlobals->time;

  for (int i = 0; i < CDMG_TIMEBASED; ++i) {
    const int bit = kFirstCountedBit << i;
    if (!(m_bitsDamageType & bit)) continue;

    if (i == ITBD_POISON) {
      // Poison also hurts on the step that starts its count. Untreated and not renewed, it deals 2
      // on that step and on the five that follow, 12 in all.
      TakeDamage(pev, pev, 2, DMG_GENERIC);
    } else if (i == ITBD_DROWN_RECOVER && m_idrowndmg > m_idrownrestored) {
      // At most 10 points a step: a debt of 23 comes back as 10, 10 and 3.
      const int back = m_idrowndmg - m_idrownrestored < 10 ? m_idrowndmg - m_idrownrestored : 10;
      TakeHealth(static_cast<float>(back), DMG_GENERIC);
      m_idrownrestored += back;
    }

    // The first step only starts the count.
    uint8_t &counter = m_rgbTimeBasedDamage[i];
    if (counter == 0) {
      counter = kDuration[i];
      continue;
    }
    // Nerve gas starts at 2, drops to 1 on the second step and can take an antidote on the third.
    // Poison starts at 5 and qualifies once it is at 4. A limit of 0 rules the other kinds out.
    if (counter < kAntidoteBelow[i] && m_rgItems[ITEM_ANTIDOTE] > 0) {
      counter = 0;
      --m_rgItems[ITEM_ANTIDOTE];
      SetSuitUpdate("!HEV_HEAL4", 0, SUIT_REPEAT_OK);
    }
    // An antidote has already set the counter to zero; testing that first avoids wrapping the
    // unsigned byte round to 255.
    if (counter == 0 || --counter == 0) m_bitsDamageType &= ~bit;
  }
}

// Queues a sentence, or a sentence group if group is set, unless it is still in its quiet time. A
// null name empties the queue. Nothing is played here.
void CBasePlayer::SetSuitUpdate(const char *name, int group, int noRepeatTime) {
  if (!HasSuit() || IsMultiplayerGame() || WearsPlainSuit() || g_LibraryData.silent_suit) return;
  if (!name) {
    for (int &entry : m_rgSuitPlayList) entry = 0;
    return;
  }

  int value;
  if (group) {
    // An unknown group would otherwise read as sentence number 1.
    const int index = SENTENCEG_GetIndex(name);
    if (index < 0) return;
    // The sign tells the two kinds apart in the queue: groups are stored negative, sentences
    // positive, and zero marks an empty slot.
    value = -index;
  } else {
    value = SENTENCEG_Lookup(name, nullptr);
    if (value < 0) return;
  }

  // Ends up as this value's own expired slot, or else a free one; -1 means the table is full.
  int place = -1;
  const float now = gpGlobals->time;
  for (int i = 0; i < CSUITNOREPEAT; ++i) {
    if (m_rgiSuitNoRepeat[i] == value) {
      // Still within its quiet time, so the request is dropped before it reaches the queue.
      if (m_rgflSuitNoRepeatTime[i] >= now) return;
      m_rgiSuitNoRepeat[i] = 0;
      m_rgflSuitNoRepeatTime[i] = 0;
      place = i;
      break;
    }
    if (!m_rgiSuitNoRepeat[i]) place = i;
  }

  if (noRepeatTime) {
    // A full table gives up a random entry, whose line may then be repeated early.
    if (place < 0) place = RANDOM_LONG(0, CSUITNOREPEAT - 1);
    if (place < 0 || place >= CSUITNOREPEAT) place = 0;
    m_rgiSuitNoRepeat[place] = value;
    m_rgflSuitNoRepeatTime[place] = now + static_cast<float>(noRepeatTime);
  }

  if (m_iSuitPlayNext < 0 || m_iSuitPlayNext >= CSUITPLAYLIST) m_iSuitPlayNext = 0;
  // The queue is a ring: when it is full, the new line replaces the oldest.
  m_rgSuitPlayList[m_iSuitPlayNext] = value;
  m_iSuitPlayNext = (m_iSuitPlayNext + 1) % CSUITPLAYLIST;

  // A time still ahead is left alone, so new lines do not postpone speech already due. From
  // silence, marked by 0, the wait is 0.1 seconds; otherwise it is 3.5.
  if (m_flSuitUpdate <= now) m_flSuitUpdate = m_flSuitUpdate == 0 ? now + kSuitFirstDelay : now + kSuitPeriod;
}

void CBasePlayer::CheckSuitUpdate() {
  if (!SuitServes()) return;
  // Comes before the multiplayer exit, so the geiger counter works there although the voice does
  // not.
  UpdateGeigerCounter();
  if (IsMultiplayerGame()) return;
  const float now = gpGlobals->time;
  if (!(m_flSuitUpdate > 0 && m_flSuitUpdate <= now)) return;

  if (m_iSuitPlayNext < 0 || m_iSuitPlayNext >= CSUITPLAYLIST) m_iSuitPlayNext = 0;
  // Starts at the slot to be written next, which holds the oldest line once the ring is full. With
  // the index at 2, reading goes from 2 to the end and then on to 0 and 1.
  for (int n = 0; n < CSUITPLAYLIST; ++n) {
    int &entry = m_rgSuitPlayList[(m_iSuitPlayNext + n) % CSUITPLAYLIST];
    if (!entry) continue;
    const int value = entry;
    // Emptied before playing, so a line is spoken once even if its number names no sentence.
    entry = 0;
    if (value > 0) {
      // A number outside the table names no sentence: nothing to say.
      if (value < gcallsentences) {
        char sentence[CBSENTENCENAME_MAX + 1];
        std::snprintf(sentence, sizeof(sentence), "!%s", gszallsentencenames[value]);
        EMIT_SOUND_SUIT(edict(), sentence);
      }
    } else {
      EMIT_GROUPID_SUIT(edict(), -value);
    }
    // Set even if this was the last line; the next pass then finds the ring empty and turns the
    // timer off with 0.
    m_flSuitUpdate = now + kSuitPeriod;
    return;
  }
  m_flSuitUpdate = 0;
}

void CBasePlayer::UpdateGeigerCounter() {
  if (gpGlobals->time < m_flNextGeigerTime) return;
  m_flNextGeigerTime = gpGlobals->time + kGeigerPeriod;
  // The message carries a single byte, so the range goes out in quarters: 1000 becomes 250.
  const int range = UTIL_WholeNumber(m_flGeigerRange / 4) & 0xFF;
  if (range != m_iGeigerRangeSent) {
    m_iGeigerRangeSent = range;
    g_engfuncs.message_begin(MSG_ONE, gmsgGeigerRange, nullptr, edict());
    g_engfuncs.write_byte(range);
    g_engfuncs.message_end();
  }
  // About one update in four forgets the last reading, so a source of radiation has to keep
  // renewing its range to stay heard.
  if (RANDOM_LONG(0, 3) == 0) m_flGeigerRange = kGeigerFar;
}

// Rewrites the sound entry reserved for this client, from which monsters hear him. The louder of
// body and weapon sets the goal and the entry's loudness moves towards it.
void CBasePlayer::UpdatePlayerSound() {
  CSound *sound = CSoundEnt::SoundPointerForIndex(CSoundEnt::ClientSoundIndex(edict()));
  if (!sound) {
    ALERT(at_console, "Client lost reserved sound!\n");
    return;
  }
  sound->m_iTypeBits = AISOUND_NONE;

  int body = 0;
  if (pev->flags & FL_ONGROUND) {
    body = UTIL_WholeNumber(pev->velocity.Length());
    if (body > kMaxBodyVolume) body = kMaxBodyVolume;
  }
  // Added after the cap, so running and jumping together can reach 612.
  if (pev->button & IN_JUMP) body += kJumpVolume;

  const int decay = UTIL_WholeNumber(kVolumeDecay * gpGlobals->frame_time);
  int target;
  // A weapon louder than the body also marks the noise as combat.
  if (m_iWeaponVolume > body) {
    target = m_iWeaponVolume;
    sound->m_iTypeBits |= AISOUND_COMBAT;
  } else {
    target = body;
  }
  m_iWeaponVolume -= decay;
  if (m_iWeaponVolume < 0) m_iWeaponVolume = 0;

  int volume = sound->m_iLoudness;
  // Loudness jumps up at once but sinks gradually: at a frame time of 0.1 it falls by 25, so 300
  // with a goal of 100 becomes 275.
  if (target > volume) {
    volume = target;
  } else if (volume > target) {
    volume -= decay;
    if (volume < target) volume = 0;
  }
  // Placed after the fade so that silence overrides whatever was worked out.
  if (m_fSilent) volume = 0;
  if (gpGlobals->time > m_flExtraSoundEndTime) m_iExtraSoundTypes = 0;

  sound->m_vecPosition = pev->origin;
  sound->m_iTypeBits |= AISOUND_PLAYER | m_iExtraSoundTypes;
  sound->m_iLoudness = volume;

  m_iWeaponFlash -= UTIL_WholeNumber(kFlashDecay * gpGlobals->frame_time);
  if (m_iWeaponFlash < 0) m_iWeaponFlash = 0;
}

void CBasePlayer::InitStatusBar() {
  m_flStatusHoldTime = 0;
  m_szStatusText0[0] = m_szStatusText1[0] = '\0';
}

// Works out this frame's text and values, then sends only what differs from the copies of what was
// sent last.
void CBasePlayer::UpdateStatusBar() {
  int values[3] = {0, 0, 0};
  char lines[2][sizeof(m_szStatusText0)];
  // Starting from the text already sent makes an untouched line compare equal below, so it costs
  // no message.
  std::snprintf(lines[0], sizeof(lines[0]), "%s", m_szStatusText0);
  std::snprintf(lines[1], sizeof(lines[1]), "%s", m_szStatusText1);

  // The punch angle is included so that the trace follows the view he actually has, kick and all.
  UTIL_MakeVectors(pev->v_angle + pev->punchangle);
  const Vector start = EyePosition();
  TraceResult tr;
  UTIL_TraceLine(start, start + gpGlobals->forward * kStatusRange, dont_ignore_monsters, edict(), &tr);
  if (tr.fraction != 1.0f && tr.hit) {
    CBaseEntity *seen = ObjectOf(tr.hit);
    if (seen && seen->Classify() == CLASS_PLAYER) {
      values[0] = seen->entindex();
      // The doubled percent signs survive formatting as single ones, so the client gets %p1, %i2
      // and %i3 to fill in with the numbered values.
      std::snprintf(lines[0], sizeof(lines[0]), "1 %%p1\n2 Health: %%i2%%%%\n3 Armor: %%i3%%%%");
      // Only a teammate's condition is revealed; for others both numbers stay 0. Health goes out
      // as a percentage, so 50 of 200 reads 25.
      if (g_pGameRules && g_pGameRules->PlayerRelationship(this, seen) == GR_TEAMMATE) {
        values[1] = seen->pev->max_health != 0 ? UTIL_WholeNumber(seen->pev->health / seen->pev->max_health * 100) : 0;
        values[2] = UTIL_WholeNumber(seen->pev->armorvalue);
      }
      m_flStatusHoldTime = gpGlobals->time + kStatusHold;
    } else if (tr.hit == INDEXENT(0) && m_flStatusHoldTime > gpGlobals->time) {
      for (int i = 0; i < 3; ++i) values[i] = m_iStatusValues[i];
    }
  }

  bool lineSent = false;
  char *sent[2] = {m_szStatusText0, m_szStatusText1};
  for (int line = 0; line < 2; ++line) {
    if (std::strcmp(lines[line], sent[line]) == 0) continue;
    g_engfuncs.message_begin(MSG_ONE, gmsgStatusText, nullptr, edict());
    g_engfuncs.write_byte(line);
    g_engfuncs.write_string(lines[line]);
    g_engfuncs.message_end();
    UTIL_CopyText(sent[line], sizeof(m_szStatusText0), lines[line]);
    lineSent = true;
  }
  for (int i = 0; i < 3; ++i) {
    // A new text line makes all three values go out again, changed or not.
    if (!lineSent && values[i] == m_iStatusValues[i]) continue;
    g_engfuncs.message_begin(MSG_ONE, gmsgStatusValue, nullptr, edict());
    // Slots are numbered from 1, in step with the numbers in the text.
    g_engfuncs.write_byte(i + 1);
    g_engfuncs.write_short(values[i]);
    g_engfuncs.message_end();
    m_iStatusValues[i] = values[i];
  }
}

// A press first lets go of a tank, then of a train, then tries to take a train's controls; each of
// these ends the call. Otherwise it looks for an object to use, which is also how holding and
// releasing the key are served.
void CBasePlayer::PlayerUse() {
  if (pev->observer_mode) return;
  if (!((pev->button | m_afButtonPressed | m_afButtonReleased) & IN_USE)) return;

  if (m_afButtonPressed & IN_USE) {
    if (CBaseEntity *tank = m_pTank) {
      tank->Use(this, this, USE_OFF, 0);
      return;
    }
    CBaseEntity *train = GroundObject(pev);
    if (m_afPhysicsFlags & PFLAG_ONTRAIN) {
      LeaveTrain(train);
      return;
    }
    // He must stand on the train, at its controls and not be jumping; DriveTrain takes over from
    // the next PreThink.
    if (train && !(pev->button & IN_JUMP) && (pev->flags & FL_ONGROUND) &&
        (train->ObjectCaps() & FCAP_DIRECTIONAL_USE) && train->OnControls(pev)) {
      m_afPhysicsFlags |= PFLAG_ONTRAIN;
      m_iTrain = TrainSpeed(UTIL_WholeNumber(train->pev->speed), train->pev->impulse) | TRAIN_NEW;
      if (train->Classify() == VehicleClass()) {
        EMIT_SOUND_DYN(edict(), CHAN_ITEM, "plats/vehicle_ignition.wav", 0.8f, ATTN_NORM, 0, PITCH_NORM);
        if (CFuncVehicle *vehicle = CFuncVehicle::Instance(train->edict())) vehicle->m_driver = this;
      } else {
        EMIT_SOUND_DYN(edict(), CHAN_ITEM, TrainUseSound(train), 0.8f, ATTN_NORM, 0, PITCH_NORM);
      }
      return;
    }
  }

  UTIL_MakeVectors(pev->v_angle);
  constexpr int kUsable = FCAP_IMPULSE_USE | FCAP_CONTINUOUS_USE | FCAP_ONOFF_USE;
  CBaseEntity *target = UseTargetAimedAt(kUseRange, kUsable);
  float best = kUseMinDot;
  // Skipped if the aimed search already found something, since the loop then starts at null.
  for (CBaseEntity *e = target ? nullptr : UTIL_FindEntityInSphere(nullptr, pev->origin, kUseRange); e;
       e = UTIL_FindEntityInSphere(e, pev->origin, kUseRange)) {
    const int caps = e->ObjectCaps();
    if (!(caps & kUsable) || UseSearchSkips(caps)) continue;
    const Vector toCentre = VecBModelOrigin(e->pev) - (pev->origin + pev->view_ofs);
    // Shortens the way to the centre by half the object's size, so a wide door is judged by its
    // nearest part and not by a distant middle.
    const Vector los = UTIL_ClampVectorToBox(toCentre, e->pev->size * 0.5f);
    const float dot = DotProduct(los, gpGlobals->forward);
    // The object closest to the view direction wins; on a tie the first one found stays.
    if (dot > best) {
      best = dot;
      target = e;
    }
  }

  if (target) {
    const int caps = target->ObjectCaps();
    if (m_afButtonPressed & IN_USE)
      EMIT_SOUND_DYN(edict(), CHAN_ITEM, "common/wpn_select.wav", 0.4f, ATTN_NORM, 0, PITCH_NORM);
    // Continuous objects are used on every frame the key is held, the others once per press.
    if (((pev->button & IN_USE) && (caps & FCAP_CONTINUOUS_USE)) ||
        ((m_afButtonPressed & IN_USE) && (caps & (FCAP_IMPULSE_USE | FCAP_ONOFF_USE)))) {
      if (caps & FCAP_CONTINUOUS_USE) m_afPhysicsFlags |= PFLAG_USING;
      target->Use(this, this, USE_SET, 1);
    } else if ((m_afButtonReleased & IN_USE) && (caps & FCAP_ONOFF_USE)) {
      // An on/off object also hears the release, with 0 where the press sent 1.
      target->Use(this, this, USE_SET, 0);
    }
  } else if (m_afButtonPressed & IN_USE) {
    EMIT_SOUND_DYN(edict(), CHAN_ITEM, "common/wpn_denyselect.wav", 0.4f, ATTN_NORM, 0, PITCH_NORM);
  }
}

// Sets the animation and adds the speed of a moving floor; no upward speed is given here. It needs
// a fresh press with solid ground underfoot, so holding the key does not repeat it.
void CBasePlayer::Jump() {
  if ((pev->flags & FL_WATERJUMP) || PlayerSwims(pev) || !(m_afButtonPressed & IN_JUMP) ||
      !(pev->flags & FL_ONGROUND) || !pev->groundentity)
    return;
  UTIL_MakeVectors(pev->angles);
  SetAnimation(PLAYER_JUMP);
  // Overrides the plain jump when a long jump is due: module owned, duck held with its timer
  // running, and speed above 50.
  if (m_fLongJump && (pev->button & IN_DUCK) && pev->duck_time > 0 && pev->velocity.Length() > 50)
    SetAnimation(PLAYER_SUPERJUMP);

  CBaseEntity *ground = ObjectOf(pev->groundentity);
  // Takes the conveyor's push along into the air.
  if (pev->groundentity->v.flags & FL_CONVEYOR) pev->velocity = pev->velocity + pev->basevelocity;
  if (ground && FClassnameIs(ground->pev, "func_vehicle")) pev->velocity = pev->velocity + ground->pev->velocity;
}

// The stock line shows no names under the crosshair, finds every usable
// object by the search around the player and has spectators think on.
VT_REPLACEABLE void CBasePlayer::ShowNameUnderCrosshair() {}

VT_REPLACEABLE CBaseEntity *CBasePlayer::UseTargetAimedAt(float, int) { return nullptr; }

VT_REPLACEABLE bool CBasePlayer::UseSearchSkips(int) { return false; }

VT_REPLACEABLE bool CBasePlayer::SpectatorThinkEnded() { return false; }

// A manned tank hears every frame that it is manned.
VT_REPLACEABLE void CBasePlayer::KeepTankManned(CBaseEntity *tank) { tank->Use(this, this, USE_SET, 2); }

void CBasePlayer::Duck() {
  // A leap in progress keeps its own animation.
  if ((pev->button & IN_DUCK) && m_IdealActivity != ACT_LEAP) SetAnimation(PLAYER_WALK);
}
