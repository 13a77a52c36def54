/*
 * Keeps the engine's class identities in one macro table and expands it twice, once into an enum
 * of IDs and once into a constant array of rows, so the two cannot disagree. Code that knows a
 * class by name at compile time goes through ClassID(name), while code that holds a number
 * searches the array with FindClassTableEntry. The start-up list carries names without IDs and
 * leans on the enum to turn them into numbers. A row that is missing from that list gets no
 * registration made from its table data. Everything here is a compile-time constant, so it can be
 * used before any class is registered.
 */
#pragma once
// The engine's class table. Class IDs are stored in serialized files, so
// this table is a file-format constant: (ID, name, base class ID, abstract).
// Registered names carry no namespace.
#define ZORVA_CLASS_TABLE(X) \
    X(0, Object, -1, true) \
    X(1, GameObject, 18, false) \
    X(2, Component, 18, false) \
    X(3, LevelGameManager, 9, true) \
    X(4, Transform, 2, false) \
    X(5, TimeManager, 6, false) \
    X(6, GlobalGameManager, 9, true) \
    X(8, Behaviour, 2, true) \
    X(9, GameManager, 0, true) \
    X(11, AudioManager, 6, false) \
    X(12, ParticleAnimator, 2, false) \
    X(13, InputManager, 6, false) \
    X(15, EllipsoidParticleEmitter, 88, false) \
    X(17, Pipeline, 2, false) \
    X(18, EditorExtension, 0, false) \
    X(20, Camera, 8, false) \
    X(21, Material, 130, false) \
    X(23, MeshRenderer, 25, false) \
    X(25, Renderer, 2, true) \
    X(26, ParticleRenderer, 25, false) \
    X(27, Texture, 130, true) \
    X(28, Texture2D, 27, false) \
    X(29, Scene, 3, false) \
    X(30, RenderManager, 6, false) \
    X(33, MeshFilter, 2, false) \
    X(43, Mesh, 130, false) \
    X(45, Skybox, 8, false) \
    X(47, QualitySettings, 6, false) \
    X(48, Shader, 49, false) \
    X(49, TextAsset, 130, false) \
    X(52, NotificationManager, 6, false) \
    X(54, Rigidbody, 2, false) \
    X(55, PhysicsManager, 6, false) \
    X(56, Collider, 2, true) \
    X(57, Joint, 2, true) \
    X(59, HingeJoint, 57, false) \
    X(64, MeshCollider, 56, false) \
    X(65, BoxCollider, 56, false) \
    X(71, AnimationManager, 6, false) \
    X(74, AnimationClip, 130, false) \
    X(75, ConstantForce, 8, false) \
    X(76, WorldParticleCollider, 2, false) \
    X(78, TagManager, 6, false) \
    X(81, AudioListener, 180, false) \
    X(82, AudioSource, 180, false) \
    X(83, AudioClip, 130, false) \
    X(84, RenderTexture, 27, false) \
    X(87, MeshParticleEmitter, 88, false) \
    X(88, ParticleEmitter, 2, true) \
    X(89, Cubemap, 28, false) \
    X(92, GUILayer, 8, false) \
    X(94, ScriptMapper, 6, false) \
    X(96, TrailRenderer, 25, false) \
    X(98, DelayedCallManager, 6, false) \
    X(102, TextMesh, 2, false) \
    X(104, RenderSettings, 3, false) \
    X(108, Light, 8, false) \
    X(109, CGProgram, 49, false) \
    X(111, Animation, 8, false) \
    X(114, MonoBehaviour, 8, false) \
    X(115, MonoScript, 49, false) \
    X(116, MonoManager, 6, false) \
    X(117, Texture3D, 28, false) \
    X(119, Projector, 8, false) \
    X(120, LineRenderer, 25, false) \
    X(121, Flare, 130, false) \
    X(122, Halo, 8, false) \
    X(123, LensFlare, 8, false) \
    X(124, FlareLayer, 8, false) \
    X(125, HaloLayer, 8, false) \
    X(127, HaloManager, 3, false) \
    X(128, Font, 130, false) \
    X(129, PlayerSettings, 6, false) \
    X(130, NamedObject, 18, true) \
    X(131, GUITexture, 133, false) \
    X(132, GUIText, 133, false) \
    X(133, GUIElement, 8, true) \
    X(134, PhysicMaterial, 130, false) \
    X(135, SphereCollider, 56, false) \
    X(136, CapsuleCollider, 56, false) \
    X(137, SkinnedMeshRenderer, 25, false) \
    X(138, FixedJoint, 57, false) \
    X(140, RaycastCollider, 56, false) \
    X(141, BuildSettings, 6, false) \
    X(142, AssetBundle, 130, false) \
    X(143, CharacterController, 56, false) \
    X(144, CharacterJoint, 57, false) \
    X(145, SpringJoint, 57, false) \
    X(146, WheelCollider, 56, false) \
    X(147, ResourceManager, 6, false) \
    X(148, NetworkView, 8, false) \
    X(149, NetworkManager, 6, false) \
    X(150, PreloadData, 130, false) \
    X(153, ConfigurableJoint, 57, false) \
    X(154, TerrainCollider, 56, false) \
    X(155, MasterServerInterface, 6, false) \
    X(156, TerrainData, 130, false) \
    X(157, LightmapSettings, 3, false) \
    X(164, AudioReverbFilter, 181, false) \
    X(165, AudioHighPassFilter, 181, false) \
    X(166, AudioChorusFilter, 181, false) \
    X(167, AudioReverbZone, 8, false) \
    X(168, AudioEchoFilter, 181, false) \
    X(169, AudioLowPassFilter, 181, false) \
    X(170, AudioDistortionFilter, 181, false) \
    X(180, AudioBehaviour, 8, true) \
    X(181, AudioFilter, 8, true) \
    X(182, WindZone, 8, false) \
    X(184, SubstanceArchive, 130, false) \
    X(185, ProceduralMaterial, 21, false) \
    X(186, ProceduralTexture, 27, false) \
    X(192, OcclusionArea, 2, false) \
    X(193, Tree, 2, false)

// The start-up class list, in the order RegisterAllClasses walks it. The
// order matters only to the duplicate check: every later pass walks the
// registry by class ID.
#define ZORVA_STARTUP_CLASS_LIST(X) \
    X(GameObject) X(Component) X(LevelGameManager) X(Transform) X(TimeManager) X(GlobalGameManager) \
    X(Behaviour) X(GameManager) X(AudioManager) X(ParticleAnimator) X(InputManager) X(EllipsoidParticleEmitter) \
    X(Pipeline) X(EditorExtension) X(Camera) X(Material) X(Mesh) X(MeshRenderer) X(MeshFilter) X(Renderer) \
    X(ParticleRenderer) X(Texture) X(Texture2D) X(Scene) X(Skybox) X(QualitySettings) X(Shader) X(TextAsset) \
    X(NotificationManager) X(Rigidbody) X(PhysicsManager) X(Collider) X(Joint) X(HingeJoint) X(MeshCollider) \
    X(BoxCollider) X(ConstantForce) X(PhysicMaterial) X(SphereCollider) X(CapsuleCollider) X(FixedJoint) \
    X(RaycastCollider) X(CharacterController) X(CharacterJoint) X(SpringJoint) X(WheelCollider) \
    X(ConfigurableJoint) X(AnimationManager) X(Animation) X(AnimationClip) X(WorldParticleCollider) \
    X(TagManager) X(AudioListener) X(AudioSource) X(AudioClip) X(RenderTexture) X(MeshParticleEmitter) \
    X(ParticleEmitter) X(Cubemap) X(GUILayer) X(ScriptMapper) X(TrailRenderer) X(DelayedCallManager) \
    X(TextMesh) X(Light) X(CGProgram) X(ResourceManager) X(MonoScript) X(MonoBehaviour) X(MonoManager) \
    X(Texture3D) X(Projector) X(LineRenderer) X(Flare) X(Halo) X(LensFlare) X(FlareLayer) X(HaloLayer) \
    X(HaloManager) X(PreloadData) X(LightmapSettings) X(RenderSettings) X(TerrainCollider) X(TerrainData) \
    X(Tree) X(WindZone) X(NamedObject) X(GUIText) X(GUITexture) X(Font) X(GUIElement) X(SkinnedMeshRenderer) \
    X(BuildSettings) X(AssetBundle) X(NetworkView) X(NetworkManager) X(MasterServerInterface) \
    X(AudioReverbFilter) X(AudioHighPassFilter) X(AudioChorusFilter) X(AudioReverbZone) X(AudioEchoFilter) \
    X(AudioLowPassFilter) X(AudioDistortionFilter) X(AudioBehaviour) X(AudioFilter) X(OcclusionArea) \
    X(RenderManager) X(PlayerSettings) X(SubstanceArchive) X(ProceduralMaterial) X(ProceduralTexture)

// Each row contributes one enumerator, so X(20, Camera, 8, false) becomes ClassID_Camera = 20. The
// enum is unscoped, which lets its values pass as the plain int class IDs the registry functions
// take.
enum ClassIDType
{
// The base and the abstract flag are dropped here; they survive only in the row array below.
#define ZORVA_CLASS_ENUM(id, name, base, isAbstract) ClassID_##name = id,
    ZORVA_CLASS_TABLE(ZORVA_CLASS_ENUM)
#undef ZORVA_CLASS_ENUM
};

// Pastes the name onto the enumerator prefix, so ClassID(Camera) is ClassID_Camera, which is 20. A
// name without a table row fails to compile instead of giving a wrong number.
#define ClassID(name) ClassID_##name

// One table row as data. This is the static description of a class; ClassRecord is its counterpart
// in the registry, filled at run time.
struct ClassTableEntry
{
    int classID;
    // Points at a string literal made from the row's name, so it stays valid for the whole run and
    // nobody frees it.
    const char* name;
    // Holds an ID, not a row index. Object, the root, has -1 here, and no row carries that ID, so
    // a walk up the bases ends with a null lookup.
    int baseClassID;
    bool isAbstract;
};

// The second expansion: X(20, Camera, 8, false) becomes { 20, "Camera", 8, false }. Being
// constexpr at namespace scope, the array has internal linkage and each translation unit has its
// own, so identify a class by its ID and not by the address of its row.
constexpr ClassTableEntry kClassTable[] = {
#define ZORVA_CLASS_ROW(id, name, base, isAbstract) { id, #name, base, isAbstract },
    ZORVA_CLASS_TABLE(ZORVA_CLASS_ROW)
#undef ZORVA_CLASS_ROW
};

// Derived from the array itself, so adding or removing a row needs no count to be updated. It is
// an int to match the loop index in the search.
constexpr int kClassTableSize = sizeof(kClassTable) / sizeof(kClassTable[0]);

// The table row of a class ID, or null.
constexpr const ClassTableEntry* FindClassTableEntry(int classID)
{
    // The ID cannot serve as an index, because the numbering has gaps: no row has ID 7, so
    // Behaviour with ID 8 sits at index 7. The scan does not depend on the rows being sorted, and
    // the first match wins, so IDs must stay unique.
    for (int i = 0; i < kClassTableSize; ++i)
        if (kClassTable[i].classID == classID)
            return &kClassTable[i];
    // Reached for gaps such as 7 and for -1, the base of Object. Callers with an arbitrary ID must
    // test for null; GetPPtrTypeString, for example, then falls back to the registry's name.
    return nullptr;
}

// Compares two names exactly, including case, in a form that also works in constant expressions.
// Both pointers must be non-null and zero-terminated.
constexpr bool ClassTableNameEquals(const char* a, const char* b)
{
    // Testing only a for its end is enough: if b ends first, its zero differs from the current
    // character of a and the loop stops there.
    while (*a && *a == *b)
        ++a, ++b;
    // The names match only if both stopped at their terminator. For "Light" and "LightmapSettings"
    // the loop stops with zero against 'm', so a mere prefix is not a match.
    return *a == *b;
}
