#include "Runtime/Misc/EngineClasses.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Terrain/TerrainHooks.h"

// Every class built with IMPLEMENT_CLASS, whatever its area. A class that is
// built joins this list; the start-up list registers the others from their
// table rows.
#define ZORVA_BUILT_CLASS_LIST(X) \
    X(EditorExtension) X(NamedObject) X(GameObject) X(Component) X(GameManager) X(GlobalGameManager) \
    X(LevelGameManager) X(TagManager) X(NotificationManager) X(Behaviour) X(DelayedCallManager) X(Transform) \
    X(InputManager) X(TimeManager) X(RenderManager) X(TextAsset) X(MonoScript) X(MonoBehaviour) X(MonoManager) \
    X(ResourceManager) X(PlayerSettings) X(PreloadData) X(BuildSettings) X(QualitySettings) X(AssetBundle) \
    X(Texture) X(Texture2D) X(Cubemap) X(Texture3D) X(Mesh) X(AnimationClip) X(Animation) X(AnimationManager) X(Font) X(TextMesh) X(RenderTexture) X(LightmapSettings) \
    X(Renderer) X(MeshRenderer) X(MeshFilter) X(ParticleEmitter) X(EllipsoidParticleEmitter) X(MeshParticleEmitter) X(ParticleAnimator) X(WorldParticleCollider) \
    X(SkinnedMeshRenderer) X(ParticleRenderer) \
    X(LineRenderer) X(TrailRenderer) \
    X(GUIElement) X(GUILayer) X(GUIText) X(GUITexture) \
    X(Camera) X(Light) X(RenderSettings) X(Scene) X(Shader) X(CGProgram) X(Material) X(ScriptMapper) \
    X(SubstanceArchive) X(ProceduralMaterial) X(ProceduralTexture) \
    X(Skybox) X(Projector) X(Flare) X(LensFlare) X(FlareLayer) X(Halo) X(HaloLayer) X(HaloManager) X(OcclusionArea) X(Pipeline) \
    X(PhysicsManager) X(Rigidbody) X(Collider) X(BoxCollider) X(SphereCollider) X(CapsuleCollider) X(PhysicMaterial) \
    X(ConstantForce) X(Joint) X(HingeJoint) X(FixedJoint) X(SpringJoint) X(CharacterJoint) X(ConfigurableJoint) X(CharacterController) X(WheelCollider) \
    X(MeshCollider) X(RaycastCollider) \
    X(AudioManager) X(AudioClip) X(AudioBehaviour) X(AudioListener) X(AudioSource) X(AudioFilter) X(AudioLowPassFilter) \
    X(AudioHighPassFilter) X(AudioEchoFilter) X(AudioDistortionFilter) X(AudioChorusFilter) X(AudioReverbFilter) X(AudioReverbZone) \
    X(TerrainData) X(TerrainCollider) X(WindZone) X(Tree) X(NetworkManager) X(NetworkView) \
    X(MasterServerInterface)

// Named directly rather than through the classes' headers: the reference
// alone is what pulls each class's object file out of its library.
#define ZORVA_DECLARE_CLASS_CALLBACKS(name) extern "C" void RegisterClassCallbacks_##name();
ZORVA_BUILT_CLASS_LIST(ZORVA_DECLARE_CLASS_CALLBACKS)
#undef ZORVA_DECLARE_CLASS_CALLBACKS

namespace
{
const BuiltClass kBuiltClasses[] = {
#define ZORVA_BUILT_CLASS_ENTRY(name) { ClassID(name), &RegisterClassCallbacks_##name },
    ZORVA_BUILT_CLASS_LIST(ZORVA_BUILT_CLASS_ENTRY)
#undef ZORVA_BUILT_CLASS_ENTRY
};
} // namespace

void RegisterAllClasses()
{
    RegisterStartupClasses(kBuiltClasses, sizeof(kBuiltClasses) / sizeof(kBuiltClasses[0]));
    // Physics destroys broken joints through the object model's checks.
    SetPhysicsDestroyImmediate(&DestroyObjectImmediateChecked);
    // The terrain's imposter camera is made and destroyed by the player's utilities.
    TerrainGameObjectHooks terrainHooks;
    terrainHooks.createGameObjectWithHideFlags = [](const std::string& name, int hideFlags,
                                                    const char* const* componentNames) -> GameObject* {
        GameObject& go = CreateGameObjectWithHideFlags(name, hideFlags, "Transform", nullptr);
        if (componentNames != nullptr)
            AddComponents(go, componentNames);
        return &go;
    };
    terrainHooks.destroyObjectImmediateChecked = [](Object* object, bool force) {
        return DestroyObjectImmediateChecked(object, force);
    };
    SetTerrainGameObjectHooks(terrainHooks);
}
