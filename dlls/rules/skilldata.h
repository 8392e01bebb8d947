/*
 * One X-macro list drives the layout of the skill record: VT_SKILL_VALUES names the rows, and
 * whoever expands it supplies the macro that turns a row into code. VT_FRAMEWORK decides which
 * rows survive and where some of them stand, so the struct has two layouts, and all code sharing
 * gSkillData has to be built with the same setting. Here the list is expanded once, to declare the
 * members of skilldata_t. A size check then ties the list to the row count written down by hand
 * for each layout.
 */
#pragma once
// The skill data: the skill level followed by one float per skill variable,
// read for the current level whenever a rule set is made. The order of the
// list is the record's order.

// X(member, variable base name): each member is named after its variable;
// a null base name has no variable. The framework reads the values of the
// zombie modification's creatures and weapons too, and in an order of its own.
#ifdef VT_FRAMEWORK
#define VT_SKILL_FRAMEWORK(row) row
// Expands to nothing, so a wrapped row leaves no member behind. The row's own comma sits inside
// the parentheses of X(...), which is why a whole row passes as one argument.
#define VT_SKILL_STOCK(row)
// The 81 unwrapped rows plus 28 framework rows. A new unwrapped row raises both counts, a wrapped
// one only the count of its own build.
#define VT_SKILL_VALUE_COUNT 109
#else
// Members wrapped in this do not exist in a stock build, so code that names one, such as
// sk_plr_shock, compiles only with VT_FRAMEWORK defined.
#define VT_SKILL_FRAMEWORK(row)
#define VT_SKILL_STOCK(row) row
// The same 81 unwrapped rows plus the 3 stock ones: sk_plr_hornet, sk_9mm_bullet and
// sk_9mmAR_bullet.
#define VT_SKILL_VALUE_COUNT 84
#endif
// A row's position fixes its member's offset. With four-byte values sk_zazezu_health lies at byte
// 16 in a stock build, but at 20 in the framework, where sk_apache_blackop_health comes before it.
// The three members that appear twice, the hornet and the two 9mm bullets, are wrapped in opposite
// macros, so each build declares them once, at its own place. Notes between rows must be block
// comments: the lines are joined before comments are removed, so a double-slash comment would
// swallow every row after it. Each row but the last needs its trailing backslash.
#define VT_SKILL_VALUES(X) \
  X(sk_agrunt_health, "sk_agrunt_health") \
  X(sk_agrunt_dmg_punch, "sk_agrunt_dmg_punch") \
  X(sk_apache_health, "sk_apache_health") \
  VT_SKILL_FRAMEWORK(X(sk_apache_blackop_health, "sk_apache_blackop_health")) \
  X(sk_zazezu_health, "sk_zazezu_health") \
  VT_SKILL_FRAMEWORK(X(sk_kate_health, "sk_kate_health")) \
  VT_SKILL_FRAMEWORK(X(sk_barniel_health, "sk_barniel_health")) \
  VT_SKILL_FRAMEWORK(X(sk_zazezu_suit_health, "sk_zazezu_suit_health")) \
  X(sk_bigmomma_health_factor, "sk_bigmomma_health_factor") \
  X(sk_bigmomma_dmg_slash, "sk_bigmomma_dmg_slash") \
  X(sk_bigmomma_dmg_blast, "sk_bigmomma_dmg_blast") \
  X(sk_bigmomma_radius_blast, "sk_bigmomma_radius_blast") \
  X(sk_bullsquid_health, "sk_bullsquid_health") \
  X(sk_bullsquid_dmg_bite, "sk_bullsquid_dmg_bite") \
  X(sk_bullsquid_dmg_whip, "sk_bullsquid_dmg_whip") \
  X(sk_bullsquid_dmg_spit, "sk_bullsquid_dmg_spit") \
  X(sk_gargantua_health, "sk_gargantua_health") \
  X(sk_gargantua_dmg_slash, "sk_gargantua_dmg_slash") \
  X(sk_gargantua_dmg_fire, "sk_gargantua_dmg_fire") \
  X(sk_gargantua_dmg_stomp, "sk_gargantua_dmg_stomp") \
  X(sk_hassassin_health, "sk_hassassin_health") \
  X(sk_headcrab_health, "sk_headcrab_health") \
  X(sk_headcrab_dmg_bite, "sk_headcrab_dmg_bite") \
  X(sk_hgrunt_health, "sk_hgrunt_health") \
  X(sk_hgrunt_kick, "sk_hgrunt_kick") \
  X(sk_hgrunt_pellets, "sk_hgrunt_pellets") \
  X(sk_hgrunt_gspeed, "sk_hgrunt_gspeed") \
  VT_SKILL_FRAMEWORK(X(sk_hgrunt_blackop_health, "sk_hgrunt_blackop_health")) \
  VT_SKILL_FRAMEWORK(X(sk_hgrunt_blackop_kick, "sk_hgrunt_blackop_kick")) \
  VT_SKILL_FRAMEWORK(X(sk_hgrunt_blackop_pellets, "sk_hgrunt_blackop_pellets")) \
  VT_SKILL_FRAMEWORK(X(sk_hgrunt_blackop_gspeed, "sk_hgrunt_blackop_gspeed")) \
  X(sk_houndeye_health, "sk_houndeye_health") \
  X(sk_houndeye_dmg_blast, "sk_houndeye_dmg_blast") \
  X(sk_islave_health, "sk_islave_health") \
  X(sk_islave_dmg_claw, "sk_islave_dmg_claw") \
  X(sk_islave_dmg_clawrake, "sk_islave_dmg_clawrake") \
  X(sk_islave_dmg_zap, "sk_islave_dmg_zap") \
  X(sk_ichthyosaur_health, "sk_ichthyosaur_health") \
  X(sk_ichthyosaur_shake, "sk_ichthyosaur_shake") \
  X(sk_leech_health, "sk_leech_health") \
  X(sk_leech_dmg_bite, "sk_leech_dmg_bite") \
  X(sk_controller_health, "sk_controller_health") \
  X(sk_controller_dmgzap, "sk_controller_dmgzap") \
  X(sk_controller_speedball, "sk_controller_speedball") \
  X(sk_controller_dmgball, "sk_controller_dmgball") \
  X(sk_nihilanth_health, "sk_nihilanth_health") \
  X(sk_nihilanth_zap, "sk_nihilanth_zap") \
  X(sk_scientist_health, "sk_scientist_health") \
  VT_SKILL_FRAMEWORK(X(sk_scientist_suit_health, "sk_scientist_suit_health")) \
  X(sk_snark_health, "sk_snark_health") \
  X(sk_snark_dmg_bite, "sk_snark_dmg_bite") \
  X(sk_snark_dmg_pop, "sk_snark_dmg_pop") \
  X(sk_zombie_health, "sk_zombie_health") \
  X(sk_zombie_dmg_one_slash, "sk_zombie_dmg_one_slash") \
  X(sk_zombie_dmg_both_slash, "sk_zombie_dmg_both_slash") \
  VT_SKILL_FRAMEWORK(X(sk_zombie_gus_health, "sk_zombie_gus_health")) \
  VT_SKILL_FRAMEWORK(X(sk_zombie_gus_dmg_one_slash, "sk_zombie_gus_dmg_one_slash")) \
  VT_SKILL_FRAMEWORK(X(sk_zombie_gus_dmg_both_slash, "sk_zombie_gus_dmg_both_slash")) \
  VT_SKILL_FRAMEWORK(X(sk_zombie_zazezu_health, "sk_zombie_zazezu_health")) \
  VT_SKILL_FRAMEWORK(X(sk_zombie_zazezu_dmg_one_slash, "sk_zombie_zazezu_dmg_one_slash")) \
  VT_SKILL_FRAMEWORK(X(sk_zombie_zazezu_dmg_both_slash, "sk_zombie_zazezu_dmg_both_slash")) \
  VT_SKILL_FRAMEWORK(X(sk_zombie_soldier_health, "sk_zombie_soldier_health")) \
  VT_SKILL_FRAMEWORK(X(sk_zombie_soldier_dmg_one_slash, "sk_zombie_soldier_dmg_one_slash")) \
  VT_SKILL_FRAMEWORK(X(sk_zombie_soldier_dmg_both_slash, "sk_zombie_soldier_dmg_both_slash")) \
  X(sk_turret_health, "sk_turret_health") \
  X(sk_miniturret_health, "sk_miniturret_health") \
  X(sk_sentry_health, "sk_sentry_health") \
  X(sk_plr_crowbar, "sk_plr_crowbar") \
  VT_SKILL_FRAMEWORK(X(sk_plr_shock, "sk_plr_shock")) \
  VT_SKILL_FRAMEWORK(X(sk_plr_shockm, "sk_plr_shockm")) \
  VT_SKILL_FRAMEWORK(X(sk_plr_swort, "sk_plr_swort")) \
  X(sk_plr_9mm_bullet, "sk_plr_9mm_bullet") \
  VT_SKILL_FRAMEWORK(X(sk_plr_eagel_bullet, "sk_plr_eagel_bullet")) \
  X(sk_plr_357_bullet, "sk_plr_357_bullet") \
  X(sk_plr_9mmAR_bullet, "sk_plr_9mmAR_bullet") \
  VT_SKILL_FRAMEWORK(X(sk_plr_minigun_bullet, "sk_plr_minigun_bullet")) \
  X(sk_plr_9mmAR_grenade, "sk_plr_9mmAR_grenade") \
  VT_SKILL_FRAMEWORK(X(sk_plr_9mm41a_bullet, "sk_plr_9mm41a_bullet")) \
  VT_SKILL_FRAMEWORK(X(sk_plr_9mm41a_grenade, "sk_plr_9mm41a_grenade")) \
  X(sk_plr_buckshot, "sk_plr_buckshot") \
  X(sk_plr_xbow_bolt_client, "sk_plr_xbow_bolt_client") \
  X(sk_plr_xbow_bolt_monster, "sk_plr_xbow_bolt_monster") \
  X(sk_plr_rpg, "sk_plr_rpg") \
  X(sk_plr_gauss, "sk_plr_gauss") \
  X(sk_plr_egon_narrow, "sk_plr_egon_narrow") \
  X(sk_plr_egon_wide, "sk_plr_egon_wide") \
  VT_SKILL_STOCK(X(sk_plr_hornet, nullptr)) /* no variable: always 7 */ \
  X(sk_plr_hand_grenade, "sk_plr_hand_grenade") \
  X(sk_plr_satchel, "sk_plr_satchel") \
  X(sk_plr_tripmine, "sk_plr_tripmine") \
  VT_SKILL_STOCK(X(sk_9mm_bullet, "sk_9mm_bullet")) \
  VT_SKILL_STOCK(X(sk_9mmAR_bullet, "sk_9mmAR_bullet")) \
  X(sk_12mm_bullet, "sk_12mm_bullet") \
  /* the monsters' MP5 bullets do what the players' do */ \
  VT_SKILL_FRAMEWORK(X(sk_9mmAR_bullet, "sk_plr_9mmAR_bullet")) \
  VT_SKILL_FRAMEWORK(X(sk_9mm_bullet, "sk_9mm_bullet")) \
  X(sk_hornet_dmg, "sk_hornet_dmg") \
  X(sk_suitcharger, "sk_suitcharger") \
  X(sk_battery, "sk_battery") \
  X(sk_healthcharger, "sk_healthcharger") \
  X(sk_healthkit, "sk_healthkit") \
  X(sk_scientist_heal, "sk_scientist_heal") \
  X(sk_monster_head, "sk_monster_head") \
  X(sk_monster_chest, "sk_monster_chest") \
  X(sk_monster_stomach, "sk_monster_stomach") \
  X(sk_monster_leg, "sk_monster_leg") \
  X(sk_monster_arm, "sk_monster_arm") \
  X(sk_player_head, "sk_player_head") \
  X(sk_player_chest, "sk_player_chest") \
  X(sk_player_stomach, "sk_player_stomach") \
  X(sk_player_leg, "sk_player_leg") \
  X(sk_player_arm, "sk_player_arm") \
  VT_SKILL_FRAMEWORK(X(sk_plr_hornet, nullptr)) /* no variable: always 7 */

struct skilldata_t {
  // Stays outside the list because it is an int and has to come first. It can differ from
  // g_iSkillLevel: a "skill" of 5 is kept there as 5 but is 3 here.
  int iSkillLevel;  // 1 to 3
// Ignores the base name, so a row with a null one still gets its float and counts towards the
// total.
#define VT_SKILL_MEMBER(member, base) float member;
  // The rows become members at this point, so the helper macro can be undefined right after.
  VT_SKILL_VALUES(VT_SKILL_MEMBER)
#undef VT_SKILL_MEMBER
};
// With four-byte int and float this is 4 + 84 * 4 = 340 bytes for stock and 4 + 109 * 4 = 440 for
// the framework. It catches a row added or removed without its count, but not two rows that
// changed places, since the size stays the same.
static_assert(sizeof(skilldata_t) == sizeof(int) + VT_SKILL_VALUE_COUNT * sizeof(float),
              "the level and one float per value, unpadded");

extern skilldata_t gSkillData;

// The "skill" value as read, before the record's level was clamped.
extern int g_iSkillLevel;
