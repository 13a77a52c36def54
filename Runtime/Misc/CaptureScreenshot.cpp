#include "Runtime/Misc/CaptureScreenshot.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstdint>
#include <vector>

namespace
{
bool gRequested = false;
std::string gRequestedPath;
CaptureScreenshotHooks gHooks = {};

// 32-bit RGBA pixels, rows bottom-up as read back from the framebuffer.
struct ScreenshotImage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// Drops the alpha byte of every pixel, in place: 24-bit RGB at the same size.
void ConvertToRGB(ScreenshotImage& image)
{
    size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    for (size_t i = 0; i < count; ++i)
    {
        image.pixels[i * 3 + 0] = image.pixels[i * 4 + 0];
        image.pixels[i * 3 + 1] = image.pixels[i * 4 + 1];
        image.pixels[i * 3 + 2] = image.pixels[i * 4 + 2];
    }
    image.pixels.resize(count * 3);
}

bool StoreScreenshot(ScreenshotImage& image, const std::string& path)
{
    ConvertToRGB(image);
    // Read back bottom row first, as images are stored; the file is top-down.
    ImageReference view(image.width, image.height, image.width * 3, kTexFormatRGB24, image.pixels.data());
    return WriteImageAsPNGFile(view, path);
}
// Why a script's file name would put the picture anywhere but inside the
// Documents folder, or name another file than the script wrote; empty when
// it is fine. A leading '/' is no escape: the name is always joined to the
// Documents folder.
std::string ScreenshotNameFault(const std::string& fileName)
{
    for (size_t i = 0; i < fileName.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(fileName[i]);
        if (c < 0x20 || c == 0x7F)
            return FormatString("the file name has a control character (0x%02X at byte %zu)", c, i);
    }
    if (fileName.empty())
        return "the file name is empty";
    size_t start = 0;
    while (start <= fileName.size())
    {
        size_t end = fileName.find('/', start);
        if (end == std::string::npos)
            end = fileName.size();
        if (fileName.compare(start, end - start, "..") == 0)
            return FormatString("the file name \"%s\" leads out of the Documents folder", fileName.c_str());
        start = end + 1;
    }
    return std::string();
}
} // namespace

CaptureScreenshotHooks SetCaptureScreenshotHooks(const CaptureScreenshotHooks& hooks)
{
    CaptureScreenshotHooks previous = gHooks;
    gHooks = hooks;
    return previous;
}

const CaptureScreenshotHooks& GetCaptureScreenshotHooks()
{
    return gHooks;
}

void QueueScreenshot(const std::string& fileName)
{
    const std::string fault = ScreenshotNameFault(fileName);
    if (!fault.empty())
    {
        ErrorString(FormatString("Screenshot not taken: %s; name a file inside the Documents folder.", fault.c_str()));
        return;
    }
    const std::string documents = gHooks.getDocumentsPath ? gHooks.getDocumentsPath() : std::string();
    // Joined to nothing, the name would be a path of its own.
    if (documents.empty())
    {
        ErrorString("Screenshot not taken: the device has no Documents folder.");
        return;
    }
    gRequestedPath = AppendPathName(documents, fileName);
    gRequested = true;
}

bool IsScreenshotRequested()
{
    return gRequested;
}

const std::string& GetRequestedScreenshotPath()
{
    return gRequestedPath;
}

void CaptureScreenshotNow()
{
    if (!gRequested)
        return;

    Rectf window = gHooks.getWindowRect != nullptr ? gHooks.getWindowRect() : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    int x = static_cast<int>(window.x);
    int y = static_cast<int>(window.y);
    int width = static_cast<int>(window.width);
    int height = static_cast<int>(window.height);

    ScreenshotImage image;
    image.width = width > 0 ? width : 0;
    image.height = height > 0 ? height : 0;
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);

    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr || !device->ReadbackPixels(x, y, image.width, image.height, image.pixels.data()))
        ErrorString("Failed to capture screen shot");
    else if (!StoreScreenshot(image, gRequestedPath))
        ErrorString("Failed to store screen shot");

    gRequested = false;
    gRequestedPath.clear();
}
