// Typed access to the properties of any holder: one getter per value type reads a property as that
// type, one setter per value type sets it, creating the property when it is missing. The getters go
// through the holder's overridable lookup, so they see inherited values of exemplar-backed holders
// and exemplar resources; a setter that finds an inherited property changes that shared property.
#pragma once

#include <vector>

#include "persist/interfaces/kw_persist_resource_key.h"

class cIKWString;
class cIVXPropertyHolder;

// A fraction in which 1.0 stands for one hundred percent.
struct VX9Percentage {
    constexpr VX9Percentage() = default;
    constexpr VX9Percentage(float fraction) : value(fraction) {} // NOLINT: a float by design
    constexpr operator float() const { return value; }           // NOLINT
    float value = 0.0f;
};
inline constexpr VX9Percentage kVX9PercentageZero{0.0f};
inline constexpr VX9Percentage kVX9PercentageOneHundred{1.0f};

class cVXPropertyHelp {
public:
    // Scalars convert between scalar types by the variant's rules; arrays never give a scalar. False
    // when the property is missing or the value cannot be given as the type; `out` is then untouched.
    static bool GetPropertyValue(const cIVXPropertyHolder* holder, uint32 id, bool& out);
    static bool GetPropertyValue(const cIVXPropertyHolder* holder, uint32 id, uint8& out);
    static bool GetPropertyValue(const cIVXPropertyHolder* holder, uint32 id, int16& out);
    static bool GetPropertyValue(const cIVXPropertyHolder* holder, uint32 id, uint16& out);
    static bool GetPropertyValue(const cIVXPropertyHolder* holder, uint32 id, int32& out);
    static bool GetPropertyValue(const cIVXPropertyHolder* holder, uint32 id, uint32& out);
    static bool GetPropertyValue(const cIVXPropertyHolder* holder, uint32 id, int64& out);
    static bool GetPropertyValue(const cIVXPropertyHolder* holder, uint32 id, float& out);
    static bool GetPropertyValue(const cIVXPropertyHolder* holder, uint32 id, double& out);
    // True only for a text value (or a held string object); other values are converted to text into
    // `out` and give false.
    static bool GetPropertyValue(const cIVXPropertyHolder* holder, uint32 id, cIKWString& out);
    // The first three elements of an unsigned 32-bit array as type, group and instance; false for any
    // other value.
    static bool GetPropertyValue(const cIVXPropertyHolder* holder, uint32 id, cKWPersistResourceKey& out);
    // An integer or float value times 0.01; false for any other type.
    static bool GetPropertyValue(const cIVXPropertyHolder* holder, uint32 id, VX9Percentage& out);
    // The elements of an array of that element type, with no spare capacity; a scalar gives an empty
    // vector and true; an array of another element type gives an empty vector and false.
    static bool GetPropertyValue(const cIVXPropertyHolder* holder, uint32 id, std::vector<uint8>& out);
    static bool GetPropertyValue(const cIVXPropertyHolder* holder, uint32 id, std::vector<uint32>& out);
    static bool GetPropertyValue(const cIVXPropertyHolder* holder, uint32 id, std::vector<int32>& out);
    static bool GetPropertyValue(const cIVXPropertyHolder* holder, uint32 id, std::vector<float>& out);
    static bool GetPropertyValue(const cIVXPropertyHolder* holder, uint32 id, std::vector<bool>& out);
    static bool GetPropertyValue(const cIVXPropertyHolder* holder, uint32 id, std::vector<int64>& out);

    static void SetPropertyValue(cIVXPropertyHolder* holder, uint32 id, bool value);
    static void SetPropertyValue(cIVXPropertyHolder* holder, uint32 id, uint8 value);
    static void SetPropertyValue(cIVXPropertyHolder* holder, uint32 id, int32 value);
    static void SetPropertyValue(cIVXPropertyHolder* holder, uint32 id, uint32 value);
    static void SetPropertyValue(cIVXPropertyHolder* holder, uint32 id, int64 value);
    static void SetPropertyValue(cIVXPropertyHolder* holder, uint32 id, float value);
    static void SetPropertyValue(cIVXPropertyHolder* holder, uint32 id, const cIKWString& value);
    static void SetPropertyValue(cIVXPropertyHolder* holder, uint32 id, const std::vector<uint8>& value);
    static void SetPropertyValue(cIVXPropertyHolder* holder, uint32 id, const std::vector<uint32>& value);
    static void SetPropertyValue(cIVXPropertyHolder* holder, uint32 id, const std::vector<int32>& value);
    static void SetPropertyValue(cIVXPropertyHolder* holder, uint32 id, const std::vector<float>& value);
    static void SetPropertyValue(cIVXPropertyHolder* holder, uint32 id, const std::vector<int64>& value);
};
