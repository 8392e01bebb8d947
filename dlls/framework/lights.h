#pragma once
// Light entities with four states and the standard light-style patterns.

#include "cbase.h"

// Styles 0 to 13 are the shared ones the world sets at every level start.
constexpr int kWorldStdLightStyles = 14;

// The engine string of a standard style's pattern; "m" outside 0 to 19.
string_t GetStdLightStyle(int style);
