// A stand-in for a glad-generated loader header, with the guards glad puts in it: it refuses to
// come after <GL/gl.h> and defines the system header's guard, so that a GL header included
// later stays out. Only the types a program would see; no functions are loaded.
#ifndef __glad_h_
#define __glad_h_

#ifdef __gl_h_
#error OpenGL header already included, remove this include, glad already provides it
#endif
#define __gl_h_

typedef unsigned int GLenum;
typedef unsigned int GLuint;
typedef int GLint;
typedef int GLsizei;
typedef float GLfloat;

#endif
