// One colour, unlit, both faces: what the showcase scene's cubes draw with.
Shader "Showcase/Flat" {
Properties {
  _Color ("Color", Color) = (1, 1, 1, 1)
}
SubShader {
  Pass {
    Lighting Off Cull Off
    Color [_Color]
  }
}
}
