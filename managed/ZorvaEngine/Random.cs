namespace ZorvaEngine
{
    // The engine's one shared generator. Every draw of any member advances it,
    // so a sequence repeats only when nothing else draws between a seed and
    // the draws that depend on it.
    public sealed partial class Random
    {
        public Random()
        {
        }

        // From min inclusive towards max exclusive, in either direction; equal
        // bounds give min without a draw.
        public static int Range(int min, int max)
        {
            return RandomRangeInt(min, max);
        }

        // Evenly spread over the disc: an angle and the square root of a fraction.
        public static Vector2 insideUnitDisc
        {
            get
            {
                Vector2 point = new Vector2(0.0f, 0.0f);
                GetRandomUnitCircle(out point);
                return point;
            }
        }

        public static float Between(float min, float max)
        {
            return Range(min, max);
        }

        public static int Between(int min, int max)
        {
            return Range(min, max);
        }
    }

    // Declared beside Random and kept empty.
    public class RandomReserved
    {
        public RandomReserved()
        {
        }
    }
}
