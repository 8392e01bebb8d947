// A bot's fighting: its enemy, its aim with an error by skill, the weapon it
// chooses by distance and the delays between its shots.
#include <cstring>
#include <strings.h>

#include "bot.h"
#include "gamerules.h"
#include "util.h"
#include "weapons.h"

namespace {

// A range in seconds from which a random extra wait is drawn after a shot. A row holds one range
// for each skill index, 0 being the quickest and 4 the slowest.
struct Delay {
  float low, high;
};
using DelayRow = Delay[5];

// Fire delays by weapon id and skill index; rows not listed are zero.
const DelayRow &PrimaryDelay(int id) {
  static const DelayRow kZero = {};
  static const DelayRow kRows[16] = {
      {},
      {{0, 0.1f}, {0.2f, 0.3f}, {0.3f, 0.5f}, {0.4f, 0.6f}, {0.6f, 1.0f}},    // crowbar
      {{0, 0.1f}, {0.1f, 0.2f}, {0.2f, 0.3f}, {0.3f, 0.4f}, {0.4f, 0.5f}},    // handgun
      {{0, 0.25f}, {0.2f, 0.5f}, {0.4f, 0.8f}, {1.0f, 1.3f}, {1.5f, 2.0f}},   // 357
      {{0, 0.1f}, {0.1f, 0.3f}, {0.3f, 0.5f}, {0.4f, 0.6f}, {0.5f, 0.8f}},    // 9mmAR
      {},
      {{0, 0.25f}, {0.2f, 0.4f}, {0.5f, 0.7f}, {0.8f, 1.0f}, {1.0f, 1.3f}},   // crossbow
      {{0, 0.25f}, {0.2f, 0.5f}, {0.4f, 0.8f}, {0.6f, 1.2f}, {0.8f, 2.0f}},   // shotgun
      {{1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 7}},                               // rpg
      {{0, 0.1f}, {0.2f, 0.3f}, {0.3f, 0.5f}, {0.5f, 0.8f}, {1.0f, 1.2f}},    // gauss
      {},
      {{0, 0.1f}, {0.25f, 0.4f}, {0.4f, 0.7f}, {0.6f, 1.0f}, {1.0f, 1.5f}},   // hornetgun
      {{1.0f, 1.4f}, {1.4f, 2.0f}, {1.8f, 2.6f}, {2.0f, 3.0f}, {2.5f, 3.8f}}, // handgrenade
      {},
      {},
      {{0, 0.1f}, {0.1f, 0.2f}, {0.2f, 0.5f}, {0.5f, 0.7f}, {0.6f, 1.0f}},    // snark
  };
  // An id outside the table gets the zero row, so its shot waits for the base delay alone.
  return id >= 0 && id < 16 ? kRows[id] : kZero;
}

const DelayRow &SecondaryDelay(int id) {
  static const DelayRow kZero = {};
  static const DelayRow kHandgun = {{0, 0.1f}, {0, 0.1f}, {0.1f, 0.2f}, {0.1f, 0.2f}, {0.2f, 0.4f}};
  static const DelayRow kAR = {{0, 0.3f}, {0.5f, 0.8f}, {0.7f, 1.0f}, {1.0f, 1.6f}, {1.4f, 2.0f}};
  static const DelayRow kShotgun = {{0, 0.25f}, {0.2f, 0.5f}, {0.4f, 0.8f}, {0.6f, 1.2f}, {0.8f, 2.0f}};
  static const DelayRow kGauss = {{0.2f, 0.5f}, {0.3f, 0.7f}, {0.5f, 1.0f}, {0.8f, 1.5f}, {1.0f, 2.0f}};
  static const DelayRow kHornet = {{0, 0.1f}, {0.2f, 0.3f}, {0.3f, 0.5f}, {0.5f, 0.8f}, {0.7f, 1.2f}};
  // These are the ids for which BotFireWeapon asks for a secondary delay. A new secondary attack
  // needs a case here, or it gets no random wait.
  switch (id) {
    case 2: return kHandgun;
    case 4: return kAR;
    case 7: return kShotgun;
    case 9: return kGauss;
    case 11: return kHornet;
    default: return kZero;
  }
}

// The aim error's half-widths by skill index (x, y, z).
struct AimError {
  float x, y, z;
};
// Row 0 is a placeholder: BotBodyTarget deals with skill index 0 before it reads the table.
constexpr AimError kAimErrors[5] = {{0, 0, 0}, {5, 5, 9}, {9, 9, 15}, {16, 16, 20}, {20, 20, 27}};


}  // namespace

// The error grows with distance and the pieces meet at both ends: 0.1 up to 100 units, then a
// thousandth of the distance, 0.5 at 500, and 1 from 1000 on.
float BotAimErrorScale(float distance) {
  if (distance > 1000) return 1;
  if (distance > 100) return distance / 1000;
  return 0.1f;
}

// Keeps the present enemy while he is alive, unhidden and in sight, even if another player is
// nearer. Otherwise it looks for the nearest visible one. BotRunMode stores the result in
// m_pEnemy, so a null result also drops an enemy who is out of sight.
CBasePlayer *CBot::BotFindEnemy() {
  // A player who left the game (his client flag gone) is no one's enemy.
  if (m_pEnemy && !(m_pEnemy->pev->flags & FL_CLIENT)) m_pEnemy = nullptr;
  if (CBasePlayer *enemy = m_pEnemy) {
    const Vector eyes = enemy->pev->origin + enemy->pev->view_ofs;
    const bool hidden = (enemy->pev->effects & EF_NODRAW) != 0;
    if (enemy->IsAlive()) {
      if (hidden) {
        m_pEnemy = nullptr;
      } else if (FInViewCone(eyes) && FVisible(eyes)) {
        pev->ideal_yaw = YawToward(enemy->pev->origin);
        return enemy;
      }
    } else {
      if (BotRandom100() <= 10) m_iButtons |= kBotJump;
      static const char *const kTaunts[2][5] = {
          {"zazezu/ba_another.wav", "zazezu/ba_endline.wav", "zazezu/ba_gotone.wav", "zazezu/ba_seethat.wav",
           "zazezu/ba_tomb.wav"},
          {"scientist/odorfromyou.wav", "scientist/smellburn.wav", "scientist/somethingfoul.wav",
           "scientist/youlookbad.wav", "scientist/youneedmedic.wav"}};
      // The taunt table has rows for voice sets 2 and 3 alone, hence the test before the index is
      // reduced by 2. The sound is emitted from the dead enemy's entity.
      if (enemy->IsNetClient() && !g_engfuncs.is_dedicated_server() && BotRandom100() <= 10 &&
          (m_iVoiceSet == 2 || m_iVoiceSet == 3)) {
        const char *taunt = kTaunts[m_iVoiceSet - 2][g_engfuncs.random_long(0, 4)];
        g_engfuncs.emit_sound(enemy->edict(), CHAN_VOICE, taunt, g_engfuncs.random_float(0.9f, 1.0f), 0.8f, 0,
                              PITCH_NORM);
      }
      m_pEnemy = nullptr;
    }
  }

  const bool teamplay = g_pGameRules && g_pGameRules->IsTeamplay();
  CBasePlayer *choice = nullptr;
  // Players 1000 units away or farther are not picked. The comparison below is strict, so of two
  // at the same distance the lower index wins.
  float best = 1000;
  for (int i = 1; i <= gpGlobals->max_clients; ++i) {
    CBaseEntity *entity = UTIL_PlayerByIndex(i);
    if (!entity || entity == this || !entity->IsPlayer()) continue;
    auto *player = static_cast<CBasePlayer *>(entity);
    if (player->pev->deadflag != DEAD_NO) continue;
    // While f_Observer is set, players who are net clients are not picked as new enemies.
    if (player->IsNetClient() && f_Observer) continue;
    if (player->pev->effects & EF_NODRAW) continue;
    if (!(player->pev->flags & FL_CLIENT)) continue;
    if (teamplay && UTIL_TeamsMatch(g_pGameRules->GetTeamID(this), g_pGameRules->GetTeamID(player))) continue;
    const Vector eyes = player->pev->origin + player->pev->view_ofs;
    if (!FInViewCone(eyes) || !FVisible(eyes)) continue;
    const float distance = (player->pev->origin - pev->origin).Length();
    if (distance < best) {
      best = distance;
      choice = player;
      // A fight takes precedence over following, so finding an enemy ends the following for good
      // rather than suspending it.
      m_pFollowUser = nullptr;
    }
  }
  if (choice) pev->ideal_yaw = YawToward(choice->pev->origin);
  return choice;
}

Vector CBot::BotBodyTarget(CBaseEntity *enemy) {
  const Vector centre = enemy->Center();
  const float f = BotAimErrorScale((enemy->pev->origin - pev->origin).Length());
  // The best skill draws no sideways error. It aims between half the view offset above the centre
  // and a little past all of it.
  if (m_iSkillIndex == 0) return centre + enemy->pev->view_ofs * g_engfuncs.random_float(0.5f, 1.1f);
  if (m_iSkillIndex < 1 || m_iSkillIndex > 4) return Vector(0, 0, 0);
  const AimError &error = kAimErrors[m_iSkillIndex];
  // The cast drops the fraction toward zero, so small errors vanish at close range. At scale 0.1 a
  // width of 9 gives at most 0.9 and becomes 0, while a width of 27 gives at most 2.
  auto draw = [f](float width) { return static_cast<float>(static_cast<int>(f * g_engfuncs.random_float(-width, width))); };
  // The three draws are separate statements because the order in which call arguments are
  // evaluated is not fixed, and the random sequence would depend on it.
  const float x = draw(error.x);
  const float y = draw(error.y);
  const float z = draw(error.z);
  return centre + enemy->pev->view_ofs + Vector(x, y, z);
}

namespace {
// Turns the bot's view onto `point` as a player aims.
void AimAt(CBot *bot, const Vector &aim) {
  entvars_t *pev = bot->pev;
  pev->v_angle = UTIL_VecToAngles(aim);
  // The body turns by yaw alone; the pitch stays in the view angle.
  pev->angles = Vector(0, pev->v_angle.y, 0);
  // The ideal yaw follows the aim, or BotChangeYaw would turn the bot away from its target on the
  // next frame.
  pev->ideal_yaw = BotNormalise(pev->v_angle.y);
  // The vector's pitch is positive upward but the view's is positive downward, as in the ladder
  // code, where -60 looks up.
  pev->v_angle.x = -pev->v_angle.x;
}
}  // namespace

void CBot::BotShootAtEnemy() {
  CBasePlayer *enemy = m_pEnemy;
  if (!enemy) return;
  const Vector aim = BotBodyTarget(enemy) - GetGunPosition();
  AimAt(this, aim);
  // The bot aims on each call but fires when the wait set by BotFireWeapon is over. Choice 0
  // leaves the weapon to distance.
  if (gpGlobals->time >= m_flNextShotTime) BotFireWeapon(enemy->pev->origin, 0, 1);
  const float h = aim.Make2D().Length();
  // Closes in at full speed beyond 200 units of horizontal distance, at half speed down to 20, and
  // then stands.
  m_flMoveSpeed = h > 200 ? m_flMaxSpeed : h > 20 ? m_flMaxSpeed / 2 : 0;
}

void CBot::BotWeaponInventory() {
  // All entries are cleared first, so weapons dropped and ammunition used up since the last call
  // do not linger.
  for (int i = 0; i < 32; ++i) {
    m_rgpWeapons[i] = nullptr;
    m_rgPrimaryAmmo[i] = m_rgSecondaryAmmo[i] = 0;
  }
  // Each inventory slot heads a linked list of items. Ids outside 1 to 31 are left out to stay
  // within the 32 entries.
  for (CBasePlayerItem *list : m_rgpPlayerItems)
    for (CBasePlayerItem *item = list; item; item = item->m_pNext)
      if (item->m_iId > 0 && item->m_iId < 32) m_rgpWeapons[item->m_iId] = item;
  for (int i = 0; i < MAX_AMMO_SLOTS; ++i) {
    const char *name = CBasePlayerItem::AmmoInfoArray[i].name;
    if (!name || !*name) continue;
    const int count = m_rgAmmo[i];
    if (!std::strcmp(name, "9mm")) {
      // Ids 2 and 4 draw on the same rounds, so both get the full count; ids 9 and 10 share
      // uranium in the same way below.
      m_rgPrimaryAmmo[2] = m_rgPrimaryAmmo[4] = count;
    } else if (!std::strcmp(name, "357")) {
      m_rgPrimaryAmmo[3] = count;
    } else if (!std::strcmp(name, "ARgrenades")) {
      m_rgSecondaryAmmo[4] = count;
    } else if (!std::strcmp(name, "bolts")) {
      m_rgPrimaryAmmo[6] = count;
    } else if (!std::strcmp(name, "uranium")) {
      m_rgPrimaryAmmo[9] = m_rgPrimaryAmmo[10] = count;
    } else {
      static const struct {
        const char *name;
        int id;
      } kByName[] = {{"buckshot", 7}, {"rockets", 8},  {"Hornets", 11},       {"Hand Grenade", 12},
                     {"Trip Mine", 13}, {"Satchel Charge", 14}, {"Snarks", 15}};
      for (const auto &row : kByName)
        if (!strcasecmp(name, row.name)) m_rgPrimaryAmmo[row.id] = count;
    }
  }
}

// Choice 0 picks by distance, and any other value asks for that weapon id. The tests run in order
// of preference and the first match wins: at 100 units a loaded shotgun is taken before the 357,
// though both ranges fit. Returns false, with no button pressed, when nothing fits.
bool CBot::BotFireWeapon(const Vector &target, int choice, int primaryOnly) {
  const float now = gpGlobals->time;
  // The counts are refreshed about once a second, so the ammunition tests below can run on
  // slightly old numbers.
  if (now >= m_flNextInventory) {
    BotWeaponInventory();
    m_flNextInventory = now + 1;
  }
  const float d = (target - GetGunPosition()).Length();
  // Grenades and snarks are considered only against a target more than 45 units below the bot's
  // origin, even when asked for by id.
  const bool below = target.z < pev->origin.z - 45;
  const bool submerged = pev->waterlevel == 3;
  // Clamped because it indexes the five-entry delay rows.
  const int skill = m_iSkillIndex < 0 ? 0 : m_iSkillIndex > 4 ? 4 : m_iSkillIndex;
  auto has = [this](int id) { return (pev->weapons & (1 << id)) != 0; };
  // Brings the weapon to hand if another is held, presses the button and sets the next shot time.
  // For the crowbar at skill 2 that is 0.3 plus 0.3 to 0.5, so 0.6 to 0.8 seconds from now. It
  // returns true so that callers can return its result directly.
  auto fire = [&](int id, const char *classname, int button, float base, bool secondary) {
    if (!m_pActiveItem || std::strcmp(STRING(m_pActiveItem->pev->classname), classname) != 0) SelectItem(classname);
    m_iButtons |= button;
    const Delay &delay = (secondary ? SecondaryDelay(id) : PrimaryDelay(id))[skill];
    m_flNextShotTime = now + base + g_engfuncs.random_float(delay.low, delay.high);
    return true;
  };
  const bool aut = choice == 0;
  int r = 0;

  if (has(1) && ((aut && d <= 40 && skill <= 2) || choice == 1)) return fire(1, "weapon_crowbar", kBotAttack, 0.3f, false);
  if (has(12) && below) {
    r = BotRandom100();
    if ((aut && d > 250 && d < 750 && r <= 30) || choice == 12)
      return fire(12, "weapon_handgrenade", kBotAttack, 0.1f, false);
  }
  if (has(15) && !submerged && below) {
    r = BotRandom100();
    if ((aut && d > 150 && d < 500 && r <= 50) || choice == 15) return fire(15, "weapon_snark", kBotAttack, 0.1f, false);
  }
  // There is no distance limit here, so in automatic choice a loaded egon out of deep water keeps
  // the weapons below from being reached.
  if (has(10) && !submerged && (aut || choice == 10) && m_rgPrimaryAmmo[10] > 0) {
    if (!m_pActiveItem || std::strcmp(STRING(m_pActiveItem->pev->classname), "weapon_egon") != 0)
      SelectItem("weapon_egon");
    m_iButtons |= kBotAttack;
    // No wait is set, so the next frame comes back here and holds the button down, which a
    // continuous beam needs.
    m_flNextShotTime = now;
    return true;
  }
  if (has(9) && !submerged && (aut || choice == 9) && m_rgPrimaryAmmo[9] >= 2) {
    r = BotRandom100();
    if (!m_pActiveItem || std::strcmp(STRING(m_pActiveItem->pev->classname), "weapon_gauss") != 0)
      SelectItem("weapon_gauss");
    // A charge spans several frames. The secondary button is pressed anew on each one until the
    // end time passes; the first frame after that leaves it up, which releases the shot, and -1
    // marks that no charge is running.
    if (m_flGaussChargeEnd > 0) {
      if (now < m_flGaussChargeEnd) {
        m_iButtons |= kBotAttack2;
        m_flNextShotTime = now;
      } else {
        m_flGaussChargeEnd = -1;
        const Delay &delay = SecondaryDelay(9)[skill];
        m_flNextShotTime = now + 1.0f + g_engfuncs.random_float(delay.low, delay.high);
      }
      return true;
    }
    // A charged shot needs a draw of 20 or less and at least 10 uranium, and is held for half a
    // second.
    if (r <= 20 && m_rgPrimaryAmmo[9] >= 10) {
      m_flGaussChargeEnd = now + 0.5f;
      m_iButtons |= kBotAttack2;
      m_flNextShotTime = now;
      return true;
    }
    return fire(9, "weapon_gauss", kBotAttack, 0.2f, false);
  }
  if (has(7) && !submerged && ((aut && d > 30 && d < 150) || choice == 7) && m_rgPrimaryAmmo[7] > 0) {
    r = BotRandom100();
    // The double shot needs two shells and has twice the base wait.
    if (r <= 30 && m_rgPrimaryAmmo[7] >= 2) return fire(7, "weapon_shotgun", kBotAttack2, 1.5f, true);
    return fire(7, "weapon_shotgun", kBotAttack, 0.75f, false);
  }
  if (has(3) && !submerged && ((aut && d > 30 && d < 700) || choice == 3) && m_rgPrimaryAmmo[3] > 0)
    return fire(3, "weapon_357", kBotAttack, 0.75f, false);
  if (has(11) && ((aut && d > 30 && d < 1000) || choice == 11) && m_rgPrimaryAmmo[11] > 0) {
    r = BotRandom100();
    if (r <= 50 && m_rgPrimaryAmmo[11] >= 16) return fire(11, "weapon_hornetgun", kBotAttack2, 0.1f, true);
    return fire(11, "weapon_hornetgun", kBotAttack, 0.25f, false);
  }
  // If neither attack fits, control goes on to the weapons below, as at 270 units, too far for the
  // bullets and too near for the grenade. primaryOnly bars the grenade only when this weapon was
  // asked for by id.
  if (has(4) && !submerged) {
    r = BotRandom100();
    if (((aut && d > 300 && d < 600 && r <= 10) || (choice == 4 && !primaryOnly)) && m_rgSecondaryAmmo[4] > 0)
      return fire(4, "weapon_9mmAR", kBotAttack2, 1.0f, true);
    if (((aut && d < 250) || choice == 4) && m_rgPrimaryAmmo[4] > 0) return fire(4, "weapon_9mmAR", kBotAttack, 0.1f, false);
  }
  if (has(6) && ((aut && d > 100 && d < 1000) || choice == 6) && m_rgPrimaryAmmo[6] > 0)
    return fire(6, "weapon_crossbow", kBotAttack, 0.75f, false);
  if (has(8) && ((aut && d > 300) || choice == 8) && m_rgPrimaryAmmo[8] > 0)
    return fire(8, "weapon_rpg", kBotAttack, 1.5f, false);
  // The handgun comes last, as the fallback when nothing above fitted.
  if (has(2) && ((aut && d < 1200) || choice == 2) && m_rgPrimaryAmmo[2] > 0) {
    r = BotRandom100();
    if (r <= 30) return fire(2, "weapon_9mmhandgun", kBotAttack2, 0.2f, true);
    return fire(2, "weapon_9mmhandgun", kBotAttack, 0.3f, false);
  }
  return false;
}

bool CBot::BotShootTripmine() {
  if (!m_fShootTripmine) return false;
  AimAt(this, m_vecTripmine - GetGunPosition());
  // Choice 2 permits the handgun alone. Without it, or without rounds, the result is false and
  // BotRunMode deals with the mine another way.
  return BotFireWeapon(m_vecTripmine, 2, 1);
}
