// Content names and serialised fields of the render components.
#include "platform/render.h"
#include "platform/resources.h"

// Binds text to the render types: first the names of each enum's values, then for each component
// the key and member of every field listed for it. A field pairs a key with a member pointer, so
// the key may differ from the member's name, as "materials" does for sharedMaterials. The enum
// macro gets only the type and its strings, so a name has nothing but its place in the list to tie
// it to a value. Changing a key or name here changes what content must spell.
BRAVADA_ENUM(platform::PrimitiveType, "None", "Cube", "Sphere", "Capsule", "Cylinder", "Plane", "Quad");
BRAVADA_ENUM(platform::FigureBuild, "Standard", "Stocky", "Slender");
BRAVADA_ENUM(platform::ShadowCastingMode, "Off", "On", "TwoSided", "ShadowsOnly");
BRAVADA_ENUM(platform::CameraClearFlags, "Skybox", "SolidColor", "Depth", "Nothing");
BRAVADA_ENUM(platform::LightType, "Directional", "Point", "Spot");
BRAVADA_ENUM(platform::LightShadows, "None", "Hard", "Soft");
// Skybox, the first name here, is the mode that resetRenderSettings puts back.
BRAVADA_ENUM(platform::AmbientMode, "Skybox", "Trilight", "Flat", "Custom");
BRAVADA_ENUM(platform::FogMode, "Linear", "Exponential", "ExponentialSquared");
BRAVADA_ENUM(platform::ParticleSystemSimulationSpace, "Local", "World");
BRAVADA_ENUM(platform::ParticleSystemShapeType, "Sphere", "Hemisphere", "Cone", "Box", "Circle", "Point");
BRAVADA_ENUM(platform::ParticleSystemRenderMode, "Billboard", "Stretch", "HorizontalBillboard",
             "VerticalBillboard", "Mesh");
// The names run row by row, top to bottom, and left to right within a row, so place = row * 3 +
// column counting from 0: MiddleRight is 1 * 3 + 2 = 5.
BRAVADA_ENUM(platform::TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
             "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight");
BRAVADA_ENUM(platform::TextAlignment, "Left", "Center", "Right");
BRAVADA_ENUM(platform::FontStyle, "Normal", "Bold", "Italic", "BoldAndItalic");

namespace platform {

// A burst is described by its own static field list instead of the component macro; it is the
// element described for the "bursts" entry of ParticleSystem below. All four members are listed,
// so a new member needs an entry here to gain a key.
std::vector<FieldInfo<ParticleBurst>> ParticleBurst::bravadaFields() {
    return {field("time", &ParticleBurst::time), field("count", &ParticleBurst::count),
            field("cycles", &ParticleBurst::cycles), field("repeatInterval", &ParticleBurst::repeatInterval)};
}

// Shared head of the three renderer registrations below, so that the common keys stay identical in
// each. It expands to a bare comma-separated list with no comma at the end; the user adds one
// before its own fields. "materials" fills the shared list, not the per-renderer copies that
// Renderer::material() makes later.
#define BRAVADA_RENDERER_FIELDS                                                                     \
    field("materials", &Renderer::sharedMaterials), field("sortingOrder", &Renderer::sortingOrder), \
        field("castShadows", &Renderer::shadowCastingMode),                                         \
        field("receiveShadows", &Renderer::receiveShadows)

// Both keys may be given: MeshFilter::sharedMesh() takes "mesh" when it is set and turns to
// "primitive" only without one.
BRAVADA_COMPONENT(MeshFilter, field("mesh", &MeshFilter::mesh), field("primitive", &MeshFilter::primitive));
BRAVADA_COMPONENT(MeshRenderer, BRAVADA_RENDERER_FIELDS, field("primitive", &MeshRenderer::primitive));
// The "primitive" member is inherited from MeshRenderer, hence the pointer to the base member. It
// still matters here, because SkinnedMeshRenderer::mesh() falls back to the MeshRenderer lookup
// when "mesh" is unset.
BRAVADA_COMPONENT(SkinnedMeshRenderer, BRAVADA_RENDERER_FIELDS, field("primitive", &MeshRenderer::primitive),
                  field("mesh", &SkinnedMeshRenderer::sharedMesh),
                  field("build", &SkinnedMeshRenderer::build));
BRAVADA_COMPONENT(ParticleSystemRenderer, BRAVADA_RENDERER_FIELDS,
                  field("renderMode", &ParticleSystemRenderer::renderMode),
                  field("meshKind", &ParticleSystemRenderer::meshKind));
#undef BRAVADA_RENDERER_FIELDS

// There is no key for the aspect ratio, since Camera::aspect() derives it from the screen size on
// each call. "fieldOfView" is in degrees and feeds the perspective projection; "orthographicSize"
// is half the view height and is read when "orthographic" is set.
BRAVADA_COMPONENT(Camera, field("fieldOfView", &Camera::fieldOfView),
                  field("nearClipPlane", &Camera::nearClipPlane),
                  field("farClipPlane", &Camera::farClipPlane), field("clearFlags", &Camera::clearFlags),
                  field("backgroundColor", &Camera::backgroundColor), field("depth", &Camera::depth),
                  field("orthographic", &Camera::orthographic),
                  field("orthographicSize", &Camera::orthographicSize),
                  field("cullingMask", &Camera::cullingMask));

// The key for Light::type is "lightType", not the member's own name; the other keys match their
// members.
BRAVADA_COMPONENT(Light, field("lightType", &Light::type), field("color", &Light::color),
                  field("intensity", &Light::intensity), field("shadows", &Light::shadows),
                  field("shadowStrength", &Light::shadowStrength), field("shadowBias", &Light::shadowBias),
                  field("shadowNormalBias", &Light::shadowNormalBias),
                  field("shadowNearPlane", &Light::shadowNearPlane), field("range", &Light::range),
                  field("spotAngle", &Light::spotAngle));

// These are the same thirteen values that RenderEnvironment::Apply() copies into RenderSettings. A
// setting added here also needs a line in Apply() to take effect, and one in resetRenderSettings()
// so that it does not outlive its scene.
BRAVADA_COMPONENT(RenderEnvironment, field("ambientLight", &RenderEnvironment::ambientLight),
                  field("ambientMode", &RenderEnvironment::ambientMode),
                  field("ambientSkyColor", &RenderEnvironment::ambientSkyColor),
                  field("ambientEquatorColor", &RenderEnvironment::ambientEquatorColor),
                  field("ambientGroundColor", &RenderEnvironment::ambientGroundColor),
                  field("ambientIntensity", &RenderEnvironment::ambientIntensity),
                  field("fog", &RenderEnvironment::fog), field("fogColor", &RenderEnvironment::fogColor),
                  field("fogMode", &RenderEnvironment::fogMode),
                  field("fogDensity", &RenderEnvironment::fogDensity),
                  field("fogStartDistance", &RenderEnvironment::fogStartDistance),
                  field("fogEndDistance", &RenderEnvironment::fogEndDistance),
                  field("skybox", &RenderEnvironment::skybox));

// Each key equals its member's name. Lifetime, speed and size each have a second key ending in
// Max, and the start colour has a second one in "startColor2". "bursts" is the one entry whose
// elements have a field list of their own, ParticleBurst::bravadaFields().
BRAVADA_COMPONENT(
    ParticleSystem, field("duration", &ParticleSystem::duration), field("looping", &ParticleSystem::looping),
    field("playOnAwake", &ParticleSystem::playOnAwake), field("startDelay", &ParticleSystem::startDelay),
    field("startLifetime", &ParticleSystem::startLifetime),
    field("startLifetimeMax", &ParticleSystem::startLifetimeMax),
    field("startSpeed", &ParticleSystem::startSpeed), field("startSpeedMax", &ParticleSystem::startSpeedMax),
    field("startSize", &ParticleSystem::startSize), field("startSizeMax", &ParticleSystem::startSizeMax),
    field("startRotation", &ParticleSystem::startRotation), field("startColor", &ParticleSystem::startColor),
    field("startColor2", &ParticleSystem::startColor2), field("randomColor", &ParticleSystem::randomColor),
    field("fadeOut", &ParticleSystem::fadeOut), field("endColor", &ParticleSystem::endColor),
    field("endSize", &ParticleSystem::endSize), field("gravityModifier", &ParticleSystem::gravityModifier),
    field("maxParticles", &ParticleSystem::maxParticles),
    field("simulationSpace", &ParticleSystem::simulationSpace),
    field("useUnscaledTime", &ParticleSystem::useUnscaledTime),
    field("rateOverTime", &ParticleSystem::rateOverTime), field("bursts", &ParticleSystem::bursts),
    field("shape", &ParticleSystem::shape), field("radius", &ParticleSystem::radius),
    field("angle", &ParticleSystem::angle), field("boxSize", &ParticleSystem::boxSize),
    field("randomSeed", &ParticleSystem::randomSeed));

// "anchor" and "alignment" are separate settings with separate name lists: nine positions for the
// first, three for the second.
BRAVADA_COMPONENT(TextMesh, field("text", &TextMesh::text), field("fontSize", &TextMesh::fontSize),
                  field("characterSize", &TextMesh::characterSize), field("color", &TextMesh::color),
                  field("anchor", &TextMesh::anchor), field("alignment", &TextMesh::alignment),
                  field("fontStyle", &TextMesh::fontStyle), field("lineSpacing", &TextMesh::lineSpacing),
                  field("font", &TextMesh::font));

}  // namespace platform
