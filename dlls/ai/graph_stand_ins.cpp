// Globals the graph reads that the world's spawn and the weapons' precache
// fill; they stay empty (no corpse ring, sprite 0) until those are built.
#include "nodes.h"

edict_t *g_pBodyQueueHead;
short g_sModelIndexLaser;
