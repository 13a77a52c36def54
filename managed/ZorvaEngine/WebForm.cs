using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Text;

namespace ZorvaEngine
{
    // The body and request headers of an HTTP form submission: an
    // url-encoded body while it holds text fields only, a multipart
    // form-data body as soon as one binary field was added. Read the
    // headers and the body together: the header names the boundary.
    public sealed class WebForm
    {
        private List<byte[]> formData;
        private List<string> fieldNames;
        private List<string> fileNames;
        private List<string> types;
        private byte[] boundary;
        private bool containsFiles;

        private const int BoundaryLength = 40;
        private const string ContentTypeName = "Content-Type";
        private const string MultipartType = "multipart/form-data; boundary=\"";
        private const string UrlEncodedType = "application/x-www-form-urlencoded";
        private const string TextType = "text/plain; charset=\"";
        private const string ImageExtension = ".png";
        private const string OtherExtension = ".dat";
        private const string ImageType = "image/png";
        private const string BinaryType = "application/octet-stream";
        private const string EncodedWordOpen = "=?";
        private const string EncodedWordMiddle = "?Q?";
        private const string EncodedWordClose = "?=";

        private static readonly byte[] Dashes = Encoding.ASCII.GetBytes("--");
        private static readonly byte[] LineBreak = Encoding.ASCII.GetBytes("\r\n");
        private static readonly byte[] ContentTypeLine = Encoding.ASCII.GetBytes("Content-Type: ");
        private static readonly byte[] DispositionStart = Encoding.ASCII.GetBytes("Content-Disposition: form-data; name=\"");
        private static readonly byte[] FileNameStart = Encoding.ASCII.GetBytes("; filename=\"");
        private static readonly byte[] ClosingQuote = Encoding.ASCII.GetBytes("\"");
        private static readonly byte[] PairSeparator = Encoding.ASCII.GetBytes("&");
        private static readonly byte[] NameValueSeparator = Encoding.ASCII.GetBytes("=");

        public WebForm()
        {
            formData = new List<byte[]>();
            fieldNames = new List<string>();
            fileNames = new List<string>();
            types = new List<string>();
            boundary = DrawBoundary();
        }

        // 40 letters and digits, each of the 62 equally likely, from the
        // shared generator.
        private static byte[] DrawBoundary()
        {
            byte[] drawn = new byte[BoundaryLength];
            for (int i = 0; i < BoundaryLength; i++)
            {
                int v = Random.Range(48, 110);
                if (v > 57)
                    v += 7;
                if (v > 90)
                    v += 6;
                drawn[i] = (byte)v;
            }
            return drawn;
        }

        public void AddTextField(string fieldName, string value)
        {
            AddTextField(fieldName, value, Encoding.UTF8);
        }

        public void AddTextField(string fieldName, string value, Encoding e)
        {
            fieldNames.Add(fieldName);
            fileNames.Add(null);
            formData.Add(e.GetBytes(value));
            types.Add(TextType + e.WebName + "\"");
            KeepBoundaryOutOfContents();
        }

        public void AddTextField(string fieldName, int i)
        {
            AddTextField(fieldName, i.ToString());
        }

        public void AddBinaryField(string fieldName, byte[] contents)
        {
            AddBinaryField(fieldName, contents, null, null);
        }

        public void AddBinaryField(string fieldName, byte[] contents, string fileName)
        {
            AddBinaryField(fieldName, contents, fileName, null);
        }

        public void AddBinaryField(string fieldName, byte[] contents, string fileName, string mimeType)
        {
            containsFiles = true;
            bool isPng = contents.Length > 8 && contents[0] == 137 && contents[1] == 80 && contents[2] == 78
                && contents[3] == 71 && contents[4] == 13 && contents[5] == 10 && contents[6] == 26 && contents[7] == 10;
            if (fileName == null)
                fileName = fieldName + (isPng ? ImageExtension : OtherExtension);
            if (mimeType == null)
                mimeType = isPng ? ImageType : BinaryType;
            fieldNames.Add(fieldName);
            fileNames.Add(fileName);
            formData.Add(contents);
            types.Add(mimeType);
            KeepBoundaryOutOfContents();
        }

        // A boundary that occurs inside a part would end that part early:
        // draw again until none of the contents holds it.
        private void KeepBoundaryOutOfContents()
        {
            while (AnyContentsHold(boundary))
                boundary = DrawBoundary();
        }

        private bool AnyContentsHold(byte[] pattern)
        {
            foreach (byte[] contents in formData)
            {
                if (Occurs(pattern, contents))
                    return true;
            }
            return false;
        }

        private static bool Occurs(byte[] pattern, byte[] contents)
        {
            int last = contents.Length - pattern.Length;
            for (int start = 0; start <= last; start++)
            {
                int k = 0;
                while (k < pattern.Length && contents[start + k] == pattern[k])
                    k++;
                if (k == pattern.Length)
                    return true;
            }
            return false;
        }

        public Hashtable headers
        {
            get
            {
                Hashtable table = new Hashtable();
                if (containsFiles)
                    table[ContentTypeName] = MultipartType + Encoding.UTF8.GetString(boundary, 0, boundary.Length) + "\"";
                else
                    table[ContentTypeName] = UrlEncodedType;
                return table;
            }
        }

        public byte[] data
        {
            get
            {
                if (containsFiles)
                    return MultipartBody();
                return UrlEncodedBody();
            }
        }

        private static void Write(MemoryStream stream, byte[] bytes)
        {
            stream.Write(bytes, 0, bytes.Length);
        }

        private byte[] MultipartBody()
        {
            using (MemoryStream stream = new MemoryStream(1024))
            {
                for (int i = 0; i < formData.Count; i++)
                {
                    Write(stream, LineBreak);
                    Write(stream, Dashes);
                    Write(stream, boundary);
                    Write(stream, LineBreak);
                    Write(stream, ContentTypeLine);
                    Write(stream, Encoding.UTF8.GetBytes(types[i]));
                    Write(stream, LineBreak);
                    Write(stream, DispositionStart);
                    Write(stream, Encoding.UTF8.GetBytes(HeaderSafe(fieldNames[i])));
                    Write(stream, ClosingQuote);
                    if (fileNames[i] != null)
                    {
                        Write(stream, FileNameStart);
                        Write(stream, Encoding.UTF8.GetBytes(HeaderSafe(fileNames[i])));
                        Write(stream, ClosingQuote);
                    }
                    Write(stream, LineBreak);
                    Write(stream, LineBreak);
                    Write(stream, formData[i]);
                }
                Write(stream, LineBreak);
                Write(stream, Dashes);
                Write(stream, boundary);
                Write(stream, Dashes);
                Write(stream, LineBreak);
                return stream.ToArray();
            }
        }

        private byte[] UrlEncodedBody()
        {
            using (MemoryStream stream = new MemoryStream(1024))
            {
                for (int i = 0; i < formData.Count; i++)
                {
                    if (i > 0)
                        Write(stream, PairSeparator);
                    Write(stream, UrlTranscoder.UrlEncode(Encoding.UTF8.GetBytes(fieldNames[i])));
                    Write(stream, NameValueSeparator);
                    Write(stream, UrlTranscoder.UrlEncode(formData[i]));
                }
                return stream.ToArray();
            }
        }

        // A name as it may stand inside a quoted parameter: itself when it is
        // printable ASCII without a quote, a backslash or an encoded-word
        // opening, otherwise an encoded word with quoted-printable text
        // (which escapes the quote and the backslash).
        private static string HeaderSafe(string name)
        {
            if (UrlTranscoder.IsSevenBitClean(name, Encoding.UTF8) && name.IndexOf(EncodedWordOpen, StringComparison.Ordinal) == -1
                && name.IndexOf('"') == -1 && name.IndexOf('\\') == -1)
                return name;
            return EncodedWordOpen + Encoding.UTF8.HeaderName + EncodedWordMiddle
                + UrlTranscoder.QuotedPrintableEncode(name, Encoding.UTF8) + EncodedWordClose;
        }
    }
}
