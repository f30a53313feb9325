#include "display/viewer3d/mesh_files.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/numeric.h"
#include "base/text_files.h"
#include "display/viewer3d/mesh_ops.h"

namespace viewer3d {

namespace {

// Reads little-endian numbers at a 64-bit position. Every read stops at a limit (the end of the
// chunk being read, or of the file): a value cut by it is not read, reads as 0 and leaves the
// position at the limit.
class ByteReader {
public:
    explicit ByteReader(const QByteArray& bytes) : b_(bytes) {}
    qint64 Size() const { return b_.size(); }
    qint64 pos = 0;

    bool Take(void* out, qint64 n, qint64 limit) {
        limit = std::min(limit, Size());
        if (pos < 0 || limit - pos < n) {
            std::memset(out, 0, size_t(n));
            pos = std::max(pos, limit);
            return false;
        }
        std::memcpy(out, b_.constData() + pos, size_t(n));
        pos += n;
        return true;
    }
    bool I16(int16_t& v, qint64 limit) {
        uchar raw[2];
        const bool ok = Take(raw, 2, limit);
        v = qFromLittleEndian<qint16>(raw);
        return ok;
    }
    bool I32(int32_t& v, qint64 limit) {
        uchar raw[4];
        const bool ok = Take(raw, 4, limit);
        v = qFromLittleEndian<qint32>(raw);
        return ok;
    }
    bool F32(float& v, qint64 limit) {
        uchar raw[4];
        const bool ok = Take(raw, 4, limit);
        const quint32 bits = qFromLittleEndian<quint32>(raw);
        std::memcpy(&v, &bits, 4);
        return ok;
    }
    // A vector (X, Y, Z) of the file; (0, 0, 0) when it is cut off.
    bool Vector(Vector3& v, qint64 limit) {
        float xyz[3];
        bool ok = true;
        for (float& c : xyz) ok = F32(c, limit) && ok;
        v = ok ? Vector3{xyz[0], xyz[1], xyz[2]} : Vector3{};
        return ok;
    }
    // The bytes up to a zero byte (which is consumed) or the limit.
    QByteArray ReadCString(qint64 limit) {
        limit = std::min(limit, Size());
        QByteArray text;
        while (pos < limit) {
            const char c = b_[pos++];
            if (c == '\0') break;
            text += c;
        }
        return text;
    }
    // The next 16-bit value without moving; -1 when fewer than two bytes are left.
    int PeekU16() const {
        if (Size() - pos < 2) return -1;
        return qFromLittleEndian<quint16>(b_.constData() + pos);
    }

private:
    const QByteArray& b_;
};

class ByteWriter {
public:
    QByteArray bytes;
    void I16(int16_t v) {
        uchar raw[2];
        qToLittleEndian<qint16>(v, raw);
        bytes.append(reinterpret_cast<const char*>(raw), 2);
    }
    void F32(float v) {
        quint32 bits;
        std::memcpy(&bits, &v, 4);
        uchar raw[4];
        qToLittleEndian<quint32>(bits, raw);
        bytes.append(reinterpret_cast<const char*>(raw), 4);
    }
    // The text's bytes, then a zero byte.
    void WriteCString(const QByteArray& text) {
        bytes.append(text);
        bytes.append('\0');
    }
};

// A corner number of a file counted from the mesh's first vertex, as a pool index; 0 (no vertex)
// when the sum leaves the 16-bit range.
int16_t PoolCorner(int16_t fileNumber, int firstVertex) {
    const int v = fileNumber + firstVertex;
    return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max()
               ? static_cast<int16_t>(v)
               : 0;
}

// The file's axes to the viewer's: the file's z axis is the viewer's y axis.
Vector3 SwapAxes(const Vector3& v) { return {v.x, v.z, v.y}; }

// A colour channel of 0..1 as 0..255, halves to even; held inside 16 bits, 0 for not a number.
int16_t ColourChannel(float v) {
    const double c = double(v) * 255;
    if (std::isnan(c)) return 0;
    return static_cast<int16_t>(std::clamp(num::Nearest(c), -32768.0, 32767.0));
}

bool MeshIsFinite(const Scene& s, int16_t p) {
    const SceneMesh& m = s.Meshes[p];
    if (!IsFiniteVector3(m.position)) return false;
    for (int k = m.firstVertex; k <= LastIndex(m.firstVertex, m.vertexCount); ++k)
        if (!IsFiniteVector3(s.VertexPool[k])) return false;
    return true;
}

// ---- ".3ds" ----

class Reader3ds {
public:
    Reader3ds(Scene& s, const QByteArray& bytes) : s_(s), in_(bytes) {}

    // Reads the whole file; the reason it is damaged, empty when it is not.
    QString Read() {
        while (!Damaged() && in_.pos < in_.Size()) {
            if (PeekChunkId() == chunk3ds::Main)
                ReadMain(NoLimit);
            else
                SkipChunk(NoLimit);
        }
        return damage_;
    }

private:
    // The file's top chunks have no parent: one that runs past the end of the file is a file
    // that ends early, read as far as it goes.
    static constexpr qint64 NoLimit = std::numeric_limits<qint64>::max();

    struct Chunk {
        int id = 0;
        qint64 end = 0;
    };

    Scene& s_;
    ByteReader in_;
    QString damage_;

    bool Damaged() const { return !damage_.isEmpty(); }
    void Damage(const QString& why) {
        if (damage_.isEmpty()) damage_ = why;
    }
    bool Before(qint64 end) const { return !Damaged() && in_.pos < end && in_.pos < in_.Size(); }

    // A chunk header at the position. False at the end of the file (the position is then
    // there) and for a damaged chunk: one shorter than its header or running past its parent.
    bool ReadHeader(qint64 parentEnd, Chunk& c) {
        const qint64 start = in_.pos;
        if (in_.Size() - start < 6) {
            in_.pos = in_.Size();
            return false;
        }
        int16_t id = 0;
        int32_t length = 0;
        in_.I16(id, NoLimit);
        in_.I32(length, NoLimit);
        if (length < 6) {
            Damage(QStringLiteral("a chunk at byte %1 is shorter than its header").arg(start));
            return false;
        }
        c.id = static_cast<uint16_t>(id);
        c.end = start + length;
        if (c.end > parentEnd) {
            Damage(QStringLiteral("a chunk at byte %1 runs past the chunk that holds it").arg(start));
            return false;
        }
        return true;
    }

    // Passes over chunks from the position up to the parent's end until one of identifier id:
    // its end, with the position just after its header; 0 when none.
    qint64 FindChunk(int id, qint64 parentEnd) {
        while (Before(parentEnd)) {
            Chunk c;
            if (!ReadHeader(parentEnd, c)) return 0;
            if (c.id == id) return c.end;
            in_.pos = c.end;
        }
        return 0;
    }

    void SkipChunk(qint64 parentEnd) {
        Chunk c;
        if (ReadHeader(parentEnd, c)) in_.pos = c.end;
    }

    int PeekChunkId() const { return in_.PeekU16(); }

    // Hands each chunk up to `end` to read(id), which answers whether it took it; the others are
    // skipped.
    template <typename Read>
    void ReadSubChunks(qint64 end, Read read) {
        while (Before(end)) {
            const qint64 at = in_.pos;
            if (!read(PeekChunkId())) {
                in_.pos = at;
                SkipChunk(end);
            }
        }
    }

    void ReadMain(qint64 parentEnd) {
        const qint64 end = FindChunk(chunk3ds::Main, parentEnd);
        if (end == 0) return;
        ReadSubChunks(end, [&](int id) {
            if (id == chunk3ds::Editor)
                ReadEditor(end);
            else if (id == chunk3ds::Keyframer)
                ReadKeyframer(end);
            else
                return false;
            return true;
        });
        in_.pos = end;
    }

    void ReadEditor(qint64 parentEnd) {
        const qint64 end = FindChunk(chunk3ds::Editor, parentEnd);
        if (end == 0) return;
        ReadSubChunks(end, [&](int id) {
            if (id != chunk3ds::Object) return false;
            ReadObject(end);
            return true;
        });
        in_.pos = end;
    }

    void ReadObject(qint64 parentEnd) {
        const qint64 end = FindChunk(chunk3ds::Object, parentEnd);
        if (end == 0) return;
        const QByteArray name = in_.ReadCString(end);
        ReadSubChunks(end, [&](int id) {
            if (id == chunk3ds::TriangleMesh)
                ReadMesh(end, name);
            else if (id == chunk3ds::Camera)
                ReadCamera(end, name);
            else if (id == chunk3ds::Light)
                ReadLight(end, name);
            else
                return false;
            return true;
        });
        in_.pos = end;
    }

    void ReadMesh(qint64 parentEnd, const QByteArray& name) {
        const qint64 end = FindChunk(chunk3ds::TriangleMesh, parentEnd);
        if (end == 0) return;
        const int16_t m = CreateMesh(s_, 0, 0);
        if (m == 0) {
            in_.pos = end;
            return;
        }
        SetNameBytes(s_.Meshes[m].name, name);
        bool dropped = false;
        ReadSubChunks(end, [&](int id) {
            if (dropped) return false;
            if (id == chunk3ds::VertexList)
                dropped = !ReadVertexList(end, m);
            else if (id == chunk3ds::FaceList)
                dropped = !ReadFaceList(end, m);
            else if (id == chunk3ds::LocalAxes)
                ReadLocalAxes(end, m);
            else
                return false;
            return true;
        });
        in_.pos = end;
        if (dropped || Damaged()) return;
        CleanMesh(s_, m);
        PackMesh(s_, m);
    }

    // A count of a list: false, with the file damaged, when it is negative.
    bool ReadCount(int16_t& count, qint64 end) {
        in_.I16(count, end);
        if (count >= 0) return true;
        Damage(QStringLiteral("a list before byte %1 has a negative count").arg(in_.pos));
        return false;
    }

    // False when the mesh was dropped: its run would pass the pool's end.
    bool ReadVertexList(qint64 parentEnd, int16_t m) {
        const qint64 end = FindChunk(chunk3ds::VertexList, parentEnd);
        if (end == 0) return true;
        int16_t count = 0;
        if (!ReadCount(count, end)) return true;
        SceneMesh& mesh = s_.Meshes[m];
        if (LastIndex(mesh.firstVertex, count) > PoolLast) {
            ReportSceneError(s_, MeshMemoryError);
            DeleteMesh(s_, m);
            return false;
        }
        int16_t read = 0;
        for (Vector3 v; read < count && in_.Vector(v, end); ++read)
            s_.VertexPool[mesh.firstVertex + read] = SwapAxes(v);
        mesh.vertexCount = read;
        in_.pos = end;
        return true;
    }

    bool ReadFaceList(qint64 parentEnd, int16_t m) {
        const qint64 end = FindChunk(chunk3ds::FaceList, parentEnd);
        if (end == 0) return true;
        int16_t count = 0;
        if (!ReadCount(count, end)) return true;
        SceneMesh& mesh = s_.Meshes[m];
        if (LastIndex(mesh.firstFace, count) > PoolLast) {
            ReportSceneError(s_, MeshMemoryError);
            DeleteMesh(s_, m);
            return false;
        }
        int16_t read = 0;
        for (; read < count; ++read) {
            int16_t abcf[4] = {};
            bool whole = true;
            for (int16_t& n : abcf) whole = whole && in_.I16(n, end);
            if (!whole) break;
            // The winding is turned with the swapped axes: (a, b, c) becomes (a, c, b).
            s_.FacePool[mesh.firstFace + read] = {PoolCorner(abcf[0], mesh.firstVertex),
                                                  PoolCorner(abcf[2], mesh.firstVertex),
                                                  PoolCorner(abcf[1], mesh.firstVertex),
                                                  {},
                                                  0};
        }
        mesh.faceCount = read;
        in_.pos = end;
        return true;
    }

    // The axes are dropped; the origin becomes the mesh's position, the shape staying put.
    void ReadLocalAxes(qint64 parentEnd, int16_t m) {
        const qint64 end = FindChunk(chunk3ds::LocalAxes, parentEnd);
        if (end == 0) return;
        Vector3 axis, origin;
        for (int i = 0; i < 3; ++i) in_.Vector(axis, end);
        in_.Vector(origin, end);
        origin = SwapAxes(origin);
        const bool finite = MeshIsFinite(s_, m) && IsFiniteVector3(origin);
        MoveMeshOrigin(s_, m, origin);
        if (finite && !MeshIsFinite(s_, m)) Damage(QStringLiteral("a mesh lies too far out for the viewer"));
        in_.pos = end;
    }

    void ReadCamera(qint64 parentEnd, const QByteArray& name) {
        const qint64 end = FindChunk(chunk3ds::Camera, parentEnd);
        if (end == 0) return;
        const int16_t c = CreateCamera(s_);
        if (c != 0) {
            SceneCamera& camera = s_.Cameras[c];
            SetNameBytes(camera.name, name);
            SetFieldOfView(s_, c, DegreesToRadians(60));
            Vector3 position, target;
            in_.Vector(position, end);
            in_.Vector(target, end);
            camera.position = SwapAxes(position);
            const AngleTriple a = DirectionToAngles(SubtractVector3(SwapAxes(target), camera.position));
            camera.rotationZ = a.rotationZ;
            camera.rotationX = a.rotationX;
            camera.rotationY = a.rotationY;
            camera.matrixStale = On;
            // Bank and lens follow; the camera keeps its own field of view.
        }
        in_.pos = end;
    }

    void ReadLight(qint64 parentEnd, const QByteArray& name) {
        const qint64 end = FindChunk(chunk3ds::Light, parentEnd);
        if (end == 0) return;
        const int16_t l = CreateLight(s_);
        if (l == 0) {
            in_.pos = end;
            return;
        }
        SetNameBytes(s_.Lights[l].name, name);
        Vector3 position;
        in_.Vector(position, end);
        s_.Lights[l].position = SwapAxes(position);
        // Chunks before the colour are passed over; without a colour the light stays white and
        // nothing more of it is read.
        const qint64 colourEnd = FindChunk(chunk3ds::Colour, end);
        if (colourEnd != 0) {
            float rgb[3];
            for (float& c : rgb) in_.F32(c, colourEnd);
            s_.Lights[l].color = {ColourChannel(rgb[0]), ColourChannel(rgb[1]), ColourChannel(rgb[2])};
            in_.pos = colourEnd;
            ReadSubChunks(end, [&](int id) {
                if (id == chunk3ds::LightOff) {
                    // The light goes at once; nothing more of it is read.
                    s_.Lights[l].enabled = Off;
                    DeleteLight(s_, l);
                    in_.pos = end;
                } else if (id == chunk3ds::SpotLight) {
                    ReadSpot(end, l);
                } else {
                    return false;
                }
                return true;
            });
        }
        in_.pos = end;
    }

    void ReadSpot(qint64 parentEnd, int16_t l) {
        const qint64 end = FindChunk(chunk3ds::SpotLight, parentEnd);
        if (end == 0) return;
        SceneLight& light = s_.Lights[l];
        Vector3 target;
        float hotspot = 0, falloff = 0;
        in_.Vector(target, end);
        in_.F32(hotspot, end);
        in_.F32(falloff, end);
        const AngleTriple a = DirectionToAngles(SubtractVector3(SwapAxes(target), light.position));
        light.rotationZ = a.rotationZ;
        light.rotationX = a.rotationX;
        light.rotationY = a.rotationY;
        light.hotspotCos = static_cast<float>(std::cos(DegreesToRadians(hotspot)));
        light.falloffCos = static_cast<float>(std::cos(DegreesToRadians(falloff)));
        in_.pos = end;
    }

    // The object nodes as one chain: each node deeper than the one before (or a new root, -1)
    // becomes the child of the node before it; the first node that is not ends the reading.
    void ReadKeyframer(qint64 parentEnd) {
        const qint64 end = FindChunk(chunk3ds::Keyframer, parentEnd);
        if (end == 0) return;
        int16_t previousMesh = 0, previousValue = 0;
        while (!Damaged()) {
            const qint64 nodeEnd = FindChunk(chunk3ds::ObjectNode, end);
            if (nodeEnd == 0) break;
            const qint64 headerEnd = FindChunk(chunk3ds::NodeHeader, nodeEnd);
            if (headerEnd == 0) continue;
            const QString name = textfile::DecodeCp1252(in_.ReadCString(headerEnd));
            int16_t flags = 0, value = 0;
            in_.I16(flags, headerEnd);
            in_.I16(flags, headerEnd);
            in_.I16(value, headerEnd);
            in_.pos = headerEnd;
            const int16_t mesh = FindMeshByName(s_, name);
            if (value == -1) previousMesh = previousValue = 0;
            if (value != -1 && value <= previousValue) break;
            if (previousMesh != 0 && mesh != 0) Link(mesh, previousMesh);
            previousMesh = mesh;
            previousValue = value;
        }
        in_.pos = end;
    }

    // Mesh p becomes the child of `parent`, its position taken relative to the parent's origin.
    // A link that would make p its own ancestor is not made.
    void Link(int16_t p, int16_t parent) {
        for (int q = parent, steps = 0; q != 0 && steps <= MeshLast; q = s_.Meshes[q].parent, ++steps)
            if (q == p) return;
        SceneMesh& m = s_.Meshes[p];
        const Vector3 origin = MeshWorldOrigin(s_, parent);
        const Vector3 position = SubtractVector3(m.position, origin);
        if (IsFiniteVector3(m.position) && IsFiniteVector3(origin) && !IsFiniteVector3(position)) {
            Damage(QStringLiteral("a mesh lies too far out for the viewer"));
            return;
        }
        m.parent = parent;
        m.position = position;
        m.matrixStale = On;
    }
};

}  // namespace

MeshFileRead ReadDexMesh(Scene& s, const QByteArray& bytes) {
    MeshFileRead result;
    const int16_t m = CreateMesh(s, 0, 0);
    if (m == 0) {
        result.error = QStringLiteral("the 3D scene has no room for another mesh");
        return result;
    }
    auto fail = [&](const QString& why) {
        ReportSceneError(s, MeshMemoryError);
        DeleteMesh(s, m);
        result.error = why;
        return result;
    };
    ByteReader in(bytes);
    const qint64 end = in.Size();
    SceneMesh& mesh = s.Meshes[m];
    SetNameBytes(mesh.name, in.ReadCString(end));

    int16_t count = 0;
    in.I16(count, end);
    if (count < 0) return fail(QStringLiteral("its vertex count is negative"));
    if (LastIndex(mesh.firstVertex, count) > PoolLast)
        return fail(QStringLiteral("its mesh is too large for the viewer"));
    int16_t read = 0;
    while (read < count && in.Vector(s.VertexPool[mesh.firstVertex + read], end)) ++read;
    mesh.vertexCount = read;

    count = 0;
    in.I16(count, end);
    if (count < 0) return fail(QStringLiteral("its face count is negative"));
    if (LastIndex(mesh.firstFace, count) > PoolLast)
        return fail(QStringLiteral("its mesh is too large for the viewer"));
    for (read = 0; read < count; ++read) {
        int16_t n[6] = {};
        float shade = 0;
        bool whole = true;
        for (int16_t& v : n) whole = whole && in.I16(v, end);
        if (!whole || !in.F32(shade, end)) break;
        s.FacePool[mesh.firstFace + read] = {PoolCorner(n[0], mesh.firstVertex),
                                             PoolCorner(n[1], mesh.firstVertex),
                                             PoolCorner(n[2], mesh.firstVertex),
                                             {n[3], n[4], n[5]},
                                             shade};
    }
    mesh.faceCount = read;
    CleanMesh(s, m);
    result.mesh = PackMesh(s, m);
    return result;
}

QByteArray WriteDexMesh(const Scene& s, int16_t p) {
    if (!s.IsLiveMesh(p)) return {};
    const SceneMesh& m = s.Meshes[p];
    ByteWriter out;
    out.WriteCString(NameBytes(m.name));
    out.I16(m.vertexCount);
    for (int k = 0; k < m.vertexCount; ++k) {
        const Vector3& v = s.VertexPool[m.firstVertex + k];
        out.F32(v.x);
        out.F32(v.y);
        out.F32(v.z);
    }
    out.I16(m.faceCount);
    for (int k = 0; k < m.faceCount; ++k) {
        const MeshFace& f = s.FacePool[m.firstFace + k];
        for (int16_t c : {f.cornerA, f.cornerB, f.cornerC}) out.I16(static_cast<int16_t>(c - m.firstVertex));
        out.I16(f.color.r);
        out.I16(f.color.g);
        out.I16(f.color.b);
        out.F32(f.shade);
    }
    return out.bytes;
}

MeshFileRead Read3dsScene(Scene& s, const QByteArray& bytes) {
    // What the file may change, kept so that a damaged file leaves the scene as it was.
    const auto meshes = s.Meshes;
    const SceneCounts counts = s.Counts;
    MeshFileRead result;
    result.error = Reader3ds(s, bytes).Read();
    if (result.ok()) return result;
    ReportSceneError(s, MeshMemoryError);
    while (s.LastCamera() > counts.firstCamera + counts.cameraCount - 1)
        DeleteCamera(s, static_cast<int16_t>(s.LastCamera()));
    while (s.LastLight() > counts.firstLight + counts.lightCount - 1)
        DeleteLight(s, static_cast<int16_t>(s.LastLight()));
    s.Meshes = meshes;
    s.Counts = counts;
    return result;
}

}  // namespace viewer3d
