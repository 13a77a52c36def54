// A first pass that does not say how many splats it draws.
Shader "Tests/Terrain/SplatWithoutCount" {
Properties {
  _Control ("Control", 2D) = "red" { }
  _Splat0 ("Layer 0", 2D) = "white" { }
  _MainTex ("Base", 2D) = "white" { }
}
SubShader { Pass { } }
}
