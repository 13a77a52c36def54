// The simplest lit shader: per-vertex lighting times the base texture; a
// lightmapped object takes its light from the lightmap instead.
Shader "VertexLit" {
Properties {
  _Color ("Main Color", Color) = (1, 1, 1, 1)
  _MainTex ("Base (RGB)", 2D) = "white" { }
}
SubShader {
  Tags { "RenderType" = "Opaque" }
  LOD 100
  Pass {
    Tags { "LightMode" = "Vertex" }
    Material { Diffuse [_Color] Ambient [_Color] }
    Lighting On
    SetTexture [_MainTex] { combine texture * primary DOUBLE, texture * primary }
  }
  Pass {
    Tags { "LightMode" = "VertexLM" }
    BindChannels { Bind "vertex", vertex Bind "normal", normal Bind "texcoord1", texcoord0 Bind "texcoord", texcoord1 }
    SetTexture [zorva_Lightmap] { matrix [zorva_LightmapMatrix] combine texture }
    SetTexture [_MainTex] { constantColor [_Color] combine texture * previous DOUBLE, texture * constant }
  }
}
}
