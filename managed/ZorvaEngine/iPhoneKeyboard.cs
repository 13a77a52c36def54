using System;

namespace ZorvaEngine
{
    // The platform's keyboard types 0 to 7.
    public enum KeyboardKind
    {
        Default = 0,
        ASCIICapable = 1,
        NumbersAndPunctuation = 2,
        URL = 3,
        NumberPad = 4,
        PhonePad = 5,
        NamePhonePad = 6,
        EmailAddress = 7,
    }

    // A new keyboard's settings on their way to the engine, which reads the
    // fields at the offsets the runtime gives.
    public struct iPhoneKeyboard_InternalConstructorHelperArguments
    {
        public string text;
        public string placeholderText;
        public uint keyboardKind;
        public uint autoCorrect;
        public uint multiline;
        public uint secureEntry;
        public uint alertStyle;
    }

    // An on-screen keyboard request: the handle owns the engine's record of
    // its settings until Destroy (or the finalizer). Without a record the
    // members answer "", false and do nothing.
    public partial class iPhoneKeyboard
    {
#pragma warning disable 169, 414
        private IntPtr keyboardWrapper;
#pragma warning restore 169, 414

        public iPhoneKeyboard(string text, KeyboardKind keyboardType, bool autocorrection, bool multiline, bool secure,
                              bool alert, string textPlaceholder)
        {
            iPhoneKeyboard_InternalConstructorHelperArguments arguments =
                new iPhoneKeyboard_InternalConstructorHelperArguments();
            arguments.text = text;
            arguments.placeholderText = textPlaceholder;
            // A negative type raises the overflow exception before any record exists.
            arguments.keyboardKind = Convert.ToUInt32((object)keyboardType);
            arguments.autoCorrect = Convert.ToUInt32(autocorrection);
            arguments.multiline = Convert.ToUInt32(multiline);
            arguments.secureEntry = Convert.ToUInt32(secure);
            arguments.alertStyle = Convert.ToUInt32(alert);
            iPhoneKeyboard_InternalConstructorHelper(ref arguments);
        }

        // The base finalizer runs after Destroy, also when Destroy raises.
        ~iPhoneKeyboard()
        {
            Destroy();
        }

        public static iPhoneKeyboard OpenKeyboard(string text, KeyboardKind keyboardType, bool autocorrection, bool multiline,
                                          bool secure, bool alert, string textPlaceholder)
        {
            return new iPhoneKeyboard(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
        }

        public static iPhoneKeyboard OpenKeyboard(string text, KeyboardKind keyboardType, bool autocorrection, bool multiline,
                                          bool secure, bool alert)
        {
            return OpenKeyboard(text, keyboardType, autocorrection, multiline, secure, alert, "");
        }

        public static iPhoneKeyboard OpenKeyboard(string text, KeyboardKind keyboardType, bool autocorrection, bool multiline,
                                          bool secure)
        {
            return OpenKeyboard(text, keyboardType, autocorrection, multiline, secure, false, "");
        }

        public static iPhoneKeyboard OpenKeyboard(string text, KeyboardKind keyboardType, bool autocorrection, bool multiline)
        {
            return OpenKeyboard(text, keyboardType, autocorrection, multiline, false, false, "");
        }

        public static iPhoneKeyboard OpenKeyboard(string text, KeyboardKind keyboardType, bool autocorrection)
        {
            return OpenKeyboard(text, keyboardType, autocorrection, false, false, false, "");
        }

        public static iPhoneKeyboard OpenKeyboard(string text, KeyboardKind keyboardType)
        {
            return OpenKeyboard(text, keyboardType, true, false, false, false, "");
        }

        public static iPhoneKeyboard OpenKeyboard(string text)
        {
            return OpenKeyboard(text, KeyboardKind.Default, true, false, false, false, "");
        }
    }
}
