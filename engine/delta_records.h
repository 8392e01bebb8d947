#pragma once
// The networked records the engine asks the game to fill every frame: the
// state of one entity as a client sees it, a client's own player state and
// the state of each predicted weapon. They belong to the engine's protocol:
// every field is a 4-byte number, a short or a byte, so 32-bit and 64-bit
// builds share one layout. Bytes the game never writes are reserved.

#include <cstddef>
#include <cstdint>

#include "vector.h"

// One entity as a client sees it (340 bytes).
struct entity_state_s {
  int32_t entity_type;          // 0: 1 normal, 2 beam
  int32_t number;               // 4: entity index
  float msg_time;               // 8
  int32_t message_num;          // 12
  Vector origin;                // 16
  Vector angles;                // 28
  int32_t modelindex;           // 40
  int32_t sequence;             // 44
  float frame;                  // 48
  int32_t colormap;             // 52
  int16_t skin;                 // 56
  int16_t solid;                // 58
  int32_t effects;              // 60
  float scale;                  // 64
  uint8_t eflags;               // 68
  uint8_t reserved_69[3];
  int32_t rendermode;           // 72
  int32_t renderamt;            // 76
  uint8_t rendercolor[3];       // 80
  uint8_t reserved_83;
  int32_t renderfx;             // 84
  int32_t movetype;             // 88
  float animtime;               // 92
  float framerate;              // 96
  int32_t body;                 // 100
  uint8_t controller[4];        // 104
  uint8_t blending[4];          // 108 (first two used)
  Vector velocity;              // 112
  Vector mins;                  // 124
  Vector maxs;                  // 136
  int32_t aiment;               // 148
  int32_t owner;                // 152
  float friction;               // 156
  float gravity;                // 160
  int32_t team;                 // 164
  int32_t playerclass;          // 168
  int32_t health;               // 172
  int32_t spectator;            // 176
  int32_t weaponmodel;          // 180
  int32_t gaitsequence;         // 184
  Vector basevelocity;          // 188
  int32_t usehull;              // 200: 1 when ducking
  int32_t oldbuttons;           // 204
  int32_t onground;             // 208
  int32_t iStepLeft;            // 212
  float flFallVelocity;         // 216
  uint8_t reserved_220[8];      // 220..227
  Vector startpos;              // 228
  Vector endpos;                // 240
  float impacttime;             // 252
  float starttime;              // 256
  int32_t iuser1;               // 260: the first three carry a client's spectator mode and targets
  int32_t iuser2;               // 264
  int32_t iuser3;               // 268
  int32_t iuser4;               // 272
  float fuser1;                 // 276
  float fuser2;                 // 280
  float fuser3;                 // 284
  float fuser4;                 // 288
  Vector vuser1;                // 292
  Vector vuser2;                // 304
  Vector vuser3;                // 316
  Vector vuser4;                // 328
};
typedef struct entity_state_s entity_state_t;

// A client's own player state. The engine owns the record; the game writes
// only the fields named here.
struct clientdata_s {
  Vector origin;                // 0
  Vector velocity;              // 12
  int32_t viewmodel;            // 24: model index
  Vector punchangle;            // 28
  int32_t flags;                // 40
  int32_t waterlevel;           // 44
  int32_t watertype;            // 48
  Vector view_ofs;              // 52
  float health;                 // 64
  int32_t bInDuck;              // 68
  int32_t weapons;              // 72
  int32_t flTimeStepSound;      // 76
  int32_t flDuckTime;           // 80
  int32_t flSwimTime;           // 84
  int32_t waterjumptime;        // 88
  float maxspeed;               // 92
  float fov;                    // 96
  int32_t weaponanim;           // 100
  int32_t m_iId;                // 104: active predicted weapon
  int32_t ammo_shells;          // 108: "buckshot"
  int32_t ammo_nails;           // 112: "bolts"
  int32_t ammo_cells;           // 116: "uranium"
  int32_t ammo_rockets;         // 120: "rockets"
  float m_flNextAttack;         // 124
  int32_t tfstate;              // 128: game-specific state word
  int32_t pushmsec;             // 132
  int32_t deadflag;             // 136
  char physinfo[256];           // 140
  int32_t iuser1;               // 396: observer mode
  int32_t iuser2;               // 400: observed entity
  int32_t iuser3;               // 404
  int32_t iuser4;               // 408
  float fuser1;                 // 412
  float fuser2;                 // 416: next ammunition burn time
  float fuser3;                 // 420: charge start time
  float reserved_424;
  float vuser1[3];              // 428: "9mm", "357", "ARgrenades"
  float vuser2[3];              // 440: "Hornets", laser spot active, rockets in flight
  float vuser3[3];              // 452: [2] secondary ammunition type of the active weapon
  float vuser4[3];              // 464: primary type, primary amount, secondary amount
};
typedef struct clientdata_s clientdata_t;

// One predicted weapon (88 bytes); the engine hands an array of 32, indexed
// by weapon id.
struct weapon_data_s {
  int32_t m_iId;                  // 0
  int32_t m_iClip;                // 4
  float m_flNextPrimaryAttack;    // 8
  float m_flNextSecondaryAttack;  // 12
  float m_flTimeWeaponIdle;       // 16
  int32_t m_fInReload;            // 20
  int32_t m_fInSpecialReload;     // 24
  uint8_t reserved_28[28];        // 28..55
  int32_t iuser1;                 // 56: m_chargeReady
  int32_t iuser2;                 // 60: m_fInAttack
  int32_t iuser3;                 // 64: m_fireState
  int32_t reserved_68;
  float fuser1;                   // 72: the weapon entity's weapon_timer
  float fuser2;                   // 76: throw start time
  float fuser3;                   // 80: throw release time
  float reserved_84;
};
typedef struct weapon_data_s weapon_data_t;

enum { MAX_WEAPON_DATA = 32 };

// What the engine hands the client's weapon prediction per command: the
// acknowledged (or predicted) player state, client data and weapon records.
// The engine keeps 64 weapon records; the game reads and writes the first 32.
enum { MAX_LOCAL_WEAPONS = 64 };
struct local_state_s {
  entity_state_s playerstate;                  // 0
  clientdata_s client;                         // 340
  weapon_data_s weapondata[MAX_LOCAL_WEAPONS];  // 816
};
typedef struct local_state_s local_state_t;

#define VT_DELTA_AT(type, field, off) static_assert(offsetof(type, field) == (off), #type "." #field " at " #off)
static_assert(sizeof(entity_state_s) == 340);
VT_DELTA_AT(entity_state_s, entity_type, 0);
VT_DELTA_AT(entity_state_s, number, 4);
VT_DELTA_AT(entity_state_s, origin, 16);
VT_DELTA_AT(entity_state_s, angles, 28);
VT_DELTA_AT(entity_state_s, modelindex, 40);
VT_DELTA_AT(entity_state_s, sequence, 44);
VT_DELTA_AT(entity_state_s, frame, 48);
VT_DELTA_AT(entity_state_s, colormap, 52);
VT_DELTA_AT(entity_state_s, skin, 56);
VT_DELTA_AT(entity_state_s, solid, 58);
VT_DELTA_AT(entity_state_s, effects, 60);
VT_DELTA_AT(entity_state_s, scale, 64);
VT_DELTA_AT(entity_state_s, eflags, 68);
VT_DELTA_AT(entity_state_s, rendermode, 72);
VT_DELTA_AT(entity_state_s, renderamt, 76);
VT_DELTA_AT(entity_state_s, rendercolor, 80);
VT_DELTA_AT(entity_state_s, renderfx, 84);
VT_DELTA_AT(entity_state_s, movetype, 88);
VT_DELTA_AT(entity_state_s, animtime, 92);
VT_DELTA_AT(entity_state_s, framerate, 96);
VT_DELTA_AT(entity_state_s, body, 100);
VT_DELTA_AT(entity_state_s, controller, 104);
VT_DELTA_AT(entity_state_s, blending, 108);
VT_DELTA_AT(entity_state_s, velocity, 112);
VT_DELTA_AT(entity_state_s, mins, 124);
VT_DELTA_AT(entity_state_s, maxs, 136);
VT_DELTA_AT(entity_state_s, aiment, 148);
VT_DELTA_AT(entity_state_s, owner, 152);
VT_DELTA_AT(entity_state_s, friction, 156);
VT_DELTA_AT(entity_state_s, gravity, 160);
VT_DELTA_AT(entity_state_s, playerclass, 168);
VT_DELTA_AT(entity_state_s, health, 172);
VT_DELTA_AT(entity_state_s, spectator, 176);
VT_DELTA_AT(entity_state_s, weaponmodel, 180);
VT_DELTA_AT(entity_state_s, gaitsequence, 184);
VT_DELTA_AT(entity_state_s, basevelocity, 188);
VT_DELTA_AT(entity_state_s, usehull, 200);
VT_DELTA_AT(entity_state_s, oldbuttons, 204);
VT_DELTA_AT(entity_state_s, onground, 208);
VT_DELTA_AT(entity_state_s, flFallVelocity, 216);
VT_DELTA_AT(entity_state_s, startpos, 228);
VT_DELTA_AT(entity_state_s, endpos, 240);
VT_DELTA_AT(entity_state_s, impacttime, 252);
VT_DELTA_AT(entity_state_s, starttime, 256);
VT_DELTA_AT(entity_state_s, iuser1, 260);
VT_DELTA_AT(entity_state_s, fuser1, 276);
VT_DELTA_AT(entity_state_s, vuser1, 292);
VT_DELTA_AT(entity_state_s, vuser4, 328);

static_assert(sizeof(clientdata_s) == 476);
VT_DELTA_AT(clientdata_s, origin, 0);
VT_DELTA_AT(clientdata_s, velocity, 12);
VT_DELTA_AT(clientdata_s, viewmodel, 24);
VT_DELTA_AT(clientdata_s, punchangle, 28);
VT_DELTA_AT(clientdata_s, flags, 40);
VT_DELTA_AT(clientdata_s, waterlevel, 44);
VT_DELTA_AT(clientdata_s, watertype, 48);
VT_DELTA_AT(clientdata_s, view_ofs, 52);
VT_DELTA_AT(clientdata_s, health, 64);
VT_DELTA_AT(clientdata_s, bInDuck, 68);
VT_DELTA_AT(clientdata_s, weapons, 72);
VT_DELTA_AT(clientdata_s, flTimeStepSound, 76);
VT_DELTA_AT(clientdata_s, flDuckTime, 80);
VT_DELTA_AT(clientdata_s, flSwimTime, 84);
VT_DELTA_AT(clientdata_s, waterjumptime, 88);
VT_DELTA_AT(clientdata_s, maxspeed, 92);
VT_DELTA_AT(clientdata_s, fov, 96);
VT_DELTA_AT(clientdata_s, weaponanim, 100);
VT_DELTA_AT(clientdata_s, m_iId, 104);
VT_DELTA_AT(clientdata_s, ammo_shells, 108);
VT_DELTA_AT(clientdata_s, ammo_nails, 112);
VT_DELTA_AT(clientdata_s, ammo_cells, 116);
VT_DELTA_AT(clientdata_s, ammo_rockets, 120);
VT_DELTA_AT(clientdata_s, m_flNextAttack, 124);
VT_DELTA_AT(clientdata_s, pushmsec, 132);
VT_DELTA_AT(clientdata_s, deadflag, 136);
VT_DELTA_AT(clientdata_s, physinfo, 140);
VT_DELTA_AT(clientdata_s, iuser1, 396);
VT_DELTA_AT(clientdata_s, iuser2, 400);
VT_DELTA_AT(clientdata_s, iuser4, 408);
VT_DELTA_AT(clientdata_s, fuser2, 416);
VT_DELTA_AT(clientdata_s, fuser3, 420);
VT_DELTA_AT(clientdata_s, vuser1, 428);
VT_DELTA_AT(clientdata_s, vuser2, 440);
VT_DELTA_AT(clientdata_s, vuser3, 452);
VT_DELTA_AT(clientdata_s, vuser4, 464);
// Single elements the client reads on their own.
static_assert(offsetof(clientdata_s, vuser2) + sizeof(float) == 444, "laser spot at 444");
static_assert(offsetof(clientdata_s, vuser2) + 2 * sizeof(float) == 448, "rockets in flight at 448");
static_assert(offsetof(clientdata_s, vuser3) + 2 * sizeof(float) == 460, "secondary type at 460");
static_assert(offsetof(clientdata_s, vuser4) + 2 * sizeof(float) == 472, "secondary amount at 472");

static_assert(sizeof(weapon_data_s) == 88);
VT_DELTA_AT(weapon_data_s, m_iId, 0);
VT_DELTA_AT(weapon_data_s, m_iClip, 4);
VT_DELTA_AT(weapon_data_s, m_flNextPrimaryAttack, 8);
VT_DELTA_AT(weapon_data_s, m_flNextSecondaryAttack, 12);
VT_DELTA_AT(weapon_data_s, m_flTimeWeaponIdle, 16);
VT_DELTA_AT(weapon_data_s, m_fInReload, 20);
VT_DELTA_AT(weapon_data_s, m_fInSpecialReload, 24);
VT_DELTA_AT(weapon_data_s, iuser1, 56);
VT_DELTA_AT(weapon_data_s, iuser2, 60);
VT_DELTA_AT(weapon_data_s, iuser3, 64);
VT_DELTA_AT(weapon_data_s, fuser1, 72);
VT_DELTA_AT(weapon_data_s, fuser2, 76);
VT_DELTA_AT(weapon_data_s, fuser3, 80);

VT_DELTA_AT(local_state_s, client, 340);
VT_DELTA_AT(local_state_s, weapondata, 816);
#undef VT_DELTA_AT
