using ZorvaEngine;

// The pause overlay's close button: the resume button's behaviour under a
// name of its own.
public class OverlayCloseButton : ResumeButton
{
}
