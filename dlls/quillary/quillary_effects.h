#pragma once
// Quillary's muzzle light: every volley of bullets lights its surroundings
// for a moment, on every client.

#include "util.h"

// A dynamic light at `position` for every client (unreliable broadcast):
// radius in tens of units, colour, life in tenths and decay in tens.
void UTIL_MuzzleLight(const Vector &position, float radius, uint8_t red, uint8_t green, uint8_t blue, float life,
                      float decay);
// The light of one volley at its source: radius 200, white, 0.1 s.
void QuillaryMuzzleLight(const Vector &source);
