#pragma once
// GLSL 3.30 sources of the window's programs. Programs come in variants chosen by #define lines put
// in front of the body (see gl_program.h): a software renderer runs both sides of every branch, so
// features a draw does not use are compiled out rather than switched off by uniforms.

namespace bravada::desktop::shaders {

// Where a vertex of an instanced mesh lands. Instances are a model matrix, a colour and parameters;
// parameter x = 1 makes the instance a capsule between two points (figure parts): the matrix then
// holds the points in columns 0 and 1 and the radius in column 2.
#define BRAVADA_INSTANCE_TRANSFORM                                                   \
    "layout(location = 0) in vec3 aPos;\n"                                           \
    "layout(location = 1) in vec3 aNormal;\n"                                        \
    "layout(location = 2) in vec2 aUV;\n"                                            \
    "layout(location = 3) in vec4 aColor;\n"                                         \
    "layout(location = 4) in vec4 iM0;\n"                                            \
    "layout(location = 5) in vec4 iM1;\n"                                            \
    "layout(location = 6) in vec4 iM2;\n"                                            \
    "layout(location = 7) in vec4 iM3;\n"                                            \
    "layout(location = 8) in vec4 iColor;\n"                                         \
    "layout(location = 9) in vec4 iParams;\n"                                        \
    "void place(out vec3 world, out vec3 normal) {\n"                                \
    "#ifdef SEGMENT\n"                                                               \
    "    vec3 a = iM0.xyz, b = iM1.xyz;\n"                                           \
    "    float r = iM2.x;\n"                                                         \
    "    vec3 d = b - a;\n"                                                          \
    "    float len = length(d);\n"                                                   \
    "    d = len > 1e-6 ? d / len : vec3(0.0, 1.0, 0.0);\n"                          \
    "    vec3 t = abs(d.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);\n"    \
    "    vec3 u = normalize(cross(d, t));\n"                                         \
    "    vec3 v = cross(u, d);\n"                                                    \
    "    normal = aPos.x * u + aPos.y * d + aPos.z * v;\n"                           \
    "    world = (aUV.y < 0.5 ? a : b) + r * normal;\n"                              \
    "#else\n"                                                                        \
    "    mat4 m = mat4(iM0, iM1, iM2, iM3);\n"                                       \
    "    world = (m * vec4(aPos, 1.0)).xyz;\n"                                       \
    "    mat3 m3 = mat3(m);\n"                                                       \
    "    vec3 s2 = vec3(dot(m3[0], m3[0]), dot(m3[1], m3[1]), dot(m3[2], m3[2]));\n" \
    "    normal = m3 * (aNormal / max(s2, vec3(1e-12)));\n"                          \
    "#endif\n"                                                                       \
    "}\n"

// Figures seen small are drawn as impostors: one flat quad per part, turned about the part's axis
// towards the viewer (or the light), the capsule's outline and a rounded normal made per pixel.
// Inputs: capsule coordinates (across in radii, along in radii from the start, length in radii),
// and the part's axis and sideways directions in the world.
#define BRAVADA_IMPOSTOR_INPUTS                 \
    "#ifdef IMPOSTOR\n"                         \
    "layout(location = 10) in vec4 aCapsule;\n" \
    "layout(location = 11) in vec3 aAxis;\n"    \
    "layout(location = 12) in vec3 aSide;\n"    \
    "out vec4 vCapsule;\n"                      \
    "flat out vec3 vAxis;\n"                    \
    "flat out vec3 vSide;\n"                    \
    "void passImpostor() {\n"                   \
    "    vCapsule = aCapsule;\n"                \
    "    vAxis = aAxis;\n"                      \
    "    vSide = aSide;\n"                      \
    "}\n"                                       \
    "#endif\n"

// The capsule's outline: false outside it; q is the offset from the axis in radii.
#define BRAVADA_IMPOSTOR_SHAPE                                                     \
    "#ifdef IMPOSTOR\n"                                                            \
    "in vec4 vCapsule;\n"                                                          \
    "flat in vec3 vAxis;\n"                                                        \
    "flat in vec3 vSide;\n"                                                        \
    "bool insideCapsule(out vec2 q) {\n"                                           \
    "    q = vec2(vCapsule.x, vCapsule.y - clamp(vCapsule.y, 0.0, vCapsule.z));\n" \
    "    return dot(q, q) <= 1.0;\n"                                               \
    "}\n"                                                                          \
    "#endif\n"

// Scene variants: LIT, TEXTURED, SHADOWS, SEGMENT, IMPOSTOR, TRILIGHT, FOG_MODE (0 none, 1 linear, 2 exp,
// 3 exp squared), EXTRA_LIGHTS (point, spot or further directional lights besides the main one),
// VERTEX_LIGHT (lit without extra lights, for meshes with flat faces: the ambient and the main light
// are the same over a face, so they are worked out per vertex and only the shadow stays per pixel).
inline const char* kSceneVertex = BRAVADA_INSTANCE_TRANSFORM BRAVADA_IMPOSTOR_INPUTS
    "uniform mat4 uViewProj;\n"
    "out vec3 vWorld;\n"
    "out vec2 vUV;\n"
    "flat out float vReceive;\n"
    "#ifdef VERTEX_LIGHT\n"
    "uniform vec3 uMainDir;\n"
    "uniform vec3 uMainColor;\n"
    "uniform vec3 uAmbientSky;\n"
    "uniform vec3 uAmbientEquator;\n"
    "uniform vec3 uAmbientGround;\n"
    "out vec3 vAmbient;\n"  // the colour times the ambient light
    "out vec4 vDirect;\n"   // the colour times the main light (alpha: the colour's)
    "#else\n"
    "out vec3 vNormal;\n"
    "out vec4 vColor;\n"
    "#endif\n"
    "#ifdef SHADOWS\n"
    "uniform mat4 uShadowMatrix;\n"
    "uniform vec3 uShadowParams;\n"  // strength, depth bias, normal offset
    "out vec3 vShadow;\n"            // where the point falls in the shadow map (the light's view is affine)
    "#endif\n"
    "void main() {\n"
    "    vec3 world, normal;\n"
    "#ifdef IMPOSTOR\n"
    "    passImpostor();\n"
    "    world = aPos;\n"
    "    normal = vec3(0.0, 1.0, 0.0);\n"
    "#else\n"
    "    place(world, normal);\n"
    "#endif\n"
    "    vWorld = world;\n"
    "    vUV = aUV;\n"
    "    vec4 color = aColor * iColor;\n"
    "#ifdef VERTEX_LIGHT\n"
    "    vec3 n = normalize(normal);\n"
    "#ifdef TRILIGHT\n"
    "    vec3 ambient = n.y > 0.0 ? mix(uAmbientEquator, uAmbientSky, n.y) : mix(uAmbientEquator, "
    "uAmbientGround, -n.y);\n"
    "#else\n"
    "    vec3 ambient = uAmbientSky;\n"
    "#endif\n"
    "    vAmbient = color.rgb * ambient;\n"
    "    vDirect = vec4(color.rgb * uMainColor * max(dot(n, -uMainDir), 0.0), color.a);\n"
    "#else\n"
    "    vNormal = normal;\n"
    "    vColor = color;\n"
    "#endif\n"
    "    vReceive = iParams.y;\n"
    "#ifdef SHADOWS\n"
    "    float nl = length(normal);\n"
    "    vShadow = (uShadowMatrix * vec4(world + (nl > 0.0 ? normal / nl : normal) * uShadowParams.z, "
    "1.0)).xyz;\n"
    "#endif\n"
    "    gl_Position = uViewProj * vec4(world, 1.0);\n"
    "}\n";

// Fog shared by every program that draws in the world.
#define BRAVADA_FOG                                                                \
    "uniform vec3 uFogColor;\n"                                                    \
    "uniform vec3 uFogParams;\n"                                                   \
    "uniform vec3 uCameraPos;\n"                                                   \
    "vec3 fogged(vec3 rgb, vec3 world) {\n"                                        \
    "#if FOG_MODE == 0\n"                                                          \
    "    return rgb;\n"                                                            \
    "#else\n"                                                                      \
    "    float d = length(world - uCameraPos);\n"                                  \
    "#if FOG_MODE == 1\n"                                                          \
    "    float f = (uFogParams.y - d) / max(uFogParams.y - uFogParams.x, 1e-4);\n" \
    "#elif FOG_MODE == 2\n"                                                        \
    "    float f = exp(-uFogParams.z * d);\n"                                      \
    "#else\n"                                                                      \
    "    float k = uFogParams.z * d;\n"                                            \
    "    float f = exp(-k * k);\n"                                                 \
    "#endif\n"                                                                     \
    "    return mix(uFogColor, rgb, clamp(f, 0.0, 1.0));\n"                        \
    "#endif\n"                                                                     \
    "}\n"

// The shadow map's answer for this pixel: `inside` the map's box (and receiving), `lit` 1 or 0.
#define BRAVADA_SHADOW_TEST                                                                                \
    "    vec3 s = vShadow;\n"                                                                              \
    "    bool inside = s.x > 0.0 && s.x < 1.0 && s.y > 0.0 && s.y < 1.0 && s.z < 1.0 && vReceive > 0.5;\n" \
    "    float depth = texelFetch(uShadowMap, ivec2(clamp(s.xy, 0.0, 1.0) * (uShadowSize - 1.0)), 0).r;\n" \
    "    float lit = s.z - uShadowParams.y <= depth ? 1.0 : 0.0;\n"

inline const char* kSceneFragment =
    "in vec3 vWorld;\n"
    "in vec2 vUV;\n"
    "flat in float vReceive;\n"
    "#ifdef VERTEX_LIGHT\n"
    "in vec3 vAmbient;\n"
    "in vec4 vDirect;\n"
    "#else\n"
    "in vec3 vNormal;\n"
    "in vec4 vColor;\n"
    "#endif\n"
    "uniform sampler2D uTex;\n"
    "uniform vec3 uMainDir;\n"    // the way the main directional light shines
    "uniform vec3 uMainColor;\n"  // times intensity; black without a main light
    "#if EXTRA_LIGHTS > 0\n"
    "uniform vec4 uLightPos[EXTRA_LIGHTS];\n"    // xyz position, w: 0 directional, 1 point, 2 spot
    "uniform vec4 uLightDir[EXTRA_LIGHTS];\n"    // xyz the way it shines, w: cosine of the spot's half angle
    "uniform vec4 uLightColor[EXTRA_LIGHTS];\n"  // rgb times intensity, w: range
    "#endif\n"
    "uniform vec3 uAmbientSky;\n"
    "uniform vec3 uAmbientEquator;\n"
    "uniform vec3 uAmbientGround;\n"
    "#ifdef SHADOWS\n"
    "uniform sampler2D uShadowMap;\n"  // depths, read texel by texel: far cheaper than filtered compares in
                                       // software
    "uniform vec3 uShadowParams;\n"
    "uniform float uShadowSize;\n"
    "in vec3 vShadow;\n"
    "#endif\n" BRAVADA_FOG BRAVADA_IMPOSTOR_SHAPE
    "out vec4 fragColor;\n"
    "void main() {\n"
    "#ifdef IMPOSTOR\n"
    "    vec2 q;\n"
    "    if (!insideCapsule(q)) discard;\n"
    "#endif\n"
    "#ifdef VERTEX_LIGHT\n"
    "    vec4 base = vec4(1.0, 1.0, 1.0, vDirect.a);\n"
    "#else\n"
    "    vec4 base = vColor;\n"
    "#endif\n"
    "#ifdef TEXTURED\n"
    "    base *= texture(uTex, vUV);\n"
    "#endif\n"
    "    vec3 rgb = base.rgb;\n"
    "#ifdef VERTEX_LIGHT\n"
    "    float direct = 1.0;\n"
    "#ifdef SHADOWS\n" BRAVADA_SHADOW_TEST
    "    direct = inside ? mix(1.0, lit, uShadowParams.x) : 1.0;\n"
    "#endif\n"
    "    rgb *= vAmbient + vDirect.rgb * direct;\n"
    "#elif defined(LIT)\n"
    "#ifdef IMPOSTOR\n"
    "    vec3 n = normalize(vSide * q.x + vAxis * q.y + normalize(uCameraPos - vWorld) * sqrt(max(1.0 - "
    "dot(q, q), 0.0)));\n"
    "#else\n"
    "    vec3 n = normalize(vNormal);\n"
    "#endif\n"
    "#ifdef TRILIGHT\n"
    "    vec3 light = n.y > 0.0 ? mix(uAmbientEquator, uAmbientSky, n.y) : mix(uAmbientEquator, "
    "uAmbientGround, -n.y);\n"
    "#else\n"
    "    vec3 light = uAmbientSky;\n"
    "#endif\n"
    "    float ndl = max(dot(n, -uMainDir), 0.0);\n"
    "#ifdef SHADOWS\n" BRAVADA_SHADOW_TEST
    "    ndl *= inside ? mix(1.0, lit, uShadowParams.x) : 1.0;\n"
    "#endif\n"
    "    light += uMainColor * ndl;\n"
    "#if EXTRA_LIGHTS > 0\n"
    "    for (int i = 0; i < EXTRA_LIGHTS; ++i) {\n"
    "        vec3 l = -uLightDir[i].xyz;\n"
    "        float att = 1.0;\n"
    "        if (uLightPos[i].w > 0.5) {\n"
    "            vec3 d = uLightPos[i].xyz - vWorld;\n"
    "            float dist = length(d);\n"
    "            l = d / max(dist, 1e-5);\n"
    "            float q = dist / max(uLightColor[i].w, 1e-4);\n"
    "            att = clamp(1.0 - q * q, 0.0, 1.0) / (1.0 + 25.0 * q * q);\n"
    "            if (uLightPos[i].w > 1.5) att *= smoothstep(uLightDir[i].w, mix(uLightDir[i].w, 1.0, 0.2), "
    "dot(-l, uLightDir[i].xyz));\n"
    "        }\n"
    "        light += uLightColor[i].rgb * max(dot(n, l), 0.0) * att;\n"
    "    }\n"
    "#endif\n"
    "    rgb *= light;\n"
    "#endif\n"
    "    fragColor = vec4(fogged(rgb, vWorld), base.a);\n"
    "}\n";

inline const char* kShadowVertex = BRAVADA_INSTANCE_TRANSFORM BRAVADA_IMPOSTOR_INPUTS
    "uniform mat4 uViewProj;\n"
    "void main() {\n"
    "    vec3 world, normal;\n"
    "#ifdef IMPOSTOR\n"
    "    passImpostor();\n"
    "    world = aPos;\n"
    "#else\n"
    "    place(world, normal);\n"
    "#endif\n"
    "    gl_Position = uViewProj * vec4(world, 1.0);\n"
    "}\n";

inline const char* kShadowFragment = BRAVADA_IMPOSTOR_SHAPE
    "void main() {\n"
    "#ifdef IMPOSTOR\n"
    "    vec2 q;\n"
    "    if (!insideCapsule(q)) discard;\n"
    "#endif\n"
    "}\n";

// The sky: a full-screen triangle at the far plane, coloured by the direction it looks.
inline const char* kSkyVertex =
    "out vec2 vNdc;\n"
    "void main() {\n"
    "    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));\n"
    "    vNdc = p;\n"
    "    gl_Position = vec4(p, 1.0, 1.0);\n"
    "}\n";

inline const char* kSkyFragment =
    "in vec2 vNdc;\n"
    "uniform mat4 uInvViewProj;\n"
    "uniform vec3 uCameraPos;\n"
    "uniform vec4 uTop;\n"
    "uniform vec4 uHorizon;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);\n"
    "    vec3 dir = normalize(far.xyz / far.w - uCameraPos);\n"
    "    float t = smoothstep(0.0, 0.65, dir.y);\n"
    "    fragColor = vec4(mix(uHorizon.rgb, uTop.rgb, sqrt(t)), 1.0);\n"
    "}\n";

// Coloured quads in the world: particles and world-space text. Variants: TEX_MODE (0 none, 1 colour
// texture, 2 coverage texture), FOG_MODE.
inline const char* kBillboardVertex =
    "layout(location = 0) in vec3 aPos;\n"
    "layout(location = 1) in vec2 aUV;\n"
    "layout(location = 2) in vec4 aColor;\n"
    "uniform mat4 uViewProj;\n"
    "out vec3 vWorld;\n"
    "out vec2 vUV;\n"
    "out vec4 vColor;\n"
    "void main() {\n"
    "    vWorld = aPos;\n"
    "    vUV = aUV;\n"
    "    vColor = aColor;\n"
    "    gl_Position = uViewProj * vec4(aPos, 1.0);\n"
    "}\n";

inline const char* kBillboardFragment =
    "in vec3 vWorld;\n"
    "in vec2 vUV;\n"
    "in vec4 vColor;\n"
    "uniform sampler2D uTex;\n" BRAVADA_FOG
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    vec4 c = vColor;\n"
    "#if TEX_MODE == 1\n"
    "    c *= texture(uTex, vUV);\n"
    "#elif TEX_MODE == 2\n"
    "    c.a *= texture(uTex, vUV).r;\n"
    "#endif\n"
    "    if (c.a <= 0.002) discard;\n"
    "    fragColor = vec4(fogged(c.rgb, vWorld), c.a);\n"
    "}\n";

// The interface: rounded rectangles with fills, sprites, raw images and text, on the screen (pixels)
// or in the world (world-space canvases), both through uViewProj. Variants: MODE (0 colour,
// 1 colour texture, 2 coverage texture for text), ROUNDED (an outline to smooth: corner radii or
// edges off the pixel grid), FILL (a fill amount below 1), CLIP (inside a mask with rounded corners
// or soft edges: its box, radii and softness in window pixels).
inline const char* kUiVertex =
    "layout(location = 0) in vec3 aPos;\n"
    "layout(location = 1) in vec2 aLocal;\n"
    "layout(location = 2) in vec2 aUV;\n"
    "layout(location = 3) in vec4 aColor;\n"
    "layout(location = 4) in vec4 aShape;\n"  // half width, half height
    "layout(location = 5) in vec4 aRadii;\n"  // top-left, top-right, bottom-right, bottom-left
    "layout(location = 6) in vec4 aFill;\n"   // method, origin, amount, clockwise
    "uniform mat4 uViewProj;\n"
    "out vec2 vLocal;\n"
    "out vec2 vUV;\n"
    "out vec4 vColor;\n"
    "flat out vec4 vShape;\n"
    "flat out vec4 vRadii;\n"
    "flat out vec4 vFill;\n"
    "void main() {\n"
    "    vLocal = aLocal;\n"
    "    vUV = aUV;\n"
    "    vColor = aColor;\n"
    "    vShape = aShape;\n"
    "    vRadii = aRadii;\n"
    "    vFill = aFill;\n"
    "    gl_Position = uViewProj * vec4(aPos, 1.0);\n"
    "}\n";

inline const char* kUiFragment =
    "in vec2 vLocal;\n"
    "in vec2 vUV;\n"
    "in vec4 vColor;\n"
    "flat in vec4 vShape;\n"
    "flat in vec4 vRadii;\n"
    "flat in vec4 vFill;\n"
    "uniform sampler2D uTex;\n"
    "#ifdef CLIP\n"
    "uniform vec4 uClipBox;\n"  // centre, half size
    "uniform vec4 uClipRadii;\n"
    "uniform vec2 uClipSoftness;\n"
    "#endif\n"
    "out vec4 fragColor;\n"
    "float roundedBox(vec2 p, vec2 b, vec4 r) {\n"
    "    float rad = p.x >= 0.0 ? (p.y >= 0.0 ? r.y : r.z) : (p.y >= 0.0 ? r.x : r.w);\n"
    "    vec2 q = abs(p) - b + rad;\n"
    "    return min(max(q.x, q.y), 0.0) + length(max(q, 0.0)) - rad;\n"
    "}\n"
    "bool filled(vec2 n, vec4 f) {\n"
    "    int method = int(f.x + 0.5);\n"
    "    int origin = int(f.y + 0.5);\n"
    "    float amount = f.z;\n"
    "    if (amount >= 1.0) return true;\n"
    "    if (amount <= 0.0) return false;\n"
    "    if (method == 0) return origin == 0 ? n.x <= amount : n.x >= 1.0 - amount;\n"
    "    if (method == 1) return origin == 0 ? n.y <= amount : n.y >= 1.0 - amount;\n"
    "    vec2 pivot;\n"
    "    float lo, sweep;\n"
    "    if (method == 2) {\n"
    "        sweep = 90.0;\n"
    "        if (origin == 0) { pivot = vec2(0.0, 0.0); lo = 0.0; }\n"
    "        else if (origin == 1) { pivot = vec2(0.0, 1.0); lo = 270.0; }\n"
    "        else if (origin == 2) { pivot = vec2(1.0, 1.0); lo = 180.0; }\n"
    "        else { pivot = vec2(1.0, 0.0); lo = 90.0; }\n"
    "    } else if (method == 3) {\n"
    "        sweep = 180.0;\n"
    "        if (origin == 0) { pivot = vec2(0.5, 0.0); lo = 0.0; }\n"
    "        else if (origin == 1) { pivot = vec2(1.0, 0.5); lo = 90.0; }\n"
    "        else if (origin == 2) { pivot = vec2(0.5, 1.0); lo = 180.0; }\n"
    "        else { pivot = vec2(0.0, 0.5); lo = 270.0; }\n"
    "    } else {\n"
    "        sweep = 360.0;\n"
    "        pivot = vec2(0.5);\n"
    "        float start = origin == 0 ? 270.0 : (origin == 1 ? 0.0 : (origin == 2 ? 90.0 : 180.0));\n"
    "        lo = start - 360.0;\n"
    "    }\n"
    "    vec2 d = n - pivot;\n"
    "    float a = degrees(atan(d.y, d.x));\n"
    "    float along = f.w > 0.5 ? mod(lo + sweep - a, 360.0) : mod(a - lo, 360.0);\n"
    "    return along <= amount * sweep;\n"
    "}\n"
    "void main() {\n"
    "    vec4 c = vColor;\n"
    "#if MODE == 2\n"
    "    c.a *= texture(uTex, vUV).r;\n"
    "#else\n"
    "#if MODE == 1\n"
    "    c *= texture(uTex, vUV);\n"
    "#endif\n"
    "    vec2 half_ = max(vShape.xy, vec2(1e-4));\n"
    "#ifdef ROUNDED\n"
    "    float d = roundedBox(vLocal, half_, vRadii);\n"
    "    float aa = max(length(fwidth(vLocal)) * 0.7071, 1e-5);\n"
    "    c.a *= clamp(0.5 - d / aa, 0.0, 1.0);\n"
    "#endif\n"
    "#ifdef FILL\n"
    "    if (!filled(vLocal / (2.0 * half_) + 0.5, vFill)) discard;\n"
    "#endif\n"
    "#endif\n"
    "#ifdef CLIP\n"
    "    vec2 cp = gl_FragCoord.xy - uClipBox.xy;\n"
    "    c.a *= clamp(0.5 - roundedBox(cp, uClipBox.zw, uClipRadii), 0.0, 1.0);\n"
    "    vec2 inside = uClipBox.zw - abs(cp);\n"
    "    if (uClipSoftness.x > 0.0) c.a *= clamp(inside.x / uClipSoftness.x, 0.0, 1.0);\n"
    "    if (uClipSoftness.y > 0.0) c.a *= clamp(inside.y / uClipSoftness.y, 0.0, 1.0);\n"
    "#endif\n"
    "    if (c.a <= 0.002) discard;\n"
    "    fragColor = c;\n"
    "}\n";

#undef BRAVADA_SHADOW_TEST
#undef BRAVADA_INSTANCE_TRANSFORM
#undef BRAVADA_IMPOSTOR_INPUTS
#undef BRAVADA_IMPOSTOR_SHAPE
#undef BRAVADA_FOG

}  // namespace bravada::desktop::shaders
