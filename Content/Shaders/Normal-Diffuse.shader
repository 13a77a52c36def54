// Diffuse lighting of the base texture, tinted by the main colour.
Shader "Diffuse" {
Properties {
  _Color ("Main Color", Color) = (1, 1, 1, 1)
  _MainTex ("Base (RGB)", 2D) = "white" { }
}
SubShader {
  Tags { "RenderType" = "Opaque" }
  LOD 200
  Pass {
    Material { Diffuse [_Color] Ambient [_Color] }
    Lighting On
    SetTexture [_MainTex] { combine texture * primary DOUBLE, texture * primary }
  }
}
}
