using System.Collections;
using System.Collections.Generic;

// Orders quads by draw layer, lower layers first. The untyped form takes
// any objects and fails with an invalid cast on anything but a quad.
public class QuadLayerComparer : IComparer, IComparer<BatchQuad>
{
    public int Compare(object a, object b)
    {
        return Compare((BatchQuad)a, (BatchQuad)b);
    }

    public int Compare(BatchQuad a, BatchQuad b)
    {
        if (a.drawLayer > b.drawLayer)
            return 1;
        if (a.drawLayer < b.drawLayer)
            return -1;
        return 0;
    }
}
