// The variable block's save table, and map keys that set its fields.
#include <cstdlib>
#include <strings.h>

#include "util.h"

// The order matters: saving writes the fields in this order and key lookup
// walks it.
TYPEDESCRIPTION gEntvarsDescription[] = {
    DEFINE_ENTITY_FIELD(classname, ftString),
    DEFINE_ENTITY_GLOBAL_FIELD(globalname, ftString),
    DEFINE_ENTITY_FIELD(origin, ftPosition),
    DEFINE_ENTITY_FIELD(oldorigin, ftPosition),
    DEFINE_ENTITY_FIELD(velocity, ftVector),
    DEFINE_ENTITY_FIELD(basevelocity, ftVector),
    DEFINE_ENTITY_FIELD(movedir, ftVector),
    DEFINE_ENTITY_FIELD(angles, ftVector),
    DEFINE_ENTITY_FIELD(avelocity, ftVector),
    DEFINE_ENTITY_FIELD(punchangle, ftVector),
    DEFINE_ENTITY_FIELD(v_angle, ftVector),
    DEFINE_ENTITY_FIELD(fixangle, ftFloat),
    DEFINE_ENTITY_FIELD(idealpitch, ftFloat),
    DEFINE_ENTITY_FIELD(pitch_speed, ftFloat),
    DEFINE_ENTITY_FIELD(ideal_yaw, ftFloat),
    DEFINE_ENTITY_FIELD(yaw_speed, ftFloat),
    DEFINE_ENTITY_FIELD(modelindex, ftInteger),
    DEFINE_ENTITY_GLOBAL_FIELD(model, ftModelName),
    DEFINE_ENTITY_FIELD(viewmodel, ftModelName),
    DEFINE_ENTITY_FIELD(weaponmodel, ftModelName),
    DEFINE_ENTITY_FIELD(absmin, ftPosition),
    DEFINE_ENTITY_FIELD(absmax, ftPosition),
    DEFINE_ENTITY_GLOBAL_FIELD(mins, ftVector),
    DEFINE_ENTITY_GLOBAL_FIELD(maxs, ftVector),
    DEFINE_ENTITY_GLOBAL_FIELD(size, ftVector),
    DEFINE_ENTITY_FIELD(ltime, ftTime),
    DEFINE_ENTITY_FIELD(nextthink, ftTime),
    DEFINE_ENTITY_FIELD(solid, ftInteger),
    DEFINE_ENTITY_FIELD(movetype, ftInteger),
    DEFINE_ENTITY_FIELD(skin, ftInteger),
    DEFINE_ENTITY_FIELD(body, ftInteger),
    DEFINE_ENTITY_FIELD(effects, ftInteger),
    DEFINE_ENTITY_FIELD(gravity, ftFloat),
    DEFINE_ENTITY_FIELD(friction, ftFloat),
    DEFINE_ENTITY_FIELD(light_level, ftFloat),
    DEFINE_ENTITY_FIELD(frame, ftFloat),
    DEFINE_ENTITY_FIELD(scale, ftFloat),
    DEFINE_ENTITY_FIELD(sequence, ftInteger),
    DEFINE_ENTITY_FIELD(animtime, ftTime),
    DEFINE_ENTITY_FIELD(framerate, ftFloat),
    DEFINE_ENTITY_FIELD(controller, ftInteger),
    DEFINE_ENTITY_FIELD(blending, ftInteger),
    DEFINE_ENTITY_FIELD(rendermode, ftInteger),
    DEFINE_ENTITY_FIELD(renderamt, ftFloat),
    DEFINE_ENTITY_FIELD(rendercolor, ftVector),
    DEFINE_ENTITY_FIELD(renderfx, ftInteger),
    DEFINE_ENTITY_FIELD(health, ftFloat),
    DEFINE_ENTITY_FIELD(frags, ftFloat),
    DEFINE_ENTITY_FIELD(weapons, ftInteger),
    DEFINE_ENTITY_FIELD(takedamage, ftFloat),
    DEFINE_ENTITY_FIELD(deadflag, ftFloat),
    DEFINE_ENTITY_FIELD(view_ofs, ftVector),
    DEFINE_ENTITY_FIELD(button, ftInteger),
    DEFINE_ENTITY_FIELD(impulse, ftInteger),
    DEFINE_ENTITY_FIELD(chain, ftEdict),
    DEFINE_ENTITY_FIELD(dmg_inflictor, ftEdict),
    DEFINE_ENTITY_FIELD(enemy, ftEdict),
    DEFINE_ENTITY_FIELD(aiment, ftEdict),
    DEFINE_ENTITY_FIELD(owner, ftEdict),
    DEFINE_ENTITY_FIELD(groundentity, ftEdict),
    DEFINE_ENTITY_FIELD(spawnflags, ftInteger),
    DEFINE_ENTITY_FIELD(flags, ftFloat),
    DEFINE_ENTITY_FIELD(colormap, ftInteger),
    DEFINE_ENTITY_FIELD(team, ftInteger),
    DEFINE_ENTITY_FIELD(max_health, ftFloat),
    DEFINE_ENTITY_FIELD(teleport_time, ftTime),
    DEFINE_ENTITY_FIELD(armortype, ftFloat),
    DEFINE_ENTITY_FIELD(armorvalue, ftFloat),
    DEFINE_ENTITY_FIELD(waterlevel, ftInteger),
    DEFINE_ENTITY_FIELD(watertype, ftInteger),
    DEFINE_ENTITY_GLOBAL_FIELD(target, ftString),
    DEFINE_ENTITY_GLOBAL_FIELD(targetname, ftString),
    DEFINE_ENTITY_FIELD(netname, ftString),
    DEFINE_ENTITY_FIELD(message, ftString),
    DEFINE_ENTITY_FIELD(dmg_take, ftFloat),
    DEFINE_ENTITY_FIELD(dmg_save, ftFloat),
    DEFINE_ENTITY_FIELD(dmg, ftFloat),
    DEFINE_ENTITY_FIELD(dmgtime, ftTime),
    DEFINE_ENTITY_FIELD(noise, ftSoundName),
    DEFINE_ENTITY_FIELD(noise1, ftSoundName),
    DEFINE_ENTITY_FIELD(noise2, ftSoundName),
    DEFINE_ENTITY_FIELD(noise3, ftSoundName),
    DEFINE_ENTITY_FIELD(speed, ftFloat),
    DEFINE_ENTITY_FIELD(air_finished, ftTime),
    DEFINE_ENTITY_FIELD(pain_finished, ftTime),
    DEFINE_ENTITY_FIELD(radsuit_finished, ftTime),
};
// Computed from the table, so the count follows when an entry is added or removed.
const int gEntvarsCount = sizeof(gEntvarsDescription) / sizeof(gEntvarsDescription[0]);
// Adding or dropping a field stops the build until 86 is changed too, which makes a change to the
// saved layout a deliberate step.
static_assert(sizeof(gEntvarsDescription) / sizeof(gEntvarsDescription[0]) == 86);

// The first consumer of every map key: a key naming a field of the variable
// block is stored there (names compared without regard to case).
void EntvarsKeyvalue(entvars_t *pev, KeyValueData *kvd) {
  // A linear walk in which the first matching name wins. When nothing matches, the loop runs out
  // and fHandled keeps its value, which is how DispatchKeyValue knows to offer the key to the
  // entity's own KeyValue.
  for (const TYPEDESCRIPTION &field : gEntvarsDescription) {
    // Case is ignored, so "Health" and "health" reach the same field.
    if (strcasecmp(field.fieldName, kvd->szKeyName) != 0) continue;

    // fieldOffset counts bytes from the start of the variable block, hence the char pointer. The
    // field's real type is unknown here, so each case below copies exactly the bytes of its own
    // value type; a wrong type in the table would write the wrong size or format.
    char *const target = reinterpret_cast<char *>(pev) + field.fieldOffset;
    switch (field.fieldType) {
      case ftModelName:
      case ftSoundName:
      case ftString: {
        // The three text types are stored alike, as a string handle. Naming a model or sound here
        // does not load it, and a "model" key leaves modelindex untouched.
        const string_t s = ALLOC_STRING(kvd->szValue);
        std::memcpy(target, &s, sizeof(s));
        break;
      }
      case ftTime:
      case ftFloat: {
        // A time is taken as the plain number in the map, with no shift by the current game time:
        // "nextthink" with "5" stores 5.0.
        const float f = UTIL_TextToFloat(kvd->szValue);
        std::memcpy(target, &f, sizeof(f));
        break;
      }
      case ftInteger: {
        // Stored as 32 bits whatever the key, so flag words such as spawnflags arrive as one
        // decimal number: "3" sets the two lowest bits.
        const int32_t i = UTIL_TextToInt(kvd->szValue);
        std::memcpy(target, &i, sizeof(i));
        break;
      }
      case ftPosition:
      case ftVector: {
        // Both kinds fill three consecutive floats, so "0 64 128" stores 0, 64 and 128 in x, y, z
        // order. A position is taken as written, with no landmark offset applied.
        float v[3];
        UTIL_StringToVector(v, kvd->szValue);
        std::memcpy(target, v, sizeof(v));
        break;
      }
      default:
        // Reached by the entity reference fields such as owner and enemy, which map text cannot
        // express. Nothing is written to the field.
        ALERT(at_error, "Bad field in entity!!\n");
        break;
    }
    // Also set after the error above, so a key that names an unsupported field is still consumed
    // here and never reaches the entity's KeyValue.
    kvd->fHandled = 1;
    return;
  }
}
