using System;

namespace ZorvaEngine
{
    // A preference the store refused to write.
    public sealed class PreferenceWriteException : Exception
    {
        public PreferenceWriteException(string message) : base(message)
        {
        }
    }

    // Integers, floats and strings under string keys, kept between runs.
    public sealed partial class PlayerPrefs
    {
        private const string WriteRefused = "Could not store the preference: the preference store refused the write.";

        public PlayerPrefs()
        {
        }

        public static void SetInt(string key, int value)
        {
            if (!TrySetInt(key, value))
                throw new PreferenceWriteException(WriteRefused);
        }

        public static void SetFloat(string key, float value)
        {
            if (!TrySetFloat(key, value))
                throw new PreferenceWriteException(WriteRefused);
        }

        public static void SetString(string key, string value)
        {
            if (!TrySetSetString(key, value))
                throw new PreferenceWriteException(WriteRefused);
        }

        public static int GetInt(string key)
        {
            return GetInt(key, 0);
        }

        public static float GetFloat(string key)
        {
            return GetFloat(key, 0.0f);
        }

        public static string GetString(string key)
        {
            return GetString(key, "");
        }
    }
}
