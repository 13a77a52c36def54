/*
 * Holds the settings as plain members and describes, in one Transfer template, the names and order
 * in which they are serialized. The constructor sets defaults, a transfer may then overwrite them,
 * and CheckConsistency afterwards limits the rendering path. The getters hand back the members as
 * they stand, so a value read from data is seen without further checks, except that the
 * autorotation query tests its index. Of the fields, only the run-in-background flag has its own
 * setter.
 */
#pragma once
// The project's player settings, read from the main data file before the
// window exists: product, start-up orientation and autorotation, display
// buffer and rendering path.
#include <string>

#include "Runtime/BaseClasses/GameManager.h"

// The aspect ratios the project supports, as one serialized record.
struct AspectRatios
{
    // A member name cannot contain a colon, so the serialized names such as "4:3" exist only as
    // strings in Transfer.
    bool m_4_3;
    bool m_5_4;
    bool m_16_10;
    bool m_16_9;
    bool m_Others;

    // Supplies the record's type name, since this plain struct does not use the object class
    // macros.
    static const char* GetTypeString() { return "AspectRatios"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The five flags follow one another without alignment; PlayerSettings::Transfer aligns
        // once after the whole record.
        transfer.Transfer(m_4_3, "4:3");
        transfer.Transfer(m_5_4, "5:4");
        transfer.Transfer(m_16_10, "16:10");
        transfer.Transfer(m_16_9, "16:9");
        transfer.Transfer(m_Others, "Others");
    }
};

// Indices of GetAutorotationAllowed.
enum SettingsAutorotation
{
    kSettingsAutorotatePortrait = 0,
    kSettingsAutorotatePortraitUpsideDown,
    kSettingsAutorotateLandscapeRight,
    kSettingsAutorotateLandscapeLeft,
    // Follows the last orientation and so equals 4, which is both the array size and the first
    // index refused. A new orientation belongs above it.
    kSettingsAutorotationCount,
};

class PlayerSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Leaves the object with the defaults of Reset; both arguments go on to the base class.
    PlayerSettings(BaseAllocator* allocator, int mode);

    // Overwrites whatever was loaded or set, including a run-in-background flag changed through
    // its setter.
    void Reset() override;
    // Keeps the rendering path within 0..2.
    void CheckConsistency() override;

    // 0 portrait, 1 portrait upside down, 2 and 3 the landscapes, 4 automatic.
    int GetDefaultScreenOrientation() const { return m_DefaultScreenOrientation; }
    int GetTargetDevice() const { return m_TargetDevice; }
    int GetTargetPlatform() const { return m_TargetPlatform; }
    // 0 and 2 make the surface use the screen's content scale.
    int GetTargetResolution() const { return m_TargetResolution; }
    // Returns a reference to the member, so it must not outlive the settings object, and its text
    // changes when the settings are read again.
    const std::string& GetCompanyName() const { return m_CompanyName; }
    const std::string& GetProductName() const { return m_ProductName; }
    int GetDefaultScreenWidth() const { return m_DefaultScreenWidth; }
    int GetDefaultScreenHeight() const { return m_DefaultScreenHeight; }
    int GetDefaultWebScreenWidth() const { return m_DefaultWebScreenWidth; }
    int GetDefaultWebScreenHeight() const { return m_DefaultWebScreenHeight; }
    // Lies within 0..2 once CheckConsistency has run; the default is 1.
    int GetRenderingPath() const { return m_RenderingPath; }
    int GetDisplayResolutionDialog() const { return m_DisplayResolutionDialog; }
    // Index: SettingsAutorotation. Any other index is an error and answers false.
    bool GetAutorotationAllowed(int index) const;
    bool GetUseOSAutorotation() const { return m_UseOSAutorotation; }
    // RGBA8 instead of an RGB565 colour buffer.
    bool GetUse32BitDisplayBuffer() const { return m_Use32BitDisplayBuffer; }
    bool GetDefaultIsFullScreen() const { return m_DefaultIsFullScreen; }
    bool GetUseAlphaInDashboard() const { return m_UseAlphaInDashboard; }
    bool GetRunInBackground() const { return m_RunInBackground; }
    // Changes the flag in this object only; nothing is saved or notified here.
    void SetRunInBackground(bool run) { m_RunInBackground = run; }
    bool GetCaptureSingleScreen() const { return m_CaptureSingleScreen; }
    bool GetOverrideIPodMusic() const { return m_OverrideIPodMusic; }
    bool GetUsePlayerLog() const { return m_UsePlayerLog; }
    bool GetXboxSkinOnGPU() const { return m_XboxSkinOnGPU; }
    const AspectRatios& GetSupportedAspectRatios() const { return m_SupportedAspectRatios; }
    // The hosting page's texts; never serialized, empty in this player.
    const std::string& GetSrcValue() const { return m_SrcValue; }
    const std::string& GetAbsoluteURL() const { return m_AbsoluteURL; }

    // The order of the calls is the order of the data. Where values are stored by position,
    // moving, adding or dropping one shifts everything behind it, so the sequence and the
    // alignments must match the stored layout.
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_AndroidProfiler, "AndroidProfiler");
        // A single bool precedes the integers, so the stream is aligned before the first of them.
        transfer.Align();
        transfer.Transfer(m_DefaultScreenOrientation, "defaultScreenOrientation");
        transfer.Transfer(m_TargetDevice, "targetDevice");
        transfer.Transfer(m_TargetPlatform, "targetPlatform");
        transfer.Transfer(m_TargetResolution, "targetResolution");
        transfer.Align();
        transfer.Transfer(m_CompanyName, "companyName");
        transfer.Transfer(m_ProductName, "productName");
        transfer.Transfer(m_OtherPlatformText, "otherPlatformText");
        transfer.Transfer(m_DefaultScreenWidth, "defaultScreenWidth");
        transfer.Transfer(m_DefaultScreenHeight, "defaultScreenHeight");
        // The serialized names put "Web" at the end, unlike the member names; the strings are what
        // has to match the data.
        transfer.Transfer(m_DefaultWebScreenWidth, "defaultScreenWidthWeb");
        transfer.Transfer(m_DefaultWebScreenHeight, "defaultScreenHeightWeb");
        transfer.Transfer(m_RenderingPath, "m_RenderingPath");
        transfer.Transfer(m_DisplayResolutionDialog, "displayResolutionDialog");
        // The four elements are transferred one by one under separate names, so the data holds
        // four single flags and not an array.
        transfer.Transfer(m_AllowedAutorotate[kSettingsAutorotatePortrait], "allowedAutorotateToPortrait");
        transfer.Transfer(m_AllowedAutorotate[kSettingsAutorotatePortraitUpsideDown], "allowedAutorotateToPortraitUpsideDown");
        transfer.Transfer(m_AllowedAutorotate[kSettingsAutorotateLandscapeRight], "allowedAutorotateToLandscapeRight");
        transfer.Transfer(m_AllowedAutorotate[kSettingsAutorotateLandscapeLeft], "allowedAutorotateToLandscapeLeft");
        transfer.Transfer(m_UseOSAutorotation, "useOSAutorotation");
        transfer.Transfer(m_Use32BitDisplayBuffer, "use32BitDisplayBuffer");
        // Closes a run of six flags: four autorotation entries, the OS autorotation and the
        // display buffer.
        transfer.Align();
        transfer.Transfer(m_DefaultIsFullScreen, "defaultIsFullScreen");
        transfer.Transfer(m_UseAlphaInDashboard, "useAlphaInDashboard");
        transfer.Transfer(m_RunInBackground, "runInBackground");
        transfer.Transfer(m_CaptureSingleScreen, "captureSingleScreen");
        // This name is spelled with spaces, unlike its neighbours, and has to stay so to match
        // named data.
        transfer.Transfer(m_OverrideIPodMusic, "Override IPod Music");
        transfer.Transfer(m_UsePlayerLog, "usePlayerLog");
        // Has to be transferred although its value is not used: without it the next flag would be
        // read from this one's place.
        transfer.Transfer(m_OtherPlatformFlag, "otherPlatformFlag");
        transfer.Transfer(m_XboxSkinOnGPU, "xboxSkinOnGPU");
        // Closes a run of eight flags before the aspect ratio record begins.
        transfer.Align();
        transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
        // Pads after the record's five flags, so that whatever follows starts aligned.
        transfer.Align();
    }

private:
    bool m_AndroidProfiler;
    int m_DefaultScreenOrientation;
    int m_TargetDevice;
    int m_TargetPlatform;
    int m_TargetResolution;
    std::string m_CompanyName;
    std::string m_ProductName;
    // Read and ignored: used by another platform only.
    std::string m_OtherPlatformText;
    // The standalone size defaults to 1024 by 768, the web size below to 600 by 450.
    int m_DefaultScreenWidth;
    int m_DefaultScreenHeight;
    int m_DefaultWebScreenWidth;
    int m_DefaultWebScreenHeight;
    int m_RenderingPath;
    int m_DisplayResolutionDialog;
    // Indexed by SettingsAutorotation; Reset allows all four.
    bool m_AllowedAutorotate[kSettingsAutorotationCount];
    bool m_UseOSAutorotation;
    bool m_Use32BitDisplayBuffer;
    bool m_DefaultIsFullScreen;
    bool m_UseAlphaInDashboard;
    bool m_RunInBackground;
    bool m_CaptureSingleScreen;
    bool m_OverrideIPodMusic;
    bool m_UsePlayerLog;
    // Read and ignored: used by another platform only.
    bool m_OtherPlatformFlag;
    bool m_XboxSkinOnGPU;
    AspectRatios m_SupportedAspectRatios;
    // This text and the next are set by neither Reset nor Transfer, so they stay as the string
    // constructor leaves them.
    std::string m_SrcValue;
    std::string m_AbsoluteURL;
};

// The manager of context slot 0.
PlayerSettings& GetPlayerSettings();
// Null before the main data file is loaded.
PlayerSettings* GetPlayerSettingsPtr();
