/*
 * Turns a sprite name into square RGBA pixels by evaluating distance functions at pixel centres.
 * Small primitives return a distance, the icon functions join and cut these, and a constant table
 * maps names to icons. A request first passes the same name tests that later pick the drawing;
 * then layers are painted, or a glow is filled, into a float image that becomes bytes at the end.
 * Layers must go back to front, since each is blended over what is already there.
 */
#include "desktop/sprite_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>

#include "platform/math.h"

namespace bravada::desktop {

using platform::Vector2;

namespace {
constexpr float kPi = 3.14159265358979f;

// ---- distances (negative inside), in a square from -1 to 1 with y up ----------------------------------
float circle(Vector2 p, Vector2 c, float r) {
    return glm::length(p - c) - r;
}
float box(Vector2 p, Vector2 c, Vector2 half, float round = 0.f) {
    // The box shrinks by round here and grows by it again below, so half is the full extent: half
    // 0.62 with round 0.12 gives a core of 0.5 and an edge still at 0.62. round must not exceed
    // the smaller half.
    Vector2 q = glm::abs(p - c) - half + round;
    // The first term measures points outside the core; the second is negative only for points
    // inside it.
    return glm::length(glm::max(q, Vector2(0.f))) + std::min(std::max(q.x, q.y), 0.f) - round;
}
float segment(Vector2 p, Vector2 a, Vector2 b, float r) {
    Vector2 pa = p - a, ba = b - a;
    // h is the place of the nearest point on the way from a to b, held to 0..1 so that the ends
    // come out round. The 1e-9 floor avoids dividing by zero when a equals b, which then gives a
    // circle.
    float h = std::clamp(glm::dot(pa, ba) / std::max(glm::dot(ba, ba), 1e-9f), 0.f, 1.f);
    return glm::length(pa - ba * h) - r;
}
float ring(Vector2 p, Vector2 c, float r, float half) {
    return std::fabs(glm::length(p - c) - r) - half;
}
// A ring between two angles (degrees, counter-clockwise from +x), with round ends.
float arc(Vector2 p, Vector2 c, float r, float half, float from, float to) {
    Vector2 d = p - c;
    float a = std::atan2(d.y, d.x) * 180.f / kPi;
    auto inside = [&](float x) {
        // Angles are measured from the start of the arc, and 720 keeps fmod's argument positive.
        // So an arc may pass through 0: from 110 to 60 spans (60 - 110 + 720) mod 360 = 310
        // degrees.
        float t = std::fmod(x - from + 720.f, 360.f);
        return t <= std::fmod(to - from + 720.f, 360.f);
    };
    if (inside(a)) return std::fabs(glm::length(d) - r) - half;
    auto end = [&](float deg) {
        float t = deg * kPi / 180.f;
        return c + Vector2(std::cos(t), std::sin(t)) * r;
    };
    // Outside the span the nearest part is one of the two end points, and half turns that into a
    // round cap.
    return std::min(glm::length(p - end(from)), glm::length(p - end(to))) - half;
}
// Takes the smallest squared distance to an edge and finds the sign by counting edge crossings, so
// the points may run either way round. No two neighbouring points, the last and first included,
// may be equal: an edge of zero length divides by zero.
float polygon(Vector2 p, std::initializer_list<Vector2> pts) {
    const Vector2* v = pts.begin();
    const std::size_t n = pts.size();
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.f;
    for (std::size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        Vector2 e = v[j] - v[i], w = p - v[i];
        Vector2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.f, 1.f);
        d = std::min(d, glm::dot(b, b));
        // An edge counts when it crosses the horizontal line through p on one given side of p.
        // Each crossing flips the sign, so an odd count ends negative, inside. Pairing >= with <
        // counts a corner shared by two edges only once.
        bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}
float unite(float a, float b) {
    return std::min(a, b);
}
// Negating b swaps its inside and outside, so max keeps what is inside a and outside b. The
// outline is right after this, but values away from it may no longer be true distances.
float cut(float a, float b) {
    return std::max(a, -b);
}
// Turns the point clockwise, which makes the shape measured with it appear turned
// counter-clockwise by deg.
Vector2 rotate(Vector2 p, float deg) {
    float t = deg * kPi / 180.f, c = std::cos(t), s = std::sin(t);
    return {c * p.x + s * p.y, -s * p.x + c * p.y};
}
float star(Vector2 p, Vector2 c, float outer, float inner) {
    std::array<Vector2, 10> v;
    for (int i = 0; i < 10; ++i) {
        // Starts straight up and steps 36 degrees, so even corners are the tips and odd ones the
        // notches between them.
        float a = kPi * 0.5f + static_cast<float>(i) * kPi / 5.f;
        float r = (i % 2) ? inner : outer;
        v[static_cast<std::size_t>(i)] = c + Vector2(std::cos(a), std::sin(a)) * r;
    }
    return polygon(p, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]});
}

// ---- the shapes --------------------------------------------------------------------------------------
float lock(Vector2 p) {
    // The legs start where the half ring ends, at y 0.2, and run down to -0.1, past the body's top
    // edge at -0.38 + 0.48 = 0.1, so no gap shows.
    float shackle = unite(arc(p, {0.f, 0.2f}, 0.36f, 0.09f, 0.f, 180.f),
                          unite(segment(p, {-0.36f, 0.2f}, {-0.36f, -0.1f}, 0.09f),
                                segment(p, {0.36f, 0.2f}, {0.36f, -0.1f}, 0.09f)));
    float body = box(p, {0.f, -0.38f}, {0.62f, 0.48f}, 0.12f);
    float hole = unite(circle(p, {0.f, -0.28f}, 0.12f), segment(p, {0.f, -0.3f}, {0.f, -0.58f}, 0.06f));
    return unite(shackle, cut(body, hole));
}
float ad(Vector2 p) {
    float screen = box(p, {0.f, 0.f}, {0.88f, 0.62f}, 0.18f);
    float play = polygon(p, {{-0.22f, -0.32f}, {0.34f, 0.f}, {-0.22f, 0.32f}});
    return cut(screen, play);
}
float shop(Vector2 p) {
    float bag = polygon(p, {{-0.7f, 0.3f}, {0.7f, 0.3f}, {0.6f, -0.85f}, {-0.6f, -0.85f}});
    float handle = arc(p, {0.f, 0.32f}, 0.32f, 0.08f, 0.f, 180.f);
    float holes = unite(circle(p, {-0.32f, 0.12f}, 0.07f), circle(p, {0.32f, 0.12f}, 0.07f));
    // The handle joins after the cut, so the holes pierce only the bag.
    return unite(cut(bag, holes), handle);
}
float gear(Vector2 p) {
    // Each tooth is the same box above the centre, measured from a point turned 45 degrees
    // further. Its bottom at 0.74 - 0.2 = 0.54 lies within the disc's radius of 0.62, so teeth and
    // disc merge.
    float d = circle(p, {0.f, 0.f}, 0.62f);
    for (int i = 0; i < 8; ++i)
        d = unite(d, box(rotate(p, 45.f * static_cast<float>(i)), {0.f, 0.74f}, {0.15f, 0.2f}, 0.04f));
    return cut(d, circle(p, {0.f, 0.f}, 0.26f));
}
float speaker(Vector2 p) {
    return unite(box(p, {-0.5f, 0.f}, {0.18f, 0.24f}, 0.04f),
                 polygon(p, {{-0.36f, -0.24f}, {0.02f, -0.62f}, {0.02f, 0.62f}, {-0.36f, 0.24f}}));
}
float sound(Vector2 p) {
    return unite(speaker(p), unite(arc(p, {0.02f, 0.f}, 0.4f, 0.07f, -45.f, 45.f),
                                   arc(p, {0.02f, 0.f}, 0.7f, 0.07f, -45.f, 45.f)));
}
float haptic(Vector2 p) {
    float phone = cut(box(p, {0.f, 0.f}, {0.34f, 0.62f}, 0.1f), box(p, {0.f, 0.02f}, {0.24f, 0.48f}, 0.02f));
    // Larger than any distance in the square, so the first unite takes the segment.
    float waves = 1e9f;
    for (float s : {-1.f, 1.f}) {
        waves = unite(waves, segment(p, {s * 0.55f, -0.3f}, {s * 0.55f, 0.3f}, 0.06f));
        waves = unite(waves, segment(p, {s * 0.78f, -0.18f}, {s * 0.78f, 0.18f}, 0.06f));
    }
    return unite(phone, waves);
}
float back(Vector2 p) {
    return unite(segment(p, {0.62f, 0.f}, {-0.52f, 0.f}, 0.11f),
                 unite(segment(p, {-0.56f, 0.f}, {-0.08f, 0.48f}, 0.11f),
                       segment(p, {-0.56f, 0.f}, {-0.08f, -0.48f}, 0.11f)));
}
float restart(Vector2 p) {
    // Runs 310 degrees counter-clockwise, which leaves a 50 degree gap at the top for the arrow
    // head.
    float a = arc(p, {0.f, 0.f}, 0.56f, 0.1f, 110.f, 60.f);
    // The arrow head at the arc's upper end, pointing on round the circle (clockwise).
    float head = polygon(p, {{0.06f, 0.72f}, {0.5f, 0.5f}, {0.06f, 0.22f}});
    return unite(a, head);
}
float alert(Vector2 p) {
    float mark = unite(segment(p, {0.f, 0.48f}, {0.f, -0.08f}, 0.1f), circle(p, {0.f, -0.42f}, 0.11f));
    return cut(circle(p, {0.f, 0.f}, 0.92f), mark);
}
float cross(Vector2 p) {
    return unite(segment(p, {-0.56f, -0.56f}, {0.56f, 0.56f}, 0.13f),
                 segment(p, {-0.56f, 0.56f}, {0.56f, -0.56f}, 0.13f));
}
float timer(Vector2 p) {
    Vector2 c(0.f, -0.08f);
    float face = ring(p, c, 0.64f, 0.1f);
    float hands =
        unite(segment(p, c, c + Vector2(0.f, 0.36f), 0.07f), segment(p, c, c + Vector2(0.26f, 0.f), 0.07f));
    // The stem spans y 0.54 to 0.7 and ties the ring, whose top is at 0.66, to the button, which
    // starts at 0.65.
    float top = unite(box(p, {0.f, 0.72f}, {0.16f, 0.07f}, 0.03f), box(p, {0.f, 0.62f}, {0.05f, 0.08f}));
    return unite(unite(face, hands), top);
}
float play(Vector2 p) {
    // Subtracting 0.04 moves the outline out by that much and rounds the corners.
    return polygon(p, {{-0.45f, -0.65f}, {0.7f, 0.f}, {-0.45f, 0.65f}}) - 0.04f;
}
float check(Vector2 p) {
    return unite(segment(p, {-0.6f, 0.02f}, {-0.18f, -0.42f}, 0.13f),
                 segment(p, {-0.18f, -0.42f}, {0.64f, 0.5f}, 0.13f));
}
float plus(Vector2 p) {
    return unite(segment(p, {-0.6f, 0.f}, {0.6f, 0.f}, 0.14f), segment(p, {0.f, -0.6f}, {0.f, 0.6f}, 0.14f));
}
float heart(Vector2 p) {
    float lobes = unite(circle(p, {-0.32f, 0.25f}, 0.38f), circle(p, {0.32f, 0.25f}, 0.38f));
    return unite(lobes, polygon(p, {{-0.68f, 0.14f}, {0.68f, 0.14f}, {0.f, -0.75f}}));
}
float info(Vector2 p) {
    float mark = unite(segment(p, {0.f, 0.1f}, {0.f, -0.48f}, 0.1f), circle(p, {0.f, 0.42f}, 0.11f));
    return cut(circle(p, {0.f, 0.f}, 0.92f), mark);
}
float home(Vector2 p) {
    float roof = polygon(p, {{-0.85f, 0.05f}, {0.f, 0.8f}, {0.85f, 0.05f}});
    float walls = box(p, {0.f, -0.35f}, {0.55f, 0.45f});
    // The door's bottom, -0.5 - 0.3 = -0.8, is also the walls' bottom, so the door is open to the
    // ground.
    return cut(unite(roof, walls), box(p, {0.f, -0.5f}, {0.16f, 0.3f}));
}
float gift(Vector2 p) {
    float lid = box(p, {0.f, 0.12f}, {0.78f, 0.16f}, 0.04f);
    float body = box(p, {0.f, -0.45f}, {0.66f, 0.36f}, 0.04f);
    // The upright strip splits lid and body. The bow is cut by a box of the same half width, 0.07,
    // so the ribbon gap runs on through it.
    float gap = unite(box(p, {0.f, -0.16f}, {1.f, 0.05f}), box(p, {0.f, -0.2f}, {0.07f, 1.f}));
    float bow = unite(circle(p, {-0.22f, 0.45f}, 0.18f), circle(p, {0.22f, 0.45f}, 0.18f));
    return unite(cut(unite(lid, body), gap), cut(bow, box(p, {0.f, 0.3f}, {0.07f, 0.5f})));
}
float chest(Vector2 p) {
    float lid = box(p, {0.f, 0.25f}, {0.8f, 0.28f}, 0.22f);
    float body = box(p, {0.f, -0.35f}, {0.8f, 0.36f}, 0.06f);
    float seam = box(p, {0.f, -0.02f}, {1.f, 0.04f});
    float latch = box(p, {0.f, -0.08f}, {0.12f, 0.16f}, 0.03f);
    // Lid and body overlap between y -0.03 and 0.01, and the seam from -0.06 to 0.02 parts them.
    // The latch joins after the cut so that it bridges the seam.
    return unite(cut(unite(lid, body), seam), latch);
}
float map(Vector2 p) {
    float sheet = polygon(p, {{-0.85f, -0.6f},
                              {-0.85f, 0.7f},
                              {-0.3f, 0.55f},
                              {0.3f, 0.7f},
                              {0.85f, 0.55f},
                              {0.85f, -0.75f},
                              {0.3f, -0.6f},
                              {-0.3f, -0.75f}});
    // The folds, round ends included, stop 0.015 short of the sheet's edges: the left one reaches
    // 0.5 + 0.035 = 0.535 under an edge at 0.55.
    float folds = unite(segment(p, {-0.3f, 0.5f}, {-0.3f, -0.7f}, 0.035f),
                        segment(p, {0.3f, 0.65f}, {0.3f, -0.55f}, 0.035f));
    return cut(sheet, folds);
}
float hand(Vector2 p) {
    // A pointing hand: the index finger up, the fist below it.
    float finger = segment(p, {-0.12f, 0.1f}, {-0.12f, 0.78f}, 0.15f);
    float fist = box(p, {0.08f, -0.32f}, {0.42f, 0.42f}, 0.2f);
    float thumb = segment(p, {-0.3f, -0.15f}, {-0.55f, 0.12f}, 0.12f);
    return unite(unite(finger, fist), thumb);
}
float arrowUp(Vector2 p) {
    return unite(segment(p, {0.f, -0.65f}, {0.f, 0.5f}, 0.12f),
                 polygon(p, {{-0.5f, 0.2f}, {0.f, 0.8f}, {0.5f, 0.2f}}));
}
float crown(Vector2 p) {
    // The band ends at -0.52 + 0.12 = -0.4 and the points start at -0.36, which leaves a thin line
    // between them.
    return unite(box(p, {0.f, -0.52f}, {0.72f, 0.12f}, 0.03f), polygon(p, {{-0.72f, -0.36f},
                                                                           {-0.8f, 0.45f},
                                                                           {-0.38f, 0.05f},
                                                                           {0.f, 0.62f},
                                                                           {0.38f, 0.05f},
                                                                           {0.8f, 0.45f},
                                                                           {0.72f, -0.36f}}));
}
float figure(Vector2 p) {
    float head = circle(p, {0.f, 0.58f}, 0.22f);
    float body = segment(p, {0.f, 0.28f}, {0.f, -0.2f}, 0.16f);
    float limbs = unite(unite(segment(p, {-0.08f, -0.22f}, {-0.28f, -0.85f}, 0.09f),
                              segment(p, {0.08f, -0.22f}, {0.28f, -0.85f}, 0.09f)),
                        unite(segment(p, {-0.12f, 0.2f}, {-0.52f, -0.22f}, 0.08f),
                              segment(p, {0.12f, 0.2f}, {0.52f, -0.22f}, 0.08f)));
    return unite(unite(head, body), limbs);
}
// Keep these ends equal to those of the gap that render cuts for the "off" look, or the slash no
// longer lies in the middle of it.
float slash(Vector2 p) {
    return segment(p, {-0.75f, 0.75f}, {0.75f, -0.75f}, 0.09f);
}

using Shape = float (*)(Vector2);
struct Named {
    std::string_view name;
    Shape shape;
};
// Names stand here without "icon/" and "_off", which baseName removes before the lookup. Both
// known and render search this table, so an entry added here serves both.
constexpr Named kShapes[] = {
    {"lock", lock},        {"ad", ad},         {"video", ad},
    {"shop", shop},        {"settings", gear}, {"gear", gear},
    {"sound", sound},      {"music", sound},   {"haptic", haptic},
    {"vibration", haptic}, {"back", back},     {"restart", restart},
    {"retry", restart},    {"alert", alert},   {"x", cross},
    {"close", cross},      {"timer", timer},   {"clock", timer},
    {"play", play},        {"check", check},   {"plus", plus},
    {"heart", heart},      {"info", info},     {"home", home},
    {"gift", gift},        {"chest", chest},   {"map", map},
    {"hand", hand},        {"finger", hand},   {"arrow", arrowUp},
    {"arrow_up", arrowUp}, {"crown", crown},   {"skin", figure},
    {"figure", figure},
};

// Returns null for a name outside the table; known turns that null into its answer.
Shape whiteShape(std::string_view n) {
    for (const auto& s : kShapes)
        if (s.name == n) return s.shape;
    return nullptr;
}

struct Rgba {
    float r, g, b, a;
};
// Paints a shape over what is there (source-over), with edges smoothed over one pixel.
void paint(std::vector<float>& img, int size, const std::function<float(Vector2)>& shape, Rgba c) {
    // The width of one pixel in shape units, for example 2 / 64 = 0.03125 at size 64.
    const float px = 2.f / static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Samples the pixel's centre. Row 0 gets the lowest y, which is why the image starts
            // with its bottom row.
            Vector2 p(-1.f + (static_cast<float>(x) + 0.5f) * px, -1.f + (static_cast<float>(y) + 0.5f) * px);
            // Coverage is 0.5 on the outline, 1 from half a pixel inside and 0 from half a pixel
            // outside.
            float cover = std::clamp(0.5f - shape(p) / px, 0.f, 1.f) * c.a;
            if (cover <= 0.f) continue;
            float* d = &img[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                             static_cast<std::size_t>(x)) *
                            4];
            float outA = cover + d[3] * (1.f - cover);
            if (outA <= 0.f) continue;
            // Stored colours are not multiplied by alpha, so each side is weighted by its alpha
            // and the sum divided by the new one. White at half cover over an empty pixel gives
            // 0.5 / 0.5 = 1: full white at alpha 0.5, with no dark fringe.
            d[0] = (c.r * cover + d[0] * d[3] * (1.f - cover)) / outA;
            d[1] = (c.g * cover + d[1] * d[3] * (1.f - cover)) / outA;
            d[2] = (c.b * cover + d[2] * d[3] * (1.f - cover)) / outA;
            d[3] = outA;
        }
}

// Strips "icon/" and a trailing "_off"; says whether it was an "off" variant.
std::string_view baseName(std::string_view name, bool& off) {
    off = false;
    if (name.rfind("icon/", 0) == 0) name.remove_prefix(5);
    // "icon/sound_off" gives "sound" with off set. The size test keeps a bare "_off" from becoming
    // an empty name. The result is a view into the caller's text and lives no longer than that.
    if (name.size() > 4 && name.substr(name.size() - 4) == "_off") {
        off = true;
        name.remove_suffix(4);
    }
    return name;
}
// Only the prefix counts: whatever follows it, the same figure is drawn.
bool isSkin(std::string_view name) {
    return name.rfind("skin/", 0) == 0 || name.rfind("icon/skin", 0) == 0;
}
bool isCoin(std::string_view n) {
    return n == "coin" || n == "icon/coin" || n == "coins" || n == "icon/coins";
}
bool isStar(std::string_view n) {
    return n == "star" || n == "icon/star";
}
bool isKey(std::string_view n) {
    return n == "key" || n == "icon/key";
}
bool isDisc(std::string_view n) {
    return n == "circle" || n == "dot";
}
bool isGlow(std::string_view n) {
    return n == "glow" || n == "radial";
}
}  // namespace

bool SpriteArt::known(std::string_view name) {
    if (isCoin(name) || isStar(name) || isKey(name) || isDisc(name) || isGlow(name) || isSkin(name))
        return true;
    bool off = false;
    return whiteShape(baseName(name, off)) != nullptr;
}

bool SpriteArt::render(std::string_view name, int size, std::vector<std::uint8_t>& out) {
    out.clear();
    // Sizes below 4 are refused too. Passing this check also means that the table lookup in the
    // last branch finds a shape, so it needs no null test.
    if (!known(name) || size < 4) return false;
    std::vector<float> img(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 0.f);
    const Rgba white{1, 1, 1, 1};
    // Everything is drawn in white and greys: the image's colour tints it (a gold colour makes a gold
    // coin with darker gold rims).
    if (isCoin(name)) {
        paint(img, size, [](Vector2 p) { return circle(p, {0, 0}, 0.94f); }, {0.72f, 0.72f, 0.72f, 1});
        // The face sits 0.03 above the rim's centre, so the rim shows 0.11 wide at the top and
        // 0.17 at the bottom.
        paint(
            img, size,
            [](Vector2 p) {
                return circle(p, {0, 0.03f}, 0.8f);
            },
            white);
        paint(img, size, [](Vector2 p) { return ring(p, {0, 0.03f}, 0.6f, 0.05f); }, {0.8f, 0.8f, 0.8f, 1});
        paint(img, size, [](Vector2 p) { return star(p, {0, 0.03f}, 0.36f, 0.16f); }, {0.8f, 0.8f, 0.8f, 1});
    } else if (isStar(name)) {
        paint(img, size,
              [](Vector2 p) {
                  return star(p, {0, -0.05f}, 0.98f, 0.42f) - 0.02f;
              },
              {0.85f, 0.85f, 0.85f, 1});
        paint(
            img, size,
            [](Vector2 p) {
                return star(p, {0, -0.05f}, 0.7f, 0.3f);
            },
            white);
    } else if (isKey(name)) {
        paint(
            img, size,
            [](Vector2 p) {
                float head = ring(p, {-0.45f, 0.f}, 0.3f, 0.13f);
                // The shaft starts on the middle line of the ring, -0.45 + 0.3 = -0.15. Its round
                // end reaches -0.25, short of the hole's edge at -0.28.
                float shaft = segment(p, {-0.15f, 0.f}, {0.82f, 0.f}, 0.1f);
                float teeth =
                    unite(box(p, {0.55f, -0.2f}, {0.07f, 0.16f}), box(p, {0.76f, -0.2f}, {0.07f, 0.16f}));
                return unite(unite(head, shaft), teeth);
            },
            white);
    } else if (isDisc(name)) {
        paint(
            img, size,
            [](Vector2 p) {
                return circle(p, {0, 0}, 0.98f);
            },
            white);
    } else if (isGlow(name)) {
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                float fx = -1.f + (static_cast<float>(x) + 0.5f) * 2.f / static_cast<float>(size);
                float fy = -1.f + (static_cast<float>(y) + 0.5f) * 2.f / static_cast<float>(size);
                float a = std::clamp(1.f - std::sqrt(fx * fx + fy * fy), 0.f, 1.f);
                float* d = &img[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                                 static_cast<std::size_t>(x)) *
                                4];
                d[0] = d[1] = d[2] = 1.f;
                // Squaring softens the fall-off: halfway out alpha is 0.25, not 0.5. The colour
                // stays white even where alpha is 0.
                d[3] = a * a;
            }
    } else if (isSkin(name)) {
        paint(img, size, figure, white);
    } else {
        bool off = false;
        Shape s = whiteShape(baseName(name, off));
        if (off) {
            // The "off" look: the icon with a gap cut along a slash, and the slash drawn.
            paint(
                img, size,
                [s](Vector2 p) {
                    // A radius of 0.2 against the slash's 0.09 leaves 0.11 clear on each side. The
                    // slash is a separate layer because this cut would remove it.
                    return cut(s(p), segment(p, {-0.75f, 0.75f}, {0.75f, -0.75f}, 0.2f));
                },
                white);
            paint(img, size, slash, white);
        } else {
            paint(img, size, s, white);
        }
    }
    out.resize(img.size());
    // Rounds to the nearest byte: 0.5 * 255 = 127.5 becomes 128.
    for (std::size_t i = 0; i < img.size(); ++i)
        out[i] = static_cast<std::uint8_t>(std::lround(std::clamp(img[i], 0.f, 1.f) * 255.f));
    return true;
}

}  // namespace bravada::desktop
