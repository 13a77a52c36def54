namespace ZorvaEngine
{
    // What a slider remembers between the events of a drag: where along its
    // axis the mouse was and what the value was when the drag began. One per
    // control ID, kept by the GUI's state-object table.
    public class SliderState
    {
        public float dragStartPos;
        public float dragStartValue;
        public bool isDragging;

        public SliderState()
        {
        }
    }
}
