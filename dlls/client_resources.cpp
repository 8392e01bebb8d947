// What the effects refer to by number: the named decals and the effect
// sprites. The world's precache fills them in; until then every number is 0.
#include "util.h"

int g_sModelIndexBubbles = 0;
int g_sModelIndexBloodSpray = 0;
int g_sModelIndexBloodDrop = 0;

DLL_DECALLIST gDecals[DECAL_COUNT] = {
    {"{shot1", 0},      {"{shot2", 0},      {"{shot3", 0},      {"{shot4", 0},      {"{shot5", 0},
    {"{lambda01", 0},   {"{lambda02", 0},   {"{lambda03", 0},   {"{lambda04", 0},   {"{lambda05", 0},
    {"{lambda06", 0},   {"{scorch1", 0},    {"{scorch2", 0},    {"{blood1", 0},     {"{blood2", 0},
    {"{blood3", 0},     {"{blood4", 0},     {"{blood5", 0},     {"{blood6", 0},     {"{yblood1", 0},
    {"{yblood2", 0},    {"{yblood3", 0},    {"{yblood4", 0},    {"{yblood5", 0},    {"{yblood6", 0},
    {"{break1", 0},     {"{break2", 0},     {"{break3", 0},     {"{bigshot1", 0},   {"{bigshot2", 0},
    {"{bigshot3", 0},   {"{bigshot4", 0},   {"{bigshot5", 0},   {"{spit1", 0},      {"{spit2", 0},
    {"{bproof1", 0},    {"{gargstomp", 0},  {"{smscorch1", 0},  {"{smscorch2", 0},  {"{smscorch3", 0},
    {"{mommablob", 0},  {"{mommablob", 0},
};
