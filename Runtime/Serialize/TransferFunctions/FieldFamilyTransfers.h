#pragma once
// The field families whose types belong to other areas (animation curves
// and clip records, packed bit vectors): each type's Transfer member calls
// the matching function here, so the visiting order and names live in one
// place. The member names are those the functions use.
#include "Runtime/Serialize/SerializeTraits.h"

// Keyframe ("Keyframe"): members "time", "value", "inSlope", "outSlope";
// the value and slopes are floats, Vector3f or Quaternionf.
template<class Keyframe, class TransferFunction>
void TransferKeyframe(Keyframe& key, TransferFunction& transfer)
{
    transfer.Transfer(key.time, "time");
    transfer.Transfer(key.value, "value");
    transfer.Transfer(key.inSlope, "inSlope");
    transfer.Transfer(key.outSlope, "outSlope");
}

// AnimationCurve ("AnimationCurve", version 2): the keys ("m_Curve", a
// GrowableArray of keyframes), "m_PreInfinity" and "m_PostInfinity". Float
// keys are plain records, so they are read in one piece; a read ends by
// dropping the curve's cached evaluation range. Curves hold no references.
template<class Curve, class TransferFunction>
void TransferAnimationCurve(Curve& curve, TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(curve.m_Curve, "m_Curve", 1);
    transfer.Transfer(curve.m_PreInfinity, "m_PreInfinity", 1);
    transfer.Transfer(curve.m_PostInfinity, "m_PostInfinity", 1);
    if (transfer.IsReading())
        curve.InvalidateCache();
}

// PackedBitVector of quantised floats: "m_NumItems", "m_Range", "m_Start",
// "m_Data" (bytes), "m_BitSize", Align.
template<class Vector, class TransferFunction>
void TransferPackedBitVectorFloat(Vector& vector, TransferFunction& transfer)
{
    transfer.Transfer(vector.m_NumItems, "m_NumItems");
    transfer.Transfer(vector.m_Range, "m_Range");
    transfer.Transfer(vector.m_Start, "m_Start");
    transfer.Transfer(vector.m_Data, "m_Data");
    transfer.Transfer(vector.m_BitSize, "m_BitSize");
    transfer.Align();
}

// PackedBitVector of integers: "m_NumItems", "m_Data", "m_BitSize", Align.
template<class Vector, class TransferFunction>
void TransferPackedBitVectorInt(Vector& vector, TransferFunction& transfer)
{
    transfer.Transfer(vector.m_NumItems, "m_NumItems");
    transfer.Transfer(vector.m_Data, "m_Data");
    transfer.Transfer(vector.m_BitSize, "m_BitSize");
    transfer.Align();
}

// Plain PackedBitVector: "m_NumItems", "m_Data", Align.
template<class Vector, class TransferFunction>
void TransferPackedBitVectorPlain(Vector& vector, TransferFunction& transfer)
{
    transfer.Transfer(vector.m_NumItems, "m_NumItems");
    transfer.Transfer(vector.m_Data, "m_Data");
    transfer.Align();
}

// An animation clip's event record.
template<class Event, class TransferFunction>
void TransferAnimationEvent(Event& event, TransferFunction& transfer)
{
    transfer.Transfer(event.time, "time");
    transfer.Transfer(event.functionName, "functionName");
    transfer.Transfer(event.data, "data");
    transfer.Transfer(event.objectReferenceParameter, "objectReferenceParameter");
    transfer.Transfer(event.floatParameter, "floatParameter");
    transfer.Transfer(event.intParameter, "intParameter");
    transfer.Transfer(event.messageOptions, "messageOptions");
}

// An animation clip's curve record: the curve and what it animates.
template<class CurveRecord, class TransferFunction>
void TransferAnimationCurveRecord(CurveRecord& record, TransferFunction& transfer)
{
    transfer.Transfer(record.curve, "curve");
    transfer.Transfer(record.attribute, "attribute");
    transfer.Transfer(record.path, "path");
    transfer.Transfer(record.classID, "classID");
    transfer.Transfer(record.script, "script");
}

// An animation clip's compressed rotation curve.
template<class CompressedCurve, class TransferFunction>
void TransferCompressedAnimationCurve(CompressedCurve& curve, TransferFunction& transfer)
{
    transfer.Transfer(curve.m_Path, "m_Path");
    transfer.Transfer(curve.m_Times, "m_Times");
    transfer.Transfer(curve.m_Values, "m_Values");
    transfer.Transfer(curve.m_Slopes, "m_Slopes");
    transfer.Transfer(curve.m_PreInfinity, "m_PreInfinity");
    transfer.Transfer(curve.m_PostInfinity, "m_PostInfinity");
}
