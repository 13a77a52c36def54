// The play scene's plain colours: one colour, unlit, front faces only,
// blended by its alpha (the backdrop, the plates, the board's solid
// objects); the far faces of their boxes are never seen.
Shader "Play/Flat" {
Properties {
  _Color ("Color", Color) = (1, 1, 1, 1)
}
SubShader {
  Pass {
    Lighting Off Cull Back
    Blend SrcAlpha OneMinusSrcAlpha
    Color [_Color]
  }
}
}
