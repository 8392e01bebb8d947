#pragma once
// One logical input button: the two keys holding it and its state bits.

enum {
  KB_DOWN = 1,          // held now
  KB_IMPULSE_DOWN = 2,  // went down since the state was last read
  KB_IMPULSE_UP = 4,    // went up since the state was last read
};

struct kbutton_s {
  int down[2];  // key numbers holding the button; 0 free, -1 typed at the console
  int state;
};
typedef struct kbutton_s kbutton_t;

extern kbutton_t in_mlook, in_klook, in_jlook, in_left, in_right, in_forward, in_back, in_lookup, in_lookdown,
    in_moveleft, in_moveright, in_strafe, in_speed, in_use, in_jump, in_attack, in_attack2, in_up, in_down,
    in_duck, in_reload, in_alt1, in_score, in_break, in_graph;
extern int in_impulse;
extern int in_cancel;

void IN_Cancel();
void CL_AdjustAngles(float frametime, float *viewangles);
void KB_Init();
void KB_Add(const char *name, kbutton_t *button);
void KB_Shutdown();
