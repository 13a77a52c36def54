/*
 * Turns script text into a DeviceScript in one pass. LoadDeviceScript reads a bounded file and
 * hands its text to ParseDeviceScript, which cuts it into lines and gives each to one Parser. The
 * Parser remembers what earlier lines did (time, fingers down, lifecycle state, closing verb), so
 * lines must reach it in file order. The first broken rule throws a ScriptFault from however deep;
 * ParseDeviceScript catches it, adds name and line, and leaves the caller an empty script.
 */
#include "Platform/Shell/DeviceScript.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdint>
#include <iterator>
#include <limits>
#include <sys/stat.h>

namespace
{
const double kLatestTime = 1000000.0;
const double kLongestMovie = 3600.0;
const int kHighestFinger = 99;
const int kHighestTapCount = 99;

// Why a line is refused; thrown within the parser only.
struct ScriptFault
{
    // Holds the reason alone; the script's name and the line number are put in front where it is
    // caught.
    std::string reason;
};

// Being noreturn, it can end a function that must return a value, as in TouchPhaseNamed, and code
// after a failed check may rely on the check.
[[noreturn]] void Refuse(const std::string& reason)
{
    throw ScriptFault{reason};
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A run of blanks separates just once, and blanks at either end add no field: " 1  done " gives
// "1" and "done".
std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        const size_t start = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        // Nothing is left after trailing blanks, so `start` equals the line's size and no empty
        // field is added.
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// Decimal numbers only: no hexadecimal, infinity or not-a-number spellings.
bool ParseDecimal(const std::string& field, double* value)
{
    if (field.empty() || field.find_first_not_of("0123456789+-.eE") != std::string::npos ||
        field.find_first_of("0123456789") == std::string::npos)
        return false;
    const char* begin = field.c_str();
    const char* end = begin + field.size();
    // from_chars accepts a minus but no leading plus, so the plus is stepped over here.
    if (*begin == '+')
        ++begin;
    double parsed = 0.0;
    const std::from_chars_result result = std::from_chars(begin, end, parsed);
    // The character check lets "1-2" through; from_chars stops after the "1", and the end pointer
    // shows the rest was not used. "1e999" comes back as a range error.
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

// With nothing but digits in the field, from_chars uses all of it, so no end check is needed; a
// number too big for int comes back as an error. Both limits are allowed values, and `value` is
// left alone on failure.
bool ParseWholeNumber(const std::string& field, int low, int high, int* value)
{
    if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int parsed = 0;
    const std::from_chars_result result = std::from_chars(field.data(), field.data() + field.size(), parsed);
    if (result.ec != std::errc() || parsed < low || parsed > high)
        return false;
    *value = parsed;
    return true;
}

// A number that must also fit the single-precision value it becomes.
double NumberField(const std::string& field, const char* what)
{
    double value = 0.0;
    if (!ParseDecimal(field, &value))
        Refuse(FormatString("%s is not a number: '%s'", what, field.c_str()));
    // Converting a double beyond float's range is undefined, so "1e39" is refused here, before
    // ParseTouch casts its coordinates.
    if (std::fabs(value) > std::numeric_limits<float>::max())
        Refuse(FormatString("%s is out of range: '%s'", what, field.c_str()));
    return value;
}

double RangedField(const std::string& field, const char* what, double low, double high)
{
    const double value = NumberField(field, what);
    if (value < low || value > high)
        Refuse(FormatString("%s must lie between %g and %g, got '%s'", what, low, high, field.c_str()));
    return value;
}

// The counts include the time and the verb: "0.5 accel 0 0 -1" has 5 fields.
void ExpectFieldCount(const std::vector<std::string>& fields, size_t lowest, size_t highest, const char* usage)
{
    if (fields.size() < lowest || fields.size() > highest)
        Refuse(FormatString("expected %s", usage));
}

std::string ResolveEscapes(const std::string& text)
{
    std::string resolved;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\')
        {
            resolved += text[i];
            continue;
        }
        if (i + 1 == text.size())
            Refuse("a backslash ends the text");
        // Stepping past the escaped character keeps it from being read again: two backslashes and
        // an n give one backslash and an n, not a new line.
        const char escaped = text[++i];
        if (escaped == 'n')
            resolved += '\n';
        else if (escaped == 't')
            resolved += '\t';
        else if (escaped == '\\')
            resolved += '\\';
        else
            Refuse(FormatString("unknown escape '\\%c' in text", escaped));
    }
    return resolved;
}

TouchPhase TouchPhaseNamed(const std::string& name)
{
    static const char* const kNames[] = {"began", "moved", "stationary", "ended", "cancelled"};
    // The names are indexed by phase value, so they must stand in the enum's order; this checks
    // their number, not their order.
    static_assert(std::size(kNames) == kTouchPhaseCancelled + 1, "one name per touch phase");
    for (int phase = kTouchPhaseBegan; phase <= kTouchPhaseCancelled; ++phase)
    {
        if (name == kNames[phase])
            return static_cast<TouchPhase>(phase);
    }
    Refuse(FormatString("unknown touch phase '%s' (began, moved, stationary, ended or cancelled)", name.c_str()));
}

// One row of the lifecycle table, which ParseLifecycle walks as a small state machine: resign
// takes 0 to 1, background 1 to 2, foreground 2 to 1 and become 1 to 0. `needsText` finishes the
// message when the state is wrong.
struct LifecycleVerb
{
    const char* name;
    DeviceEventKind kind;
    // -1: any state; else the state it needs and the one it leaves.
    int needs;
    int leaves;
    const char* needsText;
};

// States: 0 active, 1 inactive, 2 background (the system's values).
const LifecycleVerb kLifecycleVerbs[] = {
    {"resign", kDeviceEventResignActive, 0, 1, "the application active"},
    {"become", kDeviceEventBecomeActive, 1, 0, "the application inactive (after resign or foreground)"},
    {"background", kDeviceEventEnterBackground, 1, 2, "the application inactive (after resign)"},
    {"foreground", kDeviceEventEnterForeground, 2, 1, "the application in the background"},
    {"memory", kDeviceEventMemoryWarning, -1, -1, ""},
    {"terminate", kDeviceEventTerminate, -1, -1, ""},
};

// Reads one line at a time into the script it was given, appending events as it goes. A fault can
// leave that script partly filled, so the caller must drop it after a throw.
class Parser
{
public:
    explicit Parser(DeviceScript& script) : m_Script(script) {}

    void ParseLine(const std::string& line, int lineNumber);

private:
    DeviceEvent& NewEvent(DeviceEventKind kind);
    void ParseTouch(const std::vector<std::string>& fields);
    void ParseVector(const std::vector<std::string>& fields, DeviceEventKind kind, const char* usage);
    void ParseMotion(const std::vector<std::string>& fields);
    void ParseLocation(const std::vector<std::string>& fields);
    void ParseText(const std::string& line);
    void ParseMovie(const std::vector<std::string>& fields);
    bool ParseLifecycle(const std::vector<std::string>& fields);

    DeviceScript& m_Script;
    double m_Time = 0.0;
    int m_Line = 0;
    // The time as the script spelled it, for messages; empty until the first event line, which has
    // no earlier time to be compared with.
    std::string m_PreviousTimeText;
    // Indexed by finger number, 0 to kHighestFinger.
    std::vector<bool> m_FingerDown = std::vector<bool>(kHighestFinger + 1, false);
    // The lifecycle state, in the numbers of kLifecycleVerbs; 0 because the application starts
    // active.
    int m_State = 0;
    int m_LastLine = 0;
    // Set once `end` or `terminate` is read; from then on another event line is refused. It points
    // at text that lives as long as the program.
    const char* m_LastVerb = nullptr;
};

// Stamps the event with the current line's time and number, so ParseLine must have set both. The
// reference holds until the next event is added, since growth moves the events; callers fill in
// the value at once.
DeviceEvent& Parser::NewEvent(DeviceEventKind kind)
{
    DeviceEvent event = DeviceEvent();
    event.time = m_Time;
    event.line = m_Line;
    event.kind = kind;
    m_Script.events.push_back(event);
    return m_Script.events.back();
}

void Parser::ParseLine(const std::string& line, int lineNumber)
{
    // Read as unsigned, bytes from 0x80 up, such as those of UTF-8 text, do not look negative and
    // pass. Comment lines are checked too.
    for (unsigned char c : line)
    {
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            Refuse(FormatString("control character 0x%02X", c));
    }
    const std::vector<std::string> fields = SplitFields(line);
    if (fields.empty() || fields[0][0] == '#')
        return;
    // Tested after the return above, so blank lines and comments may still follow the closing
    // verb.
    if (m_LastVerb != nullptr)
        Refuse(FormatString("nothing may follow '%s' (line %d)", m_LastVerb, m_LastLine));

    double time = 0.0;
    // ParseDecimal allows a sign, so signs are refused here first, "+1" and "-0" included.
    if (fields[0][0] == '-' || fields[0][0] == '+' || !ParseDecimal(fields[0], &time))
        Refuse(FormatString("expected a time in seconds, got '%s'", fields[0].c_str()));
    if (time > kLatestTime)
        Refuse(FormatString("time %s is beyond %.0f seconds", fields[0].c_str(), kLatestTime));
    // Equal times pass, so several events can share one moment and keep their file order.
    if (!m_PreviousTimeText.empty() && time < m_Time)
        Refuse(FormatString("time %s is before the time of the line before (%s)", fields[0].c_str(), m_PreviousTimeText.c_str()));
    // Set before the verb is read, because NewEvent and the motion and location samples take their
    // time from here.
    m_Time = time;
    m_Line = lineNumber;
    m_PreviousTimeText = fields[0];

    if (fields.size() < 2)
        Refuse("expected a verb after the time");
    const std::string& verb = fields[1];
    if (verb == "touch")
        ParseTouch(fields);
    else if (verb == "accel")
        ParseVector(fields, kDeviceEventAcceleration, "<time> accel <x> <y> <z>");
    else if (verb == "gyro")
        ParseVector(fields, kDeviceEventGyro, "<time> gyro <x> <y> <z>");
    else if (verb == "motion")
        ParseMotion(fields);
    else if (verb == "location")
        ParseLocation(fields);
    else if (verb == "text")
        ParseText(line);
    else if (verb == "done")
    {
        ExpectFieldCount(fields, 2, 2, "nothing after 'done'");
        NewEvent(kDeviceEventDone);
    }
    else if (verb == "movie")
        ParseMovie(fields);
    else if (verb == "orientation")
    {
        ExpectFieldCount(fields, 3, 3, "<time> orientation <1-6>");
        int orientation = 0;
        if (!ParseWholeNumber(fields[2], 1, 6, &orientation))
            Refuse(FormatString("orientation must be a whole number from 1 to 6, got '%s'", fields[2].c_str()));
        NewEvent(kDeviceEventOrientation).orientation = orientation;
    }
    else if (verb == "end")
    {
        ExpectFieldCount(fields, 2, 2, "nothing after 'end'");
        // The end makes no event; its time is kept in the script itself.
        m_Script.hasEndTime = true;
        m_Script.endTime = m_Time;
        m_LastVerb = "end";
        m_LastLine = m_Line;
    }
    else if (!ParseLifecycle(fields))
        Refuse(FormatString("unknown verb '%s'", verb.c_str()));
}

// Checks a finger's line against what earlier lines did with that finger, then records both the
// event and the finger's new state.
void Parser::ParseTouch(const std::vector<std::string>& fields)
{
    // The phase decides how many fields are right, so it must be there before the counts can be
    // checked.
    if (fields.size() < 3)
        Refuse("expected <time> touch <phase> <finger> ...");
    const TouchPhase phase = TouchPhaseNamed(fields[2]);
    if (phase == kTouchPhaseBegan)
        ExpectFieldCount(fields, 6, 7, "<time> touch began <finger> <x> <y> [<taps>]");
    else if (phase == kTouchPhaseMoved)
        ExpectFieldCount(fields, 6, 6, "<time> touch moved <finger> <x> <y>");
    else
        ExpectFieldCount(fields, 4, 4, FormatString("<time> touch %s <finger>", fields[2].c_str()).c_str());

    int finger = 0;
    if (!ParseWholeNumber(fields[3], 0, kHighestFinger, &finger))
        Refuse(FormatString("finger must be a whole number from 0 to %d, got '%s'", kHighestFinger, fields[3].c_str()));
    if (phase == kTouchPhaseBegan && m_FingerDown[finger])
        Refuse(FormatString("finger %d is already down", finger));
    if (phase != kTouchPhaseBegan && !m_FingerDown[finger])
        Refuse(FormatString("finger %d is not down", finger));

    FingerChange change = FingerChange();
    change.finger = finger;
    change.phase = phase;
    // Each touch event carries 1 unless a `began` line gives a count; later lines for the finger
    // do not repeat that count.
    change.tapCount = 1;
    // Only began and moved have coordinates; the four-field phases leave the location as
    // initialised.
    if (fields.size() >= 6)
        change.location = MakeViewPoint(static_cast<float>(NumberField(fields[4], "x")), static_cast<float>(NumberField(fields[5], "y")));
    // Seven fields can only be a `began` line, as the counts above allow no other phase that many.
    if (fields.size() == 7 && !ParseWholeNumber(fields[6], 1, kHighestTapCount, &change.tapCount))
        Refuse(FormatString("taps must be a whole number from 1 to %d, got '%s'", kHighestTapCount, fields[6].c_str()));

    // Ended and cancelled free the number, so a later line may put the same finger down again.
    m_FingerDown[finger] = phase == kTouchPhaseBegan || phase == kTouchPhaseMoved || phase == kTouchPhaseStationary;
    NewEvent(kDeviceEventTouch).touch = change;
}

void Parser::ParseVector(const std::vector<std::string>& fields, DeviceEventKind kind, const char* usage)
{
    // Time, verb and three numbers. The axis names serve only the messages, so a bad second number
    // is reported as y.
    ExpectFieldCount(fields, 5, 5, usage);
    static const char* const kAxes[] = {"x", "y", "z"};
    double values[3];
    for (int i = 0; i < 3; ++i)
        values[i] = NumberField(fields[2 + i], kAxes[i]);
    DeviceEvent& event = NewEvent(kind);
    std::memcpy(event.vector, values, sizeof(values));
}

void Parser::ParseMotion(const std::vector<std::string>& fields)
{
    // Time and verb, then 13 numbers: v[0] to v[3] are the attitude, v[4] to v[6] the rotation
    // rate, v[7] to v[9] gravity and v[10] to v[12] the user acceleration.
    ExpectFieldCount(fields, 15, 15, "<time> motion <qx> <qy> <qz> <qw> <rx> <ry> <rz> <gx> <gy> <gz> <ux> <uy> <uz>");
    static const char* const kNames[] = {"qx", "qy", "qz", "qw", "rx", "ry", "rz", "gx", "gy", "gz", "ux", "uy", "uz"};
    double v[13];
    for (int i = 0; i < 13; ++i)
        v[i] = NumberField(fields[2 + i], kNames[i]);
    DeviceMotion motion = DeviceMotion();
    motion.attitude = AttitudeQuaternion{v[0], v[1], v[2], v[3]};
    motion.rotationRate = RotationRate{v[4], v[5], v[6]};
    motion.gravity = MotionVector{v[7], v[8], v[9]};
    motion.userAcceleration = MotionVector{v[10], v[11], v[12]};
    motion.timestamp = m_Time;
    // The index is taken before the sample is added, so it is the place the sample is about to
    // fill: with two motions stored, `detail` is 2. Locations and texts do the same, and the two
    // steps must stay in this order.
    NewEvent(kDeviceEventMotion).detail = m_Script.motions.size();
    m_Script.motions.push_back(motion);
}

void Parser::ParseLocation(const std::vector<std::string>& fields)
{
    // The word forms have three fields and must be tried first; the count check for coordinates
    // below would refuse them.
    if (fields.size() == 3 && fields[2] == "fail")
    {
        NewEvent(kDeviceEventLocationFailure);
        return;
    }
    if (fields.size() == 3 && (fields[2] == "on" || fields[2] == "off"))
    {
        NewEvent(kDeviceEventLocationServices).enabled = fields[2] == "on";
        return;
    }
    // Time, verb, latitude and longitude make 4; each optional value adds one and needs those
    // before it.
    ExpectFieldCount(fields, 4, 7,
                     "<time> location <latitude> <longitude> [<altitude> [<horizontal accuracy> [<vertical accuracy>]]]"
                     ", or <time> location fail, on or off");
    LocationFix fix = LocationFix();
    fix.latitude = RangedField(fields[2], "latitude", -90, 90);
    fix.longitude = RangedField(fields[3], "longitude", -180, 180);
    if (fields.size() > 4)
        fix.altitude = NumberField(fields[4], "altitude");
    if (fields.size() > 5)
        fix.horizontalAccuracy = NumberField(fields[5], "horizontal accuracy");
    if (fields.size() > 6)
        fix.verticalAccuracy = NumberField(fields[6], "vertical accuracy");
    fix.timestamp = m_Time;
    NewEvent(kDeviceEventLocation).detail = m_Script.locations.size();
    m_Script.locations.push_back(fix);
}

// Works on the raw line, since split fields would lose the blanks inside the text. For "1 text
// hi", with two blanks, the loop stops at index 6, the text starts at 7, and the result is " hi"
// with its own leading blank.
void Parser::ParseText(const std::string& line)
{
    // The text starts after the one blank that follows the verb, the second field.
    size_t i = 0;
    for (int field = 0; field < 2; ++field)
    {
        // Needs no bound: ParseLine has already found two fields in this line, so a character that
        // is not blank lies ahead.
        while (IsBlank(line[i]))
            ++i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
    }
    const size_t textStart = i + 1;
    // Refuses both "1 text" and "1 text " with a single trailing blank; a second blank would count
    // as text.
    if (textStart >= line.size())
        Refuse("expected <time> text <characters>");
    std::string text = ResolveEscapes(line.substr(textStart));
    NewEvent(kDeviceEventText).detail = m_Script.texts.size();
    m_Script.texts.push_back(std::move(text));
}

void Parser::ParseMovie(const std::vector<std::string>& fields)
{
    if (fields.size() != 4 || fields[2] != "length")
        Refuse("expected <time> movie length <seconds>");
    const double seconds = NumberField(fields[3], "movie length");
    if (!(seconds > 0 && seconds <= kLongestMovie))
        Refuse(FormatString("movie length must be more than 0 and at most %g seconds, got '%s'", kLongestMovie,
                            fields[3].c_str()));
    NewEvent(kDeviceEventMovieLength).vector[0] = seconds;
}

// False means only that the verb is not in the table, which ParseLine reports as unknown. A known
// verb used wrongly throws instead.
bool Parser::ParseLifecycle(const std::vector<std::string>& fields)
{
    for (const LifecycleVerb& verb : kLifecycleVerbs)
    {
        if (fields[1] != verb.name)
            continue;
        if (fields.size() != 2)
            Refuse(FormatString("expected nothing after '%s'", verb.name));
        // Verbs with -1 skip both the check and the change, so a memory warning leaves the state
        // as it was.
        if (verb.needs >= 0 && m_State != verb.needs)
            Refuse(FormatString("'%s' needs %s", verb.name, verb.needsText));
        if (verb.leaves >= 0)
            m_State = verb.leaves;
        // Terminate closes the script as `end` does, but it also makes an event and sets no end
        // time.
        if (verb.kind == kDeviceEventTerminate)
        {
            m_LastVerb = verb.name;
            m_LastLine = m_Line;
        }
        NewEvent(verb.kind);
        return true;
    }
    return false;
}
}

// Fills a local script and moves it out only when every line has passed, so the caller never sees
// half a script.
bool ParseDeviceScript(const std::string& text, const std::string& name, DeviceScript* script, std::string* error)
{
    DeviceScript parsed;
    parsed.name = name;
    Parser parser(parsed);
    int lineNumber = 0;
    size_t start = 0;
    // `<=` gives the last line its turn when no new line ends it. Text that does end with one
    // yields a final empty line, which is skipped like other blank lines, and so does empty text,
    // which parses to a script without events.
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Lines may end in CR LF; left in place, the carriage return would be refused as a control
        // character.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Skipped lines count too, so messages give the number an editor shows.
        ++lineNumber;
        try
        {
            parser.ParseLine(line, lineNumber);
        }
        catch (const ScriptFault& fault)
        {
            *script = DeviceScript();
            script->name = name;
            *error = FormatString("%s:%d: %s", name.c_str(), lineNumber, fault.reason.c_str());
            return false;
        }
        start = end + 1;
    }
    // Growth leaves up to twice the room the events need.
    parsed.events.shrink_to_fit();
    parsed.motions.shrink_to_fit();
    parsed.locations.shrink_to_fit();
    parsed.texts.shrink_to_fit();
    *script = std::move(parsed);
    error->clear();
    return true;
}

// Tells three outcomes apart: unreadable, too large, or text for the parser. A file that does not
// open leaves `readable` false.
bool LoadDeviceScript(const std::string& path, DeviceScript* script, std::string* error, size_t mostBytes)
{
    std::string text;
    bool readable = false;
    bool tooLarge = false;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        // The size is only a hint: devices and pipes have none, and a file
        // may grow while it is read. The read stops one byte past the limit.
        struct stat info;
        // A regular file already over the limit is refused without reading any of it.
        if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > mostBytes)
            tooLarge = true;
        char buffer[65536];
        size_t count;
        // With a limit of 10 bytes and 8 read, at most 3 more are asked for; an eleventh byte
        // proves the file too large, while exactly 10 still pass. The loop stops once over the
        // limit, so the amount asked for does not reach zero.
        while (!tooLarge && (count = std::fread(buffer, 1, std::min(sizeof(buffer), mostBytes + 1 - text.size()), file)) > 0)
        {
            text.append(buffer, count);
            tooLarge = text.size() > mostBytes;
        }
        // A folder opens but does not read.
        readable = tooLarge || !std::ferror(file);
        // The stream's error flag had to be read before this, as the stream is gone afterwards.
        std::fclose(file);
    }
    if (!readable || tooLarge)
    {
        *script = DeviceScript();
        script->name = path;
        if (tooLarge)
            *error = FormatString("%s: larger than the %zu bytes a device script may have", path.c_str(), mostBytes);
        else
            *error = FormatString("%s: cannot be read", path.c_str());
        return false;
    }
    // The path becomes the script's name, so faults found while parsing also begin with it.
    return ParseDeviceScript(text, path, script, error);
}
