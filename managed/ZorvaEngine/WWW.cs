using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Text;

namespace ZorvaEngine
{
    // The script handle on one web download run by the engine. The engine
    // keeps everything about the download; this object holds its address
    // (zero once disposed), cancels it on Dispose and releases it when
    // finalized.
    public sealed partial class WWW : IDisposable
    {
#pragma warning disable 649
        internal IntPtr m_Ptr;
#pragma warning restore 649

        // The header name under which a response may name its text's encoding.
        private const string CharacterSetKey = "CHARSET";
        // Between a header line's name and its value.
        private const string HeaderSeparator = ": ";

        public WWW(string url)
            : this(url, null, null)
        {
        }

        public WWW(string url, byte[] postData)
            : this(url, postData, null)
        {
        }

        public WWW(string url, byte[] postData, Hashtable headers)
        {
            InitWWW(url, postData, FlattenedHeaders(headers));
        }

        public WWW(string url, WebForm form)
        {
            string[] headers = FlattenedHeaders(form.headers);
            InitWWW(url, form.data, headers);
        }

        ~WWW()
        {
            DestroyWWW(false);
        }

        public void Dispose()
        {
            DestroyWWW(true);
        }

        // A download served from the download cache, or downloaded into it.
        public static WWW OpenCached(string url, int version)
        {
            return new WWW(url, version);
        }

        // Names and values in turn, in the table's own order.
        private static string[] FlattenedHeaders(Hashtable headers)
        {
            if (headers == null)
                return null;
            string[] flat = new string[headers.Count * 2];
            int i = 0;
            IDictionaryEnumerator entries = headers.GetEnumerator();
            try
            {
                while (entries.MoveNext())
                {
                    flat[i++] = entries.Key.ToString();
                    flat[i++] = entries.Value.ToString();
                }
            }
            finally
            {
                IDisposable disposable = entries as IDisposable;
                if (disposable != null)
                    disposable.Dispose();
            }
            return flat;
        }

        public Dictionary<string, string> responseHeaderTable
        {
            get
            {
                if (!isDone)
                    throw new ZorvaException("WWW is not finished downloading yet: its response headers are not known.");
                return ParseHeaderText(responseHeadersString);
            }
        }

        public string responseText
        {
            get
            {
                if (!isDone)
                    throw new ZorvaException("WWW is not finished downloading yet: its text is not known.");
                byte[] received = bytes;
                Dictionary<string, string> table = responseHeaderTable;
                Encoding encoding = null;
                string name;
                if (table.TryGetValue(CharacterSetKey, out name))
                {
                    try
                    {
                        encoding = Encoding.GetEncoding(name);
                    }
                    catch (Exception)
                    {
                    }
                }
                if (encoding == null)
                    encoding = Encoding.UTF8;
                return encoding.GetString(received, 0, received.Length);
            }
        }

        public string bodyText
        {
            get { return responseText; }
        }

        // Each line's name, upper-cased, and the rest after the separator as
        // it is; lines without one are skipped, a later name replaces an
        // earlier one. Ordinal search and invariant case rules, whatever the
        // culture.
        public static Dictionary<string, string> ParseHeaderText(string text)
        {
            if (text == null)
                throw new ArgumentException("The header text to parse is null.", "text");
            Dictionary<string, string> table = new Dictionary<string, string>(StringComparer.Ordinal);
            StringReader reader = new StringReader(text);
            string line;
            while ((line = reader.ReadLine()) != null)
            {
                int separator = line.IndexOf(HeaderSeparator, StringComparison.Ordinal);
                if (separator == -1)
                    continue;
                string name = line.Substring(0, separator).ToUpperInvariant();
                table[name] = line.Substring(separator + HeaderSeparator.Length);
            }
            return table;
        }

        // The texture of the download as it is now: the loader's placeholder
        // while it runs.
        public static Texture2D TextureOfURL(string url)
        {
            return new WWW(url).texture;
        }

        public AudioClip GetAudioClip(bool threeD)
        {
            return GetAudioClip(threeD, false);
        }

        public AudioClip soundClip
        {
            get { return GetAudioClip(true, false); }
        }

        public static string UrlEscape(string text)
        {
            return UrlEscape(text, Encoding.UTF8);
        }

        public static string UrlEscape(string text, Encoding encoding)
        {
            if (text == null)
                return null;
            if (text.Length == 0)
                return "";
            return UrlTranscoder.UrlEncode(text, encoding);
        }

        public static string UrlUnescape(string text)
        {
            return UrlUnescape(text, Encoding.UTF8);
        }

        public static string UrlUnescape(string text, Encoding encoding)
        {
            if (text == null)
                return null;
            if (text.IndexOf('%') == -1 && text.IndexOf('+') == -1)
                return text;
            return UrlTranscoder.UrlDecode(text, encoding);
        }
    }
}
