/*
 * Builds a MeshSource, plain arrays of vertices, channels, submeshes and skin, from
 * section-and-rows text or from generated shapes, and copies one into a Mesh. Text goes line by
 * line through MeshSourceParser, which remembers the open section and appends each row to that
 * section's array; an error is thrown as Failure and becomes a message and a false return in
 * ParseMeshSource. The generators open a submesh first, then append vertices and the clockwise
 * triangles that index them.
 */
#include "Tools/DataBuilder/MeshSources.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Runtime/Math/MathConstants.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tools/DataBuilder/BundleDescription.h"

namespace
{
struct SectionFormat
{
    const char* keyword;
    int rowLength;  // numbers a row; 0: any number
};

// The keyword picks the row length here and the target array in AddRow, whose last branch takes
// whatever is left as a bind pose. A section added here needs its own branch there, or its rows
// would be read as matrices.
const SectionFormat kSections[] = {
    { "vertices", 3 }, { "normals", 3 }, { "uv", 2 },      { "uv2", 2 },
    { "colors", 4 },   { "submesh", 3 }, { "weights", 8 }, { "bindposes", 16 },
};

// Thrown by MeshSourceParser::Fail and caught in ParseMeshSource, so the parsing steps need no
// error returns.
struct Failure
{
    std::string message;
};

// Line must be called in file order and Finish once after the last line. The source name and the
// mesh are held by reference and must outlive the parser. Rows are stored as they come, so after a
// failure the mesh is half filled and the caller has to clear it.
class MeshSourceParser
{
public:
    MeshSourceParser(const std::string& sourceName, MeshSource& mesh) : m_SourceName(sourceName), m_Mesh(mesh) {}

    // Keywords are compared as whole words and tried before numbers. A line left empty once its
    // comment is cut off is skipped.
    void Line(const std::string& text, int line)
    {
        m_Line = line;
        std::istringstream words(text.substr(0, text.find('#')));
        std::string first;
        if (!(words >> first))
            return;
        for (const SectionFormat& section : kSections)
            if (first == section.keyword)
            {
                StartSection(section, words);
                return;
            }
        // Only a row before the first keyword gets this message; later on, an unknown word reaches
        // Number and is reported as not a number.
        if (m_Section == nullptr)
            Fail("'" + first + "' is not a section (vertices, normals, uv, uv2, colors, submesh, weights, bindposes)");
        std::vector<double> row = { Number(first) };
        std::string word;
        while (words >> word)
            row.push_back(Number(word));
        AddRow(row);
    }

    // Index ranges wait for the end of the text, because a submesh may stand before the vertices
    // it names. With 4 vertices the highest legal index is 3. A failure carries the last line's
    // number, which m_Line still holds.
    void Finish()
    {
        for (const MeshSourceSubMesh& submesh : m_Mesh.submeshes)
            for (uint32_t index : submesh.indices)
                if (index >= m_Mesh.vertices.size())
                    Fail(FormatString("a submesh names vertex %u of %zu", index, m_Mesh.vertices.size()));
    }

    [[noreturn]] void Fail(const std::string& reason) { throw Failure{ DescriptionError(m_SourceName, m_Line, reason) }; }

private:
    // Naming vertices or a channel again continues its array, whereas each submesh line opens a
    // new, empty submesh for the rows that follow.
    void StartSection(const SectionFormat& section, std::istringstream& words)
    {
        m_Section = &section;
        std::string option;
        const bool isSubmesh = std::string(section.keyword) == "submesh";
        if (isSubmesh)
        {
            m_Mesh.submeshes.push_back(MeshSourceSubMesh());
            if (words >> option)
            {
                if (option != "strip")
                    Fail("a submesh is a list or a 'strip', not '" + option + "'");
                m_Mesh.submeshes.back().strip = true;
            }
        }
        if (words >> option)
            Fail("unexpected text after '" + std::string(section.keyword) + "'");
    }

    double Number(const std::string& word)
    {
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod(word.c_str(), &end);
        // Each test stops a different word: end at the start means no number at all ('x'), a
        // character left over a tail ('1.5x'), ERANGE a value outside double's range ('1e999'),
        // and isfinite the 'inf' and 'nan' that strtod accepts.
        if (end == word.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(value))
            Fail("'" + word + "' is not a number");
        return value;
    }

    uint32_t Index(double value, const char* what)
    {
        // The range is tested before the cast, since converting a double outside uint32_t's range
        // is undefined; the floor test refuses fractions such as 2.5.
        if (value < 0 || value > 4294967295.0 || value != std::floor(value))
            Fail(FormatString("%g is not %s", value, what));
        return (uint32_t)value;
    }

    // Checks the row's length against the open section; the branches below index row without
    // further tests and rely on that check.
    void AddRow(const std::vector<double>& row)
    {
        const std::string keyword = m_Section->keyword;
        const bool strip = keyword == "submesh" && m_Mesh.submeshes.back().strip;
        if (!strip && (int)row.size() != m_Section->rowLength)
            Fail(FormatString("a row of %s holds %d numbers, not %zu", keyword.c_str(), m_Section->rowLength, row.size()));
        if (keyword == "vertices")
            m_Mesh.vertices.push_back(Vector3f((float)row[0], (float)row[1], (float)row[2]));
        else if (keyword == "normals")
            m_Mesh.normals.push_back(Vector3f((float)row[0], (float)row[1], (float)row[2]));
        else if (keyword == "uv")
            m_Mesh.uv.push_back(Vector2f((float)row[0], (float)row[1]));
        else if (keyword == "uv2")
            m_Mesh.uv2.push_back(Vector2f((float)row[0], (float)row[1]));
        else if (keyword == "colors")
        {
            uint8_t c[4];
            for (int i = 0; i < 4; ++i)
            {
                if (row[i] < 0 || row[i] > 255 || row[i] != std::floor(row[i]))
                    Fail(FormatString("%g is not a colour byte (0-255)", row[i]));
                c[i] = (uint8_t)row[i];
            }
            m_Mesh.colors.push_back(ColorRGBA32(c[0], c[1], c[2], c[3]));
        }
        else if (keyword == "submesh")
        {
            // Serves list rows of three and strip rows of any length; a strip spread over several
            // rows is joined in their order.
            for (double value : row)
                m_Mesh.submeshes.back().indices.push_back(Index(value, "a vertex index"));
        }
        else if (keyword == "weights")
        {
            // The four weights come first, then their bones: '0.25 0.75 0 0 0 1 0 0' gives bone 0
            // a quarter and bone 1 three quarters.
            BoneInfluence influence;
            for (int i = 0; i < 4; ++i)
            {
                influence.weight[i] = (float)row[i];
                influence.boneIndex[i] = (int32_t)Index(row[4 + i], "a bone index");
            }
            m_Mesh.weights.push_back(influence);
        }
        else
        {
            // Numbers run along the matrix rows: r = 1 and c = 3 take row[7], the eighth number.
            Matrix4x4f pose;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    pose.Get(r, c) = (float)row[r * 4 + c];
            m_Mesh.bindposes.push_back(pose);
        }
    }

    const std::string& m_SourceName;
    MeshSource& m_Mesh;
    const SectionFormat* m_Section = nullptr;
    int m_Line = 0;
};

// ---------------------------------------------------------------- primitives

// Four corners seen from outside, clockwise from the lower left: the face
// points along Cross(up, -normal) to its right.
void AddFace(MeshSource& mesh, const Vector3f& center, const Vector3f& normal, const Vector3f& up, float halfWidth,
             float halfHeight)
{
    // up and normal must be unit length and at right angles, or right is not halfWidth long. With
    // up = (0, 1, 0) and normal = (0, 0, -1) the product is (1, 0, 0), so right runs along +x.
    const Vector3f right = Cross(up, -normal) * halfWidth;
    const Vector3f top = up * halfHeight;
    // Taken before the vertices are added, so the six indices below name this face's own four.
    const uint32_t base = (uint32_t)mesh.vertices.size();
    const Vector3f corners[4] = { center - right - top, center - right + top, center + right + top, center + right - top };
    const Vector2f uv[4] = { Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0) };
    for (int i = 0; i < 4; ++i)
    {
        mesh.vertices.push_back(corners[i]);
        mesh.normals.push_back(normal);
        mesh.uv.push_back(uv[i]);
    }
    mesh.submeshes.back().indices.insert(mesh.submeshes.back().indices.end(),
                                         { base, base + 1, base + 2, base, base + 2, base + 3 });
}

// The quad of grid cell corners (column, row) .. (column + 1, row + 1) of a
// grid of `columns + 1` vertices a row, the rows running along `up`.
void AddGridCell(std::vector<uint32_t>& indices, uint32_t columns, uint32_t column, uint32_t row)
{
    // A row holds one vertex more than it has cells. With columns = 10, cell (0, 0) gives the
    // triangles 0, 11, 12 and 0, 12, 1.
    const uint32_t bottomLeft = row * (columns + 1) + column;
    const uint32_t topLeft = bottomLeft + columns + 1;
    indices.insert(indices.end(), { bottomLeft, topLeft, topLeft + 1, bottomLeft, topLeft + 1, bottomLeft + 1 });
}

void MakeQuad(MeshSource& mesh)
{
    mesh.submeshes.push_back(MeshSourceSubMesh());
    AddFace(mesh, Vector3f::zero, Vector3f(0, 0, -1), Vector3f::yAxis, 0.5f, 0.5f);
}

void MakePlane(MeshSource& mesh)
{
    const uint32_t cells = 10;
    mesh.submeshes.push_back(MeshSourceSubMesh());
    for (uint32_t row = 0; row <= cells; ++row)
        for (uint32_t column = 0; column <= cells; ++column)
        {
            // column becomes a float before the subtraction, so column 0 gives -5 instead of
            // wrapping below zero; column 10 gives 5.
            mesh.vertices.push_back(Vector3f(column - 5.0f, 0, row - 5.0f));
            mesh.normals.push_back(Vector3f::yAxis);
            mesh.uv.push_back(Vector2f(column / float(cells), row / float(cells)));
        }
    for (uint32_t row = 0; row < cells; ++row)
        for (uint32_t column = 0; column < cells; ++column)
            AddGridCell(mesh.submeshes.back().indices, cells, column, row);
}

void MakeCube(MeshSource& mesh)
{
    mesh.submeshes.push_back(MeshSourceSubMesh());
    const Vector3f normals[6] = { Vector3f(0, 0, -1), Vector3f(0, 0, 1), Vector3f(1, 0, 0),
                                  Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, -1, 0) };
    for (const Vector3f& normal : normals)
    {
        // The y axis cannot be up for the top and bottom faces: it is parallel to their normals,
        // so AddFace's cross product would be zero and the face would collapse. Taking (0, 0,
        // normal.y) makes right +x for both.
        const Vector3f up = normal.y != 0 ? Vector3f(0, 0, normal.y) : Vector3f::yAxis;
        AddFace(mesh, normal * 0.5f, normal, up, 0.5f, 0.5f);
    }
}

void MakeSphere(MeshSource& mesh)
{
    const uint32_t segments = 24, rings = 16;
    mesh.submeshes.push_back(MeshSourceSubMesh());
    // Rows from the south pole up; a row's last vertex repeats its first
    // for the texture seam.
    for (uint32_t ring = 0; ring <= rings; ++ring)
        for (uint32_t segment = 0; segment <= segments; ++segment)
        {
            // Theta falls from pi at ring 0, where y is lowest, through pi / 2 at ring 8, the
            // equator, to 0 at ring 16.
            const float theta = kPI * (1.0f - ring / float(rings));
            const float phi = 2.0f * kPI * segment / float(segments);
            const Vector3f direction(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            mesh.vertices.push_back(direction * 0.5f);
            mesh.normals.push_back(direction);
            mesh.uv.push_back(Vector2f(segment / float(segments), ring / float(rings)));
        }
    // Seen from outside, a row's vertices run to the right with growing
    // angle; the cells at the poles keep their one real triangle.
    for (uint32_t ring = 0; ring < rings; ++ring)
        for (uint32_t segment = 0; segment < segments; ++segment)
        {
            const uint32_t bottomLeft = ring * (segments + 1) + segment;
            const uint32_t bottomRight = bottomLeft + 1, topLeft = bottomLeft + segments + 1, topRight = topLeft + 1;
            std::vector<uint32_t>& indices = mesh.submeshes.back().indices;
            // In the top band topLeft and topRight both lie on the north pole, so this triangle
            // would have no area; in the bottom band the same holds for the two bottom corners of
            // the next one. That leaves 24 x (2 x 16 - 2) = 720 triangles.
            if (ring != rings - 1)
                indices.insert(indices.end(), { bottomLeft, topLeft, topRight });
            if (ring != 0)
                indices.insert(indices.end(), { bottomLeft, topRight, bottomRight });
        }
}

// A square bar along +y, weighted to its lower bone below y = 0.75, to its
// upper one above 1.25, and blended between.
void MakeBar(MeshSource& mesh)
{
    const uint32_t segments = 8;
    const float halfWidth = 0.1f, length = 2.0f;
    const Vector2f corners[4] = { Vector2f(-1, -1), Vector2f(-1, 1), Vector2f(1, 1), Vector2f(1, -1) };
    mesh.submeshes.push_back(MeshSourceSubMesh());
    for (uint32_t ring = 0; ring <= segments; ++ring)
    {
        const float y = length * ring / float(segments);
        // Smoothstep between the two heights. Rings are 0.25 apart, so only ring 4 is truly
        // blended: y = 1 gives t = 0.5 and upper = 0.25 x 2 = 0.5.
        const float t = std::min(std::max((y - 0.75f) / 0.5f, 0.0f), 1.0f);
        const float upper = t * t * (3.0f - 2.0f * t);
        for (uint32_t c = 0; c <= 4; ++c)
        {
            const Vector2f corner = corners[c % 4];
            mesh.vertices.push_back(Vector3f(corner.x * halfWidth, y, corner.y * halfWidth));
            // The normal points along the corner's diagonal and is shared by both sides that meet
            // there, so light runs smoothly round the edge.
            mesh.normals.push_back(NormalizeVector3(Vector3f(corner.x, 0, corner.y)));
            mesh.uv.push_back(Vector2f(c / 4.0f, y / length));
            mesh.weights.push_back(BoneInfluence{ { 1.0f - upper, upper, 0, 0 }, { 0, 1, 0, 0 } });
        }
    }
    // Round the bar, corner order turns to the right seen from outside.
    for (uint32_t ring = 0; ring < segments; ++ring)
        for (uint32_t c = 0; c < 4; ++c)
        {
            // A ring has 5 vertices. Corner c + 1 lies to the left of corner c for a viewer
            // outside: corners 0 and 1 span the -x side, and seen from there +z is on the left.
            // Swapping them would turn the faces inward.
            const uint32_t bottomLeft = ring * 5 + c + 1, bottomRight = ring * 5 + c;
            const uint32_t topLeft = bottomLeft + 5, topRight = bottomRight + 5;
            mesh.submeshes.back().indices.insert(mesh.submeshes.back().indices.end(),
                                                 { bottomLeft, topLeft, topRight, bottomLeft, topRight, bottomRight });
        }
    // The bones stand at y = 0 and y = 1.
    Matrix4x4f lower, upper;
    // A bind pose takes a mesh point into its bone's space: the upper one moves y = 1.25 to 0.25.
    // Their order must match the bone indices 0 and 1 in the weights.
    lower.SetIdentity();
    upper.SetTranslate(Vector3f(0, -1, 0));
    mesh.bindposes = { lower, upper };
}

// Triangles between rows of `segments + 1` vertices, each row a turn around
// +y; a row whose vertices all sit at one pole keeps only the real triangle.
void AddRowTriangles(std::vector<uint32_t>& indices, uint32_t firstVertex, uint32_t rows, uint32_t segments,
                     bool bottomIsPole, bool topIsPole)
{
    // rows counts vertex rows, so there are rows - 1 bands. The top band is the one with row + 2
    // == rows: band 16 for the capsule's 18 rows.
    for (uint32_t row = 0; row + 1 < rows; ++row)
        for (uint32_t segment = 0; segment < segments; ++segment)
        {
            const uint32_t bottomLeft = firstVertex + row * (segments + 1) + segment;
            const uint32_t bottomRight = bottomLeft + 1, topLeft = bottomLeft + segments + 1, topRight = topLeft + 1;
            if (!(topIsPole && row + 2 == rows))
                indices.insert(indices.end(), { bottomLeft, topLeft, topRight });
            if (!(bottomIsPole && row == 0))
                indices.insert(indices.end(), { bottomLeft, topRight, bottomRight });
        }
}

// A flat disc at height y facing up (+y) or down.
void AddCap(MeshSource& mesh, float y, float radius, uint32_t segments, bool up)
{
    const Vector3f normal(0, up ? 1.0f : -1.0f, 0);
    // The cap brings its own vertices, since its flat normal differs from the side's at the rim:
    // the centre, then segments + 1 rim points, the last repeating the first.
    const uint32_t center = (uint32_t)mesh.vertices.size();
    mesh.vertices.push_back(Vector3f(0, y, 0));
    mesh.normals.push_back(normal);
    mesh.uv.push_back(Vector2f(0.5f, 0.5f));
    for (uint32_t segment = 0; segment <= segments; ++segment)
    {
        const float phi = 2.0f * kPI * segment / float(segments);
        mesh.vertices.push_back(Vector3f(std::cos(phi) * radius, y, std::sin(phi) * radius));
        mesh.normals.push_back(normal);
        mesh.uv.push_back(Vector2f(0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi)));
    }
    std::vector<uint32_t>& indices = mesh.submeshes.back().indices;
    for (uint32_t segment = 0; segment < segments; ++segment)
    {
        const uint32_t a = center + 1 + segment, b = a + 1;
        // Growing phi turns from +x to +z, counter-clockwise seen from above, so the upward cap
        // takes b before a and the downward one a before b.
        if (up)
            indices.insert(indices.end(), { center, b, a });
        else
            indices.insert(indices.end(), { center, a, b });
    }
}

// Radius 0.5, 2 high along y (-1 .. 1), 24 segments, with its two caps.
void MakeCylinder(MeshSource& mesh)
{
    const uint32_t segments = 24;
    const float radius = 0.5f;
    mesh.submeshes.push_back(MeshSourceSubMesh());
    for (uint32_t row = 0; row < 2; ++row)
        for (uint32_t segment = 0; segment <= segments; ++segment)
        {
            const float phi = 2.0f * kPI * segment / float(segments);
            const Vector3f direction(std::cos(phi), 0, std::sin(phi));
            mesh.vertices.push_back(Vector3f(direction.x * radius, row == 0 ? -1.0f : 1.0f, direction.z * radius));
            mesh.normals.push_back(direction);
            mesh.uv.push_back(Vector2f(segment / float(segments), float(row)));
        }
    // The side's vertices must come first in the mesh, as 0 is passed as their start. It gets 48
    // triangles, and each cap 24.
    AddRowTriangles(mesh.submeshes.back().indices, 0, 2, segments, false, false);
    AddCap(mesh, 1.0f, radius, segments, true);
    AddCap(mesh, -1.0f, radius, segments, false);
}

// Radius 0.5, 2 high along y: two half spheres of 8 rings each around the
// centres y = -0.5 and 0.5, the equator row twice to join them.
void MakeCapsule(MeshSource& mesh)
{
    const uint32_t segments = 24, halfRings = 8;
    const float radius = 0.5f;
    mesh.submeshes.push_back(MeshSourceSubMesh());
    uint32_t rows = 0;
    // Half 0 runs over rings 0 to 8 and half 1 over 8 to 16, so ring 8 comes twice and rows ends
    // at 18. The band between its two copies is the straight side.
    for (uint32_t half = 0; half < 2; ++half)
        for (uint32_t ring = half * halfRings; ring <= (half + 1) * halfRings; ++ring, ++rows)
        {
            const float theta = kPI * (1.0f - ring / float(2 * halfRings));
            const float centerY = half == 0 ? -0.5f : 0.5f;
            for (uint32_t segment = 0; segment <= segments; ++segment)
            {
                const float phi = 2.0f * kPI * segment / float(segments);
                const Vector3f direction(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
                const Vector3f position = direction * radius + Vector3f(0, centerY, 0);
                mesh.vertices.push_back(position);
                mesh.normals.push_back(direction);
                // v follows height, not angle: the equators at y = -0.5 and 0.5 get 0.25 and 0.75.
                mesh.uv.push_back(Vector2f(segment / float(segments), (position.y + 1.0f) * 0.5f));
            }
        }
    AddRowTriangles(mesh.submeshes.back().indices, 0, rows, segments, true, true);
}
} // namespace

// Empties mesh first and again on failure, so the caller never sees half a source. Text with no
// sections is accepted and gives an empty mesh; error may be null.
bool ParseMeshSource(const std::string& text, const std::string& sourceName, MeshSource& mesh, std::string* error)
{
    mesh = MeshSource();
    MeshSourceParser parser(sourceName, mesh);
    try
    {
        std::istringstream lines(text);
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number)
            parser.Line(line, number);
        parser.Finish();
    }
    catch (const Failure& failure)
    {
        if (error)
            *error = failure.message;
        mesh = MeshSource();
        return false;
    }
    return true;
}

// Binary mode leaves carriage returns in the text, which Line skips as white space between words.
// When the file cannot be opened, mesh keeps its old contents, unlike after a parse error.
bool ReadMeshSourceFile(const std::string& path, MeshSource& mesh, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        if (error)
            *error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseMeshSource(text.str(), path, mesh, error);
}

// Names are matched exactly, case included; an unknown one leaves mesh empty.
bool MakePrimitiveMesh(const std::string& name, MeshSource& mesh)
{
    mesh = MeshSource();
    if (name == "quad")
        MakeQuad(mesh);
    else if (name == "plane")
        MakePlane(mesh);
    else if (name == "cube")
        MakeCube(mesh);
    else if (name == "sphere")
        MakeSphere(mesh);
    else if (name == "bar")
        MakeBar(mesh);
    else if (name == "cylinder")
        MakeCylinder(mesh);
    else if (name == "capsule")
        MakeCapsule(mesh);
    else
        return false;
    return true;
}

// Channel counts and triangle lists are tested before the first edit, so those failures leave mesh
// as it was, while a refusal by SetIndices comes after the vertices and channels are set. Index
// values are not compared with the vertex count here; the parser does that for text.
bool FillMeshFromSource(const MeshSource& source, Mesh& mesh, std::string* error)
{
    const size_t n = source.vertices.size();
    auto fail = [&](const std::string& reason) {
        if (error)
            *error = reason;
        return false;
    };
    struct Channel
    {
        const char* name;
        size_t count;
    };
    const Channel channels[] = { { "normals", source.normals.size() }, { "uv", source.uv.size() }, { "uv2", source.uv2.size() },
                                 { "colors", source.colors.size() },   { "weights", source.weights.size() } };
    // A count of 0 means the channel is absent. Bind poses are left out, as they count bones, not
    // vertices.
    for (const Channel& channel : channels)
        if (channel.count != 0 && channel.count != n)
            return fail(FormatString("%zu %s for %zu vertices", channel.count, channel.name, n));
    for (const MeshSourceSubMesh& submesh : source.submeshes)
        if (!submesh.strip && submesh.indices.size() % 3 != 0)
            return fail("a submesh list of partial triangles");
    if (!mesh.SetVertices(source.vertices.data(), n))
        return fail(FormatString("%zu vertices are more than a mesh holds", n));
    mesh.SetNormals(source.normals.data(), source.normals.size());
    mesh.SetUV(source.uv.data(), source.uv.size());
    mesh.SetUV2(source.uv2.data(), source.uv2.size());
    mesh.SetColorsRGBA32(source.colors.data(), source.colors.size());
    mesh.SetBoneWeights(source.weights.data(), source.weights.size());
    mesh.SetBindposes(source.bindposes.data(), source.bindposes.size());
    mesh.SetSubMeshCount(source.submeshes.size());
    for (size_t s = 0; s < source.submeshes.size(); ++s)
    {
        const MeshSourceSubMesh& submesh = source.submeshes[s];
        if (!mesh.SetIndices(submesh.indices.data(), (uint32_t)submesh.indices.size(), (uint32_t)s,
                             kMeshRebuildCollision | (submesh.strip ? kMeshIndicesStrip : 0)))
            return fail(FormatString("submesh %zu is refused", s));
    }
    mesh.RecalculateBounds();
    return true;
}
