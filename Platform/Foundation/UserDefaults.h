#pragma once
// The application's user defaults: a typed key-value store kept between
// runs in one file under the device's home,
// "<home>/Library/Preferences/<bundle identifier>.prefs".
//
// A value is a number, tagged with the type code of the C type it was made
// from ('c' char, 'C' unsigned char, 's' short, 'S' unsigned short, 'i' int,
// 'I' unsigned int, 'l' long, 'L' unsigned long, 'q' long long, 'Q' unsigned
// long long, 'f' float, 'd' double), or a text string.
//
// Store file format (all integers little-endian):
//   "ZUDF"                  4 bytes
//   version                 uint32, 1
//   entry count             uint32
//   entries, each:
//     key length            uint32, then the key's bytes
//     type code             1 byte: a number type code above, or '@' text
//     value                 integer codes: int64 (two's complement bits)
//                           'f': 4-byte IEEE float, 'd': 8-byte IEEE double
//                           '@': uint32 length, then the text's bytes
// The file ends right after the last entry; keys are unique. A file that
// breaks any of these rules is refused whole.
//
// The store is read on first use. A missing file gives empty defaults. A
// file that is there but cannot be read (no permission, not a regular file,
// an I/O error) gives empty defaults and one error in the log, and is never
// written over: changes stay in memory for the rest of the run, so what the
// file holds is not lost. A malformed file gives empty defaults and an
// error; before the first save replaces it, it is moved aside to
// "<store>.corrupt" (or "<store>.corrupt-2", ... when that name is taken),
// where it can be looked at. Changes stay in memory until Synchronize
// writes the file atomically.
#include <map>
#include <mutex>
#include <string>
#include <vector>

class DefaultsValue
{
public:
    static DefaultsValue Integer(char typeCode, long long value);
    static DefaultsValue Float(float value);
    static DefaultsValue Double(double value);
    static DefaultsValue String(const std::string& text);

    // One of the number type codes above.
    static bool IsNumberTypeCode(char typeCode);
    static bool IsIntegerTypeCode(char typeCode);

    bool IsNumber() const { return m_TypeCode != '@'; }
    bool IsString() const { return m_TypeCode == '@'; }
    // A number's type code as a one-character C string ("i", "f", ...);
    // "@" for text.
    const char* GetObjCType() const { return m_TypeText; }
    char GetTypeCode() const { return m_TypeCode; }

    // A number's value converted as C converts it; 0 for text.
    int IntValue() const;
    long long LongLongValue() const;
    float FloatValue() const;
    double DoubleValue() const;
    // The text; empty for a number.
    const std::string& GetUTF8String() const { return m_Text; }

    bool operator==(const DefaultsValue& other) const;
    bool operator!=(const DefaultsValue& other) const { return !(*this == other); }

private:
    DefaultsValue(char typeCode);

    char m_TypeCode;
    char m_TypeText[2];
    long long m_Integer;
    double m_Double;
    std::string m_Text;
};

typedef std::map<std::string, DefaultsValue> DefaultsDictionary;

// The store file's bytes for the values, and back. Decoding checks every
// length and count against the bytes there are before it allocates or
// reads; it returns false with a description of the first fault.
std::string EncodeUserDefaultsStore(const DefaultsDictionary& values);
bool DecodeUserDefaultsStore(const std::string& bytes, DefaultsDictionary* values, std::string* error);

class UserDefaults
{
public:
    // The application's defaults, stored at UserDefaultsStorePath() as it
    // is on first use.
    static UserDefaults& Standard();
    static std::string UserDefaultsStorePath();

    explicit UserDefaults(const std::string& storePath);

    const std::string& GetStorePath() const { return m_StorePath; }

    // False (value untouched) when the key has no value.
    bool ValueForKey(const std::string& key, DefaultsValue* value);
    void SetObject(const std::string& key, const DefaultsValue& value);
    void SetInteger(const std::string& key, long long value);
    void SetFloat(const std::string& key, float value);
    void RemoveObjectForKey(const std::string& key);
    DefaultsDictionary DictionaryRepresentation();

    // Writes the values to the store file when they changed since it was
    // read or last written. False, with an error in the log, when the file
    // cannot be written; the values stay in memory and a later call tries
    // again. False without writing when the store could not be read.
    bool Synchronize();

private:
    enum StoreState
    {
        kStoreReadable,
        // There but unreadable: never written over.
        kStoreUnreadable,
        // Malformed: moved aside before the first save.
        kStoreCorrupt,
    };

    void LoadIfNeeded();
    void MoveCorruptStoreAside();

    // Recursive: a log callback that reads the defaults may run while an
    // error about them is being logged.
    std::recursive_mutex m_Mutex;
    std::string m_StorePath;
    bool m_Loaded;
    bool m_Changed;
    StoreState m_StoreState;
    // The malformed file's identity, so that only that file is moved aside.
    unsigned long long m_CorruptDevice;
    unsigned long long m_CorruptInode;
    DefaultsDictionary m_Values;
};

// The device's preferred languages, most preferred first ("en", "pt-PT").
std::vector<std::string> PreferredLanguages();

// Test-only: forgets the standard defaults (unsaved changes included), so
// the next use reads the store again from the device's current home.
void ResetStandardUserDefaultsForTests();
