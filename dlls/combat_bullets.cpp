// Bullets fired by players: the spread the client predicts from the shared
// seed, one trace per shot, and the damage summed per target.
#include "sentences.h"
#include "skilldata.h"
#include "util.h"
#include "weapons.h"

namespace {

// Fires a burst of player shots and returns the spread offset of the last one. The multi-damage
// record is cleared first, each shot hands what it hits to TraceAttack, and the total is applied
// once after the loop. A nonzero damage argument overrides the bullet type; with zero, BULLET_NONE
// is a club blow and other types take their damage from the skill table.
constexpr int kDamageBullet = 0x2;
constexpr int kDamageClub = 0x80;
constexpr int kDamageNeverGib = 0x1000;
constexpr int kDamageAlwaysGib = 0x2000;
constexpr float kClubDamage = 50;
constexpr float kBubbleSpacing = 64;

float PlayerBulletDamage(int bulletType) {
  switch (bulletType) {
    case 2: return gSkillData.sk_plr_9mmAR_bullet;
    case 3: return gSkillData.sk_plr_357_bullet;
    case 4: return gSkillData.sk_plr_buckshot;
    default: return gSkillData.sk_plr_9mm_bullet;
  }
}

}  // namespace

// The globals right and up must already match the aim. They are copied first, so a hit handler
// that changes them cannot bend later shots. Zero shots return a zero vector.
Vector CBaseEntity::FireBulletsPlayer(unsigned long shots, Vector source, Vector direction, Vector spread,
                                      float distance, int bulletType, int tracerFrequency, int damage,
                                      entvars_t *attacker, int sharedRandom) {
  const Vector right = gpGlobals->right;
  const Vector up = gpGlobals->up;
  if (!attacker) attacker = pev;

  ClearMultiDamage();
  gMultiDamage.damageBits = kDamageBullet | kDamageNeverGib;

  const auto seed = static_cast<uint32_t>(sharedRandom);
  float x = 0, y = 0;
  for (unsigned long i = 1; i <= shots; ++i) {
    // Two uniform draws add up to a value from -1 to 1 that favours the centre. With seed 10, shot
    // 1 uses 11 and 12 for x, 13 and 14 for y.
    x = UTIL_SharedRandomFloat(seed + i, -0.5f, 0.5f) + UTIL_SharedRandomFloat(seed + 1 + i, -0.5f, 0.5f);
    y = UTIL_SharedRandomFloat(seed + 2 + i, -0.5f, 0.5f) + UTIL_SharedRandomFloat(seed + 3 + i, -0.5f, 0.5f);
    const Vector dir = direction + right * (x * spread.x) + up * (y * spread.y);
    const Vector end = source + dir * distance;

    TraceResult tr;
    UTIL_TraceLine(source, end, dont_ignore_monsters, edict(), &tr);
    if (tr.fraction != 1.0f) {
      CBaseEntity *hit = CBaseEntity::Instance(tr.hit);
      if (hit) {
        if (damage) {
          // A damage of 16 still forbids gibbing; 17 forces it.
          hit->TraceAttack(attacker, static_cast<float>(damage), dir, &tr,
                           kDamageBullet | (damage > 16 ? kDamageAlwaysGib : kDamageNeverGib));
          TEXTURETYPE_PlaySound(&tr, source, end, bulletType);
          DecalGunshot(&tr, bulletType);
        } else if (bulletType == BULLET_NONE) {
          hit->TraceAttack(attacker, kClubDamage, dir, &tr, kDamageClub);
          TEXTURETYPE_PlaySound(&tr, source, end, bulletType);
          // Only glass (a brush drawn other than normally) shows the blow.
          if (!FNullEnt(tr.hit) && tr.hit->v.rendermode != 0)
            UTIL_DecalTrace(&tr, DECAL_GLASSBREAK1 + RANDOM_LONG(0, 2));
        } else {
          hit->TraceAttack(attacker, PlayerBulletDamage(bulletType), dir, &tr, kDamageBullet);
        }
      }
    }
    // One bubble per 64 units travelled: 2048 units stopped at fraction 0.5 give 16.
    UTIL_BubbleTrail(source, tr.end_position, static_cast<int>(distance * tr.fraction / kBubbleSpacing));
  }
  ApplyMultiDamage(pev, attacker);
  return Vector(x * spread.x, y * spread.y, 0);
}
