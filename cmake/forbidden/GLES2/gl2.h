// Game code reaches files, the screen and the platform only through the engine.
#error "game/ and board/ may not include <GLES2/gl2.h>: use the engine's modules"
