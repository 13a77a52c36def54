using System;
using System.IO;
using System.Text;

namespace ZorvaEngine
{
    // Two escaping schemes over one byte-level engine: URL encoding (a
    // percent sign and two hex digits, a plus sign for a space) for form
    // bodies and WWW.UrlEscape, and the quoted-printable text of header
    // encoded words (an equals sign and two hex digits, an underscore for a
    // space) for non-ASCII names in multipart forms.
    public sealed class UrlTranscoder
    {
        // Upper-case digits, as quoted-printable requires.
        private static byte[] s_QPHexTable;
        private static byte[] s_URLHexTable;
        private static byte s_URLEscapeByte;
        private static byte s_URLSpaceByte;
        // Printable characters a URL escapes anyway; it holds the escape and
        // space bytes, so decoding restores every input.
        private static byte[] s_URLEscapeSet;
        private static byte s_QPEscapeByte;
        private static byte s_QPSpaceByte;
        // The same for encoded words, which sit inside quoted header values.
        private static byte[] s_QPEscapeSet;

        static UrlTranscoder()
        {
            s_QPHexTable = Encoding.ASCII.GetBytes("0123456789ABCDEF");
            s_URLHexTable = Encoding.ASCII.GetBytes("0123456789abcdef");
            s_URLEscapeByte = 37;
            s_URLSpaceByte = 43;
            s_URLEscapeSet = Encoding.ASCII.GetBytes("@&;:<>=?\"'/\\!#%+$,{}|^[]`");
            s_QPEscapeByte = 61;
            s_QPSpaceByte = 95;
            s_QPEscapeSet = Encoding.ASCII.GetBytes("\"=_?\\()<>");
        }

        public UrlTranscoder()
        {
        }

        public static string UrlEncode(string text)
        {
            return UrlEncode(text, Encoding.UTF8);
        }

        public static string UrlEncode(string text, Encoding encoding)
        {
            return Encoding.ASCII.GetString(UrlEncode(encoding.GetBytes(text)));
        }

        public static byte[] UrlEncode(byte[] input)
        {
            return Encode(input, s_URLEscapeByte, s_URLSpaceByte, s_URLEscapeSet, false);
        }

        public static string UrlDecode(string text)
        {
            return UrlDecode(text, Encoding.UTF8);
        }

        public static string UrlDecode(string text, Encoding encoding)
        {
            byte[] decoded = UrlDecode(Encoding.ASCII.GetBytes(text));
            return encoding.GetString(decoded, 0, decoded.Length);
        }

        public static byte[] UrlDecode(byte[] input)
        {
            return Decode(input, s_URLEscapeByte, s_URLSpaceByte);
        }

        public static string QuotedPrintableEncode(string text)
        {
            return QuotedPrintableEncode(text, Encoding.UTF8);
        }

        public static string QuotedPrintableEncode(string text, Encoding encoding)
        {
            return Encoding.ASCII.GetString(QuotedPrintableEncode(encoding.GetBytes(text)));
        }

        public static byte[] QuotedPrintableEncode(byte[] input)
        {
            return Encode(input, s_QPEscapeByte, s_QPSpaceByte, s_QPEscapeSet, true);
        }

        public static string QuotedPrintableDecode(string text)
        {
            return QuotedPrintableDecode(text, Encoding.UTF8);
        }

        public static string QuotedPrintableDecode(string text, Encoding encoding)
        {
            byte[] decoded = QuotedPrintableDecode(Encoding.ASCII.GetBytes(text));
            return encoding.GetString(decoded, 0, decoded.Length);
        }

        public static byte[] QuotedPrintableDecode(byte[] input)
        {
            return Decode(input, s_QPEscapeByte, s_QPSpaceByte);
        }

        public static bool IsSevenBitClean(string text)
        {
            return IsSevenBitClean(text, Encoding.UTF8);
        }

        public static bool IsSevenBitClean(string text, Encoding encoding)
        {
            return IsSevenBitClean(encoding.GetBytes(text));
        }

        public static bool IsSevenBitClean(byte[] input)
        {
            for (int i = 0; i < input.Length; i++)
            {
                if (input[i] < 32 || input[i] > 126)
                    return false;
            }
            return true;
        }

        // The escapes go straight into an array of the exact length (a first
        // pass counts them), looked up in a table of the bytes to escape.
        public static byte[] Encode(byte[] input, byte escapeChar, byte space, byte[] forceEscape, bool uppercase)
        {
            byte[] table = uppercase ? s_QPHexTable : s_URLHexTable;
            bool[] escaped = new bool[256];
            for (int b = 0; b < 256; b++)
                escaped[b] = b < 32 || b > 126;
            for (int i = 0; i < forceEscape.Length; i++)
                escaped[forceEscape[i]] = true;
            // A space is always written as the space byte.
            escaped[32] = false;
            int length = input.Length;
            for (int i = 0; i < input.Length; i++)
            {
                if (escaped[input[i]])
                    length += 2;
            }
            byte[] output = new byte[length];
            int at = 0;
            for (int i = 0; i < input.Length; i++)
            {
                byte b = input[i];
                if (b == 32)
                    output[at++] = space;
                else if (escaped[b])
                {
                    output[at++] = escapeChar;
                    output[at++] = table[b >> 4];
                    output[at++] = table[b & 15];
                }
                else
                    output[at++] = b;
            }
            return output;
        }

        public static byte[] Decode(byte[] input, byte escapeChar, byte space)
        {
            MemoryStream stream = new MemoryStream(input.Length);
            try
            {
                for (int i = 0; i < input.Length; i++)
                {
                    if (input[i] == space)
                        stream.WriteByte(32);
                    else if (input[i] == escapeChar && i + 2 < input.Length)
                    {
                        stream.WriteByte(HexToByte(input, i + 1));
                        i += 2;
                    }
                    else
                        stream.WriteByte(input[i]);
                }
                return stream.ToArray();
            }
            finally
            {
                stream.Dispose();
            }
        }

        public static byte HexToByte(byte[] b, int offset)
        {
            byte value = 0;
            for (int i = offset; i < offset + 2; i++)
            {
                value = (byte)(value * 16);
                int c = b[i];
                if (c >= 48 && c <= 57)
                    c -= 48;
                else if (c >= 65 && c <= 70)
                    c -= 55;
                else if (c >= 97 && c <= 102)
                    c -= 87;
                if (c > 15)
                    return 63;
                value += (byte)c;
            }
            return value;
        }

        public static byte[] ByteToHex(byte b, byte[] hexChars)
        {
            return new byte[] { hexChars[b >> 4], hexChars[b & 15] };
        }

        private static bool Contains(byte[] set, byte b)
        {
            for (int i = 0; i < set.Length; i++)
            {
                if (set[i] == b)
                    return true;
            }
            return false;
        }
    }
}
