#pragma once
// Whether a frame of the default game shows a screen text as the engine
// lays it out: the text is laid out by the screen text's own layout set-up
// from the bundle's default font with the settings its element has in
// Content/*.bundle.txt, drawn here glyph by glyph from the font's atlas
// (white, blended by the atlas alpha over the background found around it)
// and compared pixel by pixel with the frame, within what a 16-bit frame
// buffer keeps of the colours. A digit that differs fails the match.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Support/PNGTestReader.h"
#include "Tools/DataBuilder/BundleDescription.h"

// Every description of the default bundle, as the build reads them.
BundleDescription ContentDescriptions();
const FieldAssignment* FieldNamed(const ObjectDescription& object, const std::string& name);

// What the frame's layout of a screen text depends on: its position in
// viewport units and its layout fields. Only pixel-correct texts in the
// default font and material are checked.
struct ShownTextElement
{
    float x = 0.0f, y = 0.0f;
    int anchor = 0, alignment = 0;
    float offsetX = 0.0f, offsetY = 0.0f;
    float lineSpacing = 1.0f, tabSize = 4.0f;
    int fontSize = 0, fontStyle = 0;
};

// The screen text of the content's game object of that name (its m_Name):
// false, and why, when there is no such object, there are two, or its text
// is one the check does not draw.
bool ContentTextElement(const BundleDescription& bundle, const std::string& gameObjectName, ShownTextElement& element,
                        std::string& error);

// The frame shows text where and as the element lays it out.
testing::AssertionResult FrameShowsText(const PNGTestImage& frame, const ShownTextElement& element, const std::string& text);
// The same for the content's game object of that name.
testing::AssertionResult FrameShowsContentText(const PNGTestImage& frame, const std::string& gameObjectName,
                                               const std::string& text);
