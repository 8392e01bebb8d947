#pragma once
// Flags of a studio model's sequence, read both by the server's animation code
// and by the client's renderer.

// The sequence loops.
enum { STUDIO_LOOPING = 0x0001 };
