#pragma once
// Quillary's weapon additions: the weapon ids of its own items and the
// magazine a reload throws away.

#include "weapons.h"

enum { WEAPON_TORCH = 3, WEAPON_HOLSTER = 17 };

// The end of a reload, once the owner's next attack is due (Quillary's
// throws the rounds left in the old magazine away).
void FinishWeaponReload(CBasePlayerWeapon *weapon);
// A thrown model (a shell, a magazine) that lives `life` tenths of a second
// on the clients in the potentially visible set of its origin.
void EjectThrownModel(const Vector &origin, const Vector &velocity, float rotation, int model, int soundType,
                      int life);
// Sends a thrown magazine to the clients that can see `origin`. Its life is
// 14.9 s: the one-byte field carries 405 tenths as 149.
void EjectClip(const Vector &origin, const Vector &velocity, float rotation, int model, int soundType);
// Throws the weapon's magazine (a precached model) from below its owner's
// view, forward and a little aside, with the owner's own velocity.
void ThrowMagazine(CBasePlayerWeapon *weapon, const char *model);
// The magazines of the pistol and the AK47.
extern const char *const kPistolMagazine;
extern const char *const kRifleMagazine;
