// A shader with no colour, no cutoff and no billboard shader.
Shader "Tests/Terrain/Plain" {
Properties {
  _MainTex ("Base", 2D) = "white" { }
}
SubShader { Pass { } }
}
