// Map rule entities: a map's own simple game rules. They award score, end
// the game, show texts, keep and set teams, count, hurt or heal, equip
// players and fire targets for the players inside or outside a zone. Each may
// be gated by a master for its activator.
#include <cstdlib>
#include <cstring>

#include "maprules.h"

#include "gamerules.h"
#include "player.h"

namespace {

// Lets a map run simple game rules through entities that are fired like other targets. Most check
// their master with CanFireForActivator, act on the activator or the game rules, then fire their
// own targets and may remove themselves. Several are built to work in pairs by means of USE_SET
// and its value: game_team_set hands a team to game_team_master, while game_counter_set and the
// player zone hand numbers to game_counter. Settings are mostly kept in ordinary entity fields
// such as frags, health and dmg.
enum { SF_SCORE_NEGATIVE = 1, SF_SCORE_TEAM = 2 };
enum { SF_TEAMMASTER_FIREONCE = 1, SF_TEAMMASTER_ANYTEAM = 2 };
enum { SF_TEAMSET_FIREONCE = 1, SF_TEAMSET_CLEARTEAM = 2 };
enum { SF_PKILL_FIREONCE = 1 };
enum { SF_GAMECOUNT_FIREONCE = 1, SF_GAMECOUNT_RESET = 2 };
enum { SF_GAMECOUNTSET_FIREONCE = 1 };
enum { SF_PLAYEREQUIP_USEONLY = 1 };
enum { SF_PTEAM_FIREONCE = 1, SF_PTEAM_KILL = 2, SF_PTEAM_GIB = 4 };

enum { kMaxEquipItems = 32, kMaxEquipName = 128 };
// A map's count can ask for far more items than any inventory holds; each
// one refused would stay lying at the player's feet.
constexpr int kMaxEquipCount = 255;

// These index the engine's collision hulls, so CGamePlayerZone::Holds can test a player at the
// size he has at that moment.
enum { HULL_STANDING = 1, HULL_DUCKING = 3 };
enum { FL_PLAYER_DUCKING = 0x4000 };

// "r g b a" as bytes; missing numbers read as 0.
void ParseColour(const char *text, uint8_t *r, uint8_t *g, uint8_t *b, uint8_t *a) {
  uint8_t *const parts[] = {r, g, b, a};
  const char *p = text;
  for (uint8_t *part : parts) {
    char *end = nullptr;
    // A part that does not parse leaves p where it was, so the parts after it read as 0 too: "255
    // 128" gives 255, 128, 0, 0. The cast keeps the low eight bits, so 300 becomes 44.
    const long value = p ? std::strtol(p, &end, 10) : 0;
    *part = static_cast<uint8_t>(end && end != p ? value : 0);
    if (end && end != p) p = end;
  }
}

// The null test comes first, so callers may pass a missing activator and can cast to CBasePlayer
// once this holds.
bool IsPlayerEntity(CBaseEntity *entity) { return entity && entity->IsPlayer(); }

}  // namespace

TYPEDESCRIPTION CRuleEntity::m_SaveData[] = {
    DEFINE_FIELD(CRuleEntity, m_iszMaster, ftString),
};

IMPLEMENT_SAVERESTORE(CRuleEntity, CBaseEntity)

class CRuleBrushEntity : public CRuleEntity {
 public:
  void Spawn() override {
    // This brush model is the volume that CGamePlayerZone later traces players against.
    g_engfuncs.set_model(edict(), STRING(pev->model));
    CRuleEntity::Spawn();
  }
  // Returning no capabilities leaves out FCAP_ACROSS_TRANSITION, so a brush rule stays with its
  // own level.
  int ObjectCaps() override { return 0; }
};

// --- score and the end of the game ----------------------------------------------------

class CGameScore : public CRulePointEntity {
 public:
  void Spawn() override { CRulePointEntity::Spawn(); }
  void KeyValue(KeyValueData *kvd) override {
    if (FStrEq(kvd->szKeyName, "points")) {
      // The score is kept in frags as a float and turned back into a whole number when it is
      // awarded.
      pev->frags = static_cast<float>(UTIL_TextToInt(kvd->szValue));
      kvd->fHandled = 1;
    } else {
      CRulePointEntity::KeyValue(kvd);
    }
  }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override {
    // Only players score; a use by a monster or without an activator does nothing.
    if (!CanFireForActivator(activator) || !IsPlayerEntity(activator)) return;
    const int points = UTIL_WholeNumber(pev->frags);
    const int negative = (pev->spawnflags & SF_SCORE_NEGATIVE) ? 1 : 0;
    if (pev->spawnflags & SF_SCORE_TEAM)
      activator->AddPointsToTeam(points, negative);
    else
      activator->AddPoints(points, negative);
  }
};

LINK_ENTITY_TO_CLASS(game_score, CGameScore)

class CGameEnd : public CRulePointEntity {
 public:
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override {
    if (!CanFireForActivator(activator)) return;
    if (g_pGameRules) g_pGameRules->EndMultiplayerGame();
  }
};

LINK_ENTITY_TO_CLASS(game_end, CGameEnd)

// --- text -----------------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(game_text, CGameText)

TYPEDESCRIPTION CGameText::m_SaveData[] = {
    DEFINE_ARRAY(CGameText, m_textParms, ftCharacter, sizeof(hudtextparms_t)),
#ifdef VT_FRAMEWORK
    DEFINE_FIELD(CGameText, m_pActivator, ftHandle),
#endif
};

// The text parameters are saved as the raw bytes of hudtextparms_t, so a change to that struct's
// layout changes the meaning of existing saves.
IMPLEMENT_SAVERESTORE(CGameText, CRulePointEntity)

void CGameText::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (!CanFireForActivator(activator)) return;
  // With the all-players flag everyone sees the text, whoever fired it. Without it only the
  // activator does, and only if he is a network client. AfterShown runs in either case, even when
  // nobody saw anything.
  if (pev->spawnflags & SF_ENVTEXT_ALLPLAYERS)
    UTIL_HudMessageAll(m_textParms, STRING(pev->message));
  else if (activator && activator->IsNetClient())
    UTIL_HudMessage(activator, m_textParms, STRING(pev->message));
  AfterShown(activator);
}

// The stock text does nothing more.
VT_REPLACEABLE void CGameText::AfterShown(CBaseEntity *) {}

// The framework lets a use without an activator through.
VT_REPLACEABLE bool RulesPassUseWithoutActivator() { return false; }

void CGameText::KeyValue(KeyValueData *kvd) {
  // Each entry pairs a key with a pointer to the member it fills, so another float setting needs
  // only another row. Keys that are not in the table go on to the comparisons below it.
  struct FloatKey {
    const char *key;
    float hudtextparms_t::*field;
  };
  static const FloatKey kFloats[] = {
      {"x", &hudtextparms_t::x},
      {"y", &hudtextparms_t::y},
      {"fadein", &hudtextparms_t::fadeinTime},
      {"fadeout", &hudtextparms_t::fadeoutTime},
      {"holdtime", &hudtextparms_t::holdTime},
      {"fxtime", &hudtextparms_t::fxTime},
  };
  kvd->fHandled = 1;
  for (const FloatKey &f : kFloats) {
    if (FStrEq(kvd->szKeyName, f.key)) {
      m_textParms.*f.field = UTIL_TextToFloat(kvd->szValue);
      return;
    }
  }
  hudtextparms_t &t = m_textParms;
  if (FStrEq(kvd->szKeyName, "channel"))
    t.channel = UTIL_TextToInt(kvd->szValue);
  else if (FStrEq(kvd->szKeyName, "effect"))
    t.effect = UTIL_TextToInt(kvd->szValue);
  else if (FStrEq(kvd->szKeyName, "color"))
    ParseColour(kvd->szValue, &t.r1, &t.g1, &t.b1, &t.a1);
  else if (FStrEq(kvd->szKeyName, "color2"))
    ParseColour(kvd->szValue, &t.r2, &t.g2, &t.b2, &t.a2);
  else
    CRulePointEntity::KeyValue(kvd);
}

// --- teams ----------------------------------------------------------------------------

class CGameTeamMaster : public CRulePointEntity {
 public:
  // An index into the team names of the game rules; a negative value means that no team is set.
  int m_iTeam;
  // A USE_TYPE kept as an int; it is cast back when the targets are fired.
  int m_useTypeOnMatch;

  void KeyValue(KeyValueData *kvd) override {
    if (FStrEq(kvd->szKeyName, "teamindex")) {
      m_iTeam = UTIL_TextToInt(kvd->szValue);
      kvd->fHandled = 1;
    } else if (FStrEq(kvd->szKeyName, "triggerstate")) {
      const int state = UTIL_TextToInt(kvd->szValue);
      // 0 sends off and 2 sends toggle; 1 and any other number send on.
      m_useTypeOnMatch = state == 0 ? USE_OFF : state == 2 ? USE_TOGGLE : USE_ON;
      kvd->fHandled = 1;
    } else {
      CRulePointEntity::KeyValue(kvd);
    }
  }
  int ObjectCaps() override { return FCAP_MASTER | FCAP_ACROSS_TRANSITION; }
#ifdef VT_FRAMEWORK
  STATE GetState(CBaseEntity *activator) override { return TeamMatch(activator) ? STATE_ON : STATE_OFF; }
#else
  int IsTriggered(CBaseEntity *activator) override { return TeamMatch(activator); }
#endif
  const char *TeamID() override {
    // Callers compare or pass on this text, so without a team or game rules they get an empty
    // string and not null.
    if (m_iTeam < 0 || !g_pGameRules) return "";
    return g_pGameRules->GetIndexedTeamName(m_iTeam);
  }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override {
    if (!CanFireForActivator(activator)) return;
    // A set changes the team and fires nothing. game_team_set sends -1 to clear the team, or 0 to
    // take over the activator's; without an activator the lookup is made with an empty name.
    if (type == USE_SET) {
      if (value < 0)
        m_iTeam = -1;
      else if (g_pGameRules)
        m_iTeam = g_pGameRules->GetTeamIndex(activator ? activator->TeamID() : "");
      return;
    }
    if (!TeamMatch(activator)) return;
    // The targets get the use type chosen by the map, not the one received. They are fired before
    // the removal below, while this entity is still in place.
    CBaseEntity::SUB_UseTargets(activator, static_cast<USE_TYPE>(m_useTypeOnMatch), value);
    RemoveWhen(SF_TEAMMASTER_FIREONCE);
  }

 private:
  bool TeamMatch(CBaseEntity *activator) {
    // The any-team flag counts only while no team is set, and then matches even without an
    // activator. Once a team is set, the flag is ignored and the activator's team has to match.
    if (m_iTeam < 0 && (pev->spawnflags & SF_TEAMMASTER_ANYTEAM)) return true;
    if (!activator) return false;
    return UTIL_TeamsMatch(activator->TeamID(), TeamID());
  }
};

LINK_ENTITY_TO_CLASS(game_team_master, CGameTeamMaster)

class CGameTeamSet : public CRulePointEntity {
 public:
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override {
    if (!CanFireForActivator(activator)) return;
    // The value is a message to game_team_master, which reads a negative number as clearing its
    // team and 0 as taking the activator's.
    SUB_UseTargets(activator, USE_SET, (pev->spawnflags & SF_TEAMSET_CLEARTEAM) ? -1 : 0);
    RemoveWhen(SF_TEAMSET_FIREONCE);
  }
};

LINK_ENTITY_TO_CLASS(game_team_set, CGameTeamSet)

class CGamePlayerTeam : public CRulePointEntity {
 public:
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override {
    if (!CanFireForActivator(activator)) return;
    if (IsPlayerEntity(activator) && g_pGameRules) {
      // Without a team master to name the team, the player stays where he is. The fire-once check
      // at the end is still reached, so such a use counts as well.
      if (const char *team = TargetTeamName()) {
        g_pGameRules->ChangePlayerTeam(static_cast<CBasePlayer *>(activator), team,
                                       (pev->spawnflags & SF_PTEAM_KILL) ? 1 : 0,
                                       (pev->spawnflags & SF_PTEAM_GIB) ? 1 : 0);
      }
    }
    RemoveWhen(SF_PTEAM_FIREONCE);
  }

 private:
  const char *TargetTeamName() {
    // The target is read here as the name of a team master and is not fired. Other entities may
    // share that name, so the search goes on until one has the right class; null means that there
    // was none.
    if (FStringNull(pev->target)) return nullptr;
    for (CBaseEntity *e = UTIL_FindEntityByTargetname(nullptr, STRING(pev->target)); e;
         e = UTIL_FindEntityByTargetname(e, STRING(pev->target))) {
      if (FClassnameIs(e->pev, "game_team_master")) return e->TeamID();
    }
    return nullptr;
  }
};

LINK_ENTITY_TO_CLASS(game_player_team, CGamePlayerTeam)

// --- the player zone ------------------------------------------------------------------

class CGamePlayerZone : public CRuleBrushEntity {
 public:
  // This and the next name are fired once per player, according to the side he is on.
  string_t m_iszInTarget;
  string_t m_iszOutTarget;
  // This and the next name get a single use each time the zone fires, carrying the number of
  // players on that side.
  string_t m_iszInCount;
  string_t m_iszOutCount;

  static TYPEDESCRIPTION m_SaveData[];

  void KeyValue(KeyValueData *kvd) override {
    struct NameKey {
      const char *key;
      string_t CGamePlayerZone::*field;
    };
    static const NameKey kNames[] = {{"intarget", &CGamePlayerZone::m_iszInTarget},
                                     {"outtarget", &CGamePlayerZone::m_iszOutTarget},
                                     {"incount", &CGamePlayerZone::m_iszInCount},
                                     {"outcount", &CGamePlayerZone::m_iszOutCount}};
    for (const NameKey &k : kNames) {
      if (FStrEq(kvd->szKeyName, k.key)) {
        this->*k.field = ALLOC_STRING(kvd->szValue);
        kvd->fHandled = 1;
        return;
      }
    }
    CRuleBrushEntity::KeyValue(kvd);
  }
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

 private:
  bool Holds(CBaseEntity *player) {
    // A ducking player has a smaller hull, so testing him with the standing one could place him in
    // a brush he does not touch.
    const int hull = (player->pev->flags & FL_PLAYER_DUCKING) ? HULL_DUCKING : HULL_STANDING;
    TraceResult tr;
    // The trace starts and ends at the same point, so it moves nowhere; start_solid alone tells
    // whether the hull overlaps the brush there.
    UTIL_TraceModel(player->pev->origin, player->pev->origin, hull, edict(), &tr);
    return tr.start_solid != 0;
  }
  static void Fire(string_t name, CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
    // The four names are optional, and one left empty is skipped.
    if (!FStringNull(name)) FireTargets(STRING(name), activator, caller, type, value);
  }
};

LINK_ENTITY_TO_CLASS(game_zone_player, CGamePlayerZone)

TYPEDESCRIPTION CGamePlayerZone::m_SaveData[] = {
    DEFINE_FIELD(CGamePlayerZone, m_iszInTarget, ftString),
    DEFINE_FIELD(CGamePlayerZone, m_iszOutTarget, ftString),
    DEFINE_FIELD(CGamePlayerZone, m_iszInCount, ftString),
    DEFINE_FIELD(CGamePlayerZone, m_iszOutCount, ftString),
};

IMPLEMENT_SAVERESTORE(CGamePlayerZone, CRuleBrushEntity)

// A zone counts the players its brush holds.
VT_REPLACEABLE bool PlayerZoneTestsBoxes(const CBaseEntity &) { return false; }

void CGamePlayerZone::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (!CanFireForActivator(activator)) return;
  int inside = 0;
  int outside = 0;
  // Players take entity slots 1 to max_clients, slot 0 being the world. An empty slot counts
  // neither as inside nor as outside.
  for (int i = 1; i <= gpGlobals->max_clients; ++i) {
    CBaseEntity *player = UTIL_PlayerByIndex(i);
    if (!player) continue;
    const bool holds = PlayerZoneTestsBoxes(*this) ? Intersects(player) != 0 : Holds(player);
    if (holds) {
      ++inside;
      // The player becomes the activator, so that a game_player_hurt, for example, acts on him.
      // Whoever fired the zone is passed on as the caller.
      Fire(m_iszInTarget, player, activator, type, value);
    } else {
      ++outside;
      Fire(m_iszOutTarget, player, activator, type, value);
    }
  }
  // The totals go out after the loop, when they are complete, and also when they are 0. With five
  // players and three of them inside, a game_counter named by incount is set to 3 and one named by
  // outcount to 2.
  Fire(m_iszInCount, activator, this, USE_SET, static_cast<float>(inside));
  Fire(m_iszOutCount, activator, this, USE_SET, static_cast<float>(outside));
}

// --- hurt, count ----------------------------------------------------------------------

class CGamePlayerHurt : public CRulePointEntity {
 public:
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override {
    if (!CanFireForActivator(activator)) return;
    if (IsPlayerEntity(activator)) {
      // Negative damage heals: a dmg of -25 gives 25 health, and the sign is turned because
      // TakeHealth takes the amount to add.
      if (pev->dmg < 0)
        activator->TakeHealth(-pev->dmg, DMG_GENERIC);
      else
        activator->TakeDamage(pev, pev, pev->dmg, DMG_GENERIC);
    }
    // The targets are fired even when the activator was no player and nothing was hurt.
    SUB_UseTargets(activator, type, value);
    RemoveWhen(SF_PKILL_FIREONCE);
  }
};

LINK_ENTITY_TO_CLASS(game_player_hurt, CGamePlayerHurt)

// The count lives in frags, the limit in health and the initial value in dmg.
class CGameCounter : public CRulePointEntity {
 public:
  void Spawn() override {
    // The starting count is copied before any use can change frags, so that the reset flag has a
    // value to go back to.
    pev->dmg = static_cast<float>(UTIL_WholeNumber(pev->frags));
    CRulePointEntity::Spawn();
  }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override {
    if (!CanFireForActivator(activator)) return;
    // On and toggle both count up, off counts down and a set replaces the count. Other use types
    // leave it alone, yet the limit is still compared afterwards.
    switch (type) {
      case USE_OFF:
        pev->frags -= 1;
        break;
      case USE_ON:
      case USE_TOGGLE:
        pev->frags += 1;
        break;
      case USE_SET:
        pev->frags = static_cast<float>(UTIL_WholeNumber(value));
        break;
      default:
        break;
    }
    // Only an exact hit fires. With a limit of 3 and a start of 0 the third on fires the targets;
    // a set that jumps from 2 to 5 does not. Without the reset flag a fourth on moves the count to
    // 4 and it stays silent. Both sides are made whole, so fractions cannot hide a match.
    if (UTIL_WholeNumber(pev->frags) != UTIL_WholeNumber(pev->health)) return;
    SUB_UseTargets(activator, USE_TOGGLE, 0);
    // Firing once wins over the reset, as a removed counter has no count to restore.
    if (pev->spawnflags & SF_GAMECOUNT_FIREONCE)
      UTIL_Remove(this);
    else if (pev->spawnflags & SF_GAMECOUNT_RESET)
      pev->frags = pev->dmg;
  }
};

LINK_ENTITY_TO_CLASS(game_counter, CGameCounter)

class CGameCounterSet : public CRulePointEntity {
 public:
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override {
    if (!CanFireForActivator(activator)) return;
    // The number travels as the value of a set, which a game_counter takes as its new count and
    // compares with its limit at once.
    SUB_UseTargets(activator, USE_SET, pev->frags);
    RemoveWhen(SF_GAMECOUNTSET_FIREONCE);
  }
};

LINK_ENTITY_TO_CLASS(game_counter_set, CGameCounterSet)

// --- equipment ------------------------------------------------------------------------

class CGamePlayerEquip : public CRulePointEntity {
 public:
  // Slots fill from the front without gaps, so the first empty name marks the end of the list. The
  // counts below share the same index.
  string_t m_itemNames[kMaxEquipItems];
  int m_itemCounts[kMaxEquipItems];

  void KeyValue(KeyValueData *kvd) override;
  void Touch(CBaseEntity *other) override {
    // Touching is the automatic way in, and the use-only flag shuts it. Equip itself turns away
    // anything that is not a player.
    if (!CanFireForActivator(other) || (pev->spawnflags & SF_PLAYEREQUIP_USEONLY)) return;
    Equip(other);
  }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override { Equip(activator); }

 private:
  void Equip(CBaseEntity *entity);
};

LINK_ENTITY_TO_CLASS(game_player_equip, CGamePlayerEquip)

void CGamePlayerEquip::KeyValue(KeyValueData *kvd) {
  // The base class goes first and takes the keys it knows. Whatever it leaves is read as an item,
  // with the key as the class name and the value as the number to give.
  CRulePointEntity::KeyValue(kvd);
  if (kvd->fHandled) return;
  for (int i = 0; i < kMaxEquipItems; ++i) {
    // The first free slot is taken. When all 32 are in use the loop runs out and the key stays
    // unhandled.
    if (!FStringNull(m_itemNames[i])) continue;
    // "weapon_shotgun#2" names the same item again.
    char name[kMaxEquipName];
    UTIL_StripToken(kvd->szKeyName, name, sizeof(name));
    m_itemNames[i] = ALLOC_STRING(name);
    const int count = UTIL_TextToInt(kvd->szValue);
    // The count is held between 1 and kMaxEquipCount: 0 or text that reads as 0 still gives one
    // item, and 1000 gives 255.
    m_itemCounts[i] = count < 1 ? 1 : count > kMaxEquipCount ? kMaxEquipCount : count;
    kvd->fHandled = 1;
    return;
  }
}

void CGamePlayerEquip::Equip(CBaseEntity *entity) {
  if (!IsPlayerEntity(entity)) return;
  CBasePlayer *player = static_cast<CBasePlayer *>(entity);
  // In this mode the egon is passed over, while the other items on the list are still given.
  const bool busting = g_pGameRules && g_pGameRules->IsBustingGame();
  for (int i = 0; i < kMaxEquipItems && !FStringNull(m_itemNames[i]); ++i) {
    const char *item = STRING(m_itemNames[i]);
    if (busting && FStrEq(item, "weapon_egon")) continue;
    // One call gives one item, so a count of 3 makes three calls.
    for (int n = 0; n < m_itemCounts[i]; ++n) player->GiveNamedItem(item);
  }
}
