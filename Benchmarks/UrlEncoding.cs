using ZorvaEngine;

// The managed side of the URL-encoding benchmark: 1 MB of bytes from the
// same xorshift generator as the native side, escaped by the transcoder.
public class UrlEncodingBench : MonoBehaviour
{
    byte[] input;

    public int Prepare(int size)
    {
        input = new byte[size];
        uint state = 1;
        for (int i = 0; i < size; ++i)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            input[i] = (byte)state;
        }
        return input.Length;
    }

    // n encodings; the last one's length.
    public int Encode(int n)
    {
        int length = 0;
        for (int i = 0; i < n; ++i)
            length = UrlTranscoder.UrlEncode(input).Length;
        return length;
    }
}
