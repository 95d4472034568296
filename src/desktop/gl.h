#pragma once
// The GL the renderer is written against: desktop OpenGL 3.3 core (through epoxy) or OpenGL ES 3.0,
// which is WebGL 2 in the browser. The renderer uses only what both offer; shaders are written once
// and get their dialect's first lines from kShaderHeader.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace bravada::desktop {

#ifdef __EMSCRIPTEN__
// ES has no default float precision in fragment shaders; depths read from the shadow map need high.
inline constexpr const char* kShaderHeader =
    "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n";
#else
inline constexpr const char* kShaderHeader = "#version 330 core\n";
#endif

}  // namespace bravada::desktop
