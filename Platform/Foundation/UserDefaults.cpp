/*
 * Keeps an app's settings as typed values in memory and saves them as one small binary store under
 * the simulated device's home folder. The public calls of UserDefaults take the object's lock and
 * load the store on first use, then work on the dictionary in memory. Changes reach the disk only
 * through Synchronize, which encodes the whole dictionary and replaces the file. What the load
 * found decides what a save may do: a file that could not be read is left alone, and a malformed
 * one is first moved aside where possible.
 */
#include "Platform/Foundation/UserDefaults.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/SimulatedDevice.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sys/stat.h>

// A store starts with a 12-byte header: these four bytes, the version at offset 4 and the entry
// count at offset 8. The entries follow without padding.
static const char kStoreMagic[4] = { 'Z', 'U', 'D', 'F' };
static const uint32_t kStoreVersion = 1;
// The smallest entry: empty key, type code and a 4-byte float.
static const size_t kSmallestEntrySize = 4 + 1 + 4;

// DefaultsValue

DefaultsValue::DefaultsValue(char typeCode)
    : m_TypeCode(typeCode)
    , m_Integer(0)
    , m_Double(0.0)
{
    // Keeps the code as a terminated one-character string beside the plain character.
    m_TypeText[0] = typeCode;
    m_TypeText[1] = '\0';
}

bool DefaultsValue::IsIntegerTypeCode(char typeCode)
{
    // strchr also matches the terminator of its string, so a zero code has to be refused first.
    return typeCode != '\0' && std::strchr("cCsSiIlLqQ", typeCode) != NULL;
}

bool DefaultsValue::IsNumberTypeCode(char typeCode)
{
    return IsIntegerTypeCode(typeCode) || typeCode == 'f' || typeCode == 'd';
}

DefaultsValue DefaultsValue::Integer(char typeCode, long long value)
{
    // A code outside the integer set falls back to 'q', so the result always reads as an integer.
    DefaultsValue result(IsIntegerTypeCode(typeCode) ? typeCode : 'q');
    result.m_Integer = value;
    return result;
}

DefaultsValue DefaultsValue::Float(float value)
{
    DefaultsValue result('f');
    // Widening a float to double is exact, so FloatValue later gives back the same number.
    result.m_Double = value;
    return result;
}

DefaultsValue DefaultsValue::Double(double value)
{
    DefaultsValue result('d');
    result.m_Double = value;
    return result;
}

DefaultsValue DefaultsValue::String(const std::string& text)
{
    DefaultsValue result('@');
    result.m_Text = text;
    return result;
}

long long DefaultsValue::LongLongValue() const
{
    // Text is not parsed: a string such as "12" gives 0 here and in DoubleValue.
    if (IsString())
        return 0;
    if (IsIntegerTypeCode(m_TypeCode))
        return m_Integer;
    // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<long long>(m_Double);
}

int DefaultsValue::IntValue() const
{
    return static_cast<int>(LongLongValue());
}

double DefaultsValue::DoubleValue() const
{
    if (IsString())
        return 0.0;
    if (IsIntegerTypeCode(m_TypeCode))
        return static_cast<double>(m_Integer);
    return m_Double;
}

float DefaultsValue::FloatValue() const
{
    return static_cast<float>(DoubleValue());
}

// Values of different type codes are never equal, even when the numbers match: 1 stored as 'i'
// differs from 1 stored as 'q'.
bool DefaultsValue::operator==(const DefaultsValue& other) const
{
    if (m_TypeCode != other.m_TypeCode)
        return false;
    if (IsString())
        return m_Text == other.m_Text;
    if (IsIntegerTypeCode(m_TypeCode))
        return m_Integer == other.m_Integer;
    // Compares bits rather than numbers, so a NaN equals an identical NaN, while 0.0 and -0.0
    // differ.
    return std::memcmp(&m_Double, &other.m_Double, sizeof(m_Double)) == 0;
}

// Store encoding

template <typename T>
static void PutLittleEndian(std::string& out, T value)
{
    // Shifting out the lowest byte first makes the file independent of the host's byte order: the
    // 32-bit value 0x01020304 is written as 04 03 02 01.
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

static void PutUInt32(std::string& out, uint32_t value)
{
    PutLittleEndian(out, value);
}

static void PutUInt64(std::string& out, uint64_t value)
{
    PutLittleEndian(out, value);
}

static void PutBytes(std::string& out, const std::string& bytes)
{
    // The length comes first as four bytes, so keys and texts may hold any byte, including zero.
    PutUInt32(out, static_cast<uint32_t>(bytes.size()));
    out += bytes;
}

// Writes the header, then for each entry the key, its type code and a value whose size follows
// from that code. A store holding only the key "a" with a 'q' integer takes 26 bytes: 12 for the
// header, 5 for the key, 1 for the code and 8 for the value. ReadValue must stay in step with the
// branches below.
std::string EncodeUserDefaultsStore(const DefaultsDictionary& values)
{
    std::string out(kStoreMagic, sizeof(kStoreMagic));
    PutUInt32(out, kStoreVersion);
    PutUInt32(out, static_cast<uint32_t>(values.size()));
    for (const auto& entry : values)
    {
        const DefaultsValue& value = entry.second;
        PutBytes(out, entry.first);
        out.push_back(value.GetTypeCode());
        if (value.IsString())
        {
            PutBytes(out, value.GetUTF8String());
        }
        else if (value.GetTypeCode() == 'f')
        {
            float f = value.FloatValue();
            uint32_t bits;
            std::memcpy(&bits, &f, sizeof(bits));
            PutUInt32(out, bits);
        }
        else if (value.GetTypeCode() == 'd')
        {
            double d = value.DoubleValue();
            uint64_t bits;
            std::memcpy(&bits, &d, sizeof(bits));
            PutUInt64(out, bits);
        }
        else
        {
            // Integers of every code take eight bytes, whatever their nominal width. A negative
            // value goes out as its two's complement, so -1 becomes eight FF bytes.
            PutUInt64(out, static_cast<uint64_t>(value.LongLongValue()));
        }
    }
    return out;
}

namespace
{
// Reads the store's fields, refusing anything past the end of the bytes.
class StoreReader
{
public:
    // Only a reference to the bytes is kept, so the string must outlive the reader and stay
    // unchanged.
    explicit StoreReader(const std::string& bytes)
        : m_Bytes(bytes)
        , m_Offset(0)
    {
    }

    // The reads advance the offset only after checking the size, so it never passes the end and
    // this subtraction cannot wrap.
    size_t Remaining() const { return m_Bytes.size() - m_Offset; }
    size_t Offset() const { return m_Offset; }

    template <typename T>
    bool ReadLittleEndian(T* value)
    {
        // On too few bytes neither the offset nor the output changes.
        if (Remaining() < sizeof(T))
            return false;
        T result = 0;
        // Going through unsigned char stops a byte of 0x80 or more from being sign-extended over
        // the higher bytes.
        for (size_t i = 0; i < sizeof(T); ++i)
            result |= static_cast<T>(static_cast<unsigned char>(m_Bytes[m_Offset + i])) << (8 * i);
        m_Offset += sizeof(T);
        *value = result;
        return true;
    }

    bool ReadUInt32(uint32_t* value) { return ReadLittleEndian(value); }
    bool ReadUInt64(uint64_t* value) { return ReadLittleEndian(value); }

    bool ReadByte(char* value)
    {
        if (Remaining() < 1)
            return false;
        *value = m_Bytes[m_Offset++];
        return true;
    }

    // A length-prefixed run of bytes; the length is checked before copying.
    bool ReadBytes(std::string* value)
    {
        uint32_t length;
        // When the length is too large, its own four bytes have already been consumed, so the
        // offset no longer marks the start of the field.
        if (!ReadUInt32(&length) || length > Remaining())
            return false;
        value->assign(m_Bytes, m_Offset, length);
        m_Offset += length;
        return true;
    }

private:
    const std::string& m_Bytes;
    size_t m_Offset;
};
}

// Always returns false, so a decoding step can report and leave in one statement. The error text
// is optional.
static bool DecodeFailure(std::string* error, const std::string& what, size_t offset)
{
    if (error != NULL)
        *error = what + " at byte " + std::to_string(offset);
    return false;
}

// Any code other than '@', 'f' and 'd' is read as an eight-byte integer, so the caller must have
// rejected unknown codes before. The output is assigned only on success.
static bool ReadValue(StoreReader& reader, char typeCode, DefaultsValue* value)
{
    if (typeCode == '@')
    {
        std::string text;
        if (!reader.ReadBytes(&text))
            return false;
        *value = DefaultsValue::String(text);
        return true;
    }
    if (typeCode == 'f')
    {
        uint32_t bits;
        if (!reader.ReadUInt32(&bits))
            return false;
        float f;
        std::memcpy(&f, &bits, sizeof(f));
        *value = DefaultsValue::Float(f);
        return true;
    }
    uint64_t bits;
    if (!reader.ReadUInt64(&bits))
        return false;
    if (typeCode == 'd')
    {
        double d;
        std::memcpy(&d, &bits, sizeof(d));
        *value = DefaultsValue::Double(d);
    }
    else
    {
        *value = DefaultsValue::Integer(typeCode, static_cast<long long>(bits));
    }
    return true;
}

bool DecodeUserDefaultsStore(const std::string& bytes, DefaultsDictionary* values, std::string* error)
{
    // The size test comes first, since the comparison reads four bytes.
    if (bytes.size() < sizeof(kStoreMagic) || std::memcmp(bytes.data(), kStoreMagic, sizeof(kStoreMagic)) != 0)
        return DecodeFailure(error, "not a user defaults store", 0);

    StoreReader reader(bytes);
    // Steps over the four bytes just compared; the size check above means this read cannot fail.
    uint32_t skipped;
    reader.ReadUInt32(&skipped);
    uint32_t version, count;
    if (!reader.ReadUInt32(&version))
        return DecodeFailure(error, "truncated header", reader.Offset());
    if (version != kStoreVersion)
        return DecodeFailure(error, "unsupported version " + std::to_string(version), 4);
    if (!reader.ReadUInt32(&count))
        return DecodeFailure(error, "truncated header", reader.Offset());
    // Bounds the loop before it starts, and dividing avoids an overflowing product. With 20 bytes
    // left and 9 as the smallest entry, a count above 2 is refused.
    if (count > reader.Remaining() / kSmallestEntrySize)
        return DecodeFailure(error, "entry count " + std::to_string(count) + " exceeds the file", 8);

    // Entries gather in a local dictionary, so a failure part way leaves the caller's values
    // untouched.
    DefaultsDictionary result;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Errors name the start of the entry, because a failed read may already have moved the
        // offset into it.
        size_t start = reader.Offset();
        std::string key;
        char typeCode;
        if (!reader.ReadBytes(&key) || !reader.ReadByte(&typeCode))
            return DecodeFailure(error, "truncated entry", start);
        // The code has just been consumed, so its own position is one byte back.
        if (typeCode != '@' && !DefaultsValue::IsNumberTypeCode(typeCode))
            return DecodeFailure(error, "unknown value type", reader.Offset() - 1);
        // A placeholder that ReadValue overwrites when it succeeds.
        DefaultsValue value = DefaultsValue::String(std::string());
        if (!ReadValue(reader, typeCode, &value))
            return DecodeFailure(error, "truncated value", start);
        // emplace does not replace an existing key, so a duplicate shows up as a failed insertion
        // and the whole store is refused.
        if (!result.emplace(key, value).second)
            return DecodeFailure(error, "repeated key", start);
    }
    if (reader.Remaining() != 0)
        return DecodeFailure(error, "unexpected bytes after the last entry", reader.Offset());

    values->swap(result);
    return true;
}

// UserDefaults

std::string UserDefaults::UserDefaultsStorePath()
{
    // An empty home gives an empty path, which the rest of the class takes as memory only. Homes
    // "/h" and "/h/" lead to the same path.
    SimulatedDevice& device = SimulatedDevice::Get();
    std::string home = device.GetHomeFolder();
    if (home.empty())
        return std::string();
    if (home[home.size() - 1] != '/')
        home += '/';
    return home + "Library/Preferences/" + device.GetBundleIdentifier() + ".prefs";
}

static std::mutex gStandardMutex;
static std::unique_ptr<UserDefaults> gStandard;

// The path is worked out when the object is first made; a later change of home folder or bundle
// identifier has no effect until the object is reset.
UserDefaults& UserDefaults::Standard()
{
    std::lock_guard<std::mutex> lock(gStandardMutex);
    if (!gStandard)
        gStandard.reset(new UserDefaults(UserDefaultsStorePath()));
    return *gStandard;
}

// Destroys the shared object, so references obtained from Standard before this call must not be
// used again. The next call to Standard builds a new one.
void ResetStandardUserDefaultsForTests()
{
    std::lock_guard<std::mutex> lock(gStandardMutex);
    gStandard.reset();
}

UserDefaults::UserDefaults(const std::string& storePath)
    : m_StorePath(storePath)
    , m_Loaded(false)
    , m_Changed(false)
    , m_StoreState(kStoreReadable)
    , m_CorruptDevice(0)
    , m_CorruptInode(0)
{
}

// Callers must hold m_Mutex. The constructor does not touch the disk; the first access does.
void UserDefaults::LoadIfNeeded()
{
    if (m_Loaded)
        return;
    // Set before reading, so a failed load is neither repeated nor logged again.
    m_Loaded = true;
    // Without a home the defaults live in memory only.
    if (m_StorePath.empty())
        return;

    std::string bytes, error;
    ReadFileResult result = ReadWholeFile(m_StorePath, &bytes, &error);
    // No file yet is the ordinary first run: empty defaults, and saving is allowed.
    if (result == kReadFileMissing)
        return;
    if (result == kReadFileOK && DecodeUserDefaultsStore(bytes, &m_Values, &error))
        return;
    m_Values.clear();
    if (result != kReadFileOK)
    {
        // The contents may be intact, so this state makes Synchronize refuse to write for the life
        // of the object.
        m_StoreState = kStoreUnreadable;
        ErrorString(FormatString("User defaults could not be read from %s (%s); starting with empty defaults, "
                                 "which are kept in memory only so that the store is not written over.",
                                 m_StorePath.c_str(), error.c_str()));
        return;
    }
    // Remembers which file was malformed by device and inode, so that MoveCorruptStoreAside can
    // tell it from a later file at the same path.
    struct stat info;
    if (lstat(m_StorePath.c_str(), &info) == 0)
    {
        m_CorruptDevice = info.st_dev;
        m_CorruptInode = info.st_ino;
    }
    m_StoreState = kStoreCorrupt;
    ErrorString(FormatString("User defaults could not be read from %s (%s); starting with empty defaults.",
                             m_StorePath.c_str(), error.c_str()));
}

// The first free name of "<store>.corrupt", "<store>.corrupt-2", ...
static std::string FreeCorruptName(const std::string& storePath)
{
    const int kMostCopies = 1000;
    struct stat info;
    for (int copy = 1; copy <= kMostCopies; ++copy)
    {
        std::string name = storePath + ".corrupt";
        if (copy > 1)
            name += "-" + std::to_string(copy);
        // Only ENOENT counts as free; another lstat error, such as a denied permission, does not.
        // lstat does not follow links, so a dangling link also takes its name.
        if (lstat(name.c_str(), &info) != 0 && errno == ENOENT)
            return name;
    }
    return std::string();
}

void UserDefaults::MoveCorruptStoreAside()
{
    // Cleared first, so the move is tried once; if the write after it fails, the next Synchronize
    // goes straight to writing.
    m_StoreState = kStoreReadable;
    // Another writer may have replaced the malformed file meanwhile; its
    // file is an ordinary store and is saved over as usual.
    struct stat info;
    if (lstat(m_StorePath.c_str(), &info) != 0 || info.st_dev != m_CorruptDevice || info.st_ino != m_CorruptInode)
        return;
    std::string aside = FreeCorruptName(m_StorePath);
    // A failed move is logged but does not stop the save that follows.
    if (!aside.empty() && rename(m_StorePath.c_str(), aside.c_str()) == 0)
        WarningString(FormatString("The damaged user defaults store %s was kept as %s.", m_StorePath.c_str(),
                                   aside.c_str()));
    else
        ErrorString(FormatString("The damaged user defaults store %s could not be kept aside (%s); it is replaced.",
                                 m_StorePath.c_str(), aside.empty() ? "every name is taken" : std::strerror(errno)));
}

// A null output only asks whether the key exists. When the key is missing the output keeps its old
// value.
bool UserDefaults::ValueForKey(const std::string& key, DefaultsValue* value)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    LoadIfNeeded();
    DefaultsDictionary::const_iterator found = m_Values.find(key);
    if (found == m_Values.end())
        return false;
    if (value != NULL)
        *value = found->second;
    return true;
}

void UserDefaults::SetObject(const std::string& key, const DefaultsValue& value)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    LoadIfNeeded();
    DefaultsDictionary::iterator found = m_Values.find(key);
    if (found == m_Values.end())
        m_Values.emplace(key, value);
    else
        found->second = value;
    // Marked even when the new value equals the old one, so the next Synchronize writes the file.
    m_Changed = true;
}

void UserDefaults::SetInteger(const std::string& key, long long value)
{
    SetObject(key, DefaultsValue::Integer('q', value));
}

void UserDefaults::SetFloat(const std::string& key, float value)
{
    SetObject(key, DefaultsValue::Float(value));
}

void UserDefaults::RemoveObjectForKey(const std::string& key)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    LoadIfNeeded();
    // Removing an absent key changes nothing and causes no write.
    if (m_Values.erase(key) != 0)
        m_Changed = true;
}

DefaultsDictionary UserDefaults::DictionaryRepresentation()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    LoadIfNeeded();
    // The caller gets a copy, which later changes do not affect and which needs no lock.
    return m_Values;
}

bool UserDefaults::Synchronize()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    LoadIfNeeded();
    // With nothing to save this succeeds without touching the disk, even when there is no home
    // folder.
    if (!m_Changed)
        return true;
    if (m_StorePath.empty())
    {
        ErrorString("User defaults cannot be saved: the device has no home folder.");
        return false;
    }
    // Said once, when it was read.
    if (m_StoreState == kStoreUnreadable)
        return false;
    // Has to come before the write, which would otherwise replace the malformed file before it
    // could be kept.
    if (m_StoreState == kStoreCorrupt)
        MoveCorruptStoreAside();

    std::string error;
    if (!WriteFileAtomically(m_StorePath, EncodeUserDefaultsStore(m_Values), &error))
    {
        ErrorString(FormatString("User defaults could not be saved to %s (%s).", m_StorePath.c_str(), error.c_str()));
        return false;
    }
    // Reached only after a successful write; a failed save leaves the flag set, so the next call
    // tries again.
    m_Changed = false;
    return true;
}

std::vector<std::string> PreferredLanguages()
{
    // Holds at most one entry, the device's language, and is empty when none is set.
    std::vector<std::string> languages;
    std::string language = SimulatedDevice::Get().GetLanguage();
    if (!language.empty())
        languages.push_back(language);
    return languages;
}
