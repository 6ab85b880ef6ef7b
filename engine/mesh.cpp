/*
 * Builds triangle meshes into display lists and draws them as they stand, deformed, or split into
 * separate triangles. moskBuildMesh keeps the caller's arrays by pointer, derives bounds, face
 * data and normals, and can make missing texture coordinates or colours from those normals before
 * it compiles the list. moskDrawMesh replays the list, while the deformed draws fill the mesh's
 * work arrays and submit them afresh, so these hold only the latest deformation. Each draw runs
 * between moskPushState and moskPopState and adds the mesh's sizes to running totals.
 */
#include "engine/mesh.h"

#include <cmath>

#include "engine/meshfile.h"
#include "engine/mosk.h"

namespace {

// moskBuildMesh drops the flag bits outside this mask, so a new build-time flag has no effect
// until its bit is added here.
const RenderFlags buildFlagMask = 0x03808000;

// s or t values of one triangle: when an edge jumps by more than 0.8 the
// triangle straddles the 1 -> 0 wrap, so the small values move up by one.
void repairWrap(float &a, float &b, float &c) {
    // low is 1 - jump in float arithmetic. With 0.95, 0.05, 0.98 the first edge jumps by 0.9, so
    // 0.05 becomes 1.05 and the triangle spans 0.1 instead of running back across the texture. A
    // triangle meant to span 0 to 1 is changed too, so the repair suits meshes whose triangles
    // cover less.
    const float jump = 0.8f, low = 0.19999998807907104f;
    int wraps = (std::fabs(a - b) > jump) + (std::fabs(b - c) > jump) + (std::fabs(c - a) > jump);
    if (!wraps) return;
    if (a < low) a += 1;
    if (b < low) b += 1;
    if (c < low) c += 1;
}

// Client-array set-up shared by the compiled and the deformed draw. Saves
// all server and client attributes; endArrays restores them.
void beginArrays(const float *positions, const float *normals, const float *texCoords,
                 const float *colours) {
    glPushAttrib(0xFFFFF);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    moskDisableArrays();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, normals);
    if (texCoords) {
        for (int unit = 3; unit >= 0; unit--) {
            mglClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            // Texture coordinates are stored three floats to a vertex, like positions; a size of 2
            // with stride 0 would read them out of step.
            glTexCoordPointer(3, GL_FLOAT, 0, texCoords);
        }
    }
    if (colours) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(3, GL_FLOAT, 0, colours);
    }
}

void drawIndexed(const int *indices, int numVertices, int numTriangles) {
    // The end of the range is inclusive, hence numVertices - 1; an index outside 0..numVertices -
    // 1 breaks the promise made to the driver.
    mglDrawRangeElements(GL_TRIANGLES, 0, numVertices - 1, numTriangles * 3, GL_UNSIGNED_INT,
                         indices);
}

void endArrays() {
    glPopClientAttrib();
    glPopAttrib();
}

// Immediate-mode list for flat normals and texture seam repair.
void compileImmediate(const Mesh *m, RenderFlags flags) {
    const float *p = m->positions;
    // An indexed vertex carries one normal and one coordinate set for all its triangles. Flat
    // normals and seam repair need values that differ per triangle, so each corner is sent
    // separately here.
    glNewList(m->displayList, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (int t = 0; t < m->triangleCount; t++) {
        const int *tri = m->indices + 3 * t;
        if (flags & FlatShade) {
            float n[3];
            moskFaceNormal(p + 3 * tri[0], p + 3 * tri[1], p + 3 * tri[2], n);
            glNormal3f(n[0], n[1], n[2]);
        }
        // Repairs are made on copies, because a neighbouring triangle on the other side of the
        // seam may share the vertex and need its unshifted value.
        float s[3] = {0, 0, 0}, tc[3] = {0, 0, 0};
        if (m->texCoords) {
            for (int k = 0; k < 3; k++) {
                s[k] = m->texCoords[3 * tri[k]];
                tc[k] = m->texCoords[3 * tri[k] + 1];
            }
            if (flags & MeshWrapFix) {
                repairWrap(s[0], s[1], s[2]);
                repairWrap(tc[0], tc[1], tc[2]);
            }
        }
        for (int k = 0; k < 3; k++) {
            int v = tri[k];
            // Normal, coordinates and colour have to be set before glVertex3fv, which emits the
            // corner with whatever values are current.
            if (!(flags & FlatShade)) glNormal3fv(m->normals + 3 * v);
            if (m->texCoords) {
                static const int units[4] = {3, 2, 0, 1};
                for (int unit : units) mglMultiTexCoord2fARB(GL_TEXTURE0_ARB + unit, s[k], tc[k]);
            }
            if (m->colours) glColor3fv(m->colours + 3 * v);
            glVertex3fv(p + 3 * v);
        }
    }
    glEnd();
    glEndList();
}

}  // namespace

void moskDisableArrays() {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    // Counting down leaves unit 0 as the active client unit, so a later glTexCoordPointer without
    // a unit selection applies to it.
    for (int unit = 3; unit >= 0; unit--) {
        mglClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}

// Adds each triangle's normal to its three corners, then scales the sums to unit length. With
// useWork it reads workPositions and writes workNormals, leaving the rest normals and the face
// records untouched; the deform callbacks rely on those rest normals as input.
void moskComputeNormals(Mesh *m, bool useWork) {
    const float *P = useWork ? m->workPositions : m->positions;
    float *N = useWork ? m->workNormals : m->normals;
    // The separate list lets triangles on both sides of a texture seam add to one vertex, which
    // avoids a visible crease in the lighting there.
    const int *L = m->normalIndices ? m->normalIndices : m->indices;
    for (int i = 0; i < 3 * m->vertexCount; i++) N[i] = 0;
    for (int t = 0; t < m->triangleCount; t++) {
        int a = L[3 * t], b = L[3 * t + 1], c = L[3 * t + 2];
        float n[3];
        moskFaceNormal(P + 3 * a, P + 3 * b, P + 3 * c, n);
        for (int k = 0; k < 3; k++) {
            N[3 * a + k] += n[k];
            N[3 * b + k] += n[k];
            N[3 * c + k] += n[k];
        }
        if (!useWork) {
            for (int k = 0; k < 3; k++) m->faces[t].normal[k] = n[k];
        }
    }
    // Seam duplicates appear in no normal triangle; they take the sum of
    // their source, in the array being computed, so that the working
    // normals of a deformed draw never end up zero there.
    if (m->normalIndices && m->seams) {
        // Each pair is duplicate, then source: {8, 0} copies the sum of vertex 0 to vertex 8. This
        // runs before the scaling loop so that both are scaled alike. A source that is itself a
        // duplicate has to be filled by an earlier pair.
        for (int i = 0; i < m->seamCount; i++) {
            int dup = m->seams[2 * i], src = m->seams[2 * i + 1];
            for (int k = 0; k < 3; k++) N[3 * dup + k] = N[3 * src + k];
        }
    }
    for (int v = 0; v < m->vertexCount; v++) {
        float *n = N + 3 * v;
        float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A vertex no triangle uses keeps a zero normal instead of NaN.
        if (!(len > 0)) continue;
        // Only a positive length gets here; the negated test above also skips a NaN length, which
        // len <= 0 would let through.
        float inv = 1.0f / len;
        n[0] *= inv;
        n[1] *= inv;
        n[2] *= inv;
    }
}

void moskCompileMeshList(unsigned int list, const float *positions, const float *normals,
                         const float *texCoords, const float *colours, const int *indices,
                         int numVertices, int numTriangles) {
    // The array state is client state, set outside the list; the draw
    // dereferences the arrays while compiling, so the list owns its copy.
    beginArrays(positions, normals, texCoords, colours);
    // The list is opened after beginArrays because glPushAttrib would otherwise be recorded in it,
    // while the matching pop in endArrays runs outside; each replay would then leave one push on
    // the stack.
    glNewList(list, GL_COMPILE);
    drawIndexed(indices, numVertices, numTriangles);
    glEndList();
    endArrays();
}

// The position, index, coordinate, colour and seam arrays are stored as pointers, not copied, so
// they must outlive the mesh. texCoords, colours, normalIndices and seams may be null. numVertices
// must be positive, since the centre is divided by it, and a GL context must be current for the
// list.
Mesh *moskBuildMesh(const int *indices, const float *positions, const float *texCoords,
                    const float *colours, const int *normalIndices, const int *seams,
                    int numVertices, int numTriangles, int seamCount, RenderFlags flags) {
    flags &= buildFlagMask;
    Mesh *m = new Mesh();
    int v3 = 3 * numVertices;
    m->vertexCount = numVertices;
    m->triangleCount = numTriangles;
    m->faces = new Face[numTriangles]();
    m->positions = positions;
    m->normals = new float[v3]();
    m->texCoords = texCoords;
    m->colours = colours;
    m->workPositions = new float[v3]();
    m->workNormals = new float[v3]();
    m->indices = indices;
    m->normalIndices = normalIndices;
    m->seams = seams;
    m->seamCount = seamCount;

    // The centre is the average of the vertices, but the radius is measured from the origin, not
    // from that centre: vertices (0, 0, 0) and (3, 4, 0) give centre (1.5, 2, 0) and radius 5.
    double sum[3] = {0, 0, 0};
    float radius = 0;
    for (int v = 0; v < numVertices; v++) {
        const float *p = positions + 3 * v;
        for (int k = 0; k < 3; k++) sum[k] += p[k];
        float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (len > radius) radius = len;
    }
    for (int k = 0; k < 3; k++) m->centre[k] = float(sum[k] / numVertices);
    m->radius = radius;

    for (int t = 0; t < numTriangles; t++) {
        Face &f = m->faces[t];
        f.i0 = indices[3 * t];
        f.i1 = indices[3 * t + 1];
        f.i2 = indices[3 * t + 2];
        for (int k = 0; k < 3; k++)
            f.centroid[k] =
                (positions[3 * f.i0 + k] + positions[3 * f.i1 + k] + positions[3 * f.i2 + k]) / 3;
        // One coordinate from each corner yields an axis that varies over the mesh yet is the same
        // on every run. It is left unscaled because glRotatef normalises its axis.
        f.spinAxis[0] = std::sin(positions[3 * f.i0]);
        f.spinAxis[1] = std::sin(positions[3 * f.i1 + 1]);
        f.spinAxis[2] = std::sin(positions[3 * f.i2 + 2]);
    }

    // Has to come before the generated coordinates and colours below, which are both computed from
    // m->normals.
    moskComputeNormals(m, false);

    if (!texCoords && (flags & MeshCylinderMap)) {
        // The map follows the normal direction, not the position.
        float *tc = new float[v3];
        const double twoPi = 2 * M_PI;
        for (int v = 0; v < numVertices; v++) {
            const float *n = m->normals + 3 * v;
            // A normal along +z gives s = 0.5 and one along +x gives 0.25 + 0.5 = 0.75. At -z s
            // jumps between 1 and 0, which is the jump MeshWrapFix repairs.
            tc[3 * v] = float(std::atan2(n[0], n[2]) / twoPi + 0.5);
            tc[3 * v + 1] = n[1] * 0.5f + 0.5f;
            tc[3 * v + 2] = 0;
        }
        m->texCoords = tc;
    }
    if (!colours && (flags & MeshNormalColours)) {
        float *c = new float[v3];
        // Maps each component from -1..1 to 0..1, so a normal of (0, 0, -1) becomes the colour
        // (0.5, 0.5, 0).
        for (int i = 0; i < v3; i++) c[i] = m->normals[i] * 0.5f + 0.5f;
        m->colours = c;
    }
    // Deformed draws rewrite colours from the deformed normals whenever
    // the mesh has colours, caller-given or generated.
    m->workColours = m->colours ? new float[v3]() : nullptr;

    m->displayList = glGenLists(1);
    if (flags & (FlatShade | MeshWrapFix))
        compileImmediate(m, flags);
    else
        moskCompileMeshList(m->displayList, positions, m->normals, m->texCoords, m->colours,
                            indices, numVertices, numTriangles);

    // Called once the list is closed; while a list is being compiled, the drawing of the loading
    // frame would be recorded into it.
    moskLoadingStep();
    return m;
}

// The mesh keeps pointers into d's storage, so d must outlive it and its arrays must not be
// reallocated. Without seams the null lists make moskComputeNormals fall back to the drawing
// indices.
Mesh *moskBuildMeshData(const MeshData *d, RenderFlags flags) {
    bool seamed = d->seamCount > 0;
    return moskBuildMesh(d->indices.data(), d->positions.data(), d->texCoords.data(), nullptr,
                         seamed ? d->normalIndices.data() : nullptr,
                         seamed ? d->seams.data() : nullptr, d->vertexCount, d->triangleCount,
                         d->seamCount, flags);
}

// Normals, coordinates and colours were fixed when the list was compiled, so the flags given here
// reach only moskSetRenderFlags.
void moskDrawMesh(const Mesh *m, RenderFlags flags) {
    moskPushState();
    moskSetRenderFlags(flags);
    glCallList(m->displayList);
    vertexCount += m->vertexCount;
    triangleCount += m->triangleCount;
    moskPopState();
}

// The deformed draw after workPositions are written; pops the state the
// caller pushed.
static void drawDeformed(Mesh *m, RenderFlags flags) {
    // The callbacks deliver positions only, so smooth shading needs normals summed again from
    // workPositions; otherwise the light would still follow an earlier shape.
    if (!(flags & FlatShade)) moskComputeNormals(m, true);
    if (m->colours) {
        for (int i = 0; i < 3 * m->vertexCount; i++)
            m->workColours[i] = m->workNormals[i] * 0.5f + 0.5f;
    }
    moskSetRenderFlags(flags);

    if (flags & FlatShade) {
        const float *p = m->positions;
        glBegin(GL_TRIANGLES);
        for (int t = 0; t < m->triangleCount; t++) {
            const int *tri = m->indices + 3 * t;
            float n[3];
            moskFaceNormal(p + 3 * tri[0], p + 3 * tri[1], p + 3 * tri[2], n);
            glNormal3f(n[0], n[1], n[2]);
            for (int k = 0; k < 3; k++) {
                int v = tri[k];
                if (m->texCoords) {
                    const float *tc = m->texCoords + 3 * v;
                    mglMultiTexCoord2fARB(GL_TEXTURE0_ARB, tc[0], tc[1]);
                    mglMultiTexCoord2fARB(GL_TEXTURE1_ARB, tc[0], tc[1]);
                }
                if (m->colours) glColor3fv(m->workColours + 3 * v);
                glVertex3fv(m->workPositions + 3 * v);
            }
        }
        glEnd();
    } else {
        beginArrays(m->workPositions, m->workNormals, m->texCoords,
                    m->colours ? m->workColours : nullptr);
        drawIndexed(m->indices, m->vertexCount, m->triangleCount);
        endArrays();
    }
    moskPopState();
    vertexCount += m->vertexCount;
    triangleCount += m->triangleCount;
}

// Calls deform once per vertex, with the destination first. Its input is always the rest position
// and rest normal, so deformations do not build up from one frame to the next. The state pushed
// here is popped by drawDeformed.
void moskDrawMeshDeformed(Mesh *m, float time, DeformFn deform, float user, float param,
                          RenderFlags flags) {
    moskPushState();
    for (int v = 0; v < m->vertexCount; v++)
        deform(m->workPositions + 3 * v, time, m->positions + 3 * v, m->normals + 3 * v, user,
               param);
    drawDeformed(m, flags);
}

// Here deform is called once for the whole mesh and has to write all 3 * vertexCount floats; those
// it skips keep their values from the previous deformed draw.
void moskDrawMeshDeformedAll(Mesh *m, float time, DeformAllFn deform, float user, float param,
                             RenderFlags flags) {
    moskPushState();
    deform(m->workPositions, time, m->positions, m->normals, m->vertexCount, user, param);
    drawDeformed(m, flags);
}

void moskDrawMeshExploded(const Mesh *m, float faceScale, float amount, float distance,
                          RenderFlags flags) {
    moskPushState();
    moskSetRenderFlags(flags);
    float d = amount * distance;
    const float *p = m->positions;
    for (int t = 0; t < m->triangleCount; t++) {
        const Face &f = m->faces[t];
        const int tri[3] = {f.i0, f.i1, f.i2};
        // The push follows the normal of the first corner, not the face's own, so triangles that
        // start at the same vertex move in the same direction.
        const float *na = m->normals + 3 * f.i0, *c = f.centroid, *axis = f.spinAxis;
        glPushMatrix();
        glTranslatef(d * na[0], d * na[1], d * na[2]);
        // GL applies the last transform first: the centroid moves to the origin, the triangle is
        // scaled and turned there, then moved back and pushed out. Any other order would swing it
        // around the mesh's origin.
        glTranslatef(c[0], c[1], c[2]);
        glRotatef(amount * 90, axis[0], axis[1], axis[2]);
        glScalef(faceScale, faceScale, faceScale);
        glTranslatef(-c[0], -c[1], -c[2]);
        glBegin(GL_TRIANGLES);
        for (int v : tri) {
            if (m->texCoords) glTexCoord2f(m->texCoords[3 * v], m->texCoords[3 * v + 1]);
            glNormal3fv(m->normals + 3 * v);
            glVertex3fv(p + 3 * v);
        }
        glEnd();
        glPopMatrix();
    }
    moskPopState();
    // Counts the mesh's stored vertices, not the three corners sent for each triangle.
    vertexCount += m->vertexCount;
    triangleCount += m->triangleCount;
}
