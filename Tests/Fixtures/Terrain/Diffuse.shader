// A stand-in for the base map's shader.
Shader "Diffuse" {
Properties {
  _Color ("Main Color", Color) = (1, 1, 1, 1)
  _MainTex ("Base", 2D) = "white" { }
}
SubShader { Pass { } }
}
