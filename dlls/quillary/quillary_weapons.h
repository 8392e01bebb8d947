#pragma once
// Quillary's weapon additions: the weapon ids of its own items and the
// magazine a reload throws away.

#include "weapons.h"

enum { WEAPON_TORCH = 3, WEAPON_HOLSTER = 17 };

// Sends a thrown magazine to the clients that can see `origin`. Its life is
// 14.9 s: the one-byte field carries 405 tenths as 149.
void EjectClip(const Vector &origin, const Vector &velocity, float rotation, int model, int soundType);
// Throws the weapon's magazine from below its owner's view, forward and a
// little aside, with the owner's own velocity.
void ThrowMagazine(CBasePlayerWeapon *weapon, int model);
