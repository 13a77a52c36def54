/*
 * Reads clip source text into a ClipSource, fills an AnimationClip from it, and checks whether a
 * clip holds the curves and events of a source. ClipSourceParser takes one line at a time and
 * needs Finish() after the last, because a curve gathers its key rows over several lines. Its
 * failures are thrown and become the error text in ParseClipSource. FillClipFromSource splits a
 * curve into one float curve per component and hands these to the clip. ClipHoldsSource runs the
 * same filling on a temporary clip and compares the two.
 */
#include "Tools/DataBuilder/ClipSources.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>

#include "Runtime/Math/MathConstants.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tools/DataBuilder/BundleDescription.h"

namespace
{
struct Failure
{
    std::string message;
};

// These tables are indexed by ClipSourceCurve::Kind and have to keep its order; Line() casts an
// index into the first one straight to a Kind. kTransformFields has no entry for float curves,
// which name their own class ID and attribute.
const char* const kCurveKinds[] = { "rotation", "position", "scale", "float" };
const int kKindComponents[] = { 4, 3, 3, 1 };
const char* const kTransformFields[] = { "m_LocalRotation.", "m_LocalPosition.", "m_LocalScale." };
const char kComponentNames[] = "xyzw";

// A word, or a string in double quotes with the word in front of it
// (string="text" keeps "string=").
struct Token
{
    std::string word;
    // For a bare word this is a copy of word, so callers can read text alone. For a quoted token
    // it holds the decoded contents, and word just what stood before the quote.
    std::string text;
    bool quoted;
};

// Keys of a generated curve over a full cycle: this many steps.
const int kGeneratedSteps = 8;

// Parses line by line into m_Clip. While m_InCurve is true, key rows belong to the last of
// m_Clip.curves. A new curve, an event or a generated curve closes the one before; samplerate,
// wrapmode, bounds and compressed do not, so key rows can go on after them.
class ClipSourceParser
{
public:
    ClipSourceParser(const std::string& sourceName, ClipSource& clip) : m_SourceName(sourceName), m_Clip(clip) {}

    void Line(const std::string& text, int line)
    {
        // Set before the line is split, because Tokenize() can already fail and its message uses
        // m_Line.
        m_Line = line;
        m_Tokens = Tokenize(text);
        m_Next = 0;
        if (m_Tokens.empty())
            return;
        const Token first = m_Tokens[m_Next++];
        if (!first.quoted)
        {
            for (int kind = 0; kind < 4; ++kind)
                if (first.text == kCurveKinds[kind])
                    return StartCurve(ClipSourceCurve::Kind(kind));
            if (first.text == "samplerate")
            {
                m_Clip.sampleRate = float(Number("a sample rate"));
                if (!(m_Clip.sampleRate > 0))
                    Fail("a sample rate is above 0");
                return End();
            }
            if (first.text == "wrapmode")
            {
                const double mode = Number("a wrap mode");
                if (mode != std::floor(mode) || mode < 0 || mode > 8)
                    Fail("a wrap mode is 0, 1, 2, 4 or 8");
                m_Clip.wrapMode = int(mode);
                return End();
            }
            if (first.text == "bounds")
            {
                float v[6];
                for (float& f : v)
                    f = float(Number("a bounds number (centre x y z, extent x y z)"));
                m_Clip.bounds = AABB(Vector3f(v[0], v[1], v[2]), Vector3f(v[3], v[4], v[5]));
                return End();
            }
            if (first.text == "compressed")
            {
                m_Clip.compressed = true;
                return End();
            }
            if (first.text == "event")
                return Event();
            if (first.text == "turn" || first.text == "bob" || first.text == "pulse")
                return Generate(first.text);
            // The test lets nan and inf through as well; ToNumber() then refuses them with a
            // message about the number instead of one about an unknown statement.
            if (IsNumber(first.text))
                return KeyRow(first.text);
        }
        Fail("'" + first.word + (first.quoted ? "\"" + first.text + "\"" : "") +
             "' is no curve kind (rotation, position, scale or float) nor a statement (samplerate, wrapmode, bounds, "
             "compressed, event, turn, bob or pulse)");
    }

    // Has to be called after the last line: when the final curve has no key rows, no later line is
    // there to report it.
    void Finish()
    {
        EndCurve();
    }

    [[noreturn]] void Fail(const std::string& reason) { throw Failure{ DescriptionError(m_SourceName, m_Line, reason) }; }

private:
    // Splits at white space. A # outside quotes ends the line, even in the middle of a word. A
    // closing quote ends its token, so string="a b" is one token with the word string= and the
    // text a b.
    std::vector<Token> Tokenize(const std::string& text)
    {
        std::vector<Token> tokens;
        size_t i = 0;
        while (i < text.size())
        {
            const char c = text[i];
            if (c == '#')
                break;
            if (std::isspace(static_cast<unsigned char>(c)))
            {
                ++i;
                continue;
            }
            Token token{ "", "", false };
            while (i < text.size() && text[i] != '"' && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '#')
                token.word += text[i++];
            if (i < text.size() && text[i] == '"')
            {
                token.quoted = true;
                ++i;
                bool closed = false;
                while (i < text.size())
                {
                    char d = text[i++];
                    if (d == '"')
                    {
                        closed = true;
                        break;
                    }
                    if (d == '\\')
                    {
                        if (i >= text.size())
                            break;
                        const char e = text[i++];
                        if (e == 'n')
                            d = '\n';
                        else if (e == 't')
                            d = '\t';
                        else if (e == '"' || e == '\\')
                            d = e;
                        else
                            Fail(std::string("unknown escape '\\") + e + "'");
                    }
                    token.text += d;
                }
                if (!closed)
                    Fail("a string runs to the end of the line");
            }
            if (!token.quoted)
                token.text = token.word;
            tokens.push_back(token);
        }
        return tokens;
    }

    bool AtEnd() const { return m_Next >= m_Tokens.size(); }
    void End()
    {
        if (!AtEnd())
            Fail("unexpected '" + m_Tokens[m_Next].word + (m_Tokens[m_Next].quoted ? "\"" + m_Tokens[m_Next].text + "\"" : "") + "'");
    }

    static bool IsNumber(const std::string& word)
    {
        char* end = nullptr;
        std::strtod(word.c_str(), &end);
        return end != word.c_str() && *end == '\0';
    }

    // Accepts a finite number within the range of a float and, where allowInfinite is set, inf,
    // +inf or -inf. The spelling is compared because 1e999 also comes out of strtod as infinity,
    // though it is an overflow. The float range is tested here since most results are cast to
    // float: 1e39 fits a double but is refused.
    double ToNumber(const std::string& word, bool allowInfinite)
    {
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod(word.c_str(), &end);
        const bool infinite = std::isinf(value) && (word == "inf" || word == "-inf" || word == "+inf");
        if (end == word.c_str() || *end != '\0' || std::isnan(value) || (errno == ERANGE && !infinite) ||
            (std::isinf(value) && !(infinite && allowInfinite)) ||
            (!std::isinf(value) && std::fabs(value) > std::numeric_limits<float>::max()))
            Fail("'" + word + "' is not a number");
        return value;
    }

    double Number(const char* what)
    {
        if (AtEnd())
            Fail(std::string("the line ends before ") + what);
        const Token& token = m_Tokens[m_Next++];
        if (token.quoted)
            Fail(std::string("a string where ") + what + " goes");
        return ToNumber(token.text, false);
    }

    std::string String(const char* what)
    {
        if (AtEnd() || !m_Tokens[m_Next].quoted || !m_Tokens[m_Next].word.empty())
            Fail(std::string("the line names ") + what + " in double quotes");
        return m_Tokens[m_Next++].text;
    }

    // Closes the curve before first, so that one without keys is reported ahead of any error in
    // this line. The new curve is added only when its whole line has parsed, and it stays the last
    // one while its key rows come in.
    void StartCurve(ClipSourceCurve::Kind kind)
    {
        EndCurve();
        ClipSourceCurve curve;
        curve.kind = kind;
        curve.line = m_Line;
        curve.path = String("the curve's path");
        if (kind == ClipSourceCurve::kFloat)
        {
            if (AtEnd())
                Fail("a float curve names its class ID and attribute after its path");
            const double classID = Number("the class ID");
            if (classID != std::floor(classID) || classID < 0 || classID > INT32_MAX)
                Fail("a class ID is a whole number from 0");
            curve.classID = int(classID);
            if (AtEnd())
                Fail("a float curve names its attribute after its class ID");
            curve.attribute = String("the curve's attribute");
            if (curve.attribute.empty())
                Fail("a float curve's attribute is not empty");
        }
        End();
        m_Clip.curves.push_back(curve);
        m_InCurve = true;
    }

    void EndCurve()
    {
        if (m_InCurve && m_Clip.curves.back().keys.empty())
        {
            // The error belongs to the curve's own line and not to the line that closed it, so
            // m_Line goes back to where the curve started.
            m_Line = m_Clip.curves.back().line;
            Fail("the curve has no key rows");
        }
        m_InCurve = false;
    }

    // A row is a time, n values and optionally n in-slopes followed by n out-slopes. For a
    // position curve n is 3, so a row has 4 or 10 numbers: "0.5 1 2 3" is a key at 0.5 s, and six
    // more numbers would give its slopes.
    void KeyRow(const std::string& first)
    {
        if (!m_InCurve)
            Fail("a key row comes after its curve's line");
        ClipSourceCurve& curve = m_Clip.curves.back();
        const int n = kKindComponents[curve.kind];
        std::vector<double> row = { ToNumber(first, false) };
        while (!AtEnd())
        {
            // row.size() is the index of the number about to be added. With n = 3 the time and
            // values take indices 0 to 3, so infinities pass from index 4 on.
            const Token& token = m_Tokens[m_Next++];
            if (token.quoted)
                Fail("a string in a key row");
            // Only slopes may be infinite: a step.
            row.push_back(ToNumber(token.text, int(row.size()) > n));
        }
        if (int(row.size()) != 1 + n && int(row.size()) != 1 + 3 * n)
            Fail(FormatString("a key of a %s curve is a time and %d numbers, or %d with its slopes, not %zu numbers",
                              kCurveKinds[curve.kind], n, 3 * n, row.size() - 1));
        ClipSourceKey key;
        key.time = float(row[0]);
        for (int c = 0; c < n; ++c)
            key.value[c] = float(row[1 + c]);
        key.hasSlopes = int(row.size()) == 1 + 3 * n;
        if (key.hasSlopes)
            for (int c = 0; c < n; ++c)
            {
                key.inSlope[c] = float(row[1 + n + c]);
                key.outSlope[c] = float(row[1 + 2 * n + c]);
            }
        // Compared after the cast to float, so two times that differ only as doubles count as
        // equal. Equal times are refused, as the order is strict.
        if (!curve.keys.empty() && !(key.time > curve.keys.back().time))
            Fail(FormatString("keys out of time order: %g after %g", double(key.time), double(curve.keys.back().time)));
        curve.keys.push_back(key);
    }

    void Event()
    {
        EndCurve();
        AnimationEvent event;
        event.time = float(Number("the event's time"));
        event.functionName = String("the event's function name");
        if (event.functionName.empty())
            Fail("an event names its function");
        while (!AtEnd())
        {
            const Token token = m_Tokens[m_Next++];
            const size_t equals = token.word.find('=');
            // Without an = in the word, equals is npos: name is the whole word, and equals + 1
            // wraps to 0, so value is the whole word too. The test below then refuses the token.
            const std::string name = token.word.substr(0, equals);
            const std::string value = token.quoted ? token.text : token.word.substr(equals + 1);
            const std::string written = token.quoted ? token.word + "\"" + token.text + "\"" : token.word;
            // A string parameter's word ends at its '=', where the quotes begin.
            const bool wordEndsAtEquals = !token.quoted || equals + 1 == token.word.size();
            // Quotes go with string= and with nothing else: string=hi and int="3" both fail.
            if (equals == std::string::npos || !wordEndsAtEquals || (name == "string") != token.quoted)
                Fail("'" + written + "' is no event parameter (string=\"...\", float=, int= or options=)");
            if (name == "string")
                event.data = value;
            else if (name == "float")
                event.floatParameter = float(ToNumber(value, false));
            else if (name == "int" || name == "options")
            {
                const double number = ToNumber(value, false);
                // The range is tested on the double, since casting a value outside int would be
                // undefined.
                if (number != std::floor(number) || number < INT32_MIN || number > INT32_MAX)
                    Fail("'" + value + "' is not a whole number");
                (name == "int" ? event.intParameter : event.messageOptions) = int(number);
            }
            else
                Fail("'" + written + "' is no event parameter (string=\"...\", float=, int= or options=)");
        }
        m_Clip.events.push_back(event);
    }

    // The generated curves: one cycle sampled in kGeneratedSteps steps with
    // the exact derivative as both slopes.
    void Generate(const std::string& what)
    {
        // A generated curve brings its own keys and leaves no curve open, so a key row that
        // follows it fails.
        EndCurve();
        ClipSourceCurve curve;
        curve.line = m_Line;
        curve.path = String("the curve's path");
        if (what == "turn")
        {
            Vector3f axis;
            for (int c = 0; c < 3; ++c)
                axis[c] = float(Number("the axis (x y z)"));
            const float seconds = Seconds();
            End();
            const float length = Magnitude(axis);
            // MakeTurn() expects a unit axis, hence the division by the length below; an axis of
            // length zero has no direction. "0 3 0" becomes (0, 1, 0).
            if (!(length > 1e-6f))
                Fail("a turn's axis has a length");
            MakeTurn(curve, axis / length, seconds);
        }
        else
        {
            Vector3f base;
            const bool bob = what == "bob";
            // bob takes a base position and moves along y alone, while pulse takes one number for
            // all three axes. The line bob "Box" 0 1 0 0.5 2 rises from y = 1 to 1.5 and is back
            // after 2 s.
            if (bob)
                for (int c = 0; c < 3; ++c)
                    base[c] = float(Number("the base position (x y z)"));
            else
                base = Vector3f::one * float(Number("the base scale"));
            const float amount = float(Number(bob ? "the height" : "the amount"));
            const float seconds = Seconds();
            End();
            MakeCycle(curve, bob ? ClipSourceCurve::kPosition : ClipSourceCurve::kScale, base,
                      bob ? Vector3f(0, amount, 0) : Vector3f::one * amount, seconds);
        }
        m_Clip.curves.push_back(curve);
    }

    float Seconds()
    {
        const float seconds = float(Number("the seconds"));
        // The seconds are a divisor in MakeTurn() and MakeCycle(), so zero may not reach them.
        if (!(seconds > 0))
            Fail("a generated curve lasts more than 0 seconds");
        return seconds;
    }

    const std::string& m_SourceName;
    ClipSource& m_Clip;
    std::vector<Token> m_Tokens;
    size_t m_Next = 0;
    bool m_InCurve = false;
    int m_Line = 0;

public:
    // A full turn: q(t) = (axis sin(a / 2), cos(a / 2)), a = 2 pi t / seconds.
    static void MakeTurn(ClipSourceCurve& curve, const Vector3f& axis, float seconds)
    {
        curve.kind = ClipSourceCurve::kRotation;
        // The <= gives one key more than there are steps; the last one closes the cycle at t =
        // seconds.
        for (int i = 0; i <= kGeneratedSteps; ++i)
        {
            const float t = seconds * i / kGeneratedSteps;
            // The half angle runs from 0 to pi, so the last key is about (0, 0, 0, -1) where the
            // first is (0, 0, 0, 1): the same rotation with the signs turned. Making the signs
            // equal would put a jump before the last key. With axis y and 2 seconds, i = 2 gives t
            // = 0.5, half = pi / 4, the value (0, 0.707, 0, 0.707) and slopes of 1.11 for y and
            // -1.11 for w.
            const float half = kPI * i / kGeneratedSteps;
            const float rate = kPI / seconds;  // of the half angle
            ClipSourceKey key;
            key.time = t;
            key.hasSlopes = true;
            for (int c = 0; c < 3; ++c)
            {
                key.value[c] = axis[c] * std::sin(half);
                key.inSlope[c] = key.outSlope[c] = axis[c] * std::cos(half) * rate;
            }
            key.value[3] = std::cos(half);
            key.inSlope[3] = key.outSlope[3] = -std::sin(half) * rate;
            curve.keys.push_back(key);
        }
    }

    // base + amount (1 - cos(2 pi t / seconds)) / 2 per component.
    static void MakeCycle(ClipSourceCurve& curve, ClipSourceCurve::Kind kind, const Vector3f& base, const Vector3f& amount,
                          float seconds)
    {
        curve.kind = kind;
        for (int i = 0; i <= kGeneratedSteps; ++i)
        {
            const float angle = 2.0f * kPI * i / kGeneratedSteps;
            ClipSourceKey key;
            key.time = seconds * i / kGeneratedSteps;
            key.hasSlopes = true;
            for (int c = 0; c < 3; ++c)
            {
                // With amount 0.5 and 1 second, i = 2 lies 0.25 above the base with a slope of 0.5
                // * pi = 1.57, and i = 4 lies the full 0.5 above it with a slope of about 0. The
                // factor pi / seconds in the slope is the inner derivative 2 pi / seconds times
                // the half.
                key.value[c] = base[c] + amount[c] * (1.0f - std::cos(angle)) * 0.5f;
                key.inSlope[c] = key.outSlope[c] = amount[c] * std::sin(angle) * kPI / seconds;
            }
            curve.keys.push_back(key);
        }
    }
};

// One component of a source curve as a float curve; keys without slopes
// smoothed among their neighbours.
AnimationCurve ComponentCurve(const ClipSourceCurve& source, int component)
{
    AnimationCurve curve;
    for (const ClipSourceKey& key : source.keys)
        curve.PushKey(Keyframe(key.time, key.value[component], key.inSlope[component], key.outSlope[component]));
    // Smoothing waits until all keys are in, since a key needs its later neighbour too. Key times
    // rise strictly, so key i of the source is also key i of the curve.
    for (size_t i = 0; i < source.keys.size(); ++i)
        if (!source.keys[i].hasSlopes)
            curve.SmoothTangents(int(i), 0.0f);
    return curve;
}

std::string CurveName(const ClipSourceCurve& curve)
{
    return std::string(kCurveKinds[curve.kind]) + " curve \"" + curve.path + "\"" +
           (curve.kind == ClipSourceCurve::kFloat ? " " + curve.attribute : std::string());
}

// Compares a curve built from the source with one read back, and fills in why whenever it returns
// false. Without compression the numbers have to be equal; with it the tolerances worked out below
// apply.
template<class T>
bool SameKeys(const AnimationCurveTpl<T>& expected, const AnimationCurveTpl<T>& read, bool compressed, std::string& why)
{
    if (expected.GetKeyCount() != read.GetKeyCount())
    {
        why = FormatString("%d keys read back as %d", expected.GetKeyCount(), read.GetKeyCount());
        return false;
    }
    if (expected.m_PreInfinity != read.m_PreInfinity || expected.m_PostInfinity != read.m_PostInfinity)
    {
        why = "its wrap modes read back as others";
        return false;
    }
    // The compressed form: times from min(0, earliest) truncated to 0.01 s,
    // slopes in 63 steps of their common range.
    float base = 0.0f, lowest = std::numeric_limits<float>::infinity(), highest = -lowest;
    // Collects one slope range over all keys, components and both sides. Without keys the range
    // stays inverted, but then the comparison loop does not run either.
    for (int i = 0; i < expected.GetKeyCount(); ++i)
    {
        base = std::min(base, expected.GetKey(i).time);
        for (int c = 0; c < CurveValueTraits<T>::kComponents; ++c)
            for (float s : { CurveValueTraits<T>::At(expected.GetKey(i).inSlope, c), CurveValueTraits<T>::At(expected.GetKey(i).outSlope, c) })
            {
                lowest = std::min(lowest, s);
                highest = std::max(highest, s);
            }
    }
    // A slope may be off by one step of the range, with 1 percent and a millionth added for
    // rounding. Slopes from -3.15 to 3.15 span 6.3, which makes a step of 0.1 and a tolerance of
    // about 0.101.
    const float slopeStep = compressed ? (highest - lowest) / 63.0f * 1.01f + 1e-6f : 0.0f;
    for (int i = 0; i < expected.GetKeyCount(); ++i)
    {
        const auto& e = expected.GetKey(i);
        const auto& r = read.GetKey(i);
        const float time = compressed ? e.time - base : e.time;
        // Truncation makes a time earlier and not later, so the window reaches 0.01 s down but
        // hardly up. With a base of -0.5, a key at 0.25 s is expected at 0.75 and may read back as
        // 0.74 to 0.75.
        if (compressed ? !(r.time <= time + 1e-5f && r.time >= time - 0.01f - 1e-5f) : r.time != time)
        {
            why = FormatString("key %d at %g s reads back at %g s", i, double(e.time), double(r.time));
            return false;
        }
        for (int c = 0; c < CurveValueTraits<T>::kComponents; ++c)
        {
            const float values[3][2] = { { CurveValueTraits<T>::At(e.value, c), CurveValueTraits<T>::At(r.value, c) },
                                         { CurveValueTraits<T>::At(e.inSlope, c), CurveValueTraits<T>::At(r.inSlope, c) },
                                         { CurveValueTraits<T>::At(e.outSlope, c), CurveValueTraits<T>::At(r.outSlope, c) } };
            const float bounds[3] = { compressed ? 0.02f : 0.0f, slopeStep, slopeStep };
            const char* const names[3] = { "value", "in-slope", "out-slope" };
            // The test for equality is there for stepped keys: the difference of two equal
            // infinities is NaN, which fails the <= although they match. A NaN read back fails
            // both tests and is reported.
            for (int v = 0; v < 3; ++v)
                if (!(std::fabs(values[v][0] - values[v][1]) <= bounds[v]) && !(values[v][0] == values[v][1]))
                {
                    why = FormatString("the %s of key %d reads back as %g, not %g", names[v], i, double(values[v][1]),
                                       double(values[v][0]));
                    return false;
                }
        }
    }
    return true;
}

// Compares the records at the same index, so the order of the curves counts as well as their
// contents.
template<class Record>
bool SameRecords(const std::vector<Record>& expected, const std::vector<Record>& read, const char* kind, bool compressed,
                 std::string& difference)
{
    if (expected.size() != read.size())
    {
        difference = FormatString("%zu %s curves read back as %zu", expected.size(), kind, read.size());
        return false;
    }
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // Stays empty while the records match. SameKeys() sets it whenever it returns false, so
        // its result is not needed below.
        std::string why;
        if (expected[i].path != read[i].path)
            why = "its path reads back as \"" + read[i].path + "\"";
        else
            SameKeys(expected[i].curve, read[i].curve, compressed, why);
        if (!why.empty())
        {
            difference = std::string("the ") + kind + " curve \"" + expected[i].path + "\": " + why;
            return false;
        }
    }
    return true;
}

// SameRecords() has to run first: it settles that both lists have the same length, which the loop
// relies on when it indexes read.
bool SameFloatRecords(const AnimationClip::FloatCurves& expected, const AnimationClip::FloatCurves& read, std::string& difference)
{
    if (!SameRecords(expected, read, "float", false, difference))
        return false;
    for (size_t i = 0; i < expected.size(); ++i)
        if (expected[i].attribute != read[i].attribute || expected[i].classID != read[i].classID)
        {
            difference = "the float curve \"" + expected[i].path + "\" " + expected[i].attribute + " reads back as another";
            return false;
        }
    return true;
}
} // namespace

bool ParseClipSource(const std::string& text, const std::string& sourceName, ClipSource& clip, std::string* error)
{
    // Parsed into a local, so that clip keeps its old contents when a line fails.
    ClipSource parsed;
    ClipSourceParser parser(sourceName, parsed);
    try
    {
        std::istringstream lines(text);
        std::string line;
        int number = 0;
        while (std::getline(lines, line))
            parser.Line(line, ++number);
        parser.Finish();
    }
    catch (const Failure& failure)
    {
        if (error)
            *error = failure.message;
        return false;
    }
    clip = parsed;
    return true;
}

bool ReadClipSourceFile(const std::string& path, ClipSource& clip, std::string* error)
{
    std::string text;
    if (!ReadFileToString(text, path))
    {
        if (error)
            *error = path + ": cannot be read";
        return false;
    }
    return ParseClipSource(text, path, clip, error);
}

bool MakeGeneratedClip(const std::string& name, ClipSource& clip)
{
    ClipSource made;
    made.wrapMode = 2;
    ClipSourceCurve curve;
    if (name == "turn")
        ClipSourceParser::MakeTurn(curve, Vector3f(0, 1, 0), 2.0f);
    else if (name == "bob")
        ClipSourceParser::MakeCycle(curve, ClipSourceCurve::kPosition, Vector3f(0, 0, 0), Vector3f(0, 0.5f, 0), 1.0f);
    else if (name == "pulse")
        ClipSourceParser::MakeCycle(curve, ClipSourceCurve::kScale, Vector3f::one, Vector3f::one * 0.2f, 1.0f);
    else
        return false;
    made.curves.push_back(curve);
    clip = made;
    return true;
}

// Checks all curves before the first change to the clip, so a false return leaves the clip
// untouched.
bool FillClipFromSource(const ClipSource& source, AnimationClip& clip, std::string* error)
{
    auto fail = [&](const ClipSourceCurve& curve, const std::string& reason) {
        if (error)
            *error = "the " + CurveName(curve) + " (line " + std::to_string(curve.line) + ") " + reason;
        return false;
    };
    for (const ClipSourceCurve& curve : source.curves)
    {
        if (curve.kind == ClipSourceCurve::kFloat)
        {
            if (curve.classID == ClassID(MonoBehaviour))
                return fail(curve, "animates a script field, which needs its script asset; scripts set such curves");
            // Material curves (class 21) drive the renderer's materials.
            if (curve.classID != ClassID(Material) && !Object::IsClassDerivedFrom(curve.classID, ClassID(Component)))
                return fail(curve, "names class " + std::to_string(curve.classID) + ", which is no component class");
        }
        if (curve.kind == ClipSourceCurve::kRotation && source.compressed)
            for (const ClipSourceKey& key : curve.keys)
            {
                const float length = std::sqrt(key.value[0] * key.value[0] + key.value[1] * key.value[1] +
                                               key.value[2] * key.value[2] + key.value[3] * key.value[3]);
                // A key (0, 0.7, 0, 0.7) has length 0.99 and is refused, while (0, 0.7071, 0,
                // 0.7071) is within the 0.001 allowed.
                if (std::fabs(length - 1.0f) > 1e-3f)
                    return fail(curve, FormatString("has a key of length %g at %g s: a compressed clip holds unit rotations only",
                                                    double(length), double(key.time)));
                for (int c = 0; c < 4; ++c)
                    if (!std::isfinite(key.inSlope[c]) || !std::isfinite(key.outSlope[c]))
                        return fail(curve, FormatString("has a stepped key at %g s, which does not survive compression",
                                                        double(key.time)));
            }
    }

    clip.SetSampleRate(source.sampleRate);
    clip.SetWrapMode(source.wrapMode);
    clip.SetBounds(source.bounds);
    clip.SetCompressed(source.compressed);
    for (const ClipSourceCurve& curve : source.curves)
    {
        if (curve.kind == ClipSourceCurve::kFloat)
        {
            const AnimationCurve values = ComponentCurve(curve, 0);
            clip.SetCurve(curve.path, curve.classID, MonoScriptPPtr(), curve.attribute, &values);
            continue;
        }
        // A rotation becomes four curves, m_LocalRotation.x to m_LocalRotation.w; positions and
        // scales stop at z. Float curves have to be gone by here, as kTransformFields has no
        // fourth entry.
        for (int c = 0; c < kKindComponents[curve.kind]; ++c)
        {
            const AnimationCurve values = ComponentCurve(curve, c);
            clip.SetCurve(curve.path, ClassID(Transform), MonoScriptPPtr(),
                          std::string(kTransformFields[curve.kind]) + kComponentNames[c], &values);
        }
    }
    for (const AnimationEvent& event : source.events)
        clip.AddEvent(event);
    return true;
}

// Builds the expected clip through FillClipFromSource(), so keys written without slopes are
// compared in their smoothed form. A source that cannot fill a clip gives false with that reason.
bool ClipHoldsSource(const ClipSource& source, AnimationClip& clip, std::string* difference)
{
    // DestroySingleObject is the deleter, so the temporary clip is destroyed on every return path.
    std::unique_ptr<AnimationClip, void (*)(Object*)> expected(Object::Produce<AnimationClip>(), &DestroySingleObject);
    expected->Reset();
    std::string reason;
    if (!FillClipFromSource(source, *expected, &reason))
    {
        if (difference)
            *difference = reason;
        return false;
    }
    // Only rotations get the compressed tolerances; positions, scales and floats have to match
    // exactly even when the source is compressed. The || stops at the first list that differs, so
    // reason describes that one.
    if (!SameRecords(expected->GetRotationCurves(), clip.GetRotationCurves(), "rotation", source.compressed, reason) ||
        !SameRecords(expected->GetPositionCurves(), clip.GetPositionCurves(), "position", false, reason) ||
        !SameRecords(expected->GetScaleCurves(), clip.GetScaleCurves(), "scale", false, reason) ||
        !SameFloatRecords(expected->GetFloatCurves(), clip.GetFloatCurves(), reason))
    {
        if (difference)
            *difference = reason;
        return false;
    }
    const AnimationClip::Events& events = expected->GetEvents();
    const AnimationClip::Events& read = clip.GetEvents();
    bool same = events.size() == read.size();
    // Testing same in the condition ends the loop at the first difference. It also keeps the loop
    // from starting when the counts differ, where read[i] could lie past the end.
    for (size_t i = 0; same && i < events.size(); ++i)
        same = events[i].time == read[i].time && events[i].functionName == read[i].functionName &&
               events[i].data == read[i].data && events[i].floatParameter == read[i].floatParameter &&
               events[i].intParameter == read[i].intParameter && events[i].messageOptions == read[i].messageOptions;
    if (!same)
    {
        if (difference)
            *difference = "its events read back as others";
        return false;
    }
    return true;
}
