// The play scene's see-through tints (the price overlays' shade, a
// preview's footprint, a range): one colour, unlit, both faces, blended by
// its alpha after the solid objects, writing no depth, so that what lies
// behind a tint is drawn and shows through it.
Shader "Play/Shade" {
Properties {
  _Color ("Color", Color) = (1, 1, 1, 1)
}
SubShader {
  Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
  Pass {
    Lighting Off Cull Off ZWrite Off
    Blend SrcAlpha OneMinusSrcAlpha
    Color [_Color]
  }
}
}
