// The viewer's mesh files: ".dex" read and written, ".3ds" read, and files that are damaged or end
// early.
#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "display/viewer3d/mesh_files.h"
#include "display/viewer3d/mesh_ops.h"
#include "mesh_fixture.h"
#include "test_paths.h"

using namespace viewer3d;

namespace {

// ---- Bytes of the files, built by hand ----

QByteArray I16(int v) {
    char b[2];
    qToLittleEndian<qint16>(static_cast<qint16>(v), b);
    return QByteArray(b, 2);
}
QByteArray I32(int v) {
    char b[4];
    qToLittleEndian<qint32>(v, b);
    return QByteArray(b, 4);
}
QByteArray F32(float v) {
    quint32 bits;
    std::memcpy(&bits, &v, 4);
    char b[4];
    qToLittleEndian<quint32>(bits, b);
    return QByteArray(b, 4);
}
QByteArray Vec(float x, float y, float z) { return F32(x) + F32(y) + F32(z); }

// A ".3ds" chunk: header (identifier, length of the whole chunk), data, sub-chunks.
QByteArray Chunk(int id, const QByteArray& data = {}, std::initializer_list<QByteArray> subs = {}) {
    QByteArray body = data;
    for (const QByteArray& s : subs) body += s;
    return I16(id) + I32(6 + int(body.size())) + body;
}
QByteArray Main(std::initializer_list<QByteArray> subs) { return Chunk(chunk3ds::Main, {}, subs); }
QByteArray Editor(std::initializer_list<QByteArray> subs) { return Chunk(chunk3ds::Editor, {}, subs); }
QByteArray Object(const QByteArray& name, std::initializer_list<QByteArray> subs) {
    return Chunk(chunk3ds::Object, name + '\0', subs);
}
QByteArray VertexList(const std::vector<Vector3>& vs) {
    QByteArray d = I16(int(vs.size()));
    for (const Vector3& v : vs) d += Vec(v.x, v.y, v.z);
    return Chunk(chunk3ds::VertexList, d);
}
QByteArray FaceList(const std::vector<std::array<int, 3>>& fs) {
    QByteArray d = I16(int(fs.size()));
    for (const auto& f : fs) d += I16(f[0]) + I16(f[1]) + I16(f[2]) + I16(7);  // flags 7, dropped
    return Chunk(chunk3ds::FaceList, d);
}
QByteArray LocalAxes(float x, float y, float z) {
    return Chunk(chunk3ds::LocalAxes, Vec(1, 0, 0) + Vec(0, 1, 0) + Vec(0, 0, 1) + Vec(x, y, z));
}
QByteArray Triangle(std::initializer_list<QByteArray> extra = {}) {
    QByteArray body = VertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + FaceList({{0, 1, 2}});
    for (const QByteArray& e : extra) body += e;
    return Chunk(chunk3ds::TriangleMesh, body);
}
QByteArray Node(const QByteArray& name, int value) {
    return Chunk(chunk3ds::ObjectNode, {},
                 {Chunk(chunk3ds::NodeHeader, name + '\0' + I16(0) + I16(0) + I16(value)),
                  Chunk(0xB013, Vec(0, 0, 0))});
}

// The ".dex" bytes of a mesh: name, vertices, faces (corners from 0, colour, shade).
struct DexFace {
    int a, b, c, r, g, bl;
    float shade;
};
QByteArray Dex(const QByteArray& name, const std::vector<Vector3>& vs, const std::vector<DexFace>& fs) {
    QByteArray d = name + '\0' + I16(int(vs.size()));
    for (const Vector3& v : vs) d += Vec(v.x, v.y, v.z);
    d += I16(int(fs.size()));
    for (const DexFace& f : fs)
        d += I16(f.a) + I16(f.b) + I16(f.c) + I16(f.r) + I16(f.g) + I16(f.bl) + F32(f.shade);
    return d;
}

// The cube of the golden file tests/data/display/cube.dex: corners of [-1, 1]^3, two faces a
// side, face i coloured (20 i, 255 - 20 i, 7) with shade 0.25 (i mod 4).
const std::vector<Vector3> CubeVertices = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                           {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
const std::vector<std::array<int, 3>> CubeFaces = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7},
                                                   {0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5},
                                                   {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
SceneColor CubeColour(int i) { return {int16_t(20 * i), int16_t(255 - 20 * i), 7}; }
float CubeShade(int i) { return 0.25f * float(i % 4); }

QByteArray GoldenCube() {
    QFile f(STATION_TEST_DATA "/display/cube.dex");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

class MeshFiles : public ::testing::Test {
protected:
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    Scene& s = *scene;

    std::array<int, 3> Corners(int face) const {
        const MeshFace& f = s.FacePool[face];
        return {f.cornerA, f.cornerB, f.cornerC};
    }
    static void ExpectVector(const Vector3& v, float x, float y, float z) {
        EXPECT_FLOAT_EQ(v.x, x);
        EXPECT_FLOAT_EQ(v.y, y);
        EXPECT_FLOAT_EQ(v.z, z);
    }
};

// What a file must not change of the scene: a mesh's record and the bytes of its runs, and the
// counts of the tables.
struct SceneBytes {
    SceneCounts counts;
    QByteArray record, vertices, faces;

    SceneBytes(const Scene& s, int16_t mesh) : counts(s.Counts) {
        const SceneMesh& m = s.Meshes[mesh];
        record = QByteArray(reinterpret_cast<const char*>(&m), sizeof m);
        vertices = QByteArray(reinterpret_cast<const char*>(&s.VertexPool[m.firstVertex]),
                              m.vertexCount * qsizetype(sizeof(Vector3)));
        faces = QByteArray(reinterpret_cast<const char*>(&s.FacePool[m.firstFace]),
                           m.faceCount * qsizetype(sizeof(MeshFace)));
    }
    bool operator==(const SceneBytes& o) const {
        return std::memcmp(&counts, &o.counts, sizeof counts) == 0 && record == o.record &&
               vertices == o.vertices && faces == o.faces;
    }
};

}  // namespace

TEST_F(MeshFiles, TheCubeWrittenIsTheGoldenFileAndReadsBackTheSame) {
    const int16_t made = MakeMesh(s, CubeVertices, {});
    s.Meshes[made].faceCount = int16_t(CubeFaces.size());
    for (size_t i = 0; i < CubeFaces.size(); ++i)
        s.FacePool[1 + i] = {int16_t(1 + CubeFaces[i][0]), int16_t(1 + CubeFaces[i][1]),
                             int16_t(1 + CubeFaces[i][2]), CubeColour(int(i)), CubeShade(int(i))};
    SetName(s.Meshes[made].name, "cube");
    const QByteArray golden = GoldenCube();
    ASSERT_EQ(golden.size(), 5 + 2 + 8 * 12 + 2 + 12 * 16);
    EXPECT_EQ(WriteDexMesh(s, made), golden);

    Scene empty;
    const MeshFileRead r = ReadDexMesh(empty, golden);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.mesh, 1);
    const SceneMesh& m = empty.Meshes[1];
    EXPECT_EQ(NameText(m.name), "cube");
    EXPECT_EQ(m.firstVertex, 1);
    EXPECT_EQ(m.firstFace, 1);
    ASSERT_EQ(m.vertexCount, 8);
    ASSERT_EQ(m.faceCount, 12);
    for (int i = 0; i < 8; ++i)
        ExpectVector(empty.VertexPool[1 + i], CubeVertices[i].x, CubeVertices[i].y, CubeVertices[i].z);
    for (int i = 0; i < 12; ++i) {
        const MeshFace& f = empty.FacePool[1 + i];
        for (int c : {f.cornerA, f.cornerB, f.cornerC}) {
            EXPECT_GE(c, 1);
            EXPECT_LE(c, 8);
        }
        EXPECT_EQ(f.cornerA, 1 + CubeFaces[i][0]);
        EXPECT_EQ(f.color.r, CubeColour(i).r);
        EXPECT_EQ(f.color.g, CubeColour(i).g);
        EXPECT_FLOAT_EQ(f.shade, CubeShade(i));
    }
    EXPECT_EQ(WriteDexMesh(empty, 1), golden);
    EXPECT_TRUE(WriteDexMesh(empty, 2).isEmpty()) << "no mesh 2";
}

TEST_F(MeshFiles, DexNamesAreWindows1252Bytes) {
    const QByteArray name("caf\xe9 \x80", 6);  // "café €"
    Scene empty;
    const MeshFileRead r =
        ReadDexMesh(empty, Dex(name, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 1, 1, 1, 0}}));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(NameText(empty.Meshes[r.mesh].name), QString::fromUtf8("café €"));
    EXPECT_TRUE(WriteDexMesh(empty, r.mesh).startsWith(name + '\0'));
}

TEST_F(MeshFiles, DexCoincidentVerticesMergeOnReading) {
    // Vertices 0 and 3 lie 0.00005 apart: one is merged into the other.
    const MeshFileRead r = ReadDexMesh(s, Dex("dup", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.00005f, 0, 0}},
                                              {{0, 1, 2, 1, 2, 3, 0.5f}, {3, 1, 2, 4, 5, 6, 0.5f}}));
    ASSERT_TRUE(r.ok());
    const SceneMesh& m = s.Meshes[r.mesh];
    ASSERT_EQ(m.vertexCount, 3);
    ASSERT_EQ(m.faceCount, 2);
    EXPECT_EQ(Corners(1), Corners(2)) << "both faces now name the same three vertices";
}

// Files that cannot be read leave the scene as it was; files that end early keep what they
// hold. A mesh stands in the scene before each read.
TEST_F(MeshFiles, DexFilesThatAreDamagedOrEndEarly) {
    const QByteArray cube = GoldenCube();
    QByteArray tooLarge = Dex("big", {}, {});
    tooLarge.replace(4, 2, I16(30000));  // 30000 vertices after the mesh below: past the pool
    struct Case {
        const char* what;
        QByteArray bytes;
        bool read;
        int vertices, faces;
    } cases[] = {
        {"negative vertex count", QByteArray("neg\0", 4) + I16(-3) + I16(0), false, 0, 0},
        {"negative face count", Dex("neg", {{0, 0, 0}}, {}).left(4 + 2 + 12) + I16(-1), false, 0, 0},
        {"too large for the pool", tooLarge, false, 0, 0},
        {"ends inside the face list", cube.left(cube.size() - 24), true, 8, 10},
        {"ends inside the vertex list", cube.left(5 + 2 + 3 * 12 + 5), true, 0, 0},
        {"empty", QByteArray(), true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene sc;
        const int16_t kept = MakeMesh(sc, {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}}, {{1, 2, 3}});
        const SceneBytes before(sc, kept);
        // Leftovers of an earlier mesh where the new one lands: faces that would pass the
        // cleaning if they joined the mesh.
        for (int f = 4; f <= 20; ++f) sc.FacePool[f] = {4, 5, 6, {9, 9, 9}, 1};
        const MeshFileRead r = ReadDexMesh(sc, c.bytes);
        EXPECT_EQ(r.ok(), c.read) << r.error.toStdString();
        EXPECT_EQ(SceneBytes(sc, kept).record, before.record);
        EXPECT_EQ(SceneBytes(sc, kept).vertices, before.vertices);
        EXPECT_EQ(SceneBytes(sc, kept).faces, before.faces);
        if (!c.read) {
            EXPECT_EQ(r.mesh, 0);
            EXPECT_TRUE(SceneBytes(sc, kept) == before) << "no mesh is left behind";
            EXPECT_EQ(sc.LastError, MeshMemoryError);
            continue;
        }
        ASSERT_EQ(r.mesh, 2);
        EXPECT_EQ(sc.Meshes[2].vertexCount, c.vertices);
        EXPECT_EQ(sc.Meshes[2].faceCount, c.faces);
        for (int f = sc.Meshes[2].firstFace; f < sc.Meshes[2].firstFace + sc.Meshes[2].faceCount; ++f)
            EXPECT_NE(sc.FacePool[f].color.r, 9) << "face " << f << " is a leftover";
    }
}

// A mesh of more faces than half the pool: it stays where it was read instead of being copied
// behind itself, which would not fit.
TEST_F(MeshFiles, DexMeshLargerThanHalfThePoolIsRead) {
    std::vector<DexFace> faces(15001, DexFace{0, 1, 2, 1, 2, 3, 0.5f});
    const MeshFileRead r = ReadDexMesh(s, Dex("large", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, faces));
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.mesh, 1);
    EXPECT_EQ(s.Meshes[1].faceCount, 15001);
    EXPECT_EQ(s.Meshes[1].firstFace, 1);
    EXPECT_EQ(s.Counts.meshCount, 1);
}

// A mesh deleted from the middle leaves a gap; a mesh read behind the others is moved into it.
TEST_F(MeshFiles, DexMeshIsPackedIntoAGapInFront) {
    const int16_t gone = MakeMesh(s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{1, 2, 3}, {2, 3, 4}});
    MakeMesh(s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}});
    DeleteMesh(s, gone);  // the remaining mesh keeps vertices 5..7 and faces 3
    const MeshFileRead r =
        ReadDexMesh(s, Dex("tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 1, 2, 3, 0.5f}}));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.mesh, 2);
    EXPECT_EQ(s.Meshes[2].firstVertex, 1);
    EXPECT_EQ(s.Meshes[2].firstFace, 1);
    EXPECT_EQ(Corners(1), (std::array<int, 3>{1, 2, 3}));
}

TEST_F(MeshFiles, StudioMeshSwapsAxesAndWinding) {
    // A mesh of 100 vertices and faces first, so that the file's run starts at 101.
    std::vector<Vector3> vs;
    std::vector<std::array<int, 3>> fs;
    for (int i = 0; i < 100; ++i) {
        vs.push_back({float(i), float(i * i), 1});
        fs.push_back({i + 1, (i + 1) % 100 + 1, (i + 2) % 100 + 1});
    }
    const int16_t kept = MakeMesh(s, vs, fs);
    const SceneBytes before(s, kept);
    const QByteArray file = Main(
        {Editor({Object("tri", {Chunk(chunk3ds::TriangleMesh, VertexList({{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}) +
                                                                  FaceList({{0, 1, 2}}))})})});
    const MeshFileRead r = Read3dsScene(s, file);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(s.Counts.meshCount, 2);
    const SceneMesh& m = s.Meshes[2];
    EXPECT_EQ(NameText(m.name), "tri");
    ASSERT_EQ(m.firstVertex, 101);
    ASSERT_EQ(m.firstFace, 101);
    ExpectVector(s.VertexPool[101], 1, 3, 2);
    ExpectVector(s.VertexPool[103], 7, 10, 8);
    EXPECT_EQ(Corners(101), (std::array<int, 3>{101, 103, 102}));
    EXPECT_EQ(s.FacePool[101].color.r, 0);
    EXPECT_EQ(s.FacePool[101].shade, 0);
    EXPECT_TRUE(SceneBytes(s, kept).record == before.record &&
                SceneBytes(s, kept).vertices == before.vertices && SceneBytes(s, kept).faces == before.faces);
}

TEST_F(MeshFiles, StudioLightsTakeColourThenSpotOrLightOff) {
    CreateLight(s);  // the station's own light stays first
    const QByteArray file = Main({Editor({
        Object("off", {Chunk(chunk3ds::Light, Vec(0, 10, 0),
                             {Chunk(chunk3ds::Colour, Vec(1, 0.5f, 0)), Chunk(chunk3ds::LightOff)})}),
        // Without a colour chunk nothing after the position is read: the spot is not taken.
        Object("plain", {Chunk(chunk3ds::Light, Vec(5, 0, 0),
                               {Chunk(chunk3ds::SpotLight, Vec(0, 0, 0) + F32(30) + F32(45)),
                                Chunk(chunk3ds::LightOff)})}),
        Object("spot", {Chunk(chunk3ds::Light, Vec(0, 30, 40),
                              {Chunk(0x0011, "abc"), Chunk(chunk3ds::Colour, Vec(0.5f, 0.4f, 0.6f)),
                               Chunk(chunk3ds::SpotLight, Vec(0, 0, 0) + F32(30) + F32(45))})}),
    })});
    const MeshFileRead r = Read3dsScene(s, file);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(s.Counts.lightCount, 3) << "the light switched off is gone";
    const SceneLight& plain = s.Lights[2];
    EXPECT_EQ(NameText(plain.name), "plain");
    EXPECT_EQ(plain.color.r, 255);
    EXPECT_EQ(plain.color.g, 255);
    EXPECT_EQ(plain.color.b, 255);
    EXPECT_EQ(plain.falloffCos, 0);
    ExpectVector(plain.position, 5, 0, 0);
    const SceneLight& spot = s.Lights[3];
    EXPECT_EQ(NameText(spot.name), "spot");
    EXPECT_EQ(spot.color.r, 128);  // 127.5 to the even neighbour
    EXPECT_EQ(spot.color.g, 102);
    EXPECT_EQ(spot.color.b, 153);
    EXPECT_NEAR(spot.hotspotCos, 0.8660, 0.00005);
    EXPECT_NEAR(spot.falloffCos, 0.7071, 0.00005);
    ExpectVector(spot.position, 0, 40, 30);
    // Aimed from (0, 40, 30) at the origin.
    const Vector3 aim = AnglesToDirection({spot.rotationZ, spot.rotationX, spot.rotationY});
    EXPECT_NEAR(aim.x, 0, 1e-6);
    EXPECT_NEAR(aim.y, -0.8, 1e-6);
    EXPECT_NEAR(aim.z, -0.6, 1e-6);
}

TEST_F(MeshFiles, StudioCameraKeepsItsFieldOfView) {
    const QByteArray file = Main({Editor(
        {Object("cam", {Chunk(chunk3ds::Camera, Vec(0, -100, 0) + Vec(0, 0, 0) + F32(0) + F32(35))})})});
    ASSERT_TRUE(Read3dsScene(s, file).ok());
    ASSERT_EQ(s.Counts.cameraCount, 1);
    const SceneCamera& c = s.Cameras[1];
    EXPECT_EQ(NameText(c.name), "cam");
    EXPECT_NEAR(c.tanHalfFov, std::tan(30 * 3.14159265358979 / 180), 1e-6) << "60 degrees, whatever the lens";
    ExpectVector(c.position, 0, 0, -100);
    const Vector3 aim = AnglesToDirection({c.rotationZ, c.rotationX, c.rotationY});
    EXPECT_NEAR(aim.z, 1, 1e-6);
}

// Nodes a (-1), b (0), c (0), d (1): b becomes a's child and moves by a's origin; c is not deeper
// than b, so it ends the chain and d after it is not read.
TEST_F(MeshFiles, StudioKeyframerLinksAChainUntilANodeIsNotDeeper) {
    auto object = [](const QByteArray& name, float x, float z) {
        return Object(name, {Triangle({LocalAxes(x, 0, z)})});
    };
    const QByteArray file =
        Main({Editor({object("a", 10, 20), object("b", 11, 22), object("c", 0, 0), object("d", 0, 0)}),
              Chunk(chunk3ds::Keyframer, {}, {Node("A", -1), Node("b", 0), Node("c", 0), Node("d", 1)})});
    ASSERT_TRUE(Read3dsScene(s, file).ok());
    ASSERT_EQ(s.Counts.meshCount, 4);
    EXPECT_EQ(s.Meshes[1].parent, 0);
    ExpectVector(s.Meshes[1].position, 10, 20, 0);
    EXPECT_EQ(s.Meshes[2].parent, 1) << "names match without regard to case";
    ExpectVector(s.Meshes[2].position, 1, 2, 0);
    EXPECT_EQ(s.Meshes[3].parent, 0);
    EXPECT_EQ(s.Meshes[4].parent, 0);

    // A chain that comes back to its first node would make it its own ancestor: that link is
    // not made.
    Scene other;
    const QByteArray loop =
        Main({Editor({object("a", 10, 20), object("b", 11, 22)}),
              Chunk(chunk3ds::Keyframer, {}, {Node("a", -1), Node("b", 0), Node("a", 1)})});
    ASSERT_TRUE(Read3dsScene(other, loop).ok());
    EXPECT_EQ(other.Meshes[2].parent, 1);
    EXPECT_EQ(other.Meshes[1].parent, 0);
}

// Damaged files end the read and leave the scene as it was, a mesh read before the damage
// included; under a reader that trusts the counts and lengths each would hang or write outside
// the pools. Files that end early or run long are read.
TEST_F(MeshFiles, StudioFilesThatAreDamagedOrEndEarly) {
    const QByteArray good = Object("good", {Triangle()});
    const QByteArray twoFaces = Main({Editor({Object(
        "cut", {Chunk(chunk3ds::TriangleMesh, VertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}) +
                                                  FaceList({{0, 1, 2}, {1, 3, 2}}))})})});
    QByteArray pastParent = Triangle();
    pastParent.replace(2, 4, I32(int(pastParent.size()) - 4));  // the mesh ends inside its face list
    struct Case {
        const char* what;
        QByteArray bytes;
        bool read;
        int meshes, faces;  // meshes added; faces of the last
    } cases[] = {
        {"negative vertex count",
         Main({Editor(
             {good, Object("neg", {Chunk(chunk3ds::TriangleMesh, Chunk(chunk3ds::VertexList, I16(-2)))})})}),
         false, 0, 0},
        {"negative face count",
         Main({Editor(
             {good, Object("neg", {Chunk(chunk3ds::TriangleMesh, Chunk(chunk3ds::FaceList, I16(-1)))})})}),
         false, 0, 0},
        {"zero-length chunk", Main({Editor({good, I16(chunk3ds::Object) + I32(0) + "x"})}), false, 0, 0},
        {"chunk shorter than its header", Main({Editor({good, I16(0x1234) + I32(3) + "abc"})}), false, 0, 0},
        {"chunk past its parent", Main({Editor({good, Object("past", {pastParent})})}), false, 0, 0},
        {"a mesh moved past the largest single",
         Main({Editor({Object(
             "far", {Chunk(chunk3ds::TriangleMesh, VertexList({{3e38f, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
                                                       FaceList({{0, 1, 2}}) + LocalAxes(-3e38f, 0, 0))})})}),
         false, 0, 0},
        {"damage after the keyframer moved the mesh already there",
         Main({Editor({Object("child", {Triangle({LocalAxes(1, 2, 3)})})}),
               Chunk(chunk3ds::Keyframer, {}, {Node("child", -1), Node("good", 0)}), I16(0x1234) + I32(0)}),
         false, 0, 0},
        {"ends inside the face list", twoFaces.left(twoFaces.size() - 3), true, 1, 1},
        {"ends inside a header", twoFaces + "\x4d\x4d\x10", true, 1, 2},
        {"over 32767 bytes", Main({Chunk(0x7777, QByteArray(33000, 'z')), Editor({good})}), true, 1, 1},
        {"two main chunks", Main({Editor({good})}) + Main({Editor({good})}), true, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene sc;
        const int16_t kept = MakeMesh(sc, {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}}, {{1, 2, 3}});
        SetName(sc.Meshes[kept].name, "good");  // the keyframer could find it by this name
        CreateCamera(sc);
        CreateLight(sc);
        const SceneBytes before(sc, kept);
        const MeshFileRead r = Read3dsScene(sc, c.bytes);
        EXPECT_EQ(r.ok(), c.read) << r.error.toStdString();
        EXPECT_EQ(sc.Counts.meshCount, 1 + c.meshes);
        EXPECT_EQ(sc.Counts.cameraCount, 1);
        EXPECT_EQ(sc.Counts.lightCount, 1);
        if (!c.read) {
            EXPECT_TRUE(SceneBytes(sc, kept) == before);
            EXPECT_EQ(sc.LastError, MeshMemoryError);
        } else {
            EXPECT_EQ(sc.Meshes[sc.LastMesh()].faceCount, c.faces);
        }
    }
}

// A damaged file read after lights and cameras of its own were made takes them back too.
TEST_F(MeshFiles, DamagedStudioFileTakesBackItsCamerasAndLights) {
    CreateCamera(s);
    const QByteArray file = Main({Editor({
        Object("cam", {Chunk(chunk3ds::Camera, Vec(0, 0, 0) + Vec(1, 0, 0) + F32(0) + F32(35))}),
        Object("lamp", {Chunk(chunk3ds::Light, Vec(0, 0, 0), {Chunk(chunk3ds::Colour, Vec(1, 1, 1))})}),
        Object("neg", {Chunk(chunk3ds::TriangleMesh, Chunk(chunk3ds::VertexList, I16(-1)))}),
    })});
    EXPECT_FALSE(Read3dsScene(s, file).ok());
    EXPECT_EQ(s.Counts.cameraCount, 1);
    EXPECT_EQ(s.Counts.lightCount, 0);
    EXPECT_EQ(s.Counts.meshCount, 0);
}
