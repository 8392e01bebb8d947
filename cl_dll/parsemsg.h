#pragma once
// Reading a user message's payload field by field. One message is read at a
// time: BEGIN_READ starts on a payload, each READ_ takes the next field. A
// field that does not fit in what is left answers its failure value and
// consumes nothing, so a narrower read after it can still succeed.

extern unsigned char *gpBuf;
extern int giSize;
extern int giRead;

void BEGIN_READ(void *buffer, int size);
// True once a read did not fit; BEGIN_READ clears it. Handlers of server
// messages stop on it rather than act on failure values.
bool READ_FAILED();

int READ_CHAR();
int READ_BYTE();
int READ_SHORT();
int READ_WORD();
int READ_LONG();
float READ_FLOAT();
float READ_COORD();
float READ_ANGLE();
float READ_HIRESANGLE();
// A static buffer of 2048 bytes, overwritten by the next call.
char *READ_STRING();
