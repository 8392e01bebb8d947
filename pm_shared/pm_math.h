#pragma once
// The small vector and angle library of the movement code. It works on plain
// float triples (x, y, z; angles pitch, yaw, roll in degrees) rather than the
// game's Vector class, because the same code is compiled into the client.

void AngleVectors(const float *angles, float *forward, float *right, float *up);
void AngleVectorsTranspose(const float *angles, float *forward, float *right, float *up);
void AngleMatrix(const float *angles, float (*matrix)[4]);
void AngleIMatrix(const float *angles, float (*matrix)[4]);
void VectorTransform(const float *in, const float (*matrix)[4], float *out);
void VectorAngles(const float *forward, float *angles);
void VectorMatrix(const float *forward, float *right, float *up);
float AngleBetweenVectors(const float *a, const float *b);
void NormalizeAngles(float *angles);
void InterpolateAngles(float *start, float *end, float *out, float fraction);
float anglemod(float a);

float VectorNormalize(float *v);
float Length(const float *v);
float Distance(const float *a, const float *b);
float _DotProduct(const float *a, const float *b);
void CrossProduct(const float *a, const float *b, float *out);
void _VectorAdd(const float *a, const float *b, float *out);
void _VectorSubtract(const float *a, const float *b, float *out);
void _VectorCopy(const float *in, float *out);
void VectorScale(const float *in, float scale, float *out);
void VectorMA(const float *start, float scale, const float *direction, float *out);
void VectorInverse(float *v);
int VectorCompare(const float *a, const float *b);
int Q_log2(int n);
