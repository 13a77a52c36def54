// A tree material's shader that names its billboard shader.
Shader "Tests/Terrain/TreeBark" {
Properties {
  _Color ("Main Color", Color) = (1, 1, 1, 1)
  _Cutoff ("Alpha cutoff", Float) = 0.5
  _MainTex ("Base", 2D) = "white" { }
}
SubShader { Tags { "BillboardShader" = "Tests/Terrain/TreeBillboard" } Pass { } }
}
