#pragma once
// The SHA-1 digest of every assembly of a bundle's managed folder, which the
// data builder writes beside them and the player checks before the script
// runtime opens one: a missing assembly would leave every script of it
// unbound, and a damaged one can stop the runtime itself while it binds
// classes, so either is refused at start-up. One line an assembly, in the
// form the sha1sum tool reads: 40 hex digits, two spaces, the file's name.
#include <string>

// "Assemblies.sha1", in the managed folder.
extern const char* const kAssemblyDigestsFileName;

// Writes the list for every *.dll of the folder, by name; false with the
// reason when the folder cannot be read or the list written.
bool WriteAssemblyDigests(const std::string& managedFolder, std::string* error);

// The start-up failure line of the first listed assembly that is missing
// or whose digest differs, or of a list that cannot be read; "" when every
// one is as built, and for a folder without a list (nothing to check
// against). Assemblies are named by their folder's last name
// ("Managed/Game.dll").
std::string CheckAssemblyDigests(const std::string& managedFolder);
