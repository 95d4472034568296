// Exact overlap tests for trigger pairs. Triggers only need a yes or no, so these closed forms
// replace Bullet's contact generation, which would build manifolds we would throw away.
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/physics/bullet_state.h"

namespace platform::physics_detail {
namespace {

// The columns have unit length because the poses hold only rotation and position; scale is already
// folded into ScaledShape.
btVector3 axisOf(const btTransform& t, int i) {
    return t.getBasis().getColumn(i);
}

// Ends of a capsule's core line, at the centres of its round caps. A capsule no longer than its
// own diameter has halfSegment 0, so p equals q and the distance functions must accept a segment
// of zero length.
void segmentOf(const ScaledShape& s, const btTransform& t, btVector3& p, btVector3& q) {
    const btVector3 d = axisOf(t, s.axis) * s.halfSegment;
    p = t.getOrigin() - d;
    q = t.getOrigin() + d;
}

// Projects x onto the line through a and b, then clamps to the ends. With a = (0,0,0), b = (4,0,0)
// and x = (6,3,0), t is 24/16 = 1.5, clamped to 1, and the result is 4 + 9 = 13.
btScalar pointSegmentDist2(const btVector3& x, const btVector3& a, const btVector3& b) {
    const btVector3 ab = b - a;
    const btScalar len2 = ab.length2();
    // A segment shrunk to a point would divide by zero; t = 0 measures to a instead.
    btScalar t = len2 > SIMD_EPSILON ? (x - a).dot(ab) / len2 : 0.f;
    t = btClamped(t, btScalar(0), btScalar(1));
    return (a + ab * t - x).length2();
}

// Closest distance between segments p1q1 and p2q2, squared (Ericson, Real-Time Collision Detection 5.1.9).
btScalar segmentSegmentDist2(const btVector3& p1, const btVector3& q1, const btVector3& p2,
                             const btVector3& q2) {
    const btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    btScalar s = 0, t = 0;
    if (a <= SIMD_EPSILON && e <= SIMD_EPSILON) return r.length2();
    if (a <= SIMD_EPSILON) {
        // The first segment is a point, so s stays 0 and p1 is projected onto the second.
        t = btClamped(f / e, btScalar(0), btScalar(1));
    } else {
        const btScalar c = d1.dot(r);
        if (e <= SIMD_EPSILON) {
            s = btClamped(-c / a, btScalar(0), btScalar(1));
        } else {
            const btScalar b = d1.dot(d2), denom = a * e - b * b;
            // Parallel segments have no single closest pair, so s starts at 0 and the clamping of
            // t below corrects it. For (0,0,0)-(2,0,0) against (3,1,0)-(5,1,0), t comes out as
            // -1.5, is set to 0, and s becomes 1: squared distance 2.
            s = denom > SIMD_EPSILON ? btClamped((b * f - c * e) / denom, btScalar(0), btScalar(1)) : 0.f;
            t = (b * s + f) / e;
            // Once t is pinned to an end, the earlier s no longer fits, so it is solved again for
            // that end point.
            if (t < 0) {
                t = 0;
                s = btClamped(-c / a, btScalar(0), btScalar(1));
            } else if (t > 1) {
                t = 1;
                s = btClamped((b - c) / a, btScalar(0), btScalar(1));
            }
        }
    }
    return ((p1 + d1 * s) - (p2 + d2 * t)).length2();
}

// In the box's frame, adds the squared overshoot on each axis; a point inside gives 0. For half
// extents of 1, the local point (3, 0.5, -2) gives 4 + 0 + 1 = 5.
btScalar pointBoxDist2(const btVector3& x, const ScaledShape& box, const btTransform& t) {
    const btVector3 local = t.invXform(x);
    btScalar d2 = 0;
    for (int i = 0; i < 3; ++i) {
        const btScalar v = local[i], h = box.half[i];
        if (v < -h)
            d2 += (v + h) * (v + h);
        else if (v > h)
            d2 += (v - h) * (v - h);
    }
    return d2;
}

// Distance from a segment to a box, squared. Along the segment the squared distance is a convex
// piecewise quadratic whose pieces change where the segment crosses a face plane; minimise each piece.
btScalar segmentBoxDist2(const btVector3& p, const btVector3& q, const ScaledShape& box,
                         const btTransform& t) {
    const btVector3 a = t.invXform(p);
    const btVector3 d = t.invXform(q) - a;
    // Room for both ends plus two face planes on each of three axes.
    btScalar cuts[8];
    int n = 0;
    cuts[n++] = 0;
    cuts[n++] = 1;
    for (int i = 0; i < 3; ++i) {
        // A segment parallel to these faces never crosses them, and the division below would blow
        // up.
        if (std::fabs(d[i]) < SIMD_EPSILON) continue;
        for (btScalar bound : {-box.half[i], box.half[i]}) {
            const btScalar c = (bound - a[i]) / d[i];
            if (c > 0 && c < 1) cuts[n++] = c;
        }
    }
    for (int i = 1; i < n; ++i)  // at most eight values
        for (int k = i; k > 0 && cuts[k] < cuts[k - 1]; --k) std::swap(cuts[k], cuts[k - 1]);
    btScalar best = BT_LARGE_FLOAT;
    for (int k = 0; k + 1 < n; ++k) {
        // No face plane is crossed inside a piece, so its midpoint tells which side of the box the
        // whole piece is on. For half extents of 1 and a segment from (-3,2,0) to (3,2,0), the
        // cuts are 0, 1/3, 2/3 and 1; the middle piece is outside on y only and gives 1.
        const btScalar t0 = cuts[k], t1 = cuts[k + 1], mid = 0.5f * (t0 + t1);
        // On this piece each axis is below, inside or above the box: a fixed quadratic A t^2 + B t + C.
        btScalar A = 0, B = 0, C = 0;
        for (int i = 0; i < 3; ++i) {
            const btScalar x = a[i] + d[i] * mid, h = box.half[i];
            btScalar bound;
            if (x < -h)
                bound = -h;
            else if (x > h)
                bound = h;
            else
                continue;
            const btScalar o = a[i] - bound;
            A += d[i] * d[i];
            B += 2 * o * d[i];
            C += o * o;
        }
        // With A at zero, no axis outside the box changes along the piece, so its start serves as
        // well as any point.
        btScalar tm = A > SIMD_EPSILON ? btClamped(-B / (2 * A), t0, t1) : t0;
        // Rounding can push the quadratic slightly below zero, which no squared distance may be.
        best = std::min(best, std::max(btScalar(0), (A * tm + B) * tm + C));
        if (best == 0) break;
    }
    return best;
}

// Separating-axis test of two boxes (Ericson 4.4.1).
bool boxBox(const ScaledShape& a, const btTransform& ta, const ScaledShape& b, const btTransform& tb) {
    btScalar R[3][3], AbsR[3][3];
    btVector3 ax[3], bx[3];
    for (int i = 0; i < 3; ++i) {
        ax[i] = axisOf(ta, i);
        bx[i] = axisOf(tb, i);
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // R holds b's axes as seen from a, so each later projection is a few products instead
            // of new dot products.
            R[i][j] = ax[i].dot(bx[j]);
            AbsR[i][j] = std::fabs(R[i][j]) + 1e-6f;  // parallel edges make cross products vanish
        }
    const btVector3 tw = tb.getOrigin() - ta.getOrigin();
    const btScalar T[3] = {tw.dot(ax[0]), tw.dot(ax[1]), tw.dot(ax[2])};
    const btVector3& ea = a.half;
    const btVector3& eb = b.half;
    for (int i = 0; i < 3; ++i) {
        // The half widths of both boxes along a's axis i. Two aligned cubes with half extents 0.5
        // reach 1.0 together, so centres 1.1 apart are separated and 0.9 are not.
        const btScalar ra = ea[i], rb = eb[0] * AbsR[i][0] + eb[1] * AbsR[i][1] + eb[2] * AbsR[i][2];
        if (std::fabs(T[i]) > ra + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const btScalar ra = ea[0] * AbsR[0][j] + ea[1] * AbsR[1][j] + ea[2] * AbsR[2][j], rb = eb[j];
        if (std::fabs(T[0] * R[0][j] + T[1] * R[1][j] + T[2] * R[2][j]) > ra + rb) return false;
    }
    for (int i = 0; i < 3; ++i) {
        // The axis is the cross product of a's edge i and b's edge j. It is not normalised, but
        // both sides of the comparison carry the same length factor.
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const btScalar ra = ea[i1] * AbsR[i2][j] + ea[i2] * AbsR[i1][j];
            const btScalar rb = eb[j1] * AbsR[i][j2] + eb[j2] * AbsR[i][j1];
            if (std::fabs(T[i2] * R[i1][j] - T[i1] * R[i2][j]) > ra + rb) return false;
        }
    }
    return true;
}

// Signed distance from the plane to the lowest point of the shape along the plane's normal.
btScalar belowPlane(const ScaledShape& s, const btTransform& ts, const btTransform& plane) {
    // The normal is the local y axis, matching the btStaticPlaneShape that buildCollider creates.
    const btVector3 n = axisOf(plane, 1);
    const btScalar d = n.dot(plane.getOrigin());
    switch (s.kind) {
        case Prim::Sphere:
            return n.dot(ts.getOrigin()) - d - s.radius;
        case Prim::Capsule: {
            btVector3 p, q;
            segmentOf(s, ts, p, q);
            return std::min(n.dot(p), n.dot(q)) - d - s.radius;
        }
        case Prim::Box: {
            btScalar extent = 0;
            // Half width of the turned box along the normal: a cube with half extents 1, rolled 45
            // degrees, reaches 0.707 + 0.707 = 1.414.
            for (int i = 0; i < 3; ++i) extent += s.half[i] * std::fabs(n.dot(axisOf(ts, i)));
            return n.dot(ts.getOrigin()) - d - extent;
        }
        case Prim::Plane:
            return BT_LARGE_FLOAT;  // two endless planes: never reported
    }
    return BT_LARGE_FLOAT;
}

}  // namespace

bool overlaps(const ScaledShape& a, const btTransform& ta, const ScaledShape& b, const btTransform& tb) {
    // Puts the lower kind first so each pairing is written once. The cases below rely on Prim
    // being ordered Sphere, Capsule, Box, Plane; equal kinds are not swapped, so this recurses at
    // most once.
    if (a.kind > b.kind) return overlaps(b, tb, a, ta);
    switch (b.kind) {
        case Prim::Plane:
            // The plane bounds a solid half-space: a shape wholly beneath it overlaps too, and
            // touching counts, as in the other tests.
            return belowPlane(a, ta, tb) <= 0;
        case Prim::Sphere: {
            const btScalar r = a.radius + b.radius;
            return (ta.getOrigin() - tb.getOrigin()).length2() <= r * r;
        }
        case Prim::Capsule: {
            btVector3 p2, q2;
            segmentOf(b, tb, p2, q2);
            const btScalar r = a.radius + b.radius;
            if (a.kind == Prim::Sphere) return pointSegmentDist2(ta.getOrigin(), p2, q2) <= r * r;
            btVector3 p1, q1;
            segmentOf(a, ta, p1, q1);
            return segmentSegmentDist2(p1, q1, p2, q2) <= r * r;
        }
        case Prim::Box: {
            if (a.kind == Prim::Sphere) return pointBoxDist2(ta.getOrigin(), b, tb) <= a.radius * a.radius;
            if (a.kind == Prim::Capsule) {
                btVector3 p, q;
                segmentOf(a, ta, p, q);
                return segmentBoxDist2(p, q, b, tb) <= a.radius * a.radius;
            }
            return boxBox(a, ta, b, tb);
        }
    }
    return false;
}

}  // namespace platform::physics_detail
