#pragma once
// Where to touch the screen to reach a board cell or a named object of a
// built bundle's scene: the device-script point (from the screen's top
// left, in the player's landscape orientation) of the world point, as the
// scene's camera projects it.
#include <string>
#include <vector>

// The board's grid as the game lays it out: the centre of cell (column, row)
// is at x = (column + 0.5) * width - offsetX, y = (row + 0.5) * height -
// offsetY.
struct BoardGrid
{
    float cellWidth = 1.335f;
    float cellHeight = 1.727f;
    float offsetX = 13.36f;
    float offsetY = 12.95f;
    // The board surface the touch's ray meets.
    float depth = 2.6f;
};

struct TouchPointRequest
{
    enum Kind
    {
        // A cell's centre.
        kCell,
        // Where a placement's drag ends for an object to land in the cell:
        // the palette's preview stands one row above the touched cell, so
        // this is the centre of the cell one row below.
        kPlacement,
        // A named object's centre (its transform's position).
        kObject,
        // A world point.
        kWorld,
        // An object of a prefab of the scene's shared assets, the prefab's
        // top object cloned at a position turned by Euler angles (degrees,
        // applied z, then x, then y) as a script's clone of it stands:
        // name is the path from the prefab's top ("Top/Child/Part").
        kPrefab,
        // The same for a prefab placed in a cell as the palette leaves a
        // board object: at the cell's centre on the board, turned half
        // round its z axis.
        kPlaced,
    };
    Kind kind = kCell;
    int column = 0;
    int row = 0;
    std::string name;
    // The world point, or the prefab's position, and its turn.
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float angleX = 0.0f, angleY = 0.0f, angleZ = 0.0f;
};

struct ScreenPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

// Reads the command line's requests ("cell C R", "place C R", "object
// NAME", "world X Y Z", "prefab PATH X Y Z AX AY AZ", "placed PATH C R"),
// in order; false with the reason when a word does not fit.
bool ParseTouchPointRequests(const std::vector<std::string>& words, std::vector<TouchPointRequest>& requests,
                             std::string& error);

// The scene of a bundle, read through the engine's loader: its game
// objects, transforms and cameras, and the game objects of the files it
// refers to (the prefabs of its shared assets); behaviours are not loaded.
class TouchPointScene
{
public:
    // dataFolder is the bundle's Data folder; scene is the build's scene
    // index (0 the main data file, then level0, ...). width by height is the
    // screen as the user sees it in landscape (width at least height).
    // cameraName picks the camera when the scene has more than one.
    bool Open(const std::string& dataFolder, int scene, int width, int height, const std::string& cameraName,
              std::string& error);
    // The point of a request; false with the reason (no such object, a name
    // that more than one object carries, a point behind the camera or off
    // the screen).
    bool PointOf(const TouchPointRequest& request, const BoardGrid& grid, ScreenPoint& point, std::string& error) const;
    // The same for a world point.
    bool PointOfWorld(float x, float y, float z, ScreenPoint& point, std::string& error) const;

private:
    std::string m_File;
    int m_Width = 0;
    int m_Height = 0;
    // Instance IDs of the scene's cameras and game objects.
    int m_Camera = 0;
    std::vector<int> m_GameObjects;
    std::vector<int> m_AssetObjects;
};

// Engine start-up for the tool and its tests (once per process).
void InitializeTouchPointEngine();

// The text a request's point prints as: "x y" with two decimals.
std::string FormatScreenPoint(const ScreenPoint& point);
