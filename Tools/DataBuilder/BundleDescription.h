#pragma once
// The hand-written text form of a bundle: which serialized files it holds,
// the objects of each (class, optional name and local ID) and the field
// values that differ from the class's defaults.
//
//     # a comment runs to the end of the line
//     file "mainData"
//     object PlayerSettings
//       companyName = "Example"
//     object GameObject name=Camera
//       m_Name = "Main Camera"
//       m_Component = [ (4, @Camera.Transform) ]
//     object Transform name=Camera.Transform id=20
//       m_GameObject = @Camera
//       m_LocalPosition = (0, 1, -10)
//     object Mesh name=Crate mesh="Meshes/crate.mesh.txt" compression=1 usage=4
//     object Mesh name=Ball mesh=sphere
//     object AnimationClip name=Walk clip="Clips/walk.clip.txt"
//     object AnimationClip name=Spin clip=turn
//     object Font name=Text face="/usr/share/fonts/x.ttf" size=16 characters="32-126"
//     object Texture2D name=Text.Atlas
//       source = ("font", @Text)
//     object Shader name=Lit
//       source = "Shaders/lit.shader"
//     object TextAsset name=Notes
//       source = "Text/notes.bin"
//
// A text asset's source file is taken byte for byte (zeros and bytes that
// are no UTF-8 too); without one its text is the quoted m_Script.
//
// An asset bundle's table of contents is an object of its first file:
//
//     file "CustomAssetBundle-Props"
//     object AssetBundle id=1
//       assets = [@Crate, ("Hero", @Hero.Prefab)]
//       mainAsset = @Hero.Prefab
//
// lists the assets (under their m_Name, or the name given) and the main
// asset; the builder writes the preload table, container and script infos
// from them (Tools/DataBuilder/DataBuilder.h).
//
// One statement a line; a value whose brackets are still open goes on over
// the next lines. A later `file` line with a name already used adds to that
// file. Field paths name serialized fields, with `.` into records and
// `[i]` into existing array elements; a name that is not an identifier is
// quoted ("Override IPod Music"). Values: numbers, "strings" with the
// escapes \" \\ \n and \t, true/false, (tuples) for records, [arrays],
// @name references to objects anywhere in the bundle (@"quoted name" too)
// and null.
#include <cstdint>
#include <string>
#include <vector>

struct DescribedValue
{
    enum Kind
    {
        kNumber,
        kString,
        kBool,
        kNull,
        kReference,
        kTuple,
        kArray,
    };
    Kind kind = kNull;
    // Numbers keep their text until the field's type is known; strings their
    // unescaped contents; references the object name.
    std::string text;
    bool boolean = false;
    std::vector<DescribedValue> items;
    int line = 0;
};

struct FieldPathStep
{
    std::string field;
    // Array element indices that follow the field name, in order.
    std::vector<int64_t> indices;
};

struct FieldAssignment
{
    std::vector<FieldPathStep> path;
    // The path as written, for messages.
    std::string pathText;
    DescribedValue value;
    int line = 0;
};

struct ObjectDescription
{
    std::string className;
    // Empty when nothing refers to the object.
    std::string name;
    // 0: the builder chooses.
    int64_t localID = 0;
    std::vector<FieldAssignment> fields;
    std::string sourceName;
    int line = 0;

    // Meshes only (object Mesh mesh="file" or mesh=primitive): the text
    // form's path relative to the description's folder, or a primitive's
    // name; the compression level (0-3) and usage flags written with it.
    std::string meshSource;
    bool meshSourceIsFile = false;
    int meshCompression = 0;
    int meshUsageFlags = 0;

    // Clips only (object AnimationClip clip="file" or clip=generated): the
    // text form's path relative to the description's folder, or the name of
    // a generated clip (Tools/DataBuilder/ClipSources.h).
    std::string clipSource;
    bool clipSourceIsFile = false;

    // Fonts only (object Font face="file" size=16 characters="32-126,160-255"):
    // the face file, absolute or relative to the description's folder, the
    // pixel size (4-128) and the character ranges (empty: the default set).
    std::string fontFace;
    int fontPixelSize = 0;
    std::string fontCharacters;
};

struct FileDescription
{
    // A file name inside the bundle's Data folder ("mainData", "level0").
    std::string path;
    std::vector<ObjectDescription> objects;
    std::string sourceName;
    int line = 0;
    // file "name" format=N target=N: the serialized-file format version and
    // build target written in its header (0 and false: the player's own), for
    // files the player must refuse.
    uint32_t formatVersion = 0;
    bool hasTargetPlatform = false;
    int32_t targetPlatform = 0;
};

struct BundleDescription
{
    std::vector<FileDescription> files;
};

// Adds the statements of one description text to the bundle. sourceName is
// what messages call the text. On failure *error is "<source>:<line>: <reason>".
bool ParseBundleDescription(const std::string& text, const std::string& sourceName, BundleDescription& bundle,
                            std::string* error);
// The same for a description file; sourceName is its path.
bool ParseBundleDescriptionFile(const std::string& path, BundleDescription& bundle, std::string* error);

// "<source>:<line>: <reason>".
std::string DescriptionError(const std::string& sourceName, int line, const std::string& reason);
