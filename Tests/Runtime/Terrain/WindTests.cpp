// Wind zones and the wind manager against the wind worked out here, and
// the tree component that hands the wind to its renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/Wind.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"

namespace
{
// Expected wind in double precision: x, y and z carry the directed force, w the turbulence, in the
// same order as the Vector4f it is compared with.
struct Wind
{
    double x, y, z, w;
};

// The wind of one zone, in double precision.
Wind ReferenceWind(const WindZone& zone, const AABB& box, double t)
{
    // All settings are read back from the zone itself, so a test changes the zone once and both
    // sides of the comparison follow.
    const Transform& transform = *zone.QueryComponent<Transform>();
    const Vector3f c = box.GetCenter(), e = box.GetExtent();
    // The phase moves with the box centre's x and z and with time; the centre's height plays no
    // part.
    const double theta = c.x * 0.1 + t * 3.14159265358979323846 * zone.m_WindPulseFrequency + c.z * 0.1;
    // At theta 0 the three cosines add up to 3, the peak of the pulse. With magnitude 0 the factor
    // stays at 1.
    double k = (std::cos(theta) + std::cos(0.375 * theta) + std::cos(0.05 * theta)) * 0.333 * zone.m_WindPulseMagnitude + 1;
    double d[3];
    // Any non-zero mode takes the spherical branch, which is why the table also tries 2 and -1.
    if (zone.m_Mode != 0)
    {
        const Vector3f p = transform.GetPosition();
        double distance = 0;
        for (int i = 0; i < 3; ++i)
        {
            // Gap between the zone and the box along one axis, clamped to 0 where the position
            // lies within the box's span. The squares add up to the squared distance to the
            // nearest point of the box, not to its centre.
            const double outside = std::max(0.0, std::fabs(double(p[i]) - c[i]) - e[i]);
            distance += outside * outside;
        }
        // Falloff is 1 at the zone and 0 at the radius, quadratic in distance. For the "partway"
        // row the gaps are 11, 0 and 4, so s = 1 - 137 / 400 = 0.6575.
        const double s = 1 - distance / (double(zone.m_Radius) * zone.m_Radius);
        // A box exactly at the radius counts as outside, and turbulence drops to zero along with
        // the force.
        if (s <= 0)
            return { 0, 0, 0, 0 };
        // The wind blows from the zone towards a point half an extent above the box centre. With
        // both at the origin and an extent of 1 that point is (0, 0.5, 0), so the length is still
        // non-zero and the direction is straight up.
        const double to[3] = { c.x - p.x, c.y + e.y / 2.0 - p.y, c.z - p.z };
        const double length = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
        for (int i = 0; i < 3; ++i)
            d[i] = to[i] / length;
        // Scaling k rather than the direction makes the falloff reach the turbulence too.
        k *= s;
    }
    else
    {
        // A directional zone uses only its rotation: position and radius have no effect, and there
        // is no falloff.
        const Vector3f forward = RotateVectorByQuat(transform.GetRotation(), Vector3f(0, 0, 1));
        for (int i = 0; i < 3; ++i)
            d[i] = forward[i];
    }
    return { k * zone.m_WindMain * d[0], k * zone.m_WindMain * d[1], k * zone.m_WindMain * d[2], k * zone.m_WindTurbulence };
}

// The zone works in single precision: its phase carries an error that
// grows with the phase itself.
void ExpectWind(const Wind& expected, const Vector4f& actual, const std::string& what, double phase = 0)
{
    // At phase 0 the tolerance is 1e-5. The "late" row reaches a phase of about 280, which widens
    // it to roughly 2.9e-4.
    const double tolerance = 1e-5 * (1 + std::fabs(phase) / 10);
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
    EXPECT_NEAR(expected.w, actual.w, tolerance) << what;
}

class WindTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetVirtualTime(); }
    void TearDown() override
    {
        // Ids are kept instead of pointers because some tests destroy their objects themselves; an
        // id that no longer resolves to a GameObject is skipped.
        for (int id : made)
            if (GameObject* go = dynamic_cast<GameObject*>(Object::FindInstanceInMemory(id)))
                DestroyGameObjectAndComponents(go);
        // The manager is shared between tests, so a zone still registered here would add its wind
        // to later ones.
        EXPECT_EQ(0u, WindManager::GetInstance().GetZoneCount());
    }
    // Creates a zone whose other settings keep their defaults, and records its object for
    // TearDown. The mode is a plain int so that values outside the named modes can be passed.
    WindZone& Zone(const Vector3f& position, int mode)
    {
        GameObject& go = CreateGameObject("Wind", "Transform", "WindZone", nullptr);
        made.push_back(go.GetInstanceID());
        go.QueryComponent<Transform>()->SetPosition(position);
        WindZone& zone = *go.QueryComponent<WindZone>();
        zone.m_Mode = mode;
        return zone;
    }
    std::vector<int> made;
};
} // namespace

TEST_F(WindTest, ADefaultDirectionalZoneFacingZ)
{
    WindZone& zone = Zone(Vector3f(5, 6, 7), WindZone::kDirectional);
    // 1 + 3 x 0.333 x 0.5 at phase 0.
    const Vector4f wind = zone.ComputeWindForce(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), 0.0f);
    EXPECT_NEAR(0.0f, wind.x, 1e-6f);
    EXPECT_NEAR(0.0f, wind.y, 1e-6f);
    EXPECT_NEAR(1.4995f, wind.z, 1e-6f);
    EXPECT_NEAR(1.4995f, wind.w, 1e-6f);
}

TEST_F(WindTest, ZonesOverATable)
{
    const struct
    {
        const char* what;
        int mode;
        Vector3f position;
        float yawDegrees;
        float radius, main, turbulence, magnitude, frequency;
        Vector3f centre, extent;
        float time;
    } cases[] = {
        { "directional, turned", 0, Vector3f(0, 0, 0), 90, 20, 1, 1, 0.5f, 0.01f, Vector3f(3, 1, 4), Vector3f(1, 2, 1), 12.5f },
        { "directional, late", 0, Vector3f(9, 9, 9), -30, 20, 2.5f, 0.25f, 1.5f, 0.3f, Vector3f(-40, 3, 17), Vector3f(2, 2, 2), 300.0f },
        { "spherical, inside", 1, Vector3f(1, 2, 3), 0, 20, 1, 1, 0.5f, 0.01f, Vector3f(0, 0, 0), Vector3f(5, 5, 5), 3.0f },
        { "spherical, partway", 1, Vector3f(0, 0, 0), 0, 20, 3, 2, 0.5f, 0.1f, Vector3f(12, 1, -5), Vector3f(1, 1, 1), 7.0f },
        { "spherical, at the edge", 1, Vector3f(0, 0, 0), 0, 20, 1, 1, 0.5f, 0.01f, Vector3f(21, 0, 0), Vector3f(1, 1, 1), 0.0f },
        { "spherical, beyond", 1, Vector3f(0, 0, 0), 0, 20, 1, 1, 0.5f, 0.01f, Vector3f(0, 40, 0), Vector3f(1, 1, 1), 0.0f },
        { "mode 2 is spherical", 2, Vector3f(0, 0, 0), 0, 10, 1, 1, 0.5f, 0.01f, Vector3f(4, 0, 3), Vector3f(0.5f, 1, 0.5f), 1.0f },
        { "mode -1 is spherical", -1, Vector3f(0, 0, 0), 0, 10, 1, 1, 0.5f, 0.01f, Vector3f(-4, 0, 3), Vector3f(0.5f, 1, 0.5f), 1.0f },
    };
    for (const auto& c : cases)
    {
        WindZone& zone = Zone(c.position, c.mode);
        zone.QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), c.yawDegrees * 3.14159265f / 180));
        zone.m_Radius = c.radius;
        zone.m_WindMain = c.main;
        zone.m_WindTurbulence = c.turbulence;
        zone.m_WindPulseMagnitude = c.magnitude;
        zone.m_WindPulseFrequency = c.frequency;
        const AABB box(c.centre, c.extent);
        // Needed only to size the tolerance; the reference works out its own phase.
        const double phase = c.centre.x * 0.1 + c.time * 3.14159265 * c.frequency + c.centre.z * 0.1;
        ExpectWind(ReferenceWind(zone, box, c.time), zone.ComputeWindForce(box, c.time), c.what, phase);
        DestroyGameObjectAndComponents(&zone.GetGameObject());
    }
    // Hand-worked: a spherical zone's box that holds its position gets the full pulse.
    WindZone& inside = Zone(Vector3f(0, 0, 0), 1);
    const Vector4f full = inside.ComputeWindForce(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), 0.0f);
    EXPECT_NEAR(1.4995f, full.w, 1e-6f);
    EXPECT_NEAR(1.4995f, full.y, 1e-6f) << "blowing towards the box's upper half";
    // Exact equality holds because an outside zone yields a plain zero. The gap is 21 - 1 = 20, so
    // this also requires a default radius of no more than 20.
    EXPECT_EQ(0.0f, inside.ComputeWindForce(AABB(Vector3f(21, 0, 0), Vector3f(1, 1, 1)), 0.0f).w)
        << "a nearest point 20 away is outside";
}

TEST_F(WindTest, TheManagerAddsTheRegisteredZonesAtTheLevelTime)
{
    WindZone& a = Zone(Vector3f(0, 0, 0), 0);
    WindZone& b = Zone(Vector3f(2, 0, 1), 1);
    // A different strength keeps the two zones' shares distinguishable in the sum.
    b.m_WindMain = 3.0f;
    AdvanceGameTimeTo(0.3);
    const double t = GetTimeManager().GetTimeSinceLevelLoad();
    // At time 0 a manager that ignored the clock would still match, so the test stops here if time
    // has not moved.
    ASSERT_GT(t, 0.0);
    const AABB box(Vector3f(4, 1, 6), Vector3f(1, 1, 1));
    const auto sum = [&](std::initializer_list<const WindZone*> zones) {
        Wind total{ 0, 0, 0, 0 };
        for (const WindZone* zone : zones)
        {
            // The level time is rounded to float first, so that rounding does not show up as a
            // difference.
            const Wind w = ReferenceWind(*zone, box, float(t));
            total = { total.x + w.x, total.y + w.y, total.z + w.z, total.w + w.w };
        }
        return total;
    };
    WindManager& manager = WindManager::GetInstance();
    EXPECT_EQ(2u, manager.GetZoneCount());
    ExpectWind(sum({ &a, &b }), manager.ComputeWindForce(box), "both zones");
    a.SetEnabled(false);
    ExpectWind(sum({ &b }), manager.ComputeWindForce(box), "a disabled zone");
    // Enabling the zone again must bring its wind back, which the next comparison checks while the
    // other zone drops out.
    a.SetEnabled(true);
    b.GetGameObject().Deactivate(0);
    ExpectWind(sum({ &a }), manager.ComputeWindForce(box), "an inactive object");
    DestroyGameObjectAndComponents(&a.GetGameObject());
    ExpectWind({ 0, 0, 0, 0 }, manager.ComputeWindForce(box), "no zone");
    // The second zone's object still exists but is inactive, so the count covers active zones
    // only.
    EXPECT_EQ(0u, manager.GetZoneCount());
}

TEST_F(WindTest, ATreeHandsTheWindAtItsBoundsToItsRenderer)
{
    WindZone& zone = Zone(Vector3f(0, 0, 0), 0);
    zone.QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.4f));
    AdvanceGameTimeTo(0.25);
    GameObject& tree = CreateGameObject("Tree", "Transform", "MeshFilter", "MeshRenderer", "Tree", nullptr);
    made.push_back(tree.GetInstanceID());
    // Away from the origin, the world bounds shift the phase by 3 - 1.2 = 1.8, so using the mesh's
    // local bounds would give a different wind.
    tree.QueryComponent<Transform>()->SetPosition(Vector3f(30, 2, -12));
    Mesh* mesh = Object::Produce<Mesh>();
    const Vector3f points[3] = { Vector3f(-1, 0, -1), Vector3f(1, 0, 1), Vector3f(0, 5, 0) };
    mesh->SetVertices(points, 3);
    const uint32_t triangle[3] = { 0, 1, 2 };
    mesh->SetTrianglesFromScript(triangle, 3, 0, false);
    mesh->RecalculateBounds();
    tree.QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
    MeshRenderer& renderer = *tree.QueryComponent<MeshRenderer>();
    // A property set earlier is cleared.
    renderer.GetCustomProperties().AddVector(GetShaderPropertyID("_Old"), Vector4f(1, 2, 3, 4));

    tree.SendMessageToComponents(kOnWillRenderObject);
    AABB bounds;
    renderer.GetWorldAABB(bounds);
    const Wind expected = ReferenceWind(zone, bounds, float(GetTimeManager().GetTimeSinceLevelLoad()));
    const MaterialPropertyBlock& block = renderer.GetCustomProperties();
    // One vector entry takes 24 bytes: two 4-byte integers, the property id and the kind, then
    // four floats. A leftover _Old entry would make the block larger. The check is fatal because
    // the copies below read exactly these bytes.
    ASSERT_EQ(24, block.GetUsedBytes());
    int32_t header[2];
    float values[4];
    std::memcpy(header, block.GetBytes(), 8);
    std::memcpy(values, block.GetBytes() + 8, 16);
    EXPECT_EQ(GetShaderPropertyID("_Wind"), header[0]);
    EXPECT_EQ(int(MaterialPropertyBlock::kKindVector), header[1]);
    ExpectWind(expected, Vector4f(values[0], values[1], values[2], values[3]), "the renderer's _Wind");

    // Without a mesh renderer nothing happens.
    GameObject& bare = CreateGameObject("Bare", "Transform", "Tree", nullptr);
    made.push_back(bare.GetInstanceID());
    // There is nothing to compare here: the step passes if the message is handled without a
    // renderer to write to.
    bare.SendMessageToComponents(kOnWillRenderObject);
    // The tree goes before the mesh, so its filter never refers to a destroyed mesh. The test
    // created the mesh and has to destroy it, as TearDown handles only the recorded game objects.
    DestroyGameObjectAndComponents(&tree);
    DestroySingleObject(mesh);
}
