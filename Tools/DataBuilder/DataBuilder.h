#pragma once
// Writes the serialized files of a bundle from its description, through the
// engine's own classes: every object is produced by the class registry and
// reset, its type tree and default bytes come from the engine's transfer
// functors, the described fields replace single values in those bytes, and
// the result must read back through the engine's reader before it is kept.
//
// Local IDs: an object's id= when it has one; otherwise, in "mainData", a
// global manager takes its manager-context slot + 1 and every other object
// the next free ID from 18 on, and in other files the next free ID from 1
// on, in the order written. A file lists its level managers before the
// objects of its scene, since the loader takes what follows the first
// scene object as scene.
#include <cstdint>
#include <string>
#include <vector>

#include "PlatformDependent/CommonWebPlugin/Writer/ZorvaWebWriter.h"
#include "Tools/DataBuilder/BundleDescription.h"

struct BuiltObject
{
    std::string name;
    int32_t localID = 0;
    int classID = -1;
};

struct BuiltFile
{
    std::string path;
    std::vector<uint8_t> bytes;
    // The file's streamed resource image (the bytes of clips streamed from
    // it), written beside it as "<path>.streamingResourceImage"; empty for none.
    std::vector<uint8_t> streamedImage;
    // In the order the description lists them.
    std::vector<BuiltObject> objects;
};

// The engine's initialization (class registry, message identifiers, the
// manager context's classes, default tags and layers), for a program that
// has not started the engine. Does nothing when the registry already exists
// (a test program that started the engine its own way).
void InitializeDataBuilderEngine();

// Script fields are typed by the script classes' own type trees: the
// builder needs the script runtime with the bundle's assemblies. Starts it on
// managedDir (a folder named "Managed" holding the built assemblies and the
// class libraries) and loads the assemblies the bundle's MonoManager names;
// does nothing when a script manager with the engine assembly exists (a test
// program that started its own). Without it, described script fields are
// refused. On failure *error tells why.
bool StartDataBuilderScripting(const std::string& managedDir, const BundleDescription& bundle, std::string* error);
// The script manager the builder types script fields with, or null.
class MonoManager;
MonoManager* FindDataBuilderScriptingManager();
// Whether the bundle describes script behaviours, or asks for the scripts of
// every behaviour class of some assemblies.
bool DescribesScriptBehaviours(const BundleDescription& bundle);
// The option of a MonoManager description
//     m_EveryBehaviourOf = ["Game.dll"]
// adds a MonoScript object (in the manager's file, and on its m_Scripts list)
// for every behaviour class of the named assemblies that the bundle
// describes no script of yet: top-level, concrete and not generic classes
// derived from the engine's MonoBehaviour, in the assembly's order. It needs
// the script runtime of StartDataBuilderScripting with those assemblies
// loaded; the option itself is taken out of the description. On failure
// *error is "<source>:<line>: <reason>".
bool AddScriptsOfEveryBehaviour(BundleDescription& bundle, std::string* error);

// Where the files go: beside one another into a Data folder, or packed into
// one web stream (an asset bundle, or a streamed level "BuildPlayer-<name>"
// with its "BuildPlayer-<name>.sharedAssets"). The player reads a web
// stream's files from memory, where there are no resource images: there a
// clip streamed from the image (m_Stream = 2) keeps its bytes inline.
enum BundleLayout
{
    kDataFolderLayout,
    kWebStreamLayout,
};

// The files of the bundle, in the order the description names them. On
// failure *error is "<source>:<line>: <reason>" and files is empty.
//
// An AssetBundle object's "assets" and "mainAsset" lines (BundleDescription.h)
// become its table of contents: each asset's preload range is the asset and
// every object of the bundle it reaches through described references, in the
// order reached, one stretch of the preload table per asset and one for the
// main asset; the container lists the assets under lower-cased names in name
// order; the script infos are the class, namespace, assembly and properties
// hash of every script asset of the bundle. A table the description sets
// itself is written as described.
bool BuildBundleFiles(const BundleDescription& bundle, std::vector<BuiltFile>& files, std::string* error,
                      BundleLayout layout = kDataFolderLayout);

// Builds every file first, then writes them to outDir/Data/<name>.
bool BuildBundle(const BundleDescription& bundle, const std::string& outDir, std::string* error);

// The files packed, in the description's order, into a "ZorvaWeb" file of
// one level that holds them all; the options' damage switches make the
// broken containers readers must refuse. The player takes the first file
// for a bundle's when its name begins with "CustomAssetBundle" or
// "BuildPlayer-"; the builder packs whatever is described.
bool BuildWebBundleBytes(const BundleDescription& bundle, const ZorvaWebWriteOptions& options, std::vector<uint8_t>& bytes,
                         std::string* error);
bool BuildWebBundle(const BundleDescription& bundle, const std::string& path, const ZorvaWebWriteOptions& options,
                    std::string* error);

// Copies the script assemblies (*.dll, with their *.dll.mdb symbol files)
// of assemblyDir, and the runtime's configuration folder "mono" when there
// is one, into outDir/Data/Managed.
bool CopyManagedAssemblies(const std::string& assemblyDir, const std::string& outDir, std::string* error);
