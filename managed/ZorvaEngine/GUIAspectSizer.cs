using System;

namespace ZorvaEngine
{
    // An entry whose height follows its width: it stretches in width (the
    // empty style does) and takes its height from the width the horizontal
    // placement gave it.
    internal sealed class GUIAspectSizer : GUILayoutEntry
    {
        // Width divided by height.
        float aspect;

        public GUIAspectSizer(float aspect, GUILayoutOption[] options)
            : base(0, 0, 0, 0, GUIStyle.none, options)
        {
            this.aspect = aspect;
        }

        public override void CalcHeight()
        {
            minHeight = maxHeight = rect.width / aspect;
        }
    }
}
