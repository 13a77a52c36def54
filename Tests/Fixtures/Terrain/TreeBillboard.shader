// What a tree's imposter copies are drawn with.
Shader "Tests/Terrain/TreeBillboard" {
Properties {
  _Color ("Main Color", Color) = (1, 1, 1, 1)
  _MainTex ("Base", 2D) = "white" { }
}
SubShader { Pass { } }
}
