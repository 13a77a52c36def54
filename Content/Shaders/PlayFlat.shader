// The play scene's plain colours: one colour, unlit, both faces, blended
// by its alpha (the price overlays' shade, the range's tint).
Shader "Play/Flat" {
Properties {
  _Color ("Color", Color) = (1, 1, 1, 1)
}
SubShader {
  Pass {
    Lighting Off Cull Off
    Blend SrcAlpha OneMinusSrcAlpha
    Color [_Color]
  }
}
}
