#pragma once
// Process-wide math constants, constant-initialized so they are usable during
// static initialization, before any engine object exists.

// Below this length a vector or quaternion counts as zero in the guarded operations.
constexpr float kEpsilon = 0.00001f;

constexpr float kPI = 3.1415927f;

constexpr float kInfinity = __builtin_huge_valf();
